// The element property dialogs: what each dialog shows of its element, what OK writes back
// (one undo step that restores the definition), and that Cancel changes nothing.

#include "PropertyDialogFixture.h"

#include "designer/BandForm.h"
#include "designer/CalculationForm.h"
#include "designer/ExpBuilder.h"
#include "designer/ExpressionForm.h"
#include "designer/FormatForm.h"
#include "designer/ImageForm.h"
#include "designer/LabelForm.h"
#include "designer/PrintWhenForm.h"
#include "designer/ShapeForm.h"
#include "lang/TextIds.h"
#include "platform/graphics/Color.h"
#include "widgets/ColorBtn.h"
#include "widgets/KwNumEd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace kw;
using kw::test::DesignedReport;
using kw::test::DialogDriver;
using kw::test::editAs;

namespace {

QStringList entries(const QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

QStringList highLightTexts(const TKwRHighLights* highLights) {
    QStringList texts;
    for (int i = 0; i < highLights->Count(); ++i)
        texts << QStringLiteral("%1/%2")
                     .arg(highLights->Items(i)->Expression())
                     .arg(highLights->Items(i)->Color());
    return texts;
}

struct ElementClass {
    const char* name;
    std::function<TKwRControl*(DesignedReport&)> make;
    const char* dialog;
    QString title;
};

const std::vector<ElementClass>& elementClasses() {
    static const std::vector<ElementClass> classes = {
        {"label", [](DesignedReport& d) { return d.add<TKwRLabel>(); }, "kw::TfrmLabel",
         QStringLiteral("Text properties")},
        {"expression", [](DesignedReport& d) { return d.add<TKwRExpression>(); },
         "kw::TfrmExpression", QStringLiteral("Expression properties")},
        {"system data", [](DesignedReport& d) { return d.add<TKwRSysData>(); },
         "kw::TfrmExpression", QStringLiteral("System data properties")},
        {"line", [](DesignedReport& d) { return d.add<TKwRLine>(); }, "kw::TfrmShape",
         QStringLiteral("Shape properties")},
        {"rectangle", [](DesignedReport& d) { return d.add<TKwRRectangle>(); }, "kw::TfrmShape",
         QStringLiteral("Shape properties")},
        {"ellipse", [](DesignedReport& d) { return d.add<TKwREllipse>(); }, "kw::TfrmShape",
         QStringLiteral("Shape properties")},
        {"image", [](DesignedReport& d) { return d.add<TKwRImage>(); }, "kw::TfrmImage",
         QStringLiteral("Image properties")},
        {"rich text", [](DesignedReport& d) { return d.add<TKwRichText>(); }, "kw::TfrmImage",
         QStringLiteral("RichText properties")},
        {"band", [](DesignedReport& d) { return d.detail(); }, "kw::TfrmKwRBand",
         QStringLiteral("Band properties")},
    };
    return classes;
}

} // namespace

TEST(PropertyDialogs, EachClassOpensItsOwnDialogWithItsPicture) {
    for (const ElementClass& c : elementClasses()) {
        SCOPED_TRACE(c.name);
        DesignedReport d;
        TKwRControl* element = c.make(d);
        std::unique_ptr<TfrmControl> dialog = CreatePropertyDialog(element);
        dialog->Fill(element);
        EXPECT_STREQ(dialog->metaObject()->className(), c.dialog);
        EXPECT_EQ(dialog->windowTitle(), c.title);
        EXPECT_FALSE(dialog->imgControl->pixmap().isNull());
        EXPECT_EQ(dialog->edDisplayName->text(), element->DisplayName());
    }
    // A class without a dialog of its own gets the base dialog, without a picture.
    TKwRControl plain;
    std::unique_ptr<TfrmControl> dialog = CreatePropertyDialog(&plain);
    dialog->Fill(&plain);
    EXPECT_STREQ(dialog->metaObject()->className(), "kw::TfrmControl");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Control properties"));
    EXPECT_TRUE(dialog->imgControl->pixmap().isNull());
}

// The general, highlight and description pages of every dialog: OK writes them as one undo
// step that undo takes back to the same definition bytes; Cancel writes nothing.
TEST(PropertyDialogs, OkWritesTheCommonPagesAsOneUndoStepAndCancelNothing) {
    for (const ElementClass& c : elementClasses()) {
        SCOPED_TRACE(c.name);
        DesignedReport d;
        TKwRControl* element = c.make(d);
        element->HighLights()->Add()->SetExpression(QStringLiteral("Orders.Amount > 100"));
        const QByteArray before = d.definition();
        const auto fillPages = [](TfrmControl& f) {
            f.edDisplayName->setText(QStringLiteral("Total due"));
            f.edHint->setText(QStringLiteral("Sum of the order"));
            f.rbPosition[opBottomBand]->setChecked(true);
            f.cbTransparent->setChecked(false);
            f.memoComment->setPlainText(QStringLiteral("first line\nsecond line"));
            f.AddHighLight();
            f.ChooseHighLight(1);
            f.edHLExpression->setText(QStringLiteral("Orders.Amount < 0"));
            f.StoreHighLight();
            f.btnHLColor->SetColor(clRed);
        };

        EXPECT_FALSE(editAs<TfrmControl>(d, element, fillPages, false));
        EXPECT_EQ(d.definition(), before);
        EXPECT_EQ(d.changes->UndoStack()->count(), 0);
        EXPECT_EQ(highLightTexts(element->HighLights()),
                  QStringList{QStringLiteral("Orders.Amount > 100/%1").arg(clWhite)});

        EXPECT_TRUE(editAs<TfrmControl>(d, element, fillPages, true));
        EXPECT_EQ(element->DisplayName(), QStringLiteral("Total due"));
        EXPECT_EQ(element->Hint(), QStringLiteral("Sum of the order"));
        EXPECT_EQ(element->ObjectPosition(), opBottomBand);
        EXPECT_FALSE(element->Transparent());
        EXPECT_EQ(element->Comments()->toStringList(),
                  (QStringList{QStringLiteral("first line"), QStringLiteral("second line")}));
        EXPECT_EQ(highLightTexts(element->HighLights()),
                  (QStringList{QStringLiteral("Orders.Amount > 100/%1").arg(clWhite),
                               QStringLiteral("Orders.Amount < 0/%1").arg(clRed)}));
        ASSERT_EQ(d.changes->UndoStack()->count(), 1);
        EXPECT_EQ(d.changes->UndoStack()->text(0), QStringLiteral("Edit properties"));
        d.changes->Undo();
        EXPECT_EQ(d.definition(), before);
    }
}

TEST(PropertyDialogs, AnEmptiedHintKeepsTheOldHint) {
    struct Case {
        QString hint;
        QString expected;
    };
    for (const Case& c : {Case{QString(), QStringLiteral("Old hint")},
                          Case{QStringLiteral("New hint"), QStringLiteral("New hint")}}) {
        SCOPED_TRACE(c.hint.toStdString());
        DesignedReport d;
        auto* label = d.add<TKwRLabel>();
        label->SetHint(QStringLiteral("Old hint"));
        editAs<TfrmLabel>(
            d, label, [&](TfrmLabel& f) { f.edHint->setText(c.hint); }, true);
        EXPECT_EQ(label->Hint(), c.expected);
    }
}

TEST(PropertyDialogs, HighLightPageEditsACopy) {
    DesignedReport d;
    auto* label = d.add<TKwRLabel>();
    TfrmLabel form;
    form.Fill(label);
    // Nothing to edit without highlights.
    EXPECT_FALSE(form.edHLExpression->isEnabled());
    EXPECT_FALSE(form.btnHLColor->isEnabled());
    EXPECT_FALSE(form.btnHLFont->isEnabled());
    form.AddHighLight();
    EXPECT_TRUE(form.edHLExpression->isEnabled());
    EXPECT_EQ(form.lbHighLight->currentRow(), 0);
    form.edHLExpression->setText(QStringLiteral("Orders.Amount > 1"));
    form.StoreHighLight();
    form.AddHighLight();
    form.ChooseHighLight(1);
    EXPECT_EQ(form.edHLExpression->text(), QString());
    form.btnHLColor->SetColor(clYellow);
    form.ChooseHighLight(0);
    EXPECT_EQ(form.edHLExpression->text(), QStringLiteral("Orders.Amount > 1"));
    EXPECT_EQ(form.lbHighLight->item(0)->text(), QStringLiteral("Orders.Amount > 1"));
    // Each entry is drawn over its highlight's fill, in its font colour.
    EXPECT_EQ(form.lbHighLight->item(0)->background().color(), toQColor(clWhite));
    EXPECT_EQ(form.lbHighLight->item(1)->background().color(), toQColor(clYellow));
    EXPECT_EQ(form.lbHighLight->item(1)->foreground().color(),
              toQColor(form.HighLights()->Items(1)->Font()->Color()));
    EXPECT_EQ(highLightTexts(form.HighLights()),
              (QStringList{QStringLiteral("Orders.Amount > 1/%1").arg(clWhite),
                           QStringLiteral("/%1").arg(clYellow)}));
    // The font dialog's choice becomes the chosen highlight's font (which fonts there are
    // depends on the machine, so the test takes what the dialog chose).
    QFont chosen;
    {
        DialogDriver driver([&](QDialog& dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(&dialog);
            ASSERT_NE(fonts, nullptr);
            QFont font = fonts->currentFont();
            font.setPointSize(14);
            fonts->setCurrentFont(font);
            fonts->accept();
            chosen = fonts->selectedFont();
        });
        form.btnHLFont->click();
    }
    EXPECT_EQ(form.HighLights()->Items(0)->Font()->Name(), chosen.family());
    EXPECT_EQ(form.HighLights()->Items(0)->Font()->Size(), chosen.pointSize());
    EXPECT_EQ(form.HighLights()->Items(1)->Font()->Name(), QStringLiteral("Arial"));
    form.DeleteHighLight();
    EXPECT_EQ(form.lbHighLight->count(), 1);
    EXPECT_EQ(form.lbHighLight->currentRow(), 0);
    EXPECT_EQ(highLightTexts(form.HighLights()), QStringList{QStringLiteral("/%1").arg(clYellow)});
    form.DeleteHighLight();
    EXPECT_FALSE(form.edHLExpression->isEnabled());
    EXPECT_EQ(label->HighLights()->Count(), 0);
}

TEST(PropertyDialogs, LabelAngleStretchAndWordWrap) {
    struct Case {
        QString angle;
        int expected;
    };
    for (const Case& c : {Case{QStringLiteral("90"), 90}, Case{QStringLiteral("359"), 359},
                          Case{QStringLiteral("400"), 0}, Case{QStringLiteral("abc"), 0}}) {
        SCOPED_TRACE(c.angle.toStdString());
        DesignedReport d;
        auto* label = d.add<TKwRLabel>();
        label->SetAngle(45);
        editAs<TfrmLabel>(
            d, label,
            [&](TfrmLabel& f) {
                EXPECT_EQ(f.edAngle->text(), QStringLiteral("45"));
                f.edAngle->setText(c.angle);
                f.cbStretch->setChecked(true);
                f.cbWordWrap->setChecked(true);
            },
            true);
        EXPECT_EQ(label->Angle(), c.expected);
        EXPECT_TRUE(label->Stretch());
        EXPECT_TRUE(label->WordWrap());
    }
}

TEST(PropertyDialogs, LabelFullTextEditsTheTextAsLines) {
    DesignedReport d;
    auto* label = d.add<TKwRLabel>();
    label->SetDisplayName(QStringLiteral("Name\r\nStreet"));
    QString shownText, shownTitle;
    bool tabsShown = true;
    editAs<TfrmLabel>(
        d, label, [](TfrmLabel& f) { f.btnFullText->click(); }, true,
        [&](QDialog& dialog) {
            auto* editor = qobject_cast<TfrmControl*>(&dialog);
            ASSERT_NE(editor, nullptr);
            shownText = editor->memoComment->toPlainText();
            shownTitle = editor->windowTitle();
            tabsShown = editor->pcElement->tabBar()->isVisibleTo(editor);
            editor->memoComment->setPlainText(QStringLiteral("Name\nStreet\nTown"));
            editor->btnOk->click();
        });
    EXPECT_EQ(shownText, QStringLiteral("Name\nStreet"));
    EXPECT_EQ(shownTitle, QStringLiteral("Display Name:"));
    EXPECT_FALSE(tabsShown);
    EXPECT_EQ(label->DisplayName(), QStringLiteral("Name\r\nStreet\r\nTown"));
}

TEST(PropertyDialogs, ExpressionListShowsTheExpressionFirstUnlessItIsAField) {
    const QStringList fields = {QStringLiteral("Orders.Customer"), QStringLiteral("Orders.Amount"),
                                QStringLiteral("Orders.Shipped"), QStringLiteral("Lines.Item")};
    struct Case {
        QString expression;
        QString first;
        int chosen;
    };
    for (const Case& c :
         {Case{QStringLiteral("Orders.Amount"), QString(), 2},
          Case{QStringLiteral("Orders.Amount * 2"), QStringLiteral("Orders.Amount * 2"), 0},
          Case{QString(), QString(), 0}}) {
        SCOPED_TRACE(c.expression.toStdString());
        DesignedReport d;
        auto* expression = d.add<TKwRExpression>();
        expression->SetExpression(c.expression);
        TfrmExpression form;
        form.Fill(expression);
        EXPECT_EQ(entries(form.cbExpression), QStringList{c.first} + fields);
        EXPECT_EQ(form.cbExpression->currentIndex(), c.chosen);
    }
}

TEST(PropertyDialogs, ChoosingAFieldRenamesTheExpressionAndMaybeItsHint) {
    struct Case {
        QString name, hint;
        QString expectedHint;
    };
    for (const Case& c : {
             Case{QStringLiteral("Orders.Customer"), QStringLiteral("Orders.Customer"),
                  QStringLiteral("Orders.Amount")},
             Case{QStringLiteral("Orders.Customer"), QStringLiteral("Amount due"),
                  QStringLiteral("Amount due")},
             Case{QStringLiteral("Who"), QStringLiteral("Expression2"),
                  QStringLiteral("Orders.Amount")},
             Case{QStringLiteral("Customer name"), QStringLiteral("Customer name"),
                  QStringLiteral("Orders.Amount")},
         }) {
        SCOPED_TRACE((c.name + QLatin1Char('/') + c.hint).toStdString());
        DesignedReport d;
        auto* expression = d.add<TKwRExpression>();
        expression->SetExpression(QStringLiteral("Orders.Customer"));
        expression->SetDisplayName(c.name);
        expression->SetHint(c.hint);
        editAs<TfrmExpression>(
            d, expression,
            [](TfrmExpression& f) {
                f.cbExpression->setCurrentIndex(f.cbExpression->findText("Orders.Amount"));
            },
            true);
        EXPECT_EQ(expression->Expression(), QStringLiteral("Orders.Amount"));
        EXPECT_EQ(expression->DisplayName(), QStringLiteral("Orders.Amount"));
        EXPECT_EQ(expression->Hint(), c.expectedHint);
    }
}

TEST(PropertyDialogs, ABuiltExpressionIsChosenAndMaybeNamesTheElement) {
    struct Case {
        QString name;
        QString built;
        QString expectedName;
        QString expectedFirst;
        int expectedChosen;
    };
    for (const Case& c : {
             // A name of the user's own stays; a numbered one takes the new expression.
             Case{QStringLiteral("Customer name"), QStringLiteral("Upper(Orders.Customer)"),
                  QStringLiteral("Customer name"), QStringLiteral("Upper(Orders.Customer)"), 0},
             Case{QStringLiteral("Expression3"), QStringLiteral("Upper(Orders.Customer)"),
                  QStringLiteral("Upper(Orders.Customer)"),
                  QStringLiteral("Upper(Orders.Customer)"), 0},
             Case{QStringLiteral("Orders.Customer"), QStringLiteral("Orders.Amount"),
                  QStringLiteral("Orders.Amount"), QString(), 2},
         }) {
        SCOPED_TRACE(c.built.toStdString());
        DesignedReport d;
        auto* expression = d.add<TKwRExpression>();
        expression->SetExpression(QStringLiteral("Orders.Customer"));
        expression->SetDisplayName(c.name);
        editAs<TfrmExpression>(
            d, expression,
            [&](TfrmExpression& f) {
                f.ExpressionBuilt(c.built);
                EXPECT_EQ(f.cbExpression->itemText(0), c.expectedFirst);
                EXPECT_EQ(f.cbExpression->currentIndex(), c.expectedChosen);
            },
            true);
        EXPECT_EQ(expression->Expression(), c.built);
        EXPECT_EQ(expression->DisplayName(), c.expectedName);
    }
}

TEST(PropertyDialogs, SystemDataFormatFollowsTheTypeUnlessTheUserChangedIt) {
    struct Case {
        TKwRSysDataType from, to;
        QString format, expected;
    };
    for (const Case& c : {
             Case{sdDate, sdPageNo, QStringLiteral("@D @DS "), QStringLiteral("@N ")},
             Case{sdDate, sdPageNo, QStringLiteral("@D"), QStringLiteral("@D")},
             Case{sdDate, sdPageNo, QString(), QStringLiteral("@N ")},
             Case{sdPageNo, sdAuthor, QStringLiteral("@N "), QStringLiteral("@C ")},
             Case{sdTime, sdTime, QStringLiteral("@T"), QStringLiteral("@T")},
         }) {
        SCOPED_TRACE(c.format.toStdString());
        DesignedReport d;
        auto* sysData = d.add<TKwRSysData>();
        sysData->SetSysData(c.from);
        sysData->SetFormat(c.format);
        const QByteArray before = d.definition();
        editAs<TfrmExpression>(
            d, sysData,
            [&](TfrmExpression& f) {
                EXPECT_EQ(f.cbExpression->count(), 13);
                EXPECT_EQ(f.cbExpression->currentIndex(), int(c.from));
                f.cbExpression->setCurrentIndex(int(c.to));
                EXPECT_EQ(f.edFormat->text(), c.expected);
            },
            true);
        EXPECT_EQ(sysData->SysData(), c.to);
        EXPECT_EQ(sysData->Format(), c.expected);
        if (c.from != c.to) {
            // The new type names the element, made unique in the report.
            EXPECT_EQ(sysData->DisplayName(),
                      LoadLangString(lnEnglish, text::SysDataDate + int(c.to)));
        }
        // A definition does not keep an empty format (reading it gives the type's default),
        // so only the others come back byte for byte.
        if (!c.format.isEmpty()) {
            d.changes->Undo();
            EXPECT_EQ(d.definition(), before);
        }
    }
}

TEST(PropertyDialogs, SystemDataTakesAUniqueNameForItsNewType) {
    DesignedReport d;
    d.add<TKwRSysData>()->SetSysData(sdPageNo);
    auto* sysData = d.add<TKwRSysData>();
    sysData->SetSysData(sdDate);
    editAs<TfrmExpression>(
        d, sysData,
        [](TfrmExpression& f) {
            f.cbExpression->setCurrentIndex(int(sdPageNo));
            EXPECT_EQ(f.edDisplayName->text(), QStringLiteral("PageNo"));
        },
        true);
    EXPECT_EQ(sysData->DisplayName(), QStringLiteral("PageNo1"));
    EXPECT_EQ(sysData->Hint(), QStringLiteral("PageNo1"));
}

TEST(PropertyDialogs, ExpressionCalculationResetEntries) {
    struct Case {
        const char* name;
        bool groups;
        int chosenEntry;
        TResetType expectedType;
        QString expectedGroup;
    };
    // The report's groups are "Orders.Customer" and "Orders.Shipped"; the expression starts
    // reset at the end of the page.
    for (const Case& c : {
             Case{"end of report", true, 0, rtEndReport, QString()},
             Case{"separator", true, 2, rtEndGroup, QStringLiteral("Orders.Customer")},
             Case{"heading", true, 3, rtEndGroup, QStringLiteral("Orders.Customer")},
             Case{"second group", true, 5, rtEndGroup, QStringLiteral("Orders.Shipped")},
             Case{"end of page", false, 1, rtEndPage, QString()},
         }) {
        SCOPED_TRACE(c.name);
        DesignedReport d(c.groups);
        if (c.groups) {
            int header = 0, footer = 0;
            d.report->AddGroup(header, footer, QStringLiteral("Orders.Shipped"), 0, false, false);
        }
        auto* expression = d.add<TKwRExpression>();
        expression->Calculation()->SetResetType(rtEndPage);
        QStringList shownEntries;
        editAs<TfrmExpression>(
            d, expression, [](TfrmExpression& f) { f.btnCalculation->click(); }, true,
            [&](QDialog& dialog) {
                auto* calc = qobject_cast<TfrmCalculation*>(&dialog);
                ASSERT_NE(calc, nullptr);
                shownEntries = entries(calc->cbResetType);
                EXPECT_EQ(calc->cbResetType->currentIndex(), 1);
                calc->cbResetType->setCurrentIndex(c.chosenEntry);
                calc->rbCalcMethod[ctSum]->setChecked(true);
                calc->btnOk->click();
            });
        QStringList expectedEntries = {QStringLiteral("End Of Report"),
                                       QStringLiteral("End Of Page")};
        if (c.groups)
            expectedEntries << QString(34, QChar(0x2014)) << QStringLiteral("End Of Group:")
                            << QStringLiteral("Orders.Customer")
                            << QStringLiteral("Orders.Shipped");
        EXPECT_EQ(shownEntries, expectedEntries);
        EXPECT_EQ(expression->Calculation()->CalcType(), ctSum);
        EXPECT_EQ(expression->Calculation()->ResetType(), c.expectedType);
        if (c.expectedType == rtEndGroup) {
            EXPECT_EQ(expression->Calculation()->ResetGroup(), c.expectedGroup);
        }
    }
}

TEST(PropertyDialogs, AResetGroupNoLongerInTheReportIsKept) {
    DesignedReport d;
    auto* expression = d.add<TKwRExpression>();
    expression->Calculation()->SetResetType(rtEndGroup);
    expression->Calculation()->SetResetGroup(QStringLiteral("Orders.Gone"));
    editAs<TfrmExpression>(
        d, expression, [](TfrmExpression& f) { f.btnCalculation->click(); }, true,
        [](QDialog& dialog) {
            auto* calc = qobject_cast<TfrmCalculation*>(&dialog);
            ASSERT_NE(calc, nullptr);
            EXPECT_EQ(calc->cbResetType->currentIndex(), -1);
            calc->rbCalcMethod[ctCount]->setChecked(true);
            calc->btnOk->click();
        });
    EXPECT_EQ(expression->Calculation()->CalcType(), ctCount);
    EXPECT_EQ(expression->Calculation()->ResetType(), rtEndGroup);
    EXPECT_EQ(expression->Calculation()->ResetGroup(), QStringLiteral("Orders.Gone"));
}

TEST(PropertyDialogs, PrintWhenListsTheGroupsAndReachesTheElementOnlyOnOk) {
    struct Case {
        bool groups;
        bool ok;
    };
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << c.groups << c.ok);
        DesignedReport d(c.groups);
        auto* label = d.add<TKwRLabel>();
        label->PrintWhen.Group = QStringLiteral("Orders.Old");
        bool groupChangeEnabled = false;
        QStringList groups;
        editAs<TfrmLabel>(
            d, label, [](TfrmLabel& f) { f.btnPrintWhen->click(); }, c.ok,
            [&](QDialog& dialog) {
                auto* printWhen = qobject_cast<TfrmPrintWhen*>(&dialog);
                ASSERT_NE(printWhen, nullptr);
                groups = printWhen->Groups();
                groupChangeEnabled = printWhen->cbGroupChange->isEnabled();
                printWhen->rbNo->setChecked(true);
                printWhen->cbNewPage->setChecked(true);
                printWhen->cbGroupChange->setChecked(true);
                printWhen->cbOverflow->setChecked(true);
                printWhen->cbBlankLine->setChecked(true);
                printWhen->btnOk->click();
            });
        EXPECT_EQ(groups,
                  c.groups ? QStringList{QStringLiteral("Orders.Customer")} : QStringList{});
        EXPECT_EQ(groupChangeEnabled, c.groups);
        EXPECT_EQ(label->PrintWhen.Repeated, !c.ok);
        EXPECT_EQ(label->PrintWhen.NewPage, c.ok);
        EXPECT_EQ(label->PrintWhen.Overflow, c.ok);
        EXPECT_EQ(label->PrintWhen.BlankLine, c.ok);
        // No group was chosen: the name stays.
        EXPECT_EQ(label->PrintWhen.Group, QStringLiteral("Orders.Old"));
    }
}

