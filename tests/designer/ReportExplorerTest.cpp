// The explorer of the designer window: its trees, selecting an element by its node, moving
// elements between bands by dropping their nodes, fields and variables dropped on bands,
// adding, editing and deleting data sources and custom variables, the data source dialog,
// and the tool bar button that shows and hides it.

#include "designer/ReportExplorer.h"
#include "designer/CalculationForm.h"
#include "designer/DesignSurface.h"
#include "designer/EditDataSourceForm.h"
#include "designer/KwDesign.h"
#include "designer/ReportDesigner.h"
#include "designer/ReportUndo.h"
#include "lang/KwLang.h"
#include "platform/classes/Registry.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Database.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUndoStack>

#include <memory>

#include <gtest/gtest.h>

namespace kw {
namespace {

// A report with a title, a group on the company, a detail band with three elements and a
// custom variable, beside a data set of orders; the designer window and its explorer.
struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>();
    TMemoryDataSet* orders = new TMemoryDataSet(owner.get());
    TKwReport* report = new TKwReport(owner.get());
    TKwRDesigner designer;
    std::unique_ptr<TfrmReportDesigner> window;
    TfrmKwRExplorer* explorer = nullptr;

    explicit Scene(TKwRLangID Language = lnEnglish) {
        TRegistry::SetStorageFile(dir.filePath(QStringLiteral("registry.ini")));
        orders->SetName(QStringLiteral("Orders"));
        orders->AddField(QStringLiteral("OrderNo"), ftInteger);
        orders->AddField(QStringLiteral("Company"), ftString)->SetSize(30);
        report->AddBand(btReportTitle, true);
        report->Bands(0)->AddControl<TKwRLabel>()->SetDisplayName(QStringLiteral("Title"));
        int header = -1, footer = -1;
        report->AddGroup(header, footer, QStringLiteral("Orders.Company"), 0, false, false);
        TKwRBand* detail = report->Bands(report->FindBand(btDetail));
        for (const char* name : {"A", "B", "C"})
            detail->AddControl<TKwRLabel>()->SetDisplayName(QString::fromLatin1(name));
        TKwRVariable* total = report->Variables()->Add();
        total->SetName(QStringLiteral("Total"));
        total->SetExpression(QStringLiteral("Orders.OrderNo"));
        report->Language()->SetLanguageID(Language);
        designer.SetReport(report);
        window = std::make_unique<TfrmReportDesigner>(&designer);
        window->show();
        window->btnKwRExplorer->click();
        explorer = GetExplorer(*window);
    }
    ~Scene() {
        SetDialogTestHook(nullptr);
        window.reset();
        TRegistry::SetStorageFile(QString());
    }
    // The tree as "band: element element ..." lines.
    QStringList structure() const {
        QApplication::processEvents();
        QStringList lines;
        const QTreeWidget* tree = explorer->tvReportStructure;
        for (int b = 0; b < tree->topLevelItemCount(); ++b) {
            const QTreeWidgetItem* band = tree->topLevelItem(b);
            QString line = band->text(0) + QLatin1Char(':');
            for (int e = 0; e < band->childCount(); ++e)
                line += QLatin1Char(' ') + band->child(e)->text(0);
            lines << line;
        }
        return lines;
    }
    // The report's bands the same way.
    QStringList bands() const {
        QStringList lines;
        const QTreeWidget* tree = explorer->tvReportStructure;
        for (int b = 0; b < report->BandCount(); ++b) {
            QString line = tree->topLevelItem(b)->text(0) + QLatin1Char(':');
            for (const TKwRControl* control : report->Bands(b)->Controls())
                line += QLatin1Char(' ') + control->DisplayName();
            lines << line;
        }
        return lines;
    }
    QTreeWidgetItem* node(int Band, int Element = -1) const {
        QTreeWidgetItem* band = explorer->tvReportStructure->topLevelItem(Band);
        return Element < 0 ? band : band->child(Element);
    }
};

std::vector<QString> childTexts(const QTreeWidgetItem* Node) {
    std::vector<QString> texts;
    for (int i = 0; i < Node->childCount(); ++i)
        texts.push_back(Node->child(i)->text(0));
    return texts;
}

TEST(ReportExplorer, TreesShowBandsElementsDataSetsAndVariables) {
    Scene s;
    ASSERT_TRUE(s.explorer->isVisible());
    EXPECT_TRUE(s.window->btnKwRExplorer->isChecked());
    EXPECT_EQ(s.explorer->windowTitle(),
              QStringLiteral("KwR Object Explorer: report bands and controls"));
    EXPECT_EQ(s.structure(),
              QStringList({"ReportTitle: Title", "PageHeader:", "GroupHeader: Orders.Company:",
                           "Detail: A B C", "GroupFooter: Orders.Company:", "PageFooter:"}));
    // Element nodes carry element index + band index × 1000.
    EXPECT_EQ(s.node(3, 2)->data(0, Qt::UserRole).toInt(), 3002);
    EXPECT_EQ(s.explorer->ElementOf(s.node(3, 1)), s.report->Bands(3)->Control(1));
    EXPECT_EQ(s.explorer->ElementOf(s.node(3)), nullptr);
    EXPECT_TRUE(s.node(3)->font(0).bold());

    const QTreeWidgetItem* dataSet = s.explorer->tvDataSources->topLevelItem(0);
    ASSERT_TRUE(dataSet);
    EXPECT_EQ(dataSet->text(0), QStringLiteral("Orders"));
    EXPECT_EQ(childTexts(dataSet),
              std::vector<QString>({"OrderNo  Integer", "Company  String (30)"}));

    const QTreeWidget* variables = s.explorer->tvVariables;
    ASSERT_EQ(variables->topLevelItemCount(), 2);
    EXPECT_EQ(variables->topLevelItem(0)->text(0), QStringLiteral("System variables"));
    const std::vector<QString> system = childTexts(variables->topLevelItem(0));
    ASSERT_EQ(system.size(), 13u);
    EXPECT_EQ(system[7], QStringLiteral("PageNo"));
    EXPECT_EQ(variables->topLevelItem(1)->text(0), QStringLiteral("Custom variables"));
    EXPECT_EQ(childTexts(variables->topLevelItem(1)), std::vector<QString>({"Total"}));

    // The button hides and shows it again.
    s.window->btnKwRExplorer->click();
    EXPECT_FALSE(s.explorer->isVisible());
    EXPECT_FALSE(s.window->btnKwRExplorer->isChecked());
    s.window->btnKwRExplorer->click();
    EXPECT_TRUE(s.explorer->isVisible());
    EXPECT_EQ(GetExplorer(*s.window), s.explorer);
}

TEST(ReportExplorer, ClickingAnElementNodeSelectsThatElementAlone) {
    Scene s;
    TKwRBand* detail = s.report->Bands(3);
    s.window->Surface()->SetSelected(detail->Control(0), true);
    s.window->Surface()->SetSelected(s.report->Bands(0)->Control(0), true);
    QTreeWidget* tree = s.explorer->tvReportStructure;
    Q_EMIT tree->itemClicked(s.node(3, 2), 0);
    std::vector<QString> selected;
    for (const TKwRBand* band : s.report->BandList()) {
        EXPECT_FALSE(band->Selected);
        for (const TKwRControl* control : band->Controls())
            if (control->Selected)
                selected.push_back(control->DisplayName());
    }
    EXPECT_EQ(selected, std::vector<QString>({"C"}));
    // A band node changes nothing.
    Q_EMIT tree->itemClicked(s.node(0), 0);
    EXPECT_TRUE(detail->Control(2)->Selected);
}

// Dropping an element node: on a band node it goes after that band's last element, on an
// element node before that element; the element is kept exactly once, in the tree as in
// the band, and each move is one undo step.
TEST(ReportExplorer, DroppedElementNodesMoveTheirElements) {
    struct Case {
        const char* name;
        int sourceBand, sourceElement, targetBand, targetElement; // -1: the band node
        bool moves;
        const char* title;  // band 0 afterwards
        const char* detail; // band 3 afterwards
    };
    const Case cases[] = {
        {"onto another band", 3, 0, 0, -1, true, "ReportTitle: Title A", "Detail: B C"},
        {"before an element of another band", 0, 0, 3, 1, true,
         "ReportTitle:", "Detail: A Title B C"},
        {"later in its band", 3, 0, 3, 2, true, "ReportTitle: Title", "Detail: B A C"},
        {"earlier in its band", 3, 2, 3, 0, true, "ReportTitle: Title", "Detail: C A B"},
        {"onto its own band", 3, 0, 3, -1, true, "ReportTitle: Title", "Detail: B C A"},
        {"onto itself", 3, 1, 3, 1, false, "ReportTitle: Title", "Detail: A B C"},
        {"just before its follower", 3, 0, 3, 1, false, "ReportTitle: Title", "Detail: A B C"},
        {"a band node", 3, -1, 0, -1, false, "ReportTitle: Title", "Detail: A B C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        const QByteArray before = ReportDefinition(s.report);
        QUndoStack* stack = s.window->Changes()->UndoStack();
        const int steps = stack->count();
        EXPECT_EQ(s.explorer->MoveElementNode(s.node(c.sourceBand, c.sourceElement),
                                              s.node(c.targetBand, c.targetElement)),
                  c.moves);
        const QStringList bands = s.bands();
        EXPECT_EQ(bands[0], QString::fromUtf8(c.title));
        EXPECT_EQ(bands[3], QString::fromUtf8(c.detail));
        EXPECT_EQ(s.structure(), bands);
        EXPECT_EQ(stack->count(), steps + (c.moves ? 1 : 0));
        if (c.moves) {
            s.window->btnUndo->click();
            EXPECT_EQ(ReportDefinition(s.report), before);
        }
    }
}

// The explorer speaks the report's language.
TEST(ReportExplorer, TextsInTheReportsLanguage) {
    struct Case {
        TKwRLangID language;
        const char *code, *caption, *structure, *system, *detail;
    };
    const Case cases[] = {
        {lnEnglish, "en", "KwR Object Explorer: report bands and controls", "Report structure",
         "System variables", "Detail"},
        {lnRussian, "ru", "Обозреватель KwR: бэнды и элементы отчета", "Структура отчета",
         "Системные переменные", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Scene s(c.language);
        EXPECT_EQ(s.explorer->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(s.explorer->pcTreeType->tabText(0), QString::fromUtf8(c.structure));
        EXPECT_EQ(s.explorer->tvVariables->topLevelItem(0)->text(0), QString::fromUtf8(c.system));
        EXPECT_EQ(s.node(3)->text(0), LoadLangString(c.language, 1050 + int(btDetail)));
        if (c.detail) {
            EXPECT_EQ(s.node(3)->text(0), QString::fromUtf8(c.detail));
        }
        EXPECT_LE(s.explorer->pcTreeType->tabBar()->sizeHint().width(),
                  s.explorer->pcTreeType->width());
    }
}

// Fields and variables dropped on a band from the explorer; each drop is one undo step.
TEST(ReportExplorer, FieldsAndVariablesDroppedOnABand) {
    struct Case {
        const char* name;
        int tree, root, node; // tree 1 data sources, 2 variables
        QPoint at;
        const char* added; // class: expression or display name, ...
    };
    const Case cases[] = {
        {"a field", 1, 0, 1, QPoint(30, 12),
         "TKwRLabel:Company@30,12 bold; TKwRExpression:Orders.Company@82,12"},
        {"a system variable", 2, 0, 7, QPoint(5, 3), "TKwRSysData:PageNo@5,3"},
        {"a custom variable", 2, 1, 0, QPoint(40, 2), "TKwRExpression:Total@40,2"},
        {"at the band's top edge", 2, 0, 7, QPoint(5, 0), ""},
        {"a root node", 2, 1, -1, QPoint(5, 3), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        QTreeWidget* tree = c.tree == 1 ? s.explorer->tvDataSources : s.explorer->tvVariables;
        QTreeWidgetItem* root = tree->topLevelItem(c.root);
        tree->setCurrentItem(c.node < 0 ? root : root->child(c.node));
        TKwRBand* footer = s.report->Bands(s.report->FindBand(btPageFooter));
        const QByteArray before = ReportDefinition(s.report);
        QUndoStack* stack = s.window->Changes()->UndoStack();
        const int steps = stack->count();
        const bool added = *c.added != 0;
        const std::unique_ptr<QMimeData> data(s.explorer->DragData(tree->currentItem()));
        EXPECT_EQ(AcceptsExplorerDrop(data.get(), c.at), added);
        EXPECT_EQ(DropExplorerNode(*s.window->Surface(), footer, c.at, data.get()), added);
        QStringList elements;
        for (const TKwRControl* control : footer->Controls()) {
            const QVariant expression = control->property("Expression");
            QString text =
                QStringLiteral("%1:%2@%3,%4")
                    .arg(control->ClassName(),
                         expression.isValid() ? expression.toString() : control->DisplayName())
                    .arg(control->Left())
                    .arg(control->Top());
            if (control->Font()->Style().testFlag(fsBold))
                text += QStringLiteral(" bold");
            elements << text;
        }
        EXPECT_EQ(elements.join(QStringLiteral("; ")), QString::fromUtf8(c.added));
        EXPECT_EQ(stack->count(), steps + (added ? 1 : 0));
        if (added) {
            s.window->btnUndo->click();
            EXPECT_EQ(ReportDefinition(s.report), before);
        }
    }
}

TEST(ReportExplorer, DeletingACustomVariableAsksAndIsOneUndoStep) {
    Scene s;
    QTreeWidget* tree = s.explorer->tvVariables;
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_FALSE(s.explorer->btnVarDelete->isEnabled());
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    ASSERT_TRUE(s.explorer->btnVarDelete->isEnabled());
    const QByteArray before = ReportDefinition(s.report);
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        QString question;
        SetDialogTestHook([&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            ASSERT_TRUE(box);
            question = box->text();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        s.explorer->btnVarDelete->click();
        SetDialogTestHook(nullptr);
        EXPECT_EQ(question, QStringLiteral("Do you really want to delete a selected item?"));
        EXPECT_EQ(s.report->Variables()->Count(), yes ? 0 : 1);
        EXPECT_EQ(tree->topLevelItem(1)->childCount(), yes ? 0 : 1);
    }
    s.window->btnUndo->click();
    EXPECT_EQ(ReportDefinition(s.report), before);
    QApplication::processEvents();
    EXPECT_EQ(childTexts(tree->topLevelItem(1)), std::vector<QString>({"Total"}));
}

// --- data sources -----------------------------------------------------------------------

// A small shop database in Folder: customers, with indexes by name and by city, and orders.
QString makeShopDatabase(const QString& Folder) {
    const QString path = QDir(Folder).filePath(QStringLiteral("shop.sqlite"));
    const QString connection = QStringLiteral("explorer-fixture");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        for (const char* sql :
             {"CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name VARCHAR(30), City VARCHAR(20))",
              "CREATE INDEX CustomersByName ON Customers (Name)",
              "CREATE INDEX CustomersByCity ON Customers (City, Name)",
              "INSERT INTO Customers VALUES (1, 'Nordlicht Handel', 'Bremen'), "
              "(2, 'Amber Crafts', 'Riga'), (3, 'Coral Bay Traders', 'Bremen')",
              "CREATE TABLE Orders (OrderNo INTEGER, CustomerId INTEGER, Amount NUMERIC(9,2))",
              "INSERT INTO Orders VALUES (10, 1, 120.5), (11, 3, 80)"})
            EXPECT_TRUE(query.exec(QString::fromLatin1(sql)))
                << query.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return path;
}

// The rows of a table of the shop database, read past every data set.
int rowCount(const QString& Database, const char* Table) {
    QSqlQuery query(Session().Connection(Database));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(Table)) ||
        !query.next())
        return -1;
    return query.value(0).toInt();
}

// The data sets the report owns, each as "class name: settings".
QStringList ownDataSets(const TKwReport* Report) {
    QStringList lines;
    for (int i = 0; i < Report->ComponentCount(); ++i) {
        const auto* dataSet = qobject_cast<const TSqlDataSet*>(Report->Components(i));
        if (!dataSet)
            continue;
        const TDataSourceSettings settings = TDataSourceSettings::Of(dataSet);
        lines << QStringLiteral("%1 %2: %3%4 index=%5 filter=%6 %7")
                     .arg(dataSet->ClassName(), settings.Name, settings.TableName,
                          settings.SQL.trimmed(), settings.IndexName,
                          settings.Filtered ? settings.Filter : QString(),
                          settings.Active ? QStringLiteral("open") : QStringLiteral("closed"));
    }
    return lines;
}

TDataSourceSettings tableSettings(const QString& Database, const char* Name, const char* Table,
                                  const char* Index = "", const char* Filter = "") {
    TDataSourceSettings settings;
    settings.Name = QString::fromLatin1(Name);
    settings.DatabaseName = Database;
    settings.TableName = QString::fromLatin1(Table);
    settings.IndexName = QString::fromLatin1(Index);
    settings.Filter = QString::fromUtf8(Filter);
    settings.Filtered = !settings.Filter.isEmpty();
    return settings;
}

TDataSourceSettings querySettings(const QString& Database, const char* Name, const char* Sql,
                                  const char* Filter = "") {
    TDataSourceSettings settings = tableSettings(Database, Name, "", "", Filter);
    settings.Query = true;
    settings.SQL = QString::fromUtf8(Sql);
    return settings;
}

// What the dialog finds wrong before it takes OK: names, missing parts, and data sources
// that cannot be opened or would change the database. Nothing it tries changes the data.
TEST(DataSourceDialog, ChecksAndTriesWhatItHolds) {
    QTemporaryDir dir;
    const QString db = makeShopDatabase(dir.path());
    TComponent owner;
    auto* orders = new TMemoryDataSet(&owner);
    orders->SetName(QStringLiteral("Orders"));
    auto* report = new TKwReport(&owner);
    report->CollectDataSets();
    struct Case {
        const char* name;
        TDataSourceSettings settings;
        const char* fault; // a piece of the message; nullptr when it works
    };
    const Case cases[] = {
        {"a table in its own order", tableSettings(db, "Clients", "Customers"), nullptr},
        {"a table by an index, filtered",
         tableSettings(db, "Clients", "customers", "CustomersByCity", "City = 'Bremen'"), nullptr},
        {"a query", querySettings(db, "Riga", "SELECT Name FROM Customers WHERE City = 'Riga'"),
         nullptr},
        {"a query with a filter", querySettings(db, "Big", "SELECT * FROM Orders", "Amount > 100"),
         nullptr},
        {"a broken query", querySettings(db, "Broken", "SELEC Name FROM Customers"),
         "The data source cannot be opened:"},
        {"an unknown column", querySettings(db, "Broken", "SELECT Nme FROM Customers"), "Nme"},
        {"a statement that deletes", querySettings(db, "Gone", "DELETE FROM Customers"),
         "starts with SELECT, WITH or VALUES"},
        {"a WITH statement that deletes",
         querySettings(db, "Gone", "WITH x AS (SELECT 1) DELETE FROM Customers"), "readonly"},
        {"a filter that ends the statement",
         tableSettings(db, "Clients", "Customers", "", "1 = 1); DROP TABLE Orders; --"),
         "Invalid filter condition"},
        {"a filter naming no column", tableSettings(db, "Clients", "Customers", "", "Town = 1"),
         "Town"},
        {"a name that is no identifier", tableSettings(db, "2nd", "Customers"),
         "is no valid data set name"},
        {"the name of another data set", tableSettings(db, "orders", "Customers"),
         "already used by another data set"},
        {"no database", tableSettings(QString(), "Clients", "Customers"),
         "Choose or type a database."},
        {"an unknown database",
         tableSettings(dir.filePath(QStringLiteral("none.sqlite")), "Clients", "Customers"),
         "Choose a table."},
        {"no statement", querySettings(db, "Empty", "  "), "Type the SQL statement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmEditDS dialog(report, nullptr);
        dialog.LoadSettings(c.settings);
        const QString fault = dialog.Check();
        if (c.fault) {
            EXPECT_TRUE(fault.contains(QString::fromUtf8(c.fault), Qt::CaseInsensitive))
                << fault.toStdString();
        } else {
            EXPECT_EQ(fault, QString());
            TDataSourceSettings expected = c.settings;
            expected.Active = true;
            const TDataSourceSettings taken = dialog.Settings();
            EXPECT_EQ(taken.Query, expected.Query);
            EXPECT_EQ(taken.Filter, expected.Filter);
            EXPECT_EQ(taken.IndexName, expected.IndexName);
            EXPECT_EQ(taken.SQL, expected.SQL);
        }
    }
    EXPECT_EQ(rowCount(db, "Customers"), 3);
    EXPECT_EQ(rowCount(db, "Orders"), 2);
    // The trial left the connection able to write.
    QSqlQuery write(Session().Connection(db));
    EXPECT_TRUE(write.exec(QStringLiteral("UPDATE Orders SET Amount = Amount")))
        << write.lastError().text().toStdString();
}

// On PostgreSQL (KWREPORT_TEST_PG describing a server with the sample database) the trial
// runs in a read-only transaction that is rolled back: a statement that would change data
// fails, and the connection writes again afterwards.
TEST(DataSourceDialog, TrialOnPostgreSQLChangesNothing) {
    const QString description = qEnvironmentVariable("KWREPORT_TEST_PG");
    if (description.isEmpty())
        GTEST_SKIP() << "KWREPORT_TEST_PG is not set (scripts/pg-test-server.sh start)";
    const QString alias = QStringLiteral("KWEXPLORERPG");
    Session().AddAlias(alias, postgresAliasFromDescription(description));
    const int orders = rowCount(alias, "orders");
    ASSERT_GT(orders, 0);
    EXPECT_NO_THROW(TryDataSource(querySettings(alias, "Q", "SELECT * FROM customer")));
    EXPECT_NO_THROW(TryDataSource(tableSettings(alias, "T", "customer", "", "CustNo < 1200")));
    try {
        TryDataSource(querySettings(
            alias, "Q", "WITH gone AS (DELETE FROM orders RETURNING *) SELECT * FROM gone"));
        ADD_FAILURE() << "the trial deleted rows";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("read-only"))) << e.Message().toStdString();
    }
    EXPECT_EQ(rowCount(alias, "orders"), orders);
    QSqlQuery write(Session().Connection(alias));
    EXPECT_TRUE(write.exec(QStringLiteral("UPDATE orders SET OrderNo = OrderNo WHERE 1 = 0")))
        << write.lastError().text().toStdString();
    Session().CloseDatabases();
    Session().DeleteAlias(alias);
}

// Editing a table ordered by columns (no index): the order stays while the table does, and
// goes with it, so that another table does not get columns it lacks.
TEST(DataSourceDialog, AnOrderByColumnsStaysWithItsTable) {
    QTemporaryDir dir;
    const QString db = makeShopDatabase(dir.path());
    TComponent owner;
    auto* report = new TKwReport(&owner);
    TDataSourceSettings byCity = tableSettings(db, "Clients", "Customers");
    byCity.IndexFieldNames = QStringLiteral("City");
    TSqlDataSet* clients = byCity.Create(report);
    report->CollectDataSets();
    struct Case {
        const char* table;
        const char* order;
    };
    const Case cases[] = {{"Customers", "City"}, {"Orders", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TfrmEditDS dialog(report, clients);
        EXPECT_EQ(dialog.cbIndices->currentIndex(), 0);
        dialog.cbTables->setCurrentText(QString::fromLatin1(c.table));
        EXPECT_EQ(dialog.Check(), QString());
        EXPECT_EQ(dialog.Settings().IndexFieldNames, QString::fromLatin1(c.order));
    }
}

// The dialog's own steps: a database fills the table list, a table its index list ("none"
// first), the "..." button picks a database file; OK is refused while the query fails, with
// the database's message in the dialog, and Cancel changes nothing.
TEST(DataSourceDialog, OkWaitsForAWorkingDataSource) {
    QTemporaryDir dir;
    const QString db = makeShopDatabase(dir.path());
    TComponent owner;
    auto* report = new TKwReport(&owner);
    report->Language()->SetLanguageID(lnEnglish);
    std::vector<QString> errors;
    bool accepted = false;
    SetDialogTestHook([&](QDialog& dialog) {
        auto* form = qobject_cast<TfrmEditDS*>(&dialog);
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->rgDSType->isEnabled());
        // The file dialog of "..." chooses the database.
        SetDialogTestHook([&](QDialog& files) {
            auto* chooser = qobject_cast<QFileDialog*>(&files);
            ASSERT_TRUE(chooser);
            chooser->selectFile(db);
            static_cast<QDialog*>(chooser)->accept();
        });
        form->btnDirectory->click();
        SetDialogTestHook(nullptr);
        EXPECT_EQ(QFileInfo(form->cbDBName->currentText()), QFileInfo(db));
        QStringList tables, indices;
        for (int i = 0; i < form->cbTables->count(); ++i)
            tables << form->cbTables->itemText(i);
        EXPECT_EQ(tables, QStringList({"Customers", "Orders"}));
        form->cbTables->setCurrentIndex(0);
        for (int i = 0; i < form->cbIndices->count(); ++i)
            indices << form->cbIndices->itemText(i);
        EXPECT_EQ(indices, QStringList({"none", "CustomersByCity", "CustomersByName"}));
        EXPECT_EQ(form->cbIndices->currentIndex(), 0);

        form->edDSName->setText(QStringLiteral("Bremen"));
        form->rbQuery->setChecked(true);
        EXPECT_TRUE(form->gbQuery->isVisibleTo(form));
        EXPECT_FALSE(form->gbTable->isVisibleTo(form));
        form->memoSQL->setPlainText(QStringLiteral("SELECT * FROM Customer"));
        form->btnOk->click();
        errors.push_back(form->lblError->isVisibleTo(form) ? form->lblError->text() : QString());
        accepted = form->result() == QDialog::Accepted;
        EXPECT_FALSE(accepted);
        form->memoSQL->setPlainText(QStringLiteral("SELECT * FROM Customers"));
        form->edFilter->setText(QStringLiteral("City = 'Bremen'"));
        form->btnOk->click();
        errors.push_back(form->lblError->isVisibleTo(form) ? form->lblError->text() : QString());
    });
    TDataSourceSettings settings;
    EXPECT_TRUE(ExecuteDataSourceDialog(report, nullptr, settings));
    SetDialogTestHook(nullptr);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("The data source cannot be opened: ")));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("no such table"))) << errors[0].toStdString();
    EXPECT_EQ(errors[1], QString());
    EXPECT_TRUE(settings.Query);
    EXPECT_EQ(settings.Name, QStringLiteral("Bremen"));
    EXPECT_EQ(settings.SQL, QStringLiteral("SELECT * FROM Customers"));
    EXPECT_EQ(settings.Filter, QStringLiteral("City = 'Bremen'"));
    EXPECT_TRUE(settings.Filtered);

    // Cancel leaves the settings as they were.
    SetDialogTestHook([](QDialog& dialog) {
        auto* form = qobject_cast<TfrmEditDS*>(&dialog);
        form->edDSName->setText(QStringLiteral("Other"));
        form->btnCancel->click();
    });
    const TDataSourceSettings kept = settings;
    EXPECT_FALSE(ExecuteDataSourceDialog(report, nullptr, settings));
    SetDialogTestHook(nullptr);
    EXPECT_EQ(settings, kept);
}

