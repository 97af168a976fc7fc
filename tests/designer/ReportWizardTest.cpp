// The report wizard: its lists and steps, the reports it builds for each type and style,
// grouping, calculations, cancelling, and the whole run as one undo step of the designer.

#include "designer/ReportWizard.h"
#include "designer/DesignSurface.h"
#include "designer/KwDesign.h"
#include "designer/ReportDesigner.h"
#include "designer/ReportUndo.h"
#include "designer/WizardGenerator.h"
#include "platform/classes/Registry.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "print/KwPrntr.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace kw {
namespace {

struct RegistryFile {
    QTemporaryDir dir;
    RegistryFile() { TRegistry::SetStorageFile(dir.filePath(QStringLiteral("registry.ini"))); }
    ~RegistryFile() { TRegistry::SetStorageFile(QString()); }
};

// A report beside two data sets: Orders (the first, its visible fields checked) and Parts.
struct Scene {
    RegistryFile registry;
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>();
    TMemoryDataSet* orders = new TMemoryDataSet(owner.get());
    TMemoryDataSet* parts = new TMemoryDataSet(owner.get());
    TKwReport* report = new TKwReport(owner.get());
    TKwRDesigner designer;
    std::unique_ptr<TfrmReportDesigner> window;

    explicit Scene(TKwRLangID Language = lnEnglish) {
        orders->SetName(QStringLiteral("Orders"));
        orders->AddField(QStringLiteral("OrderNo"), ftInteger);
        orders->AddField(QStringLiteral("Company"), ftString)->SetSize(5);
        TField* amount = orders->AddField(QStringLiteral("Amount"), ftCurrency);
        amount->SetDisplayLabel(QStringLiteral("Amount paid"));
        orders->AddField(QStringLiteral("Secret"), ftString)->SetVisible(false);
        parts->SetName(QStringLiteral("Parts"));
        parts->AddField(QStringLiteral("PartNo"), ftInteger);
        report->Language()->SetAutoDetect(false);
        report->Language()->SetLanguageID(Language);
        designer.SetReport(report);
        window = std::make_unique<TfrmReportDesigner>(&designer);
        window->show();
    }
    ~Scene() {
        SetDialogTestHook(nullptr);
        window.reset();
    }
    int printableWidth() const {
        const TKwRPrinter* printer = report->PrinterSetting();
        return printer->GetPageWidth() - printer->GetLeftMargin() - printer->GetRightMargin();
    }

    // Runs the wizard from the tool bar; Drive sets its controls and closes it. Questions
    // are answered with Yes unless Drive answers them itself.
    void runWizard(const std::function<void(TfrmKwRWizard&)>& Drive,
                   const std::function<bool(QMessageBox&)>& Answer = nullptr) {
        SetDialogTestHook([&](QDialog& dialog) {
            if (auto* wizard = qobject_cast<TfrmKwRWizard*>(&dialog)) {
                wizard->show();
                Drive(*wizard);
            } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                const bool yes = Answer ? Answer(*box) : true;
                if (QAbstractButton* button = box->button(yes ? QMessageBox::Yes : QMessageBox::No))
                    button->click();
                else
                    box->reject();
            }
        });
        window->btnWizardReport->click();
        SetDialogTestHook(nullptr);
    }
};

// Goes to the last step and presses Create.
void finish(TfrmKwRWizard& Wizard) {
    while (Wizard.btnNext->isEnabled())
        Wizard.btnNext->click();
    Wizard.btnCancel->click();
}

void chooseGroup(TfrmKwRWizard& Wizard, int Level, const QString& Text) {
    QCheckBox* box = Wizard.cbGroup[std::size_t(Level - 1)];
    ASSERT_TRUE(box->isEnabled()) << Level;
    box->setChecked(true);
    QComboBox* list = Wizard.cbGroupBy[std::size_t(Level - 1)];
    const int index = list->findText(Text);
    ASSERT_GE(index, 0) << Text.toStdString();
    list->setCurrentIndex(index);
}

void setCalculation(TfrmKwRWizard& Wizard, int Row, const QString& Expression, const QString& Type,
                    const QString& Reset) {
    Wizard.sgCalculate->item(Row, TfrmKwRWizard::ccExpression)->setText(Expression);
    Wizard.sgCalculate->item(Row, TfrmKwRWizard::ccCalcType)->setText(Type);
    Wizard.sgCalculate->item(Row, TfrmKwRWizard::ccResetBy)->setText(Reset);
}

std::vector<TBandType> bandTypes(const TKwReport& Report) {
    std::vector<TBandType> types;
    for (const TKwRBand* band : Report.BandList())
        types.push_back(band->BandType());
    return types;
}

TKwRBand* band(const TKwReport& Report, TBandType Type) {
    return Report.Bands(Report.FindBand(Type));
}

template <class T>
std::vector<T*> elementsOf(const TKwRBand* Band) {
    std::vector<T*> found;
    for (TKwRControl* control : Band->Controls())
        if (auto* element = qobject_cast<T*>(control))
            found.push_back(element);
    return found;
}

