// Generation of banded reports: the band loop, page starts, columns, bars, groups,
// sub-details, value resets and events, checked on the text records of the pages.

#include "ReportFixture.h"

#include "print/KwProces.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

using test::findText;
using test::PageText;
using test::pageTexts;
using test::ReportSetup;
using test::textsOf;

QStringList items(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("Item %1").arg(i);
    return out;
}

QStringList only(const QStringList& texts, const QString& prefix) {
    QStringList out;
    for (const QString& t : texts)
        if (t.startsWith(prefix))
            out << t;
    return out;
}

TEST(ReportGeneration, DetailRowsFlowOverPagesInRecordOrder) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 80));
    ReportSetup::label(s.band(btPageHeader), QStringLiteral("Header"));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
    auto* footer = s.band(btPageFooter);
    auto* pageNo = footer->AddControl<TKwRSysData>();
    pageNo->SetSysData(sdPageNo);
    pageNo->SetFormat(QStringLiteral("@N @ND0 "));
    pageNo->SetBounds(0, 0, 100, 20);
    s.report->Bands(0)->SetNewPage(true);
    footer->SetNewPage(true);
    s.report->Generate();

    const int pages = s.report->Pages().Count();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(only(textsOf(*s.report), QStringLiteral("Item ")), items(1, 80));
    for (int p = 0; p < pages; ++p) {
        const TPageInfo* page = s.report->Pages()[p];
        const QStringList texts = textsOf(*s.report, p);
        // Header, rows, then the footer with the page number (drawn when the page is left).
        ASSERT_GE(texts.size(), 3);
        EXPECT_EQ(texts[0], QStringLiteral("Header")) << p;
        EXPECT_EQ(texts.last().trimmed(), QString::number(p + 1)) << p;
        // Rows stay above the footer.
        for (const test::PageText& t : pageTexts(*s.report)) {
            if (t.page == p && t.text.startsWith(QLatin1String("Item "))) {
                EXPECT_LE(t.at.y() + 30, page->PageHeight() - page->BottomMargin - 30)
                    << t.text.toStdString();
            }
        }
    }
    EXPECT_EQ(s.report->ReportState(), rstIdle);
    EXPECT_EQ(s.report->CurPage(), 0);
}

TEST(ReportGeneration, PageOneGetsTitleHeaderAndFooterByTheirNewPage) {
    struct Case {
        bool titleNewPage, headerNewPage, footerNewPage;
        QStringList firstPage;
        QString secondPageFirst;
    };
    // The footer is drawn when its page is left, after the rows.
    const std::vector<Case> cases = {
        {false, false, false, {"Title", "Item 1"}, ""},
        {false, true, true, {"Title", "Header", "Item 1", "Footer"}, ""},
        {true, false, false, {"Title"}, "Header"},
        {true, true, false, {"Title", "Header"}, "Header"},
    };
    for (const Case& c : cases) {
        ReportSetup s;
        s.report->SetDataSet(test::numbers(s.owner.get(), 1));
        auto* title = s.band(btReportTitle);
        ReportSetup::label(title, QStringLiteral("Title"));
        title->SetNewPage(c.titleNewPage);
        auto* header = s.band(btPageHeader);
        ReportSetup::label(header, QStringLiteral("Header"));
        header->SetNewPage(c.headerNewPage);
        ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
        auto* footer = s.band(btPageFooter);
        ReportSetup::label(footer, QStringLiteral("Footer"));
        footer->SetNewPage(c.footerNewPage);
        s.report->Generate();
        EXPECT_EQ(textsOf(*s.report, 0), c.firstPage)
            << c.titleNewPage << c.headerNewPage << c.footerNewPage;
        if (c.titleNewPage) {
            ASSERT_EQ(s.report->Pages().Count(), 2);
            EXPECT_EQ(textsOf(*s.report, 1).first(), c.secondPageFirst);
            EXPECT_TRUE(textsOf(*s.report, 1).contains(QStringLiteral("Item 1")));
        } else {
            EXPECT_EQ(s.report->Pages().Count(), 1);
        }
    }
}

