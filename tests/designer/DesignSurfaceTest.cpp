// The design surface: hit zones, selection rules, moving and resizing with snapping and
// clamping, the rubber band, the palette and the keyboard, driven by mouse and key events
// sent to the band areas.

#include "designer/DesignSurface.h"
#include "designer/KwDesign.h"
#include "designer/ReportUndo.h"
#include "report/KwRBase.h"
#include "widgets/KwRuler.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace kw;

namespace {

// A new report (page header, detail, page footer) whose detail band holds three labels, on a
// surface with an undo stack.
struct Surface {
    TKwReport report;
    TKwRDOptions options;
    TKwRChangeStack changes{&report};
    TKwRuler ruler;
    TKwRDesignSurface surface{&report, &options, &changes};
    TKwRBand* detail = nullptr;
    TKwRLabel* a = nullptr;
    TKwRLabel* b = nullptr;
    TKwRLabel* c = nullptr;

    Surface() {
        detail = report.Bands(report.FindBand(btDetail));
        detail->SetHeight(100);
        a = detail->AddControl<TKwRLabel>();
        b = detail->AddControl<TKwRLabel>();
        c = detail->AddControl<TKwRLabel>();
        a->SetBounds(10, 10, 50, 20);
        b->SetBounds(100, 10, 50, 20);
        c->SetBounds(10, 60, 50, 20);
        ruler.SetOffsetStart(TKwRDesignSurface::RulerWidth);
        surface.SetHorizontalRuler(&ruler);
        surface.Rebuild();
    }
    TBandArea* area(TKwRBand* band) { return surface.PlaceOf(band)->Area; }
    TBandArea* area() { return area(detail); }

