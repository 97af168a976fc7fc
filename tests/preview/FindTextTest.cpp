// Text search in the page pictures: the hits, their order, and where they lie on the page.
#include "PreviewFixture.h"

#include "platform/graphics/Gdi.h"
#include "preview/KwRView.h"
#include "print/PageImage.h"

#include <gtest/gtest.h>

namespace kw::test {
namespace {

// Three pages in two bars of a small price list, with Russian rows on page 2.
QStringList priceLines(int page, int bar) {
    if (bar == 1)
        return {QStringLiteral("Stock of page %1").arg(page + 1), QStringLiteral("Warehouse A")};
    switch (page) {
    case 0:
        return {QStringLiteral("Garden tools"), QStringLiteral("Rake, steel"),
                QStringLiteral("Hose reel 30 m"), QStringLiteral("Warehouse B")};
    case 1:
        return {QStringLiteral("Садовый инвентарь"), QStringLiteral("Грабли стальные"),
                QStringLiteral("ГРАБЛИ веерные"), QStringLiteral("Rakes in Russian: грабли"),
                QStringLiteral("Warehouse B")};
    default:
        return {QStringLiteral("Summary"), QStringLiteral("Rakes sold: 12, rake heads: 3")};
    }
}

std::vector<std::tuple<int, int, QString>> placesOf(const std::vector<TKwRFindHit>& hits) {
    std::vector<std::tuple<int, int, QString>> places;
    for (const TKwRFindHit& h : hits)
        places.emplace_back(h.PageIndex + 1, h.BarIndex + 1, h.Text.mid(h.Start, h.Length));
    return places;
}

using Places = std::vector<std::tuple<int, int, QString>>;

TEST(FindText, FindsEveryHitWithoutRegardToCaseInDocumentOrder) {
    LinesReport report(3, 2, priceLines);
    report.Prepare();
    ASSERT_EQ(report.GetPageCount(), 3);
    ASSERT_EQ(report.GetBarCount(), 2);

    struct Case {
        const char* name;
        QString text;
        bool wholeWords;
        Places expected;
    };
    const Case cases[] = {
        {"latin, any case",
         QStringLiteral("RAKE"),
         false,
         {{1, 1, "Rake"}, {2, 1, "Rake"}, {3, 1, "Rake"}, {3, 1, "rake"}}},
        {"latin, whole words", QStringLiteral("rake"), true, {{1, 1, "Rake"}, {3, 1, "rake"}}},
        {"cyrillic, any case",
         QStringLiteral("грабли"),
         false,
         {{2, 1, "Грабли"}, {2, 1, "ГРАБЛИ"}, {2, 1, "грабли"}}},
        {"page by page, each bar by bar",
         QStringLiteral("warehouse"),
         false,
         {{1, 1, "Warehouse"},
          {1, 2, "Warehouse"},
          {2, 1, "Warehouse"},
          {2, 2, "Warehouse"},
          {3, 2, "Warehouse"}}},
        {"a letter inside words, whole words", QStringLiteral("s"), true, {}},
        {"absent", QStringLiteral("lawnmower"), false, {}},
    };
    for (const Case& c : cases) {
        TKwRFindOptions options;
        options.WholeWords = c.wholeWords;
        EXPECT_EQ(placesOf(FindTextInPages(report, c.text, options)), c.expected) << c.name;
    }
    EXPECT_TRUE(FindTextInPages(report, QString()).empty());
}

TEST(FindText, HitsKeepTheirRecordAndReadLeftToRightWithinIt) {
    LinesReport report(1, 1, [](int, int) {
        return QStringList{QStringLiteral("one two one"), QStringLiteral("one")};
    });
    report.Prepare();
    const auto hits = FindTextInPages(report, QStringLiteral("one"));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].Text, QStringLiteral("one two one"));
    EXPECT_EQ(hits[0].Start, 0);
    EXPECT_EQ(hits[1].Start, 8);
    EXPECT_EQ(hits[2].Text, QStringLiteral("one"));
    EXPECT_LT(hits[0].Rect.left(), hits[1].Rect.left());
    EXPECT_LT(hits[0].Rect.top(), hits[2].Rect.top());
}

