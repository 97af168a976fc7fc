/*
 * Keeps a grid of strings plus per-column widths and per-row heights, and shows them through a
 * table model on a GridTableView whose frozen rows and columns are the fixed ones. Cells sit in
 * one row-major vector, so cell (c, r) is at r * ColCount + c. Count and size changes go through
 * resized(), which resets the model and pushes widths, heights and frozen counts to the view. A
 * single cell edit emits one dataChanged, and colour or font changes repaint every cell. Index
 * checks throw EInvalidGridOperation, and view updates are skipped while there is no widget.
 */
#include "StringGrid.h"

#include "GridView_p.h"

#include <QAbstractTableModel>
#include <QHeaderView>

namespace kw {

class StringGridModel : public QAbstractTableModel {
public:
    explicit StringGridModel(TStringGrid* grid) : m_grid(grid) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_grid->m_rowCount;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_grid->m_colCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // A cell is fixed when it lies in a fixed column or a fixed row, e.g. with one fixed row,
        // (3, 0) is fixed.
        const bool fixed =
            index.column() < m_grid->m_fixedCols || index.row() < m_grid->m_fixedRows;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Cells() checks the indexes, which hold here because the model's counts are the
            // grid's own.
            return m_grid->Cells(index.column(), index.row());
        case Qt::BackgroundRole:
            // Fixed cells take FixedColor, the rest the control's Color.
            return QBrush(toQColor(fixed ? m_grid->m_fixedColor : m_grid->Color()));
        case Qt::ForegroundRole:
            return QBrush(toQColor(m_grid->Font()->Color()));
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid())
            return false;
        // Goes through SetCells, which emits the dataChanged for the view.
        m_grid->SetCells(index.column(), index.row(), value.toString());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const bool fixed =
            index.column() < m_grid->m_fixedCols || index.row() < m_grid->m_fixedRows;
        // Fixed cells can be neither selected nor edited.
        if (fixed)
            return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Editing needs goEditing here and also the edit triggers set in applyOptions.
        if (m_grid->m_options & goEditing)
            f |= Qt::ItemIsEditable;
        return f;
    }
    void reset() {
        beginResetModel();
        endResetModel();
    }
    void cellChanged(int col, int row) {
        const QModelIndex i = index(row, col);
        Q_EMIT dataChanged(i, i);
    }
    void allChanged() {
        // An empty grid has no cell indexes, so nothing is signalled. Otherwise one range covers
        // every cell, refreshing the view without a reset.
        if (m_grid->m_rowCount > 0 && m_grid->m_colCount > 0)
            Q_EMIT dataChanged(index(0, 0), index(m_grid->m_rowCount - 1, m_grid->m_colCount - 1));
    }

private:
    TStringGrid* m_grid;
};

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomControl(AOwner) {
    m_colWidths.assign(std::size_t(m_colCount), m_defaultColWidth);
    m_rowHeights.assign(std::size_t(m_rowCount), m_defaultRowHeight);
    // Built from the initial counts; the three vectors must always match ColCount and RowCount.
    m_cells.resize(std::size_t(m_colCount * m_rowCount));
    m_view = new GridTableView;
    m_model = new StringGridModel(this);
    m_view->setModel(m_model);
    // Parented to the view, so the model is deleted with it.
    m_model->setParent(m_view);
    // Fixed cells: lines of their own flags; the others follow goVertLine / goHorzLine.
    m_view->VerticalLine = [this](int col, int row) {
        const bool fixed = col < m_fixedCols || row < m_fixedRows;
        return bool(m_options & (fixed ? goFixedVertLine : goVertLine));
    };
    m_view->HorizontalLine = [this](int col, int row) {
        const bool fixed = col < m_fixedCols || row < m_fixedRows;
        return bool(m_options & (fixed ? goFixedHorzLine : goHorzLine));
    };
    // A header drag stores the new width so ColWidths reports it; indexes past the grid's count
    // are ignored. This also fires for widths set by resized, writing back the same value.
    QObject::connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_view,
                     [this](int index, int, int size) {
                         if (index < m_colCount)
                             m_colWidths[std::size_t(index)] = size;
                     });
    QObject::connect(m_view->verticalHeader(), &QHeaderView::sectionResized, m_view,
                     [this](int index, int, int size) {
                         if (index < m_rowCount)
                             m_rowHeights[std::size_t(index)] = size;
                     });
    SetWidget(m_view);
    // Applies font, colours, options and sizes now that the widget exists; resized() comes last,
    // after setModel, as SetFrozen needs.
    FontChanged();
    ColorChanged();
    applyOptions();
    resized();
}

