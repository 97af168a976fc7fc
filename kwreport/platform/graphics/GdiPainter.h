#pragma once

#include "platform/graphics/Gdi.h"

#include <QImage>
#include <QLine>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QTransform>

#include <vector>

class QPainter;

namespace kw {

// A drawing device with the state and the semantics of a metafile's device context (selected
// pen, brush and font; text and background colours; text alignment; current position;
// clipping; saved states; mapping modes) that paints onto a QPainter. The painter canvas and
// the page player both draw through it, so a recorded page plays back as it was drawn.
class GdiPainter {
public:
    // Draws onto painter; device units are mapped onto the painter by baseTransform.
    explicit GdiPainter(QPainter* painter, const QTransform& baseTransform = QTransform());
    ~GdiPainter();
    GdiPainter(const GdiPainter&) = delete;
    GdiPainter& operator=(const GdiPainter&) = delete;

    QPainter* painter() const { return m_painter; }

    void selectPen(const LogPen& pen);
    void selectBrush(const LogBrush& brush);
    void selectFont(const LogFont& font);
    const LogPen& pen() const { return m_state.pen; }
    const LogBrush& brush() const { return m_state.brush; }
    const LogFont& font() const { return m_state.font; }

    void setTextColor(std::uint32_t color) { m_state.textColor = color; }
    void setBkColor(std::uint32_t color) { m_state.bkColor = color; }
    void setBkMode(std::uint32_t mode) { m_state.bkMode = mode; }
    void setTextAlign(std::uint32_t align) { m_state.textAlign = align; }
    void setRop2(std::uint32_t rop) { m_state.rop2 = rop; }
    void setPolyFillMode(std::uint32_t mode) { m_state.polyFillMode = mode; }
    void setStretchBltMode(std::uint32_t mode) { m_state.stretchMode = mode; }
    std::uint32_t textColor() const { return m_state.textColor; }
    std::uint32_t bkColor() const { return m_state.bkColor; }
    std::uint32_t bkMode() const { return m_state.bkMode; }
    std::uint32_t textAlign() const { return m_state.textAlign; }

    // With batching on, plain texts and solid lines are kept and drawn together, in their
    // order, by the next flush: the caller flushes before anything else it draws and before
    // changing the transformation or the clip. Off by default: everything is drawn at once.
    void setBatching(bool on);
    void flush();

    void moveTo(QPoint p) { m_state.position = p; }
    QPoint position() const { return m_state.position; }
    void lineTo(QPoint p);
    void rectangle(const QRect& box); // box: left, top, right, bottom exclusive
    void roundRect(const QRect& box, QSize corner);
    void ellipse(const QRect& box);
    void arc(const QRect& box, QPoint start, QPoint end, int kind); // 0 arc, 1 chord, 2 pie
    void polygon(const QPoint* points, int count);
    void polyline(const QPoint* points, int count);
    void polylineTo(const QPoint* points, int count);
    void polyPolygon(const QPoint* points, const std::uint32_t* counts, int polygons);
    void polyBezier(const QPoint* points, int count, bool fromCurrent);
    void fillPath(const QPainterPath& path, bool stroke, bool fill);
    void setPixel(QPoint p, std::uint32_t color);

    // Text at a reference point; dx holds per-character advances (nullptr: natural ones).
    void extTextOut(QPoint reference, std::uint32_t options, const QRect* rect, QStringView text,
                    const std::int32_t* dx, bool glyphIndices = false);

    // Copies (a part of) an image into a destination rectangle with a raster operation.
    void stretchImage(const QRect& dest, const QImage& image, const QRect& source,
                      std::uint32_t rop);
    // A rectangle filled with the selected brush (pattern raster operations).
    void patBlt(const QRect& dest, std::uint32_t rop);

    void intersectClipRect(const QRect& rect);
    void excludeClipRect(const QRect& rect);
    // The clip set to a region in device units (an empty region with RGN_COPY resets it).
    void selectClipRegion(const std::vector<QRect>& deviceRects, std::uint32_t mode);
    void offsetClipRegion(QPoint offset);
    void saveDC();
    void restoreDC(int relative);

    // Mapping of logical units onto device units.
    void setMapMode(std::uint32_t mode);
    void setWindowOrg(QPoint p);
    void setWindowExt(QSize s);
    void setViewportOrg(QPoint p);
    void setViewportExt(QSize s);
    void scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    void scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    void setWorldTransform(const QTransform& t);
    void modifyWorldTransform(const QTransform& t, std::uint32_t mode);
    // Device pixels per inch of the reference device, for the metric mapping modes.
    void setDeviceResolution(double dpiX, double dpiY);
    // Logical-to-device mapping in force (without the base transform).
    QTransform logicalToDevice() const;

    // Paths (begin, end, fill, stroke, clip).
    void beginPath();
    void endPath();
    void abortPath();
    void closeFigure();
    void strokeAndFillPath(bool stroke, bool fill);
    void selectClipPath(std::uint32_t mode);
    bool inPath() const { return m_inPath; }

private:
    struct State {
        LogPen pen;
        LogBrush brush;
        LogFont font;
        std::uint32_t textColor = 0;
        std::uint32_t bkColor = 0xFFFFFF;
        std::uint32_t bkMode = OPAQUE;
        std::uint32_t textAlign = 0;
        std::uint32_t rop2 = R2_COPYPEN;
        std::uint32_t polyFillMode = 1;
        std::uint32_t stretchMode = 1;
        QPoint position;
        std::uint32_t mapMode = 1;
        QPoint windowOrg, viewportOrg;
        QSize windowExt{1, 1}, viewportExt{1, 1};
        QTransform world;
    };
    void applyTransform();
    void applyPen(bool forFill = false);
    void applyBrush();
    bool setRasterOp();
    void resetRasterOp();
    void drawShape(const QPainterPath& path, bool closed);
    bool glyphRun(const FontMetrics& fm, QStringView text, const std::int32_t* advances,
                  QPointF origin, QList<quint32>* glyphs, QList<QPointF>* positions) const;
    void drawGlyphs(const FontMetrics& fm, std::uint32_t color, const QList<quint32>& glyphs,
                    const QList<QPointF>& positions);
    bool solidPen() const;
    bool outlinesOnly(const FontMetrics& fm) const;
    void flushText();
    void flushLines();
    void resetClip();

    QPainter* m_painter;
    QTransform m_base;
    State m_state;
    std::vector<State> m_saved;
    double m_dpiX = 96, m_dpiY = 96;
    bool m_initialClip = false;
    QPainterPath m_initialClipPath;
    bool m_inPath = false;
    QPainterPath m_path;
    std::vector<std::int32_t> m_scratch;

    // What batching keeps: texts in one font and colour, lines in one pen.
    bool m_batching = false;
    struct PendingText {
        const FontMetrics* metrics = nullptr;
        std::uint32_t color = 0;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    } m_text;
    struct PendingLines {
        LogPen pen;
        std::uint32_t rop2 = R2_COPYPEN;
        QList<QLine> lines;
    } m_lines;
};

} // namespace kw
