// The preview control: page, bar and zoom setters with their events, the page layout and
// the fit zooms, zoom by click, and the drawing of the page.
#include "PreviewFixture.h"

#include "preview/KwRView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <climits>

#include <gtest/gtest.h>

namespace kw::test {
namespace {

// Counts the events of the control, through the published handlers as an application
// would bind them.
class EventRecorder : public QObject {
    Q_OBJECT
public:
    int pages = 0, bars = 0, zooms = 0;
    QObject* lastSender = nullptr;

public Q_SLOTS:
    void PageChanged(QObject* Sender) {
        ++pages;
        lastSender = Sender;
    }
    void BarChanged(QObject* Sender) {
        ++bars;
        lastSender = Sender;
    }
    void ZoomChanged(QObject* Sender) {
        ++zooms;
        lastSender = Sender;
    }
};

class PreviewControl : public ::testing::Test {
protected:
    PreviewControl() : report(4, 3) {
        report.Prepare();
        preview.PageNumberChangeEvent = TMethod{&recorder, QStringLiteral("PageChanged")};
        preview.BarNumberChangeEvent = TMethod{&recorder, QStringLiteral("BarChanged")};
        preview.ZoomChangeEvent = TMethod{&recorder, QStringLiteral("ZoomChanged")};
        preview.SetReport(&report);
        preview.show();
    }

    // Resizes the control so that its client area (without the vertical scroll bar) is
    // Client large.
    void setClient(QSize client) {
        // A small page first, so that no horizontal scroll bar takes from the height.
        preview.SetZoom(10);
        preview.resize(client.width() + preview.verticalScrollBar()->sizeHint().width(),
                       client.height());
        QApplication::processEvents();
    }

    void click(Qt::MouseButton button, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at),
                          preview.GetCanvas()->mapToGlobal(QPointF(at)), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(preview.GetCanvas(), &press);
    }