// The hit's rectangle covers the ink of the matched characters as the page is drawn.
TEST(FindText, HitRectanglesLieOnTheInkWithAndWithoutRecordedAdvances) {
    for (bool advances : {false, true}) {
        LinesReport report(
            1, 1, [](int, int) { return QStringList{QStringLiteral("Item: WWW lll Щука end")}; });
        report.AlwaysWriteAdvances = advances;
        report.Prepare();
        const TPageInfo& page = *report.FindPage(0, 0);
        const QImage image = RenderPageImage(page, 100);
        for (const QString& word :
             {QStringLiteral("WWW"), QStringLiteral("щука"), QStringLiteral("end")}) {
            const auto hits = FindTextInPage(page, word);
            ASSERT_EQ(hits.size(), 1u) << word.toStdString();
            const QRect box = hits[0].Rect.toAlignedRect();
            // The ink of the word between the box's edges, none just outside them (the
            // neighbours are a blank away).
            int inside = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    inside += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            EXPECT_GT(inside, 10) << word.toStdString() << " advances " << advances;
            for (int x : {box.left() - 3, box.right() + 3}) {
                int outside = 0;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    outside += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
                EXPECT_EQ(outside, 0) << word.toStdString() << " advances " << advances;
            }
        }
    }
}

TEST(FindText, FollowsTheTextAlignmentOfTheRecord) {
    // Right-aligned text ends at its reference point, centred text straddles it.
    class AlignedReport : public LinesReport {
    public:
        AlignedReport() : LinesReport(1, 1) {}
        void Generate() override {
            TKwPrintComponent::Generate();
            BeginDoc();
            StartPage(false);
            Canvas()->Font()->SetName(QStringLiteral("Arial"));
            Canvas()->Font()->SetSize(10);
            Canvas()->SetTextAlign(TA_RIGHT | TA_TOP);
            Canvas()->TextOut(500, 100, QStringLiteral("Total 12"));
            Canvas()->SetTextAlign(TA_CENTER | TA_BASELINE);
            Canvas()->TextOut(300, 200, QStringLiteral("Middle"));
            EndDoc();
        }
    };
    AlignedReport report;
    report.Prepare();
    const TPageInfo& page = *report.FindPage(0, 0);
    const auto total = FindTextInPage(page, QStringLiteral("12"));
    ASSERT_EQ(total.size(), 1u);
    EXPECT_NEAR(total[0].Rect.right(), 500, 1);
    EXPECT_NEAR(total[0].Rect.top(), 100, 0.5);
    const auto middle = FindTextInPage(page, QStringLiteral("middle"));
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_NEAR(middle[0].Rect.center().x(), 300, 1);
    EXPECT_LT(middle[0].Rect.top(), 200);
    EXPECT_GT(middle[0].Rect.bottom(), 200);
}

// A page laid out as reports lay out text: a word written in two runs, the cells of a row,
// a wrapped paragraph and a cell too narrow for its text.
class LayoutReport : public LinesReport {
public:
    LayoutReport() : LinesReport(1, 1) {}
    void Generate() override {
        TKwPrintComponent::Generate();
        BeginDoc();
        StartPage(false);
        TCanvas* canvas = Canvas();
        canvas->Font()->SetName(QStringLiteral("Arial"));
        canvas->Font()->SetSize(10);
        // "Gesam" and "summe" touch on one baseline; the second run is bold.
        canvas->TextOut(60, 60, QStringLiteral("Gesam"));
        const int joint = 60 + canvas->TextWidth(QStringLiteral("Gesam"));
        canvas->Font()->SetStyle(TFontStyles(fsBold));
        canvas->TextOut(joint, 60, QStringLiteral("summe"));
        canvas->Font()->SetStyle(TFontStyles{});
        // Two cells of a row, apart.
        canvas->TextOut(60, 120, QStringLiteral("Brass"));
        canvas->TextOut(300, 120, QStringLiteral("hinges"));
        // A paragraph wrapped into a narrow box.
        QRect box(60, 200, 140, 200);
        canvas->DrawText(QStringLiteral("The delivery of the oak shelves follows next week"), box,
                         DT_WORDBREAK | DT_LEFT);
        // A cell that shows only the start of its text.
        QRect cell(400, 200, 60, 20);
        canvas->DrawText(QStringLiteral("Ware Lindenweg"), cell, DT_SINGLELINE | DT_LEFT);
        EndDoc();
    }
};