TEST(PropertyDialogs, PrintWhenChoosesTheGroupByItsText) {
    TfrmPrintWhen dialog;
    dialog.SetGroups({QStringLiteral("Orders.Customer"), QStringLiteral("Orders.Shipped")});
    TKwPrintWhen value;
    value.GroupChange = true;
    value.Group = QStringLiteral("Orders.Shipped");
    DialogDriver driver([](QDialog& shown) {
        auto& d = static_cast<TfrmPrintWhen&>(shown);
        EXPECT_EQ(d.cbGroups->currentIndex(), 1);
        EXPECT_TRUE(d.cbGroups->isEnabled());
        d.cbGroups->setCurrentIndex(0);
        d.btnOk->click();
    });
    EXPECT_TRUE(dialog.Execute(value));
    EXPECT_EQ(value.Group, QStringLiteral("Orders.Customer"));
}

TEST(PropertyDialogs, GroupBandTurnedDetailResortsAndRebuildsTheSurface) {
    DesignedReport d;
    TKwRBand* header = d.band(btGroupHeader);
    auto bandTypes = [&] {
        std::vector<TBandType> types;
        for (TKwRBand* band : d.report->BandList())
            types.push_back(band->BandType());
        return types;
    };
    auto placeTypes = [&] {
        std::vector<TBandType> types;
        for (const TBandPlace& place : d.surface->Places())
            types.push_back(place.Band->BandType());
        return types;
    };
    ASSERT_EQ(bandTypes(), (std::vector<TBandType>{btPageHeader, btGroupHeader, btDetail,
                                                   btGroupFooter, btPageFooter}));
    const QByteArray before = d.definition();
    editAs<TfrmKwRBand>(
        d, header,
        [](TfrmKwRBand& f) {
            EXPECT_EQ(f.cbBandType->currentIndex(), int(btGroupHeader) - 1);
            EXPECT_FALSE(f.cbExpression->isHidden());
            EXPECT_TRUE(f.cbDataset->isHidden());
            EXPECT_EQ(f.cbExpression->currentText(), QStringLiteral("Orders.Customer"));
            f.cbBandType->setCurrentIndex(int(btDetail) - 1);
            EXPECT_TRUE(f.cbExpression->isHidden());
        },
        true);
    const std::vector<TBandType> sorted = {btPageHeader, btDetail, btDetail, btGroupFooter,
                                           btPageFooter};
    EXPECT_EQ(bandTypes(), sorted);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(placeTypes(), sorted);
    d.changes->Undo();
    EXPECT_EQ(d.definition(), before);
}

