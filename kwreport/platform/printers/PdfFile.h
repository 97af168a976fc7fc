#pragma once

#include <QByteArray>
#include <QString>

namespace kw {

// The information dictionary of a PDF file: what viewers show as the document's
// properties.
struct TPdfDocumentInfo {
    QString Title;
    QString Author;
    QString Subject;
    QString Keywords;
    QString Creator;  // the program that made the document
    QString Producer; // the program that wrote the PDF
};

// The producer text of the PDF files we write.
QString PdfProducer();

// Gives a complete PDF document a new information dictionary. The document is left as it
// is and the dictionary is appended as an incremental update (a new object, a cross-reference
// section for it and a trailer pointing back to the previous one), so every reader takes the
// new properties. Throws EInOutError when the bytes are no PDF with a classic trailer.
QByteArray WithPdfDocumentInfo(const QByteArray& Pdf, const TPdfDocumentInfo& Info);

// The same on a file, rewritten in place; throws EInOutError when it cannot be read or
// written.
void WritePdfDocumentInfo(const QString& FileName, const TPdfDocumentInfo& Info);

} // namespace kw
