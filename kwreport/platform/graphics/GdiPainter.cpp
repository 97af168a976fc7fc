#include "platform/graphics/GdiPainter.h"

#include "platform/graphics/GlyphRunTarget.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace kw {

namespace {

QColor colorOf(std::uint32_t rgb) {
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

QRectF shapeRect(const QRect& box) {
    // A box of exclusive right and bottom edges: the outline runs on the last pixels inside.
    const QRect n = box.normalized();
    return QRectF(n.left(), n.top(), std::max(0, n.width() - 1), std::max(0, n.height() - 1));
}

} // namespace

GdiPainter::GdiPainter(QPainter* painter, const QTransform& baseTransform)
    : m_painter(painter), m_base(baseTransform) {
    m_state.pen = LogPen{PS_SOLID, 0, 0};
    m_state.brush = LogBrush{BS_SOLID, 0xFFFFFF, 0};
    m_state.font = LogFont{};
    m_state.font.faceName = QStringLiteral("Arial");
    m_state.font.height = -16;
    m_painter->save();
    m_initialClip = m_painter->hasClipping();
    m_painter->setTransform(m_base);
    if (m_initialClip)
        m_initialClipPath = m_painter->clipPath();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    applyTransform();
}

GdiPainter::~GdiPainter() {
    flush();
    while (!m_saved.empty()) {
        m_saved.pop_back();
        m_painter->restore();
    }
    m_painter->restore();
}

void GdiPainter::selectPen(const LogPen& pen) {
    m_state.pen = pen;
}
void GdiPainter::selectBrush(const LogBrush& brush) {
    m_state.brush = brush;
}
void GdiPainter::selectFont(const LogFont& font) {
    m_state.font = font;
}

QTransform GdiPainter::logicalToDevice() const {
    const State& s = m_state;
    double sx = 1, sy = 1;
    switch (s.mapMode) {
    case 2: // MM_LOMETRIC
        sx = m_dpiX / 254.0, sy = -m_dpiY / 254.0;
        break;
    case 3: // MM_HIMETRIC
        sx = m_dpiX / 2540.0, sy = -m_dpiY / 2540.0;
        break;
    case 4: // MM_LOENGLISH
        sx = m_dpiX / 100.0, sy = -m_dpiY / 100.0;
        break;
    case 5: // MM_HIENGLISH
        sx = m_dpiX / 1000.0, sy = -m_dpiY / 1000.0;
        break;
    case 6: // MM_TWIPS
        sx = m_dpiX / 1440.0, sy = -m_dpiY / 1440.0;
        break;
    case 7: // MM_ISOTROPIC
    case 8: // MM_ANISOTROPIC
        if (s.windowExt.width() != 0 && s.windowExt.height() != 0) {
            sx = double(s.viewportExt.width()) / s.windowExt.width();
            sy = double(s.viewportExt.height()) / s.windowExt.height();
            if (s.mapMode == 7) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = sx < 0 ? -m : m;
                sy = sy < 0 ? -m : m;
            }
        }
        break;
    default:
        break;
    }
    QTransform page(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx,
                    s.viewportOrg.y() - s.windowOrg.y() * sy);
    return s.world * page;
}

void GdiPainter::applyTransform() {
    m_painter->setTransform(logicalToDevice() * m_base);
}

void GdiPainter::applyPen(bool) {
    const LogPen& lp = m_state.pen;
    const std::uint32_t style = lp.style & PS_STYLE_MASK;
    if (style == PS_NULL || m_state.rop2 == R2_NOP) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    QColor color = colorOf(lp.color);
    if (m_state.rop2 == R2_BLACK)
        color = Qt::black;
    else if (m_state.rop2 == R2_WHITE)
        color = Qt::white;
    QPen pen(color);
    if (lp.width <= 1) {
        pen.setWidth(0);
        pen.setCosmetic(lp.width <= 0);
        if (lp.width == 1)
            pen.setWidthF(1.0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        switch (style) {
        case PS_DASH:
            pen.setDashPattern({18, 6});
            break;
        case PS_DOT:
            pen.setDashPattern({3, 3});
            break;
        case PS_DASHDOT:
            pen.setDashPattern({9, 6, 3, 6});
            break;
        case PS_DASHDOTDOT:
            pen.setDashPattern({9, 3, 3, 3, 3, 3});
            break;
        default:
            break;
        }
    } else {
        pen.setWidth(std::min(lp.width, 100000));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    m_painter->setPen(pen);
}

void GdiPainter::applyBrush() {
    const LogBrush& lb = m_state.brush;
    switch (lb.style) {
    case BS_SOLID:
        m_painter->setBrush(colorOf(lb.color));
        break;
    case BS_HATCHED: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                 Qt::FDiagPattern, Qt::BDiagPattern,
                                                 Qt::CrossPattern, Qt::DiagCrossPattern};
        m_painter->setBrush(
            QBrush(colorOf(lb.color), hatches[std::min<std::uint32_t>(lb.hatch, 5)]));
        break;
    }
    default:
        m_painter->setBrush(Qt::NoBrush);
        break;
    }
}

