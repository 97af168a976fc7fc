// Printing a page store on the "PDF file" printer: the sheets that reach the printer, in
// which order, and what the printer is left with afterwards.
#include "print/PrintKw.h"

#include "platform/graphics/Canvas.h"
#include "platform/printers/Printers.h"
#include "print/KwPrntr.h"
#include "print/KwRPESet.h"
#include "widgets/KwNumEd.h"

#include <QRadioButton>
#include <QRegularExpression>

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw {
namespace {

// Page p of bar b shows "Sheet p.b" in large letters.
class SheetComponent : public TKwPrintBaseComponent {
    Q_OBJECT
public:
    // Pages per bar that Generate draws; tests set it before Prepare, which regenerates the store
    // from it.
    int pages = 1;
    // Each bar after the first begins with StartPage(true), so bars = 2 with pages = 5 stores ten
    // pages.
    int bars = 1;
    // Filled by BeforePrint and AfterPrint, so a test can check how often and in which order a job
    // reported its start and end.
    QStringList events;

    SheetComponent() { SetAnimatedStatus(false); }

    void Generate() override {
        TKwPrintBaseComponent::Generate();
        BeginDoc();
        for (int bar = 0; bar < bars; ++bar) {
            for (int page = 0; page < pages; ++page) {
                // Only the first page of bars after the first passes true; every other page passes
                // false.
                StartPage(bar > 0 && page == 0);
                Canvas()->Font()->SetSize(40);
                // The page number shown is 1-based and the bar 0-based: the second page of bar 1
                // reads "Sheet 2.1", the form the expected lists below use.
                Canvas()->TextOut(100, 200, QStringLiteral("Sheet %1.%2").arg(page + 1).arg(bar));
            }
        }
        EndDoc();
    }

    // SetUp names these handlers by string in TMethod; Q_INVOKABLE registers them with the
    // meta-object system under those names. The QObject argument is ignored.
    Q_INVOKABLE void BeforePrint(QObject*) { events << QStringLiteral("before"); }
    Q_INVOKABLE void AfterPrint(QObject*) { events << QStringLiteral("after"); }
};

// The text of every page of a PDF, trimmed; empty when pdftotext is missing.
QStringList pdfPages(const QString& pdf) {
    QByteArray text;
    // "-layout" keeps text in its place and "-" sends it to the captured output; a nonzero exit
    // yields an empty list, which fails every comparison instead of crashing.
    if (test::runProgram(QStringLiteral("pdftotext"),
                         {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text) != 0)
        return {};
    // pdftotext separates pages with form feed characters.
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
        // Every test of this fixture reads its PDFs back with pdftotext, so all of them skip
        // without it.
        if (!test::haveProgram(QStringLiteral("pdftotext")))
            GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_TRUE(dir.isValid());
        // Both handlers live on the same component whose events list the tests inspect.
        report.OnBeforePrint = TMethod{&report, QStringLiteral("BeforePrint")};
        report.OnAfterPrint = TMethod{&report, QStringLiteral("AfterPrint")};
    }

    QStringList print(const TPrintSetupChoice& base) {
        TPrintSetupChoice choice = base;
        // Whatever the base choice names, the job goes to the PDF file printer.
        choice.PrinterName = TPrinter::PdfPrinterName();
        // Each call writes a new file out1.pdf, out2.pdf, ... so a job never reads back a file
        // left by the previous one.
        const QString pdf = dir.filePath(QStringLiteral("out%1.pdf").arg(++printed));
        // The file name is set before PrintWith starts the job that writes it.
        TPrinter::SetPdfFileName(pdf);
        report.PrintWith(choice);
        return pdfPages(pdf);
    }

    // Removes the PDFs with it when the fixture is destroyed.
    QTemporaryDir dir;
    SheetComponent report;
    int printed = 0;
};

// Five pages in two bars: for each listed page every bar prints before the next page comes, so
// pages 2-3 give 2.0, 2.1, 3.0, 3.1, and the one job reports one "before" and one "after".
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
    // A fresh choice, so the page range of the first job does not carry over.
    choice = TPrintSetupChoice();
    choice.Copies = 3;
    // Three uncollated copies repeat each page three times before the next page.
    EXPECT_EQ(print(choice), (QStringList{"Sheet 1.0", "Sheet 1.0", "Sheet 1.0", "Sheet 2.0",
                                          "Sheet 2.0", "Sheet 2.0"}));
    choice.Copies = 2;
    choice.Collate = true;
    // Collated copies repeat the whole set: 1, 2, then 1, 2 again.
    EXPECT_EQ(print(choice), (QStringList{"Sheet 1.0", "Sheet 2.0", "Sheet 1.0", "Sheet 2.0"}));
    choice = TPrintSetupChoice();
    choice.Range = TPageRangeChoice::Even;
    // Of two pages only page 2 is even.
    EXPECT_EQ(print(choice), QStringList{"Sheet 2.0"});
}

TEST_F(PrintJobTest, APageListBeyondTheDocumentEndsWithAPageBreak) {
    report.pages = 3;
    report.Prepare();
    TPrintSetupChoice choice;
    choice.Range = TPageRangeChoice::Range;
    choice.Pages = QStringLiteral("2,3,7");
    // Page 7 does not exist in a three-page store, yet listing it still ends sheet 3 with a page
    // break, so the PDF gets a trailing blank page that pdfPages turns into "".
    EXPECT_EQ(print(choice), (QStringList{"Sheet 2.0", "Sheet 3.0", ""}));
}

TEST_F(PrintJobTest, PrinterCopiesAndSettingsComeBack) {
    report.pages = 1;
    report.Prepare();
    TPrinter& printer = *Printer();
    printer.SetPrinterIndex(printer.PdfPrinterIndex());
    printer.SetCopies(4);
    const std::int16_t before = printer.DevMode().Orientation;
    // The report asks for the orientation opposite to the printer's current one, so the check
    // below shows whether the job puts the printer's own setting back.
    report.PrinterSetting()->SetOrientation(before == TDeviceMode::DMORIENT_PORTRAIT
                                                ? TKwRPrinter::spoLandscape
                                                : TKwRPrinter::spoPortrait);
    print(TPrintSetupChoice());
    // The job must leave the printer's copy count, orientation and printing state as they were
    // before it.
    EXPECT_EQ(printer.Copies(), 4);
    EXPECT_EQ(printer.DevMode().Orientation, before);
    EXPECT_FALSE(printer.Printing());
}

TEST_F(PrintJobTest, TheSetupDialogChoosesPagesCopiesAndCollation) {
    report.pages = 3;
    report.Prepare();
    // Current page is zero-based here: index 1 prints "Sheet 2.0".
    report.SetCurPage(1);
    TPrinter& printer = *Printer();
    printer.SetPrinterIndex(printer.PdfPrinterIndex());
    const QString pdf = dir.filePath(QStringLiteral("dialog.pdf"));
    TPrinter::SetPdfFileName(pdf);
    int shown = 0;
    // The hook receives the dialog that Print opens, picks the current page and two copies, then
    // accepts; shown counts the calls.
    SetDialogTestHook([&](QDialog& dialog) {
        ++shown;
        // A reference dynamic_cast throws std::bad_cast if the dialog is of another type, which
        // fails the test.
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
    // Removed so the exists check below proves the cancelled job wrote nothing.
    QFile::remove(pdf);
    SetDialogTestHook([](QDialog& dialog) { dialog.reject(); });
    report.Print();
    // Cleared so the hook does not reach later tests.
    SetDialogTestHook(nullptr);
    EXPECT_FALSE(QFile::exists(pdf));
    // The list was cleared before this job, so this pair comes from the cancelled one alone.
    EXPECT_EQ(report.events, (QStringList{"before", "after"}));
}

// A page with words at given places, in screen pixels.
class PlacedTextComponent : public TKwPrintBaseComponent {
    Q_OBJECT
public:
    PlacedTextComponent() { SetAnimatedStatus(false); }
    void Generate() override {
        TKwPrintBaseComponent::Generate();
        BeginDoc();
        StartPage(false);
        Canvas()->Font()->SetSize(12);
        // At 96 pixels per inch and 72 points per inch, 60 x 120 px lands at 45 x 90 pt.
        Canvas()->TextOut(60, 120, QStringLiteral("Topleft"));
        // 600 x 1000 px is 450 x 750 pt, 880 px or 660 pt below the first word.
        Canvas()->TextOut(600, 1000, QStringLiteral("Farcorner"));
        EndDoc();
    }
};

// The top-left corner, in points, of each word pdftotext finds on the first page.
QMap<QString, QPointF> wordPlaces(const QString& pdf) {
    QByteArray html;
    QMap<QString, QPointF> places;
    // "-bbox" writes one word element with its box per word, and "-l 1" stops after the first
    // page; a failing run returns an empty map.
    if (test::runProgram(QStringLiteral("pdftotext"),
                         {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                          QStringLiteral("-")},
                         &html) != 0)
        return places;
    // Static, so the pattern is compiled once; the groups capture xMin, yMin and the word.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = word.globalMatch(QString::fromUtf8(html)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A word found twice keeps its last place, since QMap::insert replaces.
        places.insert(m.captured(3), QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return places;
}

// The information dictionary as pdfinfo reads it: key -> value.
QMap<QString, QString> pdfInfo(const QString& pdf) {
    QByteArray text;
    QMap<QString, QString> info;
    if (test::runProgram(QStringLiteral("pdfinfo"), {pdf}, &text) != 0)
        return info;
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Splits at the first colon only, so values with colons of their own stay whole; lines
        // without a colon, or starting with one, are skipped.
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

TEST_F(PrintJobTest, ACopyCountAboveThePrintersLimitIsRefusedBeforeTheJob) {
    report.pages = 2;
    report.Prepare();
    const QString pdf = dir.filePath(QStringLiteral("refused.pdf"));
    TPrinter::SetPdfFileName(pdf);
    TPrintSetupChoice choice;
    choice.PrinterName = TPrinter::PdfPrinterName();
    // Above the 9999-copy limit named in the expected message.
    choice.Copies = 10000;
    try {
        report.PrintWith(choice);
        // Reached only if PrintWith returned instead of throwing.
        ADD_FAILURE() << "printed 10000 copies";
    } catch (const EPrinter& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("at most 9999 copies")))
            << e.Message().toStdString();
    }
    // The refusal comes before the job starts: no file and no printing state are left behind.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(Printer()->Printing());
    // The printer is ready for the next job.
    choice.Copies = 3;
    choice.Range = TPageRangeChoice::Range;
    choice.Pages = QStringLiteral("2");
    // Three copies of page 2 then make a three-page PDF, showing the refused job left the printer
    // usable.
    report.PrintWith(choice);
    if (test::haveProgram(QStringLiteral("pdfinfo"))) {
        EXPECT_EQ(pdfInfo(pdf).value(QStringLiteral("Pages")), QStringLiteral("3"));
    }
}

TEST_F(PrintJobTest, PdfFilePrinterPutsPagesOnTheSheetAtTheirSize) {
    // 96 page pixels are an inch, 72 points: a word at 60 x 120 pixels stands at 45 x 90 pt,
    // whatever the paper; the font's ascent above the text top is all that may differ in y.
    if (!test::haveProgram(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "pdfinfo is not installed";
    for (const TKwRPrinter::TKwRPaperSize paper : {TKwRPrinter::psA4, TKwRPrinter::psLetter}) {
        // A fresh component per paper size, so one paper setting does not carry into the next run.
        PlacedTextComponent placed;
        placed.PrinterSetting()->SetPaperSize(paper);
        placed.Prepare();
        // Named from the enum value so the two runs write different files.
        const QString pdf = dir.filePath(QStringLiteral("placed%1.pdf").arg(int(paper)));
        TPrinter::SetPdfFileName(pdf);
        TPrintSetupChoice choice;
        choice.PrinterName = TPrinter::PdfPrinterName();
        placed.PrintWith(choice);
        const QMap<QString, QPointF> places = wordPlaces(pdf);
        ASSERT_TRUE(places.contains(QStringLiteral("Topleft"))) << pdf.toStdString();
        ASSERT_TRUE(places.contains(QStringLiteral("Farcorner")));
        EXPECT_NEAR(places[QStringLiteral("Topleft")].x(), 45.0, 0.3);
        // The wider y tolerance leaves room for the font ascent that the comment above mentions.
        EXPECT_NEAR(places[QStringLiteral("Topleft")].y(), 90.0, 1.5);
        EXPECT_NEAR(places[QStringLiteral("Farcorner")].x(), 450.0, 0.3);
        // Measured from Topleft so the ascent cancels out: 880 px times 0.75 is 660 pt.
        EXPECT_NEAR(places[QStringLiteral("Farcorner")].y() - places[QStringLiteral("Topleft")].y(),
                    660.0, 0.3);
        // The sheet is the paper itself.
        const QString size = pdfInfo(pdf).value(QStringLiteral("Page size"));
        // Standard A4 is 595 x 842 pt and Letter 612 x 792 pt; startsWith ignores what pdfinfo
        // adds after the numbers.
        EXPECT_TRUE(size.startsWith(paper == TKwRPrinter::psA4 ? QStringLiteral("595 x 842")
                                                               : QStringLiteral("612 x 792")))
            << size.toStdString();
    }
}

TEST_F(PrintJobTest, PdfFilesCarryTheDocumentProperties) {
    if (!test::haveProgram(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "pdfinfo is not installed";
    report.pages = 2;
    report.KwProperty()->SetTitle(QStringLiteral("Quarterly stock list"));
    report.KwProperty()->SetAuthor(QStringLiteral("Ilse Marwood"));
    // The em dash and, below, the Cyrillic word check that non-ASCII text survives in the
    // information dictionary.
    report.KwProperty()->SetSubject(QStringLiteral("Stock (at cost) — Q3"));
    report.KwProperty()->SetKeywords(QStringLiteral("stock, склад"));
    report.Prepare();
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    TPrinter::SetPdfFileName(printed);
    TPrintSetupChoice choice;
    choice.PrinterName = TPrinter::PdfPrinterName();
    report.PrintWith(choice);

    // The same pages through the function every PDF of page pictures takes.
    const QString written = dir.filePath(QStringLiteral("written.pdf"));
    std::vector<const TPageInfo*> pages;
    // Pages() holds owning pointers; get() only borrows them, and the report keeps them alive
    // while WritePagesToPdf runs.
    for (const auto& page : report.Pages())
        pages.push_back(page.get());
    WritePagesToPdf(written, pages, *report.KwProperty(), KwProductTitleAndVersion());

    // Both paths must yield the same metadata, page count and text.
    for (const QString& pdf : {printed, written}) {
        const QMap<QString, QString> info = pdfInfo(pdf);
        EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("Quarterly stock list"));
        EXPECT_EQ(info.value(QStringLiteral("Author")), QStringLiteral("Ilse Marwood"));
        EXPECT_EQ(info.value(QStringLiteral("Subject")), QStringLiteral("Stock (at cost) — Q3"));
        EXPECT_EQ(info.value(QStringLiteral("Keywords")), QStringLiteral("stock, склад"));
        EXPECT_EQ(info.value(QStringLiteral("Creator")),
                  QStringLiteral("KwReport Report Generator Version 0.1"));
        // Producer is compared only by its prefix, Creator exactly.
        EXPECT_TRUE(info.value(QStringLiteral("Producer")).startsWith(QStringLiteral("KwReport")))
            << info.value(QStringLiteral("Producer")).toStdString();
        EXPECT_EQ(info.value(QStringLiteral("Pages")), QStringLiteral("2"));
        EXPECT_EQ(pdfPages(pdf), (QStringList{"Sheet 1.0", "Sheet 2.0"}));
        // qpdf --check validates the file structure and runs only when qpdf is installed.
        if (test::haveProgram(QStringLiteral("qpdf"))) {
            QByteArray output;
            EXPECT_EQ(
                test::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &output),
                0)
                << output.constData();
        }
    }
}

} // namespace
} // namespace kw

#include "PrintJobTest.moc"
