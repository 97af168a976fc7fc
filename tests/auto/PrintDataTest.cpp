/*
 * Tests the table layout that splits columns into bars, and the data report that prints a dataset,
 * a data grid or any control with the right properties. TableLayout is driven directly: Place sets
 * each column's position for a printable width. After that, BarLastColumn, TotalWidth and ColumnX
 * answer questions about bars. The report tests build a memory dataset, choose where the columns
 * come from, call Prepare and read texts or pixels back by page and bar. Small test classes expose
 * DataSource, Columns or Selected as Qt properties, which is how the report recognises a grid.
 * Selection supplies the chosen bookmarks through two callbacks invoked by name.
 */
#include "AutoTestSupport.h"

#include "auto/KwRAuto.h"
#include "auto/TableLayout_p.h"
#include "platform/controls/DBGrid.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/Query.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kw;
using namespace kw::test;

namespace {

// A data-aware grid of the column kind, as an application might write one.
class TestColumn : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString Title MEMBER Title)
    Q_PROPERTY(int Width MEMBER Width)
public:
    explicit TestColumn(TCollection* collection = nullptr) : TCollectionItem(collection) {}
    // FieldName, Title and Width are exposed as properties, and these are what the report reads
    // from each column.
    QString FieldName;
    QString Title;
    int Width = 0;
};

class TestGrid : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(kw::TDataSource* DataSource MEMBER DataSource)
    Q_PROPERTY(kw::TCollection* Columns READ Columns)
public:
    // Default grids hold TestColumn items; the protected constructor lets a subclass pick another
    // item class.
    TestGrid() : TestGrid(TCollection::itemClass<TestColumn>()) {}
    TDataSource* DataSource = nullptr;
    TCollection* Columns() { return &columns; }
    TCollection columns;

protected:
    explicit TestGrid(const TCollectionItemClass& ItemClass) : columns(ItemClass) {}
};

// Columns whose items have no field name: not a grid the report can read.
class NamelessItem : public TCollectionItem {
    Q_OBJECT
public:
    // This item has no FieldName property, so a grid of these is turned down.
    explicit NamelessItem(TCollection* collection = nullptr) : TCollectionItem(collection) {}
};

class NamelessGrid : public TestGrid {
    Q_OBJECT
public:
    NamelessGrid() : TestGrid(TCollection::itemClass<NamelessItem>()) {}
};

// A grid that lists its visible columns as "field<TAB>width<TAB>title" lines.
class SelectionGrid : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(kw::TDataSource* DataSource MEMBER DataSource)
    Q_PROPERTY(kw::TStrings* Selected READ Selected)
public:
    // The report reads Selected; when the list is empty at Prepare, it gets one line per visible
    // field.
    TDataSource* DataSource = nullptr;
    TStrings* Selected() { return &selected; }
    TStringList selected;
};

class Selection : public QObject {
    Q_OBJECT
public:
    std::vector<QByteArray> bookmarks;
    // Called through OnGetSelectedCount; it reports how many bookmarks follow.
    Q_INVOKABLE void Count(QObject* Sender, int& Count) {
        Q_UNUSED(Sender);
        Count = int(bookmarks.size());
    }
    Q_INVOKABLE void Next(QObject* Sender, int Index, QByteArray& Selected) {
        Q_UNUSED(Sender);
        // Called through OnGetNextSelected for each index below the count; at() throws
        // std::out_of_range past the end.
        Selected = bookmarks.at(std::size_t(Index));
    }
};

