#include "CustPrev.h"

#include "DemoSupport.h"

#include "lang/TextIds.h"
#include "preview/Preview.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwdemo {

using namespace kw;

namespace {

QToolButton* toolButton(QWidget* parent, const QString& icon, bool checkable = false) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(DemoIcon(icon));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(30, 30);
    button->setCheckable(checkable);
    return button;
}

} // namespace

TfrmCustomPreview::TfrmCustomPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCustomPreview"));
    setWindowTitle(QStringLiteral("Custom preview form for KwReport component"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowState(Qt::WindowMaximized);
    resize(1000, 720);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu = new QMenuBar(this);
    layout->setMenuBar(MainMenu);
    buildMenus();
    buildTools();
    layout->addWidget(pnlTools);

    KwRPreview = new TKwRPreview(this);
    KwRPreview->setObjectName(QStringLiteral("KwRPreview"));
    QPalette palette = KwRPreview->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192)); // clSilver
    palette.setColor(QPalette::Base, QColor(192, 192, 192));
    KwRPreview->setPalette(palette);
    KwRPreview->setBackgroundRole(QPalette::Window);
    KwRPreview->setAutoFillBackground(true);
    // The menu's check mark and the control agree from the start.
    KwRPreview->SetZoomByClick(zcInc);
    layout->addWidget(KwRPreview, 1);

    connect(KwRPreview, &TKwRPreview::ZoomChanged, this, &TfrmCustomPreview::zoomChanged);
    connect(KwRPreview, &TKwRPreview::PageNumberChanged, this, &TfrmCustomPreview::pageChanged);
    connect(KwRPreview, &TKwRPreview::BarNumberChanged, this, &TfrmCustomPreview::barChanged);
}

TfrmCustomPreview::~TfrmCustomPreview() = default;

void TfrmCustomPreview::buildMenus() {
    QMenu* file = MainMenu->addMenu(QStringLiteral("&File"));
    miPrint = file->addAction(DemoIcon(QStringLiteral("print")), QStringLiteral("&Print"));
    miSave = file->addAction(DemoIcon(QStringLiteral("save")), QStringLiteral("&Save page as ..."));
    file->addSeparator();
    miExit = file->addAction(QStringLiteral("E&xit"));
    connect(miPrint, &QAction::triggered, this, &TfrmCustomPreview::print);
    connect(miSave, &QAction::triggered, this, &TfrmCustomPreview::save);
    connect(miExit, &QAction::triggered, this, &QDialog::reject);

    QMenu* view = MainMenu->addMenu(QStringLiteral("&View"));
    auto* zoomGroup = new QActionGroup(this);
    miZoomToFit = view->addAction(QStringLiteral("Zoom to page &fit"));
    miZoomTo100 = view->addAction(QStringLiteral("Zoom to &100%"));
    miZoomToWidth = view->addAction(QStringLiteral("Zoom to page &width"));
    miCustomZoom = view->addAction(QStringLiteral("&Custom zoom"));
    for (QAction* action : {miZoomToFit, miZoomTo100, miZoomToWidth, miCustomZoom}) {
        action->setCheckable(true);
        zoomGroup->addAction(action);
    }
    miZoomTo100->setChecked(true);
    connect(miZoomToFit, &QAction::triggered, this,
            [this] { KwRPreview->SetZoom(KwRPreview->GetPageZoom()); });
    connect(miZoomTo100, &QAction::triggered, this, [this] { KwRPreview->SetZoom(100); });
    connect(miZoomToWidth, &QAction::triggered, this,
            [this] { KwRPreview->SetZoom(KwRPreview->GetWidthZoom()); });

    QMenu* navigation = MainMenu->addMenu(QStringLiteral("&Navigation"));
    miFirstPage = navigation->addAction(QStringLiteral("&First page"));
    miPriorPage = navigation->addAction(QStringLiteral("&Prior page"));
    miNextPage = navigation->addAction(QStringLiteral("&Next page"));
    miLastPage = navigation->addAction(QStringLiteral("&Last page"));
    navigation->addSeparator();
    miFirstBar = navigation->addAction(QStringLiteral("First bar/sheet"));
    miPriorBar = navigation->addAction(QStringLiteral("Prior bar/sheet"));
    miNextBar = navigation->addAction(QStringLiteral("Next bar/sheet"));
    miLastBar = navigation->addAction(QStringLiteral("Last bar/sheet"));
    miPriorPage->setEnabled(false);
    miPriorBar->setEnabled(false);
    const QAction* pageItems[] = {miFirstPage, miPriorPage, miNextPage, miLastPage};
    const QAction* barItems[] = {miFirstBar, miPriorBar, miNextBar, miLastBar};
    for (int tag = 1; tag <= 4; ++tag) {
        connect(pageItems[tag - 1], &QAction::triggered, this, [this, tag] { GoToPage(tag); });
        connect(barItems[tag - 1], &QAction::triggered, this, [this, tag] { GoToBar(tag); });
    }

    QMenu* options = MainMenu->addMenu(QStringLiteral("&Options"));
    miShowMargins = options->addAction(QStringLiteral("Show &margins"));
    miShowGrid = options->addAction(QStringLiteral("Show &grid"));
    miShowMargins->setCheckable(true);
    miShowGrid->setCheckable(true);
    connect(miShowMargins, &QAction::toggled, this,
            [this](bool on) { KwRPreview->SetShowMargins(on); });
    connect(miShowGrid, &QAction::toggled, this, [this](bool on) { KwRPreview->SetShowGrid(on); });
    options->addSeparator();
    auto* clickGroup = new QActionGroup(this);
    miZoomInc = options->addAction(QStringLiteral("&Increase zoom scale by mouse click"));
    miZoomDec = options->addAction(QStringLiteral("&Decrease zoom scale by mouse click"));
    for (QAction* action : {miZoomInc, miZoomDec}) {
        action->setCheckable(true);
        clickGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { setZoomByClick(action); });
    }
    miZoomInc->setChecked(true);

    QMenu* help = MainMenu->addMenu(QStringLiteral("&Help"));
    miAbout =
        help->addAction(DemoIcon(QStringLiteral("about")), QStringLiteral("&About KwReport ..."));
    connect(miAbout, &QAction::triggered, this, &TfrmCustomPreview::about);
}

