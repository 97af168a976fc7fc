// The explorer of the designer window: its trees, selecting an element by its node, moving
// elements between bands by dropping their nodes, deleting a custom variable, and the tool
// bar button that shows and hides it.

#include "designer/ReportExplorer.h"
#include "designer/DesignSurface.h"
#include "designer/KwDesign.h"
#include "designer/ReportDesigner.h"
#include "designer/ReportUndo.h"
#include "lang/KwLang.h"
#include "platform/classes/Registry.h"
#include "platform/data/MemoryDataSet.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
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

// The explorer speaks the report's language. With KW_DESIGNER_SHOTS naming a folder, its
// three pages are saved there as designer-explorer-PAGE-LANGUAGE.png.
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
    const QString shots = qEnvironmentVariable("KW_DESIGNER_SHOTS");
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
        for (int page = 0; page < 3 && !shots.isEmpty(); ++page) {
            s.explorer->pcTreeType->setCurrentIndex(page);
            QDir().mkpath(shots);
            s.explorer->grab().save(QStringLiteral("%1/designer-explorer-%2-%3.png")
                                        .arg(shots)
                                        .arg(page + 1)
                                        .arg(QString::fromLatin1(c.code)));
        }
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
        EXPECT_EQ(AcceptsExplorerDrop(tree, c.at), added);
        EXPECT_EQ(DropExplorerNode(*s.window->Surface(), footer, c.at, tree), added);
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

} // namespace
} // namespace kw