// Fish records: No, Name, and as many text columns as asked.
struct FishReport {
    TMemoryDataSet data;
    TKwPrintData report;
    explicit FishReport(int rows, int extraColumns = 0, int width = 10) {
        data.SetName(QStringLiteral("Fish"));
        data.AddField(QStringLiteral("No"), ftInteger);
        // The display width sets a column's default printed width. A width of 20 makes four notes
        // too wide for one page in the bar tests.
        data.AddField(QStringLiteral("Name"), ftString)->SetDisplayWidth(width);
        for (int c = 0; c < extraColumns; ++c)
            data.AddField(QStringLiteral("Note%1").arg(c + 1), ftString)->SetDisplayWidth(width);
        data.Open();
        for (int i = 1; i <= rows; ++i) {
            std::vector<Variant> values{Variant::fromInteger(i),
                                        Variant::fromText(QStringLiteral("Fish %1").arg(i))};
            for (int c = 0; c < extraColumns; ++c)
                values.push_back(Variant::fromText(QStringLiteral("n%1.%2").arg(c + 1).arg(i)));
            data.AppendRecord(values);
        }
        report.SetAnimatedStatus(false);
        report.SetColumnSource(csDataSet);
        report.SetDataSet(&data);
    }
    // Counts exact matches, not substrings, among the texts of one page and bar.
    int countOn(int page, int bar, const QString& text) const {
        return int(textsOf(report, page, bar).count(text));
    }
};

// Builds a column of the given width, optionally fixed so that it repeats on every bar.
TColumnInfo column(int width, bool fixed = false) {
    TColumnInfo c;
    c.Width = width;
    c.Fixed = fixed;
    return c;
}

} // namespace

TEST(TableLayout, BarsOfFiveColumnsAndARepeatedNumberColumn) {
    TableLayout layout;
    for (int i = 0; i < 5; ++i)
        layout.Columns.push_back(column(300));
    // Each column takes its width plus a gap of 2 on each side, 304 here. Three columns fit in
    // 1000 (912), but a fourth would need 1216.
    layout.Place(1000, false);
    EXPECT_EQ(layout.BarLastColumn(0, 1000), 2);
    // A bar starting at column 3 holds columns 3 and 4, 608 wide.
    EXPECT_EQ(layout.BarLastColumn(3, 1000), 4);
    // Sums the columns of every bar between the two given columns: 5 × 304.
    EXPECT_EQ(layout.TotalWidth(0, 4, 1000), 5 * 304);

    TableLayout numbered;
    // The fixed column of 40 takes 44 and is put at the left of every bar.
    numbered.Columns.push_back(column(40, true));
    for (int i = 0; i < 5; ++i)
        numbered.Columns.push_back(column(300));
    numbered.Place(1000, false);
    // 44 + 3 × 304 = 956 fits; a fourth column would not.
    EXPECT_EQ(numbered.BarLastColumn(0, 1000), 3);
    EXPECT_EQ(numbered.BarLastColumn(4, 1000), 5);
    // The number column is counted again for the second bar.
    EXPECT_EQ(numbered.TotalWidth(0, 5, 1000), 44 + 5 * 304 + 44);
    // On the second bar: the number column at the left, then column 4 right after it.
    EXPECT_EQ(numbered.ColumnX(0, 4, 100), 102);
    EXPECT_EQ(numbered.ColumnX(4, 4, 100), 100 + 44 + 2);
    // Column 2 is not on the bar that starts at column 4, so ColumnX gives -1.
    EXPECT_EQ(numbered.ColumnX(2, 4, 100), -1);
}

TEST(TableLayout, AColumnWiderThanThePageIsABarOfItsOwn) {
    TableLayout layout;
    layout.Columns = {column(300), column(1500), column(300)};
    layout.Place(1000, false);
    // 304 + 1504 exceeds 1000, so column 0 ends its bar and the 1500-wide column stands alone.
    EXPECT_EQ(layout.BarLastColumn(0, 1000), 0);
    EXPECT_EQ(layout.BarLastColumn(1, 1000), 1);
    EXPECT_EQ(layout.BarLastColumn(2, 1000), 2);
}