TEST(PropertyDialogs, SubDetailBandTakesTheChosenDataSet) {
    DesignedReport d(false);
    d.report->SetDataSet(d.orders);
    const int index = d.report->AddBand(btSubDetail, true);
    d.report->CollectDataSets();
    TKwRBand* sub = d.report->Bands(index);
    // Orders and Lines are both owned by the report's owner.
    editAs<TfrmKwRBand>(
        d, sub,
        [](TfrmKwRBand& f) {
            EXPECT_FALSE(f.cbDataset->isHidden());
            EXPECT_EQ(entries(f.cbDataset),
                      (QStringList{QStringLiteral("Orders"), QStringLiteral("Lines")}));
            f.cbDataset->setCurrentIndex(1);
            f.cbStretch->setChecked(true);
        },
        true);
    EXPECT_EQ(sub->OwnDataset(), d.lines);
    EXPECT_TRUE(sub->Stretch());
    // The Delete key takes the choice away, and the band its data set.
    editAs<TfrmKwRBand>(
        d, sub,
        [](TfrmKwRBand& f) {
            EXPECT_EQ(f.cbDataset->currentIndex(), 1);
            QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(f.cbDataset, &del);
            EXPECT_EQ(f.cbDataset->currentIndex(), -1);
        },
        true);
    EXPECT_EQ(sub->OwnDataset(), nullptr);
}

