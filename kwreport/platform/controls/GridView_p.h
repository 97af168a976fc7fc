#pragma once

#include <QColor>
#include <QEvent>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace kw {

// A table view that draws its own grid lines, cell by cell: the right edge of a cell when
// VerticalLine says so, the bottom edge when HorizontalLine does. Headers are hidden; the
// controls put their titles into cells. The first rows and columns can be frozen: they
// stay in place while the rest scrolls under them.
class GridTableView : public QTableView {
public:
    explicit GridTableView(QWidget* parent = nullptr);

    std::function<bool(int col, int row)> VerticalLine;
    std::function<bool(int col, int row)> HorizontalLine;
    QColor LineColor = QColor(160, 160, 160);
    int LineWidth = 1;
    // All rows have the default height (lets the frozen parts skip copying heights).
    bool UniformRows = false;

    // Keeps the first Rows rows and Cols columns on screen; call after setModel.
    void SetFrozen(int Rows, int Cols);
    int FrozenRows() const { return m_frozenRows; }
    int FrozenCols() const { return m_frozenCols; }
    // The views showing the frozen columns, rows and their corner (nullptr while none).
    QTableView* FrozenColumnView() const { return m_colView; }
    QTableView* FrozenRowView() const { return m_rowView; }

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    // A right click on a cell of the grid or of its frozen parts; returns whether a menu
    // was shown. The base shows none.
    virtual bool cellContextMenu(const QModelIndex& index, const QPoint& globalPos);
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Presses, moves and releases of the mouse over the grid or its frozen parts, with the
    // cell under the pointer wherever the event was delivered; true consumes the event.
    // The base consumes none.
    virtual bool cellMouseEvent(QEvent::Type type, const QModelIndex& index,
                                const QPoint& globalPos, Qt::MouseButton button);
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    QTableView* createPart();
    // The cell under a screen point, looked up in the frozen parts first.
    QModelIndex cellAtGlobal(const QPoint& globalPos) const;
    bool mouseEventOf(QEvent* event);
    void layoutParts();
    void syncParts();

    int m_frozenRows = 0;
    int m_frozenCols = 0;
    QTableView* m_colView = nullptr;
    QTableView* m_rowView = nullptr;
    QTableView* m_cornerView = nullptr;
};

class GridLineDelegate : public QStyledItemDelegate {
public:
    GridLineDelegate(GridTableView* view, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    GridTableView* m_view;
};

} // namespace kw
