#include "DBGrid.h"

#include "GridView_p.h"

#include "platform/core/ScopeGuards.h"
#include "platform/data/ControlsGuard.h"
#include "platform/graphics/Gdi.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace kw {

namespace {

// Rows read per step while the user scrolls.
constexpr int FetchBatch = 256;

Qt::Alignment qtAlignment(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Cell text of a field as a grid shows it: memos as their first line, pictures as a tag.
QString gridText(const TField& field) {
    switch (field.DataType()) {
    case ftMemo:
    case ftFmtMemo:
        return field.AsString().section(QLatin1Char('\n'), 0, 0).trimmed();
    case ftGraphic:
        return field.IsNull() ? QString() : QStringLiteral("(Graphic)");
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        return field.IsNull() ? QString() : QStringLiteral("(Blob)");
    default:
        return field.DisplayText();
    }
}

} // namespace

// The records of the grid's data set as rows, read in steps as the view scrolls down.
// Every row keeps its bookmark and the display texts of all fields, so column changes
// need no new reading.
class DBGridModel : public QAbstractTableModel {
public:
    explicit DBGridModel(TDBGrid* grid) : m_grid(grid) {}

    struct Row {
        TBookmark bookmark;
        std::vector<QString> texts;
    };

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_grid->VisibleColumnCount();
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && !m_atEnd && dataSet();
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!parent.isValid())
            fetch(nextStep());
    }
    // Steps grow with the rows read: going back to the current record may cost a pass
    // over the rows read so far, so the number of steps must stay small.
    int nextStep() const {
        const int size = int(m_rows.size());
        return size + std::max(FetchBatch, size / 2);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        TField* field = m_grid->ColumnField(index.column());
        TColumn* column = m_grid->VisibleColumn(index.column());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            if (!field)
                return QString();
            const Row& row = m_rows[std::size_t(index.row())];
            return std::size_t(field->Index()) < row.texts.size()
                       ? row.texts[std::size_t(field->Index())]
                       : QString();
        }
        case Qt::FontRole:
            return toQFont(column ? *column->Font() : *m_grid->Font());
        case Qt::ForegroundRole:
            return QBrush(toQColor(column ? column->Font()->Color() : m_grid->Font()->Color()));
        case Qt::BackgroundRole:
            return QBrush(toQColor(column ? column->Color() : m_grid->Color()));
        case Qt::TextAlignmentRole:
            if (column)
                return int(qtAlignment(column->Alignment()));
            return int(qtAlignment(field ? field->Alignment() : taLeftJustify));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical) {
            // The indicator column: an arrow at the current record.
            if (role == Qt::DisplayRole)
                return section == m_currentRow ? QStringLiteral("\u25B6") : QString();
            if (role == Qt::BackgroundRole)
                return QBrush(toQColor(m_grid->FixedColor()));
            return {};
        }
        if (section >= m_grid->VisibleColumnCount())
            return {};
        TColumn* column = m_grid->VisibleColumn(section);
        TField* field = m_grid->ColumnField(section);
        switch (role) {
        case Qt::DisplayRole:
            if (column)
                return column->Title()->Caption();
            return field ? field->DisplayLabel() : QString();
        case Qt::FontRole:
            return toQFont(column ? *column->Title()->Font() : *m_grid->TitleFont());
        case Qt::ForegroundRole:
            return QBrush(
                toQColor(column ? column->Title()->Font()->Color() : m_grid->TitleFont()->Color()));
        case Qt::BackgroundRole:
            return QBrush(toQColor(column ? column->Title()->Color() : m_grid->FixedColor()));
        case Qt::TextAlignmentRole:
            if (column)
                return int(qtAlignment(column->Title()->Alignment()));
            return int(qtAlignment(field ? field->Alignment() : taLeftJustify));
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        TColumn* column = m_grid->VisibleColumn(index.column());
        if (!m_grid->ReadOnly() && (!column || !column->ReadOnly()) &&
            m_grid->ColumnField(index.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid() || index.row() >= int(m_rows.size()))
            return false;
        TField* field = m_grid->ColumnField(index.column());
        TDataSet* ds = dataSet();
        if (!field || !ds)
            return false;
        Row& row = m_rows[std::size_t(index.row())];
        try {
            ds->GotoBookmark(row.bookmark);
            field->SetValue(Variant::fromText(value.toString()));
            row.texts[std::size_t(field->Index())] = gridText(*field);
        } catch (const Exception&) {
            // A data set that refuses the value (read-only, wrong type) keeps the old one.
            return false;
        }
        Q_EMIT dataChanged(index, index);
        return true;
    }

    TDataSet* dataSet() const {
        TDataSet* ds = m_grid->DataSet();
        return ds && ds->Active() ? ds : nullptr;
    }

    // Forgets the rows read and reads the first step again.
    void reload() {
        beginResetModel();
        m_rows.clear();
        m_atEnd = dataSet() == nullptr;
        m_currentRow = -1;
        endResetModel();
        fetch(FetchBatch);
    }

    // Reads rows until there are at least `wanted` (and, with `until`, that record is
    // among them) or the data ends, leaving the data set's current record where it was.
    void fetch(int wanted, const TBookmark* until = nullptr) {
        TDataSet* ds = dataSet();
        if (!ds || m_atEnd || m_fetching || (int(m_rows.size()) >= wanted && !until))
            return;
        std::vector<Row> batch;
        const TBookmark current = ds->GetBookmark();
        {
            const QScopedValueRollback fetching(m_fetching, true);
            const ControlsGuard controls(*ds);
            try {
                if (m_rows.empty()) {
                    ds->First();
                } else {
                    ds->GotoBookmark(m_rows.back().bookmark);
                    ds->Next();
                }
                const int fieldCount = ds->FieldCount();
                bool found = false;
                while (!ds->Eof() &&
                       (int(m_rows.size() + batch.size()) < wanted || (until && !found))) {
                    Row row;
                    row.bookmark = ds->GetBookmark();
                    found = found || (until && row.bookmark == *until);
                    row.texts.reserve(std::size_t(fieldCount));
                    for (int i = 0; i < fieldCount; ++i)
                        row.texts.push_back(gridText(*ds->Field(i)));
                    batch.push_back(std::move(row));
                    ds->Next();
                }
                if (ds->Eof())
                    m_atEnd = true;
                if (!current.isEmpty())
                    ds->GotoBookmark(current);
            } catch (const Exception&) {
                m_atEnd = true;
            }
        }
        if (!batch.empty()) {
            const int first = int(m_rows.size());
            beginInsertRows({}, first, first + int(batch.size()) - 1);
            for (Row& row : batch) {
                m_bookmarkRows.insert(row.bookmark, int(m_rows.size()));
                m_rows.push_back(std::move(row));
            }
            endInsertRows();
        }
    }

    // The row of a bookmark among those read, reading on until it is found; -1 when not.
    int rowOf(const TBookmark& bookmark) {
        auto it = m_bookmarkRows.constFind(bookmark);
        if (it == m_bookmarkRows.constEnd() && !m_atEnd && dataSet()) {
            // One pass up to the record and a step beyond it.
            fetch(int(m_rows.size()) + FetchBatch, &bookmark);
            it = m_bookmarkRows.constFind(bookmark);
        }
        return it != m_bookmarkRows.constEnd() ? it.value() : -1;
    }

    const TBookmark& bookmarkAt(int row) const { return m_rows[std::size_t(row)].bookmark; }
    bool fetching() const { return m_fetching; }

    void setCurrentRow(int row) {
        const int old = m_currentRow;
        m_currentRow = row;
        if (old >= 0)
            Q_EMIT headerDataChanged(Qt::Vertical, old, old);
        if (row >= 0)
            Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    }
    int currentRow() const { return m_currentRow; }

    void refresh() {
        beginResetModel();
        endResetModel();
    }

private:
    friend class TDBGrid;
    void clearBookmarks() { m_bookmarkRows.clear(); }

    TDBGrid* m_grid;
    std::vector<Row> m_rows;
    QHash<TBookmark, int> m_bookmarkRows;
    int m_currentRow = -1;
    bool m_atEnd = true;
    bool m_fetching = false;
};

