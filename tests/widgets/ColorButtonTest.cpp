#include "widgets/ColorBtn.h"

#include "RenderSupport.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace kw;
using kw::test::isColor;
using kw::test::renderWidget;
using kw::test::SignalCount;

namespace {

void mouse(QWidget* target, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void click(QWidget* target, QPoint at) {
    mouse(target, QEvent::MouseButtonPress, at);
    mouse(target, QEvent::MouseButtonRelease, at);
}

// A tool bar with one colour button.
struct Bar {
    QWidget bar;
    TColorButton* button = new TColorButton(&bar);
    Bar() {
        bar.resize(200, 60);
        button->move(10, 10);
        bar.show();
    }
};

} // namespace

TEST(ColorButton, HintNamesTheColourAndChangesFireOnce) {
    TKwCustomColorBtn button;
    SignalCount changes(&button, &TKwCustomColorBtn::OnChange);
    EXPECT_EQ(button.size(), QSize(18, 18));
    EXPECT_TRUE(button.Flat());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Black"));
    struct Case {
        TColor color;
        const char* hint;
        int changes;
    };
    for (const Case& c : {Case{clRed, "Red", 1}, Case{clRed, "Red", 1},
                          Case{clBtnFace, "BtnFace", 2}, Case{RGB(1, 2, 3), "$00030201", 3}}) {
        SCOPED_TRACE(c.hint);
        button.SetColor(c.color);
        EXPECT_EQ(button.toolTip(), QString::fromLatin1(c.hint));
        EXPECT_EQ(changes.count(), c.changes);
    }
}

TEST(ColorButton, ReleaseInsideClicksAndOutsideDoesNot) {
    TKwCustomColorBtn button;
    SignalCount clicks(&button, &TKwCustomColorBtn::OnClick);
    click(&button, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    mouse(&button, QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_TRUE(button.Pressed());
    mouse(&button, QEvent::MouseButtonRelease, QPoint(40, 5));
    EXPECT_FALSE(button.Pressed());
    EXPECT_EQ(clicks.count(), 1);
    button.setEnabled(false);
    mouse(&button, QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_FALSE(button.Pressed());
}

TEST(ColorButton, SplitPartsByPosition) {
    TColorButton button;
    EXPECT_EQ(button.size(), QSize(33, 25));
    const int arrow = button.ArrowPartWidth();
    EXPECT_EQ(button.PartAt(0), TColorButton::cpMain);
    EXPECT_EQ(button.PartAt(33 - arrow), TColorButton::cpMain);
    EXPECT_EQ(button.PartAt(33 - arrow + 1), TColorButton::cpArrow);
    EXPECT_EQ(button.PartAt(32), TColorButton::cpArrow);
}

TEST(ColorButton, ArrowDropsThePaletteAndASwatchSetsTheColour) {
    Bar bar;
    SignalCount changes(bar.button, &TKwCustomColorBtn::OnChange);
    SignalCount clicks(bar.button, &TKwCustomColorBtn::OnClick);
    bar.button->SetColor(clNavy);
    click(bar.button, QPoint(30, 12));
    TKwColorWin* palette = bar.button->ColorWin();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(palette->size(), QSize(91, 106));
    EXPECT_EQ(palette->pos(), bar.button->mapToGlobal(QPoint(0, 25)));
    const TColor expected[16] = {clBlack, clMaroon,  clGreen,  clOlive, clNavy, clPurple,
                                 clTeal,  clGray,    clSilver, clRed,   clLime, clYellow,
                                 clBlue,  clFuchsia, clAqua,   clWhite};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        TDropColorBtn* swatch = palette->Swatch(i);
        EXPECT_EQ(swatch->geometry(), QRect(5 + (i % 4) * 19, 5 + (i / 4) * 19, 18, 18));
        EXPECT_EQ(swatch->Color(), expected[i]);
        EXPECT_EQ(swatch->Selected(), expected[i] == clNavy);
    }
    click(palette->Swatch(9), QPoint(9, 9));
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(bar.button->Color(), clRed);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(palette->Swatch(9)->Selected());
    EXPECT_FALSE(palette->Swatch(4)->Selected());
}

TEST(ColorButton, MainPartClicksAndAConnectedDropClickReplacesThePalette) {
    Bar bar;
    SignalCount clicks(bar.button, &TKwCustomColorBtn::OnClick);
    click(bar.button, QPoint(5, 12));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(bar.button->ColorWin(), nullptr);

    int drops = 0;
    QObject::connect(bar.button, &TColorButton::OnDropClick, [&] { ++drops; });
    click(bar.button, QPoint(30, 12));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(bar.button->ColorWin(), nullptr);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ColorButton, PaletteHidesWhenThePointerLeaves) {
    Bar bar;
    bar.button->DropDown();
    ASSERT_TRUE(bar.button->ColorWin()->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar.button->ColorWin(), &leave);
    EXPECT_FALSE(bar.button->ColorWin()->isVisible());
}

// The colour bar, the swatch fill and the flat face are whole pixels at both ratios.
TEST(ColorButton, DrawsCrispColourAreas) {
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        TColorButton button;
        button.SetColor(clRed);
        const QImage image = renderWidget(button, ratio);
        kw::test::saveShot(image, QStringLiteral("colorbutton-x%1").arg(int(ratio)));
        // Flat and not hot: no edge, the face colour to the border.
        EXPECT_TRUE(isColor(image, 0, 0, clBtnFace));
        EXPECT_TRUE(isColor(image, 32, 24, clBtnFace));
        // The bar under the picture: 4 rows of 16 red pixels.
        int redRows = 0;
        for (int y = 0; y < 25; ++y) {
            int red = 0;
            for (int x = 0; x < 33; ++x)
                red += isColor(image, x, y, clRed);
            if (red == 16)
                ++redRows;
        }
        EXPECT_EQ(redRows, 4);

        TDropColorBtn swatch;
        swatch.SetColor(clLime);
        swatch.SetSelected(true);
        const QImage sw = renderWidget(swatch, ratio);
        kw::test::saveShot(sw, QStringLiteral("swatch-x%1").arg(int(ratio)));
        EXPECT_TRUE(isColor(sw, 4, 4, clGray)); // outline
        EXPECT_TRUE(isColor(sw, 5, 5, clLime)); // fill
        EXPECT_TRUE(isColor(sw, 12, 12, clLime));
        EXPECT_TRUE(isColor(sw, 13, 13, clGray));
        EXPECT_TRUE(isColor(sw, 2, 2, clWhite));        // selected background
        EXPECT_TRUE(isColor(sw, 0, 0, clBtnHighlight)); // raised edge
        EXPECT_TRUE(isColor(sw, 17, 17, clBtnShadow));
    }
}

TEST(ColorButton, NotFlatDrawsAPushButtonFrame) {
    TKwCustomColorBtn button;
    button.SetFlat(false);
    const QImage image = renderWidget(button, 2);
    EXPECT_TRUE(isColor(image, 0, 0, clBtnHighlight));
    EXPECT_TRUE(isColor(image, 17, 17, cl3DDkShadow));
    EXPECT_TRUE(isColor(image, 16, 16, clBtnShadow));
}