TEST(PropertyDialogs, ShapeDialogShowsOnlyTheStyleOfItsKind) {
    struct Case {
        const char* name;
        std::function<TKwRShape*(DesignedReport&)> make;
        int style;
        std::function<int(TKwRShape*)> styleOf;
    };
    for (const Case& c : {
             Case{"line", [](DesignedReport& d) -> TKwRShape* { return d.add<TKwRLine>(); },
                  int(ltRightDiagonal),
                  [](TKwRShape* s) { return int(static_cast<TKwRLine*>(s)->LineType()); }},
             Case{
                 "rectangle",
                 [](DesignedReport& d) -> TKwRShape* { return d.add<TKwRRectangle>(); },
                 int(rtRoundSquare),
                 [](TKwRShape* s) { return int(static_cast<TKwRRectangle*>(s)->RectangleType()); }},
             Case{"ellipse", [](DesignedReport& d) -> TKwRShape* { return d.add<TKwREllipse>(); },
                  int(etCircle),
                  [](TKwRShape* s) { return int(static_cast<TKwREllipse*>(s)->EllipseType()); }},
         }) {
        SCOPED_TRACE(c.name);
        DesignedReport d;
        TKwRShape* shape = c.make(d);
        editAs<TfrmShape>(
            d, shape,
            [&](TfrmShape& f) {
                const int kind = shape->ShapeKind();
                EXPECT_EQ(f.gbLineStyle->isHidden(), kind != 0);
                EXPECT_EQ(f.gbRectangleStyle->isHidden(), kind != 1);
                EXPECT_EQ(f.gbEllipseStyle->isHidden(), kind != 2);
                QRadioButton* const* styles = kind == 0   ? f.rbLine
                                              : kind == 1 ? f.rbRectangle
                                                          : f.rbEllipse;
                EXPECT_TRUE(styles[0]->isChecked());
                styles[c.style]->setChecked(true);
                f.rbStretch[ssHeight]->setChecked(true);
                f.cbDoubleLine->setChecked(true);
            },
            true);
        EXPECT_EQ(c.styleOf(shape), c.style);
        EXPECT_EQ(shape->Stretch(), ssHeight);
        EXPECT_EQ(shape->LineStyle(), lsDouble);
    }
}

