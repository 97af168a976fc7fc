/*
 * Checks the decision cube, its source and the decision grid against sums and counts the sample
 * database computes with GROUP BY. groupBy gathers the expected figures per cell, per customer,
 * per period and overall. periodKey turns a bin's first day into the same period text, so cube
 * columns can be matched to SQL rows. OrdersCube wires a query, a cube with two dimensions and
 * three summaries, and a source, and activates the cube last. The grid tests read cells, cell
 * kinds, colours and grabbed pixels from the grid's widget, and drive the pivot through context
 * menus, mouse drags and DropDimension.
 */
#include "ControlsTestSupport.h"

#include "platform/controls/DecisionGrid.h"
#include "platform/controls/GridView_p.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/data/Database.h"
#include "platform/data/DecisionCube.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

using namespace kw;

namespace {

// Alias of the sample database; every query in this file, whether through TQuery or QSqlQuery,
// opens it.
const QString Sample = QString::fromLatin1(SampleAliasName);

// Sums and counts the database computes itself, keyed by customer and period text.
struct Expected {
    // Keyed by (CustNo, period text). Each value pair holds the sum first and the count second;
    // the average is derived later as first / second.
    std::map<std::pair<int, QString>, std::pair<double, int>> cells;
    std::map<int, std::pair<double, int>> byCustomer;
    std::map<QString, std::pair<double, int>> byPeriod;
    double total = 0;
    int count = 0;
};

// The four queries reuse one QSqlQuery, each read to the end before the next exec. periodSql is
// spliced into both the SELECT and the GROUP BY, so it must be a single expression. If an exec
// fails, the test records it and next() yields no rows, so that map stays empty.
Expected groupBy(const QString& periodSql) {
    Expected e;
    QSqlQuery q(Session().Connection(Sample));
    auto run = [&q](const QString& sql) { EXPECT_TRUE(q.exec(sql)) << sql.toStdString(); };
    run(QStringLiteral("SELECT CustNo, %1, SUM(AmountPaid), COUNT(AmountPaid) FROM ORDERS "
                       "GROUP BY CustNo, %1")
            .arg(periodSql));
    while (q.next())
        e.cells[{q.value(0).toInt(), q.value(1).toString()}] = {q.value(2).toDouble(),
                                                                q.value(3).toInt()};
    run(QStringLiteral(
        "SELECT CustNo, SUM(AmountPaid), COUNT(AmountPaid) FROM ORDERS GROUP BY CustNo"));
    while (q.next())
        e.byCustomer[q.value(0).toInt()] = {q.value(1).toDouble(), q.value(2).toInt()};
    run(QStringLiteral("SELECT %1, SUM(AmountPaid), COUNT(AmountPaid) FROM ORDERS GROUP BY %1")
            .arg(periodSql));
    while (q.next())
        e.byPeriod[q.value(0).toString()] = {q.value(1).toDouble(), q.value(2).toInt()};
    run(QStringLiteral("SELECT SUM(AmountPaid), COUNT(AmountPaid) FROM ORDERS"));
    // The ungrouped aggregate returns exactly one row; next() positions on it before the values
    // are read.
    q.next();
    e.total = q.value(0).toDouble();
    e.count = q.value(1).toInt();
    return e;
}

// The period of a bin's first day in the notation of the SQL above.
QString periodKey(TBinType bin, double start) {
    // start is the numeric date-time of the bin's first day, as returned by the cube's Value for
    // the SaleDate dimension.
    const DateTimeParts p = DecodeDateTime(start);
    switch (bin) {
    case binYear:
        return QString::number(p.year);
    case binQuarter:
        // For month 8, (8 - 1) / 3 + 1 gives Q3, the same as the SQL's (8 + 2) / 3.
        return QStringLiteral("%1-Q%2").arg(p.year).arg((p.month - 1) / 3 + 1);
    default:
        // Months are zero-padded to two digits, so month 3 gives "03", matching strftime('%m').
        return QStringLiteral("%1-%2").arg(p.year).arg(p.month, 2, 10, QLatin1Char('0'));
    }
}

// Orders by customer and sale date with the amount as sum, count and average.
struct OrdersCube {
    // Members are destroyed in reverse order: source, then cube, then query.
    TQuery query;
    TDecisionCube cube;
    TDecisionSource source;

