#include "expr/TextUtils.h"
#include "platform/core/FormatSettings.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

struct MacroCase {
    const char* value;
    const char* format;
    const char* expect;
};

// English settings with "." as decimal separator; the process-wide ones come back afterwards.
class FormatByMacrosTest : public ::testing::Test {
protected:
    void SetUp() override { setFormatSettings(FormatSettings()); }

    void check(const MacroCase* begin, const MacroCase* end) {
        for (const MacroCase* c = begin; c != end; ++c) {
            SCOPED_TRACE(std::string("value '") + c->value + "' format '" + c->format + "'");
            EXPECT_EQ(FormatByMacros(QString::fromUtf8(c->value), QString::fromUtf8(c->format))
                          .toStdString(),
                      std::string(c->expect));
        }
    }
    template <std::size_t N>
    void check(const MacroCase (&cases)[N]) {
        check(cases, cases + N);
    }

    FormatSettingsGuard guard;
};

TEST_F(FormatByMacrosTest, CharacterFormats) {
    const MacroCase cases[] = {
        {"hello world", "@C @P ", "Hello World"},
        {" a ", "@C @U @T ", "A"},
        {"MiXeD", "@C @L ", "mixed"},
        {"MiXeD", "@C @U ", "MIXED"},
        {"  keep case  ", "@C @T ", "keep case"},
        {"  untrimmed ", "@C @U ", "  UNTRIMMED "},
        {"one\ttwo", "@C @P ", "One\ttwo"}, // a tab starts no word
        {"o'neil mcdonald", "@C @P ", "O'neil Mcdonald"},
        {"straße", "@C @U ", "STRASSE"},
        {"привет мир", "@C @P ", "Привет Мир"},
        // The first of @U, @L, @P present in that priority wins, wherever it is written.
        {"Ab", "@C @P @L @U ", "AB"},
        {"Ab", "@C @P @L ", "ab"},
        // Character formatting wins over number and date macros.
        {"1234.5", "@C @N @ND2 ", "1234.5"},
        {"x", "@C @D @U ", "X"},
    };
    check(cases);
}

TEST_F(FormatByMacrosTest, NumberFormats) {
    const MacroCase cases[] = {
        {"1234.5", "@N @ND2 @NS. @NT, ", "1,234.50"},
        {"1234.5", "@N @ND2 @NS. @NR10 ", "1230.00"},
        {"1.3", "@N @ND2 @NS. @NR0.5 ", "1.50"},
        {"1234.5", "@N ", "1234.50"}, // two decimals by default, no rounding step
        {"1234.5678", "@N @ND3 ", "1234.568"},
        {"2.5", "@N @ND0 ", "3"}, // decimals round half away from zero
        {"-2.5", "@N @ND0 ", "-3"},
        {"0.125", "@N @ND2 ", "0.13"},
        {"-1234567.891", "@N @ND1 @NT, ", "-1,234,567.9"},
        {"1234567,891", "@N @ND2 @NS, @NT. ", "1.234.567,89"},
        {"5", "@N @ND2 @NT, ", "05.00"},         // grouping asks for two integer digits
        {"1234.5", "@N @ND2 @NT  ", "1 234.50"}, // an empty value is one blank
        {"1234.5", "@N @ND2 @NT' ", "1'234.50"},
        // Rounding step: halves to even; with @NS the step's "." means that separator.
        {"25", "@N @ND0 @NR10 ", "20"},
        {"35", "@N @ND0 @NR10 ", "40"},
        {"1,3", "@N @ND2 @NS, @NR0.5 ", "1,50"},
        {"7", "@N @ND2 @NRx ", "7.00"},        // unreadable step counts as 1
        {"7.4", "@N @ND2 @NR ", "7.00"},       // so does an empty one
        {"1234.5", "@N @ND2 @NR0 ", "1234.5"}, // zero step fails: value unchanged
        {"1E12", "@N @ND2 @NR0.01 ", "1E12"},  // beyond the integer range: unchanged
        // Scientific notation ("NS "): the decimal separator macro must come first.
        {"1234.5", "@N @ND2 @NS. @NS ", "1.23E+3"},
        {"0.00012", "@N @ND1 @NS. @NS ", "1.2E-4"},
        {"1234.5", "@N @ND2 @NS ", "1234.5"}, // "@NS " first: blank separator, unreadable
        // Currency symbol: @CS symbol, @CP position.
        {"12.5", "@N @CT ", "$12.50"},
        {"12.5", "@N @CT @CP1 ", "12.50$"},
        {"12.5", "@N @CT @CSEUR @CP2 ", "EUR 12.50"},
        {"12.5", "@N @CT @CSEUR @CP3 ", "12.50 EUR"},
        {"12.5", "@N @CT @CP9 ", "12.50"},  // not a position: no symbol
        {"12.5", "@N @CT @CPx ", "$12.50"}, // unreadable: the user's position
        {"12.5", "@N @CS€ @CP3 ", "12.50"}, // no symbol without @CT
        // A value running to the end of the format loses its last character.
        {"1.5", "@N @ND3", "1.50"},
        {"1.5", "@N @ND31", "1.500"},
        {"1234.5", "@N @NT,", "1 234.50"},
        // Values that are no number come back unchanged.
        {"abc", "@N @ND2 ", "abc"},
        {"", "@N @ND2 ", ""},
        {"1234,5", "@N @ND2 @NS. ", "1234,5"},
        {"1,234.5", "@N @ND2 ", "1,234.5"},
        // From 1E18 the general format is used, with the separator the macros chose;
        // whole numbers written as such keep every digit.
        {"2E18", "@N @ND2 @NS, @NT. ", "2E18"},
        {"2500000000000000000", "@N @ND2 ", "2500000000000000000.00"},
        {"2500000000000000000", "@N @ND2 @NS, @NT. ", "2.500.000.000.000.000.000,00"},
    };
    check(cases);
}

