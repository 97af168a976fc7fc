#include "Query.h"

#include "DataSource.h"

#include "platform/core/Exceptions.h"

#include <QSqlError>

namespace kw {

TQuery::TQuery(TComponent* AOwner) : TSqlDataSet(AOwner) {
    m_sql.OnChange = [this](TStringList*) { sqlChanged(); };
}

TQuery::~TQuery() {
    m_sql.OnChange = nullptr;
    SetMasterLink(nullptr);
}

void TQuery::sqlChanged() {
    Close();
    m_parsed = parseSqlParameters(m_sql.Text());
    // Values already given survive for parameters that keep their name.
    TParams previous;
    for (int i = 0; i < m_params.Count(); ++i) {
        TParam* old = m_params.Items(i);
        TParam* copy = previous.Add(old->Name());
        if (old->Bound())
            copy->SetValue(old->Value());
        copy->SetDataType(old->DataType());
    }
    m_params.Clear();
    for (const QString& name : m_parsed.parameterNames) {
        if (m_params.FindParam(name))
            continue;
        TParam* param = m_params.Add(name);
        if (TParam* old = previous.FindParam(name)) {
            if (old->Bound())
                param->SetValue(old->Value());
            param->SetDataType(old->DataType());
        }
    }
}

void TQuery::SetDataSource(TDataSource* value) {
    if (value == m_dataSource)
        return;
    if (value && value->DataSet() == this)
        throw EDatabaseError(QStringLiteral("Circular datalinks are not allowed"));
    if (m_dataSource)
        m_dataSource->RemoveFreeNotification(this);
    m_dataSource = value;
    if (m_dataSource)
        m_dataSource->FreeNotification(this);
    SetMasterLink(m_dataSource);
}

void TQuery::Notification(TComponent* AComponent, TOperation Operation) {
    TSqlDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_dataSource) {
        m_dataSource = nullptr;
        SetMasterLink(nullptr);
    }
}

QString TQuery::StatementText() const {
    if (m_parsed.text.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: No SQL statement available").arg(Name()));
    return m_parsed.text;
}

std::vector<QVariant> TQuery::StatementValues() const {
    std::vector<QVariant> values;
    TDataSet* master = m_dataSource ? m_dataSource->DataSet() : nullptr;
    for (const QString& name : m_parsed.parameterNames) {
        const TParam* param = m_params.ParamByName(name);
        if (!param->Bound() && master && master->Active()) {
            if (TField* field = master->FindField(name)) {
                values.push_back(toSqlValue(field->Value()));
                continue;
            }
        }
        values.push_back(toSqlValue(param->Value()));
    }
    return values;
}

int TQuery::ExecSQL() {
    QSqlQuery query(Connection());
    if (!query.prepare(StatementText()))
        raiseSqlError(query);
    for (const QVariant& value : StatementValues())
        query.addBindValue(value);
    if (!query.exec())
        raiseSqlError(query);
    m_rowsAffected = query.numRowsAffected();
    return m_rowsAffected;
}

} // namespace kw
