/*
 * A table view that keeps its first rows and columns in place by laying three extra QTableViews
 * over its viewport: one for the frozen columns, one for the frozen rows and one for their corner.
 * All three share the main view's model and selection model. SetFrozen creates the parts once and
 * wires their scroll bars and section sizes to the main view. syncParts hides in each part what it
 * does not show and copies sizes, and layoutParts sizes and stacks the parts. Mouse and
 * context-menu events from the main viewport and the parts' viewports are mapped to a cell and
 * passed to the overridable cellMouseEvent and cellContextMenu, and GridLineDelegate draws the
 * borders that the VerticalLine and HorizontalLine callbacks ask for.
 */
#include "GridView_p.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace kw {

GridTableView::GridTableView(QWidget* parent) : QTableView(parent) {
    // Qt's own grid is turned off because GridLineDelegate draws the lines; a minimum section size
    // of 1 allows very narrow columns and rows.
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setItemDelegate(new GridLineDelegate(this, this));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// A part shares the model and selection model with the main view, so selecting in it selects the
// same cells. It has no scroll bars of its own and follows the main view's, and the event filter
// passes its mouse and context-menu events to this view.
QTableView* GridTableView::createPart() {
    auto* part = new QTableView(this);
    part->setModel(model());
    part->setSelectionModel(selectionModel());
    part->setItemDelegate(new GridLineDelegate(this, part));
    part->setShowGrid(false);
    part->setFocusPolicy(Qt::NoFocus);
    part->setFrameShape(QFrame::NoFrame);
    part->verticalHeader()->hide();
    part->horizontalHeader()->setMinimumSectionSize(1);
    part->verticalHeader()->setMinimumSectionSize(1);
    part->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    part->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    part->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    part->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    part->setSelectionBehavior(selectionBehavior());
    part->setSelectionMode(selectionMode());
    part->setEditTriggers(QAbstractItemView::NoEditTriggers);
    part->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    part->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    part->horizontalHeader()->setHighlightSections(false);
    part->horizontalHeader()->setSectionsClickable(false);
    part->viewport()->installEventFilter(this);
    return part;
}

// By default no menu is shown; subclasses return true once they have shown one.
bool GridTableView::cellContextMenu(const QModelIndex&, const QPoint&) {
    return false;
}

void GridTableView::contextMenuEvent(QContextMenuEvent* event) {
    // An unhandled event is ignored, so it propagates to the parent widget.
    if (!cellContextMenu(indexAt(event->pos()), event->globalPos()))
        event->ignore();
}

bool GridTableView::cellMouseEvent(QEvent::Type, const QModelIndex&, const QPoint&,
                                   Qt::MouseButton) {
    return false;
}

// The corner is tried first because it lies over both other parts. A point in no visible part
// falls back to the main viewport, and a point off every cell gives an invalid index.
QModelIndex GridTableView::cellAtGlobal(const QPoint& globalPos) const {
    for (QTableView* part : {m_cornerView, m_rowView, m_colView}) {
        if (!part || !part->isVisible())
            continue;
        const QPoint at = part->viewport()->mapFromGlobal(globalPos);
        if (part->viewport()->rect().contains(at))
            return part->indexAt(at);
    }
    return indexAt(viewport()->mapFromGlobal(globalPos));
}

// Only press, move and release reach cellMouseEvent, with the cell under the global position, so a
// press in a part and a release in the main view still pair up.
bool GridTableView::mouseEventOf(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    return cellMouseEvent(type, cellAtGlobal(global), global, mouse->button());
}

bool GridTableView::viewportEvent(QEvent* event) {
    if (mouseEventOf(event))
        return true;
    return QTableView::viewportEvent(event);
}

bool GridTableView::eventFilter(QObject* watched, QEvent* event) {
    // Mouse events of the main viewport are handled in viewportEvent, so only the parts' events
    // are taken here.
    if (watched != viewport() && mouseEventOf(event))
        return true;
    if (event->type() == QEvent::ContextMenu) {
        // The frozen parts cover cells of the grid: the cell is the part's own.
        for (QTableView* part : {m_cornerView, m_rowView, m_colView}) {
            if (part && watched == part->viewport()) {
                auto* menuEvent = static_cast<QContextMenuEvent*>(event);
                // The result is returned as it is; false leaves the event to the part.
                return cellContextMenu(part->indexAt(menuEvent->pos()), menuEvent->globalPos());
            }
        }
    }
    return QTableView::eventFilter(watched, event);
}

// Negative counts become 0. The parts are created on the first call that freezes something and are
// kept afterwards; later calls only resync.
void GridTableView::SetFrozen(int Rows, int Cols) {
    m_frozenRows = std::max(0, Rows);
    m_frozenCols = std::max(0, Cols);
    if ((m_frozenRows || m_frozenCols) && !m_colView) {
        m_colView = createPart();
        m_rowView = createPart();
        m_cornerView = createPart();
        m_rowView->horizontalHeader()->hide();
        // Rolling the wheel over frozen columns scrolls the grid.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_colView->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_colView->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
                &QScrollBar::setValue);
        // Each pair is wired both ways. setValue with an unchanged value emits nothing, so the
        // pair does not loop.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_rowView->horizontalScrollBar(),
                &QScrollBar::setValue);
        connect(m_rowView->horizontalScrollBar(), &QScrollBar::valueChanged, horizontalScrollBar(),
                &QScrollBar::setValue);
        // Section sizes set on the main view are copied to all three parts, and the parts are laid
        // out again because their strips change size.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int index, int, int size) {
                    m_colView->setColumnWidth(index, size);
                    m_rowView->setColumnWidth(index, size);
                    m_cornerView->setColumnWidth(index, size);
                    layoutParts();
                });
        connect(verticalHeader(), &QHeaderView::sectionResized, this,
                [this](int index, int, int size) {
                    m_colView->setRowHeight(index, size);
                    m_rowView->setRowHeight(index, size);
                    m_cornerView->setRowHeight(index, size);
                    layoutParts();
                });
        // After a reset, a layout change or inserted rows or columns, the hiding and sizes must be
        // redone.
        connect(model(), &QAbstractItemModel::modelReset, this, [this] { syncParts(); });
        connect(model(), &QAbstractItemModel::layoutChanged, this, [this] { syncParts(); });
        connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { syncParts(); });
        connect(model(), &QAbstractItemModel::columnsInserted, this, [this] { syncParts(); });
    }
    syncParts();
}

