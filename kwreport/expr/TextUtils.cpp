#include "TextUtils.h"

#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/Strings.h"
#include "platform/core/Variant.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace kw {

namespace {

// Reads the macros of one display format.
class MacroReader {
public:
    explicit MacroReader(const QString& format) : m_format(format) {}

    bool has(QLatin1String macro) const { return m_format.contains(macro); }

    // The value written after the first occurrence of the macro, up to the next blank. A
    // value running to the end of the format loses its last character; an empty value
    // counts as one blank.
    std::optional<QString> value(QLatin1String macro) const {
        const qsizetype at = m_format.indexOf(macro);
        if (at < 0)
            return std::nullopt;
        const qsizetype start = at + macro.size();
        const qsizetype end = m_format.indexOf(QLatin1Char(' '), start);
        QString v = end < 0 ? m_format.mid(start, qMax<qsizetype>(0, m_format.size() - start - 1))
                            : m_format.mid(start, end - start);
        if (v.isEmpty())
            v = QStringLiteral(" ");
        return v;
    }

    std::optional<QChar> firstChar(QLatin1String macro) const {
        const auto v = value(macro);
        if (!v)
            return std::nullopt;
        return v->at(0);
    }

    // The macro's value read as a whole number; `fallback` when absent or unreadable.
    int number(QLatin1String macro, int fallback) const {
        const auto v = value(macro);
        std::int32_t n = 0;
        if (!v || !TryStrToInt(*v, n))
            return fallback;
        return n;
    }

private:
    const QString& m_format;
};

QString trimControl(const QString& text) {
    return TrimBlanks(text).toString();
}

QString formatCharacters(const QString& value, const MacroReader& m) {
    QString result = value;
    if (m.has(QLatin1String("@U ")))
        result = result.toUpper();
    else if (m.has(QLatin1String("@L ")))
        result = result.toLower();
    else if (m.has(QLatin1String("@P ")))
        result = ProperCase(result);
    if (m.has(QLatin1String("@T ")))
        result = trimControl(result);
    return result;
}

// What a display format asks of a number, read from its macros once.
struct NumberMacros {
    QString pattern;
    std::optional<QChar> decimalSeparator;  // @NS
    std::optional<QChar> thousandSeparator; // @NT
    std::optional<QString> roundingStep;    // @NR, as written
    bool blankIfZero = false;               // @NB
    std::optional<int> decimals;            // @ND, when readable
    bool scientific = false;                // NS
    bool currency = false;                  // @CT
    std::optional<QString> currencySymbol;  // @CS
    std::optional<int> currencyPosition;    // @CP, when readable
};

NumberMacros readNumberMacros(const MacroReader& m) {
    NumberMacros macros;
    int decimals = 2;
    if (const auto v = m.value(QLatin1String("@ND"))) {
        std::int32_t n = 0;
        if (TryStrToInt(*v, n)) {
            decimals = qBound(0, n, 18);
            macros.decimals = decimals;
        }
    }
    macros.decimalSeparator = m.firstChar(QLatin1String("@NS"));
    macros.pattern = QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
    macros.thousandSeparator = m.firstChar(QLatin1String("@NT"));
    if (macros.thousandSeparator)
        macros.pattern.prepend(QLatin1String(",0"));
    macros.scientific = m.has(QLatin1String("NS "));
    if (macros.scientific)
        macros.pattern += QLatin1String("E+0");
    macros.roundingStep = m.value(QLatin1String("@NR"));
    macros.blankIfZero = m.has(QLatin1String("@NB "));
    macros.currency = m.has(QLatin1String("@CT "));
    macros.currencySymbol = m.value(QLatin1String("@CS"));
    std::int32_t position = 0;
    if (const auto v = m.value(QLatin1String("@CP")); v && TryStrToInt(*v, position))
        macros.currencyPosition = position;
    return macros;
}

// A text that is a whole number of up to 64 bits: an optional sign and digits, blanks
// around them allowed.
bool readWholeNumber(QStringView text, std::int64_t& number) {
    const QStringView t = text.trimmed();
    if (t.isEmpty() || t.size() > 20)
        return false;
    char digits[20];
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t ch = t[i].unicode();
        if (ch > 0x7F)
            return false;
        digits[i] = char(ch);
    }
    const char* begin = digits;
    const char* end = digits + t.size();
    if (*begin == '+')
        ++begin;
    const auto [ptr, error] = std::from_chars(begin, end, number);
    return error == std::errc() && ptr == end && begin != end;
}

