#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace kw {

// The user's locale settings that number, date and currency formatting read.
//
// Date and time formats use the pattern letters of FormatDateTime (d, m, y, h, n, s, t, ampm;
// "/" stands for DateSeparator and ":" for TimeSeparator). Day names start with Sunday
// (index 0), month names with January (index 0).
struct FormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("m/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn AMPM");
    QString LongTimeFormat = QStringLiteral("h:nn:ss AMPM");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString CurrencyString = QStringLiteral("$");
    // 0 symbol before ("$1"), 1 after ("1$"), 2 before with a blank ("$ 1"),
    // 3 after with a blank ("1 $").
    int CurrencyFormat = 0;
    int CurrencyDecimals = 2;
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    QStringList ShortDayNames;
    QStringList LongDayNames;

    FormatSettings(); // English (United States) names and formats

    // The settings of a Qt locale, with its patterns translated to our pattern letters.
    // The "C" locale gives the English (United States) settings.
    static FormatSettings fromLocale(const QLocale& locale);

    friend bool operator==(const FormatSettings&, const FormatSettings&) = default;
};

// The process-wide settings: taken from QLocale::system() at first use; the application
// (and tests) may change them at any time.
FormatSettings& formatSettings();

// Replaces the process-wide settings.
void setFormatSettings(const FormatSettings& settings);

// Saves every process-wide setting and puts them back when it goes out of scope, also when
// an exception passes through.
class FormatSettingsGuard {
public:
    FormatSettingsGuard() : m_saved(formatSettings()) {}
    ~FormatSettingsGuard() { formatSettings() = m_saved; }
    FormatSettingsGuard(const FormatSettingsGuard&) = delete;
    FormatSettingsGuard& operator=(const FormatSettingsGuard&) = delete;

    const FormatSettings& saved() const { return m_saved; }

private:
    FormatSettings m_saved;
};

} // namespace kw