std::vector<TKwRLabel*> plainLabels(const TKwRBand* Band) {
    std::vector<TKwRLabel*> found;
    for (TKwRControl* control : Band->Controls())
        if (control->metaObject() == &TKwRLabel::staticMetaObject)
            found.push_back(static_cast<TKwRLabel*>(control));
    return found;
}

int widthOfLetters(TKwReport& Report, int Letters) {
    TBitmap bitmap(1, 1);
    bitmap.Canvas()->SetFont(Report.Font());
    bitmap.Canvas()->Font()->SetStyle(TFontStyles(fsBold) | fsItalic | fsUnderline);
    return bitmap.Canvas()->TextWidth(QString(Letters, QLatin1Char('W')));
}

// ---------------------------------------------------------------------------------------
// Lists and steps

TEST(ReportWizard, ListsEveryFieldAndChecksTheVisibleFieldsOfTheFirstDataSet) {
    Scene s;
    TfrmKwRWizard wizard(lnEnglish);
    FillWizardLists(wizard, *s.report);
    struct Row {
        const char *dataSet, *label, *name, *type, *length;
        bool checked;
    };
    const Row rows[] = {
        {"Orders", "OrderNo", "OrderNo", "ftInteger", "0", true},
        {"Orders", "Company", "Company", "ftString", "5", true},
        {"Orders", "Amount paid", "Amount", "ftCurrency", "0", true},
        {"Orders", "Secret", "Secret", "ftString", "0", false},
        {"Parts", "PartNo", "PartNo", "ftInteger", "0", false},
    };
    ASSERT_EQ(wizard.lvFields->topLevelItemCount(), int(std::size(rows)));
    QStringList choices;
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(i);
        const Row& row = rows[i];
        const QTreeWidgetItem* item = wizard.lvFields->topLevelItem(i);
        EXPECT_EQ(item->text(0), QString::fromUtf8(row.dataSet));
        EXPECT_EQ(item->text(1), QString::fromUtf8(row.label));
        EXPECT_EQ(item->text(2), QString::fromUtf8(row.name));
        EXPECT_EQ(item->text(3), QString::fromUtf8(row.type));
        EXPECT_EQ(item->text(4), QString::fromUtf8(row.length));
        EXPECT_EQ(item->checkState(0) == Qt::Checked, row.checked);
        EXPECT_EQ(wizard.RowField(i)->FieldName(), QString::fromUtf8(row.name));
        choices << QStringLiteral("%1.%2").arg(QString::fromUtf8(row.dataSet),
                                               QString::fromUtf8(row.label));
    }
    for (QComboBox* list :
         {wizard.cbGroupBy[0], wizard.cbGroupBy[1], wizard.cbGroupBy[2], wizard.cbExpression}) {
        SCOPED_TRACE(list->objectName().toStdString());
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        EXPECT_EQ(items, choices);
        EXPECT_EQ(list->currentIndex(), -1);
    }
    QStringList types;
    for (int i = 0; i < wizard.cbCalcType->count(); ++i)
        types << wizard.cbCalcType->itemText(i);
    EXPECT_EQ(types, QStringList({"Nothing", "Count", "Sum", "Average", "Lowest", "Highest"}));
    EXPECT_EQ(wizard.cbResetBy->count(), 2);
    EXPECT_EQ(wizard.lblCalculate->text(), QStringLiteral("Calculation"));
}

