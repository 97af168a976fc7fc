// A picture read from JPEG data goes into the page picture and the PDF file as that data.
#include "ImageCompare.h"
#include "TestSupport.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/JpegSource.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/WmfWriter.h"
#include "platform/printers/PdfWriter.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace kw;

namespace {

// A 400 x 300 page; pictures are placed at PictureBox, which is twice the JPEG's 120 x 90 size in
// each direction.
constexpr int PageWidth = 400;
constexpr int PageHeight = 300;
const QRect PictureBox(40, 30, 240, 180);

// A made-up photograph: colour bands and a gradient, as JPEG data of the given quality.
QByteArray jpegBytes(int quality = 85, bool grey = false, bool progressive = false) {
    // 120 x 90, the size that the bitmap and PDF checks expect. The first band (x < 40) has red
    // 200, the second low red, and the third blue from 220 - y.
    QImage image(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           x < 40   ? qRgb(200, 40 + y, 30)
                           : x < 80 ? qRgb(30, 160, 60 + y)
                                    : qRgb(x, x, 220 - y));
    // Greying before encoding gives a one-component JPEG, which FrameHeaderGivesSizeAndComponents
    // expects.
    if (grey)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    // A failed write is recorded as a test failure, but the data is still returned.
    EXPECT_TRUE(writer.write(image));
    return data;
}

// A solid image of the same size in PNG form: the picture must not carry its data as JPEG, and
// ReadJpegInfo must reject it.
QByteArray pngBytes() {
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 240));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "png"));
    return data;
}

// The page picture of a canvas drawing.
QByteArray recordPage(const std::function<void(TCanvas&)>& draw) {
    TMetafile picture;
    picture.SetWidth(PageWidth);
    picture.SetHeight(PageHeight);
    {
        // The inner block ends the canvas's life before picture.Data() is read.
        TMetafileCanvas canvas(&picture, nullptr);
        draw(canvas);
    }
    return picture.Data();
}

// A page showing the picture of Data (a JPEG, PNG or other image file) in PictureBox.
QByteArray pageWithPicture(const QByteArray& data) {
    TPicture picture;
    picture.LoadFromData(data);
    // The lambda holds picture by reference, which is safe only because recordPage calls it before
    // returning.
    return recordPage([&picture](TCanvas& c) { c.StretchDraw(PictureBox, picture.Graphic()); });
}

struct Dib {
    // The starting value matches neither expected compression, 0 or 4.
    std::uint32_t compression = 0xFFFFFFFF;
    QByteArray bits;
    QSize size;
};

// The bitmaps of the page's StretchDIBits records.
std::vector<Dib> dibsOf(const QByteArray& emf) {
    std::vector<Dib> dibs;
    EmfRecordReader reader(emf);
    EmfRecord r;
    while (reader.Next(&r)) {
        if (r.Type != EMR_STRETCHDIBITS)
            continue;
        Dib dib;
        // Offsets in the EMR_STRETCHDIBITS record of its bitmap header and of the bitmap bits, and
        // the size of the bits.
        const std::uint32_t offBmi = r.u32(48), offBits = r.u32(56), cbBits = r.u32(60);
        // biCompression lies 16 bytes into the bitmap info header, and width and height at 4 and
        // 8.
        dib.compression = r.u32(offBmi + 16);
        dib.size = QSize(r.i32(offBmi + 4), r.i32(offBmi + 8));
        // The bits are copied only when that range lies within the record; otherwise bits stays
        // empty.
        if (r.has(offBits, cbBits))
            dib.bits = QByteArray(reinterpret_cast<const char*>(r.Data + offBits), int(cbBits));
        dibs.push_back(dib);
    }
    return dibs;
}

