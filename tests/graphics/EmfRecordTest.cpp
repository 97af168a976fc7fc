#include "SamplePage.h"

#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/WmfWriter.h"

#include <QDir>
#include <QFile>

#include <QRandomGenerator>
#include <QtEndian>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

using namespace kw;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// The bytes after the header record.
QByteArray recordsOf(const TMetafile& mf) {
    const QByteArray& d = mf.Data();
    const quint32 headerSize = qFromLittleEndian<quint32>(d.constData() + 4);
    return d.mid(int(headerSize));
}

template <class Draw>
std::unique_ptr<TMetafile> record(Draw draw, int width = 100, int height = 50) {
    auto mf = std::make_unique<TMetafile>();
    mf->SetWidth(width);
    mf->SetHeight(height);
    {
        TMetafileCanvas canvas(mf.get(), nullptr, QStringLiteral("KwReport"),
                               QStringLiteral("Test"));
        draw(canvas);
    }
    return mf;
}

} // namespace

TEST(EmfRecorder, LineRecordsAreTheStandardBytes) {
    const auto holder = record([](TCanvas& c) {
        c.MoveTo(10, 20);
        c.LineTo(30, 40);
    });
    const TMetafile& mf = *holder;
    // EMR_MOVETOEX; EMR_CREATEPEN (handle 1, PS_SOLID, width 1, black); EMR_SELECTOBJECT 1;
    // EMR_LINETO; EMR_EOF.
    const QByteArray expected = hex("1B000000"
                                    "10000000"
                                    "0A000000"
                                    "14000000"
                                    "26000000"
                                    "1C000000"
                                    "01000000"
                                    "00000000"
                                    "01000000"
                                    "00000000"
                                    "00000000"
                                    "25000000"
                                    "0C000000"
                                    "01000000"
                                    "36000000"
                                    "10000000"
                                    "1E000000"
                                    "28000000"
                                    "0E000000"
                                    "14000000"
                                    "00000000"
                                    "10000000"
                                    "14000000");
    EXPECT_EQ(recordsOf(mf).toHex(), expected.toHex());
}

TEST(EmfRecorder, FillRectUsesTheNullPenAndReusesObjects) {
    const auto holder = record([](TCanvas& c) {
        c.Brush()->SetColor(clRed);
        c.FillRect(QRect(1, 2, 10, 5));
        c.FillRect(QRect(1, 12, 10, 5));
    });
    const TMetafile& mf = *holder;
    // EMR_CREATEBRUSHINDIRECT (handle 1, BS_SOLID, red, 0); select it; background colour red
    // (the brush is solid); the stock null pen; the rectangles one larger than the fill;
    // the second fill needs no object records.
    const QByteArray expected = hex("27000000"
                                    "18000000"
                                    "01000000"
                                    "00000000"
                                    "FF000000"
                                    "00000000"
                                    "25000000"
                                    "0C000000"
                                    "01000000"
                                    "19000000"
                                    "0C000000"
                                    "FF000000"
                                    "25000000"
                                    "0C000000"
                                    "08000080"
                                    "2B000000"
                                    "18000000"
                                    "01000000"
                                    "02000000"
                                    "0C000000"
                                    "08000000"
                                    "2B000000"
                                    "18000000"
                                    "01000000"
                                    "0C000000"
                                    "0C000000"
                                    "12000000"
                                    "0E000000"
                                    "14000000"
                                    "00000000"
                                    "10000000"
                                    "14000000");
    EXPECT_EQ(recordsOf(mf).toHex(), expected.toHex());
}

