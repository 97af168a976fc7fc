#pragma once

#include "lang/KwLang.h"
#include "platform/classes/ClassRegistry.h"
#include "print/PrintPlan.h"
#include "widgets/ExecDialog.h"

#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kw {

class TComponent;
class TKwNumberEdit;

// A panel that reacts to a mouse click like a button (the "..." of the file name).
class TClickablePanel : public QLabel {
    Q_OBJECT
public:
    explicit TClickablePanel(QWidget* parent = nullptr);
    // Acts as if the panel were clicked.
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

enum class TPrintSetupMode { Printer, Export };

// The print and export setup dialog. In printer mode it chooses the printer (through the
// platform's printer setup), the copies and collation; in export mode the file type, the
// file name and one file per page; in both the pages to process.
class TfrmPrintSetup : public QDialog {
    Q_OBJECT
public:
    TfrmPrintSetup(TPrintSetupMode Mode, TKwRLangID Language, QWidget* parent = nullptr);
    ~TfrmPrintSetup() override;

    TPrintSetupMode Mode() const { return m_mode; }
    TKwRLangID Language() const { return m_language; }

    // The texts of the controls in the dialog's language; also applied when it is shown.
    void ApplyTexts();

    // Export mode: item 0 is the prepared-report type, then one item per registered export
    // filter in registration order; item 0 is selected.
    void FillExportTypes();
    // The filter class name of an export-type item; empty for the prepared-report type.
    QString ExportClassName(int Index) const;
    // The extension (without dot, as registered) of an export-type item; "PGX" for item 0.
    QString ExportExtension(int Index) const;

    // The save dialog's filter for the current export type, items separated by "|".
    QString SaveDialogFilter() const;

    TPageRangeChoice PageRangeChoice() const;
    // The 1-based page numbers, as decimal texts, that the page-range choice selects.
    QStringList PageList(int PageCount, int CurPage) const;
    int Copies() const;
    bool Collate() const;

    // The printer index the printer object had when the dialog was created; restored when
    // the dialog closes without OK.
    int SavedPrinterIndex() const { return m_savedPrinterIndex; }

    QFrame* pnlExport;
    QLabel* lblExportType;
    QComboBox* cbExportType;
    QLabel* lblFileName;
    QLineEdit* edFileName;
    TClickablePanel* pnlFileName;
    QCheckBox* cbSeparateFile;
    QFrame* pnlPrinter;
    QComboBox* cbPrinterName;
    QPushButton* btnPrinter;
    QLabel* lblCopy;
    TKwNumberEdit* edCopy;
    QCheckBox* cbCollate;
    QGroupBox* gbPageRange;
    QRadioButton* rbAll;
    QRadioButton* rbCurrent;
    QRadioButton* rbEven;
    QRadioButton* rbOdd;
    QRadioButton* rbRange;
    QLineEdit* edPages;
    QLabel* lblPrompt;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    QPixmap imgPrinter;
    QPixmap imgPGX;
    std::vector<QIcon> imgExportTypes;

public Q_SLOTS:
    // OK: refused, with the range error shown, while the copy count is out of range.
    void accept() override;
    void done(int Result) override;

private Q_SLOTS:
    void btnPrinterClick();
    void pnlFileNameClick();
    void cbExportTypeChange(int Index);
    void rbRangeClick(bool Checked);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void FillPrinters();
    void SelectCurrentPrinter();
    // Places the controls: the stated places and sizes are the minimum, labels, check
    // boxes, radio buttons and buttons grow to their texts and the dialog with them.
    void LayOutControls();
    void ShowError(const QString& Message);

    TPrintSetupMode m_mode;
    TKwRLangID m_language;
    int m_savedPrinterIndex = -1;
    QStringList m_exportClasses;
    QStringList m_exportExtensions;
    QStringList m_exportFilters;
};

// What the dialog needs to know of the component it serves.
struct PrintSetupSource {
    TKwRLangID Language = lnEnglish;
    int PageCount = 1; // GetPageCount
    int CurPage = -1;  // 0-based current page
    QWidget* Parent = nullptr;
};

// The choices of the dialog in printer mode, read after OK.
struct PrintSetupChoice {
    QStringList Pages;
    int Copies = 1;
    bool Collate = false;
};

// Printer mode: shows the dialog; the choices on OK, nothing on Cancel.
std::optional<PrintSetupChoice> ExecutePrintSetup(const PrintSetupSource& Source);

// The choices of the dialog in export mode, read after OK.
struct SaveSetupChoice {
    QString FileName;
    QString ExportClassName; // empty: the prepared-report file
    bool SeparateFiles = false;
    QStringList Pages; // only for an export filter
};

// Export mode: fills the export types, selects the prepared-report type and shows the
// dialog; the choices on OK, nothing on Cancel.
std::optional<SaveSetupChoice> ExecuteSaveSetup(const PrintSetupSource& Source);

using SaveToFileAction = std::function<void(const QString& FileName)>;
using ExportPagesAction =
    std::function<void(const QString& FileName, bool SeparateFiles,
                       const TPersistentClass& ExportClass, const QStringList& Pages)>;

// The Save command: the dialog in export mode, then on OK the prepared-report file through
// SaveToFile, or for an export filter the chosen pages through ExportPages with the class
// registered for it (nothing when the class cannot be found). The dialog is freed before the
// file is written, so errors of the save reach the caller. True when a file was written.
bool ExecuteSave(const PrintSetupSource& Source, const SaveToFileAction& SaveToFile,
                 const ExportPagesAction& ExportPages);
// As above, exporting through the installed export run (RunExport) with Component.
bool ExecuteSave(TComponent& Component, const PrintSetupSource& Source,
                 const SaveToFileAction& SaveToFile);

// The folder the export dialog offers for a new file: the folder of the last file saved
// through it (kept in the user's registry), else the user's documents folder.
QString DefaultSaveFolder();
// Keeps the folder of a file just chosen in the export dialog for the next one.
void RememberSaveFolder(const QString& FileName);

// Replaces the extension of the last path element of a file name with Extension (which
// includes its dot), or appends it when there is none.
QString ChangeFileExt(const QString& FileName, const QString& Extension);

// Turns a filter of "description|patterns|..." pairs into the name filters of a Qt file
// dialog.
QStringList FileDialogNameFilters(const QString& Filter);

} // namespace kw
