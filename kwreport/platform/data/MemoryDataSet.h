#pragma once

#include "DataSet.h"

#include <vector>

namespace kw {

// A data set whose records live in memory: fields are defined in code (or taken from the
// first line of a CSV file), records appended, and the cursor moves over them in order.
class TMemoryDataSet : public TDataSet {
    Q_OBJECT

public:
    explicit TMemoryDataSet(TComponent* AOwner = nullptr);

    // Field definitions, while the data set is closed.
    TField* AddField(const QString& fieldName, TFieldType dataType, TFieldKind fieldKind = fkData) {
        return TDataSet::AddField(fieldName, dataType, fieldKind);
    }
    using TDataSet::ClearFields;

    // Appends a record (missing trailing values are Null) and makes it current when the
    // data set is open. Values are stored as given.
    void AppendRecord(std::vector<Variant> values);
    // Removes every record.
    void EmptyDataSet();

    int RecordCount() const override { return int(m_records.size()); }
    int RecNo() const override { return m_current + 1; }
    // Moves to the record with this 1-based number (clamped to the records there are).
    void SetRecNo(int recNo);

    // Replaces fields and records with the contents of a CSV file: the first line holds the
    // field names; each column's type is the narrowest that reads every non-empty cell:
    // integer, float, date (yyyy-mm-dd), boolean (true/false), else string. Empty cells are
    // Null. Raises EFOpenError when the file cannot be read, EDatabaseError when it holds
    // no header line. The data set is left open on its first record.
    void LoadFromCsvFile(const QString& fileName);
    void LoadFromCsvText(const QString& text);

protected:
    bool InternalFirst() override;
    bool InternalLast() override;
    bool InternalNext() override;
    bool InternalPrior() override;
    Variant GetFieldValue(const TField& field) const override;
    void SetFieldValue(const TField& field, const Variant& value) override;

private:
    std::vector<std::vector<Variant>> m_records;
    int m_current = -1;
};

// Splits CSV text into rows of cells: comma-separated, double quotes around a cell allow
// commas, line breaks and doubled quotes inside it; CR LF and LF both end a row.
std::vector<QStringList> parseCsv(const QString& text);

} // namespace kw
