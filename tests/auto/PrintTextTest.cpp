/*
 * Tests TKwPrintText, which reads a text file and lays it out as report pages. Each test writes a
 * TextFile, points the report at it through setUp, calls Prepare and then inspects the placed
 * texts through textsOf, FindPage and pageTexts. A page is addressed by page index and bar index;
 * bars are further pages across that carry the part of each line beyond the printable width.
 * AnswerDialog answers the file dialog that Prepare opens when no file is named. Other tests cover
 * code page decoding, word wrap, flow over pages and the refusal of missing or binary files.
 */
#include "AutoTestSupport.h"

#include "auto/KwRAuto.h"
#include "auto/KwRAuto_p.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/OemCodePage.h"
#include "print/KwRPESet.h"

#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kw;
using namespace kw::test;

namespace {

// A text report in a fixed-pitch font, without the progress window.
void setUp(TKwPrintText& report, const QString& fileName) {
    report.SetAnimatedStatus(false);
    report.SetFileName(fileName);
    // A fixed-pitch font lets LongLinesContinueOnFurtherBars derive characters per bar from the
    // advance of a single 'x'.
    report.Font()->SetName(QStringLiteral("Courier New"));
    report.Font()->SetSize(10);
}

// Installs a hook that answers the next dialog: with an empty file name it cancels, otherwise it
// selects that file and accepts, and in both cases it records the window title. The hook captures
// this, so the object must stay alive while a dialog can open; the destructor removes the hook so
// later tests open no dialog through it.
class AnswerDialog {
public:
    explicit AnswerDialog(QString file) : m_file(std::move(file)) {
        SetDialogTestHook([this](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_NE(files, nullptr);
            title = files->windowTitle();
            if (m_file.isEmpty()) {
                dialog.reject();
                return;
            }
            files->selectFile(m_file);
            dialog.accept();
        });
    }
    ~AnswerDialog() { SetDialogTestHook(nullptr); }
    QString title;

private:
    QString m_file;
};

} // namespace

// An empty file still yields one page holding only the header and the footer, the footer being the
// second text.
TEST(PrintText, EmptyFileGivesOnePageWithHeaderAndFooter) {
    TextFile file("");
    TKwPrintText report;
    setUp(report, file.path);
    report.Prepare();
    ASSERT_EQ(report.Pages().Count(), 1);
    const QStringList texts = textsOf(report, 0, 0);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], QStringLiteral("page #1/bar #1"));
}

// A probe file is prepared first only to get the page geometry; the page pointer belongs to the
// report, so it stays usable after the probe file's scope ends.
TEST(PrintText, LongLinesContinueOnFurtherBars) {
    TKwPrintText report;
    setUp(report, QString());
    const TPageInfo* page = nullptr;
    {
        TextFile probe("x\n");
        report.SetFileName(probe.path);
        report.Prepare();
        page = report.FindPage(0, 0);
    }
    const int printable = page->PageWidth() - page->LeftMargin - page->RightMargin;
    const double advance = FontMetrics::of(report.Font()->GetLogFont()).advance(u'x');
    // Characters per bar, rounded down: for example a printable width of 2000 with an advance of
    // 12.0 gives 166.
    const int perLine = int(printable / advance);
    // Above 40 there is room for a half-width line and a clear two and a half bars.
    ASSERT_GT(perLine, 40);
    // A line of 2.5 page widths and one of half a page width.
    QByteArray longLine;
    // Cycles a to z until the length reaches perLine * 5 / 2; with perLine 166 that is 415
    // characters, split 166, 166 and 83 over three bars.
    for (int i = 0; longLine.size() < perLine * 5 / 2; ++i)
        longLine += char('a' + i % 26);
    const QByteArray shortLine(perLine / 2, 's');
    TextFile file(longLine + "\r\n" + shortLine + "\r\n");
    report.SetFileName(file.path);
    report.Prepare();
    ASSERT_EQ(report.GetBarCount(), 3);
    const QStringList bar0 = textsOf(report, 0, 0), bar1 = textsOf(report, 0, 1),
                      bar2 = textsOf(report, 0, 2);
    // The short line fits in the first bar, so it must not be repeated on the others.
    EXPECT_TRUE(bar0.contains(QString::fromLatin1(shortLine)));
    EXPECT_FALSE(bar1.contains(QString::fromLatin1(shortLine)));
    EXPECT_FALSE(bar2.contains(QString::fromLatin1(shortLine)));
    // Each bar shows its own part of the line and goes on where the one before stopped:
    // no character is lost or shown twice at a bar boundary.
    const QString whole = QString::fromLatin1(longLine);
    // The longest text on a bar is taken as that bar's piece of the long line.
    auto longest = [](const QStringList& texts) {
        QString best;
        for (const QString& t : texts) {
            if (t.size() > best.size())
                best = t;
        }
        return best;
    };
    const QString first = longest(bar0), second = longest(bar1), third = longest(bar2);
    ASSERT_FALSE(second.isEmpty());
    ASSERT_FALSE(third.isEmpty());
    EXPECT_EQ(first + second + third, whole);
    // The first two bars are full, so each holds exactly perLine characters.
    EXPECT_EQ(first.size(), perLine);
    EXPECT_EQ(second.size(), perLine);
}

