// The designer demonstration: its example windows over the sample database, the commands
// with and without an example window, the options of the data report, the languages, the
// tree views of the grouping windows, the composite and the text-file reports.
#include "DemoTestSupport.h"

#include "CustPrev.h"
#include "RepNote.h"
#include "TestSupport.h"
#include "reportdemo/MainForm.h"

#include "designer/ReportDesigner.h"
#include "preview/Preview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

namespace kwdemo::test {
namespace {

using namespace kwdemo::report;

// The texts of every page of a report, blanks trimmed.
QStringList allTexts(const kw::TKwPrintBaseComponent& report) {
    QStringList texts;
    for (const PageText& t : kw::test::pageTexts(report))
        texts << t.text.trimmed();
    return texts;
}

class ReportDemo : public ::testing::Test {
protected:
    void SetUp() override {
        SetReportDirectory(kw::test::binaryPath(QStringLiteral("data/reports")));
        form = std::make_unique<TfrmMain>();
        form->show();
    }
    void TearDown() override {
        form.reset();
        SetReportDirectory(QString());
    }
    // Opens an example with the activation message (if any) closed.
    TfrmChildParent* open(int example) {
        DialogHook hook([](QDialog& dialog) { dialog.reject(); });
        form->OpenExample(example);
        return form->ActiveChild();
    }
    // The report shown by the next preview window a command opens (its pages kept).
    kw::TKwPrintBaseComponent* previewed(const std::function<void()>& command,
                                         std::vector<QString>* seen = nullptr) {
        kw::TKwPrintBaseComponent* shown = nullptr;
        DialogHook hook([&](QDialog& dialog) {
            if (auto* window = qobject_cast<kw::TfrmKwPreview*>(&dialog))
                shown = window->Report();
            if (auto* custom = qobject_cast<TfrmCustomPreview*>(&dialog))
                shown = custom->Report();
            dialog.reject();
        });
        command();
        if (seen)
            *seen = hook.seen;
        return shown;
    }
    std::unique_ptr<TfrmMain> form;
};

TEST_F(ReportDemo, EachExampleOpensItsWindowOnceWithItsDataAndReport) {
    const struct {
        int example;
        const char* name;
        const char* caption;
        const char* count; // SQL giving the records of the grid
        const char* title; // of the banded report
    } cases[] = {
        {exSimpleList, "frmSimpleList", "KwReport demo: Simple List",
         "SELECT COUNT(*) FROM CUSTOMER", "Customer list"},
        {exMultiColumnar, "frmMultiColumnar", "KwReport demo: Multi-Columnar report",
         "SELECT COUNT(*) FROM CUSTOMER", "Customer address labels"},
        {exSimpleGrp, "frmSimpleGrp", "KwReport demo: Simple Data Grouping",
         "SELECT COUNT(*) FROM ORDERS", nullptr},
        {exMasterDetail, "frmMasterDetail",
         "KwReport demo: Master-Detail report (linked data sets: the orders follow the chosen "
         "customer)",
         "SELECT COUNT(*) FROM CUSTOMER", "Customers and their orders"},
        {exManyGrp, "frmManyGrp", "KwReport demo: Multi-level data grouping",
         "SELECT COUNT(*) FROM ITEMS", nullptr},
        {exSimplePic, "frmSimplePic", "KwReport demo: simple report with graphics and memos",
         "SELECT COUNT(*) FROM BIOLIFE", "Fish species"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Through the combo box, then again through the File ▸ Open item.
        DialogHook hook([](QDialog& dialog) { dialog.reject(); });
        form->cbReport->setCurrentIndex(c.example);
        Q_EMIT form->cbReport->activated(c.example);
        TfrmChildParent* child = form->ActiveChild();
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->objectName(), QLatin1String(c.name));
        EXPECT_EQ(child->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(form->miOpen[c.example]->isChecked());
        const int windows = int(form->Children().size());
        form->miOpen[c.example]->trigger();
        EXPECT_EQ(form->ActiveChild(), child);
        EXPECT_EQ(int(form->Children().size()), windows);
        EXPECT_EQ(form->cbReport->currentIndex(), c.example);

        EXPECT_EQ(child->DataSet()->RecordCount(), sqlCount(QString::fromLatin1(c.count)));
        EXPECT_EQ(child->KwReport->DataSet(), child->DataSet());
        EXPECT_EQ(child->KwPrintData->DBGrid(), child->DBGrid);
        EXPECT_GT(child->KwReport->BandCount(), 2);
        EXPECT_FALSE(child->KwReport->KwProperty()->Comments()->toStringList().isEmpty());

        kw::TKwPrintBaseComponent* shown = previewed([&] { form->btnPreview->click(); });
        ASSERT_EQ(shown, child->KwReport);
        EXPECT_GT(shown->GetPageCount(), 0);
        if (c.title) {
            EXPECT_TRUE(allTexts(*shown).contains(QString::fromLatin1(c.title)));
        }
    }
    EXPECT_EQ(form->Children().size(), 6);
}

TEST_F(ReportDemo, CommandsWithoutAnExampleWindowShowTheMessageOrDoNothing) {
    const struct {
        const char* name;
        std::function<void(TfrmMain&)> command;
        bool message;
    } cases[] = {
        {"Design", [](TfrmMain& f) { f.btnDesign->click(); }, true},
        {"Preview", [](TfrmMain& f) { f.btnPreview->click(); }, true},
        {"Print", [](TfrmMain& f) { f.btnPrint->click(); }, true},
        {"TKwPrintData", [](TfrmMain& f) { f.btnAutoRep->click(); }, true},
        {"About Report", [](TfrmMain& f) { f.btnRepNote->click(); }, true},
        {"Report description", [](TfrmMain& f) { f.miReportDescription->trigger(); }, true},
        {"Help About", [](TfrmMain& f) { f.miAbout->trigger(); }, false},
        {"Close", [](TfrmMain& f) { f.btnClose->click(); }, false},
        {"Last", [](TfrmMain& f) { f.btnLast->click(); }, false},
        {"Composite report", [](TfrmMain& f) { f.OpenExample(exComposite); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        DialogHook hook([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                text = box->text();
            dialog.reject();
        });
        c.command(*form);
        if (c.message) {
            EXPECT_EQ(hook.seen, std::vector<QString>{QStringLiteral("QMessageBox")});
            EXPECT_EQ(text, TfrmMain::NoChildMessage());
        } else {
            EXPECT_TRUE(hook.seen.empty());
        }
    }
}

TEST_F(ReportDemo, CommandsWithAnExampleWindowOpenTheirWindows) {
    TfrmChildParent* child = open(exSimpleList);
    ASSERT_NE(child, nullptr);
    const struct {
        const char* name;
        std::function<void(TfrmMain&)> command;
        const char* window; // class name of the first dialog shown
    } cases[] = {
        {"Design", [](TfrmMain& f) { f.btnDesign->click(); }, "kw::TfrmReportDesigner"},
        {"Preview", [](TfrmMain& f) { f.btnPreview->click(); }, "kw::TfrmKwPreview"},
        {"Print", [](TfrmMain& f) { f.btnPrint->click(); }, "kw::TfrmPrintSetup"},
        {"TKwPrintData", [](TfrmMain& f) { f.btnAutoRep->click(); }, "kw::TfrmKwPreview"},
        {"About Report", [](TfrmMain& f) { f.btnRepNote->click(); },
         "kwdemo::TfrmReportDescription"},
        {"Report description", [](TfrmMain& f) { f.miReportDescription->trigger(); },
         "kwdemo::TfrmReportDescription"},
        {"Help About", [](TfrmMain& f) { f.miAbout->trigger(); }, "kw::TfrmKwAbout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        kw::TKwReport* designed = nullptr;
        DialogHook hook([&](QDialog& dialog) {
            if (auto* note = qobject_cast<TfrmReportDescription*>(&dialog))
                lines = note->Lines();
            if (qobject_cast<kw::TfrmReportDesigner*>(&dialog))
                designed =
                    child->KwReport->ReportState() == kw::rstDesigning ? child->KwReport : nullptr;
            dialog.reject();
        });
        c.command(*form);
        ASSERT_FALSE(hook.seen.empty());
        EXPECT_EQ(hook.seen.front(), QLatin1String(c.window));
        if (QLatin1String(c.window) == QLatin1String("kwdemo::TfrmReportDescription")) {
            EXPECT_EQ(lines, child->KwReport->KwProperty()->Comments()->toStringList());
        }
        if (QLatin1String(c.name) == QLatin1String("Design")) {
            EXPECT_EQ(designed, child->KwReport);
        }
    }
    EXPECT_EQ(child->KwReport->ReportState(), kw::rstIdle);
}

TEST_F(ReportDemo, DataButtonsMoveTheActiveWindowsRecord) {
    TfrmChildParent* child = open(exSimpleList);
    kw::TDataSet* data = child->DataSet();
    const int count = data->RecordCount();
    const struct {
        QToolButton* TfrmMain::*button;
        int recNo;
    } steps[] = {{&TfrmMain::btnLast, count},
                 {&TfrmMain::btnPrev, count - 1},
                 {&TfrmMain::btnFirst, 1},
                 {&TfrmMain::btnNext, 2}};
    for (const auto& step : steps) {
        ((*form).*step.button)->click();
        EXPECT_EQ(data->RecNo(), step.recNo);
    }
}

TEST_F(ReportDemo, CloseAndCloseAllCloseTheWindows) {
    open(exSimpleList);
    open(exMultiColumnar);
    open(exSimplePic);
    ASSERT_EQ(form->Children().size(), 3);
    form->miClose->trigger();
    QApplication::processEvents();
    EXPECT_EQ(form->Children().size(), 2);
    form->miCloseAll->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(form->Children().isEmpty());
    // Open again after closing: a new window of the example.
    EXPECT_NE(open(exSimpleList), nullptr);
}

TEST_F(ReportDemo, DataReportOptionsTakeEffectWhenTheReportRuns) {
    TfrmChildParent* child = open(exSimpleList);
    kw::TKwPrintData* report = child->KwPrintData;
    kw::TDataSet* data = child->DataSet();
    const int fields = data->FieldCount();
    const int gridColumns = child->DBGrid->VisibleColumnCount();
    using Item = std::function<QAction*(TfrmMain&)>;
    const Item autoFit = [](TfrmMain& f) { return f.miAutoFit; };
    const Item blank = [](TfrmMain& f) { return f.miBlankIfZero; };
    const Item wrap = [](TfrmMain& f) { return f.miWordWrap; };
    const Item wrapHeader = [](TfrmMain& f) { return f.miWordWrapHeader; };
    const Item recNoFirst = [](TfrmMain& f) { return f.miRecNo[1]; };
    const Item recNoEach = [](TfrmMain& f) { return f.miRecNo[2]; };
    const Item normal = [](TfrmMain& f) { return f.miGridStyle[0]; };
    const Item priceList = [](TfrmMain& f) { return f.miGridStyle[1]; };
    const Item fromDataSet = [](TfrmMain& f) { return f.miColumnSource[1]; };
    struct Case {
        const char* name;
        std::vector<Item> clicks;
        std::function<void(kw::TKwPrintData&)> check;
    };
    const Case cases[] = {
        {"defaults",
         {},
         [&](kw::TKwPrintData& r) {
             EXPECT_FALSE(r.AutoFit());
             EXPECT_TRUE(r.BlankIfZero());
             EXPECT_TRUE(r.WordWrap());
             EXPECT_TRUE(r.WordWrapHeader());
             EXPECT_EQ(r.PrintRecNo(), kw::TKwPrintData::rnNone);
             EXPECT_EQ(r.Style()->RowStyle(), kw::rsNormal);
             EXPECT_EQ(r.ColumnSource(), kw::TKwPrintData::csDBGrid);
             EXPECT_EQ(int(r.Columns().size()), gridColumns);
             EXPECT_GT(r.GetBarCount(), 1);
         }},
        {"auto fit",
         {autoFit},
         [](kw::TKwPrintData& r) {
             EXPECT_TRUE(r.AutoFit());
             EXPECT_EQ(r.GetBarCount(), 1);
         }},
        {"blank and word wrap off",
         {blank, wrap, wrapHeader},
         [](kw::TKwPrintData& r) {
             EXPECT_FALSE(r.BlankIfZero());
             EXPECT_FALSE(r.WordWrap());
             EXPECT_FALSE(r.WordWrapHeader());
         }},
        {"record number on the first bar",
         {recNoFirst},
         [&](kw::TKwPrintData& r) {
             EXPECT_EQ(r.PrintRecNo(), kw::TKwPrintData::rnFirstCol);
             ASSERT_FALSE(r.Columns().empty());
             EXPECT_TRUE(r.Columns().front().FieldName.isEmpty());
             EXPECT_EQ(int(r.Columns().size()), gridColumns + 1);
         }},
        {"record number on each bar",
         {recNoEach},
         [](kw::TKwPrintData& r) {
             EXPECT_EQ(r.PrintRecNo(), kw::TKwPrintData::rnFirstColOnEachBar);
         }},
        {"record number item clicked again: none",
         {recNoFirst, recNoFirst},
         [](kw::TKwPrintData& r) { EXPECT_EQ(r.PrintRecNo(), kw::TKwPrintData::rnNone); }},
        {"price list",
         {priceList},
         [](kw::TKwPrintData& r) {
             EXPECT_EQ(r.Style()->RowStyle(), kw::rsPriceList);
             EXPECT_NE(r.Style()->OddColor(), r.Style()->EvenColor());
         }},
        {"price list and back to normal",
         {priceList, normal},
         [&](kw::TKwPrintData& r) {
             EXPECT_EQ(r.Style()->RowStyle(), kw::rsNormal);
             EXPECT_EQ(r.Style()->OddColor(), child->OwnOddColor);
             EXPECT_EQ(r.Style()->EvenColor(), child->OwnEvenColor);
         }},
        {"columns from the data set",
         {fromDataSet},
         [&](kw::TKwPrintData& r) {
             EXPECT_EQ(r.ColumnSource(), kw::TKwPrintData::csDataSet);
             EXPECT_EQ(int(r.Columns().size()), fields);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh main window per case, with its menu's initial check marks.
        form = std::make_unique<TfrmMain>();
        form->show();
        child = open(exSimpleList);
        report = child->KwPrintData;
        for (const Item& item : c.clicks)
            item(*form)->trigger();
        EXPECT_EQ(previewed([&] { form->btnAutoRep->click(); }), report);
        c.check(*report);
    }
}

TEST_F(ReportDemo, SelectedRecordsOnlyPrintsTheRowsSelectedInTheGrid) {
    TfrmChildParent* child = open(exSimpleList);
    kw::TDataSet* data = child->DataSet();
    QStringList chosen;
    for (int recNo : {2, 5, 9}) {
        data->First();
        for (int i = 1; i < recNo; ++i)
            data->Next();
        child->DBGrid->SelectedRows().SetCurrentRowSelected(true);
        chosen << data->FieldByName(u"Company")->AsString();
    }
    const QStringList all = sqlColumn(QStringLiteral("SELECT Company FROM CUSTOMER"));
    const std::set<QString> companies(all.begin(), all.end());
    auto printedCompanies = [&](kw::TKwPrintBaseComponent& report) {
        return sum(rowsPerPage(report, [&](const QString& t) { return companies.count(t) > 0; }));
    };

    kw::TKwPrintBaseComponent* shown = previewed([&] { form->btnAutoRep->click(); });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(printedCompanies(*shown), int(all.size()));

    form->miSelectedRecord->trigger();
    shown = previewed([&] { form->btnAutoRep->click(); });
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(child->KwPrintData->SelectedRecord());
    EXPECT_EQ(printedCompanies(*shown), 3);
    const QStringList texts = allTexts(*shown);
    for (const QString& company : chosen)
        EXPECT_TRUE(texts.contains(company)) << company.toStdString();
}

TEST_F(ReportDemo, LanguageItemsChooseTheReportsLanguage) {
    struct Case {
        const char* name;
        std::vector<int> clicks; // language items 0..4 clicked in turn; 5 = Auto detect
        kw::TKwRLangID language;
        bool autoDetect;
    };
    const Case cases[] = {
        {"start", {}, kw::lnEnglish, false},
        {"Russian", {1}, kw::lnRussian, false},
        {"French", {1, 4}, kw::lnFrench, false},
        {"Russian clicked twice: none, English", {1, 1}, kw::lnEnglish, false},
        {"German with auto detect", {3, 5}, kw::lnGerman, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form = std::make_unique<TfrmMain>();
        form->show();
        TfrmChildParent* child = open(exSimpleList);
        for (int item : c.clicks)
            (item == 5 ? form->miAutoDetect : form->miLanguages[item])->trigger();
        int checked = 0;
        for (QAction* item : form->miLanguages)
            checked += item->isChecked();
        EXPECT_LE(checked, 1);
        ASSERT_EQ(previewed([&] { form->btnPreview->click(); }), child->KwReport);
        EXPECT_EQ(child->KwReport->Language()->LanguageID(), c.language);
        EXPECT_EQ(child->KwReport->Language()->AutoDetect(), c.autoDetect);
        ASSERT_EQ(previewed([&] { form->btnAutoRep->click(); }), child->KwPrintData);
        EXPECT_EQ(child->KwPrintData->Language()->LanguageID(), c.language);
    }
}

TEST_F(ReportDemo, CustomPreviewFormAndTwoPassingModeApplyToTheReport) {
    TfrmChildParent* child = open(exSimpleList);
    std::vector<QString> seen;
    form->miCustomPreview->trigger();
    form->miTwoPass->trigger();
    EXPECT_EQ(previewed([&] { form->btnPreview->click(); }, &seen), child->KwReport);
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("kwdemo::TfrmCustomPreview")});
    EXPECT_TRUE(child->KwReport->TwoPass());
    EXPECT_EQ(form->CustomPreviewHandler->Shown(), 1);
    // With two passes the report knows its page count on every page.
    const QStringList texts = allTexts(*child->KwReport);
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Page 1 of %1").arg(child->KwReport->GetPageCount())));

    form->miCustomPreview->trigger();
    EXPECT_EQ(previewed([&] { form->btnAutoRep->click(); }, &seen), child->KwPrintData);
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("kw::TfrmKwPreview")});
}

TEST_F(ReportDemo, GroupingWindowsBuildTheirTreesOnceAndGreetOnce) {
    const struct {
        int example;
        const char* lastLine;
        const char* customers; // customers with rows
        const char* children;  // nodes under the customers
        const char* leaves;    // nodes under those (0: none)
    } cases[] = {
        {exSimpleGrp, "(total by orders for each customer)!",
         "SELECT COUNT(DISTINCT CustNo) FROM ORDERS", "SELECT COUNT(*) FROM ORDERS", nullptr},
        {exManyGrp, "(totals by items for each orders of any customer)!",
         "SELECT COUNT(DISTINCT o.CustNo) FROM ORDERS o JOIN ITEMS i ON i.OrderNo = o.OrderNo",
         "SELECT COUNT(DISTINCT OrderNo) FROM ITEMS", "SELECT COUNT(*) FROM ITEMS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastLine);
        QStringList messages;
        DialogHook hook([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                messages << box->text();
            dialog.reject();
        });
        form->OpenExample(c.example);
        auto* child = qobject_cast<TGroupingChild*>(form->ActiveChild());
        ASSERT_NE(child, nullptr);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(
            QStringLiteral("Don't forget to press a TKwPrintData button on toolbar!\n\n")));
        EXPECT_TRUE(messages[0].endsWith(QLatin1String(c.lastLine)));
        // Another window and back: no second message.
        form->OpenExample(exSimpleList);
        form->OpenExample(c.example);
        EXPECT_EQ(messages.size(), 1);

        EXPECT_EQ(child->TabControl->tabText(0), QStringLiteral("DBGrid"));
        EXPECT_EQ(child->TabControl->tabText(1), QStringLiteral("TreeView"));
        child->DataSet()->Last();
        child->ShowTab(1);
        EXPECT_TRUE(child->TreeView->isVisible());
        EXPECT_FALSE(child->DBGrid->Widget()->isVisible());
        EXPECT_EQ(child->DataSet()->RecNo(), 1);
        child->ShowTab(0);
        EXPECT_TRUE(child->DBGrid->Widget()->isVisible());
        child->TabControl->setCurrentIndex(1);
        EXPECT_EQ(child->TreeFills(), 1);

        QTreeWidget* tree = child->TreeView;
        EXPECT_EQ(tree->topLevelItemCount(), sqlCount(QString::fromLatin1(c.customers)));
        int children = 0, leaves = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* customer = tree->topLevelItem(i);
            EXPECT_TRUE(customer->font(0).bold());
            children += customer->childCount();
            for (int j = 0; j < customer->childCount(); ++j)
                leaves += customer->child(j)->childCount();
        }
        EXPECT_EQ(children, sqlCount(QString::fromLatin1(c.children)));
        EXPECT_EQ(leaves, c.leaves ? sqlCount(QString::fromLatin1(c.leaves)) : 0);
        // The first customer is the first company's, in the stated form.
        const QString first = sqlValue(QStringLiteral(
            "SELECT 'Customer: #' || CustNo || ',  ' || Company || ', ' || Contact || ', ph: ' "
            "|| Phone FROM CUSTOMER WHERE CustNo IN (SELECT CustNo FROM ORDERS) "
            "ORDER BY Company LIMIT 1"));
        EXPECT_EQ(tree->topLevelItem(0)->text(0), first);
        EXPECT_TRUE(tree->topLevelItem(0)->child(0)->text(0).startsWith(QLatin1String("Order: #")));
    }
}

TEST_F(ReportDemo, ManyGroupTreePartsShowPriceTimesQuantity) {
    open(exManyGrp);
    auto* child = qobject_cast<TGroupingChild*>(form->ActiveChild());
    ASSERT_NE(child, nullptr);
    child->ShowTab(1);
    QTreeWidgetItem* part = child->TreeView->topLevelItem(0)->child(0)->child(0);
    ASSERT_NE(part, nullptr);
    const QRegularExpression shape(QStringLiteral(
        "^Part: #(\\d+),  .+,  (\\$[\\d,]+\\.\\d\\d) \\* (\\d+) = (\\$[\\d,]+\\.\\d\\d)$"));
    const QRegularExpressionMatch match = shape.match(part->text(0));
    ASSERT_TRUE(match.hasMatch()) << part->text(0).toStdString();
    auto money = [](QString text) { return text.remove(u'$').remove(u',').toDouble(); };
    EXPECT_NEAR(money(match.captured(2)) * match.captured(3).toInt(), money(match.captured(4)),
                0.005);
}

TEST_F(ReportDemo, DataReportsOfTheGroupingWindowsPrintTheirTotals) {
    const struct {
        int example;
        std::vector<const char*> captions;
    } cases[] = {{exSimpleGrp, {"Total:"}}, {exManyGrp, {"Total by customer:", "Total by order:"}}};
    for (const auto& c : cases) {
        TfrmChildParent* child = open(c.example);
        ASSERT_EQ(previewed([&] { form->btnAutoRep->click(); }), child->KwPrintData);
        const QStringList texts = allTexts(*child->KwPrintData);
        for (const char* caption : c.captions) {
            SCOPED_TRACE(caption);
            EXPECT_GT(texts.count(QString::fromLatin1(caption)), 10);
        }
    }
}

TEST_F(ReportDemo, MasterDetailOrdersFollowTheChosenCustomer) {
    auto* child = qobject_cast<TfrmMasterDetail*>(open(exMasterDetail));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Splitter->count(), 2);
    for (int step = 0; step < 3; ++step) {
        form->btnNext->click();
        const QString custNo = child->Customers->FieldByName(u"CustNo")->AsString();
        const int expected =
            sqlCount(QStringLiteral("SELECT COUNT(*) FROM ORDERS WHERE CustNo = %1").arg(custNo));
        EXPECT_EQ(child->Orders->RecordCount(), expected);
        for (child->Orders->First(); !child->Orders->Eof(); child->Orders->Next())
            EXPECT_EQ(child->Orders->FieldByName(u"CustNo")->AsString(), custNo);
    }
}

TEST_F(ReportDemo, CompositeReportHasTheBandedPagesThenTheDataReportPages) {
    TfrmChildParent* child = open(exSimpleList);
    child->KwReport->SetAnimatedStatus(false);
    child->KwReport->Prepare();
    const int banded = child->KwReport->GetPageCount();
    child->KwPrintData->Prepare();
    const int data = child->KwPrintData->GetPageCount();
    ASSERT_GT(banded, 0);
    ASSERT_GT(data, 0);
    int pages = -1;
    QString firstTitle;
    DialogHook hook([&](QDialog& dialog) {
        if (auto* window = qobject_cast<kw::TfrmKwPreview*>(&dialog)) {
            pages = window->Report()->GetPageCount();
            EXPECT_EQ(QString::fromLatin1(window->Report()->metaObject()->className()),
                      QStringLiteral("kw::TKwRCompositeReport"));
        }
        dialog.reject();
    });
    form->OpenExample(exComposite);
    EXPECT_EQ(pages, banded + data);
    // The composite is not a window: the example window stays the active one.
    EXPECT_EQ(form->ActiveChild(), child);
}

TEST_F(ReportDemo, TextFileReportPrintsTheChosenFile) {
    const QString file = kw::test::sourcePath(QStringLiteral("data/examples/orders.csv"));
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString firstLine = QString::fromUtf8(text.readLine()).trimmed();
    struct Case {
        const char* name;
        bool choose;
    };
    for (const Case c : {Case{"file chosen", true}, Case{"cancelled", false}}) {
        SCOPED_TRACE(c.name);
        QString title;
        QStringList texts;
        DialogHook hook([&](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                if (!c.choose) {
                    dialog.reject();
                    return;
                }
                files->selectFile(file);
                dialog.accept();
                return;
            }
            if (auto* window = qobject_cast<kw::TfrmKwPreview*>(&dialog)) {
                title = window->Report()->KwProperty()->Title();
                texts = allTexts(*window->Report());
            }
            dialog.reject();
        });
        form->miOpen[exTextFile]->trigger();
        EXPECT_EQ(form->cbReport->currentIndex(), exTextFile);
        if (c.choose) {
            EXPECT_EQ(hook.seen, (std::vector<QString>{QStringLiteral("QFileDialog"),
                                                       QStringLiteral("kw::TfrmKwPreview")}));
            EXPECT_EQ(title, QStringLiteral("Autogenerated text report"));
            bool found = false;
            for (const QString& t : texts)
                found = found || t.contains(firstLine.left(20));
            EXPECT_TRUE(found) << firstLine.toStdString();
        } else {
            EXPECT_EQ(hook.seen, std::vector<QString>{QStringLiteral("QFileDialog")});
        }
    }
    // No window for the text report.
    EXPECT_TRUE(form->Children().isEmpty());
}

TEST_F(ReportDemo, MissingDefinitionFileShowsTheLoadersError) {
    QTemporaryDir empty;
    SetReportDirectory(empty.path());
    QString text;
    DialogHook hook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            text = box->text();
        dialog.reject();
    });
    form->OpenExample(exSimpleList);
    EXPECT_TRUE(text.contains(QStringLiteral("SimpleLst.kwr"))) << text.toStdString();
    EXPECT_TRUE(form->Children().isEmpty());
}

