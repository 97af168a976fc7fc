#include "print/KwRTypes.h"

#include "platform/graphics/Graphics.h"

namespace kw {

// ---------------------------------------------------------------------------------------
// TKwRCalculation

TKwRCalculation::TKwRCalculation(TPersistent* AOwner) : m_owner(AOwner) {}

void TKwRCalculation::Assign(TPersistent* Source) {
    if (auto* other = qobject_cast<TKwRCalculation*>(Source)) {
        m_resetGroup = other->m_resetGroup;
        m_resetType = other->m_resetType;
        m_calcType = other->m_calcType;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------
// TKwRHighLight

TKwRHighLight::TKwRHighLight(TCollection* Collection)
    : TCollectionItem(Collection), m_font(std::make_unique<TFont>()) {
    m_font->SetName(QStringLiteral("Arial"));
}

TKwRHighLight::~TKwRHighLight() = default;

void TKwRHighLight::SetFont(TFont* Value) {
    m_font->Assign(Value);
}

bool TKwRHighLight::Holds(const TDataSetList& DataSets,
                          const TGetVariableEvent& VariableResolver) const {
    try {
        const Variant result =
            EvaluateExpression(DataSets, m_expression, QString(), ctNothing, Variant::null(),
                               Variant::null(), VariableResolver);
        if (result.kind() == Variant::Kind::Boolean)
            return result.booleanValue();
        // The evaluator hands results back as text, converted like any value to a Boolean.
        return result.toBoolean();
    } catch (const std::exception&) {
        return false;
    }
}

void TKwRHighLight::Assign(TPersistent* Source) {
    if (auto* other = qobject_cast<TKwRHighLight*>(Source)) {
        m_expression = other->m_expression;
        m_font->Assign(other->m_font.get());
        m_color = other->m_color;
        return;
    }
    TCollectionItem::Assign(Source);
}

TKwRHighLights::TKwRHighLights(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TCollection::itemClass<TKwRHighLight>()) {}

TKwRHighLight* TKwRHighLights::FirstHolding(const TDataSetList& DataSets,
                                            const TGetVariableEvent& VariableResolver) const {
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->Holds(DataSets, VariableResolver))
            return Items(i);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// TKwRVariable

TKwRVariable::TKwRVariable(TCollection* Collection)
    : TCollectionItem(Collection), m_calculation(std::make_unique<TKwRCalculation>(this)) {}

TKwRVariable::~TKwRVariable() = default;

void TKwRVariable::SetCalculation(TKwRCalculation* Value) {
    m_calculation->Assign(Value);
}

void TKwRVariable::Calculate(const TDataSetList& DataSets,
                             const TGetVariableEvent& VariableResolver) {
    m_prevValue = m_curValue;
    const TCalcType type = m_calculation->CalcType();
    if (type == ctNothing)
        m_curValue = EvaluateExpression(m_parsed, DataSets, m_expression, QString(), ctNothing,
                                        m_prevValue, m_curValue, VariableResolver);
    else
        m_curValue = EvaluateExpression(m_parsed, DataSets, m_expression, QString(), type,
                                        m_calculation->Running(), VariableResolver);
}

void TKwRVariable::ResetValues() {
    m_calculation->Running().Clear();
    m_prevValue = Variant::null();
    m_curValue =
        m_calculation->CalcType() == ctNothing ? Variant::null() : m_calculation->RunningResult();
}

QString TKwRVariable::DisplayName() const {
    return m_name.isEmpty() ? TCollectionItem::DisplayName() : m_name;
}

void TKwRVariable::Assign(TPersistent* Source) {
    if (auto* other = qobject_cast<TKwRVariable*>(Source)) {
        m_expression = other->m_expression;
        m_calculation->Assign(other->m_calculation.get());
        m_name = other->m_name;
        return;
    }
    TCollectionItem::Assign(Source);
}

TKwRVariables::TKwRVariables(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TCollection::itemClass<TKwRVariable>()) {}

TKwRVariable* TKwRVariables::Find(const QString& Name) const {
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return Items(i);
    }
    return nullptr;
}

void TKwRVariables::Calculate(const TDataSetList& DataSets,
                              const TGetVariableEvent& VariableResolver) {
    for (int i = 0; i < Count(); ++i)
        Items(i)->Calculate(DataSets, VariableResolver);
}

} // namespace kw
