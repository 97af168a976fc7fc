#include "MemoryDataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileErrors.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace kw {

TMemoryDataSet::TMemoryDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

void TMemoryDataSet::AppendRecord(std::vector<Variant> values) {
    values.resize(size_t(FieldCount()), Variant::null());
    for (Variant& value : values)
        if (value.isEmpty())
            value = Variant::null();
    m_records.push_back(std::move(values));
    if (Active()) {
        // The appended record is current; the cursor is at neither end.
        m_current = int(m_records.size()) - 1;
        SetCursorFlags(false, false);
    }
}

void TMemoryDataSet::EmptyDataSet() {
    m_records.clear();
    m_current = -1;
    if (Active())
        First();
}

void TMemoryDataSet::SetRecNo(int recNo) {
    CheckActive();
    if (m_records.empty())
        return;
    First();
    const int target = std::clamp(recNo, 1, RecordCount());
    while (RecNo() < target)
        Next();
}

bool TMemoryDataSet::InternalFirst() {
    m_current = m_records.empty() ? -1 : 0;
    return m_current >= 0;
}

bool TMemoryDataSet::InternalLast() {
    m_current = int(m_records.size()) - 1;
    return m_current >= 0;
}

bool TMemoryDataSet::InternalNext() {
    if (m_current + 1 >= int(m_records.size()))
        return false;
    ++m_current;
    return true;
}

bool TMemoryDataSet::InternalPrior() {
    if (m_current <= 0)
        return false;
    --m_current;
    return true;
}

Variant TMemoryDataSet::GetFieldValue(const TField& field) const {
    if (m_current < 0 || m_current >= int(m_records.size()))
        return Variant::null();
    const auto& record = m_records[size_t(m_current)];
    const size_t index = size_t(field.Index());
    return index < record.size() ? record[index] : Variant::null();
}

void TMemoryDataSet::SetFieldValue(const TField& field, const Variant& value) {
    if (m_current < 0 || m_current >= int(m_records.size()))
        return;
    auto& record = m_records[size_t(m_current)];
    record.resize(size_t(FieldCount()), Variant::null());
    record[size_t(field.Index())] = value.isEmpty() ? Variant::null() : value;
}

// ---------------------------------------------------------------------------------------

std::vector<QStringList> parseCsv(const QString& text) {
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool cellStarted = false;
    const qsizetype n = text.size();
    auto endRow = [&] {
        if (cellStarted || !row.isEmpty() || !cell.isEmpty()) {
            row.append(cell);
            rows.push_back(row);
        }
        row.clear();
        cell.clear();
        cellStarted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            cellStarted = true;
        } else if (c == u',') {
            row.append(cell);
            cell.clear();
            cellStarted = true;
        } else if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
            continue;
        } else if (c == u'\n' || c == u'\r') {
            endRow();
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    endRow();
    return rows;
}

namespace {

enum class CsvType { Integer, Float, Date, Boolean, String };

bool readsAsInteger(const QString& cell, std::int32_t* value) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(cell).hasMatch())
        return false;
    bool ok = false;
    const int v = cell.toInt(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

bool readsAsFloat(const QString& cell, double* value) {
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!pattern.match(cell).hasMatch())
        return false;
    bool ok = false;
    const double v = cell.toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

bool readsAsDate(const QString& cell, double* days) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!pattern.match(cell).hasMatch())
        return false;
    const QDate date = QDate::fromString(cell, Qt::ISODate);
    if (!date.isValid())
        return false;
    if (days)
        *days = double(QDate(1899, 12, 30).daysTo(date));
    return true;
}

bool readsAsBoolean(const QString& cell, bool* value) {
    if (cell.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        if (value)
            *value = true;
        return true;
    }
    if (cell.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        if (value)
            *value = false;
        return true;
    }
    return false;
}

// The narrowest type that reads every non-empty cell of the column.
CsvType columnType(const std::vector<QStringList>& rows, int column) {
    bool integer = true, real = true, date = true, boolean = true, any = false;
    for (size_t r = 1; r < rows.size(); ++r) {
        if (column >= rows[r].size())
            continue;
        const QString cell = rows[r].at(column).trimmed();
        if (cell.isEmpty())
            continue;
        any = true;
        integer = integer && readsAsInteger(cell, nullptr);
        real = real && readsAsFloat(cell, nullptr);
        date = date && readsAsDate(cell, nullptr);
        boolean = boolean && readsAsBoolean(cell, nullptr);
    }
    if (!any)
        return CsvType::String;
    if (integer)
        return CsvType::Integer;
    if (real)
        return CsvType::Float;
    if (date)
        return CsvType::Date;
    if (boolean)
        return CsvType::Boolean;
    return CsvType::String;
}

Variant cellValue(const QString& raw, CsvType type) {
    const QString cell = type == CsvType::String ? raw : raw.trimmed();
    if (cell.isEmpty())
        return Variant::null();
    switch (type) {
    case CsvType::Integer: {
        std::int32_t v = 0;
        readsAsInteger(cell, &v);
        return Variant::fromInteger(v);
    }
    case CsvType::Float: {
        double v = 0;
        readsAsFloat(cell, &v);
        return Variant::fromReal(v);
    }
    case CsvType::Date: {
        double v = 0;
        readsAsDate(cell, &v);
        return Variant::fromDate(v);
    }
    case CsvType::Boolean: {
        bool v = false;
        readsAsBoolean(cell, &v);
        return Variant::fromBoolean(v);
    }
    case CsvType::String:
        break;
    }
    return Variant::fromText(cell);
}

TFieldType fieldTypeOf(CsvType type) {
    switch (type) {
    case CsvType::Integer:
        return ftInteger;
    case CsvType::Float:
        return ftFloat;
    case CsvType::Date:
        return ftDate;
    case CsvType::Boolean:
        return ftBoolean;
    case CsvType::String:
        break;
    }
    return ftString;
}

} // namespace

void TMemoryDataSet::LoadFromCsvFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CannotOpenFile(fileName, file.errorString());
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    LoadFromCsvText(QString::fromUtf8(bytes));
}

void TMemoryDataSet::LoadFromCsvText(const QString& text) {
    const std::vector<QStringList> rows = parseCsv(text);
    if (rows.empty())
        throw EDatabaseError(QStringLiteral("%1: CSV text holds no field names").arg(Name()));
    Close();
    EmptyDataSet();
    ClearFields();
    const QStringList& header = rows.front();
    std::vector<CsvType> types;
    for (int column = 0; column < header.size(); ++column) {
        types.push_back(columnType(rows, column));
        AddField(header.at(column).trimmed(), fieldTypeOf(types.back()));
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        std::vector<Variant> values;
        values.reserve(types.size());
        for (int column = 0; column < int(types.size()); ++column)
            values.push_back(column < rows[r].size()
                                 ? cellValue(rows[r].at(column), types[size_t(column)])
                                 : Variant::null());
        m_records.push_back(std::move(values));
    }
    Open();
}

} // namespace kw
