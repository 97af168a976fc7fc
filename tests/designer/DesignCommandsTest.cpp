// The editing commands: tool-bar formatting, z-order, alignment and the clipboard, each one
// step of the undo stack.

#include "designer/DesignCommands.h"
#include "designer/DesignSurface.h"
#include "designer/KwDesign.h"
#include "designer/ReportUndo.h"
#include "report/KwRBase.h"

#include <gtest/gtest.h>

using namespace kw;

namespace {

// The detail band of a new report with four labels named "0".."3".
struct Band {
    TKwReport report;
    TKwRDOptions options;
    TKwRChangeStack changes{&report};
    TKwRDesignSurface surface{&report, &options, &changes};
    TKwRBand* detail = nullptr;
    std::vector<TKwRLabel*> labels;

    Band() {
        detail = report.Bands(report.FindBand(btDetail));
        detail->SetHeight(200);
        for (int i = 0; i < 4; ++i) {
            auto* label = detail->AddControl<TKwRLabel>();
            label->SetDisplayName(QString::number(i));
            labels.push_back(label);
        }
        surface.Rebuild();
    }
    void select(std::initializer_list<int> which) {
        for (int i : which)
            surface.SetSelected(labels[std::size_t(i)], true);
    }
    QString order() const {
        QString names;
        for (TKwRControl* c : detail->Controls())
            names += c->DisplayName();
        return names;
    }
};

} // namespace

TEST(DesignCommands, BringToFrontAndSendToBackKeepTheVisitingOrder) {
    Band front;
    front.select({1, 3});
    ApplyToSelection(front.surface, acBringToFront, {});
    EXPECT_EQ(front.order(), QStringLiteral("0231"));

    Band back;
    back.select({1, 3});
    ApplyToSelection(back.surface, acSendToBack, {});
    EXPECT_EQ(back.order(), QStringLiteral("3102"));
    EXPECT_EQ(back.changes.UndoStack()->count(), 1);
    back.changes.Undo();
    TKwRBand* detail = back.report.Bands(back.report.FindBand(btDetail));
    QString names;
    for (TKwRControl* c : detail->Controls())
        names += c->DisplayName();
    EXPECT_EQ(names, QStringLiteral("0123"));
}

TEST(DesignCommands, AlignmentByTag) {
    struct Case {
        int tag;
        std::vector<QPoint> topLefts; // of labels 0, 1, 2
    };
    // Label 0 at (10, 10) 50 × 20, label 1 at (40, 70) 30 × 10, label 2 at (100, 30) 20 × 40;
    // the band is as wide as the page area and 200 high.
    Band probe;
    const int bandWidth = probe.detail->Width();
    ASSERT_GT(bandWidth, 100);
    for (const Case& c : {
             Case{0, {{10, 10}, {10, 70}, {10, 30}}},
             Case{1, {{40, 10}, {50, 70}, {55, 30}}}, // (120 + 10 - W) / 2
             Case{2,
                  {{(bandWidth - 50) / 2, 10},
                   {(bandWidth - 30) / 2, 70},
                   {(bandWidth - 20) / 2, 30}}},
             Case{3, {{10, 10}, {40, 70}, {100, 30}}}, // (100-10)/3 = 30: the middle one at 40
             Case{4, {{70, 10}, {90, 70}, {100, 30}}},
             Case{5, {{10, 10}, {40, 10}, {100, 10}}},
             Case{6, {{10, 35}, {40, 40}, {100, 25}}}, // (80 + 10 - H) / 2
             Case{7, {{10, 90}, {40, 95}, {100, 80}}},
             Case{8, {{10, 10}, {40, 30}, {100, 30}}}, // (70-10)/3 = 20: the middle one at 30
             Case{9, {{10, 60}, {40, 70}, {100, 40}}},
         }) {
        SCOPED_TRACE(c.tag);
        Band b;
        b.labels[0]->SetBounds(10, 10, 50, 20);
        b.labels[1]->SetBounds(40, 70, 30, 10);
        b.labels[2]->SetBounds(100, 30, 20, 40);
        b.labels[3]->SetBounds(300, 150, 10, 10);
        b.select({0, 1, 2});
        AlignSelection(b.surface, c.tag);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b.labels[std::size_t(i)]->BoundsRect().topLeft(), c.topLefts[std::size_t(i)])
                << "label " << i;
        EXPECT_EQ(b.labels[3]->BoundsRect(), QRect(300, 150, 10, 10));
    }
}

