#include "print/PrintPlan.h"

#include "expr/TextUtils.h"
#include "platform/core/Strings.h"

#include <algorithm>

namespace kw {

QStringList BuildPageList(TPageRangeChoice choice, int pageCount, int curPage,
                          const QString& pagesText) {
    QStringList list;
    switch (choice) {
    case TPageRangeChoice::Range: {
        TStringList numbers;
        ParsePageList(pagesText, numbers);
        for (int i = 0; i < numbers.Count(); ++i)
            list.append(numbers.Strings(i));
        return list;
    }
    case TPageRangeChoice::Current:
        list.append(QString::number(curPage + 1));
        return list;
    case TPageRangeChoice::All:
    case TPageRangeChoice::Even:
    case TPageRangeChoice::Odd:
        break;
    }
    for (int n = 1; n <= pageCount; ++n) {
        if (choice == TPageRangeChoice::All || (choice == TPageRangeChoice::Even && n % 2 == 0) ||
            (choice == TPageRangeChoice::Odd && n % 2 == 1))
            list.append(QString::number(n));
    }
    return list;
}

PrintSheetPlan::PrintSheetPlan(int pageCount, int barCount, int copies, bool collate,
                               const QStringList& pageList)
    : m_pageCount(std::max(0, pageCount)), m_barCount(std::max(0, barCount)),
      m_copies(std::max(0, copies)), m_collate(collate) {
    // An entry counts only in its own decimal form ("7", not "07"), as the page list is
    // compared as text.
    const auto number = [](const QString& entry) -> std::optional<int> {
        bool ok = false;
        const int value = entry.toInt(&ok);
        if (!ok || QString::number(value) != entry)
            return std::nullopt;
        return value;
    };
    for (const QString& entry : pageList) {
        if (const std::optional<int> value = number(entry))
            m_listed.insert(*value);
    }
    if (!pageList.isEmpty())
        m_lastEntry = number(pageList.last());
}

std::int64_t PrintSheetPlan::StepCount() const {
    return std::int64_t(m_pageCount) * m_barCount * m_copies;
}

bool PrintSheetPlan::Next(PrintSheet* sheet) {
    const int outerCount = m_collate ? m_copies : m_pageCount;
    const int innerCount = m_collate ? m_pageCount : m_copies;
    if (m_barCount == 0 || innerCount == 0 || m_outer > outerCount)
        return false;
    const int pageNo = m_collate ? m_inner : m_outer;
    const int copy = m_collate ? m_outer : m_inner;
    sheet->PageNo = pageNo;
    sheet->Bar = m_bar;
    sheet->Copy = copy;
    sheet->Printed = m_listed.count(pageNo) > 0;
    sheet->NewPageAfter =
        sheet->Printed && !(copy == m_copies && m_lastEntry == pageNo && m_bar == m_barCount - 1);
    if (++m_bar == m_barCount) {
        m_bar = 0;
        if (++m_inner > innerCount) {
            m_inner = 1;
            ++m_outer;
        }
    }
    return true;
}

std::vector<PrintSheet> PlanPrintSheets(int pageCount, int barCount, int copies, bool collate,
                                        const QStringList& pageList) {
    std::vector<PrintSheet> sheets;
    PrintSheetPlan plan(pageCount, barCount, copies, collate, pageList);
    PrintSheet sheet;
    while (plan.Next(&sheet))
        sheets.push_back(sheet);
    return sheets;
}

} // namespace kw
