// A grouped report with totals built by the wizard over a query of the sample database,
// saved from the designer window and rendered by `kwreport render` to PDF: the totals read
// back from the PDF are the sums the database gives.

#include "TestSupport.h"

#include "designer/KwDesign.h"
#include "designer/ReportDesigner.h"
#include "designer/ReportWizard.h"
#include "platform/classes/Registry.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kw {
namespace {

const QString kOrdersSql = QStringLiteral("SELECT CustNo, OrderNo, AmountPaid FROM ORDERS "
                                          "WHERE CustNo <= 1060 ORDER BY CustNo, OrderNo");

// The customers and their sums of AmountPaid, in the query's order, then the grand total.
std::vector<std::pair<QString, double>> sqlSums(const QString& Database) {
    std::vector<std::pair<QString, double>> sums;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wizard-sums"));
        db.setDatabaseName(Database);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT CustNo, SUM(AmountPaid) FROM (%1) "
                                          "GROUP BY CustNo ORDER BY CustNo")
                               .arg(kOrdersSql))) {
                double total = 0;
                while (query.next()) {
                    sums.emplace_back(query.value(0).toString(), query.value(1).toDouble());
                    total += query.value(1).toDouble();
                }
                sums.emplace_back(QStringLiteral("total"), total);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wizard-sums"));
    return sums;
}

TEST(WizardReport, GroupedTotalsRenderedToPdfEqualTheDatabaseSums) {
    const QString database = sampleDatabasePath();
    if (database.isEmpty())
        GTEST_SKIP() << "the sample database is not built";
    if (!test::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    TRegistry::SetStorageFile(dir.filePath(QStringLiteral("registry.ini")));
    RegisterReportClasses();
    const QString saved = dir.filePath(QStringLiteral("wizard.kwr"));
    {
        TComponent owner;
        openDatabaseReadOnly(database);
        auto* orders = new TQuery(&owner);
        orders->SetName(QStringLiteral("Orders"));
        orders->SetDatabaseName(database);
        orders->SQL().SetText(kOrdersSql);
        orders->Open();
        auto* report = new TKwReport(&owner);
        TKwRDesigner designer;
        designer.SetReport(report);
        TfrmReportDesigner window(&designer);
        window.show();
        SetDialogTestHook([&](QDialog& dialog) {
            if (auto* wizard = qobject_cast<TfrmKwRWizard*>(&dialog)) {
                wizard->SetReportType(TfrmKwRWizard::rtColumnar);
                wizard->btnNext->click();
                wizard->btnNext->click();
                wizard->cbGroup[0]->setChecked(true);
                wizard->cbGroupBy[0]->setCurrentIndex(
                    wizard->cbGroupBy[0]->findText(QStringLiteral("Orders.CustNo")));
                wizard->btnNext->click();
                const QStringList rows[] = {
                    {"Orders.AmountPaid", "Sum", "Orders.CustNo"},
                    {"Orders.AmountPaid", "Sum", "End Of Report"},
                };
                for (int row = 0; row < 2; ++row)
                    for (int column = 0; column < 3; ++column)
                        wizard->sgCalculate->item(row + 1, column + 1)->setText(rows[row][column]);
                wizard->btnCancel->click();
            } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->selectFile(saved);
                dialog.accept();
            }
        });
        window.btnWizardReport->click();
        window.btnSaveToFile->click();
        SetDialogTestHook(nullptr);
        window.close();
    }
    ASSERT_TRUE(QFileInfo::exists(saved));

    const QString pdf = dir.filePath(QStringLiteral("wizard.pdf"));
    QByteArray output;
    ASSERT_EQ(test::runProgram(QStringLiteral(KW_TOOL_PATH),
                               {QStringLiteral("render"), saved, QStringLiteral("--db"), database,
                                QStringLiteral("--dataset"), QStringLiteral("Orders=") + kOrdersSql,
                                QStringLiteral("-o"), pdf},
                               &output),
              0)
        << output.toStdString();
    QByteArray text;
    ASSERT_EQ(test::runProgram(QStringLiteral("pdftotext"),
                               {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text),
              0);
    TRegistry::SetStorageFile(QString());

    // Each group header shows its customer; each footer, and the summary on the last page,
    // a total on a line of its own.
    QStringList groups;
    std::vector<double> totals;
    static const QRegularExpression header(QStringLiteral("^\\s*Expression:\\s+(\\S+)\\s*$"));
    static const QRegularExpression number(QStringLiteral("^\\s*(-?\\d+(\\.\\d+)?)\\s*$"));
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch m = header.match(line); m.hasMatch())
            groups << m.captured(1);
        else if (const QRegularExpressionMatch n = number.match(line); n.hasMatch())
            totals.push_back(n.captured(1).toDouble());
    }
    const std::vector<std::pair<QString, double>> sums = sqlSums(database);
    ASSERT_GT(sums.size(), 2u);
    QStringList customers;
    for (std::size_t i = 0; i + 1 < sums.size(); ++i)
        customers << sums[i].first;
    EXPECT_EQ(groups, customers) << text.toStdString();
    ASSERT_EQ(totals.size(), sums.size()) << text.toStdString();
    for (std::size_t i = 0; i < sums.size(); ++i) {
        SCOPED_TRACE(sums[i].first.toStdString());
        EXPECT_NEAR(totals[i], sums[i].second, 0.005);
    }
}

} // namespace
} // namespace kw
