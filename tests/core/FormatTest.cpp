#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/NumberFormat.h"

#include <QDate>

#include <gtest/gtest.h>

namespace kw {
namespace {

// English (United States) settings for every test; the process-wide ones come back after.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override { setFormatSettings(FormatSettings()); }
    FormatSettingsGuard guard;
};

// --- Locale settings -------------------------------------------------------------------

TEST_F(FormatTest, SettingsFromLocalesUseOurPatternLetters) {
    const FormatSettings us = FormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(us.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(us.ThousandSeparator, QLatin1Char(','));
    EXPECT_EQ(us.ShortDateFormat, QStringLiteral("m/d/yy"));
    EXPECT_EQ(us.DateSeparator, QLatin1Char('/'));
    EXPECT_EQ(us.LongDateFormat, QStringLiteral("dddd, mmmm d, yyyy"));
    EXPECT_EQ(us.ShortTimeFormat, QStringLiteral("h:nn AMPM"));
    EXPECT_EQ(us.LongTimeFormat, QStringLiteral("h:nn:ss AMPM"));
    EXPECT_EQ(us.TimeSeparator, QLatin1Char(':'));
    EXPECT_EQ(us.CurrencyString, QStringLiteral("$"));
    EXPECT_EQ(us.CurrencyFormat, 0);
    EXPECT_EQ(us.CurrencyDecimals, 2);
    EXPECT_EQ(us.LongDayNames.value(0), QStringLiteral("Sunday"));
    EXPECT_EQ(us.ShortMonthNames.value(11), QStringLiteral("Dec"));

    const FormatSettings de = FormatSettings::fromLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(de.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(de.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.ShortDateFormat, QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(de.DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.ShortTimeFormat, QStringLiteral("hh:nn"));
    EXPECT_EQ(de.CurrencyString, QStringLiteral("€"));
    EXPECT_EQ(de.CurrencyFormat, 3);
    EXPECT_EQ(de.LongDayNames.value(1), QStringLiteral("Montag"));
    EXPECT_EQ(de.LongMonthNames.value(2), QStringLiteral("März"));

    // The "C" locale has no real settings: the English (United States) ones stand in.
    EXPECT_EQ(FormatSettings::fromLocale(QLocale::c()), us);
}

TEST_F(FormatTest, LocalePatternsFormatLikeTheLocale) {
    // Whatever the locale writes, our translation of its patterns writes the same.
    const QDate date(2024, 3, 9);
    const double day = EncodeDate(2024, 3, 9) + EncodeTime(14, 5, 7, 0);
    for (const char* name : {"en_US", "de_DE", "fr_FR", "ru_RU", "en_GB", "ja_JP"}) {
        SCOPED_TRACE(name);
        const QLocale locale{QString::fromLatin1(name)};
        setFormatSettings(FormatSettings::fromLocale(locale));
        EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), day),
                  locale.toString(date, QLocale::ShortFormat));
        EXPECT_EQ(FormatDateTime(QStringLiteral("dddddd"), day),
                  locale.toString(date, QLocale::LongFormat));
        EXPECT_EQ(FormatDateTime(QStringLiteral("t"), day),
                  locale.toString(QTime(14, 5, 7), QLocale::ShortFormat));
    }
}

TEST_F(FormatTest, GuardRestoresEverySetting) {
    const FormatSettings before = formatSettings();
    {
        FormatSettingsGuard inner;
        FormatSettings& s = formatSettings();
        s.DecimalSeparator = QLatin1Char(',');
        s.ShortDateFormat = QStringLiteral("yyyy");
        s.TimeAMString = QStringLiteral("x");
        s.LongMonthNames[0] = QStringLiteral("Jan!");
        s.CurrencyDecimals = 0;
        EXPECT_FALSE(formatSettings() == before);
    }
    EXPECT_EQ(formatSettings(), before);
    try {
        FormatSettingsGuard inner;
        formatSettings().ThousandSeparator = QLatin1Char(' ');
        throw EConvertError(QStringLiteral("boom"));
    } catch (const EConvertError&) {
    }
    EXPECT_EQ(formatSettings(), before);
}

// --- Date and time ---------------------------------------------------------------------

// Money in each placement of the currency string, with the currency decimals; a negative
// amount that rounds to zero has no sign.
TEST_F(FormatTest, FormatCurrencyPlacesTheCurrencyStringAndSign) {
    struct Case {
        int format;
        int decimals;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, 2, 1234.5, "$1,234.50"}, {1, 2, 12, "12.00$"},    {2, 2, -3.25, "-$ 3.25"},
        {3, 0, 1234.5, "1,235 $"},   {0, 2, -0.001, "$0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        formatSettings().CurrencyFormat = c.format;
        formatSettings().CurrencyDecimals = c.decimals;
        EXPECT_EQ(FormatCurrency(c.value), QString::fromUtf8(c.text));
    }
}

TEST_F(FormatTest, FormatDateTimePatternLetters) {
    const double saturdayEvening = 36526.75; // Saturday, 1 January 2000, 18:00
    const double mondayMorning = EncodeDate(2001, 10, 8) + EncodeTime(1, 5, 9, 45);
    const struct {
        const char* pattern;
        double value;
        const char* expect;
    } cases[] = {
        {"d/m/yy", saturdayEvening, "1/1/00"},
        {"dd.mm.yyyy", saturdayEvening, "01.01.2000"},
        {"dddd, mmmm d", saturdayEvening, "Saturday, January 1"},
        {"ddd mmm", saturdayEvening, "Sat Jan"},
        {"DDDD MMMM YYYY", saturdayEvening, "Saturday January 2000"},
        {"ddddd", saturdayEvening, "1/1/2000"},
        {"dddddd", saturdayEvening, "Saturday, January 1, 2000"},
        {"hh:nn:ss", saturdayEvening, "18:00:00"},
        {"h:mm", mondayMorning, "1:05"}, // m right after h is the minute
        {"hh:mm:ss.zzz", mondayMorning, "01:05:09.045"},
        {"h:n:s z", mondayMorning, "1:5:9 45"},
        {"d/m mm", mondayMorning, "8/10 10"},
        {"h:mm am/pm", saturdayEvening, "6:00 pm"},
        {"h:mm AM/PM", mondayMorning, "1:05 AM"},
        {"h a/p", saturdayEvening, "6 p"},
        {"h A/P", mondayMorning, "1 A"},
        {"hh ampm", saturdayEvening, "06 PM"},
        {"ampm h", saturdayEvening, "PM 6"},
        {"h am/pm", 36526, "12 am"},
        {"h:nn", saturdayEvening, "18:00"},
        {"t", saturdayEvening, "6:00 PM"},
        {"tt", saturdayEvening, "6:00:00 PM"},
        {"c", saturdayEvening, "1/1/2000 6:00:00 PM"},
        {"", saturdayEvening, "1/1/2000 6:00:00 PM"},
        {"c", 36526, "1/1/2000"},
        {"yyyy-mm-dd\"T\"hh:nn", saturdayEvening, "2000-01-01T18:00"},
        {"'day' d, \"month\" m", saturdayEvening, "day 1, month 1"},
        {"d \"unclosed", saturdayEvening, "1 unclosed"},
        {"yyyy-mm-dd", -1, "1899-12-29"},
        {"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
        {"yyyy-mm-dd", 0, "1899-12-30"},
        {"yyyy-mm-dd hh:nn:ss", 36526.9999999999, "2000-01-02 00:00:00"},
        {"d x q", saturdayEvening, "1 x q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), c.value).toStdString(),
                  std::string(c.expect));
    }
}

TEST_F(FormatTest, FormatDateTimeUsesTheSeparatorsAndNamesOfTheSettings) {
    FormatSettings& s = formatSettings();
    s.DateSeparator = QLatin1Char('-');
    s.TimeSeparator = QLatin1Char('.');
    s.TimeAMString = QStringLiteral("vorm.");
    s.TimePMString = QStringLiteral("nachm.");
    s.LongMonthNames[0] = QStringLiteral("Januar");
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    EXPECT_EQ(FormatDateTime(QStringLiteral("yy/mm/dd hh:nn"), 36526.75),
              QStringLiteral("00-01-01 18.00"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("h ampm"), 36526.75), QStringLiteral("6 nachm."));
    EXPECT_EQ(FormatDateTime(QStringLiteral("mmmm"), 36526), QStringLiteral("Januar"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), 36526), QStringLiteral("01-01-2000"));
    EXPECT_THROW(FormatDateTime(QStringLiteral("d"), 1e10), EConvertError);
    EXPECT_THROW(FormatDateTime(QStringLiteral("d"), -693594), EConvertError);
    EXPECT_THROW(FormatDateTime(QStringLiteral("d"), 2958466), EConvertError);
    s.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), -693593), QStringLiteral("0001-01-01"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), 2958465.5), QStringLiteral("9999-12-31"));
}

