/*
 * A QPaintEngine that turns QPainter calls into a PDF page content stream; drawing happens in
 * device pixels at a given resolution on a page measured in points. updateState only records the
 * pen, brush, transform, opacity and clip. Each draw call first brings the stream's graphics state
 * into line through ensureState, then writes operators, while GraphicsState tracks what has been
 * set so unchanged colours, widths and fonts are not repeated. Fonts, images, opacities and hatch
 * patterns are registered with the shared Resources and referred to by number. Solid opaque lines
 * are buffered and merged before they are written. PageDevice owns one engine, and TakeContent
 * closes the stream once painting is done.
 */
#include "platform/graphics/GlyphRunTarget.h"
#include "platform/printers/PdfWriter_p.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

namespace kw::pdf {

// Writes value in fixed notation with at most decimals places, dropping trailing zeros and a bare
// point, and never uses an exponent. Non-finite values become 0. Examples: 2.50 becomes "2.5",
// 3.000 becomes "3", and -0.001 at two places becomes "0".
void appendNumber(QByteArray& out, double value, int decimals) {
    // Far beyond any page, and what a damaged picture may ask for: held so that every
    // number stays a plain PDF real.
    constexpr double Limit = 1e9;
    if (!std::isfinite(value))
        value = 0;
    value = std::clamp(value, -Limit, Limit);
    // After clamping there are at most ten integer digits, plus a sign, the point and the
    // decimals, so 48 bytes are ample.
    char buffer[48];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    char* end = result.ptr;
    if (decimals > 0) {
        // With decimals > 0 the output contains a point, so stripping zeros stops there at the
        // latest.
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    // A small negative value can round to "-0.00", which the stripping turns into "-0"; it is
    // written as 0.
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
        out += '0';
        return;
    }
    out.append(buffer, end - buffer);
}

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The scale a transformation gives lengths: the geometric mean of its axes.
double lengthScale(const QTransform& m) {
    // The square root of the absolute determinant. Example: scale(2, 3) gives about 2.45, and any
    // rotation gives 1.
    return std::sqrt(std::abs(m.m11() * m.m22() - m.m12() * m.m21()));
}

// An axis-parallel rectangle drawn as a path (moveTo and four lineTos back to the start).
bool pathIsRect(const QPainterPath& path, QRectF* rect) {
    // addRect produces exactly five elements: a moveTo, then four lineTos ending back at the
    // start.
    if (path.elementCount() != 5)
        return false;
    const QPainterPath::Element e[5] = {path.elementAt(0), path.elementAt(1), path.elementAt(2),
                                        path.elementAt(3), path.elementAt(4)};
    if (!e[0].isMoveTo() || !e[1].isLineTo() || !e[2].isLineTo() || !e[3].isLineTo() ||
        !e[4].isLineTo() || e[4].x != e[0].x || e[4].y != e[0].y)
        return false;
    // The edges alternate horizontal and vertical, starting with either kind, so e[2] is always
    // the corner opposite e[0].
    const bool horizontalFirst =
        e[0].y == e[1].y && e[1].x == e[2].x && e[2].y == e[3].y && e[3].x == e[0].x;
    const bool verticalFirst =
        e[0].x == e[1].x && e[1].y == e[2].y && e[2].x == e[3].x && e[3].y == e[0].y;
    if (!horizontalFirst && !verticalFirst)
        return false;
    *rect = QRectF(QPointF(e[0].x, e[0].y), QPointF(e[2].x, e[2].y));
    return true;
}

} // namespace