// The wizard speaks the report's language: captions, buttons and the step counter.
TEST(ReportWizard, StepsButtonsAndCaptionsInTheReportsLanguage) {
    struct Case {
        TKwRLangID language;
        const char *caption, *step1, *step4, *cancel, *create, *next, *type;
    };
    const Case cases[] = {
        {lnEnglish, "KwRWizard: New report creation", "Step 1 of 4  ", "Step 4 of 4  ", "&Cancel",
         "&Create", "&Next >", " Report type "},
        {lnRussian, "KwRWizard: создание нового отчета", "Шаг 1 из 4  ", "Шаг 4 из 4  ", "О&тмена",
         "&Создать", "&Далее >", " Тип отчета "},
        {lnGerman, "KwRWizard: Neuen Bericht anlegen", "Schritt 1 von 4  ", "Schritt 4 von 4  ",
         "&Abbrechen", "&Fertig stellen", "&Weiter >", " Berichtstyp "},
        {lnSpanish, "KwRWizard: creación de un nuevo informe", "Paso 1 de 4  ", "Paso 4 de 4  ",
         "Cance&lar", "&Crear", "&Siguiente >", " Tipo de informe "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        TfrmKwRWizard wizard(c.language);
        wizard.SetReportType(TfrmKwRWizard::rtColumnar);
        EXPECT_EQ(wizard.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(wizard.rgReportType->title(), QString::fromUtf8(c.type));
        EXPECT_EQ(wizard.lblStep->text(), QString::fromUtf8(c.step1));
        EXPECT_EQ(wizard.btnCancel->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(wizard.btnNext->text(), QString::fromUtf8(c.next));
        EXPECT_FALSE(wizard.btnPrev->isEnabled());
        const char* const pages[] = {"TypeReport", "FieldList", "GroupBy", "Calculate"};
        for (int step = 1; step <= 4; ++step) {
            EXPECT_EQ(wizard.Step(), step);
            EXPECT_EQ(wizard.nbWizard->currentWidget()->objectName(),
                      QString::fromLatin1(pages[step - 1]));
            EXPECT_EQ(wizard.btnPrev->isEnabled(), step > 1);
            EXPECT_EQ(wizard.btnNext->isEnabled(), step < 4);
            wizard.btnNext->click();
        }
        EXPECT_EQ(wizard.Step(), 4);
        EXPECT_EQ(wizard.lblStep->text(), QString::fromUtf8(c.step4));
        EXPECT_EQ(wizard.btnCancel->text(), QString::fromUtf8(c.create));
        wizard.btnPrev->click();
        EXPECT_EQ(wizard.Step(), 3);
        EXPECT_EQ(wizard.btnCancel->text(), QString::fromUtf8(c.cancel));
        // A blank report has one step, and the style choice goes away.
        wizard.btnPrev->click();
        wizard.btnPrev->click();
        wizard.SetReportType(TfrmKwRWizard::rtBlank);
        EXPECT_EQ(wizard.StepCount(), 1);
        EXPECT_FALSE(wizard.btnNext->isEnabled());
        EXPECT_EQ(wizard.btnCancel->text(), QString::fromUtf8(c.create));
        EXPECT_TRUE(wizard.rgReportStyle->isHidden());
    }
}

// Checking a level with a chosen field checks and enables the next; unchecking a level
// unchecks and disables every level below it.
TEST(ReportWizard, GroupLevelsCascade) {
    Scene s;
    TfrmKwRWizard wizard(lnEnglish);
    FillWizardLists(wizard, *s.report);
    auto state = [&] {
        QString text;
        for (int n = 0; n < 3; ++n)
            text += QStringLiteral("%1%2%3 ")
                        .arg(wizard.cbGroup[n]->isEnabled() ? 'E' : '-')
                        .arg(wizard.cbGroup[n]->isChecked() ? 'C' : '-')
                        .arg(wizard.cbGroupBy[n]->isEnabled() ? 'L' : '-');
        return text.trimmed().toStdString();
    };
    EXPECT_EQ(state(), "E-- --- ---");
    wizard.cbGroup[0]->setChecked(true);
    EXPECT_EQ(state(), "ECL --- ---");
    wizard.cbGroupBy[0]->setCurrentIndex(0);
    EXPECT_EQ(state(), "ECL ECL ---");
    wizard.cbGroupBy[1]->setCurrentIndex(1);
    EXPECT_EQ(state(), "ECL ECL ECL");
    EXPECT_EQ(wizard.GroupExpression(1), QStringLiteral("Orders.OrderNo"));
    EXPECT_EQ(wizard.GroupExpression(2), QStringLiteral("Orders.Company"));
    EXPECT_EQ(wizard.GroupExpression(3), QString());
    wizard.cbGroup[1]->setChecked(false);
    EXPECT_EQ(state(), "ECL E-- ---");
    wizard.cbGroup[1]->setChecked(true);
    EXPECT_EQ(state(), "ECL ECL ECL");
    wizard.cbGroup[0]->setChecked(false);
    EXPECT_EQ(state(), "E-- --- ---");
    EXPECT_EQ(wizard.GroupExpression(2), QString());
}

// The lists over the calculation grid: each edits its column; a list left without a chosen
// entry keeps the cell's text; the separator and "End Of Group:" stand for the first group.
TEST(ReportWizard, CellListsEditTheCalculationGrid) {
    Scene s;
    TfrmKwRWizard wizard(lnEnglish);
    FillWizardLists(wizard, *s.report);
    wizard.show();
    wizard.SetReportType(TfrmKwRWizard::rtColumnar);
    wizard.btnNext->click();
    wizard.btnNext->click();
    chooseGroup(wizard, 1, QStringLiteral("Orders.Company"));
    wizard.btnNext->click();
    // Step 4 opens the expression list over row 1.
    ASSERT_EQ(wizard.Step(), 4);
    EXPECT_TRUE(wizard.cbExpression->isVisible());
    QStringList resets;
    for (int i = 0; i < wizard.cbResetBy->count(); ++i)
        resets << wizard.cbResetBy->itemText(i);
    EXPECT_EQ(resets, QStringList({"End Of Report", "End Of Page", TfrmKwRWizard::ResetSeparator(),
                                   "End Of Group:", "Orders.Company"}));
    EXPECT_EQ(TfrmKwRWizard::ResetSeparator(), QString(34, QChar(0x2014)));

    struct Edit {
        int column;
        QComboBox* list;
        int entry;
        const char* text;
    };
    const Edit edits[] = {
        {1, wizard.cbExpression, 2, "Orders.Amount paid"},
        {2, wizard.cbCalcType, 2, "Sum"},
        {3, wizard.cbResetBy, 2, "Orders.Company"}, // the separator
        {3, wizard.cbResetBy, 3, "Orders.Company"}, // "End Of Group:"
        {3, wizard.cbResetBy, 1, "End Of Page"},
        {3, wizard.cbResetBy, -1, "End Of Page"}, // nothing chosen: the cell keeps its text
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.text);
        wizard.sgCalculate->setCurrentCell(2, 0);
        wizard.sgCalculate->setCurrentCell(1, e.column);
        ASSERT_TRUE(e.list->isVisible());
        const QRect cell =
            wizard.sgCalculate->visualItemRect(wizard.sgCalculate->item(1, e.column));
        const QPoint corner =
            wizard.sgCalculate->viewport()->mapTo(e.list->parentWidget(), cell.topLeft());
        EXPECT_EQ(e.list->geometry(), QRect(corner, cell.size() + QSize(1, 1)));
        e.list->setCurrentIndex(e.entry);
        wizard.CloseCellEditor();
        EXPECT_FALSE(e.list->isVisible());
        EXPECT_EQ(wizard.sgCalculate->item(1, e.column)->text(), QString::fromUtf8(e.text));
    }
    // Opening a list shows the cell's entry.
    wizard.sgCalculate->setCurrentCell(2, 0);
    wizard.sgCalculate->setCurrentCell(1, 2);
    EXPECT_EQ(wizard.cbCalcType->currentText(), QStringLiteral("Sum"));
    // Column 0 is the row number.
    EXPECT_EQ(wizard.sgCalculate->item(3, 0)->text(), QStringLiteral("3 "));
    wizard.sgCalculate->setCurrentCell(2, 0);
    EXPECT_FALSE(wizard.cbExpression->isVisible());
    EXPECT_FALSE(wizard.cbCalcType->isVisible());
}

// Every caption fits its control on every step in all six languages. With KW_DESIGNER_SHOTS
// naming a folder, each step is saved there as designer-wizard-STEP-LANGUAGE.png.
TEST(ReportWizard, TextsFitTheirControlsInEveryLanguage) {
    const char* const codes[] = {"en", "ru", "uk", "de", "fr", "es"};
    const QString shots = qEnvironmentVariable("KW_DESIGNER_SHOTS");
    for (int language = 0; language < 6; ++language) {
        SCOPED_TRACE(codes[language]);
        Scene s;
        TfrmKwRWizard wizard{TKwRLangID(language)};
        FillWizardLists(wizard, *s.report);
        wizard.show();
        wizard.SetReportType(TfrmKwRWizard::rtColumnar);
        wizard.SetReportStyle(TfrmKwRWizard::rsPresentative);
        for (int step = 1; step <= 4; ++step) {
            SCOPED_TRACE(step);
            if (step == 3) {
                chooseGroup(wizard, 1, QStringLiteral("Orders.Company"));
                chooseGroup(wizard, 2, QStringLiteral("Orders.OrderNo"));
            }
            if (step == 4) {
                setCalculation(wizard, 1, QStringLiteral("Orders.Amount paid"),
                               wizard.cbCalcType->itemText(2), QStringLiteral("Orders.Company"));
                setCalculation(wizard, 2, QStringLiteral("Orders.Amount paid"),
                               wizard.cbCalcType->itemText(2), wizard.cbResetBy->itemText(0));
                wizard.sgCalculate->setCurrentCell(2, 0);
                wizard.sgCalculate->setCurrentCell(2, TfrmKwRWizard::ccCalcType);
            }
            if (step == 2) {
                // Every column of the field list is in view.
                const QHeaderView* header = wizard.lvFields->header();
                EXPECT_LE(header->length(), wizard.lvFields->viewport()->width());
                const QFontMetrics metrics(header->font());
                for (int column = 0; column < 5; ++column) {
                    const QString title = wizard.lvFields->headerItem()->text(column);
                    EXPECT_LE(metrics.horizontalAdvance(title) + 10, header->sectionSize(column))
                        << title.toStdString();
                }
            }
            auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
            for (QWidget* control : wizard.findChildren<QWidget*>()) {
                if (!control->isVisible())
                    continue;
                const QFontMetrics metrics(control->font());
                const std::string name = control->metaObject()->className() +
                                         (" " + control->objectName().toStdString());
                if (auto* label = qobject_cast<QLabel*>(control)) {
                    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
                        << label->text().toStdString();
                } else if (auto* push = qobject_cast<QPushButton*>(control)) {
                    EXPECT_LE(metrics.horizontalAdvance(plain(push->text())) + 12, push->width())
                        << push->text().toStdString();
                } else if (auto* button = qobject_cast<QAbstractButton*>(control);
                           button && !button->text().isEmpty()) {
                    EXPECT_LE(button->sizeHint().width(), button->width())
                        << button->text().toStdString();
                    EXPECT_LE(button->geometry().right(), button->parentWidget()->width() - 2)
                        << button->text().toStdString();
                } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
                    EXPECT_LE(metrics.horizontalAdvance(box->title()) + 16, box->width())
                        << box->title().toStdString();
                }
            }
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                wizard.grab().save(QStringLiteral("%1/designer-wizard-%2-%3.png")
                                       .arg(shots)
                                       .arg(step)
                                       .arg(QString::fromLatin1(codes[language])));
            }
            wizard.btnNext->click();
        }
    }
}

