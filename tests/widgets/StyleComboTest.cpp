#include "widgets/KwCombo.h"

#include "RenderSupport.h"
#include "widgets/ExecDialog.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QPainter>

#include <gtest/gtest.h>

using namespace kw;
using kw::test::isColor;
using kw::test::renderWidget;
using kw::test::SignalCount;

namespace {

struct HookGuard {
    explicit HookGuard(DialogTestHook hook) { SetDialogTestHook(std::move(hook)); }
    ~HookGuard() { SetDialogTestHook(nullptr); }
};

QStringList itemTexts(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts.append(combo.itemText(i));
    return texts;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Colours

TEST(ColorsCombo, ListsTheColourGroupsOfItsMode) {
    using C = TKwColorsCombo;
    struct Case {
        int mode;
        int count;
        const char* first;
        const char* last;
    };
    for (const Case& c :
         {Case{C::cmAll, 42, "Black", "Custom..."}, Case{C::cmColor | C::cmName, 0, "", ""},
          Case{C::cmColor | C::cmStandardColors, 16, "Black", "White"},
          Case{C::cmName | C::cmSystemColors, 25, "ScrollBar", "InfoBk"},
          Case{C::cmColor | C::cmSystemColors | C::cmCustomItem, 26, "ScrollBar", "Custom..."}}) {
        SCOPED_TRACE(c.mode);
        TKwColorsCombo combo;
        combo.SetColorMode(c.mode);
        ASSERT_EQ(combo.count(), c.count);
        if (c.count == 0)
            continue;
        EXPECT_EQ(combo.itemText(0), QString::fromLatin1(c.first));
        EXPECT_EQ(combo.itemText(c.count - 1), QString::fromLatin1(c.last));
    }
    TKwColorsCombo all;
    EXPECT_EQ(all.itemText(31), QStringLiteral("BtnFace"));
    EXPECT_EQ(all.ItemColor(31), clBtnFace);
    EXPECT_EQ(all.ItemColor(40), clInfoBk);
    EXPECT_EQ(all.ColorValue(), clBlack);
    EXPECT_EQ(all.currentIndex(), 0);
}

TEST(ColorsCombo, NamesOverrideByTablePosition) {
    TKwColorsCombo combo;
    combo.SetColorMode(TKwColorsCombo::cmName | TKwColorsCombo::cmSystemColors);
    // Positions 0..15 are the standard colours even when they are not listed.
    QStringList names(18);
    names[1] = QStringLiteral("Dark red");
    names[16] = QStringLiteral("Scroll bar");
    combo.SetColorNames(names);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Scroll bar"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Background"));
    combo.SetColorMode(TKwColorsCombo::cmAll);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Dark red"));
    EXPECT_EQ(combo.itemText(2), QStringLiteral("Green"));
    combo.SetCustomText(QStringLiteral("Other..."));
    EXPECT_EQ(combo.itemText(41), QStringLiteral("Other..."));
}

TEST(ColorsCombo, SettingAValueSelectsItsItemOrTheCustomOne) {
    using C = TKwColorsCombo;
    struct Case {
        int mode;
        TColor value;
        TColor expected;
        int index;
        int changes;
    };
    const TColor odd = RGB(10, 20, 30);
    for (const Case& c : {Case{C::cmAll, clRed, clRed, 9, 1},
                          Case{C::cmAll, clBlack, clBlack, 0, 0}, Case{C::cmAll, odd, odd, 41, 1},
                          Case{C::cmColor | C::cmStandardColors, odd, clBlack, 0, 0},
                          Case{C::cmColor | C::cmStandardColors, clBtnFace, clBlack, 0, 0},
                          Case{C::cmAll, clBtnFace, clBtnFace, 31, 1}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.value);
        TKwColorsCombo combo;
        combo.SetColorMode(c.mode);
        SignalCount changes(&combo, &TKwColorsCombo::OnChange);
        combo.SetColorValue(c.value);
        EXPECT_EQ(combo.ColorValue(), c.expected);
        EXPECT_EQ(combo.currentIndex(), c.index);
        EXPECT_EQ(changes.count(), c.changes);
        if (c.index == 41) {
            EXPECT_EQ(combo.CustomColor(), c.value);
            EXPECT_EQ(combo.ItemColor(41), c.value);
        }
    }
}

