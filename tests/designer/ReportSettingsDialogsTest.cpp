// The report-wide dialogs of the designer: report settings, groups and designer options.
// What each shows, what closing it with OK writes back (one undo step that undo takes back
// to the same definition bytes), and that Cancel changes nothing.

#include "PropertyDialogFixture.h"

#include "designer/ExpBuilder.h"
#include "designer/GroupsForm.h"
#include "designer/LayoutForm.h"
#include "designer/ReportDesigner.h"
#include "designer/ReportSetForm.h"
#include "platform/classes/Registry.h"
#include "print/KwPrntr.h"
#include "widgets/ColorBtn.h"
#include "widgets/KwCombo.h"
#include "widgets/KwNumEd.h"
#include "widgets/KwRuler.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace kw;
using kw::test::DesignedReport;
using kw::test::DialogDriver;

namespace {

// Types Text into the edit as the keyboard would, replacing what it holds.
void type(QLineEdit* Edit, const QString& Text) {
    Edit->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(Edit, &erase);
    for (QChar c : Text) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(Edit, &key);
    }
}

// The band types of the report in list order, group bands with their expression.
QStringList bandLayout(const TKwReport* Report) {
    QStringList bands;
    for (const TKwRBand* band : Report->BandList()) {
        QString name =
            QString::fromLatin1(QMetaEnum::fromType<KwR::TBandType>().valueToKey(band->BandType()));
        if (band->IsGroup())
            name += QLatin1Char(':') + band->Expression();
        bands << name;
    }
    return bands;
}

// Runs Command with the dialog of class Form set up by Fill and closed with OK or Cancel;
// other dialogs go to Nested.
template <class Form>
void runDialog(const std::function<void()>& Command, const std::function<void(Form&)>& Fill,
               bool Ok, const std::function<void(QDialog&)>& Nested = {}) {
    bool reached = false;
    DialogDriver driver([&](QDialog& dialog) {
        auto* form = qobject_cast<Form*>(&dialog);
        if (!form || reached) {
            if (Nested)
                Nested(dialog);
            return;
        }
        reached = true;
        form->show();
        if (Fill)
            Fill(*form);
        if (Ok)
            form->accept();
        else
            form->reject();
        form->hide();
    });
    Command();
    EXPECT_TRUE(reached) << "no " << Form::staticMetaObject.className() << " was shown";
}

void answer(QDialog& Dialog, QMessageBox::StandardButton Button) {
    if (auto* box = qobject_cast<QMessageBox*>(&Dialog))
        box->button(Button)->click();
}

} // namespace

// --- report settings ----------------------------------------------------------------------

