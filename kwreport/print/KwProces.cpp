#include "KwProces.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace kw {

// ---------------------------------------------------------------------------------------
// ProgressAnimation

ProgressAnimation::ProgressAnimation(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ProgressAnimation::SetActive(bool Value) {
    if (Value == Active())
        return;
    if (Value)
        m_timer.start(FrameInterval, this);
    else
        m_timer.stop();
}

void ProgressAnimation::SetFrame(int Value) {
    m_frame = std::clamp(Value, 0, LastFrame);
    update();
}

void ProgressAnimation::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    SetFrame(m_frame == LastFrame ? 0 : m_frame + 1);
}

namespace {

// A sheet of paper with a few lines of text, its top-left corner at the origin.
void drawSheet(QPainter& p, const QSizeF& size) {
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(QPointF(0, 0), size));
    p.setPen(QPen(QColor(80, 110, 170), 1));
    const double margin = size.width() * 0.18;
    for (double y = size.height() * 0.22; y < size.height() * 0.85; y += size.height() * 0.16) {
        const double right = y > size.height() * 0.6 ? size.width() * 0.55 : size.width() - margin;
        p.drawLine(QPointF(margin, y), QPointF(right, y));
    }
}

} // namespace

void ProgressAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const QSizeF sheet(h * 0.40, h * 0.52);

    // The stack the sheets come from, at the left.
    const QPointF stackAt(w * 0.05, h * 0.40);
    for (int i = 3; i >= 0; --i) {
        p.save();
        p.translate(stackAt + QPointF(i * 2.0, -i * 2.0));
        drawSheet(p, sheet);
        p.restore();
    }

    // The printer at the right: body, paper slot on top, output tray and a status light.
    const QRectF body(w * 0.80, h * 0.38, w * 0.15, h * 0.44);
    const QRectF slot(body.left() + body.width() * 0.15, body.top() - h * 0.10, body.width() * 0.70,
                      h * 0.12);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(200, 200, 205));
    p.drawRoundedRect(slot, 2, 2);
    p.setBrush(QColor(165, 168, 175));
    p.drawRoundedRect(body, 3, 3);
    p.setBrush(QColor(120, 122, 128));
    p.drawRect(QRectF(body.left() + body.width() * 0.12, body.top() + body.height() * 0.55,
                      body.width() * 0.76, body.height() * 0.14));
    const bool lightOn = (m_frame / 4) % 2 == 0;
    p.setBrush(lightOn ? QColor(40, 200, 60) : QColor(20, 90, 30));
    p.drawEllipse(QPointF(body.right() - body.width() * 0.15, body.top() + body.height() * 0.22),
                  h * 0.04, h * 0.04);

    // The flying sheet: along an arc from the stack to the slot, turning as it goes and
    // sliding into the printer during the last frames.
    const double t = double(m_frame) / LastFrame;
    const QTransform place = flyingSheet(m_frame);
    p.save();
    // Paper entering the slot disappears behind the printer's top edge.
    QPainterPath visible;
    visible.addRect(QRectF(0, 0, w, h));
    if (t > 0.8) {
        QPainterPath hidden;
        hidden.addRect(
            QRectF(slot.left(), slot.top() + slot.height() * 0.5, slot.width(), h - slot.top()));
        visible = visible.subtracted(hidden);
    }
    p.setClipPath(visible);
    p.setTransform(place, true);
    drawSheet(p, sheet);
    p.restore();
}

QTransform ProgressAnimation::flyingSheet(int frame) const {
    const double w = width();
    const double h = height();
    const QSizeF sheet(h * 0.40, h * 0.52);
    const QPointF stackAt(w * 0.05, h * 0.40);
    const QRectF body(w * 0.80, h * 0.38, w * 0.15, h * 0.44);
    const QRectF slot(body.left() + body.width() * 0.15, body.top() - h * 0.10, body.width() * 0.70,
                      h * 0.12);
    const double t = double(std::clamp(frame, 0, LastFrame)) / LastFrame;
    const QPointF from = stackAt + QPointF(sheet.width() / 2 + 6, sheet.height() / 2 - 6);
    const QPointF to(slot.center().x(), slot.top());
    const double angle = std::sin(t * std::numbers::pi * 2) * 18;
    const double scale = t < 0.85 ? 1.0 : 1.0 - (t - 0.85) / 0.15 * 0.6;
    const double x = from.x() + (to.x() - from.x()) * t;
    double y = from.y() + (to.y() - from.y()) * t - std::sin(t * std::numbers::pi) * h * 0.18;
    // The arc rises only as far as the turned sheet stays inside the window.
    const double radians = angle * std::numbers::pi / 180;
    const double halfHeight = scale * (sheet.height() / 2 * std::abs(std::cos(radians)) +
                                       sheet.width() / 2 * std::abs(std::sin(radians)));
    y = std::max(y, halfHeight + 1);
    QTransform place;
    place.translate(x, y);
    place.rotate(angle);
    place.scale(scale, scale);
    place.translate(-sheet.width() / 2, -sheet.height() / 2);
    return place;
}