TEST(ReportGeneration, ColumnsStartAtTheirLeftEdgesAndFireColumnEvents) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 200));
    s.report->SetColumnNumber(3);
    s.report->SetColumnSpace(10);
    test::ReportEvents events;
    s.report->OnBeginColumn = TMethod{&events, QStringLiteral("BeginColumn")};
    s.report->OnEndColumn = TMethod{&events, QStringLiteral("EndColumn")};
    ReportSetup::label(s.band(btColumnHeader), QStringLiteral("Column"));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
    // A count per page: restarted at every column as well.
    auto* count = ReportSetup::expression(s.band(btColumnFooter), QStringLiteral("N"));
    count->Calculation()->SetCalcType(ctCount);
    count->Calculation()->SetResetType(rtEndPage);
    s.report->Generate();

    const TPageInfo* page = s.report->Pages()[0];
    const int barWidth = page->PageWidth() - page->LeftMargin - page->RightMargin;
    const int columnWidth = (barWidth - 2 * 10) / 3;
    std::set<int> lefts;
    for (const test::PageText& t : pageTexts(*s.report))
        if (t.page == 0 && t.text == QLatin1String("Column"))
            lefts.insert(t.at.x());
    ASSERT_EQ(lefts.size(), 3u);
    auto it = lefts.begin();
    EXPECT_EQ(*it++ - page->LeftMargin, 0);
    EXPECT_EQ(*it++ - page->LeftMargin, columnWidth + 10);
    EXPECT_EQ(*it++ - page->LeftMargin, 2 * (columnWidth + 10));
    // Item 1 in the first column, the next column continues where the first ended.
    EXPECT_EQ(findText(*s.report, QStringLiteral("Item 1")).at.x(), page->LeftMargin);
    EXPECT_EQ(events.entries.mid(0, 3),
              (QStringList{"begin column 0", "end column 0", "begin column 1"}));
    // Every column footer counts the rows of its own column.
    int rowsInFirstColumn = 0;
    for (const test::PageText& t : pageTexts(*s.report))
        if (t.page == 0 && t.at.x() == page->LeftMargin &&
            t.text.startsWith(QLatin1String("Item ")))
            ++rowsInFirstColumn;
    const QStringList footers = only(textsOf(*s.report, 0), QString());
    EXPECT_TRUE(textsOf(*s.report, 0).contains(QString::number(rowsInFirstColumn)));
}

TEST(ReportGeneration, BarsCutTheDesignIntoPageWidthsWithEqualBandHeights) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 50));
    s.report->SetBarNumber(2);
    auto* detail = s.band(btDetail);
    detail->SetStretch(true);
    ReportSetup::expression(detail, QStringLiteral("Name"));
    s.report->Generate();
    const TPageInfo* first = s.report->Pages()[0];
    const int barWidth = first->PageWidth() - first->LeftMargin - first->RightMargin;
    // A second element on the second bar, with a text that wraps into lines.
    ReportSetup s2;
    s2.report->SetDataSet(test::numbers(s2.owner.get(), 50));
    s2.report->SetBarNumber(2);
    auto* d2 = s2.band(btDetail);
    d2->SetStretch(true);
    ReportSetup::expression(d2, QStringLiteral("Name"));
    auto* wide =
        ReportSetup::expression(d2, QStringLiteral("'one two three'"), barWidth + 50, 0, 40);
    wide->SetStretch(true);
    wide->SetWordWrap(true);
    s2.report->Generate();

    EXPECT_EQ(s2.report->GetBarCount(), 2);

    const test::PageText one = findText(*s2.report, QStringLiteral("three"));
    ASSERT_GE(one.page, 0);
    EXPECT_EQ(s2.report->Pages()[one.page]->BarIndex, 1);
    EXPECT_EQ(one.at.x(), 50 + first->LeftMargin);
    // The rows of the first bar are as tall as the wrapped text of the second bar.
    const int y1 = findText(*s2.report, QStringLiteral("Item 1")).at.y();
    const int y2 = findText(*s2.report, QStringLiteral("Item 2")).at.y();
    const int y1short = findText(*s.report, QStringLiteral("Item 1")).at.y();
    const int y2short = findText(*s.report, QStringLiteral("Item 2")).at.y();
    EXPECT_GT(y2 - y1, y2short - y1short);
    // Each bar has the same pages.
    int bar0 = 0, bar1 = 0;
    for (const auto& page : s2.report->Pages())
        (page->BarIndex == 0 ? bar0 : bar1)++;
    EXPECT_EQ(bar0, bar1);
}

// Groups of three records over seven: headers, details and footers with sums per group
// and a grand total that counts every record once.
TEST(ReportGeneration, GroupsPrintHeadersFootersAndTotals) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 7, 3));
    int header = 0, footer = 0;
    s.report->AddGroup(header, footer, QStringLiteral("Grp"), 0, false, false);
    for (int i : {header, footer}) {
        s.report->Bands(i)->SetHeight(20);
        s.report->Bands(i)->SetWidth(700);
    }
    ReportSetup::expression(s.report->Bands(header), QStringLiteral("'Group ' + IntToStr(Grp)"));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
    auto* sum = ReportSetup::expression(s.report->Bands(s.report->FindBand(btGroupFooter)),
                                        QStringLiteral("Amount"));
    sum->Calculation()->SetCalcType(ctSum);
    sum->Calculation()->SetResetType(rtEndGroup);
    sum->Calculation()->SetResetGroup(QStringLiteral("Grp"));
    auto* summary = s.band(btReportSummary);
    auto* total = ReportSetup::expression(summary, QStringLiteral("Amount"));
    total->Calculation()->SetCalcType(ctSum);
    auto* count = ReportSetup::expression(summary, QStringLiteral("N"), 200);
    count->Calculation()->SetCalcType(ctCount);
    auto* last = ReportSetup::expression(summary, QStringLiteral("Name"), 400);
    (void)last;
    s.report->Generate();

    const QStringList expected = {"Group 1", "Item 1", "Item 2", "Item 3", "9",       "Group 2",
                                  "Item 4",  "Item 5", "Item 6", "22.5",   "Group 3", "Item 7",
                                  "10.5",    "42",     "7",      "Item 7"};
    QStringList got = textsOf(*s.report);
    for (QString& t : got)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    EXPECT_EQ(got, expected);
}