// ---------------------------------------------------------------------------------------
// The reports built

struct StyleCase {
    TfrmKwRWizard::TReportStyle style;
    const char* name;
    // heading: font style, colour, back colour (-1: none set), frame sides, width, colour
    TFontStyles headingFont;
    TColor headingColor;
    int headingBack;
    TKwFrameType headingFrame;
    int frameWidth;
    TColor frameColor;
    TAlignment titleAlignment;
    TFontStyles captionFont;
    int captionColor; // -1: the report font's colour
    int dataColor;    // -1: the report font's colour
    bool dateShown;
    bool pageCountShown;
    bool rules; // lines under the rows
};

const StyleCase styleCases[] = {
    {TfrmKwRWizard::rsStandard, "Standard", fsBold, clBlack, -1, ftBottom, 2, clBlack,
     taLeftJustify, fsBold, int(clBlack), int(clBlack), true, false, false},
    {TfrmKwRWizard::rsExecutive,
     "Executive",
     fsBold,
     clYellow,
     int(clTeal),
     {},
     1,
     clBlack,
     taCenter,
     fsBold,
     int(clNavy),
     -1,
     false,
     false,
     true},
    {TfrmKwRWizard::rsPresentative, "Presentative", fsBold, clMaroon, -1,
     TKwFrameType(ftTop) | ftBottom, 2, clMaroon, taCenter, fsBold, -1, -1, true, true, true},
    {TfrmKwRWizard::rsCorporative, "Corporative", TFontStyles(fsBold) | fsItalic, clNavy, -1, ftTop,
     3, clNavy, taCenter, fsItalic, int(clNavy), -1, true, true, true},
};

