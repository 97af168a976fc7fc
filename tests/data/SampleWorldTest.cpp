// The bundled examples tell the story of the sample database: their customers are its own.
#include "TestSupport.h"

#include "platform/data/Fields.h"
#include "platform/data/MemoryDataSet.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace kw;

namespace {

QStringList column(const QString& csvFile, const QString& field) {
    TMemoryDataSet data;
    data.LoadFromCsvText(QString::fromUtf8(test::readFile(test::sourcePath(csvFile))));
    QStringList values;
    for (data.First(); !data.Eof(); data.Next())
        values << data.FieldByName(field)->AsString();
    return values;
}

TEST(SampleWorld, ExampleOrdersNameCustomersOfTheSampleDatabase) {
    const QStringList companies =
        column(QStringLiteral("data/sample/customers.csv"), QStringLiteral("Company"));
    ASSERT_EQ(companies.size(), 50);
    const QSet<QString> known(companies.begin(), companies.end());
    const QStringList customers =
        column(QStringLiteral("data/examples/orders.csv"), QStringLiteral("Customer"));
    ASSERT_FALSE(customers.isEmpty());
    for (const QString& customer : customers)
        EXPECT_TRUE(known.contains(customer)) << customer.toStdString();
}

} // namespace