class PaintEngine : public QPaintEngine, public GlyphRunTarget {
public:
    PaintEngine(Resources& shared, const QSizeF& size, int resolution)
        : QPaintEngine(QPaintEngine::AllFeatures &
                       ~(QPaintEngine::PorterDuff | QPaintEngine::PerspectiveTransform |
                         QPaintEngine::ObjectBoundingModeGradients |
                         QPaintEngine::ConicalGradientFill | QPaintEngine::RasterOpModes |
                         QPaintEngine::BlendModes)),
          m_shared(shared), m_resolution(resolution) {
        // Device pixels, origin at the top left, onto the page's points.
        const double k = 72.0 / resolution;
        // The outer state maps pixels onto points: x is scaled by 72/resolution, and y is flipped
        // and shifted by the page height. Example: at 300 dpi on an 842-point page this writes "q
        // 0.24 0 0 -0.24 0 842 cm". The inner q is what ensureState returns to with "Q q".
        m_out += "q ";
        appendNumber(m_out, k, 6);
        m_out += " 0 0 ";
        appendNumber(m_out, -k, 6);
        m_out += " 0 ";
        appendNumber(m_out, size.height(), 3);
        m_out += " cm\nq\n";
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // The run is not owned. drawTextItem uses it instead of shaping the text again.
    void SetPendingGlyphRun(const QGlyphRun* Run) override { m_pending = Run; }

    // Buffered lines are written first, then both saved states are closed. The buffer is moved
    // out, leaving the engine's stream empty.
    QByteArray takeContent() {
        flushLines();
        m_out += "Q\nQ\n";
        return std::move(m_out);
    }

    void updateState(const QPaintEngineState& state) override;

    using QPaintEngine::drawEllipse;
    using QPaintEngine::drawLines;
    using QPaintEngine::drawPoints;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawEllipse(const QRectF& rect) override;
    void drawPoints(const QPointF* points, int count) override;
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override;
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override;
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset) override;
    void drawTextItem(const QPointF& origin, const QTextItem& item) override;

private:
    // What the content stream has set since the last restore, so that nothing is repeated.
    struct GraphicsState {
        // A width, cap, join or opacity of -1 means not yet set, so the first use writes it. The
        // dash starts as PDF's own default, a solid line. Font 0 with size 0 never matches a run,
        // because drawRun needs a positive size.
        QRgb fill = 0;
        QRgb stroke = 0;
        bool fillSet = false;
        bool strokeSet = false;
        double width = -1;
        int cap = -1;
        int join = -1;
        QByteArray dash = "[] 0";
        int opacity = -1;
        int font = 0; // with its size: text state lasts beyond each text object
        double fontSize = 0;
    };

    // Coordinates and lengths are written with two decimals, each followed by a space.
    void number(double value) {
        appendNumber(m_out, value, 2);
        m_out += ' ';
    }
    void point(const QPointF& p) {
        number(p.x());
        number(p.y());
    }
    // The six operands a b c d e f; the translation goes through point, so it gets two decimals.
    void matrix(const QTransform& t) {
        appendNumber(m_out, t.m11(), 5);
        m_out += ' ';
        appendNumber(m_out, t.m12(), 5);
        m_out += ' ';
        appendNumber(m_out, t.m21(), 5);
        m_out += ' ';
        appendNumber(m_out, t.m22(), 5);
        m_out += ' ';
        point(QPointF(t.dx(), t.dy()));
    }
    void color(const QColor& c, bool stroke);
    void opacity(int fill, int stroke);
    bool applyPen();
    bool applyBrush();
    void ensureState();
    // Before anything but solid lines and text that does not touch them: the lines kept
    // so far are written first.
    void beginShape() {
        flushLines();
        ensureState();
    }
    void flushLines();
    // Converts a length in device pixels into current user units; the 1e-9 floor keeps a
    // degenerate transform from dividing by zero. Example: under a scale of 4, one pixel is 0.25
    // units.
    double deviceToUser(double length) const {
        return length / std::max(lengthScale(m_matrix), 1e-9);
    }
    void appendPath(const QPainterPath& path);
    void paintPath(const QPainterPath& path, bool stroke, bool fill);
    void drawRun(const QRawFont& font, const QList<quint32>& glyphs,
                 const QList<QPointF>& positions, QPointF origin);
    void fillOutlines(const QRawFont& font, const QList<quint32>& glyphs,
                      const QList<QPointF>& positions, QPointF origin);

    Resources& m_shared;
    const int m_resolution;
    QByteArray m_out;
    GraphicsState m_gs;
    QTransform m_matrix;
    // Compared with m_matrix in ensureState to tell whether the stream needs a new cm.
    QTransform m_emitted; // the painter's transformation the content stream has set
    QPen m_pen;
    QBrush m_brush;
    double m_opacity = 1.0;
    // Each entry becomes one W in ensureState, so the PDF clip is their intersection.
    std::vector<QPainterPath> m_clips; // device coordinates
    bool m_clipEnabled = false;
    bool m_clipDirty = false;
    // Each buffered line has its own endpoints, all drawn under the same transformation and clip,
    // because ensureState flushes them before either changes.
    const QGlyphRun* m_pending = nullptr;
    // Solid lines of one pen, kept until something else is drawn over or under them, so
    // that lines continuing each other (the column rules of a table, drawn row by row)
    // become one line. Text that touches none of them is written before them, which shows
    // the same: neither covers the other.
    struct PendingLines {
        QPen pen;
        std::vector<QLineF> lines;
    } m_lines;
    std::vector<double> m_widths;
};