void expectHeading(const TKwRControl* Element, const StyleCase& c) {
    EXPECT_EQ(Element->Font()->Style(), c.headingFont);
    EXPECT_EQ(Element->Font()->Color(), c.headingColor);
    EXPECT_EQ(Element->Font()->Size(), 14);
    EXPECT_EQ(Element->Height(), 35);
    EXPECT_EQ(Element->Frame()->FrameType(), c.headingFrame);
    if (c.headingFrame) {
        EXPECT_EQ(Element->Frame()->Width(), c.frameWidth);
        EXPECT_EQ(Element->Frame()->Color(), c.frameColor);
    }
    EXPECT_EQ(Element->Transparent(), c.headingBack < 0);
    if (c.headingBack >= 0) {
        EXPECT_EQ(Element->BackColor(), TColor(c.headingBack));
    }
}

TEST(ReportWizard, ColumnarAndTabularReportsInEachStyle) {
    for (const StyleCase& c : styleCases) {
        for (const auto type : {TfrmKwRWizard::rtColumnar, TfrmKwRWizard::rtTabular}) {
            const bool columnar = type == TfrmKwRWizard::rtColumnar;
            SCOPED_TRACE(std::string(c.name) + (columnar ? " columnar" : " tabular"));
            Scene s;
            s.runWizard([&](TfrmKwRWizard& wizard) {
                wizard.SetReportType(type);
                wizard.SetReportStyle(c.style);
                finish(wizard);
            });
            TKwReport& report = *s.report;
            const int W = s.printableWidth();
            const TColor reportColor = report.Font()->Color();
            EXPECT_EQ(bandTypes(report), std::vector<TBandType>({btReportTitle, btPageHeader,
                                                                 btDetail, btPageFooter}));
            for (const TKwRBand* b : report.BandList())
                EXPECT_TRUE(b->Stretch()) << b->BandType();

            // The title across the page.
            const TKwRBand* title = band(report, btReportTitle);
            ASSERT_EQ(title->ControlCount(), 1);
            const auto* label = qobject_cast<TKwRLabel*>(title->Control(0));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->DisplayName(), QStringLiteral("<Report title>"));
            EXPECT_EQ(label->BoundsRect(), QRect(2, 1, W - 4, 35));
            EXPECT_EQ(label->Alignment(), c.titleAlignment);
            EXPECT_TRUE(label->Stretch());
            expectHeading(label, c);
            EXPECT_EQ(title->Height(), 37);

            // Captions and values of the three checked fields.
            const TKwRBand* detail = band(report, btDetail);
            const TKwRBand* captionBand = columnar ? band(report, btPageHeader) : detail;
            const std::vector<TKwRLabel*> captions = plainLabels(captionBand);
            const std::vector<TKwRExpression*> values = elementsOf<TKwRExpression>(detail);
            ASSERT_EQ(captions.size(), 3u);
            ASSERT_EQ(values.size(), 3u);
            const int w10 = widthOfLetters(report, 10), w5 = widthOfLetters(report, 5);
            ASSERT_GT(w10, w5);
            const int widths[] = {w10, w5, w10};
            const char* const names[] = {"OrderNo", "Company", "Amount paid"};
            const char* const expressions[] = {"Orders.OrderNo", "Orders.Company", "Orders.Amount"};
            const char* const formats[] = {"@N ", "@C ", "@N @CT "};
            const TAlignment alignments[] = {taRightJustify, taLeftJustify, taRightJustify};
            int left = 5;
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(names[i]);
                const TKwRLabel* caption = captions[std::size_t(i)];
                const TKwRExpression* value = values[std::size_t(i)];
                EXPECT_EQ(caption->DisplayName(), QString::fromUtf8(names[i]));
                EXPECT_EQ(caption->Font()->Style(), c.captionFont);
                EXPECT_EQ(caption->Font()->Color(),
                          c.captionColor < 0 ? reportColor : TColor(c.captionColor));
                EXPECT_EQ(caption->Frame()->FrameType().testFlag(ftBottom),
                          c.style == TfrmKwRWizard::rsPresentative);
                EXPECT_EQ(value->Expression(), QString::fromUtf8(expressions[i]));
                EXPECT_EQ(value->Format(), QString::fromUtf8(formats[i]));
                EXPECT_EQ(value->Alignment(), alignments[i]);
                EXPECT_EQ(value->Font()->Style(), TFontStyles());
                EXPECT_EQ(value->Font()->Color(),
                          c.dataColor < 0 ? reportColor : TColor(c.dataColor));
                EXPECT_EQ(value->Width(), widths[i]);
                if (columnar) {
                    EXPECT_EQ(caption->BoundsRect(), QRect(left, 0, widths[i], 20));
                    EXPECT_EQ(caption->Alignment(), alignments[i]);
                    EXPECT_EQ(value->BoundsRect(), QRect(left, 0, widths[i], 20));
                    left += widths[i] + 5;
                } else {
                    EXPECT_EQ(caption->Left(), 2);
                    EXPECT_EQ(caption->Top(), 25 * i);
                    EXPECT_EQ(caption->Alignment(), taRightJustify);
                    EXPECT_EQ(value->Left(), 60);
                    EXPECT_EQ(value->Top(), 25 * i);
                }
            }
            EXPECT_EQ(band(report, btPageHeader)->Height(), columnar ? 22 : 5);
            // Rules: one under the rows, and for a tabular presentative one above them too.
            const std::vector<TKwRLine*> lines = elementsOf<TKwRLine>(detail);
            const int rowsHeight = columnar ? 20 : 75;
            if (c.rules) {
                const bool above = !columnar && c.style == TfrmKwRWizard::rsPresentative;
                ASSERT_EQ(lines.size(), above ? 2u : 1u);
                if (above) {
                    EXPECT_EQ(lines.front()->BoundsRect(), QRect(2, 1, W - 4, 2));
                }
                EXPECT_EQ(lines.back()->BoundsRect(), QRect(2, rowsHeight + 1, W - 4, 2));
                EXPECT_EQ(detail->Height(), rowsHeight + 5);
            } else {
                EXPECT_TRUE(lines.empty());
                EXPECT_EQ(detail->Height(), rowsHeight);
            }

            // The page footer: date, page number and page count by style.
            const TKwRBand* footer = band(report, btPageFooter);
            EXPECT_EQ(footer->Height(), 22);
            int date = -1, pageNo = -1, pageCount = -1;
            TAlignment pageNoAlignment = taLeftJustify;
            for (const TKwRSysData* data : elementsOf<TKwRSysData>(footer)) {
                EXPECT_EQ(data->Top(), 1);
                EXPECT_EQ(data->Width(), 100);
                EXPECT_EQ(data->Font()->Style(), TFontStyles());
                if (data->SysData() == sdDate) {
                    date = data->Left();
                    EXPECT_EQ(data->Format(), QStringLiteral("@D @DS "));
                } else if (data->SysData() == sdPageNo) {
                    pageNo = data->Left();
                    pageNoAlignment = data->Alignment();
                } else if (data->SysData() == sdPageCount) {
                    pageCount = data->Left();
                }
            }
            EXPECT_EQ(date, c.dateShown ? 2 : -1);
            const int pageNoLeft[] = {W - 102, (W - 100) / 2, W / 2 - 102, W - 204};
            EXPECT_EQ(pageNo, pageNoLeft[c.style]);
            EXPECT_EQ(pageNoAlignment,
                      c.style == TfrmKwRWizard::rsExecutive ? taCenter : taRightJustify);
            const int pageCountLeft = c.style == TfrmKwRWizard::rsPresentative  ? W / 2 + 2
                                      : c.style == TfrmKwRWizard::rsCorporative ? W - 102
                                                                                : -1;
            EXPECT_EQ(pageCount, pageCountLeft);
        }
    }
}

