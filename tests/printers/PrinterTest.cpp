/*
 * Tests the printer layer against its built-in PDF printer: the printer list and device mode,
 * device capabilities derived from paper code, explicit size and orientation, and whole print jobs
 * written to PDF files. Each job runs SetPdfFileName, then BeginDoc, then drawing on Canvas with
 * NewPage between pages, then EndDoc or Abort, and the tests check the file that results,
 * including when the file cannot be created. qpdf, pdftotext and pdfinfo check the output only
 * when they are installed. Two further tests cover appending document information to a PDF as an
 * incremental update, and the sizes of paper codes.
 */
#include "TestSupport.h"

#include "platform/graphics/Metafile.h"
#include "platform/printers/Printers.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kw;

namespace {

// Each test gets a fresh TPrinter switched to the PDF printer. SetPdfFileName is called on the
// class, not on this printer, so each job test sets its own file name.
struct PdfPrinter : ::testing::Test {
    TPrinter printer;
    void SetUp() override { printer.SetPrinterIndex(printer.PdfPrinterIndex()); }
};

} // namespace

// After SetUp the PDF printer is the selected device, and its device mode starts at paper code 9,
// which paperSizeOfCode gives as 2100 by 2970.
TEST_F(PdfPrinter, IsAlwaysTheLastPrinter) {
    const QStringList names = printer.Printers();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.last(), QStringLiteral("PDF file"));
    QString device, driver, port;
    TDeviceMode* mode = nullptr;
    printer.GetPrinter(&device, &driver, &port, &mode);
    EXPECT_EQ(device, QStringLiteral("PDF file"));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->PaperSize, 9);
    // offers tells which device mode members the printer takes. The PDF printer takes a paper size
    // but no duplex, which is why ApplyToPrinter in the settings tests leaves Duplex alone.
    EXPECT_TRUE(mode->offers(TDeviceMode::DM_PAPERSIZE));
    EXPECT_FALSE(mode->offers(TDeviceMode::DM_DUPLEX));
    // Valid indices run from 0 to size() - 1, so one past the last printer throws EPrinter.
    EXPECT_THROW(printer.SetPrinterIndex(names.size()), EPrinter);
}

// Every query after a DevMode change returns new values, so capabilities follow the device mode as
// it stands at the time of the call.
TEST_F(PdfPrinter, CapabilitiesFollowTheDeviceMode) {
    // A4 at 600 dots per inch; a file has no unprintable border.
    EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 600);
    // 210 mm at 600 dpi is 210 / 25.4 × 600 = 4960.6, so 4961. 297 mm gives 7015.7, so 7016.
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 4961);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALHEIGHT), 7016);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALOFFSETX), 0);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALOFFSETY), 0);
    EXPECT_EQ(printer.GetDeviceCaps(HORZRES), 4961);
    EXPECT_EQ(printer.GetDeviceCaps(VERTRES), 7016);
    EXPECT_EQ(printer.PageWidth(), 4961);
    // A page picture keeps its size on the sheet: 96 screen pixels are 600 dots.
    EXPECT_EQ(printer.SheetRect(96, 192), QRect(0, 0, 600, 1200));
    // The scale is 600 / 96 = 6.25. 793 × 6.25 = 4956.25 and 1122 × 6.25 = 7012.5, and the
    // expected rectangle drops both fractions.
    EXPECT_EQ(printer.SheetRect(793, 1122), QRect(0, 0, 4956, 7012));
    EXPECT_EQ(printer.MaxCopies(), 9999);

    TDeviceMode& mode = printer.DevMode();
    mode.Orientation = TDeviceMode::DMORIENT_LANDSCAPE;
    // Landscape swaps the physical width and height and keeps the paper code.
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 7016);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALHEIGHT), 4961);

    mode.Orientation = TDeviceMode::DMORIENT_PORTRAIT;
    mode.PaperSize = 11; // A5
    // 148 mm gives 148 / 25.4 × 600 = 3496.1, so 3496.
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 3496);

    // An explicit width and length win over the code.
    mode.PaperWidth = 1000;
    mode.PaperLength = 2000;
    // The sizes are in tenths of a millimetre. 100 mm gives 100 / 25.4 × 600 = 2362.2, so 2362,
    // and 200 mm gives 4724.
    mode.Fields |= TDeviceMode::DM_PAPERWIDTH | TDeviceMode::DM_PAPERLENGTH;
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 2362);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALHEIGHT), 4724);

    // A change made on the Qt printer (as the platform's setup dialog makes it) and read back
    // into the device mode counts as well.
    QPrinter* qt = printer.QtPrinter();
    ASSERT_NE(qt, nullptr);
    qt->setPageOrientation(QPageLayout::Landscape);
    // ReadQtPrinter carries the Qt printer's orientation into the device mode, which is what the
    // capability queries read.
    printer.ReadQtPrinter();
    EXPECT_EQ(printer.DevMode().Orientation, TDeviceMode::DMORIENT_LANDSCAPE);
    // The custom 100 by 200 mm size set above still holds, now turned.
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 4724);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALHEIGHT), 2362);
}