// Adding, editing and deleting data sources from the explorer: each is one undo step, undo
// restores the report's data sets and definition, and the tree follows.
TEST(ReportExplorer, DataSourcesAreAddedEditedAndDeleted) {
    Scene s;
    const QString db = makeShopDatabase(s.dir.path());
    QUndoStack* stack = s.window->Changes()->UndoStack();
    QTreeWidget* tree = s.explorer->tvDataSources;
    auto roots = [&] {
        QApplication::processEvents();
        QStringList names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->text(0);
        return names;
    };
    auto select = [&](const char* name) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == QLatin1String(name))
                tree->setCurrentItem(tree->topLevelItem(i));
    };
    s.explorer->pcTreeType->setCurrentIndex(1);
    EXPECT_TRUE(s.explorer->btnDSAdd->isEnabled());

    // Add: a table by its name index, filtered on a city. (Steps are counted by the stack's
    // index: a step after an undo replaces the undone one.)
    const QByteArray empty = ReportDefinition(s.report);
    SetDialogTestHook([&](QDialog& dialog) {
        auto* form = qobject_cast<TfrmEditDS*>(&dialog);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->edDSName->text(), QStringLiteral("DataSet1"));
        form->cbDBName->setCurrentText(db);
        form->edDSName->setText(QStringLiteral("Customers"));
        form->cbTables->setCurrentText(QStringLiteral("Customers"));
        form->cbIndices->setCurrentText(QStringLiteral("CustomersByName"));
        form->edFilter->setText(QStringLiteral("City = 'Bremen'"));
        form->btnOk->click();
    });
    int steps = stack->index();
    s.explorer->btnDSAdd->click();
    SetDialogTestHook(nullptr);
    EXPECT_EQ(stack->index(), steps + 1);
    const QStringList added = {
        "TTable Customers: Customers index=CustomersByName filter=City = 'Bremen' open"};
    EXPECT_EQ(ownDataSets(s.report), added);
    auto* table = qobject_cast<TTable*>(s.report->FindComponent(QStringLiteral("Customers")));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_EQ(table->FieldByName(u"Name")->AsString(), QStringLiteral("Coral Bay Traders"));
    EXPECT_EQ(roots(), QStringList({"Orders", "Customers"}));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    EXPECT_EQ(childTexts(tree->topLevelItem(1)),
              std::vector<QString>({"Id  Integer", "Name  String (30)", "City  String (20)"}));
    EXPECT_TRUE(s.explorer->btnDSEdit->isEnabled());
    EXPECT_TRUE(s.explorer->btnDSDelete->isEnabled());

    s.window->btnUndo->click();
    EXPECT_EQ(ownDataSets(s.report), QStringList());
    EXPECT_EQ(ReportDefinition(s.report), empty);
    EXPECT_EQ(roots(), QStringList({"Orders"}));
    s.window->btnRedo->click();
    EXPECT_EQ(ownDataSets(s.report), added);
    EXPECT_EQ(s.report->FindComponent(QStringLiteral("Customers")), table);
    EXPECT_EQ(roots(), QStringList({"Orders", "Customers"}));

    // Edit: the dialog shows the table's filter and index; the edit drops both.
    select("Customers");
    ASSERT_TRUE(s.explorer->btnDSEdit->isEnabled());
    SetDialogTestHook([&](QDialog& dialog) {
        auto* form = qobject_cast<TfrmEditDS*>(&dialog);
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->rgDSType->isEnabled());
        EXPECT_TRUE(form->rbTable->isChecked());
        EXPECT_EQ(form->edDSName->text(), QStringLiteral("Customers"));
        EXPECT_EQ(form->cbTables->currentText(), QStringLiteral("Customers"));
        EXPECT_EQ(form->cbIndices->currentText(), QStringLiteral("CustomersByName"));
        EXPECT_EQ(form->edFilter->text(), QStringLiteral("City = 'Bremen'"));
        form->edDSName->setText(QStringLiteral("Clients"));
        form->cbIndices->setCurrentIndex(0);
        form->edFilter->clear();
        form->btnOk->click();
        EXPECT_EQ(form->lblError->text(), QString());
    });
    steps = stack->index();
    const QByteArray beforeEdit = ReportDefinition(s.report);
    s.explorer->btnDSEdit->click();
    SetDialogTestHook(nullptr);
    EXPECT_EQ(stack->index(), steps + 1);
    EXPECT_EQ(ownDataSets(s.report),
              QStringList({"TTable Clients: Customers index= filter= open"}));
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(roots(), QStringList({"Orders", "Clients"}));
    s.window->btnUndo->click();
    EXPECT_EQ(ownDataSets(s.report), added);
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_EQ(ReportDefinition(s.report), beforeEdit);
    EXPECT_EQ(roots(), QStringList({"Orders", "Customers"}));

    // Delete: the detail band printed the table's records; it no longer does, until undo.
    TKwRBand* detail = s.report->Bands(3);
    detail->SetDataset(table);
    const QByteArray beforeDelete = ReportDefinition(s.report);
    select("Customers");
    SetDialogTestHook([](QDialog& dialog) {
        qobject_cast<QMessageBox*>(&dialog)->button(QMessageBox::Yes)->click();
    });
    steps = stack->index();
    s.explorer->btnDSDelete->click();
    SetDialogTestHook(nullptr);
    EXPECT_EQ(stack->index(), steps + 1);
    EXPECT_EQ(ownDataSets(s.report), QStringList());
    EXPECT_EQ(s.report->Bands(3)->OwnDataset(), nullptr);
    EXPECT_EQ(roots(), QStringList({"Orders"}));
    s.window->btnUndo->click();
    EXPECT_EQ(ownDataSets(s.report), added);
    EXPECT_EQ(s.report->Bands(3)->OwnDataset(), table);
    EXPECT_EQ(ReportDefinition(s.report), beforeDelete);
    EXPECT_EQ(roots(), QStringList({"Orders", "Customers"}));

    // Cancel adds nothing.
    SetDialogTestHook([](QDialog& dialog) { dialog.reject(); });
    steps = stack->index();
    s.explorer->btnDSAdd->click();
    SetDialogTestHook(nullptr);
    EXPECT_EQ(stack->index(), steps);
    EXPECT_EQ(ownDataSets(s.report), added);
}