TEST(ColorsCombo, TheCustomItemOpensTheColourDialog) {
    TKwColorsCombo combo;
    SignalCount changes(&combo, &TKwColorsCombo::OnChange);
    int opened = 0;
    QColor answer(12, 34, 56);
    bool accept = true;
    HookGuard hook([&](QDialog& dialog) {
        ++opened;
        auto& colors = static_cast<QColorDialog&>(dialog);
        colors.setCurrentColor(answer);
        accept ? dialog.accept() : dialog.reject();
    });
    combo.setCurrentIndex(41);
    Q_EMIT combo.activated(41);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(combo.ColorValue(), RGB(12, 34, 56));
    EXPECT_EQ(combo.currentIndex(), 41);
    EXPECT_EQ(changes.count(), 1);

    // Cancel keeps the value and puts the selection back.
    accept = false;
    combo.setCurrentIndex(41);
    combo.SetColorValue(clRed);
    combo.setCurrentIndex(41);
    Q_EMIT combo.activated(41);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(combo.ColorValue(), clRed);
    EXPECT_EQ(combo.currentIndex(), 9);

    // A listed item needs no dialog.
    combo.setCurrentIndex(12);
    Q_EMIT combo.activated(12);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(combo.ColorValue(), clBlue);
}

// The colour box fills whole pixels: the outline in the window text colour, the colour
// inside, at both ratios.
TEST(ColorsCombo, DrawsItsColourBox) {
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        TKwColorsCombo combo;
        combo.resize(150, 22);
        combo.SetColorValue(clRed);
        QImage item(QSize(150, 16) * ratio, QImage::Format_ARGB32);
        item.setDevicePixelRatio(ratio);
        item.fill(Qt::magenta);
        {
            QPainter painter(&item);
            combo.DrawItem(painter, QRect(0, 0, 150, 16), combo.currentIndex(), false);
        }
        EXPECT_TRUE(isColor(item, 2, 2, clWindowText));
        EXPECT_TRUE(isColor(item, 23, 13, clWindowText));
        EXPECT_TRUE(isColor(item, 3, 3, clRed));
        EXPECT_TRUE(isColor(item, 22, 12, clRed));
        EXPECT_TRUE(isColor(item, 24, 8, clWindow));
        EXPECT_TRUE(isColor(item, 1, 8, clWindow));
        kw::test::saveShot(renderWidget(combo, ratio),
                           QStringLiteral("colors-x%1").arg(int(ratio)));
    }
}

// ---------------------------------------------------------------------------------------
// Font names and sizes

TEST(FontNamesCombo, ListsTheInstalledFacesSortedWithTheirKind) {
    TKwFontNamesCombo combo;
    QStringList names = itemTexts(combo);
    ASSERT_FALSE(names.isEmpty());
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(names.removeDuplicates(), 0);
    const int liberation = combo.findText(QStringLiteral("Liberation Sans"));
    ASSERT_GE(liberation, 0);
    EXPECT_EQ(combo.ItemFontType(liberation), TKwFontNamesCombo::ftTrueType);
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_EQ(combo.ItemFontType(i) == TKwFontNamesCombo::ftTrueType,
                  QFontDatabase::isSmoothlyScalable(combo.itemText(i)))
            << combo.itemText(i).toStdString();
}

