#include "TestClasses.h"

#include "platform/classes/ClassErrors.h"
#include "platform/classes/List.h"

#include <gtest/gtest.h>

#include <vector>

namespace kw {
namespace {

// Records its destruction and the notifications it receives.
class Recorder : public TComponent {
public:
    Recorder(TComponent* owner, QString tag, std::vector<QString>* log)
        : TComponent(owner), m_tag(std::move(tag)), m_log(log) {}
    ~Recorder() override {
        m_log->push_back(QStringLiteral("free ") + m_tag);
        if (m_watched)
            m_watched->RemoveFreeNotification(this);
    }
    void Watch(TComponent* c) {
        m_watched = c;
        c->FreeNotification(this);
    }
    TComponent* watched() const { return m_watched; }
    TComponentState stateSeen;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == m_watched) {
            m_watched = nullptr;
            stateSeen = AComponent->ComponentState();
            m_log->push_back(m_tag + QStringLiteral(" forgets"));
        }
    }

private:
    QString m_tag;
    std::vector<QString>* m_log;
    TComponent* m_watched = nullptr;
};

TEST(ObjectModel, OwnedComponentsAreFreedWithTheOwnerLastCreatedFirst) {
    std::vector<QString> log;
    auto* owner = new Recorder(nullptr, QStringLiteral("owner"), &log);
    new Recorder(owner, QStringLiteral("a"), &log);
    auto* b = new Recorder(owner, QStringLiteral("b"), &log);
    new Recorder(b, QStringLiteral("b1"), &log);
    new Recorder(owner, QStringLiteral("c"), &log);
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(b->ComponentIndex(), 1);
    delete owner;
    const std::vector<QString> expected = {"free owner", "free c", "free b", "free b1", "free a"};
    EXPECT_EQ(log, expected);
}

TEST(ObjectModel, FreeingAComponentLeavesItsOwner) {
    std::vector<QString> log;
    TComponent owner;
    auto* a = new Recorder(&owner, QStringLiteral("a"), &log);
    auto* b = new Recorder(&owner, QStringLiteral("b"), &log);
    delete a;
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), b);
    EXPECT_THROW(owner.Components(1), EListError);
}

TEST(ObjectModel, ReferencesAreClearedWhenTheTargetIsFreed) {
    std::vector<QString> log;
    // Across owners, through FreeNotification.
    auto* target = new TComponent(nullptr);
    TComponent form;
    auto* holder = new Recorder(&form, QStringLiteral("holder"), &log);
    holder->Watch(target);
    delete target;
    EXPECT_EQ(holder->watched(), nullptr);
    EXPECT_TRUE(holder->stateSeen.testFlag(TComponent::csDestroying));

    // Between siblings, through the owner's notification, without FreeNotification.
    auto* sibling = new TComponent(&form);
    auto* watcher = new Recorder(&form, QStringLiteral("watcher"), &log);
    watcher->Watch(sibling);
    sibling->RemoveFreeNotification(watcher);
    delete sibling;
    EXPECT_EQ(watcher->watched(), nullptr);

    // The holder that dies first is taken off the target's list.
    auto* target2 = new TComponent(nullptr);
    auto* holder2 = new Recorder(nullptr, QStringLiteral("holder2"), &log);
    holder2->Watch(target2);
    delete holder2;
    delete target2; // would reach the freed holder if it were still listed
}

TEST(ObjectModel, NamesMustBeIdentifiersAndUniqueAmongTheOwnersComponents) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {{"Label1", true}, {"_x", true},   {"a_1", true},    {"", true},
                          {"1abc", false},  {"a b", false}, {"Отчёт", false}, {"a.b", false}};
    for (const Case& c : cases) {
        TComponent component;
        const QString name = QString::fromUtf8(c.name);
        if (c.valid) {
            EXPECT_NO_THROW(component.SetName(name)) << c.name;
        } else {
            try {
                component.SetName(name);
                ADD_FAILURE() << c.name << " accepted";
            } catch (const EComponentError& e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral("'%1' is not a valid component name").arg(name));
            }
        }
    }

    TComponent owner;
    auto* a = new TComponent(&owner);
    a->SetName(QStringLiteral("Band1"));
    auto* b = new TComponent(&owner);
    try {
        b->SetName(QStringLiteral("BAND1"));
        ADD_FAILURE() << "duplicate accepted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A component named BAND1 already exists"));
    }
    EXPECT_NO_THROW(a->SetName(QStringLiteral("BAND1"))); // its own name in another case
    EXPECT_EQ(owner.FindComponent(QStringLiteral("band1")), a);
    EXPECT_EQ(owner.FindComponent(QString()), nullptr);
    // Joining an owner that has the name already fails and leaves the component outside.
    TComponent stray;
    stray.SetName(QStringLiteral("Band1"));
    EXPECT_THROW(owner.InsertComponent(&stray), EComponentError);
    EXPECT_EQ(stray.Owner(), nullptr);
    // Moving to another owner.
    TComponent other;
    other.InsertComponent(b);
    EXPECT_EQ(b->Owner(), &other);
    EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(ObjectModel, DesigningStateReachesOwnedAndNewComponents) {
    TComponent owner;
    auto* a = new TComponent(&owner);
    owner.SetDesigning(true);
    EXPECT_TRUE(a->IsDesigning());
    auto* b = new TComponent(&owner);
    EXPECT_TRUE(b->IsDesigning());
    owner.SetDesigning(false, false);
    EXPECT_FALSE(owner.IsDesigning());
    EXPECT_TRUE(a->IsDesigning());
}