TEST(PropertyDialogs, ImageAndRichTextSource) {
    struct Case {
        const char* name;
        bool richText;
        QString expression, fileName; // of the element
        bool fileMode;                // chosen in the dialog
        QString field;                // chosen field, empty: none
        QString typedFile;
        QString expectedExpression, expectedFile;
    };
    const QString picture = QStringLiteral("/pictures/logo.bmp");
    for (const Case& c : {
             Case{"file to field", false, QString(), picture, false,
                  QStringLiteral("Orders.Customer"), QString(), QStringLiteral("Orders.Customer"),
                  QString()},
             Case{"field to file", false, QStringLiteral("Orders.Customer"), QString(), true,
                  QString(), QStringLiteral("/pictures/new.bmp"), QString(),
                  QStringLiteral("/pictures/new.bmp")},
             Case{"field mode without a field keeps the expression", false,
                  QStringLiteral("Orders.Photo"), QString(), false, QString(), QString(),
                  QStringLiteral("Orders.Photo"), QString()},
             Case{"rich text from a field", true, QString(), QStringLiteral("/texts/a.rtf"), false,
                  QStringLiteral("Orders.Amount"), QString(), QStringLiteral("Orders.Amount"),
                  QString()},
         }) {
        SCOPED_TRACE(c.name);
        DesignedReport d;
        TKwRControl* element = nullptr;
        if (c.richText) {
            auto* r = d.add<TKwRichText>();
            r->SetExpression(c.expression);
            r->SetFileName(c.fileName);
            element = r;
        } else {
            auto* i = d.add<TKwRImage>();
            i->SetExpression(c.expression);
            i->SetFileName(c.fileName);
            element = i;
        }
        editAs<TfrmImage>(
            d, element,
            [&](TfrmImage& f) {
                EXPECT_EQ(f.rbField->isChecked(), !c.expression.isEmpty());
                EXPECT_EQ(f.cbCenter->isHidden(), c.richText);
                (c.fileMode ? f.rbFile : f.rbField)->setChecked(true);
                EXPECT_EQ(f.cbExpression->isEnabled(), !c.fileMode);
                EXPECT_EQ(f.edFileName->isEnabled(), c.fileMode);
                if (!c.field.isEmpty())
                    f.cbExpression->setCurrentIndex(f.cbExpression->findText(c.field));
                if (!c.typedFile.isEmpty())
                    f.edFileName->setText(c.typedFile);
                f.cbStretch->setChecked(false);
                f.cbCenter->setChecked(true);
            },
            true);
        if (auto* image = qobject_cast<TKwRImage*>(element)) {
            EXPECT_EQ(image->Expression(), c.expectedExpression);
            EXPECT_EQ(image->FileName(), c.expectedFile);
            EXPECT_FALSE(image->Stretch());
            EXPECT_TRUE(image->Center());
        } else {
            auto* richText = static_cast<TKwRichText*>(element);
            EXPECT_EQ(richText->Expression(), c.expectedExpression);
            EXPECT_EQ(richText->FileName(), c.expectedFile);
            EXPECT_FALSE(richText->Stretch());
        }
    }
}

