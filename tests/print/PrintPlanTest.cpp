// The order of sheets of a print job and the page lists of the range choices.
#include "print/PrintPlan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kw {
namespace {

// Writes each printed step as page.bar, "c" and copy, with "|" when a page break follows: page 2,
// bar 1, copy 1 with a break reads "2.1c1|". Unprinted steps are skipped.
QString describe(const std::vector<PrintSheet>& sheets) {
    QStringList parts;
    for (const PrintSheet& s : sheets) {
        // Planned steps that print nothing stay out of the text, so only sheets that reach the
        // printer are compared.
        if (!s.Printed)
            continue;
        parts.append(QStringLiteral("%1.%2c%3%4")
                         .arg(s.PageNo)
                         .arg(s.Bar)
                         .arg(s.Copy)
                         .arg(s.NewPageAfter ? QStringLiteral("|") : QString()));
    }
    return parts.join(QLatin1Char(' '));
}

TEST(PrintPlan, SheetOrderAndPageBreaks) {
    const QStringList all5 = {"1", "2", "3", "4", "5"};
    struct Case {
        const char* name;
        int pages, bars, copies;
        bool collate;
        QStringList list;
        const char* expected;
    } cases[] = {
        {"pages 2-3 of five in two bars", 5, 2, 1, false, {"2", "3"}, "2.0c1| 2.1c1| 3.0c1| 3.1c1"},
        {"a listed page beyond the last still breaks",
         3,
         1,
         1,
         false,
         {"2", "3", "7"},
         "2.0c1| 3.0c1|"},
        {"three copies uncollated",
         2,
         1,
         3,
         false,
         {"1", "2"},
         "1.0c1| 1.0c2| 1.0c3| 2.0c1| 2.0c2| 2.0c3"},
        {"two copies collated in two bars",
         2,
         2,
         2,
         true,
         {"1", "2"},
         "1.0c1| 1.1c1| 2.0c1| 2.1c1| 1.0c2| 1.1c2| 2.0c2| 2.1c2"},
        {"odd pages", 4, 1, 1, false, {"1", "3"}, "1.0c1| 3.0c1"},
        {"empty list prints nothing", 3, 1, 2, true, {}, ""},
        {"empty store prints nothing", 1, 0, 1, false, all5, ""},
    };
    // Cases include the last sheet of a job without a break, a listed page past the end that still
    // breaks, and a store with no bars that prints nothing whatever the list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(PlanPrintSheets(c.pages, c.bars, c.copies, c.collate, c.list)),
                  QString::fromLatin1(c.expected));
    }
}

TEST(PrintPlan, EveryStepIsVisitedEvenWhenNotPrinted) {
    // The progress of a job counts every (page, copy, bar), listed or not.
    const auto sheets = PlanPrintSheets(5, 2, 3, false, {"2"});
    // Five pages times two bars times three copies make 30 steps, listed or not.
    EXPECT_EQ(sheets.size(), 30u);
    // Only page 2 is listed: two bars times three copies give 6 printed steps.
    EXPECT_EQ(std::count_if(sheets.begin(), sheets.end(), [](auto& s) { return s.Printed; }), 6);
}

TEST(PrintPlan, StepsComeOneAtATimeForAnyNumberOfCopies) {
    // A billion copies of 40,000 pages in two bars: planned step by step, not up front.
    PrintSheetPlan plan(40000, 2, 999999999, true, {"1", "40000"});
    // The product exceeds 32 bits, hence the 64-bit literal.
    EXPECT_EQ(plan.StepCount(), 40000LL * 2 * 999999999);
    std::vector<PrintSheet> first;
    PrintSheet sheet;
    // Next hands out one sheet per call and returns false when the plan ends; the loop stops after
    // two more steps than one copy holds.
    while (first.size() < 80002 && plan.Next(&sheet))
        first.push_back(sheet);
    ASSERT_EQ(first.size(), 80002u);
    EXPECT_EQ(first[0], (PrintSheet{1, 0, 1, true, true}));
    // Page 2 is not listed: the step is visited but neither prints nor breaks.
    EXPECT_EQ(first[2], (PrintSheet{2, 0, 1, false, false}));
    EXPECT_EQ(first[79999], (PrintSheet{40000, 1, 1, true, true}));
    // Collated, one copy takes 40000 pages times 2 bars = 80000 steps, so index 80000 starts copy
    // 2 at page 1.
    EXPECT_EQ(first[80000], (PrintSheet{1, 0, 2, true, true}));

    // Only entries in their own decimal form name pages, as the list is compared as text.
    EXPECT_EQ(describe(PlanPrintSheets(3, 1, 1, false, {"02", "3", "x"})),
              QStringLiteral("3.0c1|"));
}

TEST(PrintPlan, PageListOfEachChoice) {
    struct Case {
        TPageRangeChoice choice;
        int pageCount, curPage;
        QString text;
        QStringList expected;
    } cases[] = {
        {TPageRangeChoice::All, 3, 0, {}, {"1", "2", "3"}},
        {TPageRangeChoice::Even, 5, 0, {}, {"2", "4"}},
        {TPageRangeChoice::Odd, 5, 0, {}, {"1", "3", "5"}},
        {TPageRangeChoice::Current, 5, 2, {}, {"3"}},
        {TPageRangeChoice::Range, 5, 0, QStringLiteral("1,3,5-7"), {"1", "3", "5", "6", "7"}},
        {TPageRangeChoice::Range, 5, 0, QStringLiteral("7-5"), {"5", "7"}},
        {TPageRangeChoice::Range, 5, 0, QStringLiteral("2,2,1"), {"1", "2"}},
        {TPageRangeChoice::Range, 5, 0, QString(), {}},
    };
    // Current uses a zero-based curPage (2 gives "3"); Range removes duplicates and sorts ("2,2,1"
    // gives 1, 2); "5-7" names pages past the count of five; empty text gives no pages.
    for (const Case& c : cases) {
        // The trace names both the range text and the choice's number, since several cases share
        // one choice.
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(int(c.choice)));
        EXPECT_EQ(BuildPageList(c.choice, c.pageCount, c.curPage, c.text), c.expected);
    }
}

} // namespace
} // namespace kw