    // The order of the Add calls fixes the indexes the tests use. CustNo is dimension 0 and
    // SaleDate dimension 1, while sum, count and average are summaries 0, 1 and 2. Activation
    // comes after the map and the source are set.
    explicit OrdersCube(TBinType bin) {
        query.SetDatabaseName(Sample);
        query.SQL().SetText(QStringLiteral("SELECT CustNo, SaleDate, AmountPaid FROM ORDERS"));
        cube.SetDataSet(&query);
        // Dimensions pass no name and keep the empty default; only the summaries get display
        // names.
        auto add = [this](const char* field, TDimensionType type, const char* name = "") {
            TCubeDim* dim = cube.DimensionMap()->Add();
            dim->SetBaseName(QString::fromLatin1(field));
            dim->SetDimensionType(type);
            dim->SetName(QString::fromLatin1(name));
            return dim;
        };
        add("CustNo", dimDimension);
        // Only SaleDate is binned, so the cube's columns are periods of the chosen bin type.
        add("SaleDate", dimDimension)->SetBinType(bin);
        add("AmountPaid", dimSum, "SUM OF AmountPaid");
        add("AmountPaid", dimCount, "COUNT OF AmountPaid");
        add("AmountPaid", dimAverage, "AVERAGE OF AmountPaid");
        source.SetDecisionCube(&cube);
        cube.SetActive(true);
    }
};

} // namespace

// Each parameter pairs a bin type with an SQL expression that yields the same text periodKey
// builds for that bin.
class CubeBinning : public ::testing::TestWithParam<std::pair<TBinType, const char*>> {};

TEST_P(CubeBinning, SumsCountsAndAveragesMatchGroupBy) {
    const auto [bin, periodSql] = GetParam();
    OrdersCube f(bin);
    const Expected e = groupBy(QString::fromLatin1(periodSql));
    const TDecisionSource& source = f.source;
    // The default layout puts customers down the rows and periods across, so both counts must
    // match the GROUP BY group counts.
    ASSERT_EQ(source.RowCount(), int(e.byCustomer.size()));
    ASSERT_EQ(source.ColCount(), int(e.byPeriod.size()));
    EXPECT_EQ(f.cube.RecordCount(), e.count);

    // Column periods, from the bins' first days.
    std::vector<QString> periods;
    // Column c is matched to SQL periods through its bin's first day rather than through its
    // caption.
    for (int c = 0; c < source.ColCount(); ++c) {
        periods.push_back(periodKey(bin, f.cube.Value(1, c).toNumber()));
    }
    // s walks the three summaries in the order OrdersCube added them: sum, count, average.
    for (int s = 0; s < 3; ++s) {
        f.source.SetCurrentSummary(s);
        auto expect = [s](const Variant& got, std::pair<double, int> want, const std::string& at) {
            // For a cell with sum 300 over 4 orders, the expected value is 300, 4 and 75 for s =
            // 0, 1 and 2.
            const double value = s == 0   ? want.first
                                 : s == 1 ? want.second
                                          : want.first / want.second;
            // ASSERT in a lambda returns only from the lambda, so a null value skips the
            // comparison while the loops go on.
            ASSERT_FALSE(got.isNull()) << at;
            EXPECT_NEAR(got.toNumber(), value, 1e-6) << at;
        };
        int filled = 0;
        for (int r = 0; r < source.RowCount(); ++r) {
            // Rows are matched by their customer label, not by position, so the cube's row order
            // doesn't matter here.
            const int custNo = source.RowLabel(r, 0).toInt();
            for (int c = 0; c < source.ColCount(); ++c) {
                auto it = e.cells.find({custNo, periods[std::size_t(c)]});
                // Value takes the column first, then the row. Combinations that have no GROUP BY
                // group must read as null.
                const Variant got = source.Value(c, r);
                if (it == e.cells.end()) {
                    EXPECT_TRUE(got.isNull())
                        << custNo << " " << periods[std::size_t(c)].toStdString();
                    continue;
                }
                ++filled;
                expect(got, it->second,
                       std::to_string(custNo) + " " + periods[std::size_t(c)].toStdString());
            }
            // A column index of -1 selects the row's total, which is compared with the customer's
            // aggregate.
            expect(source.Value(-1, r), e.byCustomer.at(custNo), "customer total");
        }
        // Together with the null checks, this confirms each database group appears as exactly one
        // filled cell.
        EXPECT_EQ(filled, int(e.cells.size()));
        for (int c = 0; c < source.ColCount(); ++c)
            expect(source.Value(c, -1), e.byPeriod.at(periods[std::size_t(c)]), "period total");
        // Index (-1, -1) is the grand total across all customers and periods.
        expect(source.Value(-1, -1), {e.total, e.count}, "grand total");
    }
}

