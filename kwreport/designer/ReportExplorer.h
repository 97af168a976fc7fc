#pragma once

// The explorer: a tool window of the designer window with three trees, the report's bands
// and elements, the data sets beside the report with their fields, and the system and
// custom variables. Clicking an element node selects that element on the design surface;
// dragging an element node onto a band or another element moves the element there.

#include <QDialog>
#include <QPointer>
#include <QToolButton>

class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kw {

class TfrmReportDesigner;
class TKwRControl;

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

    // After the confirmation, deletes the custom variable of the selected node (one undo
    // step).
    void DeleteSelectedVariable();

    QTabWidget* pcTreeType;
    QTreeWidget* tvReportStructure;
    QTreeWidget* tvDataSources;
    QTreeWidget* tvVariables;
    QPushButton* btnVarDelete;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void fillStructure();
    void fillDataSources();
    void fillVariables();
    void nodeClicked(QTreeWidgetItem* Node);
    void variableChosen();

    TfrmReportDesigner* m_window;
    // The tool-bar button that follows the window; gone first while the window is freed.
    QPointer<QToolButton> m_button;
};

class TKwRBand;
class TKwRDesignSurface;

// Fields and variables dragged from the explorer onto a band. A drag from Source is taken
// at band point At when Source is the data-source or variable tree, its current node is no
// root and At lies below the band's top edge.
bool AcceptsExplorerDrop(const QObject* Source, QPoint At);
// Adds at At of Band what the dragged node stands for, in one undo step: for a field a bold
// caption with the field's name and beside it the field's value; for a system variable its
// system data; for a custom variable an expression of its name. A node that names nothing
// gives the first system data. False when the drag is not taken.
bool DropExplorerNode(TKwRDesignSurface& Surface, TKwRBand* Band, QPoint At, const QObject* Source);

// The explorer of a designer window, created on first use.
TfrmKwRExplorer* GetExplorer(TfrmReportDesigner& Window);
// The explorer command: hides a visible explorer, otherwise fills and shows it.
void ToggleExplorer(TfrmReportDesigner& Window);

} // namespace kw
