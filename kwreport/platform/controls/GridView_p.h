#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace kw {

// A table view that draws its own grid lines, cell by cell: the right edge of a cell when
// VerticalLine says so, the bottom edge when HorizontalLine does. Headers are hidden; the
// controls put their titles into cells.
class GridTableView : public QTableView {
public:
    explicit GridTableView(QWidget* parent = nullptr);

    std::function<bool(int col, int row)> VerticalLine;
    std::function<bool(int col, int row)> HorizontalLine;
    QColor LineColor = QColor(160, 160, 160);
    int LineWidth = 1;
};

class GridLineDelegate : public QStyledItemDelegate {
public:
    explicit GridLineDelegate(GridTableView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    GridTableView* m_view;
};

} // namespace kw
