#include "SqlDataSet.h"

#include "DataSource.h"
#include "Database.h"

#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>
#include <QtEndian>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

namespace kw {

// ---------------------------------------------------------------------------------------
// Declared column types.

TFieldType fieldTypeFromDeclaration(const QString& declaredType, int* size) {
    if (size)
        *size = 0;
    QString base = declaredType.trimmed().toUpper();
    int length = 0;
    if (const qsizetype paren = base.indexOf(u'('); paren >= 0) {
        length = base.mid(paren + 1).section(u',', 0, 0).section(u')', 0, 0).trimmed().toInt();
        base = base.left(paren).trimmed();
    }
    base.replace(QLatin1String("UNSIGNED "), QString());
    if (base.isEmpty())
        return ftUnknown;
    struct Name {
        const char* name;
        TFieldType type;
    };
    // Exact names first, then the words a declaration contains.
    static const Name exact[] = {
        {"SMALLINT", ftSmallint}, {"INT2", ftSmallint},      {"TINYINT", ftSmallint},
        {"SHORTINT", ftSmallint}, {"WORD", ftWord},          {"AUTOINC", ftAutoInc},
        {"SERIAL", ftAutoInc},    {"BIGSERIAL", ftAutoInc},  {"SMALLSERIAL", ftAutoInc},
        {"BOOLEAN", ftBoolean},   {"BOOL", ftBoolean},       {"LOGICAL", ftBoolean},
        {"BIT", ftBoolean},       {"MONEY", ftCurrency},     {"CURRENCY", ftCurrency},
        {"NUMERIC", ftBCD},       {"DECIMAL", ftBCD},        {"BCD", ftBCD},
        {"NUMBER", ftBCD},        {"DATE", ftDate},          {"TIME", ftTime},
        {"TIMETZ", ftTime},       {"TIMESTAMP", ftDateTime}, {"TIMESTAMPTZ", ftDateTime},
        {"DATETIME", ftDateTime}, {"MEMO", ftMemo},          {"CLOB", ftMemo},
        {"LONGTEXT", ftMemo},     {"MEDIUMTEXT", ftMemo},    {"FMTMEMO", ftFmtMemo},
        {"GRAPHIC", ftGraphic},   {"IMAGE", ftGraphic},      {"PICTURE", ftGraphic},
        {"BLOB", ftBlob},         {"BYTEA", ftBlob},         {"LONGBLOB", ftBlob},
        {"BINARY", ftBytes},      {"BYTES", ftBytes},        {"VARBINARY", ftVarBytes},
        {"VARBYTES", ftVarBytes}, {"OLE", ftParadoxOle},     {"TYPEDBINARY", ftTypedBinary},
        {"REAL", ftFloat},        {"FLOAT", ftFloat},        {"FLOAT4", ftFloat},
        {"FLOAT8", ftFloat},      {"DOUBLE", ftFloat},       {"DOUBLE PRECISION", ftFloat},
        {"TEXT", ftString},       {"NAME", ftString},        {"BPCHAR", ftString},
    };
    for (const Name& entry : exact)
        if (base == QLatin1String(entry.name)) {
            if (entry.type == ftBytes || entry.type == ftVarBytes)
                if (size)
                    *size = length;
            return entry.type;
        }
    if (base.startsWith(QLatin1String("TIMESTAMP")))
        return ftDateTime;
    if (base.startsWith(QLatin1String("TIME")))
        return ftTime;
    if (base.contains(QLatin1String("INT")))
        return ftInteger;
    if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("STRING")) ||
        base.contains(QLatin1String("VARYING"))) {
        if (size)
            *size = length;
        return ftString;
    }
    if (base.contains(QLatin1String("FLOA")) || base.contains(QLatin1String("DOUB")) ||
        base.contains(QLatin1String("REAL")))
        return ftFloat;
    if (base.contains(QLatin1String("BLOB")))
        return ftBlob;
    if (base.contains(QLatin1String("TEXT")))
        return ftString;
    return ftUnknown;
}

