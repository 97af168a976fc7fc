#include "SamplePage.h"

#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/Metafile.h"

#include <gtest/gtest.h>

using namespace kw;

namespace {

QImage white(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Pixels whose channels differ by more than a small amount.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 ||
                std::abs(qBlue(p) - qBlue(q)) > 40)
                ++count;
        }
    return count;
}

int inkPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

} // namespace

TEST(Playback, RecordedPageLooksLikeTheDirectDrawing) {
    const QSize size(600, 500);
    QImage direct = white(size);
    {
        QPainter painter(&direct);
        TPainterCanvas canvas(&painter);
        kw::test::drawSamplePage(canvas);
    }
    TMetafile mf;
    mf.SetWidth(size.width());
    mf.SetHeight(size.height());
    {
        TMetafileCanvas canvas(&mf, nullptr);
        kw::test::drawSamplePage(canvas);
    }
    QImage played = white(size);
    {
        QPainter painter(&played);
        QString error;
        ASSERT_TRUE(EmfPlayer::Play(mf.Data(), &painter, QRectF(0, 0, 600, 500), &error))
            << error.toStdString();
    }
    ASSERT_GT(inkPixels(direct), 20000);
    const int diff = differingPixels(direct, played);
    EXPECT_LT(diff, size.width() * size.height() / 500) << diff << " pixels differ";
}

TEST(Playback, ScalesBothAxesIndependently) {
    TMetafile mf;
    mf.SetWidth(100);
    mf.SetHeight(100);
    {
        TMetafileCanvas canvas(&mf, nullptr);
        canvas.Brush()->SetColor(clRed);
        canvas.FillRect(QRect(0, 0, 50, 50));
        canvas.Brush()->SetColor(clBlue);
        canvas.FillRect(QRect(50, 50, 50, 50));
    }
    QImage image = white(QSize(400, 200));
    {
        QPainter painter(&image);
        ASSERT_TRUE(EmfPlayer::Play(mf.Data(), &painter, QRectF(0, 0, 400, 200)));
    }
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(190, 90), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(210, 110), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(390, 190), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(300, 50), qRgb(255, 255, 255));
    // The image of a picture at another size.
    const QImage small = mf.ToImage(QSize(50, 50));
    EXPECT_EQ(small.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(small.pixel(45, 45), qRgb(0, 0, 255));
}

TEST(Playback, PictureDrawnIntoAnotherPictureKeepsItsRecords) {
    TMetafile inner;
    inner.SetWidth(100);
    inner.SetHeight(100);
    {
        TMetafileCanvas canvas(&inner, nullptr);
        canvas.Brush()->SetColor(clGreen);
        canvas.FillRect(QRect(0, 0, 100, 100));
        canvas.TextOut(10, 10, QStringLiteral("inner text"));
    }
    TMetafile outer;
    outer.SetWidth(400);
    outer.SetHeight(400);
    {
        TMetafileCanvas canvas(&outer, nullptr);
        canvas.StretchDraw(QRect(200, 200, 200, 200), &inner);
        canvas.TextOut(0, 0, QStringLiteral("after"));
    }
    QStringList texts;
    EnumEnhMetaFile(outer.Data(), [&](EmfHandleTable&, const EmfRecord& r) {
        EmfText t;
        if (readText(r, &t))
            texts << t.Text;
        return true;
    });
    EXPECT_EQ(texts, QStringList({QStringLiteral("inner text"), QStringLiteral("after")}));
    const QImage image = outer.ToImage(QSize(400, 400));
    EXPECT_EQ(image.pixel(390, 390), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(210, 390), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(190, 190), qRgb(255, 255, 255));
}

TEST(Playback, RotatedTextTurnsAroundItsReferencePoint) {
    TMetafile mf;
    mf.SetWidth(200);
    mf.SetHeight(200);
    {
        TMetafileCanvas canvas(&mf, nullptr);
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetHeight(-30);
        canvas.Font()->SetOrientation(900); // up the page
        canvas.Brush()->SetStyle(bsClear);
        canvas.TextOut(100, 190, QStringLiteral("MMMMM"));
    }
    const QImage image = mf.ToImage(QSize(200, 200));
    // Ink above the reference point, none to its right.
    int above = 0, right = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            if (x >= 95 && x <= 140 && y < 190)
                ++above;
            if (x > 150)
                ++right;
        }
    EXPECT_GT(above, 300);
    EXPECT_EQ(right, 0);
}

