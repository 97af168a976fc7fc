/*
 * Tests the print settings against the PDF printer and on their own: page size and margins in
 * screen pixels, paper codes and captions, Assign, and the round trip through the printer's device
 * mode. ApplyToPrinter writes the settings into the device mode, ReadFromPrinter takes them back,
 * and the geometry getters read the printer's capabilities. The expected numbers therefore rest on
 * the PDF printer's A4, 600 dpi, borderless setup.
 */
#include "platform/printers/Printers.h"
#include "print/KwPrntr.h"

#include <gtest/gtest.h>

using namespace kw;

namespace {

// The "PDF file" printer: A4 at 600 dots per inch, no unprintable border.
struct KnownPrinter : ::testing::Test {
    // A fresh printer and default settings per test.
    TPrinter printer;
    TKwRPrinter settings;
    void SetUp() override { printer.SetPrinterIndex(printer.PdfPrinterIndex()); }
};

} // namespace

TEST_F(KnownPrinter, PageGeometryInScreenPixels) {
    // 96 × 4961 div 600 = 793, 96 × 7016 div 600 = 1122; the printable area is the page, so
    // the default margins are a sixth of an inch: 100 device pixels, 16 screen pixels.
    EXPECT_EQ(settings.GetPageWidth(&printer), 793);
    EXPECT_EQ(settings.GetPageHeight(&printer), 1122);
    EXPECT_EQ(settings.GetLeftMargin(&printer), 16);
    EXPECT_EQ(settings.GetTopMargin(&printer), 16);
    EXPECT_EQ(settings.GetRightMargin(&printer), 16);
    EXPECT_EQ(settings.GetBottomMargin(&printer), 16);
}

// Custom margins are given in device pixels and scaled by 96 / 600 into screen pixels.
TEST_F(KnownPrinter, CustomMarginsAreDevicePixelsAndNeverInsideTheBorder) {
    settings.Margins()->SetByDefault(false);
    settings.Margins()->SetLeft(600); // an inch: 96 screen pixels
    settings.Margins()->SetTop(300);  // half an inch
    settings.Margins()->SetRight(30);
    settings.Margins()->SetBottom(1200);
    EXPECT_EQ(settings.GetLeftMargin(&printer), 96);
    EXPECT_EQ(settings.GetTopMargin(&printer), 48);
    // Right: 793 − 96 − 793 is negative; the margin is raised to 30 × 96 div 600 = 4.
    EXPECT_EQ(settings.GetRightMargin(&printer), 4);
    // Bottom: 1122 − 48 − 1122 < 0, raised to 1200 × 96 div 600 = 192.
    EXPECT_EQ(settings.GetBottomMargin(&printer), 192);
}

// Setting the same paper size again is not a change, so a width edited since then survives. Moving
// to another size resets width and height from the table.
TEST(PrinterSettings, PaperSizeSetsTheSizesOnlyWhenItChanges) {
    TKwRPrinter settings;
    EXPECT_EQ(settings.PaperSize(), psDefault);
    settings.SetPaperSize(psA4);
    EXPECT_EQ(settings.PaperSizeWidth(), 2100);
    EXPECT_EQ(settings.PaperSizeHeight(), 2970);
    settings.SetPaperSizeWidth(1234);
    settings.SetPaperSize(psA4);
    EXPECT_EQ(settings.PaperSizeWidth(), 1234);

    // psCustom's table entry is 0 by 1, and that is what moving to custom applies.
    settings.SetPaperSize(psCustom);
    EXPECT_EQ(settings.PaperSizeWidth(), 0);
    EXPECT_EQ(settings.PaperSizeHeight(), 1);
    settings.SetPaperSizeWidth(1000);
    settings.SetPaperSizeHeight(1500);
    settings.SetPaperSize(psCustom);
    EXPECT_EQ(settings.PaperSizeWidth(), 1000);
    EXPECT_EQ(settings.PaperSizeHeight(), 1500);

    struct Case {
        TKwRPaperSize size;
        int width, height, code;
    } cases[] = {{psLetter, 2159, 2794, 1},        {psA2, 4200, 5940, 66},
                 {psA3Transverse, 4200, 2970, 67}, {psA4Transverse, 2970, 2100, 55},
                 {psEnv14, 1270, 2921, 23},        {psCustom, 0, 1, 256}};
    // A transverse size has width and height swapped against the plain size and its own code.
    // psCustom has code 256, which paperSizeOfCode treats as unknown.
    for (const Case& c : cases) {
        const TKwRPaperInfo info = PaperSizeInfo(c.size);
        EXPECT_EQ(info.Width, c.width);
        EXPECT_EQ(info.Height, c.height);
        EXPECT_EQ(info.Code, c.code);
    }
    // PaperBinCode gives the device mode source numbers, the same numbers ReadFromPrinter maps
    // back to bins.
    EXPECT_EQ(PaperBinCode(sbCassette), 14);
    EXPECT_EQ(PaperBinCode(sbLast), 15);
    EXPECT_EQ(PaperBinCode(sbUpper), 1);
}

