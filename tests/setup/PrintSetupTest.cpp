// The print and export setup dialog, driven through the dialog hook: controls and texts,
// the page list of each range choice, copies and collation, the rules between the export
// controls, the export-type list and the Save command.
#include "SetupTestSupport.h"

#include "platform/printers/Printers.h"
#include "widgets/KwNumEd.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kw::setuptest {
namespace {

using PrintSetup = SetupFixture;

TfrmPrintSetup& setupOf(QDialog& dialog) {
    auto* setup = qobject_cast<TfrmPrintSetup*>(&dialog);
    if (!setup)
        throw std::runtime_error("unexpected dialog");
    return *setup;
}

TEST_F(PrintSetup, ControlsHaveTheirNamesPlacesAndInitialState) {
    TfrmPrintSetup dialog(TPrintSetupMode::Printer, lnEnglish);
    // The stated places and sizes are the minimum: controls grow to their texts at the
    // fonts this platform has, and move right or down to make room.
    EXPECT_GE(dialog.width(), 376);
    EXPECT_GE(dialog.height(), 258);
    EXPECT_EQ(dialog.font().pixelSize(), 11);
    struct Place {
        const char* name;
        QWidget* parent;
        QRect rect;
    } places[] = {
        {"pnlExport", &dialog, {8, 8, 273, 85}},
        {"cbExportType", dialog.pnlExport, {75, 8, 190, 24}},
        {"edFileName", dialog.pnlExport, {75, 36, 190, 21}},
        {"pnlFileName", dialog.pnlExport, {244, 38, 19, 17}},
        {"cbSeparateFile", dialog.pnlExport, {24, 62, 241, 17}},
        {"pnlPrinter", &dialog, {8, 8, 273, 85}},
        {"cbPrinterName", dialog.pnlPrinter, {8, 8, 257, 22}},
        {"btnPrinter", dialog.pnlPrinter, {190, 34, 75, 25}},
        {"edCopy", dialog.pnlPrinter, {64, 38, 40, 21}},
        {"cbCollate", dialog.pnlPrinter, {24, 62, 97, 17}},
        {"gbPageRange", &dialog, {8, 100, 273, 153}},
        {"edPages", dialog.gbPageRange, {82, 78, 183, 21}},
        {"lblPrompt", dialog.gbPageRange, {8, 100, 257, 50}},
        {"btnOk", &dialog, {300, 16, 70, 25}},
        {"btnCancel", &dialog, {300, 43, 70, 25}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        auto* widget = dialog.findChild<QWidget*>(QLatin1String(p.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), p.parent);
        EXPECT_GE(widget->x(), p.rect.x());
        EXPECT_GE(widget->y(), p.rect.y());
        EXPECT_GE(widget->width(), p.rect.width());
        EXPECT_GE(widget->height(), p.rect.height());
    }
    // The panels share their place; the choices are stacked 16 pixels apart at least.
    EXPECT_EQ(dialog.pnlExport->geometry(), dialog.pnlPrinter->geometry());
    EXPECT_EQ(dialog.pnlExport->pos(), QPoint(8, 8));
    EXPECT_EQ(dialog.gbPageRange->pos(), QPoint(8, 100));
    const QRadioButton* radios[] = {dialog.rbAll, dialog.rbCurrent, dialog.rbEven, dialog.rbOdd,
                                    dialog.rbRange};
    EXPECT_EQ(radios[0]->x(), 8);
    EXPECT_GE(radios[0]->y(), 16);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(radios[i]->x(), 8);
        EXPECT_GE(radios[i]->y() - radios[i - 1]->y(), 16);
    }
    EXPECT_TRUE(dialog.rbAll->isChecked());
    // The file is offered in the folder of the last one saved, with its whole path.
    EXPECT_EQ(dialog.edFileName->text(), saved("REPORT"));
    EXPECT_EQ(dialog.pnlFileName->text(), "...");
    EXPECT_TRUE(dialog.pnlFileName->font().bold());
    EXPECT_TRUE(dialog.btnOk->isDefault());
    EXPECT_TRUE(dialog.lblPrompt->wordWrap());
    EXPECT_TRUE(dialog.edCopy->IntegerOnly());
    EXPECT_EQ(dialog.edCopy->MinValue(), 1);
    EXPECT_EQ(dialog.edCopy->MaxValue(), 999999999);
    EXPECT_EQ(dialog.edCopy->Value(), 1);

    // Printer mode shows the printer panel; export mode the export panel.
    EXPECT_FALSE(dialog.pnlPrinter->isHidden());
    EXPECT_TRUE(dialog.pnlExport->isHidden());
    EXPECT_TRUE(dialog.gbPageRange->isEnabled());
    TfrmPrintSetup exportDialog(TPrintSetupMode::Export, lnEnglish);
    EXPECT_TRUE(exportDialog.pnlPrinter->isHidden());
    EXPECT_FALSE(exportDialog.pnlExport->isHidden());

    // The printer list is the printer object's, with the current printer selected.
    EXPECT_EQ(dialog.cbPrinterName->count(), Printer()->Printers().size());
    QString device;
    Printer()->GetPrinter(&device, nullptr, nullptr, nullptr);
    EXPECT_EQ(dialog.cbPrinterName->currentText(), device);
    EXPECT_EQ(dialog.cbPrinterName->itemText(dialog.cbPrinterName->count() - 1), "PDF file");
}

TEST_F(PrintSetup, TextsFollowTheLanguageAndTheMode) {
    struct Case {
        TKwRLangID language;
        TPrintSetupMode mode;
        const char* caption;
        const char* file;
        const char* all;
        const char* ok;
    } cases[] = {
        {lnEnglish, TPrintSetupMode::Printer, "Print setup dialog", "File:", "all pages", "&OK"},
        {lnEnglish, TPrintSetupMode::Export, "Export setup dialog", "File:", "all pages", "&OK"},
        {lnGerman, TPrintSetupMode::Export, nullptr, "Datei:", nullptr, nullptr},
        {lnRussian, TPrintSetupMode::Printer, nullptr, "Файл:", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        TfrmPrintSetup dialog(c.mode, c.language);
        const int captionIdent = c.mode == TPrintSetupMode::Printer ? 2150 : 2151;
        EXPECT_EQ(dialog.windowTitle(), LoadLangString(c.language, captionIdent));
        if (c.caption) {
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
        }
        EXPECT_EQ(dialog.lblFileName->text(), QString::fromUtf8(c.file));
        if (c.all) {
            EXPECT_EQ(dialog.rbAll->text(), QString::fromUtf8(c.all));
        }
        if (c.ok) {
            EXPECT_EQ(dialog.btnOk->text(), QString::fromUtf8(c.ok));
        }
        EXPECT_EQ(dialog.btnPrinter->text(), LoadLangString(c.language, 2152));
        EXPECT_EQ(dialog.lblCopy->text(), LoadLangString(c.language, 2153));
        EXPECT_EQ(dialog.gbPageRange->title(), LoadLangString(c.language, 2155));
        EXPECT_EQ(dialog.rbRange->text(), LoadLangString(c.language, 2160));
        EXPECT_EQ(dialog.cbSeparateFile->text(), LoadLangString(c.language, 2163));
        EXPECT_EQ(dialog.btnCancel->text(), LoadLangString(c.language, 1104));
        // The prompt gets its line break in place of the placeholder.
        EXPECT_FALSE(dialog.lblPrompt->text().contains(QLatin1String("%s")));
        EXPECT_TRUE(dialog.lblPrompt->text().contains(QLatin1Char('\n')));
    }
    TfrmPrintSetup english(TPrintSetupMode::Printer, lnEnglish);
    EXPECT_EQ(english.lblPrompt->text(), "Enter page numbers and/or page ranges separated by "
                                         "commas. \nFor example, 1,3,5-12.");
}

// In every language and mode, at the fonts this platform has: no text is wider than its
// control, controls side by side keep apart, the choices start below the group box title
// and everything lies inside its parent. With KW_DIALOG_SHOTS naming a folder, each dialog
// is saved there as setup-LANGUAGE-MODE.png.
TEST_F(PrintSetup, EveryTextFitsItsControlInEveryLanguage) {
    for (int language = lnEnglish; language <= lnSpanish; ++language) {
        for (const TPrintSetupMode mode : {TPrintSetupMode::Printer, TPrintSetupMode::Export}) {
            SCOPED_TRACE(std::to_string(language) +
                         (mode == TPrintSetupMode::Printer ? " printer" : " export"));
            TfrmPrintSetup dialog(mode, TKwRLangID(language));
            if (mode == TPrintSetupMode::Export)
                dialog.FillExportTypes();
            dialog.show();
            for (QWidget* w : dialog.findChildren<QWidget*>()) {
                if (!w->isVisibleTo(&dialog) || w->objectName().isEmpty())
                    continue;
                SCOPED_TRACE(w->objectName().toStdString());
                auto* label = qobject_cast<QLabel*>(w);
                if (label && label->wordWrap()) {
                    EXPECT_LE(label->heightForWidth(label->width()), label->height());
                } else if (label || qobject_cast<QAbstractButton*>(w)) {
                    EXPECT_LE(w->sizeHint().width(), w->width());
                    EXPECT_LE(w->sizeHint().height(), w->height());
                }
                if (auto* box = qobject_cast<QGroupBox*>(w)) {
                    EXPECT_LE(box->minimumSizeHint().width(), box->width());
                }
                EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
                    << w->parentWidget()->objectName().toStdString();
            }
            // Neighbours on one line.
            const std::pair<QWidget*, QWidget*> sideBySide[] = {
                {dialog.lblExportType, dialog.cbExportType},
                {dialog.lblFileName, dialog.edFileName},
                {dialog.lblCopy, dialog.edCopy},
                {dialog.edCopy, dialog.btnPrinter},
                {dialog.rbRange, dialog.edPages},
                {dialog.pnlPrinter, dialog.btnOk},
                {dialog.gbPageRange, dialog.btnCancel},
            };
            for (const auto& [left, right] : sideBySide)
                EXPECT_LT(left->geometry().right(), right->geometry().left())
                    << left->objectName().toStdString() << " / "
                    << right->objectName().toStdString();
            EXPECT_GE(dialog.rbAll->y(), dialog.gbPageRange->contentsRect().top());
            EXPECT_GT(dialog.lblPrompt->y(), dialog.edPages->geometry().bottom());
            EXPECT_LT(dialog.btnOk->geometry().bottom(), dialog.btnCancel->y());
            const QString shots = qEnvironmentVariable("KW_DIALOG_SHOTS");
            if (!shots.isEmpty()) {
                const char* const codes[] = {"en", "ru", "uk", "de", "fr", "es"};
                QDir().mkpath(shots);
                EXPECT_TRUE(dialog.grab().save(QDir(shots).filePath(
                    QStringLiteral("setup-%1-%2.png")
                        .arg(QLatin1String(codes[language]))
                        .arg(mode == TPrintSetupMode::Printer ? QLatin1String("printer")
                                                              : QLatin1String("export")))));
            }
        }
    }
}

TEST_F(PrintSetup, EachRangeChoiceGivesItsPageList) {
    struct Case {
        const char* name;
        QRadioButton* TfrmPrintSetup::*choice;
        const char* pages;
        int pageCount;
        int curPage;
        QStringList expected;
    } cases[] = {
        {"all", &TfrmPrintSetup::rbAll, "", 5, 0, {"1", "2", "3", "4", "5"}},
        {"even of five", &TfrmPrintSetup::rbEven, "", 5, 0, {"2", "4"}},
        {"odd of five", &TfrmPrintSetup::rbOdd, "", 5, 0, {"1", "3", "5"}},
        {"current while page 3 is shown", &TfrmPrintSetup::rbCurrent, "", 5, 2, {"3"}},
        {"list and range", &TfrmPrintSetup::rbRange, "1,3,5-7", 9, 0, {"1", "3", "5", "6", "7"}},
        {"reversed range", &TfrmPrintSetup::rbRange, "7-5", 9, 0, {"5", "7"}},
        {"repeated numbers", &TfrmPrintSetup::rbRange, "2,2,1", 9, 0, {"1", "2"}},
        {"open range", &TfrmPrintSetup::rbRange, "5-", 9, 0, {"5"}},
        {"chained range", &TfrmPrintSetup::rbRange, "1-3-5", 9, 0, {"1", "2", "3", "5"}},
        {"empty text", &TfrmPrintSetup::rbRange, "", 9, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDialogTestHook([&](QDialog& dialog) {
            TfrmPrintSetup& setup = setupOf(dialog);
            (setup.*c.choice)->setChecked(true);
            setup.edPages->setText(QString::fromUtf8(c.pages));
            setup.btnOk->click();
        });
        const auto choice = ExecutePrintSetup({lnEnglish, c.pageCount, c.curPage, nullptr});
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->Pages, c.expected);
    }
}

TEST_F(PrintSetup, CopiesAndCollationAreReadBackOnOk) {
    SetDialogTestHook([](QDialog& dialog) {
        TfrmPrintSetup& setup = setupOf(dialog);
        setup.edCopy->setText(QStringLiteral("3"));
        setup.cbCollate->setChecked(true);
        setup.btnOk->click();
    });
    auto choice = ExecutePrintSetup({lnEnglish, 2, 0, nullptr});
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->Copies, 3);
    EXPECT_TRUE(choice->Collate);
    EXPECT_EQ(choice->Pages, QStringList({"1", "2"}));

    // Defaults: one copy, no collation.
    SetDialogTestHook([](QDialog& dialog) { setupOf(dialog).btnOk->click(); });
    choice = ExecutePrintSetup({lnEnglish, 1, 0, nullptr});
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->Copies, 1);
    EXPECT_FALSE(choice->Collate);
}

