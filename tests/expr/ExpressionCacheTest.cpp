/*
 * Checks that EvaluateExpression with an ExpressionCache gives what the uncached overload gives
 * after each change between calls: current record, expression text, data-set list, data-set name,
 * rebuilt fields, variable values and locale date settings. The cached and fresh helpers send the
 * same arguments through the two overloads and turn both results and raised Exceptions into
 * strings, so a stale parse shows up as a differing string. The cache member lives for the whole
 * test, so whatever one call leaves in it reaches the next.
 */
#include "ExprFixture.h"

namespace kw::test {
namespace {

// A kept parse must give what a new parse gives, whatever changed between two calls.
class ExpressionCacheTest : public ExprFixture {
protected:
    // The cached evaluation, and beside it the uncached one for comparison; "<raised> ..."
    // for a parse error.
    QString cached(const QString& expression, const TGetVariableEvent& resolver = {}) {
        return run(&cache, expression, resolver);
    }
    QString fresh(const QString& expression, const TGetVariableEvent& resolver = {}) {
        return run(nullptr, expression, resolver);
    }

    // Shared by every cached call in a test; the uncached calls never touch it.
    ExpressionCache cache;

private:
    QString run(ExpressionCache* keep, const QString& expression,
                const TGetVariableEvent& resolver) {
        // Both overloads get the same empty format, ctNothing, null and this value, so only the
        // cache differs between cached and fresh.
        const Variant kept = Variant::fromText(QStringLiteral("<kept>"));
        try {
            const Variant result =
                keep ? EvaluateExpression(*keep, dataSets, expression, QString(), ctNothing,
                                          Variant::null(), kept, resolver)
                     : EvaluateExpression(dataSets, expression, QString(), ctNothing,
                                          Variant::null(), kept, resolver);
            return result.textValue();
        } catch (const Exception& e) {
            return QStringLiteral("<raised> ") + e.Message();
        }
    }
};

TEST_F(ExpressionCacheTest, FollowsTheCurrentRecord) {
    // On the first record Qty * Price is 7.5; on the appended one it is 40, so the kept parse must
    // read the current record rather than values from parse time.
    orders->AppendRecord({Variant::fromInteger(4), Variant::fromReal(10)});
    orders->First();
    EXPECT_EQ(cached(QStringLiteral("Qty * Price")), QStringLiteral("7.5"));
    orders->Next();
    EXPECT_EQ(cached(QStringLiteral("Qty * Price")), QStringLiteral("40"));
}

TEST_F(ExpressionCacheTest, ChangedTextIsParsedAnew) {
    // With Qty at 3, each new text must give its own result instead of the one kept for the
    // previous text.
    EXPECT_EQ(cached(QStringLiteral("Qty + 1")), QStringLiteral("4"));
    EXPECT_EQ(cached(QStringLiteral("Qty + 2")), QStringLiteral("5"));
    EXPECT_EQ(cached(QStringLiteral("UPPER(Name)")), QStringLiteral("WIDGET"));
}

TEST_F(ExpressionCacheTest, ParseErrorsAreRaisedEveryTime) {
    const QString bad = QStringLiteral("Qty +");
    // A failing text must raise the uncached message on every call, also after a successful text
    // in between; an unknown field fails the same way.
    const QString error = fresh(bad);
    ASSERT_TRUE(error.startsWith(QLatin1String("<raised>")));
    EXPECT_EQ(cached(bad), error);
    EXPECT_EQ(cached(bad), error);
    EXPECT_EQ(cached(QStringLiteral("Qty")), QStringLiteral("3"));
    EXPECT_EQ(cached(bad), error);
    EXPECT_EQ(cached(QStringLiteral("Missing")), fresh(QStringLiteral("Missing")));
}

TEST_F(ExpressionCacheTest, AnotherDataSetListReadsItsOwnFields) {
    // Same field names as orders but Price first; its record makes Qty 10 and Price 4, so the
    // product is 40.
    TMemoryDataSet other;
    other.SetName(QStringLiteral("Other"));
    other.AddField(QStringLiteral("Price"), ftFloat);
    other.AddField(QStringLiteral("Qty"), ftInteger);
    other.AppendRecord({Variant::fromReal(4), Variant::fromInteger(10)});
    other.Open();
    EXPECT_EQ(cached(QStringLiteral("Qty * Price")), QStringLiteral("7.5"));
    dataSets = {&other};
    // Only the list object changed; the cached result must come from the new set's fields.
    EXPECT_EQ(cached(QStringLiteral("Qty * Price")), QStringLiteral("40"));
    // "Customer.City" no longer names a field.
    dataSets = {orders.get(), customer.get()};
    EXPECT_EQ(cached(QStringLiteral("Customer.City")), QStringLiteral("Berlin"));
    dataSets = {orders.get()};
    // With customer dropped from the list, the cached call must give the uncached error, not
    // Berlin.
    EXPECT_EQ(cached(QStringLiteral("Customer.City")), fresh(QStringLiteral("Customer.City")));
}

TEST_F(ExpressionCacheTest, RenamedDataSetIsNoLongerFound) {
    EXPECT_EQ(cached(QStringLiteral("Customer.City")), QStringLiteral("Berlin"));
    // After the rename the qualified name must fail as a new parse does, despite the earlier
    // cached success.
    customer->SetName(QStringLiteral("Client"));
    const QString error = fresh(QStringLiteral("Customer.City"));
    ASSERT_TRUE(error.startsWith(QLatin1String("<raised>")));
    EXPECT_EQ(cached(QStringLiteral("Customer.City")), error);
}

TEST_F(ExpressionCacheTest, FieldsMadeAnewAreBoundAnew) {
    struct Case {
        const char* name;
        TFieldType type;
        TFieldKind kind;
        Variant value;
    };
    // Each case rebuilds orders from nothing so that Qty changes type, becomes calculated, returns
    // unchanged or disappears; before and after each rebuild the cached 'Qty + Qty' must match a
    // new parse.
    const Case cases[] = {
        {"Qty", ftString, fkData, Variant::fromText(QStringLiteral("x"))}, // type changes
        {"Qty", ftInteger, fkCalculated, Variant::fromInteger(5)},         // kind changes
        {"Qty", ftInteger, fkData, Variant::fromInteger(8)},               // same again
        {"Other", ftInteger, fkData, Variant::fromInteger(1)},             // name is gone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cached(QStringLiteral("Qty + Qty")), fresh(QStringLiteral("Qty + Qty")));
        orders->Close();
        orders->EmptyDataSet();
        orders->ClearFields();
        // Pad holds the first position and gets null, so the rebuilt field is always the second.
        orders->AddField(QStringLiteral("Pad"), ftInteger);
        orders->AddField(QString::fromLatin1(c.name), c.type, c.kind);
        orders->AppendRecord({Variant::null(), c.value});
        orders->Open();
        EXPECT_EQ(cached(QStringLiteral("Qty + Qty")), fresh(QStringLiteral("Qty + Qty")))
            << c.name;
    }
}

TEST_F(ExpressionCacheTest, VariablesAreAskedOnEveryEvaluation) {
    int page = 1;
    const TGetVariableEvent resolver = [&](QObject*, const QString& name, bool& accept,
                                           TFieldType& type, Variant& value) {
        if (name == QLatin1String("PageNo")) {
            accept = true;
            type = ftInteger;
            value = Variant::fromInteger(page);
        }
    };
    const QString text = QStringLiteral("'Page ' + IntToStr(PageNo)");
    // The resolver reads page at call time, so the second call must show 2 although the text is
    // unchanged.
    EXPECT_EQ(cached(text, resolver), QStringLiteral("Page 1"));
    page = 2;
    EXPECT_EQ(cached(text, resolver), QStringLiteral("Page 2"));
    // A field of the name, once there, takes precedence over the variable.
    orders->Close();
    orders->AddField(QStringLiteral("PageNo"), ftInteger);
    orders->Open();
    EXPECT_EQ(cached(text, resolver), fresh(text, resolver));
}

TEST_F(ExpressionCacheTest, VariableValuesAreCheckedAgain) {
    struct Case {
        TFieldType type;
        Variant value;
    };
    // Valid and invalid values alternate, and the type changes, so a kept parse is tested against
    // every switch between success and error.
    const Case cases[] = {
        {ftSmallint, Variant::fromInteger(5)},
        {ftSmallint, Variant::fromInteger(40000)}, // out of the small-integer range
        {ftSmallint, Variant::fromInteger(7)},
        {ftString, Variant::fromText(QStringLiteral("x"))}, // another type
        {ftInteger, Variant::fromInteger(40000)},
        {ftInteger, Variant::fromText(QStringLiteral("no number"))},
        {ftInteger, Variant::fromInteger(1)},
    };
    int calls = 0;
    const Case* current = nullptr;
    const TGetVariableEvent resolver = [&](QObject*, const QString& name, bool& accept,
                                           TFieldType& type, Variant& value) {
        ++calls;
        if (name == QLatin1String("V")) {
            accept = true;
            type = current->type;
            value = current->value;
        }
    };
    const QString text = QStringLiteral("V + Qty");
    for (const Case& c : cases) {
        current = &c;
        // The expected text is computed first; calls is then reset to count only the resolver
        // calls made by the cached evaluation.
        const QString expected = fresh(text, resolver);
        calls = 0;
        EXPECT_EQ(cached(text, resolver), expected) << c.value.toTextOrEmpty().toStdString();
    }
    // Once kept, the resolver is asked once per evaluation.
    calls = 0;
    // The last case claimed V as 1, so V + Qty is 1 + 3; a kept parse asks the resolver exactly
    // once.
    EXPECT_EQ(cached(text, resolver), QStringLiteral("4"));
    EXPECT_EQ(calls, 1);
}

TEST_F(ExpressionCacheTest, DateConstantsFollowTheLocaleSettings) {
    const QString text = QStringLiteral("SaleDate = '1/15/2020'");
    EXPECT_FALSE(cached(text).startsWith(QLatin1String("<raised>")));
    EXPECT_EQ(cached(text), fresh(text));
    // Under d/m/yyyy the 15 of '1/15/2020' falls in the month position, so a new parse fails; the
    // cached one must fail alike.
    formatSettings().ShortDateFormat = QStringLiteral("d/m/yyyy");
    const QString error = fresh(text);
    ASSERT_TRUE(error.startsWith(QLatin1String("<raised>")));
    EXPECT_EQ(cached(text), error);
}

} // namespace
} // namespace kw::test