namespace {

// The SQL drivers' own libraries are already loaded by the Qt plugins; the column
// declarations they do not pass on are read from them directly.
template <typename Function>
Function driverSymbol(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto symbol = reinterpret_cast<Function>(dlsym(handle, name));
    dlclose(handle);
    return symbol;
}

void* resultHandle(const QSqlQuery& query, const char* typeName) {
    const QSqlResult* result = query.result();
    if (!result)
        return nullptr;
    const QVariant handle = result->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<void* const*>(handle.constData());
}

QString sqliteDeclaredType(const QSqlQuery& query, int column) {
    using DeclType = const char* (*)(void*, int);
    static const DeclType declType =
        driverSymbol<DeclType>("libsqlite3.so.0", "sqlite3_column_decltype");
    void* statement = resultHandle(query, "sqlite3_stmt*");
    if (!declType || !statement)
        return {};
    return QString::fromUtf8(declType(statement, column));
}

// PostgreSQL: the type name of a table column (domains such as MEMO or GRAPHIC included),
// through a second statement on the connection; cached per table column.
QString postgresDeclaredType(const QSqlQuery& query, int column, const QSqlDatabase& db) {
    using TableOf = unsigned (*)(const void*, int);
    using ColumnOf = int (*)(const void*, int);
    static const TableOf tableOf = driverSymbol<TableOf>("libpq.so.5", "PQftable");
    static const ColumnOf columnOf = driverSymbol<ColumnOf>("libpq.so.5", "PQftablecol");
    void* result = resultHandle(query, "pg_result*");
    if (!result)
        result = resultHandle(query, "PGresult*");
    if (!tableOf || !columnOf || !result)
        return {};
    const unsigned table = tableOf(result, column);
    const int tableColumn = columnOf(result, column);
    if (table == 0 || tableColumn <= 0)
        return {};
    // Object identifiers are unique within one database only.
    static std::map<std::tuple<QString, unsigned, int>, QString> cache;
    const auto key = std::make_tuple(
        QStringLiteral("%1:%2/%3").arg(db.hostName()).arg(db.port()).arg(db.databaseName()), table,
        tableColumn);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    QSqlQuery lookup(db);
    lookup.prepare(QStringLiteral("SELECT t.typname, format_type(a.atttypid, a.atttypmod) "
                                  "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                                  "WHERE a.attrelid = ? AND a.attnum = ?"));
    lookup.addBindValue(qlonglong(table));
    lookup.addBindValue(tableColumn);
    QString declared;
    if (lookup.exec() && lookup.next()) {
        declared = lookup.value(0).toString();
        // Keep the length of character types: "character varying(30)".
        const QString formatted = lookup.value(1).toString();
        if (formatted.contains(u'('))
            declared += formatted.mid(formatted.indexOf(u'('));
    }
    cache[key] = declared;
    return declared;
}

// The type of a column without a declaration (an expression): from its first value.
TFieldType typeFromValue(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return ftInteger;
    case QMetaType::Short:
    case QMetaType::UShort:
        return ftSmallint;
    case QMetaType::Double:
    case QMetaType::Float:
        return ftFloat;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftString;
    }
}

constexpr qint64 JulianDayOf18991230 = 2415019;

// "2025-03-04", "2025-03-04 10:30:00", "2025-03-04T10:30:00.250", "10:30:00".
bool parseIsoDateTime(const QString& text, double& days) {
    const auto digits = [&](qsizetype from, qsizetype count, int& out) {
        if (from + count > text.size())
            return false;
        out = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    qsizetype pos = 0;
    days = 0;
    if (text.size() >= 10 && text.at(4) == u'-' && text.at(7) == u'-') {
        if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day))
            return false;
        const QDate date(year, month, day);
        if (!date.isValid())
            return false;
        days = double(date.toJulianDay() - JulianDayOf18991230);
        pos = 10;
        if (pos < text.size() && (text.at(pos) == u' ' || text.at(pos) == u'T'))
            ++pos;
        else
            return pos == text.size();
    }
    if (pos + 5 <= text.size() && text.at(pos + 2) == u':') {
        if (!digits(pos, 2, hour) || !digits(pos + 3, 2, minute))
            return false;
        pos += 5;
        if (pos + 3 <= text.size() && text.at(pos) == u':') {
            if (!digits(pos + 1, 2, second))
                return false;
            pos += 3;
            if (pos < text.size() && text.at(pos) == u'.') {
                int fraction = 0;
                qsizetype n = 0;
                while (pos + 1 + n < text.size() && text.at(pos + 1 + n).isDigit() && n < 3) {
                    fraction = fraction * 10 + text.at(pos + 1 + n).digitValue();
                    ++n;
                }
                while (n++ < 3)
                    fraction *= 10;
                ms = fraction;
            }
        }
        const double time =
            (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / 86400000.0;
        days = days < 0 ? days - time : days + time;
        return hour < 24 && minute < 60 && second < 60;
    }
    return pos == 0 ? false : true;
}

double daysOf(const QDate& date) {
    return double(date.toJulianDay() - JulianDayOf18991230);
}

double fractionOf(const QTime& time) {
    return time.msecsSinceStartOfDay() / 86400000.0;
}

Variant integerValue(qint64 value, Variant::Width width) {
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max())
        return Variant::fromInteger(std::int32_t(value), width);
    return Variant::fromReal(double(value));
}

Variant toVariant(const QVariant& value, TFieldType type) {
    if (value.isNull())
        return Variant::null();
    switch (type) {
    case ftSmallint:
        return integerValue(value.toLongLong(), Variant::Width::Small);
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        if (value.metaType().id() == QMetaType::Double)
            return Variant::fromReal(value.toDouble());
        return integerValue(value.toLongLong(), Variant::Width::Int32);
    case ftBoolean:
        if (value.metaType().id() == QMetaType::QString) {
            const QString text = value.toString().trimmed().toLower();
            return Variant::fromBoolean(text == QLatin1String("t") ||
                                        text == QLatin1String("true") ||
                                        text == QLatin1String("y") || text == QLatin1String("1"));
        }
        return Variant::fromBoolean(value.toLongLong() != 0);
    case ftFloat:
    case ftBCD:
        return Variant::fromReal(value.toDouble());
    case ftCurrency:
        return Variant::fromCurrency(Currency::fromDouble(value.toDouble()));
    case ftDate:
    case ftTime:
    case ftDateTime: {
        double days = 0;
        switch (value.metaType().id()) {
        case QMetaType::QDate:
            return Variant::fromDate(daysOf(value.toDate()));
        case QMetaType::QTime:
            return Variant::fromDate(fractionOf(value.toTime()));
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            return Variant::fromDate(daysOf(dt.date()) + fractionOf(dt.time()));
        }
        case QMetaType::QString:
            if (parseIsoDateTime(value.toString(), days))
                return Variant::fromDate(days);
            return Variant::fromText(value.toString());
        default:
            return Variant::fromDate(value.toDouble());
        }
    }
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        // Binary contents read as text hold one character per byte.
        return Variant::fromText(QString::fromLatin1(value.toByteArray()));
    default:
        switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            return integerValue(value.toLongLong(), Variant::Width::Int32);
        case QMetaType::Double:
            return Variant::fromReal(value.toDouble());
        case QMetaType::Bool:
            return Variant::fromBoolean(value.toBool());
        default:
            return Variant::fromText(value.toString());
        }
    }
}