TStringGrid::~TStringGrid() {
    DestroyWidget();
}

void TStringGrid::checkIndex(int col, int row) const {
    checkColumn(col);
    checkRow(row);
}

// A column's width and a row's height exist whatever the other count is, even 0.
void TStringGrid::checkColumn(int col) const {
    if (col < 0 || col >= m_colCount)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
}

void TStringGrid::checkRow(int row) const {
    if (row < 0 || row >= m_rowCount)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
}

void TStringGrid::SetColCount(int Value) {
    if (Value < 0)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    if (Value == m_colCount)
        return;
    // Cells move to a new row-major layout. Going from 3 to 2 columns, (1, 1) moves from index 4
    // to 3 and column 2 is dropped; added columns start empty.
    std::vector<QString> cells(std::size_t(Value) * std::size_t(m_rowCount));
    const int keep = std::min(Value, m_colCount);
    for (int r = 0; r < m_rowCount; ++r)
        for (int c = 0; c < keep; ++c)
            cells[std::size_t(r * Value + c)] = std::move(m_cells[std::size_t(r * m_colCount + c)]);
    m_cells = std::move(cells);
    m_colCount = Value;
    // Added columns get the default width; shrinking drops the trailing widths.
    m_colWidths.resize(std::size_t(Value), m_defaultColWidth);
    // Fixed columns are cut to fewer than the count, e.g. 2 fixed with 2 columns become 1, and 0
    // columns leave 0.
    if (m_fixedCols >= Value)
        m_fixedCols = std::max(0, Value - 1);
    resized();
}

void TStringGrid::SetRowCount(int Value) {
    if (Value < 0)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    if (Value == m_rowCount)
        return;
    // Row-major order lets rows be added or dropped at the tail with no remapping, e.g. 3x2 to 3x4
    // appends six empty cells.
    m_cells.resize(std::size_t(Value) * std::size_t(m_colCount));
    m_rowCount = Value;
    m_rowHeights.resize(std::size_t(Value), m_defaultRowHeight);
    if (m_fixedRows >= Value)
        m_fixedRows = std::max(0, Value - 1);
    resized();
}

void TStringGrid::SetFixedCols(int Value) {
    // At least one column must stay scrolling, so with no columns even 0 is refused.
    if (Value < 0 || Value >= m_colCount)
        throw EInvalidGridOperation(
            QStringLiteral("Fixed column count must be less than column count"));
    m_fixedCols = Value;
    if (Widget()) {
        // Repaints backgrounds for the new fixed set and re-freezes the view.
        m_model->allChanged();
        m_view->SetFrozen(m_fixedRows, m_fixedCols);
    }
}

void TStringGrid::SetFixedRows(int Value) {
    if (Value < 0 || Value >= m_rowCount)
        throw EInvalidGridOperation(QStringLiteral("Fixed row count must be less than row count"));
    m_fixedRows = Value;
    if (Widget()) {
        m_model->allChanged();
        m_view->SetFrozen(m_fixedRows, m_fixedCols);
    }
}

void TStringGrid::SetDefaultColWidth(int Value) {
    m_defaultColWidth = Value;
    // Every column is set to the new default, overwriting widths set one by one.
    m_colWidths.assign(std::size_t(m_colCount), Value);
    resized();
}

void TStringGrid::SetDefaultRowHeight(int Value) {
    m_defaultRowHeight = Value;
    m_rowHeights.assign(std::size_t(m_rowCount), Value);
    resized();
}

void TStringGrid::SetFixedColor(TColor Value) {
    m_fixedColor = Value;
    if (Widget())
        m_model->allChanged();
}

void TStringGrid::SetOptions(TGridOptions Value) {
    m_options = Value;
    applyOptions();
}

int TStringGrid::ColWidths(int Index) const {
    checkColumn(Index);
    return m_colWidths[std::size_t(Index)];
}