TEST(PrinterSettings, PaperCaptionsComeFromTheLanguageTable) {
    EXPECT_EQ(PaperSizeCaption(lnEnglish, psA4), QStringLiteral("A4 210 x 297 mm"));
    EXPECT_EQ(PaperSizeCaption(lnEnglish, psCustom), QStringLiteral("Custom Size"));
    // The Russian table only has to give some caption.
    EXPECT_FALSE(PaperSizeCaption(lnRussian, psDefault).isEmpty());
}

TEST(PrinterSettings, AssignCopiesEverything) {
    TKwRPrinter a, b;
    a.SetPrinterIndex(2);
    a.SetPaperSize(psA5);
    a.SetOrientation(spoLandscape);
    a.SetOutputBin(sbManual);
    a.SetDuplex(sdVertical);
    a.Margins()->SetByDefault(false);
    a.Margins()->SetBottom(77);
    b.Assign(&a);
    EXPECT_EQ(b.PrinterIndex(), 2);
    EXPECT_EQ(b.PaperSize(), psA5);
    EXPECT_EQ(b.PaperSizeWidth(), 1480);
    EXPECT_EQ(b.Orientation(), spoLandscape);
    EXPECT_EQ(b.OutputBin(), sbManual);
    EXPECT_EQ(b.Duplex(), sdVertical);
    EXPECT_FALSE(b.Margins()->ByDefault());
    EXPECT_EQ(b.Margins()->Bottom(), 77);
    // b gets its own margins object holding copied values.
    EXPECT_NE(b.Margins(), a.Margins());
}

TEST_F(KnownPrinter, ApplyWritesTheDeviceMode) {
    settings.SetPaperSize(psA5);
    settings.SetOrientation(spoLandscape);
    settings.SetOutputBin(sbManual);
    settings.SetDuplex(sdHorizontal);
    settings.ApplyToPrinter(&printer);
    const TDeviceMode& mode = printer.DevMode();
    // A5 is written as code 11, and the manual bin as source 4.
    EXPECT_EQ(mode.PaperSize, 11);
    EXPECT_EQ(mode.Orientation, TDeviceMode::DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode.DefaultSource, 4);
    // The PDF printer has no duplex field: its value stays.
    EXPECT_EQ(mode.Duplex, TDeviceMode::DMDUP_SIMPLEX);
    // Applying also records the printer's device name in the settings.
    EXPECT_EQ(settings.DeviceName(), QStringLiteral("PDF file"));
    // A5 landscape: 96 × 4961 div 600 across.
    EXPECT_EQ(settings.GetPageWidth(&printer), 793);
    // A5 landscape is 210 by 148 mm: 96 × 4961 div 600 = 793 across and 96 × 3496 div 600 = 559
    // down.
    EXPECT_EQ(settings.GetPageHeight(&printer), 96 * 3496 / 600);

    TKwRPrinter custom;
    custom.SetPaperSize(psCustom);
    custom.SetPaperSizeWidth(1000);
    custom.SetPaperSizeHeight(2000);
    custom.SetOrientation(spoPortrait);
    custom.ApplyToPrinter(&printer);
    // mode still refers to the printer's device mode, so it shows the second apply, which sets
    // both size fields for the custom paper.
    EXPECT_TRUE(mode.Fields & TDeviceMode::DM_PAPERWIDTH);
    EXPECT_TRUE(mode.Fields & TDeviceMode::DM_PAPERLENGTH);
    // 1000 tenths of a millimetre is 100 mm, which is 2362 dots at 600 dpi.
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 2362);
}

TEST_F(KnownPrinter, ReadBackKeepsTenthsOfAMillimetre) {
    TDeviceMode& mode = printer.DevMode();
    mode.PaperSize = 8; // A3
    mode.Orientation = TDeviceMode::DMORIENT_LANDSCAPE;
    mode.DefaultSource = 14;
    settings.ReadFromPrinter(&printer);
    // Code 8 maps back to psA3, and source 14 to sbCassette.
    EXPECT_EQ(settings.PaperSize(), psA3);
    // Landscape A3 as the printer reports it, in the unit SetPaperSize uses.
    EXPECT_EQ(settings.PaperSizeWidth(), 4200);
    EXPECT_EQ(settings.PaperSizeHeight(), 2970);
    EXPECT_EQ(settings.Orientation(), spoLandscape);
    EXPECT_EQ(settings.OutputBin(), sbCassette);
    // The margins read back are the printer's border, which a file does not have.
    EXPECT_EQ(settings.Margins()->Left(), 0);
    EXPECT_EQ(settings.Margins()->Top(), 0);
    // The PDF printer reports kwpdf as its driver. With no duplex field, the setting falls back to
    // sdDefault.
    EXPECT_EQ(settings.DriverName(), QStringLiteral("kwpdf"));
    EXPECT_EQ(settings.Duplex(), sdDefault);

    mode.DefaultSource = 12; // no bin has this code
    settings.ReadFromPrinter(&printer);
    // A source with no matching bin falls back to sbFirst.
    EXPECT_EQ(settings.OutputBin(), sbFirst);

    // Applying what was read back gives the same paper.
    TKwRPrinter again;
    again.Assign(&settings);
    again.ApplyToPrinter(&printer);
    // Assign followed by ApplyToPrinter writes code 8 again, so the round trip keeps the paper.
    EXPECT_EQ(printer.DevMode().PaperSize, 8);
}
