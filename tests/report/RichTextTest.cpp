// Rich text elements: an RTF written by LibreOffice Writer renders with its words, bold and
// italic runs and paragraphs in order, and grows its stretching band; unreadable text
// prints nothing.

#include "ReportFixture.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw {
namespace {

using test::ReportSetup;

// A word's text record and the font it was drawn with.
struct TextRun {
    QString text;
    QPoint at;
    int weight = 0;
    bool italic = false;
};

std::vector<TextRun> runs(const TKwReport& report) {
    std::vector<TextRun> out;
    LogFont font; // the font selected last
    EnumEnhMetaFile(
        report.Pages()[0]->Metafile()->Data(), [&](EmfHandleTable& table, const EmfRecord& r) {
            if (r.Type == EMR_SELECTOBJECT) {
                if (const EmfObject* o = table.Object(r.u32(8)); o && o->kind == EmfObject::Font)
                    font = o->font;
            }
            EmfText t;
            if (r.Type == EMR_EXTTEXTOUTW && readText(r, &t))
                out.push_back(TextRun{t.Text, t.Reference, font.weight, font.italic != 0});
            table.Apply(r);
            return true;
        });
    return out;
}

TEST(RichTextElement, WriterRtfRendersWordsRunsAndParagraphs) {
    if (!test::haveProgram(QStringLiteral("soffice")))
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    QByteArray log;
    const int rc = test::runProgram(
        QStringLiteral("soffice"),
        {QStringLiteral("--headless"),
         QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
         QStringLiteral("--convert-to"), QStringLiteral("rtf:Rich Text Format"),
         QStringLiteral("--outdir"), dir.path(),
         test::sourcePath(QStringLiteral("tests/report/data/notes.html"))},
        &log);
    const QString rtf = dir.filePath(QStringLiteral("notes.rtf"));
    ASSERT_EQ(rc, 0) << log.toStdString();
    ASSERT_TRUE(test::readFile(rtf).startsWith("{\\rtf")) << log.toStdString();

    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 1));
    auto* detail = s.band(btDetail, 20);
    detail->SetStretch(true);
    auto* text = detail->AddControl<TKwRichText>();
    text->SetFileName(rtf);
    text->SetBounds(40, 0, 500, 20);
    ReportSetup::label(s.band(btReportSummary), QStringLiteral("after"));
    s.report->Generate();

    const std::vector<TextRun> all = runs(*s.report);
    QString joined;
    for (const TextRun& r : all)
        joined += r.text + QLatin1Char(' ');
    joined = joined.simplified();
    for (const char* words :
         {"Feeding", "twice daily", "keeps the shoal lively.", "Water changes", "every week",
          "matter more than filters.", "Quarantine new arrivals."})
        EXPECT_TRUE(joined.contains(QString::fromLatin1(words)))
            << words << " in " << joined.toStdString();
    auto find = [&](const QString& word) {
        for (const TextRun& r : all)
            if (r.text.contains(word))
                return r;
        return TextRun{};
    };
    EXPECT_GE(find(QStringLiteral("twice")).weight, 700);
    EXPECT_LT(find(QStringLiteral("Feeding")).weight, 700);
    EXPECT_TRUE(find(QStringLiteral("every")).italic);
    EXPECT_FALSE(find(QStringLiteral("Water")).italic);
    // Paragraphs in order, each below the last; the band grew to hold them.
    const int y1 = find(QStringLiteral("Feeding")).at.y();
    const int y2 = find(QStringLiteral("Water")).at.y();
    const int y3 = find(QStringLiteral("Quarantine")).at.y();
    EXPECT_LT(y1, y2);
    EXPECT_LT(y2, y3);
    EXPECT_GE(find(QStringLiteral("Feeding")).at.x(), 40);
    EXPECT_GT(find(QStringLiteral("after")).at.y(), y3);
}

TEST(RichTextElement, LongTextGoesOnOnTheNextPages) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.rtf"));
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
    for (int i = 1; i <= 90; ++i)
        rtf += "Paragraph " + QByteArray::number(i) + " of the long note.\\par ";
    rtf += "}";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rtf);
    file.close();

    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 1));
    auto* detail = s.band(btDetail, 20);
    detail->SetStretch(true);
    ReportSetup::label(detail, QStringLiteral("Heading"), 0, 0);
    auto* text = detail->AddControl<TKwRichText>();
    text->SetFileName(path);
    text->SetBounds(40, 20, 500, 20);
    ReportSetup::label(s.band(btReportSummary), QStringLiteral("after"));
    s.report->Generate();

    ASSERT_GE(s.report->Pages().Count(), 2);
    // Every paragraph once, in order, none below its page's bottom; the heading once.
    QStringList paragraphs;
    for (const test::PageText& t : test::pageTexts(*s.report)) {
        const TPageInfo* page = s.report->Pages()[t.page];
        EXPECT_LT(t.at.y(), page->PageHeight() - page->BottomMargin) << t.text.toStdString();
        if (t.text.startsWith(QLatin1String("Paragraph ")))
            paragraphs << t.text.section(QLatin1Char(' '), 0, 1);
    }
    QStringList expected;
    for (int i = 1; i <= 90; ++i)
        expected << QStringLiteral("Paragraph %1").arg(i);
    EXPECT_EQ(paragraphs, expected);
    EXPECT_EQ(test::textsOf(*s.report).count(QStringLiteral("Heading")), 1);
    EXPECT_EQ(test::findText(*s.report, QStringLiteral("after")).page,
              s.report->Pages().Count() - 1);
    EXPECT_EQ(text->ContinueFrom, 0);
    EXPECT_TRUE(text->Visible());
}

// A file that is no rich text prints nothing (a missing file stops the generation).
TEST(RichTextElement, UnreadableTextPrintsNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no rich text");
    file.close();
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 1));
    auto* text = s.band(btDetail)->AddControl<TKwRichText>();
    text->SetFileName(path);
    EXPECT_NO_THROW(s.report->Generate());
    EXPECT_TRUE(test::textsOf(*s.report).isEmpty());
}

} // namespace
} // namespace kw
