// The pivot-grid demonstration: its data against the sample database, the report's pages,
// the description window, the options menu and the custom preview form.
#include "DemoTestSupport.h"

#include "CustPrev.h"
#include "RepNote.h"
#include "cubedemo/MainForm.h"

#include "preview/Preview.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace kwdemo::test {
namespace {

using kwdemo::cube::TfrmMain;

TEST(CubeDemo, GridShowsPaidAmountsPerCustomerAndMonth) {
    TfrmMain form;
    const kw::TDecisionGrid& grid = *form.DecisionGrid;
    const int customers = sqlCount(QStringLiteral("SELECT COUNT(DISTINCT CustNo) FROM ORDERS"));
    const int months =
        sqlCount(QStringLiteral("SELECT COUNT(DISTINCT substr(SaleDate, 1, 7)) FROM ORDERS"));
    ASSERT_GT(customers, 0);
    // Value rows and columns plus the total row and column.
    EXPECT_EQ(grid.RowCount() - grid.FixedRows(), customers + 1);
    EXPECT_EQ(grid.ColCount() - grid.FixedCols(), months + 1);
    EXPECT_EQ(form.DecisionSource->SummaryName(), QStringLiteral("SUM OF AmountPaid"));
    // The grand total is what the database adds up.
    const double paid = sqlValue(QStringLiteral("SELECT SUM(AmountPaid) FROM ORDERS")).toDouble();
    EXPECT_NEAR(form.DecisionSource->Value(-1, -1).toNumber(), paid, 0.005);
    // One customer's month, checked cell by cell against SQL.
    const QString custNo = sqlValue(QStringLiteral("SELECT MIN(CustNo) FROM ORDERS"));
    const double first =
        sqlValue(QStringLiteral("SELECT SUM(AmountPaid) FROM ORDERS WHERE CustNo = %1").arg(custNo))
            .toDouble();
    EXPECT_EQ(form.DecisionSource->RowLabel(0, 0), custNo);
    EXPECT_NEAR(form.DecisionSource->Value(-1, 0).toNumber(), first, 0.005);
}

TEST(CubeDemo, PreviewShowsEveryCustomerOnTheReportPages) {
    TfrmMain form;
    kw::TKwPrintBaseComponent* shownReport = nullptr;
    int shownPages = 0;
    DialogHook hook([&](QDialog& dialog) {
        if (auto* window = qobject_cast<kw::TfrmKwPreview*>(&dialog)) {
            shownReport = window->Report();
            shownPages = window->Report()->GetPageCount();
        }
        dialog.reject();
    });
    form.btnPreview->click();
    ASSERT_EQ(hook.seen, std::vector<QString>{QStringLiteral("kw::TfrmKwPreview")});
    ASSERT_EQ(shownReport, form.KwPrintDecisionGrid.get());

    const QStringList customers =
        sqlColumn(QStringLiteral("SELECT DISTINCT CustNo FROM ORDERS ORDER BY CustNo"));
    const std::set<QString> custNos(customers.begin(), customers.end());
    const std::vector<int> rows =
        rowsPerPage(*shownReport, [&](const QString& text) { return custNos.count(text) > 0; });
    // Every customer once, and no page without customers.
    EXPECT_EQ(sum(rows), int(customers.size()));
    EXPECT_EQ(int(rows.size()), shownPages);
    for (int count : rows)
        EXPECT_GT(count, 0);
    // Every month appears as a column title on some bar of the first page.
    const int months =
        sqlCount(QStringLiteral("SELECT COUNT(DISTINCT substr(SaleDate, 1, 7)) FROM ORDERS"));
    std::set<QString> titles;
    for (int bar = 0; bar < shownReport->GetBarCount(); ++bar) {
        for (const PageText& t : shownTexts(*shownReport->FindPage(0, bar))) {
            if (QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} \\d{4}$"))
                    .match(t.text)
                    .hasMatch())
                titles.insert(t.text);
        }
    }
    EXPECT_EQ(int(titles.size()), months);
    EXPECT_GT(shownReport->GetBarCount(), 1);
}

