#include "ControlsTestSupport.h"

#include "platform/classes/PropertyTable.h"
#include "platform/controls/DBGrid.h"
#include "platform/controls/GridView_p.h"
#include "platform/data/Database.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/Query.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kw;

namespace {

// Orders of the sample database in number order, shown by a grid.
struct OrdersGrid {
    TQuery query;
    TDataSource source;
    TDBGrid grid;

    OrdersGrid() {
        query.SetDatabaseName(QString::fromLatin1(SampleAliasName));
        query.SQL().SetText(QStringLiteral(
            "SELECT OrderNo, CustNo, SaleDate, ShipVIA, AmountPaid FROM ORDERS ORDER BY OrderNo"));
        source.SetDataSet(&query);
        grid.SetDataSource(&source);
        query.Open();
        view()->resize(640, 400);
        view()->show();
    }
    QTableView* view() const { return static_cast<QTableView*>(grid.Widget()); }
    QAbstractItemModel* model() const { return view()->model(); }
    QString cell(int row, int col) const {
        return model()->data(model()->index(row, col)).toString();
    }
    QVariant header(int col, int role) const {
        return model()->headerData(col, Qt::Horizontal, role);
    }
    // A click on a row as the user makes it, with modifiers (Ctrl to add to a selection).
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        view()->scrollTo(model()->index(row, 0));
        const QRect rect = view()->visualRect(model()->index(row, 1));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    int orderNoAt(const TBookmark& bookmark) {
        query.GotoBookmark(bookmark);
        return query.FieldByName(u"OrderNo")->AsInteger();
    }
};

} // namespace