// A whole number written with every digit: thousands grouping with @NT (at least two
// digits, like the pattern ",0"), decimals only when @ND asks for them or, for an amount of
// money (@CT), the two of the pattern, so that $12.00 stands under $12.50.
QString formatWholeNumber(std::int64_t number, const NumberMacros& macros, QChar decimalSeparator,
                          QChar thousandSeparator) {
    const int decimals = macros.decimals.value_or(macros.currency ? 2 : 0);
    const bool negative = number < 0;
    QString digits = QString::number(number);
    if (negative)
        digits.remove(0, 1);
    if (macros.thousandSeparator) {
        if (digits.size() < 2)
            digits.prepend(QLatin1Char('0'));
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, thousandSeparator);
    }
    if (decimals > 0)
        digits += decimalSeparator + QString(decimals, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + digits : digits;
}

// The separators the macros set stand in for the user's; the others are the user's.
QString formatNumber(const QString& value, const NumberMacros& macros) {
    const FormatSettings& settings = formatSettings();
    const QChar decimalSeparator = macros.decimalSeparator.value_or(settings.DecimalSeparator);
    const QChar thousandSeparator = macros.thousandSeparator.value_or(settings.ThousandSeparator);

    double number = 0;
    if (!TryStrToFloat(value, number, decimalSeparator))
        return value;
    // Whole numbers print without decimals unless the format asks for some, and keep
    // every digit (the float pattern keeps 15).
    std::int64_t whole = 0;
    const bool isWhole = !macros.scientific && readWholeNumber(value, whole);
    if (macros.roundingStep) {
        QString stepText = *macros.roundingStep;
        stepText.replace(QLatin1Char('.'), decimalSeparator);
        double step = 1;
        if (!TryStrToFloat(stepText, step, decimalSeparator))
            step = 1;
        const double quotient = number / step;
        const double n = roundHalfEven(quotient);
        if (!(n >= double(INT32_MIN) && n <= double(INT32_MAX)))
            return value;
        number = n * step;
    }
    if (number == 0 && macros.blankIfZero)
        return QString();

    QString result;
    if (isWhole && !macros.roundingStep)
        result = formatWholeNumber(whole, macros, decimalSeparator, thousandSeparator);
    else if (isWhole && !macros.decimals && number == std::trunc(number) &&
             std::abs(number) < 9007199254740992.0)
        result =
            formatWholeNumber(std::int64_t(number), macros, decimalSeparator, thousandSeparator);
    else
        result = FormatFloat(macros.pattern, number, decimalSeparator, thousandSeparator);
    if (macros.currency) {
        const QString& symbol =
            macros.currencySymbol ? *macros.currencySymbol : settings.CurrencyString;
        switch (macros.currencyPosition.value_or(settings.CurrencyFormat)) {
        case 0:
            result = symbol + result;
            break;
        case 1:
            result = result + symbol;
            break;
        case 2:
            result = symbol + QLatin1Char(' ') + result;
            break;
        case 3:
            result = result + QLatin1Char(' ') + symbol;
            break;
        default:
            break;
        }
    }
    return result;
}

// The pattern piece of a numbered choice; a number outside the choices gives none.
template <std::size_t N>
QString pick(const char* const (&choices)[N], int n) {
    return n >= 0 && std::size_t(n) < N ? QString::fromLatin1(choices[n]) : QString();
}

// The order of day, month and year: a number outside 0-5 keeps the default order.
int orderChoice(int n) {
    return n >= 0 && n <= 5 ? n : 0;
}

