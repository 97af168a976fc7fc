#include "print/PrintPlan.h"

#include "expr/TextUtils.h"
#include "platform/core/Strings.h"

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

std::vector<PrintSheet> PlanPrintSheets(int pageCount, int barCount, int copies, bool collate,
                                        const QStringList& pageList) {
    std::vector<PrintSheet> sheets;
    const QString lastEntry = pageList.isEmpty() ? QString() : pageList.last();
    auto step = [&](int pageNo, int copy, int bar) {
        PrintSheet sheet{pageNo, bar, copy, false, false};
        const QString number = QString::number(pageNo);
        sheet.Printed = pageList.contains(number);
        sheet.NewPageAfter =
            sheet.Printed && !(copy == copies && number == lastEntry && bar == barCount - 1);
        sheets.push_back(sheet);
    };
    if (collate) {
        for (int copy = 1; copy <= copies; ++copy)
            for (int pageNo = 1; pageNo <= pageCount; ++pageNo)
                for (int bar = 0; bar < barCount; ++bar)
                    step(pageNo, copy, bar);
    } else {
        for (int pageNo = 1; pageNo <= pageCount; ++pageNo)
            for (int copy = 1; copy <= copies; ++copy)
                for (int bar = 0; bar < barCount; ++bar)
                    step(pageNo, copy, bar);
    }
    return sheets;
}

} // namespace kw