TEST(PropertyDialogs, VariableDialogWritesNameExpressionAndCalculationOnOk) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        DesignedReport d;
        TKwRVariable* variable = d.report->Variables()->Add();
        variable->SetName(QStringLiteral("Total"));
        variable->SetExpression(QStringLiteral("Orders.Amount"));
        DialogDriver driver([&](QDialog& dialog) {
            auto* form = qobject_cast<TfrmKwRVariable*>(&dialog);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Variable properties"));
            EXPECT_EQ(form->edDisplayName->text(), QStringLiteral("Total"));
            form->edDisplayName->setText(QStringLiteral("Running"));
            form->edExpression->setText(QStringLiteral("Orders.Amount * 2"));
            form->rbCalcMethod[ctHighest]->setChecked(true);
            form->cbResetType->setCurrentIndex(4);
            (ok ? form->btnOk : form->btnCancel)->click();
        });
        EXPECT_EQ(EditVariable(variable, d.report), ok);
        EXPECT_EQ(variable->Name(), ok ? QStringLiteral("Running") : QStringLiteral("Total"));
        EXPECT_EQ(variable->Expression(),
                  ok ? QStringLiteral("Orders.Amount * 2") : QStringLiteral("Orders.Amount"));
        EXPECT_EQ(variable->Calculation()->CalcType(), ok ? ctHighest : ctNothing);
        EXPECT_EQ(variable->Calculation()->ResetType(), ok ? rtEndGroup : rtEndReport);
        EXPECT_EQ(variable->Calculation()->ResetGroup(),
                  ok ? QStringLiteral("Orders.Customer") : QString());
    }
}

