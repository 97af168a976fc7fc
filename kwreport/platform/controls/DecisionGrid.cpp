/*
 * Shows a decision source's pivot in a Qt table. TDecisionGrid computes a Layout from the source
 * on every query, maps grid positions to data coordinates, and answers each cell's text, kind and
 * dimension. DecisionGridModel turns those answers into display, font, colour and alignment roles
 * for DecisionGridView. pivotChanged resets the model, applies column widths and freezes the label
 * rows and columns when the source or totals change, and appearanceChanged repaints and re-fits
 * the label columns after a colour, font or option change. The view's context menu and label drag
 * call CreatePivotMenu and DropDimension, which change the source's axes, and the source's
 * PivotChanged signal leads back to pivotChanged.
 */
#include "DecisionGrid.h"

#include "GridView_p.h"

#include "platform/graphics/Gdi.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

namespace kw {

namespace {

// Sizes of the grid as derived by layoutOf; all zero, with both totals -1, when there is no active
// cube. For 2 row dimensions, 1 column dimension, 3 × 4 values and Totals: fixedCols 2, fixedRows
// 2, totalCol 3, totalRow 4, colCount 6, rowCount 7.
struct Layout {
    int nRow = 0; // dimensions down
    int nCol = 0; // dimensions across
    int fixedCols = 0;
    int fixedRows = 0;
    int valueCols = 0; // columns of the source (without the total)
    int valueRows = 0;
    int totalCol = -1; // data column of the totals, -1 without
    int totalRow = -1;
    int colCount = 0;
    int rowCount = 0;
};

} // namespace

// Read-only table model that holds no data and asks the grid for every count and cell, so after a
// pivot or appearance change it must be told through reset or allChanged.
class DecisionGridModel : public QAbstractTableModel {
public:
    explicit DecisionGridModel(TDecisionGrid* grid) : m_grid(grid) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_grid->RowCount();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_grid->ColCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // Model indices count label cells from 0, while the grid's methods take data coordinates,
        // so the fixed counts are subtracted: with 2 fixed columns, model column 0 is data column
        // -2.
        const int c = index.column() - m_grid->FixedCols();
        const int r = index.row() - m_grid->FixedRows();
        const TDecisionGrid::CellKind kind = m_grid->CellKindAt(c, r);
        // Caption cells use the caption font, data and data-sum cells the data font, and every
        // other kind the label font.
        const TFont* font = kind == TDecisionGrid::ckCaption ? m_grid->CaptionFont()
                            : kind == TDecisionGrid::ckData || kind == TDecisionGrid::ckDataSum
                                ? m_grid->DataFont()
                                : m_grid->LabelFont();
        switch (role) {
        case Qt::DisplayRole:
            return m_grid->Cells(c, r);
        case Qt::FontRole:
            return toQFont(*font);
        case Qt::ForegroundRole:
            return QBrush(toQColor(font->Color()));
        case Qt::BackgroundRole: {
            // Label cells keep LabelColor, and a DataSumColor of clNone falls back to DataColor.
            TColor color = m_grid->LabelColor();
            switch (kind) {
            case TDecisionGrid::ckCaption:
                color = m_grid->CaptionColor();
                break;
            case TDecisionGrid::ckLabelSum:
                color = m_grid->LabelSumColor();
                break;
            case TDecisionGrid::ckData:
                color = m_grid->DataColor();
                break;
            case TDecisionGrid::ckDataSum:
                color =
                    m_grid->DataSumColor() == clNone ? m_grid->DataColor() : m_grid->DataSumColor();
                break;
            default:
                break;
            }
            return QBrush(toQColor(color));
        }
        case Qt::TextAlignmentRole:
            return int((kind == TDecisionGrid::ckData || kind == TDecisionGrid::ckDataSum
                            ? Qt::AlignRight
                            : Qt::AlignLeft) |
                       Qt::AlignVCenter);
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    void reset() {
        beginResetModel();
        endResetModel();
    }
    // The guard stops an empty grid from emitting dataChanged with index(-1, -1), which is
    // invalid.
    void allChanged() {
        if (rowCount({}) > 0 && columnCount({}) > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
    }

private:
    TDecisionGrid* m_grid;
};

// Turns context-menu and mouse events on any cell, including cells in the frozen parts, into the
// grid's pivot menu and dimension drag.
class DecisionGridView : public GridTableView {
public:
    explicit DecisionGridView(TDecisionGrid* grid) : m_grid(grid) {}

protected:
    bool cellContextMenu(const QModelIndex& index, const QPoint& globalPos) override {
        // A click outside every cell is treated as a click on the top-left label cell.
        const int c = index.isValid() ? index.column() - m_grid->FixedCols() : -m_grid->FixedCols();
        const int r = index.isValid() ? index.row() - m_grid->FixedRows() : -m_grid->FixedRows();
        QMenu* menu = m_grid->CreatePivotMenu(c, r, this);
        if (!menu)
            return false;
        // The menu deletes itself once closed, since the view keeps no pointer to it; returning
        // false when there is no menu lets the base class ignore the event.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
        return true;
    }

    // Dragging a dimension's label or name onto the other axis (or to another level of
    // its own) moves it there.
    bool cellMouseEvent(QEvent::Type type, const QModelIndex& index, const QPoint& globalPos,
                        Qt::MouseButton button) override {
        const int c = index.isValid() ? index.column() - m_grid->FixedCols() : 0;
        const int r = index.isValid() ? index.row() - m_grid->FixedRows() : 0;
        switch (type) {
        case QEvent::MouseButtonPress:
            m_dragging = false;
            m_dragDim = -1;
            // Only a left press on a cell of a pivotable grid records the dimension under it; the
            // press is never consumed, so selection still works.
            if (button == Qt::LeftButton && index.isValid() && (m_grid->Options() & cgPivotable)) {
                m_dragDim = m_grid->DimensionAt(c, r);
                m_pressPos = globalPos;
            }
            return false;
        case QEvent::MouseMove:
            // Once the pointer has moved the platform's drag distance, move events are consumed so
            // the selection does not follow the drag.
            if (m_dragDim >= 0 && !m_dragging &&
                (globalPos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                m_dragging = true;
                viewport()->setCursor(Qt::ClosedHandCursor);
            }
            return m_dragging;
        case QEvent::MouseButtonRelease: {
            // The drag state is cleared first, so every release ends the drag, including one
            // outside every cell, which moves nothing.
            const bool dragging = m_dragging;
            const int dim = m_dragDim;
            m_dragging = false;
            m_dragDim = -1;
            if (!dragging)
                return false;
            viewport()->unsetCursor();
            if (index.isValid())
                m_grid->DropDimension(dim, c, r);
            return true;
        }
        default:
            return false;
        }
    }

private:
    TDecisionGrid* m_grid;
    QPoint m_pressPos;
    int m_dragDim = -1;
    bool m_dragging = false;
};

// Recomputed on every call from the source's current dimensions and counts, with nothing cached.
// There is at least one label column even without row dimensions, and one label row more than
// there are column dimensions, for the names. A total column needs column dimensions and a total
// row needs row dimensions.
static Layout layoutOf(const TDecisionGrid* grid) {
    Layout l;
    const TDecisionSource* source = grid->DecisionSource();
    if (!source || !source->DecisionCube() || !source->DecisionCube()->Active())
        return l;
    l.nRow = int(source->RowDimensions().size());
    l.nCol = int(source->ColDimensions().size());
    l.fixedCols = std::max(1, l.nRow);
    l.fixedRows = l.nCol + 1;
    l.valueCols = source->ColCount();
    l.valueRows = source->RowCount();
    if (grid->Totals() && l.nCol > 0)
        l.totalCol = l.valueCols;
    if (grid->Totals() && l.nRow > 0)
        l.totalRow = l.valueRows;
    l.colCount = l.fixedCols + l.valueCols + (l.totalCol >= 0 ? 1 : 0);
    l.rowCount = l.fixedRows + l.valueRows + (l.totalRow >= 0 ? 1 : 0);
    return l;
}

TDecisionGrid::TDecisionGrid(TComponent* AOwner)
    : TCustomControl(AOwner), m_captionFont(new TFont), m_dataFont(new TFont),
      m_labelFont(new TFont) {
    // Any change to the three owned fonts repaints the grid; appearanceChanged returns early while
    // m_model is still null.
    for (TFont* font : {m_captionFont, m_dataFont, m_labelFont})
        font->OnChange = [this](TGraphicsObject*) { appearanceChanged(); };
    m_model = new DecisionGridModel(this);
    m_view = new DecisionGridView(this);
    m_view->setModel(m_model);
    // The model is parented to the view, so Qt deletes it together with the view.
    m_model->setParent(m_view);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->UniformRows = true;
    // Lines are drawn on every cell while cgGridLines is set; the option is read at paint time.
    m_view->VerticalLine = [this](int, int) { return bool(m_options & cgGridLines); };
    m_view->HorizontalLine = [this](int, int) { return bool(m_options & cgGridLines); };
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QObject::connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_view,
                     [this](int index, int, int size) {
                         if (m_applying)
                             return;
                         if (index >= int(m_colWidths.size()))
                             m_colWidths.resize(std::size_t(index) + 1, -1);
                         m_colWidths[std::size_t(index)] = size;
                     });
    SetWidget(m_view);
    // Both calls come after SetWidget, because appearanceChanged does nothing before a widget is
    // set.
    FontChanged();
    appearanceChanged();
}

TDecisionGrid::~TDecisionGrid() {
    DestroyWidget();
    // The source's connections to this grid are cut, so a PivotChanged after destruction does not
    // reach it.
    if (m_source)
        QObject::disconnect(m_source, nullptr, this, nullptr);
    delete m_captionFont;
    delete m_dataFont;
    delete m_labelFont;
}

void TDecisionGrid::SetDecisionSource(TDecisionSource* Value) {
    if (Value == m_source)
        return;
    // The old source is detached from both signals and free notification, so neither its
    // PivotChanged nor its removal reaches this grid any more.
    if (m_source) {
        QObject::disconnect(m_source, nullptr, this, nullptr);
        m_source->RemoveFreeNotification(this);
    }
    m_source = Value;
    if (m_source) {
        // With free notification, the source's removal reaches Notification, which clears
        // m_source.
        m_source->FreeNotification(this);
        QObject::connect(m_source, &TDecisionSource::PivotChanged, this,
                         [this] { pivotChanged(); });
    }
    // This also runs for a null source, so the grid empties and user widths are dropped.
    pivotChanged();
}

void TDecisionGrid::SetCaptionColor(TColor Value) {
    m_captionColor = Value;
    appearanceChanged();
}

void TDecisionGrid::SetCaptionFont(TFont* Value) {
    // The content is copied into the grid's own font, which the grid keeps owning; a null value or
    // the grid's own font is ignored.
    if (Value && Value != m_captionFont)
        m_captionFont->Assign(Value);
}

void TDecisionGrid::SetDataColor(TColor Value) {
    m_dataColor = Value;
    appearanceChanged();
}

void TDecisionGrid::SetDataFont(TFont* Value) {
    if (Value && Value != m_dataFont)
        m_dataFont->Assign(Value);
}

void TDecisionGrid::SetDataSumColor(TColor Value) {
    m_dataSumColor = Value;
    appearanceChanged();
}

void TDecisionGrid::SetDefaultColWidth(int Value) {
    m_defaultColWidth = Value;
    // This goes through pivotChanged, which also discards every width the user set.
    pivotChanged();
}

void TDecisionGrid::SetDefaultRowHeight(int Value) {
    m_defaultRowHeight = Value;
    pivotChanged();
}

void TDecisionGrid::SetGridLineColor(TColor Value) {
    m_gridLineColor = Value;
    appearanceChanged();
}

void TDecisionGrid::SetGridLineWidth(int Value) {
    // The delegate draws lines of at least 1 pixel anyway, and the stored value is kept to the
    // same minimum.
    m_gridLineWidth = std::max(1, Value);
    appearanceChanged();
}

void TDecisionGrid::SetLabelColor(TColor Value) {
    m_labelColor = Value;
    appearanceChanged();
}

void TDecisionGrid::SetLabelFont(TFont* Value) {
    if (Value && Value != m_labelFont)
        m_labelFont->Assign(Value);
}

void TDecisionGrid::SetLabelSumColor(TColor Value) {
    m_labelSumColor = Value;
    appearanceChanged();
}

void TDecisionGrid::SetOptions(TDecisionGridOptions Value) {
    m_options = Value;
    appearanceChanged();
}

void TDecisionGrid::SetTotals(bool Value) {
    // An unchanged value returns early, because pivotChanged would discard the user's column
    // widths.
    if (m_totals == Value)
        return;
    m_totals = Value;
    pivotChanged();
}

int TDecisionGrid::ColCount() const {
    return layoutOf(this).colCount;
}

int TDecisionGrid::RowCount() const {
    return layoutOf(this).rowCount;
}

int TDecisionGrid::FixedCols() const {
    return layoutOf(this).fixedCols;
}

int TDecisionGrid::FixedRows() const {
    return layoutOf(this).fixedRows;
}

int TDecisionGrid::ColWidths(int Index) const {
    // Index is a grid column, label columns first. Without an active cube ColCount is 0, so every
    // index throws.
    if (Index < 0 || Index >= ColCount())
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    // A user-set width takes precedence over both rules below; -1 marks a column without one.
    if (Index < int(m_colWidths.size()) && m_colWidths[std::size_t(Index)] >= 0)
        return m_colWidths[std::size_t(Index)];
    const Layout l = layoutOf(this);
    if (Index >= l.fixedCols)
        return m_defaultColWidth;
    // Label columns widen to their longest text, so names and labels are never cut.
    int width = m_defaultColWidth;
    const int col = Index - l.fixedCols;
    // Scans every row of the label column, label rows included, and keeps the widest text plus 10
    // pixels, never below DefaultColWidth. With DefaultColWidth 100, a longest text 130 pixels
    // wide gives 140.
    for (int row = -l.fixedRows; row < l.rowCount - l.fixedRows; ++row) {
        const QString text = Cells(col, row);
        if (text.isEmpty())
            continue;
        // Only the caption and label fonts are measured, because a label column holds no data
        // cells.
        const TFont* font = CellKindAt(col, row) == ckCaption ? m_captionFont : m_labelFont;
        width = std::max(width, FontMetrics::of(font->GetLogFont()).textWidth(text) + 10);
    }
    return width;
}

void TDecisionGrid::SetColWidths(int Index, int Value) {
    if (Index < 0 || Index >= ColCount())
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    if (Index >= int(m_colWidths.size()))
        m_colWidths.resize(std::size_t(Index) + 1, -1);
    m_colWidths[std::size_t(Index)] = Value;
    if (Widget()) {
        // The flag stops the header's sectionResized handler from storing the same width a second
        // time.
        m_applying = true;
        m_view->setColumnWidth(Index, Value);
        m_applying = false;
    }
}

int TDecisionGrid::RowHeights(int Index) const {
    if (Index < 0 || Index >= RowCount())
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    // Every row has the same height; pivotChanged makes the row sections fixed.
    return m_defaultRowHeight;
}

QString TDecisionGrid::TotalCaption() {
    return QStringLiteral("Total");
}

// Traced for 2 row dimensions, 1 column dimension, 3 × 4 values and totals: (-2, -2) is ckCaption;
// (0, -2) is ckCaption as the column dimensions' names row; (0, -1) is ckLabel; (3, -1) and (-1,
// 4) are ckLabelSum; (3, 0) and (0, 4) are ckDataSum.
TDecisionGrid::CellKind TDecisionGrid::CellKindAt(int ACol, int ARow) const {
    const Layout l = layoutOf(this);
    const int gc = ACol + l.fixedCols;
    const int gr = ARow + l.fixedRows;
    if (gc < 0 || gr < 0 || gc >= l.colCount || gr >= l.rowCount)
        return ckEmpty;
    if (ACol < 0 && ARow < 0)
        return ckCaption;
    if (ARow < 0) {
        if (ACol == l.totalCol)
            return ckLabelSum;
        // Without column dimensions, the top row holds the summary name as a plain label.
        return ARow == -l.fixedRows && l.nCol > 0 ? ckCaption : ckLabel;
    }
    if (ACol < 0)
        return ARow == l.totalRow ? ckLabelSum : ckLabel;
    return ACol == l.totalCol || ARow == l.totalRow ? ckDataSum : ckData;
}

int TDecisionGrid::DimensionAt(int ACol, int ARow) const {
    const Layout l = layoutOf(this);
    const int gc = ACol + l.fixedCols;
    const int gr = ARow + l.fixedRows;
    if (gc < 0 || gr < 0 || gc >= l.colCount || gr >= l.rowCount || !m_source)
        return -1;
    const auto& rowDims = m_source->RowDimensions();
    const auto& colDims = m_source->ColDimensions();
    // Row dimension names sit in the last label row over the first nRow columns. With no row
    // dimensions the single label column has none, since gc 0 is not below nRow 0.
    if (ACol < 0 && gr == l.fixedRows - 1 && gc < l.nRow)
        return rowDims[std::size_t(gc)]; // a row dimension's name
    if (ACol < 0 && ARow >= 0 && ARow != l.totalRow && gc < l.nRow)
        return rowDims[std::size_t(gc)]; // a row label
    // The names row (gr 0) maps to the outermost column dimension, and label row gr to level gr -
    // 1. With 2 column dimensions, gr 0 and 1 give ColDimensions()[0] and gr 2 gives [1]. Total
    // cells give -1.
    if (ARow < 0 && ACol >= 0 && ACol != l.totalCol && l.nCol > 0)
        return colDims[std::size_t(gr == 0 ? 0 : gr - 1)]; // a column label or the names
    return -1;
}

QString TDecisionGrid::Cells(int ACol, int ARow) const {
    const Layout l = layoutOf(this);
    const int gc = ACol + l.fixedCols;
    const int gr = ARow + l.fixedRows;
    if (gc < 0 || gr < 0 || gc >= l.colCount || gr >= l.rowCount)
        return QString();
    const TDecisionSource* source = m_source;
    // Row names are checked before the summary name. Without column dimensions the top-left cell
    // is also the last label row, so it shows the first row dimension's name.
    if (ACol < 0 && ARow < 0) {
        // The corner: the row dimensions' names in the last label row, the summary's name
        // at the top left.
        if (gr == l.fixedRows - 1 && l.nRow > 0)
            return source->DimensionName(source->RowDimensions()[std::size_t(gc)]);
        if (gr == 0 && gc == 0)
            return source->SummaryName();
        return QString();
    }
    if (ARow < 0) {
        if (l.nCol == 0)
            return source->SummaryName();
        // The total column shows its caption only in the innermost label row.
        if (ACol == l.totalCol)
            return gr == l.fixedRows - 1 ? TotalCaption() : QString();
        if (gr == 0) {
            // The joined names, such as "Year, Region", appear once, over the first value column.
            if (ACol != 0)
                return QString();
            QStringList names;
            for (int d : source->ColDimensions())
                names << source->DimensionName(d);
            return names.join(QStringLiteral(", "));
        }
        const int level = gr - 1;
        // An outer level's label is written once, at the first column of its group.
        if (level < l.nCol - 1 && ACol > 0) {
            bool same = true;
            // A label is blanked only when it and every outer level equal the previous column's.
            // For columns (2020, Q1), (2020, Q2), (2021, Q1), level 0 shows 2020 at column 0 and
            // 2021 at column 2. The innermost level is always written.
            for (int k = 0; k <= level && same; ++k)
                same = source->ColLabel(ACol, k) == source->ColLabel(ACol - 1, k);
            if (same)
                return QString();
        }
        return source->ColLabel(ACol, level);
    }
    if (ACol < 0) {
        // The total row's caption appears only in the first label column.
        if (ARow == l.totalRow)
            return gc == 0 ? TotalCaption() : QString();
        if (l.nRow == 0)
            return source->SummaryName();
        // The label column's index is the level, and the same blanking as for column labels
        // applies down the rows.
        if (gc < l.nRow - 1 && ARow > 0) {
            bool same = true;
            for (int k = 0; k <= gc && same; ++k)
                same = source->RowLabel(ARow, k) == source->RowLabel(ARow - 1, k);
            if (same)
                return QString();
        }
        return source->RowLabel(ARow, gc);
    }
    // Totals are requested from the source with -1 in place of the total column or row.
    const int col = ACol == l.totalCol ? -1 : ACol;
    const int row = ARow == l.totalRow ? -1 : ARow;
    return source->ValueText(col, row);
}

// Each action is connected with the menu as context, so its connection ends when the menu is
// deleted.
QMenu* TDecisionGrid::CreatePivotMenu(int ACol, int ARow, QWidget* Parent) {
    if (!(m_options & cgPivotable) || !m_source || !m_source->DecisionCube() ||
        !m_source->DecisionCube()->Active())
        return nullptr;
    TDecisionSource* source = m_source;
    auto* menu = new QMenu(Parent);
    QAction* swap = menu->addAction(QStringLiteral("Swap rows and columns"));
    QObject::connect(swap, &QAction::triggered, menu, [source] { source->SwapAxes(); });

    // The move and hide entries appear only over a dimension's label or name.
    const int dim = DimensionAt(ACol, ARow);
    if (dim >= 0) {
        const QString name = source->DimensionName(dim);
        menu->addSeparator();
        const TPivotAxis axis = source->DimensionAxis(dim);
        const TPivotAxis other = axis == paRows ? paColumns : paRows;
        QAction* move = menu->addAction((other == paRows ? QStringLiteral("Move \"%1\" to rows")
                                                         : QStringLiteral("Move \"%1\" to columns"))
                                            .arg(name));
        QObject::connect(move, &QAction::triggered, menu,
                         [source, dim, other] { source->SetDimensionAxis(dim, other); });
        QAction* hide = menu->addAction(QStringLiteral("Hide \"%1\"").arg(name));
        QObject::connect(hide, &QAction::triggered, menu,
                         [source, dim] { source->SetDimensionAxis(dim, paInactive); });
    }

    const TDecisionCube* cube = source->DecisionCube();
    bool hidden = false;
    // Every inactive dimension gets a show-in-rows and a show-in-columns entry, and the separator
    // is added only before the first of them.
    for (int d = 0; d < cube->DimensionCount(); ++d) {
        if (source->DimensionAxis(d) != paInactive)
            continue;
        if (!hidden) {
            menu->addSeparator();
            hidden = true;
        }
        const QString name = source->DimensionName(d);
        QAction* rows = menu->addAction(QStringLiteral("Show \"%1\" in rows").arg(name));
        QObject::connect(rows, &QAction::triggered, menu,
                         [source, d] { source->SetDimensionAxis(d, paRows); });
        QAction* cols = menu->addAction(QStringLiteral("Show \"%1\" in columns").arg(name));
        QObject::connect(cols, &QAction::triggered, menu,
                         [source, d] { source->SetDimensionAxis(d, paColumns); });
    }

    // Summary entries appear only when there is more than one summary; each is checkable, and the
    // current one starts checked.
    if (cube->SummaryCount() > 1) {
        menu->addSeparator();
        for (int s = 0; s < cube->SummaryCount(); ++s) {
            QAction* pick = menu->addAction(cube->Summary(s)->DisplayName());
            pick->setCheckable(true);
            pick->setChecked(s == source->CurrentSummary());
            QObject::connect(pick, &QAction::triggered, menu,
                             [source, s] { source->SetCurrentSummary(s); });
        }
    }

    menu->addSeparator();
    QAction* totals = menu->addAction(QStringLiteral("Show totals"));
    totals->setCheckable(true);
    totals->setChecked(m_totals);
    // The checked state passed by triggered becomes the new Totals value.
    QObject::connect(totals, &QAction::triggered, menu, [this](bool on) { SetTotals(on); });
    return menu;
}

bool TDecisionGrid::DropDimension(int Dim, int ACol, int ARow) {
    if (!m_source || Dim < 0 || !m_source->DecisionCube() || !m_source->DecisionCube()->Active())
        return false;
    const Layout l = layoutOf(this);
    // The level is ARow + fixedRows - 1, with the names row clamped to 0. With fixedRows 3, ARow
    // -3 and -2 give level 0, and ARow -1 gives level 1.
    if (ARow < 0 && ACol >= 0) {
        // Over the column labels: the level of the label row (the names row: outermost).
        m_source->SetDimensionAxis(Dim, paColumns, std::max(0, ARow + l.fixedRows - 1));
        return true;
    }
    // ARow -1 is the last label row, where the row dimensions' names stand, and the level is the
    // grid column: data column -2 with 2 fixed columns is level 0. Other corner rows and value
    // cells fall through to false.
    if (ACol < 0 && (ARow >= 0 || ARow == -1)) {
        // Over the row labels or the row dimensions' names: the level of that column.
        m_source->SetDimensionAxis(Dim, paRows, ACol + l.fixedCols);
        return true;
    }
    return false;
}

void TDecisionGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // When the source is removed, the pointer is dropped and the grid empties.
    if (Operation == opRemove && AComponent == m_source) {
        m_source = nullptr;
        pivotChanged();
    }
}

void TDecisionGrid::FontChanged() {
    TCustomControl::FontChanged();
    appearanceChanged();
}

void TDecisionGrid::pivotChanged() {
    // Widths the user chose belong to the columns of the previous pivot.
    m_colWidths.clear();
    // Widths are cleared before this guard, so they are dropped even while no widget exists.
    if (!m_model || !Widget())
        return;
    m_model->reset();
    // Computed widths are applied under m_applying; otherwise they would be stored as user widths,
    // and appearanceChanged could no longer re-fit the label columns.
    m_applying = true;
    const int cols = ColCount();
    for (int c = 0; c < cols; ++c)
        m_view->setColumnWidth(c, ColWidths(c));
    m_view->verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The label rows and columns stay in place while the values scroll.
    m_view->SetFrozen(FixedRows(), FixedCols());
    m_applying = false;
}

void TDecisionGrid::appearanceChanged() {
    if (!m_model || !Widget())
        return;
    // The line delegate reads LineColor and LineWidth when it paints.
    m_view->LineColor = toQColor(m_gridLineColor);
    m_view->LineWidth = m_gridLineWidth;
    m_applying = true;
    // Label columns are re-fitted because a font change alters their text widths; columns with a
    // user width keep it.
    for (int c = 0; c < FixedCols(); ++c)
        m_view->setColumnWidth(c, ColWidths(c));
    m_applying = false;
    // The model roles repaint the cells, and the viewport update repaints the grid lines.
    m_model->allChanged();
    m_view->viewport()->update();
}

} // namespace kw