TEST_F(PrintSetup, OkIsRefusedWhileTheCopyCountIsOutOfRange) {
    QStringList messages;
    bool firstOkClosed = true;
    SetDialogTestHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            messages << box->text();
            box->done(QMessageBox::Ok);
            return;
        }
        TfrmPrintSetup& setup = setupOf(dialog);
        setup.edCopy->setText(QStringLiteral("0"));
        setup.btnOk->click();
        firstOkClosed = setup.result() == QDialog::Accepted;
        setup.edCopy->setText(QStringLiteral("2"));
        setup.btnOk->click();
    });
    const auto choice = ExecutePrintSetup({lnEnglish, 1, 0, nullptr});
    EXPECT_FALSE(firstOkClosed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QLatin1String("out of range")))
        << messages.first().toStdString();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->Copies, 2);
}

TEST_F(PrintSetup, CancelGivesNothingAndRestoresThePrinter) {
    TPrinter* printer = Printer();
    const int original = printer->PrinterIndex();
    const int other = original == printer->PdfPrinterIndex() ? -1 : printer->PdfPrinterIndex();
    SetDialogTestHook([&](QDialog& dialog) {
        EXPECT_EQ(setupOf(dialog).SavedPrinterIndex(), original);
        printer->SetPrinterIndex(other);
        setupOf(dialog).btnCancel->click();
    });
    EXPECT_FALSE(ExecutePrintSetup({lnEnglish, 3, 0, nullptr}).has_value());
    EXPECT_EQ(printer->PrinterIndex(), original);

    // With OK the printer chosen in the dialog stays.
    SetDialogTestHook([&](QDialog& dialog) {
        printer->SetPrinterIndex(other);
        setupOf(dialog).btnOk->click();
    });
    EXPECT_TRUE(ExecutePrintSetup({lnEnglish, 3, 0, nullptr}).has_value());
    EXPECT_EQ(printer->PrinterIndex(), other);
    printer->SetPrinterIndex(original);
}

