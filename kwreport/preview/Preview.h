#pragma once

#include "lang/KwLang.h"
#include "preview/KwRView.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QPointer>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QSlider;
class QToolButton;
class QUrl;

namespace kw {

class TKwNumberEdit;
class TfrmKwPreview;

// The pages of the bar on display as small pictures, for the thumbnail strip: each drawn
// when the strip first shows it.
class TKwRThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr QSize ThumbnailSize{112, 158};

    TKwRThumbnailModel(TKwRPreview* Preview, QObject* parent);
    // The pages or the bar changed: every picture is drawn anew.
    void Reset();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TKwRPreview* m_preview;
    mutable QHash<int, QPixmap> m_pictures;
};

// The magnifying lens: a small tool window that shows the page under the pointer larger.
class TKwRLensForm : public QWidget {
    Q_OBJECT
public:
    explicit TKwRLensForm(TfrmKwPreview* Owner);

    // The magnification in hundreds of percent (1 to 10).
    int Magnification() const;
    void SetMagnification(int Value);
    QSlider* TrackBar() const { return m_track; }
    QLabel* ScaleLabel() const { return m_scale; }
    QWidget* PaintBox() const { return m_box; }
    const QImage& LensImage() const { return m_image; }
    // The factor between the page on the lens and the page on display.
    int Factor() const;
    // The rectangle of the page surface the lens shows around Pointer (page surface pixels).
    QRect SourceRect(QPoint Pointer) const;
    // Shows the page around Pointer.
    void ShowAround(QPoint Pointer);
    // Renews the scale label and the picture (after the magnification or the zoom changed).
    void Refresh();

    // Factor at a zoom: Magnification × 100 div Zoom, at least 1.
    static int LensFactor(int Magnification, int Zoom);
    // The source rectangle for a paint box of size Box: (Box / Factor) centred on Pointer,
    // moved inside the canvas of size Canvas.
    static QRect LensSource(QPoint Pointer, QSize Box, int Factor, QSize Canvas);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TfrmKwPreview* m_owner;
    QSlider* m_track;
    QLabel* m_scale;
    QWidget* m_box;
    QImage m_image;
    QPoint m_pointer{-1, -1};
};

