#pragma once

// The main window of the designer demonstration: an MDI frame whose example windows are
// previewed, printed, designed and described from its tool bars and menus, with the
// automatic data report of their grids, a text-file report and a composite report.

#include "ChildForms.h"
#include "DemoSupport.h"

#include <QMainWindow>

class QAction;
class QActionGroup;
class QComboBox;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;

namespace kwdemo::report {

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    static QString ApplicationTitle() { return QStringLiteral("KwReport examples"); }
    // The size the window is laid out at for screenshots (it runs maximized).
    static QSize ScreenshotSize() { return QSize(1024, 720); }
    static QString NoChildMessage() {
        return QStringLiteral(
            "Before this mode using you must select the report example from combobox.");
    }

    // What choosing example Example in the combo box or in File ▸ Open does.
    void OpenExample(int Example);
    // The window of an example 0 to 5: the open one of that form name, or a new one.
    TfrmChildParent* ShowChild(int Example);
    // The active example window, nullptr when none is open.
    TfrmChildParent* ActiveChild() const;
    QList<TfrmChildParent*> Children() const;

    // The commands of the tool bars and menus.
    void Design();
    void Preview();
    void Print();
    void AutoReport();
    void ShowDescription();
    void About();
    void CloseChild();
    void CloseAll();
    // Tag 1 prior, 2 next, 3 last, any other first.
    void MoveTo(int Tag);
    void TextFileReport();
    void CompositeReport();

    // Language, auto-detection and the custom preview handler from the menu's check marks.
    void ApplyCommonOptions(kw::TKwPrintBaseComponent* Component);
    // The properties the "TKwPrintData component" items give the child's data report.
    void ApplyDataOptions(kw::TKwPrintData* Report);
    // The position (0 English … 4 French) of the first checked language item, 0 when none.
    int CheckedLanguage() const;
    // Checks the item of a language as a click on it would (English to French).
    void SelectLanguage(kw::TKwRLangID Language);

    TCustomPreviewHandler* CustomPreviewHandler = nullptr;
    QMdiArea* MdiArea = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolBar* ToolBarDS = nullptr;
    QToolBar* ReportBand = nullptr;
    QComboBox* cbReport = nullptr;
    TDemoStatusBar* StatusBar = nullptr;

    QToolButton* btnExit = nullptr;
    QToolButton* btnClose = nullptr;
    QToolButton* btnDesign = nullptr;
    QToolButton* btnPreview = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnAutoRep = nullptr;
    QToolButton* btnRepNote = nullptr;
    QToolButton* btnFirst = nullptr;
    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnLast = nullptr;

    QList<QAction*> miOpen; // one per example
    QAction* miReportDescription = nullptr;
    QAction* miClose = nullptr;
    QAction* miCloseAll = nullptr;
    QAction* miExit = nullptr;
    QAction* miLanguages[kw::LanguageCount] = {};
    QAction* miAutoDetect = nullptr;
    QAction* miAutoFit = nullptr;
    QAction* miBlankIfZero = nullptr;
    QAction* miSelectedRecord = nullptr;
    QAction* miWordWrap = nullptr;
    QAction* miWordWrapHeader = nullptr;
    QAction* miRecNo[3] = {};        // none, on first bar only, on each bar
    QAction* miGridStyle[2] = {};    // Normal, Price List
    QAction* miColumnSource[2] = {}; // Data from DBGrid, Data from DataSet
    QAction* miCustomPreview = nullptr;
    QAction* miTwoPass = nullptr;
    QAction* miWindowNext = nullptr;
    QAction* miWindowPrevious = nullptr;
    QAction* miCascade = nullptr;
    QAction* miTileHorizontal = nullptr;
    QAction* miTileVertical = nullptr;
    QAction* miArrangeIcons = nullptr;
    QAction* miMinimizeAll = nullptr;
    QAction* miAbout = nullptr;

private:
    void buildToolBars();
    void buildMenus();
    // A command that needs an example window: the message when there is none, and any
    // error of the library in a message box.
    void withChild(void (TfrmMain::*Command)(TfrmChildParent*));
    void guarded(const std::function<void()>& Command);
    void message(const QString& Text, bool Warning);
    void childActivated(QMdiSubWindow* Window);
    void tile(Qt::Orientation Direction);
    void arrangeIcons();

    void design(TfrmChildParent* Child);
    void preview(TfrmChildParent* Child);
    void print(TfrmChildParent* Child);
    void autoReport(TfrmChildParent* Child);
    void showDescription(TfrmChildParent* Child);
};

// The tool-bar pictures of the program.
QIcon ReportDemoIcon(const QString& Name);

} // namespace kwdemo::report
