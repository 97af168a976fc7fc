#include "preview/Preview.h"

#include "platform/core/Exceptions.h"
#include "platform/printers/Printers.h"
#include "preview/PreviewIcons.h"
#include "print/KwRPESet.h"
#include "print/PreviewHook.h"
#include "print/PrintKw.h"
#include "widgets/KwNumEd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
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

struct ScaleItem {
    const char* text; // nullptr: a text of the string table
    int zoom;
};
constexpr std::array<int, 9> presetZooms{500, 400, 200, 150, 100, 75, 50, 25, 10};
constexpr int itemWidth = 9, itemPage = 10, itemCustom = 11;

QString formatNumbers(QString text, std::initializer_list<int> numbers) {
    for (int n : numbers) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(n));
    }
    return text;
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

} // namespace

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
    layout->addWidget(KwRPreview, 1);
    layout->addWidget(rule());
    layout->addWidget(pnlStatus);
    // The find bar's rule comes and goes with the bar.
    findRule->setVisible(false);
    pnlFind->installEventFilter(this);
    m_findRule = findRule;

    connect(KwRPreview, &TKwRPreview::ZoomChanged, this, [this] { zoomChanged(); });
    connect(KwRPreview, &TKwRPreview::PageNumberChanged, this, [this] { pageChanged(); });
    connect(KwRPreview, &TKwRPreview::BarNumberChanged, this, [this] { barChanged(); });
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
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    btnPrinterSetup = button("btnPrinterSetup", "printer-setup");
    btnPrint = button("btnPrint", "print");
    bar->addSpacing(3);
    bar->addWidget(separator(pnlToolBar));
    bar->addSpacing(3);
    btnOpenFromFile = button("btnOpenFromFile", "open");
    btnSaveToFile = button("btnSaveToFile", "save");
    bar->addSpacing(3);
    bar->addWidget(separator(pnlToolBar));
    bar->addSpacing(3);
    btnOnePage = button("btnOnePage", "one-page", true);
    btnZoomTo100 = button("btnZoomTo100", "zoom-100", true);
    btnZoomToWidth = button("btnZoomToWidth", "zoom-width", true);
    btnManyPages = button("btnManyPages", "many-pages", true);
    btnManyPages->setEnabled(false);
    bar->addSpacing(4);
    cbScale = new QComboBox(pnlToolBar);
    cbScale->setObjectName(QStringLiteral("cbScale"));
    cbScale->setFixedWidth(140);
    for (int zoom : presetZooms)
        cbScale->addItem(QString::number(zoom) + QLatin1Char('%'));
    cbScale->addItem(QString());
    cbScale->addItem(QString());
    cbScale->addItem(QString());
    cbScale->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(cbScale);
    bar->addSpacing(4);
    btnZoomIn = button("btnZoomIn", "zoom-in", true);
    btnZoomOut = button("btnZoomOut", "zoom-out", true);
    btnLens = button("btnLens", "lens", true);
    bar->addSpacing(3);
    bar->addWidget(separator(pnlToolBar));
    bar->addSpacing(3);
    btnRuler = button("btnRuler", "margins", true);
    btnGrid = button("btnGrid", "grid", true);
    btnFind = button("btnFind", "find", true);
    bar->addSpacing(3);
    bar->addWidget(separator(pnlToolBar));
    bar->addSpacing(3);
    btnAbout = button("btnAbout", "about");
    btnAbout->setFixedSize(30, 28);
    btnClose = button("btnClose", "close");
    btnHelp = button("btnHelp", "help");
    btnHelp->setEnabled(false);
    bar->addStretch(1);
    btnZoomTo100->setChecked(true);

    const std::vector<QToolButton*> zoomGroup{btnOnePage, btnZoomTo100, btnZoomToWidth,
                                              btnManyPages};
    const std::vector<QToolButton*> clickGroup{btnZoomIn, btnZoomOut};
    connect(btnPrinterSetup, &QToolButton::clicked, this, [this] { printerSetup(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { print(); });
    connect(btnOpenFromFile, &QToolButton::clicked, this, [this] { openFromFile(); });
    connect(btnSaveToFile, &QToolButton::clicked, this, [this] { saveToFile(); });
    connect(btnOnePage, &QToolButton::clicked, this, [this] {
        KwRPreview->SetZoom(KwRPreview->GetPageZoom());
        zoomChanged();
    });
    connect(btnZoomTo100, &QToolButton::clicked, this, [this] {
        KwRPreview->SetZoom(100);
        zoomChanged();
    });
    connect(btnZoomToWidth, &QToolButton::clicked, this, [this] {
        KwRPreview->SetZoom(KwRPreview->GetWidthZoom());
        zoomChanged();
    });
    connect(cbScale, &QComboBox::activated, this, [this](int index) { ChooseScale(index); });
    for (QToolButton* b : clickGroup)
        connect(b, &QToolButton::clicked, this, [this, b, clickGroup] {
            groupClicked(b, clickGroup);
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
    connect(btnAbout, &QToolButton::clicked, this, [this] { about(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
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
    m_searchDone = false;
    if (m_activated)
        FormActivate();
}

void TfrmKwPreview::ApplyTexts() {
    const TKwRLangID language = Language();
    auto text = [language](int ident) { return LoadLangString(language, ident); };
    QString caption = text(1800);
    if (m_report)
        caption += QStringLiteral(" / ") + m_report->KwProperty()->Title();
    setWindowTitle(caption);
    btnPrinterSetup->setToolTip(text(1819));
    btnPrint->setToolTip(text(1801));
    btnOpenFromFile->setToolTip(text(1853));
    btnSaveToFile->setToolTip(text(1802));
    btnManyPages->setToolTip(text(1804));
    cbScale->setToolTip(text(1806));
    cbScale->setItemText(itemWidth, text(1807));
    cbScale->setItemText(itemPage, text(1808));
    cbScale->setItemText(itemCustom, text(1809));
    btnOnePage->setToolTip(cbScale->itemText(itemPage));
    btnZoomTo100->setToolTip(cbScale->itemText(4));
    btnZoomToWidth->setToolTip(cbScale->itemText(itemWidth));
    btnZoomIn->setToolTip(text(1810));
    btnZoomOut->setToolTip(text(1811));
    btnLens->setToolTip(text(1812));
    btnRuler->setToolTip(text(1813));
    btnGrid->setToolTip(text(1814));
    btnAbout->setToolTip(text(1815));
    btnClose->setToolTip(text(1816));
    btnHelp->setToolTip(text(1817));
    btnFirstPage->setToolTip(text(1820));
    btnPrevPage->setToolTip(text(1821));
    btnNextPage->setToolTip(text(1822));
    btnLastPage->setToolTip(text(1823));
    btnFirstBar->setToolTip(text(1824));
    btnPrevBar->setToolTip(text(1825));
    btnNextBar->setToolTip(text(1826));
    btnLastBar->setToolTip(text(1827));
    lblPages->setText(text(1828));
    lblBars->setText(text(1829));
    if (m_report) {
        lblNumPages->setText(text(1830) + QString::number(m_report->GetPageCount()));
        lblNumBars->setText(text(1830) + QString::number(m_report->GetBarCount()));
    }
    btnFind->setToolTip(text(idFindText) + QStringLiteral(" (Ctrl+F)"));
    lblFind->setText(text(idFindLabel));
    btnFindNext->setToolTip(text(idFindNext) + QStringLiteral(" (F3)"));
    btnFindPrevious->setToolTip(text(idFindPrevious) + QStringLiteral(" (Shift+F3)"));
    cbWholeWords->setText(text(idWholeWords));
    btnFindClose->setToolTip(text(idFindClose));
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

void TfrmKwPreview::FormActivate() {
    m_activated = true;
    lblStatusCaption->clear();
    ApplyTexts();
    if (layout())
        layout()->activate();
    KwRPreview->SetZoom(KwRPreview->GetWidthZoom());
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

void TfrmKwPreview::ChooseScale(int index) {
    int zoom = m_rememberedZoom;
    if (index >= 0 && index < int(presetZooms.size()))
        zoom = presetZooms[std::size_t(index)];
    else if (index == itemWidth)
        zoom = KwRPreview->GetWidthZoom();
    else if (index == itemPage)
        zoom = KwRPreview->GetPageZoom();
    if (index >= 0 && index < itemCustom)
        m_rememberedZoom = zoom;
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
    if (btnZoomIn->isChecked() && !btnZoomOut->isChecked())
        KwRPreview->SetZoomByClick(zcInc);
    else if (btnZoomOut->isChecked() && !btnZoomIn->isChecked())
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
        case Qt::Key_F:
            ShowFindBar();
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
        else
            close();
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
        break;
    default:
        return false;
    }
    switch (key) {
    case Qt::Key_Home:
        pageButton(1);
        break;
    case Qt::Key_PageUp:
        pageButton(2);
        break;
    case Qt::Key_PageDown:
        pageButton(3);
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
    try {
        m_report->PrinterSetting()->ReadFromPrinter(Printer());
        m_report->Prepare();
    } catch (const Exception& e) {
        showError(this, e.Message());
    }
    pagesReplaced();
}

void TfrmKwPreview::print() {
    if (!m_report)
        return;
    try {
        m_report->Print();
    } catch (const Exception& e) {
        showError(this, e.Message());
    }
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
    try {
        m_report->LoadFromFile(name);
    } catch (const Exception& e) {
        showError(this, e.Message());
        return;
    }
    pagesReplaced();
}

void TfrmKwPreview::saveToFile() {
    if (!m_report)
        return;
    try {
        m_report->Save();
    } catch (const Exception& e) {
        showError(this, e.Message());
    }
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
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    ExecDialog(window);
}

void InstallPreviewWindow() {
    SetPreviewWindowRunner(&ShowPreviewWindow);
}

namespace {
const bool installed = (InstallPreviewWindow(), true);
} // namespace

} // namespace kw
