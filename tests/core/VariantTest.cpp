#include "platform/core/Variant.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace kw {
namespace {

// Known English settings for every test; the process-wide ones come back afterwards.
class VariantTest : public ::testing::Test {
protected:
    void SetUp() override { setFormatSettings(FormatSettings()); }
    FormatSettingsGuard guard;
};

Variant I(int v) {
    return Variant::fromInteger(v);
}
Variant R(double v) {
    return Variant::fromReal(v);
}
Variant C(double v) {
    return Variant::fromCurrency(Currency::fromDouble(v));
}
Variant T(const char* v) {
    return Variant::fromText(QString::fromUtf8(v));
}
Variant B(bool v) {
    return Variant::fromBoolean(v);
}
Variant D(double v) {
    return Variant::fromDate(v);
}
Variant N() {
    return Variant::null();
}
Variant E() {
    return Variant();
}

std::string describe(const Variant& v) {
    static const char* kinds[] = {"Empty",    "Null", "Integer", "Real",
                                  "Currency", "Date", "Text",    "Boolean"};
    std::string s = kinds[int(v.kind())];
    if (!v.isEmpty() && !v.isNull())
        s += "(" + v.toText().toStdString() + ")";
    return s;
}

// --- Comparison ------------------------------------------------------------------------

enum Expect { Less = -1, Same = 0, More = 1, Fails = 2, ConvertFails = 3 };

struct CompareCase {
    Variant left;
    Variant right;
    Expect expect;
};

TEST_F(VariantTest, ComparisonFollowsTheTableOfKinds) {
    const CompareCase cases[] = {
        // Empty on either side fails.
        {E(), E(), Fails},
        {E(), N(), Fails},
        {E(), I(1), Fails},
        {I(1), E(), Fails},
        {N(), E(), Fails},
        {T("a"), E(), Fails},
        {D(1), E(), Fails},
        // Null equals Null and is smaller than any other value, even text and false.
        {N(), N(), Same},
        {N(), I(-5), Less},
        {N(), R(-1e300), Less},
        {N(), C(-1), Less},
        {N(), T(""), Less},
        {N(), B(false), Less},
        {N(), D(-100), Less},
        {I(-5), N(), More},
        {T(""), N(), More},
        {B(false), N(), More},
        {D(0), N(), More},
        // Integer rows.
        {I(2), I(10), Less},
        {I(3), R(2.5), More},
        {I(3), C(3), Same},
        {I(10), T("9.5"), More},
        {I(2), T("10"), Less}, // as numbers, not as texts
        {I(-1), B(true), Same},
        {I(0), B(false), Same},
        {I(1), B(true), More},
        {I(2), D(1.5), More},
        // Real rows.
        {R(2.5), I(3), Less},
        {R(0.1), R(0.1), Same},
        {R(1.00001), C(1), Same}, // compared as currency: four decimals
        {R(2.5), T("2.5"), Same},
        {R(-1), B(true), Same},
        {R(1.5), D(1.5), Same},
        // Currency rows.
        {C(1.5), I(1), More},
        {C(1), R(1.00004), Same},
        {C(1.25), T("1.25"), Same},
        {C(-1), B(true), Same},
        {C(1.5), D(1.25), More},
        // Text rows.
        {T("abc"), T("abd"), Less},
        {T("ab"), T("abc"), Less}, // a proper prefix is smaller
        {T("B"), T("a"), Less},    // by character codes, case-sensitive
        {T("a"), T("a"), Same},
        {T("10"), I(9), More},
        {T("1.5"), R(1.5), Same},
        {T("2"), C(2), Same},
        {T("True"), B(true), Same},
        {T("false"), B(true), Less},
        {T("0"), B(false), Same},
        {T("2"), D(1), More},
        {T("abc"), I(1), ConvertFails},
        {I(1), T("x"), ConvertFails},
        {T("abc"), B(true), ConvertFails},
        // Boolean rows: false before true; as numbers true is -1.
        {B(true), I(0), Less},
        {B(true), R(-1), Same},
        {B(false), C(0), Same},
        {B(false), T("True"), Less},
        {B(false), B(true), Less},
        {B(true), B(true), Same},
        {B(true), D(0), Less},
        // Date rows: always as reals.
        {D(36526), I(36526), Same},
        {D(36526.5), R(36526.25), More},
        {D(1.5), C(1.5), Same},
        {D(2), T("1.5"), More},
        {D(0), B(true), More},
        {D(1), D(2), Less},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(describe(c.left) + " vs " + describe(c.right));
        switch (c.expect) {
        case Fails:
            EXPECT_THROW(compareValues(c.left, c.right), EVariantError);
            break;
        case ConvertFails:
            EXPECT_THROW(compareValues(c.left, c.right), EConvertError);
            break;
        default: {
            const int r = compareValues(c.left, c.right);
            EXPECT_EQ(r < 0 ? -1 : (r > 0 ? 1 : 0), int(c.expect));
        }
        }
    }
}

// --- Arithmetic ------------------------------------------------------------------------

using Operation = std::function<Variant(const Variant&, const Variant&)>;

struct ArithmeticCase {
    const char* name;
    Operation op;
    Variant left;
    Variant right;
    Variant expect;
};

TEST_F(VariantTest, ArithmeticComputesInTheClassOfThePair) {
    const Operation add = addValues, sub = subtractValues, mul = multiplyValues, div = divideValues,
                    idiv = integerDivideValues, mod = remainderValues;
    const ArithmeticCase cases[] = {
        {"int+int", add, I(2), I(3), I(5)},
        {"int-int", sub, I(2), I(3), I(-1)},
        {"int*int", mul, I(-4), I(3), I(-12)},
        {"int/int is real", div, I(7), I(2), R(3.5)},
        {"int/int exact stays real", div, I(6), I(3), R(2)},
        {"int+bool", add, I(2), B(true), I(1)},
        {"bool+bool as real", add, B(true), B(true), R(-2)},
        {"int+real", add, I(1), R(0.5), R(1.5)},
        {"int+text", add, I(1), T("2.5"), R(3.5)},
        {"text+text concatenates", add, T("ab"), T("cd"), T("abcd")},
        {"text-text as reals", sub, T("5"), T("1.5"), R(3.5)},
        {"text*text as reals", mul, T("2"), T("3"), R(6)},
        {"cur+int", add, C(1.25), I(1), C(2.25)},
        {"cur*cur rounds to four decimals", mul, C(1.0001), C(1.5), C(1.5002)}, // 1.50015
        {"cur*real", mul, C(2.5), R(2), C(5)},
        {"cur-text", sub, C(10), T("0.0001"), C(9.9999)},
        {"cur/int is real", div, C(1), I(4), R(0.25)},
        {"date+int is date", add, D(36526), I(1), D(36527)},
        {"int+date is date", add, I(1), D(36526.5), D(36527.5)},
        {"date-real is date", sub, D(36526.75), R(0.25), D(36526.5)},
        {"date-date is real", sub, D(36527), D(36526), R(1)},
        {"date+date is date", add, D(1), D(2), D(3)},
        {"date*int is real", mul, D(2), I(3), R(6)},
        {"date/int is real", div, D(3), I(2), R(1.5)},
        {"date+cur is date", add, D(1), C(0.5), D(1.5)},
        {"null+int", add, N(), I(1), N()},
        {"int*null", mul, I(1), N(), N()},
        {"null-null", sub, N(), N(), N()},
        {"text+null", add, T("a"), N(), N()},
        {"null/int", div, N(), I(0), N()},
        {"idiv truncates", idiv, I(7), I(2), I(3)},
        {"idiv negative truncates toward zero", idiv, I(-7), I(2), I(-3)},
        {"mod", mod, I(7), I(3), I(1)},
        {"mod negative", mod, I(-7), I(3), I(-1)},
        {"idiv rounds reals half to even", idiv, R(7.5), R(2.5), I(4)}, // 8 div 2
        {"idiv rounds 6.5 down", idiv, R(6.5), I(2), I(3)},             // 6 div 2
        {"mod of reals", mod, R(10.4), R(3.6), I(2)},                   // 10 mod 4
        {"idiv text", idiv, T("9"), I(2), I(4)},
        {"idiv currency", idiv, C(10.5), I(3), I(3)}, // 10 div 3
        {"idiv min by -1", idiv, I(INT_MIN), I(-1), R(2147483648.0)},
        {"mod min by -1", mod, I(INT_MIN), I(-1), I(0)},
    };
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant r = c.op(c.left, c.right);
        EXPECT_TRUE(r.sameAs(c.expect)) << describe(r) << " expected " << describe(c.expect);
    }
}