TEST_F(PrintSetup, PropertyButtonRunsThePrinterSetupAndShowsItsPrinter) {
    TPrinter* printer = Printer();
    const int original = printer->PrinterIndex();
    const QString originalPdf = TPrinter::PdfFileName();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chosen.pdf"));
    QString seenSetupName;
    int shownAfterSetup = -2;
    SetDialogTestHook([&](QDialog& dialog) {
        if (auto* setupDialog = qobject_cast<QPrintDialog*>(&dialog)) {
            seenSetupName = setupDialog->objectName();
            // The user picks printing to a PDF file, in landscape.
            setupDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            setupDialog->printer()->setOutputFileName(pdf);
            setupDialog->printer()->setPageOrientation(QPageLayout::Landscape);
            setupDialog->done(QDialog::Accepted);
            return;
        }
        TfrmPrintSetup& setup = setupOf(dialog);
        setup.btnPrinter->click();
        shownAfterSetup = setup.cbPrinterName->currentIndex();
        setup.btnOk->click();
    });
    ASSERT_TRUE(ExecutePrintSetup({lnEnglish, 1, 0, nullptr}).has_value());
    EXPECT_EQ(seenSetupName, "PrinterSetupDlg");
    EXPECT_EQ(printer->PrinterIndex(), printer->PdfPrinterIndex());
    EXPECT_EQ(shownAfterSetup, printer->PdfPrinterIndex());
    EXPECT_EQ(TPrinter::PdfFileName(), pdf);
    EXPECT_EQ(printer->DevMode().Orientation, TDeviceMode::DMORIENT_LANDSCAPE);

    printer->DevMode().Orientation = TDeviceMode::DMORIENT_PORTRAIT;
    TPrinter::SetPdfFileName(
        originalPdf == QDir::temp().filePath("kwreport-print.pdf") ? QString() : originalPdf);
    printer->SetPrinterIndex(original);
}