TEST(FontNamesCombo, OptionsFilterTheFaces) {
    using F = TKwFontNamesCombo;
    struct Case {
        int options;
        bool (*keeps)(const QString&);
        const char* present;
    };
    const Case cases[] = {
        {F::foFixedPitchOnly, [](const QString& f) { return QFontDatabase::isFixedPitch(f); },
         "Liberation Mono"},
        {F::foTrueTypeOnly, [](const QString& f) { return QFontDatabase::isSmoothlyScalable(f); },
         "Liberation Serif"},
        {F::foAnsiOnly,
         [](const QString& f) {
             return QFontDatabase::writingSystems(f).contains(QFontDatabase::Latin);
         },
         "DejaVu Sans"},
        {F::foNoOEMFonts | F::foScalableOnly,
         [](const QString& f) { return QFontDatabase::isScalable(f); }, "Carlito"},
        // No face of this system uses the OEM character set.
        {F::foTrueTypeOnly | F::foOEMFontsOnly, [](const QString&) { return false; }, nullptr},
    };
    TKwFontNamesCombo all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TKwFontNamesCombo combo;
        combo.SetOptions(c.options);
        QStringList expected;
        for (const QString& name : itemTexts(all))
            if (c.keeps(name))
                expected.append(name);
        EXPECT_EQ(itemTexts(combo), expected);
        if (c.present) {
            EXPECT_GE(combo.findText(QString::fromLatin1(c.present)), 0);
        }
    }
}