QImage play(const QByteArray& emf, QSize size = QSize(PageWidth, PageHeight)) {
    QImage image(size, QImage::Format_RGB32);
    // A white start, so areas the page leaves untouched compare equal between two plays.
    image.fill(Qt::white);
    QPainter painter(&image);
    EmfPlayer::Play(emf, &painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// The largest difference of a colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

using kw::test::unmatchedPixels;

QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QByteArray output;
    const int code = kw::test::runProgram(program, arguments, &output);
    if (exitCode)
        *exitCode = code;
    return QString::fromUtf8(output);
}

// The PDF file of the pages.
QString writePdf(const QTemporaryDir& dir, const QList<QByteArray>& pages) {
    const QString file = dir.filePath(QStringLiteral("pictures.pdf"));
    TPdfWriter writer(file, {});
    for (const QByteArray& page : pages)
        writer.AddPicture(page, PageWidth, PageHeight);
    writer.Finish();
    return file;
}

// A copy of the page with the JPEG data of its first BI_JPEG bitmap replaced by Bits.
QByteArray withJpegBits(const QByteArray& emf, const QByteArray& bits) {
    QByteArray out = emf;
    EmfRecordReader reader(emf);
    EmfRecord r;
    while (reader.Next(&r)) {
        // Only a bitmap whose header gives compression 4 (BI_JPEG) is changed.
        if (r.Type != EMR_STRETCHDIBITS || r.u32(r.u32(48) + 16) != 4)
            continue;
        // The record's data points into emf, so this is the record's byte offset in the copy too.
        const qsizetype at = reinterpret_cast<const char*>(r.Data) - emf.constData();
        const std::uint32_t offBits = r.u32(56), cbBits = r.u32(60);
        // Pads with zero bytes or cuts to exactly cbBits. For example, 20 bytes become those 20
        // followed by cbBits - 20 zeros, and an empty array becomes cbBits zeros.
        const QByteArray fill = bits.leftJustified(cbBits, '\0', true);
        // Replacing equal lengths keeps every record size and offset in the page valid.
        out.replace(at + offBits, cbBits, fill);
        return out;
    }
    // With no JPEG bitmap the failure is recorded and the page is returned unchanged.
    ADD_FAILURE() << "no JPEG bitmap on the page";
    return out;
}

} // namespace