TEST(PropertyDialogs, EditPropertiesOpensTheInstalledDialog) {
    DesignedReport d;
    auto* label = d.add<TKwRLabel>();
    EXPECT_FALSE(label->EditProperties(true)); // nothing installed yet
    InstallPropertyDialogs();
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        DialogDriver driver([&](QDialog& dialog) {
            auto* form = qobject_cast<TfrmLabel*>(&dialog);
            ASSERT_NE(form, nullptr);
            form->edDisplayName->setText(ok ? QStringLiteral("Taken") : QStringLiteral("Not"));
            (ok ? form->btnOk : form->btnCancel)->click();
        });
        EXPECT_EQ(label->EditProperties(true), ok);
        EXPECT_FALSE(label->EditProperties(false));
        EXPECT_EQ(driver.shown.size(), 1u);
        EXPECT_EQ(label->DisplayName(), QStringLiteral("Taken"));
    }
    SetPropertyDialog(nullptr);
}

TEST(PropertyDialogs, DoubleClickOnTheSurfaceOpensTheDialog) {
    DesignedReport d;
    auto* rectangle = d.add<TKwRRectangle>();
    DialogDriver driver([](QDialog& dialog) {
        auto* form = qobject_cast<TfrmShape*>(&dialog);
        ASSERT_NE(form, nullptr);
        form->rbRectangle[rtRoundRect]->setChecked(true);
        form->btnOk->click();
    });
    d.surface->ControlMouseDown(rectangle, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5), true);
    EXPECT_EQ(rectangle->RectangleType(), rtRoundRect);
    EXPECT_EQ(d.changes->UndoStack()->count(), 1);
}

