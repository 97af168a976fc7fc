#include "RichTextPage.h"

#include "platform/graphics/WmfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace kw;
using namespace kw::test;

namespace {

QByteArray hexLines(const QByteArray& data) {
    const QByteArray hex = data.toHex();
    QByteArray out;
    for (qsizetype i = 0; i < hex.size(); i += 64)
        out += hex.mid(i, 64) + "\r\n";
    return out;
}

QByteArray imageBytes(const char* format) {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray boxPicture() {
    TMetafile mf;
    mf.SetWidth(30);
    mf.SetHeight(20);
    {
        TMetafileCanvas canvas(&mf, nullptr);
        canvas.Brush()->SetColor(clYellow);
        canvas.Rectangle(2, 2, 28, 18);
    }
    return mf.Data();
}

int lineHeight(const LogFont& font) {
    return FontMetrics::of(font).height();
}

QTextDocument* read(QTextDocument& document, const QByteArray& rtf) {
    EXPECT_TRUE(ReadRichText(rtf, document));
    return &document;
}

const QByteArray kLongParagraph =
    "The committee met on a wet Tuesday and agreed that the annual outing should go to the "
    "lake again, provided that the boats are repaired, the lunch is ordered a week ahead and "
    "nobody brings the accordion this time.";

} // namespace

TEST(RichTextDraw, OneTextRecordPerRunOfOneFont) {
    QTextDocument document;
    read(document,
         R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs24 Plain {\b Bold} and {\i Italic} end\par )"
         R"(Second line})");
    const QRect rect(50, 40, 500, 400);
    const PageContent page = drawRichPage(document, rect);
    ASSERT_EQ(page.words(), QStringLiteral("Plain Bold and Italic end Second line"));
    ASSERT_EQ(page.texts.size(), 6u);
    const bool bold[] = {false, true, false, false, false, false};
    const bool italic[] = {false, false, false, true, false, false};
    for (std::size_t i = 0; i < page.texts.size(); ++i) {
        const PageText& t = page.texts[i];
        SCOPED_TRACE(t.text.toStdString());
        EXPECT_EQ(t.bold(), bold[i]);
        EXPECT_EQ(t.italic(), italic[i]);
        EXPECT_EQ(t.font.faceName, QStringLiteral("Arial"));
        EXPECT_EQ(t.font.height, -16); // 12 points at 96 per inch, as TFont::SetSize(12)
        if (i > 0 && i < 5) {
            EXPECT_EQ(t.pos.y(), page.texts[0].pos.y());
            // Runs follow each other with the blank between them.
            EXPECT_GT(t.pos.x(), page.texts[i - 1].right());
            EXPECT_LT(t.pos.x(), page.texts[i - 1].right() + 8);
        }
    }
    EXPECT_EQ(page.texts[0].pos, rect.topLeft());
    QTextDocument one;
    read(one, R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs24 Plain})");
    EXPECT_EQ(page.texts[5].pos, QPoint(rect.left(), rect.top() + MeasureRichText(one, 500)));
}

TEST(RichTextDraw, SuperscriptsAndSubscriptsAreSmallerAndMoveOffTheBaseLine) {
    QTextDocument document;
    read(document, R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs36 m{\super 2} H{\sub 2}O {\up12 up}})");
    const PageContent page = drawRichPage(document, QRect(0, 0, 400, 100));
    ASSERT_EQ(page.words(), QStringLiteral("m 2 H 2 O up"));
    const auto baselineOf = [](const PageText& t) {
        return t.pos.y() + FontMetrics::of(t.font).ascent();
    };
    const int baseline = baselineOf(page.texts[0]);
    EXPECT_EQ(page.texts[0].font.height, -24);
    EXPECT_EQ(page.texts[1].font.height, -16);
    EXPECT_EQ(baselineOf(page.texts[1]), baseline - 8);
    EXPECT_EQ(page.texts[3].font.height, -16);
    EXPECT_EQ(baselineOf(page.texts[3]), baseline + 4);
    EXPECT_EQ(page.texts[5].font.height, -24);
    EXPECT_EQ(baselineOf(page.texts[5]), baseline - 8);
    EXPECT_EQ(baselineOf(page.texts[4]), baseline);
}