TEST(JpegPicture, PageKeepsTheJpegDataOfAnUnchangedPicture) {
    const QByteArray jpeg = jpegBytes();
    const QByteArray grey = jpegBytes(70, true);
    const QByteArray progressive = jpegBytes(80, false, true);
    // Guards the progressive case: if the writer ignored the setting, it would repeat the colour
    // case.
    ASSERT_NE(progressive, jpegBytes(80));
    struct Case {
        const char* name;
        std::function<QByteArray()> page;
        std::uint32_t compression; // of the page's one bitmap
        QByteArray bits;           // the JPEG data kept, when it is
    };
    const Case cases[] = {
        {"colour JPEG", [&] { return pageWithPicture(jpeg); }, 4, jpeg},
        {"grey JPEG", [&] { return pageWithPicture(grey); }, 4, grey},
        {"progressive JPEG", [&] { return pageWithPicture(progressive); }, 4, progressive},
        {"copied picture",
         [&] {
             // Assign must carry the loaded JPEG data over to the copy.
             TPicture loaded, copy;
             loaded.LoadFromData(jpeg);
             copy.Assign(&loaded);
             return recordPage([&copy](TCanvas& c) { c.StretchDraw(PictureBox, copy.Graphic()); });
         },
         4, jpeg},
        {"PNG", [] { return pageWithPicture(pngBytes()); }, 0, {}},
        {"picture drawn on after loading",
         [&] {
             TPicture picture;
             picture.LoadFromData(jpeg);
             // Drawing on the bitmap makes its pixels differ from the JPEG data, so the page is
             // expected to hold plain bits.
             picture.Bitmap()->Canvas()->Pen()->SetColor(clRed);
             picture.Bitmap()->Canvas()->MoveTo(0, 0);
             picture.Bitmap()->Canvas()->LineTo(100, 80);
             return recordPage(
                 [&picture](TCanvas& c) { c.StretchDraw(PictureBox, picture.Graphic()); });
         },
         0,
         {}},
        {"part of the picture",
         [&] {
             TPicture picture;
             picture.LoadFromData(jpeg);
             // Only part of the image is copied, so that part must be written as plain bits.
             const QImage& image = picture.Bitmap()->Image();
             return recordPage(
                 [&image](TCanvas& c) { c.CopyImage(PictureBox, image, QRect(10, 10, 50, 40)); });
         },
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray page = c.page();
        const std::vector<Dib> dibs = dibsOf(page);
        // Every case draws exactly one picture, so exactly one bitmap record is expected.
        ASSERT_EQ(dibs.size(), 1u);
        EXPECT_EQ(dibs[0].compression, c.compression);
        if (c.compression == 4) {
            // The data as read, padded to whole words; the bitmap is the picture's size.
            EXPECT_EQ(dibs[0].bits.left(c.bits.size()), c.bits);
            EXPECT_EQ(dibs[0].size, QSize(120, 90));
        }
        // Every page is sound for our reader.
        EXPECT_TRUE(EmfRecordReader(page).IsValid());
    }
}

TEST(JpegPicture, PlayedPagesShowThePicture) {
    // The JPEG page plays as the page of the same pixels recorded as a plain bitmap; its
    // Windows-metafile form shows the picture too.
    for (const bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        const QByteArray jpeg = jpegBytes(85, grey);
        const QByteArray page = pageWithPicture(jpeg);
        // The same JPEG decoded by Qt, copied below into a plain-bitmap page for comparison.
        const QImage pixels = QImage::fromData(jpeg, "jpeg").convertToFormat(QImage::Format_RGB32);
        const QByteArray plain = recordPage([&pixels](TCanvas& c) {
            // A copy has no JPEG data behind it.
            QImage copy = pixels.copy();
            c.CopyImage(PictureBox, copy, copy.rect());
        });
        // Without this check, the comparison below could pass with two JPEG pages.
        ASSERT_EQ(dibsOf(plain)[0].compression, 0u);
        const QImage played = play(page);
        // The played JPEG must match the plain page pixel for pixel.
        EXPECT_EQ(largestDifference(played, play(plain)), 0);
        // The middle of the picture's first band shows its colour.
        const QRgb band = played.pixel(PictureBox.left() + 30, PictureBox.center().y());
        // PictureBox.left() + 30 is page x 70. At twice the scale that is image x 15, inside the
        // first band with red 200, and colour JPEG loss should not bring it down to 150.
        if (!grey) {
            EXPECT_GT(qRed(band), 150);
        }

        TMetafile wmf;
        // Converts the page to a Windows metafile, which is loaded and painted like the EMF.
        const QByteArray wmfData = emfToWmf(page, PageWidth, PageHeight);
        QBuffer buffer;
        buffer.setData(wmfData);
        buffer.open(QIODevice::ReadOnly);
        wmf.LoadFromStream(&buffer);
        QImage fromWmf(PageWidth, PageHeight, QImage::Format_RGB32);
        fromWmf.fill(Qt::white);
        {
            QPainter painter(&fromWmf);
            wmf.PaintOn(&painter, QRectF(0, 0, PageWidth, PageHeight));
        }
        // At most 400 * 300 / 1000 = 120 pixels may differ, checked in both orders.
        EXPECT_LE(unmatchedPixels(fromWmf, played), PageWidth * PageHeight / 1000);
        EXPECT_LE(unmatchedPixels(played, fromWmf), PageWidth * PageHeight / 1000);
    }
}

TEST(JpegPicture, PdfEmbedsTheJpegDataOncePerPicture) {
    if (!kw::test::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed (scripts/install-deps.sh installs it)";
    QTemporaryDir dir;
    const QByteArray jpeg = jpegBytes();
    const QByteArray grey = jpegBytes(60, true);
    // The colour picture on two pages, the grey one on the second.
    const QByteArray second = recordPage([&](TCanvas& c) {
        TPicture colour, mono;
        colour.LoadFromData(jpeg);
        mono.LoadFromData(grey);
        c.StretchDraw(QRect(10, 10, 120, 90), colour.Graphic());
        c.StretchDraw(QRect(200, 100, 180, 135), mono.Graphic());
    });
    const QString file = writePdf(dir, {pageWithPicture(jpeg), second});

    // Drops pdfimages' two heading lines.
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    // One image on the first page and two on the second.
    ASSERT_EQ(lines.size(), 3);
    QSet<QString> objects;
    for (const QString& line : lines) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        ASSERT_GE(fields.size(), 12);
        // The grey picture is drawn at 180 x 135, yet it is stored at its own 120 x 90, so the
        // data was not resampled.
        EXPECT_EQ(fields[3], QStringLiteral("120"));
        EXPECT_EQ(fields[4], QStringLiteral("90"));
        EXPECT_EQ(fields[8], QStringLiteral("jpeg"));
        objects.insert(fields[10]);
    }
    // Three placements but two object numbers: the colour JPEG is stored once.
    EXPECT_EQ(objects.size(), 2);

    // The files the images are stored as are the JPEG data as read.
    const QString prefix = dir.filePath(QStringLiteral("img"));
    int code = 0;
    // -j writes images that have JPEG encoding as .jpg files of their stream data.
    run(QStringLiteral("pdfimages"), {QStringLiteral("-j"), file, prefix}, &code);
    ASSERT_EQ(code, 0);
    QSet<QByteArray> extracted;
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("img-*.jpg")}))
        extracted.insert(kw::test::readFile(dir.filePath(name)));
    // The set must be exactly the two input byte arrays.
    EXPECT_EQ(extracted, (QSet<QByteArray>{jpeg, grey}));
}