    void send(TBandArea* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
              Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons,
                          modifiers);
        QCoreApplication::sendEvent(target, &event);
    }
    void hover(QPoint at, TBandArea* target = nullptr) {
        send(target ? target : area(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    }
    // A left-button press, moves to each point with the button held, and the release at
    // the last point, in band coordinates.
    void drag(QPoint from, std::initializer_list<QPoint> through,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier, TBandArea* target = nullptr) {
        TBandArea* t = target ? target : area();
        send(t, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        QPoint last = from;
        for (QPoint p : through) {
            send(t, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, modifiers);
            last = p;
        }
        send(t, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               TBandArea* target = nullptr) {
        drag(at, {}, modifiers, target);
    }
    std::vector<bool> selection() const { return {a->Selected, b->Selected, c->Selected}; }
};

} // namespace

TEST(DesignSurface, HitZonesOfAnElement) {
    struct Case {
        int x, y, zone;
    };
    // A 50 × 20 element: hw = 25, hh = 10.
    for (const Case& c :
         {Case{0, 0, 0},   Case{5, 5, 0},   Case{25, 0, 1},  Case{20, 5, 1}, Case{30, 3, 1},
          Case{31, 3, 8},  Case{50, 0, 2},  Case{45, 5, 2},  Case{0, 10, 3}, Case{5, 15, 3},
          Case{50, 10, 4}, Case{47, 6, 4},  Case{0, 20, 5},  Case{3, 15, 3}, Case{25, 20, 6},
          Case{50, 20, 7}, Case{25, 10, 8}, Case{12, 10, 8}, Case{12, 0, 8}, Case{44, 20, 8},
          Case{6, 0, 8},   Case{51, 0, 8},  Case{-1, 0, 8},  Case{0, 21, 8}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(TKwRDesignSurface::HitZone(c.x, c.y, 50, 20), c.zone);
    }
    // Tiny elements: the left band is tried first, then the middle, then the right.
    EXPECT_EQ(TKwRDesignSurface::HitZone(4, 4, 8, 8), 0);
    EXPECT_EQ(TKwRDesignSurface::HitZone(7, 4, 8, 8), 1);
    EXPECT_EQ(TKwRDesignSurface::ZoneCursor(0), Qt::SizeFDiagCursor);
    EXPECT_EQ(TKwRDesignSurface::ZoneCursor(6), Qt::SizeVerCursor);
    EXPECT_EQ(TKwRDesignSurface::ZoneCursor(5), Qt::SizeBDiagCursor);
    EXPECT_EQ(TKwRDesignSurface::ZoneCursor(3), Qt::SizeHorCursor);
    EXPECT_EQ(TKwRDesignSurface::ZoneCursor(8), Qt::ArrowCursor);
}

TEST(DesignSurface, BuildsOnePlacePerBandAsWideAsThePrintableArea) {
    Surface s;
    ASSERT_EQ(s.surface.Places().size(), 3u);
    const TKwRPrinter* printer = s.report.PrinterSetting();
    const int width =
        printer->GetPageWidth() - printer->GetLeftMargin() - printer->GetRightMargin();
    EXPECT_EQ(s.surface.PageAreaWidth(), width);
    EXPECT_EQ(s.ruler.width(), width + TKwRDesignSurface::RulerWidth);
    EXPECT_EQ(s.ruler.MarginStart(), printer->GetLeftMargin());
    int y = 0;
    for (const TBandPlace& place : s.surface.Places()) {
        SCOPED_TRACE(int(place.Band->BandType()));
        EXPECT_EQ(place.Panel->geometry(),
                  QRect(0, y, TKwRDesignSurface::RulerWidth + width, place.Band->Height() + 21));
        EXPECT_EQ(place.Area->geometry().size(), QSize(width, place.Band->Height()));
        y += place.Band->Height() + 21 + TKwRDesignSurface::SplitterHeight;
    }
    EXPECT_EQ(s.surface.height(), y);

    // Two bars: twice the width, for the surface and the ruler.
    s.report.SetBarNumber(2);
    s.surface.Rebuild();
    EXPECT_EQ(s.surface.PageAreaWidth(), 2 * width);
    EXPECT_EQ(s.ruler.width(), 2 * width + TKwRDesignSurface::RulerWidth);
}

TEST(DesignSurface, ClickSelectionRules) {
    Surface s;
    s.click({20, 15});
    EXPECT_EQ(s.selection(), std::vector<bool>({true, false, false}));
    // A plain click on another element leaves only that one selected.
    s.click({110, 15});
    EXPECT_EQ(s.selection(), std::vector<bool>({false, true, false}));
    // Shift adds, and Shift on a selected element takes only that one out.
    s.click({20, 70}, Qt::ShiftModifier);
    s.click({20, 15}, Qt::ShiftModifier);
    EXPECT_EQ(s.selection(), std::vector<bool>({true, true, true}));
    s.click({110, 15}, Qt::ShiftModifier);
    EXPECT_EQ(s.selection(), std::vector<bool>({true, false, true}));

    // A click on a band selects the band (only one band at a time) and keeps the elements
    // selected in the other bands; in its own band the click is an empty rubber band.
    TKwRBand* header = s.report.Bands(s.report.FindBand(btPageHeader));
    auto* other = header->AddControl<TKwRLabel>();
    other->SetBounds(5, 5, 30, 10);
    s.surface.Rebuild();
    s.click({10, 10}, Qt::ShiftModifier, s.area(header));
    EXPECT_TRUE(other->Selected);
    s.click({300, 90});
    EXPECT_TRUE(s.detail->Selected);
    EXPECT_TRUE(other->Selected);
    EXPECT_EQ(s.selection(), std::vector<bool>({false, false, false}));
    s.click({300, 10}, Qt::NoModifier, s.area(header));
    EXPECT_TRUE(header->Selected);
    EXPECT_FALSE(s.detail->Selected);

    // The right button selects an unselected element alone.
    s.send(s.area(), QEvent::MouseButtonPress, {110, 15}, Qt::RightButton, Qt::RightButton);
    s.send(s.area(), QEvent::MouseButtonRelease, {110, 15}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(s.selection(), std::vector<bool>({false, true, false}));
    EXPECT_FALSE(other->Selected);
}

TEST(DesignSurface, SelectControlsModes) {
    Surface s;
    s.surface.SetSelected(s.detail, true);
    s.surface.SetSelected(s.b, true);
    s.surface.SelectControls(TKwRDesignSurface::smInvert);
    EXPECT_EQ(s.selection(), std::vector<bool>({true, false, true}));
    EXPECT_FALSE(s.detail->Selected);
    s.surface.SetSelected(s.detail, true);
    s.surface.SelectControls(TKwRDesignSurface::smUnselectBands);
    EXPECT_EQ(s.selection(), std::vector<bool>({true, false, true}));
    EXPECT_FALSE(s.detail->Selected);
    s.surface.SelectControls(TKwRDesignSurface::smSelectAll);
    EXPECT_EQ(s.selection(), std::vector<bool>({true, true, true}));
    s.surface.SelectControls(TKwRDesignSurface::smUnselectAll);
    EXPECT_EQ(s.selection(), std::vector<bool>({false, false, false}));
}

// The first press selects; a press on the selected element's body starts a move that the
// release applies, snapped to the grid when asked.
TEST(DesignSurface, MovesWithSnappingAndClamping) {
    struct Case {
        bool snap;
        QPoint from, to;
        QPoint topLeft;
        int bandHeight;
    };
    for (const Case& c : {
             Case{false, {30, 20}, {43, 27}, {23, 17}, 100},
             Case{true, {30, 20}, {43, 27}, {20, 15}, 100},    // grid 10 × 5
             Case{false, {30, 20}, {35, 0}, {15, 0}, 100},     // above the band: Top 0
             Case{false, {30, 20}, {30, 110}, {10, 100}, 120}, // below it: the band grows
         }) {
        SCOPED_TRACE(testing::Message() << c.snap << " to " << c.to.x() << "," << c.to.y());
        Surface s;
        // Only the grid here: the guides would line the label up with its neighbours.
        s.options.SetAlignmentGuides(false);
        s.options.SetSnapToGrid(c.snap);
        s.options.SetGridSizeX(10);
        s.options.SetGridSizeY(5);
        s.click({30, 20}); // selects
        s.hover(c.from);
        EXPECT_EQ(s.surface.HitZoneOf(s.a), 8);
        s.drag(c.from, {c.to});
        EXPECT_EQ(s.a->BoundsRect(), QRect(c.topLeft, QSize(50, 20)));
        EXPECT_EQ(s.detail->Height(), c.bandHeight);
        EXPECT_EQ(s.surface.PlaceOf(s.detail)->Area->height(), c.bandHeight);
        EXPECT_EQ(s.surface.MouseActionOf(s.a), TKwRDesignSurface::maNone);
    }
}

TEST(DesignSurface, ResizesByZoneAndNotPastTheOppositeEdge) {
    struct Case {
        QPoint grab;    // element coordinates of the press
        QPoint release; // element coordinates of the release
        QRect bounds;
    };
    // The element starts at (10, 10), 50 × 20; its last pixels are at x 49 and y 19.
    for (const Case& c : {
             Case{{0, 0}, {4, 3}, QRect(14, 13, 46, 17)},     // top-left
             Case{{25, 0}, {25, -5}, QRect(10, 5, 50, 25)},   // top
             Case{{25, 0}, {25, 20}, QRect(10, 10, 50, 20)},  // top, past the bottom: nothing
             Case{{49, 0}, {60, 2}, QRect(10, 12, 60, 18)},   // top-right
             Case{{0, 10}, {-6, 10}, QRect(4, 10, 56, 20)},   // left
             Case{{49, 10}, {30, 10}, QRect(10, 10, 30, 20)}, // right
             Case{{49, 10}, {0, 10}, QRect(10, 10, 50, 20)},  // right, to the left edge
             Case{{0, 19}, {5, 30}, QRect(15, 10, 45, 30)},   // bottom-left
             Case{{25, 19}, {25, 8}, QRect(10, 10, 50, 8)},   // bottom
             Case{{49, 19}, {70, 40}, QRect(10, 10, 70, 40)}, // bottom-right
         }) {
        SCOPED_TRACE(testing::Message() << c.grab.x() << "," << c.grab.y() << " to "
                                        << c.release.x() << "," << c.release.y());
        Surface s;
        s.options.SetSnapToGrid(true); // resizing never snaps
        s.options.SetGridSizeX(7);
        s.click({30, 20});
        const QPoint origin(10, 10);
        s.hover(origin + c.grab);
        s.drag(origin + c.grab, {origin + c.release});
        EXPECT_EQ(s.a->BoundsRect(), c.bounds);
    }
}

TEST(DesignSurface, RubberBandSelectsOnlyWhenDraggedDownAndRight) {
    Surface s;
    s.surface.SetSelected(s.c, true);
    s.drag({5, 5}, {{60, 40}, {120, 40}});
    EXPECT_EQ(s.selection(), std::vector<bool>({true, true, false}));
    EXPECT_FALSE(s.surface.RubberBandActive());

    // From bottom-right to top-left the rectangle is empty: every element is unselected.
    s.drag({200, 90}, {{100, 50}, {2, 2}});
    EXPECT_EQ(s.selection(), std::vector<bool>({false, false, false}));

    // A press at x 0 never starts one, so the release leaves the selection alone.
    s.surface.SetSelected(s.b, true);
    s.drag({0, 50}, {{200, 90}});
    EXPECT_EQ(s.selection(), std::vector<bool>({false, true, false}));
}

TEST(DesignSurface, MouseMovesFollowOnTheRulers) {
    Surface s;
    s.hover({120, 33});
    EXPECT_EQ(s.ruler.Position(), 120 + TKwRDesignSurface::RulerWidth);
    for (const TBandPlace& place : s.surface.Places())
        EXPECT_EQ(place.Ruler->Position(), place.Band == s.detail ? 33 : -1);
    s.hover({15, 12}); // over element a at (5, 2) of it: the band sees (15, 12)
    EXPECT_EQ(s.ruler.Position(), 15 + TKwRDesignSurface::RulerWidth);
    EXPECT_EQ(s.surface.PlaceOf(s.detail)->Ruler->Position(), 12);
}

TEST(DesignSurface, PaletteToolInsertsAtThePressAndReturnsToTheArrow) {
    Surface s;
    int resets = 0;
    QObject::connect(&s.surface, &TKwRDesignSurface::ToolReset, [&] { ++resets; });
    const auto& classes = RegisteredControls();
    int rectangle = -1;
    for (int i = 0; i < int(classes.size()); ++i)
        if (classes[std::size_t(i)].ClassName == QLatin1String("TKwRRectangle"))
            rectangle = i;
    ASSERT_GE(rectangle, 0);
    s.surface.SetActiveTool(rectangle + 2);
    s.click({200, 30});
    ASSERT_EQ(s.detail->ControlCount(), 4);
    auto* added = qobject_cast<TKwRRectangle*>(s.detail->Control(3));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Left(), 200);
    EXPECT_EQ(added->Top(), 30);
    EXPECT_TRUE(added->Selected);
    EXPECT_EQ(s.options.ActiveTool(), TKwRDOptions::ArrowTool);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(s.detail->Selected);
}

TEST(DesignSurface, KeysResizeAndMoveTheSelection) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QRect a, b;
    };
    // a (10, 10, 50, 20) and b (100, 10, 50, 20) are selected.
    for (const Case& c : {
             Case{Qt::Key_Left, Qt::NoModifier, {10, 10, 49, 20}, {100, 10, 49, 20}},
             Case{Qt::Key_Right, Qt::ControlModifier, {10, 10, 51, 20}, {100, 10, 51, 20}},
             Case{Qt::Key_Up, Qt::NoModifier, {10, 10, 50, 19}, {100, 10, 50, 19}},
             Case{Qt::Key_Down, Qt::NoModifier, {10, 10, 50, 21}, {100, 10, 50, 21}},
             Case{Qt::Key_Left, Qt::ShiftModifier, {9, 10, 50, 20}, {99, 10, 50, 20}},
             Case{Qt::Key_Up, Qt::ShiftModifier, {10, 9, 50, 20}, {100, 9, 50, 20}},
             Case{Qt::Key_Right, Qt::ShiftModifier, {11, 10, 50, 20}, {101, 10, 50, 20}},
             Case{Qt::Key_Down, Qt::ShiftModifier, {10, 11, 50, 20}, {100, 11, 50, 20}},
             Case{Qt::Key_Down,
                  Qt::ShiftModifier | Qt::ControlModifier,
                  {10, 10, 50, 20},
                  {100, 10, 50, 20}},
         }) {
        SCOPED_TRACE(testing::Message() << c.key << " " << int(c.modifiers));
        Surface s;
        s.surface.SetSelected(s.a, true);
        s.surface.SetSelected(s.b, true);
        EXPECT_TRUE(s.surface.DialogKey(c.key, c.modifiers));
        EXPECT_EQ(s.a->BoundsRect(), c.a);
        EXPECT_EQ(s.b->BoundsRect(), c.b);
        EXPECT_EQ(s.c->BoundsRect(), QRect(10, 60, 50, 20));
    }
    // A one-pixel element does not shrink further.
    Surface s;
    s.a->SetBounds(10, 10, 1, 1);
    s.surface.SetSelected(s.a, true);
    s.surface.DialogKey(Qt::Key_Left, Qt::NoModifier);
    s.surface.DialogKey(Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(s.a->BoundsRect(), QRect(10, 10, 1, 1));
    EXPECT_FALSE(s.surface.DialogKey(Qt::Key_A, Qt::NoModifier));
}

TEST(DesignSurface, KeysWithNothingSelectedChangeNothing) {
    Surface s;
    const QByteArray before = ReportDefinition(&s.report);
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Delete})
        for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier})
            s.surface.DialogKey(key, modifiers);
    EXPECT_EQ(ReportDefinition(&s.report), before);
    EXPECT_EQ(s.changes.UndoStack()->count(), 0);
}