TEST(ReportGeneration, NestedGroupFootersCloseWithTheirOuterGroup) {
    // Outer groups by Grp (4 records each), inner groups by N mod 2 = 0 of the same
    // parity value across the outer break: the inner footer must close there too.
    ReportSetup s;
    auto* data = new TMemoryDataSet(s.owner.get());
    data->SetName(QStringLiteral("Sales"));
    data->AddField(QStringLiteral("Region"), ftString);
    data->AddField(QStringLiteral("Kind"), ftString);
    data->AddField(QStringLiteral("Qty"), ftInteger);
    data->Open();
    const std::vector<std::tuple<QString, QString, int>> rows = {
        {"North", "A", 1}, {"North", "A", 2},  {"North", "B", 4},
        {"South", "B", 8}, {"South", "B", 16}, {"West", "B", 32}};
    for (const auto& [region, kind, qty] : rows)
        data->AppendRecord(
            {Variant::fromText(region), Variant::fromText(kind), Variant::fromInteger(qty)});
    data->First();
    s.report->SetDataSet(data);
    int h1, f1, h2, f2;
    s.report->AddGroup(h1, f1, QStringLiteral("Region"), 0, false, false);
    s.report->AddGroup(h2, f2, QStringLiteral("Kind"), 0, false, false);
    for (TKwRBand* b : s.report->BandList()) {
        b->SetHeight(20);
        b->SetWidth(700);
    }
    ReportSetup::expression(s.report->Bands(h1), QStringLiteral("'R ' + Region"));
    ReportSetup::expression(s.report->Bands(h2), QStringLiteral("'K ' + Kind"));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("Qty"));
    for (const QString& group : {QStringLiteral("Region"), QStringLiteral("Kind")}) {
        for (TKwRBand* b : s.report->BandList()) {
            if (b->BandType() != btGroupFooter || b->Expression() != group)
                continue;
            auto* sum = ReportSetup::expression(b, QStringLiteral("Qty"));
            sum->Calculation()->SetCalcType(ctSum);
            sum->Calculation()->SetResetType(rtEndGroup);
            sum->Calculation()->SetResetGroup(group);
        }
    }
    s.report->Generate();
    // Kind B goes on from North to South, but its footer closes with North's.
    const QStringList expected = {"R North", "K A",    "1",       "2",   "3",  "K B", "4",
                                  "4",       "7",      "R South", "K B", "8",  "16",  "24",
                                  "24",      "R West", "K B",     "32",  "32", "32"};
    QStringList got = textsOf(*s.report);
    for (QString& t : got)
        t = t.trimmed();
    EXPECT_EQ(got, expected);
}

TEST(ReportGeneration, ReprintedGroupHeaderFollowsThePageBreak) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 120, 1000));
    int header, footer;
    s.report->AddGroup(header, footer, QStringLiteral("Grp"), 0, true, false);
    s.report->Bands(header)->SetHeight(20);
    ReportSetup::label(s.report->Bands(header), QStringLiteral("Group header"));
    ReportSetup::label(s.report->Bands(s.report->FindBand(btGroupFooter)),
                       QStringLiteral("Group footer"));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
    s.report->Generate();
    const int pages = s.report->Pages().Count();
    ASSERT_GT(pages, 1);
    // Once per page, and on the later pages below the first row of the page.
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = textsOf(*s.report, p);
        EXPECT_EQ(texts.count(QStringLiteral("Group header")), 1) << p;
        EXPECT_EQ(texts.indexOf(QStringLiteral("Group header")), p == 0 ? 0 : 1) << p;
    }
    EXPECT_EQ(textsOf(*s.report).count(QStringLiteral("Group footer")), 1);
    EXPECT_EQ(only(textsOf(*s.report), QStringLiteral("Item ")), items(1, 120));
}

