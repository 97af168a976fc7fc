// The expression builder: its catalogue of fields, variables, constants, operators and
// functions, what a double click or an operator button inserts, the check line and the
// dialog's result.

#include "designer/ExpBuilder.h"
#include "DialogTestSupport.h"
#include "lang/TextIds.h"
#include "platform/data/MemoryDataSet.h"
#include "print/KwRTypes.h"
#include "report/KwRBase.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <memory>

using namespace kw;

namespace {

struct Fixture {
    std::unique_ptr<TKwReport> report = std::make_unique<TKwReport>();
    TMemoryDataSet* orders = new TMemoryDataSet(report.get());
    TMemoryDataSet* clients = new TMemoryDataSet(report.get());
    TDataSetList dataSets;
    Fixture() {
        orders->SetName(QStringLiteral("Orders"));
        orders->AddField(QStringLiteral("Qty"), ftInteger);
        orders->AddField(QStringLiteral("Item"), ftString);
        orders->Open();
        orders->AppendRecord({Variant::fromInteger(7), Variant::fromText(QStringLiteral("Pen"))});
        clients->SetName(QStringLiteral("Clients"));
        clients->AddField(QStringLiteral("Name"), ftString);
        dataSets << orders << clients;
        report->Variables()->Add()->SetName(QStringLiteral("Total"));
        report->Variables()->Add()->SetName(QStringLiteral("Discount"));
    }
};

QStringList items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The value entries of one key, in catalogue order.
QStringList valuesOf(const TfrmExpBuilder& form, int key) {
    QStringList texts;
    for (const auto& [text, k] : form.ValueEntries())
        if (k == key)
            texts << text;
    return texts;
}

} // namespace

TEST(ExpressionBuilder, CatalogueListsDataVariablesConstantsOperatorsAndFunctions) {
    Fixture f;
    TfrmExpBuilder form;
    form.Prepare(QString(), lnEnglish, &f.dataSets, f.report->Variables());
    EXPECT_EQ(items(form.lbType), QStringList({"Data sources", "Variables list", "Constants",
                                               "Operators", "Functions"}));
    // The first type is chosen: the data sets, the first one's fields sorted.
    EXPECT_EQ(items(form.lbSubType), QStringList({"Orders", "Clients"}));
    EXPECT_EQ(items(form.lbValue), QStringList({"Item", "Qty"}));
    EXPECT_EQ(form.lblHint->text(), QStringLiteral("Item"));
    form.ChooseSubtype(1);
    EXPECT_EQ(items(form.lbValue), QStringList({"Name"}));

    struct TypeCase {
        int type, subtype;
        QStringList subtypes, values;
    };
    const TypeCase cases[] = {
        {1,
         0,
         {"System variables", "Custom variables"},
         {"Author", "BarCount", "BarNo", "ColumnCount", "ColumnNo", "Date", "DateTime", "Keywords",
          "PageCount", "PageNo", "ReportTitle", "Subject", "Time"}},
        {1, 1, {"System variables", "Custom variables"}, {"Discount", "Total"}},
        {2, 0, {"<All>"}, {"''", "False", "NULL", "True"}},
        {3, 0, {"Arithmetic", "Comparison", "Logic"}, {"*", "+", "-", "/"}},
        {3, 1, {"Arithmetic", "Comparison", "Logic"}, {"<", "<=", "<>", "=", ">", ">="}},
        {3, 2, {"Arithmetic", "Comparison", "Logic"}, {"AND", "NOT", "OR"}},
        {4,
         3,
         {"Conversion", "Date/time", "Math", "Program Flow", "Aggregate", "String"},
         {"IIF(boolean, string, string)", "IS"}},
        {4,
         4,
         {"Conversion", "Date/time", "Math", "Program Flow", "Aggregate", "String"},
         {"AVG(number, ..., number)", "COUNT(number, ..., number)", "MAX(number, ..., number)",
          "MIN(number, ..., number)", "SUM(number, ..., number)"}},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.subtype);
        form.ChooseType(c.type);
        EXPECT_EQ(items(form.lbSubType), c.subtypes);
        form.ChooseSubtype(c.subtype);
        EXPECT_EQ(items(form.lbValue), c.values);
        EXPECT_EQ(form.lblHint->text(), items(form.lbValue).value(0));
    }
    // The 13 system values in their order, with the key of their subtype.
    EXPECT_EQ(
        valuesOf(form, 10000),
        QStringList({"Date", "Time", "DateTime", "Author", "ReportTitle", "Subject", "Keywords",
                     "PageNo", "PageCount", "BarNo", "BarCount", "ColumnNo", "ColumnCount"}));
    EXPECT_EQ(valuesOf(form, 40001),
              QStringList({"DATE(datetime)", "DAY(datetime)", "GETDATE", "HOUR(datetime)",
                           "MINUTE(datetime)", "MONTH(datetime)", "SECOND(datetime)",
                           "TIME(datetime)", "YEAR(datetime)"}));
    EXPECT_EQ(valuesOf(form, 40000).size(), 6);
    EXPECT_EQ(valuesOf(form, 40002).size(), 18);
    EXPECT_EQ(valuesOf(form, 40005).value(1), QStringLiteral("SUBSTRING(string, number, number)"));
}

