#include "expr/TextUtils.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Strings.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

QString pages(const char* text) {
    TStringList list;
    ParsePageList(QString::fromLatin1(text), list);
    return list.toStringList().join(QLatin1Char(','));
}

TEST(ParsePageList, ReadsNumbersAndRanges) {
    const struct {
        const char* text;
        const char* expect;
    } cases[] = {
        {"1,3,5-12", "1,3,5,6,7,8,9,10,11,12"},
        {"7-5", "5,7"},
        {"1-3-5", "1,2,3,5"},
        {"5 - 7", "5,6,7"},
        {"", ""},
        {"abc", ""},
        {"3,1,2,3,1", "1,2,3"},   // sorted, each once
        {"10,9,100", "9,10,100"}, // numerically, not as texts
        {"-5", "5"},              // "-" before any number opens nothing
        {"2-", "2"},              // an open range without an end adds its start only
        {"4 x - y 6", "4,5,6"},   // other characters between number and "-"
        {"1--3", "1,2,3"},
        {"1-3,-5", "1,2,3,5"}, // after a range a "-" needs a new start
        {"1-3,4-5", "1,2,3,4,5"},
        {"007", "7"}, // no padding
        {"0", "0"},
        {"2;4 6", "2,4,6"},
        {"12a34", "12,34"},
        {"5-5", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pages(c.text).toStdString(), std::string(c.expect));
    }
}

TEST(ParsePageList, ClearsTheListAndBoundsHugeRanges) {
    TStringList list;
    list.Add(QStringLiteral("old"));
    ParsePageList(QStringLiteral("2"), list);
    EXPECT_EQ(list.toStringList(), QStringList{QStringLiteral("2")});

    // A mistyped range is cut instead of exhausting memory.
    ParsePageList(QStringLiteral("1-99999999999999999999"), list);
    EXPECT_EQ(list.Count(), 100000 + 2);
    EXPECT_EQ(list.Strings(0), QStringLiteral("1"));
    EXPECT_EQ(list.Strings(list.Count() - 1), QStringLiteral("2147483647"));
}

TEST(TextHelpers, DataSetAndFieldNames) {
    EXPECT_EQ(DataSetPart(QStringLiteral("Orders.Amount")), QStringLiteral("Orders"));
    EXPECT_EQ(FieldPart(QStringLiteral("Orders.Amount")), QStringLiteral("Amount"));
    EXPECT_EQ(DataSetPart(QStringLiteral("Form.Orders.Amount")), QStringLiteral("Form"));
    EXPECT_EQ(FieldPart(QStringLiteral("Form.Orders.Amount")), QStringLiteral("Orders.Amount"));
    EXPECT_EQ(DataSetPart(QStringLiteral("Amount")), QStringLiteral("Amount"));
    EXPECT_EQ(FieldPart(QStringLiteral("Amount")), QString());
    EXPECT_EQ(FieldPart(QStringLiteral("Orders.")), QString());
    EXPECT_EQ(JoinName(QStringLiteral("Orders"), QStringLiteral("Amount")),
              QStringLiteral("Orders.Amount"));
    EXPECT_EQ(JoinName(QString(), QStringLiteral("Amount")), QStringLiteral("Amount"));
    EXPECT_EQ(JoinName(QStringLiteral("Orders"), QString()), QStringLiteral("Orders"));
}

TEST(TextHelpers, StrToFloatDefNeverRaises) {
    FormatSettingsGuard guard;
    formatSettings().DecimalSeparator = QLatin1Char('.');
    EXPECT_EQ(StrToFloatDef(QStringLiteral(" 2.5 "), 7), 2.5);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("-1E3"), 7), -1000);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("   "), 7), 7);
    EXPECT_EQ(StrToFloatDef(QString(), 7), 7);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("2,5"), 7), 7);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("1e999"), 7), 7);
    formatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(StrToFloatDef(QStringLiteral("2,5"), 7), 2.5);
}

TEST(TextHelpers, PaddingReplacingAndRepeating) {
    EXPECT_EQ(PadLeft(QStringLiteral("ab"), 5), QStringLiteral("   ab"));
    EXPECT_EQ(PadRight(QStringLiteral("ab"), 5), QStringLiteral("ab   "));
    EXPECT_EQ(PadLeft(QStringLiteral("abcdef"), 3), QStringLiteral("abcdef"));
    EXPECT_EQ(PadRight(QStringLiteral("abcdef"), 3), QStringLiteral("abcdef"));
    EXPECT_EQ(PadLeft(QStringLiteral("ab"), -1), QStringLiteral("ab"));
    EXPECT_EQ(ReplaceChar(QStringLiteral("a.b.c"), QLatin1Char('.'), QLatin1Char(',')),
              QStringLiteral("a,b,c"));
    EXPECT_EQ(StringOfChar(QLatin1Char('-'), 4), QStringLiteral("----"));
    EXPECT_EQ(StringOfChar(QLatin1Char('-'), 0), QString());
    EXPECT_EQ(StringOfChar(QLatin1Char('-'), -3), QString());
}

TEST(TextHelpers, ProperCaseStartsWordsOnlyAfterBlanks) {
    EXPECT_EQ(ProperCase(QStringLiteral("hELLO wORLD")), QStringLiteral("Hello World"));
    EXPECT_EQ(ProperCase(QStringLiteral(" two  blanks")), QStringLiteral(" Two  Blanks"));
    EXPECT_EQ(ProperCase(QStringLiteral("a-b c,d\te")), QStringLiteral("A-b C,d\te"));
    EXPECT_EQ(ProperCase(QString()), QString());
}

} // namespace
} // namespace kw