QRectF ProgressAnimation::FlyingSheetBounds(int Frame) const {
    const QSizeF sheet(height() * 0.40, height() * 0.52);
    return flyingSheet(Frame).mapRect(QRectF(QPointF(0, 0), sheet));
}

// ---------------------------------------------------------------------------------------
// TfrmKwRProcess

TfrmKwRProcess::TfrmKwRProcess(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmKwRProcess"));
    setModal(false);
    setFixedSize(442, 87);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    Bevel = new QFrame(this);
    Bevel->setObjectName(QStringLiteral("Bevel"));
    Bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Bevel->setGeometry(0, 0, 442, 87);

    Animate = new ProgressAnimation(this);
    Animate->setObjectName(QStringLiteral("Animate"));
    Animate->setGeometry(8, 4, 427, 45);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(8, 56, 339, 13);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(10, 70, 337, 10);
    ProgressBar->setTextVisible(false);

    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(355, 55, 75, 25);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmKwRProcess::reject);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmKwRProcess::~TfrmKwRProcess() = default;

void TfrmKwRProcess::reject() {
    m_cancelled = true;
}

void TfrmKwRProcess::closeEvent(QCloseEvent* event) {
    m_cancelled = true;
    event->ignore();
}

// ---------------------------------------------------------------------------------------
// The process-wide progress

namespace {

// The window is deleted by CloseProgress only: never by a static destructor after the
// application object is gone. QPointer notices when someone else deletes it.
struct ProgressSession {
    ProgressInfo info;
    QPointer<TfrmKwRProcess> window;
};

ProgressSession session;
// Counts the windows opened, so an operation that lets events run notices when a handler
// closed or replaced the window it was working on.
unsigned sessionGeneration = 0;
ProgressWindowFactory windowFactory;
ProgressErrorHandler errorHandler;

bool guiAvailable() {
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread();
}

void processPendingEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// A progress bar takes positions outside its range as its nearest end.
void setBarPosition(QProgressBar* bar, int position) {
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}

void reportError(const QString& message) {
    if (errorHandler) {
        errorHandler(message);
        return;
    }
    if (guiAvailable())
        QMessageBox::critical(nullptr, QString(), message, QMessageBox::Ok);
}

void releaseMouseCapture() {
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace

bool ShowProgress(TKwRLangID LanguageID, const QString& Caption, const QString& Status,
                  int Position, int Max, int Min, const QString& CancelCaption) {
    CloseProgress();
    const QString cancelText =
        CancelCaption.isEmpty() ? LoadLangString(LanguageID, 1104) : CancelCaption;
    const unsigned generation = ++sessionGeneration;
    session.info = ProgressInfo{true, false, Caption, Status, cancelText, Position, Min, Max};

    if (!guiAvailable())
        return true;

    try {
        session.window = windowFactory ? windowFactory() : new TfrmKwRProcess;
        if (!session.window)
            throw std::runtime_error("no progress window");
        session.info.HasWindow = true;
        processPendingEvents();
        if (generation != sessionGeneration || !session.window)
            return true; // a handler closed or replaced it meanwhile
        releaseMouseCapture();
        TfrmKwRProcess* window = session.window;
        window->setWindowTitle(Caption);
        window->lblStatus->setText(Status);
        window->btnCancel->setText(cancelText);
        window->ProgressBar->setRange(Min, std::max(Min, Max));
        setBarPosition(window->ProgressBar, Position);
        window->ProgressBar->setVisible(Min != 0 || Max != 0);
        window->Animate->SetActive(true);
        processPendingEvents();
        if (generation != sessionGeneration || !session.window)
            return true;
        session.window->show();
        return true;
    } catch (...) {
        if (generation == sessionGeneration) {
            delete session.window.data();
            session.info = ProgressInfo{};
        }
        reportError(LoadLangString(LanguageID, 2050));
        return false;
    }
}

void UpdateProgress(const QString& Status, int Position) {
    if (!session.info.Open)
        return;
    session.info.Status = Status;
    session.info.Position = Position;
    if (TfrmKwRProcess* window = session.window) {
        window->lblStatus->setText(Status);
        setBarPosition(window->ProgressBar, Position);
        if (window->isVisible())
            window->repaint();
    }
    processPendingEvents();
}

void CloseProgress() {
    if (!session.info.Open)
        return;
    ++sessionGeneration;
    session.info = ProgressInfo{};
    if (TfrmKwRProcess* window = session.window) {
        session.window = nullptr;
        if (QWidget::mouseGrabber())
            QWidget::mouseGrabber()->releaseMouse();
        window->Animate->SetActive(false);
        delete window;
    }
    processPendingEvents();
}

bool ProgressCancelled() {
    return session.window ? session.window->Cancelled() : false;
}

ProgressInfo CurrentProgress() {
    ProgressInfo info = session.info;
    info.Cancelled = ProgressCancelled();
    return info;
}

TfrmKwRProcess* ProgressWindow() {
    return session.window;
}

void SetProgressWindowFactory(ProgressWindowFactory Factory) {
    windowFactory = std::move(Factory);
}

void SetProgressErrorHandler(ProgressErrorHandler Handler) {
    errorHandler = std::move(Handler);
}

} // namespace kw
