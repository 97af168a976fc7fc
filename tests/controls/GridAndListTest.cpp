/*
 * Checks the string grid and the list view through their Qt widgets: values set through the
 * component API are read back from the item model, the view geometry and grabbed images. modelOf
 * reaches the model of either widget, including the list view's stacked pages. Grid tests cover
 * resizing, index checks, widths, grid lines, editing and frozen fixed cells. List tests cover
 * report columns, sub-items, selection and style switching.
 */
#include "ControlsTestSupport.h"

#include "platform/classes/PropertyTable.h"
#include "platform/controls/GridView_p.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StringGrid.h"

#include <QHeaderView>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kw;

namespace {

// A list view's widget is a stack; its page 0 holds the model read here. Other widgets are item
// views themselves.
QAbstractItemModel* modelOf(QWidget* widget) {
    if (auto* stack = qobject_cast<QStackedWidget*>(widget))
        widget = stack->widget(0);
    return static_cast<QAbstractItemView*>(widget)->model();
}

} // namespace

// A new grid is 5 by 5 with one fixed column and one fixed row.
TEST(StringGrid, CellsSurviveResizingAndShowInTheView) {
    TStringGrid grid;
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r)
            grid.SetCells(c, r, QStringLiteral("%1:%2").arg(c).arg(r));
    // Cells inside the remaining columns keep their text, and the added rows start empty.
    grid.SetColCount(3);
    grid.SetRowCount(7);
    EXPECT_EQ(grid.Cells(2, 4), QStringLiteral("2:4"));
    EXPECT_EQ(grid.Cells(1, 6), QString());
    EXPECT_EQ(grid.Rows(1),
              (QStringList{QStringLiteral("0:1"), QStringLiteral("1:1"), QStringLiteral("2:1")}));
    // Cols returns one entry per row, including the two added rows.
    EXPECT_EQ(grid.Cols(2).size(), 7);

    QAbstractItemModel* model = modelOf(grid.Widget());
    EXPECT_EQ(model->rowCount(), 7);
    EXPECT_EQ(model->columnCount(), 3);
    // Model indexes are (row, column) while Cells is (column, row), so index(3, 2) shows Cells(2,
    // 3).
    EXPECT_EQ(model->index(3, 2).data().toString(), QStringLiteral("2:3"));
    grid.SetCells(2, 3, QStringLiteral("changed"));
    EXPECT_EQ(model->index(3, 2).data().toString(), QStringLiteral("changed"));
    // Fixed cells in FixedColor, the others in Color.
    EXPECT_EQ(model->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(),
              toQColor(clBtnFace));
    // Row 2 is below the single fixed row, so it has the normal cell colour.
    EXPECT_EQ(model->index(2, 2).data(Qt::BackgroundRole).value<QBrush>().color(),
              toQColor(clWindow));

    // Shrinking below the fixed counts takes them down too.
    grid.SetColCount(1);
    // The column count drops to 1, which is not above the fixed count of 1, so the fixed count
    // falls to 0.
    EXPECT_EQ(grid.FixedCols(), 0);
}

TEST(StringGrid, IndexesAndFixedCountsAreChecked) {
    TStringGrid grid;
    // Each case names the call in the failure message, so a case that doesn't throw can be
    // identified.
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // In the default 5-by-5 grid, index 5 and -1 are out of range, and a fixed count equal to the
    // count is refused.
    const Case cases[] = {
        {"cell column", [&] { grid.Cells(5, 0); }},
        {"cell row", [&] { grid.SetCells(0, -1, QString()); }},
        {"column width", [&] { grid.ColWidths(5); }},
        {"row height", [&] { grid.SetRowHeights(-1, 3); }},
        {"fixed columns", [&] { grid.SetFixedCols(5); }},
        {"fixed rows", [&] { grid.SetFixedRows(5); }},
        {"negative count", [&] { grid.SetColCount(-1); }},
    };
    for (const Case& c : cases)
        EXPECT_THROW(c.call(), EInvalidGridOperation) << c.what;

    // A grid without rows still has its columns' widths, and one without columns its rows'
    // heights.
    grid.SetRowCount(0);
    // Column widths stay addressable with zero rows, while Cols returns an empty list.
    grid.SetColWidths(2, 40);
    EXPECT_EQ(grid.ColWidths(2), 40);
    EXPECT_TRUE(grid.Cols(2).isEmpty());
    EXPECT_THROW(grid.ColWidths(5), EInvalidGridOperation);
    grid.SetRowCount(3);
    grid.SetColCount(0);
    // The same holds the other way: row heights stay addressable with zero columns.
    grid.SetRowHeights(1, 30);
    EXPECT_EQ(grid.RowHeights(1), 30);
    EXPECT_TRUE(grid.Rows(1).isEmpty());
}