// The view: keeps the data set's current record and the selected rows in step with what
// the user clicks.
class DBGridView : public GridTableView {
public:
    explicit DBGridView(TDBGrid* grid) : m_grid(grid) {}

    bool syncing = false;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        GridTableView::currentChanged(current, previous);
        if (syncing || !current.isValid() || current.row() == previous.row())
            return;
        DBGridModel* model = m_grid->m_model;
        TDataSet* ds = model->dataSet();
        if (!ds || current.row() >= model->rowCount({}))
            return;
        syncing = true;
        try {
            ds->GotoBookmark(model->bookmarkAt(current.row()));
        } catch (const Exception&) {
        }
        model->setCurrentRow(current.row());
        syncing = false;
    }

    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override {
        GridTableView::selectionChanged(selected, deselected);
        if (syncing || !(m_grid->Options() & dgMultiSelect))
            return;
        DBGridModel* model = m_grid->m_model;
        auto rowsOf = [](const QItemSelection& selection) {
            std::vector<int> rows;
            for (const QItemSelectionRange& range : selection)
                for (int r = range.top(); r <= range.bottom(); ++r)
                    rows.push_back(r);
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            return rows;
        };
        for (int r : rowsOf(deselected))
            if (!selectionModel()->rowIntersectsSelection(r, {}))
                m_grid->m_selectedRows.remove(model->bookmarkAt(r));
        for (int r : rowsOf(selected))
            m_grid->m_selectedRows.add(model->bookmarkAt(r));
    }

