#pragma once

#include <QString>

#include <cstdint>

namespace kw {

// Fixed-point money: the value times 10 000, so four decimals are exact.
struct Currency {
    std::int64_t scaled = 0;

    static constexpr std::int64_t Scale = 10000;
    static Currency fromScaled(std::int64_t v) { return Currency{v}; }
    // Rounds to four decimals, halves to even; EVariantError when out of range.
    static Currency fromDouble(double v);
    double toDouble() const { return double(scaled) / double(Scale); }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

// The tagged value of field values, expression results and running calculations.
class Variant {
public:
    enum class Kind { Empty, Null, Integer, Real, Currency, Date, Text, Boolean };
    // Width of an Integer (byte, 16-bit, 32-bit) and of a Real (single, double).
    enum class Width { Byte, Small, Int32, Single, Double };

    Variant() = default; // Empty
    static Variant null();
    static Variant fromInteger(std::int32_t v, Width width = Width::Int32);
    static Variant fromReal(double v, Width width = Width::Double);
    static Variant fromCurrency(Currency v);
    // Days since 30 December 1899; the time of day as fraction.
    static Variant fromDate(double days);
    static Variant fromText(QString v);
    static Variant fromBoolean(bool v);

    Kind kind() const { return m_kind; }
    Width width() const { return m_width; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNull() const { return m_kind == Kind::Null; }
    // Integer, Real, Currency or Date.
    bool isNumeric() const;

    // The stored payload, without conversion; valid only for the matching kind.
    std::int32_t integerValue() const { return m_int; }
    double realValue() const { return m_real; } // Real and Date
    Currency currencyValue() const { return Currency{m_cur}; }
    const QString& textValue() const { return m_text; }
    bool booleanValue() const { return m_int != 0; }

    // Conversions of the expression engine. Those that can fail raise EConvertError
    // (a text that is no number) or EVariantError (Null where not allowed, out of range).
    // Empty converts like the platform's unassigned value: 0, empty text, false.
    // Texts are read as numbers with the user's decimal separator (StrToFloat); a Boolean is
    // the number -1 (true) or 0 and the text "True" or "False"; a text is a Boolean when it
    // reads "true"/"false" (any case) or as a number. A Date's text is the user's short date,
    // followed by a blank and the long time when it has a time of day (whole seconds); a Date
    // of day 0 with a time of day is the long time alone. A Real of single width is written
    // with 7 significant digits, a Currency with all its (up to four) decimals.
    double toNumber() const;              // "number of": Null and non-numeric text fail
    QString toText() const;               // "text of": Null fails; numbers in the general format
    QString toTextOrEmpty() const;        // as toText, but Null gives empty text
    std::int32_t toIntegerOrZero() const; // "integer of": halves to even; 0 when impossible
    bool toBoolean() const;               // "boolean of": non-zero is true; Null fails
    Currency toCurrency() const;          // fails like toNumber

    // Exact equality of kind and payload (for tests and change detection), not the
    // comparison of the expression language.
    bool sameAs(const Variant& other) const;

private:
    Kind m_kind = Kind::Empty;
    Width m_width = Width::Int32;
    std::int32_t m_int = 0;
    double m_real = 0;
    std::int64_t m_cur = 0;
    QString m_text;
};

// The comparison table of the expression language: negative, zero or positive.
// Raises EVariantError for Empty operands, EConvertError for a text that is no number.
int compareValues(const Variant& left, const Variant& right);

// The arithmetic of the expression language. An Empty operand fails (EVariantError),
// a Null operand gives Null, division by zero fails (EDivByZero), a result too large for a
// real or currency fails (EOverflow). Integer +, - and * give a Real on overflow; a Date
// operand makes + and - a Date (date - date a Real).
Variant addValues(const Variant& left, const Variant& right);
Variant subtractValues(const Variant& left, const Variant& right);
Variant multiplyValues(const Variant& left, const Variant& right);
Variant divideValues(const Variant& left, const Variant& right);        // always real
Variant integerDivideValues(const Variant& left, const Variant& right); // truncates
Variant remainderValues(const Variant& left, const Variant& right);

// Rounds to the nearest integer, halves to even.
double roundHalfEven(double v);

// The general number format: up to 15 significant digits, no trailing zeros, the user's
// decimal separator, scientific notation for more than 15 integer digits or below 0.0001.
QString formatGeneral(double v);
// The same with another number of significant digits (1-17).
QString formatGeneral(double v, int precision);

} // namespace kw