QString datePattern(const MacroReader& m) {
    if (m.has(QLatin1String("@DL ")))
        return QStringLiteral("dddddd");
    if (m.has(QLatin1String("@DS ")))
        return QStringLiteral("ddddd");

    if (const auto c = m.firstChar(QLatin1String("@DR")))
        formatSettings().DateSeparator = *c;
    static const char* const days[] = {"d", "dd", ""};
    static const char* const months[] = {"m", "mm", "mmm", "mmmm", ""};
    static const char* const years[] = {"yy", "yyyy", ""};
    const QString day = pick(days, m.number(QLatin1String("@DD"), 1));
    const QString month = pick(months, m.number(QLatin1String("@DM"), 1));
    const QString year = pick(years, m.number(QLatin1String("@DY"), 1));

    // DMY, DYM, MDY, MYD, YMD, YDM.
    const QString orders[6][3] = {{day, month, year}, {day, year, month}, {month, day, year},
                                  {month, year, day}, {year, month, day}, {year, day, month}};
    QStringList parts;
    for (const QString& part : orders[orderChoice(m.number(QLatin1String("@DO"), 0))])
        if (!part.isEmpty())
            parts << part;
    QString pattern = parts.join(QLatin1Char('/'));

    const int weekday = m.number(QLatin1String("@DW"), m.has(QLatin1String("@DW")) ? 1 : 2);
    if (weekday == 0 || weekday == 1) {
        QString separator = m.value(QLatin1String("@DV")).value_or(QStringLiteral(" "));
        separator.remove(QLatin1Char('"'));
        pattern.prepend((weekday == 0 ? QStringLiteral("ddd") : QStringLiteral("dddd")) +
                        QLatin1Char('"') + separator + QLatin1Char('"'));
    }
    return pattern;
}

QString timePattern(const MacroReader& m) {
    if (m.has(QLatin1String("@TL ")))
        return QStringLiteral("tt");
    if (m.has(QLatin1String("@TS ")))
        return QStringLiteral("t");

    FormatSettings& settings = formatSettings();
    if (const auto c = m.firstChar(QLatin1String("@TD")))
        settings.TimeSeparator = *c;
    if (const auto v = m.value(QLatin1String("@TA")))
        settings.TimeAMString = *v;
    if (const auto v = m.value(QLatin1String("@TP")))
        settings.TimePMString = *v;
    static const char* const hours[] = {"h", "hh", ""};
    static const char* const minutes[] = {"n", "nn", ""};
    static const char* const seconds[] = {"s", "ss", ""};
    QStringList parts;
    for (const QString& part : {pick(hours, m.number(QLatin1String("@TH"), 1)),
                                pick(minutes, m.number(QLatin1String("@TM"), 1)),
                                pick(seconds, m.number(QLatin1String("@TS"), 1))})
        if (!part.isEmpty())
            parts << part;
    QString pattern = parts.join(QLatin1Char(':'));
    if (m.has(QLatin1String("@T12"))) {
        if (m.number(QLatin1String("@TI"), 1) == 0)
            pattern.prepend(QLatin1String("ampm "));
        else
            pattern.append(QLatin1String(" ampm"));
    }
    return pattern;
}

QString formatDateTime(const QString& value, const MacroReader& m) {
    QString pattern;
    if (m.has(QLatin1String("@D ")))
        pattern = datePattern(m);
    if (m.has(QLatin1String("@T "))) {
        if (!pattern.isEmpty())
            pattern += QLatin1Char(' ');
        pattern += timePattern(m);
    }
    double number = 0;
    if (!TryStrToFloat(value, number))
        return value;
    return FormatDateTime(pattern, number);
}

// A display format read once: the kind of formatting it asks for and, for numbers, the
// macros. A report formats every value of an element with the same format.
struct ReadFormat {
    enum Kind { Characters, Number, DateTime, None };
    QString format;
    Kind kind = None;
    NumberMacros number;
};