TEST(ExpressionBuilder, WithoutDataSetsOrVariablesTheirListsAreEmpty) {
    TfrmExpBuilder form;
    form.Prepare(QStringLiteral("1"), lnEnglish, nullptr, nullptr);
    EXPECT_EQ(form.lbSubType->count(), 0);
    EXPECT_EQ(form.lbValue->count(), 0);
    EXPECT_EQ(form.lblHint->text(), QString());
    // A double click with nothing chosen inserts nothing.
    form.InsertChosenValue();
    EXPECT_EQ(form.Expression(), QStringLiteral("1"));
    form.ChooseType(1);
    form.ChooseSubtype(1);
    EXPECT_EQ(form.lbValue->count(), 0);
    const TDataSetList none;
    form.Prepare(QString(), lnEnglish, &none, nullptr);
    EXPECT_EQ(form.lbSubType->count(), 0);
}

TEST(ExpressionBuilder, TypeWordsAndSubtypesFollowTheLanguage) {
    Fixture f;
    TfrmExpBuilder form;
    form.Prepare(QString(), lnRussian, &f.dataSets, f.report->Variables());
    const QString number = LoadLangString(lnRussian, 1321);
    ASSERT_NE(number, QStringLiteral("number"));
    EXPECT_TRUE(valuesOf(form, 40002).contains(QStringLiteral("POWER(%1, %1)").arg(number)));
    EXPECT_EQ(form.windowTitle(), LoadLangString(lnRussian, 1300));
    form.ChooseType(4);
    EXPECT_EQ(form.lbSubType->item(2)->text(), LoadLangString(lnRussian, 1341));
    // System values keep their English names.
    EXPECT_EQ(valuesOf(form, 10000).value(7), QStringLiteral("PageNo"));
}

TEST(ExpressionBuilder, InsertsAtTheCaretOrOverTheSelection) {
    Fixture f;
    struct InsertCase {
        const char* name;
        int selectFrom, selectTo; // the caret (or selection) before the insertion
        std::function<void(TfrmExpBuilder&)> act;
        const char* expected;
    };
    const InsertCase cases[] = {
        {"field of a data set: brackets, no blanks", 4, 4,
         [](TfrmExpBuilder& b) {
             b.ChooseType(0);
             b.ChooseSubtype(0);
             b.lbValue->setCurrentRow(1); // Qty
             b.InsertChosenValue();
         },
         "A + [Orders.Qty]B"},
        {"field of the second data set", 0, 0,
         [](TfrmExpBuilder& b) {
             b.ChooseType(0);
             b.ChooseSubtype(1);
             b.InsertChosenValue();
         },
         "[Clients.Name]A + B"},
        {"function: a blank before and after", 4, 4,
         [](TfrmExpBuilder& b) {
             b.ChooseType(4);
             b.ChooseSubtype(2);
             b.lbValue->setCurrentItem(
                 b.lbValue->findItems(QStringLiteral("POWER("), Qt::MatchStartsWith).value(0));
             b.InsertChosenValue();
         },
         "A +  POWER(Zahl, Zahl) B"},
        {"system variable in English", 5, 5,
         [](TfrmExpBuilder& b) {
             b.ChooseType(1);
             b.ChooseSubtype(0);
             b.lbValue->setCurrentItem(
                 b.lbValue->findItems(QStringLiteral("PageNo"), Qt::MatchExactly).value(0));
             b.InsertChosenValue();
         },
         "A + B PageNo "},
        {"word operator over the selection", 2, 3, [](TfrmExpBuilder& b) { b.btnAND->click(); },
         "A  AND  B"},
        {"symbol operator as it is", 5, 5, [](TfrmExpBuilder& b) { b.btnNE->click(); }, "A + B<>"},
        {"double click in the value list", 0, 1,
         [](TfrmExpBuilder& b) {
             b.ChooseType(2);
             Q_EMIT b.lbValue->itemDoubleClicked(b.lbValue->item(3));
         },
         " True  + B"},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmExpBuilder form;
        form.Prepare(QStringLiteral("A + B"), lnGerman, &f.dataSets, f.report->Variables());
        QTextCursor cursor = form.memoExpression->textCursor();
        cursor.setPosition(c.selectFrom);
        cursor.setPosition(c.selectTo, QTextCursor::KeepAnchor);
        form.memoExpression->setTextCursor(cursor);
        c.act(form);
        EXPECT_EQ(form.Expression(), QString::fromUtf8(c.expected));
    }
}

