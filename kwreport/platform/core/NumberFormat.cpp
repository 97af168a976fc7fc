#include "NumberFormat.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "Variant.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

namespace {

// The first 18 significant digits of |v| and its decimal exponent: |v| = 0.digits * 10^exponent.
void decimalDigits(double v, std::string& digits, int& exponent) {
    digits.clear();
    exponent = 0;
    v = std::fabs(v);
    if (v == 0) {
        digits.assign(1, '0');
        return;
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 17);
    const std::string_view text(buffer, std::size_t(result.ptr - buffer));
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    exponent += 1;
}

// Keeps `keep` leading digits, rounding half away from zero; may add a digit in front.
void roundDigits(std::string& digits, int& exponent, int keep) {
    if (keep < 0) {
        digits.assign(1, '0');
        exponent = 0;
        return;
    }
    if (std::size_t(keep) >= digits.size())
        return;
    const bool up = digits[std::size_t(keep)] >= '5';
    digits.resize(std::size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9') {
            digits[std::size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[std::size_t(i)];
        } else {
            digits.insert(digits.begin(), '1');
            ++exponent;
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty()) {
        digits.assign(1, '0');
        exponent = 0;
    }
}

bool allZero(const std::string& digits) {
    return digits.find_first_not_of('0') == std::string::npos;
}

std::vector<QString> splitSections(const QString& pattern) {
    std::vector<QString> sections(1);
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            if (sections.size() == 3)
                break;
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

struct SectionLayout {
    int integerPlaceholders = 0;
    int minIntegerDigits = 0; // placeholders from the first "0" to the decimal point
    int decimalPlaceholders = 0;
    int minDecimalDigits = 0; // up to the last "0" after the decimal point
    bool thousands = false;
    bool scientific = false;
    bool anyPlaceholder = false;
};

bool isExponentAt(const QString& s, qsizetype i) {
    return (s.at(i) == QLatin1Char('E') || s.at(i) == QLatin1Char('e')) && i + 1 < s.size() &&
           (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-'));
}

SectionLayout scanSection(const QString& s) {
    SectionLayout layout;
    bool afterPoint = false;
    int firstZero = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = s.indexOf(c, i + 1);
            i = end < 0 ? s.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            layout.anyPlaceholder = true;
            if (afterPoint) {
                ++layout.decimalPlaceholders;
                if (c == QLatin1Char('0'))
                    layout.minDecimalDigits = layout.decimalPlaceholders;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = layout.integerPlaceholders;
                ++layout.integerPlaceholders;
            }
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            layout.thousands = true;
        } else if (isExponentAt(s, i)) {
            layout.scientific = true;
            // The exponent's own zeros are no digit placeholders.
            i += 1;
            while (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('0'))
                ++i;
        }
    }
    if (firstZero >= 0)
        layout.minIntegerDigits = layout.integerPlaceholders - firstZero;
    return layout;
}

struct CompiledPattern {
    QString pattern;
    std::vector<QString> sections;
    std::vector<SectionLayout> layouts; // one per section
};

CompiledPattern compilePattern(const QString& pattern) {
    CompiledPattern compiled;
    compiled.pattern = pattern;
    compiled.sections = splitSections(pattern);
    for (const QString& section : compiled.sections)
        compiled.layouts.push_back(scanSection(section));
    return compiled;
}

// The general format with this decimal separator in place of the user's.
QString formatGeneralWith(double value, QChar decimalSeparator) {
    QChar& separator = formatSettings().DecimalSeparator;
    const QChar saved = separator;
    separator = decimalSeparator;
    QString text = formatGeneral(value);
    separator = saved;
    return text;
}

// The characters of a formatted number, gathered without a heap allocation per character.
class NumberText {
public:
    void reserve(qsizetype size) { m_chars.reserve(size); }
    NumberText& operator+=(QChar c) {
        m_chars.append(c.unicode());
        return *this;
    }
    NumberText& operator+=(QLatin1Char c) { return *this += QChar(c); }
    NumberText& operator+=(QStringView text) {
        m_chars.append(text.utf16(), text.size());
        return *this;
    }
    QString toString() const {
        return QString(reinterpret_cast<const QChar*>(m_chars.constData()), m_chars.size());
    }

private:
    QVarLengthArray<char16_t, 64> m_chars;
};

QString applySection(const QString& s, const SectionLayout& layout, std::string_view intDigits,
                     std::string_view fraction, int exponent, bool minus, QChar decimalSeparator,
                     QChar thousandSeparator) {
    NumberText out;
    out.reserve(s.size() + qsizetype(intDigits.size() + intDigits.size() / 3 + fraction.size()) +
                8);
    if (minus)
        out += QLatin1Char('-');
    const int L = int(intDigits.size());
    const int P = layout.integerPlaceholders;
    auto emitInteger = [&](int from, int to) {
        for (int j = qMax(from, 0); j <= to && j < L; ++j) {
            out += QLatin1Char(intDigits[std::size_t(j)]);
            const int remaining = L - 1 - j;
            if (layout.thousands && remaining > 0 && remaining % 3 == 0)
                out += thousandSeparator;
        }
    };
    int intIndex = 0;
    int decIndex = 0;
    bool afterPoint = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = s.indexOf(c, i + 1);
            if (end < 0)
                end = s.size();
            out += QStringView(s).mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (std::size_t(decIndex) < fraction.size())
                    out += QLatin1Char(fraction[std::size_t(decIndex)]);
                ++decIndex;
            } else {
                const int shift = L - P;
                emitInteger(intIndex == 0 ? 0 : intIndex + shift, intIndex + shift);
                ++intIndex;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            if (P == 0)
                emitInteger(0, L - 1);
            if (!fraction.empty())
                out += decimalSeparator;
        } else if (c == QLatin1Char(',')) {
            // Only switches grouping on.
        } else if (isExponentAt(s, i)) {
            const bool alwaysSign = s.at(i + 1) == QLatin1Char('+');
            out += c;
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (alwaysSign)
                out += QLatin1Char('+');
            i += 1;
            int zeros = 0;
            while (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('0')) {
                ++i;
                ++zeros;
            }
            out += QString::number(std::abs(exponent))
                       .rightJustified(qMin(zeros, 4), QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out.toString();
}

} // namespace

bool TryStrToFloat(const QString& text, double& value) {
    return TryStrToFloat(text, value, formatSettings().DecimalSeparator);
}

bool TryStrToFloat(const QString& text, double& value, QChar decimalSeparator) {
    const QStringView number = TrimBlanks(text);
    const qsizetype begin = number.data() - text.constData();
    const qsizetype end = begin + number.size();
    // The number in the C locale's spelling: never longer than the text, and on the stack
    // for every number a report prints.
    char stackDigits[64];
    std::string heapDigits;
    char* ascii = stackDigits;
    if (end - begin > qsizetype(sizeof stackDigits)) {
        heapDigits.resize(std::size_t(end - begin));
        ascii = heapDigits.data();
    }
    std::size_t length = 0;
    auto put = [&](char c) { ascii[length++] = c; };
    // The mantissa's digits as a whole number while it stays exact.
    std::uint64_t mantissa = 0;
    bool exact = true;
    qsizetype i = begin;
    auto digitsHere = [&]() {
        int n = 0;
        while (i < end && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
            const char digit = char(text.at(i).unicode());
            put(digit);
            exact = exact && mantissa <= (std::uint64_t(1) << 53) / 10;
            mantissa = mantissa * 10 + std::uint64_t(digit - '0');
            ++i;
            ++n;
        }
        return n;
    };
    bool negative = false;
    if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int mantissaDigits = digitsHere();
    int decimals = 0;
    if (i < end && text.at(i) == decimalSeparator) {
        put('.');
        ++i;
        decimals = digitsHere();
        mantissaDigits += decimals;
    }
    if (mantissaDigits == 0)
        return false;
    bool exponent = false;
    if (i < end && (text.at(i) == QLatin1Char('E') || text.at(i) == QLatin1Char('e'))) {
        exponent = true;
        put('e');
        ++i;
        if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            put(char(text.at(i).unicode()));
            ++i;
        }
        if (digitsHere() == 0)
            return false;
    }
    if (i != end)
        return false;
    double parsed = 0;
    // A mantissa of at most 53 bits divided by an exact power of ten is rounded once, and
    // so exactly as the full conversion rounds it.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exact && mantissa <= (std::uint64_t(1) << 53) && !exponent && decimals <= 22) {
        parsed = double(mantissa) / kPowersOfTen[decimals];
    } else {
        const auto result = std::from_chars(ascii, ascii + length, parsed);
        if (result.ec != std::errc() || result.ptr != ascii + length)
            return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

double StrToFloat(const QString& text) {
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

bool TryStrToInt(const QString& text, std::int32_t& value) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < t.size() && t.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t.at(i) == QLatin1Char('0') &&
               (t.at(i + 1) == QLatin1Char('x') || t.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return false;
    qint64 magnitude = 0;
    for (; i < t.size(); ++i) {
        const int digit = QStringView(t).mid(i, 1).toInt(nullptr, 16);
        const QChar c = t.at(i);
        const bool isDigit = c.isDigit() && c.unicode() < 128;
        const bool isHex = base == 16 && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                                          (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
        if (!isDigit && !isHex)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > qint64(INT32_MAX) + 1)
            return false;
    }
    const qint64 signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX || signedValue < INT32_MIN)
        return false;
    value = std::int32_t(signedValue);
    return true;
}

std::int32_t StrToInt(const QString& text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString FloatToStr(double value) {
    return formatGeneral(value);
}

QString FormatFloat(const QString& pattern, double value) {
    const FormatSettings& settings = formatSettings();
    return FormatFloat(pattern, value, settings.DecimalSeparator, settings.ThousandSeparator);
}

QString FormatFloat(const QString& pattern, double value, QChar decimalSeparator,
                    QChar thousandSeparator) {
    if (pattern.isEmpty() || !std::isfinite(value))
        return formatGeneralWith(value, decimalSeparator);
    // A report formats every value of a column with one pattern: its sections and their
    // layouts are worked out once.
    thread_local CompiledPattern compiled;
    if (compiled.pattern.isNull() || compiled.pattern != pattern)
        compiled = compilePattern(pattern);
    const std::vector<QString>& sections = compiled.sections;
    auto sectionIndex = [&](std::size_t index) {
        return index < sections.size() && !sections[index].isEmpty() ? index : 0;
    };
    std::size_t index = value > 0 ? 0 : (value < 0 ? 1 : 2);
    const bool hasZeroSection = sections.size() >= 3 && !sections[2].isEmpty();

    // Kept between calls for their capacity.
    thread_local std::string digits;
    thread_local std::string intDigits;
    thread_local std::string fraction;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t own = sectionIndex(index);
        const QString& section = sections[own];
        const bool ownSection = own == index;
        const SectionLayout& layout = compiled.layouts[own];

        int exponent = 0;
        decimalDigits(value, digits, exponent);
        intDigits.clear();
        fraction.clear();
        int shownExponent = 0;
        if (layout.scientific) {
            const int precision =
                qBound(1, layout.integerPlaceholders + layout.decimalPlaceholders, 18);
            roundDigits(digits, exponent, precision);
            const bool zero = allZero(digits);
            shownExponent = zero ? 0 : exponent - layout.integerPlaceholders;
            std::string all = zero ? std::string() : digits;
            all.resize(std::size_t(precision), '0');
            const std::size_t integerPart =
                std::min(std::size_t(layout.integerPlaceholders), all.size());
            if (zero)
                intDigits.assign(std::size_t(layout.minIntegerDigits), '0');
            else
                intDigits.assign(all.data(), integerPart);
            fraction.assign(all.data() + integerPart, all.size() - integerPart);
        } else {
            if (std::fabs(value) >= 1e18)
                return formatGeneralWith(value, decimalSeparator);
            roundDigits(digits, exponent, exponent + layout.decimalPlaceholders);
            if (!allZero(digits)) {
                if (exponent > 0) {
                    intDigits.assign(digits, 0,
                                     std::size_t(qMin<int>(exponent, int(digits.size()))));
                    intDigits.resize(std::size_t(exponent), '0');
                }
                for (int k = 0; k < layout.decimalPlaceholders; ++k) {
                    const int pos = exponent + k;
                    fraction +=
                        pos >= 0 && pos < int(digits.size()) ? digits[std::size_t(pos)] : '0';
                }
            } else {
                fraction.assign(std::size_t(layout.decimalPlaceholders), '0');
            }
            if (int(intDigits.size()) < layout.minIntegerDigits)
                intDigits.insert(0, std::size_t(layout.minIntegerDigits) - intDigits.size(), '0');
        }
        while (int(fraction.size()) > layout.minDecimalDigits && !fraction.empty() &&
               fraction.back() == '0')
            fraction.pop_back();

        const bool roundedToZero = allZero(intDigits) && allZero(fraction);
        if (pass == 0 && roundedToZero && index != 2 && hasZeroSection) {
            index = 2;
            continue;
        }
        const bool minus = value < 0 && !ownSection && !roundedToZero;
        return applySection(section, layout, intDigits, fraction, shownExponent, minus,
                            decimalSeparator, thousandSeparator);
    }
    return {};
}

QString FormatCurrency(double value) {
    const FormatSettings& settings = formatSettings();
    // Made again only when the number of decimals changes.
    thread_local int patternDecimals = -1;
    thread_local QString pattern;
    if (patternDecimals != settings.CurrencyDecimals) {
        patternDecimals = settings.CurrencyDecimals;
        pattern = settings.CurrencyDecimals > 0
                      ? QStringLiteral("#,##0.") + QString(settings.CurrencyDecimals, u'0')
                      : QStringLiteral("#,##0");
    }
    const QString digits = FormatFloat(pattern, std::abs(value));
    QString text;
    switch (settings.CurrencyFormat) {
    case 1:
        text = digits + settings.CurrencyString;
        break;
    case 2:
        text = settings.CurrencyString + u' ' + digits;
        break;
    case 3:
        text = digits + u' ' + settings.CurrencyString;
        break;
    default:
        text = settings.CurrencyString + digits;
        break;
    }
    return value < 0 && digits != FormatFloat(pattern, 0.0) ? u'-' + text : text;
}

} // namespace kw