QString sqlErrorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    // SQLite answers "not an error" where the driver itself refused the statement (more
    // than one statement, for one): the driver's text says why.
    if (text.isEmpty() || text.compare(QLatin1String("not an error"), Qt::CaseInsensitive) == 0)
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------

class TSqlDataSet::MasterLink : public TDataLink {
public:
    explicit MasterLink(TSqlDataSet* detail) : m_detail(detail) {}

protected:
    void ActiveChanged() override { m_detail->MasterChanged(); }
    void DataSetChanged() override { m_detail->MasterChanged(); }
    void DataSetScrolled() override { m_detail->MasterChanged(); }

private:
    TSqlDataSet* m_detail;
};

TSqlDataSet::TSqlDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TSqlDataSet::~TSqlDataSet() {
    m_masterLink.reset();
    m_query = QSqlQuery();
}

void TSqlDataSet::SetDatabaseName(const QString& value) {
    CheckInactive();
    m_databaseName = value;
}

void TSqlDataSet::SetFilter(const QString& value) {
    if (value == m_filter)
        return;
    m_filter = value;
    if (Active() && m_filtered)
        Refresh();
}

void TSqlDataSet::SetFiltered(bool value) {
    if (value == m_filtered)
        return;
    m_filtered = value;
    if (Active() && !m_filter.trimmed().isEmpty())
        Refresh();
}

