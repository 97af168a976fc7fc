#pragma once

#include "SqlDataSet.h"

#include "platform/core/Strings.h"

namespace kw {

class TDataSource;

// A data set over an SQL statement. Parameters (":Name" in the text) are bound to the
// statement by name and never written into its text; a parameter without a value takes the
// value of the field of the same name of DataSource's data set (a detail query), and the
// query runs again whenever that data set moves.
class TQuery : public TSqlDataSet {
    Q_OBJECT
    Q_PROPERTY(kw::TDataSource* DataSource READ DataSource WRITE SetDataSource)

public:
    explicit TQuery(TComponent* AOwner = nullptr);
    ~TQuery() override;

    // The statement's lines; changing them closes the query and rebuilds Params.
    TStringList& SQL() { return m_sql; }
    const TStringList& SQL() const { return m_sql; }
    TParams& Params() { return m_params; }
    const TParams& Params() const { return m_params; }
    TParam* ParamByName(const QString& name) const { return m_params.ParamByName(name); }
    int ParamCount() const { return m_params.Count(); }

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* value);

    // Runs a statement that returns no rows (INSERT, UPDATE, CREATE ...); returns the
    // number of rows it changed when the database tells.
    int ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }

protected:
    QString StatementText() const override;
    std::vector<QVariant> StatementValues() const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void sqlChanged();

    TStringList m_sql;
    TParams m_params;
    ParsedSql m_parsed;
    TDataSource* m_dataSource = nullptr;
    int m_rowsAffected = -1;
};

} // namespace kw
