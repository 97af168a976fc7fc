#pragma once

#include "platform/graphics/Color.h"

#include <QWidget>

namespace kw {

// The edge of its parent a control keeps to.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A ruler along one edge: ticks with numbered labels in centimetres, inches or pixels,
// shaded margins at both ends and a thin marker at a position (the mouse's, in the designer).
class TKwRuler : public QWidget {
    Q_OBJECT
    Q_PROPERTY(TKwDirection Direction READ Direction WRITE SetDirection)
    Q_PROPERTY(TKwMeasure Measure READ Measure WRITE SetMeasure)
    Q_PROPERTY(int MarginStart READ MarginStart WRITE SetMarginStart)
    Q_PROPERTY(int MarginEnd READ MarginEnd WRITE SetMarginEnd)
    Q_PROPERTY(int MarginColor READ MarginColor WRITE SetMarginColor)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int PositionColor READ PositionColor WRITE SetPositionColor)
    Q_PROPERTY(int PositionStep READ PositionStep WRITE SetPositionStep)
    Q_PROPERTY(int OffsetStart READ OffsetStart WRITE SetOffsetStart)
    Q_PROPERTY(int OffsetEnd READ OffsetEnd WRITE SetOffsetEnd)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
public:
    // Orientation, and the side the labels sit on.
    enum TKwDirection { kwdHorizontalDown, kwdHorizontalUp, kwdVerticalLeft, kwdVerticalRight };
    Q_ENUM(TKwDirection)
    enum TKwMeasure { kwmCentimetre, kwmInch, kwmPixels };
    Q_ENUM(TKwMeasure)

    explicit TKwRuler(QWidget* parent = nullptr);

    TKwDirection Direction() const { return m_direction; }
    // Also moves the ruler to the matching edge (Align).
    void SetDirection(TKwDirection Value);
    TKwMeasure Measure() const { return m_measure; }
    void SetMeasure(TKwMeasure Value);
    int MarginStart() const { return m_marginStart; }
    void SetMarginStart(int Value);
    int MarginEnd() const { return m_marginEnd; }
    void SetMarginEnd(int Value);
    TColor MarginColor() const { return m_marginColor; }
    void SetMarginColor(TColor Value);
    int Position() const { return m_position; }
    // Moves the marker; a move smaller than PositionStep is not made. A position outside the
    // ruler hides the marker.
    void SetPosition(int Value);
    TColor PositionColor() const { return m_positionColor; }
    void SetPositionColor(TColor Value);
    int PositionStep() const { return m_positionStep; }
    void SetPositionStep(int Value) { m_positionStep = Value; }
    int OffsetStart() const { return m_offsetStart; }
    void SetOffsetStart(int Value);
    int OffsetEnd() const { return m_offsetEnd; }
    void SetOffsetEnd(int Value);
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    TAlign Align() const { return m_align; }
    void SetAlign(TAlign Value) { m_align = Value; }

    bool Horizontal() const { return m_direction <= kwdHorizontalUp; }
    // Length along and thickness across.
    int Length() const { return Horizontal() ? width() : height(); }
    int Thickness() const { return Horizontal() ? height() : width(); }
    // The distance between two ticks, the ticks per label and the value a label step adds,
    // for the logical screen's resolution.
    int TickStep() const;
    int TicksPerLabel() const;
    int LabelValueStep() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed(int& Field, int Value);
    void drawTick(class QPainter& Painter, int P, bool Major, int TextHeight, int TextWidth);
    void drawLabel(QPainter& Painter, int P, const QString& Text, int TextHeight, int TextWidth);
    QRect markerRect(int At) const;

    TKwDirection m_direction = kwdHorizontalUp;
    TKwMeasure m_measure = kwmCentimetre;
    int m_marginStart = 0;
    int m_marginEnd = 0;
    TColor m_marginColor = clBtnShadow;
    int m_position = 0;
    TColor m_positionColor = clWhite;
    int m_positionStep = 1;
    int m_offsetStart = 0;
    int m_offsetEnd = 0;
    TColor m_color = clBtnFace;
    TAlign m_align = alTop;
};

using TKwDirection = TKwRuler::TKwDirection;
using TKwMeasure = TKwRuler::TKwMeasure;

} // namespace kw
