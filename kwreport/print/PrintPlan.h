#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kw {

// The page-range choices of the print and export setup.
enum class TPageRangeChoice { All, Current, Even, Odd, Range };

// The 1-based page numbers, as decimal texts, that a page-range choice selects: the parsed
// numbers of PagesText for Range, CurPage + 1 for Current, else the numbers 1..PageCount
// that the choice admits.
QStringList BuildPageList(TPageRangeChoice choice, int pageCount, int curPage,
                          const QString& pagesText = QString());

// One step of a print job: the sheet of page number PageNo (1-based) in bar Bar (0-based)
// for copy Copy (1-based). Steps whose page number is not in the page list print nothing.
struct PrintSheet {
    int PageNo = 0;
    int Bar = 0;
    int Copy = 0;
    bool Printed = false;      // the page number is in the page list
    bool NewPageAfter = false; // a printer page is started after the sheet

    friend bool operator==(const PrintSheet&, const PrintSheet&) = default;
};

// Every step of a print job in order: copies outermost when collating, else page numbers
// outermost with each page's copies together; bars innermost. A new printer page follows
// each printed sheet except the very last one (last copy, last entry of the page list, last
// bar), so a list naming a page beyond the document still ends with a page break.
std::vector<PrintSheet> PlanPrintSheets(int pageCount, int barCount, int copies, bool collate,
                                        const QStringList& pageList);

} // namespace kw