TEST(FontNamesCombo, FontNameSelectsIgnoringCaseAndFeedsTheSizes) {
    TKwFontNamesCombo combo;
    TKwFontSizesCombo sizes;
    combo.SetFontSizesCombo(&sizes);
    SignalCount changes(&combo, &TKwFontNamesCombo::OnChange);
    combo.SetFontName(QStringLiteral("liberation sans"));
    EXPECT_EQ(combo.FontName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(sizes.FontName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(changes.count(), 1);
    combo.SetFontName(QStringLiteral("No Such Face"));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(changes.count(), 2);

    // A refill keeps the name and is quiet when the name survives it.
    combo.SetFontName(QStringLiteral("Liberation Mono"));
    combo.SetOptions(TKwFontNamesCombo::foFixedPitchOnly);
    EXPECT_EQ(combo.FontName(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(changes.count(), 3);
    combo.SetFontName(QStringLiteral("Liberation Sans"));
    EXPECT_EQ(combo.currentIndex(), -1); // not fixed pitch
    EXPECT_EQ(changes.count(), 4);

    // Choosing an item reaches the sizes list and fires OnChange.
    combo.setCurrentIndex(combo.findText(QStringLiteral("DejaVu Sans Mono")));
    EXPECT_EQ(sizes.FontName(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(changes.count(), 5);
}

TEST(FontSizesCombo, OutlineFontsHaveTheSixteenStandardSizes) {
    const QStringList standard = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                  "20", "22", "24", "26", "28", "36", "48", "72"};
    for (const char* face : {"Liberation Sans", "DejaVu Serif", "Carlito"}) {
        SCOPED_TRACE(face);
        TKwFontSizesCombo sizes;
        sizes.SetFontName(QString::fromLatin1(face));
        EXPECT_EQ(itemTexts(sizes), standard);
    }
}

TEST(FontNamesCombo, DrawsTheOutlineMarkBeforeTheName) {
    TKwFontNamesCombo combo;
    combo.resize(200, 22);
    combo.SetFontName(QStringLiteral("Liberation Sans"));
    QImage item(QSize(200, 16) * 2, QImage::Format_ARGB32);
    item.setDevicePixelRatio(2);
    item.fill(Qt::magenta);
    {
        QPainter painter(&item);
        combo.DrawItem(painter, QRect(0, 0, 200, 16), combo.currentIndex(), false);
    }
    int markInk = 0, gapInk = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 2; x < 13; ++x)
            markInk += !isColor(item, x, y, clWindow);
        for (int x = 13; x < 19; ++x)
            gapInk += !isColor(item, x, y, clWindow);
    }
    EXPECT_GT(markInk, 20);
    EXPECT_EQ(gapInk, 0);
    kw::test::saveShot(renderWidget(combo, 2), QStringLiteral("fontnames-x2"));
}

// ---------------------------------------------------------------------------------------
// Brush and pen styles

TEST(BrushPenStyleCombo, ItemsOfEachModeAndTheirNames) {
    TKwBrushPenStyleCombo combo;
    EXPECT_EQ(itemTexts(combo), QStringList({"Solid", "Clear", "Horizontal", "Vertical",
                                             "FDiagonal", "BDiagonal", "Cross"}));
    combo.SetBrushPenMode(TKwBrushPenStyleCombo::bpmPen);
    EXPECT_EQ(itemTexts(combo),
              QStringList({"Solid", "Dash", "Dot", "DashDot", "DashDotDot", "Clear"}));
    combo.SetPenNames({"", "Dashes"});
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Solid"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Dashes"));
}

TEST(BrushPenStyleCombo, StylesSelectAndChoosingSetsTheStyleOfTheMode) {
    TKwBrushPenStyleCombo combo;
    SignalCount changes(&combo, &TKwBrushPenStyleCombo::OnChange);
    combo.SetBrushStyle(bsBDiagonal);
    EXPECT_EQ(combo.currentIndex(), 5);
    EXPECT_EQ(changes.count(), 1);
    combo.setCurrentIndex(6);
    Q_EMIT combo.activated(6);
    EXPECT_EQ(combo.BrushStyle(), bsCross);
    EXPECT_EQ(changes.count(), 2);

    combo.SetBrushPenMode(TKwBrushPenStyleCombo::bpmPen);
    combo.SetPenStyle(psDashDotDot);
    EXPECT_EQ(combo.currentIndex(), 4);
    combo.setCurrentIndex(1);
    Q_EMIT combo.activated(1);
    EXPECT_EQ(combo.PenStyle(), psDash);
    EXPECT_EQ(combo.BrushStyle(), bsCross);
    EXPECT_EQ(changes.count(), 4);
}

// Brush samples: a black outline around clInfoBk, black inside for the solid brush; pen
// samples: a line through the middle.
TEST(BrushPenStyleCombo, DrawsSamples) {
    struct Case {
        TKwBrushPenStyleCombo::TKwBrushPenMode mode;
        int index;
        bool showNames;
        TColor inside; // at the sample's centre
    };
    for (qreal ratio : {1.0, 2.0}) {
        for (const Case& c : {Case{TKwBrushPenStyleCombo::bpmBrush, 0, true, clBlack},
                              Case{TKwBrushPenStyleCombo::bpmBrush, 1, true, clInfoBk},
                              Case{TKwBrushPenStyleCombo::bpmBrush, 1, false, clInfoBk},
                              Case{TKwBrushPenStyleCombo::bpmPen, 0, true, clBlack},
                              Case{TKwBrushPenStyleCombo::bpmPen, 5, false, clWindow}}) {
            SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << c.index << "/" << c.showNames
                                            << " ratio " << ratio);
            TKwBrushPenStyleCombo combo;
            combo.SetBrushPenMode(c.mode);
            combo.SetShowNames(c.showNames);
            QImage item(QSize(120, 16) * ratio, QImage::Format_ARGB32);
            item.setDevicePixelRatio(ratio);
            item.fill(Qt::magenta);
            {
                QPainter painter(&item);
                combo.DrawItem(painter, QRect(0, 0, 120, 16), c.index, false);
            }
            const int sampleWidth = !c.showNames                                ? 116
                                    : c.mode == TKwBrushPenStyleCombo::bpmBrush ? 22
                                                                                : 60;
            EXPECT_TRUE(isColor(item, 2 + sampleWidth / 2, 8, c.inside));
            if (c.mode == TKwBrushPenStyleCombo::bpmBrush) {
                EXPECT_TRUE(isColor(item, 2, 2, clBlack));
                EXPECT_TRUE(isColor(item, 2 + sampleWidth - 1, 13, clBlack));
                EXPECT_TRUE(isColor(item, 2 + sampleWidth, 8, clWindow));
            }
        }
    }
    TKwBrushPenStyleCombo shot;
    shot.resize(120, 22);
    shot.SetBrushStyle(bsFDiagonal);
    kw::test::saveShot(renderWidget(shot, 2), QStringLiteral("brushstyle-x2"));
}
