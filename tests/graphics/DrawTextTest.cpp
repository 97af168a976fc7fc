#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"

#include <gtest/gtest.h>

using namespace kw;

namespace {

struct Line {
    QString text;
    QPoint reference;
    std::vector<std::int32_t> dx;
    std::uint32_t options;
};

// The text records DrawText leaves in a picture.
std::vector<Line> drawText(const QString& text, QRect rect, std::uint32_t format,
                           int* height = nullptr, std::uint32_t align = 0) {
    TMetafile mf;
    mf.SetWidth(500);
    mf.SetHeight(500);
    {
        TMetafileCanvas canvas(&mf, nullptr);
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetHeight(-16);
        canvas.SetTextAlign(align);
        const int h = canvas.DrawText(text, rect, format);
        if (height)
            *height = h;
    }
    std::vector<Line> lines;
    EnumEnhMetaFile(mf.Data(), [&](EmfHandleTable&, const EmfRecord& r) {
        EmfText t;
        if (readText(r, &t))
            lines.push_back({t.Text, t.Reference, t.Dx, t.Options});
        return true;
    });
    return lines;
}

struct Measure {
    TMetafile mf;
    TMetafileCanvas canvas{&mf, nullptr};
    Measure() {
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetHeight(-16);
    }
};

} // namespace

TEST(DrawText, WordBreakingKeepsWordsWholeAndDropsBreakingBlanks) {
    Measure m;
    const int lineHeight = m.canvas.TextHeight(QStringLiteral("X"));
    const int width = std::max(m.canvas.TextWidth(QStringLiteral("alpha beta")),
                               m.canvas.TextWidth(QStringLiteral("gamma delta")));
    int height = 0;
    const auto lines = drawText(QStringLiteral("alpha beta gamma delta"), QRect(10, 20, width, 200),
                                DT_WORDBREAK, &height);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("alpha beta"));
    EXPECT_EQ(lines[1].text, QStringLiteral("gamma delta"));
    EXPECT_EQ(lines[0].reference, QPoint(10, 20));
    EXPECT_EQ(lines[1].reference, QPoint(10, 20 + lineHeight));
    EXPECT_EQ(height, 2 * lineHeight);
    EXPECT_EQ(lines[0].options, std::uint32_t(ETO_CLIPPED));
    // A word wider than the box stays on its line.
    const auto narrow =
        drawText(QStringLiteral("extraordinarily long"), QRect(0, 0, 20, 100), DT_WORDBREAK);
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_EQ(narrow[0].text, QStringLiteral("extraordinarily"));
}

TEST(DrawText, CalcRectMeasuresWithoutDrawing) {
    Measure m;
    const int lineHeight = m.canvas.TextHeight(QStringLiteral("X"));
    QRect rect(5, 5, 1000, 0);
    const int height = m.canvas.DrawText(QStringLiteral("one\r\nthree"), rect, DT_CALCRECT);
    EXPECT_EQ(height, 2 * lineHeight);
    EXPECT_EQ(rect, QRect(5, 5, m.canvas.TextWidth(QStringLiteral("three")), 2 * lineHeight));
    EXPECT_EQ(m.canvas.RecordedSize(), 0);
}

TEST(DrawText, AlignmentAndVerticalCentre) {
    Measure m;
    const int w = m.canvas.TextWidth(QStringLiteral("abc"));
    const int h = m.canvas.TextHeight(QStringLiteral("abc"));
    struct Case {
        std::uint32_t format;
        QPoint expected;
    } cases[] = {
        {DT_LEFT | DT_SINGLELINE, QPoint(0, 0)},
        {DT_CENTER | DT_SINGLELINE, QPoint((100 - w) / 2, 0)},
        {DT_RIGHT | DT_SINGLELINE, QPoint(100 - w, 0)},
        {DT_RIGHT | DT_SINGLELINE | DT_VCENTER, QPoint(100 - w, (60 - h) / 2)},
        {DT_SINGLELINE | DT_BOTTOM, QPoint(0, 60 - h)},
    };
    for (const Case& c : cases) {
        const auto lines = drawText(QStringLiteral("abc"), QRect(0, 0, 100, 60), c.format);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].reference, c.expected) << c.format;
    }
    // Under right alignment of the device the reference point is the line's right end.
    const auto right = drawText(QStringLiteral("abc"), QRect(0, 0, 100, 60),
                                DT_RIGHT | DT_SINGLELINE, nullptr, TA_RIGHT);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0].reference, QPoint(100, 0));
}

TEST(DrawText, PrefixesTabsAndNoClip) {
    auto lines = drawText(QStringLiteral("&File && &Edit"), QRect(0, 0, 300, 40), DT_SINGLELINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral("File & Edit"));
    lines = drawText(QStringLiteral("&File"), QRect(0, 0, 300, 40),
                     DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral("&File"));
    EXPECT_EQ(lines[0].options, 0u);

    // A tab moves the next character to the next stop of eight average characters.
    Measure m;
    const double stop = 8 * FontMetrics::of(m.canvas.Font()->GetLogFont()).advance(u'x');
    lines = drawText(QStringLiteral("a\tb"), QRect(0, 0, 300, 40), DT_SINGLELINE | DT_EXPANDTABS);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral("a b"));
    ASSERT_EQ(lines[0].dx.size(), 3u);
    EXPECT_EQ(lines[0].dx[0] + lines[0].dx[1], std::lround(stop));
}

TEST(DrawText, UnderlinedPrefixIsDrawnInTheTextColour) {
    TMetafile mf;
    mf.SetWidth(200);
    mf.SetHeight(50);
    {
        TMetafileCanvas canvas(&mf, nullptr);
        canvas.Font()->SetColor(clRed);
        canvas.Brush()->SetStyle(bsClear);
        QRect r(0, 0, 200, 50);
        canvas.DrawText(QStringLiteral("&Save"), r, DT_SINGLELINE);
    }
    const QImage image = mf.ToImage(QSize(200, 50));
    int red = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x)
            red += image.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, 3);
}
