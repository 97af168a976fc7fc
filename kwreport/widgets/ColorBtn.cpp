#include "ColorBtn.h"

#include <QCursor>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kw {

namespace {

constexpr std::array<TColor, TKwColorWin::SwatchCount> paletteColors = {
    clBlack,  clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clGray,
    clSilver, clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};

QString colorHint(TColor color) {
    const QString ident = ColorToString(color);
    return ident.startsWith(QLatin1String("cl")) ? ident.mid(2) : ident;
}

// A one-pixel 3D edge: light at the top and left, dark at the bottom and right.
void drawEdge(QPainter& painter, const QRect& r, TColor light, TColor dark) {
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), toQColor(light));
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), toQColor(light));
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), toQColor(dark));
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), toQColor(dark));
}

// The pictures of the colour types, 16 × 12, and the drop-down arrow, 5 × 3.
constexpr QSize typePictureSize(16, 12);
constexpr QSize arrowPictureSize(5, 3);

void drawTypePicture(QPainter& painter, QPoint at, TColorType type) {
    painter.save();
    painter.translate(at);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    switch (type) {
    case TColorButton::ctcText: {
        // A capital A.
        QPainterPath a;
        a.moveTo(3, 12);
        a.lineTo(7, 0);
        a.lineTo(9, 0);
        a.lineTo(13, 12);
        a.lineTo(11, 12);
        a.lineTo(10, 9);
        a.lineTo(6, 9);
        a.lineTo(5, 12);
        a.closeSubpath();
        a.moveTo(6.7, 7);
        a.lineTo(9.3, 7);
        a.lineTo(8, 3);
        a.closeSubpath();
        painter.setBrush(Qt::black);
        painter.drawPath(a);
        break;
    }
    case TColorButton::ctcFill: {
        // A tilted paint pot with a drop at its lip.
        QPolygonF pot({{2, 6}, {7, 1}, {12, 6}, {7, 11}});
        painter.setBrush(Qt::white);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolygon(pot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRectF(12, 7, 3, 4));
        break;
    }
    case TColorButton::ctcLine: {
        // A pencil lying from bottom left to top right.
        QPolygonF pencil({{2, 12}, {3, 8}, {11, 0}, {15, 4}, {7, 12}});
        painter.setBrush(QColor(255, 255, 192));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolygon(pencil);
        painter.drawLine(QPointF(3, 8), QPointF(7, 12));
        break;
    }
    case TColorButton::ctcHighlight: {
        // A marker pen; its background stays transparent.
        QPolygonF marker({{3, 12}, {3, 9}, {10, 1}, {14, 5}, {6, 12}});
        painter.setBrush(QColor(192, 192, 192));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolygon(marker);
        break;
    }
    }
    painter.restore();
}

void drawArrowPicture(QPainter& painter, QPoint at) {
    for (int row = 0; row < arrowPictureSize.height(); ++row)
        painter.fillRect(QRect(at.x() + row, at.y() + row, arrowPictureSize.width() - 2 * row, 1),
                         Qt::black);
}

} // namespace

// ---------------------------------------------------------------------------------------
// TKwCustomColorBtn

TKwCustomColorBtn::TKwCustomColorBtn(QWidget* parent) : QWidget(parent) {
    resize(18, 18);
    setToolTip(colorHint(m_color));
    setAttribute(Qt::WA_Hover);
}

void TKwCustomColorBtn::SetColor(TColor Value) {
    if (Value == m_color)
        return;
    m_color = Value;
    setToolTip(colorHint(Value));
    update();
    Q_EMIT OnChange();
}

void TKwCustomColorBtn::SetFlat(bool Value) {
    if (Value == m_flat)
        return;
    m_flat = Value;
    update();
}

void TKwCustomColorBtn::Click() {
    Q_EMIT OnClick();
}

void TKwCustomColorBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void TKwCustomColorBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        update();
        if (rect().contains(event->position().toPoint()))
            Click();
    }
    QWidget::mouseReleaseEvent(event);
}

void TKwCustomColorBtn::enterEvent(QEnterEvent* event) {
    m_hot = true;
    update();
    Q_EMIT OnMouseEnter();
    QWidget::enterEvent(event);
}

void TKwCustomColorBtn::leaveEvent(QEvent* event) {
    m_hot = false;
    update();
    Q_EMIT OnMouseLeave();
    QWidget::leaveEvent(event);
}

void TKwCustomColorBtn::paintFrame(QPainter& Painter, const QRect& Rect, bool Raised, bool Sunken) {
    Painter.fillRect(Rect, toQColor(clBtnFace));
    if (m_flat) {
        if (Sunken)
            drawEdge(Painter, Rect, clBtnShadow, clBtnHighlight);
        else if (Raised)
            drawEdge(Painter, Rect, clBtnHighlight, clBtnShadow);
        return;
    }
    // The push-button frame: two pixels, pushed in while pressed.
    if (Sunken) {
        drawEdge(Painter, Rect, cl3DDkShadow, clBtnHighlight);
        drawEdge(Painter, Rect.adjusted(1, 1, -1, -1), clBtnShadow, cl3DLight);
    } else {
        drawEdge(Painter, Rect, clBtnHighlight, cl3DDkShadow);
        drawEdge(Painter, Rect.adjusted(1, 1, -1, -1), cl3DLight, clBtnShadow);
    }
}

void TKwCustomColorBtn::paintContent(QPainter& Painter) {
    const QRect inside = rect().adjusted(4, 4, -4, -4);
    Painter.fillRect(inside, toQColor(clGray));
    Painter.fillRect(inside.adjusted(1, 1, -1, -1), toQColor(m_color));
}

void TKwCustomColorBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter, rect(), edgeShown(), m_pressed);
    paintContent(painter);
}

// ---------------------------------------------------------------------------------------
// TDropColorBtn

TDropColorBtn::TDropColorBtn(QWidget* parent) : TKwCustomColorBtn(parent) {
    resize(18, 18);
}

void TDropColorBtn::SetSelected(bool Value) {
    if (Value == m_selected)
        return;
    m_selected = Value;
    update();
}

void TDropColorBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter, rect(), edgeShown() || m_selected, Pressed());
    if (m_selected)
        painter.fillRect(rect().adjusted(1, 1, -1, -1), Qt::white);
    paintContent(painter);
}

// ---------------------------------------------------------------------------------------
// TKwColorWin

TKwColorWin::TKwColorWin(TColorButton* Owner, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_owner(Owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(4 * 18 + 19, 4 * 18 + 34);
    for (int i = 0; i < SwatchCount; ++i) {
        auto* swatch = new TDropColorBtn(this);
        swatch->move(5 + (i % 4) * 19, 5 + (i / 4) * 19);
        swatch->SetColor(paletteColors[i]);
        connect(swatch, &TKwCustomColorBtn::OnClick, this, [this, swatch] {
            m_owner->SetColor(swatch->Color());
            UpdateSelection();
            hide();
        });
        m_swatches[i] = swatch;
    }
    UpdateSelection();
}

void TKwColorWin::UpdateSelection() {
    for (TDropColorBtn* swatch : m_swatches)
        swatch->SetSelected(swatch->Color() == m_owner->Color());
}

void TKwColorWin::leaveEvent(QEvent* event) {
    hide();
    QWidget::leaveEvent(event);
}

void TKwColorWin::paintEvent(QPaintEvent*) {
    // The dialog frame: face colour inside a raised two-pixel edge.
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(clBtnFace));
    drawEdge(painter, rect(), cl3DLight, cl3DDkShadow);
    drawEdge(painter, rect().adjusted(1, 1, -1, -1), clBtnHighlight, clBtnShadow);
}

// ---------------------------------------------------------------------------------------
// TColorButton

TColorButton::TColorButton(QWidget* parent) : TKwCustomColorBtn(parent) {
    resize(33, 25);
}

TColorButton::~TColorButton() {
    delete m_colorWin;
}

void TColorButton::SetColorType(TColorType Value) {
    if (Value == m_colorType)
        return;
    m_colorType = Value;
    update();
}

int TColorButton::ArrowPartWidth() const {
    return arrowPictureSize.width() + 4;
}

TColorButton::TPart TColorButton::PartAt(int X) const {
    return X <= width() - ArrowPartWidth() ? cpMain : cpArrow;
}

void TColorButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_pressedPart = PartAt(event->position().toPoint().x());
        update();
    }
    TKwCustomColorBtn::mousePressEvent(event);
}

void TColorButton::mouseReleaseEvent(QMouseEvent* event) {
    m_clickedPart = m_pressedPart;
    m_pressedPart = cpNone;
    update();
    TKwCustomColorBtn::mouseReleaseEvent(event);
    m_clickedPart = cpNone;
}

void TColorButton::Click() {
    if (m_colorWin)
        m_colorWin->hide();
    if (m_clickedPart == cpArrow) {
        if (isSignalConnected(QMetaMethod::fromSignal(&TColorButton::OnDropClick)))
            Q_EMIT OnDropClick();
        else
            DropDown();
        return;
    }
    TKwCustomColorBtn::Click();
}

void TColorButton::DropDown() {
    if (!m_colorWin)
        m_colorWin = new TKwColorWin(this, parentWidget());
    m_colorWin->UpdateSelection();
    const QPoint corner = mapToGlobal(QPoint(0, height()));
    m_colorWin->move(corner);
    QCursor::setPos(corner + QPoint(10, 30));
    m_colorWin->show();
}

void TColorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, toQColor(clBtnFace));
    const int divider = width() - ArrowPartWidth();
    if (Flat()) {
        if (edgeShown()) {
            drawEdge(painter, all, clBtnHighlight, clBtnShadow);
            painter.fillRect(QRect(divider, 2, 1, height() - 4), toQColor(clBtnShadow));
            painter.fillRect(QRect(divider + 1, 2, 1, height() - 4), toQColor(clBtnHighlight));
        }
    } else {
        paintFrame(painter, all, true, m_pressedPart != cpNone);
    }
    const QPoint mainShift = m_pressedPart == cpMain ? QPoint(1, 1) : QPoint();
    const QPoint arrowShift = m_pressedPart == cpArrow ? QPoint(1, 1) : QPoint();
    const QRect arrowPart(divider, 0, ArrowPartWidth(), height());
    drawArrowPicture(painter,
                     QPoint(arrowPart.left() + (arrowPart.width() - arrowPictureSize.width()) / 2,
                            (height() - arrowPictureSize.height()) / 2) +
                         arrowShift);
    // The picture and the colour bar under it, centred together in the main part.
    const int barHeight = 4;
    const QPoint picture((divider - typePictureSize.width()) / 2,
                         (height() - typePictureSize.height() - barHeight) / 2);
    drawTypePicture(painter, picture + mainShift, m_colorType);
    painter.fillRect(QRect(picture + mainShift + QPoint(0, typePictureSize.height()),
                           QSize(typePictureSize.width(), barHeight)),
                     toQColor(Color()));
}

} // namespace kw