TEST(ReportGeneration, GroupHeadersStartPagesByNewPageAndLessThan) {
    struct Case {
        bool newPage;
        double lessThan;
        int expectedPages;
    };
    // 4 groups of 2 rows: NewPage gives a page per group, also for the first group of
    // the bar (the first page keeps only what the page start printed); a LessThan above
    // the page height does the same.
    for (const Case& c : {Case{false, 0, 1}, Case{true, 0, 5}, Case{false, 5000, 5}}) {
        ReportSetup s;
        s.report->SetDataSet(test::numbers(s.owner.get(), 8, 2));
        int header, footer;
        s.report->AddGroup(header, footer, QStringLiteral("Grp"), c.lessThan, false, c.newPage);
        ReportSetup::expression(s.report->Bands(header),
                                QStringLiteral("'Group ' + IntToStr(Grp)"));
        ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
        s.report->Generate();
        EXPECT_EQ(s.report->Pages().Count(), c.expectedPages) << c.newPage << " " << c.lessThan;
        EXPECT_EQ(only(textsOf(*s.report), QStringLiteral("Item ")), items(1, 8));
    }
}

TEST(ReportGeneration, SubDetailBandsPrintAfterTheirDetail) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 2));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("'D' + IntToStr(N)"));
    ReportSetup::expression(s.band(btSubDetail), QStringLiteral("'S1-' + IntToStr(N)"));
    ReportSetup::expression(s.band(btSubDetail), QStringLiteral("'S2-' + IntToStr(N)"));
    s.report->Generate();
    EXPECT_EQ(textsOf(*s.report), (QStringList{"D1", "S1-1", "S2-1", "D2", "S1-2", "S2-2"}));

    // A sub-detail band with its own data set prints every record of it per record.
    ReportSetup o;
    o.report->SetDataSet(test::numbers(o.owner.get(), 2));
    auto* lines = test::numbers(o.owner.get(), 3, 1000, QStringLiteral("Lines"));
    ReportSetup::expression(o.band(btDetail), QStringLiteral("'D' + IntToStr(Numbers.N)"));
    auto* sub = o.band(btSubDetail);
    sub->SetDataset(lines);
    ReportSetup::expression(sub, QStringLiteral("'L' + IntToStr(Lines.N)"));
    o.report->Generate();
    EXPECT_EQ(textsOf(*o.report), (QStringList{"D1", "L1", "L2", "L3", "D2", "L1", "L2", "L3"}));
}

TEST(ReportGeneration, GroupResetsCompareGroupNamesByCase) {
    // ResetGroup "GRP" matches no group expression exactly: the sum runs on, while the
    // group band itself is reset by "grp" ignoring case.
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 4, 2));
    int header, footer;
    s.report->AddGroup(header, footer, QStringLiteral("Grp"), 0, false, false);
    ReportSetup::expression(s.report->Bands(header), QStringLiteral("'Group ' + IntToStr(Grp)"));
    s.band(btDetail, 0);
    auto* footerBand = s.report->Bands(s.report->FindBand(btGroupFooter));
    auto* exact = ReportSetup::expression(footerBand, QStringLiteral("N"));
    exact->Calculation()->SetCalcType(ctSum);
    exact->Calculation()->SetResetType(rtEndGroup);
    exact->Calculation()->SetResetGroup(QStringLiteral("Grp"));
    auto* other = ReportSetup::expression(footerBand, QStringLiteral("N"), 200);
    other->Calculation()->SetCalcType(ctSum);
    other->Calculation()->SetResetType(rtEndGroup);
    other->Calculation()->SetResetGroup(QStringLiteral("GRP"));
    s.report->Generate();
    QStringList got = textsOf(*s.report);
    for (QString& t : got)
        t = t.trimmed();
    EXPECT_EQ(got, (QStringList{"Group 1", "3", "3", "Group 2", "7", "10"}));
}

TEST(ReportGeneration, EventsFireAroundBandsAndElementsAndAbortSkipsTheRest) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 1));
    auto* detail = s.band(btDetail);
    ReportSetup::label(detail, QStringLiteral("first"));
    ReportSetup::label(detail, QStringLiteral("second"), 200);
    test::ReportEvents events;
    events.abortAfterControl = QStringLiteral("first");
    s.report->BeforeBandPrint = TMethod{&events, QStringLiteral("BeforeBand")};
    s.report->AfterBandPrint = TMethod{&events, QStringLiteral("AfterBand")};
    s.report->BeforeControlPrint = TMethod{&events, QStringLiteral("BeforeControl")};
    s.report->AfterControlPrint = TMethod{&events, QStringLiteral("AfterControl")};
    s.report->Generate();
    const QStringList once = {"before band 5", "before first", "after first", "after band 5"};
    EXPECT_EQ(events.entries, once + once); // measured, then drawn
    EXPECT_EQ(textsOf(*s.report), QStringList{"first"});
}