private:
    TDBGrid* m_grid;
};

// Hears the data source: reopening or changing the data set reads the rows again, a move
// of the current record moves the grid's current row.
class TDBGrid::Link : public TDataLink {
public:
    explicit Link(TDBGrid* grid) : m_grid(grid) {}

protected:
    void ActiveChanged() override {
        m_grid->m_selectedRows.m_items.clear();
        m_grid->dataChanged();
    }
    void DataSetChanged() override {
        if (!m_grid->m_model->fetching())
            m_grid->dataChanged();
    }
    void DataSetScrolled() override {
        if (!m_grid->m_model->fetching())
            m_grid->syncCurrentRow();
    }

private:
    TDBGrid* m_grid;
};

// ---------------------------------------------------------------------------------------

TColumnTitle::TColumnTitle(TColumn* Column) : m_column(Column), m_font(new TFont) {
    m_font->OnChange = [this](TGraphicsObject*) {
        if (m_syncingFont)
            return;
        m_fontSet = true;
        m_column->changed();
    };
}

TColumnTitle::~TColumnTitle() {
    delete m_font;
}

TAlignment TColumnTitle::Alignment() const {
    if (m_alignmentSet)
        return m_alignment;
    TField* field = m_column->Field();
    return field ? field->Alignment() : taLeftJustify;
}

void TColumnTitle::SetAlignment(TAlignment Value) {
    m_alignment = Value;
    m_alignmentSet = true;
    m_column->changed();
}

QString TColumnTitle::Caption() const {
    if (m_captionSet)
        return m_caption;
    TField* field = m_column->Field();
    return field ? field->DisplayLabel() : m_column->FieldName();
}

void TColumnTitle::SetCaption(const QString& Value) {
    m_caption = Value;
    m_captionSet = true;
    m_column->changed();
}

TColor TColumnTitle::Color() const {
    if (m_colorSet)
        return m_color;
    TDBGrid* grid = m_column->Grid();
    return grid ? grid->FixedColor() : clBtnFace;
}

void TColumnTitle::SetColor(TColor Value) {
    m_color = Value;
    m_colorSet = true;
    m_column->changed();
}

void TColumnTitle::refreshFont() const {
    if (m_fontSet)
        return;
    TDBGrid* grid = m_column->Grid();
    if (!grid)
        return;
    m_syncingFont = true;
    m_font->Assign(grid->TitleFont());
    m_syncingFont = false;
}

