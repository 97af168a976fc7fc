// Page pictures played into images: hostile pictures and page sizes from damaged files
// are drawn as far as they make sense, never with an overflow (the tests run under UBSan).
#include "print/PageImage.h"

#include "print/PrintKw.h"

#include "platform/core/Exceptions.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/EmfRecordReader.h"

#include "PrintTestSupport.h"
#include "TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <climits>

namespace kw {
namespace {

// An enhanced metafile of a 100 x 100 frame holding the given records (each a list of
// 32-bit values after its type and size) between its header and end records.
QByteArray
pictureOf(const std::vector<std::pair<std::uint32_t, std::vector<std::int32_t>>>& records) {
    test::ByteBuilder body;
    for (const auto& [type, values] : records) {
        body.i32(std::int32_t(type)).i32(std::int32_t(8 + 4 * values.size()));
        for (std::int32_t v : values)
            body.i32(v);
    }
    body.i32(EMR_EOF).i32(20).i32(0).i32(16).i32(20);
    test::ByteBuilder b;
    b.i32(EMR_HEADER).i32(88);
    b.i32(0).i32(0).i32(99).i32(99);     // bounds
    b.i32(0).i32(0).i32(2645).i32(2645); // frame, 0.01 mm
    b.i32(0x464D4520).i32(0x10000).i32(88 + int(body.bytes.size()));
    b.i32(int(records.size()) + 2).i32(4).i32(0).i32(0).i32(0); // records, handles
    b.i32(1024).i32(768).i32(270).i32(203);
    return b.bytes + body.bytes;
}

constexpr std::int32_t Min = INT_MIN;
constexpr std::int32_t Max = INT_MAX;

TEST(PageImage, HostileCoordinatesAreDrawnWithoutOverflow) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::vector<std::int32_t> values;
    } cases[] = {
        {"rectangle over the whole range", EMR_RECTANGLE, {Min, Min, Max, Max}},
        {"ellipse turned inside out", EMR_ELLIPSE, {Max, Max, Min, Min}},
        {"round rectangle with huge corners", EMR_ROUNDRECT, {Min, 0, Max, 10, Max, Min}},
        {"arc", EMR_ARC, {Min, Min, Max, Max, Max, 0, Min, 0}},
        {"clip rectangle", EMR_INTERSECTCLIPRECT, {Max, Max, Min, Min}},
        {"excluded clip rectangle", EMR_EXCLUDECLIPRECT, {Min, Max, Max, Min}},
        {"line to the far corner", EMR_LINETO, {Max, Max}},
        {"move to the other corner", EMR_MOVETOEX, {Min, Min}},
        {"window extent", EMR_SETWINDOWEXTEX, {Max, Min}},
        {"window extent scaled up", EMR_SCALEWINDOWEXTEX, {Max, 1, Min, -1}},
        {"viewport extent scaled up", EMR_SCALEVIEWPORTEXTEX, {Max, 1, Max, 1}},
        {"restore the lowest state", EMR_RESTOREDC, {Min}},
        {"polyline", EMR_POLYLINE, {Min, Min, Max, Max, 2, Min, Max, Max, Min}},
        {"clip region",
         EMR_EXTSELECTCLIPRGN,
         {48, 1, 32, 1, 1, 16, 0, 0, 0, 0, Min, Max, Max, Min}},
        {"bit block of a pattern", EMR_BITBLT, {0, 0, 0, 0, Min, Min, Max, Max, 0x00F00021, 0, 0,
                                                0, 0, 0, 0, 0,   0,   0,   0,   0,          0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Behind a rectangle of the page, which must still be drawn.
        const QByteArray emf = pictureOf({{EMR_SAVEDC, {}},
                                          {EMR_SETWINDOWEXTEX, {100, 100}},
                                          {c.type, c.values},
                                          {c.type, c.values},
                                          {EMR_RESTOREDC, {-1}},
                                          {EMR_RECTANGLE, {10, 10, 50, 50}}});
        const QImage image = RenderEmfImage(emf, 100, 100);
        ASSERT_EQ(image.size(), QSize(100, 100));
        // The left edge of the rectangle after it, near x = 10.
        int dark = 0;
        for (int x = 7; x <= 13; ++x)
            dark += qGray(image.pixel(x, 30)) < 128;
        EXPECT_GT(dark, 0) << "the rectangle after it";
    }
}

TEST(PageImage, TextUnderAnExtremeScaleIsDrawnWithoutCrashing) {
    // A font of 16 pixels ("Arial" in UTF-16), then the glyphs 43 and 44 by index.
    std::vector<std::int32_t> font = {1, -16, 0,          0,          0,         400,
                                      0, 0,   0x00720041, 0x00610069, 0x0000006C};
    font.resize(1 + 7 + 16);
    // The text record: bounds, graphics mode and scales; reference point, two characters
    // at offset 76, options; clipping rectangle, advances at offset 80; glyphs, advances.
    const std::vector<std::int32_t> text = {
        0, 0, 0, 0, 1, 0, 0, 10, 10, 2, 76, ETO_GLYPH_INDEX, 0, 0, 0, 0, 80, 0x002C002B, 9, 9};
    const QByteArray emf = pictureOf(
        {{EMR_EXTCREATEFONTINDIRECTW, font}, {EMR_SELECTOBJECT, {1}}, {EMR_EXTTEXTOUTW, text}});
    // Damaged pictures whose glyphs the font engine cannot rasterise at the scale of their
    // target: by index, and as text in a font of its own.
    const struct {
        const char* file;
        QRectF target;
    } damaged[] = {
        {"glyphs-at-extreme-scale.emf", QRectF(-3, 5, 113.4, 357914315.7)},
        {"text-at-extreme-scale.emf", QRectF(-3, 5, 113.4, 1398475.7)},
    };
    QImage image(48, 64, QImage::Format_RGB32);
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.file);
        const QByteArray picture = test::readFile(
            test::sourcePath(QStringLiteral("tests/print/pictures/") + QLatin1String(d.file)));
        ASSERT_FALSE(picture.isEmpty());
        for (const QRectF& target : {QRectF(0, 0, 48, 64), d.target}) {
            image.fill(Qt::white);
            QPainter painter(&image);
            EmfPlayer::Play(picture, &painter, target);
        }
    }
    // The same text by characters in a font turned by the lowest escapement there is.
    std::vector<std::int32_t> turned = font;
    turned[3] = Min;
    std::vector<std::int32_t> characters = text;
    characters[11] = 0;
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        EXPECT_TRUE(EmfPlayer::Play(pictureOf({{EMR_EXTCREATEFONTINDIRECTW, turned},
                                               {EMR_SELECTOBJECT, {1}},
                                               {EMR_EXTTEXTOUTW, characters}}),
                                    &painter, QRectF(0, 0, 48, 64)));
    }

    QPainter painter(&image);
    image.fill(Qt::white);
    ASSERT_TRUE(EmfPlayer::Play(emf, &painter, QRectF(0, 0, 48, 64)));
    painter.end();
    int dark = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 48; ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0) << "the glyphs are drawn";
}

