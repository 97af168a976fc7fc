#pragma once

#include "DataSet.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <deque>
#include <memory>
#include <vector>

namespace kw {

class TDataSource;
class TDataLink;

// The field type of a column from the type its table declares ("INTEGER", "VARCHAR(30)",
// "NUMERIC(7,1)", "MEMO", "bytea", ...): whole numbers, reals, currency and decimals,
// dates, times and time stamps, Booleans, text, memos, pictures and other binary data.
// Size receives the declared length of strings (0 otherwise). An empty or unknown
// declaration gives ftUnknown.
TFieldType fieldTypeFromDeclaration(const QString& declaredType, int* size = nullptr);

// A data set over the result of an SQL statement on a database of the session (a
// TDatabase, an alias or an SQLite file). The rows are read as the cursor moves forward;
// only a window of the latest rows is kept for Prior. A move to a row before the window
// (Prior past it, First after a long scan, a bookmark) runs the statement again and reads
// forward to that row; PostgreSQL results are kept by the client library and positioned
// directly. The data set is read-only.
class TSqlDataSet : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    Q_CLASSINFO("default:Filtered", "false")

public:
    explicit TSqlDataSet(TComponent* AOwner = nullptr);
    ~TSqlDataSet() override;

    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& value);

    int RecordCount() const override;
    int RecNo() const override { return int(m_current + 1); }
    void GotoBookmark(const TBookmark& Bookmark) override;

    // A condition on the columns of the rows in the database's SQL ("Qty > 5 AND City =
    // 'Oslo'"); while Filtered, the data set holds only the rows that meet it. The condition
    // must stay one expression: a ";", a comment, brackets, back quotes, "$", a backslash or
    // a parenthesis without its partner outside quoted text make opening fail
    // (EDatabaseError). Changing either while open runs the statement again.
    QString Filter() const { return m_filter; }
    void SetFilter(const QString& value);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool value);

    // Rows kept behind the current one for Prior (at least 1; 1024 by default).
    int CacheSize() const { return int(m_capacity); }
    void SetCacheSize(int rows);

    // Runs the statement again, keeping the fields, and moves to the first row.
    void Refresh();

    // The connection the data set reads through (opened on demand).
    QSqlDatabase Connection() const;

protected:
    // The statement to run, with "?" placeholders, and the values for them in order.
    virtual QString StatementText() const = 0;
    virtual std::vector<QVariant> StatementValues() const { return {}; }
    // The statement that runs: by default StatementText() wrapped in a select of the rows
    // that meet the filter while it applies. Data sets that put the filter into their own
    // statement return StatementText().
    virtual QString FilteredStatementText() const;
    // The filter condition, checked, while Filtered and not empty; empty otherwise.
    QString ActiveFilter() const;

    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFirst() override;
    bool InternalLast() override;
    bool InternalNext() override;
    bool InternalPrior() override;
    Variant GetFieldValue(const TField& field) const override;
    void SetFieldValue(const TField& field, const Variant& value) override;
    QByteArray GetFieldBytes(const TField& field) const override;

    // Detail data sets follow the current record of a master data source: the link calls
    // MasterChanged when the master opens, closes or moves.
    void SetMasterLink(TDataSource* source);
    TDataSource* MasterLinkSource() const;
    virtual void MasterChanged();

    // Binds a value of ours to a statement placeholder.
    static QVariant toSqlValue(const Variant& value);
    [[noreturn]] void raiseSqlError(const QSqlQuery& query) const;

private:
    class MasterLink;
    void execute();
    bool fetchNext();
    bool moveTo(qint64 target);
    void defineFields();
    const QVariant& cell(const TField& field) const;

    QString m_databaseName;
    QString m_filter;
    bool m_filtered = false;
    mutable QSqlQuery m_query;
    std::vector<int> m_columnTypes; // TFieldType of every result column
    std::deque<std::vector<QVariant>> m_window;
    std::vector<QVariant> m_spare; // a row's storage, reused
    qint64 m_windowStart = 0;      // position of the window's first row
    qint64 m_fetched = 0;          // rows read since the statement ran
    qint64 m_current = -1;         // position of the current row
    mutable qint64 m_total = -1;   // row count once known
    bool m_exhausted = false;
    bool m_scrollable = false;
    size_t m_capacity = 1024;
    size_t m_initialCapacity = 1024;
    std::unique_ptr<MasterLink> m_masterLink;
};

// A parameter of a query: a name and a value, bound to the statement and never written
// into its text.
class TParam {
public:
    explicit TParam(QString name) : m_name(std::move(name)) {}
    const QString& Name() const { return m_name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType value) { m_dataType = value; }
    const Variant& Value() const { return m_value; }
    void SetValue(const Variant& value);
    bool IsNull() const { return m_value.isNull() || m_value.isEmpty(); }
    // Whether a value was given; queries take the values of unbound parameters from the
    // fields of the same name of their DataSource.
    bool Bound() const { return m_bound; }
    void Clear();

    void SetAsString(const QString& value);
    void SetAsInteger(std::int32_t value);
    void SetAsFloat(double value);
    void SetAsCurrency(double value);
    void SetAsBoolean(bool value);
    void SetAsDate(double days);
    void SetAsDateTime(double days);
    QString AsString() const { return IsNull() ? QString() : m_value.toText(); }

private:
    QString m_name;
    TFieldType m_dataType = ftUnknown;
    Variant m_value = Variant::null();
    bool m_bound = false;
};

// The parameters of a query, one per distinct name, in order of first appearance.
class TParams {
public:
    int Count() const { return int(m_items.size()); }
    TParam* Items(int index) const;
    TParam* FindParam(const QString& name) const;
    // Raises EDatabaseError "Parameter '%s' not found".
    TParam* ParamByName(const QString& name) const;
    void Clear() { m_items.clear(); }
    TParam* Add(const QString& name);

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};

// Splits SQL text at its parameters (":Name" outside quotes and comments; "::" is left as
// it is): the text with "?" in their places, and the names in order of appearance.
struct ParsedSql {
    QString text;
    QStringList parameterNames;
};
ParsedSql parseSqlParameters(const QString& sql);

// Raises EDatabaseError unless condition is one SQL expression that cannot end the
// statement around it: no ";", comment, bracket, back quote, "$" or backslash outside
// quoted text (a backslash nowhere), quotes closed, parentheses paired.
void checkFilterCondition(const QString& condition);

} // namespace kw
