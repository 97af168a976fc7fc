/*
 * Tests CollectDataSets and FindDataSetByName on an application that owns a form and a data
 * module, which together own four data sets, a label that is not a data set, and a data set nested
 * under another data set's component. Collection is expected to put the main data set first, then
 * the others in creation order under their owners, with the main one never repeated. Lookup is
 * expected to match names without regard to case.
 */
#include "expr/DataSetUtils.h"
#include "platform/data/MemoryDataSet.h"

#include <gtest/gtest.h>

#include <memory>

namespace kw::test {
namespace {

// An application owning a form and a data module, each with its data sets.
class DataSetUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        application = std::make_unique<TComponent>();
        auto* form = new TComponent(application.get());
        form->SetName(QStringLiteral("Form1"));
        orders = make(form, "Orders");
        // Label1 sits between Orders and Customers, so collection has to pass over a component
        // that is not a data set.
        auto* label = new TComponent(form);
        label->SetName(QStringLiteral("Label1"));
        customers = make(form, "Customers");
        auto* module = new TComponent(application.get());
        module->SetName(QStringLiteral("DataModule1"));
        parts = make(module, "Parts");
        items = make(module, "Items");
        // A data set's own components are not searched.
        make(new TComponent(items), "Hidden");
    }

    static TDataSet* make(TComponent* owner, const char* name) {
        auto* dataSet = new TMemoryDataSet(owner);
        dataSet->SetName(QString::fromLatin1(name));
        return dataSet;
    }

    // The fixture's only owning member; the data set fields are raw pointers into this tree.
    std::unique_ptr<TComponent> application;
    TDataSet* orders = nullptr;
    TDataSet* customers = nullptr;
    TDataSet* parts = nullptr;
    TDataSet* items = nullptr;
};

TEST_F(DataSetUtilsTest, CollectsInOwnershipOrderWithTheMainDataSetFirst) {
    TDataSetList list;
    CollectDataSets(list, application.get(), items);
    // items is the main data set, so it leads and does not appear again after parts.
    EXPECT_EQ(list, (TDataSetList{items, orders, customers, parts}));

    list.clear();
    CollectDataSets(list, application.get(), nullptr);
    EXPECT_EQ(list, (TDataSetList{orders, customers, parts, items}));
}

TEST_F(DataSetUtilsTest, MainDataSetOutsideTheRootStillComesFirst) {
    TDataSetList list;
    // Rooted at the form, only Orders and Customers are found, yet items, which the module owns,
    // still comes first.
    CollectDataSets(list, orders->Owner(), items);
    EXPECT_EQ(list, (TDataSetList{items, orders, customers}));
    // The list is not cleared: with no root, the call only moves customers to the front, and the
    // earlier entries keep their order without a duplicate.
    CollectDataSets(list, nullptr, customers);
    EXPECT_EQ(list, (TDataSetList{customers, items, orders})) << "the main data set appears once";
}

TEST_F(DataSetUtilsTest, FindsByNameWithoutRegardToCase) {
    TDataSetList list;
    CollectDataSets(list, application.get(), nullptr);
    // The null entry has to be skipped, not dereferenced.
    list.append(nullptr);
    EXPECT_EQ(FindDataSetByName(list, QStringLiteral("parts")), parts);
    EXPECT_EQ(FindDataSetByName(list, QStringLiteral("ORDERS")), orders);
    EXPECT_EQ(FindDataSetByName(list, QStringLiteral("Hidden")), nullptr);
    EXPECT_EQ(FindDataSetByName(list, QString()), nullptr);
    EXPECT_EQ(FindDataSetByName(TDataSetList{}, QStringLiteral("Parts")), nullptr);
}

} // namespace
} // namespace kw::test
