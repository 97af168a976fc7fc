/*
 * Streams a frame holder out and back in. Every frame property and both kinds of picture, a
 * recorded metafile and a bitmap, must come back equal in a second holder.
 */
#include "FrameHolder.h"

#include "platform/classes/Stream.h"
#include "platform/graphics/Metafile.h"

#include <gtest/gtest.h>

using namespace kw;

TEST(FrameStream, PropertiesAndPictureSurviveTheComponentStream) {
    // Both passes run the same write and read, so the picture data is checked in both of its
    // forms.
    for (const bool recorded : {false, true}) {
        kw::test::FrameHolder source;
        source.SetName(QStringLiteral("Holder"));
        TKwRFrame* f = source.Frame();
        f->SetColor(clBtnFace);
        f->SetStyle(psDashDot);
        f->SetWidth(2);
        f->SetFrameType(TKwFrameType(ftTop) | ftRight);
        f->SetBackColor(clYellow);
        f->SetPicType(btTile);
        if (recorded) {
            TMetafile mf;
            mf.SetWidth(40);
            mf.SetHeight(30);
            {
                // The canvas lives only inside this block, so it is gone before the metafile is
                // handed to the picture.
                TMetafileCanvas canvas(&mf, nullptr);
                canvas.TextOut(1, 1, QStringLiteral("pic"));
            }
            f->Picture()->SetGraphic(&mf);
        } else {
            QImage image(12, 8, QImage::Format_RGB32);
            image.fill(qRgb(10, 200, 30));
            f->Picture()->Bitmap()->SetImage(image);
        }
        const QByteArray bytes = WriteComponentToBytes(&source);
        // The stream names the colour by its identifier and stores the picture under its nested
        // property path.
        EXPECT_TRUE(bytes.contains("clBtnFace"));
        EXPECT_TRUE(bytes.contains("Frame.Picture.Data"));

        kw::test::FrameHolder target;
        ReadComponentFromBytes(bytes, &target);
        const TKwRFrame* g = target.Frame();
        EXPECT_EQ(g->Color(), clBtnFace);
        EXPECT_EQ(g->Style(), psDashDot);
        EXPECT_EQ(g->Width(), 2);
        EXPECT_EQ(g->FrameType(), TKwFrameType(ftTop) | ftRight);
        EXPECT_EQ(g->BackColor(), clYellow);
        EXPECT_EQ(g->PicType(), btTile);
        // A recorded picture must come back byte for byte, a bitmap by its size and pixel colour.
        if (recorded) {
            ASSERT_NE(g->Picture()->Metafile(), nullptr);
            EXPECT_EQ(g->Picture()->Metafile()->Data(), f->Picture()->Metafile()->Data());
        } else {
            ASSERT_NE(qobject_cast<TBitmap*>(g->Picture()->Graphic()), nullptr);
            EXPECT_EQ(g->Picture()->Width(), 12);
            EXPECT_EQ(qobject_cast<TBitmap*>(g->Picture()->Graphic())->Image().pixel(3, 3),
                      qRgb(10, 200, 30));
        }
    }
}
