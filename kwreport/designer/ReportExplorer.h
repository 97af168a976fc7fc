#pragma once

// The explorer: a tool window of the designer window with three trees, the report's bands
// and elements, the data sets beside the report with their fields, and the system and
// custom variables. Clicking an element node selects that element on the design surface;
// dragging an element node onto a band or another element moves the element there; fields
// and variables dragged onto a band become elements. Data sources (tables and queries the
// report owns) and custom variables are added, edited and deleted here, each change one
// undo step.

#include <QDialog>
#include <QPointer>
#include <QToolButton>

class QMimeData;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kw {

class TDataSet;
class TfrmReportDesigner;
class TKwRControl;
class TKwRVariable;

// The MIME type of explorer nodes being dragged: UTF-8 lines, the node's kind ("element",
// "field", "system", "variable") and what it names.
inline constexpr char ExplorerNodeMimeType[] = "application/x-kwreport-explorer-node";

class TfrmKwRExplorer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKwRExplorer(TfrmReportDesigner* Window);

    TfrmReportDesigner* Window() const { return m_window; }

    // The trees filled anew from the report, and the texts in its language.
    void Refill();

    // Element nodes carry the element's index + its band's index × 1000.
    static constexpr int BandFactor = 1000;
    // The element a node of the report structure stands for (nullptr for band nodes).
    TKwRControl* ElementOf(const QTreeWidgetItem* Node) const;

    // Moves the element of the element node Source onto Target: after the last element of
    // a band node, before the element of an element node. One undo step; false when
    // nothing moved.
    bool MoveElementNode(const QTreeWidgetItem* Source, const QTreeWidgetItem* Target);
    // Whether Source may be dropped on Target.
    static bool AcceptsDrop(const QTreeWidgetItem* Source, const QTreeWidgetItem* Target);

    // What a drag of Node carries (nullptr for nodes that are not dragged: bands, roots).
    // The caller owns the result.
    QMimeData* DragData(const QTreeWidgetItem* Node) const;
    // The element node a drag of this explorer's structure tree carries, or nullptr.
    QTreeWidgetItem* DraggedElementNode(const QMimeData* Data) const;

    // The data set of a data-source root node (nullptr for other nodes).
    TDataSet* DataSetOf(const QTreeWidgetItem* Node) const;
    // A table or query can be edited; one the report owns can be deleted as well.
    static bool CanEditDataSet(const TDataSet* DataSet);
    bool CanDeleteDataSet(const TDataSet* DataSet) const;

    // The data source dialog for a new table or query owned by the report; OK adds it.
    void AddDataSource();
    // The data source dialog for the selected table or query; OK changes it.
    void EditSelectedDataSource();
    // After the confirmation, removes the selected data set the report owns; what referred
    // to it as the report's or a band's data set no longer does.
    void DeleteSelectedDataSource();
    // The variable dialog for a new custom variable; OK adds it. The name must be new: the
    // dialog opens again after a message while it is empty or another variable's.
    void AddVariable();
    // The variable dialog for the selected custom variable; OK changes it (the name as for
    // a new one).
    void EditSelectedVariable();
    // After the confirmation, deletes the custom variable of the selected node.
    void DeleteSelectedVariable();

    QTabWidget* pcTreeType;
    QTreeWidget* tvReportStructure;
    QTreeWidget* tvDataSources;
    QTreeWidget* tvVariables;
    QPushButton *btnDSAdd, *btnDSEdit, *btnDSDelete;
    QPushButton *btnVarAdd, *btnVarEdit, *btnVarDelete;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void fillStructure();
    void fillDataSources();
    void fillVariables();
    void nodeClicked(QTreeWidgetItem* Node);
    void dataSetChosen();
    void variableChosen();
    bool confirmDelete();
    void selectDataSetNode(const QString& Name);
    void selectVariableNode(int Index);
    TKwRVariable* selectedVariable() const;
    // The variable dialog on Variable until OK gives it a name no system variable and no
    // other custom variable (Self: its index, -1 for a new one) has. False on Cancel.
    bool editVariableName(TKwRVariable& Variable, int Self);

    TfrmReportDesigner* m_window;
    // The tool-bar button that follows the window; gone first while the window is freed.
    QPointer<QToolButton> m_button;
};

class TKwRBand;
class TKwRDesignSurface;

// Fields and variables dragged from the explorer onto a band. A drag carrying Data is taken
// at band point At when it is a field, a system variable or a custom variable of the
// explorer, and At lies below the band's top edge.
bool AcceptsExplorerDrop(const QMimeData* Data, QPoint At);
// Adds at At of Band what the dragged node stands for, in one undo step: for a field a bold
// caption with the field's name and beside it the field's value; for a system variable its
// system data; for a custom variable an expression of its name. False when the drag is not
// taken or names no data set, field or variable of the report.
bool DropExplorerNode(TKwRDesignSurface& Surface, TKwRBand* Band, QPoint At, const QMimeData* Data);

// The explorer of a designer window, created on first use.
TfrmKwRExplorer* GetExplorer(TfrmReportDesigner& Window);
// The explorer command: hides a visible explorer, otherwise fills and shows it.
void ToggleExplorer(TfrmReportDesigner& Window);

} // namespace kw