TEST(TableLayout, AutoFitEndsAtTheRightMargin) {
    for (const std::vector<int>& widths :
         {std::vector<int>{100, 250, 333}, {700, 900, 50, 13}, {2000}, {10, 10}}) {
        TableLayout layout;
        for (int w : widths)
            layout.Columns.push_back(column(w));
        // Auto fit changes the widths so the last column plus its gap ends exactly at 718, all on
        // one bar.
        layout.Place(718, true);
        const TColumnInfo& last = layout.Columns.back();
        EXPECT_EQ(last.Left + last.Width + layout.GapHorizontal, 718) << widths.size();
        EXPECT_EQ(layout.BarLastColumn(0, 718), int(widths.size()) - 1);
    }
}

TEST(PrintData, WideTableSplitsIntoBarsWithTheNumberColumnOnEach) {
    FishReport r(5, 4, 20);
    // Record numbers print in a first column that repeats on every bar.
    r.report.SetPrintRecNo(rnFirstColOnEachBar);
    r.report.Prepare();
    ASSERT_GE(r.report.GetBarCount(), 2);
    QStringList seen;
    const QStringList titles{"No", "Name", "Note1", "Note2", "Note3", "Note4"};
    for (int bar = 0; bar < r.report.GetBarCount(); ++bar) {
        const TPageInfo& page = *r.report.FindPage(0, bar);
        const auto texts = pageTexts(page);
        // Every record number on every bar, in the first column.
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(r.countOn(0, bar, QString::number(i)) >= 1, true) << bar << " " << i;
        for (const QString& title : titles) {
            const PageText* t = findText(texts, title);
            if (!t)
                continue;
            seen << title;
            // Titles must start inside the right margin.
            EXPECT_LT(t->at.x(), page.PageWidth() - page.RightMargin) << title.toStdString();
        }
    }
    EXPECT_EQ(seen, titles); // each title once, in order, bar after bar
}

TEST(PrintData, RecordNumbersOnlyOnTheFirstBarWithoutRepeat) {
    FishReport r(3, 4, 20);
    // With rnFirstCol, record numbers print only on the first bar.
    r.report.SetPrintRecNo(rnFirstCol);
    r.report.Prepare();
    ASSERT_GE(r.report.GetBarCount(), 2);
    // "2" twice on the first bar (the number and the No field), never on the second.
    EXPECT_EQ(r.countOn(0, 0, QStringLiteral("2")), 2);
    EXPECT_EQ(r.countOn(0, 1, QStringLiteral("2")), 0);
}

TEST(PrintData, AutoFitPutsEverythingOnOneBar) {
    FishReport r(3, 4, 20);
    // AutoFit squeezes all six columns onto one bar.
    r.report.SetAutoFit(true);
    r.report.Prepare();
    EXPECT_EQ(r.report.GetBarCount(), 1);
    const TPageInfo& page = *r.report.FindPage(0, 0);
    const TColumnInfo& last = r.report.Columns().back();
    // The last column's right edge plus its gap meets the printable width exactly.
    EXPECT_EQ(last.Left + last.Width + r.report.GapHorizontal(),
              page.PageWidth() - page.LeftMargin - page.RightMargin);
    EXPECT_TRUE(textsOf(page).contains(QStringLiteral("Note4")));
}

TEST(PrintData, TitlesOnEveryPageOrOnlyOnTheFirstPageOfEachBar) {
    for (bool fixedRows : {true, false}) {
        // 150 rows and four notes of width 20 give at least three pages and two bars.
        FishReport r(150, 4, 20);
        r.report.Style()->SetFixedRows(fixedRows);
        r.report.Prepare();
        ASSERT_GE(r.report.GetPageCount(), 3);
        ASSERT_GE(r.report.GetBarCount(), 2);
        for (int bar = 0; bar < 2; ++bar) {
            // Name lies on bar 0 and Note4 on bar 1.
            const QString title = bar == 0 ? QStringLiteral("Name") : QStringLiteral("Note4");
            for (int p = 0; p < r.report.GetPageCount(); ++p)
                EXPECT_EQ(r.countOn(p, bar, title), fixedRows || p == 0 ? 1 : 0)
                    << fixedRows << " page " << p << " bar " << bar;
        }
    }
}