// Shows in each part only its rows and columns, at the main view's sizes.
void GridTableView::syncParts() {
    if (!m_colView)
        return;
    const bool any = m_frozenRows > 0 || m_frozenCols > 0;
    QAbstractItemModel* m = model();
    const int rows = m ? m->rowCount() : 0;
    const int cols = m ? m->columnCount() : 0;
    for (QTableView* part : {m_colView, m_rowView, m_cornerView}) {
        part->setSelectionBehavior(selectionBehavior());
        part->setSelectionMode(selectionMode());
        part->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        part->horizontalHeader()->setDefaultSectionSize(horizontalHeader()->defaultSectionSize());
    }
    const int defaultHeight = verticalHeader()->defaultSectionSize();
    // The column part shows only the frozen columns but every row, the row part every column but
    // only the frozen rows, and the corner only the frozen rows and columns.
    for (int c = 0; c < cols; ++c) {
        const int width = columnWidth(c);
        m_colView->setColumnHidden(c, c >= m_frozenCols);
        m_cornerView->setColumnHidden(c, c >= m_frozenCols);
        m_rowView->setColumnHidden(c, false);
        for (QTableView* part : {m_colView, m_rowView, m_cornerView})
            part->setColumnWidth(c, width);
    }
    // Rows are visited only when some are frozen or row heights can differ; with UniformRows and
    // nothing frozen, the default heights copied above are enough.
    for (int r = 0; r < rows && (m_frozenRows > 0 || !UniformRows); ++r) {
        m_rowView->setRowHidden(r, r >= m_frozenRows);
        m_cornerView->setRowHidden(r, r >= m_frozenRows);
        const int height = rowHeight(r);
        // Only frozen rows and rows whose height differs from the default get an explicit height.
        if (height != defaultHeight || r < m_frozenRows)
            for (QTableView* part : {m_colView, m_rowView, m_cornerView})
                part->setRowHeight(r, height);
    }
    const bool titles = !horizontalHeader()->isHidden();
    m_colView->horizontalHeader()->setVisible(titles);
    m_cornerView->horizontalHeader()->setVisible(titles);
    // A part is shown only when something is frozen on its side; the corner needs both frozen rows
    // and frozen columns.
    m_colView->setVisible(any && m_frozenCols > 0);
    m_rowView->setVisible(any && m_frozenRows > 0);
    m_cornerView->setVisible(any && m_frozenRows > 0 && m_frozenCols > 0);
    layoutParts();
}