QString TSqlDataSet::ActiveFilter() const {
    const QString condition = m_filter.trimmed();
    if (!m_filtered || condition.isEmpty())
        return {};
    checkFilterCondition(condition);
    return condition;
}

QString TSqlDataSet::FilteredStatementText() const {
    const QString statement = StatementText();
    const QString condition = ActiveFilter();
    if (condition.isEmpty())
        return statement;
    return QStringLiteral("SELECT * FROM (\n%1\n) AS kw_filtered WHERE (%2)")
        .arg(statement, condition);
}

void checkFilterCondition(const QString& condition) {
    auto refuse = [&](const QString& why) {
        throw EDatabaseError(
            QStringLiteral("Invalid filter condition (%1): %2").arg(why, condition));
    };
    int depth = 0;
    QChar quote; // the quote of the quoted text being read
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const QChar c = condition[i];
        if (c == u'\\')
            refuse(QStringLiteral("backslash"));
        if (!quote.isNull()) {
            // A doubled quote stays inside; the next check sees the second one again.
            if (c == quote)
                quote = QChar();
            continue;
        }
        const QChar next = i + 1 < condition.size() ? condition[i + 1] : QChar();
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            refuse(QStringLiteral("\")\" without \"(\""));
        else if (c == u';' || c == u'[' || c == u']' || c == u'`' || c == u'$')
            refuse(QStringLiteral("\"%1\"").arg(c));
        else if ((c == u'-' && next == u'-') || (c == u'/' && next == u'*'))
            refuse(QStringLiteral("comment"));
    }
    if (!quote.isNull())
        refuse(QStringLiteral("unclosed quote"));
    if (depth != 0)
        refuse(QStringLiteral("\"(\" without \")\""));
}

void TSqlDataSet::SetCacheSize(int rows) {
    m_initialCapacity = size_t(std::max(1, rows));
    m_capacity = m_initialCapacity;
}

QSqlDatabase TSqlDataSet::Connection() const {
    return Session().Connection(m_databaseName);
}

void TSqlDataSet::SetMasterLink(TDataSource* source) {
    if (!source) {
        m_masterLink.reset();
        return;
    }
    if (!m_masterLink)
        m_masterLink = std::make_unique<MasterLink>(this);
    m_masterLink->SetDataSource(source);
}

TDataSource* TSqlDataSet::MasterLinkSource() const {
    return m_masterLink ? m_masterLink->DataSource() : nullptr;
}

void TSqlDataSet::MasterChanged() {
    if (Active())
        Refresh();
}

QVariant TSqlDataSet::toSqlValue(const Variant& value) {
    switch (value.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        return QVariant();
    case Variant::Kind::Integer:
        return QVariant(value.integerValue());
    case Variant::Kind::Real:
        return QVariant(value.realValue());
    case Variant::Kind::Currency:
        return QVariant(value.currencyValue().toDouble());
    case Variant::Kind::Boolean:
        return QVariant(value.booleanValue());
    case Variant::Kind::Date: {
        // Written the way dates are stored: ISO text, with the time when there is one.
        const double days = value.realValue();
        const double whole = std::floor(days);
        const QDate date = QDate::fromJulianDay(qint64(whole) + JulianDayOf18991230);
        const int ms = int(std::llround((days - whole) * 86400000.0));
        if (ms == 0)
            return QVariant(date.toString(Qt::ISODate));
        return QVariant(date.toString(Qt::ISODate) + u' ' +
                        QTime::fromMSecsSinceStartOfDay(ms).toString(QStringLiteral("HH:mm:ss")));
    }
    case Variant::Kind::Text:
        return QVariant(value.textValue());
    }
    return QVariant();
}

void TSqlDataSet::raiseSqlError(const QSqlQuery& query) const {
    throw EDatabaseError(sqlErrorText(query.lastError()));
}

