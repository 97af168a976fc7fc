#pragma once

#include "Controls.h"

#include "platform/classes/Collection.h"
#include "platform/data/DataSource.h"

#include <vector>

namespace kw {

class TColumn;
class TDBGrid;
class DBGridModel;
class DBGridView;

// The title of a grid column: caption, alignment, font and background colour. Values
// that were never set follow the column's field and the grid (the field's display label,
// the grid's TitleFont and fixed colour).
class TColumnTitle : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(kw::ControlTypes::TAlignment Alignment READ alignmentValue WRITE setAlignmentValue)
    Q_CLASSINFO("stored:Alignment", "IsAlignmentStored")
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_CLASSINFO("stored:Caption", "IsCaptionStored")
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("stored:Color", "IsColorStored")
    Q_CLASSINFO("type:Color", "TColor")
    Q_PROPERTY(kw::TFont* Font READ Font WRITE SetFont)
    Q_CLASSINFO("stored:Font", "IsFontStored")

public:
    explicit TColumnTitle(TColumn* Column);
    ~TColumnTitle() override;

    TColumn* Column() const { return m_column; }
    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    QString Caption() const;
    void SetCaption(const QString& Value);
    TColor Color() const;
    void SetColor(TColor Value);
    TFont* Font() const;
    void SetFont(TFont* Value);
    // Forget the value set, so it follows the field and the grid again.
    void RestoreDefaults();

    Q_INVOKABLE bool IsAlignmentStored() const { return m_alignmentSet; }
    Q_INVOKABLE bool IsCaptionStored() const { return m_captionSet; }
    Q_INVOKABLE bool IsColorStored() const { return m_colorSet; }
    Q_INVOKABLE bool IsFontStored() const { return m_fontSet; }

    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() const override;

private:
    friend class TColumn;
    ControlTypes::TAlignment alignmentValue() const {
        return ControlTypes::TAlignment(Alignment());
    }
    void setAlignmentValue(ControlTypes::TAlignment Value) { SetAlignment(TAlignment(Value)); }
    void refreshFont() const;

    TColumn* m_column;
    TFont* m_font;
    QString m_caption;
    TAlignment m_alignment = taLeftJustify;
    TColor m_color = clBtnFace;
    bool m_captionSet = false;
    bool m_alignmentSet = false;
    bool m_colorSet = false;
    bool m_fontSet = false;
    mutable bool m_syncingFont = false;
};

// One column of a data grid: the field it shows and how. Width, alignment, font and colour
// follow the field and the grid until they are set.
class TColumn : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(kw::ControlTypes::TAlignment Alignment READ alignmentValue WRITE setAlignmentValue)
    Q_CLASSINFO("stored:Alignment", "IsAlignmentStored")
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("stored:Color", "IsColorStored")
    Q_CLASSINFO("type:Color", "TColor")
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(kw::TFont* Font READ Font WRITE SetFont)
    Q_CLASSINFO("stored:Font", "IsFontStored")
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_CLASSINFO("default:ReadOnly", "False")
    Q_PROPERTY(kw::TColumnTitle* Title READ Title WRITE SetTitle)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_CLASSINFO("default:Visible", "True")
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("stored:Width", "IsWidthStored")

public:
    explicit TColumn(TCollection* Collection = nullptr);
    ~TColumn() override;

    // The grid the column belongs to (nullptr outside a grid's Columns).
    TDBGrid* Grid() const;
    // The field of the grid's data set named FieldName; nullptr when there is none.
    TField* Field() const;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& Value);
    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    TColor Color() const;
    void SetColor(TColor Value);
    // The font of the cells (the grid's Font until set).
    TFont* Font() const;
    void SetFont(TFont* Value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);
    TColumnTitle* Title() const { return m_title; }
    void SetTitle(TColumnTitle* Value);
    bool Visible() const { return m_visible; }
    void SetVisible(bool Value);
    // Pixels; until set, the field's display width in characters of the column's font.
    int Width() const;
    void SetWidth(int Value);
    void RestoreDefaults();

    Q_INVOKABLE bool IsAlignmentStored() const { return m_alignmentSet; }
    Q_INVOKABLE bool IsColorStored() const { return m_colorSet; }
    Q_INVOKABLE bool IsFontStored() const { return m_fontSet; }
    Q_INVOKABLE bool IsWidthStored() const { return m_width >= 0; }

    QString DisplayName() const override;
    void Assign(TPersistent* Source) override;

private:
    friend class TColumnTitle;
    ControlTypes::TAlignment alignmentValue() const {
        return ControlTypes::TAlignment(Alignment());
    }
    void setAlignmentValue(ControlTypes::TAlignment Value) { SetAlignment(TAlignment(Value)); }
    void refreshFont() const;
    void changed();

    QString m_fieldName;
    TColumnTitle* m_title;
    TFont* m_font;
    int m_width = -1;
    TAlignment m_alignment = taLeftJustify;
    TColor m_color = clWindow;
    bool m_alignmentSet = false;
    bool m_colorSet = false;
    bool m_fontSet = false;
    bool m_readOnly = false;
    bool m_visible = true;
    mutable bool m_syncingFont = false;
};