    LinesReport report;
    EventRecorder recorder;
    TKwRPreview preview;
};

TEST_F(PreviewControl, StartsWithTheDeclaredDefaults) {
    TKwRPreview fresh;
    EXPECT_EQ(fresh.Report(), nullptr);
    EXPECT_EQ(fresh.PageNumber(), 1);
    EXPECT_EQ(fresh.BarNumber(), 1);
    EXPECT_EQ(fresh.Zoom(), 100);
    EXPECT_FALSE(fresh.ShowMargins());
    EXPECT_FALSE(fresh.ShowGrid());
    EXPECT_EQ(fresh.ZoomByClick(), zcNone);
    EXPECT_EQ(fresh.size(), QSize(250, 250));
    EXPECT_EQ(fresh.PagePanel()->geometry(), QRect(30, 5, 50, 100));
    // Without a report nothing moves and nothing fires.
    fresh.SetPageNumber(2);
    fresh.SetBarNumber(2);
    EXPECT_EQ(fresh.PageNumber(), 1);
    EXPECT_EQ(fresh.BarNumber(), 1);
}

TEST_F(PreviewControl, PageAndBarSettersIgnoreOutOfRangeValuesSilently) {
    struct Case {
        const char* name;
        int value;
        bool moves;
    };
    const Case cases[] = {{"current", 1, false}, {"zero", 0, false},  {"negative", -3, false},
                          {"beyond", 5, false},  {"second", 2, true}, {"last", 4, true}};
    for (const Case& c : cases) {
        preview.SetPageNumber(1);
        recorder.pages = 0;
        preview.SetPageNumber(c.value);
        EXPECT_EQ(preview.PageNumber(), c.moves ? c.value : 1) << c.name;
        EXPECT_EQ(recorder.pages, c.moves ? 1 : 0) << c.name;
        EXPECT_EQ(report.CurPage(), preview.PageNumber() - 1) << c.name;
    }
    EXPECT_EQ(recorder.lastSender, &preview);

    // Bars: three of them.
    recorder.bars = 0;
    for (int value : {1, 0, 4})
        preview.SetBarNumber(value);
    EXPECT_EQ(recorder.bars, 0);
    preview.SetBarNumber(3);
    EXPECT_EQ(preview.BarNumber(), 3);
    EXPECT_EQ(report.CurBar(), 2);
    EXPECT_EQ(recorder.bars, 1);
    // The component's current page record is the page on display.
    EXPECT_EQ(report.CurrentPageInfo()->BarIndex, 2);
    EXPECT_EQ(report.CurrentPageInfo()->PageIndex, preview.PageNumber() - 1);
}

TEST_F(PreviewControl, PageChangeScrollsToTheTopLeftAndZoomChangeKeepsTheScroll) {
    setClient(QSize(500, 400));
    preview.SetZoom(200);
    preview.horizontalScrollBar()->setValue(120);
    preview.verticalScrollBar()->setValue(300);
    preview.SetZoom(250);
    EXPECT_EQ(preview.horizontalScrollBar()->value(), 120);
    EXPECT_EQ(preview.verticalScrollBar()->value(), 300);
    preview.SetPageNumber(2);
    EXPECT_EQ(preview.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(preview.verticalScrollBar()->value(), 0);
    preview.verticalScrollBar()->setValue(300);
    preview.SetBarNumber(2);
    EXPECT_EQ(preview.verticalScrollBar()->value(), 0);
}

TEST_F(PreviewControl, ZoomOfZeroOrLessMeansOneHundredAndFiresOnlyOnChange) {
    struct Case {
        int from, value, expected, events;
    };
    const Case cases[] = {{100, -5, 100, 0},  {50, -5, 100, 1},     {50, 0, 100, 1},
                          {100, 100, 100, 0}, {100, 1000, 1000, 1}, {75, 76, 76, 1}};
    for (const Case& c : cases) {
        preview.SetZoom(c.from);
        recorder.zooms = 0;
        preview.SetZoom(c.value);
        EXPECT_EQ(preview.Zoom(), c.expected) << c.from << " -> " << c.value;
        EXPECT_EQ(recorder.zooms, c.events) << c.from << " -> " << c.value;
    }
}

TEST_F(PreviewControl, AnyZoomIsTakenAndTheViewStaysUsable) {
    setClient(QSize(600, 400));
    for (int zoom : {1, 5000, 100000000, INT_MAX}) {
        preview.SetZoom(zoom);
        EXPECT_EQ(preview.Zoom(), zoom);
        EXPECT_GT(preview.PagePanel()->width(), 0) << zoom;
        preview.GetCanvas()->grab(QRect(0, 0, 100, 100));
    }
    preview.SetZoomByClick(zcInc);
    click(Qt::LeftButton, QPoint(10, 10));
    EXPECT_EQ(preview.Zoom(), INT_MAX);
}

TEST_F(PreviewControl, AssigningTheReportReturnsToPageOneBarOne) {
    preview.SetPageNumber(3);
    preview.SetBarNumber(2);
    preview.SetReport(&report);
    EXPECT_EQ(preview.PageNumber(), 1);
    EXPECT_EQ(preview.BarNumber(), 1);
    EXPECT_EQ(report.CurPage(), 0);
    EXPECT_EQ(report.CurBar(), 0);
}

TEST_F(PreviewControl, LaysThePageOutCentredOrTenPixelsFromTheCorner) {
    ASSERT_EQ(report.CurrentPageInfo()->PageWidth(), 794);
    ASSERT_EQ(report.CurrentPageInfo()->PageHeight(), 1123);
    setClient(QSize(600, 400));
    ASSERT_EQ(preview.viewport()->size(), QSize(600, 400));
    preview.SetZoom(50);
    // 397 × 561: the page (the panel less its shadow) centred across with equal margins,
    // (600 − 394) div 2, and 10 from the top since 561 + 20 > 400.
    EXPECT_EQ(preview.PagePanel()->geometry(), QRect(103, 10, 397, 561));
    preview.SetZoom(25);
    // 198 × 280: centred both ways.
    EXPECT_EQ(preview.PagePanel()->geometry(), QRect((600 - 195) / 2, (400 - 277) / 2, 198, 280));
    preview.SetZoom(100);
    EXPECT_EQ(preview.PagePanel()->geometry(), QRect(10, 10, 794, 1123));
    // The scroll range reaches 10 pixels past the page.
    EXPECT_EQ(preview.widget()->size(), QSize(814, 1143));
    // The page is drawn on the panel less its 3-pixel shadow.
    EXPECT_EQ(preview.GetCanvas()->size(), QSize(791, 1120));
}

TEST_F(PreviewControl, FitZoomsUseTheClientAreaLessTwentyPixels) {
    struct Case {
        QSize client;
        int width, page;
    };
    const Case cases[] = {{{620, 400}, 75, 33}, {{814, 1143}, 100, 100}, {{300, 700}, 35, 60}};
    for (const Case& c : cases) {
        setClient(c.client);
        EXPECT_EQ(preview.GetWidthZoom(), c.width) << c.client.width();
        EXPECT_EQ(preview.GetPageZoom(), c.page) << c.client.height();
    }
    // The page at its width zoom fits without a horizontal scroll bar.
    setClient(QSize(620, 400));
    preview.SetZoom(preview.GetWidthZoom());
    QApplication::processEvents();
    EXPECT_FALSE(preview.horizontalScrollBar()->isVisible());
}

TEST_F(PreviewControl, ZoomByClickMultipliesOrDividesByOneAndAHalf) {
    struct Case {
        const char* name;
        TZoomByClick mode;
        Qt::MouseButton button;
        int first, second;
    };
    const Case cases[] = {
        {"in, left", zcInc, Qt::LeftButton, 150, 225},
        {"in, right", zcInc, Qt::RightButton, 66, 44},
        {"out, left", zcDec, Qt::LeftButton, 66, 44},
        {"out, right", zcDec, Qt::RightButton, 150, 225},
        {"in, middle", zcInc, Qt::MiddleButton, 100, 100},
        {"none", zcNone, Qt::LeftButton, 100, 100},
    };
    for (const Case& c : cases) {
        preview.SetZoom(100);
        preview.SetZoomByClick(c.mode);
        click(c.button, QPoint(100, 100));
        EXPECT_EQ(preview.Zoom(), c.first) << c.name;
        click(c.button, QPoint(100, 100));
        EXPECT_EQ(preview.Zoom(), c.second) << c.name;
    }
}

TEST_F(PreviewControl, ZoomByClickBringsTheClickedPointToTheMiddle) {
    setClient(QSize(400, 300));
    preview.SetZoom(100);
    preview.SetZoomByClick(zcInc);
    // A click at a quarter of the width and half the height of the page.
    const QPoint at(794 / 4, 1123 / 2);
    click(Qt::LeftButton, at);
    ASSERT_EQ(preview.Zoom(), 150);
    const QSize panel = preview.PagePanel()->size();
    EXPECT_EQ(preview.horizontalScrollBar()->value(),
              int(panel.width() * (double(at.x()) / 794)) - preview.width() / 2);
    EXPECT_EQ(preview.verticalScrollBar()->value(),
              int(panel.height() * (double(at.y()) / 1123)) - preview.height() / 2);
}

TEST_F(PreviewControl, ZoomByClickSetsTheCursorsOfThePage) {
    preview.SetZoomByClick(zcInc);
    const QCursor in = preview.GetCanvas()->cursor();
    EXPECT_EQ(in.shape(), Qt::BitmapCursor);
    EXPECT_EQ(in.hotSpot(), QPoint(12, 12));
    preview.SetZoomByClick(zcDec);
    const QCursor out = preview.GetCanvas()->cursor();
    EXPECT_EQ(out.shape(), Qt::BitmapCursor);
    EXPECT_NE(out.pixmap().toImage(), in.pixmap().toImage());
    // Without zoom by click the page is dragged with the hand.
    preview.SetZoomByClick(zcNone);
    EXPECT_EQ(preview.GetCanvas()->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(PreviewControl, PageMouseEventsReportPositionsOnThePage) {
    std::vector<QPoint> downs, moves;
    QObject::connect(&preview, &TKwRPreview::PageMouseDown,
                     [&](Qt::MouseButton, QPoint p) { downs.push_back(p); });
    QObject::connect(&preview, &TKwRPreview::PageMouseMove, [&](QPoint p) { moves.push_back(p); });
    click(Qt::LeftButton, QPoint(12, 34));
    QMouseEvent move(QEvent::MouseMove, QPointF(56, 78), QPointF(56, 78), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(preview.GetCanvas(), &move);
    EXPECT_EQ(downs, std::vector<QPoint>{QPoint(12, 34)});
    EXPECT_EQ(moves, std::vector<QPoint>{QPoint(56, 78)});
}

// ---------------------------------------------------------------------------------------
// Drawing

// Colours found in an image, counted.
int countPixels(const QImage& image, const std::function<bool(QRgb)>& test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

TEST_F(PreviewControl, DrawsThePageWithFrameMarginsAndInchGrid) {
    setClient(QSize(900, 1200));
    preview.SetZoom(100);
    QImage plain = preview.GetCanvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The black frame around the page and the text of page 1.
    EXPECT_EQ(plain.pixel(0, 500), qRgb(0, 0, 0));
    EXPECT_EQ(plain.pixel(500, 0), qRgb(0, 0, 0));
    EXPECT_GT(countPixels(plain.copy(60, 55, 150, 30), [](QRgb c) { return qGray(c) < 128; }), 20);
    EXPECT_EQ(countPixels(plain, [](QRgb c) { return c == qRgb(0, 128, 0); }), 0);

    preview.SetShowMargins(true);
    QImage margins = preview.GetCanvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Dotted green lines down the page at the left margin (the picture fills the surface, so
    // page unit x maps to x × 791 / 794).
    const int x = int(std::floor(report.CurrentPageInfo()->LeftMargin * 791.0 / 794));
    const int green = countPixels(margins.copy(x, 0, 1, margins.height()),
                                  [](QRgb c) { return c == qRgb(0, 128, 0); });
    EXPECT_GT(green, margins.height() / 4);
    EXPECT_LT(green, margins.height() / 2);

    preview.SetShowMargins(false);
    preview.SetShowGrid(true);
    QImage grid = preview.GetCanvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // 794 div 96 = 8 vertical lines, 1123 div 96 = 11 horizontal ones, in the light grid
    // colour.
    const QRgb line = PreviewGridColor().rgb();
    int vertical = 0, horizontal = 0;
    for (int px = 1; px < grid.width() - 1; ++px)
        vertical += grid.pixel(px, 1100) == line ? 1 : 0;
    for (int py = 1; py < grid.height() - 1; ++py)
        horizontal += grid.pixel(700, py) == line ? 1 : 0;
    EXPECT_EQ(vertical, 8);
    EXPECT_EQ(horizontal, 11);
}

TEST_F(PreviewControl, DrawsSharpAtHighZoomFromTheTileCache) {
    TKwRTileCache& cache = TKwRTileCache::Instance();
    cache.Clear();
    setClient(QSize(600, 400));
    preview.SetZoom(400);
    const QImage zoomed = preview.GetCanvas()->grab(QRect(0, 0, 600, 400)).toImage();
    // Only the tiles in view were rendered, each at the full resolution of the zoom.
    EXPECT_GE(cache.Count(), 1);
    EXPECT_LE(cache.Count(), 2);
    // Text at 400 % has real edges: the page drawn directly at that scale matches.
    const QImage direct = RenderPagePart(*report.CurrentPageInfo(), preview.GetCanvas()->size(),
                                         QRect(0, 0, 600, 400));
    int differing = 0;
    for (int y = 1; y < 399; ++y)
        for (int x = 1; x < 599; ++x)
            differing += qGray(zoomed.pixel(x, y)) != qGray(direct.pixel(x, y)) ? 1 : 0;
    EXPECT_LT(differing, 600 * 2 + 400 * 2); // at most the frame differs

    // A second paint of the same view renders nothing new.
    const int tiles = cache.Count();
    preview.GetCanvas()->grab(QRect(0, 0, 600, 400));
    EXPECT_EQ(cache.Count(), tiles);
}

TEST(PreviewTileCache, KeepsToItsBudgetDroppingTheOldestTiles) {
    LinesReport report(6, 1);
    report.Prepare();
    TKwRTileCache& cache = TKwRTileCache::Instance();
    cache.Clear();
    const std::size_t budget = cache.Budget();
    const QSize device(794, 1123);
    const std::size_t tileBytes =
        std::size_t(TKwRTileCache::TileSize) * std::size_t(TKwRTileCache::TileSize) * 4;
    cache.SetBudget(3 * tileBytes);
    for (int page = 0; page < 3; ++page) {
        cache.Tile(*report.FindPage(page, 0), device, 0, 0);
    }
    EXPECT_EQ(cache.Count(), 3);
    // Touching page 1 again keeps it; the next new tile pushes page 2 out.
    const QImage again = cache.Tile(*report.FindPage(0, 0), device, 0, 0);
    cache.Tile(*report.FindPage(3, 0), device, 0, 0);
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_LE(cache.Bytes(), 3 * tileBytes);
    EXPECT_FALSE(again.isNull());
    cache.SetBudget(budget);
    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(PreviewTileCache, ANewPictureIsNeverServedAStaleTile) {
    TKwRTileCache::Instance().Clear();
    const QSize device(400, 600);
    QImage first, second;
    {
        LinesReport report(1, 1, [](int, int) { return QStringList{QStringLiteral("XXXXXXXX")}; });
        report.Prepare();
        first = TKwRTileCache::Instance().Tile(*report.FindPage(0, 0), device, 0, 0);
    }
    LinesReport report(1, 1, [](int, int) { return QStringList{QStringLiteral("........")}; });
    report.Prepare();
    second = TKwRTileCache::Instance().Tile(*report.FindPage(0, 0), device, 0, 0);
    EXPECT_NE(first, second);
}

} // namespace
} // namespace kw::test

#include "PreviewControlTest.moc"