TEST(PrintData, RowStyleColoursAlternateFromTheEvenColour) {
    FishReport r(3);
    r.report.Style()->SetRowStyle(rsBrick);
    // The background is sampled one pixel above each text, inside the row's vertical gap of 3.
    r.report.SetGapVertical(3);
    r.report.Prepare();
    const TPageInfo& page = *r.report.FindPage(0, 0);
    const auto texts = pageTexts(page);
    auto background = [&](const QString& text) {
        const PageText* t = findText(texts, text);
        EXPECT_NE(t, nullptr);
        return t ? pixelAt(page, page.LeftMargin + 1, t->at.y() - 1) : QColor();
    };
    // Unlike the string grid report, the title row stays white here and the first data row takes
    // the first colour.
    EXPECT_EQ(background(QStringLiteral("Fish 1")), bgr(0xA0BFBF));
    EXPECT_EQ(background(QStringLiteral("Fish 2")), bgr(0xCFDFDF));
    EXPECT_EQ(background(QStringLiteral("Fish 3")), bgr(0xA0BFBF));
    EXPECT_EQ(background(QStringLiteral("Name")), QColor(Qt::white));
}

TEST(PrintData, BlankIfZeroEmptiesZeroNumbersAndDatesOnly) {
    for (bool blank : {false, true}) {
        TMemoryDataSet data;
        data.AddField(QStringLiteral("Code"), ftString);
        data.AddField(QStringLiteral("Amount"), ftCurrency);
        data.AddField(QStringLiteral("Qty"), ftInteger);
        data.AddField(QStringLiteral("Sold"), ftDate);
        data.AddField(QStringLiteral("Rate"), ftFloat);
        data.Open();
        // Every value here is zero: the text "0", currency 0, integer 0, date 0 and real 0.
        data.AppendRecord({Variant::fromText(QStringLiteral("0")), Variant::fromReal(0),
                           Variant::fromInteger(0), Variant::fromDate(0), Variant::fromReal(0)});
        data.AppendRecord({Variant::fromText(QStringLiteral("B7")), Variant::fromReal(12.5),
                           Variant::fromInteger(3), Variant::fromDate(45000),
                           Variant::fromReal(0.25)});
        TKwPrintData report;
        report.SetAnimatedStatus(false);
        report.SetColumnSource(csDataSet);
        report.SetDataSet(&data);
        report.SetBlankIfZero(blank);
        report.Header()->Clear();
        report.Footer()->Clear();
        report.Prepare();
        QStringList texts = textsOf(report, 0, 0);
        const QStringList titles{"Code", "Amount", "Qty", "Sold", "Rate"};
        ASSERT_EQ(texts.mid(0, 5), titles);
        texts = texts.mid(5);
        // The zero row: only the text "0" remains with BlankIfZero.
        if (blank) {
            // With blanking, only the text "0" is left of the zero row, followed by the five cells
            // of the B7 row.
            ASSERT_EQ(texts.size(), 1 + 5);
            EXPECT_EQ(texts[0], QStringLiteral("0"));
        } else {
            // Without blanking, both rows print all five cells.
            EXPECT_EQ(texts.size(), 5 + 5);
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("B7")));
        // Non-zero values print either way.
        EXPECT_TRUE(texts.contains(QStringLiteral("3")));
    }
}

