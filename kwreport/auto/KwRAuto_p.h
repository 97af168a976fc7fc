#pragma once

// Drawing and text helpers shared by the auto reports' source files.

#include "auto/KwRAuto.h"
#include "platform/graphics/Canvas.h"

#include <QStringList>

#include <algorithm>
#include <vector>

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

// The flags that wrap a piece of text: at blanks, and inside a word wider than its box.
inline std::uint32_t wrapFlags(bool wrap) {
    return wrap ? std::uint32_t(DT_WORDBREAK | DT_EDITCONTROL) : 0u;
}

// The lines of the cells of a row taller than a page, handed out a page at a time.
class RowSlices {
public:
    void AddCell(QStringList Lines, int LineHeight) {
        m_cells.push_back({std::move(Lines), std::max(1, LineHeight), 0});
    }
    // The next part of every cell (the lines that fit into Room, at least one) into Parts;
    // returns the height of the tallest part.
    int Next(int Room, QStringList& Parts) {
        Parts.resize(qsizetype(m_cells.size()));
        int height = 0;
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            Cell& cell = m_cells[i];
            const qsizetype fit = std::max(1, Room / cell.lineHeight);
            const qsizetype take = std::min(fit, cell.lines.size() - cell.next);
            Parts[qsizetype(i)] = cell.lines.mid(cell.next, take).join(QLatin1Char('\n'));
            cell.next += take;
            height = std::max(height, int(take) * cell.lineHeight);
        }
        return height;
    }
    // True while a cell has lines left.
    bool More() const {
        return std::any_of(m_cells.begin(), m_cells.end(),
                           [](const Cell& c) { return c.next < c.lines.size(); });
    }

private:
    struct Cell {
        QStringList lines;
        int lineHeight;
        qsizetype next;
    };
    std::vector<Cell> m_cells;
};

// One line of a text file's bytes as text: with cpASCII in the OEM code page, else UTF-8
// when the bytes are UTF-8 and the ANSI code page when not.
QString decodeTextLine(const QByteArray& bytes, TKwPrintText::TCodePage codePage);

inline void drawLine(TCanvas* canvas, int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

} // namespace kw::autoreport