TEST_F(ReportDemo, WindowItemsArrangeTheExampleWindows) {
    open(exSimpleList);
    open(exMultiColumnar);
    const QList<QMdiSubWindow*> windows = form->MdiArea->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    const QRect area = form->MdiArea->viewport()->rect();
    form->miTileVertical->trigger();
    EXPECT_EQ(windows[0]->geometry().top(), windows[1]->geometry().top());
    EXPECT_GE(windows[1]->geometry().left(), windows[0]->geometry().right());
    form->miTileHorizontal->trigger();
    EXPECT_EQ(windows[0]->geometry().width(), area.width());
    EXPECT_GE(windows[1]->geometry().top(), windows[0]->geometry().bottom());
    QMdiSubWindow* before = form->MdiArea->currentSubWindow();
    form->miWindowNext->trigger();
    EXPECT_NE(form->MdiArea->currentSubWindow(), before);
    form->miWindowPrevious->trigger();
    EXPECT_EQ(form->MdiArea->currentSubWindow(), before);
    form->miMinimizeAll->trigger();
    for (QMdiSubWindow* w : windows)
        EXPECT_TRUE(w->isMinimized());
    // The minimized windows line up along the bottom, side by side.
    windows[0]->move(300, 50);
    form->miArrangeIcons->trigger();
    EXPECT_EQ(windows[0]->geometry().bottom(), area.bottom());
    EXPECT_EQ(windows[1]->geometry().bottom(), area.bottom());
    EXPECT_EQ(windows[0]->geometry().left(), 0);
    EXPECT_EQ(windows[1]->geometry().left(), windows[0]->geometry().right() + 1);
}

TEST_F(ReportDemo, PicturesAreDrawnSharpAtDoubleDensity) {
    for (QToolButton* button : {form->btnExit, form->btnClose, form->btnDesign, form->btnPreview,
                                form->btnPrint, form->btnAutoRep, form->btnRepNote, form->btnFirst,
                                form->btnPrev, form->btnNext, form->btnLast}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QPixmap picture = button->icon().pixmap(QSize(18, 18), 2.0);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.devicePixelRatio(), 2.0);
        EXPECT_GE(picture.width(), 36);
    }
    for (const char* name : {"customer", "order", "part"})
        EXPECT_FALSE(ReportDemoIcon(QString::fromLatin1(name)).isNull()) << name;
}

TEST_F(ReportDemo, StatusBarCarriesTheTitlePanel) {
    EXPECT_EQ(form->StatusBar->TitlePanel()->width(), 200);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("KwReport Designer/Demo application"));
    EXPECT_EQ(form->cbReport->count(), exCount);
    EXPECT_EQ(form->miOpen.size(), exCount);
}

} // namespace
} // namespace kwdemo::test