TEST_F(PrintSetup, ClickingThePageEditChoosesThePageRange) {
    TfrmPrintSetup dialog(TPrintSetupMode::Printer, lnEnglish);
    dialog.show();
    ASSERT_TRUE(dialog.rbAll->isChecked());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5),
                      dialog.edPages->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.edPages, &press);
    EXPECT_TRUE(dialog.rbRange->isChecked());

    // Checking the range choice moves the focus to the page edit.
    dialog.rbAll->setChecked(true);
    dialog.btnOk->setFocus();
    dialog.rbRange->setChecked(true);
    EXPECT_EQ(dialog.focusWidget(), dialog.edPages);
    dialog.hide();
}

TEST_F(PrintSetup, ExportListShowsThePreparedReportTypeFirstThenTheFilters) {
    // With no filter registered the list holds the prepared-report type alone.
    {
        TfrmPrintSetup dialog(TPrintSetupMode::Export, lnEnglish);
        dialog.FillExportTypes();
        const auto extra = int(ExportFilters().size());
        ASSERT_EQ(dialog.cbExportType->count(), 1 + extra);
        EXPECT_EQ(dialog.cbExportType->itemText(0), "KwReport generated");
    }
    registerFilters();
    struct Case {
        TKwRLangID language;
        const char* pgx;
        const char* text;
    } cases[] = {
        {lnEnglish, "KwReport generated", "Text export filter"},
        {lnGerman, "Erstellt mit KwReport", "Text-Exportfilter"},
        {lnRussian, "Создано KwReport", "Экспорт в текст"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        TfrmPrintSetup dialog(TPrintSetupMode::Export, c.language);
        dialog.FillExportTypes();
        const QComboBox* list = dialog.cbExportType;
        ASSERT_GE(list->count(), 3);
        EXPECT_EQ(list->itemText(0), QString::fromUtf8(c.pgx));
        const int n = list->count();
        EXPECT_EQ(list->itemText(n - 2), QString::fromUtf8(c.text));
        EXPECT_EQ(list->itemText(n - 1), "Comma separated");
        EXPECT_EQ(dialog.ExportClassName(0), QString());
        EXPECT_EQ(dialog.ExportClassName(n - 2), "TTestExportToText");
        EXPECT_EQ(dialog.ExportClassName(n - 1), "TTestExportToCSV");
        EXPECT_EQ(dialog.imgExportTypes.size(), std::size_t(n - 1));
        // Each type has the desktop's icon of its files, drawn beside its text.
        for (const QIcon& icon : dialog.imgExportTypes)
            EXPECT_FALSE(icon.isNull());
    }
}

TEST_F(PrintSetup, TheLibrarysFiltersAreListedByTheirFileTypes) {
    // Filters registered under the library's class names, as the export subsystem does.
    SetExportFilterBase(&TTestExport::staticMetaObject);
    RegisterExportFilter<library::TKwRExportToText>(QStringLiteral("TXT"), 2170, QString(), 2171,
                                                    QString());
    RegisterExportFilter<library::TKwRExportToCSV>(QStringLiteral("CSV"), 2172, QString(), 2173,
                                                   QString());
    RegisterExportFilter<library::TKwRExportToPDF>(QStringLiteral("PDF"), 2190, QString(), 2191,
                                                   QString());
    RegisterExportFilter<library::TKwRExportToVectorPDF>(QStringLiteral("PDF"), 0,
                                                         QStringLiteral("PDF (vector)"), 0,
                                                         QStringLiteral("PDF document (*.pdf)"));
    const struct {
        TKwRLangID language;
        QStringList names;
        const char* vectorFilter;
    } cases[] = {
        {lnEnglish,
         {"Plain text", "CSV (comma-separated values)", "PDF (text only)",
          "PDF (vector, embedded fonts)"},
         "PDF document (*.pdf)|*.PDF|All files (*.*)|*.*"},
        {lnGerman,
         {"Reiner Text", "CSV (kommagetrennte Werte)", "PDF (nur Text)",
          "PDF (Vektor, eingebettete Schriften)"},
         "PDF-Dokument (*.pdf)|*.PDF|Alle Dateien (*.*)|*.*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.language));
        TfrmPrintSetup dialog(TPrintSetupMode::Export, c.language);
        dialog.FillExportTypes();
        QStringList names;
        for (int i = 1; i < dialog.cbExportType->count(); ++i)
            names << dialog.cbExportType->itemText(i);
        EXPECT_EQ(names.mid(names.size() - 4), c.names);
        dialog.cbExportType->setCurrentIndex(dialog.cbExportType->count() - 1);
        EXPECT_EQ(dialog.SaveDialogFilter(), QString::fromUtf8(c.vectorFilter));
    }
    UnregisterExportFilter<library::TKwRExportToText>();
    UnregisterExportFilter<library::TKwRExportToCSV>();
    UnregisterExportFilter<library::TKwRExportToPDF>();
    UnregisterExportFilter<library::TKwRExportToVectorPDF>();
}

TEST_F(PrintSetup, TheFileIsOfferedInTheLastFolderOrTheDocumentsWithItsWholePath) {
    // The remembered folder.
    {
        TfrmPrintSetup dialog(TPrintSetupMode::Export, lnEnglish);
        dialog.FillExportTypes();
        EXPECT_EQ(dialog.edFileName->text(), saved("REPORT.PGX"));
        EXPECT_TRUE(QFileInfo(dialog.edFileName->text()).isAbsolute());
        // "..." stands beside the name, not over it.
        EXPECT_FALSE(dialog.edFileName->geometry().intersects(dialog.pnlFileName->geometry()));
        EXPECT_GE(dialog.pnlFileName->x(), dialog.edFileName->geometry().right() + 1);
        EXPECT_LE(dialog.pnlFileName->geometry().right(), dialog.pnlExport->width());
    }
    // A save with OK remembers its folder for the next time.
    QTemporaryDir other;
    SetDialogTestHook([&](QDialog& dialog) {
        auto& setup = setupOf(dialog);
        setup.edFileName->setText(QDir(other.path()).filePath(QStringLiteral("june.pgx")));
        setup.btnOk->click();
    });
    ASSERT_TRUE(ExecuteSaveSetup({lnEnglish, 1, 0, nullptr}).has_value());
    SetDialogTestHook(nullptr);
    EXPECT_EQ(QDir(DefaultSaveFolder()), QDir(other.path()));
    // A folder that is gone gives way to the documents folder.
    RememberSaveFolder(QDir(other.path()).filePath(QStringLiteral("x/y.pgx")));
    EXPECT_EQ(QDir(DefaultSaveFolder()), QDir(other.path())); // not a folder: kept as it was
    const QString gone = other.path();
    other.remove();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(documents).isDir())
        documents = QDir::homePath();
    EXPECT_EQ(QDir(DefaultSaveFolder()), QDir(documents)) << gone.toStdString();
}

TEST_F(PrintSetup, ExportTypeDecidesExtensionSeparateFilesAndPageRange) {
    registerFilters();
    TfrmPrintSetup dialog(TPrintSetupMode::Export, lnEnglish);
    dialog.FillExportTypes();
    const int csv = dialog.cbExportType->count() - 1;
    const int text = csv - 1;

    // The prepared-report type is selected: the whole store, one file.
    EXPECT_EQ(dialog.cbExportType->currentIndex(), 0);
    EXPECT_EQ(dialog.edFileName->text(), saved("REPORT.PGX"));
    EXPECT_FALSE(dialog.cbSeparateFile->isEnabled());
    EXPECT_FALSE(dialog.gbPageRange->isEnabled());

    struct Step {
        int index;
        const char* name;
        bool filter;
    } steps[] = {{csv, "REPORT.CSV", true}, {text, "REPORT.TXT", true}, {0, "REPORT.PGX", false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        dialog.cbExportType->setCurrentIndex(s.index);
        EXPECT_EQ(dialog.edFileName->text(), saved(s.name));
        EXPECT_EQ(dialog.cbSeparateFile->isEnabled(), s.filter);
        EXPECT_EQ(dialog.gbPageRange->isEnabled(), s.filter);
    }
    // Only the extension of the last path element changes; a name without one gets it.
    dialog.edFileName->setText(QStringLiteral("/tmp/my.dir/out"));
    dialog.cbExportType->setCurrentIndex(csv);
    EXPECT_EQ(dialog.edFileName->text(), "/tmp/my.dir/out.CSV");
}

TEST_F(PrintSetup, FileButtonOpensTheSaveDialogForTheExportType) {
    registerFilters();
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("chosen.txt"));
    struct Seen {
        QString title, suffix;
        QStringList filters, selected;
    };
    std::vector<Seen> seen;
    int exportIndex = 0;
    QString rawFilter;
    QString afterFirst;
    SetDialogTestHook([&](QDialog& dialog) {
        if (auto* save = qobject_cast<QFileDialog*>(&dialog)) {
            seen.push_back({save->windowTitle(), save->defaultSuffix(), save->nameFilters(),
                            save->selectedFiles()});
            EXPECT_EQ(save->objectName(), "SaveDlg");
            EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
            if (seen.size() == 1) {
                save->reject();
            } else {
                save->selectFile(chosen);
                static_cast<QDialog*>(save)->accept(); // the file dialog checks the name
            }
            return;
        }
        TfrmPrintSetup& setup = setupOf(dialog);
        setup.pnlFileName->click(); // prepared-report type, cancelled
        afterFirst = setup.edFileName->text();
        exportIndex = setup.cbExportType->count() - 2; // the text filter
        setup.cbExportType->setCurrentIndex(exportIndex);
        rawFilter = setup.SaveDialogFilter();
        setup.pnlFileName->click();
        setup.btnCancel->click();
    });
    EXPECT_FALSE(ExecuteSaveSetup({lnEnglish, 1, 0, nullptr}).has_value());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Enter a name for the file to save");
    EXPECT_EQ(seen[0].suffix, "PGX");
    EXPECT_EQ(seen[0].filters, QStringList({"KwReport generated (*.pgx)", "All files (*.*)"}));
    ASSERT_EQ(seen[0].selected.size(), 1);
    EXPECT_TRUE(seen[0].selected.first().endsWith(QLatin1String("/REPORT.PGX")));
    EXPECT_EQ(afterFirst, saved("REPORT.PGX")); // a cancelled save dialog changes nothing

    EXPECT_EQ(rawFilter, "Text file (*.txt)|*.TXT|All files (*.*)|*.*");
    EXPECT_EQ(seen[1].suffix, "TXT");
    EXPECT_EQ(seen[1].filters, QStringList({"Text file (*.txt)", "All files (*.*)"}));
}

TEST_F(PrintSetup, ChosenFileNameReplacesTheEditText) {
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("saved.pgx"));
    QString saved;
    SetDialogTestHook([&](QDialog& dialog) {
        if (auto* save = qobject_cast<QFileDialog*>(&dialog)) {
            save->selectFile(chosen);
            static_cast<QDialog*>(save)->accept(); // the file dialog checks the name
            return;
        }
        TfrmPrintSetup& setup = setupOf(dialog);
        setup.pnlFileName->click();
        setup.btnOk->click();
    });
    const bool done = ExecuteSave(
        {lnEnglish, 1, 0, nullptr}, [&](const QString& name) { saved = name; },
        [](const QString&, bool, const TPersistentClass&, const QStringList&) {
            ADD_FAILURE() << "no export for the prepared-report type";
        });
    EXPECT_TRUE(done);
    EXPECT_EQ(saved, chosen);
}

