#pragma once

#include "platform/graphics/Canvas.h"
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/RichEdit.h"

#include <QTextDocument>

#include <functional>
#include <vector>

namespace kw::test {

// A text record of a recorded page with the font and colour it was drawn in.
struct PageText {
    QString text;
    QPoint pos; // left top
    int width = 0;
    LogFont font;
    std::uint32_t color = 0;
    bool bold() const { return font.weight >= int(FW_BOLD); }
    bool italic() const { return font.italic != 0; }
    int right() const { return pos.x() + width; }
};

struct PagePicture {
    std::uint32_t type = 0;
    QRect dest;
};

// What a page shows, read back from its records.
struct PageContent {
    std::vector<PageText> texts;
    std::vector<PagePicture> pictures;
    std::vector<QRect> fills;
    std::vector<std::uint32_t> types;
    QByteArray emf;
    // The words of the page in record order, joined by blanks.
    QString words() const;
    // The first text record that contains word (nullptr when none does).
    const PageText* find(const QString& word) const;
};

PageContent readPage(const QByteArray& emf);

// Records a page of the given size drawn by draw.
QByteArray recordPage(const std::function<void(TCanvas&)>& draw, int width = 800,
                      int height = 1000);

// Reads rtf and draws it into rect of a recorded page from startY; reached receives the
// result of the drawing.
PageContent drawRichPage(QTextDocument& document, const QRect& rect, int startY = 0,
                         int* reached = nullptr);

// The document's paragraphs joined by '\n'.
QString plainText(const QTextDocument& document);

} // namespace kw::test
