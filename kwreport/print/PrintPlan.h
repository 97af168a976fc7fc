#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <unordered_set>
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

// The steps of a print job in order, one at a time: copies outermost when collating, else
// page numbers outermost with each page's copies together; bars innermost. A new printer
// page follows each printed sheet except the very last one (last copy, last entry of the
// page list, last bar), so a list naming a page beyond the document still ends with a page
// break. Memory is that of the page list, whatever the number of copies; each step is found
// in constant time.
class PrintSheetPlan {
public:
    PrintSheetPlan(int pageCount, int barCount, int copies, bool collate,
                   const QStringList& pageList);
    // The next step; false after the last.
    bool Next(PrintSheet* sheet);
    // The number of steps of the whole job.
    std::int64_t StepCount() const;

private:
    int m_pageCount;
    int m_barCount;
    int m_copies;
    bool m_collate;
    std::unordered_set<int> m_listed; // page numbers of the list
    std::optional<int> m_lastEntry;   // the list's last entry, when it is a page number
    int m_outer = 1;                  // copy when collating, else page number
    int m_inner = 1;                  // page number when collating, else copy
    int m_bar = 0;
};

// Every step of a print job in a list (for small jobs; printing walks a PrintSheetPlan).
std::vector<PrintSheet> PlanPrintSheets(int pageCount, int barCount, int copies, bool collate,
                                        const QStringList& pageList);

} // namespace kw