// The transform is taken before the clip in the same call, because a new clip is mapped to device
// coordinates with whatever m_matrix holds at that moment.
void PaintEngine::updateState(const QPaintEngineState& state) {
    const DirtyFlags flags = state.state();
    if (flags & DirtyTransform)
        m_matrix = state.transform();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if (flags & DirtyOpacity)
        m_opacity = state.opacity();
    if (flags & (DirtyClipPath | DirtyClipRegion)) {
        QPainterPath path;
        if (flags & DirtyClipPath) {
            path = state.clipPath();
        } else {
            path.addRegion(state.clipRegion());
        }
        switch (state.clipOperation()) {
        case Qt::NoClip:
            m_clips.clear();
            m_clipEnabled = false;
            break;
        case Qt::ReplaceClip:
            // ReplaceClip keeps only the new path; IntersectClip adds it to the list.
            m_clips.assign(1, m_matrix.map(path));
            m_clipEnabled = true;
            break;
        case Qt::IntersectClip:
            m_clips.push_back(m_matrix.map(path));
            m_clipEnabled = true;
            break;
        }
        m_clipDirty = true;
    }
    // Turning clipping off keeps the list, so turning it back on restores the same paths.
    if (flags & DirtyClipEnabled) {
        m_clipEnabled = state.isClipEnabled();
        m_clipDirty = true;
    }
}

// Drawing is written in the painter's own coordinates under its transformation (set with
// cm), which for a page picture is one scale for the whole page, so that coordinates stay
// short. A clip is only ever narrowed in PDF: a changed clip or transformation restores the
// page's state, sets every clip path again (in device pixels) and then the transformation.
void PaintEngine::ensureState() {
    // Nothing is written while neither the clip nor the transform has changed since the last call.
    if (!m_clipDirty && m_matrix == m_emitted)
        return;
    // Buffered lines belong to the old transform and clip, so they must be written before the
    // state changes.
    flushLines();
    m_clipDirty = false;
    // Q returns to the inner saved state, which holds only the page mapping, and q saves it again.
    // Everything set since then is gone, which is why m_gs is reset.
    m_out += "Q q\n";
    m_gs = GraphicsState();
    if (m_clipEnabled) {
        for (const QPainterPath& clip : m_clips) {
            if (clip.isEmpty()) {
                // An empty clip path becomes a zero-size rectangle, which clips everything away.
                m_out += "0 0 0 0 re W n\n";
                continue;
            }
            // The clip paths are written in device pixels, because no cm for the painter's
            // transform has been written yet.
            appendPath(clip);
            m_out += clip.fillRule() == Qt::WindingFill ? "W n\n" : "W* n\n";
        }
    }
    if (!m_matrix.isIdentity()) {
        matrix(m_matrix);
        m_out += "cm\n";
    }
    m_emitted = m_matrix;
}

void PaintEngine::opacity(int fill, int stroke) {
    fill = int(std::lround(fill * m_opacity));
    stroke = int(std::lround(stroke * m_opacity));
    const int key = fill * 256 + stroke;
    if ((m_gs.opacity < 0 ? 255 * 256 + 255 : m_gs.opacity) == key)
        return;
    m_out += "/GS";
    m_out += QByteArray::number(m_shared.Opacity(fill, stroke));
    m_out += " gs\n";
    m_gs.opacity = key;
}

void PaintEngine::color(const QColor& c, bool stroke) {
    // Alpha is ignored here because opacity() handles it. Equal components use the one-operand
    // grey operators.
    const QRgb rgb = c.rgb();
    if (stroke ? (m_gs.strokeSet && m_gs.stroke == rgb) : (m_gs.fillSet && m_gs.fill == rgb))
        return;
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    if (r == g && g == b) {
        appendNumber(m_out, r / 255.0, 3);
        m_out += stroke ? " G\n" : " g\n";
    } else {
        appendNumber(m_out, r / 255.0, 3);
        m_out += ' ';
        appendNumber(m_out, g / 255.0, 3);
        m_out += ' ';
        appendNumber(m_out, b / 255.0, 3);
        m_out += stroke ? " RG\n" : " rg\n";
    }
    if (stroke) {
        m_gs.stroke = rgb;
        m_gs.strokeSet = true;
    } else {
        m_gs.fill = rgb;
        m_gs.fillSet = true;
    }
}