TEST(RichTextDraw, ParagraphAlignmentAndIndents) {
    const QRect rect(10, 10, 400, 100);
    struct Case {
        const char* format;
        int left; // expected left edge of "Word"; -1 centred, -2 right aligned
    };
    const Case cases[] = {
        {"\\ql", 10}, {"\\qc", -1}, {"\\qr", -2}, {"\\li720", 58}, {"\\qr\\ri1440", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        QTextDocument document;
        read(document, QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 ") + c.format + " Word}");
        const PageContent page = drawRichPage(document, rect);
        ASSERT_EQ(page.texts.size(), 1u);
        const PageText& t = page.texts[0];
        switch (c.left) {
        case -1:
            EXPECT_NEAR(t.pos.x() + t.width / 2.0, rect.center().x(), 1.5);
            break;
        case -2:
            EXPECT_NEAR(t.right(), rect.right() + 1, 1);
            break;
        case -3:
            EXPECT_NEAR(t.right(), rect.right() + 1 - 96, 1);
            break;
        default:
            EXPECT_EQ(t.pos.x(), c.left);
        }
    }
}

TEST(RichTextDraw, TabStopsPlaceTheTextAfterATab) {
    const QRect rect(10, 10, 400, 100);
    struct Case {
        const char* rtf;
        const char16_t* word;
        int left;  // expected left edge of word, or -1
        int right; // expected right edge of word, or -1
    };
    const Case cases[] = {
        {R"(\tx2880 a\tab Word)", u"Word", 10 + 192, -1},
        {R"(\tqr\tx4320 a\tab Word)", u"Word", -1, 10 + 288},
        {R"(\tqc\tx2880 a\tab Word)", u"Word", -1, -1},
        {R"(\li720\fi-360 \bullet\tab Word)", u"Word", 10 + 48, -1},
        {R"(\li720\fi-360 \bullet\tab Word)", u"\u2022", 10 + 24, -1},
        {R"(\li1440\tx2880 a\tab Word)", u"Word", 10 + 192, -1},
        {R"(\li360 a\tab Word)", u"Word", 10 + 48, -1},
        {R"(\li360\tx1440 a\tab b\tab Word)", u"Word", 10 + 144, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument document;
        read(document, QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 ") + c.rtf + "}");
        const PageContent page = drawRichPage(document, rect);
        const PageText* t = page.find(QString::fromUtf16(c.word));
        ASSERT_TRUE(t) << page.words().toStdString();
        if (c.left >= 0) {
            EXPECT_EQ(t->pos.x(), c.left);
        } else if (c.right >= 0) {
            EXPECT_NEAR(t->right(), c.right, 1);
        } else { // centred on the stop
            EXPECT_NEAR(t->pos.x() + t->width / 2.0, 10 + 192, 1);
        }
    }
}

TEST(RichTextDraw, TableRowsLineUpTheirCells) {
    QTextDocument document;
    read(
        document,
        R"({\rtf1{\fonttbl{\f0 Arial;}}\f0 Stock\par)"
        R"(\trowd\trgaph60\cellx1440\cellx2880\cellx4320\pard\intbl Fruit\cell Qty\cell Price\cell\row)"
        R"(\trowd\trgaph60\cellx1440\cellx2880\cellx4320\pard\intbl Apples\cell 12\cell 3.40\cell\row)"
        R"(\pard After})");
    const PageContent page = drawRichPage(document, QRect(10, 10, 400, 200));
    ASSERT_EQ(page.words(), QStringLiteral("Stock Fruit Qty Price Apples 12 3.40 After"));
    const auto at = [&](const char* word) { return page.find(QString::fromLatin1(word))->pos; };
    EXPECT_EQ(at("Qty").x(), 10 + 100);
    EXPECT_EQ(at("12").x(), 10 + 100);
    EXPECT_EQ(at("Price").x(), 10 + 196);
    EXPECT_EQ(at("3.40").x(), 10 + 196);
    EXPECT_EQ(at("Apples").x(), 10);
    EXPECT_GT(at("Apples").y(), at("Fruit").y());
    EXPECT_EQ(at("Qty").y(), at("Fruit").y());
    EXPECT_GT(at("After").y(), at("Apples").y());
}

TEST(RichTextDraw, JustifiedLinesReachTheRightEdgeButTheLastLineDoesNot) {
    QTextDocument document;
    read(document, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\qj " + kLongParagraph + "}");
    const QRect rect(20, 20, 300, 400);
    const PageContent page = drawRichPage(document, rect);
    ASSERT_GE(page.texts.size(), 3u);
    EXPECT_EQ(page.texts[0].pos.x(), rect.left());
    // The record of a justified line carries the widened advances of its blanks.
    std::map<int, int> rightOfLine;
    for (const PageText& t : page.texts)
        rightOfLine[t.pos.y()] = std::max(rightOfLine[t.pos.y()], t.right());
    ASSERT_GE(rightOfLine.size(), 3u);
    const int lastY = rightOfLine.rbegin()->first;
    for (const auto& [y, right] : rightOfLine) {
        if (y == lastY)
            EXPECT_LT(right, rect.right() - 20);
        else
            EXPECT_NEAR(right, rect.right() + 1, 1) << "line at " << y;
    }
    EXPECT_EQ(page.words().split(QLatin1Char(' ')).join(QLatin1Char(' ')),
              QString::fromLatin1(kLongParagraph));
}

TEST(RichTextDraw, ParagraphSpacingMovesTheNextParagraph) {
    QTextDocument one;
    read(one, R"({\rtf1{\fonttbl{\f0 Arial;}}\f0 First})");
    const int h = MeasureRichText(one, 400);
    QTextDocument document;
    read(document,
         R"({\rtf1{\fonttbl{\f0 Arial;}}\f0 First\par\pard\sb240 Second\par\pard\sa480 Third\par)"
         R"(\pard\sb120 Fourth})");
    const PageContent page = drawRichPage(document, QRect(0, 0, 400, 400));
    ASSERT_EQ(page.texts.size(), 4u);
    EXPECT_EQ(page.texts[1].pos.y() - page.texts[0].pos.y(), h + 16);
    EXPECT_EQ(page.texts[2].pos.y() - page.texts[1].pos.y(), h);
    // The space after one paragraph and the space before the next add up.
    EXPECT_EQ(page.texts[3].pos.y() - page.texts[2].pos.y(), h + 32 + 8);
    EXPECT_EQ(MeasureRichText(document, 400), 4 * h + 16 + 32 + 8);
}

TEST(RichTextDraw, LineSpacing) {
    QTextDocument one;
    read(one, R"({\rtf1{\fonttbl{\f0 Arial;}}\f0 A})");
    const int h = MeasureRichText(one, 400);
    struct Case {
        const char* format;
        int distance; // from one line to the next
    };
    const Case cases[] = {
        {"", h},          {"\\sl360\\slmult1", h * 3 / 2}, {"\\sl480\\slmult1", h * 2},
        {"\\sl-450", 30}, // exactly 450 twips
        {"\\sl600", 40},  // at least 600 twips
        {"\\sl150", h},   // at least 150 twips: the font is taller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        QTextDocument document;
        read(document, QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 ") + c.format +
                           " First\\line Second}");
        const PageContent page = drawRichPage(document, QRect(0, 0, 400, 400));
        ASSERT_EQ(page.texts.size(), 2u);
        EXPECT_NEAR(page.texts[1].pos.y() - page.texts[0].pos.y(), c.distance, 1);
    }
}

TEST(RichTextDraw, ColoursAndHighlights) {
    QTextDocument document;
    read(document,
         R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;\red255\green255\blue0;})"
         R"(\f0 black \cf1 red\cf0  {\highlight2 marked}})");
    const PageContent page = drawRichPage(document, QRect(0, 0, 400, 100));
    ASSERT_EQ(page.words(), QStringLiteral("black red marked"));
    EXPECT_EQ(page.texts[0].color, 0x000000u);
    EXPECT_EQ(page.texts[1].color, 0x0000FFu);
    const PageText& marked = page.texts[2];
    ASSERT_EQ(page.fills.size(), 1u);
    const QRect fill = page.fills[0];
    EXPECT_LE(fill.left(), marked.pos.x());
    EXPECT_GE(fill.right(), marked.right() - 1);
    EXPECT_LE(fill.top(), marked.pos.y());
}