void TSqlDataSet::execute() {
    QSqlDatabase db = Connection();
    m_scrollable = db.driverName() == QLatin1String("QPSQL");
    m_query = QSqlQuery(db);
    m_query.setForwardOnly(!m_scrollable);
    if (!m_query.prepare(FilteredStatementText()))
        raiseSqlError(m_query);
    for (const QVariant& value : StatementValues())
        m_query.addBindValue(value);
    if (!m_query.exec())
        raiseSqlError(m_query);
    if (!m_query.isSelect())
        throw EDatabaseError(QStringLiteral("The statement returned no result set"));
    m_window.clear();
    m_windowStart = 0;
    m_fetched = 0;
    m_current = -1;
    m_exhausted = false;
    if (m_scrollable)
        m_total = m_query.size();
}

bool TSqlDataSet::fetchNext() {
    if (m_exhausted)
        return false;
    if (!m_query.next()) {
        if (m_query.lastError().isValid())
            raiseSqlError(m_query);
        m_exhausted = true;
        m_total = m_fetched;
        return false;
    }
    std::vector<QVariant> row;
    const size_t limit = m_scrollable ? 1 : m_capacity;
    if (m_window.size() >= limit) {
        row = std::move(m_window.front());
        m_window.pop_front();
        ++m_windowStart;
    } else {
        row = std::move(m_spare);
    }
    const int columns = int(m_columnTypes.size());
    row.resize(size_t(columns));
    for (int i = 0; i < columns; ++i)
        row[size_t(i)] = m_query.value(i);
    m_window.push_back(std::move(row));
    ++m_fetched;
    return true;
}

bool TSqlDataSet::moveTo(qint64 target) {
    if (target < 0)
        return false;
    const qint64 windowEnd = m_windowStart + qint64(m_window.size());
    if (target >= m_windowStart && target < windowEnd) {
        m_current = target;
        return true;
    }
    if (m_scrollable) {
        if (!m_query.seek(int(target)))
            return false;
        m_window.clear();
        std::vector<QVariant> row(m_columnTypes.size());
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = m_query.value(int(i));
        m_window.push_back(std::move(row));
        m_windowStart = target;
        m_fetched = target + 1;
        m_exhausted = false;
        m_current = target;
        return true;
    }
    if (target < m_windowStart) {
        // Backwards past the window: run the statement again. Each time this happens the
        // window grows, so that reading a large result backwards does not start over at
        // every row.
        if (target > 0)
            m_capacity = std::min<size_t>(m_capacity * 2, 65536);
        execute();
        const qint64 skipTo = std::max<qint64>(0, target - qint64(m_capacity) + 1);
        while (m_fetched < skipTo) {
            if (!m_query.next()) {
                m_exhausted = true;
                m_total = m_fetched;
                return false;
            }
            ++m_fetched;
        }
        m_windowStart = m_fetched;
    }
    while (m_fetched <= target)
        if (!fetchNext())
            return false;
    m_current = target;
    return true;
}

void TSqlDataSet::defineFields() {
    const QSqlRecord record = m_query.record();
    QSqlDatabase db = m_query.driver() ? Connection() : QSqlDatabase();
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    struct Definition {
        QString name;
        TFieldType type;
        int size;
    };
    std::vector<Definition> definitions;
    m_columnTypes.clear();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField column = record.field(i);
        const QString declared =
            sqlite ? sqliteDeclaredType(m_query, i) : postgresDeclaredType(m_query, i, db);
        int size = 0;
        TFieldType type = fieldTypeFromDeclaration(declared, &size);
        if (type == ftUnknown && !sqlite) {
            // PostgreSQL expressions: the type of the value.
            switch (column.typeID()) {
            case 21:
                type = ftSmallint;
                break;
            case 20:
            case 23:
            case 26:
                type = ftInteger;
                break;
            case 16:
                type = ftBoolean;
                break;
            case 700:
            case 701:
                type = ftFloat;
                break;
            case 790:
                type = ftCurrency;
                break;
            case 1700:
                type = ftBCD;
                break;
            case 1082:
                type = ftDate;
                break;
            case 1083:
            case 1266:
                type = ftTime;
                break;
            case 1114:
            case 1184:
                type = ftDateTime;
                break;
            case 17:
                type = ftBlob;
                break;
            default:
                type = ftString;
                break;
            }
        }
        if (type == ftUnknown) {
            // SQLite expressions: the type of the first value (the first row is read
            // before the fields are defined).
            type = m_window.empty() ? ftString : typeFromValue(m_window.front()[size_t(i)]);
        }
        if (type == ftString && size == 0 && column.length() > 0 && !sqlite)
            size = column.length();
        // Result columns of the same name ("SELECT A.*, B.*") get a number after the name.
        QString name = column.name();
        const QString base = name;
        for (int n = 1; std::any_of(definitions.begin(), definitions.end(),
                                    [&](const Definition& d) {
                                        return d.name.compare(name, Qt::CaseInsensitive) == 0;
                                    });
             ++n)
            name = base + u'_' + QString::number(n);
        definitions.push_back({name, type, size});
        m_columnTypes.push_back(type);
    }
    // Reopening with the same columns keeps the field objects, so that references to them
    // (reports, master-detail links) stay valid.
    bool same = FieldCount() == int(definitions.size());
    for (int i = 0; same && i < FieldCount(); ++i)
        same = Field(i)->FieldName() == definitions[size_t(i)].name &&
               Field(i)->DataType() == definitions[size_t(i)].type;
    if (same)
        return;
    ClearFields();
    for (const Definition& d : definitions)
        AddField(d.name, d.type, fkData)->SetSize(d.size);
}

