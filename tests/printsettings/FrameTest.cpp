/*
 * Tests how a frame draws by recording each Draw into a metafile and reading the EMF records back.
 * The draw helper collects bitmap copies, line segments, rectangles and the last pen created, and
 * checks how Draw leaves the canvas brush and pen. The tests cover sides, background fill, the
 * tile, frame, centre, stretch and corner placements of a picture, and Assign for frames and
 * document properties.
 */
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"
#include "print/KwFrame.h"

#include <gtest/gtest.h>

using namespace kw;

namespace {

struct Drawn {
    std::vector<EmfRecord> records;
    QByteArray data;
    std::vector<QRect> copies;     // destinations of bitmap copies
    std::vector<QSize> sources;    // sizes of the copied pixels
    std::vector<QLine> lines;      // MoveTo/LineTo pairs
    std::vector<QRect> rectangles; // as recorded: left, top, right, bottom
    LogPen lastPen;
    // Counts records of one EMR type, for kinds the helper does not decode.
    int count(std::uint32_t type) const {
        return int(std::count_if(records.begin(), records.end(),
                                 [&](const EmfRecord& r) { return r.Type == type; }));
    }
};

// brushBefore is set on the canvas first, so the check after Draw can see whether the frame put
// the brush colour back.
Drawn draw(const TKwRFrame& frame, const QRect& rect, TColor brushBefore = clAqua) {
    Drawn d;
    TMetafile mf;
    mf.SetWidth(300);
    mf.SetHeight(300);
    {
        TMetafileCanvas canvas(&mf, nullptr);
        canvas.Brush()->SetColor(brushBefore);
        frame.Draw(&canvas, rect);
        // After Draw the brush colour is back to brushBefore but its style is clear, and the pen
        // is left as the frame's pen.
        EXPECT_EQ(canvas.Brush()->Color(), brushBefore);
        EXPECT_EQ(canvas.Brush()->Style(), bsClear);
        EXPECT_EQ(canvas.Pen()->Width(), frame.Width());
        EXPECT_EQ(canvas.Pen()->Style(), frame.Style());
        EXPECT_EQ(canvas.Pen()->Color(), frame.Color());
    }
    // The data is read only after the canvas block has ended.
    d.data = mf.Data();
    EmfRecordReader reader(d.data);
    d.records = reader.Records();
    QPoint position;
    for (const EmfRecord& r : d.records) {
        switch (r.Type) {
        case EMR_STRETCHDIBITS:
            // The offsets follow the EMR_STRETCHDIBITS layout. Destination x and y are at 24 and
            // 28 and destination size at 72 and 76, source size is at 40 and 44, and the raster
            // operation at 68 must be a plain copy.
            d.copies.emplace_back(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
            EXPECT_EQ(r.u32(68), SRCCOPY);
            d.sources.emplace_back(r.i32(40), r.i32(44));
            break;
        case EMR_MOVETOEX:
            // A MoveTo only sets the current point. Each LineTo makes a segment from that point
            // and moves it on, so chained LineTos give connected lines.
            position = r.point(8);
            break;
        case EMR_LINETO:
            d.lines.emplace_back(position, r.point(8));
            position = r.point(8);
            break;
        case EMR_RECTANGLE:
            d.rectangles.emplace_back(QPoint(r.i32(8), r.i32(12)), QPoint(r.i32(16), r.i32(20)));
            break;
        case EMR_CREATEPEN:
            // Only the last pen created is kept, which is enough when a test draws with one pen.
            d.lastPen = readLogPen(r);
            break;
        default:
            break;
        }
    }
    return d;
}

// A solid blue picture, so that only positions and sizes matter.
QImage tilePicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

} // namespace

// The defaults have no sides, a white background and no picture. With those, even a wide red pen
// records no lines, fills, copies or text.
TEST(Frame, DefaultsAndPlainFrameDrawsNothingVisible) {
    TKwRFrame frame;
    EXPECT_EQ(frame.Color(), clBlack);
    EXPECT_EQ(frame.Style(), psSolid);
    EXPECT_EQ(frame.Width(), 1);
    EXPECT_EQ(frame.FrameType(), TKwFrameType());
    EXPECT_EQ(frame.BackColor(), clWhite);
    EXPECT_EQ(frame.PicType(), btNone);
    frame.SetWidth(3);
    frame.SetColor(clRed);
    const Drawn d = draw(frame, QRect(10, 10, 100, 50));
    EXPECT_TRUE(d.lines.empty());
    EXPECT_TRUE(d.rectangles.empty());
    EXPECT_TRUE(d.copies.empty());
    EXPECT_EQ(d.count(EMR_EXTTEXTOUTW), 0);
}

TEST(Frame, SidesAreLinesWithTheFramePen) {
    TKwRFrame frame;
    frame.SetFrameType(TKwFrameType(ftTop) | ftLeft);
    frame.SetStyle(psDot);
    frame.SetColor(clGreen);
    const Drawn two = draw(frame, QRect(10, 20, 100, 50));
    ASSERT_EQ(two.lines.size(), 2u);
    // Sides end at left + width and top + height, here 110 and 70, one past QRect's right and
    // bottom. With two sides the order is top, then left.
    EXPECT_EQ(two.lines[0], QLine(10, 20, 110, 20));
    EXPECT_EQ(two.lines[1], QLine(10, 20, 10, 70));
    // The pen holds GDI values: PS_DOT for psDot, and 0x008000 for clGreen in COLORREF order.
    EXPECT_EQ(two.lastPen.style, std::uint32_t(PS_DOT));
    EXPECT_EQ(two.lastPen.color, 0x008000u);

    frame.SetFrameType(TKwFrameType(ftTop) | ftBottom | ftLeft | ftRight);
    const Drawn four = draw(frame, QRect(10, 20, 100, 50));
    ASSERT_EQ(four.lines.size(), 4u);
    // With all four sides the order is top, bottom, left, right.
    EXPECT_EQ(four.lines[1], QLine(10, 70, 110, 70));
    EXPECT_EQ(four.lines[3], QLine(110, 20, 110, 70));
}

TEST(Frame, BackgroundFillsTheRectangle) {
    TKwRFrame frame;
    frame.SetBackColor(clYellow);
    const Drawn d = draw(frame, QRect(10, 20, 100, 50));
    // A fill without outline covers the rectangle: one more to the right and bottom.
    ASSERT_EQ(d.rectangles.size(), 1u);
    EXPECT_EQ(d.rectangles[0], QRect(QPoint(10, 20), QPoint(111, 71)));
    const QImage image = [&] {
        TMetafile mf;
        mf.SetData(d.data);
        return mf.ToImage(QSize(300, 300));
    }();
    EXPECT_EQ(image.pixel(10, 20), qRgb(255, 255, 0));
    // The pixels bound the fill: (109, 69) is still yellow and (110, 70) is white, so exactly the
    // 100 by 50 rectangle is filled.
    EXPECT_EQ(image.pixel(109, 69), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(110, 70), qRgb(255, 255, 255));
}

TEST(Frame, TilesRoundHalvesToEvenAndAreClipped) {
    TKwRFrame frame;
    frame.Picture()->Bitmap()->SetImage(tilePicture(30, 20));
    frame.SetPicType(btTile);
    const Drawn d = draw(frame, QRect(10, 10, 100, 50));
    // round(100 / 30) = 3 and round(50 / 20) = round(2.5) = 2: columns 0..3, rows 0..2.
    ASSERT_EQ(d.copies.size(), 12u);
    std::vector<QRect> expected;
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 2; ++j)
            expected.push_back(QRect(10 + i * 30, 10 + j * 20, i == 3 ? 10 : 30, j == 2 ? 10 : 20));
    EXPECT_EQ(d.copies, expected);
    // Unscaled: the top-left part of the picture of the clipped size.
    for (std::size_t k = 0; k < d.copies.size(); ++k)
        EXPECT_EQ(d.sources[k], d.copies[k].size());
}

