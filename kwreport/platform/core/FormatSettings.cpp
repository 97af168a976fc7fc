#include "FormatSettings.h"

#include <optional>

namespace kw {

namespace {

QStringList englishNames(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

// Counts the run of `c` starting at `i`.
qsizetype runLength(const QString& s, qsizetype i) {
    qsizetype n = 1;
    while (i + n < s.size() && s.at(i + n) == s.at(i))
        ++n;
    return n;
}

// Appends literal text so that no letter of it is read as a pattern letter.
void appendLiteral(QString& out, const QString& text) {
    if (text.isEmpty())
        return;
    bool needsQuotes = false;
    for (QChar c : text)
        if (c.isLetter() || c == QLatin1Char('"') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            needsQuotes = true;
    if (!needsQuotes) {
        out += text;
        return;
    }
    QString t = text;
    t.remove(QLatin1Char('"'));
    out += QLatin1Char('"') + t + QLatin1Char('"');
}

// Translates a Qt date or time pattern to our pattern letters. The first separator met
// between two fields becomes `separator` and is written as `separatorLetter`.
QString translatePattern(const QString& qt, QChar separatorLetter,
                         std::optional<QChar>& separator) {
    QString out;
    QString literal;
    auto flushLiteral = [&](bool betweenFields) {
        if (literal.isEmpty())
            return;
        // A single separator character between fields becomes the locale's separator.
        const QString trimmed = literal.trimmed();
        if (betweenFields && trimmed.size() == 1 && !trimmed.at(0).isLetterOrNumber() &&
            trimmed.at(0) != QLatin1Char(',') && (!separator || *separator == trimmed.at(0))) {
            separator = trimmed.at(0);
            const qsizetype at = literal.indexOf(trimmed.at(0));
            appendLiteral(out, literal.left(at));
            out += separatorLetter;
            appendLiteral(out, literal.mid(at + 1));
        } else {
            appendLiteral(out, literal);
        }
        literal.clear();
    };
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted literal; '' is a single quote.
            qsizetype j = i + 1;
            while (j < qt.size()) {
                if (qt.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < qt.size() && qt.at(j + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal += qt.at(j++);
            }
            if (j == i + 1 && j < qt.size())
                literal += QLatin1Char('\'');
            i = j + 1;
            continue;
        }
        const qsizetype n = runLength(qt, i);
        QString field;
        switch (c.unicode()) {
        case 'd':
            field = QString(qMin<qsizetype>(n, 4), QLatin1Char('d'));
            break;
        case 'M':
        case 'L':
            field = QString(qMin<qsizetype>(n, 4), QLatin1Char('m'));
            break;
        case 'y':
            field = n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'h':
        case 'H':
            field = n >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
            break;
        case 'm':
            field = n >= 2 ? QStringLiteral("nn") : QStringLiteral("n");
            break;
        case 's':
            field = n >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
            break;
        case 'z':
            field = n >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
            break;
        case 'A':
        case 'a':
            // "AP" / "ap" (also "A" / "a"): the designator.
            field = QStringLiteral("AMPM");
            if (i + 1 < qt.size() &&
                (qt.at(i + 1) == QLatin1Char('P') || qt.at(i + 1) == QLatin1Char('p'))) {
                flushLiteral(!out.isEmpty());
                out += field;
                i += 2;
                continue;
            }
            break;
        case 't':
            // Time zone: our values carry none.
            i += n;
            if (literal.trimmed().isEmpty())
                literal.clear();
            continue;
        default:
            literal += QString(n, c);
            i += n;
            continue;
        }
        flushLiteral(!out.isEmpty());
        out += field;
        i += n;
    }
    flushLiteral(false);
    return out.trimmed();
}

} // namespace

FormatSettings::FormatSettings()
    : ShortMonthNames(englishNames(
          {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})),
      LongMonthNames(englishNames({"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"})),
      ShortDayNames(englishNames({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"})),
      LongDayNames(englishNames(
          {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})) {}

FormatSettings FormatSettings::fromLocale(const QLocale& source) {
    const QLocale locale =
        source.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : source;
    FormatSettings s;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (decimal.size() == 1)
        s.DecimalSeparator = decimal.at(0);
    if (group.size() == 1)
        s.ThousandSeparator = group.at(0) == QChar(0x202F) ? QChar(0x00A0) : group.at(0);

    std::optional<QChar> dateSeparator;
    s.ShortDateFormat =
        translatePattern(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'), dateSeparator);
    s.LongDateFormat =
        translatePattern(locale.dateFormat(QLocale::LongFormat), QLatin1Char('/'), dateSeparator);
    s.DateSeparator = dateSeparator.value_or(QLatin1Char('/'));
    std::optional<QChar> timeSeparator;
    s.ShortTimeFormat =
        translatePattern(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'), timeSeparator);
    s.LongTimeFormat =
        translatePattern(locale.timeFormat(QLocale::LongFormat), QLatin1Char(':'), timeSeparator);
    s.TimeSeparator = timeSeparator.value_or(QLatin1Char(':'));
    if (!locale.amText().isEmpty())
        s.TimeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        s.TimePMString = locale.pmText();

    s.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    // The position of the symbol, read from how the locale writes one unit of money.
    const QString one = locale.toCurrencyString(1.0);
    const qsizetype at = s.CurrencyString.isEmpty() ? -1 : one.indexOf(s.CurrencyString);
    if (at == 0) {
        const qsizetype after = s.CurrencyString.size();
        const QChar next = after < one.size() ? one.at(after) : QChar();
        s.CurrencyFormat = next.isSpace() ? 2 : 0;
    } else if (at > 0) {
        s.CurrencyFormat = one.at(at - 1).isSpace() ? 3 : 1;
    }
    const qsizetype point = one.indexOf(locale.decimalPoint());
    if (point >= 0) {
        int digits = 0;
        for (qsizetype i = point + 1; i < one.size() && one.at(i).isDigit(); ++i)
            ++digits;
        s.CurrencyDecimals = digits;
    } else {
        s.CurrencyDecimals = 0;
    }

    for (int month = 1; month <= 12; ++month) {
        s.ShortMonthNames[month - 1] = locale.monthName(month, QLocale::ShortFormat);
        s.LongMonthNames[month - 1] = locale.monthName(month, QLocale::LongFormat);
    }
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day; // Qt counts from Monday
        s.ShortDayNames[day] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[day] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

FormatSettings& formatSettings() {
    static FormatSettings settings = FormatSettings::fromLocale(QLocale::system());
    return settings;
}

void setFormatSettings(const FormatSettings& settings) {
    formatSettings() = settings;
}

} // namespace kw