void TSqlDataSet::InternalOpen() {
    m_capacity = m_initialCapacity;
    m_total = -1;
    execute();
    m_columnTypes.assign(size_t(m_query.record().count()), ftUnknown);
    fetchNext();
    defineFields();
}

void TSqlDataSet::InternalClose() {
    m_query = QSqlQuery();
    m_window.clear();
    m_windowStart = 0;
    m_fetched = 0;
    m_current = -1;
    m_total = -1;
    m_exhausted = false;
}

void TSqlDataSet::Refresh() {
    CheckActive();
    m_capacity = m_initialCapacity;
    m_total = -1;
    execute();
    const bool any = fetchNext();
    m_current = any ? 0 : -1;
    SetCursorFlags(true, !any);
    DataEvent(deDataSetChanged);
    DoAfterScroll();
}

bool TSqlDataSet::InternalFirst() {
    if (m_windowStart == 0 && !m_window.empty()) {
        m_current = 0;
        return true;
    }
    execute();
    if (fetchNext()) {
        m_current = 0;
        return true;
    }
    m_current = -1;
    return false;
}

bool TSqlDataSet::InternalNext() {
    if (m_current + 1 < m_windowStart + qint64(m_window.size())) {
        ++m_current;
        return true;
    }
    if (m_scrollable && m_current + 1 != m_fetched)
        return moveTo(m_current + 1);
    if (!fetchNext())
        return false;
    m_current = m_fetched - 1;
    return true;
}

bool TSqlDataSet::InternalPrior() {
    if (m_current <= 0)
        return false;
    return moveTo(m_current - 1);
}

bool TSqlDataSet::InternalLast() {
    if (m_total < 0 || m_scrollable) {
        if (m_scrollable) {
            if (m_total <= 0)
                return m_current = -1, false;
            return moveTo(m_total - 1);
        }
        while (fetchNext()) {
        }
    }
    if (m_total <= 0) {
        m_current = -1;
        return false;
    }
    return moveTo(m_total - 1);
}

int TSqlDataSet::RecordCount() const {
    if (!Active())
        return 0;
    if (m_total >= 0)
        return int(m_total);
    // Counted by the database, with the same values bound.
    QSqlQuery count(Connection());
    if (count.prepare(QStringLiteral("SELECT COUNT(*) FROM (%1) kw_count").arg(StatementText()))) {
        for (const QVariant& value : StatementValues())
            count.addBindValue(value);
        if (count.exec() && count.next()) {
            m_total = count.value(0).toLongLong();
            return int(m_total);
        }
    }
    // Statements that cannot be nested are counted by reading them through.
    QSqlQuery scan(Connection());
    scan.setForwardOnly(true);
    if (!scan.prepare(StatementText()))
        raiseSqlError(scan);
    for (const QVariant& value : StatementValues())
        scan.addBindValue(value);
    if (!scan.exec())
        raiseSqlError(scan);
    qint64 rows = 0;
    while (scan.next())
        ++rows;
    m_total = rows;
    return int(m_total);
}

