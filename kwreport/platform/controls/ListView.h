#pragma once

#include "Controls.h"

#include "platform/classes/Collection.h"
#include "platform/core/Strings.h"

#include <memory>
#include <vector>

namespace kw {

class TListView;
class ListViewModel;
class ListViewWidget;

// A column of a list view in report style.
class TListColumn : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(kw::ControlTypes::TAlignment Alignment READ alignmentValue WRITE setAlignmentValue)
    Q_CLASSINFO("default:Alignment", "taLeftJustify")
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("default:Width", "50")

public:
    explicit TListColumn(TCollection* Collection = nullptr);

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& Value);
    int Width() const { return m_width; }
    void SetWidth(int Value);

    QString DisplayName() const override;
    void Assign(TPersistent* Source) override;

private:
    ControlTypes::TAlignment alignmentValue() const {
        return ControlTypes::TAlignment(m_alignment);
    }
    void setAlignmentValue(ControlTypes::TAlignment Value) { SetAlignment(TAlignment(Value)); }

    QString m_caption;
    TAlignment m_alignment = taLeftJustify;
    int m_width = 50;
};

class TListColumns : public TOwnedCollection {
    Q_OBJECT
public:
    explicit TListColumns(TListView* Owner);
    // Adds a column and shows it.
    TListColumn* Add();
    TListColumn* Items(int Index) const { return ItemAs<TListColumn>(Index); }

protected:
    void Update(TCollectionItem* Item) override;

private:
    TListView* m_listView;
};

class TListItems;

// An item of a list view: its caption (the first column) and the texts of the further
// columns (SubItems).
class TListItem {
public:
    explicit TListItem(TListItems* Owner);
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    TListItems* Owner() const { return m_owner; }
    int Index() const;
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& Value);
    // Texts of the columns after the first; changes show at once.
    TStringList& SubItems() { return m_subItems; }
    const TStringList& SubItems() const { return m_subItems; }
    bool Selected() const { return m_selected; }
    void SetSelected(bool Value);
    void* Data() const { return m_data; }
    void SetData(void* Value) { m_data = Value; }

private:
    friend class TListItems;
    friend class ListViewModel;
    friend class ListViewWidget;
    TListItems* m_owner;
    QString m_caption;
    TStringList m_subItems;
    void* m_data = nullptr;
    bool m_selected = false;
};

// The items of a list view, owned by it.
class TListItems {
public:
    explicit TListItems(TListView* Owner);
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;
    ~TListItems();

    TListView* Owner() const { return m_owner; }
    int Count() const { return int(m_items.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    TListItem* Item(int Index) const;
    TListItem* operator[](int Index) const { return Item(Index); }
    TListItem* Add();
    TListItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    int IndexOf(const TListItem* Item) const;
    // Changes between the two are shown once, at the end.
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TListItem;
    friend class ListViewModel;
    void itemChanged(TListItem* Item);
    void changed();

    TListView* m_owner;
    std::vector<std::unique_ptr<TListItem>> m_items;
    int m_updateCount = 0;
    bool m_pending = false;
};

// A list of items; in report style a table with one column per TListColumn: the item's
// caption in the first, its sub-items in the others.
class TListView : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(kw::TListColumns* Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(bool GridLines READ GridLines WRITE SetGridLines)
    Q_CLASSINFO("default:GridLines", "False")
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_CLASSINFO("default:MultiSelect", "False")
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_CLASSINFO("default:ReadOnly", "False")
    Q_PROPERTY(bool RowSelect READ RowSelect WRITE SetRowSelect)
    Q_CLASSINFO("default:RowSelect", "False")
    Q_PROPERTY(kw::ControlTypes::TViewStyle ViewStyle READ ViewStyle WRITE SetViewStyle)
    Q_CLASSINFO("default:ViewStyle", "vsIcon")

public:
    explicit TListView(TComponent* AOwner = nullptr);
    ~TListView() override;

    TListColumns* Columns() const { return m_columns; }
    void SetColumns(TListColumns* Value);
    // Not published, as it is not stored with the form: filled by the application.
    TListItems& Items() { return *m_items; }
    const TListItems& Items() const { return *m_items; }
    bool GridLines() const { return m_gridLines; }
    void SetGridLines(bool Value);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool Value);
    // Whether the user may edit item captions.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool Value);
    TViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle Value);

    // The first selected item, nullptr when none; the number of selected items.
    TListItem* Selected() const;
    int SelCount() const;

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    friend class TListColumns;
    friend class TListItems;
    friend class TListItem;
    friend class ListViewModel;
    friend class ListViewWidget;
    void columnsChanged();
    void itemsChanged();
    void itemChanged(TListItem* Item);
    void applyStyle();

    TListColumns* m_columns;
    std::unique_ptr<TListItems> m_items;
    ListViewModel* m_model = nullptr;
    ListViewWidget* m_view = nullptr;
    TViewStyle m_viewStyle = vsIcon;
    bool m_gridLines = false;
    bool m_multiSelect = false;
    bool m_readOnly = false;
    bool m_rowSelect = false;
};

} // namespace kw
