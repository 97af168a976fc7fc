#include "Variant.h"

#include "DateTimeFormat.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "NumberFormat.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace kw {

namespace {

using Kind = Variant::Kind;

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Empty:
        return QStringLiteral("Empty");
    case Kind::Null:
        return QStringLiteral("Null");
    case Kind::Integer:
        return QStringLiteral("Integer");
    case Kind::Real:
        return QStringLiteral("Double");
    case Kind::Currency:
        return QStringLiteral("Currency");
    case Kind::Date:
        return QStringLiteral("Date");
    case Kind::Text:
        return QStringLiteral("String");
    case Kind::Boolean:
        return QStringLiteral("Boolean");
    }
    return {};
}

[[noreturn]] void failConversion(Kind from, const char* to) {
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(kindName(from), QString::fromLatin1(to)));
}

[[noreturn]] void failOperation() {
    throw EVariantError(QStringLiteral("Invalid variant operation"));
}

[[noreturn]] void failOverflow() {
    throw EOverflow(QStringLiteral("Floating point overflow"));
}

[[noreturn]] void failDivision() {
    throw EDivByZero(QStringLiteral("Division by zero"));
}

double checkedReal(double v) {
    if (std::isinf(v))
        failOverflow();
    if (std::isnan(v))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return v;
}

// How two values are compared, and in which class arithmetic computes them.
enum class Way { Fail, Equal, Smaller, Greater, Int, Real, Cur, Text, Bool };

// Rows and columns: Empty, Null, Integer, Real, Currency, Text, Boolean, Date.
int tableIndex(Kind kind) {
    switch (kind) {
    case Kind::Empty:
        return 0;
    case Kind::Null:
        return 1;
    case Kind::Integer:
        return 2;
    case Kind::Real:
        return 3;
    case Kind::Currency:
        return 4;
    case Kind::Text:
        return 5;
    case Kind::Boolean:
        return 6;
    case Kind::Date:
        return 7;
    }
    return 0;
}

constexpr Way F = Way::Fail, E = Way::Equal, S = Way::Smaller, G = Way::Greater, I = Way::Int,
              R = Way::Real, C = Way::Cur, T = Way::Text, B = Way::Bool;

constexpr Way comparisonTable[8][8] = {
    //       Empty Null Int Real Cur Text Bool Date
    /*Empty*/ {F, F, F, F, F, F, F, F},
    /*Null*/ {F, E, S, S, S, S, S, S},
    /*Int*/ {F, G, I, R, C, R, I, R},
    /*Real*/ {F, G, R, R, C, R, R, R},
    /*Cur*/ {F, G, C, C, C, C, C, R},
    /*Text*/ {F, G, R, R, C, T, B, R},
    /*Bool*/ {F, G, I, R, C, B, B, R},
    /*Date*/ {F, G, R, R, R, R, R, R},
};

Way wayOf(const Variant& left, const Variant& right) {
    return comparisonTable[tableIndex(left.kind())][tableIndex(right.kind())];
}

// Integer or Boolean as a 32-bit integer.
std::int32_t plainInteger(const Variant& v) {
    if (v.kind() == Kind::Boolean)
        return v.booleanValue() ? -1 : 0;
    return v.integerValue();
}

// Rounds a real to a 32-bit integer, halves to even; fails outside the range.
std::int32_t roundToInt32(double v) {
    const double r = roundHalfEven(v);
    if (!(r >= double(INT32_MIN) && r <= double(INT32_MAX)))
        throw EVariantError(QStringLiteral("Invalid variant type conversion"));
    return std::int32_t(r);
}

// Integer conversion that fails (rather than giving 0) when impossible.
std::int32_t strictInteger(const Variant& v) {
    switch (v.kind()) {
    case Kind::Empty:
        return 0;
    case Kind::Null:
        failConversion(v.kind(), "Integer");
    case Kind::Integer:
    case Kind::Boolean:
        return plainInteger(v);
    case Kind::Currency: {
        // Exact: divide the scaled value, halves to even.
        const std::int64_t s = v.currencyValue().scaled;
        std::int64_t q = s / Currency::Scale;
        const std::int64_t rem = s % Currency::Scale;
        const std::int64_t twice = 2 * (rem < 0 ? -rem : rem);
        if (twice > Currency::Scale || (twice == Currency::Scale && (q % 2) != 0))
            q += s < 0 ? -1 : 1;
        if (q < INT32_MIN || q > INT32_MAX)
            throw EVariantError(QStringLiteral("Invalid variant type conversion"));
        return std::int32_t(q);
    }
    case Kind::Real:
    case Kind::Date:
    case Kind::Text:
        return roundToInt32(v.toNumber());
    }
    return 0;
}