// With a 20 by 20 picture the border band is one tile thick, so nothing may be copied into the 60
// by 60 middle.
TEST(Frame, TileAsFrameLeavesTheInteriorFree) {
    TKwRFrame frame;
    frame.Picture()->Bitmap()->SetImage(tilePicture(20, 20));
    frame.SetPicType(btTileAsFrame);
    const Drawn d = draw(frame, QRect(0, 0, 100, 100));
    const QRect interior(20, 20, 60, 60);
    for (const QRect& r : d.copies)
        EXPECT_FALSE(r.intersects(interior)) << r.x() << "," << r.y();
    // Top and bottom rows: i = 0..5 (the sixth clipped away), sides j = 1..5.
    EXPECT_EQ(d.copies.size(), 5u * 2 + 4u * 2);
}

TEST(Frame, PicturePlacements) {
    TKwRFrame frame;
    frame.Picture()->Bitmap()->SetImage(tilePicture(30, 20));
    const QRect rect(10, 10, 100, 50);
    frame.SetPicType(btCenter);
    // Centred: 10 + (100 − 30) / 2 = 45 and 10 + (50 − 20) / 2 = 25.
    EXPECT_EQ(draw(frame, rect).copies, std::vector<QRect>{QRect(45, 25, 30, 20)});
    frame.SetPicType(btStretch);
    EXPECT_EQ(draw(frame, rect).copies, std::vector<QRect>{rect});
    frame.SetPicType(btCorners);
    // Corners sit flush with the edges: 110 − 30 = 80 and 60 − 20 = 40.
    EXPECT_EQ(draw(frame, rect).copies,
              (std::vector<QRect>{QRect(10, 10, 30, 20), QRect(80, 10, 30, 20),
                                  QRect(10, 40, 30, 20), QRect(80, 40, 30, 20)}));
    // No picture: nothing drawn whatever the placement.
    TKwRFrame empty;
    empty.SetPicType(btTile);
    EXPECT_TRUE(draw(empty, rect).copies.empty());
}