// The standard preview window: the preview control with a tool bar, a find bar and a status
// bar for page and bar navigation.
class TfrmKwPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKwPreview(QWidget* parent = nullptr);
    ~TfrmKwPreview() override;

    // The component whose pages the window shows.
    TKwPrintBaseComponent* Report() const { return m_report; }
    void SetReport(TKwPrintBaseComponent* Value);

    // What happens when the window becomes active for the first time and after the pages
    // were replaced: texts, zoom to the page width, page 1 and bar 1, the counts and the
    // bar controls.
    void FormActivate();
    // Applies the texts of the component's language.
    void ApplyTexts();
    TKwRLangID Language() const;

    // The zoom "custom" stands for.
    int RememberedZoom() const { return m_rememberedZoom; }
    // The user's choice of item Index in the scale combo.
    void ChooseScale(int Index);

    // The find bar.
    void ShowFindBar();
    void HideFindBar();
    void FindNext();
    void FindPrevious();
    // The text of the hit count ("3 of 12", or that nothing was found).
    QString FindStatus() const;

    TKwRLensForm* LensForm() const { return m_lens; }
    void ToggleLens();

    // One zoom step up or down through the preset zooms (Ctrl++ and Ctrl+−).
    void ZoomIn();
    void ZoomOut();
    // The many-pages view, the strip of page thumbnails beside the page, full screen.
    void SetManyPages(bool Value);
    void SetThumbnailsVisible(bool Value);
    bool ThumbnailsVisible() const;
    void ToggleFullScreen();
    // The menu of the page (copy text, copy picture, zoom, export), filled for a use.
    QMenu* PageMenu();
    void CopyPageText();
    void CopyPagePicture();
    // Opens the help page of the preview window; false (with a message) when it is missing.
    bool ShowHelp();
    // The installed help page, empty when none is found.
    static QString HelpFile();

    // What the window remembers between runs (zoom, size, margins, grid, thumbnails), kept in
    // the user's registry under PreviewRegistryKey. Off, nothing is read or written (a
    // window drawn into a picture).
    static constexpr const char* PreviewRegistryKey = "\\SOFTWARE\\Veltrona\\KwReport\\Preview";
    void SetRememberSettings(bool Value) { m_remember = Value; }
    void LoadSettings();
    void SaveSettings();

    // Tests replace the platform dialogs: printer setup (true on OK) and the open-file
    // dialog (an empty name on Cancel). nullptr restores the platform's dialogs.
    using PrinterSetupRunner = std::function<bool(QWidget* Parent)>;
    using OpenFileRunner = std::function<QString(QWidget* Parent, const QString& Filter)>;
    static void SetPrinterSetupRunner(PrinterSetupRunner Runner);
    static void SetOpenFileRunner(OpenFileRunner Runner);
    // Tests replace the desktop's opening of the help page (true when it opened).
    using HelpOpener = std::function<bool(const QUrl& Page)>;
    static void SetHelpOpener(HelpOpener Opener);

    // The window as it shows on screen, its lens included.
    QImage GrabWindow();

    TKwRPreview* KwRPreview = nullptr;
    QWidget* pnlToolBar = nullptr;
    QToolButton* btnPrinterSetup = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnOpenFromFile = nullptr;
    QToolButton* btnSaveToFile = nullptr;
    QToolButton* btnOnePage = nullptr;
    QToolButton* btnZoomTo100 = nullptr;
    QToolButton* btnZoomToWidth = nullptr;
    QToolButton* btnManyPages = nullptr;
    QComboBox* cbScale = nullptr;
    QToolButton* btnZoomIn = nullptr;
    QToolButton* btnZoomOut = nullptr;
    QToolButton* btnLens = nullptr;
    QToolButton* btnRuler = nullptr;
    QToolButton* btnGrid = nullptr;
    QToolButton* btnFind = nullptr;
    QToolButton* btnThumbnails = nullptr;
    QToolButton* btnFullScreen = nullptr;
    QToolButton* btnAbout = nullptr;
    QToolButton* btnClose = nullptr;
    QToolButton* btnHelp = nullptr;

    QWidget* pnlFind = nullptr;
    QLabel* lblFind = nullptr;
    QLineEdit* edFind = nullptr;
    QToolButton* btnFindPrevious = nullptr;
    QToolButton* btnFindNext = nullptr;
    QCheckBox* cbWholeWords = nullptr;
    QLabel* lblFindCount = nullptr;
    QToolButton* btnFindClose = nullptr;

    QWidget* pnlStatus = nullptr;
    QLabel* lblStatusCaption = nullptr;
    QToolButton* btnFirstPage = nullptr;
    QToolButton* btnPrevPage = nullptr;
    QLabel* lblPages = nullptr;
    TKwNumberEdit* edNumPage = nullptr;
    QLabel* lblNumPages = nullptr;
    QToolButton* btnNextPage = nullptr;
    QToolButton* btnLastPage = nullptr;
    QToolButton* btnFirstBar = nullptr;
    QToolButton* btnPrevBar = nullptr;
    QLabel* lblBars = nullptr;
    TKwNumberEdit* edNumBar = nullptr;
    QLabel* lblNumBars = nullptr;
    QToolButton* btnNextBar = nullptr;
    QToolButton* btnLastBar = nullptr;

    // The strip of page thumbnails beside the page.
    QListView* lvThumbnails = nullptr;
    // Zoom by click, from the menus of the zoom buttons.
    QAction* actZoomInByClick = nullptr;
    QAction* actZoomOutByClick = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

public Q_SLOTS:
    void done(int Result) override;

protected:
private:
    void buildToolBar();
    void buildFindBar();
    void buildStatusBar();
    void watchKeys();
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    void zoomChanged();
    void pageChanged();
    void barChanged();
    void zoomByClickButtons();
    void groupClicked(QToolButton* button, const std::vector<QToolButton*>& group);
    void pageButton(int tag);
    void barButton(int tag);
    void printerSetup();
    void print();
    void openFromFile();
    void saveToFile();
    void about();
    void findTextChanged();
    void search();
    void showHit(int index);
    void pagesReplaced();
    void buildThumbnails();
    void selectThumbnail();
    void applyScaleChoice();
    int zoomOfItem(int index) const;
    void setHint(QToolButton* button, int ident, const QKeySequence& keys);
    void stepZoom(bool up);

    QPointer<TKwPrintBaseComponent> m_report;
    int m_rememberedZoom = 75;
    bool m_activated = false;
    TKwRLensForm* m_lens = nullptr;
    QWidget* m_findRule = nullptr;
    TKwRThumbnailModel* m_thumbnails = nullptr;
    QString m_searched; // the text and option the hits are for
    bool m_searchedWholeWords = false;
    bool m_searchDone = false;
    int m_hit = -1;
    int m_scaleChoice = 9; // the item of the scale combo the window starts with
    int m_userChoice = -1; // the item the user chose last, -1 for none
    bool m_remember = true;
    bool m_shown = false;
    bool m_settingsLoaded = false;
};

// The About window of the library: the product title and the version line.
class TfrmKwAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKwAbout(TKwRLangID Language, QWidget* parent = nullptr);
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
};

// Shows the About window modally.
void ShowAboutWindow(TKwRLangID Language, QWidget* Parent = nullptr);

// Creates the preview window for the component, shows it modally and frees it.
void ShowPreviewWindow(TKwPrintBaseComponent& Component);

// Installs the preview window as the one print components open. It is done when this unit
// joins the program; a program that uses nothing else of the preview library calls it once
// at start, since a static library's units join a program only when referenced. Calling it
// again is harmless.
void InstallPreviewWindow();

} // namespace kw