QString currencyText(Currency c) {
    const bool negative = c.scaled < 0;
    // Work on the unsigned magnitude so the most negative amount has a text too.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(c.scaled) : std::uint64_t(c.scaled);
    QString text = QString::number(magnitude / Currency::Scale);
    std::uint64_t fraction = magnitude % Currency::Scale;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += formatSettings().DecimalSeparator + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

std::int64_t checkedCurrencyScaled(__int128 v) {
    if (v > INT64_MAX || v < INT64_MIN)
        failOverflow();
    return std::int64_t(v);
}

bool textToBoolean(const QString& text, bool& value) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    double number = 0;
    if (TryStrToFloat(text, number)) {
        value = number != 0;
        return true;
    }
    return false;
}

enum class Op { Add, Subtract, Multiply, Divide, IntegerDivide, Remainder };

Variant arithmetic(Op op, const Variant& left, const Variant& right) {
    if (left.isEmpty() || right.isEmpty())
        failOperation();
    if (left.isNull() || right.isNull())
        return Variant::null();

    if (op == Op::IntegerDivide || op == Op::Remainder) {
        const std::int64_t a = strictInteger(left);
        const std::int64_t b = strictInteger(right);
        if (b == 0)
            failDivision();
        const std::int64_t r = op == Op::IntegerDivide ? a / b : a % b;
        if (r > INT32_MAX) // -2147483648 div -1
            return Variant::fromReal(double(r));
        return Variant::fromInteger(std::int32_t(r));
    }

    const bool leftDate = left.kind() == Kind::Date;
    const bool rightDate = right.kind() == Kind::Date;
    if (op == Op::Divide) {
        const double a = left.toNumber();
        const double b = right.toNumber();
        if (b == 0)
            failDivision();
        return Variant::fromReal(checkedReal(a / b));
    }

    Way way = wayOf(left, right);
    if (way == Way::Text) {
        if (op == Op::Add)
            return Variant::fromText(left.textValue() + right.textValue());
        way = Way::Real;
    }
    if (way == Way::Bool)
        way = Way::Real;

    if (way == Way::Int) {
        const std::int32_t a = plainInteger(left);
        const std::int32_t b = plainInteger(right);
        std::int32_t r = 0;
        bool overflow = false;
        switch (op) {
        case Op::Add:
            overflow = __builtin_add_overflow(a, b, &r);
            break;
        case Op::Subtract:
            overflow = __builtin_sub_overflow(a, b, &r);
            break;
        default:
            overflow = __builtin_mul_overflow(a, b, &r);
            break;
        }
        if (!overflow)
            return Variant::fromInteger(r);
        way = Way::Real;
    }

    if (way == Way::Cur) {
        const __int128 a = left.toCurrency().scaled;
        const __int128 b = right.toCurrency().scaled;
        switch (op) {
        case Op::Add:
            return Variant::fromCurrency(Currency::fromScaled(checkedCurrencyScaled(a + b)));
        case Op::Subtract:
            return Variant::fromCurrency(Currency::fromScaled(checkedCurrencyScaled(a - b)));
        default: {
            // The product carries eight decimals: back to four, halves to even.
            const __int128 p = a * b;
            __int128 q = p / Currency::Scale;
            const __int128 rem = p % Currency::Scale;
            const __int128 twice = 2 * (rem < 0 ? -rem : rem);
            if (twice > Currency::Scale || (twice == Currency::Scale && (q % 2) != 0))
                q += p < 0 ? -1 : 1;
            return Variant::fromCurrency(Currency::fromScaled(checkedCurrencyScaled(q)));
        }
        }
    }

    // Real arithmetic.
    const double a = left.toNumber();
    const double b = right.toNumber();
    double r = 0;
    switch (op) {
    case Op::Add:
        r = a + b;
        break;
    case Op::Subtract:
        r = a - b;
        break;
    default:
        r = a * b;
        break;
    }
    checkedReal(r);
    if ((leftDate || rightDate) && (op == Op::Add || op == Op::Subtract) &&
        !(op == Op::Subtract && leftDate && rightDate))
        return Variant::fromDate(r);
    return Variant::fromReal(r);
}

} // namespace

