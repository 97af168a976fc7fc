#pragma once

// Calculations, highlights and report variables: the small persistent types that give
// report values their behaviour over time.

#include "expr/ExprEval.h"
#include "platform/classes/Collection.h"
#include "platform/core/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"

#include <QString>

#include <memory>

namespace kw {

// How a running value accumulates and when the report restarts it.
class TKwRCalculation : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString ResetGroup READ ResetGroup WRITE SetResetGroup)
    Q_PROPERTY(TResetType ResetType READ ResetType WRITE SetResetType)
    Q_CLASSINFO("default:ResetType", "rtEndReport")
    Q_PROPERTY(TCalcTypeValue CalcType READ calcTypeValue WRITE setCalcTypeValue)
    Q_CLASSINFO("default:CalcType", "ctNothing")
public:
    enum TResetType { rtEndReport, rtEndPage, rtEndGroup };
    Q_ENUM(TResetType)
    // The published form of kw::TCalcType (same names and ordinals).
    enum TCalcTypeValue { ctNothing, ctCount, ctSum, ctAverage, ctLowest, ctHighest };
    Q_ENUM(TCalcTypeValue)

    explicit TKwRCalculation(TPersistent* AOwner = nullptr);

    // The group expression whose end restarts the value (with rtEndGroup).
    QString ResetGroup() const { return m_resetGroup; }
    void SetResetGroup(const QString& Value) { m_resetGroup = Value; }
    TResetType ResetType() const { return m_resetType; }
    void SetResetType(TResetType Value) { m_resetType = Value; }
    kw::TCalcType CalcType() const { return m_calcType; }
    void SetCalcType(kw::TCalcType Value) { m_calcType = Value; }

    // Copies the three settings; the running total stays.
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() const override { return m_owner; }

    // What the value has taken since it was last restarted (run-time state, not stored).
    TRunningTotal& Running() { return m_running; }
    const TRunningTotal& Running() const { return m_running; }
    // The value over the running total (RunningValue of the calculation type).
    Variant RunningResult() const { return RunningValue(m_calcType, m_running); }

private:
    TCalcTypeValue calcTypeValue() const { return TCalcTypeValue(m_calcType); }
    void setCalcTypeValue(TCalcTypeValue Value) { m_calcType = kw::TCalcType(Value); }

    TPersistent* m_owner;
    QString m_resetGroup;
    TResetType m_resetType = rtEndReport;
    kw::TCalcType m_calcType = kw::ctNothing;
    TRunningTotal m_running;
};

using TResetType = TKwRCalculation::TResetType;
inline constexpr TResetType rtEndReport = TKwRCalculation::rtEndReport;
inline constexpr TResetType rtEndPage = TKwRCalculation::rtEndPage;
inline constexpr TResetType rtEndGroup = TKwRCalculation::rtEndGroup;

// A conditional look of an element: when Expression holds, the element is drawn with Font
// on a background of Color.
class TKwRHighLight : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(kw::TFont* Font READ Font WRITE SetFont)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("default:Color", "clWhite")
public:
    explicit TKwRHighLight(TCollection* Collection = nullptr);
    ~TKwRHighLight() override;

    QString Expression() const { return m_expression; }
    void SetExpression(const QString& Value) { m_expression = Value; }
    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* Value);
    TColor Color() const { return m_color; }
    void SetColor(TColor Value) { m_color = Value; }

    // True when the condition evaluates to a true Boolean; an error or any other result
    // counts as false.
    bool Holds(const TDataSetList& DataSets, const TGetVariableEvent& VariableResolver) const;

    void Assign(TPersistent* Source) override;

private:
    QString m_expression;
    std::unique_ptr<TFont> m_font;
    TColor m_color = clWhite;
};

// The highlights of an element, tried in order; owned by the element.
class TKwRHighLights : public TOwnedCollection {
    Q_OBJECT
public:
    explicit TKwRHighLights(TPersistent* AOwner = nullptr);

    TKwRHighLight* Add() { return static_cast<TKwRHighLight*>(TCollection::Add()); }
    TKwRHighLight* Items(int Index) const { return ItemAs<TKwRHighLight>(Index); }

    // The first highlight whose condition holds, or nullptr.
    TKwRHighLight* FirstHolding(const TDataSetList& DataSets,
                                const TGetVariableEvent& VariableResolver) const;
};

// A named report-wide value that expressions can use.
class TKwRVariable : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(kw::TKwRCalculation* Calculation READ Calculation WRITE SetCalculation)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(kw::Variant PrevValue READ PrevValue WRITE SetPrevValue)
    Q_PROPERTY(kw::Variant CurValue READ CurValue WRITE SetCurValue)
public:
    explicit TKwRVariable(TCollection* Collection = nullptr);
    ~TKwRVariable() override;

    QString Expression() const { return m_expression; }
    void SetExpression(const QString& Value) { m_expression = Value; }
    TKwRCalculation* Calculation() const { return m_calculation.get(); }
    void SetCalculation(TKwRCalculation* Value);
    QString Name() const { return m_name; }
    void SetName(const QString& Value) { m_name = Value; }
    Variant PrevValue() const { return m_prevValue; }
    void SetPrevValue(const Variant& Value) { m_prevValue = Value; }
    Variant CurValue() const { return m_curValue; }
    void SetCurValue(const Variant& Value) { m_curValue = Value; }

    // One update step: PrevValue := CurValue, then CurValue := the expression's value, or,
    // with a calculation type, the calculation over every value taken since the last
    // restart, this one included.
    void Calculate(const TDataSetList& DataSets, const TGetVariableEvent& VariableResolver);
    // Restarts the running value: PrevValue Null, CurValue the calculation over nothing (0
    // for a count or a sum, else Null).
    void ResetValues();

    QString DisplayName() const override;
    // Copies Expression, Calculation and Name; the running values stay.
    void Assign(TPersistent* Source) override;

private:
    QString m_expression;
    std::unique_ptr<TKwRCalculation> m_calculation;
    QString m_name;
    Variant m_prevValue = Variant::null();
    Variant m_curValue = Variant::null();
    ExpressionCache m_parsed;
};

// The variables of a print component.
class TKwRVariables : public TOwnedCollection {
    Q_OBJECT
public:
    explicit TKwRVariables(TPersistent* AOwner = nullptr);

    TKwRVariable* Add() { return static_cast<TKwRVariable*>(TCollection::Add()); }
    TKwRVariable* Items(int Index) const { return ItemAs<TKwRVariable>(Index); }
    // The variable of that name (case-insensitive), or nullptr.
    TKwRVariable* Find(const QString& Name) const;

    // Updates every variable in collection order.
    void Calculate(const TDataSetList& DataSets, const TGetVariableEvent& VariableResolver);
};

} // namespace kw

Q_DECLARE_METATYPE(kw::Variant)