void TfrmCustomPreview::buildTools() {
    pnlTools = new QFrame(this);
    pnlTools->setObjectName(QStringLiteral("pnlTools"));
    pnlTools->setFrameShape(QFrame::Panel);
    pnlTools->setFrameShadow(QFrame::Raised);
    pnlTools->setFixedHeight(35);
    auto* row = new QHBoxLayout(pnlTools);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(1);

    btnZoomToFit = toolButton(pnlTools, QStringLiteral("one-page"), true);
    btnZoomTo100 = toolButton(pnlTools, QStringLiteral("zoom-100"), true);
    btnZoomToWidth = toolButton(pnlTools, QStringLiteral("zoom-width"), true);
    btnZoomTo100->setChecked(true);
    btnFirstPage = toolButton(pnlTools, QStringLiteral("first"));
    btnPrevPage = toolButton(pnlTools, QStringLiteral("previous"));
    btnNextPage = toolButton(pnlTools, QStringLiteral("next"));
    btnLastPage = toolButton(pnlTools, QStringLiteral("last"));
    btnPrint = toolButton(pnlTools, QStringLiteral("print"));
    btnClose = toolButton(pnlTools, QStringLiteral("close"));
    lblNumPages = new QLabel(pnlTools);
    lblNumPages->setObjectName(QStringLiteral("lblNumPages"));
    lblNumPages->setFixedWidth(126);
    lblNumPages->setAlignment(Qt::AlignCenter);

    auto separator = [&] {
        auto* line = new QFrame(pnlTools);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedHeight(24);
        row->addSpacing(3);
        row->addWidget(line);
        row->addSpacing(3);
    };
    row->addWidget(btnZoomToFit);
    row->addWidget(btnZoomTo100);
    row->addWidget(btnZoomToWidth);
    separator();
    row->addWidget(btnFirstPage);
    row->addWidget(btnPrevPage);
    row->addWidget(btnNextPage);
    row->addWidget(btnLastPage);
    separator();
    row->addWidget(btnPrint);
    row->addWidget(btnClose);
    row->addStretch(1);
    row->addWidget(lblNumPages);

    // The zoom buttons behave as a group that may also have none down: a click keeps its
    // own button down and the zoom change sets the others.
    connect(btnZoomToFit, &QToolButton::clicked, miZoomToFit, &QAction::trigger);
    connect(btnZoomTo100, &QToolButton::clicked, miZoomTo100, &QAction::trigger);
    connect(btnZoomToWidth, &QToolButton::clicked, miZoomToWidth, &QAction::trigger);
    connect(btnFirstPage, &QToolButton::clicked, this, [this] { GoToPage(1); });
    connect(btnPrevPage, &QToolButton::clicked, this, [this] { GoToPage(2); });
    connect(btnNextPage, &QToolButton::clicked, this, [this] { GoToPage(3); });
    connect(btnLastPage, &QToolButton::clicked, this, [this] { GoToPage(4); });
    connect(btnPrint, &QToolButton::clicked, this, &TfrmCustomPreview::print);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
}

void TfrmCustomPreview::SetReport(TKwPrintBaseComponent* Report) {
    KwRPreview->SetReport(Report);
    m_activated = false;
    if (isVisible())
        FormActivate();
}

TKwRLangID TfrmCustomPreview::Language() const {
    return Report() ? Report()->CurrentLanguage() : lnEnglish;
}

void TfrmCustomPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_activated)
        FormActivate();
}