TEST(CubeDemo, ReportDescriptionShowsCommentsOrTheOneLineText) {
    TfrmMain form;
    QStringList shown;
    QSize size;
    DialogHook hook([&](QDialog& dialog) {
        if (auto* window = qobject_cast<TfrmReportDescription*>(&dialog)) {
            shown = window->Lines();
            size = window->size();
        }
        dialog.reject();
    });
    form.btnRepNote->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("KwReport Designer is useful report engine.")});
    EXPECT_EQ(size, QSize(536, 402));

    form.KwPrintDecisionGrid->KwProperty()->Comments()->SetText(
        QStringLiteral("Paid per month.\nSecond line."));
    form.miReportDescription->trigger();
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Paid per month."), QStringLiteral("Second line.")}));
}

TEST(CubeDemo, LanguageItemsToggleAndFeedTheReport) {
    struct Case {
        const char* name;
        std::vector<int> clicks; // language items (0..5) clicked in turn; 6 = Auto detect
        int language;
        bool autoDetect;
    };
    const Case cases[] = {
        {"start", {}, 0, false},
        {"German", {3}, 3, false},
        {"Russian twice leaves none checked", {1, 1}, 0, false},
        {"French then Ukrainian", {4, 2}, 2, false},
        {"Auto detect keeps the number", {3, 6}, 3, true},
        {"Auto detect twice", {6, 6}, 0, false},
        {"Spanish", {5}, 5, false},
        {"German then Spanish", {3, 5}, 5, false},
        {"Spanish with Auto detect", {5, 6}, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmMain form;
        for (int item : c.clicks)
            (item == 6 ? form.miAutoDetect : form.miLanguages[item])->trigger();
        int checked = 0;
        for (QAction* item : form.miLanguages)
            checked += item->isChecked() ? 1 : 0;
        EXPECT_LE(checked, 1);
        form.ApplyCommonOptions(form.KwPrintDecisionGrid.get());
        EXPECT_EQ(int(form.KwPrintDecisionGrid->Language()->LanguageID()), c.language);
        EXPECT_EQ(form.KwPrintDecisionGrid->Language()->AutoDetect(), c.autoDetect);
    }
}

TEST(CubeDemo, OptionsReachTheReportWhenItRuns) {
    TfrmMain form;
    DialogHook hook([](QDialog& dialog) { dialog.reject(); });
    form.miTwoPass->trigger();
    form.miAutoFit->trigger();
    form.miWordWrap->trigger(); // on at start, now off
    form.Preview();
    EXPECT_TRUE(form.KwPrintDecisionGrid->TwoPass());
    EXPECT_TRUE(form.KwPrintDecisionGrid->AutoFit());
    EXPECT_FALSE(form.KwPrintDecisionGrid->WordWrap());
    EXPECT_EQ(form.KwPrintDecisionGrid->PassNo(), 2);
}

TEST(CubeDemo, CustomPreviewFormTakesOverFromTheStandardWindow) {
    TfrmMain form;
    QString label;
    DialogHook hook([&](QDialog& dialog) {
        if (auto* custom = qobject_cast<TfrmCustomPreview*>(&dialog)) {
            custom->FormActivate();
            label = custom->lblNumPages->text();
        }
        dialog.reject();
    });
    form.miCustomPreview->trigger();
    form.btnPreview->click();
    form.miCustomPreview->trigger(); // off again: the standard window
    form.btnPreview->click();
    EXPECT_EQ(hook.seen, (std::vector<QString>{QStringLiteral("kwdemo::TfrmCustomPreview"),
                                               QStringLiteral("kw::TfrmKwPreview")}));
    EXPECT_EQ(label,
              QStringLiteral("page # 1 of %1").arg(form.KwPrintDecisionGrid->GetPageCount()));
    EXPECT_EQ(form.CustomPreviewHandler->Shown(), 1);
}

TEST(CubeDemo, HelpAboutShowsTheLibrarysWindow) {
    TfrmMain form;
    DialogHook hook([](QDialog& dialog) { dialog.reject(); });
    form.miLanguages[3]->trigger();
    form.miAbout->trigger();
    EXPECT_EQ(hook.seen, std::vector<QString>{QStringLiteral("kw::TfrmKwAbout")});
    EXPECT_EQ(form.KwPrintDecisionGrid->Language()->LanguageID(), kw::lnGerman);
}

} // namespace
} // namespace kwdemo::test
