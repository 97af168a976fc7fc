#include "Table.h"

#include "DataSource.h"
#include "Database.h"

#include "platform/core/Exceptions.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kw {

namespace {

QStringList splitNames(const QString& names) {
    QStringList list;
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            list << name.trimmed();
    return list;
}

} // namespace

TTable::TTable(TComponent* AOwner) : TSqlDataSet(AOwner) {}

TTable::~TTable() {
    SetMasterLink(nullptr);
}

void TTable::SetTableName(const QString& value) {
    CheckInactive();
    m_tableName = value;
}

void TTable::SetIndexFieldNames(const QString& value) {
    m_indexFieldNames = value;
    if (!value.isEmpty())
        m_indexName.clear();
    m_statement.clear();
    if (Active())
        Refresh();
}

void TTable::SetIndexName(const QString& value) {
    m_indexName = value;
    if (!value.isEmpty())
        m_indexFieldNames.clear();
    m_statement.clear();
    if (Active())
        Refresh();
}

void TTable::SetMasterFields(const QString& value) {
    m_masterFields = value;
    m_statement.clear();
    if (Active())
        Refresh();
}

void TTable::SetMasterSource(TDataSource* value) {
    if (value == m_masterSource)
        return;
    if (value && value->DataSet() == this)
        throw EDatabaseError(QStringLiteral("Circular datalinks are not allowed"));
    if (m_masterSource)
        m_masterSource->RemoveFreeNotification(this);
    m_masterSource = value;
    if (m_masterSource)
        m_masterSource->FreeNotification(this);
    SetMasterLink(m_masterSource);
    m_statement.clear();
    if (Active())
        Refresh();
}

void TTable::Notification(TComponent* AComponent, TOperation Operation) {
    TSqlDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_masterSource) {
        m_masterSource = nullptr;
        SetMasterLink(nullptr);
    }
}

QString TTable::checkedTable() const {
    if (m_tableName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: Missing TableName property").arg(Name()));
    // The database's own spelling, so that quoting keeps its case rules.
    const QSqlDatabase db = Connection();
    for (const QString& table : db.tables(QSql::Tables))
        if (table.compare(m_tableName.trimmed(), Qt::CaseInsensitive) == 0)
            return table;
    for (const QString& view : db.tables(QSql::Views))
        if (view.compare(m_tableName.trimmed(), Qt::CaseInsensitive) == 0)
            return view;
    throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(m_tableName));
}

QString TTable::checkedColumn(const QString& name) const {
    const QSqlRecord record = Connection().record(checkedTable());
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return record.fieldName(i);
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TTable::orderColumns() const {
    QStringList columns = splitNames(m_indexFieldNames);
    if (columns.isEmpty() && !m_indexName.isEmpty()) {
        QSqlDatabase db = Connection();
        QSqlQuery query(db);
        bool found = false;
        if (db.driverName() == QLatin1String("QSQLITE")) {
            found = query.exec(
                QStringLiteral("PRAGMA index_info(%1)").arg(quoteIdentifier(m_indexName)));
            while (found && query.next())
                columns << query.value(2).toString();
        } else {
            query.prepare(QStringLiteral(
                "SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                "WHERE lower(c.relname) = lower(?) ORDER BY array_position(i.indkey, a.attnum)"));
            query.addBindValue(m_indexName);
            found = query.exec();
            while (found && query.next())
                columns << query.value(0).toString();
        }
        if (columns.isEmpty())
            throw EDatabaseError(QStringLiteral("Index not found: %1").arg(m_indexName));
    }
    return columns;
}

QStringList TTable::linkColumns() const {
    if (!m_masterSource || m_masterFields.trimmed().isEmpty())
        return {};
    const QStringList masterFields = splitNames(m_masterFields);
    QStringList detail = orderColumns();
    if (detail.size() < masterFields.size())
        throw EDatabaseError(
            QStringLiteral("%1: IndexFieldNames must name a column for every master field")
                .arg(Name()));
    return detail.mid(0, masterFields.size());
}

void TTable::InternalOpen() {
    m_statement.clear();
    TSqlDataSet::InternalOpen();
    m_lastMasterValues = StatementValues();
}

QString TTable::StatementText() const {
    const QString filter = ActiveFilter();
    if (!m_statement.isEmpty() && filter == m_statementFilter)
        return m_statement;
    QString sql = QStringLiteral("SELECT * FROM ") + quoteIdentifier(checkedTable());
    QStringList conditions;
    for (const QString& column : linkColumns())
        conditions << quoteIdentifier(checkedColumn(column)) + QStringLiteral(" = ?");
    if (!filter.isEmpty())
        conditions << QLatin1Char('(') + filter + QLatin1Char(')');
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QLatin1String(" AND "));
    const QStringList order = orderColumns();
    if (!order.isEmpty()) {
        QStringList quoted;
        for (const QString& column : order)
            quoted << quoteIdentifier(checkedColumn(column));
        sql += QStringLiteral(" ORDER BY ") + quoted.join(QLatin1String(", "));
    }
    m_statement = sql;
    m_statementFilter = filter;
    return sql;
}

std::vector<QVariant> TTable::StatementValues() const {
    std::vector<QVariant> values;
    if (linkColumns().isEmpty())
        return values;
    TDataSet* master = m_masterSource->DataSet();
    for (const QString& name : splitNames(m_masterFields)) {
        // Without a master record no detail row matches: NULL equals nothing.
        if (!master || !master->Active() || master->RecNo() <= 0)
            values.emplace_back();
        else
            values.push_back(toSqlValue(master->FieldByName(name)->Value()));
    }
    return values;
}

void TTable::MasterChanged() {
    if (!Active())
        return;
    // Moving the master within rows of the same key needs no new statement.
    const std::vector<QVariant> values = StatementValues();
    if (values == m_lastMasterValues)
        return;
    m_lastMasterValues = values;
    m_statement.clear();
    Refresh();
}

QStringList TTable::GetIndexNames() {
    return Session().GetIndexNames(DatabaseName(), checkedTable());
}

} // namespace kw
