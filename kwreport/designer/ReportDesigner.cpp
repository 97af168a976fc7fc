#include "ReportDesigner.h"

#include "designer/DesignSurface.h"
#include "designer/KwDesign.h"
#include "designer/ReportUndo.h"
#include "lang/KwLang.h"
#include "report/KwRBase.h"
#include "widgets/KwRuler.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kw {

namespace {

// The palette glyph of an element class: a small drawing of what the element shows; the
// glyph of an unknown class is a plain framed box.
QIcon paletteGlyph(const QString& className) {
    QPixmap pixmap(QSize(16, 16) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    const QRectF box(1.5, 2.5, 13, 11);
    if (className == QLatin1String("TKwRLabel")) {
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("Ab"));
    } else if (className == QLatin1String("TKwRExpression")) {
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("fx"));
    } else if (className == QLatin1String("TKwRSysData")) {
        painter.setBrush(Qt::white);
        painter.drawEllipse(box.adjusted(0.5, -0.5, -0.5, 0.5));
        painter.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        painter.drawLine(QPointF(8, 8), QPointF(11, 8));
    } else if (className == QLatin1String("TKwRImage")) {
        painter.setBrush(QColor(200, 230, 255));
        painter.drawRect(box);
        painter.setBrush(QColor(0, 128, 0));
        painter.drawPolygon(QPolygonF({{2, 13.5}, {6, 7}, {9, 11}, {11, 9}, {14.5, 13.5}}));
    } else if (className == QLatin1String("TKwRLine")) {
        painter.drawLine(QPointF(2, 14), QPointF(14, 2));
    } else if (className == QLatin1String("TKwRRectangle")) {
        painter.setBrush(Qt::white);
        painter.drawRect(box);
    } else if (className == QLatin1String("TKwREllipse")) {
        painter.setBrush(Qt::white);
        painter.drawEllipse(box);
    } else if (className == QLatin1String("TKwRichText")) {
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        for (qreal y : {5.5, 8.5, 11.5})
            painter.drawLine(QPointF(4, y), QPointF(y > 10 ? 9 : 12, y));
    } else {
        painter.drawRect(box);
    }
    return QIcon(pixmap);
}