TEST_F(FormatTest, EncodeAndDecodeDates) {
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
    EXPECT_EQ(EncodeTime(18, 0, 0, 0), 0.75);
    EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    const DateTimeParts p = DecodeDateTime(36526.75);
    EXPECT_EQ(p.year, 2000);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(p.hour, 18);
    EXPECT_EQ(p.dayOfWeek, 7);                     // Saturday
    EXPECT_EQ(DecodeDateTime(36527).dayOfWeek, 1); // Sunday
}

TEST_F(FormatTest, ReadingDatesAndTimes) {
    EXPECT_EQ(StrToDate(QStringLiteral("1/2/2000")), 36527);
    EXPECT_EQ(StrToDate(QStringLiteral(" 1 / 2 / 2000 ")), 36527);
    const int year = QDate::currentDate().year();
    EXPECT_EQ(StrToDate(QStringLiteral("1/2")), EncodeDate(year, 1, 2));
    // Two-digit years fall within 49 years back and 50 ahead of this year.
    const int back = (year - 49) % 100;
    const int ahead = (year + 50) % 100;
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/%1").arg(back)), EncodeDate(year - 49, 1, 1));
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/%1").arg(ahead)), EncodeDate(year + 50, 1, 1));
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/0099")), EncodeDate(99, 1, 1));
    for (const char* bad : {"13/1/2000", "2/30/2000", "1-2-2000", "1/2/2000 x", "", "abc"}) {
        SCOPED_TRACE(bad);
        double value = 0;
        EXPECT_FALSE(TryStrToDate(QString::fromLatin1(bad), value));
    }
    try {
        StrToDate(QStringLiteral("31/12/1999"));
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'31/12/1999' is not a valid date"));
    }

    FormatSettings& s = formatSettings();
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.DateSeparator = QLatin1Char('.');
    EXPECT_EQ(StrToDate(QStringLiteral("02.01.2000")), 36527);
    s.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    EXPECT_EQ(StrToDate(QStringLiteral("2000.01.02")), 36527);

    EXPECT_EQ(StrToTime(QStringLiteral("18:00")), 0.75);
    EXPECT_EQ(StrToTime(QStringLiteral("6:00 PM")), 0.75);
    EXPECT_EQ(StrToTime(QStringLiteral("6 pm")), 0.75);
    EXPECT_EQ(StrToTime(QStringLiteral("12:00 AM")), 0);
    EXPECT_EQ(StrToTime(QStringLiteral("0:00:01")), 1.0 / 86400);
    EXPECT_THROW(StrToTime(QStringLiteral("25:00")), EConvertError);
    EXPECT_THROW(StrToTime(QStringLiteral("13:00 PM")), EConvertError);
    EXPECT_THROW(StrToTime(QStringLiteral("6")), EConvertError);
    EXPECT_EQ(StrToDateTime(QStringLiteral("2000.01.01 6:00 PM")), 36526.75);
    EXPECT_EQ(StrToDateTime(QStringLiteral("2000.01.01")), 36526);
    EXPECT_EQ(StrToDateTime(QStringLiteral("18:00")), 0.75);
    EXPECT_THROW(StrToDateTime(QStringLiteral("2000.01.01 x")), EConvertError);
}

