#include "widgets/KwRuler.h"

#include "RenderSupport.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace kw;
using kw::test::isColor;
using kw::test::logicalPixel;
using kw::test::renderWidget;

namespace {

// A white ruler with black ticks and a small fixed font, so that pixels tell ticks apart.
struct Ruler {
    TKwRuler ruler;
    int th = 0, tw = 0;
    Ruler(TKwRuler::TKwDirection direction, TKwRuler::TKwMeasure measure, QSize size) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(9);
        ruler.setFont(font);
        ruler.SetDirection(direction);
        ruler.SetMeasure(measure);
        ruler.SetColor(clWhite);
        ruler.SetPosition(-1);
        ruler.resize(size);
        th = QFontMetrics(font).height();
        tw = QFontMetrics(font).horizontalAdvance(QStringLiteral("999"));
    }
};

// The black run of the tick at P, [first, last] across the ruler, followed from the edge
// the ticks reach (labels on the other side may be black at P too).
std::pair<int, int> tickSpan(const QImage& image, const TKwRuler& ruler, int p, bool fromFar) {
    auto black = [&](int across) {
        return ruler.Horizontal() ? isColor(image, p, across, clBlack)
                                  : isColor(image, across, p, clBlack);
    };
    const int t = ruler.Thickness();
    if (fromFar) {
        int first = t;
        while (first > 0 && black(first - 1))
            --first;
        return {first, t - 1};
    }
    int last = -1;
    while (last + 1 < t && black(last + 1))
        ++last;
    return {0, last};
}

} // namespace

TEST(Ruler, StartsAsTheDesignerExpects) {
    TKwRuler ruler;
    EXPECT_EQ(ruler.Direction(), TKwRuler::kwdHorizontalUp);
    EXPECT_EQ(ruler.Measure(), TKwRuler::kwmCentimetre);
    EXPECT_EQ(ruler.MarginStart(), 0);
    EXPECT_EQ(ruler.MarginEnd(), 0);
    EXPECT_EQ(ruler.MarginColor(), clBtnShadow);
    EXPECT_EQ(ruler.Position(), 0);
    EXPECT_EQ(ruler.PositionColor(), clWhite);
    EXPECT_EQ(ruler.PositionStep(), 1);
    EXPECT_EQ(ruler.OffsetStart(), 0);
    EXPECT_EQ(ruler.OffsetEnd(), 0);
    EXPECT_EQ(ruler.Align(), alTop);
}

TEST(Ruler, DirectionMovesTheRulerToItsEdge) {
    struct Case {
        TKwRuler::TKwDirection direction;
        TAlign align;
    };
    TKwRuler ruler;
    for (const Case& c :
         {Case{TKwRuler::kwdVerticalLeft, alLeft}, Case{TKwRuler::kwdHorizontalDown, alBottom},
          Case{TKwRuler::kwdVerticalRight, alRight}, Case{TKwRuler::kwdHorizontalUp, alTop}}) {
        SCOPED_TRACE(int(c.direction));
        ruler.SetDirection(c.direction);
        EXPECT_EQ(ruler.Align(), c.align);
    }
}

TEST(Ruler, UnitsAtTheLogicalScreenResolution) {
    struct Case {
        TKwRuler::TKwMeasure measure;
        int step, perLabel, labelValue;
    };
    TKwRuler ruler;
    for (const Case& c :
         {Case{TKwRuler::kwmCentimetre, 18, 2, 1}, Case{TKwRuler::kwmInch, 32, 3, 1},
          Case{TKwRuler::kwmPixels, 25, 2, 50}}) {
        SCOPED_TRACE(int(c.measure));
        ruler.SetMeasure(c.measure);
        EXPECT_EQ(ruler.TickStep(), c.step);
        EXPECT_EQ(ruler.TicksPerLabel(), c.perLabel);
        EXPECT_EQ(ruler.LabelValueStep(), c.labelValue);
    }
}