TEST(EmfRecorder, HeaderDescribesThePicture) {
    const auto holder = record([](TCanvas& c) { c.Rectangle(10, 10, 60, 40); }, 794, 1123);
    const TMetafile& mf = *holder;
    EmfRecordReader reader(mf.Data());
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorString().toStdString();
    const EmfHeader& h = reader.Header();
    const auto records = reader.Records();
    EXPECT_EQ(h.Bytes, std::uint32_t(mf.Data().size()));
    EXPECT_EQ(h.Records, records.size());
    EXPECT_EQ(records.front().Type, EMR_HEADER);
    EXPECT_EQ(records.back().Type, EMR_EOF);
    EXPECT_EQ(h.Version, 0x10000u);
    EXPECT_EQ(h.Description,
              QStringLiteral("KwReport") + QChar(0) + QStringLiteral("Test") + QChar(0) + QChar(0));
    // Frame in .01 mm: 794 px at 96 per inch is 210.08 mm.
    EXPECT_EQ(h.Frame, (RectL{0, 0, 21008, 29713}));
    EXPECT_EQ(h.Bounds, (RectL{10, 10, 59, 39}));
    EXPECT_EQ(h.Device, QSize(1920, 1440));
    EXPECT_EQ(h.Millimeters, QSize(508, 381));
    EXPECT_EQ(h.Handles, 2); // the picture itself and one pen (the brush is the default)
    EXPECT_EQ(mf.Width(), 794);
    EXPECT_EQ(mf.Height(), 1123);
}

TEST(EmfRecorder, BoundsAtHostileCoordinatesAreHeldToTheStoredRange) {
    // A replayed page may move the origin and draw almost anywhere; the picture's bounds
    // must neither overflow nor wrap around.
    const int far = std::numeric_limits<int>::max() - 10;
    const auto holder = record([&](TCanvas& c) {
        c.SetViewportOrg(QPoint(far, far));
        c.Pen()->SetWidth(1000);
        c.Rectangle(0, 0, 1000, 1000);
        c.SetViewportOrg(QPoint(0, 0));
        c.Rectangle(-far, -far, -far + 50, -far + 50);
    });
    EmfRecordReader reader(holder->Data());
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorString().toStdString();
    const RectL& b = reader.Header().Bounds;
    EXPECT_EQ(b.right, std::numeric_limits<int>::max());
    EXPECT_EQ(b.bottom, std::numeric_limits<int>::max());
    EXPECT_LT(b.left, -far + 50);
    EXPECT_LT(b.top, -far + 50);
}

TEST(EmfRecorder, TextRecordCarriesBoundsReferenceTextAndAdvances) {
    for (const bool always : {false, true}) {
        int width = 0;
        TMetafile mf;
        mf.SetWidth(100);
        mf.SetHeight(50);
        {
            TMetafileCanvas c(&mf, nullptr);
            c.SetAlwaysWriteAdvances(always);
            c.Font()->SetName(QStringLiteral("Arial"));
            c.Font()->SetHeight(-20);
            c.Brush()->SetStyle(bsClear);
            width = c.TextWidth(QStringLiteral("Ab"));
            c.TextOut(5, 7, QStringLiteral("Ab"));
        }
        EmfRecordReader reader(mf.Data());
        const auto records = reader.Records();
        const EmfRecord* font = nullptr;
        const EmfRecord* text = nullptr;
        for (const EmfRecord& r : records) {
            if (r.Type == EMR_EXTCREATEFONTINDIRECTW)
                font = &r;
            if (r.Type == EMR_EXTTEXTOUTW)
                text = &r;
        }
        ASSERT_TRUE(font && text);
        EXPECT_EQ(font->Size, 104u);
        EXPECT_EQ(font->i32(12), -20); // lfHeight
        EXPECT_EQ(font->i32(28), 400); // lfWeight
        EXPECT_EQ(font->u8(35), 1);    // DEFAULT_CHARSET
        EXPECT_EQ(readLogFont(*font, 12).faceName, QStringLiteral("Arial"));

        // 76 bytes, 2 characters padded to 4, then 2 advances when they are written; the
        // font's own advances are left to the reader unless every record must carry them.
        EXPECT_EQ(text->Size, always ? 88u : 80u);
        EXPECT_EQ(text->u32(24), 1u); // GM_COMPATIBLE
        EXPECT_EQ(text->point(36), QPoint(5, 7));
        EXPECT_EQ(text->u32(44), 2u);
        EXPECT_EQ(text->u32(48), 76u);
        EXPECT_EQ(text->u32(72), always ? 80u : 0u);
        EXPECT_EQ(text->u16(76), 'A');
        EXPECT_EQ(text->u16(78), 'b');
        EmfText t;
        ASSERT_TRUE(readText(*text, &t));
        EXPECT_EQ(t.Text, QStringLiteral("Ab"));
        if (always) {
            ASSERT_EQ(t.Dx.size(), 2u);
            EXPECT_EQ(t.Dx[0] + t.Dx[1], width);
        } else {
            EXPECT_TRUE(t.Dx.empty());
        }
        // Inclusive bounds from the top-left reference point over the text's cell.
        const FontMetrics& fm = FontMetrics::of(readLogFont(*font, 12));
        EXPECT_EQ(t.Bounds, (RectL{5, 7, 5 + width - 1, 7 + fm.height() - 1}));
    }
}

