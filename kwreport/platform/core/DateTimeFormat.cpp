#include "DateTimeFormat.h"

#include "Exceptions.h"
#include "FormatSettings.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace kw {

namespace {

constexpr qint64 MSecsPerDay = 86400000;
// Julian day number of 30 December 1899, day 0 of our dates.
constexpr qint64 JulianDayOfDayZero = 2415019;

// The number with leading zeros to at least `digits` digits.
void appendNumber(QString& out, int value, int digits) {
    if (value < 0) {
        out += QString::number(value).rightJustified(digits, QLatin1Char('0'));
        return;
    }
    char buffer[16];
    int length = 0;
    do {
        buffer[length++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = length; i < digits; ++i)
        out += QLatin1Char('0');
    while (length > 0)
        out += QLatin1Char(buffer[--length]);
}

// The upper case of a pattern character: letters of the patterns are ASCII.
QChar upper(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z')
        return QChar(char16_t(u - (u'a' - u'A')));
    return u < 0x80 ? c : c.toUpper();
}

// True when the pattern text at `at` starts with `word`, without regard to case.
bool startsWithAt(const QString& pattern, qsizetype at, QLatin1String word) {
    return QStringView(pattern).mid(at).startsWith(word, Qt::CaseInsensitive);
}

class DateTimeFormatter {
public:
    explicit DateTimeFormatter(double dateTime) : m_value(dateTime) {}

    void append(const QString& pattern, int level);
    QString result() const { return m_out; }

private:
    const DateTimeParts& parts() {
        if (!m_decoded) {
            m_parts = DecodeDateTime(m_value);
            m_decoded = true;
        }
        return m_parts;
    }

    double m_value;
    bool m_decoded = false;
    DateTimeParts m_parts;
    QString m_out;
    bool m_use12HourClock = false;
};

void DateTimeFormatter::append(const QString& pattern, int level) {
    // Nested formats (ddddd inside a user pattern) go one level deep, like the platform.
    if (level >= 2)
        return;
    const FormatSettings& settings = formatSettings();
    QChar lastToken = QLatin1Char(' ');
    qsizetype i = 0;
    const qsizetype size = pattern.size();
    while (i < size) {
        const QChar starter = pattern.at(i);
        QChar token = upper(starter);
        if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                token = QLatin1Char('N');
            lastToken = token;
        }
        qsizetype count = 1;
        const QChar token0 = upper(starter);
        auto countRun = [&]() {
            while (i + count < size && upper(pattern.at(i + count)) == token0)
                ++count;
        };
        switch (token.unicode()) {
        case 'Y': {
            countRun();
            const int year = parts().year;
            if (count <= 2)
                appendNumber(m_out, year % 100, 2);
            else
                appendNumber(m_out, year, 4);
            break;
        }
        case 'M': {
            countRun();
            const int month = parts().month;
            switch (count) {
            case 1:
            case 2:
                appendNumber(m_out, month, int(count));
                break;
            case 3:
                m_out += settings.ShortMonthNames.value(month - 1);
                break;
            default:
                m_out += settings.LongMonthNames.value(month - 1);
                break;
            }
            break;
        }
        case 'D': {
            countRun();
            switch (count) {
            case 1:
            case 2:
                appendNumber(m_out, parts().day, int(count));
                break;
            case 3:
                m_out += settings.ShortDayNames.value(parts().dayOfWeek - 1);
                break;
            case 4:
                m_out += settings.LongDayNames.value(parts().dayOfWeek - 1);
                break;
            case 5:
                append(settings.ShortDateFormat, level + 1);
                break;
            default:
                append(settings.LongDateFormat, level + 1);
                break;
            }
            break;
        }
        case 'H': {
            countRun();
            // A designator further on (before the next hour) makes this a 12-hour clock.
            bool betweenQuotes = false;
            for (qsizetype p = i + count; p < size; ++p) {
                const QChar c = pattern.at(p);
                if ((c == QLatin1Char('a') || c == QLatin1Char('A')) && !betweenQuotes) {
                    if (startsWithAt(pattern, p, QLatin1String("am/pm")) ||
                        startsWithAt(pattern, p, QLatin1String("a/p")) ||
                        startsWithAt(pattern, p, QLatin1String("ampm")))
                        m_use12HourClock = true;
                    break;
                }
                if (c == QLatin1Char('h') || c == QLatin1Char('H'))
                    break;
                if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                    betweenQuotes = !betweenQuotes;
            }
            int hour = parts().hour;
            if (m_use12HourClock) {
                if (hour == 0)
                    hour = 12;
                else if (hour > 12)
                    hour -= 12;
            }
            appendNumber(m_out, hour, count > 2 ? 2 : int(count));
            break;
        }
        case 'N':
            countRun();
            appendNumber(m_out, parts().minute, count > 2 ? 2 : int(count));
            break;
        case 'S':
            countRun();
            appendNumber(m_out, parts().second, count > 2 ? 2 : int(count));
            break;
        case 'Z':
            countRun();
            appendNumber(m_out, parts().millisecond, count > 3 ? 3 : int(count));
            break;
        case 'T':
            countRun();
            append(count == 1 ? settings.ShortTimeFormat : settings.LongTimeFormat, level + 1);
            break;
        case 'C': {
            countRun();
            append(settings.ShortDateFormat, level + 1);
            const DateTimeParts& p = parts();
            if (p.hour != 0 || p.minute != 0 || p.second != 0) {
                m_out += QLatin1Char(' ');
                append(settings.LongTimeFormat, level + 1);
            }
            break;
        }
        case 'A': {
            const bool pm = parts().hour >= 12;
            if (startsWithAt(pattern, i, QLatin1String("am/pm"))) {
                m_out += pattern.mid(i + (pm ? 3 : 0), 2);
                count = 5;
                m_use12HourClock = true;
            } else if (startsWithAt(pattern, i, QLatin1String("a/p"))) {
                m_out += pattern.at(i + (pm ? 2 : 0));
                count = 3;
                m_use12HourClock = true;
            } else if (startsWithAt(pattern, i, QLatin1String("ampm"))) {
                m_out += pm ? settings.TimePMString : settings.TimeAMString;
                count = 4;
                m_use12HourClock = true;
            } else {
                m_out += starter;
            }
            break;
        }
        case '/':
            m_out += settings.DateSeparator;
            break;
        case ':':
            m_out += settings.TimeSeparator;
            break;
        case '\'':
        case '"': {
            qsizetype end = pattern.indexOf(starter, i + 1);
            if (end < 0)
                end = size;
            m_out += QStringView(pattern).mid(i + 1, end - i - 1);
            count = end - i + 1;
            break;
        }
        default:
            m_out += starter;
            break;
        }
        i += count;
    }
}

int currentYear() {
    return QDate::currentDate().year();
}

int expandYear(int year, int digits) {
    if (digits > 2 || year >= 100)
        return year;
    const int now = currentYear();
    int full = now / 100 * 100 + year;
    if (full > now + 50)
        full -= 100;
    else if (full <= now - 50)
        full += 100;
    return full;
}

// A small scanner over the text being read.
struct Scanner {
    const QString& text;
    qsizetype pos = 0;