TEST(FindText, JoinsTouchingRunsAndWrappedLinesAndSkipsClippedText) {
    LayoutReport report;
    report.Prepare();
    const TPageInfo& page = *report.FindPage(0, 0);
    struct Case {
        const char* text;
        std::size_t hits;
        std::size_t parts; // lines the first hit spans
    } cases[] = {
        {"gesamsumme", 1, 1},
        {"Brass hinges", 0, 0},
        {"hinges", 1, 1},
        {"the delivery of the oak shelves follows next week", 1, 3},
        {"delivery of the oak", 1, 0},
        {"Ware", 1, 1},
        {"Lindenweg", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto hits = FindTextInPage(page, QString::fromUtf8(c.text));
        ASSERT_EQ(hits.size(), c.hits);
        if (c.hits && c.parts) {
            EXPECT_GE(hits[0].Rects.size(), c.parts);
            EXPECT_EQ(hits[0].Rect, hits[0].Rects.front());
        }
    }
    // The word of two runs is one hit over both.
    const auto word = FindTextInPage(page, QStringLiteral("gesamsumme"));
    ASSERT_EQ(word.size(), 1u);
    EXPECT_EQ(word[0].Text, QStringLiteral("Gesamsumme"));
    EXPECT_NEAR(word[0].Rect.left(), 60, 1);
    // The paragraph reads with one blank where each line ends; each part of the match lies
    // on its own line.
    const auto phrase =
        FindTextInPage(page, QStringLiteral("the delivery of the oak shelves follows next week"));
    ASSERT_EQ(phrase.size(), 1u);
    EXPECT_EQ(phrase[0].Text, QStringLiteral("The delivery of the oak shelves follows next week"));
    for (std::size_t i = 1; i < phrase[0].Rects.size(); ++i)
        EXPECT_GT(phrase[0].Rects[i].top(), phrase[0].Rects[i - 1].top());
    // The text of the page in reading order, the cells of a row a tab apart.
    const QStringList lines = PageText(page).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Gesamsumme"));
    EXPECT_EQ(lines[1], QStringLiteral("Brass\thinges"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("The delivery")));
}

TEST(FindText, ThePreviewMarksTheHitsAndGoesToEachOne) {
    LinesReport report(3, 2, priceLines);
    report.Prepare();
    TKwRPreview preview;
    preview.resize(500, 400);
    preview.SetReport(&report);
    preview.show();
    EXPECT_EQ(preview.FindText(QStringLiteral("page")), 3);
    EXPECT_EQ(preview.CurrentFindHit(), -1);
    preview.ShowFindHit(2);
    EXPECT_EQ(preview.CurrentFindHit(), 2);
    EXPECT_EQ(preview.PageNumber(), 3);
    EXPECT_EQ(preview.BarNumber(), 2);
    EXPECT_EQ(report.CurPage(), 2);
    EXPECT_EQ(report.CurBar(), 1);
    // The current hit is drawn over the page in orange.
    const QImage image = preview.GetCanvas()->grab().toImage();
    const QRectF r = preview.FindHits()[2].Rect;
    const double scale = double(preview.GetCanvas()->width()) / 794;
    const QRgb c = image.pixel(int(r.center().x() * scale), int(r.top() * scale + 2));
    EXPECT_GT(qRed(c), qBlue(c) + 60);
    preview.ShowFindHit(7); // out of range: nothing happens
    EXPECT_EQ(preview.CurrentFindHit(), 2);
    preview.ClearFindHits();
    EXPECT_TRUE(preview.FindHits().empty());
}

} // namespace
} // namespace kw::test