TEST(DesignSurface, DeleteRemovesTheSelectedElements) {
    Surface s;
    s.surface.SetSelected(s.a, true);
    s.surface.SetSelected(s.c, true);
    TKwRLabel* b = s.b;
    s.surface.DialogKey(Qt::Key_Delete, Qt::NoModifier);
    ASSERT_EQ(s.detail->ControlCount(), 1);
    EXPECT_EQ(s.detail->Control(0), b);
}

// Every change is one step of the undo stack, and undo gives back exactly the definition
// the report had before it; the selection survives the reload.
TEST(DesignSurface, UndoAndRedoRestoreTheDefinitionBytes) {
    Surface s;
    const QByteArray start = ReportDefinition(&s.report);
    s.click({30, 20});
    s.hover({30, 20});
    s.drag({30, 20}, {{60, 45}});
    const QByteArray moved = ReportDefinition(&s.report);
    s.surface.DialogKey(Qt::Key_Right, Qt::NoModifier);
    const QByteArray widened = ReportDefinition(&s.report);
    EXPECT_NE(moved, start);
    EXPECT_NE(widened, moved);
    ASSERT_EQ(s.changes.UndoStack()->count(), 2);

    s.changes.Undo();
    EXPECT_EQ(ReportDefinition(&s.report), moved);
    s.changes.Undo();
    EXPECT_EQ(ReportDefinition(&s.report), start);
    s.changes.Redo();
    EXPECT_EQ(ReportDefinition(&s.report), moved);

    // The bands were made anew; the surface shows the new ones with the same selection.
    TKwRBand* detail = s.report.Bands(s.report.FindBand(btDetail));
    ASSERT_NE(s.surface.PlaceOf(detail), nullptr);
    EXPECT_EQ(detail->Control(0)->BoundsRect(), QRect(40, 35, 50, 20));
    EXPECT_TRUE(detail->Control(0)->Selected);
    EXPECT_FALSE(detail->Control(1)->Selected);
    EXPECT_TRUE(DefinitionText(moved).contains(QStringLiteral("Left = 40")));
}