TEST(DesignCommands, AlignmentOfOneOrTwoMovesNothing) {
    Band one;
    one.labels[1]->SetBounds(40, 70, 30, 10);
    one.select({1});
    AlignSelection(one.surface, 0);
    AlignSelection(one.surface, 5);
    EXPECT_EQ(one.labels[1]->BoundsRect(), QRect(40, 70, 30, 10));

    Band two;
    two.labels[0]->SetBounds(10, 10, 50, 20);
    two.labels[1]->SetBounds(40, 70, 30, 10);
    two.select({0, 1});
    AlignSelection(two.surface, 3);
    AlignSelection(two.surface, 8);
    EXPECT_EQ(two.labels[0]->BoundsRect(), QRect(10, 10, 50, 20));
    EXPECT_EQ(two.labels[1]->BoundsRect(), QRect(40, 70, 30, 10));
    EXPECT_EQ(two.changes.UndoStack()->count(), 0);

    Band none;
    AlignSelection(none.surface, 0);
    EXPECT_EQ(none.changes.UndoStack()->count(), 0);
}

TEST(DesignCommands, FormattingReachesTheSelectedElementsAndBand) {
    Band b;
    b.select({0, 2});
    b.surface.SetSelected(b.detail, true);
    ApplyToSelection(b.surface, acFrameEdges, {true, false, true, false});
    ApplyToSelection(b.surface, acFontStyle, {true, false, true});
    ApplyToSelection(b.surface, acFontName, {QStringLiteral("Liberation Serif")});
    ApplyToSelection(b.surface, acFontSize, {QStringLiteral("14")});
    EXPECT_EQ(b.labels[0]->Font()->Size(), 14);
    ApplyToSelection(b.surface, acFontSize, {QStringLiteral("abc")});
    ApplyToSelection(b.surface, acAlignment, {2});
    ApplyToSelection(b.surface, acBackColor, {int(clYellow)});
    ApplyToSelection(b.surface, acFramePen, {3, int(psDash)});
    for (TKwRControl* c :
         {static_cast<TKwRControl*>(b.labels[0]), static_cast<TKwRControl*>(b.labels[2]),
          static_cast<TKwRControl*>(b.detail)}) {
        SCOPED_TRACE(c->DisplayName().toStdString());
        EXPECT_EQ(c->Frame()->FrameType(), TKwRFrame::TKwFrameType(ftTop | ftBottom));
        EXPECT_EQ(c->Font()->Style(), TFontStyles(fsBold | fsUnderline));
        EXPECT_EQ(c->Font()->Name(), QStringLiteral("Liberation Serif"));
        EXPECT_EQ(c->Font()->Size(), 8);
        EXPECT_EQ(c->Alignment(), taCenter);
        EXPECT_EQ(c->BackColor(), clYellow);
        EXPECT_EQ(c->Frame()->Width(), 3);
        EXPECT_EQ(c->Frame()->Style(), psDash);
    }
    EXPECT_EQ(b.labels[1]->Frame()->FrameType(), TKwRFrame::TKwFrameType());
    EXPECT_EQ(b.labels[1]->BackColor(), clWhite);
    EXPECT_EQ(b.changes.UndoStack()->count(), 8);
}

TEST(DesignCommands, SelectAllUnselectsTheBand) {
    Band b;
    b.surface.SetSelected(b.detail, true);
    ApplyToSelection(b.surface, acSelect, {int(TKwRDesignSurface::smSelectAll)});
    EXPECT_FALSE(b.detail->Selected);
    for (TKwRLabel* label : b.labels)
        EXPECT_TRUE(label->Selected);
    ApplyToSelection(b.surface, acSelect, {int(TKwRDesignSurface::smInvert)});
    for (TKwRLabel* label : b.labels)
        EXPECT_FALSE(label->Selected);
}

TEST(DesignCommands, PasteCopiesEveryPropertyAndSurvivesACut) {
    Band b;
    b.labels[1]->SetBounds(40, 70, 30, 10);
    b.labels[1]->SetAngle(90);
    b.labels[1]->Frame()->SetColor(clRed);
    b.select({1});
    TKwRDesignClipboard clipboard;
    clipboard.Cut(b.surface);
    EXPECT_EQ(b.order(), QStringLiteral("023"));
    EXPECT_EQ(clipboard.Count(), 1);

    TKwRBand* header = b.report.Bands(b.report.FindBand(btPageHeader));
    clipboard.Paste(b.surface, header);
    clipboard.Paste(b.surface, header);
    ASSERT_EQ(header->ControlCount(), 2);
    for (TKwRControl* pasted : header->Controls()) {
        auto* label = qobject_cast<TKwRLabel*>(pasted);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->DisplayName(), QStringLiteral("1"));
        EXPECT_EQ(label->BoundsRect(), QRect(40, 70, 30, 10));
        EXPECT_EQ(label->Angle(), 90);
        EXPECT_EQ(label->Frame()->Color(), clRed);
        EXPECT_EQ(label->Report(), &b.report);
    }
    // Cut and two pastes: three steps, undone back to the start.
    ASSERT_EQ(b.changes.UndoStack()->count(), 3);
    b.changes.Undo();
    b.changes.Undo();
    b.changes.Undo();
    TKwRBand* detail = b.report.Bands(b.report.FindBand(btDetail));
    EXPECT_EQ(detail->ControlCount(), 4);
    EXPECT_EQ(b.report.Bands(b.report.FindBand(btPageHeader))->ControlCount(), 0);
}
