#pragma once

#include "SqlDataSet.h"

namespace kw {

class TDataSource;

// A data set over one table of a database. IndexFieldNames (or the columns of the index
// IndexName) give the order. With MasterSource and MasterFields the table shows only the
// rows whose IndexFieldNames columns equal the MasterFields of the master's current
// record, and follows the master as it moves. Table and column names are checked against
// the database and quoted; values are bound, never written into the statement.
class TTable : public TSqlDataSet {
    Q_OBJECT
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)
    Q_PROPERTY(QString IndexName READ IndexName WRITE SetIndexName)
    Q_PROPERTY(QString MasterFields READ MasterFields WRITE SetMasterFields)
    Q_PROPERTY(kw::TDataSource* MasterSource READ MasterSource WRITE SetMasterSource)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)

public:
    explicit TTable(TComponent* AOwner = nullptr);
    ~TTable() override;

    QString TableName() const { return m_tableName; }
    void SetTableName(const QString& value);
    // Column names separated by ";".
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& value);
    QString IndexName() const { return m_indexName; }
    void SetIndexName(const QString& value);
    QString MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString& value);
    TDataSource* MasterSource() const { return m_masterSource; }
    void SetMasterSource(TDataSource* value);

    // The names of the table's indexes.
    QStringList GetIndexNames();

protected:
    // The filter, while it applies, is part of the statement's condition.
    QString StatementText() const override;
    QString FilteredStatementText() const override { return StatementText(); }
    std::vector<QVariant> StatementValues() const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MasterChanged() override;
    void InternalOpen() override;

private:
    QStringList orderColumns() const;
    QStringList linkColumns() const;
    QString checkedTable() const;
    QString checkedColumn(const QString& name) const;

    QString m_tableName;
    QString m_indexFieldNames;
    QString m_indexName;
    QString m_masterFields;
    TDataSource* m_masterSource = nullptr;
    // The statement and the master values of the last run.
    mutable QString m_statement;
    mutable QString m_statementFilter;
    std::vector<QVariant> m_lastMasterValues;
};

} // namespace kw