// In the quarter expression, (month + 2) / 3 maps months 1 to 3 onto 1 and months 10 to 12 onto 4,
// matching periodKey.
INSTANTIATE_TEST_SUITE_P(
    Bins, CubeBinning,
    ::testing::Values(std::pair{binMonth, "strftime('%Y-%m', SaleDate)"},
                      std::pair{binQuarter,
                                "strftime('%Y', SaleDate) || '-Q' || "
                                "((CAST(strftime('%m', SaleDate) AS INTEGER) + 2) / 3)"},
                      std::pair{binYear, "strftime('%Y', SaleDate)"}));

// DimensionCount counts only the two dimensions, not the three summaries. The first check needs
// more than two monthly bins to be meaningful.
TEST(DecisionCube, BinsAreSortedAndCaptioned) {
    OrdersCube f(binMonth);
    ASSERT_EQ(f.cube.DimensionCount(), 2);
    ASSERT_GT(f.cube.ValueCount(1), 2);
    for (int i = 1; i < f.cube.ValueCount(1); ++i)
        EXPECT_LT(f.cube.Value(1, i - 1).toNumber(), f.cube.Value(1, i).toNumber());
    // Every bin starts on the first of its month and is captioned with month and year.
    const DateTimeParts first = DecodeDateTime(f.cube.Value(1, 0).toNumber());
    // Day 1 holds for the bin start whatever day the earliest sale fell on.
    EXPECT_EQ(first.day, 1);
    EXPECT_EQ(f.cube.ValueText(1, 0),
              FormatDateTime(QStringLiteral("mmm yyyy"), f.cube.Value(1, 0).toNumber()));
    // Customer values on dimension 0 are strictly ascending as well.
    for (int i = 1; i < f.cube.ValueCount(0); ++i)
        EXPECT_LT(f.cube.Value(0, i - 1).toNumber(), f.cube.Value(0, i).toNumber());

    OrdersCube q(binQuarter);
    // Quarter captions begin with the letter Q, unlike the "mmm yyyy" month captions.
    EXPECT_TRUE(q.cube.ValueText(1, 0).startsWith(u'Q')) << q.cube.ValueText(1, 0).toStdString();
}

TEST(DecisionCube, DecisionQueryTellsDimensionsFromSummaries) {
    // The pivot of the demonstration: the database sums per customer and day, the cube
    // adds the days of a month up.
    TDecisionQuery query;
    query.SetDatabaseName(Sample);
    // The spacing inside "SUM( AmountPaid )" is kept in the field name that FieldDimensionType is
    // asked about below. COUNT(*) is aliased as N.
    query.SQL().SetText(QStringLiteral("SELECT CustNo, SaleDate, SUM( AmountPaid ), COUNT(*) AS N\n"
                                       "FROM \"ORDERS\"\nGROUP BY CustNo, SaleDate"));
    // Types come from the select expressions: a plain column is a dimension, SUM a sum, and the
    // aliased COUNT a count.
    EXPECT_EQ(query.FieldDimensionType(QStringLiteral("CustNo")), dimDimension);
    EXPECT_EQ(query.FieldDimensionType(QStringLiteral("SUM( AmountPaid )")), dimSum);
    EXPECT_EQ(query.FieldDimensionType(QStringLiteral("N")), dimCount);
    EXPECT_TRUE(query.IsAggregateField(QStringLiteral("N")));

    TDecisionCube cube;
    cube.SetDataSet(&query);
    cube.SetActive(true); // the map is filled from the query
    ASSERT_EQ(cube.DimensionCount(), 2);
    ASSERT_EQ(cube.SummaryCount(), 2);
    // The display name is built from the aggregate and its column, the same text OrdersCube sets
    // by hand.
    EXPECT_EQ(cube.Summary(0)->DisplayName(), QStringLiteral("SUM OF AmountPaid"));
    // The cube is switched off around the bin change, and the SetActive(true) that follows
    // regroups the per-day rows into months.
    cube.SetActive(false);
    cube.DimensionMap()->Find(QStringLiteral("SaleDate"))->SetBinType(binMonth);
    cube.SetActive(true);

    TDecisionSource source;
    source.SetDecisionCube(&cube);
    // Only the total and the number of month columns are compared; the per-day groups of the query
    // are merged by the cube.
    const Expected e = groupBy(QStringLiteral("strftime('%Y-%m', SaleDate)"));
    EXPECT_NEAR(source.Value(-1, -1).toNumber(), e.total, 1e-6);
    EXPECT_EQ(source.ColCount(), int(e.byPeriod.size()));
    // Counts the database made are added up, not counted again.
    source.SetCurrentSummary(1);
    EXPECT_EQ(source.Value(-1, -1).toNumber(), e.count);
}

