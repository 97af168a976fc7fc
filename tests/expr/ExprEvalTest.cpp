/*
 * Checks EvaluateExpression and its parser against the one-record Orders and Customer data sets of
 * ExprFixture. The tests cover operators, the function library, display formats, variables, and
 * the running calculations (sum, average, count, lowest, highest) that fold each record's result
 * into the values passed in. Most tests feed tables of expressions through expectResults, where a
 * thrown exception becomes "<raised> message" and a failed evaluation returns the "<kept>" text
 * the fixture passes as the current value. FoldTest swaps in a one-field Numbers data set and
 * walks its records, feeding each result back in or keeping it in a TRunningTotal.
 */
#include "ExprFixture.h"

#include <cmath>

namespace kw::test {
namespace {

using EvalTest = ExprFixture;

// One row of an expression table: the expected text, "<kept>" for a failed evaluation, or
// "<raised> " plus the message of a thrown exception.
struct TextCase {
    const char* expression;
    const char* result; // "<kept>": evaluation failed, the previous value came back
};

// Evaluates each case through the fixture and turns an Exception into "<raised> message", so one
// table can hold results, failures and thrown errors; displayFormat applies to every case.
void expectResults(ExprFixture& fixture, std::initializer_list<TextCase> cases,
                   const QString& displayFormat = QString()) {
    for (const TextCase& c : cases) {
        QString result;
        try {
            result = fixture.evaluate(QString::fromUtf8(c.expression), displayFormat);
        } catch (const Exception& e) {
            result = QStringLiteral("<raised> ") + e.Message();
        }
        EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.expression;
    }
}

// The record: Qty 3, Price 2.5, Name "Widget", NullName Null, Zero 0, SaleDate 2020-01-15.
TEST_F(EvalTest, OperatorsAndComparisons) {
    // The table records four outcomes: result text; empty text, as for LIKE, IN and Null
    // concatenation; the kept marker for failures such as 1 / 0; and messages thrown out of
    // EvaluateExpression, as for Qty * NULL. The text '10' compared with the number 9 is true.
    expectResults(*this, {
                             {"Qty * Price", "7.5"},
                             {"Qty + 1", "4"},
                             {"7 / 2", "3.5"},
                             {"Qty / 3", "1"},
                             {"Name + 'X'", "WidgetX"},
                             {"Orders.Name + Customer.City", "WidgetBerlin"},
                             {"Qty > 2", "True"},
                             {"Qty <= 2", "False"},
                             {"Qty <> 3", "False"},
                             {"Qty >= 3", "True"},
                             {"Qty < 3.5", "True"},
                             {"Qty = 2.5", "False"},
                             {"Name = 'Widget'", "True"},
                             {"Name > 'Wid'", "True"},
                             {"Name < 'widget'", "True"},
                             {"'10' > 9", "True"},
                             {"[NullName] IS NULL", "True"},
                             {"[Name] IS NULL", "False"},
                             {"[NullName] IS NOT NULL", "False"},
                             {"[NullName] = NULL", "True"},
                             {"[Name] <> NULL", "True"},
                             {"NOT (Qty > 2)", "False"},
                             {"(Qty > 2) AND (Price < 1)", "False"},
                             {"(Qty > 2) OR (Price < 1)", "True"},
                             {"[Price] LIKE 'A%'", ""},
                             {"[Qty] IN (1, 2, 3)", ""},
                             {"[NullName] + 'x'", ""},
                             {"Qty * NULL", "<raised> Type mismatch in expression"},
                             {"1 / 0", "<kept>"},
                             {"'abc' > 1", "<kept>"},
                             {"[NullName] > 'a'", "False"},
                             {"-Qty", "<raised> '-' is not a valid floating point value"},
                         });
}

// Errors found while parsing are thrown instead of being turned into the kept value: a number
// field compared with non-numeric text raises EConvertError, and an unknown name raises
// EDatabaseError.
TEST_F(EvalTest, ParseErrorsReachTheCaller) {
    EXPECT_THROW(evaluate(QStringLiteral("Qty < 'x'")), EConvertError);
    EXPECT_THROW(evaluate(QStringLiteral("Nope")), EDatabaseError);
    try {
        // Even with a running sum and a current value to fall back on, the unclosed parenthesis is
        // thrown with the parser's message.
        EvaluateExpression(dataSets, QStringLiteral("(1"), QString(), ctSum, Variant::null(),
                           Variant::fromText(QStringLiteral("5")));
        FAIL() << "no exception";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("')' expected but nothing found"));
    }
}

// IIF evaluates only the selected branch, so a division by zero in the other branch never runs.
// AND evaluates both sides, so the same division fails and the kept marker comes back. A Null
// condition also fails.
TEST_F(EvalTest, OnlyTheChosenBranchOfIifIsEvaluated) {
    expectResults(*this, {
                             {"IIF([Zero] > 0, [Price] / [Zero], 0)", "0"},
                             {"IIF([Qty] > 0, [Price] / [Qty], 0)", "0.833333333333333"},
                             {"([Zero] > 0) AND ([Price] / [Zero] > 1)", "<kept>"},
                             {"IIF(Qty > 0, 'pos', 1 / 0)", "pos"},
                             {"IIF(Paid, SaleDate, 0)", "1/15/2020"},
                             {"IIF(NullName, 1, 2)", "<kept>"},
                         });
}

// SUBSTRING counts from 1, treats start 0 like 1 and clips the length at the end of the text.
// ROUND sends halves to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2. COUNT counts its three
// arguments even though one fails, while SUM with a Null argument is Null.
TEST_F(EvalTest, FunctionLibrary) {
    // HOUR, MINUTE and SECOND read a fraction of a day, so 0.75 is 18 hours, 15 / 1440 is 15
    // minutes and 30 / 86400 is 30 seconds. DATE and TIME split 43845.75 into the day number 43845
    // and the fraction 0.75. INTTOSTR and FLOATTOSTR turn non-numbers into 0.
    expectResults(*this, {
                             {"UPPER('abc' + Name)", "ABCWIDGET"},
                             {"LOWER('ABC xYz')", "abc xyz"},
                             {"UPPER('äbc')", "äBC"},
                             {"UPPER([NullName])", "<kept>"},
                             {"SUBSTRING('abcdef', 0, 3)", "abc"},
                             {"SUBSTRING('abcdef', 2, 3)", "bcd"},
                             {"SUBSTRING('abcdef', 5, 9)", "ef"},
                             {"SUBSTRING('abc', 5, 2)", ""},
                             {"SUBSTRING('abcdef', 2, -1)", ""},
                             {"SUBSTRING('abcdef', 2)", "<kept>"},
                             {"TRIM('  a b  ')", "a b"},
                             {"TRIMLEFT('  a b  ')", "a b  "},
                             {"TRIMRIGHT('  a b  ')", "  a b"},
                             {"TRIM([NullName])", ""},
                             {"ROUND(2.5)", "2"},
                             {"ROUND(3.5)", "4"},
                             {"ROUND(-2.5)", "-2"},
                             {"ROUND(1E12)", "<kept>"},
                             {"INT(-2.7)", "-2"},
                             {"FRAC(-2.7)", "-0.7"},
                             {"COUNT([Qty], [Name], 1/0)", "3"},
                             {"MAX(3, NULL, 5)", "5"},
                             {"MIN(3, NULL, 5)", "5"},
                             {"MIN(3, 1, 5)", "1"},
                             {"MAX(NULL, NULL)", ""},
                             {"MAX('b', 'abc')", "b"},
                             {"SUM(1, 2, 3)", "6"},
                             {"SUM(Qty, Price)", "5.5"},
                             {"SUM(1, NULL)", ""},
                             {"AVG(1, 2)", "1.5"},
                             {"AVG(Qty)", "3"},
                             {"YEAR(SaleDate)", "2020"},
                             {"MONTH(SaleDate)", "1"},
                             {"DAY(SaleDate)", "15"},
                             {"HOUR(0.75)", "18"},
                             {"MINUTE(0.75 + 15 / 1440)", "15"},
                             {"SECOND(30 / 86400)", "30"},
                             {"YEAR('x')", "<kept>"},
                             {"SIN(0)", "0"},
                             {"COS(0)", "1"},
                             {"TAN(0)", "0"},
                             {"ARCTAN(1) * 4", "3.14159265358979"},
                             {"ARCSIN(0.5)", "0.523598775598299"},
                             {"ARCSIN(1)", "<kept>"},
                             {"ARCSIN(2)", "<kept>"},
                             {"ARCCOS(0.5)", "1.0471975511966"},
                             {"ARCCOS(-0.5)", "-1.0471975511966"},
                             {"ARCCOS(0)", "<kept>"},
                             {"EXP(0)", "1"},
                             {"EXP(1000)", "<kept>"},
                             {"LN(1)", "0"},
                             {"LN(0)", "<kept>"},
                             {"LN(-1)", "<kept>"},
                             {"LOG(1000)", "3"},
                             {"SQR(3)", "9"},
                             {"SQRT(16)", "4"},
                             {"SQRT(-1)", "<kept>"},
                             {"ABS(-2.5)", "2.5"},
                             {"DIV(7, 2)", "3"},
                             {"DIV(-7, 2)", "-3"},
                             {"DIV(7.5, 2)", "4"},
                             {"DIV(7, 0)", "<kept>"},
                             {"POWER(2, 10)", "1024"},
                             {"POWER(2, -2)", "0.25"},
                             {"POWER(9, 0.5)", "3"},
                             {"POWER(0, 5)", "0"},
                             {"POWER(0, 0)", "1"},
                             {"POWER(-2, 3)", "-8"},
                             {"POWER(-8, 0.5)", "<kept>"},
                             {"POWER(0, -1)", "<kept>"},
                             {"ORD('A')", "65"},
                             {"ORD('')", "<kept>"},
                             {"CHR(65)", "A"},
                             {"CHR(321)", "A"},
                             {"STRTOINT('42')", "42"},
                             {"STRTOINT('4x')", "<kept>"},
                             {"INTTOSTR(2.5)", "2"},
                             {"INTTOSTR(3.5)", "4"},
                             {"INTTOSTR(Name)", "0"},
                             {"STRTOFLOAT('2.5') * 2", "5"},
                             {"STRTOFLOAT('x')", "<kept>"},
                             {"FLOATTOSTR(1 / 3)", "0.333333333333333"},
                             {"FLOATTOSTR('abc')", "0"},
                             {"FLOATTOSTR(NullName)", "0"},
                             {"STRTODATE('1/16/2020')", "1/16/2020"},
                             {"STRTODATE('16.1.2020')", "<kept>"},
                             {"DATE(43845.75)", "43845"},
                             {"TIME(43845.75)", "0.75"},
                             {"RANDOM(0)", "0"},
                         });
}

// Without a display format, a date prints as a date in the US locale. With "@N @ND2 " it prints as
// its day number (2020-01-15 is 43845), and the other values print without two forced decimals.
TEST_F(EvalTest, DatesWithAndWithoutDisplayFormat) {
    expectResults(*this, {{"SaleDate", "1/15/2020"}, {"SaleDate + 1", "1/16/2020"}});
    expectResults(*this,
                  {
                      {"SaleDate", "43845"},
                      {"SaleDate + 0.5", "43845.5"},
                      {"STRTODATE('1/16/2020')", "43846"},
                      {"Qty", "3"},
                      {"Small", "2"},
                      {"Qty * 1000 + 234.5", "3234.5"},
                      {"Name", "Widget"},
                      {"Qty > 1", "True"},
                  },
                  QStringLiteral("@N @ND2 "));
}

// RANDOM(n) yields an integer from 0 to n - 1; with Qty 3, all fifty draws must fall in 0..2.
TEST_F(EvalTest, RandomStaysInItsRange) {
    for (int i = 0; i < 50; ++i) {
        const int value = evaluate(QStringLiteral("RANDOM(Qty)")).toInt();
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 3);
    }
}

