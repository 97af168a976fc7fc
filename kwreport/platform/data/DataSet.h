#pragma once

#include "platform/classes/Persistent.h"
#include "platform/core/Variant.h"

#include <QList>
#include <QString>
#include <QStringView>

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

private:
    friend class TDataSet;
    TDataSet* m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    TFieldKind m_fieldKind;
    int m_index = -1;
};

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

protected:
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

    void CheckActive() const;
    void CheckInactive() const;
    // For record sources that move the cursor themselves (an appended record becomes current).
    void SetCursorFlags(bool bof, bool eof) {
        m_bof = bof;
        m_eof = eof;
    }

private:
    friend class TField;
    std::vector<std::unique_ptr<TField>> m_fields;
    bool m_active = false;
    bool m_bof = true;
    bool m_eof = true;
};

// The ordered list of data sets an expression may address; the first is the main one.
using TDataSetList = QList<TDataSet*>;

} // namespace kw
