#pragma once

// The example windows of the designer demonstration: each shows a query of the sample
// database in a grid and carries two reports of it, the automatic data report of the grid
// and a banded report read from its definition file.

#include "auto/KwRAuto.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"
#include "report/KwRBase.h"

#include <QIcon>
#include <QWidget>

#include <memory>

class QSplitter;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace kwdemo::report {

// The report examples, in the order of the example combo box and the File ▸ Open items.
enum TExample {
    exSimpleList,
    exMultiColumnar,
    exSimpleGrp,
    exMasterDetail,
    exManyGrp,
    exSimplePic,
    exTextFile,
    exComposite,
    exCount
};

QStringList ExampleCaptions();
// The object name of an example's window ("frmSimpleList" …); empty for 6 and 7.
QString ExampleFormName(int Example);

// The folder the report definitions are read from: the program's own folder unless set.
QString ReportDirectory();
void SetReportDirectory(const QString& Directory);

// What every example window has: the grid over its data, the data auto report of the grid
// and the banded report.
class TfrmChildParent : public QWidget {
    Q_OBJECT
public:
    ~TfrmChildParent() override;

    // The window's own size when it opens.
    static QSize DefaultSize() { return QSize(720, 430); }

    // The data set the grid shows.
    kw::TDataSet* DataSet() const { return dSrc->DataSet(); }
    // Called when the window becomes the active one.
    virtual void Activated() {}

    // Owns the data sets, the grid, the reports; the reports find their data sets by name
    // among its components.
    std::unique_ptr<kw::TComponent> Components;
    kw::TDataSource* dSrc = nullptr;
    kw::TDBGrid* DBGrid = nullptr;
    kw::TKwPrintData* KwPrintData = nullptr;
    kw::TKwReport* KwReport = nullptr;
    // The row colours of the data report before any row style was chosen.
    kw::TColor OwnOddColor = kw::clWhite;
    kw::TColor OwnEvenColor = kw::clWhite;

protected:
    TfrmChildParent(const QString& Name, const QString& Caption, QWidget* parent);
    // A query of the sample database, opened.
    kw::TQuery* NewQuery(const QString& Name, const QString& Sql);
    // Shows DataSet in the grid, hands it to both reports and reads the definition file
    // (raises the loader's error when it cannot).
    void Finish(kw::TDataSet* DataSet, const QString& DefinitionFile);
    // The grid's place in the window: the whole window unless a descendant puts it
    // elsewhere.
    virtual void PlaceGrid(QWidget* Grid);

    QVBoxLayout* Layout = nullptr;
};

class TfrmSimpleList : public TfrmChildParent {
    Q_OBJECT
public:
    explicit TfrmSimpleList(QWidget* parent = nullptr);
    kw::TQuery* Customers = nullptr;
};

class TfrmMultiColumnar : public TfrmChildParent {
    Q_OBJECT
public:
    explicit TfrmMultiColumnar(QWidget* parent = nullptr);
    kw::TQuery* Customers = nullptr;
};

// The grouping windows: a "DBGrid" and a "TreeView" tab over the grid, the tree filled
// from the data set the first time it is shown, and a message on the first activation.
class TGroupingChild : public TfrmChildParent {
    Q_OBJECT
public:
    // 0 the grid, 1 the tree.
    void ShowTab(int Index);
    void Activated() override;
    // The text of the message on the first activation, lines separated by "\n".
    virtual QString ActivationMessage() const = 0;
    // How many times the tree was filled.
    int TreeFills() const { return m_treeFills; }

    QTabBar* TabControl = nullptr;
    QTreeWidget* TreeView = nullptr;

protected:
    TGroupingChild(const QString& Name, const QString& Caption, QWidget* parent);
    void PlaceGrid(QWidget* Grid) override;
    virtual void FillTree() = 0;
    // The bold customer node of the current record.
    QTreeWidgetItem* AddCustomerNode();
    QTreeWidgetItem* AddOrderNode(QTreeWidgetItem* Customer);
    static QIcon NodeIcon(int Image);

private:
    QWidget* m_grid = nullptr;
    int m_treeFills = 0;
    bool m_messageShown = false;
};

class TfrmSimpleGrp : public TGroupingChild {
    Q_OBJECT
public:
    explicit TfrmSimpleGrp(QWidget* parent = nullptr);
    QString ActivationMessage() const override;
    kw::TQuery* Orders = nullptr;

protected:
    void FillTree() override;
};

class TfrmManyGrp : public TGroupingChild {
    Q_OBJECT
public:
    explicit TfrmManyGrp(QWidget* parent = nullptr);
    QString ActivationMessage() const override;
    kw::TQuery* Lines = nullptr;

protected:
    void FillTree() override;
};

// The customers with, under a splitter, the orders of the current customer.
class TfrmMasterDetail : public TfrmChildParent {
    Q_OBJECT
public:
    explicit TfrmMasterDetail(QWidget* parent = nullptr);
    ~TfrmMasterDetail() override;
    kw::TTable* Customers = nullptr;
    kw::TTable* Orders = nullptr;
    kw::TDataSource* dSrcOrders = nullptr;
    kw::TDBGrid* DBGridOrders = nullptr;
    QSplitter* Splitter = nullptr;

protected:
    void PlaceGrid(QWidget* Grid) override;
};

class TfrmSimplePic : public TfrmChildParent {
    Q_OBJECT
public:
    explicit TfrmSimplePic(QWidget* parent = nullptr);
    kw::TQuery* Species = nullptr;
};

// A new window of an example 0 to 5 (nullptr for the others); raises when its data or its
// definition cannot be read.
TfrmChildParent* CreateExampleWindow(int Example, QWidget* parent = nullptr);

} // namespace kwdemo::report
