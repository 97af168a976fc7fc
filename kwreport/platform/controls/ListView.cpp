/*
 * Shows a TListView's columns and items through one Qt table model, which a stacked widget
 * presents as a grid in report style or as a list of captions in the other styles. Both views
 * share one selection model. The items keep their own selected flags, copied to and from that
 * selection with a guard flag so neither copy echoes back. A caption or sub-item edit becomes a
 * one-row dataChanged, while inserting, deleting or clearing items, or changing columns or the
 * font, resets the whole model and reapplies widths and selection. TListItems::BeginUpdate and
 * EndUpdate fold such notices into a single reset at the end.
 */
#include "ListView.h"

#include "GridView_p.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QStackedWidget>

namespace kw {

namespace {

// Throws EListError with the offending index, e.g. "List index out of bounds (5)" for Item(5) on
// five items.
[[noreturn]] void listIndexError(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Always centres vertically; any value other than right or centre falls back to left.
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

} // namespace

// The items as a table: row = item, column 0 = caption, column c = sub-item c - 1.
class ListViewModel : public QAbstractTableModel {
public:
    explicit ListViewModel(TListView* view) : m_view(view) {}

    // Both counts are read live from the view's collections on each call, so the model holds no
    // copy and must be reset or signalled whenever they change.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_view->m_items->Count();
    }
    int columnCount(const QModelIndex& parent) const override {
        // At least one column, so with no TListColumn the table still shows the captions in column
        // 0.
        return parent.isValid() ? 0 : std::max(1, m_view->m_columns->Count());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_view->m_items->Count())
            return {};
        const TListItem* item = m_view->m_items->Item(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            if (index.column() == 0)
                return item->Caption();
            // Column c holds sub-item c - 1, e.g. column 3 reads SubItems()[2].
            const int sub = index.column() - 1;
            // Missing sub-items show empty here; readers of SubItems get the list error.
            return sub < item->SubItems().Count() ? item->SubItems()[sub] : QString();
        }
        case Qt::TextAlignmentRole:
            // Columns beyond the defined ones align left, including column 0 when there are no
            // columns.
            if (index.column() < m_view->m_columns->Count())
                return int(qtAlignment(m_view->m_columns->Items(index.column())->Alignment()));
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // Every cell uses the control's font colour; a font change reaches the cells through
            // the reset in itemsChanged.
            return QBrush(toQColor(m_view->Font()->Color()));
        default:
            return {};
        }
    }
    // Only captions are written. The change is not signalled here but through SetCaption, which
    // ends in rowChanged, or in a pending reset inside BeginUpdate/EndUpdate.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid() || index.column() != 0)
            return false;
        m_view->m_items->Item(index.row())->SetCaption(value.toString());
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Vertical sections get no text, and so does any horizontal section past the last column,
        // such as the lone section when there are no columns.
        if (orientation != Qt::Horizontal || section >= m_view->m_columns->Count())
            return {};
        const TListColumn* column = m_view->m_columns->Items(section);
        if (role == Qt::DisplayRole)
            return column->Caption();
        if (role == Qt::TextAlignmentRole)
            return int(qtAlignment(column->Alignment()));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Only column 0 may be edited, and only while ReadOnly is off; the edit triggers set in
        // applyStyle must also allow it.
        if (index.column() == 0 && !m_view->m_readOnly)
            f |= Qt::ItemIsEditable;
        return f;
    }
    // Discards every cached row and column in the views; used for any change in counts, since the
    // model keeps no record of what changed.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    // Repaints one whole row, from column 0 through the last, e.g. columns 0..2 when there are
    // three columns.
    void rowChanged(int row) { Q_EMIT dataChanged(index(row, 0), index(row, columnCount({}) - 1)); }

private:
    TListView* m_view;
};