void TSqlDataSet::GotoBookmark(const TBookmark& Bookmark) {
    CheckActive();
    if (Bookmark.size() != 8)
        throw EDatabaseError(QStringLiteral("Record not found"));
    qint64 recNo = 0;
    memcpy(&recNo, Bookmark.constData(), 8);
    recNo = qFromLittleEndian(recNo);
    if (recNo < 1 || !moveTo(recNo - 1))
        throw EDatabaseError(QStringLiteral("Record not found"));
    SetCursorFlags(false, false);
    DoAfterScroll();
}

const QVariant& TSqlDataSet::cell(const TField& field) const {
    static const QVariant none;
    const qint64 offset = m_current - m_windowStart;
    if (m_current < 0 || offset < 0 || offset >= qint64(m_window.size()))
        return none;
    const std::vector<QVariant>& row = m_window[size_t(offset)];
    const int index = field.Index();
    if (index < 0 || index >= int(row.size()))
        return none;
    return row[size_t(index)];
}

Variant TSqlDataSet::GetFieldValue(const TField& field) const {
    return toVariant(cell(field), field.DataType());
}

QByteArray TSqlDataSet::GetFieldBytes(const TField& field) const {
    const QVariant& value = cell(field);
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    return value.toString().toUtf8();
}

void TSqlDataSet::SetFieldValue(const TField&, const Variant&) {
    throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

// ---------------------------------------------------------------------------------------

void TParam::SetValue(const Variant& value) {
    m_value = value;
    m_bound = true;
}

void TParam::Clear() {
    m_value = Variant::null();
    m_bound = false;
}

void TParam::SetAsString(const QString& value) {
    m_dataType = ftString;
    SetValue(Variant::fromText(value));
}

void TParam::SetAsInteger(std::int32_t value) {
    m_dataType = ftInteger;
    SetValue(Variant::fromInteger(value));
}

void TParam::SetAsFloat(double value) {
    m_dataType = ftFloat;
    SetValue(Variant::fromReal(value));
}

void TParam::SetAsCurrency(double value) {
    m_dataType = ftCurrency;
    SetValue(Variant::fromCurrency(Currency::fromDouble(value)));
}

void TParam::SetAsBoolean(bool value) {
    m_dataType = ftBoolean;
    SetValue(Variant::fromBoolean(value));
}

void TParam::SetAsDate(double days) {
    m_dataType = ftDate;
    SetValue(Variant::fromDate(std::floor(days)));
}

void TParam::SetAsDateTime(double days) {
    m_dataType = ftDateTime;
    SetValue(Variant::fromDate(days));
}

TParam* TParams::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

TParam* TParams::FindParam(const QString& name) const {
    for (const auto& param : m_items)
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

TParam* TParams::ParamByName(const QString& name) const {
    TParam* param = FindParam(name);
    if (!param)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return param;
}

TParam* TParams::Add(const QString& name) {
    m_items.push_back(std::make_unique<TParam>(name));
    return m_items.back().get();
}

ParsedSql parseSqlParameters(const QString& sql) {
    ParsedSql parsed;
    parsed.text.reserve(sql.size());
    const qsizetype n = sql.size();
    // Semicolons and comments after the statement are left out, so that one statement
    // ended by ";" or followed by a comment runs; a second statement is kept (and refused
    // by the database).
    qsizetype statementEnd = 0;
    bool afterSemicolon = false;
    bool secondStatement = false;
    auto statementGoesOn = [&] {
        secondStatement = secondStatement || afterSemicolon;
        statementEnd = parsed.text.size();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // A quoted literal or identifier is copied as it is.
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    if (close != u']' && j + 1 < n && sql.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            parsed.text += sql.mid(i, std::min(j, n - 1) - i + 1);
            statementGoesOn();
            i = j;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n - 1;
            parsed.text += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n - 1 : j + 1;
            parsed.text += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            parsed.text += QLatin1String("::");
            statementGoesOn();
            ++i;
        } else if (c == u':' && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_')) {
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_'))
                ++j;
            parsed.parameterNames << sql.mid(i + 1, j - i - 1);
            parsed.text += u'?';
            statementGoesOn();
            i = j - 1;
        } else {
            parsed.text += c;
            if (c == u';')
                afterSemicolon = true;
            else if (!c.isSpace())
                statementGoesOn();
        }
    }
    if (!secondStatement)
        parsed.text.truncate(statementEnd);
    return parsed;
}

} // namespace kw