QIcon arrowGlyph() {
    QPixmap pixmap(QSize(16, 16) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(
        QPolygonF({{4, 2}, {4, 13}, {7, 10}, {9.5, 14.5}, {11, 13.5}, {9, 9.5}, {12.5, 9.5}}));
    return QIcon(pixmap);
}

QIcon bandGlyph() {
    QPixmap pixmap(QSize(16, 16) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRectF(1, 3, 14, 4), QColor(128, 128, 128));
    painter.fillRect(QRectF(1, 7, 14, 6), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(QRectF(1.5, 3.5, 13, 9));
    return QIcon(pixmap);
}

QToolButton* toolButton(QWidget* parent, QRect geometry) {
    auto* button = new QToolButton(parent);
    button->setGeometry(geometry);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

TfrmReportDesigner::TfrmReportDesigner(TKwRDesigner* Designer, QWidget* parent)
    : QDialog(parent), m_designer(Designer) {
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(659, 485);
    setWindowState(Qt::WindowMaximized);
    m_changes = new TKwRChangeStack(Report(), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    layout->addLayout(middle, 1);

    m_palette = new QWidget(this);
    m_palette->setFixedWidth(32);
    middle->addWidget(m_palette);

    m_scrollBox = new QScrollArea(this);
    m_scrollBox->setFocusPolicy(Qt::NoFocus);
    m_scrollBox->setBackgroundRole(QPalette::Dark);
    QPalette gray = m_scrollBox->palette();
    gray.setColor(QPalette::Dark, toQColor(clGray));
    m_scrollBox->setPalette(gray);
    m_scrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_rulerUp = new TKwRuler(page);
    m_rulerUp->setFixedHeight(25);
    m_rulerUp->SetDirection(TKwRuler::kwdHorizontalUp);
    m_rulerUp->SetMeasure(TKwRuler::kwmCentimetre);
    m_rulerUp->SetMarginColor(cl3DLight);
    m_rulerUp->SetPositionColor(clWhite);
    m_rulerUp->SetOffsetStart(TKwRDesignSurface::RulerWidth);
    m_surface = new TKwRDesignSurface(Report(), Designer->Options(), m_changes, page);
    m_surface->SetHorizontalRuler(m_rulerUp);
    pageLayout->addWidget(m_rulerUp);
    pageLayout->addWidget(m_surface);
    m_scrollBox->setWidget(page);
    middle->addWidget(m_scrollBox, 1);

    // The status bar: the hint of what is under the mouse, then the control's bounds and the
    // mouse position at the right.
    auto* statusBar = new QWidget(this);
    statusBar->setFixedHeight(20);
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    statusLayout->setSpacing(2);
    m_status = new QLabel(statusBar);
    m_control = new QLabel(statusBar);
    m_control->setFixedWidth(150);
    m_mousePos = new QLabel(statusBar);
    m_mousePos->setFixedWidth(100);
    statusLayout->addWidget(m_status, 1);
    statusLayout->addWidget(m_control);
    statusLayout->addWidget(m_mousePos);
    layout->addWidget(statusBar);

    auto* undo = m_changes->UndoStack()->createUndoAction(this);
    undo->setShortcut(QKeySequence::Undo);
    addAction(undo);
    auto* redo = m_changes->UndoStack()->createRedoAction(this);
    redo->setShortcut(QKeySequence::Redo);
    addAction(redo);

    connect(m_surface, &TKwRDesignSurface::SelectionChanged, this, [this] {
        RefreshFromSelection();
        if (m_designer->OnSelectedChange) {
            QObject* sender = m_designer;
            m_designer->OnSelectedChange.Invoke(sender);
        }
    });
    connect(m_surface, &TKwRDesignSurface::MousePosition, this, [this](int X, int Y) {
        m_mousePos->setText(QStringLiteral("X:%1,Y:%2     ").arg(X).arg(Y));
    });
    connect(m_surface, &TKwRDesignSurface::ToolReset, this, [this] {
        if (QAbstractButton* arrow = PaletteButton(0))
            arrow->setChecked(true);
    });
    buildPalette();
    ApplyLanguage();
}

TfrmReportDesigner::~TfrmReportDesigner() {
    delete m_surface;
    m_surface = nullptr;
}

TKwReport* TfrmReportDesigner::Report() const {
    return m_designer->Report();
}

QAbstractButton* TfrmReportDesigner::PaletteButton(int Tag) const {
    return m_tools->button(Tag);
}

void TfrmReportDesigner::buildPalette() {
    m_tools = new QButtonGroup(this);
    m_tools->setExclusive(true);
    QToolButton* arrow = toolButton(m_palette, QRect(4, 4, 24, 24));
    arrow->setIcon(arrowGlyph());
    arrow->setChecked(true);
    m_tools->addButton(arrow, 0);
    QToolButton* band = toolButton(m_palette, QRect(4, 28, 25, 25));
    band->setIcon(bandGlyph());
    band->setCheckable(false);
    const auto& classes = RegisteredControls();
    for (int i = 0; i < int(classes.size()); ++i) {
        QToolButton* button = toolButton(m_palette, QRect(4, 52 + 24 * i, 24, 24));
        button->setIcon(paletteGlyph(classes[std::size_t(i)].ClassName));
        m_tools->addButton(button, i + 2);
    }
    connect(m_tools, &QButtonGroup::idClicked, this, [this](int Tag) { toolChosen(Tag); });
}

void TfrmReportDesigner::toolChosen(int Tag) {
    m_surface->SetActiveTool(Tag);
}

void TfrmReportDesigner::ApplyLanguage() {
    const TKwRLangID language = Report()->CurrentLanguage();
    setWindowTitle(Report()->ProductTitle());
    PaletteButton(0)->setToolTip(LoadLangString(language, 1910));
    const auto& classes = RegisteredControls();
    for (int i = 0; i < int(classes.size()); ++i) {
        const TKwRRegisterControl& entry = classes[std::size_t(i)];
        if (QAbstractButton* button = PaletteButton(i + 2))
            button->setToolTip(entry.HintIdent >= 1 ? LoadLangString(language, entry.HintIdent)
                                                    : entry.Hint);
    }
}

void TfrmReportDesigner::RefreshFromSelection() {
    TKwRControl* first = nullptr;
    for (TKwRBand* band : Report()->BandList()) {
        for (TKwRControl* control : band->Controls())
            if (control->Selected) {
                first = control;
                break;
            }
        if (first)
            break;
    }
    m_control->setText(first ? QStringLiteral("(L:%1,T:%2),(W:%3,H:%4)")
                                   .arg(first->Left())
                                   .arg(first->Top())
                                   .arg(first->Width())
                                   .arg(first->Height())
                             : QString());
}

void TfrmReportDesigner::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_built) {
        m_built = true;
        m_surface->Rebuild();
    }
}

bool TfrmReportDesigner::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        ApplyLanguage();
        Report()->SetReportState(rstDesigning);
    }
    return QDialog::event(event);
}

void TfrmReportDesigner::keyPressEvent(QKeyEvent* event) {
    if (m_surface->DialogKey(event->key(), event->modifiers())) {
        RefreshFromSelection();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kw