// Report style shows the table; the other styles a list of the captions.
class ListViewWidget : public QStackedWidget {
public:
    // Both views share the model and the table's selection model, so a selection made in one style
    // carries over when the style switches.
    ListViewWidget(TListView* owner, ListViewModel* model) : m_owner(owner) {
        table = new GridTableView(this);
        table->setModel(model);
        // The header is shown for column captions and drag resizing; clicking a section does
        // nothing, and sections are not highlighted with the selection.
        table->horizontalHeader()->show();
        table->horizontalHeader()->setSectionsClickable(false);
        table->horizontalHeader()->setHighlightSections(false);
        table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // GridLines switches every cell edge at once; the cell coordinates are ignored.
        table->VerticalLine = [owner](int, int) { return owner->m_gridLines; };
        table->HorizontalLine = [owner](int, int) { return owner->m_gridLines; };
        table->setWordWrap(false);
        list = new QListView(this);
        list->setModel(model);
        list->setSelectionModel(table->selectionModel());
        addWidget(table);
        addWidget(list);
        // A dragged header section writes its new width back to the column. This is skipped while
        // applyColumns sets widths, so widths taken from the columns are not written back into
        // them.
        QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
                         [this](int index, int, int size) {
                             if (!m_syncing && index < m_owner->m_columns->Count())
                                 m_owner->m_columns->Items(index)->SetWidth(size);
                         });
        QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                         [this] { selectionToItems(); });
    }

    // Called after every reset in columnsChanged and itemsChanged to push each column's stored
    // width into the table.
    void applyColumns() {
        m_syncing = true;
        for (int i = 0; i < m_owner->m_columns->Count(); ++i)
            table->setColumnWidth(i, m_owner->m_columns->Items(i)->Width());
        m_syncing = false;
    }
    // Marks an item selected when any cell of its row is selected, so under cell selection one
    // selected sub-item cell selects the whole item.
    void selectionToItems() {
        if (m_syncing)
            return;
        const TListItems& items = *m_owner->m_items;
        for (int i = 0; i < items.Count(); ++i)
            items.Item(i)->m_selected = table->selectionModel()->rowIntersectsSelection(i, {});
    }
    // Rebuilds the whole selection from the items' flags as full-row ranges; m_syncing stops the
    // resulting selectionChanged from rewriting those flags halfway through.
    void itemsToSelection() {
        m_syncing = true;
        QItemSelection selection;
        const TListItems& items = *m_owner->m_items;
        auto* model = table->model();
        for (int i = 0; i < items.Count(); ++i)
            if (items.Item(i)->m_selected)
                selection.select(model->index(i, 0), model->index(i, model->columnCount() - 1));
        table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        m_syncing = false;
    }

    GridTableView* table;
    QListView* list;

private:
    TListView* m_owner;
    bool m_syncing = false;
};

TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}

void TListColumn::SetAlignment(TAlignment Value) {
    m_alignment = Value;
    Changed(false);
}

void TListColumn::SetCaption(const QString& Value) {
    m_caption = Value;
    Changed(false);
}

void TListColumn::SetWidth(int Value) {
    // Setting the same width announces nothing.
    if (m_width == Value)
        return;
    m_width = Value;
    Changed(false);
}

QString TListColumn::DisplayName() const {
    // A column without a caption is listed under the collection item's default name.
    return m_caption.isEmpty() ? TCollectionItem::DisplayName() : m_caption;
}