TEST(PageImage, PagesOfADamagedFileAreRendered) {
    // A page whose text is in a font stretched 27 times its width.
    TKwPrintBaseComponent report;
    try {
        report.LoadFromFile(
            test::sourcePath(QStringLiteral("tests/print/pictures/stretched-text.pgx")));
    } catch (const Exception&) {
        // Damaged after its first page: what was read is rendered.
    }
    ASSERT_GT(report.Pages().Count(), 0);
    for (const auto& page : report.Pages())
        for (const int zoom : {1, 50, 100})
            EXPECT_FALSE(RenderPageImage(*page, zoom).isNull());
}

TEST(PageImage, SizeOfAnyPageAtAnyZoom) {
    struct Case {
        int width, height, zoom;
        QSize size;
    } cases[] = {
        {794, 1123, 100, {794, 1123}},
        {794, 1123, 50, {397, 561}},
        {0, -5, 100, {1, 1}},
        // Beyond what a multiplication in 32 bits holds, and beyond a raster image.
        {Max, Max, 200, {32767, 32767}},
        {Max, 10, 100, {32767, 10}},
        {30000, Min, 1, {300, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.zoom);
        EXPECT_EQ(PageImageSize(c.width, c.height, c.zoom), c.size);
    }
    EXPECT_EQ(RenderEmfImage(pictureOf({}), 30000, Min, 1).size(), QSize(300, 1));
}

} // namespace
} // namespace kw