TEST_F(VariantTest, IntegerOverflowFallsBackToReal) {
    EXPECT_TRUE(addValues(I(INT_MAX), I(1)).sameAs(R(2147483648.0)));
    EXPECT_TRUE(subtractValues(I(INT_MIN), I(1)).sameAs(R(-2147483649.0)));
    EXPECT_TRUE(multiplyValues(I(65536), I(65536)).sameAs(R(4294967296.0)));
    EXPECT_TRUE(addValues(I(INT_MAX - 1), I(1)).sameAs(I(INT_MAX)));
}

TEST_F(VariantTest, ArithmeticFailures) {
    EXPECT_THROW(addValues(E(), I(1)), EVariantError);
    EXPECT_THROW(addValues(N(), E()), EVariantError); // Empty wins over Null
    EXPECT_THROW(multiplyValues(I(1), E()), EVariantError);
    EXPECT_THROW(divideValues(I(1), I(0)), EDivByZero);
    EXPECT_THROW(divideValues(R(0), R(0)), EDivByZero);
    EXPECT_THROW(divideValues(C(1), C(0)), EDivByZero);
    EXPECT_THROW(integerDivideValues(I(1), I(0)), EDivByZero);
    EXPECT_THROW(remainderValues(I(1), R(0.4)), EDivByZero); // 0.4 rounds to 0
    EXPECT_THROW(addValues(I(1), T("x")), EConvertError);
    EXPECT_THROW(subtractValues(T("a"), T("b")), EConvertError);
    EXPECT_THROW(multiplyValues(R(1e200), R(1e200)), EOverflow);
    EXPECT_THROW(addValues(C(9e14), C(9e14)), EOverflow);
    EXPECT_THROW(integerDivideValues(R(1e12), I(2)), EVariantError);
}

