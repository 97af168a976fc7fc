#include "KwRuler.h"

#include "platform/graphics/Screen.h"

#include <QPainter>

namespace kw {

TKwRuler::TKwRuler(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TKwRuler::sizeHint() const {
    return Horizontal() ? QSize(200, 25) : QSize(25, 200);
}

void TKwRuler::changed(int& Field, int Value) {
    if (Field == Value)
        return;
    Field = Value;
    update();
}

void TKwRuler::SetDirection(TKwDirection Value) {
    if (Value == m_direction)
        return;
    m_direction = Value;
    switch (Value) {
    case kwdHorizontalDown:
        m_align = alBottom;
        break;
    case kwdHorizontalUp:
        m_align = alTop;
        break;
    case kwdVerticalLeft:
        m_align = alLeft;
        break;
    case kwdVerticalRight:
        m_align = alRight;
        break;
    }
    updateGeometry();
    update();
}

void TKwRuler::SetMeasure(TKwMeasure Value) {
    if (Value == m_measure)
        return;
    m_measure = Value;
    update();
}

void TKwRuler::SetMarginStart(int Value) {
    changed(m_marginStart, Value);
}

void TKwRuler::SetMarginEnd(int Value) {
    changed(m_marginEnd, Value);
}

void TKwRuler::SetMarginColor(TColor Value) {
    changed(m_marginColor, Value);
}

void TKwRuler::SetPositionColor(TColor Value) {
    changed(m_positionColor, Value);
}

void TKwRuler::SetOffsetStart(int Value) {
    changed(m_offsetStart, Value);
}

void TKwRuler::SetOffsetEnd(int Value) {
    changed(m_offsetEnd, Value);
}

void TKwRuler::SetColor(TColor Value) {
    changed(m_color, Value);
}

QRect TKwRuler::markerRect(int At) const {
    return Horizontal() ? QRect(At, 0, 1, height()) : QRect(0, At, width(), 1);
}

void TKwRuler::SetPosition(int Value) {
    if (std::abs(Value - m_position) < m_positionStep)
        return;
    // Only the strips of the old and the new marker are drawn again.
    update(markerRect(m_position));
    m_position = Value;
    update(markerRect(m_position));
}

int TKwRuler::TickStep() const {
    const int ppi = Screen()->PixelsPerInch();
    switch (m_measure) {
    case kwmCentimetre:
        return int(ppi / (2 * 2.54));
    case kwmInch:
        return ppi / 3;
    case kwmPixels:
        break;
    }
    return 50 / 2;
}

int TKwRuler::TicksPerLabel() const {
    return m_measure == kwmInch ? 3 : 2;
}

int TKwRuler::LabelValueStep() const {
    return m_measure == kwmPixels ? 50 : 1;
}

void TKwRuler::drawTick(QPainter& Painter, int P, bool Major, int TextHeight, int TextWidth) {
    const int t = Thickness();
    // [from, to) across the ruler.
    int from = 0, to = 0;
    switch (m_direction) {
    case kwdHorizontalDown:
        from = 0;
        to = Major ? t - TextHeight - 2 : (t - TextHeight - 2) / 2;
        break;
    case kwdHorizontalUp:
        from = Major ? TextHeight + 2 : (TextHeight + 2 + t) / 2;
        to = t;
        break;
    case kwdVerticalLeft:
        from = Major ? TextWidth + 2 : (TextWidth + 2 + t) / 2;
        to = t;
        break;
    case kwdVerticalRight:
        from = 0;
        to = Major ? t - TextWidth - 2 : (t - TextWidth - 2) / 2;
        break;
    }
    if (to <= from)
        return;
    const QRect tick = Horizontal() ? QRect(P, from, 1, to - from) : QRect(from, P, to - from, 1);
    Painter.fillRect(tick, Qt::black);
}

void TKwRuler::drawLabel(QPainter& Painter, int P, const QString& Text, int TextHeight,
                         int TextWidth) {
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(Text);
    QPoint topLeft;
    switch (m_direction) {
    case kwdHorizontalDown:
        topLeft = QPoint(P - w / 2, Thickness() - TextHeight);
        break;
    case kwdHorizontalUp:
        topLeft = QPoint(P - w / 2, 0);
        break;
    case kwdVerticalLeft:
        topLeft = QPoint(0, P - TextHeight / 2);
        break;
    case kwdVerticalRight:
        topLeft = QPoint(Thickness() - TextWidth, P - TextHeight / 2);
        break;
    }
    Painter.drawText(QRect(topLeft, QSize(w, TextHeight)), Qt::AlignLeft | Qt::AlignTop, Text);
}

void TKwRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), toQColor(m_color));
    const int length = Length();
    const int thickness = Thickness();
    auto zone = [&](int from, int size) {
        return Horizontal() ? QRect(from, 0, size, thickness) : QRect(0, from, thickness, size);
    };
    if (m_marginStart > 0)
        painter.fillRect(zone(m_offsetStart, m_marginStart), toQColor(m_marginColor));
    if (m_marginEnd > 0)
        painter.fillRect(zone(length - m_marginEnd - m_offsetEnd, m_marginEnd),
                         toQColor(m_marginColor));

    painter.setFont(font());
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font());
    const int th = metrics.height();
    const int tw = metrics.horizontalAdvance(QStringLiteral("999"));
    const int step = TickStep();
    const int perLabel = TicksPerLabel();
    int k = 1;
    int n = 0;
    for (int p = m_offsetStart; step > 0 && p < length - m_offsetEnd; p += step) {
        if (k == 1) {
            drawTick(painter, p, true, th, tw);
            if (n > 0)
                drawLabel(painter, p, QString::number(n * LabelValueStep()), th, tw);
            ++n;
        } else {
            drawTick(painter, p, false, th, tw);
        }
        k = k == perLabel ? 1 : k + 1;
    }
    painter.fillRect(markerRect(m_position), toQColor(m_positionColor));
}

} // namespace kw