// Edit takes tables and queries; delete only those the report owns, never the data sets of
// the application beside it.
TEST(ReportExplorer, WhichDataSetsAreEditedAndDeleted) {
    Scene s;
    const QString db = makeShopDatabase(s.dir.path());
    auto* appQuery = new TQuery(s.owner.get());
    appQuery->SetName(QStringLiteral("AppQuery"));
    appQuery->SetDatabaseName(db);
    appQuery->SQL().SetText(QStringLiteral("SELECT * FROM Orders"));
    TSqlDataSet* own = tableSettings(db, "Own", "Orders").Create(s.report);
    own->Open();
    s.explorer->Refill();
    struct Case {
        const char* node;
        int child; // -1: the root
        bool edit, remove;
    };
    const Case cases[] = {
        {"Orders", -1, false, false},  // in memory
        {"AppQuery", -1, true, false}, // the application's
        {"Own", -1, true, true},
        {"Own", 0, false, false}, // a field
    };
    QTreeWidget* tree = s.explorer->tvDataSources;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + std::to_string(c.child));
        QTreeWidgetItem* root = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == QLatin1String(c.node))
                root = tree->topLevelItem(i);
        ASSERT_TRUE(root);
        tree->setCurrentItem(c.child < 0 ? root : root->child(c.child));
        EXPECT_EQ(s.explorer->btnDSEdit->isEnabled(), c.edit);
        EXPECT_EQ(s.explorer->btnDSDelete->isEnabled(), c.remove);
    }
}