TEST(RichTextDraw, LongTextContinuesOnTheNextPageAtALineBoundary) {
    QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 ";
    QStringList expected;
    for (int i = 1; i <= 25; ++i) {
        rtf += "Entry " + QByteArray::number(i) + "\\par ";
        expected << QStringLiteral("Entry %1").arg(i);
        if (i % 10 == 0) {
            rtf += kLongParagraph + "\\par ";
            expected << QString::fromLatin1(kLongParagraph).split(QLatin1Char(' '));
        }
    }
    rtf += "}";
    QTextDocument document;
    read(document, rtf);
    const QRect rect(30, 50, 250, 120);
    const int height = MeasureRichText(document, rect.width());
    ASSERT_GT(height, rect.height() * 3);

    QStringList seen;
    int startY = 0, pages = 0;
    while (startY < height && pages < 50) {
        int reached = 0;
        const PageContent page = drawRichPage(document, rect, startY, &reached);
        ASSERT_GT(reached, startY);
        for (const PageText& t : page.texts) {
            EXPECT_GE(t.pos.y(), rect.top());
            EXPECT_LE(t.pos.y() + lineHeight(t.font), rect.bottom() + 1) << t.text.toStdString();
            seen << t.text.split(QLatin1Char(' '));
        }
        startY = reached;
        ++pages;
    }
    EXPECT_EQ(startY, height);
    EXPECT_GE(pages, 4);
    // Every word once, in order: no line is lost or repeated at a page break.
    QStringList words;
    for (const QString& e : expected)
        words << e.split(QLatin1Char(' '));
    EXPECT_EQ(seen, words);
}