TEST(ReportGeneration, MissingOrClosedDataSetIsRefused) {
    ReportSetup s;
    try {
        s.report->Generate();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Property DataSet wasn't specified."));
    }
    auto* data = test::numbers(s.owner.get(), 1);
    data->Close();
    s.report->SetDataSet(data);
    try {
        s.report->Generate();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dataset is not active."));
    }
    EXPECT_EQ(s.report->Pages().Count(), 0);
}

// Logs page starts and presses Cancel while the second page starts.
class Canceller : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void BeginPage(QObject*, int Page, int) {
        if (Page == 2 && ProgressWindow())
            ProgressWindow()->reject();
    }
};

TEST(ReportGeneration, CancelEndsWithACompleteShorterDocument) {
    ReportSetup s;
    s.report->SetAnimatedStatus(true);
    s.report->SetDataSet(test::numbers(s.owner.get(), 500));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
    ReportSetup::label(s.band(btReportSummary), QStringLiteral("Summary"));
    Canceller canceller;
    s.report->OnBeginPage = TMethod{&canceller, QStringLiteral("BeginPage")};
    s.report->Prepare();
    if (!ProgressWindow() && s.report->Pages().Count() > 2)
        GTEST_SKIP() << "no progress window on this platform";
    EXPECT_TRUE(s.report->Prepared());
    EXPECT_EQ(s.report->Pages().Count(), 2);
    EXPECT_EQ(textsOf(*s.report).last(), QStringLiteral("Summary"));
}

// Elements keep the parse of their expressions between records; what changes between two
// generations is seen in the next one.
TEST(ReportGeneration, ChangesBetweenGenerationsAreSeen) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 3));
    auto* value = ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
    s.report->Generate();
    EXPECT_EQ(only(textsOf(*s.report), QStringLiteral("Item ")), items(1, 3));

    value->SetExpression(QStringLiteral("N * 2"));
    s.report->Generate();
    EXPECT_EQ(textsOf(*s.report), (QStringList{"2", "4", "6"}));

    // Another data set with the field names of the first.
    auto* other = new TMemoryDataSet(s.owner.get());
    other->SetName(QStringLiteral("Other"));
    other->AddField(QStringLiteral("Name"), ftString);
    other->AddField(QStringLiteral("N"), ftInteger);
    other->Open();
    other->AppendRecord({Variant::fromText(QStringLiteral("x")), Variant::fromInteger(10)});
    other->AppendRecord({Variant::fromText(QStringLiteral("y")), Variant::fromInteger(20)});
    other->First();
    s.report->SetDataSet(other);
    s.report->Generate();
    EXPECT_EQ(textsOf(*s.report), (QStringList{"20", "40"}));

    // The same data set with its fields made anew, N now text.
    other->Close();
    other->EmptyDataSet();
    other->ClearFields();
    other->AddField(QStringLiteral("N"), ftString);
    other->Open();
    other->AppendRecord({Variant::fromText(QStringLiteral("7"))});
    other->First();
    value->SetExpression(QStringLiteral("N + 'a'"));
    s.report->Generate();
    EXPECT_EQ(textsOf(*s.report), (QStringList{"7a"}));
}

// A data set of signed values in groups: Grp and V.
TMemoryDataSet* valuesSet(TComponent* owner, const std::vector<std::pair<int, int>>& rows) {
    auto* data = new TMemoryDataSet(owner);
    data->SetName(QStringLiteral("Vals"));
    data->AddField(QStringLiteral("Grp"), ftInteger);
    data->AddField(QStringLiteral("V"), ftInteger);
    data->Open();
    for (const auto& [grp, v] : rows)
        data->AppendRecord({Variant::fromInteger(grp), Variant::fromInteger(v)});
    data->First();
    return data;
}

QStringList trimmedTexts(const TKwPrintBaseComponent& report, int page = -1) {
    QStringList out = textsOf(report, page);
    for (QString& t : out)
        t = t.trimmed();
    return out;
}