namespace {

struct OrdersReport {
    TMemoryDataSet data;
    TKwPrintData report;
    OrdersReport() {
        data.SetName(QStringLiteral("Orders"));
        data.AddField(QStringLiteral("CustNo"), ftInteger);
        data.AddField(QStringLiteral("OrderNo"), ftInteger);
        data.AddField(QStringLiteral("Total"), ftInteger);
        data.Open();
        const int rows[][3] = {{1, 101, 10}, {1, 102, 20}, {2, 103, 5},
                               {3, 104, 1},  {3, 105, 2},  {3, 106, 3}};
        for (const auto& row : rows)
            data.AppendRecord({Variant::fromInteger(row[0]), Variant::fromInteger(row[1]),
                               Variant::fromInteger(row[2])});
        report.SetAnimatedStatus(false);
        report.SetColumnSource(csDataSet);
        report.SetDataSet(&data);
        report.Header()->Clear();
        report.Footer()->Clear();
    }
    // Adds a sum of Total. The reset type and group decide when the running sum prints and
    // restarts, and the caption and value go to the given columns.
    TKwRACalculation* addCalculation(const QString& caption, int captionCol, int valueCol,
                                     TResetType reset, const QString& group = {}) {
        TKwRACalculation* calc = report.Calculations()->Add();
        calc->SetFieldName(QStringLiteral("Total"));
        calc->Calculation()->SetCalcType(ctSum);
        calc->Calculation()->SetResetType(reset);
        calc->Calculation()->SetResetGroup(group);
        calc->SetCaption(caption);
        calc->SetCaptionColNum(captionCol);
        calc->SetFieldColNum(valueCol);
        return calc;
    }
};

} // namespace

TEST(PrintData, SubtotalRowsAfterEachCustomerAndOnceMoreAtTheEnd) {
    OrdersReport r;
    // The subtotal prints after each CustNo group, with its caption in column 1 and its value in
    // column 2.
    TKwRACalculation* subtotal = r.addCalculation(QStringLiteral("Total by customer:"), 1, 2,
                                                  rtEndGroup, QStringLiteral("custno"));
    // The grand total prints at the report's end, with caption and value both in column 0, so they
    // print as one text.
    r.addCalculation(QStringLiteral("All: "), 0, 0, rtEndReport);
    r.report.Prepare();
    // Prepare stores the group name upper-cased.
    EXPECT_EQ(subtotal->Calculation()->ResetGroup(), QStringLiteral("CUSTNO"));
    const QStringList texts = textsOf(r.report, 0, 0);
    // The last customer's subtotal (1 + 2 + 3 = 6) shares the final row with the grand total (10 +
    // 20 + 5 + 1 + 2 + 3 = 41). Column order puts "All: 41" first on that row.
    const QStringList expected{"CustNo",
                               "OrderNo",
                               "Total", // titles
                               "1",
                               "101",
                               "10",
                               "1",
                               "102",
                               "20", // customer 1
                               "Total by customer:",
                               "30", // its subtotal
                               "2",
                               "103",
                               "5", // customer 2
                               "Total by customer:",
                               "5", //
                               "3",
                               "104",
                               "1",
                               "3",
                               "105",
                               "2",
                               "3",
                               "106",
                               "3",
                               "All: 41",
                               "Total by customer:",
                               "6"}; // the last row: every calculation
    EXPECT_EQ(texts, expected);
}

TEST(PrintData, PageCalculationRestartsOnEveryPageAndPrintsAtTheEnd) {
    FishReport r(150);
    TKwRACalculation* calc = r.report.Calculations()->Add();
    calc->SetFieldName(QStringLiteral("No"));
    calc->Calculation()->SetCalcType(ctCount);
    // Counts rows and restarts after each page, but prints only at the report's end, on the last
    // page.
    calc->Calculation()->SetResetType(rtEndPage);
    calc->SetCaption(QStringLiteral("Rows here: "));
    calc->SetCaptionColNum(1);
    calc->SetFieldColNum(1);
    r.report.Prepare();
    const int pages = r.report.GetPageCount();
    ASSERT_GE(pages, 3);
    int rowsOnLastPage = 0;
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = textsOf(r.report, p, 0);
        const QStringList calcTexts = texts.filter(QStringLiteral("Rows here"));
        if (p < pages - 1) {
            EXPECT_TRUE(calcTexts.isEmpty()) << p;
        } else {
            rowsOnLastPage = int(texts.filter(QRegularExpression(QStringLiteral("^Fish "))).size());
            ASSERT_EQ(calcTexts.size(), 1);
            // The count equals the Fish rows on the last page alone, which shows that it
            // restarted.
            EXPECT_EQ(calcTexts[0], QStringLiteral("Rows here: %1").arg(rowsOnLastPage));
        }
    }
    EXPECT_GT(rowsOnLastPage, 0);
}