TFont* TColumnTitle::Font() const {
    refreshFont();
    return m_font;
}

void TColumnTitle::SetFont(TFont* Value) {
    if (Value && Value != m_font)
        m_font->Assign(Value); // marks the font as set through OnChange
    m_fontSet = true;
}

void TColumnTitle::RestoreDefaults() {
    m_captionSet = m_alignmentSet = m_colorSet = m_fontSet = false;
    m_column->changed();
}

void TColumnTitle::Assign(TPersistent* Source) {
    if (auto* other = qobject_cast<TColumnTitle*>(Source)) {
        m_caption = other->m_caption;
        m_captionSet = other->m_captionSet;
        m_alignment = other->m_alignment;
        m_alignmentSet = other->m_alignmentSet;
        m_color = other->m_color;
        m_colorSet = other->m_colorSet;
        if (other->m_fontSet) {
            m_font->Assign(other->m_font);
        } else {
            m_fontSet = false;
        }
        m_column->changed();
        return;
    }
    TPersistent::Assign(Source);
}

TPersistent* TColumnTitle::GetOwner() const {
    return m_column;
}

// ---------------------------------------------------------------------------------------

TColumn::TColumn(TCollection* Collection)
    : TCollectionItem(Collection), m_title(new TColumnTitle(this)), m_font(new TFont) {
    m_font->OnChange = [this](TGraphicsObject*) {
        if (m_syncingFont)
            return;
        m_fontSet = true;
        changed();
    };
}

TColumn::~TColumn() {
    delete m_title;
    delete m_font;
}

TDBGrid* TColumn::Grid() const {
    auto* columns = qobject_cast<TDBGridColumns*>(Collection());
    return columns ? columns->Grid() : nullptr;
}

TField* TColumn::Field() const {
    TDBGrid* grid = Grid();
    TDataSet* ds = grid ? grid->DataSet() : nullptr;
    return ds && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName) : nullptr;
}

void TColumn::SetFieldName(const QString& Value) {
    m_fieldName = Value;
    changed();
}

TAlignment TColumn::Alignment() const {
    if (m_alignmentSet)
        return m_alignment;
    TField* field = Field();
    return field ? field->Alignment() : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment Value) {
    m_alignment = Value;
    m_alignmentSet = true;
    changed();
}

TColor TColumn::Color() const {
    if (m_colorSet)
        return m_color;
    TDBGrid* grid = Grid();
    return grid ? grid->Color() : clWindow;
}

void TColumn::SetColor(TColor Value) {
    m_color = Value;
    m_colorSet = true;
    changed();
}

void TColumn::refreshFont() const {
    if (m_fontSet)
        return;
    TDBGrid* grid = Grid();
    if (!grid)
        return;
    m_syncingFont = true;
    m_font->Assign(grid->Font());
    m_syncingFont = false;
}

TFont* TColumn::Font() const {
    refreshFont();
    return m_font;
}

void TColumn::SetFont(TFont* Value) {
    if (Value && Value != m_font)
        m_font->Assign(Value);
    m_fontSet = true;
}

void TColumn::SetReadOnly(bool Value) {
    m_readOnly = Value;
}

void TColumn::SetTitle(TColumnTitle* Value) {
    if (Value && Value != m_title)
        m_title->Assign(Value);
}

void TColumn::SetVisible(bool Value) {
    m_visible = Value;
    changed();
}

int TColumn::Width() const {
    if (m_width >= 0)
        return m_width;
    // The field's width in digits of the cell font, widened to fit the title.
    const FontMetrics& cell = FontMetrics::of(Font()->GetLogFont());
    const FontMetrics& title = FontMetrics::of(m_title->Font()->GetLogFont());
    TField* field = Field();
    const int chars = field ? field->DisplayWidth() : 10;
    return std::max(chars * cell.textWidth(u"0"), title.textWidth(m_title->Caption())) + 4;
}