bool GdiPainter::setRasterOp() {
    const std::uint32_t rop = m_state.rop2;
    if (rop == R2_COPYPEN || rop == R2_BLACK || rop == R2_WHITE)
        return true;
    if (rop == R2_NOP)
        return false;
    QPaintEngine* engine = m_painter->paintEngine();
    if (!engine || !engine->hasFeature(QPaintEngine::RasterOpModes))
        return true;
    switch (rop) {
    case R2_XORPEN:
        m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case R2_NOT:
        m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    case R2_MASKPEN:
        m_painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        break;
    case R2_MERGEPEN:
        m_painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        break;
    case R2_NOTCOPYPEN:
        m_painter->setCompositionMode(QPainter::RasterOp_NotSource);
        break;
    case R2_NOTXORPEN:
        m_painter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    default:
        break;
    }
    return true;
}

void GdiPainter::resetRasterOp() {
    if (m_painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void GdiPainter::drawShape(const QPainterPath& path, bool closed) {
    if (m_inPath) {
        m_path.addPath(path);
        return;
    }
    if (closed) {
        if (m_state.brush.style == BS_HATCHED && m_state.bkMode == OPAQUE) {
            m_painter->setPen(Qt::NoPen);
            m_painter->setBrush(colorOf(m_state.bkColor));
            m_painter->drawPath(path);
        }
        applyBrush();
    } else {
        m_painter->setBrush(Qt::NoBrush);
    }
    applyPen();
    if (setRasterOp()) {
        m_painter->drawPath(path);
        resetRasterOp();
    } else if (closed) {
        m_painter->setPen(Qt::NoPen);
        m_painter->drawPath(path);
    }
}

void GdiPainter::lineTo(QPoint p) {
    if (m_inPath) {
        if (m_path.elementCount() == 0 || m_path.currentPosition() != QPointF(m_state.position))
            m_path.moveTo(m_state.position);
        m_path.lineTo(p);
        m_state.position = p;
        return;
    }
    if (m_batching && solidPen()) {
        flushText();
        if (!m_lines.lines.isEmpty() &&
            (m_lines.pen != m_state.pen || m_lines.rop2 != m_state.rop2))
            flushLines();
        m_lines.pen = m_state.pen;
        m_lines.rop2 = m_state.rop2;
        m_lines.lines.append(QLine(m_state.position, p));
        m_state.position = p;
        return;
    }
    flush();
    m_painter->setBrush(Qt::NoBrush);
    applyPen();
    if (setRasterOp()) {
        m_painter->drawLine(m_state.position, p);
        resetRasterOp();
    }
    m_state.position = p;
}

// Glyphs far larger on the device than any page shows, or stretched far more one way than the
// other, are filled as outlines on a raster device: its glyph cache asks the font engine for
// bitmaps of that shape, which fails (and crashes the raster painter) for the extreme scales
// and widths of a damaged picture. Other devices (PDF) keep real text.
bool GdiPainter::outlinesOnly(const FontMetrics& fm) const {
    const QPaintEngine* engine = m_painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    const QTransform device = m_painter->combinedTransform();
    const int stretch = fm.qfont().stretch();
    const double sx =
        std::hypot(device.m11(), device.m12()) * (stretch > 0 ? stretch / 100.0 : 1.0);
    const double sy = std::hypot(device.m21(), device.m22());
    const double larger = std::max(sx, sy);
    return !(larger * fm.height() <= 512.0 && larger <= 16.0 * std::min(sx, sy));
}

void GdiPainter::setBatching(bool on) {
    if (!on)
        flush();
    m_batching = on;
}

void GdiPainter::flush() {
    flushText();
    flushLines();
}

bool GdiPainter::solidPen() const {
    const std::uint32_t style = m_state.pen.style & PS_STYLE_MASK;
    return style == PS_SOLID || style == PS_INSIDEFRAME;
}

void GdiPainter::flushLines() {
    if (m_lines.lines.isEmpty())
        return;
    const LogPen pen = m_state.pen;
    const std::uint32_t rop2 = m_state.rop2;
    m_state.pen = m_lines.pen;
    m_state.rop2 = m_lines.rop2;
    m_painter->setBrush(Qt::NoBrush);
    applyPen();
    if (setRasterOp()) {
        m_painter->drawLines(m_lines.lines.constData(), int(m_lines.lines.size()));
        resetRasterOp();
    }
    m_state.pen = pen;
    m_state.rop2 = rop2;
    m_lines.lines.resize(0);
}

void GdiPainter::flushText() {
    if (m_text.glyphs.isEmpty())
        return;
    drawGlyphs(*m_text.metrics, m_text.color, m_text.glyphs, m_text.positions);
    m_text.glyphs.resize(0);
    m_text.positions.resize(0);
}

// Text of the scripts written letter by letter without joining (Latin, Greek, Cyrillic), whose
// letters all have a glyph in the font, goes out as glyphs: at the given advances, or at the
// font's exact ones where none are given. Qt's shaper is not asked. Other text (joining and
// combining scripts, letters taken from a fallback font, stretched fonts) is left to the
// shaper. The glyphs and their positions are appended to the lists.
bool GdiPainter::glyphRun(const FontMetrics& fm, QStringView text, const std::int32_t* advances,
                          QPointF origin, QList<quint32>* glyphs, QList<QPointF>* positions) const {
    const QFont& font = fm.qfont();
    if (font.stretch() != 0 && font.stretch() != 100)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x0590 || (u >= 0x0300 && u < 0x0370) || u == 0x00AD ||
            (u >= 0x0483 && u < 0x048A))
            return false;
    }
    const QRawFont& raw = fm.rawFont();
    if (!raw.isValid())
        return false;
    const qsizetype first = glyphs->size();
    int count = int(text.size());
    glyphs->resize(first + count);
    if (!raw.glyphIndexesForChars(text.data(), count, glyphs->data() + first, &count) ||
        count != text.size() ||
        std::find(glyphs->cbegin() + first, glyphs->cend(), 0u) != glyphs->cend()) {
        glyphs->resize(first);
        return false;
    }
    // No reserve here: a batch grows by a run at a time, and reserving each run's exact size
    // would copy the whole batch every time.
    double x = origin.x();
    for (int i = 0; i < count; ++i) {
        positions->append(QPointF(x, origin.y()));
        x += advances ? double(advances[i]) : fm.advance(text[i].unicode());
    }
    return true;
}