// Nothing is written and false is returned when there is no pen or the pen has no brush.
bool PaintEngine::applyPen() {
    if (m_pen.style() == Qt::NoPen || m_pen.brush().style() == Qt::NoBrush)
        return false;
    color(m_pen.color(), true);
    // Widths in device pixels: a cosmetic pen keeps its width at any scale, 0 is the
    // thinnest line the device shows.
    const double width = m_pen.isCosmetic() ? deviceToUser(m_pen.widthF()) : m_pen.widthF();
    if (width != m_gs.width) {
        appendNumber(m_out, width, 3);
        m_out += " w\n";
        m_gs.width = width;
    }
    const int cap = m_pen.capStyle() == Qt::RoundCap    ? 1
                    : m_pen.capStyle() == Qt::SquareCap ? 2
                                                        : 0;
    if (cap != m_gs.cap) {
        m_out += QByteArray::number(cap) + " J\n";
        m_gs.cap = cap;
    }
    const int join = m_pen.joinStyle() == Qt::RoundJoin   ? 1
                     : m_pen.joinStyle() == Qt::BevelJoin ? 2
                                                          : 0;
    if (join != m_gs.join) {
        m_out += QByteArray::number(join) + " j\n";
        m_gs.join = join;
    }
    QByteArray dash = "[] 0";
    if (m_pen.style() != Qt::SolidLine) {
        // Qt's dash lengths are in pen widths; the unit is at least 1 so that zero-width pens keep
        // their pattern. Example: a pattern of [4, 2] at width 2 gives "[8 4 ] 0".
        const double unit = std::max(width, 1.0);
        dash = "[";
        for (const qreal length : m_pen.dashPattern()) {
            appendNumber(dash, length * unit, 2);
            dash += ' ';
        }
        dash += "] ";
        appendNumber(dash, m_pen.dashOffset() * unit, 2);
    }
    if (dash != m_gs.dash) {
        m_out += dash + " d\n";
        m_gs.dash = dash;
    }
    return true;
}

bool PaintEngine::applyBrush() {
    const Qt::BrushStyle style = m_brush.style();
    if (style == Qt::NoBrush)
        return false;
    // Hatch styles become an uncoloured pattern in the /Hatch colour space: the colour components
    // first, then the pattern. fillSet is cleared because the fill is now a pattern, so the next
    // solid colour must be written again.
    if (style >= Qt::HorPattern && style <= Qt::DiagCrossPattern) {
        const QColor c = m_brush.color();
        m_out += "/Hatch cs ";
        appendNumber(m_out, c.redF(), 3);
        m_out += ' ';
        appendNumber(m_out, c.greenF(), 3);
        m_out += ' ';
        appendNumber(m_out, c.blueF(), 3);
        m_out += " /P";
        m_out += QByteArray::number(m_shared.Hatch(style));
        m_out += " scn\n";
        m_gs.fillSet = false;
    } else if (style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern ||
               style == Qt::ConicalGradientPattern) {
        const QGradient* gradient = m_brush.gradient();
        // Gradients are filled with their first stop's colour, or with the brush colour when there
        // are no stops.
        color(gradient && !gradient->stops().isEmpty() ? gradient->stops().front().second
                                                       : m_brush.color(),
              false);
    } else {
        color(m_brush.color(), false);
    }
    return true;
}

void PaintEngine::appendPath(const QPainterPath& path) {
    QRectF rect;
    // Rectangles use the short re form; normalizing keeps the width and height positive.
    if (pathIsRect(path, &rect)) {
        const QRectF r = rect.normalized();
        point(r.topLeft());
        number(r.width());
        number(r.height());
        m_out += "re\n";
        return;
    }
    const int count = path.elementCount();
    QPointF start;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            start = QPointF(e.x, e.y);
            point(p);
            m_out += "m\n";
            break;
        case QPainterPath::LineToElement:
            // A figure that ends where it started is closed, so its corners join.
            if (QPointF(e.x, e.y) == start &&
                (i + 1 == count || path.elementAt(i + 1).isMoveTo())) {
                m_out += "h\n";
            } else {
                point(p);
                m_out += "l\n";
            }
            break;
        // A cubic takes this element and the two data elements after it. When the path ends too
        // early the curve is skipped, and i still moves past its data.
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                point(p);
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                point(QPointF(c2.x, c2.y));
                point(QPointF(end.x, end.y));
                m_out += "c\n";
            }
            i += 2;
            break;
        // Data elements are consumed by the curve that precedes them.
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