void TColumn::SetWidth(int Value) {
    if (m_width == Value)
        return;
    m_width = Value;
    changed();
}

void TColumn::RestoreDefaults() {
    m_alignmentSet = m_colorSet = m_fontSet = false;
    m_width = -1;
    m_title->RestoreDefaults();
    changed();
}

QString TColumn::DisplayName() const {
    return m_fieldName.isEmpty() ? TCollectionItem::DisplayName() : m_fieldName;
}

void TColumn::Assign(TPersistent* Source) {
    if (auto* other = qobject_cast<TColumn*>(Source)) {
        m_fieldName = other->m_fieldName;
        m_width = other->m_width;
        m_alignment = other->m_alignment;
        m_alignmentSet = other->m_alignmentSet;
        m_color = other->m_color;
        m_colorSet = other->m_colorSet;
        m_readOnly = other->m_readOnly;
        m_visible = other->m_visible;
        if (other->m_fontSet)
            m_font->Assign(other->m_font);
        else
            m_fontSet = false;
        m_title->Assign(other->m_title);
        changed();
        return;
    }
    TCollectionItem::Assign(Source);
}

void TColumn::changed() {
    Changed(false);
}

// ---------------------------------------------------------------------------------------

TDBGridColumns::TDBGridColumns(TDBGrid* Grid)
    : TOwnedCollection(Grid, TCollection::itemClass<TColumn>()), m_grid(Grid) {
    SetPropName(QStringLiteral("Columns"));
}

void TDBGridColumns::RebuildColumns() {
    const UpdateGuard update(*this);
    Clear();
    if (TDataSet* ds = m_grid->DataSet())
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Field(i)->Visible())
                Add()->SetFieldName(ds->Field(i)->FieldName());
}

TColumn* TDBGridColumns::Add() {
    auto* column = static_cast<TColumn*>(TCollection::Add());
    m_grid->layoutChanged();
    return column;
}

void TDBGridColumns::Update(TCollectionItem*) {
    // An item announces itself from its base constructor, before it is a column.
    for (int i = 0; i < Count(); ++i)
        if (!qobject_cast<TColumn*>(TCollection::Items(i)))
            return;
    m_grid->layoutChanged();
}

// ---------------------------------------------------------------------------------------

const TBookmark& TBookmarkList::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_items[std::size_t(Index)];
}

int TBookmarkList::IndexOf(const TBookmark& Bookmark) const {
    auto it = std::find(m_items.begin(), m_items.end(), Bookmark);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

bool TBookmarkList::CurrentRowSelected() const {
    TDataSet* ds = m_grid->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    return IndexOf(ds->GetBookmark()) >= 0;
}

void TBookmarkList::SetCurrentRowSelected(bool Value) {
    TDataSet* ds = m_grid->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const TBookmark current = ds->GetBookmark();
    if (Value)
        add(current);
    else
        remove(current);
    m_grid->selectionToView();
}

void TBookmarkList::Clear() {
    m_items.clear();
    m_grid->selectionToView();
}

bool TBookmarkList::Refresh() {
    TDataSet* ds = m_grid->DataSet();
    const std::size_t before = m_items.size();
    std::erase_if(m_items, [ds](const TBookmark& b) {
        return !ds || !ds->Active() || !ds->BookmarkValid(b);
    });
    if (m_items.size() == before)
        return false;
    m_grid->selectionToView();
    return true;
}

void TBookmarkList::add(const TBookmark& Bookmark) {
    if (!Bookmark.isEmpty() && IndexOf(Bookmark) < 0)
        m_items.push_back(Bookmark);
}

void TBookmarkList::remove(const TBookmark& Bookmark) {
    const int i = IndexOf(Bookmark);
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
}

// ---------------------------------------------------------------------------------------

TDBGrid::TDBGrid(TComponent* AOwner)
    : TCustomControl(AOwner), m_columns(new TDBGridColumns(this)), m_titleFont(new TFont),
      m_link(std::make_unique<Link>(this)), m_selectedRows(this) {
    m_titleFont->OnChange = [this](TGraphicsObject*) { layoutChanged(); };
    m_model = new DBGridModel(this);
    m_view = new DBGridView(this);
    m_view->setModel(m_model);
    m_model->setParent(m_view);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->UniformRows = true;
    m_view->VerticalLine = [this](int, int) { return bool(m_options & dgColLines); };
    m_view->HorizontalLine = [this](int, int) { return bool(m_options & dgRowLines); };
    m_view->verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    m_view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setFixedWidth(14);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setSectionsClickable(false);
    QObject::connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_view,
                     [this](int index, int, int size) {
                         if (m_applyingLayout)
                             return;
                         if (TColumn* column = VisibleColumn(index)) {
                             m_applyingLayout = true;
                             column->SetWidth(size);
                             m_applyingLayout = false;
                         }
                     });
    SetWidget(m_view);
    FontChanged();
    ColorChanged();
    applyOptions();
}