Currency Currency::fromDouble(double v) {
    const double scaled = roundHalfEven(v * double(Scale));
    // 2^63 is the first value outside the range.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        throw EVariantError(QStringLiteral("Invalid variant type conversion"));
    return Currency{std::int64_t(scaled)};
}

Variant Variant::null() {
    Variant v;
    v.m_kind = Kind::Null;
    return v;
}

Variant Variant::fromInteger(std::int32_t value, Width width) {
    Variant v;
    v.m_kind = Kind::Integer;
    v.m_width = width;
    v.m_int = value;
    return v;
}

Variant Variant::fromReal(double value, Width width) {
    Variant v;
    v.m_kind = Kind::Real;
    v.m_width = width;
    v.m_real = value;
    return v;
}

Variant Variant::fromCurrency(Currency value) {
    Variant v;
    v.m_kind = Kind::Currency;
    v.m_cur = value.scaled;
    return v;
}

Variant Variant::fromDate(double days) {
    Variant v;
    v.m_kind = Kind::Date;
    v.m_width = Width::Double;
    v.m_real = days;
    return v;
}

Variant Variant::fromText(QString value) {
    Variant v;
    v.m_kind = Kind::Text;
    v.m_text = std::move(value);
    return v;
}

Variant Variant::fromBoolean(bool value) {
    Variant v;
    v.m_kind = Kind::Boolean;
    v.m_int = value ? 1 : 0;
    return v;
}

bool Variant::isNumeric() const {
    return m_kind == Kind::Integer || m_kind == Kind::Real || m_kind == Kind::Currency ||
           m_kind == Kind::Date;
}

double Variant::toNumber() const {
    switch (m_kind) {
    case Kind::Empty:
        return 0;
    case Kind::Null:
        failConversion(m_kind, "Double");
    case Kind::Integer:
        return m_int;
    case Kind::Real:
    case Kind::Date:
        return m_real;
    case Kind::Currency:
        return currencyValue().toDouble();
    case Kind::Text:
        return StrToFloat(m_text);
    case Kind::Boolean:
        return m_int != 0 ? -1 : 0;
    }
    return 0;
}

QString Variant::toText() const {
    switch (m_kind) {
    case Kind::Empty:
        return {};
    case Kind::Null:
        failConversion(m_kind, "String");
    case Kind::Integer:
        return QString::number(m_int);
    case Kind::Real:
        return formatGeneral(m_real, m_width == Width::Single ? 7 : 15);
    case Kind::Currency:
        return currencyText(currencyValue());
    case Kind::Date: {
        // The time of day counts when it shows in whole seconds, as in the "c" format.
        const DateTimeParts parts = DecodeDateTime(m_real);
        const bool hasTime = parts.hour != 0 || parts.minute != 0 || parts.second != 0;
        if (std::trunc(m_real) == 0 && hasTime)
            return FormatDateTime(QStringLiteral("tt"), m_real);
        return FormatDateTime(hasTime ? QStringLiteral("ddddd tt") : QStringLiteral("ddddd"),
                              m_real);
    }
    case Kind::Text:
        return m_text;
    case Kind::Boolean:
        return m_int != 0 ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

QString Variant::toTextOrEmpty() const {
    return m_kind == Kind::Null ? QString() : toText();
}

std::int32_t Variant::toIntegerOrZero() const {
    if (m_kind == Kind::Null)
        return 0;
    try {
        return strictInteger(*this);
    } catch (const Exception&) {
        return 0;
    }
}

bool Variant::toBoolean() const {
    switch (m_kind) {
    case Kind::Empty:
        return false;
    case Kind::Null:
        failConversion(m_kind, "Boolean");
    case Kind::Integer:
    case Kind::Boolean:
        return m_int != 0;
    case Kind::Real:
    case Kind::Date:
        return m_real != 0;
    case Kind::Currency:
        return m_cur != 0;
    case Kind::Text: {
        bool value = false;
        if (!textToBoolean(m_text, value))
            throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(m_text));
        return value;
    }
    }
    return false;
}

Currency Variant::toCurrency() const {
    switch (m_kind) {
    case Kind::Currency:
        return currencyValue();
    case Kind::Integer:
    case Kind::Boolean:
        return Currency::fromScaled(std::int64_t(plainInteger(*this)) * Currency::Scale);
    default:
        return Currency::fromDouble(toNumber());
    }
}

bool Variant::sameAs(const Variant& other) const {
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Empty:
    case Kind::Null:
        return true;
    case Kind::Integer:
        return m_int == other.m_int && m_width == other.m_width;
    case Kind::Real:
        return m_width == other.m_width &&
               (m_real == other.m_real || (std::isnan(m_real) && std::isnan(other.m_real)));
    case Kind::Date:
        return m_real == other.m_real;
    case Kind::Currency:
        return m_cur == other.m_cur;
    case Kind::Text:
        return m_text == other.m_text;
    case Kind::Boolean:
        return m_int == other.m_int;
    }
    return false;
}