TEST_F(PdfPrinter, PrintsPagesIntoAPdfFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    TPrinter::SetPdfFileName(pdf);
    printer.SetTitle(QStringLiteral("Two pages"));
    // NewPage is only allowed while a job runs, so before BeginDoc it throws.
    EXPECT_THROW(printer.NewPage(), EPrinter);

    // Page pictures are stretched over the printer page, as printing does.
    auto page = [](const QString& text) {
        // Each call records its own metafile holding a framed line of 12 point text. The
        // unique_ptr keeps the metafile alive while the printer canvas draws it.
        auto mf = std::make_unique<TMetafile>();
        mf->SetWidth(794);
        mf->SetHeight(1123);
        TMetafileCanvas canvas(mf.get(), nullptr);
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetSize(12);
        canvas.TextOut(100, 100, text);
        canvas.Rectangle(90, 90, 500, 140);
        return mf;
    };
    const auto first = page(QStringLiteral("First page of the job"));
    const auto second = page(QStringLiteral("Вторая страница"));
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    // A second BeginDoc during a running job throws rather than starting over.
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    // The area is the whole page in device pixels, so each picture is scaled from its own size to
    // the page.
    const QRect area(0, 0, printer.PageWidth(), printer.PageHeight());
    printer.Canvas()->StretchDraw(area, first.get());
    printer.NewPage();
    // Pages count from 1, so one NewPage makes the current page 2.
    EXPECT_EQ(printer.PageNumber(), 2);
    printer.Canvas()->StretchDraw(area, second.get());
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    ASSERT_TRUE(QFile::exists(pdf));

    // qpdf --check validates the file structure and --show-npages prints the page count. Both must
    // exit with 0.
    if (kw::test::haveProgram(QStringLiteral("qpdf"))) {
        QByteArray output;
        EXPECT_EQ(
            kw::test::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &output),
            0)
            << output.constData();
        EXPECT_EQ(kw::test::runProgram(QStringLiteral("qpdf"),
                                       {QStringLiteral("--show-npages"), pdf}, &output),
                  0);
        EXPECT_EQ(output.trimmed(), QByteArray("2"));
    }
    // Without pdftotext the test ends as skipped, after the file check and any qpdf checks have
    // run.
    if (!kw::test::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed";
    QByteArray output;
    ASSERT_EQ(
        kw::test::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &output), 0);
    const QString text = QString::fromUtf8(output);
    EXPECT_TRUE(text.contains(QStringLiteral("First page of the job"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Вторая страница"))) << text.toStdString();
    // pdftotext ends each page with a form feed, character 12, so two form feeds mean two pages.
    // The Cyrillic line shows that non-Latin text can be extracted too.
    EXPECT_EQ(text.count(QChar(12)), 2) << "two pages";
}

// An aborted job leaves nothing at the target path. Aborted stays true after Printing has become
// false.
TEST_F(PdfPrinter, AbortLeavesNoFile) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("aborted.pdf"));
    TPrinter::SetPdfFileName(pdf);
    printer.BeginDoc();
    printer.Canvas()->TextOut(10, 10, QStringLiteral("never printed"));
    printer.Abort();
    EXPECT_TRUE(printer.Aborted());
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(QFile::exists(pdf));
}

// A file already at the target path must keep its exact bytes when a job for that path is aborted,
// even after a second page was started.
TEST_F(PdfPrinter, AbortKeepsTheFileThatWasThereBefore) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("earlier.pdf"));
    QFile earlier(pdf);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("the report printed yesterday");
    earlier.close();
    TPrinter::SetPdfFileName(pdf);
    printer.BeginDoc();
    printer.Canvas()->TextOut(10, 10, QStringLiteral("never printed"));
    printer.NewPage();
    printer.Abort();
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("the report printed yesterday"));
}

// A PDF file that cannot be written is a file error naming the file, not a quiet end.
TEST_F(PdfPrinter, UnwritableFileIsAFileError) {
    // The loop tries three paths that cannot be created as files, one after another, on the same
    // printer.
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString cases[] = {
        dir.filePath(QStringLiteral("no/such/folder/out.pdf")), // a missing folder
        dir.path(),                                             // a folder
        dir.filePath(QStringLiteral("plain/out.pdf")),          // below a file
    };
    for (const QString& pdf : cases) {
        SCOPED_TRACE(pdf.toStdString());
        TPrinter::SetPdfFileName(pdf);
        try {
            printer.BeginDoc();
            // Reaching this line means BeginDoc returned normally, and that alone is the failure.
            ADD_FAILURE() << "the job started";
        } catch (const EFCreateError& e) {
            // The message is checked for the absolute form of the path.
            EXPECT_TRUE(e.Message().contains(QFileInfo(pdf).absoluteFilePath()))
                << e.Message().toStdString();
        }
        // A failed BeginDoc must not leave the printer printing, since BeginDoc during a job
        // throws and would block the next job.
        EXPECT_FALSE(printer.Printing());
    }
    // The folder case must not remove or replace the folder itself.
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    // The printer takes the next job.
    const QString good = dir.filePath(QStringLiteral("good.pdf"));
    TPrinter::SetPdfFileName(good);
    printer.BeginDoc();
    printer.EndDoc();
    EXPECT_TRUE(QFile::exists(good));
}