// Both failures are raised from SetActive and leave the cube inactive: first no data set at all,
// then a base name the query lacks.
TEST(DecisionCube, MissingDataSetAndUnknownFieldRaise) {
    TDecisionCube cube;
    EXPECT_THROW(cube.SetActive(true), EDatabaseError);
    EXPECT_FALSE(cube.Active());
    TQuery query;
    query.SetDatabaseName(Sample);
    query.SQL().SetText(QStringLiteral("SELECT CustNo FROM ORDERS"));
    cube.SetDataSet(&query);
    cube.DimensionMap()->Add()->SetBaseName(QStringLiteral("NoSuchField"));
    EXPECT_THROW(cube.SetActive(true), EDatabaseError);
    EXPECT_FALSE(cube.Active());
}

// The query lives only inside the block. Once it is destroyed, the cube must drop its pointer,
// deactivate and empty the source.
TEST(DecisionCube, ForgetsAFreedDataSet) {
    TDecisionCube cube;
    TDecisionSource source;
    source.SetDecisionCube(&cube);
    {
        TQuery query;
        query.SetDatabaseName(Sample);
        query.SQL().SetText(QStringLiteral("SELECT CustNo, AmountPaid FROM ORDERS"));
        cube.SetDataSet(&query);
        cube.SetActive(true);
        EXPECT_EQ(source.RowCount(), 50);
    }
    EXPECT_EQ(cube.DataSet(), nullptr);
    EXPECT_FALSE(cube.Active());
    EXPECT_EQ(source.RowCount(), 0);
}

// ---------------------------------------------------------------------------------------