int compareValues(const Variant& left, const Variant& right) {
    auto order = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    switch (wayOf(left, right)) {
    case Way::Fail:
        failOperation();
    case Way::Equal:
        return 0;
    case Way::Smaller:
        return -1;
    case Way::Greater:
        return 1;
    case Way::Int:
        return order(plainInteger(left), plainInteger(right));
    case Way::Real:
        return order(left.toNumber(), right.toNumber());
    case Way::Cur:
        return order(left.toCurrency().scaled, right.toCurrency().scaled);
    case Way::Text: {
        const int c = QString::compare(left.textValue(), right.textValue(), Qt::CaseSensitive);
        return order(c, 0);
    }
    case Way::Bool:
        // False before true.
        return order(int(left.toBoolean()), int(right.toBoolean()));
    }
    return 0;
}

Variant addValues(const Variant& left, const Variant& right) {
    return arithmetic(Op::Add, left, right);
}

Variant subtractValues(const Variant& left, const Variant& right) {
    return arithmetic(Op::Subtract, left, right);
}

Variant multiplyValues(const Variant& left, const Variant& right) {
    return arithmetic(Op::Multiply, left, right);
}

Variant divideValues(const Variant& left, const Variant& right) {
    return arithmetic(Op::Divide, left, right);
}

Variant integerDivideValues(const Variant& left, const Variant& right) {
    return arithmetic(Op::IntegerDivide, left, right);
}

Variant remainderValues(const Variant& left, const Variant& right) {
    return arithmetic(Op::Remainder, left, right);
}

double roundHalfEven(double v) {
    if (!std::isfinite(v))
        return v;
    const double lower = std::floor(v);
    const double diff = v - lower;
    if (diff > 0.5)
        return lower + 1;
    if (diff < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

QString formatGeneral(double v) {
    return formatGeneral(v, 15);
}

QString formatGeneral(double v, int precision) {
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (v == 0)
        return QStringLiteral("0");
    precision = qBound(1, precision, 17);

    // The rounded significant digits and the decimal exponent: v = 0.d1d2d3... * 10^exponent.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v,
                                      std::chars_format::scientific, precision - 1);
    const std::string_view text(buffer, std::size_t(result.ptr - buffer));
    const std::size_t e = text.find('e');
    char digits[24];
    int digitCount = 0;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            digits[digitCount++] = text[i];
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    exponent += 1;
    while (digitCount > 1 && digits[digitCount - 1] == '0')
        --digitCount;

    // The text is built in one buffer and turned into a string once: this runs for every
    // running calculation of every record.
    const QChar separator = formatSettings().DecimalSeparator;
    QChar out[64];
    int n = 0;
    const auto putDigits = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            out[n++] = QLatin1Char(digits[i]);
    };
    if (v < 0)
        out[n++] = QLatin1Char('-');
    if (exponent > precision || exponent < -3) {
        out[n++] = QLatin1Char(digits[0]);
        if (digitCount > 1) {
            out[n++] = separator;
            putDigits(1, digitCount);
        }
        out[n++] = QLatin1Char('E');
        char exponentText[8];
        const auto written =
            std::to_chars(exponentText, exponentText + sizeof exponentText, exponent - 1);
        for (const char* c = exponentText; c != written.ptr; ++c)
            out[n++] = QLatin1Char(*c);
    } else if (exponent <= 0) {
        out[n++] = QLatin1Char('0');
        out[n++] = separator;
        for (int i = 0; i < -exponent; ++i)
            out[n++] = QLatin1Char('0');
        putDigits(0, digitCount);
    } else if (digitCount <= exponent) {
        putDigits(0, digitCount);
        for (int i = digitCount; i < exponent; ++i)
            out[n++] = QLatin1Char('0');
    } else {
        putDigits(0, exponent);
        out[n++] = separator;
        putDigits(exponent, digitCount);
    }
    return QString(out, n);
}

} // namespace kw
