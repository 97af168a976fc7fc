#pragma once

// The custom preview form the demonstration programs show instead of the library's standard
// preview window: the preview control with menus, a tool panel and the page count.

#include "preview/KwRView.h"

#include <QDialog>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QToolButton;

namespace kwdemo {

class TfrmCustomPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCustomPreview(QWidget* parent = nullptr);
    ~TfrmCustomPreview() override;

    kw::TKwPrintBaseComponent* Report() const { return KwRPreview->Report(); }
    void SetReport(kw::TKwPrintBaseComponent* Report);

    // What happens when the form is shown: page 1 and bar 1, the hints, the bar items.
    void FormActivate();
    kw::TKwRLangID Language() const;

    kw::TKwRPreview* KwRPreview = nullptr;
    QMenuBar* MainMenu = nullptr;
    QFrame* pnlTools = nullptr;
    QToolButton* btnZoomToFit = nullptr;
    QToolButton* btnZoomTo100 = nullptr;
    QToolButton* btnZoomToWidth = nullptr;
    QToolButton* btnFirstPage = nullptr;
    QToolButton* btnPrevPage = nullptr;
    QToolButton* btnNextPage = nullptr;
    QToolButton* btnLastPage = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnClose = nullptr;
    QLabel* lblNumPages = nullptr;

    QAction* miPrint = nullptr;
    QAction* miSave = nullptr;
    QAction* miExit = nullptr;
    QAction* miZoomToFit = nullptr;
    QAction* miZoomTo100 = nullptr;
    QAction* miZoomToWidth = nullptr;
    QAction* miCustomZoom = nullptr;
    QAction* miFirstPage = nullptr;
    QAction* miPriorPage = nullptr;
    QAction* miNextPage = nullptr;
    QAction* miLastPage = nullptr;
    QAction* miFirstBar = nullptr;
    QAction* miPriorBar = nullptr;
    QAction* miNextBar = nullptr;
    QAction* miLastBar = nullptr;
    QAction* miShowMargins = nullptr;
    QAction* miShowGrid = nullptr;
    QAction* miZoomInc = nullptr;
    QAction* miZoomDec = nullptr;
    QAction* miAbout = nullptr;

    // Page and bar navigation by tag: 1 first, 2 prior, 3 next, 4 last.
    void GoToPage(int Tag);
    void GoToBar(int Tag);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void buildTools();
    void zoomChanged();
    void pageChanged();
    void barChanged();
    void print();
    void save();
    void about();
    void setZoomByClick(QAction* Checked);

    bool m_activated = false;
};

} // namespace kwdemo