void GdiPainter::drawGlyphs(const FontMetrics& fm, std::uint32_t color,
                            const QList<quint32>& glyphs, const QList<QPointF>& positions) {
    const QFont& font = fm.qfont();
    QGlyphRun run;
    run.setRawFont(fm.rawFont());
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    m_painter->setPen(colorOf(color));
    auto* target = dynamic_cast<GlyphRunTarget*>(m_painter->paintEngine());
    if (target)
        target->SetPendingGlyphRun(&run);
    m_painter->drawGlyphRun(QPointF(0, 0), run);
    if (target)
        target->SetPendingGlyphRun(nullptr);
    // Underline and strike-out are drawn here rather than by the glyph run: the painter
    // places a run's decorations by the run's transformed positions, which puts them at the
    // wrong place (at the left edge of the page) once the picture is scaled.
    if ((font.underline() || font.strikeOut()) && !positions.isEmpty()) {
        const QFontMetricsF metrics(font);
        const double thickness = std::max(1.0, metrics.lineWidth());
        const QPointF start = positions.front();
        const QList<QPointF> last =
            fm.rawFont().advancesForGlyphIndexes(QList<quint32>{glyphs.back()});
        const double end = positions.back().x() + (last.isEmpty() ? 0.0 : last.front().x());
        auto bar = [&](double offset) {
            m_painter->fillRect(QRectF(start.x(), start.y() + offset, end - start.x(), thickness),
                                colorOf(color));
        };
        if (font.underline())
            bar(metrics.underlinePos());
        if (font.strikeOut())
            bar(-metrics.strikeOutPos());
    }
}