    void skipBlanks() {
        while (pos < text.size() && text.at(pos).unicode() <= 32)
            ++pos;
    }
    bool atEnd() {
        skipBlanks();
        return pos >= text.size();
    }
    // Reads up to `maxDigits` digits; returns false when none is there.
    bool number(int& value, int& digits, int maxDigits = 9) {
        skipBlanks();
        value = 0;
        digits = 0;
        while (pos < text.size() && digits < maxDigits && text.at(pos) >= QLatin1Char('0') &&
               text.at(pos) <= QLatin1Char('9')) {
            value = value * 10 + (text.at(pos).unicode() - '0');
            ++pos;
            ++digits;
        }
        return digits > 0;
    }
    bool separator(QChar c) {
        skipBlanks();
        if (pos < text.size() && text.at(pos) == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool word(const QString& w) {
        skipBlanks();
        if (!w.isEmpty() && QStringView(text).mid(pos).startsWith(w, Qt::CaseInsensitive)) {
            pos += w.size();
            return true;
        }
        return false;
    }
};

enum class DateOrder { MDY, DMY, YMD };

DateOrder dateOrder(const QString& format) {
    for (QChar c : format) {
        switch (c.toUpper().unicode()) {
        case 'D':
            return DateOrder::DMY;
        case 'Y':
            return DateOrder::YMD;
        case 'M':
            return DateOrder::MDY;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

bool scanDate(Scanner& s, double& value) {
    const FormatSettings& settings = formatSettings();
    int n1 = 0, n2 = 0, n3 = 0, d1 = 0, d2 = 0, d3 = 0;
    if (!s.number(n1, d1) || !s.separator(settings.DateSeparator) || !s.number(n2, d2))
        return false;
    int year = 0, month = 0, day = 0;
    const DateOrder order = dateOrder(settings.ShortDateFormat);
    const qsizetype save = s.pos;
    if (s.separator(settings.DateSeparator) && s.number(n3, d3)) {
        switch (order) {
        case DateOrder::MDY:
            month = n1, day = n2, year = expandYear(n3, d3);
            break;
        case DateOrder::DMY:
            day = n1, month = n2, year = expandYear(n3, d3);
            break;
        case DateOrder::YMD:
            year = expandYear(n1, d1), month = n2, day = n3;
            break;
        }
    } else {
        s.pos = save;
        year = currentYear();
        if (order == DateOrder::DMY)
            day = n1, month = n2;
        else
            month = n1, day = n2;
    }
    return TryEncodeDate(year, month, day, value);
}

bool scanTime(Scanner& s, double& value) {
    const FormatSettings& settings = formatSettings();
    // -1: no designator, 0: AM, 1: PM.
    int designator = -1;
    auto readDesignator = [&]() {
        if (s.word(settings.TimeAMString) || s.word(QStringLiteral("AM")))
            designator = 0;
        else if (s.word(settings.TimePMString) || s.word(QStringLiteral("PM")))
            designator = 1;
    };
    readDesignator();
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!s.number(hour, digits))
        return false;
    bool hasMinutes = false;
    if (s.separator(settings.TimeSeparator)) {
        if (!s.number(minute, digits))
            return false;
        hasMinutes = true;
        if (s.separator(settings.TimeSeparator)) {
            if (!s.number(second, digits))
                return false;
            if (s.separator(QLatin1Char('.')) || s.separator(settings.DecimalSeparator)) {
                if (!s.number(msec, digits, 3))
                    return false;
            }
        }
    }
    if (designator < 0)
        readDesignator();
    if (!hasMinutes && designator < 0)
        return false; // a lone number is no time
    if (designator >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (designator == 1 ? 12 : 0);
    }
    return TryEncodeTime(hour, minute, second, msec, value);
}

[[noreturn]] void failRead(const char* what, const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

} // namespace

DateTimeParts DecodeDateTime(double dateTime) {
    // Day numbers of 1 January 0001 and 31 December 9999.
    constexpr qint64 FirstDay = -693593;
    constexpr qint64 LastDay = 2958465;
    auto invalid = [dateTime]() {
        return EConvertError(QStringLiteral("Invalid date-time value %1").arg(dateTime));
    };
    if (!std::isfinite(dateTime) || dateTime <= double(FirstDay - 1) ||
        dateTime >= double(LastDay + 1))
        throw invalid();
    qint64 day = qint64(std::trunc(dateTime));
    qint64 msec = qint64(std::llround(std::fabs(dateTime - std::trunc(dateTime)) * MSecsPerDay));
    if (msec >= MSecsPerDay) {
        msec -= MSecsPerDay;
        day += dateTime < 0 ? -1 : 1;
    }
    if (day < FirstDay || day > LastDay)
        throw invalid();
    const QDate date = QDate::fromJulianDay(JulianDayOfDayZero + day);
    DateTimeParts p;
    p.year = date.year();
    p.month = date.month();
    p.day = date.day();
    p.dayOfWeek = date.dayOfWeek() % 7 + 1;
    p.hour = int(msec / 3600000);
    p.minute = int(msec / 60000 % 60);
    p.second = int(msec / 1000 % 60);
    p.millisecond = int(msec % 1000);
    return p;
}

bool TryEncodeDate(int year, int month, int day, double& value) {
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    value = double(QDate(year, month, day).toJulianDay() - JulianDayOfDayZero);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& value) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    value = double((qint64(hour) * 3600 + minute * 60 + second) * 1000 + millisecond) /
            double(MSecsPerDay);
    return true;
}

double EncodeDate(int year, int month, int day) {
    double value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return value;
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
    double value = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, value))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return value;
}

QString FormatDateTime(const QString& pattern, double dateTime) {
    DateTimeFormatter formatter(dateTime);
    formatter.append(pattern.isEmpty() ? QStringLiteral("c") : pattern, 0);
    return formatter.result();
}

bool TryStrToDate(const QString& text, double& value) {
    Scanner s{text};
    double date = 0;
    if (!scanDate(s, date) || !s.atEnd())
        return false;
    value = date;
    return true;
}

double StrToDate(const QString& text) {
    double value = 0;
    if (!TryStrToDate(text, value))
        failRead("date", text);
    return value;
}

bool TryStrToTime(const QString& text, double& value) {
    Scanner s{text};
    double time = 0;
    if (!scanTime(s, time) || !s.atEnd())
        return false;
    value = time;
    return true;
}

double StrToTime(const QString& text) {
    double value = 0;
    if (!TryStrToTime(text, value))
        failRead("time", text);
    return value;
}

bool TryStrToDateTime(const QString& text, double& value) {
    Scanner s{text};
    double date = 0;
    if (scanDate(s, date)) {
        if (s.atEnd()) {
            value = date;
            return true;
        }
        double time = 0;
        if (!scanTime(s, time) || !s.atEnd())
            return false;
        value = date < 0 ? date - time : date + time;
        return true;
    }
    return TryStrToTime(text, value);
}

double StrToDateTime(const QString& text) {
    double value = 0;
    if (!TryStrToDateTime(text, value))
        failRead("date and time", text);
    return value;
}

double Now() {
    const QDateTime now = QDateTime::currentDateTime();
    return double(now.date().toJulianDay() - JulianDayOfDayZero) +
           double(now.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
}

} // namespace kw