// Whole numbers print without decimals unless @ND asks for them (or they are amounts of
// money), with every digit up to 64 bits.
TEST_F(FormatByMacrosTest, WholeNumbersKeepTheirDigits) {
    const MacroCase cases[] = {
        {"1", "@N ", "1"},
        {"-42", "@N ", "-42"},
        {" 7 ", "@N ", "7"},
        {"1.5", "@N ", "1.50"},
        {"1", "@N @ND2 ", "1.00"},
        {"1", "@N @ND0 ", "1"},
        {"1234567", "@N @NT, ", "1,234,567"},
        {"5", "@N @NT, ", "05"},
        {"9007199254740993", "@N ", "9007199254740993"},
        {"-9223372036854775808", "@N @NT, ", "-9,223,372,036,854,775,808"},
        {"9007199254740993", "@N @ND1 @NS, ", "9007199254740993,0"},
        {"1234", "@N @NR10 ", "1230"},
        {"1234", "@N @ND2 @NR10 ", "1230.00"},
        // Amounts of money keep the two decimals of a currency, so that whole and broken
        // amounts line up in a column.
        {"12", "@N @CT ", "$12.00"},
        {"0", "@N @CT ", "$0.00"},
        {"12", "@N @ND0 @CT ", "$12"},
        {"99999999999999999999", "@N ", "1E20"}, // beyond 64 bits: the general format
    };
    check(cases);
}

// The macros of a format are read once and kept; the user's settings are read on every
// call, and formats read in turn do not mix.
TEST_F(FormatByMacrosTest, KeptFormatsReadTheCurrentSettings) {
    const MacroCase english[] = {
        {"1234.5", "@N @ND2 ", "1234.50"},
        {"12.5", "@N @CT ", "$12.50"},
        {"1234.5", "@N @ND1 ", "1234.5"},
    };
    check(english);
    formatSettings().DecimalSeparator = QLatin1Char(',');
    formatSettings().ThousandSeparator = QLatin1Char('.');
    formatSettings().CurrencyString = QStringLiteral("kr");
    formatSettings().CurrencyFormat = 3;
    const MacroCase other[] = {
        {"1234,5", "@N @ND2 ", "1234,50"},
        {"1234,5", "@N @ND2 @NT, ", "1,234,50"},
        {"12,5", "@N @CT ", "12,50 kr"},
        {"1234.5", "@N @ND1 ", "1234.5"}, // no number with "," as separator
        {"1234,5", "@N @ND1 ", "1234,5"},
    };
    check(other);
    // More formats than are kept, in turn.
    for (int round = 0; round < 2; ++round)
        for (int decimals = 0; decimals < 12; ++decimals) {
            const QString format = QStringLiteral("@N @ND%1 @NS. ").arg(decimals);
            const QString expected = decimals == 0 ? QStringLiteral("2")
                                                   : QStringLiteral("1.") +
                                                         QString(decimals - 1, QLatin1Char('5')) +
                                                         QLatin1Char('6');
            EXPECT_EQ(FormatByMacros(QStringLiteral("1.5555555555555"), format), expected)
                << format.toStdString();
        }
}

