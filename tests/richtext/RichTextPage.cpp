/*
 * Turns a recorded EMF page back into data that tests can inspect. readPage walks the records in
 * order and keeps the selected font and text colour as running state, so each text record is
 * stored with the font and colour in force when it was drawn. recordPage runs a drawing callback
 * on a metafile canvas. drawRichPage combines the two for DrawRichText and passes its return value
 * out through reached. plainText flattens a QTextDocument into one line per block.
 */
#include "RichTextPage.h"

#include <QTextBlock>

#include <numeric>

namespace kw::test {

QString PageContent::words() const {
    QStringList list;
    for (const PageText& t : texts)
        list << t.text;
    return list.join(QLatin1Char(' '));
}

// Matching is by substring, so a longer record can match a short word. The returned pointer points
// into texts and stays valid only while the page and its vector are unchanged.
const PageText* PageContent::find(const QString& word) const {
    for (const PageText& t : texts)
        if (t.text.contains(word))
            return &t;
    return nullptr;
}

PageContent readPage(const QByteArray& emf) {
    PageContent page;
    page.emf = emf;
    // A fresh device's font, which a canvas does not select again.
    LogFont font;
    font.faceName = QStringLiteral("Arial");
    font.height = -16;
    std::uint32_t color = 0;
    EnumEnhMetaFile(emf, [&](EmfHandleTable& table, const EmfRecord& record) {
        // Every record type is logged, including those the switch ignores.
        page.types.push_back(record.Type);
        switch (record.Type) {
        case EMR_SELECTOBJECT: {
            // Only font objects change the running font. Pens, brushes and unknown handles (null)
            // leave it unchanged.
            const EmfObject* object = table.Object(record.u32(8));
            if (object && object->kind == EmfObject::Font)
                font = object->font;
            break;
        }
        case EMR_SETTEXTCOLOR:
            color = record.u32(8);
            break;
        case EMR_EXTTEXTOUTW: {
            EmfText text;
            if (readText(record, &text)) {
                PageText t;
                t.text = text.Text;
                t.pos = text.Reference;
                t.font = font;
                t.color = color;
                // When per-character advances are present, their sum is the drawn width. Otherwise
                // the width is measured with the running font.
                t.width = text.Dx.empty() ? FontMetrics::of(font).textWidth(text.Text)
                                          : std::accumulate(text.Dx.begin(), text.Dx.end(), 0);
                page.texts.push_back(t);
            }
            break;
        }
        case EMR_STRETCHDIBITS:
            page.pictures.push_back({record.Type, QRect(record.i32(24), record.i32(28),
                                                        record.i32(72), record.i32(76))});
            break;
        case EMR_RECTANGLE: {
            const RectL b = record.rect(8);
            page.fills.push_back(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)));
            break;
        }
        default:
            break;
        }
        // Returning true lets the enumeration go on to the next record.
        return true;
    });
    return page;
}

QByteArray recordPage(const std::function<void(TCanvas&)>& draw, int width, int height) {
    TMetafile mf;
    mf.SetWidth(width);
    mf.SetHeight(height);
    {
        TMetafileCanvas canvas(&mf, nullptr, QStringLiteral("KwReport"), QStringLiteral("Test"));
        draw(canvas);
    }
    return mf.Data();
}

PageContent drawRichPage(QTextDocument& document, const QRect& rect, int startY, int* reached) {
    int result = 0;
    const QByteArray emf =
        recordPage([&](TCanvas& canvas) { result = DrawRichText(canvas, document, rect, startY); });
    if (reached)
        *reached = result;
    return readPage(emf);
}

QString plainText(const QTextDocument& document) {
    QStringList blocks;
    // Blocks are joined, not terminated, so there is no trailing newline, and an empty paragraph
    // shows as an empty line: "A\n\nB".
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join(QLatin1Char('\n'));
}

} // namespace kw::test