// --- Numbers ---------------------------------------------------------------------------

TEST_F(FormatTest, FormatFloatPatterns) {
    const struct {
        const char* pattern;
        double value;
        const char* expect;
    } cases[] = {
        {"0.00", 1234.567, "1234.57"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0", 0, "0"},
        {",0.00", 1234.5, "1,234.50"},
        {",00.00", 5, "05.00"},
        {"#.##", 0.5, ".5"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1.5"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.256, "1.26"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {".00", 12.5, "12.50"},
        {"00-00", 1234, "12-34"},
        {"0", 2.5, "3"}, // half away from zero
        {"0", -2.5, "-3"},
        {"0.00", 0.125, "0.13"},
        {"0.0", 0.25, "0.3"},
        {"0.00", 1.005, "1.00"}, // 1.005 is stored as 1.00499999999999989...
        {"0.00", 9.999, "10.00"},
        {"0.00", -0.001, "0.00"},
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0.00;(0.00)", 5, "5.00"},
        {"0.00;(0.00);zero", 0, "zero"},
        {"0.00;;\"nil\"", -0.001, "nil"}, // rounds to zero: the zero section
        {"0.00;;", -5, "-5.00"},          // empty sections fall back to the first
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00E-00", 0.000123, "1.23E-04"},
        {"0.00e+0", -12345, "-1.23e+4"},
        {"00.0E+0", 12345, "12.3E+3"},
        {"0.00E+00", 0, "0.00E+00"},
        {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
        {"0.00 'kg'", 2, "2.00 kg"},
        {"0.00 \"a;b\"", 2, "2.00 a;b"},
        {"", 1.5, "1.5"},
        {"0.00", 1e20, "1E20"},
        {"#,##0", 123456789012345678.0, "123,456,789,012,345,680"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value).toStdString(),
                  std::string(c.expect))
            << c.value;
    }
    FormatSettings& s = formatSettings();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234567.891), QStringLiteral("1.234.567,89"));
}

