#pragma once

#include "platform/classes/Persistent.h"
#include "platform/core/Variant.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

namespace kw {

// The data-access field types, in the order the stored enumeration values use.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor
};

// Where a field's value comes from: the record itself or a calculation.
enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// The English name of a field type ("ftInteger"), for messages and tools.
QString fieldTypeName(TFieldType type);

class TDataSet;
class TDataSource;

// Horizontal alignment of a field's text in grids and reports.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// What a data set is doing: closed, or open for reading.
enum TDataSetState { dsInactive, dsBrowse };

// A remembered record position (GetBookmark / GotoBookmark); empty for none.
using TBookmark = QByteArray;

// One column of a data set. The value is always that of the data set's current record.
class TField {
public:
    TField(TDataSet* dataSet, QString fieldName, TFieldType dataType,
           TFieldKind fieldKind = fkData);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const QString& FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_fieldKind; }
    TDataSet* DataSet() const { return m_dataSet; }
    // Position in the data set's field list.
    int Index() const { return m_index; }

    // The current record's value; Null for a null field, a closed or an empty data set.
    Variant Value() const;
    void SetValue(const Variant& value);
    bool IsNull() const;
    // Null reads as empty text and as zero.
    QString AsString() const;
    double AsFloat() const;
    std::int32_t AsInteger() const;
    bool AsBoolean() const;
    // The text a grid or a report shows for the value.
    virtual QString DisplayText() const;

    // The value as days since 30 December 1899 (0 for Null); EConvertError for text that is
    // no date.
    double AsDateTime() const;
    // BLOB fields (ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftBytes, ftVarBytes, OLE, typed
    // binary): their contents as bytes, and as a read-only stream over a copy of them.
    bool IsBlob() const;
    QByteArray AsBytes() const;
    std::unique_ptr<QIODevice> CreateBlobStream() const;

    // Presentation: the caption of grid columns and report titles (the field name unless
    // set), the width in characters, visibility and alignment (by type unless set), and
    // the declared size of string and byte fields (0 for the others).
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString& value) { m_displayLabel = value; }
    int DisplayWidth() const;
    void SetDisplayWidth(int value) { m_displayWidth = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value) { m_alignment = int(value); }
    int Size() const { return m_size; }
    void SetSize(int value) { m_size = value; }

private:
    friend class TDataSet;
    TDataSet* m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    TFieldKind m_fieldKind;
    int m_index = -1;
    QString m_displayLabel;
    int m_displayWidth = -1; // -1: by type and size
    int m_alignment = -1;    // -1: by type
    int m_size = 0;
    bool m_visible = true;
};

// A field object of the class that suits its type; the data sets create their fields here.
std::unique_ptr<TField> createField(TDataSet* dataSet, const QString& fieldName,
                                    TFieldType dataType, TFieldKind fieldKind);

// A cursor over the records of a table or query: a field list and navigation. The
// concrete data sets supply the records; this class keeps the cursor flags.
// Expressions address a data set by its component name ("Orders.Qty").
class TDataSet : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_CLASSINFO("default:Active", "false")

public:
    explicit TDataSet(TComponent* AOwner = nullptr);
    ~TDataSet() override;

    bool Active() const { return m_active; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }

    // The field list, in definition order.
    const std::vector<std::unique_ptr<TField>>& Fields() const { return m_fields; }
    TField* Field(int index) const;
    int FieldCount() const { return int(m_fields.size()); }
    // By field name, without regard to case; nullptr when there is none.
    TField* FindField(QStringView fieldName) const;
    // As FindField, but raises EDatabaseError "Field '%s' not found".
    TField* FieldByName(QStringView fieldName) const;
    // The current value of a field by name (raises like FieldByName).
    Variant FieldValues(QStringView fieldName) const { return FieldByName(fieldName)->Value(); }

    void First();
    void Next();
    void Prior();
    void Last();
    // Eof: a Next found no further record (or there is none); Bof: likewise for Prior/First.
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    virtual int RecordCount() const = 0;
    // 1-based number of the current record; 0 when there is none.
    virtual int RecNo() const = 0;
    // Moves Distance records forward (backward when negative), stopping at either end;
    // returns the number of records actually moved (negative backward).
    int MoveBy(int Distance);

    TDataSetState State() const { return m_active ? dsBrowse : dsInactive; }

    // Bookmarks: GetBookmark remembers the current record (empty when there is none),
    // GotoBookmark returns to it (EDatabaseError "Record not found" when it is gone),
    // FreeBookmark releases it and BookmarkValid tells whether it still leads to a record.
    virtual TBookmark GetBookmark() const;
    virtual void GotoBookmark(const TBookmark& Bookmark);
    void FreeBookmark(TBookmark& Bookmark) { Bookmark.clear(); }
    virtual bool BookmarkValid(const TBookmark& Bookmark) const;

    // While controls are disabled (the calls nest), attached data sources hear nothing of
    // scrolling; EnableControls tells them once that the data set changed.
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Events. AfterScroll follows every First, Next, Prior, Last, MoveBy and bookmark move,
    // also while controls are disabled.
    using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
    TDataSetNotifyEvent AfterOpen;
    TDataSetNotifyEvent BeforeClose;
    TDataSetNotifyEvent AfterClose;
    TDataSetNotifyEvent AfterScroll;

    // The data sources pointing at this data set (TDataSource keeps this list).
    const std::vector<TDataSource*>& DataSources() const { return m_dataSources; }

protected:
    // Tells the attached data sources about a change of state or position.
    enum DataEventKind { deActiveChanged, deDataSetChanged, deDataSetScroll };
    void DataEvent(DataEventKind Event);
    // Called after every cursor move; fires AfterScroll and notifies the data sources.
    virtual void DoAfterScroll();
    // Adds a field definition; only while the data set is closed. Raises on a duplicate name.
    TField* AddField(const QString& fieldName, TFieldType dataType, TFieldKind fieldKind);
    void ClearFields();

    // Opening and closing the record source.
    virtual void InternalOpen() {}
    virtual void InternalClose() {}
    // Cursor moves. Each returns whether a record is current afterwards (First, Last) or
    // whether the cursor moved (Next, Prior).
    virtual bool InternalFirst() = 0;
    virtual bool InternalLast() = 0;
    virtual bool InternalNext() = 0;
    virtual bool InternalPrior() = 0;
    // The value of a field in the current record; only called on an active data set.
    virtual Variant GetFieldValue(const TField& field) const = 0;
    virtual void SetFieldValue(const TField& field, const Variant& value) = 0;
    // The contents of a BLOB field in the current record; by default the value's text.
    virtual QByteArray GetFieldBytes(const TField& field) const;

    void CheckActive() const;
    void CheckInactive() const;
    // For record sources that move the cursor themselves (an appended record becomes current).
    void SetCursorFlags(bool bof, bool eof) {
        m_bof = bof;
        m_eof = eof;
    }

private:
    friend class TField;
    friend class TDataSource;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<TDataSource*> m_dataSources;
    int m_disableCount = 0;
    bool m_active = false;
    bool m_bof = true;
    bool m_eof = true;
};

// The ordered list of data sets an expression may address; the first is the main one.
using TDataSetList = QList<TDataSet*>;

} // namespace kw