void TfrmCustomPreview::FormActivate() {
    m_activated = true;
    const TKwRLangID language = Language();
    btnPrint->setToolTip(LoadLangString(language, text::PrintOnPrinter));
    btnZoomTo100->setToolTip(LoadLangString(language, text::ScaleLabel) + QStringLiteral(" 100%"));
    btnZoomToWidth->setToolTip(LoadLangString(language, text::FitToPageWidth));
    btnZoomToFit->setToolTip(LoadLangString(language, text::FitToWholePage));
    btnClose->setToolTip(LoadLangString(language, text::ClosePreview));
    btnFirstPage->setToolTip(LoadLangString(language, text::FirstPage));
    btnPrevPage->setToolTip(LoadLangString(language, text::PreviousPage));
    btnNextPage->setToolTip(LoadLangString(language, text::NextPage));
    btnLastPage->setToolTip(LoadLangString(language, text::LastPage));
    KwRPreview->SetPageNumber(1);
    KwRPreview->SetBarNumber(1);
    pageChanged();
    barChanged();
    zoomChanged();
}

void TfrmCustomPreview::GoToPage(int Tag) {
    const int current = KwRPreview->PageNumber();
    const int count = Report() ? Report()->GetPageCount() : 0;
    switch (Tag) {
    case 1:
        KwRPreview->SetPageNumber(1);
        break;
    case 2:
        KwRPreview->SetPageNumber(current - 1);
        break;
    case 3:
        KwRPreview->SetPageNumber(current + 1);
        break;
    case 4:
        KwRPreview->SetPageNumber(count);
        break;
    default:
        break;
    }
}

void TfrmCustomPreview::GoToBar(int Tag) {
    const int current = KwRPreview->BarNumber();
    const int count = Report() ? Report()->GetBarCount() : 0;
    switch (Tag) {
    case 1:
        KwRPreview->SetBarNumber(1);
        break;
    case 2:
        KwRPreview->SetBarNumber(current - 1);
        break;
    case 3:
        KwRPreview->SetBarNumber(current + 1);
        break;
    case 4:
        KwRPreview->SetBarNumber(count);
        break;
    default:
        break;
    }
}

void TfrmCustomPreview::zoomChanged() {
    const int zoom = KwRPreview->Zoom();
    QAction* checked = miCustomZoom;
    if (zoom == 100)
        checked = miZoomTo100;
    else if (zoom == KwRPreview->GetWidthZoom())
        checked = miZoomToWidth;
    else if (zoom == KwRPreview->GetPageZoom())
        checked = miZoomToFit;
    checked->setChecked(true);
    btnZoomTo100->setChecked(checked == miZoomTo100);
    btnZoomToWidth->setChecked(checked == miZoomToWidth);
    btnZoomToFit->setChecked(checked == miZoomToFit);
}

void TfrmCustomPreview::pageChanged() {
    const int page = KwRPreview->PageNumber();
    const int count = Report() ? Report()->GetPageCount() : 0;
    const bool valid = page >= 1 && page <= count;
    miFirstPage->setEnabled(valid);
    miPriorPage->setEnabled(page > 1);
    miNextPage->setEnabled(page < count);
    miLastPage->setEnabled(true);
    btnFirstPage->setEnabled(miFirstPage->isEnabled());
    btnPrevPage->setEnabled(miPriorPage->isEnabled());
    btnNextPage->setEnabled(miNextPage->isEnabled());
    btnLastPage->setEnabled(true);
    const TKwRLangID language = Language();
    // The texts carry their own trailing blanks in some languages.
    lblNumPages->setText(LoadLangString(language, text::PageNumberLabel).trimmed() +
                         QLatin1Char(' ') + QString::number(page) + QLatin1Char(' ') +
                         LoadLangString(language, text::OfCountLabel).trimmed() + QLatin1Char(' ') +
                         QString::number(count));
}

void TfrmCustomPreview::barChanged() {
    const int bar = KwRPreview->BarNumber();
    const int count = Report() ? Report()->GetBarCount() : 0;
    if (count < 2) {
        for (QAction* action : {miFirstBar, miPriorBar, miNextBar, miLastBar})
            action->setEnabled(false);
        return;
    }
    miFirstBar->setEnabled(bar >= 1 && bar <= count);
    miPriorBar->setEnabled(bar > 1);
    miNextBar->setEnabled(bar < count);
    miLastBar->setEnabled(true);
}

void TfrmCustomPreview::setZoomByClick(QAction* Checked) {
    Checked->setChecked(true);
    KwRPreview->SetZoomByClick(Checked == miZoomDec ? zcDec : zcInc);
}

void TfrmCustomPreview::print() {
    if (Report())
        RunGuarded(this, windowTitle(), [this] { Report()->Print(); });
}

void TfrmCustomPreview::save() {
    if (Report())
        RunGuarded(this, windowTitle(), [this] { Report()->Save(); });
}

void TfrmCustomPreview::about() {
    ShowAboutWindow(Language(), this);
}

} // namespace kwdemo