TEST(EmfRecorder, ChangingFontsCreatesAndDeletesThem) {
    const auto holder = record([](TCanvas& c) {
        for (int i = 0; i < 5; ++i) {
            c.Font()->SetStyle(i % 2 ? TFontStyles(fsBold) : TFontStyles());
            c.TextOut(0, i * 20, QStringLiteral("x"));
        }
    });
    const TMetafile& mf = *holder;
    EmfRecordReader reader(mf.Data());
    int created = 0, deleted = 0;
    for (const EmfRecord& r : reader.Records()) {
        created += r.Type == EMR_EXTCREATEFONTINDIRECTW;
        deleted += r.Type == EMR_DELETEOBJECT;
    }
    EXPECT_EQ(created, 5);
    EXPECT_EQ(deleted, 4);
    EXPECT_LE(reader.Header().Handles, 4);
}

TEST(EmfRecorder, SaveAndLoadKeepTheBytes) {
    const auto holder = record([](TCanvas& c) { kw::test::drawSamplePage(c); }, 600, 500);
    const TMetafile& mf = *holder;
    const QString path = QDir::tempPath() + QStringLiteral("/kw_graphics_roundtrip.emf");
    mf.SaveToFile(path);
    TMetafile loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Data(), mf.Data());
    EXPECT_EQ(loaded.Width(), 600);
    EXPECT_EQ(loaded.Height(), 500);
    EXPECT_TRUE(loaded.Enhanced());
    QFile::remove(path);
}

TEST(EmfReader, EnumeratesWithAHandleTable) {
    const auto holder = record([](TCanvas& c) { kw::test::drawSamplePage(c); }, 600, 500);
    const TMetafile& mf = *holder;
    std::vector<std::uint32_t> types;
    int fontsSeen = 0;
    QString error;
    ASSERT_TRUE(EnumEnhMetaFile(
        mf.Data(),
        [&](EmfHandleTable& table, const EmfRecord& r) {
            types.push_back(r.Type);
            if (r.Type == EMR_SELECTOBJECT && !(r.u32(8) & STOCK_OBJECT_FLAG)) {
                const EmfObject* o = table.Object(r.u32(8));
                EXPECT_NE(o, nullptr);
                if (o && o->kind == EmfObject::Font) {
                    ++fontsSeen;
                    EXPECT_EQ(o->font.faceName, QStringLiteral("Arial"));
                }
            }
            return true;
        },
        &error))
        << error.toStdString();
    EXPECT_EQ(types.front(), EMR_HEADER);
    EXPECT_EQ(types.back(), EMR_EOF);
    EXPECT_GT(fontsSeen, 0);
    for (std::uint32_t t :
         {EMR_EXTTEXTOUTW, EMR_LINETO, EMR_RECTANGLE, EMR_ELLIPSE, EMR_ROUNDRECT, EMR_POLYGON16,
          EMR_POLYLINE16, EMR_STRETCHDIBITS, EMR_CREATEBRUSHINDIRECT, EMR_CREATEPEN})
        EXPECT_NE(std::find(types.begin(), types.end(), t), types.end())
            << EmfRecordReader::TypeName(t).toStdString();
}

