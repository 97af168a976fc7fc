#include "TestClasses.h"

#include "platform/classes/ClassErrors.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

class PropertyTableTest : public ::testing::Test {
protected:
    void SetUp() override { registerTestClasses(); }
};

TEST_F(PropertyTableTest, PropertiesInDeclarationOrderWithTheirKinds) {
    const auto& props = TPropertyTable::of(&TTestComponent::staticMetaObject).Properties();
    QStringList seen;
    for (const TPropInfo& p : props)
        seen << QStringLiteral("%1:%2").arg(p.Name).arg(int(p.Kind));
    const QStringList expected = {
        QStringLiteral("Name:%1").arg(pkString),
        QStringLiteral("Tag:%1").arg(pkInteger),
        QStringLiteral("Count:%1").arg(pkInteger),
        QStringLiteral("Small:%1").arg(pkInteger),
        QStringLiteral("Big:%1").arg(pkInt64),
        QStringLiteral("Ratio:%1").arg(pkFloat),
        QStringLiteral("Scale:%1").arg(pkSingle),
        QStringLiteral("Price:%1").arg(pkCurrency),
        QStringLiteral("Started:%1").arg(pkDate),
        QStringLiteral("Enabled:%1").arg(pkBoolean),
        QStringLiteral("Caption:%1").arg(pkString),
        QStringLiteral("Kind:%1").arg(pkEnumeration),
        QStringLiteral("Style:%1").arg(pkSet),
        QStringLiteral("Color:%1").arg(pkColor),
        QStringLiteral("Frame:%1").arg(pkPersistent),
        QStringLiteral("Items:%1").arg(pkCollection),
        QStringLiteral("Lines:%1").arg(pkStrings),
        QStringLiteral("Link:%1").arg(pkComponent),
        QStringLiteral("OnChange:%1").arg(pkMethod),
        QStringLiteral("ReadOnlyValue:%1").arg(pkInteger),
        QStringLiteral("Hidden:%1").arg(pkInteger),
        QStringLiteral("Conditional:%1").arg(pkInteger),
    };
    EXPECT_EQ(seen, expected);

    const TPropertyTable& table = TPropertyTable::of(&TTestComponent::staticMetaObject);
    EXPECT_EQ(table.Find(QStringLiteral("kind"))->DefaultOrdinal, TTestComponent::tkOne);
    EXPECT_EQ(table.Find(QStringLiteral("Small"))->DefaultOrdinal, 5);
    EXPECT_EQ(table.Find(QStringLiteral("Color"))->TypeName, QStringLiteral("TColor"));
    EXPECT_FALSE(table.Find(QStringLiteral("ReadOnlyValue"))->Writable);
    EXPECT_EQ(table.Find(QStringLiteral("Frame"))->ObjectClass, &TTestFrame::staticMetaObject);
    EXPECT_EQ(table.Find(QStringLiteral("Nope")), nullptr);
}

TEST_F(PropertyTableTest, GetAndSetByName) {
    TTestComponent c;
    SetPropValue(&c, QStringLiteral("Kind"), QStringLiteral("tkTwo"));
    EXPECT_EQ(c.Kind(), TTestComponent::tkTwo);
    EXPECT_EQ(GetEnumProp(&c, QStringLiteral("Kind")), QStringLiteral("tkTwo"));
    SetEnumProp(&c, QStringLiteral("Kind"), QStringLiteral("TKTHREE"));
    EXPECT_EQ(c.Kind(), TTestComponent::tkThree);

    SetSetProp(&c, QStringLiteral("Style"), QStringLiteral("fsItalic,fsBold"));
    EXPECT_EQ(c.Style(), TTestComponent::fsBold | TTestComponent::fsItalic);
    EXPECT_EQ(GetSetProp(&c, QStringLiteral("Style"), true), QStringLiteral("[fsBold,fsItalic]"));
    SetPropValue(&c, QStringLiteral("Style"), QStringLiteral("[]"));
    EXPECT_EQ(GetPropValue(&c, QStringLiteral("Style")), QStringLiteral("[]"));

    SetPropValue(&c, QStringLiteral("Color"), QStringLiteral("clRed"));
    EXPECT_EQ(c.Color(), 0x0000FF);
    SetPropValue(&c, QStringLiteral("Color"), QStringLiteral("$102030"));
    EXPECT_EQ(GetPropValue(&c, QStringLiteral("Color")), QStringLiteral("1056816"));
    SetPropValue(&c, QStringLiteral("Enabled"), QStringLiteral("True"));
    EXPECT_TRUE(c.Enabled());
    SetPropValue(&c, QStringLiteral("Ratio"), QStringLiteral("2.5"));
    EXPECT_EQ(c.Ratio(), 2.5);
    SetPropValue(&c, QStringLiteral("Price"), QStringLiteral("1.25"));
    EXPECT_EQ(c.Price().scaled, 12500);
    SetPropValue(&c, QStringLiteral("Lines"), QStringLiteral("a\r\nb"));
    EXPECT_EQ(c.Lines()->Count(), 2);

    TComponent owner;
    auto* a = new TTestComponent(&owner);
    auto* b = new TTestComponent(&owner);
    b->SetName(QStringLiteral("Other"));
    SetPropValue(a, QStringLiteral("Link"), QStringLiteral("other"));
    EXPECT_EQ(a->Link(), b);
    EXPECT_EQ(GetPropValue(a, QStringLiteral("Link")), QStringLiteral("Other"));

    struct Bad {
        const char* name;
        const char* value;
        const char* message;
    };
    const Bad bad[] = {
        {"Kind", "tkMany", "Invalid property value"},
        {"Style", "fsBold,fsHuge", "Invalid property value"},
        {"Count", "twelve", "Invalid property value"},
        {"Link", "Missing", "Invalid property value"},
        {"Nope", "1", "Property Nope does not exist"},
        {"ReadOnlyValue", "1", "Property ReadOnlyValue is read-only"},
    };
    for (const Bad& x : bad) {
        try {
            SetPropValue(a, QString::fromLatin1(x.name), QString::fromLatin1(x.value));
            ADD_FAILURE() << x.name << " accepted " << x.value;
        } catch (const EPropertyError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(x.message)) << x.name;
        }
    }
}