TEST_F(PrintSetup, FileDialogFiltersKeepDescriptionsThatNameTheirPatterns) {
    EXPECT_EQ(FileDialogNameFilters(QStringLiteral("Comma file (*.csv)|*.CSV|All files (*.*)|*.*")),
              QStringList({"Comma file (*.csv)", "All files (*.*)"}));
    EXPECT_EQ(FileDialogNameFilters(QStringLiteral("Comma separated|*.CSV")),
              QStringList({"Comma separated (*.CSV)"}));
    EXPECT_EQ(FileDialogNameFilters(QStringLiteral("Pictures|*.emf;*.wmf")),
              QStringList({"Pictures (*.emf *.wmf)"}));
}

TEST_F(PrintSetup, SaveWritesThePreparedReportWithTheEditsFileName) {
    QStringList saved;
    SetDialogTestHook([](QDialog& dialog) {
        TfrmPrintSetup& setup = setupOf(dialog);
        // Even a choice made in the (disabled) page range has no effect: the whole store.
        setup.rbEven->setChecked(true);
        setup.edFileName->setText(QStringLiteral("/tmp/out/doc.PGX"));
        setup.btnOk->click();
    });
    EXPECT_TRUE(ExecuteSave(
        {lnEnglish, 4, 0, nullptr}, [&](const QString& name) { saved << name; },
        [](const QString&, bool, const TPersistentClass&, const QStringList&) {
            ADD_FAILURE() << "no export for the prepared-report type";
        }));
    EXPECT_EQ(saved, QStringList({"/tmp/out/doc.PGX"}));
}