void GridTableView::layoutParts() {
    if (!m_colView)
        return;
    // The strip sizes are the sums of the frozen widths and heights, cut to the viewport: frozen
    // columns of 120 and 80 pixels give a 200-pixel strip.
    int width = 0;
    for (int c = 0; c < m_frozenCols && model() && c < model()->columnCount(); ++c)
        width += columnWidth(c);
    int height = 0;
    for (int r = 0; r < m_frozenRows && model() && r < model()->rowCount(); ++r)
        height += rowHeight(r);
    const QRect vp = viewport()->geometry();
    const int titleHeight = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    m_colView->horizontalHeader()->setFixedHeight(std::max(titleHeight, 1));
    m_cornerView->horizontalHeader()->setFixedHeight(std::max(titleHeight, 1));
    // The column part and the corner reach up by the header's height, so they also cover the main
    // view's column titles.
    m_colView->setGeometry(vp.x(), vp.y() - titleHeight, std::min(width, vp.width()),
                           vp.height() + titleHeight);
    m_rowView->setGeometry(vp.x(), vp.y(), vp.width(), std::min(height, vp.height()));
    m_cornerView->setGeometry(vp.x(), vp.y() - titleHeight, std::min(width, vp.width()),
                              std::min(height, vp.height()) + titleHeight);
    // The parts are brought to the main view's scroll positions, and the corner is raised last so
    // it lies over the other two.
    m_colView->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_rowView->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_colView->raise();
    m_rowView->raise();
    m_cornerView->raise();
}

void GridTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    layoutParts();
}

void GridTableView::updateGeometries() {
    QTableView::updateGeometries();
    layoutParts();
}

void GridTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || !m_colView)
        return;
    // A cell that scrolled under the frozen part is moved out from under it.
    const QRect rect = visualRect(index);
    int frozenWidth = 0;
    for (int c = 0; c < m_frozenCols; ++c)
        frozenWidth += columnWidth(c);
    // With a 200-pixel frozen strip and a cell whose left edge lands at 150, the grid scrolls back
    // by 50 so the cell starts at 200; frozen cells themselves are never adjusted.
    if (index.column() >= m_frozenCols && rect.left() < frozenWidth)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                        (frozenWidth - rect.left()));
    int frozenHeight = 0;
    for (int r = 0; r < m_frozenRows; ++r)
        frozenHeight += rowHeight(r);
    if (index.row() >= m_frozenRows && rect.top() < frozenHeight)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - (frozenHeight - rect.top()));
}

GridLineDelegate::GridLineDelegate(GridTableView* view, QObject* parent)
    : QStyledItemDelegate(parent), m_view(view) {}

void GridLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);

    // Lines lie inside the cell's own rect at its right and bottom edges and are at least 1 pixel
    // wide: for width 2 and r.right() 99, the vertical line covers x 98 and 99. A null callback
    // draws no line.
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
