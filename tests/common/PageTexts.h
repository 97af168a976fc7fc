#pragma once

// The texts of page pictures, for tests that assert on what a page says and where.

#include "platform/graphics/EmfRecordReader.h"
#include "print/PrintKw.h"

#include <QPoint>
#include <QString>

#include <vector>

namespace kw::test {

// One text record of a page picture: what it says, where its reference point is and, among
// the texts of a whole report, the index of its page in the page store.
struct PageText {
    QString text;
    QPoint at;
    int page = 0;
};

// The text records of one page picture in drawing order, as they stand (blanks kept).
inline std::vector<PageText> pageTexts(const TPageInfo& page, int index = 0) {
    std::vector<PageText> texts;
    EmfRecordReader reader(page.Metafile()->Data());
    EmfRecord record;
    while (reader.Next(&record)) {
        EmfText text;
        if ((record.Type == EMR_EXTTEXTOUTW || record.Type == EMR_EXTTEXTOUTA) &&
            readText(record, &text))
            texts.push_back({text.Text, text.Reference, index});
    }
    return texts;
}

// The text records of every page of the page store, page after page.
inline std::vector<PageText> pageTexts(const TKwPrintBaseComponent& report) {
    std::vector<PageText> texts;
    for (int i = 0; i < report.Pages().Count(); ++i) {
        const std::vector<PageText> page = pageTexts(*report.Pages()[i], i);
        texts.insert(texts.end(), page.begin(), page.end());
    }
    return texts;
}

} // namespace kw::test