TEST(DesignSurface, TheGridIsDrawnOnlyWhenShown) {
    Surface s;
    s.options.SetGridSizeX(10);
    s.options.SetGridSizeY(10);
    s.a->SetBounds(400, 80, 10, 10); // keep the elements away from the sampled dots
    s.b->SetBounds(420, 80, 10, 10);
    s.c->SetBounds(440, 80, 10, 10);
    auto dots = [&] {
        TBandArea* area = s.area();
        QImage image(area->size() * 2, QImage::Format_ARGB32);
        image.setDevicePixelRatio(2);
        area->render(&image);
        int count = 0;
        for (int x = 10; x <= 100; x += 10)
            count += image.pixelColor(x * 2, 22 * 2) == QColor(Qt::gray) ||
                     image.pixelColor(x * 2, 22 * 2) == QColor(128, 128, 128);
        return count;
    };
    EXPECT_EQ(dots(), 10);
    s.options.SetDisplayGrid(false);
    EXPECT_EQ(dots(), 0);
}

// A dragged element snaps to the edges and centre lines of the other elements of its band
// within 4 pixels, shows the guides while dragged, and Alt or the option turned off keep it
// where it is dropped. Labels: a (10,10 50x20), b (100,10 50x20), c (10,60 50x20).
TEST(DesignSurface, DraggedElementsSnapToAlignmentGuides) {
    struct Case {
        const char* name;
        QPoint to; // c is pressed at (30, 70)
        Qt::KeyboardModifiers modifiers;
        bool guides;
        QPoint topLeft;
        std::vector<int> xs, ys;
    };
    const Case cases[] = {
        {"under a, top on the bottoms of a and b",
         {33, 42},
         Qt::NoModifier,
         true,
         {10, 30},
         {10, 35, 60},
         {30}},
        {"right edge on b's left", {68, 71}, Qt::NoModifier, true, {50, 61}, {100}, {}},
        {"under b", {117, 71}, Qt::NoModifier, true, {100, 61}, {100, 125, 150}, {}},
        {"5 pixels off: out of reach", {50, 71}, Qt::NoModifier, true, {30, 61}, {}, {}},
        {"alt held", {33, 42}, Qt::AltModifier, true, {13, 32}, {}, {}},
        {"guides off", {33, 42}, Qt::NoModifier, false, {13, 32}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s;
        s.options.SetAlignmentGuides(c.guides);
        s.click({30, 70});
        s.hover({30, 70});
        s.send(s.area(), QEvent::MouseButtonPress, {30, 70}, Qt::LeftButton, Qt::LeftButton,
               c.modifiers);
        s.send(s.area(), QEvent::MouseMove, c.to, Qt::NoButton, Qt::LeftButton, c.modifiers);
        EXPECT_EQ(s.surface.DragOutline(), QRect(c.topLeft, QSize(50, 20)));
        EXPECT_EQ(s.surface.GuideXs(), c.xs);
        EXPECT_EQ(s.surface.GuideYs(), c.ys);
        s.send(s.area(), QEvent::MouseButtonRelease, c.to, Qt::LeftButton, Qt::NoButton,
               c.modifiers);
        EXPECT_EQ(s.c->BoundsRect(), QRect(c.topLeft, QSize(50, 20)));
        EXPECT_TRUE(s.surface.DragOutline().isNull());
        EXPECT_TRUE(s.surface.GuideXs().empty());
        EXPECT_EQ(s.changes.UndoStack()->count(), 1);
    }
}
