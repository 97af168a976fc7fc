/*
 * Drives TExprParser over the fixture's data sets and checks both sides of its contract: the exact
 * message for each rejected text, taken through the fixture's parseError, and the shape of the
 * tree built for accepted ones. Trees are inspected from Root(), whose nodes carry a kind, an
 * operator or function, left and right children, an argument list, a bound field or constant data,
 * and a static type. Further cases cover the tokenizer (signs, numbers, strings, national letters,
 * a terminating zero character), field and variable resolution, the chaining of nodes and the
 * limits on depth and nesting.
 */
#include "ExprFixture.h"

namespace kw::test {
namespace {

using ParserTest = ExprFixture;

// Pairs an input with the exact message parseError must return; both are UTF-8 literals converted
// at the comparison.
struct ErrorCase {
    const char* expression;
    const char* message;
};

// Every message of the parser, and the conversion and list errors it lets through.
TEST_F(ParserTest, ErrorMessages) {
    // Numbers are scanned as one token where no operand precedes, so '1-2', '1+2', '1..2', a lone
    // '-' and the overflowing '1e999' reach the float conversion and fail there, while '.5' is not
    // a number start at all. An unbracketed name takes in the words after it, so 'Qty IN', 'Name
    // LIKE' and 'Company Name' are looked up as field names. Comparisons do not chain, and a NOT
    // operand of AND needs its own parentheses. Conversion and list exceptions pass through with
    // their class name in front.
    const ErrorCase cases[] = {
        {"Qty @ 2", "Invalid expression character: '@'"},
        {"Qty # 2", "Invalid expression character: '#'"},
        {"/* a*b */ Price", "Invalid expression character: '*'"},
        {"/* open comment", "Invalid expression character: ''"},
        {"'abc", "Unterminated string constant"},
        {"Name = 'it''s", "Unterminated string constant"},
        {"[Qty", "Unterminated field name"},
        {"Qty > 0 AND Qty < 100", "Expression incorrectly terminated"},
        {"Qty = Qty = Qty", "Expression incorrectly terminated"},
        {"(Qty) (Qty)", "Expression incorrectly terminated"},
        {"(Qty > 1) AND NOT (Qty > 2)", "Expression incorrectly terminated"},
        {"[Qty] IN 'a'", "'(' expected but ''a'' found"},
        {"Qty IN (1)", "Field 'Qty IN' not found"},
        {"[Qty] IN", "'(' expected but nothing found"},
        {"SUM(1 'a')", "')' or ',' expected but ''a'' found"},
        {"[Qty] IN (1, 2 [Qty])", "')' or ',' expected but '[Qty]' found"},
        {"UPPER(", "')' expected but nothing found"},
        {"UPPER(Name,", "')' expected but nothing found"},
        {"(1 + 2", "')' expected but nothing found"},
        {"[Name] IN ('a', 'b'", "')' expected but nothing found"},
        {"[Qty] IN ()", "IN predicate list may not be empty"},
        {"1 +", "Expression expected but nothing found"},
        {"", "Expression expected but nothing found"},
        {"* 2", "Expression expected but '*' found"},
        {")", "Expression expected but ')' found"},
        {"SUM()", "Type mismatch in expression"},
        {"UPPER()", "Type mismatch in expression"},
        {"Notes = 'x'", "Type mismatch in expression"},
        {"Raw = Raw", "Type mismatch in expression"},
        {"Name + 1", "Type mismatch in expression"},
        {"Qty + Name", "Type mismatch in expression"},
        {"Paid * 2", "Type mismatch in expression"},
        {"SaleDate * 2", "Type mismatch in expression"},
        {"SaleDate - '1/2/2020'", "Type mismatch in expression"},
        {"Nope", "Field 'Nope' not found"},
        {"FOO(1)", "Field 'FOO' not found"},
        {"Name LIKE 'A%'", "Field 'Name LIKE' not found"},
        {"Company Name", "Field 'Company Name' not found"},
        {"Supplier.Name", "Field 'Supplier.Name' not found"},
        {"Calc > 1", "Field 'Calc' cannot be used in an expression"},
        {"UPPER(Lookup)", "Field 'Lookup' cannot be used in an expression"},
        {"[Name] LIKE(NULL)", "NULL only allowed with '=' and '<>'"},
        {"Small = 40000", "Constant out of range"},
        {"Small = -32769", "Constant out of range"},
        {"W = 5", "Constant is not correct type 5"},
        {"IIF(1)", "EListError: List index out of bounds (1)"},
        {"- Price", "EConvertError: '-' is not a valid floating point value"},
        {"1-2", "EConvertError: '1-2' is not a valid floating point value"},
        {"1+2", "EConvertError: '1+2' is not a valid floating point value"},
        {"1e999", "EConvertError: '1e999' is not a valid floating point value"},
        {"1..2", "EConvertError: '1..2' is not a valid floating point value"},
        {".5", "Invalid expression character: '.'"},
        {"Qty = 'abc'", "EConvertError: 'abc' is not a valid integer value"},
        {"Price > '1,5'", "EConvertError: '1,5' is not a valid floating point value"},
        {"SaleDate > 'tomorrow'", "EConvertError: 'tomorrow' is not a valid date"},
        {"'x' - 1", "EConvertError: 'x' is not a valid date and time"},
    };
    // The expression is streamed after each check, because a failing EXPECT_EQ would otherwise not
    // show which case it came from.
    for (const ErrorCase& c : cases)
        EXPECT_EQ(parseError(QString::fromUtf8(c.expression)), QString::fromUtf8(c.message))
            << c.expression;
}

TEST_F(ParserTest, AcceptedExpressions) {
    const char* const cases[] = {
        "(Qty > 0) AND (Qty < 100)",
        "[Name] LIKE 'A%'",
        "UPPER (Name)",
        "GETDATE()",
        "COUNT(*)",
        "/* note */ Price",
        "[Name] = NULL",
        "NULL <> [Name]",
        "[Name] = (NULL)",
        "Small = 32767",
        "Small = -32768",
        "Internal > 1",
        "[Notes] LIKE 'm%'",
        "[Notes] IS NULL",
        "[Raw] IS NOT NULL",
        "SaleDate > '1/2/2020'",
        "SaleDate + 1",
        "MAX(3, NULL, 5)",
        "IIF(Qty > 1, 'a', 'b')",
        "Customer.Company Name",
        "NOT (Qty > 1)",
        "Qty = 3.0",
        "Paid = True",
    };
    for (const char* expression : cases)
        EXPECT_EQ(parseError(QString::fromUtf8(expression)), QStringLiteral("<none>"))
            << expression;
}

TEST_F(ParserTest, FieldProductParsesAlikeWithAndWithoutBlanksAndBrackets) {
    // Blanks, a tab, a newline and square brackets around names must change nothing: every
    // spelling yields the same MUL node, both fields bound, an integer left operand and a float
    // result.
    for (const char* text : {"Qty*Price", "Qty * Price", "[Qty]*[Price]", "  Qty\t*\nPrice  "}) {
        TExprParser parser(dataSets, QString::fromUtf8(text));
        const TExprNode* root = parser.Root();
        ASSERT_EQ(root->FKind, enOperator) << text;
        EXPECT_EQ(root->FOperator, canMUL);
        EXPECT_EQ(root->StaticType, edtFloat);
        ASSERT_EQ(root->FLeft->FKind, enField);
        EXPECT_EQ(root->FLeft->Field, orders->FindField(u"Qty"));
        EXPECT_EQ(root->FRight->Field, orders->FindField(u"Price"));
        EXPECT_EQ(root->FLeft->StaticType, edtInteger);
    }
}

TEST_F(ParserTest, PrecedenceAndAssociativity) {
    {
        // Root SUB over a left ADD whose right child is MUL means the tree is ((2 + (3 * 4)) - 1):
        // '*' binds tighter, and '+' and '-' group from the left.
        TExprParser parser(dataSets, QStringLiteral("2 + 3 * 4 - 1"));
        const TExprNode* root = parser.Root();
        EXPECT_EQ(root->FOperator, canSUB);
        EXPECT_EQ(root->FLeft->FOperator, canADD);
        EXPECT_EQ(root->FLeft->FRight->FOperator, canMUL);
    }
    {
        // OR binds looser than AND, giving (Qty = 1) OR ((Qty = 2) AND (NOT (Qty = 3))); NOT is
        // unary, its operand in FLeft and FRight null, and no blank is needed between AND and '('.
        TExprParser parser(dataSets, QStringLiteral("(Qty = 1) OR (Qty = 2) AND(NOT (Qty = 3))"));
        const TExprNode* root = parser.Root();
        EXPECT_EQ(root->FOperator, canOR);
        EXPECT_EQ(root->FRight->FOperator, canAND);
        EXPECT_EQ(root->FRight->FRight->FOperator, canNOT);
        EXPECT_EQ(root->FRight->FRight->FRight, nullptr);
        EXPECT_EQ(root->FRight->FRight->FLeft->FOperator, canEQ);
    }
    {
        // IS NULL collapses into one unary ISBLANK node on the field.
        TExprParser parser(dataSets, QStringLiteral("[Qty] IS NULL"));
        EXPECT_EQ(parser.Root()->FOperator, canISBLANK);
        EXPECT_EQ(parser.Root()->FRight, nullptr);
    }
    {
        // Keywords are matched without regard to case, and IS NOT NULL becomes a single NOTBLANK
        // node.
        TExprParser parser(dataSets, QStringLiteral("[Qty] is not null"));
        EXPECT_EQ(parser.Root()->FOperator, canNOTBLANK);
    }
}

TEST_F(ParserTest, MinusIsASignOnlyWhereNoOperandPrecedes) {
    struct Case {
        const char* expression;
        TExprNodeKind kind;
        // Expected realValue for enConst rows; the operator rows hold 0 and do not read it.
        double constant; // for constants
    };
    // A minus directly before a number joins it when nothing precedes or only '(' does; after an
    // operand, as in '3 -5', it is subtraction even with no blank after it. Every numeric constant
    // here is typed float, -5 and 2E3 included, and '-.5' parses although '.5' alone is refused.
    const Case cases[] = {{"-5", enConst, -5},      {"(-5)", enConst, -5},  {"3 -5", enOperator, 0},
                          {"3 - 5", enOperator, 0}, {"1.5", enConst, 1.5},  {"2E3", enConst, 2000},
                          {"-.5", enConst, -0.5},   {"1e-2", enConst, 0.01}};
    for (const Case& c : cases) {
        TExprParser parser(dataSets, QString::fromUtf8(c.expression));
        ASSERT_EQ(parser.Root()->FKind, c.kind) << c.expression;
        if (c.kind == enConst) {
            EXPECT_EQ(parser.Root()->FData.realValue(), c.constant) << c.expression;
            EXPECT_EQ(parser.Root()->StaticType, edtFloat);
        } else {
            EXPECT_EQ(parser.Root()->FOperator, canSUB) << c.expression;
        }
    }
}

TEST_F(ParserTest, NumbersUseAPointWhateverTheLocale) {
    // A comma as decimal separator must not affect numeric literals: '1.5' still reads as 1.5, so
    // the scanner keeps to the point.
    formatSettings().DecimalSeparator = QLatin1Char(',');
    TExprParser parser(dataSets, QStringLiteral("1.5"));
    EXPECT_EQ(parser.Root()->FData.realValue(), 1.5);
}

TEST_F(ParserTest, TextEndsAtACharacterZero) {
    // Everything from the embedded QChar(0) on is ignored; without that, '@@@' would raise the
    // invalid character error that 'Qty @ 2' does.
    TExprParser parser(dataSets, QStringLiteral("Qty") + QChar(0) + QStringLiteral(" @@@"));
    EXPECT_EQ(parser.Root()->Field, orders->FindField(u"Qty"));
}

TEST_F(ParserTest, NationalLettersBelongToNames) {
    // Non-ASCII letters, German and Cyrillic here, count as name characters, so each name resolves
    // whole against a local single-set list.
    TMemoryDataSet articles;
    articles.AddField(QStringLiteral("Größe"), ftInteger);
    articles.AddField(QStringLiteral("Цена"), ftFloat);
    const TDataSetList list{&articles};
    TExprParser parser(list, QStringLiteral("Größe * Цена"));
    EXPECT_EQ(parser.Root()->FLeft->Field, articles.Field(0));
    EXPECT_EQ(parser.Root()->FRight->Field, articles.Field(1));
}

TEST_F(ParserTest, StringLiterals) {
    {
        // A doubled quote inside a literal stands for one quote, and the node is string-typed.
        TExprParser parser(dataSets, QStringLiteral("'It''s'"));
        EXPECT_EQ(parser.Root()->FData.textValue(), QStringLiteral("It's"));
        EXPECT_EQ(parser.Root()->StaticType, edtString);
    }
    {
        // A literal of 300 characters is cut to its first 256, with no error.
        const QString long300 = QString(300, QLatin1Char('x'));
        TExprParser parser(dataSets, u'\'' + long300 + u'\'');
        EXPECT_EQ(parser.Root()->FData.textValue(), long300.left(256));
    }
}

TEST_F(ParserTest, KeywordConstants) {
    struct Case {
        const char* expression;
        Variant value;
    };
    // NULL, True and FALSE are keyword constants in any case; sameAs compares them with the
    // expected Variant.
    const Case cases[] = {{"NULL", Variant::null()},
                          {"null", Variant::null()},
                          {"True", Variant::fromBoolean(true)},
                          {"FALSE", Variant::fromBoolean(false)}};
    for (const Case& c : cases) {
        TExprParser parser(dataSets, QString::fromUtf8(c.expression));
        EXPECT_EQ(parser.Root()->FKind, enConst) << c.expression;
        EXPECT_TRUE(parser.Root()->FData.sameAs(c.value)) << c.expression;
    }
}

TEST_F(ParserTest, FunctionCalls) {
    {
        // The node keeps the function name as written while Function holds the resolved id, so
        // function lookup ignores case; a blank before '(' is allowed.
        TExprParser parser(dataSets, QStringLiteral("upper (Name)"));
        const TExprNode* root = parser.Root();
        ASSERT_EQ(root->FKind, enFunc);
        EXPECT_EQ(root->FData.textValue(), QStringLiteral("upper")) << "the name as written";
        EXPECT_EQ(root->Function, ExprFunction::Upper);
        ASSERT_EQ(root->Arguments.count(), 1);
        EXPECT_EQ(root->Arguments.at(0)->Field, orders->FindField(u"Name"));
        EXPECT_EQ(root->StaticType, edtString);
    }
    {
        // Empty parentheses leave Arguments absent rather than holding an empty list.
        TExprParser parser(dataSets, QStringLiteral("GetDate()"));
        EXPECT_TRUE(parser.Root()->Arguments.isAbsent());
        EXPECT_EQ(parser.Root()->StaticType, edtDateTime);
    }
    // COUNT with '*' is stored under the fixed name 'COUNT(*)' with no arguments, whatever the
    // case and the blanks around '*'.
    for (const char* text : {"COUNT(*)", "count( * )"}) {
        TExprParser parser(dataSets, QString::fromUtf8(text));
        EXPECT_EQ(parser.Root()->FData.textValue(), QStringLiteral("COUNT(*)"));
        EXPECT_EQ(parser.Root()->Function, ExprFunction::CountAll);
        EXPECT_TRUE(parser.Root()->Arguments.isAbsent());
        EXPECT_EQ(parser.Root()->StaticType, edtInteger);
    }
    {
        // A name of the library that is not followed by "(" is a field name.
        TMemoryDataSet extra;
        extra.AddField(QStringLiteral("Year"), ftInteger);
        const TDataSetList list{&extra};
        TExprParser parser(list, QStringLiteral("Year + 1"));
        EXPECT_EQ(parser.Root()->FLeft->FKind, enField);
    }
}

TEST_F(ParserTest, StaticTypes) {
    struct Case {
        const char* expression;
        TExprDataType type;
    };
    // Mixed calls take their type from a leading value argument in these cases: IIF from its
    // second argument (Name, string), MAX and MIN from their first. Date arithmetic differs by
    // operator: adding a number gives DateTime, subtracting one gives Date, two dates subtracted
    // give float, while text plus a number stays Unknown.
    const Case cases[] = {
        {"Qty * Price", edtFloat},
        {"Name + 'x'", edtString},
        {"SaleDate + 1", edtDateTime},
        {"SaleDate - 1", edtDate},
        {"SaleDate - SaleDate", edtFloat},
        {"'1/1/2020' - SaleDate", edtFloat},
        {"'1/1/2020' + 1", edtUnknown},
        {"IIF(Qty > 1, Name, 1)", edtString},
        {"MAX(SaleDate, 1)", edtDate},
        {"MIN(1, Name)", edtFloat},
        {"COUNT(Name)", edtInteger},
        {"ROUND(2.5)", edtInteger},
        {"STRTODATE('1/1/2020')", edtDate},
        {"TIME(1)", edtTime},
        {"ORD('a')", edtFloat},
        {"Qty > 1", edtBoolean},
        {"Small", edtSmallInt},
        {"Customer.City", edtString},
    };
    for (const Case& c : cases) {
        TExprParser parser(dataSets, QString::fromUtf8(c.expression));
        EXPECT_EQ(parser.Root()->StaticType, c.type) << c.expression;
    }
}

TEST_F(ParserTest, ComparisonTypeRules) {
    {
        // A constant takes the type of the field it is compared with, in either order.
        TExprParser parser(dataSets, QStringLiteral("'1/2/2020' < SaleDate"));
        EXPECT_EQ(parser.Root()->FLeft->StaticType, edtDate);
    }
    {
        // A text facing a temporal operand takes its type.
        TExprParser parser(dataSets, QStringLiteral("UPPER('x') < SaleDate + 1"));
        EXPECT_EQ(parser.Root()->FLeft->StaticType, edtDateTime);
    }
    {
        // The LIKE pattern stays a string, although Notes refuses '=' with a text constant.
        TExprParser parser(dataSets, QStringLiteral("[Notes] LIKE 'm%'"));
        EXPECT_EQ(parser.Root()->FRight->StaticType, edtString);
    }
    {
        // IN elements take the type of a temporal left operand.
        TExprParser parser(dataSets, QStringLiteral("[SaleDate] IN ('1/15/2020', '1/16/2020')"));
        ASSERT_EQ(parser.Root()->Arguments.count(), 2);
        EXPECT_EQ(parser.Root()->Arguments.at(1)->StaticType, edtDate);
        // The IN node keeps the tested field in FLeft and the list elements in Arguments.
        EXPECT_EQ(parser.Root()->FLeft->Field, orders->FindField(u"SaleDate"));
    }
    // Each IN element is converted on its own at parse time, so the second, invalid one raises the
    // date conversion error.
    EXPECT_EQ(parseError(QStringLiteral("[SaleDate] IN ('1/15/2020', 'soon')")),
              QStringLiteral("EConvertError: 'soon' is not a valid date"));
}

TEST_F(ParserTest, NameResolution) {
    struct Case {
        const char* expression;
        TMemoryDataSet* dataSet;
        const char* field;
    };
    // Field and data-set names match without regard to case; unbracketed names may contain blanks;
    // brackets may enclose the whole qualified name or only the field; and a three-part name still
    // resolves to the customer's City.
    const Case cases[] = {
        {"Qty", orders.get(), "Qty"},
        {"qTY", orders.get(), "Qty"},
        {"[Order Date]", orders.get(), "Order Date"},
        {"Order Date", orders.get(), "Order Date"},
        {"Orders.Qty", orders.get(), "Qty"},
        {"ORDERS.qty", orders.get(), "Qty"},
        {"Customer.Company Name", customer.get(), "Company Name"},
        {"[Customer.Company Name]", customer.get(), "Company Name"},
        {"Customer.[Company Name]", customer.get(), "Company Name"},
        {"Form1.Customer.City", customer.get(), "City"},
    };
    for (const Case& c : cases) {
        TExprParser parser(dataSets, QString::fromUtf8(c.expression));
        ASSERT_EQ(parser.Root()->FKind, enField) << c.expression;
        EXPECT_EQ(parser.Root()->Field, c.dataSet->FindField(QString::fromUtf8(c.field)))
            << c.expression;
    }
    // Unqualified names are looked up in the first data set only.
    EXPECT_EQ(parseError(QStringLiteral("City")), QStringLiteral("Field 'City' not found"));
    const TDataSetList none;
    // An empty list makes the constructor raise EDatabaseError rather than report a field as not
    // found.
    EXPECT_THROW(TExprParser(none, QStringLiteral("Qty")), EDatabaseError);
}

TEST_F(ParserTest, VariablesAreAskedForOnlyWhenNoFieldMatches) {
    QStringList asked;
    // The resolver is entered with a null sender, accept false, type ftString and an empty value;
    // it sees the name as written ('PAGENO') and must match it itself, here without regard to
    // case.
    const TGetVariableEvent resolver = [&](QObject* sender, const QString& name, bool& accept,
                                           TFieldType& type, Variant& value) {
        EXPECT_EQ(sender, nullptr);
        EXPECT_FALSE(accept);
        EXPECT_EQ(type, ftString);
        EXPECT_TRUE(value.isEmpty());
        asked.append(name);
        if (name.compare(QLatin1String("PageNo"), Qt::CaseInsensitive) == 0) {
            accept = true;
            type = ftInteger;
            value = Variant::fromInteger(4);
        }
    };
    // Qty is found as a field and never reaches the resolver; only PAGENO is asked, and its
    // accepted integer becomes an integer-typed constant node.
    TExprParser parser(dataSets, QStringLiteral("Qty + [PAGENO]"), resolver);
    EXPECT_EQ(asked, QStringList{QStringLiteral("PAGENO")});
    const TExprNode* variable = parser.Root()->FRight;
    EXPECT_EQ(variable->FKind, enConst);
    EXPECT_EQ(variable->StaticType, edtInteger);
    EXPECT_EQ(variable->FData.integerValue(), 4);

    asked.clear();
    // When the resolver declines, the name is asked once and the usual field-not-found message
    // follows.
    EXPECT_EQ(parseError(QStringLiteral("Unknown"), resolver),
              QStringLiteral("Field 'Unknown' not found"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Unknown")});
}

// A claimed variable is checked like a constant of its declared field type: 70000 as ftWord is not
// the correct type, as ftSmallint it is out of range.
TEST_F(ParserTest, ClaimedVariablesAreCheckedAsConstants) {
    const TGetVariableEvent resolver = [](QObject*, const QString& name, bool& accept,
                                          TFieldType& type, Variant& value) {
        accept = true;
        type = name == QLatin1String("Counter") ? ftWord : ftSmallint;
        value = Variant::fromInteger(70000);
    };
    EXPECT_EQ(parseError(QStringLiteral("Counter"), resolver),
              QStringLiteral("Constant is not correct type 70000"));
    EXPECT_EQ(parseError(QStringLiteral("Other"), resolver),
              QStringLiteral("Constant out of range"));
}

TEST_F(ParserTest, NodesAreChainedNewestFirst) {
    // Six nodes: SUM, its three constants, the Qty field and the '+' root; NextNode runs from the
    // root through all of them to null.
    TExprParser parser(dataSets, QStringLiteral("SUM(1, 2, 3) + Qty"));
    int count = 0;
    // The root is the last node made; the chain reaches every node.
    for (const TExprNode* node = parser.Root(); node; node = node->NextNode)
        ++count;
    EXPECT_EQ(count, 6);
}

// Trees deep enough to exhaust the stack while they are evaluated are refused.
TEST_F(ParserTest, DepthIsBounded) {
    // chain(3) gives '1 + 1 + 1' and nested(2) gives '((1))'.
    const auto chain = [](int terms) {
        QStringList parts(terms, QStringLiteral("1"));
        return parts.join(QStringLiteral(" + "));
    };
    const auto nested = [](int levels) {
        return QString(levels, u'(') + u'1' + QString(levels, u')');
    };
    // A chain of MaxExprDepth terms is the longest accepted and sums to its own length; one more
    // term is refused, and the longest chain is refused again once wrapped in SUM. Parentheses
    // have their own limit, MaxExprNesting. The 100000 cases must yield the message, not a crash
    // while parsing.
    EXPECT_EQ(evaluate(chain(MaxExprDepth)), QString::number(MaxExprDepth));
    EXPECT_EQ(parseError(chain(MaxExprDepth + 1)), QStringLiteral("Expression too complex"));
    EXPECT_EQ(parseError(chain(100000)), QStringLiteral("Expression too complex"));
    EXPECT_EQ(evaluate(nested(MaxExprNesting - 1)), QStringLiteral("1"));
    EXPECT_EQ(parseError(nested(100000)), QStringLiteral("Expression too complex"));
    EXPECT_EQ(parseError(QStringLiteral("UPPER(") + nested(MaxExprNesting) + u')'),
              QStringLiteral("Expression too complex"));
    EXPECT_EQ(parseError(QStringLiteral("SUM(") + chain(MaxExprDepth) + u')'),
              QStringLiteral("Expression too complex"));
}

TEST_F(ParserTest, LongArgumentListsKeepTheirOrder) {
    QStringList terms;
    for (int i = 1; i <= 40; ++i)
        terms.append(QString::number(i));
    // Forty arguments must all be kept and stay in the written order; index 40 is past the end and
    // raises EListError.
    TExprParser parser(dataSets, QStringLiteral("SUM(") + terms.join(u',') + u')');
    ASSERT_EQ(parser.Root()->Arguments.count(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(parser.Root()->Arguments.at(i)->FData.realValue(), i + 1.0);
    EXPECT_THROW(parser.Root()->Arguments.at(40), EListError);
}

} // namespace
} // namespace kw::test