TEST(DecisionGrid, ShowsTwoDimensionsWithTotals) {
    // With the month fixture, customers run down the rows and months across, with sum as the
    // current summary.
    OrdersCube f(binMonth);
    TDecisionGrid grid;
    grid.SetDecisionSource(&f.source);
    const TDecisionSource& s = f.source;
    // One fixed column holds customer labels. The two fixed rows hold the dimension caption and
    // the month captions, and one extra column and row hold totals.
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 2);
    EXPECT_EQ(grid.ColCount(), 1 + s.ColCount() + 1);
    EXPECT_EQ(grid.RowCount(), 2 + s.RowCount() + 1);

    // Labels at negative coordinates, values from (0, 0), totals last.
    EXPECT_EQ(grid.Cells(-1, -2), QStringLiteral("SUM OF AmountPaid"));
    // In grid coordinates, row -2 names the column dimension and row -1 carries its bin captions.
    // Cell (-1, -1) names the row dimension.
    EXPECT_EQ(grid.Cells(0, -2), QStringLiteral("SaleDate"));
    EXPECT_EQ(grid.Cells(-1, -1), QStringLiteral("CustNo"));
    EXPECT_EQ(grid.Cells(0, -1), f.cube.ValueText(1, 0));
    EXPECT_EQ(grid.Cells(-1, 0), s.RowLabel(0, 0));
    // Source column index ColCount is the totals column, and source row RowCount the totals row.
    EXPECT_EQ(grid.Cells(s.ColCount(), -1), QStringLiteral("Total"));
    EXPECT_EQ(grid.Cells(-1, s.RowCount()), QStringLiteral("Total"));
    EXPECT_EQ(grid.Cells(s.ColCount(), s.RowCount()), s.ValueText(-1, -1));
    EXPECT_EQ(grid.Cells(2, 3), s.ValueText(2, 3));
    // Reading past the totals column returns an empty string, while ColWidths at an invalid index
    // throws, as checked at the end.
    EXPECT_EQ(grid.Cells(s.ColCount() + 1, 0), QString()); // outside

    // Kinds separate dimension captions, bin labels, the total labels, values and total values.
    EXPECT_EQ(grid.CellKindAt(-1, -1), TDecisionGrid::ckCaption);
    EXPECT_EQ(grid.CellKindAt(0, -1), TDecisionGrid::ckLabel);
    EXPECT_EQ(grid.CellKindAt(-1, s.RowCount()), TDecisionGrid::ckLabelSum);
    EXPECT_EQ(grid.CellKindAt(0, 0), TDecisionGrid::ckData);
    EXPECT_EQ(grid.CellKindAt(s.ColCount(), 0), TDecisionGrid::ckDataSum);

    // Without totals, the extra column and row disappear.
    grid.SetTotals(false);
    EXPECT_EQ(grid.ColCount(), 1 + s.ColCount());
    EXPECT_EQ(grid.RowCount(), 2 + s.RowCount());

    // Value columns have the default width; the label column fits "SUM OF AmountPaid".
    EXPECT_EQ(grid.ColWidths(1), 100);
    // The label column is wider than the default so it fits the summary caption.
    EXPECT_GT(grid.ColWidths(0), 100);
    grid.SetColWidths(1, 130);
    EXPECT_EQ(grid.ColWidths(1), 130);
    // Rows have a default height of 20 pixels.
    EXPECT_EQ(grid.RowHeights(0), 20);
    // ColWidths uses model column indexes, so ColCount is one past the end and throws.
    EXPECT_THROW(grid.ColWidths(grid.ColCount()), EInvalidGridOperation);
}