TDBGrid::~TDBGrid() {
    DestroyWidget();
    m_link->SetDataSource(nullptr);
    delete m_columns;
    delete m_titleFont;
}

void TDBGrid::SetColumns(TDBGridColumns* Value) {
    if (Value && Value != m_columns)
        m_columns->Assign(Value);
}

TDataSource* TDBGrid::DataSource() const {
    return m_link->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* Value) {
    if (Value == m_link->DataSource())
        return;
    if (TDataSource* old = m_link->DataSource())
        old->RemoveFreeNotification(this);
    m_link->SetDataSource(Value);
    if (Value)
        Value->FreeNotification(this);
    m_selectedRows.m_items.clear();
    dataChanged();
}

TDataSet* TDBGrid::DataSet() const {
    return m_link->DataSet();
}

void TDBGrid::SetDefaultRowHeight(int Value) {
    m_defaultRowHeight = Value;
    if (Widget())
        m_view->verticalHeader()->setDefaultSectionSize(Value);
}

void TDBGrid::SetFixedColor(TColor Value) {
    m_fixedColor = Value;
    layoutChanged();
}

int TDBGrid::FixedCols() const {
    return (m_options & dgIndicator ? 1 : 0) + m_frozenCols;
}

void TDBGrid::SetFrozenCols(int Value) {
    m_frozenCols = std::max(0, Value);
    if (Widget())
        m_view->SetFrozen(0, m_frozenCols);
    layoutChanged();
}

void TDBGrid::SetOptions(TDBGridOptions Value) {
    if (m_options == Value)
        return;
    const bool multiSelectOff = (m_options & dgMultiSelect) && !(Value & dgMultiSelect);
    m_options = Value;
    if (multiSelectOff)
        m_selectedRows.m_items.clear();
    applyOptions();
}

void TDBGrid::SetReadOnly(bool Value) {
    m_readOnly = Value;
    applyOptions();
}

void TDBGrid::SetTitleFont(TFont* Value) {
    if (Value && Value != m_titleFont)
        m_titleFont->Assign(Value);
}

int TDBGrid::VisibleColumnCount() const {
    if (m_columns->Count() > 0) {
        int count = 0;
        for (int i = 0; i < m_columns->Count(); ++i)
            count += m_columns->Items(i)->Visible() ? 1 : 0;
        return count;
    }
    TDataSet* ds = DataSet();
    if (!ds)
        return 0;
    int count = 0;
    for (int i = 0; i < ds->FieldCount(); ++i)
        count += ds->Field(i)->Visible() ? 1 : 0;
    return count;
}

TColumn* TDBGrid::VisibleColumn(int VisibleIndex) const {
    int seen = 0;
    for (int i = 0; i < m_columns->Count(); ++i) {
        TColumn* column = m_columns->Items(i);
        if (column->Visible() && seen++ == VisibleIndex)
            return column;
    }
    return nullptr;
}

TField* TDBGrid::ColumnField(int VisibleIndex) const {
    if (m_columns->Count() > 0) {
        TColumn* column = VisibleColumn(VisibleIndex);
        return column ? column->Field() : nullptr;
    }
    TDataSet* ds = DataSet();
    if (!ds)
        return nullptr;
    int seen = 0;
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (ds->Field(i)->Visible() && seen++ == VisibleIndex)
            return ds->Field(i);
    return nullptr;
}