void PaintEngine::paintPath(const QPainterPath& path, bool stroke, bool fill) {
    if (!stroke && !fill)
        return;
    // An unused component gets 255, so only the parts actually painted are made translucent.
    opacity(fill ? m_brush.color().alpha() : 255, stroke ? m_pen.color().alpha() : 255);
    appendPath(path);
    // The path's fill rule picks between the nonzero (B, f) and even-odd (B*, f*) operators.
    const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
    if (fill && stroke)
        m_out += evenOdd ? "B*\n" : "B\n";
    else if (fill)
        m_out += evenOdd ? "f*\n" : "f\n";
    else
        m_out += "S\n";
}

void PaintEngine::drawPath(const QPainterPath& path) {
    beginShape();
    const bool fill = applyBrush();
    const bool stroke = applyPen();
    paintPath(path, stroke, fill);
}

void PaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
    // Fewer than two points draw nothing.
    if (count < 2)
        return;
    QPainterPath path;
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    beginShape();
    // A polyline is only stroked and stays open. Other modes close the path, then fill and stroke
    // it.
    if (mode == PolylineMode) {
        paintPath(path, applyPen(), false);
        return;
    }
    path.closeSubpath();
    const bool fill = applyBrush();
    paintPath(path, applyPen(), fill);
}

void PaintEngine::drawLines(const QLineF* lines, int count) {
    // ensureState comes first, so lines buffered under an older transform or clip are flushed
    // before new ones join the buffer.
    ensureState();
    if (count <= 0 || m_pen.style() == Qt::NoPen || m_pen.brush().style() == Qt::NoBrush)
        return;
    // Only solid, fully opaque lines are buffered. Merging opaque ink leaves its look unchanged,
    // while overlapping translucent lines would show where they overlap.
    if (m_pen.style() == Qt::SolidLine && m_pen.color().alpha() == 255) {
        // Lines of another pen flush the buffer, since one S strokes them all with a single pen.
        if (!m_lines.lines.empty() && m_lines.pen != m_pen)
            flushLines();
        m_lines.pen = m_pen;
        m_lines.lines.insert(m_lines.lines.end(), lines, lines + count);
        return;
    }
    flushLines();
    applyPen();
    opacity(255, m_pen.color().alpha());
    for (int i = 0; i < count; ++i) {
        point(lines[i].p1());
        m_out += "m ";
        point(lines[i].p2());
        m_out += "l\n";
    }
    m_out += "S\n";
}

namespace {

// Lines along one axis joined where they touch, overlap or leave a gap of at most Gap
// between them: (position across, start, end). Rules drawn cell by cell leave the one pixel
// a cell's border excludes between one row's line and the next; closing it changes no more
// than a line width of ink along the rule itself.
struct AxisLine {
    double across, from, to;
    bool operator<(const AxisLine& other) const {
        return across != other.across ? across < other.across : from < other.from;
    }
};

// Sorts by position across, then by start. A line merges into the previous output line when both
// share a position and it starts no more than gap after that line's end. Example with gap 1: (5,
// 0..10) and (5, 11..20) become (5, 0..20), while (5, 22..30) stays separate.
void joinLines(std::vector<AxisLine>& lines, double gap) {
    std::sort(lines.begin(), lines.end());
    std::size_t out = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The lines are compacted in place; out never passes i.
        if (out > 0 && lines[out - 1].across == lines[i].across &&
            lines[i].from <= lines[out - 1].to + gap) {
            lines[out - 1].to = std::max(lines[out - 1].to, lines[i].to);
            continue;
        }
        lines[out++] = lines[i];
    }
    lines.resize(out);
}

} // namespace