void GdiPainter::rectangle(const QRect& box) {
    QPainterPath path;
    path.addRect(shapeRect(box));
    drawShape(path, true);
}

void GdiPainter::roundRect(const QRect& box, QSize corner) {
    QPainterPath path;
    path.addRoundedRect(shapeRect(box), std::abs(corner.width()) / 2.0,
                        std::abs(corner.height()) / 2.0);
    drawShape(path, true);
}

void GdiPainter::ellipse(const QRect& box) {
    QPainterPath path;
    path.addEllipse(shapeRect(box));
    drawShape(path, true);
}

void GdiPainter::arc(const QRect& box, QPoint start, QPoint end, int kind) {
    const QRectF r = shapeRect(box);
    const QPointF c = r.center();
    auto angle = [&](QPoint p) {
        return std::atan2(-(p.y() - c.y()), p.x() - c.x()) * 180.0 / M_PI;
    };
    const double a1 = angle(start);
    double sweep = angle(end) - a1;
    if (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    if (kind == 2)
        path.moveTo(c);
    else
        path.arcMoveTo(r, a1);
    path.arcTo(r, a1, sweep);
    if (kind != 0)
        path.closeSubpath();
    drawShape(path, kind != 0);
}

void GdiPainter::polygon(const QPoint* points, int count) {
    if (count < 2)
        return;
    QPainterPath path;
    path.setFillRule(m_state.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    path.closeSubpath();
    drawShape(path, true);
}

void GdiPainter::polyPolygon(const QPoint* points, const std::uint32_t* counts, int polygons) {
    QPainterPath path;
    path.setFillRule(m_state.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    for (int k = 0; k < polygons; ++k) {
        const int n = int(counts[k]);
        if (n > 0) {
            path.moveTo(points[0]);
            for (int i = 1; i < n; ++i)
                path.lineTo(points[i]);
            path.closeSubpath();
        }
        points += n;
    }
    drawShape(path, true);
}

void GdiPainter::polyline(const QPoint* points, int count) {
    if (count < 2)
        return;
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    drawShape(path, false);
}

void GdiPainter::polylineTo(const QPoint* points, int count) {
    if (count < 1)
        return;
    QPainterPath path;
    path.moveTo(m_state.position);
    for (int i = 0; i < count; ++i)
        path.lineTo(points[i]);
    drawShape(path, false);
    m_state.position = points[count - 1];
}

void GdiPainter::polyBezier(const QPoint* points, int count, bool fromCurrent) {
    QPainterPath path;
    int i = 0;
    if (fromCurrent) {
        path.moveTo(m_state.position);
    } else {
        if (count < 1)
            return;
        path.moveTo(points[0]);
        i = 1;
    }
    for (; i + 2 < count; i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    drawShape(path, false);
    if (fromCurrent && count > 0)
        m_state.position = points[count - 1];
}

void GdiPainter::fillPath(const QPainterPath& path, bool stroke, bool fill) {
    if (fill)
        applyBrush();
    else
        m_painter->setBrush(Qt::NoBrush);
    if (stroke)
        applyPen();
    else
        m_painter->setPen(Qt::NoPen);
    m_painter->drawPath(path);
}

void GdiPainter::setPixel(QPoint p, std::uint32_t color) {
    m_painter->fillRect(QRect(p, QSize(1, 1)), colorOf(color));
}

void GdiPainter::extTextOut(QPoint reference, std::uint32_t options, const QRect* rect,
                            QStringView text, const std::int32_t* dx, bool glyphIndices) {
    const FontMetrics& fm = FontMetrics::of(m_state.font);
    const bool fillsBox = rect && (options & ETO_OPAQUE);
    if (text.isEmpty()) {
        if (fillsBox) {
            flush();
            m_painter->fillRect(rect->normalized(), colorOf(m_state.bkColor));
        }
        return;
    }

    // Character positions: the given advances, else the font's own.
    const std::int32_t* advances = dx;
    if (!advances) {
        fm.advances(text, &m_scratch);
        advances = m_scratch.data();
    }
    long width = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        width += advances[i];

    const std::uint32_t align = m_state.textAlign;
    QPoint p = (align & TA_UPDATECP) ? m_state.position : reference;
    double x0 = p.x();
    if ((align & TA_CENTER) == TA_CENTER)
        x0 -= width / 2.0;
    else if (align & TA_RIGHT)
        x0 -= double(width);
    double baseline = p.y() + fm.ascent();
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = p.y();
    else if (align & TA_BOTTOM)
        baseline = p.y() - fm.descent();
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) != TA_CENTER && (align & TA_RIGHT))
            m_state.position.setX(int(p.x() - width));
        else if ((align & TA_CENTER) != TA_CENTER)
            m_state.position.setX(int(p.x() + width));
    }

    // Most texts lie inside their clipping box and are not turned: those change only the pen
    // and the font, which every other drawing sets for itself, so the painter's state is
    // saved (a costly step on the PDF device) only for a clip that cuts or a turn.
    const QRectF textBox(x0, baseline - fm.ascent(), double(width), fm.height());
    const bool turned = m_state.font.escapement != 0;
    const bool clip = rect && (options & ETO_CLIPPED) &&
                      (turned || !QRectF(rect->normalized()).contains(textBox));
    const bool saved = clip || turned;

    // Advances that are the font's own, rounded, are drawn at the font's exact ones.
    bool natural = dx == nullptr;
    if (!natural) {
        fm.advances(text, &m_scratch);
        natural = std::equal(m_scratch.begin(), m_scratch.end(), dx);
    }
    const QFont& font = fm.qfont();
    if (m_batching && !fillsBox && !saved && m_state.bkMode != OPAQUE && !glyphIndices &&
        !font.underline() && !font.strikeOut() && !outlinesOnly(fm)) {
        if (m_text.metrics != &fm || m_text.color != m_state.textColor)
            flushText();
        flushLines();
        if (glyphRun(fm, text, natural ? nullptr : advances, QPointF(x0, baseline), &m_text.glyphs,
                     &m_text.positions)) {
            m_text.metrics = &fm;
            m_text.color = m_state.textColor;
            return;
        }
    }
    flush();
    if (fillsBox)
        m_painter->fillRect(rect->normalized(), colorOf(m_state.bkColor));
    if (saved)
        m_painter->save();
    if (clip)
        m_painter->setClipRect(rect->normalized(), Qt::IntersectClip);
    if (turned) {
        m_painter->translate(p);
        m_painter->rotate(-(double(m_state.font.escapement) / 10.0));
        m_painter->translate(-p);
    }
    if (m_state.bkMode == OPAQUE)
        m_painter->fillRect(QRectF(x0, baseline - fm.ascent(), double(width), fm.height()),
                            colorOf(m_state.bkColor));
    m_painter->setPen(colorOf(m_state.textColor));
    m_painter->setFont(fm.qfont());

    if (glyphIndices) {
        // Glyph outlines filled as paths: a glyph run is rasterised by the font engine at its
        // transformed size, which fails (and crashes the raster painter) for the extreme
        // scales a damaged picture can set up.
        const QRawFont raw = QRawFont::fromFont(fm.qfont());
        if (raw.isValid()) {
            QPainterPath outlines;
            double x = x0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                outlines.addPath(raw.pathForGlyph(text[i].unicode()).translated(x, baseline));
                x += advances[i];
            }
            m_painter->fillPath(outlines, colorOf(m_state.textColor));
        }
        if (saved)
            m_painter->restore();
        return;
    }

    const bool outlines = outlinesOnly(fm);
    const auto drawRun = [&](const QPointF& at, const QString& run) {
        if (!outlines) {
            m_painter->drawText(at, run);
            return;
        }
        QPainterPath path;
        path.addText(at, fm.qfont(), run);
        m_painter->fillPath(path, colorOf(m_state.textColor));
    };

    if (!outlines) {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        if (glyphRun(fm, text, natural ? nullptr : advances, QPointF(x0, baseline), &glyphs,
                     &positions)) {
            drawGlyphs(fm, m_state.textColor, glyphs, positions);
            if (saved)
                m_painter->restore();
            return;
        }
    }

    // The whole run at once when the advances are the font's own, else glyph by glyph.
    if (natural) {
        drawRun(QPointF(x0, baseline), text.toString());
    } else {
        double x = x0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            qsizetype n = 1;
            if (text[i].isHighSurrogate() && i + 1 < text.size())
                n = 2;
            drawRun(QPointF(x, baseline), text.mid(i, n).toString());
            for (qsizetype k = 0; k < n; ++k)
                x += dx[i + k];
            i += n - 1;
        }
    }
    if (saved)
        m_painter->restore();
}