// Playing a whole picture draws plain texts and solid lines in runs; the record-by-record
// player draws each at once. Runs must keep the order of the records: a box filled over a
// text hides it, a text after a line lies over it, and a change of font, colour or pen
// starts a new run.
TEST(Playback, RunsOfTextsAndLinesDrawLikeRecordByRecord) {
    const QSize size(400, 300);
    TMetafile mf;
    mf.SetWidth(size.width());
    mf.SetHeight(size.height());
    {
        TMetafileCanvas canvas(&mf, nullptr);
        canvas.Brush()->SetStyle(bsClear);
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetSize(14);
        for (int row = 0; row < 6; ++row) {
            const int y = 10 + row * 40;
            canvas.Font()->SetColor(row % 2 ? clBlue : clBlack);
            canvas.Font()->SetStyle(row == 3 ? TFontStyles{fsBold} : TFontStyles{});
            canvas.TextOut(10, y, QStringLiteral("Row %1 Quay").arg(row));
            canvas.TextOut(150, y, QStringLiteral("Übersee Квадрат"));
            canvas.Pen()->SetColor(row % 3 ? clRed : clGreen);
            canvas.Pen()->SetStyle(row == 4 ? psDash : psSolid);
            canvas.MoveTo(5, y + 8);
            canvas.LineTo(390, y + 8); // through the texts just drawn
            canvas.MoveTo(140, y);
            canvas.LineTo(140, y + 30);
            canvas.TextOut(300, y, QStringLiteral("over"));
            if (row == 2) {
                canvas.Brush()->SetStyle(bsSolid);
                canvas.Brush()->SetColor(clYellow);
                canvas.FillRect(QRect(0, y, 120, 20)); // hides half of this row's texts
                canvas.Brush()->SetStyle(bsClear);
            }
        }
    }
    // At the picture's own size and at the fractional scales of a preview's zoom.
    for (const double scale : {1.0, 0.93, 1.37}) {
        const QSizeF target = QSizeF(size) * scale;
        QImage whole = white(target.toSize());
        {
            QPainter painter(&whole);
            ASSERT_TRUE(EmfPlayer::Play(mf.Data(), &painter, QRectF(QPointF(0, 0), target)));
        }
        QImage single = white(target.toSize());
        {
            QPainter painter(&single);
            EmfRecordReader reader(mf.Data());
            ASSERT_TRUE(reader.IsValid());
            EmfPlayer player(&painter, reader.Header(), QRectF(QPointF(0, 0), target));
            EmfRecord record;
            while (reader.Next(&record))
                player.PlayRecord(record);
        }
        ASSERT_GT(inkPixels(whole), 4000) << scale;
        EXPECT_EQ(whole, single) << scale << ": " << differingPixels(whole, single);
        // The filled box lies over the start of the third row's text.
        EXPECT_EQ(whole.pixel(int(60 * scale), int(95 * scale)), qRgb(255, 255, 0)) << scale;
    }
}

// Underlined and struck-out text drawn as a glyph run at any scale: the lines lie under and
// through the text, from its first to its last character, not at the left edge.
TEST(Playback, UnderlineAndStrikeOutFollowTheirText) {
    for (double scale : {1.0, 2.5}) {
        SCOPED_TRACE(scale);
        TMetafile mf;
        mf.SetWidth(400);
        mf.SetHeight(100);
        {
            TMetafileCanvas canvas(&mf, nullptr);
            canvas.Font()->SetName(QStringLiteral("Arial"));
            canvas.Font()->SetSize(12);
            canvas.Font()->SetStyle(TFontStyles(fsUnderline) | fsStrikeOut);
            canvas.Brush()->SetStyle(bsClear);
            canvas.TextOut(200, 40, QStringLiteral("Underlined"));
        }
        const QSize size(int(400 * scale), int(100 * scale));
        QImage image = white(size);
        {
            QPainter painter(&image);
            ASSERT_TRUE(EmfPlayer::Play(mf.Data(), &painter, QRectF(QPointF(0, 0), size)));
        }
        // Nothing left of the text; a row inside the text's height where ink runs without a
        // break over most of the text's width (a line, not letters).
        int leftInk = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < int(190 * scale); ++x)
                leftInk += image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(leftInk, 0);
        int lines = 0;
        for (int y = int(40 * scale); y < int(70 * scale); ++y) {
            int run = 0, longest = 0;
            for (int x = int(200 * scale); x < image.width(); ++x) {
                run = qGray(image.pixel(x, y)) < 160 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            lines += longest > int(50 * scale);
        }
        EXPECT_GE(lines, 2); // the underline and the strike-out
    }
}