// Group footers and the summary give what SQL's COUNT, SUM, AVG, MIN and MAX give over
// the records of the group and of the report; over no records a count and a sum are 0.
TEST(ReportGeneration, CalculationsEqualThoseOfTheirRecords) {
    struct Case {
        TCalcType type;
        QStringList groups; // footer of group 1, group 2
        QString total;
        QString empty;
    };
    // Group 1: -3, -7; group 2: 5, 9, 1.
    const std::vector<Case> cases = {
        {ctCount, {"2", "3"}, "5", "0"},   {ctSum, {"-10", "15"}, "5", "0"},
        {ctAverage, {"-5", "5"}, "1", ""}, {ctLowest, {"-7", "1"}, "-7", ""},
        {ctHighest, {"-3", "9"}, "9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        for (bool empty : {false, true}) {
            ReportSetup s;
            s.report->SetDataSet(
                valuesSet(s.owner.get(), empty ? std::vector<std::pair<int, int>>{}
                                               : std::vector<std::pair<int, int>>{
                                                     {1, -3}, {1, -7}, {2, 5}, {2, 9}, {2, 1}}));
            int header, footer;
            s.report->AddGroup(header, footer, QStringLiteral("Grp"), 0, false, false);
            s.report->Bands(header)->SetHeight(0);
            s.band(btDetail, 0);
            auto* inGroup = ReportSetup::expression(
                s.report->Bands(s.report->FindBand(btGroupFooter)), QStringLiteral("V"));
            inGroup->Calculation()->SetCalcType(c.type);
            inGroup->Calculation()->SetResetType(rtEndGroup);
            inGroup->Calculation()->SetResetGroup(QStringLiteral("Grp"));
            auto* total = ReportSetup::expression(s.band(btReportSummary), QStringLiteral("V"));
            total->Calculation()->SetCalcType(c.type);
            s.report->Generate();
            const QStringList expected =
                empty ? QStringList{c.empty} : c.groups + QStringList{c.total};
            EXPECT_EQ(trimmedTexts(*s.report), expected) << empty;
        }
    }
}

// A page footer totals the rows printed on its page, and the pages add up to the report.
TEST(ReportGeneration, PageFootersTotalTheirPage) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 90));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
    auto* footer = s.band(btPageFooter);
    footer->SetNewPage(true);
    auto* count = ReportSetup::expression(footer, QStringLiteral("N"), 0);
    count->SetDisplayName(QStringLiteral("count"));
    count->Calculation()->SetCalcType(ctCount);
    count->Calculation()->SetResetType(rtEndPage);
    auto* sum = ReportSetup::expression(footer, QStringLiteral("'S' + IntToStr(N)"), 200);
    (void)sum;
    auto* total = ReportSetup::expression(footer, QStringLiteral("N"), 400);
    total->Calculation()->SetCalcType(ctSum);
    total->Calculation()->SetResetType(rtEndPage);
    s.report->Generate();
    const int pages = s.report->Pages().Count();
    ASSERT_GT(pages, 1);
    int rows = 0;
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        const QStringList texts = trimmedTexts(*s.report, p);
        const QStringList names = only(texts, QStringLiteral("Item "));
        int sumOfN = 0;
        for (const QString& name : names)
            sumOfN += name.mid(5).toInt();
        // The footer is drawn when the page is left: its texts come last.
        ASSERT_GE(texts.size(), 3);
        EXPECT_EQ(texts[texts.size() - 3], QString::number(names.size()));
        EXPECT_EQ(texts.last(), QString::number(sumOfN));
        rows += int(names.size());
    }
    EXPECT_EQ(rows, 90);
}

// Each sub-record is taken once by the running values, wherever their band is.
TEST(ReportGeneration, SubDetailRecordsCountOnce) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 2));
    auto* lines = test::numbers(s.owner.get(), 3, 1000, QStringLiteral("Lines"));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("'D' + IntToStr(Numbers.N)"));
    auto* sub = s.band(btSubDetail);
    sub->SetDataset(lines);
    auto* running = ReportSetup::expression(sub, QStringLiteral("Lines.N"));
    running->Calculation()->SetCalcType(ctSum);
    auto* summary = s.band(btReportSummary);
    auto* sum = ReportSetup::expression(summary, QStringLiteral("Lines.N"));
    sum->Calculation()->SetCalcType(ctSum);
    auto* count = ReportSetup::expression(summary, QStringLiteral("Lines.Name"), 200);
    count->Calculation()->SetCalcType(ctCount);
    auto* masters = ReportSetup::expression(summary, QStringLiteral("Numbers.N"), 400);
    masters->Calculation()->SetCalcType(ctCount);
    s.report->Generate();
    EXPECT_EQ(trimmedTexts(*s.report),
              (QStringList{"D1", "1", "3", "6", "D2", "7", "9", "12", "12", "6", "2"}));
}

// Every detail band prints once for each record, in band order.
TEST(ReportGeneration, EveryDetailBandPrintsEachRecord) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 3));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("'A' + IntToStr(N)"));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("'B' + IntToStr(N)"));
    auto* count = ReportSetup::expression(s.band(btReportSummary), QStringLiteral("N"));
    count->Calculation()->SetCalcType(ctCount);
    s.report->Generate();
    EXPECT_EQ(trimmedTexts(*s.report), (QStringList{"A1", "B1", "A2", "B2", "A3", "B3", "3"}));
}