TEST(ReportWizard, BlankReportIsOneStepAndLeavesThreeEmptyBands) {
    Scene s;
    s.report->AddBand(btReportSummary, true);
    s.report->Bands(0)->AddControl<TKwRLabel>();
    s.runWizard([](TfrmKwRWizard& wizard) {
        EXPECT_EQ(wizard.ReportType(), TfrmKwRWizard::rtBlank);
        EXPECT_EQ(wizard.StepCount(), 1);
        EXPECT_EQ(wizard.btnCancel->text(), QStringLiteral("&Create"));
        wizard.btnCancel->click();
    });
    EXPECT_EQ(bandTypes(*s.report), std::vector<TBandType>({btPageHeader, btDetail, btPageFooter}));
    for (const TKwRBand* b : s.report->BandList())
        EXPECT_EQ(b->ControlCount(), 0);
}

TEST(ReportWizard, GroupsOneToThreeLevels) {
    const QString fields[] = {QStringLiteral("Orders.OrderNo"), QStringLiteral("Orders.Company"),
                              QStringLiteral("Orders.Amount paid")};
    for (int levels = 1; levels <= 3; ++levels) {
        SCOPED_TRACE(levels);
        Scene s;
        s.runWizard([&](TfrmKwRWizard& wizard) {
            wizard.SetReportType(TfrmKwRWizard::rtColumnar);
            wizard.SetReportStyle(TfrmKwRWizard::rsCorporative);
            wizard.btnNext->click();
            wizard.btnNext->click();
            for (int level = 1; level <= levels; ++level)
                chooseGroup(wizard, level, fields[level - 1]);
            finish(wizard);
        });
        const TKwReport& report = *s.report;
        std::vector<TBandType> expected = {btReportTitle, btPageHeader};
        expected.insert(expected.end(), std::size_t(levels), btGroupHeader);
        expected.push_back(btDetail);
        expected.insert(expected.end(), std::size_t(levels), btGroupFooter);
        expected.push_back(btPageFooter);
        ASSERT_EQ(bandTypes(report), expected);
        const StyleCase& corporative = styleCases[3];
        for (int level = 1; level <= levels; ++level) {
            SCOPED_TRACE(level);
            // Outer groups enclose inner ones.
            const TKwRBand* header = report.Bands(1 + level);
            const TKwRBand* footer = report.Bands(2 + 2 * levels - level + 1);
            EXPECT_EQ(header->Expression(), fields[level - 1]);
            EXPECT_EQ(footer->Expression(), fields[level - 1]);
            for (const TKwRBand* b : {header, footer}) {
                EXPECT_EQ(b->LessThan(), 0);
                EXPECT_FALSE(b->ReprintHeader());
                EXPECT_FALSE(b->NewPage());
                EXPECT_TRUE(b->Stretch());
            }
            EXPECT_EQ(footer->Height(), 1);
            EXPECT_EQ(footer->ControlCount(), 0);
            EXPECT_EQ(header->Height(), 37);
            ASSERT_EQ(header->ControlCount(), 2);
            const TKwRControl* label = header->Control(0);
            EXPECT_EQ(label->metaObject(), &TKwRLabel::staticMetaObject);
            EXPECT_EQ(label->DisplayName(), QStringLiteral("Expression:"));
            EXPECT_EQ(label->BoundsRect(), QRect(2, 1, 150, 35));
            EXPECT_EQ(label->Alignment(), taRightJustify);
            expectHeading(label, corporative);
            const auto* value = qobject_cast<TKwRExpression*>(header->Control(1));
            ASSERT_TRUE(value);
            EXPECT_EQ(value->Expression(), fields[level - 1]);
            EXPECT_EQ(value->BoundsRect(), QRect(165, 1, s.printableWidth() - 167, 35));
            expectHeading(value, corporative);
        }
    }
}

