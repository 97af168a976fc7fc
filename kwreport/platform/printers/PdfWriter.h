#pragma once

#include "platform/printers/PdfFile.h"

#include <QSizeF>
#include <QString>

#include <memory>

class QPaintDevice;

namespace kw {

// How a PDF file is written.
struct TPdfWriterOptions {
    // PDF/A-2b: XMP metadata matching the information dictionary and an sRGB output intent.
    bool Archive = false;
    // Threads compressing page contents; 0: the machine's cores, at most four.
    int Threads = 0;
    // Deflate level of page contents, pictures and fonts (1 fastest .. 12 smallest).
    int CompressionLevel = 6;
};

// The options the "PDF file" printer writes its files with, for the whole process like the
// printer's file name (every print to file an archive file, for example).
const TPdfWriterOptions& PdfPrinterOptions();
void SetPdfPrinterOptions(const TPdfWriterOptions& Options);

// Writes a PDF file page by page. Each page is a paint device: whatever a QPainter draws on
// it becomes PDF drawing operators (text as text in embedded font subsets with a Unicode map,
// so it can be searched and copied; paths, pens, brushes, clipping and pictures). Page
// contents are compressed on worker threads and written in page order as they complete, so
// only the pages in flight are held. The file appears only when Finish succeeds; a writer
// destroyed before that leaves nothing behind.
class TPdfWriter {
public:
    // Throws EFCreateError naming the file when it cannot be written.
    TPdfWriter(const QString& FileName, const TPdfDocumentInfo& Info,
               const TPdfWriterOptions& Options = {});
    ~TPdfWriter();
    TPdfWriter(const TPdfWriter&) = delete;
    TPdfWriter& operator=(const TPdfWriter&) = delete;

    // Starts a page of Size points whose device has Resolution pixels per inch; the page
    // started before is ended. The device lives until the page ends; end any painter on it
    // first.
    QPaintDevice* BeginPage(const QSizeF& Size, int Resolution = 72);
    void EndPage();
    // Draws a page picture (an enhanced metafile) on a page of its own size: 96 picture
    // pixels are 72 points.
    void AddPicture(const QByteArray& Picture, int Width, int Height);
    int PageCount() const;

    // Ends the last page, writes fonts, the page tree, the information dictionary and the
    // cross-reference table, and puts the file in place. Throws EFCreateError when it cannot.
    void Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kw