// A group header that starts its own page, reprinted on every page, is printed once there.
TEST(ReportGeneration, ReprintedHeaderThatStartsAPagePrintsOnce) {
    for (bool newPage : {true, false}) {
        SCOPED_TRACE(newPage);
        ReportSetup s;
        s.report->SetDataSet(test::numbers(s.owner.get(), 6, 2));
        int header, footer;
        // Without NewPage, a LessThan above the page height starts the pages.
        s.report->AddGroup(header, footer, QStringLiteral("Grp"), newPage ? 0 : 5000, true,
                           newPage);
        ReportSetup::expression(s.report->Bands(header),
                                QStringLiteral("'Group ' + IntToStr(Grp)"));
        ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
        s.report->Generate();
        QStringList headers;
        for (int p = 0; p < s.report->Pages().Count(); ++p)
            headers << only(textsOf(*s.report, p), QStringLiteral("Group ")).join(u'|');
        EXPECT_EQ(headers, (QStringList{"", "Group 1", "Group 2", "Group 3"}));
        EXPECT_EQ(only(textsOf(*s.report), QStringLiteral("Item ")), items(1, 6));
    }
}

// A group footer without a header closes its group once.
TEST(ReportGeneration, FooterOnlyGroupsPrintAtTheirEnd) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 5, 2));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
    auto* footer = s.band(btGroupFooter);
    footer->SetExpression(QStringLiteral("Grp"));
    auto* sum = ReportSetup::expression(footer, QStringLiteral("N"));
    sum->Calculation()->SetCalcType(ctSum);
    sum->Calculation()->SetResetType(rtEndGroup);
    sum->Calculation()->SetResetGroup(QStringLiteral("Grp"));
    s.report->Generate();
    EXPECT_EQ(trimmedTexts(*s.report),
              (QStringList{"Item 1", "Item 2", "3", "Item 3", "Item 4", "7", "Item 5", "5"}));
}

// Variables have the value of the record being printed, in every band.
TEST(ReportGeneration, VariablesFollowTheRecordPrinted) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 4, 2));
    TKwRVariable* tenfold = s.report->Variables()->Add();
    tenfold->SetName(QStringLiteral("Tenfold"));
    tenfold->SetExpression(QStringLiteral("N * 10"));
    TKwRVariable* running = s.report->Variables()->Add();
    running->SetName(QStringLiteral("Running"));
    running->SetExpression(QStringLiteral("N"));
    running->Calculation()->SetCalcType(ctSum);
    int header, footer;
    s.report->AddGroup(header, footer, QStringLiteral("Grp"), 0, false, false);
    s.report->Bands(header)->SetHeight(0);
    ReportSetup::expression(s.band(btDetail), QStringLiteral("Tenfold + '/' + Running"));
    ReportSetup::expression(s.report->Bands(s.report->FindBand(btGroupFooter)),
                            QStringLiteral("'F' + Tenfold + '/' + Running"));
    ReportSetup::expression(s.band(btReportSummary), QStringLiteral("'S' + Running"));
    s.report->Generate();
    EXPECT_EQ(trimmedTexts(*s.report),
              (QStringList{"10/1", "20/3", "F20/3", "30/6", "40/10", "F40/10", "S10"}));
}

// The report title shows the page and column it is printed on; counters print whole.
TEST(ReportGeneration, TitleShowsItsPageAndColumn) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 1));
    auto* title = s.band(btReportTitle);
    ReportSetup::expression(title,
                            QStringLiteral("'P' + IntToStr(PageNo) + ' C' + IntToStr(ColumnNo)"));
    auto* pageNo = title->AddControl<TKwRSysData>();
    pageNo->SetSysData(sdPageNo);
    pageNo->SetBounds(200, 0, 100, 20);
    auto* columns = title->AddControl<TKwRSysData>();
    columns->SetSysData(sdColumnCount);
    columns->SetBounds(400, 0, 100, 20);
    s.band(btDetail, 0);
    s.report->Generate();
    EXPECT_EQ(pageNo->Format(), QStringLiteral("@N "));
    EXPECT_EQ(trimmedTexts(*s.report), (QStringList{"P1 C1", "1", "1"}));
}

// Footers at the end of the data and the summary start a page when they do not fit.
TEST(ReportGeneration, LastBandsThatDoNotFitStartAPage) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 1));
    s.report->Generate();
    const TPageInfo* page = s.report->Pages()[0];
    const int free = page->PageHeight() - page->BottomMargin - page->TopMargin;
    for (const bool summaryBand : {false, true}) {
        SCOPED_TRACE(summaryBand);
        ReportSetup t;
        t.report->SetDataSet(test::numbers(t.owner.get(), 1));
        auto* pageFooter = t.band(btPageFooter);
        pageFooter->SetNewPage(true);
        ReportSetup::label(pageFooter, QStringLiteral("Foot"));
        if (summaryBand) {
            ReportSetup::label(t.band(btReportSummary), QStringLiteral("End"));
        } else {
            int header, footer;
            t.report->AddGroup(header, footer, QStringLiteral("Grp"), 0, false, false);
            t.report->Bands(header)->SetHeight(0);
            ReportSetup::label(t.report->Bands(t.report->FindBand(btGroupFooter)),
                               QStringLiteral("End"));
        }
        // The detail fills what the page footer leaves.
        ReportSetup::expression(t.band(btDetail, free - 30), QStringLiteral("Name"));
        t.report->Generate();
        ASSERT_EQ(t.report->Pages().Count(), 2);
        EXPECT_EQ(textsOf(*t.report, 0), (QStringList{"Item 1", "Foot"}));
        EXPECT_EQ(textsOf(*t.report, 1), (QStringList{"End", "Foot"}));
        const PageText end = findText(*t.report, QStringLiteral("End"));
        const PageText foot = pageTexts(*t.report).back();
        EXPECT_LT(end.at.y(), foot.at.y());
    }
}