// The "..." buttons: the expression builder's and the format dialog's OK reach the dialog's
// edits (and through them the element), their Cancel nothing.
TEST(PropertyDialogs, BuilderAndFormatButtonsFillTheDialog) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        DesignedReport d;
        auto* expression = d.add<TKwRExpression>();
        expression->SetExpression(QStringLiteral("Orders.Customer"));
        expression->SetDisplayName(QStringLiteral("Customer name"));
        expression->SetFormat(QStringLiteral("@C "));
        QString built;
        editAs<TfrmExpression>(
            d, expression,
            [](TfrmExpression& f) {
                f.btnExpressionName->click();
                f.btnFormatName->click();
                f.pcElement->setCurrentIndex(1);
                f.AddHighLight();
                f.btnHLExp->click();
            },
            true,
            [&](QDialog& dialog) {
                if (auto* builder = qobject_cast<TfrmExpBuilder*>(&dialog)) {
                    builder->memoExpression->setPlainText(QStringLiteral("Orders.Amount > 10"));
                    (ok ? builder->btnOk : builder->btnCancel)->click();
                } else if (auto* format = qobject_cast<TfrmFormat*>(&dialog)) {
                    format->rbCharacter->setChecked(true);
                    format->rbUpperCase->setChecked(true);
                    built = format->BuildFormat();
                    (ok ? format->btnOk : format->btnCancel)->click();
                } else {
                    ADD_FAILURE() << dialog.metaObject()->className();
                }
            });
        EXPECT_EQ(expression->Expression(),
                  ok ? QStringLiteral("Orders.Amount > 10") : QStringLiteral("Orders.Customer"));
        // A name of the user's own stays.
        EXPECT_EQ(expression->DisplayName(), QStringLiteral("Customer name"));
        EXPECT_NE(built, QStringLiteral("@C "));
        EXPECT_EQ(expression->Format(), ok ? built : QStringLiteral("@C "));
        ASSERT_EQ(expression->HighLights()->Count(), 1);
        EXPECT_EQ(expression->HighLights()->Items(0)->Expression(),
                  ok ? QStringLiteral("Orders.Amount > 10") : QString());
    }
}

TEST(PropertyDialogs, FileButtonChoosesTheFileToLoadFrom) {
    QTemporaryDir dir;
    struct Case {
        TControlDialogType type;
        const char* file;
        const char* firstFilter;
    };
    for (const Case& c :
         {Case{cdtImage, "logo.bmp", "All (*.jpg *.jpeg *.gif *.bmp *.ico *.emf *.wmf)"},
          Case{cdtRichText, "terms.rtf", "RichText files (*.rtf)"}}) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        TfrmImage form(c.type);
        form.rbFile->setChecked(true);
        QStringList filters;
        DialogDriver driver([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_NE(files, nullptr);
            filters = files->nameFilters();
            files->selectFile(path);
            static_cast<QDialog*>(files)->accept();
        });
        form.btnFileName->click();
        ASSERT_FALSE(filters.isEmpty());
        EXPECT_EQ(filters.constFirst(), QString::fromLatin1(c.firstFilter));
        EXPECT_EQ(form.edFileName->text(), path);
    }
}
