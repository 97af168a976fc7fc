#include "TestSupport.h"

#include "platform/graphics/Metafile.h"
#include "platform/printers/Printers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kw;

namespace {

struct PdfPrinter : ::testing::Test {
    TPrinter printer;
    void SetUp() override { printer.SetPrinterIndex(printer.PdfPrinterIndex()); }
};

} // namespace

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
    EXPECT_TRUE(mode->offers(TDeviceMode::DM_PAPERSIZE));
    EXPECT_FALSE(mode->offers(TDeviceMode::DM_DUPLEX));
    EXPECT_THROW(printer.SetPrinterIndex(names.size()), EPrinter);
}

TEST_F(PdfPrinter, CapabilitiesFollowTheDeviceMode) {
    // A4 at 600 dots per inch with an unprintable border of 100 dots.
    EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 4961);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALHEIGHT), 7016);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALOFFSETX), 100);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALOFFSETY), 100);
    EXPECT_EQ(printer.GetDeviceCaps(HORZRES), 4761);
    EXPECT_EQ(printer.GetDeviceCaps(VERTRES), 6816);
    EXPECT_EQ(printer.PageWidth(), 4761);

    TDeviceMode& mode = printer.DevMode();
    mode.Orientation = TDeviceMode::DMORIENT_LANDSCAPE;
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 7016);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALHEIGHT), 4961);

    mode.Orientation = TDeviceMode::DMORIENT_PORTRAIT;
    mode.PaperSize = 11; // A5
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 3496);

    // An explicit width and length win over the code.
    mode.PaperWidth = 1000;
    mode.PaperLength = 2000;
    mode.Fields |= TDeviceMode::DM_PAPERWIDTH | TDeviceMode::DM_PAPERLENGTH;
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 2362);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALHEIGHT), 4724);
}

TEST_F(PdfPrinter, PrintsPagesIntoAPdfFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    TPrinter::SetPdfFileName(pdf);
    printer.SetTitle(QStringLiteral("Two pages"));
    EXPECT_THROW(printer.NewPage(), EPrinter);

    // Page pictures are stretched over the printer page, as printing does.
    auto page = [](const QString& text) {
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
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    const QRect area(0, 0, printer.PageWidth(), printer.PageHeight());
    printer.Canvas()->StretchDraw(area, first.get());
    printer.NewPage();
    EXPECT_EQ(printer.PageNumber(), 2);
    printer.Canvas()->StretchDraw(area, second.get());
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    ASSERT_TRUE(QFile::exists(pdf));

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
    if (!kw::test::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed";
    QByteArray output;
    ASSERT_EQ(
        kw::test::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &output), 0);
    const QString text = QString::fromUtf8(output);
    EXPECT_TRUE(text.contains(QStringLiteral("First page of the job"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Вторая страница"))) << text.toStdString();
    EXPECT_EQ(text.count(QChar(12)), 2) << "two pages";
}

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

TEST(Printer, PaperCodesHaveTheirSizes) {
    EXPECT_EQ(paperSizeOfCode(9), QSize(2100, 2970));
    EXPECT_EQ(paperSizeOfCode(1), QSize(2159, 2794));
    EXPECT_EQ(paperSizeOfCode(66), QSize(4200, 5940));
    EXPECT_FALSE(paperSizeOfCode(256).isValid());
}