// The "@D " display format makes the result a day number that reads back as a double. The small
// margins absorb rounding between the evaluation and the two Now() readings.
TEST_F(EvalTest, GetDateIsNow) {
    const double before = Now();
    const double value = evaluate(QStringLiteral("GETDATE()"), QStringLiteral("@D ")).toDouble();
    EXPECT_GE(value, before - 1e-6);
    EXPECT_LE(value, Now() + 1e-6);
}

// The comma is used both when printing 3.75 and when reading '0,5'; TearDown restores the saved
// settings.
TEST_F(EvalTest, DecimalSeparatorOfTheUserAppliesToResults) {
    formatSettings().DecimalSeparator = QLatin1Char(',');
    expectResults(*this, {{"Price * 1.5", "3,75"}, {"STRTOFLOAT('0,5') + 1", "1,5"}});
}

// Title is not a field, so the resolver supplies it; Name is a field of Orders and never reaches
// the resolver, which leaves exactly one call.
TEST_F(EvalTest, VariablesAreReadOncePerEvaluation) {
    int calls = 0;
    const TGetVariableEvent resolver = [&](QObject*, const QString& name, bool& accept,
                                           TFieldType& type, Variant& value) {
        ++calls;
        if (name == QLatin1String("Title")) {
            accept = true;
            type = ftString;
            value = Variant::fromText(QStringLiteral("Sales"));
        }
    };
    EXPECT_EQ(evaluate(QStringLiteral("UPPER(Title) + ' ' + Name"), QString(), resolver),
              QStringLiteral("SALES Widget"));
    EXPECT_EQ(calls, 1);
}