void PaintEngine::flushLines() {
    if (m_lines.lines.empty())
        return;
    std::vector<AxisLine> vertical, horizontal;
    std::vector<QLineF> other;
    for (const QLineF& line : m_lines.lines) {
        // Slanted and zero-length lines go to other and are drawn unchanged.
        if (line.x1() == line.x2() && line.y1() != line.y2())
            vertical.push_back(
                {line.x1(), std::min(line.y1(), line.y2()), std::max(line.y1(), line.y2())});
        else if (line.y1() == line.y2() && line.x1() != line.x2())
            horizontal.push_back(
                {line.y1(), std::min(line.x1(), line.x2()), std::max(line.x1(), line.x2())});
        else
            other.push_back(line);
    }
    m_lines.lines.clear();
    const double width =
        m_lines.pen.isCosmetic() ? deviceToUser(m_lines.pen.widthF()) : m_lines.pen.widthF();
    // The gap is at least one device pixel, or one line width if that is larger.
    const double gap = std::max(width, deviceToUser(1.0));
    joinLines(vertical, gap);
    joinLines(horizontal, gap);
    // applyPen reads m_pen, so the buffered pen is swapped in for it and the current pen put back
    // afterwards.
    const QPen pen = m_pen;
    m_pen = m_lines.pen;
    applyPen();
    // Buffered lines are always opaque, so any lower opacity in force is reset.
    opacity(255, 255);
    m_pen = pen;
    const auto segment = [this](QPointF from, QPointF to) {
        point(from);
        m_out += "m ";
        point(to);
        m_out += "l\n";
    };
    // All segments share one path and a single S.
    for (const AxisLine& l : horizontal)
        segment(QPointF(l.from, l.across), QPointF(l.to, l.across));
    for (const AxisLine& l : vertical)
        segment(QPointF(l.across, l.from), QPointF(l.across, l.to));
    for (const QLineF& l : other)
        segment(l.p1(), l.p2());
    m_out += "S\n";
}

void PaintEngine::drawRects(const QRectF* rects, int count) {
    beginShape();
    const bool fill = applyBrush();
    const bool stroke = applyPen();
    if (count <= 0 || (!fill && !stroke))
        return;
    opacity(fill ? m_brush.color().alpha() : 255, stroke ? m_pen.color().alpha() : 255);
    for (int i = 0; i < count; ++i) {
        point(rects[i].topLeft());
        number(rects[i].width());
        number(rects[i].height());
        m_out += "re\n";
    }
    m_out += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
}

void PaintEngine::drawEllipse(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    drawPath(path);
}

void PaintEngine::drawPoints(const QPointF* points, int count) {
    beginShape();
    if (m_pen.style() == Qt::NoPen || count <= 0)
        return;
    // Points are filled squares, so the pen colour becomes the fill colour and the pen's alpha the
    // fill opacity.
    color(m_pen.color(), false);
    opacity(m_pen.color().alpha(), 255);
    // At least a device pixel.
    const double size = std::max(
        deviceToUser(1.0), m_pen.isCosmetic() ? deviceToUser(m_pen.widthF()) : m_pen.widthF());
    for (int i = 0; i < count; ++i) {
        const QPointF& p = points[i];
        point(p - QPointF(size / 2, size / 2));
        number(size);
        number(size);
        m_out += "re\n";
    }
    m_out += "f\n";
}

void PaintEngine::drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                            Qt::ImageConversionFlags) {
    if (image.isNull() || rect.isEmpty())
        return;
    // The source is rounded outward to whole pixels and cut to the image. The image is copied only
    // when just a part of it is drawn.
    const QRect part = source.toAlignedRect().intersected(image.rect());
    if (part.isEmpty())
        return;
    const int id = m_shared.Image(part == image.rect() ? image : image.copy(part));
    beginShape();
    opacity(255, 255);
    // The picture's unit square, its first row at the top of the rectangle.
    const QTransform place =
        QTransform(rect.width(), 0, 0, -rect.height(), rect.left(), rect.bottom());
    // The image's cm is wrapped in q and Q so it does not affect later drawing. Example: the
    // rectangle (10, 20, 100, 50) gives "100 0 0 -50 10 70 cm".
    m_out += "q ";
    matrix(place);
    m_out += "cm /Im";
    m_out += QByteArray::number(id);
    m_out += " Do Q\n";
}

void PaintEngine::drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) {
    drawImage(rect, pixmap.toImage(), source, Qt::AutoColor);
}