// With word wrap on, 120 words and a 500-character run must wrap onto more lines within one bar
// instead of spilling onto further bars.
TEST(PrintText, WordWrapMakesNoSecondBar) {
    QByteArray text;
    for (int i = 0; i < 120; ++i)
        text += "word" + QByteArray::number(i) + ' ';
    TextFile file(text + "\n" + QByteArray(500, 'z') + "\n");
    TKwPrintText report;
    setUp(report, file.path);
    report.SetWordWrap(true);
    report.Prepare();
    EXPECT_EQ(report.GetBarCount(), 1);
    const QStringList texts = textsOf(report, 0, 0);
    EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QLatin1String("word0 word1")));
    EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QLatin1String("word119")));
    EXPECT_GT(texts.size(), 5);
}

// The ampersand must come out unchanged in the placed text.
TEST(PrintText, AmpersandIsPrintedAsItStands) {
    TextFile file("A&B\n");
    TKwPrintText report;
    setUp(report, file.path);
    report.Prepare();
    EXPECT_TRUE(textsOf(report, 0, 0).contains(QStringLiteral("A&B")));
}

TEST(PrintText, LinesAreDecodedByTheirCodePage) {
    // The code pages are global settings, so the ANSI one is saved here and restored after the
    // cases and again after Prepare.
    const int saved = ansiCodePage();
    struct Case {
        int ansi;
        int oem; // 0: the one that goes with the ANSI code page
        TCodePage codePage;
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {1251, 0, cpASCII, QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2"), QStringLiteral("Привет")},
        {1252, 0, cpASCII, QByteArray("\xC9\xCD\xBB \x82t\x82"), QStringLiteral("╔═╗ été")},
        // The OEM code page the application chose, the one the worksheet exports use too:
        // 0xD5 is a box corner in 437 and a dotless i in 850.
        {1252, 437, cpASCII, QByteArray("\xD5"), QStringLiteral("╒")},
        {1252, 850, cpASCII, QByteArray("\xD5"), QStringLiteral("ı")},
        {1251, 0, cpANSI, QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"), QStringLiteral("Привет")},
        {1252, 0, cpANSI, QByteArray("caf\xE9"), QStringLiteral("café")},
        {1252, 0, cpANSI, QStringLiteral("Grüße").toUtf8(), QStringLiteral("Grüße")},
    };
    for (const Case& c : cases) {
        setAnsiCodePage(c.ansi);
        setOemCodePage(c.oem);
        EXPECT_EQ(autoreport::decodeTextLine(c.bytes, c.codePage), c.expected)
            << c.expected.toStdString();
    }
    // OEM goes back to 0, the one matching the ANSI code page, before the on-page check.
    setOemCodePage(0);
    setAnsiCodePage(saved);

    // On a page: the converted text.
    setAnsiCodePage(1251);
    TextFile file(QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2\r\n"));
    TKwPrintText report;
    setUp(report, file.path);
    report.SetCodePage(cpASCII);
    report.Prepare();
    // Decoding happens during Prepare, so the saved code page can be restored before the checks.
    setAnsiCodePage(saved);
    EXPECT_TRUE(textsOf(report, 0, 0).contains(QStringLiteral("Привет")));
}

TEST(PrintText, FileDialogWhenNoFileIsNamed) {
    {
        // Scoped so that the cancelling hook is removed before the second AnswerDialog installs
        // its own.
        AnswerDialog cancel{QString()};
        TKwPrintText report;
        setUp(report, QString());
        report.Prepare();
        EXPECT_EQ(cancel.title, QStringLiteral("Select a text file"));
        EXPECT_EQ(report.Pages().Count(), 0);
        EXPECT_TRUE(report.FileName().isEmpty());
    }
    TextFile file("chosen line\n");
    AnswerDialog choose{file.path};
    TKwPrintText report;
    setUp(report, QString());
    report.Prepare();
    // Canonical paths make two spellings of the same file compare equal.
    EXPECT_EQ(QFileInfo(report.FileName()).canonicalFilePath(),
              QFileInfo(file.path).canonicalFilePath());
    EXPECT_TRUE(textsOf(report, 0, 0).contains(QStringLiteral("chosen line")));
}

TEST(PrintText, MissingFileRaisesTheFileError) {
    TKwPrintText report;
    setUp(report, QStringLiteral("/nonexistent/folder/notes.txt"));
    // A named file that does not exist makes Prepare throw EFOpenError instead of opening the
    // dialog.
    EXPECT_THROW(report.Prepare(), EFOpenError);
}

TEST(PrintText, ManyLinesFlowOverPages) {
    QByteArray text;
    for (int i = 1; i <= 200; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    TextFile file(text);
    TKwPrintText report;
    setUp(report, file.path);
    report.Prepare();
    // With the default page, 200 lines need at least three pages.
    ASSERT_GE(report.GetPageCount(), 3);
    QStringList all;
    for (int p = 0; p < report.GetPageCount(); ++p) {
        const TPageInfo& page = *report.FindPage(p, 0);
        for (const PageText& t : pageTexts(page)) {
            if (t.text.startsWith(QLatin1String("line "))) {
                all << t.text;
                // Each line must sit at least 10 units above the bottom margin.
                EXPECT_LT(t.at.y(), page.PageHeight() - page.BottomMargin - 10);
            }
        }
    }
    ASSERT_EQ(all.size(), 200);
    EXPECT_EQ(all.last(), QStringLiteral("line 200"));
}

TEST(PrintText, EveryBarKeepsOnlyItsOwnPartOfALongLine) {
    // One long line of mixed characters, some outside the Basic Multilingual Plane.
    QString line;
    // Every seventh character is an emoji of two UTF-16 units, so size() counts units and the loop
    // stops at 6000 or more.
    for (int i = 0; line.size() < 6000; ++i)
        line += i % 7 == 0 ? QStringLiteral("\U0001F600") : QString(QChar(u'a' + i % 26));
    TextFile file(line.toUtf8() + "\nshort\n");
    TKwPrintText report;
    setUp(report, file.path);
    // Without header and footer the first text of each bar is its piece of the long line; on bar 0
    // "short" follows it.
    report.Header()->Clear();
    report.Footer()->Clear();
    report.Prepare();
    ASSERT_GT(report.GetBarCount(), 5);
    QString joined;
    qsizetype printed = 0;
    for (int bar = 0; bar < report.GetBarCount(); ++bar) {
        const TPageInfo& page = *report.FindPage(0, bar);
        const int printable = page.PageWidth() - page.LeftMargin - page.RightMargin;
        const std::vector<PageText> texts = pageTexts(page);
        ASSERT_FALSE(texts.empty());
        const QString part = texts.front().text.trimmed();
        SCOPED_TRACE(bar);
        // Whole characters only, inside the printable width.
        if (!part.isEmpty()) {
            EXPECT_FALSE(part.front().isLowSurrogate());
            EXPECT_FALSE(part.back().isHighSurrogate());
        }
        EXPECT_LE(FontMetrics::of(report.Font()->GetLogFont()).textWidth(part), printable);
        joined += part;
        for (const PageText& t : texts)
            printed += t.text.size();
    }
    EXPECT_EQ(joined, line);
    // What the pages hold grows with the line, not with the line times the bars.
    EXPECT_LE(printed, line.size() + 2 * report.GetBarCount() + 8);
}

TEST(PrintText, AFileThatIsNoTextIsRefused) {
    QByteArray bytes("MZ\x90\x00\x03\x00\x00\x00", 8);
    bytes += QByteArray(1000, 'x');
    TextFile file(bytes);
    TKwPrintText report;
    setUp(report, file.path);
    // try/catch instead of EXPECT_THROW, so that the message can be checked as well.
    try {
        report.Prepare();
        FAIL() << "a file with NUL bytes was printed";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("is not a text file")))
            << e.Message().toStdString();
    }
    // A NUL byte after the first 64 KB does not make the file binary.
    QByteArray late(70 * 1024, 'x');
    late[100] = '\n';
    late[69 * 1024] = '\0';
    TextFile text(late);
    TKwPrintText lateReport;
    setUp(lateReport, text.path);
    lateReport.SetWordWrap(true);
    EXPECT_NO_THROW(lateReport.Prepare());
}