TEST(PrintData, SelectedRecordsInSelectionOrder) {
    FishReport r(10);
    TDataSource source;
    source.SetDataSet(&r.data);
    TestGrid grid;
    grid.DataSource = &source;
    auto* name = static_cast<TestColumn*>(grid.columns.Add());
    name->FieldName = QStringLiteral("Name");
    name->Title = QStringLiteral("Fish name");
    name->Width = 150;
    Selection selection;
    // Takes bookmarks for records 5, 2 and 9, in that order; MoveBy from First reaches record n
    // after n − 1 steps.
    for (int recNo : {5, 2, 9}) {
        r.data.First();
        r.data.MoveBy(recNo - 1);
        selection.bookmarks.push_back(r.data.GetBookmark());
    }
    r.report.SetColumnSource(csDBGrid);
    r.report.SetDBGrid(&grid);
    ASSERT_EQ(r.report.DBGrid(), &grid);
    r.report.SetSelectedRecord(true);
    // Both callbacks are bound by name to the Selection methods.
    r.report.OnGetSelectedCount = TMethod{&selection, QStringLiteral("Count")};
    r.report.OnGetNextSelected = TMethod{&selection, QStringLiteral("Next")};
    r.report.Prepare();
    ASSERT_EQ(r.report.Columns().size(), 1u);
    // The width comes from the grid column, not from the dataset field.
    EXPECT_EQ(r.report.Columns()[0].Width, 150);
    const QStringList texts = textsOf(r.report, 0, 0);
    EXPECT_EQ(texts.filter(QStringLiteral("Fish")),
              (QStringList{"Fish name", "Fish 5", "Fish 2", "Fish 9"}));
}

TEST(PrintData, DataGridColumnsOptionsAndSelectedRows) {
    FishReport r(10);
    TDataSource source;
    source.SetDataSet(&r.data);
    TDBGrid grid;
    grid.SetDataSource(&source);
    TColumn* name = grid.Columns()->Add();
    name->SetFieldName(QStringLiteral("Name"));
    name->Title()->SetCaption(QStringLiteral("What"));
    name->SetWidth(140);
    TColumn* number = grid.Columns()->Add();
    number->SetFieldName(QStringLiteral("No"));
    // Row lines are turned off, and this is checked on the rendered page below.
    grid.SetOptions(grid.Options() & ~TDBGridOptions(dgRowLines));
    for (int recNo : {7, 3, 9}) {
        r.data.First();
        r.data.MoveBy(recNo - 1);
        grid.SelectedRows().SetCurrentRowSelected(true);
    }
    ASSERT_EQ(grid.SelectedRows().Count(), 3);
    QStringList expected{"What", "No"};
    // The expected rows follow the order of SelectedRows, as read back through its bookmarks.
    for (int i = 0; i < grid.SelectedRows().Count(); ++i) {
        r.data.GotoBookmark(grid.SelectedRows()[i]);
        expected << r.data.FieldByName(QStringLiteral("Name"))->AsString()
                 << r.data.FieldByName(QStringLiteral("No"))->AsString();
    }
    r.report.SetColumnSource(csDBGrid);
    r.report.SetDBGrid(&grid);
    r.report.SetSelectedRecord(true);
    r.report.Header()->Clear();
    r.report.Footer()->Clear();
    r.report.Prepare();
    ASSERT_EQ(r.report.Columns().size(), 2u);
    EXPECT_EQ(r.report.Columns()[0].Width, 140);
    EXPECT_EQ(textsOf(r.report, 0, 0), expected);

    // Without row lines no line runs across the table between two rows.
    const TPageInfo& page = *r.report.FindPage(0, 0);
    const auto texts = pageTexts(page);
    // expected[4] is the name in the second data row; 3 pixels above it lies the space between the
    // first two data rows.
    const int y = findText(texts, expected[4])->at.y() - 3;
    const QImage image = RenderPageImage(page);
    // White at that spot means no horizontal line runs there.
    EXPECT_EQ(image.pixelColor(page.LeftMargin + 60, y), QColor(Qt::white));

    // Without titles the title row is empty.
    grid.SetOptions(grid.Options() & ~TDBGridOptions(dgTitles));
    // The grid options are read again on each Prepare.
    r.report.Prepare();
    EXPECT_FALSE(textsOf(r.report, 0, 0).contains(QStringLiteral("What")));
}