// Every tick of each direction is a crisp one-pixel line reaching the far edge (or starting
// at the near one); major ticks every TicksPerLabel ticks are the long ones.
TEST(Ruler, TicksOfEveryDirectionAreCrispAtBothRatios) {
    struct Case {
        TKwRuler::TKwDirection direction;
        TKwRuler::TKwMeasure measure;
    };
    for (qreal ratio : {1.0, 2.0}) {
        for (const Case& c : {Case{TKwRuler::kwdHorizontalUp, TKwRuler::kwmCentimetre},
                              Case{TKwRuler::kwdHorizontalDown, TKwRuler::kwmInch},
                              Case{TKwRuler::kwdVerticalLeft, TKwRuler::kwmPixels},
                              Case{TKwRuler::kwdVerticalRight, TKwRuler::kwmCentimetre}}) {
            SCOPED_TRACE(testing::Message() << "direction " << int(c.direction) << " measure "
                                            << int(c.measure) << " ratio " << ratio);
            const bool horizontal = c.direction <= TKwRuler::kwdHorizontalUp;
            Ruler r(c.direction, c.measure, horizontal ? QSize(220, 25) : QSize(40, 220));
            r.ruler.SetOffsetStart(7);
            const QImage image = renderWidget(r.ruler, ratio);
            const int t = r.ruler.Thickness();
            const int textAcross = horizontal ? r.th : r.tw;
            const bool labelsFirst = c.direction == TKwRuler::kwdHorizontalUp ||
                                     c.direction == TKwRuler::kwdVerticalLeft;
            int k = 0;
            for (int p = 7; p < 220; p += r.ruler.TickStep(), ++k) {
                SCOPED_TRACE(p);
                const bool major = k % r.ruler.TicksPerLabel() == 0;
                const auto [first, last] = tickSpan(image, r.ruler, p, labelsFirst);
                if (labelsFirst) {
                    EXPECT_EQ(last, t - 1);
                    EXPECT_EQ(first, major ? textAcross + 2 : (textAcross + 2 + t) / 2);
                } else {
                    EXPECT_EQ(first, 0);
                    EXPECT_EQ(last + 1, major ? t - textAcross - 2 : (t - textAcross - 2) / 2);
                }
                // The pixels beside a tick, away from the labels, stay the ruler's colour.
                const int across = labelsFirst ? t - 1 : 0;
                const QColor before = horizontal ? logicalPixel(image, p - 1, across)
                                                 : logicalPixel(image, across, p - 1);
                const QColor after = horizontal ? logicalPixel(image, p + 1, across)
                                                : logicalPixel(image, across, p + 1);
                EXPECT_EQ(before, Qt::white);
                EXPECT_EQ(after, Qt::white);
            }
            kw::test::saveShot(image, QStringLiteral("ruler-%1-%2-x%3")
                                          .arg(int(c.direction))
                                          .arg(int(c.measure))
                                          .arg(int(ratio)));
        }
    }
}

// Labels 1, 2, 3 (or 50, 100, 150) sit over the major ticks after the zero, which has none.
TEST(Ruler, LabelsSitOverTheMajorTicks) {
    struct Case {
        TKwRuler::TKwMeasure measure;
        std::vector<int> labelled; // positions with a label, from OffsetStart
    };
    for (const Case& c : {Case{TKwRuler::kwmCentimetre, {36, 72, 108}},
                          Case{TKwRuler::kwmPixels, {50, 100, 150}}}) {
        SCOPED_TRACE(int(c.measure));
        Ruler r(TKwRuler::kwdHorizontalUp, c.measure, QSize(180, 25));
        r.ruler.SetOffsetStart(10);
        const QImage image = renderWidget(r.ruler, 2);
        auto inkAround = [&](int x) {
            int ink = 0;
            for (int dx = -6; dx <= 6; ++dx)
                for (int y = 0; y < r.th; ++y)
                    if (logicalPixel(image, 10 + x + dx, y) != QColor(Qt::white))
                        ++ink;
            return ink;
        };
        EXPECT_EQ(inkAround(0), 0) << "no label at the zero point";
        EXPECT_EQ(inkAround(c.labelled[0] / 2), 0) << "no label over a minor tick";
        for (int x : c.labelled)
            EXPECT_GT(inkAround(x), 4) << "label at " << x;
    }
}

TEST(Ruler, MarginZonesShadeOnlyTheirEnds) {
    struct Case {
        int start, end;
    };
    for (const Case& c : {Case{0, 40}, Case{30, 0}, Case{30, 40}}) {
        SCOPED_TRACE(testing::Message() << c.start << "/" << c.end);
        Ruler r(TKwRuler::kwdHorizontalDown, TKwRuler::kwmCentimetre, QSize(200, 25));
        r.ruler.SetOffsetStart(5);
        r.ruler.SetOffsetEnd(3);
        r.ruler.SetMarginStart(c.start);
        r.ruler.SetMarginEnd(c.end);
        r.ruler.SetMarginColor(clSilver);
        const QImage image = renderWidget(r.ruler, 2);
        const int y = 24; // below the ticks, above nothing but the zones
        for (int x = 0; x < 200; ++x) {
            const bool shaded = (c.start > 0 && x >= 5 && x < 5 + c.start) ||
                                (c.end > 0 && x >= 200 - c.end - 3 && x < 200 - 3);
            const QColor pixel = logicalPixel(image, x, y);
            if (pixel == QColor(Qt::black))
                continue; // a tick
            EXPECT_EQ(pixel, toQColor(shaded ? clSilver : clWhite)) << "x " << x;
        }
    }
}

TEST(Ruler, MarkerFollowsThePositionInStepsAcrossTheWholeThickness) {
    Ruler r(TKwRuler::kwdVerticalLeft, TKwRuler::kwmCentimetre, QSize(25, 200));
    r.ruler.SetPositionColor(clRed);
    r.ruler.SetPositionStep(5);
    r.ruler.SetPosition(100);
    EXPECT_EQ(r.ruler.Position(), 100);
    r.ruler.SetPosition(104); // less than a step
    EXPECT_EQ(r.ruler.Position(), 100);
    r.ruler.SetPosition(95);
    EXPECT_EQ(r.ruler.Position(), 95);
    const QImage image = renderWidget(r.ruler, 2);
    for (int x = 0; x < 25; ++x)
        EXPECT_TRUE(isColor(image, x, 95, clRed)) << x;
    EXPECT_FALSE(isColor(image, 3, 100, clRed));

    r.ruler.SetPosition(-1); // outside: no marker
    const QImage hidden = renderWidget(r.ruler, 1);
    for (int y = 0; y < 200; ++y)
        EXPECT_FALSE(isColor(hidden, 3, y, clRed)) << y;
}
