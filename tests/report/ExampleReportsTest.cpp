// The example report definitions over the sample database: each renders, and the group
// totals are those of SQL GROUP BY over the same data.

#include "ReportFixture.h"

#include "TestSupport.h"
#include "platform/data/DataSource.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace kw {
namespace {

class ExampleReports : public ::testing::Test {
protected:
    void SetUp() override {
        if (sampleDatabasePath().isEmpty())
            GTEST_SKIP() << "the sample database is not built";
    }
    TQuery* query(const QString& name, const QString& sql) {
        auto* q = new TQuery(owner.get());
        q->SetName(name);
        q->SetDatabaseName(QString::fromLatin1(SampleAliasName));
        q->SQL().SetText(sql);
        return q;
    }
    TKwReport* load(const QString& file) {
        auto* report = new TKwReport(owner.get());
        report->LoadReportFromFile(test::binaryPath(QStringLiteral("data/reports/") + file));
        report->SetAnimatedStatus(false);
        return report;
    }
    // Numbers printed with thousands separators read back.
    static double amount(QString text) {
        text.remove(QLatin1Char(','));
        return text.trimmed().toDouble();
    }
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>();
};

TEST_F(ExampleReports, GroupTotalsMatchSqlGroupBy) {
    auto* orders =
        query(QStringLiteral("Orders"),
              QStringLiteral("SELECT c.CustNo, c.Company, c.Phone, o.OrderNo, o.SaleDate, "
                             "o.ShipVIA, o.PaymentMethod, o.AmountPaid FROM ORDERS o, "
                             "CUSTOMER c WHERE o.CustNo = c.CustNo ORDER BY c.Company, o.OrderNo"));
    orders->Open();
    TKwReport* report = load(QStringLiteral("SimpleGrp.kwr"));
    ASSERT_EQ(report->DataSet(), orders);
    report->Prepare();
    ASSERT_GT(report->GetPageCount(), 1);

    // The footer prints "Total:" then the group's sum; the summary the grand total.
    std::vector<double> totals;
    double grand = -1;
    const QStringList texts = test::textsOf(*report);
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
        if (texts[i] == QLatin1String("Total:"))
            totals.push_back(amount(texts[i + 1]));
        if (texts[i] == QLatin1String("Grand total:"))
            grand = amount(texts[i + 1]);
    }
    TQuery sums(owner.get());
    sums.SetDatabaseName(QString::fromLatin1(SampleAliasName));
    sums.SQL().SetText(QStringLiteral("SELECT c.Company, SUM(o.AmountPaid) AS Paid FROM ORDERS o, "
                                      "CUSTOMER c WHERE o.CustNo = c.CustNo GROUP BY c.CustNo, "
                                      "c.Company ORDER BY c.Company"));
    sums.Open();
    std::vector<double> expected;
    double all = 0;
    for (; !sums.Eof(); sums.Next()) {
        expected.push_back(std::round(sums.FieldByName(u"Paid")->AsFloat() * 100) / 100);
        all += sums.FieldByName(u"Paid")->AsFloat();
    }
    EXPECT_EQ(totals, expected);
    // The last record is counted once in the grand total.
    EXPECT_DOUBLE_EQ(grand, std::round(all * 100) / 100);
    EXPECT_TRUE(texts.contains(QStringLiteral("Page 2 of %1").arg(report->GetPageCount())));
}

TEST_F(ExampleReports, EveryDefinitionRendersItsData) {
    const QString customers = QStringLiteral("SELECT * FROM CUSTOMER ORDER BY Company");
    struct Case {
        const char* file;
        std::vector<std::pair<QString, QString>> queries;
        QString expectedText;
    };
    const std::vector<Case> cases = {
        {"SimpleLst.kwr", {{"Customers", customers}}, "Customer list"},
        {"ColList.kwr", {{"Customers", customers}}, "Customer address labels"},
        {"MastDeta.kwr",
         {{"Customers", customers},
          {"Orders", "SELECT * FROM ORDERS WHERE CustNo = :CustNo ORDER BY OrderNo"}},
         "Customers and their orders"},
        {"SimplePic.kwr",
         {{"Species", "SELECT * FROM BIOLIFE ORDER BY Category, Common_Name"}},
         "Fish species"},
    };
    for (const Case& c : cases) {
        owner = std::make_unique<TComponent>();
        std::vector<TQuery*> queries;
        for (const auto& [name, sql] : c.queries)
            queries.push_back(query(name, sql));
        if (queries.size() > 1) {
            auto* source = new TDataSource(owner.get());
            source->SetDataSet(queries[0]);
            queries[1]->SetDataSource(source);
        }
        for (TQuery* q : queries)
            q->Open();
        TKwReport* report = load(QString::fromLatin1(c.file));
        report->Prepare();
        const QStringList texts = test::textsOf(*report);
        EXPECT_TRUE(texts.contains(c.expectedText)) << c.file;
        EXPECT_TRUE(texts.contains(QStringLiteral("Page 1 of %1").arg(report->GetPageCount())))
            << c.file;
        if (QLatin1String(c.file) == QLatin1String("MastDeta.kwr")) {
            // Each customer lists its own orders: no order number appears twice.
            QStringList orders;
            for (const QString& t : texts)
                if (t.size() == 4 && t.startsWith(QLatin1Char('5')))
                    orders << t;
            EXPECT_GT(orders.size(), 20);
            EXPECT_EQ(orders.removeDuplicates(), 0);
        }
        if (QLatin1String(c.file) == QLatin1String("SimplePic.kwr")) {
            int pictures = 0;
            for (int p = 0; p < report->Pages().Count(); ++p)
                for (const EmfRecord& r : test::pageRecords(*report, p))
                    pictures += r.Type == EMR_STRETCHDIBITS;
            EXPECT_GT(pictures, 5);
        }
    }
}

} // namespace
} // namespace kw
