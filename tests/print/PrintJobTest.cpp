// Printing a page store on the "PDF file" printer: the sheets that reach the printer, in
// which order, and what the printer is left with afterwards.
#include "print/PrintKw.h"

#include "platform/graphics/Canvas.h"
#include "platform/printers/Printers.h"
#include "print/KwPrntr.h"
#include "print/KwRPESet.h"
#include "widgets/KwNumEd.h"

#include <QRadioButton>

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw {
namespace {

// Page p of bar b shows "Sheet p.b" in large letters.
class SheetComponent : public TKwPrintBaseComponent {
    Q_OBJECT
public:
    int pages = 1;
    int bars = 1;
    QStringList events;

    SheetComponent() { SetAnimatedStatus(false); }

    void Generate() override {
        TKwPrintBaseComponent::Generate();
        BeginDoc();
        for (int bar = 0; bar < bars; ++bar) {
            for (int page = 0; page < pages; ++page) {
                StartPage(bar > 0 && page == 0);
                Canvas()->Font()->SetSize(40);
                Canvas()->TextOut(100, 200, QStringLiteral("Sheet %1.%2").arg(page + 1).arg(bar));
            }
        }
        EndDoc();
    }

    Q_INVOKABLE void BeforePrint(QObject*) { events << QStringLiteral("before"); }
    Q_INVOKABLE void AfterPrint(QObject*) { events << QStringLiteral("after"); }
};

// The text of every page of a PDF, trimmed; empty when pdftotext is missing.
QStringList pdfPages(const QString& pdf) {
    QByteArray text;
    if (test::runProgram(QStringLiteral("pdftotext"),
                         {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text) != 0)
        return {};
    QStringList pages = QString::fromUtf8(text).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast(); // pdftotext ends every page with a form feed
    for (QString& page : pages)
        page = page.simplified();
    return pages;
}

class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram(QStringLiteral("pdftotext")))
            GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_TRUE(dir.isValid());
        report.OnBeforePrint = TMethod{&report, QStringLiteral("BeforePrint")};
        report.OnAfterPrint = TMethod{&report, QStringLiteral("AfterPrint")};
    }

    QStringList print(const TPrintSetupChoice& base) {
        TPrintSetupChoice choice = base;
        choice.PrinterName = TPrinter::PdfPrinterName();
        const QString pdf = dir.filePath(QStringLiteral("out%1.pdf").arg(++printed));
        TPrinter::SetPdfFileName(pdf);
        report.PrintWith(choice);
        return pdfPages(pdf);
    }

    QTemporaryDir dir;
    SheetComponent report;
    int printed = 0;
};

TEST_F(PrintJobTest, SheetsReachThePrinterInJobOrder) {
    report.pages = 5;
    report.bars = 2;
    report.Prepare();
    TPrintSetupChoice choice;
    choice.Range = TPageRangeChoice::Range;
    choice.Pages = QStringLiteral("2-3");
    EXPECT_EQ(print(choice), (QStringList{"Sheet 2.0", "Sheet 2.1", "Sheet 3.0", "Sheet 3.1"}));
    EXPECT_EQ(report.events, (QStringList{"before", "after"}));

    report.pages = 2;
    report.bars = 1;
    report.Prepare();
    choice = TPrintSetupChoice();
    choice.Copies = 3;
    EXPECT_EQ(print(choice), (QStringList{"Sheet 1.0", "Sheet 1.0", "Sheet 1.0", "Sheet 2.0",
                                          "Sheet 2.0", "Sheet 2.0"}));
    choice.Copies = 2;
    choice.Collate = true;
    EXPECT_EQ(print(choice), (QStringList{"Sheet 1.0", "Sheet 2.0", "Sheet 1.0", "Sheet 2.0"}));
    choice = TPrintSetupChoice();
    choice.Range = TPageRangeChoice::Even;
    EXPECT_EQ(print(choice), QStringList{"Sheet 2.0"});
}

TEST_F(PrintJobTest, APageListBeyondTheDocumentEndsWithAPageBreak) {
    report.pages = 3;
    report.Prepare();
    TPrintSetupChoice choice;
    choice.Range = TPageRangeChoice::Range;
    choice.Pages = QStringLiteral("2,3,7");
    EXPECT_EQ(print(choice), (QStringList{"Sheet 2.0", "Sheet 3.0", ""}));
}

TEST_F(PrintJobTest, PrinterCopiesAndSettingsComeBack) {
    report.pages = 1;
    report.Prepare();
    TPrinter& printer = *Printer();
    printer.SetPrinterIndex(printer.PdfPrinterIndex());
    printer.SetCopies(4);
    const std::int16_t before = printer.DevMode().Orientation;
    report.PrinterSetting()->SetOrientation(before == TDeviceMode::DMORIENT_PORTRAIT
                                                ? TKwRPrinter::spoLandscape
                                                : TKwRPrinter::spoPortrait);
    print(TPrintSetupChoice());
    EXPECT_EQ(printer.Copies(), 4);
    EXPECT_EQ(printer.DevMode().Orientation, before);
    EXPECT_FALSE(printer.Printing());
}

TEST_F(PrintJobTest, TheSetupDialogChoosesPagesCopiesAndCollation) {
    report.pages = 3;
    report.Prepare();
    report.SetCurPage(1);
    TPrinter& printer = *Printer();
    printer.SetPrinterIndex(printer.PdfPrinterIndex());
    const QString pdf = dir.filePath(QStringLiteral("dialog.pdf"));
    TPrinter::SetPdfFileName(pdf);
    int shown = 0;
    SetDialogTestHook([&](QDialog& dialog) {
        ++shown;
        auto& setup = dynamic_cast<TfrmPrintSetup&>(dialog);
        setup.findChild<QRadioButton*>(QStringLiteral("rbCurrent"))->setChecked(true);
        setup.findChild<TKwNumberEdit*>(QStringLiteral("edCopy"))->SetValue(2);
        dialog.accept();
    });
    report.Print();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(pdfPages(pdf), (QStringList{"Sheet 2.0", "Sheet 2.0"}));

    // Cancel prints nothing, but the job's end is still reported.
    report.events.clear();
    QFile::remove(pdf);
    SetDialogTestHook([](QDialog& dialog) { dialog.reject(); });
    report.Print();
    SetDialogTestHook(nullptr);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(report.events, (QStringList{"before", "after"}));
}

} // namespace
} // namespace kw

#include "PrintJobTest.moc"