TEST_F(PrintSetup, SaveHandsTheChosenPagesToTheExportRun) {
    registerFilters();
    TComponent component(nullptr);
    struct Run {
        TComponent* component = nullptr;
        QString file, cls;
        bool separate = false;
        QStringList pages;
    };
    std::vector<Run> runs;
    SetExportRunner([&](TComponent& c, const QString& file, bool separate,
                        const TPersistentClass& cls, const QStringList& pages) {
        runs.push_back({&c, file, cls.ClassName(), separate, pages});
    });
    SetDialogTestHook([](QDialog& dialog) {
        TfrmPrintSetup& setup = setupOf(dialog);
        setup.cbExportType->setCurrentIndex(setup.cbExportType->count() - 1); // CSV
        setup.cbSeparateFile->setChecked(true);
        setup.rbEven->setChecked(true);
        setup.btnOk->click();
    });
    bool saved = false;
    EXPECT_TRUE(
        ExecuteSave(component, {lnEnglish, 5, 0, nullptr}, [&](const QString&) { saved = true; }));
    EXPECT_FALSE(saved);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].component, &component);
    EXPECT_EQ(runs[0].file, SetupFixture::saved("REPORT.CSV"));
    EXPECT_EQ(runs[0].cls, "TTestExportToCSV");
    EXPECT_TRUE(runs[0].separate);
    EXPECT_EQ(runs[0].pages, QStringList({"2", "4"}));
}

