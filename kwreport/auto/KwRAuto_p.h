#pragma once

// Drawing helpers shared by the auto reports' source files.

#include "platform/graphics/Canvas.h"

namespace kw::autoreport {

// Remembers and restores the brush colour and style around a row fill.
class BrushGuard {
public:
    explicit BrushGuard(TCanvas* canvas)
        : m_canvas(canvas), m_color(canvas->Brush()->Color()), m_style(canvas->Brush()->Style()) {}
    ~BrushGuard() {
        m_canvas->Brush()->SetColor(m_color);
        m_canvas->Brush()->SetStyle(m_style);
    }
    BrushGuard(const BrushGuard&) = delete;
    BrushGuard& operator=(const BrushGuard&) = delete;

private:
    TCanvas* m_canvas;
    TColor m_color;
    TBrushStyle m_style;
};

inline void drawLine(TCanvas* canvas, int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

} // namespace kw::autoreport