TEST(ReportSettingsDialog, FillShowsTheReportsSettings) {
    DesignedReport d;
    TKwReport* r = d.report;
    r->KwProperty()->SetAuthor(QStringLiteral("Mira Kovac"));
    r->KwProperty()->Comments()->setStringList({QStringLiteral("one"), QStringLiteral("two")});
    r->Font()->SetName(QStringLiteral("Liberation Serif"));
    r->Font()->SetSize(12);
    r->Font()->SetStyle(fsBold | fsUnderline);
    r->PrinterSetting()->SetPaperSize(psA5);
    r->PrinterSetting()->SetOrientation(spoLandscape);
    r->PrinterSetting()->SetOutputBin(sbManual);
    r->PrinterSetting()->SetDuplex(sdVertical);
    r->PrinterSetting()->Margins()->SetByDefault(false);
    r->PrinterSetting()->Margins()->SetLeft(150);
    r->Frame()->SetFrameType(ftTop | ftRight);
    r->Frame()->SetColor(clRed);
    r->Frame()->SetBackColor(TColor(0x123456));
    r->Frame()->SetPicType(btTile);
    r->SetColumnNumber(2);
    r->SetPageNoStartAt(7);
    r->SetTwoPass(true);
    r->Bands(r->FindBand(btPageFooter))->SetNewPage(false);

    TfrmReportSet dialog;
    dialog.Fill(r);
    EXPECT_EQ(dialog.edAuthor->text(), QStringLiteral("Mira Kovac"));
    EXPECT_EQ(dialog.memoComments->toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(dialog.cbDefaultFontNames->currentText(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(dialog.cbDefaultFontSizes->currentText(), QStringLiteral("12"));
    EXPECT_TRUE(dialog.btnDefaultFontBold->isChecked());
    EXPECT_FALSE(dialog.btnDefaultFontItalic->isChecked());
    EXPECT_TRUE(dialog.btnDefaultFontUnderline->isChecked());
    EXPECT_EQ(dialog.cbPaperSize->currentIndex(), int(psA5));
    EXPECT_EQ(dialog.cbPaperSize->currentText(), QStringLiteral("A5 148 x 210 mm"));
    EXPECT_EQ(dialog.cbPaperSize->itemText(TfrmReportSet::CustomSizeEntry),
              QStringLiteral("Custom Size"));
    EXPECT_EQ(dialog.edPageWidth->text(), QStringLiteral("1480"));
    EXPECT_EQ(dialog.edPageHeight->text(), QStringLiteral("2100"));
    EXPECT_TRUE(dialog.rbOrientLandscape->isChecked());
    EXPECT_EQ(dialog.lbPaperSource->currentItem()->text(), QStringLiteral("Manual"));
    EXPECT_TRUE(dialog.rbDuplex[3]->isChecked());
    EXPECT_FALSE(dialog.cbMargins->isChecked());
    EXPECT_TRUE(dialog.gbMargin->isEnabled());
    EXPECT_EQ(dialog.edMarginLeft->text(), QStringLiteral("150"));
    EXPECT_TRUE(dialog.cbFrameTop->isChecked());
    EXPECT_TRUE(dialog.cbFrameRight->isChecked());
    EXPECT_FALSE(dialog.cbFrameLeft->isChecked());
    EXPECT_EQ(dialog.cbFrameColor->ColorValue(), clRed);
    EXPECT_EQ(dialog.cbFrameColor->currentText(), QStringLiteral("Red"));
    // A colour the list does not hold is kept in its custom entry.
    EXPECT_EQ(dialog.cbBackColor->ColorValue(), TColor(0x123456));
    EXPECT_EQ(dialog.cbBackColor->currentText(), QStringLiteral("Custom..."));
    EXPECT_EQ(dialog.cbImgType->currentText(), QStringLiteral("tile"));
    EXPECT_EQ(dialog.edColumnNumber->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog.edStartAt->text(), QStringLiteral("7"));
    EXPECT_TRUE(dialog.cbTwoPass->isChecked());
    // The fixture has a page header and footer but no title or summary.
    EXPECT_FALSE(dialog.cbReportTitle->isChecked());
    EXPECT_FALSE(dialog.cbNewPageRT->isEnabled());
    EXPECT_TRUE(dialog.cbPageHeader->isChecked());
    EXPECT_TRUE(dialog.cbFirstPage->isEnabled());
    EXPECT_TRUE(dialog.cbFirstPage->isChecked());
    EXPECT_TRUE(dialog.cbPageFooter->isChecked());
    EXPECT_FALSE(dialog.cbLastPage->isChecked());
    // Another language names the entries in it and keeps the choices.
    dialog.ApplyLanguage(lnGerman);
    EXPECT_EQ(dialog.cbFrameColor->currentText(), QStringLiteral("Rot"));
    EXPECT_EQ(dialog.cbPaperSize->currentIndex(), int(psA5));
    EXPECT_EQ(dialog.lbPaperSource->currentRow(), int(sbManual));
    EXPECT_EQ(dialog.cbImgType->currentIndex(), int(btTile));
}

// Each change: OK writes it as one undo step, undo gives back the definition bytes; Cancel
// leaves the report and the undo stack as they were.
TEST(ReportSettingsDialog, OkWritesOneUndoStepAndCancelNothing) {
    struct Case {
        const char* name;
        std::function<void(TfrmReportSet&)> fill;
        std::function<void(TKwReport*)> check;
    };
    const std::vector<Case> cases = {
        {"document properties",
         [](TfrmReportSet& f) {
             f.edAuthor->setText(QStringLiteral("Ann Lee"));
             f.edTitle->setText(QStringLiteral("Orders by customer"));
             f.edKeywords->setText(QStringLiteral("orders"));
             f.memoComments->setPlainText(QStringLiteral("first\nsecond"));
         },
         [](TKwReport* r) {
             EXPECT_EQ(r->KwProperty()->Author(), QStringLiteral("Ann Lee"));
             EXPECT_EQ(r->KwProperty()->Title(), QStringLiteral("Orders by customer"));
             EXPECT_EQ(r->KwProperty()->Keywords(), QStringLiteral("orders"));
             EXPECT_EQ(r->KwProperty()->Comments()->toStringList(),
                       QStringList({QStringLiteral("first"), QStringLiteral("second")}));
         }},
        {"default font",
         [](TfrmReportSet& f) {
             f.cbDefaultFontNames->setEditText(QStringLiteral("Liberation Mono"));
             f.cbDefaultFontSizes->setEditText(QStringLiteral("14"));
             f.btnDefaultFontItalic->setChecked(true);
             f.btnDefaulFontColor->SetColor(clNavy);
         },
         [](TKwReport* r) {
             EXPECT_EQ(r->Font()->Name(), QStringLiteral("Liberation Mono"));
             EXPECT_EQ(r->Font()->Size(), 14);
             EXPECT_EQ(r->Font()->Style(), TFontStyles(fsItalic));
             EXPECT_EQ(r->Font()->Color(), clNavy);
         }},
        {"a font size that is no number keeps the size",
         [](TfrmReportSet& f) {
             f.cbDefaultFontSizes->setEditText(QStringLiteral("big"));
             f.btnDefaultFontBold->setChecked(true);
         },
         [](TKwReport* r) {
             EXPECT_EQ(r->Font()->Size(), 10);
             EXPECT_EQ(r->Font()->Style(), TFontStyles(fsBold));
         }},
        {"three columns add a column header and footer",
         [](TfrmReportSet& f) { type(f.edColumnNumber, QStringLiteral("3")); },
         [](TKwReport* r) {
             EXPECT_EQ(r->ColumnNumber(), 3);
             EXPECT_EQ(bandLayout(r), QStringList({"btPageHeader", "btColumnHeader",
                                                   "btGroupHeader:Orders.Customer", "btDetail",
                                                   "btGroupFooter:Orders.Customer",
                                                   "btColumnFooter", "btPageFooter"}));
         }},
        {"unchecking the page header deletes it with its elements",
         [](TfrmReportSet& f) { f.cbPageHeader->setChecked(false); },
         [](TKwReport* r) {
             EXPECT_EQ(r->FindBand(btPageHeader), -1);
             EXPECT_EQ(r->BandCount(), 4);
         }},
        {"a title on a new page and a summary are added in band order",
         [](TfrmReportSet& f) {
             f.cbReportTitle->setChecked(true);
             f.cbNewPageRT->setChecked(true);
             f.cbReportSummary->setChecked(true);
             f.cbLastPage->setChecked(false);
         },
         [](TKwReport* r) {
             EXPECT_EQ(bandLayout(r).first(), QStringLiteral("btReportTitle"));
             EXPECT_EQ(bandLayout(r).last(), QStringLiteral("btReportSummary"));
             EXPECT_TRUE(r->Bands(r->FindBand(btReportTitle))->NewPage());
             EXPECT_FALSE(r->Bands(r->FindBand(btReportSummary))->NewPage());
             EXPECT_FALSE(r->Bands(r->FindBand(btPageFooter))->NewPage());
         }},
        {"A4 takes its size from the paper table",
         [](TfrmReportSet& f) {
             f.cbPaperSize->setCurrentIndex(int(psA4));
             EXPECT_EQ(f.edPageWidth->text(), QStringLiteral("2100"));
             EXPECT_EQ(f.edPageHeight->text(), QStringLiteral("2970"));
         },
         [](TKwReport* r) {
             EXPECT_EQ(r->PrinterSetting()->PaperSize(), psA4);
             EXPECT_EQ(r->PrinterSetting()->PaperSizeWidth(), 2100);
             EXPECT_EQ(r->PrinterSetting()->PaperSizeHeight(), 2970);
         }},
        {"a typed width is a custom size and is stored",
         [](TfrmReportSet& f) {
             f.cbPaperSize->setCurrentIndex(int(psA4));
             type(f.edPageWidth, QStringLiteral("1234"));
             EXPECT_EQ(f.cbPaperSize->currentIndex(), TfrmReportSet::CustomSizeEntry);
         },
         [](TKwReport* r) {
             EXPECT_EQ(r->PrinterSetting()->PaperSize(), psCustom);
             EXPECT_EQ(r->PrinterSetting()->PaperSizeWidth(), 1234);
             EXPECT_EQ(r->PrinterSetting()->PaperSizeHeight(), 2970);
         }},
        {"margins, orientation, source and duplex",
         [](TfrmReportSet& f) {
             f.cbMargins->setChecked(false);
             type(f.edMarginLeft, QStringLiteral("100"));
             type(f.edMarginBottom, QStringLiteral("250"));
             f.rbOrientLandscape->click();
             f.lbPaperSource->setCurrentRow(int(sbTractor));
             f.rbDuplex[2]->setChecked(true);
         },
         [](TKwReport* r) {
             const TKwRPrinter* p = r->PrinterSetting();
             EXPECT_FALSE(p->Margins()->ByDefault());
             EXPECT_EQ(p->Margins()->Left(), 100);
             EXPECT_EQ(p->Margins()->Bottom(), 250);
             EXPECT_EQ(p->Orientation(), spoLandscape);
             EXPECT_EQ(p->OutputBin(), sbTractor);
             EXPECT_EQ(p->Duplex(), sdHorizontal);
         }},
        {"page frame and background",
         [](TfrmReportSet& f) {
             f.cbFrameTop->setChecked(true);
             f.cbFrameLeft->setChecked(true);
             f.cbFrameColor->SetColorValue(clRed);
             f.cbBackColor->SetColorValue(clYellow);
             f.cbImgType->setCurrentIndex(int(btStretch));
         },
         [](TKwReport* r) {
             EXPECT_EQ(r->Frame()->FrameType(), TKwFrameType(ftTop | ftLeft));
             EXPECT_EQ(r->Frame()->Color(), clRed);
             EXPECT_EQ(r->Frame()->BackColor(), clYellow);
             EXPECT_EQ(r->Frame()->PicType(), btStretch);
         }},
        {"page numbering, bars, column space and two passes",
         [](TfrmReportSet& f) {
             type(f.edStartAt, QStringLiteral("5"));
             type(f.edCountBy, QStringLiteral("2"));
             type(f.edBarNumber, QStringLiteral("2"));
             type(f.edColumnSpace, QStringLiteral("40"));
             f.cbTwoPass->setChecked(true);
         },
         [](TKwReport* r) {
             EXPECT_EQ(r->PageNoStartAt(), 5);
             EXPECT_EQ(r->PageNoCountBy(), 2);
             EXPECT_EQ(r->BarNumber(), 2);
             EXPECT_EQ(r->ColumnSpace(), 40);
             EXPECT_TRUE(r->TwoPass());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool ok : {true, false}) {
            DesignedReport d;
            d.band(btPageHeader)->AddControl<TKwRLabel>();
            d.report->Font()->SetSize(10);
            const QByteArray before = d.definition();
            runDialog<TfrmReportSet>([&] { EditReportSettings(*d.surface); }, c.fill, ok);
            if (!ok) {
                EXPECT_EQ(d.definition(), before);
                EXPECT_EQ(d.changes->UndoStack()->count(), 0);
                continue;
            }
            c.check(d.report);
            EXPECT_EQ(d.changes->UndoStack()->count(), 1);
            // The surface shows the bands the report has now.
            EXPECT_EQ(int(d.surface->Places().size()), d.report->BandCount());
            d.changes->Undo();
            EXPECT_EQ(d.definition(), before);
        }
    }
}

TEST(ReportSettingsDialog, OneColumnDeletesTheColumnBands) {
    DesignedReport d;
    d.report->SetColumnNumber(3);
    d.report->AddBand(btColumnHeader, true);
    d.report->AddBand(btColumnFooter, true);
    d.surface->Rebuild();
    runDialog<TfrmReportSet>([&] { EditReportSettings(*d.surface); },
                             [](TfrmReportSet& f) { type(f.edColumnNumber, QStringLiteral("1")); },
                             true);
    EXPECT_EQ(d.report->FindBand(btColumnHeader), -1);
    EXPECT_EQ(d.report->FindBand(btColumnFooter), -1);
}

// The preview scales the margins to its box (117 × 107 for the default orientation).
TEST(ReportSettingsDialog, PreviewScalesTheMarginsToItsBox) {
    struct Case {
        const char* width;
        const char* height;
        const char* margin;
        QRect expected;
    };
    const Case cases[] = {
        {"1170", "1070", "100", QRect(QPoint(10, 10), QPoint(106, 96))},
        {"2340", "2140", "100", QRect(QPoint(5, 5), QPoint(111, 101))},
        // No page size: no margins.
        {"0", "0", "100", QRect(QPoint(0, 0), QPoint(116, 106))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TfrmReportSet dialog;
        dialog.edPageWidth->setText(QString::fromLatin1(c.width));
        dialog.edPageHeight->setText(QString::fromLatin1(c.height));
        for (TKwNumberEdit* margin :
             {dialog.edMarginLeft, dialog.edMarginTop, dialog.edMarginRight, dialog.edMarginBottom})
            margin->setText(QString::fromLatin1(c.margin));
        EXPECT_EQ(dialog.PreviewMarginRect(), c.expected);
    }
    // The box follows the orientation.
    TfrmReportSet dialog;
    dialog.rbOrientLandscape->click();
    EXPECT_EQ(dialog.pbPreview->geometry(), QRect(10, 16, 142, 107));
    dialog.rbOrientPortrait->click();
    EXPECT_EQ(dialog.pbPreview->geometry(), QRect(40, 16, 90, 107));
    // The checked frame edges are drawn in the frame colour along the margins.
    dialog.edPageWidth->setText(QStringLiteral("900"));
    dialog.edMarginLeft->setText(QStringLiteral("100"));
    dialog.cbFrameLeft->setChecked(true);
    dialog.cbFrameColor->SetColorValue(clRed);
    const QImage page = dialog.pbPreview->grab().toImage();
    const QRect margins = dialog.PreviewMarginRect();
    EXPECT_EQ(margins.left(), 10);
    EXPECT_EQ(page.pixelColor(margins.left() * page.width() / 90, page.height() / 2),
              QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(margins.left() * page.width() / 90 + 3, page.height() / 2),
              QColor(Qt::white));
    // Default margins disable the margin group.
    dialog.cbMargins->setChecked(true);
    EXPECT_FALSE(dialog.gbMargin->isEnabled());
}

// The picture dialog's paste goes into the page background on OK only.
TEST(ReportSettingsDialog, BackgroundPictureIsPastedAndDeleted) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setImage(image);
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        DesignedReport d;
        runDialog<TfrmReportSet>([&] { EditReportSettings(*d.surface); },
                                 [&](TfrmReportSet& f) { f.btnBackground->click(); }, true,
                                 [&](QDialog& nested) {
                                     auto* picture = qobject_cast<TfrmBackgroundPicture*>(&nested);
                                     ASSERT_NE(picture, nullptr);
                                     picture->btnPaste->click();
                                     EXPECT_EQ(picture->Picture()->Width(), 8);
                                     if (ok)
                                         picture->btnOk->click();
                                     else
                                         picture->btnCancel->click();
                                 });
        EXPECT_EQ(d.report->Frame()->Picture()->Empty(), !ok);
    }
    TfrmBackgroundPicture dialog(lnEnglish, QStringLiteral("Picture..."));
    dialog.btnPaste->click();
    EXPECT_FALSE(dialog.Picture()->Empty());
    dialog.btnDelete->click();
    EXPECT_TRUE(dialog.Picture()->Empty());
}

// --- groups -------------------------------------------------------------------------------

namespace {

// The fixture's group on the customer, and an outer one on the amount with its options.
void addAmountGroup(DesignedReport& d) {
    int header = 0, footer = 0;
    d.report->AddGroup(header, footer, QStringLiteral("Orders.Amount"), 0, true, false);
    d.surface->Rebuild();
}

QStringList captions(const TfrmGroups& f) {
    QStringList texts;
    for (int i = 0; i < f.lbGroups->count(); ++i)
        texts << f.lbGroups->item(i)->text();
    return texts;
}

QPoint entryPoint(const TfrmGroups& f, int Row) {
    return f.lbGroups->visualItemRect(f.lbGroups->item(Row)).center();
}

QPoint belowLastEntry(const TfrmGroups& f) {
    const QRect last = f.lbGroups->visualItemRect(f.lbGroups->item(f.lbGroups->count() - 1));
    return QPoint(last.center().x(), last.bottom() + 10);
}

} // namespace

TEST(GroupsDialog, FillListsOneEntryPerGroup) {
    DesignedReport d;
    addAmountGroup(d);
    TfrmGroups dialog;
    dialog.Fill(d.report);
    EXPECT_EQ(captions(dialog), QStringList({"Group/Orders.Customer", "Group/Orders.Amount"}));
    ASSERT_EQ(dialog.Groups().size(), 2u);
    EXPECT_EQ(dialog.Groups()[0].Bands.size(), 2u);
    // The first entry is chosen; its expression is a field, so entry 0 stays empty.
    EXPECT_EQ(dialog.lbGroups->currentRow(), 0);
    EXPECT_EQ(dialog.cbData->currentText(), QStringLiteral("Orders.Customer"));
    EXPECT_EQ(dialog.cbData->itemText(0), QString());
    dialog.ChooseGroup(1);
    EXPECT_TRUE(dialog.cbRePrintHeader->isChecked());
    EXPECT_FALSE(dialog.edLessThan->isEnabled());
}

// Every way of closing: what the report holds afterwards, and undo back to the same bytes.
TEST(GroupsDialog, ClosingWritesTheGroupsAsOneUndoStep) {
    struct Case {
        const char* name;
        std::function<void(TfrmGroups&)> fill;
        QStringList layout; // empty: nothing changes
        std::function<void(QDialog&)> nested = {};
    };
    const std::vector<Case> cases = {
        {"nothing changed", {}, {}},
        {"two groups swapped by drag and drop",
         [](TfrmGroups& f) { f.DropEntry(1, entryPoint(f, 0)); },
         {"btPageHeader", "btGroupHeader:Orders.Amount", "btGroupHeader:Orders.Customer",
          "btDetail", "btGroupFooter:Orders.Customer", "btGroupFooter:Orders.Amount",
          "btPageFooter"}},
        {"a drop under the last entry leaves the order",
         [](TfrmGroups& f) { f.DropEntry(0, belowLastEntry(f)); },
         {}},
        {"a group added on a field gets a header and footer around the detail",
         [](TfrmGroups& f) {
             f.AddGroup();
             f.cbData->setCurrentIndex(f.cbData->findText(QStringLiteral("Orders.Shipped")));
             Q_EMIT f.cbData->activated(f.cbData->currentIndex());
         },
         {"btPageHeader", "btGroupHeader:Orders.Customer", "btGroupHeader:Orders.Amount",
          "btGroupHeader:Orders.Shipped", "btDetail", "btGroupFooter:Orders.Shipped",
          "btGroupFooter:Orders.Amount", "btGroupFooter:Orders.Customer", "btPageFooter"}},
        {"deleting a group removes its bands",
         [](TfrmGroups& f) { f.btnDelete->click(); },
         {"btPageHeader", "btGroupHeader:Orders.Amount", "btDetail", "btGroupFooter:Orders.Amount",
          "btPageFooter"},
         [](QDialog& box) { answer(box, QMessageBox::Yes); }},
        {"an expression from the builder goes into the data list and both bands",
         [](TfrmGroups& f) {
             f.btnExpressionName->click();
             EXPECT_EQ(f.cbData->currentIndex(), 0);
             EXPECT_EQ(f.lbGroups->item(0)->text(), QStringLiteral("Group/Year(Orders.Shipped)"));
         },
         {"btPageHeader", "btGroupHeader:Year(Orders.Shipped)", "btGroupHeader:Orders.Amount",
          "btDetail", "btGroupFooter:Orders.Amount", "btGroupFooter:Year(Orders.Shipped)",
          "btPageFooter"},
         [](QDialog& builder) {
             auto* form = qobject_cast<TfrmExpBuilder*>(&builder);
             ASSERT_NE(form, nullptr);
             form->memoExpression->setPlainText(QStringLiteral("Year(Orders.Shipped)"));
             form->btnOk->click();
         }},
        {"a delete not confirmed keeps the group",
         [](TfrmGroups& f) { f.btnDelete->click(); },
         {},
         [](QDialog& box) { answer(box, QMessageBox::No); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignedReport d;
        addAmountGroup(d);
        const QByteArray before = d.definition();
        const QStringList original = bandLayout(d.report);
        runDialog<TfrmGroups>([&] { EditGroups(*d.surface); }, c.fill, true, c.nested);
        if (c.layout.isEmpty()) {
            EXPECT_EQ(bandLayout(d.report), original);
            EXPECT_EQ(d.definition(), before);
            EXPECT_EQ(d.changes->UndoStack()->count(), 0);
            continue;
        }
        EXPECT_EQ(bandLayout(d.report), c.layout);
        EXPECT_EQ(d.changes->UndoStack()->count(), 1);
        EXPECT_EQ(int(d.surface->Places().size()), d.report->BandCount());
        d.changes->Undo();
        EXPECT_EQ(d.definition(), before);
    }
}

TEST(GroupsDialog, OptionsGoToBothBandsOfTheGroup) {
    DesignedReport d;
    runDialog<TfrmGroups>([&] { EditGroups(*d.surface); },
                          [](TfrmGroups& f) {
                              f.cbStartNewPage->click();
                              f.cbLessThan->click();
                              f.edLessThan->setText(QStringLiteral("50"));
                              Q_EMIT f.edLessThan->editingFinished();
                          },
                          true);
    for (TBandType type : {btGroupHeader, btGroupFooter}) {
        const TKwRBand* band = d.band(type);
        EXPECT_TRUE(band->NewPage());
        EXPECT_DOUBLE_EQ(band->LessThan(), 50);
        EXPECT_EQ(band->Expression(), QStringLiteral("Orders.Customer"));
    }
}

// The window's close box leaves the report as it was, whatever was done in the dialog.
TEST(GroupsDialog, TheCloseBoxChangesNothing) {
    DesignedReport d;
    const QByteArray before = d.definition();
    runDialog<TfrmGroups>([&] { EditGroups(*d.surface); }, [](TfrmGroups& f) { f.AddGroup(); },
                          false);
    EXPECT_EQ(d.definition(), before);
    EXPECT_EQ(d.changes->UndoStack()->count(), 0);
}

// The changed flag is cleared when the dialog is first shown (filling chose an entry) and
// set by every change from then on.
TEST(GroupsDialog, ChangedFlagCountsWhatIsDoneAfterShowing) {
    struct Case {
        const char* name;
        std::function<void(TfrmGroups&)> act;
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [](TfrmGroups&) {}, false},
        {"choosing another entry", [](TfrmGroups& f) { f.ChooseGroup(1); }, true},
        {"adding", [](TfrmGroups& f) { f.AddGroup(); }, true},
        {"new page", [](TfrmGroups& f) { f.cbStartNewPage->click(); }, true},
        {"a drop onto another entry", [](TfrmGroups& f) { f.DropEntry(0, entryPoint(f, 1)); },
         true},
        {"a drop under the last entry", [](TfrmGroups& f) { f.DropEntry(0, belowLastEntry(f)); },
         false},
        {"showing again after hiding",
         [](TfrmGroups& f) {
             f.AddGroup();
             f.hide();
             f.show();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignedReport d;
        addAmountGroup(d);
        TfrmGroups dialog;
        dialog.Fill(d.report);
        EXPECT_TRUE(dialog.Changed());
        dialog.show();
        EXPECT_FALSE(dialog.Changed());
        c.act(dialog);
        EXPECT_EQ(dialog.Changed(), c.changed);
    }
}

TEST(GroupsDialog, DropMovesTheEntryToThePlaceOfTheTarget) {
    DesignedReport d;
    addAmountGroup(d);
    int header = 0, footer = 0;
    d.report->AddGroup(header, footer, QStringLiteral("Orders.Shipped"), 0, false, true);
    TfrmGroups dialog;
    dialog.Fill(d.report);
    dialog.show();
    dialog.DropEntry(0, entryPoint(dialog, 2));
    EXPECT_EQ(captions(dialog), QStringList({"Group/Orders.Amount", "Group/Orders.Shipped",
                                             "Group/Orders.Customer"}));
    EXPECT_EQ(dialog.lbGroups->currentRow(), 2);
    EXPECT_EQ(dialog.Groups()[2].Expression, QStringLiteral("Orders.Customer"));
    dialog.DropEntry(2, belowLastEntry(dialog));
    EXPECT_EQ(dialog.Groups()[2].Expression, QStringLiteral("Orders.Customer"));
    // What is dragged in from elsewhere is not taken.
    QMimeData data;
    data.setText(QStringLiteral("Orders.Amount"));
    QDropEvent drop(QPointF(entryPoint(dialog, 0)), Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.lbGroups->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(dialog.Groups()[0].Expression, QStringLiteral("Orders.Amount"));
    EXPECT_EQ(dialog.lbGroups->count(), 3);
}

// An expression that is no field name shows as the first data entry.
TEST(GroupsDialog, AnExpressionThatIsNoFieldIsTheFirstDataEntry) {
    DesignedReport d;
    d.band(btGroupHeader)->SetExpression(QStringLiteral("Year(Orders.Shipped)"));
    d.band(btGroupFooter)->SetExpression(QStringLiteral("Year(Orders.Shipped)"));
    TfrmGroups dialog;
    dialog.Fill(d.report);
    EXPECT_EQ(dialog.cbData->currentIndex(), 0);
    EXPECT_EQ(dialog.cbData->currentText(), QStringLiteral("Year(Orders.Shipped)"));
    EXPECT_EQ(captions(dialog), QStringList({"Group/Year(Orders.Shipped)"}));
}

// --- designer options ----------------------------------------------------------------------

TEST(LayoutDialog, GridSizesBelowOneAreRefused) {
    struct Case {
        const char* x;
        const char* y;
        bool accepted;
    };
    const Case cases[] = {{"0", "8", false},
                          {"8", "-3", false},
                          {"", "8", false},
                          {"1", "1", true},
                          {"16", "4", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + "," + c.y);
        TKwRDOptions options;
        TfrmLayout dialog;
        dialog.Fill(&options, 1);
        std::vector<QString> messages;
        DialogDriver driver([&](QDialog& nested) {
            if (auto* box = qobject_cast<QMessageBox*>(&nested)) {
                messages.push_back(box->text());
                box->accept();
            }
        });
        dialog.edGridSizeX->setText(QString::fromLatin1(c.x));
        dialog.edGridSizeY->setText(QString::fromLatin1(c.y));
        dialog.btnOk->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(messages.size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            EXPECT_EQ(messages.front(),
                      QStringLiteral("The grid size must be a whole number of at least 1."));
        }
    }
}

TEST(LayoutDialog, FillAndReadBackCarryTheOptions) {
    TKwRDOptions options;
    options.SetDisplayGrid(false);
    options.SetSnapToGrid(true);
    options.SetGridSizeX(5);
    options.SetGridSizeY(12);
    options.SetShowBandTitle(true);
    options.SetFlat(false);
    TfrmLayout dialog;
    dialog.Fill(&options, 2);
    EXPECT_TRUE(dialog.rbRuler[2]->isChecked());
    EXPECT_EQ(dialog.edGridSizeY->text(), QStringLiteral("12"));
    EXPECT_FALSE(dialog.cbCreateBackup->isEnabled());
    EXPECT_TRUE(dialog.cbStandard->isChecked());
    EXPECT_FALSE(dialog.cbStandard->isEnabled());
    EXPECT_TRUE(dialog.cbFlat->isEnabled());
    TKwRDOptions read;
    int measure = -1;
    dialog.ReadBack(&read, measure);
    EXPECT_EQ(measure, 2);
    EXPECT_FALSE(read.DisplayGrid());
    EXPECT_TRUE(read.SnapToGrid());
    EXPECT_EQ(read.GridSizeX(), 5);
    EXPECT_EQ(read.GridSizeY(), 12);
    EXPECT_TRUE(read.ShowBandTitle());
    EXPECT_FALSE(read.Flat());
}

// --- the designer window's commands -----------------------------------------------------------

TEST(ReportWideDialogs, TheWindowsCommandsOpenThem) {
    QTemporaryDir dir;
    TRegistry::SetStorageFile(dir.filePath(QStringLiteral("registry.ini")));
    TKwReport report;
    TKwRDesigner designer;
    designer.SetReport(&report);
    TfrmReportDesigner window(&designer);
    window.show();
    EXPECT_TRUE(window.btnLayout->isEnabled());
    EXPECT_TRUE(window.btnReportSet->isEnabled());
    EXPECT_TRUE(window.btnGroups->isEnabled());
    const QByteArray before = ReportDefinition(&report);

    // Options: the grid, the ruler measure of every ruler and flat buttons; no undo step.
    runDialog<TfrmLayout>([&] { window.btnLayout->click(); },
                          [](TfrmLayout& f) {
                              f.edGridSizeX->setText(QStringLiteral("4"));
                              f.rbRuler[1]->setChecked(true);
                              f.cbFlat->setChecked(false);
                          },
                          true);
    EXPECT_EQ(designer.Options()->GridSizeX(), 4);
    EXPECT_FALSE(designer.Options()->Flat());
    EXPECT_FALSE(window.btnCut->autoRaise());
    EXPECT_EQ(window.RulerUp()->Measure(), TKwRuler::kwmInch);
    for (const TBandPlace& place : window.Surface()->Places())
        EXPECT_EQ(place.Ruler->Measure(), TKwRuler::kwmInch);
    EXPECT_EQ(window.Changes()->UndoStack()->count(), 0);

    // Report settings and groups: one undo step each.
    runDialog<TfrmReportSet>([&] { window.btnReportSet->click(); },
                             [](TfrmReportSet& f) { f.cbReportTitle->setChecked(true); }, true);
    EXPECT_GE(report.FindBand(btReportTitle), 0);
    runDialog<TfrmGroups>([&] { window.btnGroups->click(); }, [](TfrmGroups& f) { f.AddGroup(); },
                          true);
    EXPECT_GE(report.FindBand(btGroupHeader), 0);
    EXPECT_EQ(window.Changes()->UndoStack()->count(), 2);
    EXPECT_EQ(int(window.Surface()->Places().size()), report.BandCount());
    window.Changes()->Undo();
    window.Changes()->Undo();
    EXPECT_EQ(ReportDefinition(&report), before);
    window.Changes()->UndoStack()->setClean();
    TRegistry::SetStorageFile(QString());
}