void GdiPainter::stretchImage(const QRect& dest, const QImage& image, const QRect& source,
                              std::uint32_t rop) {
    if (image.isNull() || dest.width() == 0 || dest.height() == 0)
        return;
    QImage img = image;
    QPaintEngine* engine = m_painter->paintEngine();
    const bool rasterOps = engine && engine->hasFeature(QPaintEngine::RasterOpModes);
    if (rop == NOTSRCCOPY) {
        img = image.convertToFormat(QImage::Format_RGB32);
        img.invertPixels();
    }
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_state.stretchMode == 4);
    if (rasterOps) {
        if (rop == SRCAND)
            m_painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        else if (rop == SRCPAINT)
            m_painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        else if (rop == SRCINVERT)
            m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    }
    // Negative extents mirror the picture.
    QRectF target(dest.left(), dest.top(), dest.width(), dest.height());
    QTransform mirror;
    if (target.width() < 0 || target.height() < 0) {
        const QRectF n = target.normalized();
        mirror.translate(n.center().x(), n.center().y());
        mirror.scale(target.width() < 0 ? -1 : 1, target.height() < 0 ? -1 : 1);
        mirror.translate(-n.center().x(), -n.center().y());
        target = n;
        m_painter->setTransform(mirror, true);
    }
    m_painter->drawImage(target, img, QRectF(source));
    m_painter->restore();
}