void PaintEngine::drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap,
                                  const QPointF& offset) {
    if (pixmap.isNull() || rect.isEmpty())
        return;
    const QImage image = pixmap.toImage();
    // The bound counts tiles. Example: 1000 by 1000 covered with 10 by 10 tiles is exactly 10000,
    // which is still drawn.
    const double w = image.width(), h = image.height();
    // Bounded: a damaged picture must not make millions of tiles.
    if (rect.width() / w * rect.height() / h > 10000)
        return;
    // The tile area is added as one more clip in device coordinates, so tiles at the edges are
    // cut. The previous clip is restored afterwards and marked dirty, so the next draw writes it
    // again.
    const QTransform saved = m_matrix;
    const std::vector<QPainterPath> clips = m_clips;
    const bool clipEnabled = m_clipEnabled;
    QPainterPath area;
    area.addRect(rect);
    m_clips.push_back(m_matrix.map(area));
    m_clipEnabled = true;
    m_clipDirty = true;
    // Tiling starts one offset before the rectangle's corner; each tile is a separate image draw
    // clipped to the area.
    for (double y = rect.top() - offset.y(); y < rect.bottom(); y += h)
        for (double x = rect.left() - offset.x(); x < rect.right(); x += w)
            drawImage(QRectF(x, y, w, h), image, image.rect(), Qt::AutoColor);
    m_matrix = saved;
    m_clips = clips;
    m_clipEnabled = clipEnabled;
    m_clipDirty = true;
}