TEST(PrintData, FrozenGridColumnsRepeatOnEveryBar) {
    FishReport r(3, 4, 20);
    TDataSource source;
    source.SetDataSet(&r.data);
    for (bool indicator : {true, false}) {
        TDBGrid grid;
        grid.SetDataSource(&source);
        // With one frozen column, Name becomes fixed and repeats on every bar.
        grid.SetFrozenCols(1);
        if (!indicator)
            grid.SetOptions(grid.Options() & ~TDBGridOptions(dgIndicator));
        r.report.SetColumnSource(csDBGrid);
        r.report.SetDBGrid(&grid);
        for (const char* field : {"Name", "Note1", "Note2", "Note3", "Note4"}) {
            TColumn* column = grid.Columns()->Add();
            column->SetFieldName(QString::fromLatin1(field));
            column->SetWidth(250);
        }
        r.report.Prepare();
        ASSERT_GE(r.report.GetBarCount(), 2);
        EXPECT_TRUE(r.report.Columns()[0].Fixed);
        EXPECT_FALSE(r.report.Columns()[1].Fixed);
        for (int bar = 0; bar < r.report.GetBarCount(); ++bar)
            EXPECT_EQ(r.countOn(0, bar, QStringLiteral("Fish 2")), 1) << indicator << bar;
        // Detaches the grid before it is destroyed at the end of the iteration.
        r.report.SetDBGrid(nullptr);
    }
}

TEST(PrintData, GridsAreAcceptedByTheirProperties) {
    FishReport r(2);
    TDataSource source;
    source.SetDataSet(&r.data);
    TestGrid columns;
    columns.DataSource = &source;
    // TestGrid has both a DataSource and a Columns collection of named items, so it is accepted.
    r.report.SetDBGrid(&columns);
    EXPECT_EQ(r.report.DBGrid(), &columns);

    TCustomControl plain;
    r.report.SetDBGrid(&plain);
    EXPECT_EQ(r.report.DBGrid(), &columns); // ignored: no data source
    NamelessGrid nameless;
    nameless.DataSource = &source;
    r.report.SetDBGrid(&nameless);
    EXPECT_EQ(r.report.DBGrid(), &columns); // ignored: its columns name no field

    // A selection grid without selected columns gets every visible field listed.
    SelectionGrid selection;
    selection.DataSource = &source;
    r.report.SetDBGrid(&selection);
    ASSERT_EQ(r.report.DBGrid(), &selection);
    r.report.SetColumnSource(csDBGrid);
    r.report.Prepare();
    // The empty Selected list was filled with both fields.
    ASSERT_EQ(selection.selected.Count(), 2);
    // The width of 10 is the display width FishReport gives Name, and the title is the field name.
    EXPECT_EQ(selection.selected.Strings(1), QStringLiteral("Name\t10\tName"));
    EXPECT_TRUE(textsOf(r.report, 0, 0).contains(QStringLiteral("Fish 2")));

    // An empty column collection prints every field.
    r.report.SetDBGrid(&columns);
    r.report.Prepare();
    // The two fields are No and Name.
    EXPECT_EQ(r.report.Columns().size(), 2u);
}