// WithPdfDocumentInfo appends a new Info object, a one-entry cross-reference section and a trailer
// after the untouched original bytes, as a PDF incremental update does.
TEST(PdfDocumentInfo, AppendedAsAnIncrementalUpdate) {
    // A minimal document of three objects with a classic cross-reference table.
    const QByteArray body = "%PDF-1.4\n"
                            "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                            "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                            "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                            ">>\nendobj\n";
    QByteArray pdf = body;
    const qsizetype o1 = pdf.indexOf("1 0 obj"), o2 = pdf.indexOf("2 0 obj"),
                    o3 = pdf.indexOf("3 0 obj");
    // startxref must give the byte offset of the xref keyword, which is the document size before
    // the table is appended.
    const qsizetype xref = pdf.size();
    auto entry = [](qsizetype offset) {
        // Each classic entry is 20 bytes: a 10-digit zero-padded offset, a 5-digit generation, n
        // for an object in use, a space and a newline. Entry 0 heads the free list with generation
        // 65535.
        return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    };
    pdf += "xref\n0 4\n0000000000 65535 f \n" + entry(o1) + entry(o2) + entry(o3) +
           "trailer\n<< /Size 4 /Root 1 0 R /ID [<AB><CD>] >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";

    TPdfDocumentInfo info;
    info.Title = QStringLiteral("Ab");
    info.Creator = QStringLiteral("Я");
    // Strings are written as UTF-16BE hex behind the FEFF byte order mark. Ab becomes FEFF 0041
    // 0062, and Я, U+042F, becomes FEFF 042F.
    const QByteArray updated = WithPdfDocumentInfo(pdf, info);
    ASSERT_TRUE(updated.startsWith(pdf)) << "the document itself is kept";
    const QByteArray update = updated.mid(pdf.size());
    // The new table's offset counts from the start of the whole updated document, so the old size
    // is added to its place inside the update.
    const qsizetype newXref = pdf.size() + update.indexOf("xref\n");
    EXPECT_TRUE(update.startsWith("4 0 obj\n<<\n/Title <FEFF00410062>\n/Creator <FEFF042F>\n"))
        << update.constData();
    // The section is 4 1, one new object placed at the old end of file. The trailer raises /Size
    // to 5, keeps /Root and /ID, adds /Info and points back to the old table with /Prev.
    EXPECT_TRUE(update.contains(
        "xref\n4 1\n" + QByteArray::number(pdf.size()).rightJustified(10, '0') +
        " 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /ID [<AB><CD>] /Prev " +
        QByteArray::number(xref) + " >>\nstartxref\n" + QByteArray::number(newXref) + "\n%%EOF\n"))
        << update.constData();

    // Input without a trailer, or without the PDF header, throws EInOutError.
    EXPECT_THROW(WithPdfDocumentInfo("%PDF-1.4\nno trailer", info), EInOutError);
    EXPECT_THROW(WithPdfDocumentInfo("not a pdf", info), EInOutError);

    if (!kw::test::haveProgram(QStringLiteral("qpdf")))
        GTEST_SKIP() << "qpdf is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tiny.pdf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    out.close();
    WritePdfDocumentInfo(file, info);
    // The file must match the in-memory update byte for byte up to /CreationDate. The rest is
    // taken from the file on both sides, which leaves the date out of the comparison.
    EXPECT_EQ(kw::test::readFile(file),
              updated.left(updated.indexOf("/CreationDate")) +
                  kw::test::readFile(file).mid(updated.indexOf("/CreationDate")));
    QByteArray output;
    EXPECT_EQ(
        kw::test::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &output), 0)
        << output.constData();
    if (kw::test::haveProgram(QStringLiteral("pdfinfo"))) {
        ASSERT_EQ(kw::test::runProgram(QStringLiteral("pdfinfo"), {file}, &output), 0);
        // pdfinfo decodes the UTF-16 strings, so the Cyrillic creator must come out as Я.
        EXPECT_TRUE(output.contains("Title:           Ab\n")) << output.constData();
        EXPECT_TRUE(output.contains("Creator:         Я\n")) << output.constData();
    }
}

// Sizes are width by height in tenths of a millimetre. An unknown code gives an invalid QSize.
TEST(Printer, PaperCodesHaveTheirSizes) {
    EXPECT_EQ(paperSizeOfCode(9), QSize(2100, 2970));
    EXPECT_EQ(paperSizeOfCode(1), QSize(2159, 2794));
    EXPECT_EQ(paperSizeOfCode(66), QSize(4200, 5940));
    EXPECT_FALSE(paperSizeOfCode(256).isValid());
}