TEST(EmfReader, MalformedPicturesEndWithAnError) {
    const auto holder = record([](TCanvas& c) { kw::test::drawSamplePage(c); }, 600, 500);
    const TMetafile& mf = *holder;
    const QByteArray good = mf.Data();
    QImage target(300, 250, QImage::Format_RGB32);
    auto tryAll = [&](const QByteArray& data) {
        QString error;
        EnumEnhMetaFile(
            data,
            [](EmfHandleTable&, const EmfRecord& r) {
                EmfText t;
                readText(r, &t);
                readLogFont(r, 12);
                return true;
            },
            &error);
        TMetafile copy;
        try {
            copy.SetData(data);
        } catch (const EInvalidGraphic&) {
        }
        QPainter painter(&target);
        EmfPlayer::Play(data, &painter, QRectF(target.rect()), &error);
        emfToWmf(data, 300, 250);
        return error;
    };
    EXPECT_TRUE(tryAll(good).isEmpty());
    // Every truncation of the picture is reported, not read past.
    for (int cut : {0, 10, 87, 120, int(good.size() / 2), int(good.size() - 1)})
        EXPECT_FALSE(tryAll(good.left(cut)).isEmpty()) << cut;
    // Random damage: never a crash, whatever the reader then says.
    QRandomGenerator random(1234);
    for (int round = 0; round < 200; ++round) {
        QByteArray bad = good;
        for (int k = 0; k < 8; ++k)
            bad[random.bounded(int(bad.size()))] = char(random.bounded(256));
        tryAll(bad);
    }
    // A record claiming to be larger than the file.
    QByteArray big = good;
    qToLittleEndian<quint32>(0x7FFFFFF0,
                             big.data() + qFromLittleEndian<quint32>(big.constData() + 4) + 4);
    EXPECT_FALSE(tryAll(big).isEmpty());
}

TEST(EmfReader, RestoringStatesFurtherBackThanSavedRestoresAllOfThem) {
    const auto mf = record([](TCanvas& c) {
        c.SaveDC();
        c.SaveDC();
        c.RestoreDC(-1);
    });
    // The states to go back, counted from the last: one, all there are, and the lowest a
    // record can hold (whose negation does not fit the field).
    for (const std::int32_t relative : {-1, -7, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(relative);
        QByteArray data = mf->Data();
        EmfRecordReader reader(data);
        EmfRecord r;
        while (reader.Next(&r) && r.Type != EMR_RESTOREDC) {
        }
        ASSERT_EQ(r.Type, std::uint32_t(EMR_RESTOREDC));
        const qsizetype at = reinterpret_cast<const char*>(r.Data) - data.constData();
        qToLittleEndian<qint32>(relative, data.data() + at + 8);
        const QByteArray wmf = emfToWmf(data, 100, 50);
        std::vector<std::int16_t> restored; // the parameter of each META_RESTOREDC
        for (qsizetype p = 22 + 18; p + 8 <= wmf.size();) {
            const quint32 words = qFromLittleEndian<quint32>(wmf.constData() + p);
            if (qFromLittleEndian<quint16>(wmf.constData() + p + 4) == 0x0127)
                restored.push_back(qFromLittleEndian<qint16>(wmf.constData() + p + 6));
            if (words < 3)
                break;
            p += qsizetype(words) * 2;
        }
        EXPECT_EQ(restored, std::vector<std::int16_t>{std::int16_t(relative == -1 ? -1 : -2)});
    }
}

TEST(EmfReader, ExtremeHeaderCoordinatesGiveSizesInRange) {
    const auto holder = record([](TCanvas& c) { c.LineTo(10, 10); });
    // Bounds at bytes 8..23 and frame at 24..39 of the header, each left, top, right, bottom.
    struct Case {
        qint32 bounds[4];
        qint32 frame[4];
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 0, 0}},
        {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, {5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        QByteArray data = holder->Data();
        for (int i = 0; i < 4; ++i) {
            qToLittleEndian<qint32>(c.bounds[i], data.data() + 8 + 4 * i);
            qToLittleEndian<qint32>(c.frame[i], data.data() + 24 + 4 * i);
        }
        TMetafile copy;
        copy.SetData(data);
        EXPECT_GE(copy.Width(), 0);
        EXPECT_GE(copy.Height(), 0);
        EmfRecordReader reader(data);
        const QRectF frame = reader.Header().framePixels();
        EXPECT_TRUE(std::isfinite(frame.width()) && std::isfinite(frame.height()));
    }
}