TEST(JpegPicture, PdfPageLooksAsThePlayerDrawsIt) {
    if (!kw::test::haveProgram(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "pdftoppm is not installed (scripts/install-deps.sh installs it)";
    QTemporaryDir dir;
    const QByteArray page = pageWithPicture(jpegBytes());
    const QString file = writePdf(dir, {page});
    const QString prefix = dir.filePath(QStringLiteral("page"));
    int code = 0;
    // At 96 dpi, the 400 x 300 pixel page renders at about 400 x 300 pixels.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), file, prefix},
        &code);
    ASSERT_EQ(code, 0);
    QImage rendered(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(rendered.isNull());
    rendered = rendered.convertToFormat(QImage::Format_RGB32);
    // The page is played at the rendered size, in case the renderer rounded it.
    const QImage played = play(page, rendered.size());
    const int total = played.width() * played.height();
    EXPECT_LE(unmatchedPixels(played, rendered), total / 1000);
    EXPECT_LE(unmatchedPixels(rendered, played), total / 1000);
}

TEST(JpegPicture, DamagedJpegDataLeavesThePictureOut) {
    const QByteArray jpeg = jpegBytes();
    const QByteArray page = pageWithPicture(jpeg);
    const QByteArray blank = recordPage([](TCanvas&) {});
    QByteArray scrambled = jpeg;
    // XORs every seventh byte starting at index 2, so the first two bytes stay as written.
    for (qsizetype i = 2; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5A);
    const struct {
        const char* name;
        QByteArray bits;
    } cases[] = {
        {"no JPEG data", QByteArray(64, 'x')},
        {"only the start", jpeg.left(20)},
        {"scrambled", scrambled},
        {"zeros", QByteArray()},
    };
    QTemporaryDir dir;
    QList<QByteArray> pages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each damaged page keeps its size and layout; only the bitmap's bits change.
        const QByteArray damaged = withJpegBits(page, c.bits);
        pages << damaged;
        // Played: nothing, or whatever the decoder makes of the data, never a crash.
        const QImage played = play(damaged);
        // The three short cases hold no usable image and must draw nothing. The scrambled data is
        // full length, so whatever it decodes to is allowed.
        if (c.bits.size() < 100) {
            EXPECT_EQ(largestDifference(played, play(blank)), 0);
        }
        // The Windows-metafile form leaves out what cannot be read.
        const QByteArray wmf = emfToWmf(damaged, PageWidth, PageHeight);
        // The conversion must still give a metafile, leaving out only what cannot be read.
        EXPECT_FALSE(wmf.isEmpty());
    }
    // The PDF file of the damaged pages is sound.
    const QString file = writePdf(dir, pages);
    // The damaged pages are checked with qpdf only when it is installed; writing the file is
    // always done.
    if (kw::test::haveProgram(QStringLiteral("qpdf"))) {
        int code = 0;
        const QString output =
            run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &code);
        EXPECT_EQ(code, 0) << output.toStdString();
    }
}

TEST(JpegPicture, FrameHeaderGivesSizeAndComponents) {
    JpegInfo info;
    // Values come from the JPEG's frame header: 120 x 90, three 8-bit components.
    ASSERT_TRUE(ReadJpegInfo(jpegBytes(), &info));
    EXPECT_EQ(info.Width, 120);
    EXPECT_EQ(info.Height, 90);
    EXPECT_EQ(info.Components, 3);
    EXPECT_EQ(info.Precision, 8);
    EXPECT_EQ(info.Frame, 0xC0); // baseline
    ASSERT_TRUE(ReadJpegInfo(jpegBytes(50, true), &info));
    EXPECT_EQ(info.Components, 1);
    // Empty input, three short or broken byte runs, and a PNG must all be refused.
    for (const QByteArray& bad :
         {QByteArray(), QByteArray("\xFF\xD8\xFF", 3), QByteArray("\xFF\xD8\xFF\xE0\xFF\xFF", 6),
          QByteArray("\xFF\xD8\xFF\xDA\x00\x02", 6), pngBytes()})
        EXPECT_FALSE(ReadJpegInfo(bad, &info));
    // Forty bytes that are not an image must decode to a null image rather than fail.
    EXPECT_TRUE(DecodeJpeg(QByteArray(40, '\xFF')).isNull());
}