TEST_F(FormatByMacrosTest, ZeroAndBlankIfZero) {
    const MacroCase cases[] = {
        {"0", "@N @ND2 ", "0.00"},
        {"0", "@N @ND2 @NT, ", "00.00"},
        {"0", "@N @ND2 @NB ", ""},
        {"0.00", "@N @ND2 @NS. @NB ", ""},
        {"0.3", "@N @ND2 @NR1 @NB ", ""}, // the step rounds it to zero
        {"0.3", "@N @ND2 @NR1 ", "0.00"},
        {"0.001", "@N @ND2 @NB ", "0.00"}, // not zero, only printed as zero
        {"12", "@N @ND2 @NB ", "12.00"},
        {"0", "@N @ND2 @CT @NB ", ""},
        {"0", "@N @ND2 @CT ", "$0.00"},
        {"abc", "@N @NB ", "abc"},
    };
    check(cases);
}

TEST_F(FormatByMacrosTest, DateFormats) {
    // 36526 is Saturday, 1 January 2000; 36892.25 is Monday, 1 January 2001, 6 AM.
    const MacroCase cases[] = {
        {"36526", "@D @DO0 @DD1 @DM1 @DY1 @DR. ", "01.01.2000"},
        {"36526", "@D ", "01/01/2000"},
        {"36526", "@D @DL ", "Saturday, January 1, 2000"},
        {"36526", "@D @DS ", "1/1/2000"},
        {"36526.5", "@D @DS ", "1/1/2000"},
        {"36526", "@D @DD0 @DM0 @DY0 ", "1/1/00"},
        {"36526", "@D @DM2 ", "01/Jan/2000"},
        {"36526", "@D @DM3 @DR- ", "01-January-2000"},
        {"36526", "@D @DD2 @DM3 ", "January/2000"},
        {"36526", "@D @DD2 @DM4 @DY1 ", "2000"},
        {"36526", "@D @DO1 ", "01/2000/01"},
        {"36557", "@D @DO2 ", "02/01/2000"},
        {"36557", "@D @DO3 ", "02/2000/01"},
        {"36557", "@D @DO4 @DR- ", "2000-02-01"},
        {"36557", "@D @DO5 ", "2000/01/02"},
        {"36557", "@D @DO9 ", "01/02/2000"}, // not a choice: the default order
        // Weekday in front: 0 short, 1 long, 2 none; present but unreadable means long.
        {"36526", "@D @DW0 ", "Sat 01/01/2000"},
        {"36526", "@D @DW1 @DV, ", "Saturday,01/01/2000"},
        {"36526", "@D @DW2 ", "01/01/2000"},
        {"36526", "@D @DW ", "Saturday 01/01/2000"},
        {"36526", "@D @DWx ", "Saturday 01/01/2000"},
        {"36526", "@D @DW7 ", "01/01/2000"},
        // Other choices out of range leave their part out; unreadable ones are the default.
        {"36526", "@D @DD7 ", "01/2000"},
        {"36526", "@D @DM9 @DR- ", "01-2000"},
        {"36526", "@D @DY3 ", "01/01"},
        {"36526", "@D @DDx @DMy @DYz ", "01/01/2000"},
        // Date formats on texts that are no number leave them unchanged.
        {"yesterday", "@D @DS ", "yesterday"},
        {"", "@D ", ""},
        {"1E10", "@D ", "1E10"}, // beyond year 9999
    };
    check(cases);
}