TEST(PrintData, MissingOrClosedSourcesRaiseBeforeAnyPage) {
    struct Case {
        TColumnSource source;
        bool giveDataSet;
        bool open;
        const char* message;
    };
    // A missing dataset, a missing grid and a closed dataset each raise their own message.
    const Case cases[] = {
        {csDataSet, false, true, "Property DataSet wasn't specified."},
        {csDBGrid, false, true, "Property DBGrid wasn't specified."},
        {csDataSet, true, false, "Dataset is not active."},
    };
    for (const Case& c : cases) {
        FishReport r(2);
        // The dataset is closed before Prepare to produce the inactive-dataset error.
        if (!c.open)
            r.data.Close();
        r.report.SetColumnSource(c.source);
        // The csDBGrid case also has no grid, since none was ever set.
        r.report.SetDataSet(c.giveDataSet ? &r.data : nullptr);
        try {
            r.report.Prepare();
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(r.report.Pages().Count(), 0);
    }
}

TEST(PrintData, PictureFieldsAreDrawnIntoTheirCells) {
    QImage red(30, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A 30 × 30 red PNG is kept in memory as the picture value.
    red.save(&buffer, "PNG");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pictures.sqlite"));
    {
        // The connection lives in this block, so every handle to it is gone before removeDatabase,
        // as Qt requires.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pics"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE pics (Name VARCHAR(20), Photo GRAPHIC)")));
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO pics VALUES ('Red fish', ?)")));
        // Photo receives the raw PNG bytes.
        q.addBindValue(png);
        ASSERT_TRUE(q.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pics"));
    TQuery data;
    data.SetDatabaseName(file);
    data.SQL().SetText(QStringLiteral("SELECT Name, Photo FROM pics"));
    // TQuery opens the file on its own, after the setup connection is removed.
    data.Open();
    TKwPrintData report;
    report.SetAnimatedStatus(false);
    report.SetColumnSource(csDataSet);
    report.SetDataSet(&data);
    report.Prepare();
    const TPageInfo& page = *report.FindPage(0, 0);
    const auto texts = pageTexts(page);
    const PageText* name = findText(texts, QStringLiteral("Red fish"));
    const PageText* title = findText(texts, QStringLiteral("Photo"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(title, nullptr);
    // The point 10 to the right of the Photo title and 5 below the name lies inside the drawn
    // picture, which must be red.
    EXPECT_EQ(pixelAt(page, title->at.x() + 10, name->at.y() + 5), QColor(Qt::red));
    data.Close();
}

TEST(PrintData, ForgetsAFreedDataSet) {
    TKwPrintData report;
    auto* data = new TMemoryDataSet;
    report.SetDataSet(data);
    // The report clears its pointer when the dataset is destroyed.
    delete data;
    EXPECT_EQ(report.DataSet(), nullptr);
}

TEST(PrintData, WordWrapOfTitlesAndCells) {
    TMemoryDataSet data;
    // A display width of 8 is far narrower than both the title and the cell.
    data.AddField(QStringLiteral("Remark"), ftString)->SetDisplayWidth(8);
    data.Field(0)->SetDisplayLabel(QStringLiteral("A rather long column title"));
    data.Open();
    data.AppendRecord({Variant::fromText(QStringLiteral("several words that need more room"))});
    for (bool wrap : {false, true}) {
        TKwPrintData report;
        report.SetAnimatedStatus(false);
        report.SetColumnSource(csDataSet);
        report.SetDataSet(&data);
        report.SetWordWrapHeader(wrap);
        report.SetWordWrap(wrap);
        report.Header()->Clear();
        report.Footer()->Clear();
        report.Prepare();
        const QStringList texts = textsOf(report, 0, 0);
        if (wrap) {
            EXPECT_GT(texts.size(), 4); // title and cell over several lines
            EXPECT_EQ(
                texts.join(QLatin1Char(' ')),
                QStringLiteral("A rather long column title several words that need more room"));
        } else {
            // Without wrapping, the title and the cell each print as one text.
            EXPECT_EQ(texts.size(), 2);
        }
        // Wrapping grows the rows, not the columns, so the table stays on one bar.
        EXPECT_EQ(report.GetBarCount(), 1);
    }
}

#include "PrintDataTest.moc"