// --- Conversions -----------------------------------------------------------------------

TEST_F(VariantTest, NumberOf) {
    EXPECT_EQ(I(-3).toNumber(), -3);
    EXPECT_EQ(T(" 2.5 ").toNumber(), 2.5);
    EXPECT_EQ(T("1E3").toNumber(), 1000);
    EXPECT_EQ(B(true).toNumber(), -1);
    EXPECT_EQ(C(1.2345).toNumber(), 1.2345);
    EXPECT_EQ(D(36526.5).toNumber(), 36526.5);
    EXPECT_EQ(E().toNumber(), 0);
    EXPECT_THROW(N().toNumber(), EVariantError);
    EXPECT_THROW(T("12a").toNumber(), EConvertError);
    EXPECT_THROW(T("").toNumber(), EConvertError);
    EXPECT_THROW(T("1,5").toNumber(), EConvertError);
    formatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(T("1,5").toNumber(), 1.5);
    EXPECT_THROW(T("1.5").toNumber(), EConvertError);
}

TEST_F(VariantTest, TextOf) {
    EXPECT_EQ(I(-42).toText(), QStringLiteral("-42"));
    EXPECT_EQ(R(1.5).toText(), QStringLiteral("1.5"));
    EXPECT_EQ(R(0.1 + 0.2).toText(), QStringLiteral("0.3"));
    EXPECT_EQ(Variant::fromReal(0.1f, Variant::Width::Single).toText(), QStringLiteral("0.1"));
    EXPECT_EQ(C(1234.5).toText(), QStringLiteral("1234.5"));
    EXPECT_EQ(C(-0.0001).toText(), QStringLiteral("-0.0001"));
    EXPECT_EQ(Variant::fromCurrency(Currency::fromScaled(INT64_MAX)).toText(),
              QStringLiteral("922337203685477.5807"));
    EXPECT_EQ(B(true).toText(), QStringLiteral("True"));
    EXPECT_EQ(B(false).toText(), QStringLiteral("False"));
    EXPECT_EQ(T("x").toText(), QStringLiteral("x"));
    EXPECT_EQ(E().toText(), QString());
    EXPECT_THROW(N().toText(), EVariantError);
    EXPECT_EQ(N().toTextOrEmpty(), QString());
    EXPECT_EQ(I(7).toTextOrEmpty(), QStringLiteral("7"));
    // Dates: short date, with the long time only when there is a time of day.
    EXPECT_EQ(D(36526).toText(), QStringLiteral("1/1/2000"));
    EXPECT_EQ(D(36526.75).toText(), QStringLiteral("1/1/2000 6:00:00 PM"));
    EXPECT_EQ(D(0.5).toText(), QStringLiteral("12:00:00 PM"));
    EXPECT_EQ(D(36526.000001).toText(), QStringLiteral("1/1/2000")); // a tenth of a second
    EXPECT_THROW(D(1e10).toText(), EConvertError);
    formatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(R(-2.25).toText(), QStringLiteral("-2,25"));
    EXPECT_EQ(C(0.5).toText(), QStringLiteral("0,5"));
}