TEST_F(PrintSetup, SaveDoesNothingOnCancelOrForAFilterThatIsGone) {
    registerFilters();
    int calls = 0;
    const auto save = [&](const QString&) { ++calls; };
    const auto exportPages = [&](const QString&, bool, const TPersistentClass&,
                                 const QStringList&) { ++calls; };

    SetDialogTestHook([](QDialog& dialog) {
        TfrmPrintSetup& setup = setupOf(dialog);
        setup.cbExportType->setCurrentIndex(1);
        setup.btnCancel->click();
    });
    EXPECT_FALSE(ExecuteSave({lnEnglish, 2, 0, nullptr}, save, exportPages));

    // The chosen filter's class is unregistered before OK: no export is run.
    SetDialogTestHook([](QDialog& dialog) {
        TfrmPrintSetup& setup = setupOf(dialog);
        setup.cbExportType->setCurrentIndex(setup.cbExportType->count() - 1);
        UnregisterExportFilter<TTestExportToCSV>();
        setup.btnOk->click();
    });
    EXPECT_FALSE(ExecuteSave({lnEnglish, 2, 0, nullptr}, save, exportPages));
    EXPECT_EQ(calls, 0);

    // A dialog closed without pressing a button counts as cancelled.
    SetDialogTestHook([](QDialog&) {});
    EXPECT_FALSE(ExecuteSave({lnEnglish, 2, 0, nullptr}, save, exportPages));
    EXPECT_EQ(calls, 0);
}