TEST(ExpressionBuilder, ChecksTheExpressionAsItIsTyped) {
    Fixture f;
    TfrmExpBuilder form;
    form.Prepare(QString(), lnEnglish, &f.dataSets, f.report->Variables());
    EXPECT_EQ(form.lblCheck->text(), QString());
    struct CheckCase {
        const char* expression;
        bool fault;
        int position;      // where the parser stopped, for a fault
        const char* value; // the value for the current record of Orders
    };
    const CheckCase cases[] = {
        {"Qty * 2", false, -1, "14"},
        {"[Orders.Item] + 'x'", false, -1, "Penx"},
        {"UPPER([Clients.Name])", false, -1, ""},
        {"Total", false, -1, ""},
        {"PageNo", false, -1, nullptr},
        {"Qty +", true, 5, nullptr},
        {"Qty + Nothing", true, 6, nullptr},
        {"(Qty", true, 4, nullptr},
        {"'open", true, 0, nullptr},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.expression);
        form.memoExpression->setPlainText(QString::fromUtf8(c.expression));
        if (c.fault) {
            EXPECT_FALSE(form.CheckMessage().isEmpty());
            EXPECT_EQ(form.CheckPosition(), c.position);
            EXPECT_TRUE(form.lblCheck->text().startsWith(form.CheckMessage()))
                << form.lblCheck->text().toStdString();
            EXPECT_TRUE(form.lblCheck->text().contains(QString::number(c.position + 1)));
            EXPECT_EQ(form.memoExpression->extraSelections().size(), 1);
        } else {
            EXPECT_EQ(form.CheckMessage(), QString());
            EXPECT_TRUE(form.lblCheck->text().startsWith(QStringLiteral("Expression OK")));
            EXPECT_TRUE(form.memoExpression->extraSelections().isEmpty());
            if (c.value) {
                EXPECT_TRUE(form.lblCheck->text().endsWith(QStringLiteral("Value: ") +
                                                           QString::fromUtf8(c.value)))
                    << form.lblCheck->text().toStdString();
            }
        }
    }
    // With the first data set closed no value is shown.
    f.orders->Close();
    form.memoExpression->setPlainText(QStringLiteral("1 + 2"));
    EXPECT_EQ(form.lblCheck->text(), LoadLangString(lnEnglish, text::ExpressionOk));
}

TEST(ExpressionBuilder, OkTakesTheTextEvenWhenFaultyAndCancelLeavesIt) {
    Fixture f;
    QString expression = QStringLiteral("Qty");
    {
        test::ModalHook hook([](QDialog& dialog) {
            auto& form = dynamic_cast<TfrmExpBuilder&>(dialog);
            EXPECT_EQ(form.Expression(), QStringLiteral("Qty"));
            form.btnPlus->click();
            form.reject();
        });
        EXPECT_FALSE(
            ExecuteExpressionBuilder(expression, lnEnglish, &f.dataSets, f.report->Variables()));
    }
    EXPECT_EQ(expression, QStringLiteral("Qty"));
    {
        test::ModalHook hook([](QDialog& dialog) {
            auto& form = dynamic_cast<TfrmExpBuilder&>(dialog);
            form.memoExpression->moveCursor(QTextCursor::End);
            form.btnPlus->click();
            EXPECT_FALSE(form.CheckMessage().isEmpty());
            form.btnOk->click();
        });
        EXPECT_TRUE(
            ExecuteExpressionBuilder(expression, lnEnglish, &f.dataSets, f.report->Variables()));
    }
    EXPECT_EQ(expression, QStringLiteral("Qty+"));
}