TEST_F(FormatByMacrosTest, TimeFormats) {
    const MacroCase cases[] = {
        {"0.75", "@T @TH1 @TM1 @TS2 @T12 @TI1 ", "06:00 PM"},
        {"0.75", "@T ", "18:00:00"},
        {"0.75", "@T @TH0 @TM1 @TS2 ", "18:00"},
        {"0.25", "@T @TH0 @TS2 @T12 @TI0 ", "AM 6:00"},
        {"0", "@T @TH0 @TS2 @T12 ", "12:00 AM"},
        {"0.5", "@T @TH0 @TS2 @T12 ", "12:00 PM"},
        {"0.75", "@T @TH0 @TS2 @T12 @TAam @TPpm ", "6:00 pm"},
        {"0.75", "@T @TD. @TS2 ", "18.00"},
        {"0.75", "@T @TH5 @TS2 ", "00"},
        {"0.75", "@T @TH0 @TS2 @T12 @TI7 ", "6:00 PM"},
        {"0.5208449074", "@T @TH1 @TM1 @TS1 ", "12:30:01"},
        {"0.5208449074", "@T @TH1 @TM2 @TS1 ", "12:01"},
        {"0.75", "@T @TL ", "6:00:00 PM"},
        {"0.75", "@T @TS ", "6:00 PM"},
        {"36526.75", "@D @DS @T @TS ", "1/1/2000 6:00 PM"},
        {"36526.75", "@D @DR. @T @TH1 @TM1 @TS2 ", "01.01.2000 18:00"},
        {"36526.75", "@T @D @DO4 ", "2000/01/01 18:00:00"},
        {"noon", "@T ", "noon"},
    };
    check(cases);
}

TEST_F(FormatByMacrosTest, NoKindLeavesTheValueAsItIs) {
    const MacroCase cases[] = {
        {"1234.5", "", "1234.5"},
        {"1234.5", "plain text", "1234.5"},
        {"1234.5", "@ND2 @NT, ", "1234.5"}, // details without the kind macro
        {"1234.5", "@NN @NL @CN @T24 ", "1234.5"},
        {"x", "@c @u ", "x"}, // macros are case-sensitive
    };
    check(cases);
}

TEST_F(FormatByMacrosTest, UsesTheUsersSettingsAndRestoresThem) {
    FormatSettings& s = formatSettings();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.CurrencyString = QStringLiteral("€");
    s.CurrencyFormat = 3;
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.DateSeparator = QLatin1Char('.');
    s.TimeAMString = QStringLiteral("vorm.");
    s.TimePMString = QStringLiteral("nachm.");
    s.CurrencyDecimals = 3;
    const FormatSettings before = s;

    const MacroCase cases[] = {
        {"1234,5", "@N @ND2 ", "1234,50"},
        {"1234,5", "@N @ND2 @NT. ", "1.234,50"},
        {"1234.5", "@N @ND2 ", "1234.5"}, // the user's separator is ","
        {"1234,5", "@N @ND2 @NS, ", "1234,50"},
        {"1234,5", "@N @ND2 @NS. ", "1234,5"}, // @NS. cannot read the user's text
        {"12,5", "@N @CT ", "12,50 €"},
        {"36526", "@D @DS ", "01.01.2000"},
        {"36526,75", "@T @TH0 @TS2 @T12 ", "6:00 nachm."},
        {"0,75", "@T @TH0 @TS2 @T12 @TAam @TPpm ", "6:00 pm"},
    };
    check(cases);

    // Formats that change every setting, including failing ones, leave them as they were.
    const char* formats[] = {"@N @NS, ", "@N @NS; @NT_ @CT @CS£ ", "@D @DR- ", "@T @TD. @TAx @TPy ",
                             "@N @NR0 @NS| "};
    for (const char* format : formats) {
        FormatByMacros(QStringLiteral("1"), QString::fromLatin1(format));
        FormatByMacros(QStringLiteral("not a number"), QString::fromLatin1(format));
        EXPECT_EQ(formatSettings(), before) << format;
    }
}

} // namespace
} // namespace kw