// Whether the stream writes a property: the storing rules in one table.
TEST_F(PropertyTableTest, StoringRules) {
    struct Case {
        const char* what;
        std::function<void(TTestComponent&)> setUp;
        const char* property;
        bool written;
    };
    const Case cases[] = {
        {"integer without default, 0", [](TTestComponent&) {}, "Count", true},
        {"integer equal to its default", [](TTestComponent&) {}, "Small", false},
        {"integer off its default", [](TTestComponent& c) { c.SetSmall(6); }, "Small", true},
        {"enumeration at default", [](TTestComponent&) {}, "Kind", false},
        {"enumeration off default", [](TTestComponent& c) { c.SetKind(TTestComponent::tkNone); },
         "Kind", true},
        {"colour at identifier default", [](TTestComponent&) {}, "Color", false},
        {"colour off default", [](TTestComponent& c) { c.SetColor(1); }, "Color", true},
        {"boolean without default", [](TTestComponent&) {}, "Enabled", true},
        {"empty set without default", [](TTestComponent&) {}, "Style", true},
        {"float 0", [](TTestComponent&) {}, "Ratio", false},
        {"float not 0", [](TTestComponent& c) { c.SetRatio(0.25); }, "Ratio", true},
        {"empty string", [](TTestComponent&) {}, "Caption", false},
        {"string", [](TTestComponent& c) { c.SetCaption(QStringLiteral("x")); }, "Caption", true},
        {"empty string list", [](TTestComponent&) {}, "Lines", false},
        {"string list", [](TTestComponent& c) { c.Lines()->Add(QStringLiteral("x")); }, "Lines",
         true},
        {"nil reference", [](TTestComponent&) {}, "Link", false},
        {"unassigned event", [](TTestComponent&) {}, "OnChange", false},
        {"empty collection", [](TTestComponent&) {}, "Items", true},
        {"STORED false", [](TTestComponent& c) { c.SetHidden(3); }, "Hidden", false},
        {"stored method says no", [](TTestComponent& c) { c.SetConditional(7); }, "Conditional",
         false},
        {"stored method says yes", [](TTestComponent& c) { c.SetConditional(8); }, "Conditional",
         true},
        {"component name", [](TTestComponent& c) { c.SetName(QStringLiteral("N")); }, "Name",
         false},
    };
    for (const Case& c : cases) {
        TTestComponent component;
        c.setUp(component);
        const TPropInfo& info = GetPropInfo(&component, QString::fromLatin1(c.property));
        const bool written =
            IsStoredProp(&component, info) && !IsDefaultPropertyValue(&component, info);
        EXPECT_EQ(written, c.written) << c.what;
    }
}

TEST_F(PropertyTableTest, AssignPublishedPropertiesCopiesNestedObjects) {
    TTestComponent a, b;
    a.SetCount(4);
    a.Frame()->SetWidth(7);
    a.Frame()->Comments()->Add(QStringLiteral("c"));
    static_cast<TTestItem*>(a.Items()->Add())->SetExpression(QStringLiteral("e"));
    a.Lines()->Add(QStringLiteral("l"));
    AssignPublishedProperties(&b, &a);
    EXPECT_EQ(b.Count(), 4);
    EXPECT_EQ(b.Frame()->Width(), 7);
    EXPECT_NE(b.Frame(), a.Frame());
    EXPECT_EQ(b.Frame()->Comments()->Count(), 1);
    ASSERT_EQ(b.Items()->Count(), 1);
    EXPECT_EQ(b.Items()->ItemAs<TTestItem>(0)->Expression(), QStringLiteral("e"));
    EXPECT_EQ(b.Lines()->Strings(0), QStringLiteral("l"));
}

TEST_F(PropertyTableTest, EventHandlersAreCalledByNameWithVarParameters) {
    TTestComponent target;
    TComponent* sender = &target;
    int page = 2;
    bool abort = false;
    TMethod handler{&target, QStringLiteral("handleabort")};
    EXPECT_TRUE(handler.Invoke(sender, page, abort));
    EXPECT_TRUE(abort);
    EXPECT_EQ(target.lastSender, sender);
    EXPECT_FALSE(handler.Invoke(sender)); // wrong argument count: nothing is called
    TMethod ping{&target, QStringLiteral("HandlePing")};
    EXPECT_TRUE(ping.Invoke());
    EXPECT_EQ(target.changes, 1);
    EXPECT_FALSE((TMethod{&target, QStringLiteral("Missing")}).Invoke());
    EXPECT_FALSE(TMethod{}.IsAssigned());
}

TEST_F(PropertyTableTest, IdentifierMapsConvertBothWays) {
    std::int64_t v = 0;
    EXPECT_TRUE(IdentToInt(QStringLiteral("TColor"), QStringLiteral("CLRED"), v));
    EXPECT_EQ(v, 0x0000FF);
    QString ident;
    EXPECT_TRUE(IntToIdent(QStringLiteral("TColor"), 0xFFFFFF, ident));
    EXPECT_EQ(ident, QStringLiteral("clWhite"));
    EXPECT_FALSE(IntToIdent(QStringLiteral("TColor"), 0x123456, ident));
    EXPECT_FALSE(IdentToInt(QStringLiteral("TCursor"), QStringLiteral("crDefault"), v));
}

} // namespace
} // namespace kw