TEST(ReportWizard, CalculationsGoToTheBandTheirResetNames) {
    Scene s;
    s.runWizard([&](TfrmKwRWizard& wizard) {
        wizard.SetReportType(TfrmKwRWizard::rtTabular);
        wizard.btnNext->click();
        wizard.btnNext->click();
        chooseGroup(wizard, 1, QStringLiteral("Orders.Company"));
        chooseGroup(wizard, 2, QStringLiteral("Orders.OrderNo"));
        wizard.btnNext->click();
        setCalculation(wizard, 1, "Orders.Amount", "Sum", "End Of Report");
        setCalculation(wizard, 2, "Orders.OrderNo", "Count", "End Of Page");
        setCalculation(wizard, 3, "Orders.Amount", "Highest", "Orders.Company");
        setCalculation(wizard, 4, "Orders.Amount", "Lowest", "Orders.OrderNo");
        // Skipped: a blank row, a row without a calculation method, one with an unknown one.
        setCalculation(wizard, 5, "  ", " ", "");
        setCalculation(wizard, 6, "Orders.Amount", "", "End Of Report");
        setCalculation(wizard, 7, "Orders.Amount", "Median", "End Of Report");
        // A reset that names no group goes to the last band.
        setCalculation(wizard, 9, "Orders.OrderNo", "Average", "Orders.Nothing");
        wizard.btnCancel->click();
    });
    const TKwReport& report = *s.report;
    ASSERT_EQ(
        bandTypes(report),
        std::vector<TBandType>({btReportTitle, btPageHeader, btGroupHeader, btGroupHeader, btDetail,
                                btGroupFooter, btGroupFooter, btPageFooter, btReportSummary}));
    struct Expected {
        int band;
        const char* expression;
        TCalcType calcType;
        TKwRCalculation::TResetType resetType;
        const char* resetGroup;
    };
    const Expected expected[] = {
        {8, "Orders.Amount", ctSum, TKwRCalculation::rtEndReport, "End Of Report"},
        {7, "Orders.OrderNo", ctCount, TKwRCalculation::rtEndPage, "End Of Page"},
        {6, "Orders.Amount", ctHighest, TKwRCalculation::rtEndGroup, "Orders.Company"},
        {5, "Orders.Amount", ctLowest, TKwRCalculation::rtEndGroup, "Orders.OrderNo"},
        {8, "Orders.OrderNo", ctAverage, TKwRCalculation::rtEndGroup, "Orders.Nothing"},
    };
    std::vector<TKwRExpression*> found;
    for (const TKwRBand* b : report.BandList())
        for (TKwRExpression* e : elementsOf<TKwRExpression>(b))
            if (e->Calculation()->CalcType() != ctNothing)
                found.push_back(e);
    ASSERT_EQ(found.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.resetGroup);
        const TKwRBand* target = report.Bands(e.band);
        auto it = std::find_if(found.begin(), found.end(), [&](TKwRExpression* x) {
            return x->Band() == target && x->Calculation()->CalcType() == e.calcType;
        });
        ASSERT_NE(it, found.end());
        const TKwRExpression* value = *it;
        EXPECT_EQ(value->Expression(), QString::fromUtf8(e.expression));
        EXPECT_EQ(value->Calculation()->ResetType(), e.resetType);
        EXPECT_EQ(value->Calculation()->ResetGroup(), QString::fromUtf8(e.resetGroup));
        EXPECT_EQ(value->BoundsRect(), QRect(10, 1, s.printableWidth() - 20, 35));
        EXPECT_EQ(value->Font()->Size(), 14);
        EXPECT_EQ(target->Height(), 37);
    }
}

