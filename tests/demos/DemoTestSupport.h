#pragma once

#include "PageTexts.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/graphics/EmfRecordReader.h"
#include "print/KwRPESet.h"
#include "print/PrintKw.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kwdemo::test {

// One value of the sample database, read by SQL of its own.
inline QString sqlValue(const QString& statement) {
    kw::TQuery query;
    query.SetDatabaseName(QString::fromLatin1(kw::SampleAliasName));
    query.SQL().SetText(statement);
    query.Open();
    return query.Field(0)->AsString();
}

inline int sqlCount(const QString& statement) {
    return sqlValue(statement).toInt();
}

inline QStringList sqlColumn(const QString& statement) {
    kw::TQuery query;
    query.SetDatabaseName(QString::fromLatin1(kw::SampleAliasName));
    query.SQL().SetText(statement);
    query.Open();
    QStringList values;
    for (query.First(); !query.Eof(); query.Next())
        values << query.Field(0)->AsString();
    return values;
}

using kw::test::PageText;

// The texts a page shows: blanks trimmed, empty ones left out.
inline std::vector<PageText> shownTexts(const kw::TPageInfo& page) {
    std::vector<PageText> texts;
    for (PageText t : kw::test::pageTexts(page)) {
        t.text = t.text.trimmed();
        if (!t.text.isEmpty())
            texts.push_back(t);
    }
    return texts;
}

// The rows of the first bar's pages whose text in the first (leftmost) column passes
// Accept: per page, how many.
inline std::vector<int> rowsPerPage(const kw::TKwPrintBaseComponent& report,
                                    const std::function<bool(const QString&)>& accept) {
    int left = INT_MAX;
    for (int page = 0; page < report.GetPageCount(); ++page) {
        for (const PageText& t : shownTexts(*report.FindPage(page, 0))) {
            if (accept(t.text))
                left = std::min(left, t.at.x());
        }
    }
    std::vector<int> rows;
    for (int page = 0; page < report.GetPageCount(); ++page) {
        int count = 0;
        for (const PageText& t : shownTexts(*report.FindPage(page, 0))) {
            if (accept(t.text) && t.at.x() == left)
                ++count;
        }
        rows.push_back(count);
    }
    return rows;
}

inline int sum(const std::vector<int>& values) {
    int total = 0;
    for (int v : values)
        total += v;
    return total;
}

// Runs modal dialogs through a handler for the scope's life.
class DialogHook {
public:
    explicit DialogHook(std::function<void(QDialog&)> handler) {
        kw::SetDialogTestHook([this, handler](QDialog& dialog) {
            seen.push_back(dialog.metaObject()->className());
            handler(dialog);
        });
    }
    ~DialogHook() { kw::SetDialogTestHook(nullptr); }
    DialogHook(const DialogHook&) = delete;
    DialogHook& operator=(const DialogHook&) = delete;

    std::vector<QString> seen; // class names of the dialogs shown, in order
};

} // namespace kwdemo::test