// Adding and editing custom variables through the variable dialog: one undo step each,
// Cancel none; undo restores the definition.
TEST(ReportExplorer, VariablesAreAddedAndEdited) {
    struct Case {
        const char* name;
        bool edit, ok;
        const char* variables; // name=expression/method, ... afterwards
    };
    const Case cases[] = {
        {"add", false, true, "Total=Orders.OrderNo/0 Count=Orders.Company/1"},
        {"add, cancelled", false, false, "Total=Orders.OrderNo/0"},
        {"edit", true, true, "Count=Orders.Company/1"},
        {"edit, cancelled", true, false, "Total=Orders.OrderNo/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        QTreeWidget* tree = s.explorer->tvVariables;
        if (c.edit) {
            tree->setCurrentItem(tree->topLevelItem(1)->child(0));
            ASSERT_TRUE(s.explorer->btnVarEdit->isEnabled());
        }
        const QByteArray before = ReportDefinition(s.report);
        QUndoStack* stack = s.window->Changes()->UndoStack();
        const int steps = stack->count();
        SetDialogTestHook([&](QDialog& dialog) {
            auto* form = qobject_cast<TfrmKwRVariable*>(&dialog);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->edDisplayName->text(), c.edit ? QStringLiteral("Total") : QString());
            form->edDisplayName->setText(QStringLiteral("Count"));
            form->edExpression->setText(QStringLiteral("Orders.Company"));
            form->rbCalcMethod[ctCount]->setChecked(true);
            (c.ok ? form->btnOk : form->btnCancel)->click();
        });
        (c.edit ? s.explorer->btnVarEdit : s.explorer->btnVarAdd)->click();
        SetDialogTestHook(nullptr);
        QStringList variables;
        for (int i = 0; i < s.report->Variables()->Count(); ++i) {
            const TKwRVariable* variable = s.report->Variables()->Items(i);
            variables << QStringLiteral("%1=%2/%3")
                             .arg(variable->Name(), variable->Expression())
                             .arg(int(variable->Calculation()->CalcType()));
        }
        EXPECT_EQ(variables.join(QLatin1Char(' ')), QString::fromUtf8(c.variables));
        QStringList nodes;
        for (const QString& text : childTexts(tree->topLevelItem(1)))
            nodes << text;
        QStringList names;
        for (const QString& variable : variables)
            names << variable.section(QLatin1Char('='), 0, 0);
        EXPECT_EQ(nodes, names);
        EXPECT_EQ(stack->count(), steps + (c.ok ? 1 : 0));
        if (c.ok) {
            s.window->btnUndo->click();
            EXPECT_EQ(ReportDefinition(s.report), before);
        }
    }
}

