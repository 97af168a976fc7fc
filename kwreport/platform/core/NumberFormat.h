#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

namespace kw {

// Reading numbers the way users type them: blanks (codes 0-32) around the text are ignored,
// then an optional sign, digits with at most one decimal separator (the user's, see
// formatSettings()) and an optional exponent ("1E5", "2.5e-3"). Thousands separators are
// not accepted.
// The text without the blanks (codes 0-32) around it.
inline QStringView TrimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}
bool TryStrToFloat(const QString& text, double& value);
bool TryStrToFloat(const QString& text, double& value, QChar decimalSeparator);
// As TryStrToFloat; raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const QString& text);

// A whole number: blanks around it, an optional sign, decimal digits or "$" followed by
// hexadecimal digits, within the 32-bit range.
bool TryStrToInt(const QString& text, std::int32_t& value);
// As TryStrToInt; raises EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(const QString& text);

// The general number format (formatGeneral).
QString FloatToStr(double value);

// Formats a number with a pattern of "0" (a digit always written) and "#" (a digit written
// only when significant) placeholders, "." (the user's decimal separator), "," anywhere in
// the section (the user's thousands separator every three integer digits), "E+0"/"E-0"
// (scientific notation; "+" writes the sign of the exponent always, "-" only when negative;
// the zeros after it give the least number of exponent digits), text in double or single
// quotes and any other character as written. Up to three sections separated by ";" format
// positive, negative and zero values; a negative value printed with the first section gets
// a "-" in front. Values are rounded half away from zero on their 18-digit decimal form.
// An empty pattern, and values of 1E18 or more without exponent, use the general format.
QString FormatFloat(const QString& pattern, double value);
// As FormatFloat, with these separators in place of the user's.
QString FormatFloat(const QString& pattern, double value, QChar decimalSeparator,
                    QChar thousandSeparator);
// An amount of money as the user's settings write it: thousands separators, the currency
// decimals, the currency string placed by the currency format (0 "$1", 1 "1$", 2 "$ 1",
// 3 "1 $"), and "-" in front of a negative amount that does not round to zero.
QString FormatCurrency(double value);

} // namespace kw