TEST(StringGrid, WidthsHeightsAndGridLinesReachTheView) {
    TStringGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(6);
    grid.SetDefaultColWidth(80);
    grid.SetColWidths(2, 140);
    grid.SetRowHeights(1, 30);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 6; ++r)
            grid.SetCells(c, r,
                          r == 0 ? QStringLiteral("Title %1").arg(c)
                                 : QStringLiteral("R%1C%2").arg(r).arg(c));
    auto* view = static_cast<QTableView*>(grid.Widget());
    // Column 0 was never set, so it takes the default width of 80.
    EXPECT_EQ(view->columnWidth(0), 80);
    EXPECT_EQ(view->columnWidth(2), 140);
    EXPECT_EQ(view->rowHeight(1), 30);
    EXPECT_EQ(grid.ColWidths(2), 140);
    // The Options property reads back as comma-separated flag names; this is the default set.
    EXPECT_EQ(
        GetSetProp(&grid, QStringLiteral("Options")),
        QStringLiteral("goFixedVertLine,goFixedHorzLine,goVertLine,goHorzLine,goRangeSelect"));

    // Vertical lines only: a cell's right edge has the line colour, its bottom does not.
    grid.SetOptions(TGridOptions(goFixedVertLine | goVertLine));
    view->resize(420, 200);
    const QImage image = test::grabWidget(view, QStringLiteral("stringgrid-vertlines"));
    const QRect r = view->visualRect(view->model()->index(2, 2));
    const QPoint origin = view->viewport()->mapTo(view, QPoint(0, 0));
    // The right edge of the cell differs from the cell colour, while its bottom edge still shows
    // the cell colour.
    EXPECT_NE(image.pixelColor(origin + QPoint(r.right(), r.center().y())), toQColor(clWindow));
    EXPECT_EQ(image.pixelColor(origin + QPoint(r.center().x(), r.bottom())), toQColor(clWindow));

    // Horizontal lines are added back and the full grid is grabbed.
    grid.SetOptions(grid.Options() | goHorzLine | goFixedHorzLine);
    test::grabWidget(view, QStringLiteral("stringgrid"));
}