void GdiPainter::patBlt(const QRect& dest, std::uint32_t rop) {
    const QRect r = dest.normalized();
    if (rop == BLACKNESS) {
        m_painter->fillRect(r, Qt::black);
    } else if (rop == WHITENESS) {
        m_painter->fillRect(r, Qt::white);
    } else if (rop == DSTINVERT) {
        QPaintEngine* engine = m_painter->paintEngine();
        if (engine && engine->hasFeature(QPaintEngine::RasterOpModes)) {
            m_painter->save();
            m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
            m_painter->fillRect(r, Qt::black);
            m_painter->restore();
        }
    } else if (m_state.brush.style != BS_NULL) {
        m_painter->save();
        m_painter->setPen(Qt::NoPen);
        applyBrush();
        m_painter->drawRect(r);
        m_painter->restore();
    }
}

void GdiPainter::intersectClipRect(const QRect& rect) {
    m_painter->setClipRect(rect.normalized(),
                           m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void GdiPainter::excludeClipRect(const QRect& rect) {
    QPainterPath everything;
    everything.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
    QPainterPath hole;
    hole.addRect(rect.normalized());
    m_painter->setClipPath(everything.subtracted(hole),
                           m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void GdiPainter::resetClip() {
    m_painter->setTransform(m_base);
    if (m_initialClip)
        m_painter->setClipPath(m_initialClipPath);
    else
        m_painter->setClipping(false);
    applyTransform();
}

void GdiPainter::selectClipRegion(const std::vector<QRect>& deviceRects, std::uint32_t mode) {
    if (mode == RGN_COPY && deviceRects.empty()) {
        resetClip();
        return;
    }
    QPainterPath region;
    for (const QRect& r : deviceRects)
        region.addRect(r);
    m_painter->setTransform(m_base);
    if (mode == RGN_COPY) {
        resetClip();
        m_painter->setTransform(m_base);
        m_painter->setClipPath(region, m_initialClip ? Qt::IntersectClip : Qt::ReplaceClip);
    } else if (mode == RGN_AND || !m_painter->hasClipping()) {
        m_painter->setClipPath(region,
                               m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    } else {
        QPainterPath current = m_painter->clipPath();
        QPainterPath combined =
            mode == RGN_OR     ? current.united(region)
            : mode == RGN_DIFF ? current.subtracted(region)
                               : current.united(region).subtracted(current.intersected(region));
        m_painter->setClipPath(combined);
    }
    applyTransform();
}

void GdiPainter::offsetClipRegion(QPoint offset) {
    if (!m_painter->hasClipping())
        return;
    QPainterPath current = m_painter->clipPath();
    m_painter->setClipPath(current.translated(offset));
}

void GdiPainter::saveDC() {
    m_saved.push_back(m_state);
    m_painter->save();
}

void GdiPainter::restoreDC(int relative) {
    // A negative number counts back from the latest saved state.
    std::int64_t pops =
        relative < 0 ? -std::int64_t(relative) : std::int64_t(m_saved.size()) - relative + 1;
    if (pops <= 0 || pops > std::int64_t(m_saved.size()))
        return;
    while (pops-- > 0) {
        m_state = m_saved.back();
        m_saved.pop_back();
        m_painter->restore();
    }
    applyTransform();
}

void GdiPainter::setMapMode(std::uint32_t mode) {
    m_state.mapMode = mode;
    applyTransform();
}
void GdiPainter::setWindowOrg(QPoint p) {
    m_state.windowOrg = p;
    applyTransform();
}
void GdiPainter::setWindowExt(QSize s) {
    if (s.width() != 0 && s.height() != 0)
        m_state.windowExt = s;
    applyTransform();
}
void GdiPainter::setViewportOrg(QPoint p) {
    m_state.viewportOrg = p;
    applyTransform();
}
void GdiPainter::setViewportExt(QSize s) {
    if (s.width() != 0 && s.height() != 0)
        m_state.viewportExt = s;
    applyTransform();
}
namespace {

// An extent scaled by Num / Denom, in 64 bits and held within the range of an int.
int scaledExtent(int extent, int num, int denom) {
    const std::int64_t scaled = std::int64_t(extent) * num / denom;
    return int(std::clamp<std::int64_t>(scaled, INT_MIN / 2, INT_MAX / 2));
}

} // namespace

void GdiPainter::scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
    if (xDenom != 0 && yDenom != 0)
        setWindowExt(QSize(scaledExtent(m_state.windowExt.width(), xNum, xDenom),
                           scaledExtent(m_state.windowExt.height(), yNum, yDenom)));
}
void GdiPainter::scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
    if (xDenom != 0 && yDenom != 0)
        setViewportExt(QSize(scaledExtent(m_state.viewportExt.width(), xNum, xDenom),
                             scaledExtent(m_state.viewportExt.height(), yNum, yDenom)));
}
void GdiPainter::setWorldTransform(const QTransform& t) {
    m_state.world = t;
    applyTransform();
}
void GdiPainter::modifyWorldTransform(const QTransform& t, std::uint32_t mode) {
    if (mode == 1) // MWT_IDENTITY
        m_state.world = QTransform();
    else if (mode == 2) // MWT_LEFTMULTIPLY
        m_state.world = t * m_state.world;
    else if (mode == 3) // MWT_RIGHTMULTIPLY
        m_state.world = m_state.world * t;
    else if (mode == 4) // MWT_SET
        m_state.world = t;
    applyTransform();
}
void GdiPainter::setDeviceResolution(double dpiX, double dpiY) {
    m_dpiX = dpiX > 0 ? dpiX : 96;
    m_dpiY = dpiY > 0 ? dpiY : 96;
    applyTransform();
}

void GdiPainter::beginPath() {
    m_inPath = true;
    m_path = QPainterPath();
}
void GdiPainter::endPath() {
    m_inPath = false;
}
void GdiPainter::abortPath() {
    m_inPath = false;
    m_path = QPainterPath();
}
void GdiPainter::closeFigure() {
    if (m_inPath)
        m_path.closeSubpath();
}
void GdiPainter::strokeAndFillPath(bool stroke, bool fill) {
    m_path.setFillRule(m_state.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    fillPath(m_path, stroke, fill);
    m_path = QPainterPath();
}
void GdiPainter::selectClipPath(std::uint32_t mode) {
    if (mode == RGN_COPY || !m_painter->hasClipping())
        m_painter->setClipPath(m_path, Qt::ReplaceClip);
    else
        m_painter->setClipPath(m_path, Qt::IntersectClip);
    m_path = QPainterPath();
}

} // namespace kw