namespace {

// Compares the full action text exactly and returns the first match, or nullptr if no action
// matches.
QAction* findAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

TEST(DecisionGrid, ContextMenuSwapsMovesHidesAndShowsDimensions) {
    OrdersCube f(binMonth);
    TDecisionGrid grid;
    grid.SetDecisionSource(&f.source);
    const int customers = f.source.RowCount();
    const int months = f.source.ColCount();
    // Captured before any pivot, to check that each layout still shows the same grand total.
    const QString grand = f.source.ValueText(-1, -1);

    // The test owns the returned menu and deletes it after triggering. ASSERT here ends only the
    // lambda.
    auto trigger = [&grid](int col, int row, const QString& text) {
        std::unique_ptr<QMenu> menu(grid.CreatePivotMenu(col, row));
        ASSERT_TRUE(menu);
        QAction* action = findAction(menu.get(), text);
        ASSERT_TRUE(action) << text.toStdString();
        action->trigger();
    };

    trigger(0, 0, QStringLiteral("Swap rows and columns"));
    EXPECT_EQ(grid.RowCount(), 2 + months + 1);
    EXPECT_EQ(grid.ColCount(), 1 + customers + 1);
    EXPECT_EQ(grid.Cells(-1, -1), QStringLiteral("SaleDate"));
    // The last grid column is ColCount - 2 and the last row RowCount - 3. For example, with 1 +
    // customers + 1 columns, ColCount - 2 equals customers, which is the totals column.
    EXPECT_EQ(grid.Cells(grid.ColCount() - 2, grid.RowCount() - 3), grand);

    // Hide the months (now down the rows, label at column -1): one row of customer totals.
    trigger(-1, 0, QStringLiteral("Hide \"SaleDate\""));
    // Dimension 1 is SaleDate; hiding it sets its axis to inactive.
    EXPECT_EQ(f.source.DimensionAxis(1), paInactive);
    EXPECT_EQ(grid.FixedCols(), 1);
    // With no dimension down the rows, one row of values remains under the two fixed rows, with no
    // separate total row.
    EXPECT_EQ(grid.RowCount(), 2 + 1);
    // That single row is labelled with the summary's name.
    EXPECT_EQ(grid.Cells(-1, 0), QStringLiteral("SUM OF AmountPaid"));
    for (int c = 0; c < customers; ++c)
        EXPECT_EQ(grid.Cells(c, 0), f.source.ValueText(c, -1));

    // Show it again across, below the customers: two nested label rows.
    trigger(0, -1, QStringLiteral("Show \"SaleDate\" in columns"));
    // CustNo is the outer column dimension and SaleDate nests inside it.
    EXPECT_EQ(f.source.ColDimensions(), (std::vector<int>{0, 1}));
    // The nesting adds a third fixed row of labels, and the caption row lists both dimensions.
    EXPECT_EQ(grid.FixedRows(), 3);
    EXPECT_EQ(grid.Cells(0, -3), QStringLiteral("CustNo, SaleDate"));
    // The grand total sits in the last column of the only value row.
    EXPECT_EQ(grid.Cells(grid.ColCount() - 2, 0), grand);

    // Move the customers down the rows.
    trigger(0, -2, QStringLiteral("Move \"CustNo\" to rows"));
    EXPECT_EQ(f.source.RowDimensions(), (std::vector<int>{0}));
    EXPECT_EQ(f.source.ColDimensions(), (std::vector<int>{1}));
    // The customers are back down the rows with a totals row, and SaleDate stays alone across.
    EXPECT_EQ(grid.RowCount(), 2 + customers + 1);

    // A grid that is not pivotable offers no menu.
    grid.SetOptions(cgGridLines);
    EXPECT_EQ(grid.CreatePivotMenu(0, 0), nullptr);
}

TEST(DecisionGrid, LabelAndDataCellsUseTheirFontsAndColours) {
    OrdersCube f(binMonth);
    TDecisionGrid grid;
    // Fonts are set before the source is attached, and the model still reports them.
    grid.LabelFont()->SetStyle(TFontStyles(fsBold));
    grid.DataFont()->SetColor(clNavy);
    grid.CaptionFont()->SetColor(clYellow);
    grid.SetDecisionSource(&f.source);
    QWidget* widget = grid.Widget();
    widget->resize(700, 320);
    auto* view = static_cast<QAbstractItemView*>(widget);
    QAbstractItemModel* model = view->model();
    // Model indexes start at the top-left fixed cell, unlike Cells, which starts at the first
    // value. So model (3, 0) is a row label, (3, 2) a value and (0, 0) the caption.
    const QModelIndex label = model->index(3, 0);
    const QModelIndex data = model->index(3, 2);
    const QModelIndex caption = model->index(0, 0);
    EXPECT_TRUE(model->data(label, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model->data(data, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->data(data, Qt::ForegroundRole).value<QBrush>().color(), toQColor(clNavy));
    EXPECT_EQ(model->data(caption, Qt::BackgroundRole).value<QBrush>().color(),
              toQColor(clActiveCaption));
    EXPECT_EQ(model->data(data, Qt::BackgroundRole).value<QBrush>().color(), toQColor(clInfoBk));
    EXPECT_EQ(model->data(label, Qt::BackgroundRole).value<QBrush>().color(), toQColor(clBtnFace));

    const QImage image = test::grabWidget(widget, QStringLiteral("decisiongrid"));
    const QRect dataRect = view->visualRect(data);
    // A pixel 3 pixels inside the value cell is sampled, away from the grid lines, to check that
    // the background is actually painted.
    EXPECT_EQ(image.pixelColor(dataRect.left() + 3, dataRect.top() + 3), toQColor(clInfoBk));
}

TEST(DecisionGrid, LabelsStayInPlaceWhileTheValuesScroll) {
    OrdersCube f(binMonth);
    TDecisionGrid grid;
    grid.SetDecisionSource(&f.source);
    auto* view = static_cast<QTableView*>(grid.Widget());
    view->resize(600, 300);
    view->show();
    // Scrolling to the last model cell moves both scroll bars off zero; the assertions require it.
    view->scrollTo(view->model()->index(grid.RowCount() - 1, grid.ColCount() - 1));
    ASSERT_GT(view->horizontalScrollBar()->value(), 0);
    ASSERT_GT(view->verticalScrollBar()->value(), 0);
    const QImage image = test::grabWidget(view, QStringLiteral("decisiongrid-scrolled"));
    // The top-left stays the caption, the left column the labels, the top row the months.
    const QPoint origin = view->viewport()->mapTo(view, QPoint(0, 0));
    EXPECT_EQ(image.pixelColor(origin + QPoint(3, 3)), toQColor(clActiveCaption));
    // Below the two 20-pixel fixed rows, the left column is still label-coloured after scrolling.
    // At y 25, inside the second fixed row, the top labels are as well.
    EXPECT_EQ(image.pixelColor(origin + QPoint(3, 120)), toQColor(clBtnFace));
    EXPECT_EQ(image.pixelColor(origin + QPoint(300, 25)), toQColor(clBtnFace));
    EXPECT_EQ(image.pixelColor(origin + QPoint(300, 120)), toQColor(clInfoBk));

    // A right click on a frozen label offers that label's dimension.
    QTableView* labels = static_cast<GridTableView*>(view)->FrozenColumnView();
    ASSERT_TRUE(labels);
    // The row is found in the main view at y 120 and then located in the frozen label view, which
    // overlays the view's left edge.
    const int row = view->rowAt(120);
    const QPoint at = labels->visualRect(labels->model()->index(row, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, labels->viewport()->mapToGlobal(at));
    // The event goes straight to the frozen viewport. The menu it opens is found among the visible
    // top-level widgets.
    QCoreApplication::sendEvent(labels->viewport(), &event);
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            menu = m;
    ASSERT_TRUE(menu);
    EXPECT_TRUE(findAction(menu, QStringLiteral("Hide \"CustNo\"")));
    menu->close();
}

TEST(DecisionGrid, DraggingALabelMovesItsDimension) {
    OrdersCube f(binMonth);
    TDecisionGrid grid;
    grid.SetDecisionSource(&f.source);
    auto* view = static_cast<GridTableView*>(grid.Widget());
    view->resize(600, 300);
    view->show();
    QTableView* rowLabels = view->FrozenColumnView();
    QTableView* colLabels = view->FrozenRowView();
    ASSERT_TRUE(rowLabels && colLabels);

    // Drag a customer label onto a month label: the customers go across at the months'
    // level, and the months nest inside them.
    const QPoint from = rowLabels->visualRect(rowLabels->model()->index(4, 0)).center();
    const QPoint to = colLabels->visualRect(colLabels->model()->index(1, 2)).center();
    QTest::mousePress(rowLabels->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // The press was sent to the row-label viewport, so the target is mapped into that viewport's
    // coordinates through global positions.
    const QPoint toInFrom =
        rowLabels->viewport()->mapFromGlobal(colLabels->viewport()->mapToGlobal(to));
    // The mouse passes a midway point before reaching the target, so the press turns into a drag.
    QTest::mouseMove(rowLabels->viewport(), (from + toInFrom) / 2);
    QTest::mouseMove(rowLabels->viewport(), toInFrom);
    QTest::mouseRelease(rowLabels->viewport(), Qt::LeftButton, Qt::NoModifier, toInFrom);
    EXPECT_TRUE(f.source.RowDimensions().empty());
    // The customers now sit above the months across, and no dimension is left down the rows.
    EXPECT_EQ(f.source.ColDimensions(), (std::vector<int>{0, 1}));

    // The table of drops: where a dimension lands for each kind of cell.
    struct Drop {
        int col, row;
        TPivotAxis axis;
        bool moved;
    };
    // Drops of dimension 1 run in order from the state after the drag. The value-cell drop leaves
    // the axis paRows that the row-label drop set.
    const Drop drops[] = {
        {0, -1, paColumns, true}, // a column label
        {-1, 0, paRows, true},    // a row label
        {2, 2, paRows, false},    // a value: stays where it was
    };
    for (const Drop& d : drops) {
        // DropDimension takes the dimension index and then the target column and row. It returns
        // whether the dimension moved.
        EXPECT_EQ(grid.DropDimension(1, d.col, d.row), d.moved) << d.col << "," << d.row;
        EXPECT_EQ(f.source.DimensionAxis(1), d.axis) << d.col << "," << d.row;
    }
}