TEST(ObjectModel, CollectionsAddInsertDeleteAndAssign) {
    TComponent owner;
    owner.SetName(QStringLiteral("Report1"));
    TOwnedCollection items(&owner, TCollection::itemClass<TTestItem>());
    items.SetPropName(QStringLiteral("Variables"));
    auto* first = static_cast<TTestItem*>(items.Add());
    first->SetExpression(QStringLiteral("a"));
    auto* third = static_cast<TTestItem*>(items.Add());
    third->SetExpression(QStringLiteral("c"));
    auto* second = static_cast<TTestItem*>(items.Insert(1));
    second->SetExpression(QStringLiteral("b"));
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items.Items(1), second);
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(items.GetOwner(), &owner);
    EXPECT_EQ(second->GetNamePath(), QStringLiteral("Report1.Variables[1]"));
    TTestComponent named;
    named.SetName(QStringLiteral("Report2"));
    EXPECT_EQ(named.GetNamePath(), QStringLiteral("Report2"));
    EXPECT_EQ(TTestCalc().GetNamePath(), QStringLiteral("TTestCalc"));
    EXPECT_EQ(items.FindItemID(third->ID()), third);
    EXPECT_THROW(items.Items(3), EListError);
    EXPECT_THROW(items.Insert(5), EListError);

    TCollection copy(TCollection::itemClass<TTestItem>());
    copy.Assign(&items);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.ItemAs<TTestItem>(2)->Expression(), QStringLiteral("c"));

    items.Delete(0);
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Items(0), second);
    delete second; // an item freed directly leaves its collection
    EXPECT_EQ(items.Count(), 1);
    third->SetIndex(0);
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(copy.Count(), 3);
}

TEST(ObjectModel, ACollectionAssignThatFailsEndsItsUpdate) {
    TCollection plain(TCollection::itemClass<TCollectionItem>());
    plain.Add();
    TCollection items(TCollection::itemClass<TTestItem>());
    EXPECT_THROW(items.Assign(&plain), EConvertError);
    EXPECT_EQ(items.UpdateCount(), 0);
}

TEST(ObjectModel, AssignBetweenUnrelatedClassesFails) {
    TTestFrame frame;
    TTestCalc calc;
    try {
        calc.Assign(&frame);
        ADD_FAILURE() << "assigned";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a TTestFrame to a TTestCalc"));
    }
    EXPECT_THROW(calc.Assign(nullptr), EConvertError);
}

TEST(ObjectModel, ListKeepsPointersAndChecksIndices) {
    int a = 1, b = 2, c = 3;
    TList<int> list;
    list.Add(&a);
    list.Add(&c);
    list.Insert(1, &b);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1], &b);
    list.Move(0, 2);
    EXPECT_EQ(list.Last(), &a);
    EXPECT_EQ(list.Remove(&b), 0);
    list.Add(nullptr);
    list.Pack();
    EXPECT_EQ(list.Count(), 2);
    list.Sort([](int* x, int* y) { return *x - *y; });
    EXPECT_EQ(list.First(), &a);
    try {
        list.Items(2);
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (2)"));
    }
}

TEST(ObjectModel, ClassRegistryFindsClassesByName) {
    registerTestClasses();
    EXPECT_EQ(FindClass(QStringLiteral("tintprobe")).metaObject, &TIntProbe::staticMetaObject);
    TPersistentClass cls = GetClass(QStringLiteral("TIntProbe"));
    TComponent owner;
    TPersistent* created = cls.Create(&owner);
    EXPECT_EQ(qobject_cast<TComponent*>(created)->Owner(), &owner);
    try {
        GetClass(QStringLiteral("TMissing"));
        ADD_FAILURE() << "no error";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Class TMissing not found"));
    }
    RegisterClass<TTestCalc>();
    EXPECT_TRUE(FindClass(QStringLiteral("TTestCalc")));
    UnregisterClass<TTestCalc>();
    EXPECT_FALSE(FindClass(QStringLiteral("TTestCalc")));
    EXPECT_EQ(classOf<TTestCalc>().ClassName(), QStringLiteral("TTestCalc"));
}

} // namespace
} // namespace kw