// Assign must fire OnChange, copy each value and give b its own picture graphic. Afterwards a
// single setter fires OnChange exactly once.
TEST(Frame, AssignCopiesAllSevenAndAnnouncesChanges) {
    TKwRFrame a, b;
    int changes = 0;
    b.OnChange = [&] { ++changes; };
    a.SetColor(clRed);
    a.SetStyle(psDash);
    a.SetWidth(4);
    a.SetFrameType(TKwFrameType(ftBottom) | ftRight);
    a.SetBackColor(clSilver);
    a.Picture()->Bitmap()->SetImage(tilePicture(7, 9));
    a.SetPicType(btCorners);
    b.Assign(&a);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(b.Color(), clRed);
    EXPECT_EQ(b.Style(), psDash);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_TRUE(b.Bottom() && b.Right() && !b.Top() && !b.Left());
    EXPECT_EQ(b.BackColor(), clSilver);
    EXPECT_EQ(b.PicType(), btCorners);
    ASSERT_NE(b.Picture()->Graphic(), a.Picture()->Graphic());
    EXPECT_EQ(b.Picture()->Width(), 7);
    changes = 0;
    b.SetWidth(2);
    EXPECT_EQ(changes, 1);
}

TEST(DocumentProperties, AssignCopiesAllFive) {
    TKwProperty a, b;
    a.SetAuthor(QStringLiteral("Ann"));
    a.SetTitle(QStringLiteral("Sales"));
    a.SetSubject(QStringLiteral("Q3"));
    a.SetKeywords(QStringLiteral("money"));
    a.Comments()->Add(QStringLiteral("first"));
    a.Comments()->Add(QStringLiteral("second"));
    b.Assign(&a);
    EXPECT_EQ(b.Author(), QStringLiteral("Ann"));
    EXPECT_EQ(b.Title(), QStringLiteral("Sales"));
    EXPECT_EQ(b.Subject(), QStringLiteral("Q3"));
    EXPECT_EQ(b.Keywords(), QStringLiteral("money"));
    ASSERT_EQ(b.Comments()->Count(), 2);
    EXPECT_EQ((*b.Comments())[1], QStringLiteral("second"));
    a.Comments()->Clear();
    // b keeps both entries after a's list is cleared, so Assign copies the strings rather than
    // sharing the list.
    EXPECT_EQ(b.Comments()->Count(), 2);
}
