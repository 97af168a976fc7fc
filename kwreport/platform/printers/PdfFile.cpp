#include "platform/printers/PdfFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileErrors.h"
#include "platform/printers/PdfWriter_p.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace kw {

namespace {

[[noreturn]] void notAPdf() {
    throw EInOutError(QStringLiteral("The file is no PDF document with a trailer"));
}

} // namespace

QString PdfProducer() {
    return QStringLiteral("KwReport PDF writer (Qt %1)").arg(QLatin1String(qVersion()));
}

namespace {

// The bytes to append to a PDF of FileSize bytes that ends with Tail.
QByteArray infoUpdate(const QByteArray& Pdf, qint64 FileSize, const TPdfDocumentInfo& Info) {
    // The last cross-reference section and the trailer in front of it.
    const qsizetype startxref = Pdf.lastIndexOf("startxref");
    if (startxref < 0)
        notAPdf();
    const qsizetype trailer = Pdf.lastIndexOf("trailer", startxref);
    if (trailer < 0)
        notAPdf();
    const QString trailerText = QString::fromLatin1(Pdf.mid(trailer, startxref - trailer));
    const QString tail = QString::fromLatin1(Pdf.mid(startxref + 9, 32));
    const QRegularExpressionMatch previous =
        QRegularExpression(QStringLiteral("^\\s*(\\d+)")).match(tail);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailerText);
    const QRegularExpressionMatch root =
        QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailerText);
    if (!previous.hasMatch() || !size.hasMatch() || !root.hasMatch())
        notAPdf();
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("/ID\\s*\\[[^\\]]*\\]")).match(trailerText);
    bool ok = false;
    const qint64 objectNumber = size.captured(1).toLongLong(&ok);
    if (!ok || objectNumber <= 0)
        notAPdf();

    QByteArray out;
    if (!Pdf.endsWith('\n'))
        out += '\n';
    const qint64 objectOffset = FileSize + out.size();
    out += QByteArray::number(objectNumber) + " 0 obj\n<<";
    const std::pair<const char*, const QString*> fields[] = {
        {"Title", &Info.Title},       {"Author", &Info.Author},   {"Subject", &Info.Subject},
        {"Keywords", &Info.Keywords}, {"Creator", &Info.Creator}, {"Producer", &Info.Producer}};
    for (const auto& [key, value] : fields) {
        if (!value->isEmpty())
            out += "\n/" + QByteArray(key) + ' ' + pdf::textString(*value);
    }
    out += "\n/CreationDate (D:" +
           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           "Z)\n>>\nendobj\n";
    const qint64 xrefOffset = FileSize + out.size();
    // Cross-reference entries are exactly 20 bytes: offset, generation, kind, end of line.
    out += "xref\n" + QByteArray::number(objectNumber) + " 1\n" +
           QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objectNumber + 1) + " /Root " +
           root.captured(1).toLatin1() + " /Info " + QByteArray::number(objectNumber) + " 0 R";
    if (id.hasMatch())
        out += ' ' + id.captured(0).toLatin1();
    out += " /Prev " + previous.captured(1).toLatin1() + " >>\nstartxref\n" +
           QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return out;
}

} // namespace

QByteArray WithPdfDocumentInfo(const QByteArray& Pdf, const TPdfDocumentInfo& Info) {
    if (!Pdf.startsWith("%PDF-"))
        notAPdf();
    return Pdf + infoUpdate(Pdf, Pdf.size(), Info);
}

void WritePdfDocumentInfo(const QString& FileName, const TPdfDocumentInfo& Info) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadWrite))
        throw CannotOpenFile(FileName, file.errorString());
    // The trailer is at the end; only the update is written, the pages stay untouched.
    const qint64 size = file.size();
    constexpr qint64 TailSize = 64 * 1024;
    if (!file.read(5).startsWith("%PDF-"))
        notAPdf();
    file.seek(std::max<qint64>(0, size - TailSize));
    const QByteArray update = infoUpdate(file.readAll(), size, Info);
    if (!file.seek(size) || file.write(update) != update.size() || !file.flush())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2")
                              .arg(QFileInfo(FileName).absoluteFilePath(), file.errorString()));
}

} // namespace kw
