// Calculations, report variables and highlights: Assign and the fold of running values.
#include "print/KwRTypes.h"

#include "platform/core/FormatSettings.h"
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Each value is taken into the calculation, which is that of all values taken since the
// last restart (the count, sum, mean, lowest and highest of them).
TEST(ReportVariables, FoldEachValueIntoTheRunningOne) {
    struct Case {
        TCalcType calc;
        std::vector<const char*> values;
        std::vector<const char*> expected;
        const char* restarted; // the value after a restart
    } cases[] = {
        {ctCount, {"7", "7", "7", "7", "7"}, {"1", "2", "3", "4", "5"}, "0"},
        {ctSum, {"1.5", "2"}, {"1.5", "3.5"}, "0"},
        {ctAverage, {"2", "4", "6"}, {"2", "3", "4"}, ""},
        {ctAverage, {"-3", "-7"}, {"-3", "-5"}, ""},
        {ctHighest, {"-3", "-7"}, {"-3", "-3"}, ""},
        {ctLowest, {"5", "9", "-1"}, {"5", "5", "-1"}, ""},
        {ctNothing, {"5", "9"}, {"5", "9"}, ""},
    };
    FormatSettingsGuard settings;
    formatSettings().DecimalSeparator = QLatin1Char('.');
    for (const Case& c : cases) {
        TKwRVariables variables;
        TKwRVariable* v = variables.Add();
        v->Calculation()->SetCalcType(c.calc);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            v->SetExpression(QString::fromLatin1(c.values[i]));
            variables.Calculate({}, {});
            EXPECT_EQ(v->CurValue().toTextOrEmpty(), QString::fromLatin1(c.expected[i]))
                << int(c.calc) << " step " << i;
        }
        v->ResetValues();
        EXPECT_EQ(v->CurValue().toTextOrEmpty(), QString::fromLatin1(c.restarted));
        EXPECT_TRUE(v->PrevValue().isNull());
    }
}

TEST(ReportVariables, AssignCopiesSettingsButNotValues) {
    TKwRVariables source;
    TKwRVariable* a = source.Add();
    a->SetName(QStringLiteral("A"));
    a->SetExpression(QStringLiteral("1+1"));
    a->Calculation()->SetCalcType(ctSum);
    a->Calculation()->SetResetType(rtEndGroup);
    a->Calculation()->SetResetGroup(QStringLiteral("Customer"));
    a->SetCurValue(Variant::fromText(QStringLiteral("5")));

    TKwRVariables copy;
    copy.Assign(&source);
    ASSERT_EQ(copy.Count(), 1);
    TKwRVariable* b = copy.Items(0);
    EXPECT_EQ(b->Name(), QStringLiteral("A"));
    EXPECT_EQ(b->Expression(), QStringLiteral("1+1"));
    EXPECT_EQ(b->Calculation()->CalcType(), ctSum);
    EXPECT_EQ(b->Calculation()->ResetType(), rtEndGroup);
    EXPECT_EQ(b->Calculation()->ResetGroup(), QStringLiteral("Customer"));
    EXPECT_TRUE(b->CurValue().isNull());
    EXPECT_EQ(copy.Find(QStringLiteral("a")), b);
}

TEST(ReportHighlights, FirstTrueConditionWins) {
    TKwRHighLights highlights;
    TKwRHighLight* never = highlights.Add();
    never->SetExpression(QStringLiteral("1 > 2"));
    TKwRHighLight* broken = highlights.Add();
    broken->SetExpression(QStringLiteral("'abc'"));
    TKwRHighLight* yes = highlights.Add();
    yes->SetExpression(QStringLiteral("2 > 1"));
    yes->SetColor(clYellow);
    EXPECT_EQ(highlights.FirstHolding({}, {}), yes);
    EXPECT_EQ(yes->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(never->Color(), clWhite);
}

} // namespace
} // namespace kw