// A variable's name is its own: while it is empty or that of a system or another custom
// variable, a message says so and the dialog opens again with what was typed.
TEST(ReportExplorer, VariableNamesAreTheirOwn) {
    struct Case {
        const char* name;
        bool edit;
        std::vector<const char*> typed;
        std::vector<const char*> messages;
        const char* variables;
    };
    const Case cases[] = {
        {"add",
         false,
         {"", "pageno", " TOTAL ", "Count"},
         {"A variable needs a name.",
          "The name \"pageno\" is already used by a system or custom variable.",
          "The name \"TOTAL\" is already used by a system or custom variable."},
         "Total Count"},
        {"edit keeps its own name", true, {"total"}, {}, "total"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        QTreeWidget* tree = s.explorer->tvVariables;
        if (c.edit)
            tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        std::size_t typed = 0;
        std::vector<std::string> messages, expressions;
        SetDialogTestHook([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                messages.push_back(box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
                return;
            }
            auto* form = qobject_cast<TfrmKwRVariable*>(&dialog);
            ASSERT_TRUE(form);
            expressions.push_back(form->edExpression->text().toStdString());
            if (typed >= c.typed.size()) {
                form->btnCancel->click();
                return;
            }
            form->edDisplayName->setText(QString::fromUtf8(c.typed[typed++]));
            form->edExpression->setText(QStringLiteral("Orders.OrderNo + 1"));
            form->btnOk->click();
        });
        (c.edit ? s.explorer->btnVarEdit : s.explorer->btnVarAdd)->click();
        SetDialogTestHook(nullptr);
        EXPECT_EQ(typed, c.typed.size());
        EXPECT_EQ(messages, std::vector<std::string>(c.messages.begin(), c.messages.end()));
        // The dialog opened again shows what was typed.
        for (std::size_t i = 1; i < expressions.size(); ++i)
            EXPECT_EQ(expressions[i], "Orders.OrderNo + 1");
        QStringList names;
        for (int i = 0; i < s.report->Variables()->Count(); ++i)
            names << s.report->Variables()->Items(i)->Name();
        EXPECT_EQ(names.join(QLatin1Char(' ')), QString::fromUtf8(c.variables));
    }
}

// The keys of the data-source and variable trees: Insert adds, Enter edits, Delete deletes,
// each as its button does and only when the button may.
TEST(ReportExplorer, KeysOfTheTreesRunTheirButtons) {
    struct Case {
        const char* name;
        int tree;        // 1 data sources, 2 variables
        int root, child; // the current node; child -1: the root
        int key;
        const char* dialog; // the class of the dialog opened, nullptr for none
    };
    const Case cases[] = {
        {"insert a data source", 1, 0, -1, Qt::Key_Insert, "kw::TfrmEditDS"},
        {"edit an in-memory data set", 1, 0, -1, Qt::Key_Return, nullptr},
        {"insert a variable", 2, 0, 3, Qt::Key_Insert, "kw::TfrmKwRVariable"},
        {"edit a custom variable", 2, 1, 0, Qt::Key_Enter, "kw::TfrmKwRVariable"},
        {"edit a system variable", 2, 0, 3, Qt::Key_Return, nullptr},
        {"delete a custom variable", 2, 1, 0, Qt::Key_Delete, "QMessageBox"},
        {"delete a system variable", 2, 0, 3, Qt::Key_Delete, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        QTreeWidget* tree = c.tree == 1 ? s.explorer->tvDataSources : s.explorer->tvVariables;
        QTreeWidgetItem* root = tree->topLevelItem(c.root);
        tree->setCurrentItem(c.child < 0 ? root : root->child(c.child));
        std::string opened;
        SetDialogTestHook([&](QDialog& dialog) {
            opened = dialog.metaObject()->className();
            dialog.reject();
        });
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(tree, &press);
        SetDialogTestHook(nullptr);
        EXPECT_EQ(opened, c.dialog ? c.dialog : "");
        EXPECT_EQ(s.report->Variables()->Count(), 1);
    }
}

// Drag events as the window system delivers them: a field node's drag data entering,
// moving over and dropped on a band area becomes elements; an element node's drag data
// dropped on a band node of the structure tree moves the element; other data is refused.
TEST(ReportExplorer, DragEventsMoveAndCreateElements) {
    Scene s;
    auto send = [](QWidget* target, QPoint at, const QMimeData* data) {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    };
    // What the tree's model hands to the drag, as a drag started with the mouse gets it.
    auto dragData = [](QTreeWidget* tree, QTreeWidgetItem* node) {
        tree->setCurrentItem(node);
        const QModelIndex index = tree->currentIndex();
        return std::unique_ptr<QMimeData>(tree->model()->mimeData({index}));
    };
    TBandArea* footer = nullptr;
    for (TBandArea* area : s.window->Surface()->findChildren<TBandArea*>())
        if (area->Band()->BandType() == btPageFooter)
            footer = area;
    ASSERT_TRUE(footer);

    QTreeWidget* data = s.explorer->tvDataSources;
    const std::unique_ptr<QMimeData> field = dragData(data, data->topLevelItem(0)->child(1));
    ASSERT_TRUE(field);
    EXPECT_TRUE(send(footer, QPoint(20, 6), field.get()));
    TKwRBand* footerBand = footer->Band();
    ASSERT_EQ(footerBand->ControlCount(), 2);
    EXPECT_EQ(footerBand->Control(0)->DisplayName(), QStringLiteral("Company"));
    EXPECT_EQ(footerBand->Control(1)->property("Expression").toString(),
              QStringLiteral("Orders.Company"));

    QMimeData foreign;
    foreign.setText(QStringLiteral("Orders.Company"));
    EXPECT_FALSE(send(footer, QPoint(20, 6), &foreign));
    // The structure tree's own drags are not for bands.
    QTreeWidget* structure = s.explorer->tvReportStructure;
    const std::unique_ptr<QMimeData> element = dragData(structure, s.node(3, 0));
    ASSERT_TRUE(element);
    EXPECT_FALSE(send(footer, QPoint(20, 6), element.get()));

    // The element node "A" of the detail band dropped on the title band's node.
    structure->scrollToItem(s.node(0));
    const QPoint onTitle = structure->visualItemRect(s.node(0)).center();
    EXPECT_TRUE(send(structure->viewport(), onTitle, element.get()));
    EXPECT_EQ(s.bands()[0], QStringLiteral("ReportTitle: Title A"));
    EXPECT_EQ(s.bands()[3], QStringLiteral("Detail: B C"));
    EXPECT_EQ(s.structure(), s.bands());
}

// The explorer with data sources and elements of every kind, and the data source dialog, in
// English, Russian and Spanish; each node kind has its picture. With KW_DESIGNER_SHOTS naming a
// folder, the explorer's pages are saved there as designer-explorer-PAGE-LANGUAGE.png and
// the dialog as designer-datasource-table-LANGUAGE.png and (with a failing query)
// designer-datasource-query-LANGUAGE.png.
TEST(ReportExplorer, PicturesOfTheExplorerAndTheDataSourceDialog) {
    struct Case {
        TKwRLangID language;
        const char *code, *caption, *filter, *none;
    };
    const Case cases[] = {
        {lnEnglish, "en", "Data source", "Filter condition:", "none"},
        {lnRussian, "ru", "Источник данных", "Условие фильтра:", "нет"},
        {lnSpanish, "es", "Origen de datos", "Condición de filtro:", "ninguno"},
    };
    const QString shots = qEnvironmentVariable("KW_DESIGNER_SHOTS");
    auto save = [&](QWidget& widget, const QString& name) {
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        EXPECT_TRUE(widget.grab().save(QDir(shots).filePath(name)));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Scene s(c.language);
        // The pictures show the database by an alias of the session.
        Session().AddSQLiteAlias(QStringLiteral("SHOP"), makeShopDatabase(s.dir.path()));
        const QString db = QStringLiteral("SHOP");
        TSqlDataSet* customers =
            tableSettings(db, "Customers", "Customers", "CustomersByName", "City = 'Bremen'")
                .Create(s.report);
        customers->Open();
        querySettings(db, "OrderLines",
                      "SELECT o.OrderNo, c.Name, o.Amount\nFROM Orders o\n"
                      "JOIN Customers c ON c.Id = o.CustomerId")
            .Create(s.report)
            ->Open();
        TKwRBand* detail = s.report->Bands(3);
        detail->AddControl<TKwRExpression>()->SetDisplayName(QStringLiteral("Amount"));
        detail->AddControl<TKwRLine>()->SetDisplayName(QStringLiteral("Rule"));
        s.report->Bands(0)->AddControl<TKwRSysData>()->SetDisplayName(QStringLiteral("Today"));
        s.report->Bands(0)->AddControl<TKwRRectangle>()->SetDisplayName(QStringLiteral("Box"));
        s.explorer->resize(336, 420);
        s.explorer->Refill();
        // Every node has its picture.
        for (QTreeWidget* tree :
             {s.explorer->tvReportStructure, s.explorer->tvDataSources, s.explorer->tvVariables})
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                EXPECT_FALSE((*it)->icon(0).isNull()) << (*it)->text(0).toStdString();
        const QTreeWidget* data = s.explorer->tvDataSources;
        ASSERT_EQ(data->topLevelItemCount(), 3);
        EXPECT_EQ(data->topLevelItem(1)->text(0), QStringLiteral("Customers"));
        EXPECT_EQ(childTexts(data->topLevelItem(2)),
                  std::vector<QString>({"OrderNo  Integer", "Name  String (30)", "Amount  BCD"}));
        s.explorer->tvDataSources->setCurrentItem(data->topLevelItem(1));
        for (int page = 0; page < 3; ++page) {
            s.explorer->pcTreeType->setCurrentIndex(page);
            save(*s.explorer, QStringLiteral("designer-explorer-%1-%2.png")
                                  .arg(page + 1)
                                  .arg(QString::fromLatin1(c.code)));
        }

        TfrmEditDS table(s.report, customers, s.explorer);
        EXPECT_EQ(table.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(table.lblFilter->text(), QString::fromUtf8(c.filter));
        EXPECT_EQ(table.cbIndices->itemText(0), QString::fromUtf8(c.none));
        table.show();
        QApplication::processEvents();
        save(table,
             QStringLiteral("designer-datasource-table-%1.png").arg(QString::fromLatin1(c.code)));
        table.hide();

        TfrmEditDS query(s.report, nullptr, s.explorer);
        TDataSourceSettings broken =
            querySettings(db, "Totals",
                          "SELECT CustomerId, SUM(Amount) AS Total\nFROM Order\n"
                          "GROUP BY CustomerId");
        query.LoadSettings(broken);
        query.show();
        query.btnOk->click();
        EXPECT_NE(query.result(), QDialog::Accepted);
        EXPECT_TRUE(query.lblError->isVisible());
        QApplication::processEvents();
        save(query,
             QStringLiteral("designer-datasource-query-%1.png").arg(QString::fromLatin1(c.code)));
        query.hide();
        Session().DeleteAlias(QStringLiteral("SHOP"));
    }
}

} // namespace
} // namespace kw