// A data set with one numeric field and the values of a running calculation.
class FoldTest : public ExprFixture {
protected:
    // Replaces Numbers with a data set that has a float field Val and one record per value, opens
    // it and makes it the only data set the expressions see.
    void load(std::initializer_list<Variant> values) {
        numbers = std::make_unique<TMemoryDataSet>();
        numbers->SetName(QStringLiteral("Numbers"));
        numbers->AddField(QStringLiteral("Val"), ftFloat);
        for (const Variant& value : values)
            numbers->AppendRecord({value});
        numbers->Open();
        list = {numbers.get()};
    }

    // Evaluates Expression on every record; the item is printed after each one (its
    // current value becomes the previous one) unless printEach is false.
    QStringList run(TCalcType calcType, const QString& expression = QStringLiteral("Val"),
                    bool printEach = true) {
        QStringList results;
        Variant prev = Variant::null();
        Variant cur = Variant::null();
        for (numbers->First(); !numbers->Eof(); numbers->Next()) {
            // cur is passed as the current value, so a failed evaluation returns it unchanged and
            // the running result survives the record.
            cur = EvaluateExpression(list, expression, QString(), calcType, prev, cur);
            results.append(cur.textValue());
            // Without this step prev stays Null, so no record builds on an earlier one and each
            // result is that record's value alone.
            if (printEach)
                prev = cur;
        }
        return results;
    }

