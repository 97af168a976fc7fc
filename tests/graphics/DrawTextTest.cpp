#include "platform/graphics/Canvas.h"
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

TEST(DrawText, EditControlBreaksWordsWiderThanTheBox) {
    Measure m;
    struct Case {
        QString text;
        int width;
    } cases[] = {
        {QStringLiteral("extraordinarily"), 40},
        {QStringLiteral("ab extraordinarily cd"), 40},
        {QStringLiteral("WWW"), 5},
        {QStringLiteral("\U0001F600\U0001F600\U0001F600"), 5},
        {QStringLiteral("x\U0001F600\U0001F600y"), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto lines = drawText(c.text, QRect(0, 0, c.width, 400),
                                    DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        ASSERT_GT(lines.size(), 1u);
        QString joined;
        for (const Line& line : lines) {
            ASSERT_FALSE(line.text.isEmpty());
            // Never half a character; wider than the box only when one character is.
            EXPECT_FALSE(line.text.front().isLowSurrogate());
            EXPECT_FALSE(line.text.back().isHighSurrogate());
            const bool oneCharacter =
                line.text.size() == 1 ||
                (line.text.size() == 2 && line.text.front().isHighSurrogate());
            if (!oneCharacter) {
                EXPECT_LE(m.canvas.TextWidth(line.text), c.width) << line.text.toStdString();
            }
            joined += line.text;
        }
        EXPECT_EQ(joined, QString(c.text).remove(QLatin1Char(' ')));
        // The lines as TextLines hands them over.
        QStringList drawn;
        for (const Line& line : lines)
            drawn << line.text;
        EXPECT_EQ(m.canvas.TextLines(c.text, c.width, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX),
                  drawn);
    }
}

TEST(DrawText, CharactersOutsideTheBasicPlaneAdvanceOnce) {
    Measure m;
    for (const QString& text : {QStringLiteral("a\U0001F600b"), QStringLiteral("\U0001D11Ex y"),
                                QStringLiteral("\U00020BB7\u4E2D\U00020BB7")}) {
        SCOPED_TRACE(text.toStdString());
        const auto lines = drawText(text, QRect(0, 0, 400, 40), DT_SINGLELINE | DT_NOPREFIX);
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<std::int32_t>& dx = lines[0].dx;
        ASSERT_EQ(dx.size(), std::size_t(text.size()));
        long sum = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            sum += dx[std::size_t(i)];
            // One advance per UTF-16 unit: the pair's on its first unit, none on its second.
            if (text[i].isLowSurrogate()) {
                EXPECT_EQ(dx[std::size_t(i)], 0);
            } else if (text[i].isHighSurrogate()) {
                EXPECT_GT(dx[std::size_t(i)], 0);
            }
        }
        EXPECT_EQ(sum, m.canvas.TextWidth(text));
        QRect rect(0, 0, 400, 0);
        m.canvas.DrawText(text, rect, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        EXPECT_EQ(rect.width(), m.canvas.TextWidth(text));
    }
}

TEST(DrawText, EndEllipsisCutsALineToItsBox) {
    Measure m;
    const QString text = QStringLiteral("A caption that is far too long for its box");
    const auto cut = drawText(text, QRect(0, 0, 90, 40), DT_SINGLELINE | DT_END_ELLIPSIS);
    ASSERT_EQ(cut.size(), 1u);
    ASSERT_TRUE(cut[0].text.endsWith(QLatin1String("...")));
    EXPECT_TRUE(text.startsWith(cut[0].text.chopped(3)));
    EXPECT_GT(cut[0].text.size(), 5);
    EXPECT_LE(m.canvas.TextWidth(cut[0].text), 90);
    EXPECT_GT(m.canvas.TextWidth(text.left(cut[0].text.size() - 2) + QStringLiteral("...")), 90);
    const auto whole =
        drawText(QStringLiteral("Short"), QRect(0, 0, 90, 40), DT_SINGLELINE | DT_END_ELLIPSIS);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].text, QStringLiteral("Short"));
}

TEST(DrawText, CentredTextWiderThanItsBoxIsClippedToTheBox) {
    Measure m;
    const QString text = QStringLiteral("centred text much wider than the box");
    const auto lines = drawText(text, QRect(100, 10, 60, 30), DT_CENTER | DT_SINGLELINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].options, std::uint32_t(ETO_CLIPPED));
    EXPECT_EQ(lines[0].reference.x(), 100 + (60 - m.canvas.TextWidth(text)) / 2);
}

TEST(DrawText, NumbersThatDoNotFitBecomeHashes) {
    Measure m;
    const double hash = FontMetrics::of(m.canvas.Font()->GetLogFont()).advance(u'#');
    struct Case {
        QString text;
        int width;
        bool fits;
    } cases[] = {
        {QStringLiteral("42"), 100, true},
        {QStringLiteral("-12570790"), 30, false},
        {QStringLiteral("1.23456789012346E15"), 80, false},
        {QStringLiteral("7"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString shown = fitNumber(&m.canvas, c.text, c.width);
        if (c.fits) {
            EXPECT_EQ(shown, c.text);
        } else {
            EXPECT_EQ(shown, QString(qsizetype(c.width / hash), QLatin1Char('#')));
        }
        EXPECT_LE(m.canvas.TextWidth(shown), std::max(c.width, m.canvas.TextWidth(c.text)));
    }
}
