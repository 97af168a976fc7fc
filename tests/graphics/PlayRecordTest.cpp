#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace kw;

namespace {

std::unique_ptr<TMetafile> page(const QString& text) {
    auto mf = std::make_unique<TMetafile>();
    mf->SetWidth(200);
    mf->SetHeight(100);
    TMetafileCanvas canvas(mf.get(), nullptr);
    canvas.Brush()->SetColor(clRed);
    canvas.FillRect(QRect(0, 0, 50, 50));
    canvas.Brush()->SetStyle(bsClear);
    canvas.TextOut(10, 60, text);
    return mf;
}

std::vector<std::pair<QString, QPoint>> textsOf(const QByteArray& data) {
    std::vector<std::pair<QString, QPoint>> texts;
    QPoint origin;
    EnumEnhMetaFile(data, [&](EmfHandleTable&, const EmfRecord& r) {
        if (r.Type == EMR_SETVIEWPORTORGEX)
            origin = r.point(8);
        EmfText t;
        if (readText(r, &t))
            texts.emplace_back(t.Text, t.Reference + origin);
        return true;
    });
    return texts;
}

} // namespace

// Pages copied record by record into one picture, each moved by its offset, as the
// picture exports combine the pages of a document.
TEST(PlayRecord, PagesCombineIntoOnePictureAtTheirOffsets) {
    const auto first = page(QStringLiteral("first"));
    const auto second = page(QStringLiteral("second"));
    TMetafile combined;
    combined.SetWidth(200);
    combined.SetHeight(200);
    {
        TMetafileCanvas canvas(&combined, nullptr);
        int offsetY = 0;
        for (const TMetafile* p : {first.get(), second.get()}) {
            canvas.SetViewportOrg(QPoint(0, offsetY));
            canvas.BeginPlay();
            EnumEnhMetaFile(p->Data(), [&](EmfHandleTable&, const EmfRecord& r) {
                canvas.PlayRecord(r);
                return true;
            });
            offsetY += 100;
        }
    }
    const auto texts = textsOf(combined.Data());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], std::make_pair(QStringLiteral("first"), QPoint(10, 60)));
    EXPECT_EQ(texts[1], std::make_pair(QStringLiteral("second"), QPoint(10, 160)));
    EmfRecordReader reader(combined.Data());
    ASSERT_TRUE(reader.IsValid());
    EXPECT_GE(reader.Header().Bounds.bottom, 160);

    const QImage image = combined.ToImage(QSize(200, 200));
    EXPECT_EQ(image.pixel(25, 25), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(25, 125), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(25, 75), qRgb(255, 255, 255));

    // The Windows-metafile form keeps the offsets.
    combined.SetEnhanced(false);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    combined.SaveToStream(&buffer);
    buffer.seek(0);
    TMetafile back;
    back.LoadFromStream(&buffer);
    const auto wmfTexts = textsOf(back.Data());
    ASSERT_EQ(wmfTexts.size(), 2u);
    EXPECT_EQ(wmfTexts[1], std::make_pair(QStringLiteral("second"), QPoint(10, 160)));
    const QImage wmfImage = back.ToImage(QSize(200, 200));
    EXPECT_EQ(wmfImage.pixel(25, 125), qRgb(255, 0, 0));
}