// Generation left by an exception leaves the report out of its generating state.
TEST(ReportGeneration, FailedGenerationLeavesTheGeneratingState) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 3));
    ReportSetup::expression(s.band(btDetail), QStringLiteral("Name +"));
    EXPECT_THROW(s.report->Generate(), Exception);
    EXPECT_EQ(s.report->ReportState(), rstIdle);
}

// Bar, column and band counts beyond what a report can take are refused before anything
// is generated.
TEST(ReportGeneration, CountsBeyondTheLimitsAreRefused) {
    struct Case {
        int bars, columns, extraBands;
        const char* message;
    };
    const Case cases[] = {
        {MaxReportBars + 1, 1, 0, "bars"},
        {1000000, 1, 0, "bars"},
        {1, MaxReportColumns + 1, 0, "columns"},
        {1, 1, MaxReportBands, "bands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ReportSetup s;
        s.report->SetDataSet(test::numbers(s.owner.get(), 3));
        s.report->SetBarNumber(c.bars);
        s.report->SetColumnNumber(c.columns);
        s.band(btDetail);
        for (int i = 0; i < c.extraBands; ++i)
            s.report->AddBand(btReportSummary, true);
        try {
            s.report->Generate();
            ADD_FAILURE() << "generated";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message)))
                << e.Message().toStdString();
        }
        EXPECT_EQ(s.report->Pages().Count(), 0);
        EXPECT_EQ(s.report->ReportState(), rstIdle);
    }
    // At the limits a report generates.
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 1));
    s.report->SetBarNumber(3);
    s.report->SetColumnNumber(MaxReportColumns);
    s.band(btDetail);
    s.report->Generate();
    EXPECT_EQ(s.report->GetBarCount(), 3);
}

// A stretching text taller than a page goes on on the following pages, above the page
// footer, every word once.
TEST(ReportGeneration, LongTextGoesOnOnTheFollowingPages) {
    QStringList words;
    for (int i = 1; i <= 600; ++i)
        words << QStringLiteral("w%1").arg(i);
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 2));
    auto* footer = s.band(btPageFooter);
    footer->SetNewPage(true);
    ReportSetup::label(footer, QStringLiteral("Foot"));
    auto* detail = s.band(btDetail, 20);
    detail->SetStretch(true);
    ReportSetup::expression(detail, QStringLiteral("Name"));
    // Text constants are short: the text is joined from pieces of 40 words.
    QStringList pieces;
    for (qsizetype i = 0; i < words.size(); i += 40)
        pieces << QStringLiteral("'") + words.mid(i, 40).join(u' ') + QStringLiteral(" '");
    auto* text = ReportSetup::expression(
        detail, pieces.join(QStringLiteral(" + ")) + QStringLiteral(" + IntToStr(N)"), 200, 0, 120);
    text->SetStretch(true);
    text->SetWordWrap(true);
    s.report->Generate();
    ASSERT_GT(s.report->Pages().Count(), 2);
    QStringList printed;
    for (const PageText& t : pageTexts(*s.report)) {
        const TPageInfo* page = s.report->Pages()[t.page];
        if (t.text.startsWith(QLatin1Char('w'))) {
            printed << t.text.split(u' ', Qt::SkipEmptyParts);
            // Above the footer (which is the last 30 pixels of the free area).
            EXPECT_LT(t.at.y(), page->PageHeight() - page->BottomMargin - 30)
                << t.text.toStdString();
        }
    }
    QStringList expected = words;
    expected += QStringLiteral("1");
    expected += words;
    expected += QStringLiteral("2");
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(textsOf(*s.report).count(QStringLiteral("Foot")), s.report->Pages().Count());
    EXPECT_EQ(only(textsOf(*s.report), QStringLiteral("Item ")), items(1, 2));
    EXPECT_EQ(text->ContinueFrom, 0);
    EXPECT_FALSE(text->Breaking);
}

} // namespace
} // namespace kw

#include "GenerationTest.moc"
