#include "preview/Preview.h"

#include "platform/classes/Registry.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Color.h"
#include "platform/printers/Printers.h"
#include "preview/PreviewIcons.h"
#include "print/KwRPESet.h"
#include "print/PageImage.h"
#include "print/PgxFile.h"
#include "print/PreviewHook.h"
#include "print/PrintKw.h"
#include "widgets/KwNumEd.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace kw {

namespace {

// Texts of the find bar.
enum FindIdent {
    idFindText = 1840,     // "Find text"
    idFindLabel = 1841,    // "Find:"
    idFindNext = 1842,     // "Next match"
    idFindPrevious = 1843, // "Previous match"
    idWholeWords = 1844,   // "Whole words"
    idFindCount = 1845,    // "%d of %d"
    idNoMatches = 1846,    // "No matches"
    idFindClose = 1847,    // "Close the find bar"
};

// Texts of the page menu, the thumbnails, full screen, help and zoom by click.
enum ViewIdent {
    idCopyPageText = 5050,    // "Copy page text"
    idCopyPagePicture = 5051, // "Copy page as picture"
    idZoomMenu = 5052,        // "Zoom"
    idExportMenu = 5053,      // "Export..."
    idThumbnails = 5054,      // "Page thumbnails"
    idThumbnailsHint = 5055,  // "Show/hide the page thumbnails"
    idFullScreen = 5056,      // "Full screen"
    idHelpMissing = 5057,     // "The help page %s cannot be found."
    idZoomInByClick = 5062,   // "Zoom in with each click on the page"
    idZoomOutByClick = 5063,  // "Zoom out with each click on the page"
};

struct ScaleItem {
    const char* text; // nullptr: a text of the string table
    int zoom;
};
constexpr std::array<int, 9> presetZooms{500, 400, 200, 150, 100, 75, 50, 25, 10};
constexpr int itemWidth = 9, itemPage = 10, itemCustom = 11;

QString formatNumbers(QString text, std::initializer_list<int> numbers) {
    return FormatLangNumbers(std::move(text), numbers);
}

// "Description|*.ext|Description|*.*" as the platform's dialogs take it, in Qt's form.
QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString pattern = parts[i + 1];
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (%1)").arg(pattern);
        result << description;
    }
    return result.join(QStringLiteral(";;"));
}

TfrmKwPreview::PrinterSetupRunner& printerSetupRunner() {
    static TfrmKwPreview::PrinterSetupRunner runner;
    return runner;
}

TfrmKwPreview::OpenFileRunner& openFileRunner() {
    static TfrmKwPreview::OpenFileRunner runner;
    return runner;
}

TfrmKwPreview::HelpOpener& helpOpener() {
    static TfrmKwPreview::HelpOpener opener;
    return opener;
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(22);
    return line;
}

// The paint box of the lens.
class LensBox : public QWidget {
public:
    explicit LensBox(const QImage* image, QWidget* parent) : QWidget(parent), m_image(image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!m_image->isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(rect(), *m_image);
        }
    }

private:
    const QImage* m_image;
};

void showError(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message,
                    QMessageBox::Ok, parent);
    ExecDialog(box);
}

// Runs an action on the report: an error it raises is shown over the window instead of
// passed on. True when the action ran through.
template <typename Action>
bool runShowingErrors(QWidget* window, Action&& action) {
    try {
        action();
        return true;
    } catch (const Exception& e) {
        showError(window, e.Message());
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Thumbnails

TKwRThumbnailModel::TKwRThumbnailModel(TKwRPreview* Preview, QObject* parent)
    : QAbstractListModel(parent), m_preview(Preview) {}

void TKwRThumbnailModel::Reset() {
    beginResetModel();
    m_pictures.clear();
    endResetModel();
}

int TKwRThumbnailModel::rowCount(const QModelIndex& parent) const {
    const TKwPrintBaseComponent* report = m_preview->Report();
    return parent.isValid() || !report ? 0 : report->GetPageCount();
}

QVariant TKwRThumbnailModel::data(const QModelIndex& index, int role) const {
    const TKwPrintBaseComponent* report = m_preview->Report();
    if (!index.isValid() || !report || index.row() >= rowCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString::number(index.row() + 1);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignTop);
    if (role != Qt::DecorationRole)
        return QVariant();
    if (const auto it = m_pictures.constFind(index.row()); it != m_pictures.constEnd())
        return *it;
    const int bar = m_preview->BarNumber() - 1;
    const TPageInfo* page = report->FindPage(index.row(), bar);
    QPixmap picture;
    if (page && page->PageIndex == index.row() && page->BarIndex == bar && page->PageWidth() > 0 &&
        page->PageHeight() > 0) {
        // The page fitted into the thumbnail's box, with its frame.
        const QSize size = QSizeF(page->PageWidth(), page->PageHeight())
                               .scaled(QSizeF(ThumbnailSize), Qt::KeepAspectRatio)
                               .toSize()
                               .expandedTo(QSize(8, 8));
        QImage image = RenderPagePart(*page, size, QRect(QPoint(0, 0), size));
        QPainter painter(&image);
        painter.setPen(QColor(96, 96, 96));
        painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
        painter.end();
        picture = QPixmap::fromImage(image);
    }
    m_pictures.insert(index.row(), picture);
    return picture;
}

// ---------------------------------------------------------------------------------------
// The lens

TKwRLensForm::TKwRLensForm(TfrmKwPreview* Owner)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint), m_owner(Owner) {
    setWindowTitle(LoadLangString(Owner->Language(), 1818));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(2);
    m_track = new QSlider(Qt::Horizontal, this);
    m_track->setRange(1, 10);
    m_track->setSingleStep(1);
    m_track->setPageStep(1);
    m_track->setTickPosition(QSlider::TicksBelow);
    m_track->setTickInterval(1);
    m_track->setValue(2);
    m_scale = new QLabel(this);
    m_scale->setAlignment(Qt::AlignCenter);
    m_box = new LensBox(&m_image, this);
    m_box->setMinimumSize(40, 30);
    layout->addWidget(m_track);
    layout->addWidget(m_scale);
    layout->addWidget(m_box, 1);
    connect(m_track, &QSlider::valueChanged, this, [this] { Refresh(); });
    Refresh();
    resize(250, 150);
}

int TKwRLensForm::Magnification() const {
    return m_track->value();
}

void TKwRLensForm::SetMagnification(int Value) {
    m_track->setValue(Value);
}

void TKwRLensForm::Refresh() {
    m_scale->setText(LoadLangString(m_owner->Language(), 1805) + QLatin1Char(' ') +
                     QString::number(Magnification() * 100) + QLatin1Char('%'));
    if (m_pointer.x() >= 0)
        ShowAround(m_pointer);
}

int TKwRLensForm::LensFactor(int Magnification, int Zoom) {
    return std::max(1, Magnification * 100 / std::max(1, Zoom));
}

QRect TKwRLensForm::LensSource(QPoint Pointer, QSize Box, int Factor, QSize Canvas) {
    Factor = std::max(1, Factor);
    const QSize size(std::max(1, Box.width() / Factor), std::max(1, Box.height() / Factor));
    int left = Pointer.x() - size.width() / 2;
    int top = Pointer.y() - size.height() / 2;
    if (left + size.width() > Canvas.width())
        left = Canvas.width() - size.width();
    if (top + size.height() > Canvas.height())
        top = Canvas.height() - size.height();
    left = std::max(0, left);
    top = std::max(0, top);
    return QRect(QPoint(left, top), size);
}

int TKwRLensForm::Factor() const {
    return LensFactor(Magnification(), m_owner->KwRPreview->Zoom());
}

QRect TKwRLensForm::SourceRect(QPoint Pointer) const {
    return LensSource(Pointer, m_box->size(), Factor(), m_owner->KwRPreview->GetCanvas()->size());
}

void TKwRLensForm::ShowAround(QPoint Pointer) {
    m_pointer = Pointer;
    const int factor = Factor();
    const QRect source = SourceRect(Pointer);
    m_image = m_owner->KwRPreview->RenderMagnified(source, factor);
    if (m_image.size() != m_box->size() && !m_box->size().isEmpty())
        m_image = m_image.scaled(m_box->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_box->update();
}

void TKwRLensForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_owner->btnLens->setChecked(true);
    if (m_pointer.x() < 0) {
        // Until the pointer moves over the page the lens shows the middle of the view.
        TKwRPreview* preview = m_owner->KwRPreview;
        ShowAround(preview->GetCanvas()->mapFrom(preview->viewport(),
                                                 preview->viewport()->rect().center()));
    }
}

void TKwRLensForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_owner->btnLens->setChecked(false);
}

void TKwRLensForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_pointer.x() >= 0)
        ShowAround(m_pointer);
}

// ---------------------------------------------------------------------------------------
// The window

TfrmKwPreview::TfrmKwPreview(QWidget* parent) : QDialog(parent) {
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowIcon(PreviewIcon(QStringLiteral("kwreport")));
    setSizeGripEnabled(false);
    resize(619, 400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    buildFindBar();
    KwRPreview = new TKwRPreview(this);
    KwRPreview->setObjectName(QStringLiteral("KwRPreview"));
    buildStatusBar();
    auto rule = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setFixedHeight(1);
        QPalette p = line->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Mid));
        line->setPalette(p);
        return line;
    };
    layout->addWidget(pnlToolBar);
    layout->addWidget(rule());
    layout->addWidget(pnlFind);
    QFrame* findRule = rule();
    layout->addWidget(findRule);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    buildThumbnails();
    middle->addWidget(lvThumbnails);
    middle->addWidget(KwRPreview, 1);
    layout->addLayout(middle, 1);
    layout->addWidget(rule());
    layout->addWidget(pnlStatus);
    // The find bar's rule comes and goes with the bar.
    findRule->setVisible(false);
    pnlFind->installEventFilter(this);
    m_findRule = findRule;

    connect(KwRPreview, &TKwRPreview::ZoomChanged, this, [this] { zoomChanged(); });
    connect(KwRPreview, &TKwRPreview::PageNumberChanged, this, [this] { pageChanged(); });
    connect(KwRPreview, &TKwRPreview::BarNumberChanged, this, [this] {
        barChanged();
        m_thumbnails->Reset(); // the pages of another bar
        selectThumbnail();
    });
    connect(KwRPreview, &TKwRPreview::PageNumberChanged, this, [this] { selectThumbnail(); });
    connect(KwRPreview, &TKwRPreview::ManyPagesChanged, this, [this] {
        btnManyPages->setChecked(KwRPreview->ManyPages());
        zoomChanged();
    });
    connect(KwRPreview, &TKwRPreview::PageContextMenu, this,
            [this](QPoint global) { PageMenu()->popup(global); });
    connect(KwRPreview, &TKwRPreview::PageMouseMove, this, [this](QPoint position) {
        if (m_lens && m_lens->isVisible() && !m_lens->frameGeometry().contains(QCursor::pos()))
            m_lens->ShowAround(position);
    });

    cbScale->setCurrentIndex(itemWidth);
    watchKeys();
    ApplyTexts();
}

TfrmKwPreview::~TfrmKwPreview() {
    // The child widgets outlive this part of the window while the dialog tears them down;
    // they must no longer reach its key handling or its handlers.
    removeEventFilter(this);
    for (QObject* child : findChildren<QObject*>()) {
        child->removeEventFilter(this);
        QObject::disconnect(child, nullptr, this, nullptr);
    }
}