    std::unique_ptr<TMemoryDataSet> numbers;
    TDataSetList list;
};

Variant real(double v) {
    return Variant::fromReal(v);
}

TEST_F(FoldTest, SumOfRecords) {
    load({real(1.5), real(2), real(3.5)});
    EXPECT_EQ(run(ctSum), (QStringList{"1.5", "3.5", "7"}));
}

TEST_F(FoldTest, AverageOfItemPrintedOnEveryRecord) {
    load({real(1), real(2), real(3)});
    // Average folds the previous result with the new value: 1, then (1 + 2) / 2 = 1.5, then (1.5 +
    // 3) / 2 = 2.25.
    EXPECT_EQ(run(ctAverage), (QStringList{"1", "1.5", "2.25"}));
    // Never printed: every record starts anew.
    EXPECT_EQ(run(ctAverage, QStringLiteral("Val"), false), (QStringList{"1", "2", "3"}));
}

TEST_F(FoldTest, CountCountsNullsToo) {
    load({real(5), Variant::null(), real(7)});
    // The Null second record still adds one to the count.
    EXPECT_EQ(run(ctCount), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(run(ctCount, QStringLiteral("1 / 0")), (QStringList{"", "", ""}))
        << "a failed evaluation keeps the current value (Null)";
}

TEST_F(FoldTest, LowestAndHighest) {
    load({real(5), real(3), real(4)});
    // Lowest starts from the first value and then keeps the smaller one: 5, 3, 3.
    EXPECT_EQ(run(ctLowest), (QStringList{"5", "3", "3"}));
    EXPECT_EQ(run(ctHighest), (QStringList{"5", "5", "5"}));
    // All-negative values expose the difference between how lowest and highest start.
    load({real(-5), real(-3)});
    EXPECT_EQ(run(ctLowest), (QStringList{"-5", "-5"}));
    // Highest has no first-value rule: the empty start counts as 0.
    EXPECT_EQ(run(ctHighest), (QStringList{"0", "0"}));
}

TEST_F(FoldTest, NullAndTextValuesCountAsZero) {
    load({real(2), Variant::null(), real(3)});
    // The Null record adds 0: 2, then 2 + 0, then 2 + 3 = 5; a text result likewise adds 0 on
    // every record.
    EXPECT_EQ(run(ctSum), (QStringList{"2", "2", "5"}));
    EXPECT_EQ(run(ctSum, QStringLiteral("'n/a'")), (QStringList{"0", "0", "0"}));
}

TEST_F(FoldTest, FailedEvaluationKeepsTheRunningValue) {
    load({real(2), real(0), real(4)});
    // 12 / 2 = 6; 12 / 0 fails, so the running 6 is kept; 12 / 4 = 3 brings it to 9.
    EXPECT_EQ(run(ctSum, QStringLiteral("12 / Val")), (QStringList{"6", "6", "9"}));
}

TEST_F(FoldTest, FoldUsesTheUsersDecimalSeparator) {
    formatSettings().DecimalSeparator = QLatin1Char(',');
    load({real(1.5), real(2.25)});
    // 1.5 + 2.25 = 3.75, written with the comma.
    EXPECT_EQ(run(ctSum), (QStringList{"1,5", "3,75"}));
}

// A running total over many records is the sum of their amounts, not that sum with the
// rounding errors of every addition piled up.
TEST_F(FoldTest, RunningTotalsOfManyAmountsAreTheirDecimalSums) {
    struct Case {
        const char* name;
        std::vector<double> values;
        const char* sum;
        const char* average;
    };
    auto repeated = [](std::vector<double> block, int times) {
        std::vector<double> values;
        for (int i = 0; i < times; ++i)
            values.insert(values.end(), block.begin(), block.end());
        return values;
    };
    // The refunds case repeats 19.99 - 5.01 + 0.33 = 15.31 a total of 333 times, giving 5098.23
    // and an average of 5098.23 / 999. In the last case, binary double addition would round 1e16 +
    // 1 back to 1e16 and lose the 1.
    const Case cases[] = {
        {"one amount a thousand times", repeated({0.07}, 1000), "70", "0.07"},
        {"prices and refunds", repeated({19.99, -5.01, 0.33}, 333), "5098.23", "5.10333333333333"},
        {"a small amount beside large ones", {1e16, 1.0, -1e16}, "1", "0.333333333333333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        numbers = std::make_unique<TMemoryDataSet>();
        numbers->AddField(QStringLiteral("Val"), ftFloat);
        for (double value : c.values)
            numbers->AppendRecord({real(value)});
        numbers->Open();
        list = {numbers.get()};
        for (auto [calcType, expected] :
             {std::pair{ctSum, c.sum}, std::pair{ctAverage, c.average}}) {
            // A fresh TRunningTotal for each calculation type carries the running state from
            // record to record, in place of the previous and current values.
            TRunningTotal total;
            Variant result;
            for (numbers->First(); !numbers->Eof(); numbers->Next())
                result =
                    EvaluateExpression(list, QStringLiteral("Val"), QString(), calcType, total);
            // Only the result after the last record is checked.
            EXPECT_EQ(result.textValue(), QLatin1String(expected));
        }
    }
}

TEST_F(FoldTest, RunningValueComesFromTheCallersText) {
    load({real(1)});
    numbers->First();
    // The text " 10 " is read as 10 despite its spaces, so the sum is 10 + 1 = 11.
    const Variant folded = EvaluateExpression(list, QStringLiteral("Val"), QString(), ctSum,
                                              Variant::fromText(QStringLiteral(" 10 ")),
                                              Variant::fromText(QStringLiteral(" 10 ")));
    EXPECT_EQ(folded.textValue(), QStringLiteral("11"));
    // Neither the Null previous value nor the unreadable text ten adds anything: the sum is just
    // 1.
    const Variant unreadable =
        EvaluateExpression(list, QStringLiteral("Val"), QString(), ctSum, Variant::null(),
                           Variant::fromText(QStringLiteral("ten")));
    EXPECT_EQ(unreadable.textValue(), QStringLiteral("1"));
}

// The folded number is the one the result text reads as: a date written as a date is no
// number, with a display format it is its day number.
TEST_F(ExprFixture, FoldReadsTheResultText) {
    struct Case {
        const char* expression;
        const char* displayFormat;
        const char* folded;
    };
    // SaleDate without a format prints as a date and Paid prints as True; neither text reads as a
    // number, so both fold to 0. With "@D " the date folds to 43845, and 0.1 + 0.2 folds to the
    // 0.3 its text shows.
    const Case cases[] = {
        {"SaleDate", "", "0"},
        {"SaleDate", "@D ", "43845"},
        {"SaleDate + 0.25", "@D ", "43845.25"},
        {"Paid", "", "0"},
        {"'12.5'", "", "12.5"},
        {"' 7 '", "@N ", "7"},
        {"Small", "", "2"},
        {"Qty", "@N ", "3"},
        {"1E20", "", "1E20"},
        {"1/3", "", "0.333333333333333"},
        {"0.1 + 0.2", "", "0.3"},
        {"NullName", "", "0"},
        {"-2.5", "@N ", "-2.5"},
    };
    for (const Case& c : cases) {
        const Variant folded = EvaluateExpression(dataSets, QString::fromUtf8(c.expression),
                                                  QString::fromUtf8(c.displayFormat), ctSum,
                                                  Variant::null(), Variant::null());
        EXPECT_EQ(folded.textValue(), QString::fromUtf8(c.folded)) << c.expression;
    }
}

TEST_F(FoldTest, CountAllNumbersTheRecordsSeen) {
    load({real(1), real(2), real(3)});
    // COUNT(*) numbers the records seen so far, and with ctCount the result is the same 1, 2, 3.
    EXPECT_EQ(run(ctNothing, QStringLiteral("COUNT(*)")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(run(ctCount, QStringLiteral("COUNT(*)")), (QStringList{"1", "2", "3"}));
    // On the last record, COUNT(*) is the record count, 3, and it combines with arithmetic like
    // any number: 3 * 2 = 6.
    numbers->Last();
    EXPECT_EQ(EvaluateExpression(list, QStringLiteral("COUNT(*)"), QString(), ctNothing,
                                 Variant::null(), Variant::null())
                  .textValue(),
              QStringLiteral("3"))
        << "after the last record, the total";
    EXPECT_EQ(EvaluateExpression(list, QStringLiteral("COUNT(*) * 2"), QString(), ctNothing,
                                 Variant::null(), Variant::null())
                  .textValue(),
              QStringLiteral("6"));
    // A closed data set, like an empty data set list, counts no records.
    numbers->Close();
    EXPECT_EQ(EvaluateExpression(list, QStringLiteral("COUNT(*)"), QString(), ctNothing,
                                 Variant::null(), Variant::null())
                  .textValue(),
              QStringLiteral("0"));
    const TDataSetList none;
    EXPECT_EQ(EvaluateExpression(none, QStringLiteral("COUNT(*)"), QString(), ctNothing,
                                 Variant::null(), Variant::null())
                  .textValue(),
              QStringLiteral("0"));
}

} // namespace
} // namespace kw::test