int TDBGrid::FetchedRowCount() const {
    return Widget() ? m_model->rowCount({}) : 0;
}

void TDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_link->DataSource()) {
        m_link->SetDataSource(nullptr);
        m_selectedRows.m_items.clear();
        dataChanged();
    }
}

void TDBGrid::FontChanged() {
    TCustomControl::FontChanged();
    layoutChanged();
}

void TDBGrid::ColorChanged() {
    TCustomControl::ColorChanged();
    layoutChanged();
}

void TDBGrid::layoutChanged() {
    if (!m_model || !Widget() || m_applyingLayout)
        return;
    m_applyingLayout = true;
    m_model->refresh();
    applyColumnWidths();
    m_applyingLayout = false;
    selectionToView();
    syncCurrentRow();
}

void TDBGrid::applyColumnWidths() {
    const int count = VisibleColumnCount();
    for (int i = 0; i < count; ++i) {
        if (TColumn* column = VisibleColumn(i)) {
            m_view->setColumnWidth(i, column->Width());
        } else if (TField* field = ColumnField(i)) {
            const FontMetrics& cell = FontMetrics::of(Font()->GetLogFont());
            const FontMetrics& title = FontMetrics::of(m_titleFont->GetLogFont());
            m_view->setColumnWidth(i, std::max(field->DisplayWidth() * cell.textWidth(u"0"),
                                               title.textWidth(field->DisplayLabel())) +
                                          4);
        }
    }
}

void TDBGrid::dataChanged() {
    if (!m_model || !Widget())
        return;
    m_applyingLayout = true;
    m_model->clearBookmarks();
    m_model->reload();
    applyColumnWidths();
    m_applyingLayout = false;
    selectionToView();
    syncCurrentRow();
}

void TDBGrid::syncCurrentRow() {
    if (!m_model || !Widget())
        return;
    TDataSet* ds = m_model->dataSet();
    int row = -1;
    if (ds && !ds->IsEmpty())
        row = m_model->rowOf(ds->GetBookmark());
    m_model->setCurrentRow(row);
    m_view->syncing = true;
    if (row >= 0) {
        const int col = std::max(0, m_view->currentIndex().column());
        m_view->selectionModel()->setCurrentIndex(m_model->index(row, col),
                                                  (m_options & dgMultiSelect)
                                                      ? QItemSelectionModel::NoUpdate
                                                      : QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    }
    m_view->syncing = false;
}

void TDBGrid::selectionToView() {
    if (!m_model || !Widget() || !(m_options & dgMultiSelect))
        return;
    QItemSelection selection;
    const int last = m_model->columnCount({}) - 1;
    for (const TBookmark& bookmark : m_selectedRows.m_items) {
        const int row = m_model->rowOf(bookmark);
        if (row >= 0 && last >= 0)
            selection.select(m_model->index(row, 0), m_model->index(row, last));
    }
    m_view->syncing = true;
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_view->syncing = false;
}

void TDBGrid::applyOptions() {
    if (!m_view || !Widget())
        return;
    m_view->horizontalHeader()->setVisible(m_options & dgTitles);
    m_view->verticalHeader()->setVisible(m_options & dgIndicator);
    m_view->horizontalHeader()->setSectionResizeMode(
        m_options & dgColumnResize ? QHeaderView::Interactive : QHeaderView::Fixed);
    m_view->setSelectionBehavior(m_options & dgRowSelect || m_options & dgMultiSelect
                                     ? QAbstractItemView::SelectRows
                                     : QAbstractItemView::SelectItems);
    m_view->setSelectionMode(m_options & dgMultiSelect ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(m_readOnly ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::DoubleClicked |
                                             QAbstractItemView::EditKeyPressed);
    m_view->SetFrozen(0, m_frozenCols);
    selectionToView();
    m_view->viewport()->update();
}

} // namespace kw