const ReadFormat& readFormat(const QString& format) {
    constexpr std::size_t Kept = 8;
    thread_local std::vector<ReadFormat> kept;
    thread_local std::size_t next = 0;
    for (const ReadFormat& read : kept)
        if (read.format == format)
            return read;
    ReadFormat read;
    read.format = format;
    const MacroReader m(format);
    if (m.has(QLatin1String("@C ")))
        read.kind = ReadFormat::Characters;
    else if (m.has(QLatin1String("@N "))) {
        read.kind = ReadFormat::Number;
        read.number = readNumberMacros(m);
    } else if (m.has(QLatin1String("@D ")) || m.has(QLatin1String("@T ")))
        read.kind = ReadFormat::DateTime;
    if (kept.size() < Kept) {
        kept.push_back(std::move(read));
        return kept.back();
    }
    ReadFormat& slot = kept[next];
    next = (next + 1) % Kept;
    slot = std::move(read);
    return slot;
}

} // namespace

QString FormatByMacros(const QString& value, const QString& format) {
    const ReadFormat& read = readFormat(format);
    try {
        switch (read.kind) {
        case ReadFormat::Characters:
            return formatCharacters(value, MacroReader(format));
        case ReadFormat::Number:
            return formatNumber(value, read.number);
        case ReadFormat::DateTime: {
            // Everything the macros change comes back when this returns, also on failure.
            FormatSettingsGuard guard;
            formatSettings().CurrencyDecimals = 2;
            return formatDateTime(value, MacroReader(format));
        }
        case ReadFormat::None:
            break;
        }
    } catch (const Exception&) {
        return value;
    }
    return value;
}

void ParsePageList(const QString& text, TStrings& list) {
    constexpr qint64 MaxNumber = qint64(INT32_MAX);
    constexpr qint64 MaxInRange = 100000;
    std::set<qint64> pages;
    std::optional<qint64> rangeStart;
    bool rangeOpen = false;
    qint64 number = 0;
    bool inNumber = false;

    auto endNumber = [&]() {
        if (!inNumber)
            return;
        inNumber = false;
        pages.insert(number);
        if (rangeOpen) {
            const qint64 last = qMin(number - 1, *rangeStart + MaxInRange);
            for (qint64 page = *rangeStart + 1; page <= last; ++page)
                pages.insert(page);
            rangeOpen = false;
            rangeStart.reset();
        } else {
            rangeStart = number;
        }
        number = 0;
    };

    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            number = qMin(number * 10 + (c.unicode() - '0'), MaxNumber);
            inNumber = true;
            continue;
        }
        endNumber();
        if (c == QLatin1Char('-') && rangeStart && !rangeOpen)
            rangeOpen = true;
    }
    endNumber();

    const UpdateGuard update(list);
    list.Clear();
    for (const qint64 page : pages)
        list.Add(QString::number(page));
}

QString DataSetPart(const QString& name) {
    const qsizetype at = name.indexOf(QLatin1Char('.'));
    return at < 0 ? name : name.left(at);
}

QString FieldPart(const QString& name) {
    const qsizetype at = name.indexOf(QLatin1Char('.'));
    return at < 0 ? QString() : name.mid(at + 1);
}

QString JoinName(const QString& dataSetName, const QString& fieldName) {
    if (!dataSetName.isEmpty() && !fieldName.isEmpty())
        return dataSetName + QLatin1Char('.') + fieldName;
    return dataSetName + fieldName;
}

double StrToFloatDef(const QString& text, double defaultValue) {
    double value = 0;
    if (trimControl(text).isEmpty() || !TryStrToFloat(text, value))
        return defaultValue;
    return value;
}

QString PadLeft(const QString& text, int width) {
    return text.size() >= width ? text : text.rightJustified(width, QLatin1Char(' '));
}

QString PadRight(const QString& text, int width) {
    return text.size() >= width ? text : text.leftJustified(width, QLatin1Char(' '));
}

QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar) {
    QString result = text;
    result.replace(oldChar, newChar);
    return result;
}

QString ProperCase(const QString& text) {
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const bool wordStart = i == 0 || text.at(i - 1) == QLatin1Char(' ');
        result[i] = wordStart ? text.at(i).toUpper() : text.at(i).toLower();
    }
    return result;
}

QString StringOfChar(QChar c, int count) {
    return count > 0 ? QString(count, c) : QString();
}

} // namespace kw