TEST(DBGrid, ShowsTheFieldsOfItsDataSet) {
    OrdersGrid f;
    ASSERT_EQ(f.model()->columnCount(), 5);
    EXPECT_EQ(f.header(0, Qt::DisplayRole).toString(), QStringLiteral("OrderNo"));
    f.query.First();
    for (int row = 0; row < 5; ++row, f.query.Next())
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(f.cell(row, col), f.query.Field(col)->DisplayText()) << row << "," << col;
    // Numbers are right-aligned, text left, as their fields say.
    EXPECT_EQ(f.model()->data(f.model()->index(0, 4), Qt::TextAlignmentRole).toInt() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(f.model()->data(f.model()->index(0, 3), Qt::TextAlignmentRole).toInt() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    // A hidden field is no column; closing the data set empties the grid.
    f.query.FieldByName(u"ShipVIA")->SetVisible(false);
    f.grid.Columns()->Clear();
    EXPECT_EQ(f.grid.VisibleColumnCount(), 4);
    f.query.Close();
    EXPECT_EQ(f.model()->rowCount(), 0);
}

TEST(DBGrid, ReadsRowsAsTheViewScrolls) {
    TMemoryDataSet data;
    data.AddField(QStringLiteral("N"), ftInteger);
    data.AddField(QStringLiteral("Text"), ftString);
    data.Open();
    for (int i = 1; i <= 2000; ++i)
        data.AppendRecord(
            {Variant::fromInteger(i), Variant::fromText(QStringLiteral("row %1").arg(i))});
    data.First();
    data.MoveBy(9); // the current record is the 10th
    TDataSource source;
    source.SetDataSet(&data);
    TDBGrid grid;
    grid.SetDataSource(&source);
    auto* view = static_cast<QTableView*>(grid.Widget());
    view->resize(300, 300);
    view->show();

    const int first = grid.FetchedRowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 2000); // not everything up front
    EXPECT_EQ(data.RecNo(), 10);
    EXPECT_EQ(view->currentIndex().row(), 9);

    // Scrolling to the end reads on, in steps, and leaves the current record alone.
    for (int i = 0; i < 50 && grid.FetchedRowCount() < 2000; ++i) {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(grid.FetchedRowCount(), 2000);
    EXPECT_EQ(view->model()->index(1999, 1).data().toString(), QStringLiteral("row 2000"));
    EXPECT_EQ(data.RecNo(), 10);

    // Moving the data set moves the grid's current row, reading up to it when needed.
    data.Last();
    EXPECT_EQ(view->currentIndex().row(), 1999);
}

TEST(DBGrid, ColumnsFollowFieldAndGridUntilSet) {
    OrdersGrid f;
    f.grid.Font()->SetName(QStringLiteral("Liberation Serif"));
    f.grid.TitleFont()->SetStyle(TFontStyles(fsBold));
    TColumn* amount = f.grid.Columns()->Add();
    amount->SetFieldName(QStringLiteral("AmountPaid"));
    TColumn* customer = f.grid.Columns()->Add();
    customer->SetFieldName(QStringLiteral("CustNo"));
    TColumn* ship = f.grid.Columns()->Add();
    ship->SetFieldName(QStringLiteral("ShipVIA"));
    ship->SetVisible(false);

    // Defaults: the field's label and alignment, the grid's fonts.
    ASSERT_EQ(f.model()->columnCount(), 2);
    EXPECT_EQ(amount->Title()->Caption(), QStringLiteral("AmountPaid"));
    EXPECT_EQ(amount->Alignment(), taRightJustify);
    EXPECT_EQ(amount->Font()->Name(), QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(amount->Title()->Font()->Style().testFlag(fsBold));
    EXPECT_FALSE(amount->IsFontStored());
    EXPECT_GT(amount->Width(), 0);
    EXPECT_EQ(f.view()->columnWidth(0), amount->Width());

    // Set values stay, whatever the grid does later.
    amount->Title()->SetCaption(QStringLiteral("Paid"));
    amount->Title()->SetAlignment(taCenter);
    amount->Font()->SetColor(clRed);
    amount->SetColor(clYellow);
    amount->SetWidth(123);
    f.grid.Font()->SetName(QStringLiteral("Liberation Mono"));
    EXPECT_TRUE(amount->IsFontStored());
    EXPECT_EQ(amount->Font()->Name(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(customer->Font()->Name(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(f.header(0, Qt::DisplayRole).toString(), QStringLiteral("Paid"));
    EXPECT_EQ(f.header(0, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    const QModelIndex cell = f.model()->index(0, 0);
    EXPECT_EQ(f.model()->data(cell, Qt::ForegroundRole).value<QBrush>().color(), toQColor(clRed));
    EXPECT_EQ(f.model()->data(cell, Qt::BackgroundRole).value<QBrush>().color(),
              toQColor(clYellow));
    EXPECT_EQ(f.view()->columnWidth(0), 123);

    // Widening a column on screen sets its Width.
    f.view()->horizontalHeader()->resizeSection(1, 90);
    EXPECT_EQ(customer->Width(), 90);

    // A field the data set does not have shows an empty column.
    customer->SetFieldName(QStringLiteral("Nope"));
    EXPECT_EQ(customer->Field(), nullptr);
    EXPECT_EQ(f.cell(0, 1), QString());

    test::grabWidget(f.view(), QStringLiteral("dbgrid"));
}

TEST(DBGrid, PublishesWhatReportsLookUpByName) {
    OrdersGrid f;
    f.grid.Columns()->Add()->SetFieldName(QStringLiteral("CustNo"));
    const TPropInfo* columns = TPropertyTable::of(&f.grid).Find(QStringLiteral("Columns"));
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->Kind, pkCollection);
    auto* collection = qobject_cast<TCollection*>(GetObjectProp(&f.grid, *columns));
    ASSERT_TRUE(collection);
    EXPECT_TRUE(
        TPropertyTable::of(collection->ItemClass().metaObject).Find(QStringLiteral("FieldName")));
    QObject* column = collection->Items(0);
    QObject* title = GetObjectProp(column, GetPropInfo(column, QStringLiteral("Title")));
    ASSERT_TRUE(title);
    EXPECT_EQ(GetStrProp(title, GetPropInfo(title, QStringLiteral("Caption"))),
              QStringLiteral("CustNo"));
    EXPECT_EQ(GetEnumProp(title, QStringLiteral("Alignment")), QStringLiteral("taRightJustify"));
    EXPECT_TRUE(
        qobject_cast<TFont*>(GetObjectProp(title, GetPropInfo(title, QStringLiteral("Font")))));
    EXPECT_EQ(GetObjectProp(&f.grid, GetPropInfo(&f.grid, QStringLiteral("DataSource"))),
              &f.source);
    EXPECT_EQ(GetSetProp(&f.grid, QStringLiteral("Options")),
              QStringLiteral("dgTitles,dgIndicator,dgColumnResize,dgColLines,dgRowLines"));
    EXPECT_EQ(GetPropValue(&f.grid, QStringLiteral("FixedCols")), QStringLiteral("1"));
    EXPECT_TRUE(f.grid.InheritsFrom(TCustomControl::staticMetaObject));
}

TEST(DBGrid, SelectedRowsKeepTheOrderOfTheClicks) {
    OrdersGrid f;
    f.grid.SetOptions(f.grid.Options() | dgMultiSelect);
    f.clickRow(5);
    f.clickRow(2, Qt::ControlModifier);
    f.clickRow(8, Qt::ControlModifier);
    ASSERT_EQ(f.grid.SelectedRows().Count(), 3);
    // The current record follows the last click.
    EXPECT_EQ(f.query.RecNo(), 9);
    EXPECT_TRUE(f.grid.SelectedRows().CurrentRowSelected());
    std::vector<TBookmark> marks;
    for (int i = 0; i < 3; ++i)
        marks.push_back(f.grid.SelectedRows().Items(i));
    EXPECT_EQ(f.orderNoAt(marks[0]), f.cell(5, 0).toInt());
    EXPECT_EQ(f.orderNoAt(marks[1]), f.cell(2, 0).toInt());
    EXPECT_EQ(f.orderNoAt(marks[2]), f.cell(8, 0).toInt());

    // A second Ctrl+click takes a row out; the rest keep their order.
    f.clickRow(2, Qt::ControlModifier);
    ASSERT_EQ(f.grid.SelectedRows().Count(), 2);
    EXPECT_EQ(f.grid.SelectedRows()[0], marks[0]);
    EXPECT_EQ(f.grid.SelectedRows()[1], marks[2]);
    EXPECT_THROW(f.grid.SelectedRows().Items(2), EListError);

    // Selecting from code shows in the view; the selection survives a report run that
    // disables and enables the data set's controls.
    f.query.First();
    f.grid.SelectedRows().SetCurrentRowSelected(true);
    EXPECT_EQ(f.grid.SelectedRows().Count(), 3);
    f.query.DisableControls();
    f.query.Last();
    f.query.EnableControls();
    EXPECT_EQ(f.grid.SelectedRows().Count(), 3);
    EXPECT_TRUE(f.view()->selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(f.view()->selectionModel()->isRowSelected(5, {}));
    test::grabWidget(f.view(), QStringLiteral("dbgrid-multiselect"));

    f.grid.SelectedRows().Clear();
    EXPECT_EQ(f.grid.SelectedRows().Count(), 0);
    EXPECT_FALSE(f.view()->selectionModel()->hasSelection());

    // Without multi-select, clicks select no rows for the list.
    f.grid.SetOptions(f.grid.Options() & ~TDBGridOptions(dgMultiSelect));
    f.clickRow(3);
    EXPECT_EQ(f.grid.SelectedRows().Count(), 0);
    EXPECT_EQ(f.query.RecNo(), 4);
}

TEST(DBGrid, OptionsShowTitlesIndicatorAndLines) {
    OrdersGrid f;
    EXPECT_FALSE(f.view()->horizontalHeader()->isHidden());
    EXPECT_FALSE(f.view()->verticalHeader()->isHidden());
    EXPECT_EQ(f.grid.FixedCols(), 1);
    f.grid.SetOptions(TDBGridOptions(dgColLines));
    EXPECT_TRUE(f.view()->horizontalHeader()->isHidden());
    EXPECT_TRUE(f.view()->verticalHeader()->isHidden());
    EXPECT_EQ(f.grid.FixedCols(), 0);
    f.grid.SetFrozenCols(2);
    EXPECT_EQ(f.grid.FixedCols(), 2);
    // The grid-line colour shows at the right edge of a cell, not at its bottom.
    f.grid.SetColor(clWhite);
    const QImage image = test::grabWidget(f.view(), QStringLiteral("dbgrid-collines"));
    const QRect r = f.view()->visualRect(f.model()->index(1, 1));
    const QPoint origin = f.view()->viewport()->mapTo(f.view(), QPoint(0, 0));
    EXPECT_NE(image.pixelColor(origin + QPoint(r.right(), r.center().y())), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(origin + QPoint(r.center().x(), r.bottom())), QColor(Qt::white));
}

TEST(DBGrid, ForgetsAFreedDataSource) {
    TQuery query;
    query.SetDatabaseName(QString::fromLatin1(SampleAliasName));
    query.SQL().SetText(QStringLiteral("SELECT OrderNo FROM ORDERS"));
    TDBGrid grid;
    {
        TDataSource source;
        source.SetDataSet(&query);
        grid.SetDataSource(&source);
        query.Open();
        EXPECT_GT(grid.FetchedRowCount(), 0);
    }
    EXPECT_EQ(grid.DataSource(), nullptr);
    EXPECT_EQ(grid.FetchedRowCount(), 0);
    EXPECT_EQ(grid.VisibleColumnCount(), 0);
}

TEST(DBGrid, FrozenColumnsStayWhileTheOthersScroll) {
    OrdersGrid f;
    f.view()->resize(260, 200);
    f.grid.SetFrozenCols(1);
    EXPECT_EQ(f.grid.FixedCols(), 2);
    auto* frozen = static_cast<GridTableView*>(f.view())->FrozenColumnView();
    ASSERT_TRUE(frozen);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->width(), f.view()->columnWidth(0));
    f.view()->horizontalScrollBar()->setValue(f.view()->horizontalScrollBar()->maximum());
    ASSERT_GT(f.view()->horizontalScrollBar()->value(), 0);
    test::grabWidget(f.view(), QStringLiteral("dbgrid-frozen"));

    // A click on the frozen column moves to that record like any other cell.
    const QPoint at = frozen->visualRect(f.model()->index(6, 0)).center();
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(f.query.RecNo(), 7);
    f.grid.SetFrozenCols(0);
    EXPECT_FALSE(frozen->isVisible());
}

TEST(DBGrid, EditsReachTheDataSetUnlessReadOnly) {
    TMemoryDataSet data;
    data.AddField(QStringLiteral("Name"), ftString);
    data.Open();
    data.AppendRecord({Variant::fromText(QStringLiteral("first"))});
    data.AppendRecord({Variant::fromText(QStringLiteral("second"))});
    TDataSource source;
    source.SetDataSet(&data);
    TDBGrid grid;
    grid.SetDataSource(&source);
    QAbstractItemModel* model = static_cast<QTableView*>(grid.Widget())->model();
    const QModelIndex cell = model->index(1, 0);
    ASSERT_TRUE(model->flags(cell) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->setData(cell, QStringLiteral("changed")));
    data.Last();
    EXPECT_EQ(data.FieldByName(u"Name")->AsString(), QStringLiteral("changed"));
    EXPECT_EQ(cell.data().toString(), QStringLiteral("changed"));

    grid.SetReadOnly(true);
    EXPECT_FALSE(model->flags(cell) & Qt::ItemIsEditable);
    // A read-only data set refuses the value and the cell keeps it.
    OrdersGrid orders;
    const QModelIndex order = orders.model()->index(0, 3);
    const QString before = order.data().toString();
    EXPECT_FALSE(orders.model()->setData(order, QStringLiteral("Boat")));
    EXPECT_EQ(order.data().toString(), before);
}