TEST(ListView, ReportStyleShowsColumnsItemsAndSubItems) {
    TListView list;
    list.SetViewStyle(vsReport);
    list.SetGridLines(true);
    const char* captions[] = {"Name", "Size", "Kind"};
    for (const char* caption : captions) {
        TListColumn* column = list.Columns()->Add();
        column->SetCaption(QString::fromLatin1(caption));
        column->SetWidth(90);
    }
    // Only the Size column is right-aligned; the assertion below checks it in the model.
    list.Columns()->Items(1)->SetAlignment(taRightJustify);
    // The items are added between BeginUpdate and EndUpdate; the model is checked only after
    // EndUpdate.
    list.Items().BeginUpdate();
    for (int i = 0; i < 12; ++i) {
        TListItem* item = list.Items().Add();
        item->SetCaption(QStringLiteral("file%1.txt").arg(i));
        item->SubItems().Add(QString::number(i * 1024));
        item->SubItems().Add(QStringLiteral("Text"));
    }
    list.Items().EndUpdate();

    QAbstractItemModel* model = modelOf(list.Widget());
    ASSERT_EQ(model->rowCount(), 12);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
    EXPECT_EQ(model->index(4, 0).data().toString(), QStringLiteral("file4.txt"));
    EXPECT_EQ(model->index(4, 1).data().toString(), QStringLiteral("4096"));
    // Only the horizontal bits are compared, so any vertical alignment flag doesn't matter.
    EXPECT_EQ(model->index(4, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // Changes show at once; a missing sub-item is empty on screen and an error to readers.
    list.Items()[4]->SubItems().SetStrings(1, QStringLiteral("Log"));
    EXPECT_EQ(model->index(4, 2).data().toString(), QStringLiteral("Log"));
    list.Items()[5]->SubItems().Delete(1);
    EXPECT_EQ(model->index(5, 2).data().toString(), QString());
    // Reading a deleted sub-item throws, although the model shows that cell as empty.
    EXPECT_THROW(list.Items()[5]->SubItems()[1], EListError);
    // With 12 items, index 12 is one past the end.
    EXPECT_THROW(list.Items().Item(12), EListError);

    auto* table =
        static_cast<QTableView*>(qobject_cast<QStackedWidget*>(list.Widget())->currentWidget());
    EXPECT_EQ(table->columnWidth(0), 90);
    // Resizing the header section writes the new width back to the column object.
    table->horizontalHeader()->resizeSection(0, 120);
    EXPECT_EQ(list.Columns()->Items(0)->Width(), 120);
    list.Widget()->resize(360, 260);
    test::grabWidget(list.Widget(), QStringLiteral("listview-report"));

    list.Items().Delete(0);
    EXPECT_EQ(model->rowCount(), 11);
    list.Items().Clear();
    EXPECT_EQ(model->rowCount(), 0);
}

TEST(ListView, SelectionAndViewStyles) {
    TListView list;
    list.SetViewStyle(vsReport);
    list.SetMultiSelect(true);
    list.SetRowSelect(true);
    list.Columns()->Add()->SetCaption(QStringLiteral("Item"));
    for (int i = 0; i < 5; ++i)
        list.Items().Add()->SetCaption(QStringLiteral("Item %1").arg(i));
    auto* stack = qobject_cast<QStackedWidget*>(list.Widget());
    auto* table = static_cast<QTableView*>(stack->currentWidget());
    stack->resize(200, 200);
    stack->show();

    // Clicks select items; items selected from code show selected.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(1, 0)).center());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualRect(table->model()->index(3, 0)).center());
    EXPECT_EQ(list.SelCount(), 2);
    EXPECT_EQ(list.Selected(), list.Items()[1]);
    // Selecting from code shows in the view's selection model and in SelCount.
    list.Items()[4]->SetSelected(true);
    EXPECT_TRUE(table->selectionModel()->isRowSelected(4, {}));
    EXPECT_EQ(list.SelCount(), 3);

    // The other styles show the captions as a list.
    list.SetViewStyle(vsList);
    EXPECT_NE(stack->currentWidget(), table);
    list.SetViewStyle(vsReport);
    EXPECT_EQ(stack->currentWidget(), table);
}

TEST(StringGrid, EditingAndFixedCellsFollowTheOptions) {
    TStringGrid grid;
    QAbstractItemModel* model = modelOf(grid.Widget());
    // A normal cell is read-only until goEditing is set; fixed cells stay read-only even then.
    EXPECT_FALSE(model->flags(model->index(2, 2)) & Qt::ItemIsEditable);
    grid.SetOptions(grid.Options() | goEditing);
    EXPECT_TRUE(model->flags(model->index(2, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable); // a title
    // Writing through the model at (row 2, column 3) stores Cells(3, 2).
    EXPECT_TRUE(model->setData(model->index(2, 3), QStringLiteral("typed")));
    EXPECT_EQ(grid.Cells(3, 2), QStringLiteral("typed"));

    // Fixed rows and columns stay on screen while the cells scroll.
    grid.SetColCount(30);
    grid.SetRowCount(40);
    for (int c = 0; c < 30; ++c)
        grid.SetCells(c, 0, QStringLiteral("C%1").arg(c));
    for (int r = 0; r < 40; ++r)
        grid.SetCells(0, r, QStringLiteral("R%1").arg(r));
    auto* view = static_cast<GridTableView*>(grid.Widget());
    view->resize(300, 200);
    view->show();
    // Scrolling to the far corner leaves the fixed row and column drawn by the frozen views.
    view->scrollTo(model->index(39, 29));
    ASSERT_TRUE(view->FrozenRowView() && view->FrozenColumnView());
    EXPECT_TRUE(view->FrozenRowView()->isVisible());
    // The frozen views are sized exactly to the fixed row's height and the fixed column's width.
    EXPECT_EQ(view->FrozenRowView()->height(), grid.RowHeights(0));
    EXPECT_EQ(view->FrozenColumnView()->width(), grid.ColWidths(0));
    const QImage image = test::grabWidget(view, QStringLiteral("stringgrid-scrolled"));
    const QPoint origin = view->viewport()->mapTo(view, QPoint(0, 0));
    // Points 10 pixels from the top-left edge fall in the fixed column and the fixed row, while
    // (150, 100) lands on a normal cell.
    EXPECT_EQ(image.pixelColor(origin + QPoint(10, 100)), toQColor(clBtnFace));
    EXPECT_EQ(image.pixelColor(origin + QPoint(150, 10)), toQColor(clBtnFace));
    EXPECT_EQ(image.pixelColor(origin + QPoint(150, 100)), toQColor(clWindow));
}