void TStringGrid::SetColWidths(int Index, int Value) {
    checkColumn(Index);
    m_colWidths[std::size_t(Index)] = Value;
    // The view follows at once; the sectionResized handler then stores the same value again.
    if (Widget())
        m_view->setColumnWidth(Index, Value);
}

int TStringGrid::RowHeights(int Index) const {
    checkRow(Index);
    return m_rowHeights[std::size_t(Index)];
}

void TStringGrid::SetRowHeights(int Index, int Value) {
    checkRow(Index);
    m_rowHeights[std::size_t(Index)] = Value;
    if (Widget())
        m_view->setRowHeight(Index, Value);
}

QString TStringGrid::Cells(int ACol, int ARow) const {
    checkIndex(ACol, ARow);
    // (c, r) maps to r * ColCount + c, e.g. (2, 1) in a 3-column grid is index 5.
    return m_cells[std::size_t(ARow * m_colCount + ACol)];
}

void TStringGrid::SetCells(int ACol, int ARow, const QString& Value) {
    checkIndex(ACol, ARow);
    m_cells[std::size_t(ARow * m_colCount + ACol)] = Value;
    if (Widget())
        m_model->cellChanged(ACol, ARow);
}

QStringList TStringGrid::Cols(int Index) const {
    // Returns copies from top to bottom; editing the list does not change the grid.
    checkColumn(Index);
    QStringList lines;
    for (int r = 0; r < m_rowCount; ++r)
        lines << m_cells[std::size_t(r * m_colCount + Index)];
    return lines;
}

QStringList TStringGrid::Rows(int Index) const {
    checkRow(Index);
    QStringList lines;
    for (int c = 0; c < m_colCount; ++c)
        lines << m_cells[std::size_t(Index * m_colCount + c)];
    return lines;
}

void TStringGrid::FontChanged() {
    TCustomControl::FontChanged();
    // The font colour is read per cell, so repainting all cells is enough; counts and sizes are
    // unchanged.
    if (m_model)
        if (Widget())
            m_model->allChanged();
}

void TStringGrid::ColorChanged() {
    TCustomControl::ColorChanged();
    if (m_model)
        if (Widget())
            m_model->allChanged();
}

void TStringGrid::resized() {
    if (!Widget())
        return;
    // The reset comes first so the view has the new counts before each section's size is set.
    m_model->reset();
    for (int c = 0; c < m_colCount; ++c)
        m_view->setColumnWidth(c, m_colWidths[std::size_t(c)]);
    for (int r = 0; r < m_rowCount; ++r)
        m_view->setRowHeight(r, m_rowHeights[std::size_t(r)]);
    // Freezing is redone last, after counts and sizes are in place, since a count change may also
    // have cut the fixed counts.
    m_view->SetFrozen(m_fixedRows, m_fixedCols);
}

void TStringGrid::applyOptions() {
    if (!Widget())
        return;
    // With sizing off, sections keep the stored sizes.
    m_view->horizontalHeader()->setSectionResizeMode(
        m_options & goColSizing ? QHeaderView::Interactive : QHeaderView::Fixed);
    m_view->verticalHeader()->setSectionResizeMode(
        m_options & goRowSizing ? QHeaderView::Interactive : QHeaderView::Fixed);
    // Resizing by dragging needs the headers on screen.
    m_view->horizontalHeader()->setVisible(m_options & goColSizing);
    m_view->verticalHeader()->setVisible(m_options & goRowSizing);
    m_view->setSelectionBehavior(m_options & goRowSelect ? QAbstractItemView::SelectRows
                                                         : QAbstractItemView::SelectItems);
    // goRangeSelect allows one contiguous block; otherwise only a single cell or row is selected.
    m_view->setSelectionMode(m_options & goRangeSelect ? QAbstractItemView::ContiguousSelection
                                                       : QAbstractItemView::SingleSelection);
    // All edit triggers, so typing or a double click starts editing a non-fixed cell.
    m_view->setEditTriggers(m_options & goEditing ? QAbstractItemView::AllEditTriggers
                                                  : QAbstractItemView::NoEditTriggers);
    // Line options change what the line lambdas return, so the grid is repainted.
    m_view->viewport()->update();
}

} // namespace kw