void TfrmKwPreview::buildToolBar() {
    pnlToolBar = new QWidget(this);
    pnlToolBar->setObjectName(QStringLiteral("pnlToolBar"));
    // A window narrower than every button leaves the last ones out of view rather than
    // refusing to become that narrow.
    pnlToolBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* bar = new QHBoxLayout(pnlToolBar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(1);
    auto button = [&](const char* name, const char* icon, bool checkable = false) {
        auto* b = new QToolButton(pnlToolBar);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setIcon(PreviewIcon(QLatin1String(icon)));
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(28, 28);
        b->setCheckable(checkable);
        // Reached with Tab and pressed with Space, but a mouse click leaves the focus on
        // the page, where the keys of the window act.
        b->setFocusPolicy(Qt::TabFocus);
        bar->addWidget(b);
        return b;
    };
    auto gap = [&] {
        bar->addSpacing(3);
        bar->addWidget(separator(pnlToolBar));
        bar->addSpacing(3);
    };
    btnPrinterSetup = button("btnPrinterSetup", "printer-setup");
    btnPrint = button("btnPrint", "print");
    gap();
    btnOpenFromFile = button("btnOpenFromFile", "open");
    btnSaveToFile = button("btnSaveToFile", "save");
    gap();
    btnOnePage = button("btnOnePage", "one-page", true);
    btnZoomTo100 = button("btnZoomTo100", "zoom-100", true);
    btnZoomToWidth = button("btnZoomToWidth", "zoom-width", true);
    btnManyPages = button("btnManyPages", "many-pages", true);
    bar->addSpacing(4);
    cbScale = new QComboBox(pnlToolBar);
    cbScale->setObjectName(QStringLiteral("cbScale"));
    cbScale->setFixedWidth(140);
    for (int zoom : presetZooms)
        cbScale->addItem(QString::number(zoom) + QLatin1Char('%'));
    cbScale->addItem(QString());
    cbScale->addItem(QString());
    cbScale->addItem(QString());
    cbScale->setFocusPolicy(Qt::TabFocus);
    bar->addWidget(cbScale);
    bar->addSpacing(4);
    // The zoom buttons zoom at once; their menus switch zoom by click on and off.
    btnZoomIn = button("btnZoomIn", "zoom-in");
    btnZoomOut = button("btnZoomOut", "zoom-out");
    actZoomInByClick = new QAction(this);
    actZoomOutByClick = new QAction(this);
    for (auto [b, action] :
         {std::pair{btnZoomIn, actZoomInByClick}, {btnZoomOut, actZoomOutByClick}}) {
        action->setCheckable(true);
        auto* menu = new QMenu(b);
        menu->addAction(actZoomInByClick);
        menu->addAction(actZoomOutByClick);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setFixedSize(40, 28);
    }
    btnLens = button("btnLens", "lens", true);
    gap();
    btnRuler = button("btnRuler", "margins", true);
    btnGrid = button("btnGrid", "grid", true);
    btnFind = button("btnFind", "find", true);
    btnThumbnails = button("btnThumbnails", "thumbnails", true);
    btnFullScreen = button("btnFullScreen", "full-screen", true);
    gap();
    btnAbout = button("btnAbout", "about");
    btnAbout->setFixedSize(30, 28);
    btnClose = button("btnClose", "close");
    btnHelp = button("btnHelp", "help");
    bar->addStretch(1);
    btnZoomTo100->setChecked(true);

    connect(btnPrinterSetup, &QToolButton::clicked, this, [this] { printerSetup(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { print(); });
    connect(btnOpenFromFile, &QToolButton::clicked, this, [this] { openFromFile(); });
    connect(btnSaveToFile, &QToolButton::clicked, this, [this] { saveToFile(); });
    // The zoom buttons of one page leave the view of many pages.
    connect(btnOnePage, &QToolButton::clicked, this, [this] {
        SetManyPages(false);
        ChooseScale(itemPage);
    });
    connect(btnZoomTo100, &QToolButton::clicked, this, [this] {
        SetManyPages(false);
        ChooseScale(4);
    });
    connect(btnZoomToWidth, &QToolButton::clicked, this, [this] {
        SetManyPages(false);
        ChooseScale(itemWidth);
    });
    connect(btnManyPages, &QToolButton::clicked, this, [this](bool down) { SetManyPages(down); });
    connect(cbScale, &QComboBox::activated, this, [this](int index) { ChooseScale(index); });
    connect(btnZoomIn, &QToolButton::clicked, this, [this] { ZoomIn(); });
    connect(btnZoomOut, &QToolButton::clicked, this, [this] { ZoomOut(); });
    connect(actZoomInByClick, &QAction::triggered, this, [this](bool on) {
        if (on)
            actZoomOutByClick->setChecked(false);
        zoomByClickButtons();
    });
    connect(actZoomOutByClick, &QAction::triggered, this, [this](bool on) {
        if (on)
            actZoomInByClick->setChecked(false);
        zoomByClickButtons();
    });
    connect(btnLens, &QToolButton::clicked, this, [this] { ToggleLens(); });
    connect(btnRuler, &QToolButton::toggled, this,
            [this](bool down) { KwRPreview->SetShowMargins(down); });
    connect(btnGrid, &QToolButton::toggled, this,
            [this](bool down) { KwRPreview->SetShowGrid(down); });
    connect(btnFind, &QToolButton::clicked, this, [this](bool down) {
        if (down)
            ShowFindBar();
        else
            HideFindBar();
    });
    connect(btnThumbnails, &QToolButton::clicked, this,
            [this](bool down) { SetThumbnailsVisible(down); });
    connect(btnFullScreen, &QToolButton::clicked, this, [this] { ToggleFullScreen(); });
    connect(btnAbout, &QToolButton::clicked, this, [this] { about(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnHelp, &QToolButton::clicked, this, [this] { ShowHelp(); });
}

void TfrmKwPreview::buildFindBar() {
    pnlFind = new QWidget(this);
    pnlFind->setObjectName(QStringLiteral("pnlFind"));
    auto* bar = new QHBoxLayout(pnlFind);
    bar->setContentsMargins(8, 3, 6, 3);
    bar->setSpacing(4);
    lblFind = new QLabel(pnlFind);
    edFind = new QLineEdit(pnlFind);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setClearButtonEnabled(true);
    edFind->setFixedWidth(240);
    auto button = [&](const char* icon) {
        auto* b = new QToolButton(pnlFind);
        b->setAutoRaise(true);
        b->setIcon(PreviewIcon(QLatin1String(icon)));
        b->setIconSize(QSize(16, 16));
        b->setFixedSize(24, 24);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnFindPrevious = button("find-previous");
    btnFindNext = button("find-next");
    cbWholeWords = new QCheckBox(pnlFind);
    cbWholeWords->setFocusPolicy(Qt::NoFocus);
    lblFindCount = new QLabel(pnlFind);
    lblFindCount->setMinimumWidth(110);
    btnFindClose = button("find-close");
    bar->addWidget(lblFind);
    bar->addWidget(edFind);
    bar->addWidget(btnFindPrevious);
    bar->addWidget(btnFindNext);
    bar->addSpacing(8);
    bar->addWidget(cbWholeWords);
    bar->addSpacing(12);
    bar->addWidget(lblFindCount);
    bar->addStretch(1);
    bar->addWidget(btnFindClose);
    pnlFind->hide();

    connect(edFind, &QLineEdit::returnPressed, this, [this] {
        if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
            FindPrevious();
        else
            FindNext();
    });
    connect(edFind, &QLineEdit::textChanged, this, [this] { findTextChanged(); });
    connect(cbWholeWords, &QCheckBox::toggled, this, [this] { findTextChanged(); });
    connect(btnFindNext, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(btnFindPrevious, &QToolButton::clicked, this, [this] { FindPrevious(); });
    connect(btnFindClose, &QToolButton::clicked, this, [this] { HideFindBar(); });
}

void TfrmKwPreview::buildStatusBar() {
    pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    auto* bar = new QHBoxLayout(pnlStatus);
    bar->setContentsMargins(4, 2, 8, 2);
    bar->setSpacing(2);
    auto button = [&](const char* icon, int tag) {
        auto* b = new QToolButton(pnlStatus);
        b->setAutoRaise(true);
        b->setIcon(PreviewIcon(QLatin1String(icon)));
        b->setIconSize(QSize(16, 16));
        b->setFixedSize(24, 24);
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("Tag", tag);
        bar->addWidget(b);
        return b;
    };
    auto label = [&] {
        auto* l = new QLabel(pnlStatus);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 128));
        l->setPalette(p);
        l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        l->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(l);
        return l;
    };
    auto edit = [&] {
        auto* e = new TKwNumberEdit(pnlStatus);
        e->SetIntegerOnly(true);
        e->SetValue(1);
        e->setFixedWidth(56);
        bar->addWidget(e);
        return e;
    };
    btnFirstPage = button("first", 1);
    btnPrevPage = button("previous", 2);
    lblPages = label();
    edNumPage = edit();
    lblNumPages = label();
    btnNextPage = button("next", 3);
    btnLastPage = button("last", 4);
    bar->addSpacing(16);
    btnFirstBar = button("first", 1);
    btnPrevBar = button("previous", 2);
    lblBars = label();
    edNumBar = edit();
    lblNumBars = label();
    btnNextBar = button("next", 3);
    btnLastBar = button("last", 4);
    bar->addStretch(1);
    lblStatusCaption = new QLabel(pnlStatus);
    lblStatusCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette p = lblStatusCaption->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    lblStatusCaption->setPalette(p);
    QFont bold = lblStatusCaption->font();
    bold.setBold(true);
    lblStatusCaption->setFont(bold);
    bar->addWidget(lblStatusCaption);

    for (QToolButton* b : {btnFirstPage, btnPrevPage, btnNextPage, btnLastPage})
        connect(b, &QToolButton::clicked, this,
                [this, b] { pageButton(b->property("Tag").toInt()); });
    for (QToolButton* b : {btnFirstBar, btnPrevBar, btnNextBar, btnLastBar})
        connect(b, &QToolButton::clicked, this,
                [this, b] { barButton(b->property("Tag").toInt()); });
    // A number outside the pages is ignored and the edit shows the page on display again,
    // so leaving it never meets the edit's range check.
    connect(edNumPage, &QLineEdit::editingFinished, this, [this] {
        KwRPreview->SetPageNumber(edNumPage->AsInteger());
        edNumPage->SetValue(KwRPreview->PageNumber());
    });
    connect(edNumBar, &QLineEdit::editingFinished, this, [this] {
        KwRPreview->SetBarNumber(edNumBar->AsInteger());
        edNumBar->SetValue(KwRPreview->BarNumber());
    });
}

void TfrmKwPreview::watchKeys() {
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

TKwRLangID TfrmKwPreview::Language() const {
    return m_report ? m_report->CurrentLanguage() : lnEnglish;
}

void TfrmKwPreview::SetReport(TKwPrintBaseComponent* Value) {
    m_report = Value;
    KwRPreview->SetReport(Value);
    m_thumbnails->Reset();
    m_searchDone = false;
    if (m_activated)
        FormActivate();
}

void TfrmKwPreview::ApplyTexts() {
    const TKwRLangID language = Language();
    auto text = [language](int ident) { return LoadLangString(language, ident); };
    // The document's title follows the caption only when the document has one.
    QString caption = text(1800);
    if (m_report && !m_report->KwProperty()->Title().trimmed().isEmpty())
        caption += QStringLiteral(" / ") + m_report->KwProperty()->Title();
    setWindowTitle(caption);
    cbScale->setItemText(itemWidth, text(1807));
    cbScale->setItemText(itemPage, text(1808));
    cbScale->setItemText(itemCustom, text(1809));
    // Every hint names the keys of its command.
    setHint(btnPrinterSetup, 1819, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    setHint(btnPrint, 1801, QKeySequence(Qt::CTRL | Qt::Key_P));
    setHint(btnOpenFromFile, 1853, QKeySequence(Qt::CTRL | Qt::Key_O));
    setHint(btnSaveToFile, 1802, QKeySequence(Qt::CTRL | Qt::Key_S));
    setHint(btnManyPages, 1804, QKeySequence(Qt::CTRL | Qt::Key_3));
    cbScale->setToolTip(text(1806));
    setHint(btnOnePage, 1808, QKeySequence(Qt::CTRL | Qt::Key_1));
    btnZoomTo100->setToolTip(cbScale->itemText(4) + QStringLiteral(" (") +
                             QKeySequence(Qt::CTRL | Qt::Key_0).toString(QKeySequence::NativeText) +
                             QLatin1Char(')'));
    setHint(btnZoomToWidth, 1807, QKeySequence(Qt::CTRL | Qt::Key_2));
    setHint(btnZoomIn, 1810, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    setHint(btnZoomOut, 1811, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    actZoomInByClick->setText(text(idZoomInByClick));
    actZoomOutByClick->setText(text(idZoomOutByClick));
    setHint(btnLens, 1812, QKeySequence(Qt::CTRL | Qt::Key_L));
    setHint(btnRuler, 1813, QKeySequence(Qt::CTRL | Qt::Key_M));
    setHint(btnGrid, 1814, QKeySequence(Qt::CTRL | Qt::Key_G));
    setHint(btnThumbnails, idThumbnailsHint, QKeySequence(Qt::CTRL | Qt::Key_T));
    setHint(btnFullScreen, idFullScreen, QKeySequence(Qt::Key_F11));
    setHint(btnAbout, 1815, QKeySequence(Qt::CTRL | Qt::Key_A));
    setHint(btnClose, 1816, QKeySequence(Qt::Key_Escape));
    setHint(btnHelp, 1817, QKeySequence(Qt::Key_F1));
    setHint(btnFirstPage, 1820, QKeySequence(Qt::Key_Home));
    setHint(btnPrevPage, 1821, QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    setHint(btnNextPage, 1822, QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    setHint(btnLastPage, 1823, QKeySequence(Qt::Key_End));
    setHint(btnFirstBar, 1824, QKeySequence(Qt::CTRL | Qt::Key_Left));
    setHint(btnPrevBar, 1825, QKeySequence(Qt::Key_Left));
    setHint(btnNextBar, 1826, QKeySequence(Qt::Key_Right));
    setHint(btnLastBar, 1827, QKeySequence(Qt::CTRL | Qt::Key_Right));
    lblPages->setText(text(1828));
    lblBars->setText(text(1829));
    if (m_report) {
        lblNumPages->setText(text(1830) + QString::number(m_report->GetPageCount()));
        lblNumBars->setText(text(1830) + QString::number(m_report->GetBarCount()));
    }
    setHint(btnFind, idFindText, QKeySequence(Qt::CTRL | Qt::Key_F));
    lblFind->setText(text(idFindLabel));
    setHint(btnFindNext, idFindNext, QKeySequence(Qt::Key_F3));
    setHint(btnFindPrevious, idFindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3));
    cbWholeWords->setText(text(idWholeWords));
    setHint(btnFindClose, idFindClose, QKeySequence(Qt::Key_Escape));
    edFind->setPlaceholderText(text(idFindText));
    if (m_lens) {
        m_lens->setWindowTitle(text(1818));
        m_lens->SetMagnification(m_lens->Magnification());
    }
    // The combo is as wide as its longest text needs, at least its designed width.
    int widest = 0;
    for (int i = 0; i < cbScale->count(); ++i)
        widest = std::max(widest, cbScale->fontMetrics().horizontalAdvance(cbScale->itemText(i)));
    cbScale->setFixedWidth(std::max(140, widest + 44));
}

void TfrmKwPreview::setHint(QToolButton* button, int ident, const QKeySequence& keys) {
    button->setToolTip(LoadLangString(Language(), ident) + QStringLiteral(" (") +
                       keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
}

void TfrmKwPreview::FormActivate() {
    if (!m_activated && !m_settingsLoaded)
        LoadSettings();
    m_activated = true;
    lblStatusCaption->clear();
    ApplyTexts();
    if (layout())
        layout()->activate();
    applyScaleChoice();
    KwRPreview->SetPageNumber(1);
    KwRPreview->SetBarNumber(1);
    const bool bars = m_report && m_report->GetBarCount() >= 2;
    for (QWidget* w : std::initializer_list<QWidget*>{lblBars, edNumBar, lblNumBars, btnFirstBar,
                                                      btnPrevBar, btnNextBar, btnLastBar}) {
        w->setVisible(bars);
        w->setEnabled(bars);
    }
    zoomChanged();
    pageChanged();
    barChanged();
}

void TfrmKwPreview::showEvent(QShowEvent* event) {
    m_shown = true;
    QDialog::showEvent(event);
    if (!m_activated)
        FormActivate();
}

void TfrmKwPreview::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        lblStatusCaption->clear();
        ApplyTexts();
    }
}

// The zoom the window starts with: the page width, unless the last window was left at
// another zoom.
void TfrmKwPreview::applyScaleChoice() {
    // Not a choice of the user: the zoom "custom" stands for stays as it is.
    KwRPreview->SetZoom(zoomOfItem(m_scaleChoice));
    zoomChanged();
}

int TfrmKwPreview::zoomOfItem(int index) const {
    if (index >= 0 && index < int(presetZooms.size()))
        return presetZooms[std::size_t(index)];
    if (index == itemWidth)
        return KwRPreview->GetWidthZoom();
    if (index == itemPage)
        return KwRPreview->GetPageZoom();
    return m_rememberedZoom;
}

void TfrmKwPreview::ChooseScale(int index) {
    const int zoom = zoomOfItem(index);
    if (index >= 0 && index < itemCustom)
        m_rememberedZoom = zoom;
    m_userChoice = index;
    KwRPreview->SetZoom(zoom);
    zoomChanged();
}

void TfrmKwPreview::zoomChanged() {
    const int zoom = KwRPreview->Zoom();
    cbScale->setToolTip(LoadLangString(Language(), 1805) + QString::number(zoom) +
                        QLatin1Char('%'));
    btnZoomTo100->setChecked(false);
    btnZoomToWidth->setChecked(false);
    btnOnePage->setChecked(false);
    const auto preset = std::find(presetZooms.begin(), presetZooms.end(), zoom);
    if (preset != presetZooms.end()) {
        cbScale->setCurrentIndex(int(preset - presetZooms.begin()));
        if (zoom == 100)
            btnZoomTo100->setChecked(true);
    } else if (zoom == KwRPreview->GetWidthZoom()) {
        cbScale->setCurrentIndex(itemWidth);
        btnZoomToWidth->setChecked(true);
    } else if (zoom == KwRPreview->GetPageZoom()) {
        cbScale->setCurrentIndex(itemPage);
        btnOnePage->setChecked(true);
    } else {
        cbScale->setCurrentIndex(itemCustom);
    }
    if (KwRPreview->ManyPages()) {
        // One button of the group is down: the view of many pages.
        btnZoomTo100->setChecked(false);
        btnZoomToWidth->setChecked(false);
        btnOnePage->setChecked(false);
        btnManyPages->setChecked(true);
    }
    if (m_lens && m_lens->isVisible())
        m_lens->Refresh();
}

void TfrmKwPreview::pageChanged() {
    const int page = KwRPreview->PageNumber();
    const int count = m_report ? m_report->GetPageCount() : 1;
    btnPrevPage->setEnabled(page > 1);
    btnNextPage->setEnabled(page < count);
    btnFirstPage->setEnabled(true);
    btnLastPage->setEnabled(true);
    edNumPage->SetValue(page);
    edNumPage->SetMaxValue(count);
    lblNumPages->setText(LoadLangString(Language(), 1830) + QString::number(count));
}

void TfrmKwPreview::barChanged() {
    const int bar = KwRPreview->BarNumber();
    const int count = m_report ? m_report->GetBarCount() : 1;
    // With a single bar the bar controls stay hidden and disabled.
    const bool bars = count >= 2;
    btnPrevBar->setEnabled(bars && bar > 1);
    btnNextBar->setEnabled(bars && bar < count);
    btnFirstBar->setEnabled(bars);
    btnLastBar->setEnabled(bars);
    edNumBar->SetValue(bar);
    edNumBar->SetMaxValue(count);
    lblNumBars->setText(LoadLangString(Language(), 1830) + QString::number(count));
}

void TfrmKwPreview::groupClicked(QToolButton* button, const std::vector<QToolButton*>& group) {
    if (button->isChecked())
        for (QToolButton* other : group)
            if (other != button)
                other->setChecked(false);
}

void TfrmKwPreview::zoomByClickButtons() {
    if (actZoomInByClick->isChecked() && !actZoomOutByClick->isChecked())
        KwRPreview->SetZoomByClick(zcInc);
    else if (actZoomOutByClick->isChecked() && !actZoomInByClick->isChecked())
        KwRPreview->SetZoomByClick(zcDec);
    else
        KwRPreview->SetZoomByClick(zcNone);
}

namespace {

// The number a first, previous, next or last button (tags 1, 2, 3, 4) goes to.
int steppedNumber(int tag, int current, int last) {
    switch (tag) {
    case 1:
        return 1;
    case 2:
        return current - 1;
    case 3:
        return current + 1;
    default:
        return last;
    }
}

} // namespace

void TfrmKwPreview::pageButton(int tag) {
    const int current = KwRPreview->PageNumber();
    KwRPreview->SetPageNumber(
        steppedNumber(tag, current, m_report ? m_report->GetPageCount() : current));
}

void TfrmKwPreview::barButton(int tag) {
    const int current = KwRPreview->BarNumber();
    KwRPreview->SetBarNumber(
        steppedNumber(tag, current, m_report ? m_report->GetBarCount() : current));
}

bool TfrmKwPreview::eventFilter(QObject* watched, QEvent* event) {
    // A fit chosen in the scale combo stays a fit when the window changes its size.
    if (watched == KwRPreview && event->type() == QEvent::Resize && m_activated) {
        const int item = cbScale->currentIndex();
        if (item == itemWidth || item == itemPage) {
            QMetaObject::invokeMethod(
                this,
                [this, item] {
                    if (cbScale->currentIndex() != item)
                        return;
                    KwRPreview->SetZoom(item == itemWidth ? KwRPreview->GetWidthZoom()
                                                          : KwRPreview->GetPageZoom());
                    zoomChanged();
                },
                Qt::QueuedConnection);
        }
    }
    if (watched == pnlFind && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_findRule->setVisible(event->type() == QEvent::Show);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleKey(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmKwPreview::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    modifiers &= ~Qt::KeypadModifier;
    const bool inEdit = qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
    // Ctrl and "+" comes with Shift on most keyboards.
    if ((modifiers & Qt::ControlModifier) &&
        (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus)) {
        if (key == Qt::Key_Minus)
            ZoomOut();
        else
            ZoomIn();
        return true;
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (key) {
        case Qt::Key_P:
            printerSetup();
            return true;
        case Qt::Key_C:
            CopyPagePicture();
            return true;
        default:
            return false;
        }
    }
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_P:
            print();
            return true;
        case Qt::Key_O:
            openFromFile();
            return true;
        case Qt::Key_S:
            saveToFile();
            return true;
        case Qt::Key_A:
            if (inEdit)
                return false; // select all in the edit
            about();
            return true;
        case Qt::Key_C:
            if (inEdit)
                return false;
            CopyPageText();
            return true;
        case Qt::Key_F:
            ShowFindBar();
            return true;
        case Qt::Key_0:
            ChooseScale(4);
            return true;
        case Qt::Key_1:
            ChooseScale(itemPage);
            return true;
        case Qt::Key_2:
            ChooseScale(itemWidth);
            return true;
        case Qt::Key_3:
            SetManyPages(!KwRPreview->ManyPages());
            return true;
        case Qt::Key_L:
            ToggleLens();
            return true;
        case Qt::Key_M:
            btnRuler->toggle();
            return true;
        case Qt::Key_G:
            btnGrid->toggle();
            return true;
        case Qt::Key_T:
            SetThumbnailsVisible(!ThumbnailsVisible());
            return true;
        case Qt::Key_PageUp:
            pageButton(2);
            return true;
        case Qt::Key_PageDown:
            pageButton(3);
            return true;
        case Qt::Key_Left:
            barButton(1);
            return true;
        case Qt::Key_Right:
            barButton(4);
            return true;
        default:
            return false;
        }
    }
    if (key == Qt::Key_F3 && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        if (!pnlFind->isVisible() || edFind->text().isEmpty()) {
            ShowFindBar();
            return true;
        }
        if (modifiers == Qt::ShiftModifier)
            FindPrevious();
        else
            FindNext();
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Escape:
        if (pnlFind->isVisible() && QApplication::focusWidget() == edFind)
            HideFindBar();
        else if (windowState() & Qt::WindowFullScreen)
            ToggleFullScreen();
        else
            close();
        return true;
    case Qt::Key_F11:
        ToggleFullScreen();
        return true;
    case Qt::Key_F1:
        ShowHelp();
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Inside an edit these keys move the text cursor.
        if (inEdit)
            return false;
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (inEdit)
            return false;
        // A screen further within a page that goes on beyond the view, else a page.
        KwRPreview->ScrollPage(key == Qt::Key_PageDown);
        return true;
    default:
        return false;
    }
    switch (key) {
    case Qt::Key_Home:
        pageButton(1);
        break;
    case Qt::Key_End:
        pageButton(4);
        break;
    case Qt::Key_Left:
        barButton(2);
        break;
    case Qt::Key_Right:
        barButton(3);
        break;
    default:
        break;
    }
    return true;
}

void TfrmKwPreview::SetPrinterSetupRunner(PrinterSetupRunner Runner) {
    printerSetupRunner() = std::move(Runner);
}

void TfrmKwPreview::SetOpenFileRunner(OpenFileRunner Runner) {
    openFileRunner() = std::move(Runner);
}

void TfrmKwPreview::pagesReplaced() {
    KwRPreview->SetReport(m_report);
    m_thumbnails->Reset();
    m_searchDone = false;
    m_hit = -1;
    lblFindCount->clear();
    FormActivate();
}

void TfrmKwPreview::printerSetup() {
    if (!m_report)
        return;
    const bool ok = printerSetupRunner() ? printerSetupRunner()(this)
                                         : ExecutePrinterSetupDialog(Printer(), this);
    if (!ok)
        return;
    runShowingErrors(this, [&] {
        m_report->PrinterSetting()->ReadFromPrinter(Printer());
        m_report->Prepare();
    });
    pagesReplaced();
}

void TfrmKwPreview::print() {
    if (!m_report)
        return;
    runShowingErrors(this, [&] { m_report->Print(); });
}

void TfrmKwPreview::openFromFile() {
    if (!m_report)
        return;
    const TKwRLangID language = Language();
    const QString filter = LoadLangString(language, 2164) + QStringLiteral(" (*.pgx)|*.pgx|") +
                           LoadLangString(language, 2056);
    QString name;
    if (openFileRunner()) {
        name = openFileRunner()(this, filter);
    } else {
        QFileDialog dialog(this, QString(), QString(), qtFilter(filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("pgx"));
        if (ExecDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            name = dialog.selectedFiles().first();
    }
    if (name.isEmpty())
        return;
    // The file is read whole into a new page store before it replaces the pages on
    // display: one that cannot be read leaves the window as it was.
    if (runShowingErrors(this, [&] { LoadPreparedReport(*m_report, name); }))
        pagesReplaced();
}

void TfrmKwPreview::saveToFile() {
    if (!m_report)
        return;
    runShowingErrors(this, [&] { m_report->Save(); });
}

void TfrmKwPreview::about() {
    ShowAboutWindow(Language(), this);
}

void TfrmKwPreview::ToggleLens() {
    if (!m_lens)
        m_lens = new TKwRLensForm(this);
    if (m_lens->isVisible()) {
        m_lens->hide();
        return;
    }
    QWidget* view = KwRPreview->viewport();
    const QPoint corner = view->mapToGlobal(QPoint(view->width(), view->height()));
    m_lens->move(corner - QPoint(m_lens->width() + 20, m_lens->height() + 20));
    m_lens->show();
}

// ---------------------------------------------------------------------------------------
// Zoom steps, the many-pages view, thumbnails, full screen

void TfrmKwPreview::stepZoom(bool up) {
    const int zoom = KwRPreview->Zoom();
    // Through the preset zooms, and beyond them by half as much again.
    std::array<int, presetZooms.size()> ascending = presetZooms;
    std::sort(ascending.begin(), ascending.end());
    int next = up ? std::min(2000, zoom * 3 / 2) : std::max(5, zoom * 2 / 3);
    if (up) {
        const auto it = std::upper_bound(ascending.begin(), ascending.end(), zoom);
        if (it != ascending.end())
            next = *it;
    } else {
        const auto it = std::lower_bound(ascending.begin(), ascending.end(), zoom);
        if (it != ascending.begin())
            next = *(it - 1);
    }
    QWidget* view = KwRPreview->viewport();
    KwRPreview->ZoomAbout(next, view->rect().center());
    zoomChanged();
}

void TfrmKwPreview::ZoomIn() {
    stepZoom(true);
}

void TfrmKwPreview::ZoomOut() {
    stepZoom(false);
}

void TfrmKwPreview::SetManyPages(bool Value) {
    KwRPreview->SetManyPages(Value);
    btnManyPages->setChecked(Value);
    zoomChanged();
}

void TfrmKwPreview::buildThumbnails() {
    lvThumbnails = new QListView(this);
    lvThumbnails->setObjectName(QStringLiteral("lvThumbnails"));
    m_thumbnails = new TKwRThumbnailModel(KwRPreview, lvThumbnails);
    lvThumbnails->setModel(m_thumbnails);
    lvThumbnails->setViewMode(QListView::IconMode);
    lvThumbnails->setFlow(QListView::TopToBottom);
    lvThumbnails->setWrapping(false);
    lvThumbnails->setMovement(QListView::Static);
    lvThumbnails->setResizeMode(QListView::Adjust);
    lvThumbnails->setUniformItemSizes(true);
    lvThumbnails->setIconSize(TKwRThumbnailModel::ThumbnailSize);
    lvThumbnails->setGridSize(TKwRThumbnailModel::ThumbnailSize + QSize(24, 30));
    lvThumbnails->setSpacing(4);
    lvThumbnails->setSelectionMode(QAbstractItemView::SingleSelection);
    lvThumbnails->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvThumbnails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lvThumbnails->setFixedWidth(TKwRThumbnailModel::ThumbnailSize.width() + 32 +
                                lvThumbnails->verticalScrollBar()->sizeHint().width());
    lvThumbnails->setFocusPolicy(Qt::TabFocus);
    QPalette p = lvThumbnails->palette();
    p.setColor(QPalette::Base, toQColor(clAppWorkSpace).lighter(135));
    lvThumbnails->setPalette(p);
    lvThumbnails->hide();
    connect(lvThumbnails->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    KwRPreview->SetPageNumber(current.row() + 1);
            });
}

void TfrmKwPreview::selectThumbnail() {
    const QModelIndex index = m_thumbnails->index(KwRPreview->PageNumber() - 1);
    if (!index.isValid() || lvThumbnails->currentIndex() == index)
        return;
    const QSignalBlocker blocker(lvThumbnails->selectionModel());
    lvThumbnails->setCurrentIndex(index);
    lvThumbnails->scrollTo(index);
    lvThumbnails->viewport()->update();
}

void TfrmKwPreview::SetThumbnailsVisible(bool Value) {
    lvThumbnails->setVisible(Value);
    btnThumbnails->setChecked(Value);
    if (Value)
        selectThumbnail();
}

bool TfrmKwPreview::ThumbnailsVisible() const {
    return !lvThumbnails->isHidden();
}

void TfrmKwPreview::ToggleFullScreen() {
    setWindowState(windowState() ^ Qt::WindowFullScreen);
    btnFullScreen->setChecked(windowState() & Qt::WindowFullScreen);
}

// ---------------------------------------------------------------------------------------
// The page menu

QMenu* TfrmKwPreview::PageMenu() {
    const TKwRLangID language = Language();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PageMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](QMenu* to, const QString& text, const QKeySequence& keys, auto&& slot) {
        QAction* action = to->addAction(text);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(menu, LoadLangString(language, idCopyPageText), QKeySequence(Qt::CTRL | Qt::Key_C),
        [this] { CopyPageText(); });
    add(menu, LoadLangString(language, idCopyPagePicture),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { CopyPagePicture(); });
    menu->addSeparator();
    QMenu* zoom = menu->addMenu(LoadLangString(language, idZoomMenu));
    for (int item = 0; item <= itemPage; ++item) {
        QAction* action =
            add(zoom, cbScale->itemText(item), QKeySequence(), [this, item] { ChooseScale(item); });
        action->setCheckable(true);
        action->setChecked(cbScale->currentIndex() == item);
        if (item == int(presetZooms.size()) - 1)
            zoom->addSeparator();
    }
    menu->addSeparator();
    add(menu, LoadLangString(language, idExportMenu), QKeySequence(Qt::CTRL | Qt::Key_S),
        [this] { saveToFile(); });
    return menu;
}

void TfrmKwPreview::CopyPageText() {
    if (const TPageInfo* page = m_report ? m_report->CurrentPageInfo() : nullptr)
        QGuiApplication::clipboard()->setText(PageText(*page));
}

void TfrmKwPreview::CopyPagePicture() {
    if (const TPageInfo* page = m_report ? m_report->CurrentPageInfo() : nullptr)
        QGuiApplication::clipboard()->setImage(RenderPageImage(*page, 100));
}

// ---------------------------------------------------------------------------------------
// Help

void TfrmKwPreview::SetHelpOpener(HelpOpener Opener) {
    helpOpener() = std::move(Opener);
}

QString TfrmKwPreview::HelpFile() {
    const QString name = QStringLiteral("preview.html");
    const QString program = QCoreApplication::applicationDirPath();
    // Installed beside the program's library, installed where the library was built to
    // go, or the page of the source tree for a program run from its build folder.
    const QStringList folders{program + QStringLiteral("/../share/kwreport/help"),
                              QStringLiteral(KW_HELP_INSTALL_DIR),
                              QStringLiteral(KW_HELP_SOURCE_DIR)};
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(name));
        if (file.isFile())
            return file.canonicalFilePath();
    }
    return QString();
}

bool TfrmKwPreview::ShowHelp() {
    const QString file = HelpFile();
    if (file.isEmpty()) {
        showError(this, FormatLangText(LoadLangString(Language(), idHelpMissing),
                                       {QStringLiteral("preview.html")}));
        return false;
    }
    const QUrl page = QUrl::fromLocalFile(file);
    return helpOpener() ? helpOpener()(page) : QDesktopServices::openUrl(page);
}

// ---------------------------------------------------------------------------------------
// Settings kept between runs

void TfrmKwPreview::LoadSettings() {
    m_settingsLoaded = true;
    if (!m_remember)
        return;
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(QLatin1String(PreviewRegistryKey)))
        return;
    auto integer = [&](const char* name, int fallback) {
        const QString value = QLatin1String(name);
        return registry.GetDataType(value) == TRegistry::rdInteger ? registry.ReadInteger(value)
                                                                   : fallback;
    };
    const int item = integer("Scale", itemWidth);
    if (item >= 0 && item <= itemCustom)
        m_scaleChoice = item;
    if (const int zoom = integer("CustomZoom", 0); zoom > 0 && zoom <= 10000)
        m_rememberedZoom = zoom;
    btnRuler->setChecked(integer("Margins", 0) != 0);
    btnGrid->setChecked(integer("Grid", 0) != 0);
    SetThumbnailsVisible(integer("Thumbnails", 0) != 0);
    const int width = integer("Width", 0), height = integer("Height", 0);
    if (!isVisible() && width >= 200 && height >= 150 && width <= 20000 && height <= 20000) {
        resize(width, height);
        setWindowState(integer("Maximized", 1) ? Qt::WindowMaximized : Qt::WindowNoState);
    }
}

void TfrmKwPreview::SaveSettings() {
    // A window that was never on screen (a test's, or one drawn into a picture) leaves the
    // user's settings alone.
    if (!m_remember || !m_shown)
        return;
    TRegistry registry;
    if (!registry.OpenKey(QLatin1String(PreviewRegistryKey), true))
        return;
    // A fit is kept as the fit (also when it happens to show as a preset), any other zoom
    // as the zoom it is.
    const bool chosen = m_userChoice >= 0 && zoomOfItem(m_userChoice) == KwRPreview->Zoom();
    const int item = chosen ? m_userChoice : cbScale->currentIndex();
    registry.WriteInteger(QStringLiteral("Scale"), item);
    registry.WriteInteger(QStringLiteral("CustomZoom"),
                          item == itemCustom ? KwRPreview->Zoom() : m_rememberedZoom);
    registry.WriteBool(QStringLiteral("Margins"), btnRuler->isChecked());
    registry.WriteBool(QStringLiteral("Grid"), btnGrid->isChecked());
    registry.WriteBool(QStringLiteral("Thumbnails"), ThumbnailsVisible());
    const bool maximized = windowState() & Qt::WindowMaximized;
    const QSize size = maximized || (windowState() & Qt::WindowFullScreen) ? normalGeometry().size()
                                                                           : this->size();
    registry.WriteBool(QStringLiteral("Maximized"), maximized);
    if (size.width() >= 200 && size.height() >= 150) {
        registry.WriteInteger(QStringLiteral("Width"), size.width());
        registry.WriteInteger(QStringLiteral("Height"), size.height());
    }
}

void TfrmKwPreview::done(int Result) {
    SaveSettings();
    QDialog::done(Result);
}

// ---------------------------------------------------------------------------------------
// Find

void TfrmKwPreview::ShowFindBar() {
    pnlFind->show();
    btnFind->setChecked(true);
    edFind->setFocus();
    edFind->selectAll();
}

void TfrmKwPreview::HideFindBar() {
    pnlFind->hide();
    btnFind->setChecked(false);
    KwRPreview->ClearFindHits();
    m_searchDone = false;
    m_hit = -1;
    lblFindCount->clear();
    KwRPreview->setFocus();
}

void TfrmKwPreview::findTextChanged() {
    m_searchDone = false;
    m_hit = -1;
    lblFindCount->clear();
    KwRPreview->ClearFindHits();
}

void TfrmKwPreview::search() {
    m_searched = edFind->text();
    m_searchedWholeWords = cbWholeWords->isChecked();
    TKwRFindOptions options;
    options.WholeWords = m_searchedWholeWords;
    KwRPreview->FindText(m_searched, options);
    m_searchDone = true;
    m_hit = -1;
}

namespace {

// Hits in printing order: page first, then bar.
bool before(const TKwRFindHit& hit, int page, int bar) {
    return hit.PageIndex < page || (hit.PageIndex == page && hit.BarIndex < bar);
}

} // namespace

void TfrmKwPreview::FindNext() {
    if (edFind->text().isEmpty())
        return;
    const bool fresh = !m_searchDone;
    if (fresh)
        search();
    const auto& hits = KwRPreview->FindHits();
    if (hits.empty()) {
        lblFindCount->setText(LoadLangString(Language(), idNoMatches));
        return;
    }
    int index = (m_hit + 1) % int(hits.size());
    if (fresh) {
        // The first hit on the page on display or after it.
        const int page = KwRPreview->PageNumber() - 1, bar = KwRPreview->BarNumber() - 1;
        index = 0;
        while (index < int(hits.size()) && before(hits[std::size_t(index)], page, bar))
            ++index;
        if (index == int(hits.size()))
            index = 0;
    }
    showHit(index);
}

void TfrmKwPreview::FindPrevious() {
    if (edFind->text().isEmpty())
        return;
    const bool fresh = !m_searchDone;
    if (fresh)
        search();
    const auto& hits = KwRPreview->FindHits();
    if (hits.empty()) {
        lblFindCount->setText(LoadLangString(Language(), idNoMatches));
        return;
    }
    const int count = int(hits.size());
    int index = (m_hit - 1 + count) % count;
    if (fresh) {
        // The last hit before the page after the one on display.
        const int page = KwRPreview->PageNumber() - 1, bar = KwRPreview->BarNumber() - 1;
        index = count - 1;
        while (index >= 0 && !before(hits[std::size_t(index)], page, bar + 1))
            --index;
        if (index < 0)
            index = count - 1;
    }
    showHit(index);
}

void TfrmKwPreview::showHit(int index) {
    m_hit = index;
    KwRPreview->ShowFindHit(index);
    lblFindCount->setText(formatNumbers(LoadLangString(Language(), idFindCount),
                                        {index + 1, int(KwRPreview->FindHits().size())}));
}

QString TfrmKwPreview::FindStatus() const {
    return lblFindCount->text();
}

// ---------------------------------------------------------------------------------------
// Pictures of the window

QImage TfrmKwPreview::GrabWindow() {
    QImage image = grab().toImage();
    if (!m_lens || !m_lens->isVisible())
        return image;
    // The lens is a window of its own: draw it where it stands, with a plain frame and its
    // caption as the desktop would.
    const QImage lens = m_lens->grab().toImage();
    const QPoint at = m_lens->mapToGlobal(QPoint(0, 0)) - mapToGlobal(QPoint(0, 0));
    QPainter painter(&image);
    const int title = fontMetrics().height() + 8;
    const QRect frame(at.x() - 1, at.y() - title - 1, m_lens->width() + 2,
                      m_lens->height() + title + 2);
    painter.fillRect(frame.adjusted(3, 3, 3, 3), QColor(0, 0, 0, 60));
    painter.fillRect(frame, palette().color(QPalette::Window).darker(112));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    QFont captionFont = font();
    captionFont.setBold(true);
    painter.setFont(captionFont);
    painter.drawText(QRect(frame.left() + 8, frame.top() + 1, frame.width() - 16, title),
                     Qt::AlignVCenter | Qt::AlignLeft, m_lens->windowTitle());
    painter.drawImage(at, lens);
    return image;
}

// ---------------------------------------------------------------------------------------
// About

TfrmKwAbout::TfrmKwAbout(TKwRLangID Language, QWidget* parent) : QDialog(parent) {
    QString caption = LoadLangString(Language, 1815);
    while (caption.endsWith(QLatin1Char('.')))
        caption.chop(1);
    setWindowTitle(caption);
    setWindowIcon(PreviewIcon(QStringLiteral("kwreport")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    auto* icon = new QLabel(this);
    icon->setPixmap(PreviewIcon(QStringLiteral("kwreport")).pixmap(QSize(64, 64)));
    icon->setAlignment(Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    lblTitle = new QLabel(
        LoadLangString(Language, 1080) + QLatin1Char(' ') + LoadLangString(Language, 1081), this);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = new QLabel(LoadLangString(Language, 1082), this);
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addStretch(1);
    top->addWidget(icon);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto* ok = new QPushButton(LoadLangString(Language, 1103).remove(QLatin1Char('&')), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

void ShowAboutWindow(TKwRLangID Language, QWidget* Parent) {
    TfrmKwAbout about(Language, Parent);
    ExecDialog(about);
}

// ---------------------------------------------------------------------------------------
// Opening the window from a print component

void ShowPreviewWindow(TKwPrintBaseComponent& Component) {
    TfrmKwPreview window;
    window.SetReport(&Component);
    // Maximized, unless the user left the last preview window smaller.
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.LoadSettings();
    ExecDialog(window);
}

void InstallPreviewWindow() {
    SetPreviewWindowRunner(&ShowPreviewWindow);
}

namespace {
const bool installed = (InstallPreviewWindow(), true);
} // namespace

} // namespace kw
