#include "DataSet.h"

#include "platform/core/Exceptions.h"

namespace kw {

QString fieldTypeName(TFieldType type) {
    static const char* const names[] = {
        "ftUnknown", "ftString",     "ftSmallint", "ftInteger",     "ftWord",  "ftBoolean",
        "ftFloat",   "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",  "ftDateTime",
        "ftBytes",   "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",  "ftGraphic",
        "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor"};
    const int index = int(type);
    if (index < 0 || index >= int(std::size(names)))
        return QString();
    return QString::fromLatin1(names[index]);
}

// ---------------------------------------------------------------------------------------

TField::TField(TDataSet* dataSet, QString fieldName, TFieldType dataType, TFieldKind fieldKind)
    : m_dataSet(dataSet), m_fieldName(std::move(fieldName)), m_dataType(dataType),
      m_fieldKind(fieldKind) {}

Variant TField::Value() const {
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->RecNo() <= 0)
        return Variant::null();
    return m_dataSet->GetFieldValue(*this);
}

void TField::SetValue(const Variant& value) {
    if (!m_dataSet)
        return;
    m_dataSet->CheckActive();
    if (m_dataSet->RecNo() <= 0)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset")
                                 .arg(m_dataSet->Name()));
    m_dataSet->SetFieldValue(*this, value);
}

bool TField::IsNull() const {
    const Variant value = Value();
    return value.isNull() || value.isEmpty();
}

QString TField::AsString() const {
    const Variant value = Value();
    if (value.isNull() || value.isEmpty())
        return QString();
    return value.toText();
}

double TField::AsFloat() const {
    const Variant value = Value();
    if (value.isNull() || value.isEmpty())
        return 0;
    return value.toNumber();
}

std::int32_t TField::AsInteger() const {
    const Variant value = Value();
    if (value.isNull() || value.isEmpty())
        return 0;
    if (value.kind() == Variant::Kind::Integer)
        return value.integerValue();
    return value.toIntegerOrZero();
}

bool TField::AsBoolean() const {
    const Variant value = Value();
    if (value.isNull() || value.isEmpty())
        return false;
    return value.toBoolean();
}

QString TField::DisplayText() const {
    return AsString();
}

// ---------------------------------------------------------------------------------------

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() = default;

void TDataSet::SetActive(bool active) {
    if (active == m_active)
        return;
    if (active) {
        InternalOpen();
        m_active = true;
        DataEvent(deActiveChanged);
        if (AfterOpen)
            AfterOpen(this);
        First();
    } else {
        if (BeforeClose)
            BeforeClose(this);
        InternalClose();
        m_active = false;
        m_bof = true;
        m_eof = true;
        DataEvent(deActiveChanged);
        if (AfterClose)
            AfterClose(this);
    }
}

TField* TDataSet::Field(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_fields[size_t(index)].get();
}

TField* TDataSet::FindField(QStringView fieldName) const {
    for (const auto& field : m_fields)
        if (fieldName.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

TField* TDataSet::FieldByName(QStringView fieldName) const {
    TField* field = FindField(fieldName);
    if (!field)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName));
    return field;
}

void TDataSet::First() {
    CheckActive();
    const bool any = InternalFirst();
    m_bof = true;
    m_eof = !any;
    DoAfterScroll();
}

void TDataSet::Next() {
    CheckActive();
    if (m_eof)
        return;
    if (InternalNext()) {
        m_bof = false;
        m_eof = false;
    } else
        m_eof = true;
    DoAfterScroll();
}

void TDataSet::Prior() {
    CheckActive();
    if (m_bof)
        return;
    if (InternalPrior()) {
        m_bof = false;
        m_eof = false;
    } else
        m_bof = true;
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckActive();
    const bool any = InternalLast();
    m_eof = true;
    m_bof = !any;
    DoAfterScroll();
}

TField* TDataSet::AddField(const QString& fieldName, TFieldType dataType, TFieldKind fieldKind) {
    CheckInactive();
    if (FindField(fieldName))
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(fieldName));
    auto field = createField(this, fieldName, dataType, fieldKind);
    field->m_index = FieldCount();
    m_fields.push_back(std::move(field));
    return m_fields.back().get();
}

void TDataSet::ClearFields() {
    CheckInactive();
    m_fields.clear();
}

void TDataSet::CheckActive() const {
    if (!m_active)
        throw EDatabaseError(
            QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name()));
}

void TDataSet::CheckInactive() const {
    if (m_active)
        throw EDatabaseError(
            QStringLiteral("%1: Cannot perform this operation on an open dataset").arg(Name()));
}

} // namespace kw