TEST_F(FormatTest, ReadingNumbers) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } floats[] = {
        {" 1.5 ", true, 1.5}, {"-2", true, -2},     {"+3.", true, 3},     {".5", true, 0.5},
        {"1e3", true, 1000},  {"1E-2", true, 0.01}, {"\t7\r\n", true, 7}, {"", false, 0},
        {"abc", false, 0},    {"1.2.3", false, 0},  {"1,5", false, 0},    {"1e", false, 0},
        {"--1", false, 0},    {"1 2", false, 0},    {"inf", false, 0},    {"nan", false, 0},
        {".", false, 0},      {"1e999", false, 0},  {"0x10", false, 0},   {"1,000", false, 0},
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(c.text);
        double value = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromLatin1(c.text), value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    double value = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,5"), value, QLatin1Char(',')));
    EXPECT_EQ(value, 1.5);
    try {
        StrToFloat(QStringLiteral("x1"));
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x1' is not a valid floating point value"));
    }

    const struct {
        const char* text;
        bool ok;
        int value;
    } ints[] = {
        {"42", true, 42},
        {" -7 ", true, -7},
        {"$FF", true, 255},
        {"0x10", true, 16},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"1.5", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"99999999999999", false, 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.text);
        std::int32_t n = -99;
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text), n), c.ok);
        if (c.ok) {
            EXPECT_EQ(n, c.value);
        }
    }
    try {
        StrToInt(QStringLiteral("abc"));
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    EXPECT_EQ(FloatToStr(1.5e20), QStringLiteral("1.5E20"));
}

} // namespace
} // namespace kw