// The outlines of fonts that cannot be embedded are filled as paths in the pen colour. The nonzero
// rule fills each glyph's contours as a whole.
void PaintEngine::fillOutlines(const QRawFont& font, const QList<quint32>& glyphs,
                               const QList<QPointF>& positions, QPointF origin) {
    QPainterPath outlines;
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
        outlines.addPath(font.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    outlines.setFillRule(Qt::WindingFill);
    beginShape();
    color(m_pen.color(), false);
    opacity(m_pen.color().alpha(), 255);
    appendPath(outlines);
    m_out += "f\n";
}

// A run of glyphs as text: one TJ for each stretch of glyphs on one baseline, with a
// spacing adjustment only where a glyph's position differs from the font's advance.
void PaintEngine::drawRun(const QRawFont& font, const QList<quint32>& glyphs,
                          const QList<QPointF>& positions, QPointF origin) {
    const int count = int(std::min(glyphs.size(), positions.size()));
    const double size = font.pixelSize();
    if (count == 0 || size <= 0)
        return;
    // A negative number means the font cannot be embedded.
    const int id = m_shared.Font(font);
    if (id < 0) {
        fillOutlines(font, glyphs, positions, origin);
        return;
    }
    m_widths.resize(std::size_t(count));
    // Marks the glyphs as used and fills m_widths with their advances in thousandths of an em. The
    // buffer is reused from run to run.
    m_shared.UseGlyphs(id, glyphs.constData(), count, m_widths.data());
    ensureState();
    // If any buffered line, grown by reach, meets the run's box, the lines are written before the
    // text to keep the drawing order. Otherwise the text goes before them.
    if (!m_lines.lines.empty()) {
        // The run's box, generously: a font size above the baseline, half one below.
        double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
        for (int k = 0; k < count; ++k) {
            const QPointF at = origin + positions[k];
            left = std::min(left, at.x());
            right = std::max(right, at.x() + m_widths[std::size_t(k)] * size / 1000.0);
            top = std::min(top, at.y() - size);
            bottom = std::max(bottom, at.y() + size / 2);
        }
        const QRectF box(QPointF(left, top), QPointF(right, bottom));
        const double reach = std::max(m_lines.pen.widthF(), 1.0) + deviceToUser(1.0);
        for (const QLineF& line : m_lines.lines) {
            if (QRectF(line.p1(), line.p2())
                    .normalized()
                    .adjusted(-reach, -reach, reach, reach)
                    .intersects(box)) {
                flushLines();
                break;
            }
        }
    }
    color(m_pen.color(), false);
    opacity(m_pen.color().alpha(), 255);
    m_out += "BT\n";
    // Font and size outlast ET, so Tf is written only when one of them changes.
    if (m_gs.font != id || m_gs.fontSize != size) {
        m_out += "/F";
        m_out += QByteArray::number(id);
        m_out += ' ';
        appendNumber(m_out, size, 3);
        m_out += " Tf\n";
        m_gs.font = id;
        m_gs.fontSize = size;
    }
    // Each glyph index becomes four hex digits, the two-byte code of Identity-H.
    const auto hex = [this](quint32 glyph) {
        const char digits[4] = {HexDigits[(glyph >> 12) & 15], HexDigits[(glyph >> 8) & 15],
                                HexDigits[(glyph >> 4) & 15], HexDigits[glyph & 15]};
        m_out.append(digits, 4);
    };
    // Positions closer to the font's advances than a quarter of a page pixel (96 per inch)
    // are the font's own: what is left is the rounding of the painter's fixed-point advances.
    const double tolerance = deviceToUser(0.25 * m_resolution / 96.0);
    QPointF lineStart;
    int i = 0;
    while (i < count) {
        // The first piece is placed with the text matrix (y downwards like the page),
        // the others by their offset from the one before.
        const QPointF at = origin + positions[i];
        if (i == 0) {
            // The -1 in the text matrix turns glyphs upright in the page's y-down coordinates.
            m_out += "1 0 0 -1 ";
            point(at);
            m_out += "Tm [<";
        } else {
            // Text space runs y upward, so the vertical offset is negated. Example: going from
            // baseline 100 to 120 writes -20, which moves 20 down the page.
            point(QPointF(at.x() - lineStart.x(), lineStart.y() - at.y()));
            m_out += "Td [<";
        }
        lineStart = at;
        hex(glyphs[i]);
        // Where the pen would be after glyph i at the font's own advance.
        double expected = at.x() + m_widths[std::size_t(i)] * size / 1000.0;
        int j = i + 1;
        for (; j < count; ++j) {
            const QPointF next = origin + positions[j];
            const double gap = next.x() - expected;
            // Another baseline, a step back or a gap of more than an em starts a new piece.
            if (next.y() != at.y() || std::abs(gap) > size)
                break;
            // TJ numbers are in thousandths of an em and are subtracted from the position.
            // Example: a 2-pixel gap at size 20 gives -100. expected moves by the amount actually
            // written, so rounding does not add up along the run.
            const long adjust = std::abs(gap) > tolerance ? std::lround(-gap * 1000.0 / size) : 0;
            if (adjust != 0) {
                m_out += '>';
                m_out += QByteArray::number(qlonglong(adjust));
                m_out += '<';
                expected -= double(adjust) * size / 1000.0;
            }
            hex(glyphs[j]);
            expected += m_widths[std::size_t(j)] * size / 1000.0;
        }
        m_out += ">] TJ\n";
        i = j;
    }
    m_out += "ET\n";
}

void PaintEngine::drawTextItem(const QPointF& origin, const QTextItem& item) {
    // A run supplied through SetPendingGlyphRun is drawn with its own glyphs and positions.
    if (m_pending) {
        drawRun(m_pending->rawFont(), m_pending->glyphIndexes(), m_pending->positions(), origin);
        return;
    }
    // Text the painter shaped itself: shaped again here, where its glyphs can be seen.
    QTextLayout layout(item.text(), item.font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    // The layout places its line's top at 0, which puts glyph baselines at the ascent; moving up
    // by the ascent lands them on origin.
    const QPointF base = origin - QPointF(0, line.ascent());
    for (const QGlyphRun& run : layout.glyphRuns())
        drawRun(run.rawFont(), run.glyphIndexes(), run.positions(), base);
}

// --- the page device --------------------------------------------------------------------

PageDevice::PageDevice(Resources& Shared, const QSizeF& Size, int Resolution)
    : m_size(Size), m_resolution(std::max(1, Resolution)),
      m_engine(std::make_unique<PaintEngine>(Shared, Size, m_resolution)) {}

PageDevice::~PageDevice() = default;

QPaintEngine* PageDevice::paintEngine() const {
    return m_engine.get();
}

// Meant to be called once, after painting, because the engine's stream is moved out.
QByteArray PageDevice::TakeContent() {
    return m_engine->takeContent();
}

int PageDevice::metric(PaintDeviceMetric Metric) const {
    const auto pixels = [this](double points) {
        // Points are turned into pixels with rounding and clamped between 1 and INT_MAX / 2.
        // Example: 595 points at 300 dpi give 2479 pixels.
        return int(std::clamp<double>(std::lround(points * m_resolution / 72.0), 1, INT_MAX / 2));
    };
    switch (Metric) {
    case PdmWidth:
        return pixels(m_size.width());
    case PdmHeight:
        return pixels(m_size.height());
    case PdmWidthMM:
        // Example: 595 points give 210 mm.
        return int(std::lround(m_size.width() * 25.4 / 72.0));
    case PdmHeightMM:
        return int(std::lround(m_size.height() * 25.4 / 72.0));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_resolution;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // A ratio of 1, expressed in Qt's fixed scale for this metric.
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(Metric);
    }
}

} // namespace kw::pdf