// The Columns collection of a data grid. While it is empty the grid shows every visible
// field of its data set.
class TDBGridColumns : public TOwnedCollection {
    Q_OBJECT
public:
    explicit TDBGridColumns(TDBGrid* Grid);
    TDBGrid* Grid() const { return m_grid; }
    // Adds a column and shows it.
    TColumn* Add();
    TColumn* Items(int Index) const { return ItemAs<TColumn>(Index); }
    // One column per field of the data set, replacing the present ones.
    void RebuildColumns();

protected:
    void Update(TCollectionItem* Item) override;

private:
    TDBGrid* m_grid;
};

// The rows selected in a multi-select grid, as bookmarks of its data set, in the order
// the user selected them.
class TBookmarkList {
public:
    explicit TBookmarkList(TDBGrid* Grid) : m_grid(Grid) {}
    TBookmarkList(const TBookmarkList&) = delete;
    TBookmarkList& operator=(const TBookmarkList&) = delete;

    int Count() const { return int(m_items.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    const TBookmark& Items(int Index) const;
    const TBookmark& operator[](int Index) const { return Items(Index); }
    // Whether the data set's current record is selected; setting adds or removes it.
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool Value);
    // The position of a bookmark in the list, or -1.
    int IndexOf(const TBookmark& Bookmark) const;
    void Clear();
    // Drops the bookmarks that no longer lead to a record; true when some were dropped.
    bool Refresh();

private:
    friend class TDBGrid;
    friend class DBGridView;
    void add(const TBookmark& Bookmark);
    void remove(const TBookmark& Bookmark);

    TDBGrid* m_grid;
    std::vector<TBookmark> m_items;
};

// A data-aware grid: a table view of a data set's records, read as the user scrolls.
// The current row follows the data set's current record and the other way round.
class TDBGrid : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(kw::TDBGridColumns* Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(kw::TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_CLASSINFO("default:DefaultRowHeight", "18")
    Q_PROPERTY(int FixedColor READ FixedColor WRITE SetFixedColor)
    Q_CLASSINFO("type:FixedColor", "TColor")
    Q_CLASSINFO("default:FixedColor", "clBtnFace")
    Q_PROPERTY(int FixedCols READ FixedCols STORED false)
    Q_PROPERTY(int FrozenCols READ FrozenCols WRITE SetFrozenCols)
    Q_CLASSINFO("default:FrozenCols", "0")
    Q_PROPERTY(kw::ControlTypes::TDBGridOptions Options READ Options WRITE SetOptions)
    Q_CLASSINFO("default:Options",
                "[dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines]")
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_CLASSINFO("default:ReadOnly", "False")
    Q_PROPERTY(kw::TFont* TitleFont READ TitleFont WRITE SetTitleFont)

public:
    explicit TDBGrid(TComponent* AOwner = nullptr);
    ~TDBGrid() override;

    TDBGridColumns* Columns() const { return m_columns; }
    void SetColumns(TDBGridColumns* Value);
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    // The data set shown, when the data source has one.
    TDataSet* DataSet() const;
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    TColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor Value);
    // Columns that stay at the left while the grid scrolls sideways, indicator included.
    int FixedCols() const;
    // Data columns kept at the left while the others scroll sideways.
    int FrozenCols() const { return m_frozenCols; }
    void SetFrozenCols(int Value);
    TDBGridOptions Options() const { return m_options; }
    void SetOptions(TDBGridOptions Value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);
    TFont* TitleFont() const { return m_titleFont; }
    void SetTitleFont(TFont* Value);

    // The rows the user selected (dgMultiSelect), in selection order.
    TBookmarkList& SelectedRows() { return m_selectedRows; }
    const TBookmarkList& SelectedRows() const { return m_selectedRows; }

    // The columns on screen: the Columns collection, or one per visible field while it is
    // empty (nullptr items then; see ColumnField).
    int VisibleColumnCount() const;
    TField* ColumnField(int VisibleIndex) const;
    TColumn* VisibleColumn(int VisibleIndex) const;

    // The number of records the view has read so far (it reads more as it scrolls).
    int FetchedRowCount() const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void FontChanged() override;
    void ColorChanged() override;

private:
    friend class TColumn;
    friend class TColumnTitle;
    friend class TDBGridColumns;
    friend class TBookmarkList;
    friend class DBGridModel;
    friend class DBGridView;
    class Link;
    void layoutChanged();
    void dataChanged();
    void applyOptions();
    void applyColumnWidths();
    void syncCurrentRow();
    void selectionToView();

    TDBGridColumns* m_columns;
    TFont* m_titleFont;
    std::unique_ptr<Link> m_link;
    TBookmarkList m_selectedRows;
    DBGridModel* m_model = nullptr;
    DBGridView* m_view = nullptr;
    TDBGridOptions m_options = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines;
    TColor m_fixedColor = clBtnFace;
    int m_defaultRowHeight = 18;
    int m_frozenCols = 0;
    bool m_readOnly = false;
    bool m_applyingLayout = false;
};

} // namespace kw
