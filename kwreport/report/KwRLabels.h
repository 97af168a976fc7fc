#pragma once

// The text elements of banded reports: static text, expressions and system data.

#include "report/KwRControl.h"

namespace kw {

// Static text: its DisplayName.
class TKwRLabel : public TKwRControl {
    Q_OBJECT
    Q_PROPERTY(int Angle READ Angle WRITE SetAngle)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
public:
    explicit TKwRLabel(TComponent* AOwner = nullptr);

    // Degrees counter-clockwise; values outside 0..359 become 0.
    int Angle() const { return m_angle; }
    void SetAngle(int Value) { m_angle = (Value < 0 || Value > 359) ? 0 : Value; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool Value) { m_wordWrap = Value; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool Value) { m_stretch = Value; }

    void CalculateValue() override;
    int Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) override;
    // The text printed for a value.
    virtual void FormatValue(const Variant& Value, QString& Text);

protected:
    QString DefaultDisplayName() const override;
    // Draws Text rotated by Angle and aligned within Rect; returns its height.
    int drawRotatedText(TCanvas* Canvas, const QString& Text, QRect& Rect, std::uint32_t Flags);
    // The start of Text that fits into Rect, broken at a blank; PendingFrom tells where the
    // rest starts.
    QString breakText(TCanvas* Canvas, const QString& Text, const QRect& Rect, std::uint32_t Flags);
    // The element prints data (an expression's or system value), whose "&" is printed as
    // it stands; a label's text keeps the prefix rule.
    bool m_printsData = false;

private:
    int m_angle = 0;
    bool m_wordWrap = false;
    bool m_stretch = false;
};

// The value of an expression, optionally aggregated.
class TKwRExpression : public TKwRLabel {
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(QString Format READ Format WRITE SetFormat)
    Q_PROPERTY(kw::TKwRCalculation* Calculation READ Calculation WRITE SetCalculation)
public:
    explicit TKwRExpression(TComponent* AOwner = nullptr);
    ~TKwRExpression() override;

    QString Expression() const { return m_expression; }
    // Also sets an empty DisplayName to the expression.
    void SetExpression(const QString& Value);
    QString Format() const { return m_format; }
    void SetFormat(const QString& Value) { m_format = Value; }
    TKwRCalculation* Calculation() const { return m_calculation.get(); }
    void SetCalculation(TKwRCalculation* Value);

    // Without a calculation type: the expression's value for the current record. With one:
    // the calculation over the records taken so far (TakeValue adds a record).
    void CalculateValue() override;
    // Evaluates the expression for the current record and takes it into the calculation.
    void TakeValue();
    // Restarts the calculation: PrevValue Null, CurValue the calculation over nothing.
    void RestartValue();
    void FormatValue(const Variant& Value, QString& Text) override;

protected:
    QString DefaultDisplayName() const override;

private:
    QString m_expression;
    QString m_format;
    std::unique_ptr<TKwRCalculation> m_calculation;
    ExpressionCache m_parsed;
};

// A system value: date, time, page number, document property, ...
class TKwRSysData : public TKwRLabel {
    Q_OBJECT
    Q_PROPERTY(kw::KwR::TKwRSysDataTypeValue SysData READ sysDataValue WRITE setSysDataValue)
    Q_PROPERTY(QString Format READ Format WRITE SetFormat)
public:
    explicit TKwRSysData(TComponent* AOwner = nullptr);

    TKwRSysDataType SysData() const { return m_sysData; }
    // A format still equal to the old type's default follows the new type; the display
    // name becomes the type's name, made unique in the report.
    void SetSysData(TKwRSysDataType Value);
    QString Format() const { return m_format; }
    void SetFormat(const QString& Value) { m_format = Value; }
    static QString DefaultFormat(TKwRSysDataType Type);

    void CalculateValue() override;
    void FormatValue(const Variant& Value, QString& Text) override;

protected:
    QString DefaultDisplayName() const override;

private:
    KwR::TKwRSysDataTypeValue sysDataValue() const { return KwR::TKwRSysDataTypeValue(m_sysData); }
    void setSysDataValue(KwR::TKwRSysDataTypeValue Value) { SetSysData(TKwRSysDataType(Value)); }
    TKwRSysDataType m_sysData = sdDateTime;
    QString m_format;
};

} // namespace kw