TEST_F(PrintSetup, SaveErrorsReachTheCallerAfterTheDialogIsFreed) {
    QPointer<QDialog> shown;
    SetDialogTestHook([&](QDialog& dialog) {
        shown = &dialog;
        setupOf(dialog).btnOk->click();
    });
    bool dialogGoneWhenSaving = false;
    EXPECT_THROW(ExecuteSave(
                     {lnEnglish, 1, 0, nullptr},
                     [&](const QString&) {
                         dialogGoneWhenSaving = shown.isNull();
                         throw EInOutError(QStringLiteral("Cannot create file"));
                     },
                     [](const QString&, bool, const TPersistentClass&, const QStringList&) {}),
                 EInOutError);
    EXPECT_TRUE(dialogGoneWhenSaving);
}

} // namespace
} // namespace kw::setuptest

namespace kw::setuptest {
namespace {

// Where the owner-drawn lists put ink: the glyph from 2 pixels, the text from 24.
struct InkColumns {
    int first = -1;
    bool inkIn20To23 = false;
    bool inkFrom24 = false;
};

InkColumns paintItem(QComboBox* list, int row, QSize* size) {
    QAbstractItemDelegate* delegate = list->itemDelegate();
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.palette.setColor(QPalette::Base, Qt::white);
    option.palette.setColor(QPalette::Text, Qt::black);
    option.state &= ~QStyle::State_Selected;
    const QModelIndex index = list->model()->index(row, 0);
    *size = delegate->sizeHint(option, index);
    option.rect = QRect(QPoint(0, 0), QSize(240, size->height()));
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        delegate->paint(&painter, option, index);
    }
    InkColumns ink;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                if (ink.first < 0)
                    ink.first = x;
                if (x >= 20 && x < 24)
                    ink.inkIn20To23 = true;
                if (x >= 24)
                    ink.inkFrom24 = true;
            }
    return ink;
}

TEST_F(PrintSetup, ListItemsDrawTheirGlyphAndTextInPlace) {
    TfrmPrintSetup dialog(TPrintSetupMode::Export, lnEnglish);
    dialog.FillExportTypes();
    struct Case {
        const char* name;
        QComboBox* list;
        int height;
    } cases[] = {{"printer", dialog.cbPrinterName, 16}, {"export type", dialog.cbExportType, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSize size;
        const InkColumns ink = paintItem(c.list, 0, &size);
        EXPECT_EQ(size.height(), c.height);
        EXPECT_EQ(ink.first, 2);
        EXPECT_FALSE(ink.inkIn20To23);
        EXPECT_TRUE(ink.inkFrom24);
    }
}

} // namespace
} // namespace kw::setuptest
