// Pictures of the property dialogs in every language, for looking at their layouts: written
// to the folder named by KW_DIALOG_SHOTS (skipped without it). Every dialog must also lay
// its texts out within its size in every language.

#include "PropertyDialogFixture.h"

#include "designer/CalculationForm.h"
#include "designer/EditDataSourceForm.h"
#include "designer/GroupsForm.h"
#include "designer/LayoutForm.h"
#include "designer/PrintWhenForm.h"
#include "designer/ReportSetForm.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kw;
using kw::test::DesignedReport;

namespace {

struct Language {
    TKwRLangID id;
    const char* code;
};

const Language languages[] = {{lnEnglish, "en"}, {lnRussian, "ru"}, {lnUkrainian, "uk"},
                              {lnGerman, "de"},  {lnFrench, "fr"},  {lnSpanish, "es"}};

// Buttons, check boxes and labels whose text needs more room than they were given.
QStringList clippedTexts(QWidget& dialog) {
    QStringList clipped;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&dialog) && !button->text().isEmpty() &&
            button->width() < button->sizeHint().width())
            clipped << button->text();
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisibleTo(&dialog) && !label->text().isEmpty() &&
            label->width() < label->sizeHint().width())
            clipped << label->text();
    return clipped;
}

void shoot(QWidget& dialog, const QString& name) {
    const QString folder = qEnvironmentVariable("KW_DIALOG_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    dialog.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Shows the dialog (offscreen) at the size its layout asks for, checks its texts fit, and
// takes its picture.
void lookAt(QWidget& dialog, const QString& name) {
    dialog.show();
    dialog.layout()->activate();
    dialog.resize(dialog.sizeHint().expandedTo(dialog.minimumSizeHint()));
    dialog.layout()->activate();
    EXPECT_EQ(clippedTexts(dialog), QStringList()) << name.toStdString();
    shoot(dialog, name);
    dialog.hide();
}

} // namespace

TEST(DialogPictures, EveryDialogFitsItsTextsInEveryLanguage) {
    struct Element {
        const char* name;
        std::function<TKwRControl*(DesignedReport&)> make;
    };
    const std::vector<Element> elements = {
        {"label", [](DesignedReport& d) { return d.add<TKwRLabel>(); }},
        {"expression",
         [](DesignedReport& d) {
             auto* e = d.add<TKwRExpression>();
             e->SetExpression(QStringLiteral("Orders.Amount"));
             e->HighLights()->Add()->SetExpression(QStringLiteral("Orders.Amount > 1000"));
             return e;
         }},
        {"sysdata", [](DesignedReport& d) { return d.add<TKwRSysData>(); }},
        {"line", [](DesignedReport& d) { return d.add<TKwRLine>(); }},
        {"rectangle", [](DesignedReport& d) { return d.add<TKwRRectangle>(); }},
        {"image", [](DesignedReport& d) { return d.add<TKwRImage>(); }},
        {"richtext", [](DesignedReport& d) { return d.add<TKwRichText>(); }},
        {"band", [](DesignedReport& d) { return d.band(btGroupHeader); }},
    };
    for (const Language& language : languages) {
        SCOPED_TRACE(language.code);
        const QString code = QString::fromLatin1(language.code);
        for (const Element& e : elements) {
            SCOPED_TRACE(e.name);
            DesignedReport d;
            d.report->Language()->SetLanguageID(language.id);
            TKwRControl* element = e.make(d);
            std::unique_ptr<TfrmControl> dialog = CreatePropertyDialog(element);
            dialog->Fill(element);
            const QString name = QStringLiteral("%1-%2").arg(QString::fromLatin1(e.name), code);
            lookAt(*dialog, name);
            dialog->pcElement->setCurrentIndex(1);
            lookAt(*dialog, name + QStringLiteral("-highlights"));
        }
        TfrmPrintWhen printWhen;
        printWhen.ApplyLanguage(language.id);
        printWhen.SetGroups({QStringLiteral("Orders.Customer")});
        lookAt(printWhen, QStringLiteral("printwhen-") + code);
        TfrmCalculation calculation;
        calculation.ApplyLanguage(language.id);
        calculation.SetGroups({QStringLiteral("Orders.Customer")});
        lookAt(calculation, QStringLiteral("calculation-") + code);
        TfrmKwRVariable variable;
        variable.ApplyLanguage(language.id);
        lookAt(variable, QStringLiteral("variable-") + code);
        DesignedReport d;
        d.report->Language()->SetLanguageID(language.id);
        TfrmEditDS dataSource(d.report, nullptr);
        lookAt(dataSource, QStringLiteral("datasource-table-") + code);
        dataSource.rbQuery->setChecked(true);
        lookAt(dataSource, QStringLiteral("datasource-query-") + code);
    }
}

namespace {

// Every page of a dialog with tabs, the pages of tabs on a page included.
void lookAtPages(QDialog& dialog, const QString& name) {
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>()) {
        // Inner page controls are visited from the page that holds them.
        if (tabs->parentWidget() != &dialog)
            continue;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            const QString page = QStringLiteral("%1-%2").arg(name).arg(i);
            const QList<QTabWidget*> inner =
                tabs->widget(i)->findChildren<QTabWidget*>(Qt::FindDirectChildrenOnly);
            if (inner.isEmpty()) {
                lookAt(dialog, page);
                continue;
            }
            for (int j = 0; j < inner.front()->count(); ++j) {
                inner.front()->setCurrentIndex(j);
                lookAt(dialog, QStringLiteral("%1-%2").arg(page).arg(j));
            }
        }
    }
}

} // namespace

TEST(DialogPictures, ReportWideDialogsFitTheirTextsInEveryLanguage) {
    for (const Language& language : languages) {
        SCOPED_TRACE(language.code);
        const QString code = QString::fromLatin1(language.code);
        DesignedReport d;
        d.report->Language()->SetLanguageID(language.id);
        int header = 0, footer = 0;
        d.report->AddGroup(header, footer, QStringLiteral("Orders.Amount"), 0, true, false);
        d.report->PrinterSetting()->SetPaperSize(psA4);
        d.report->PrinterSetting()->Margins()->SetByDefault(false);
        d.report->PrinterSetting()->Margins()->SetLeft(150);
        d.report->PrinterSetting()->Margins()->SetTop(150);
        d.report->PrinterSetting()->Margins()->SetRight(100);
        d.report->PrinterSetting()->Margins()->SetBottom(150);
        d.report->Frame()->SetFrameType(ftTop | ftBottom | ftLeft | ftRight);
        d.report->Frame()->SetColor(clNavy);
        d.report->KwProperty()->SetAuthor(QStringLiteral("Mira Kovac"));
        d.report->KwProperty()->SetTitle(QStringLiteral("Orders by customer"));
        TfrmReportSet reportSet;
        reportSet.Fill(d.report);
        lookAtPages(reportSet, QStringLiteral("reportset-") + code);
        TfrmGroups groups;
        groups.Fill(d.report);
        lookAt(groups, QStringLiteral("groups-") + code);
        TfrmLayout layout;
        layout.ApplyLanguage(language.id);
        const TKwRDOptions options;
        layout.Fill(&options, 0);
        lookAtPages(layout, QStringLiteral("layout-") + code);
    }
}
