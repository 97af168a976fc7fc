#pragma once

// The main window of the pivot-grid demonstration: amounts paid per customer and sale month
// in a decision grid, previewed and printed through the decision-grid auto report.

#include "DemoSupport.h"

#include "auto/KwRADeci.h"
#include "platform/controls/DecisionGrid.h"
#include "platform/data/DecisionCube.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QToolBar;
class QToolButton;

namespace kwdemo::cube {

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Opens the decision query on the sample database; raises the database's error when it
    // cannot.
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    static QString ApplicationTitle();
    // The size the window is laid out at for screenshots (it runs maximized).
    static QSize ScreenshotSize() { return QSize(1024, 720); }

    // Language, auto-detection and the custom preview handler from the menu's check marks.
    void ApplyCommonOptions(kw::TKwPrintBaseComponent* Component);
    // The options, two-pass mode and the report options, then Preview or Print.
    void Preview();
    void Print();
    // The lines the report description window shows.
    QStringList DescriptionLines() const;
    void ShowDescription();
    void About();
    // The language position of the first checked language item, 0 when none is checked.
    int CheckedLanguage() const;
    // Checks the item of a language (as a click on it would).
    void SelectLanguage(kw::TKwRLangID Language);

    std::unique_ptr<kw::TDecisionQuery> DecisionQuery;
    std::unique_ptr<kw::TDecisionCube> DecisionCube;
    std::unique_ptr<kw::TDecisionSource> DecisionSource;
    std::unique_ptr<kw::TDecisionGrid> DecisionGrid;
    std::unique_ptr<kw::TKwPrintDecisionGrid> KwPrintDecisionGrid;
    TCustomPreviewHandler* CustomPreviewHandler = nullptr;

    QToolBar* ToolBar = nullptr;
    QToolButton* btnExit = nullptr;
    QToolButton* btnPreview = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnRepNote = nullptr;
    TDemoStatusBar* StatusBar = nullptr;

    QAction* miReportDescription = nullptr;
    QAction* miExit = nullptr;
    QAction* miLanguages[kw::LanguageCount] = {};
    QAction* miAutoDetect = nullptr;
    QAction* miAutoFit = nullptr;
    QAction* miWordWrap = nullptr;
    QAction* miCustomPreview = nullptr;
    QAction* miTwoPass = nullptr;
    QAction* miAbout = nullptr;

private:
    void buildData();
    void buildReport();
    void buildMenus();
    void buildToolBar();
    void prepareReport();
};

} // namespace kwdemo::cube
