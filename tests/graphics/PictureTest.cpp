#include "platform/graphics/Metafile.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace kw;

namespace {

QByteArray imageBytes(const char* format) {
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(qRgb(200, 10, 10));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return buffer.data();
}

} // namespace

TEST(Picture, FindsTheKindFromTheContent) {
    for (const char* format : {"png", "bmp", "jpg", "ico"}) {
        TPicture picture;
        picture.LoadFromData(imageBytes(format));
        auto* bitmap = qobject_cast<TBitmap*>(picture.Graphic());
        ASSERT_NE(bitmap, nullptr) << format;
        EXPECT_EQ(picture.Width(), 16) << format;
        EXPECT_EQ(picture.Height(), 12) << format;
        EXPECT_GT(qRed(bitmap->Image().pixel(8, 6)), 150) << format;
    }

    TMetafile mf;
    mf.SetWidth(30);
    mf.SetHeight(20);
    {
        TMetafileCanvas canvas(&mf, nullptr);
        canvas.TextOut(1, 1, QStringLiteral("x"));
    }
    TPicture emf;
    emf.LoadFromData(mf.Data());
    ASSERT_NE(emf.Metafile(), nullptr);
    EXPECT_TRUE(emf.Metafile()->Enhanced());
    EXPECT_EQ(emf.Width(), 30);

    TPicture wmf;
    wmf.LoadFromData(mf.ToWmf());
    ASSERT_NE(wmf.Metafile(), nullptr);
    EXPECT_FALSE(wmf.Metafile()->Enhanced());
    EXPECT_EQ(wmf.Height(), 20);

    TPicture bad;
    EXPECT_THROW(bad.LoadFromData(QByteArray("no picture here")), EInvalidGraphic);
    EXPECT_TRUE(bad.Empty());
}

TEST(Picture, BitmapCanvasDrawsIntoThePixels) {
    TBitmap bitmap(40, 30);
    bitmap.Canvas()->Brush()->SetColor(clBlue);
    bitmap.Canvas()->FillRect(QRect(10, 10, 10, 10));
    EXPECT_EQ(bitmap.Image().pixel(15, 15), qRgb(0, 0, 255));
    EXPECT_EQ(bitmap.Image().pixel(5, 5), qRgb(255, 255, 255));
    // Drawing goes on after the pixels were read.
    bitmap.Canvas()->Brush()->SetColor(clLime);
    bitmap.Canvas()->FillRect(QRect(0, 0, 5, 5));
    EXPECT_EQ(bitmap.Image().pixel(2, 2), qRgb(0, 255, 0));
    EXPECT_EQ(bitmap.Image().pixel(15, 15), qRgb(0, 0, 255));

    // CopyRect from the bitmap's canvas into another canvas with the copy mode.
    TBitmap target(40, 30);
    target.Canvas()->CopyRect(QRect(0, 0, 20, 20), bitmap.Canvas(), QRect(5, 5, 20, 20));
    EXPECT_EQ(target.Image().pixel(12, 12), qRgb(0, 0, 255));
}