// ---------------------------------------------------------------------------------------
// Cancelling and undo

TEST(ReportWizard, CancelOnStepTwoAsksAndNoKeepsTheWizardOpen) {
    Scene s;
    s.report->Bands(0)->AddControl<TKwRLabel>()->SetDisplayName(QStringLiteral("Kept"));
    const QByteArray before = ReportDefinition(s.report);
    const int steps = s.window->Changes()->UndoStack()->count();
    QStringList questions;
    int answers = 0;
    bool stillOpen = false;
    s.runWizard(
        [&](TfrmKwRWizard& wizard) {
            wizard.SetReportType(TfrmKwRWizard::rtColumnar);
            wizard.btnNext->click();
            ASSERT_EQ(wizard.Step(), 2);
            wizard.btnCancel->click(); // answered No
            stillOpen = wizard.isVisible() && wizard.Step() == 2;
            wizard.btnCancel->click(); // answered Yes
            EXPECT_FALSE(wizard.isVisible());
            EXPECT_TRUE(wizard.Aborted());
        },
        [&](QMessageBox& box) {
            questions << box.text();
            return ++answers > 1;
        });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(questions, QStringList(2, QStringLiteral("KwRWizard is not complete. If you quit "
                                                       "the KwRWizard now, the new report will "
                                                       "not be created. Abort wizard?")));
    EXPECT_EQ(ReportDefinition(s.report), before);
    EXPECT_EQ(s.window->Changes()->UndoStack()->count(), steps);
}

// A report with unsaved changes asks first; keeping on editing it leaves the wizard unshown.
TEST(ReportWizard, UnsavedChangesAreAskedAboutFirst) {
    Scene s;
    s.window->Surface()->Change(QStringLiteral("edit"),
                                [&] { s.report->Bands(0)->AddControl<TKwRLabel>(); });
    const QByteArray before = ReportDefinition(s.report);
    bool shown = false;
    QStringList questions;
    s.runWizard([&](TfrmKwRWizard&) { shown = true; },
                [&](QMessageBox& box) {
                    questions << box.text();
                    return false;
                });
    EXPECT_FALSE(shown);
    EXPECT_EQ(questions,
              QStringList(QStringLiteral("The report has been changed. Save the changes?")));
    EXPECT_EQ(ReportDefinition(s.report), before);
}

TEST(ReportWizard, TheRunIsOneUndoStepRestoringTheDefinition) {
    Scene s;
    s.report->Bands(0)->AddControl<TKwRLabel>()->SetDisplayName(QStringLiteral("Before"));
    const QByteArray before = ReportDefinition(s.report);
    QUndoStack* stack = s.window->Changes()->UndoStack();
    const int steps = stack->count();
    s.runWizard([](TfrmKwRWizard& wizard) {
        wizard.SetReportType(TfrmKwRWizard::rtTabular);
        wizard.SetReportStyle(TfrmKwRWizard::rsExecutive);
        wizard.btnNext->click();
        wizard.btnNext->click();
        chooseGroup(wizard, 1, QStringLiteral("Orders.Company"));
        wizard.btnNext->click();
        setCalculation(wizard, 1, "Orders.Amount", "Sum", "Orders.Company");
        wizard.btnCancel->click();
    });
    const QByteArray after = ReportDefinition(s.report);
    ASSERT_NE(after, before);
    EXPECT_EQ(stack->count(), steps + 1);
    EXPECT_EQ(s.report->ReportState(), rstDesigning);
    // The design surface shows the new bands.
    s.window->btnUndo->click();
    EXPECT_EQ(ReportDefinition(s.report), before);
    s.window->btnRedo->click();
    EXPECT_EQ(ReportDefinition(s.report), after);
}

} // namespace
} // namespace kw