TEST_F(VariantTest, IntegerOfRoundsHalvesToEvenAndGivesZeroWhenImpossible) {
    const struct {
        Variant value;
        int expect;
    } cases[] = {
        {R(2.5), 2},
        {R(3.5), 4},
        {R(-2.5), -2},
        {R(-3.5), -4},
        {R(2.4999), 2},
        {R(2.5001), 3},
        {C(0.5), 0},
        {C(1.5), 2},
        {C(-2.5), -2},
        {T("6.5"), 6},
        {T("7.5"), 8},
        {B(true), -1},
        {D(36526.75), 36527},
        {N(), 0},
        {E(), 0},
        {T("abc"), 0},
        {R(3e9), 0},
        {R(-3e9), 0},
        {R(2147483647.4), 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.value));
        EXPECT_EQ(c.value.toIntegerOrZero(), c.expect);
    }
    EXPECT_EQ(roundHalfEven(0.5), 0);
    EXPECT_EQ(roundHalfEven(1.5), 2);
    EXPECT_EQ(roundHalfEven(-0.5), 0);
    EXPECT_EQ(roundHalfEven(-1.5), -2);
    EXPECT_EQ(roundHalfEven(-1.2), -1);
}

TEST_F(VariantTest, BooleanOf) {
    EXPECT_TRUE(I(2).toBoolean());
    EXPECT_FALSE(I(0).toBoolean());
    EXPECT_TRUE(R(0.1).toBoolean());
    EXPECT_TRUE(C(-1).toBoolean());
    EXPECT_FALSE(D(0).toBoolean());
    EXPECT_TRUE(T("TRUE").toBoolean());
    EXPECT_FALSE(T("false").toBoolean());
    EXPECT_TRUE(T("-1").toBoolean());
    EXPECT_FALSE(T("0").toBoolean());
    EXPECT_FALSE(E().toBoolean());
    EXPECT_THROW(N().toBoolean(), EVariantError);
    EXPECT_THROW(T("yes").toBoolean(), EConvertError);
}

TEST_F(VariantTest, CurrencyKeepsFourDecimalsRoundedHalfToEven) {
    EXPECT_EQ(Currency::fromDouble(1.23456).scaled, 12346);
    EXPECT_EQ(Currency::fromDouble(-1.23456).scaled, -12346);
    EXPECT_EQ(Currency::fromDouble(1.23454).scaled, 12345);
    EXPECT_EQ(Currency::fromDouble(-1.5).scaled, -15000);
    EXPECT_EQ(Currency::fromDouble(1.5).toDouble(), 1.5);
    EXPECT_THROW(Currency::fromDouble(1e15), EVariantError);
    EXPECT_TRUE(T("0.12345").toCurrency() == Currency::fromScaled(1234));
    EXPECT_TRUE(B(true).toCurrency() == Currency::fromScaled(-10000));
    // Sums of currency are exact where reals are not.
    Variant sum = C(0);
    for (int i = 0; i < 10; ++i)
        sum = addValues(sum, C(0.1));
    EXPECT_TRUE(sum.sameAs(C(1)));
}

TEST_F(VariantTest, KindsAndWidths) {
    EXPECT_TRUE(E().isEmpty());
    EXPECT_TRUE(N().isNull());
    EXPECT_TRUE(I(1).isNumeric());
    EXPECT_TRUE(D(1).isNumeric());
    EXPECT_TRUE(C(1).isNumeric());
    EXPECT_FALSE(T("1").isNumeric());
    EXPECT_FALSE(B(true).isNumeric());
    EXPECT_EQ(Variant::fromInteger(5, Variant::Width::Small).width(), Variant::Width::Small);
    EXPECT_FALSE(Variant::fromInteger(5, Variant::Width::Small).sameAs(I(5)));
    EXPECT_FALSE(D(1).sameAs(R(1)));
}

// --- General number format -------------------------------------------------------------

TEST_F(VariantTest, GeneralFormat) {
    const struct {
        double value;
        const char* expect;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1.5, "-1.5"},
        {1234.5, "1234.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.0, "999999999999999"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1.5e20, "1.5E20"},
        {-1.5e20, "-1.5E20"},
        {1e15, "1E15"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00009, "9E-5"},
        {1.5e-10, "1.5E-10"},
        {100, "100"},
        {1e14, "100000000000000"},
        {9.9999999999999999e14, "1E15"},
        {36526.75, "36526.75"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatGeneral(c.value).toStdString(), std::string(c.expect));
    }
    formatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(formatGeneral(1.5e20), QStringLiteral("1,5E20"));
    EXPECT_EQ(formatGeneral(0.25), QStringLiteral("0,25"));
    EXPECT_EQ(formatGeneral(1.0 / 3, 7), QStringLiteral("0,3333333"));
}

} // namespace
} // namespace kw