TEST(RichTextDraw, ALineTallerThanTheRectangleIsDrawnOnlyWhenAsked) {
    QTextDocument document;
    read(document, R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs48 Big\par Next})");
    const QRect rect(0, 0, 300, 20);
    int reached = -1;
    PageContent page = drawRichPage(document, rect, 0, &reached);
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(page.texts.empty());

    int forced = 0;
    const QByteArray emf = recordPage(
        [&](TCanvas& canvas) { forced = DrawRichText(canvas, document, rect, 0, true); });
    page = readPage(emf);
    EXPECT_EQ(page.words(), QStringLiteral("Big"));
    EXPECT_GT(forced, 20);
    EXPECT_LT(forced, MeasureRichText(document, 300));
}

TEST(RichTextDraw, HeightGrowsAsTheWidthShrinksAndMatchesTheDrawing) {
    QTextDocument document;
    read(document, "{\\rtf1 " + kLongParagraph + "\\par " + kLongParagraph + "}");
    const int wide = MeasureRichText(document, 600);
    const int narrow = MeasureRichText(document, 150);
    EXPECT_GT(narrow, wide * 2);
    int reached = 0;
    drawRichPage(document, QRect(0, 0, 150, 5000), 0, &reached);
    EXPECT_EQ(reached, narrow);
}

