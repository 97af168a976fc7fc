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