void TListColumn::Assign(TPersistent* Source) {
    // Copies only from another column; any other source is left to the base class.
    if (auto* other = qobject_cast<TListColumn*>(Source)) {
        m_caption = other->m_caption;
        m_alignment = other->m_alignment;
        m_width = other->m_width;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

TListColumns::TListColumns(TListView* Owner)
    : TOwnedCollection(Owner, TCollection::itemClass<TListColumn>()), m_listView(Owner) {
    SetPropName(QStringLiteral("Columns"));
}

TListColumn* TListColumns::Add() {
    // The base Add creates the item; columnsChanged then resets the model so the new column shows.
    auto* column = static_cast<TListColumn*>(TCollection::Add());
    m_listView->columnsChanged();
    return column;
}

void TListColumns::Update(TCollectionItem*) {
    // An item announces itself from its base constructor, before it is a column.
    for (int i = 0; i < Count(); ++i)
        if (!qobject_cast<TListColumn*>(TCollection::Items(i)))
            return;
    // Only when every item is already a TListColumn does the view reset and reapply widths.
    m_listView->columnsChanged();
}

TListItem::TListItem(TListItems* Owner) : m_owner(Owner) {
    // Any change to the sub-item list repaints this item's row, which is how SubItems edits show
    // at once.
    m_subItems.OnChange = [this](TStringList*) { m_owner->itemChanged(this); };
}

int TListItem::Index() const {
    // Linear search; returns -1 once the item is no longer in its list.
    return m_owner->IndexOf(this);
}

void TListItem::SetCaption(const QString& Value) {
    m_caption = Value;
    m_owner->itemChanged(this);
}

void TListItem::SetSelected(bool Value) {
    if (m_selected == Value)
        return;
    m_selected = Value;
    // Skipped while there is no widget. Otherwise the entire selection is rebuilt from every
    // item's flag, not just this one.
    if (m_owner->m_owner->m_view && m_owner->m_owner->Widget())
        m_owner->m_owner->m_view->itemsToSelection();
}

TListItems::TListItems(TListView* Owner) : m_owner(Owner) {}

TListItems::~TListItems() = default;

TListItem* TListItems::Item(int Index) const {
    if (Index < 0 || Index >= Count())
        listIndexError(Index);
    return m_items[std::size_t(Index)].get();
}

TListItem* TListItems::Add() {
    // Appending is inserting at Count, the one index Insert accepts beyond the last item.
    return Insert(Count());
}

TListItem* TListItems::Insert(int Index) {
    // Index may equal Count; with three items, 0..3 are accepted.
    if (Index < 0 || Index > Count())
        listIndexError(Index);
    auto item = std::make_unique<TListItem>(this);
    TListItem* result = item.get();
    // The list owns the item through unique_ptr; the returned pointer stays valid until Delete or
    // Clear destroys it.
    m_items.insert(m_items.begin() + Index, std::move(item));
    changed();
    return result;
}

void TListItems::Delete(int Index) {
    if (Index < 0 || Index >= Count())
        listIndexError(Index);
    // Erasing destroys the item, so pointers to it held elsewhere no longer point to a live item.
    m_items.erase(m_items.begin() + Index);
    changed();
}

void TListItems::Clear() {
    m_items.clear();
    changed();
}

int TListItems::IndexOf(const TListItem* Item) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == Item)
            return int(i);
    return -1;
}

void TListItems::BeginUpdate() {
    // Calls nest; only the outermost EndUpdate shows the changes.
    ++m_updateCount;
}

void TListItems::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored. When the count reaches zero with
    // changes pending, one full reset covers all of them, even single-row edits.
    if (m_updateCount > 0 && --m_updateCount == 0 && m_pending) {
        m_pending = false;
        m_owner->itemsChanged();
    }
}

void TListItems::itemChanged(TListItem* Item) {
    // Inside an update a row change is only remembered, and is later covered by the full reset.
    if (m_updateCount > 0) {
        m_pending = true;
        return;
    }
    m_owner->itemChanged(Item);
}

void TListItems::changed() {
    if (m_updateCount > 0) {
        m_pending = true;
        return;
    }
    m_owner->itemsChanged();
}

TListView::TListView(TComponent* AOwner)
    : TCustomControl(AOwner), m_columns(new TListColumns(this)),
      m_items(std::make_unique<TListItems>(this)) {
    m_model = new ListViewModel(this);
    m_view = new ListViewWidget(this, m_model);
    // Parented to the widget, so the model lives and dies with the widget rather than with the
    // control.
    m_model->setParent(m_view);
    SetWidget(m_view);
    // Run once the widget exists so the row height and style take effect; before m_view was set,
    // FontChanged and applyStyle would return early.
    FontChanged();
    ColorChanged();
    applyStyle();
}

TListView::~TListView() {
    // The widget and model go first; the items and columns they read are freed only afterwards.
    DestroyWidget();
    m_items.reset();
    delete m_columns;
}

