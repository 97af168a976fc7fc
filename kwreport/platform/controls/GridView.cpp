#include "GridView_p.h"

#include <QHeaderView>
#include <QPainter>

namespace kw {

GridTableView::GridTableView(QWidget* parent) : QTableView(parent) {
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setItemDelegate(new GridLineDelegate(this));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

GridLineDelegate::GridLineDelegate(GridTableView* view) : QStyledItemDelegate(view), m_view(view) {}

void GridLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);

    const int width = std::max(1, m_view->LineWidth);
    const QRect r = option.rect;
    if (m_view->VerticalLine && m_view->VerticalLine(index.column(), index.row()))
        painter->fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()),
                          m_view->LineColor);
    if (m_view->HorizontalLine && m_view->HorizontalLine(index.column(), index.row()))
        painter->fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width),
                          m_view->LineColor);
}

} // namespace kw