TEST(RichTextDraw, TheCanvasKeepsItsFontBrushAndAlignment) {
    QTextDocument document;
    read(document, R"({\rtf1{\colortbl;\red0\green128\blue0;}{\b\cf1 green} {\highlight1 x}})");
    const QByteArray emf = recordPage([&](TCanvas& canvas) {
        canvas.Font()->SetName(QStringLiteral("Courier New"));
        canvas.Font()->SetSize(9);
        canvas.Brush()->SetColor(clAqua);
        canvas.SetTextAlign(TA_RIGHT);
        DrawRichText(canvas, document, QRect(0, 0, 200, 100));
        EXPECT_EQ(canvas.Font()->Name(), QStringLiteral("Courier New"));
        EXPECT_EQ(canvas.Font()->Size(), 9);
        EXPECT_EQ(canvas.Font()->Style(), TFontStyles());
        EXPECT_EQ(canvas.Brush()->Color(), clAqua);
        EXPECT_EQ(canvas.Brush()->Style(), bsSolid);
        EXPECT_EQ(canvas.TextAlign(), TA_RIGHT);
    });
    EXPECT_EQ(readPage(emf).words(), QStringLiteral("green x"));
}

TEST(RichTextDraw, PicturesAreDrawnInTheTextFlow) {
    const QByteArray emf = boxPicture();
    struct Case {
        const char* name;
        QByteArray control;
        QByteArray data;
        QSize size;
        std::uint32_t record; // what the page shows of the picture
    };
    const Case cases[] = {
        {"png with goal size", "\\pngblip\\picw20\\pich10\\picwgoal600\\pichgoal300",
         imageBytes("PNG"), QSize(40, 20), EMR_STRETCHDIBITS},
        {"jpeg in pixels", "\\jpegblip\\picw20\\pich10", imageBytes("JPEG"), QSize(20, 10),
         EMR_STRETCHDIBITS},
        {"scaled png", "\\pngblip\\picw20\\pich10\\picscalex200\\picscaley50", imageBytes("PNG"),
         QSize(40, 5), EMR_STRETCHDIBITS},
        {"enhanced metafile", "\\emfblip\\picwgoal450\\pichgoal300", emf, QSize(30, 20),
         EMR_RECTANGLE},
        {"device-independent bitmap", "\\dibitmap0\\picw20\\pich10", imageBytes("BMP").mid(14),
         QSize(20, 10), EMR_STRETCHDIBITS},
        {"windows metafile", "\\wmetafile8\\picwgoal450\\pichgoal300",
         emfToWmf(emf, 30, 20).mid(22), QSize(30, 20), EMR_RECTANGLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Left {\\pict" + c.control +
                               "\r\n" + hexLines(c.data) + "} Right}";
        QTextDocument document;
        read(document, rtf);
        const PageContent page = drawRichPage(document, QRect(10, 10, 400, 200));
        ASSERT_EQ(page.words(), QStringLiteral("Left Right"));
        const PageText& left = page.texts[0];
        const PageText& right = page.texts[1];
        const int baseline = left.pos.y() + FontMetrics::of(left.font).ascent();
        if (c.record == EMR_STRETCHDIBITS) {
            ASSERT_EQ(page.pictures.size(), 1u);
            const QRect dest = page.pictures[0].dest;
            EXPECT_EQ(dest.size(), c.size);
            EXPECT_GT(dest.left(), left.right());
            EXPECT_LE(dest.right(), right.pos.x());
            EXPECT_EQ(dest.bottom() + 1, baseline);
        } else {
            // A recorded picture is played into the page, mapped onto its place.
            EXPECT_NE(std::find(page.types.begin(), page.types.end(), c.record), page.types.end());
            EXPECT_NE(std::find(page.types.begin(), page.types.end(),
                                std::uint32_t(EMR_MODIFYWORLDTRANSFORM)),
                      page.types.end());
            EXPECT_GE(right.pos.x() - left.right(), c.size.width());
        }
        // The line is as tall as the picture where the picture is taller than the text.
        EXPECT_GE(MeasureRichText(document, 400), std::max(c.size.height(), 16));
    }
}

TEST(RichTextDraw, APictureThatCannotBeReadIsLeftOut) {
    const char* inputs[] = {
        R"({\rtf1 A{\pict\pngblip 00112233445566}B})",
        R"({\rtf1 A{\pict\emfblip 0100000010}B})",
        R"({\rtf1 A{\pict\pngblip}B})",
        R"({\rtf1 A{\pict\dibitmap0 424d}B})",
        R"({\rtf1 A{\pict\dibitmap0 28000000140000000a00000001001800)"
        R"(000000000000000000000000000000000000000000000000}B})",
        R"({\rtf1 A{\*\shppict{\pict\pngblip 89504e47}}{\nonshppict{\pict\wmetafile8 0100}}B})",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        QTextDocument document;
        read(document, input);
        EXPECT_EQ(plainText(document), QStringLiteral("AB"));
        const PageContent page = drawRichPage(document, QRect(0, 0, 300, 100));
        EXPECT_EQ(page.words(), QStringLiteral("AB"));
        EXPECT_TRUE(page.pictures.empty());
    }
}

TEST(RichTextDraw, HostileInputNeverCrashesAndDrawsOnlyInsideTheRectangle) {
    const QByteArray base =
        R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}{\f1\fcharset204 Times;}})"
        R"({\colortbl;\red10\green20\blue30;}\uc1\pard\qc\li200\fi-100 T\'e9xt \u1044? {\b\i bold})"
        R"(\cf1\highlight1 col\tab x\line y\par{\pict\pngblip\picw1\pich1 89504e470d0a1a0a}\qj)"
        R"( {\field{\*\fldinst x}{\fldrslt r}}\trowd\cellx100 c\cell\row\sb100\sa50\sl-300 end})";
    const QByteArray specials[] = {
        "{\\rtf1\\fs999999999 big}",
        "{\\rtf1\\bin999999999",
        "{\\rtf1{\\pict\\pngblip 0",
        "{\\rtf1\\u99999999999 x}",
        "{\\rtf1\\'",
        "{\\rtf1\\'zz}",
        "{\\rtf1\\li-99999999\\ri99999999\\fi99999999 squeezed}",
        "{\\rtf1\\" + QByteArray(5000, 'a') + " x}",
        "{\\rtf1\\uc99999\\u65 abc}",
        "{\\rtf1}}}}}} after the end",
        "{\\rtf1\\picscalex0{\\pict\\pngblip\\picscalex0\\picwgoal-5 00}}",
        "{\\rtf1 " + QByteArray(20000, 'W') + "}",
    };
    std::vector<QByteArray> inputs(std::begin(specials), std::end(specials));
    QRandomGenerator random(20261213);
    for (int i = 0; i < 300; ++i) {
        QByteArray mutated = base;
        const int changes = 1 + int(random.bounded(8));
        for (int k = 0; k < changes; ++k)
            mutated[int(random.bounded(int(mutated.size())))] = char(random.bounded(256));
        if (i % 3 == 0)
            mutated.truncate(int(random.bounded(int(mutated.size()))));
        inputs.push_back(mutated);
    }
    const QRect rect(40, 40, 200, 150);
    for (const QByteArray& input : inputs) {
        QTextDocument document;
        const bool ok = ReadRichText(input, document);
        if (!ok) {
            EXPECT_TRUE(document.isEmpty());
        }
        int reached = 0;
        const PageContent page = drawRichPage(document, rect, 0, &reached);
        EXPECT_LE(reached, MeasureRichText(document, rect.width()));
        if (!ok) {
            EXPECT_TRUE(page.texts.empty() && page.pictures.empty());
        }
        for (const PageText& t : page.texts)
            EXPECT_TRUE(t.pos.y() >= rect.top() && t.pos.y() < rect.bottom())
                << input.left(60).toStdString();
    }
}