void TListView::SetColumns(TListColumns* Value) {
    // The given collection is copied, not adopted; nullptr or the control's own collection is
    // ignored.
    if (Value && Value != m_columns)
        m_columns->Assign(Value);
}

void TListView::SetGridLines(bool Value) {
    m_gridLines = Value;
    // Only a repaint is needed, since the line lambdas read m_gridLines on every paint.
    if (Widget())
        m_view->table->viewport()->update();
}

void TListView::SetMultiSelect(bool Value) {
    m_multiSelect = Value;
    applyStyle();
}

void TListView::SetReadOnly(bool Value) {
    m_readOnly = Value;
    applyStyle();
}

void TListView::SetRowSelect(bool Value) {
    m_rowSelect = Value;
    applyStyle();
}

void TListView::SetViewStyle(TViewStyle Value) {
    m_viewStyle = Value;
    applyStyle();
}

TListItem* TListView::Selected() const {
    // Returns the first selected item in item order, not the most recently selected one.
    for (int i = 0; i < m_items->Count(); ++i)
        if (m_items->Item(i)->Selected())
            return m_items->Item(i);
    return nullptr;
}

int TListView::SelCount() const {
    int count = 0;
    for (int i = 0; i < m_items->Count(); ++i)
        count += m_items->Item(i)->Selected() ? 1 : 0;
    return count;
}

void TListView::FontChanged() {
    TCustomControl::FontChanged();
    // Row height is the font's line height plus 6, e.g. 16 px text gives 22 px rows.
    if (m_view && Widget())
        m_view->table->verticalHeader()->setDefaultSectionSize(
            QFontMetrics(toQFont(*Font())).height() + 6);
    // The reset makes the cells pick up the new font colour.
    itemsChanged();
}

void TListView::ColorChanged() {
    TCustomControl::ColorChanged();
}

void TListView::columnsChanged() {
    // Nothing is updated before the model and widget exist, or after the widget is gone.
    if (!m_model || !Widget())
        return;
    m_model->reset();
    m_view->applyColumns();
}

void TListView::itemsChanged() {
    if (!m_model || !Widget())
        return;
    m_model->reset();
    m_view->applyColumns();
    // A reset clears the selection model, so the items' flags are pushed back into it.
    m_view->itemsToSelection();
}

void TListView::itemChanged(TListItem* Item) {
    if (!m_model || !Widget())
        return;
    const int row = m_items->IndexOf(Item);
    if (row >= 0)
        m_model->rowChanged(row);
}

void TListView::applyStyle() {
    if (!m_view || !Widget())
        return;
    // Selection mode and edit triggers go to both views, so switching style keeps the same
    // behaviour.
    const auto mode =
        m_multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    const auto edit = m_readOnly
                          ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;
    m_view->table->setSelectionMode(mode);
    m_view->table->setSelectionBehavior(m_rowSelect ? QAbstractItemView::SelectRows
                                                    : QAbstractItemView::SelectItems);
    m_view->table->setEditTriggers(edit);
    m_view->list->setSelectionMode(mode);
    m_view->list->setEditTriggers(edit);
    // vsList flows captions top to bottom in wrapping columns. vsIcon uses icon mode and
    // vsSmallIcon list mode, both flowing left to right in wrapping rows that re-lay out on
    // resize.
    switch (m_viewStyle) {
    case vsReport:
        m_view->setCurrentWidget(m_view->table);
        break;
    case vsList:
        m_view->list->setViewMode(QListView::ListMode);
        m_view->list->setFlow(QListView::TopToBottom);
        m_view->list->setWrapping(true);
        m_view->setCurrentWidget(m_view->list);
        break;
    case vsIcon:
    case vsSmallIcon:
        m_view->list->setViewMode(m_viewStyle == vsIcon ? QListView::IconMode
                                                        : QListView::ListMode);
        m_view->list->setFlow(QListView::LeftToRight);
        m_view->list->setWrapping(true);
        m_view->list->setResizeMode(QListView::Adjust);
        m_view->setCurrentWidget(m_view->list);
        break;
    }
}

} // namespace kw
