/*
 * Keeps a copy of the device state (m_dc) and passes changes to the virtual dev* methods only when
 * a pen, brush or font's change count or value differs from what was last sent; every drawing call
 * first runs requirePen, requireBrush or requireFont as it needs. The text routines measure with
 * FontMetrics. DrawText strips '&' marks, breaks paragraphs into lines, cuts overflowing lines
 * with "...", then draws each line with explicit advances and prefix underlines. TPainterCanvas
 * implements the dev* calls over a GdiPainter made on the first drawing call, either on a given
 * QPainter or on its own painter over a QImage, which Release ends so the pixels can be read.
 * SaveDC and RestoreDC keep a stack of copies of m_dc beside the device's own.
 */
#include "platform/graphics/Canvas.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GdiPainter.h"
#include "platform/graphics/Rounding_p.h"
#include "platform/graphics/Screen.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QVarLengthArray>

#include <cmath>

namespace kw {

// m_dc starts as the state the device is taken to start with, so the first requirePen,
// requireBrush or requireFont sends only what differs from it.
TCanvas::TCanvas()
    : m_font(std::make_unique<TFont>()), m_pen(std::make_unique<TPen>()),
      m_brush(std::make_unique<TBrush>()) {
    // A fresh device: black pen, white brush, the system font.
    m_dc.pen = LogPen{PS_SOLID, 0, 0};
    m_dc.brush = LogBrush{BS_SOLID, 0xFFFFFF, 0};
    m_dc.font.faceName = QStringLiteral("Arial");
    m_dc.font.height = -16;
}

TCanvas::~TCanvas() = default;

// gdi() calls this right after making a GdiPainter: dev* setters called before then were dropped
// because no GdiPainter existed, so the whole cached state and the pen position are sent in one
// go.
void TCanvas::resendState() {
    devSelectPen(m_dc.pen);
    devSelectBrush(m_dc.brush);
    devSelectFont(m_dc.font);
    devSetTextColor(m_dc.textColor);
    devSetBkColor(m_dc.bkColor);
    devSetBkMode(m_dc.bkMode);
    devSetTextAlign(m_dc.textAlign);
    devSetRop2(m_dc.rop2);
    devMoveTo(m_penPos);
}

// The dirty flags stop the early return in requirePen, requireBrush and requireFont, and the seen
// counters and cached values are overwritten, so the next require call compares against these
// values rather than against what was last sent.
void TCanvas::forgetState() {
    m_dc.pen.style = 0xFFFFFFFFu;
    m_dc.brush.style = 0xFFFFFFFFu;
    m_dc.font.height = 0x7FFFFFFF;
    m_dc.textColor = m_dc.bkColor = m_dc.bkMode = m_dc.rop2 = 0xFFFFFFFFu;
    m_dc.penDirty = m_dc.brushDirty = m_dc.fontDirty = true;
    m_penSeen = m_brushSeen = m_fontSeen = ~0u;
}

// Returns at once when nothing is dirty and the pen's change count is the one seen last; otherwise
// it sends the pen only if its LogPen differs from m_dc.pen. The raster mode is taken from the
// pen, so a pen change can also change Rop2.
void TCanvas::requirePen() {
    if (!m_dc.penDirty && m_pen->ChangeCount() == m_penSeen)
        return;
    m_penSeen = m_pen->ChangeCount();
    m_dc.penDirty = false;
    const LogPen pen = m_pen->GetLogPen();
    if (!(pen == m_dc.pen)) {
        devSelectPen(pen);
        m_dc.pen = pen;
    }
    const std::uint32_t rop = m_pen->Rop2();
    if (rop != m_dc.rop2) {
        devSetRop2(rop);
        m_dc.rop2 = rop;
    }
}

// m_dc.pen now holds the null pen rather than the user's, so penDirty makes the next requirePen
// compare and select the user's pen again.
void TCanvas::selectNullPen() {
    const LogPen none{PS_NULL, 0, 0};
    if (!(none == m_dc.pen)) {
        devSelectPen(none);
        m_dc.pen = none;
    }
    m_dc.penDirty = true;
}

// Background colour and mode follow the brush only when the brush itself changed, not when it is
// merely dirty (after RestoreDC or a prefix underline), so a SetBkColor or SetBkMode made since
// survives such a reselect. Example: setting a solid red brush makes later TextOut backgrounds red
// and opaque; a bsClear brush makes them transparent.
void TCanvas::requireBrush() {
    if (!m_dc.brushDirty && m_brush->ChangeCount() == m_brushSeen)
        return;
    // Taken before m_brushSeen is updated on the next line, which would make it always false.
    const bool changed = m_brush->ChangeCount() != m_brushSeen;
    m_brushSeen = m_brush->ChangeCount();
    m_dc.brushDirty = false;
    const LogBrush brush = m_brush->GetLogBrush();
    if (!(brush == m_dc.brush)) {
        devSelectBrush(brush);
        m_dc.brush = brush;
    }
    if (!changed)
        return;
    // A solid brush paints the background of text in its colour; others leave it.
    if (brush.style == BS_SOLID) {
        if (m_dc.bkColor != brush.color) {
            devSetBkColor(brush.color);
            m_dc.bkColor = brush.color;
        }
        if (m_dc.bkMode != OPAQUE) {
            devSetBkMode(OPAQUE);
            m_dc.bkMode = OPAQUE;
        }
    } else if (m_dc.bkMode != TRANSPARENT) {
        devSetBkMode(TRANSPARENT);
        m_dc.bkMode = TRANSPARENT;
    }
}

// Besides selecting the font, the font's colour becomes the device text colour, so text drawn
// after a font colour change comes out in the new colour.
void TCanvas::requireFont() {
    if (!m_dc.fontDirty && m_font->ChangeCount() == m_fontSeen)
        return;
    m_fontSeen = m_font->ChangeCount();
    m_dc.fontDirty = false;
    const LogFont font = m_font->GetLogFont();
    if (!(font == m_dc.font)) {
        devSelectFont(font);
        m_dc.font = font;
    }
    const std::uint32_t color = ColorToRGB(m_font->Color());
    if (color != m_dc.textColor) {
        devSetTextColor(color);
        m_dc.textColor = color;
    }
}

// The metrics are looked up again only when the font's change count moves, so repeated measuring
// with one font costs one look-up.
const FontMetrics& TCanvas::Metrics() {
    if (!m_metrics || m_metricsSeen != m_font->ChangeCount()) {
        m_metrics = &FontMetrics::of(m_font->GetLogFont());
        m_metricsSeen = m_font->ChangeCount();
    }
    return *m_metrics;
}

// Moving draws nothing, so no pen is required; the position is kept in m_penPos for resendState
// and TextOut.
void TCanvas::MoveTo(int X, int Y) {
    m_penPos = QPoint(X, Y);
    devMoveTo(m_penPos);
}

void TCanvas::LineTo(int X, int Y) {
    requirePen();
    m_penPos = QPoint(X, Y);
    devLineTo(m_penPos);
}

// The right and bottom coordinates are exclusive while QRect's corner constructor is inclusive,
// hence the minus one: (0,0,10,10) becomes a QRect from 0 to 9, ten pixels wide.
void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    requirePen();
    requireBrush();
    devRectangle(QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)));
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
    requirePen();
    requireBrush();
    devRoundRect(QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)), QSize(X3, Y3));
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    requirePen();
    requireBrush();
    devEllipse(QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)));
}

// An empty list draws nothing and leaves pen and brush unselected.
void TCanvas::Polygon(const QList<QPoint>& Points) {
    if (Points.isEmpty())
        return;
    requirePen();
    requireBrush();
    devPolygon(Points.constData(), int(Points.size()));
}

void TCanvas::Polyline(const QList<QPoint>& Points) {
    if (Points.isEmpty())
        return;
    requirePen();
    devPolyline(Points.constData(), int(Points.size()));
}

// Fills with the brush only, no outline. Example: Rect (5,5,10,4) becomes devRectangle (5,5,11,5),
// whose pen-less drawing covers exactly the 10 by 4 pixels. Empty or negative rectangles are
// ignored.
void TCanvas::FillRect(const QRect& Rect) {
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return;
    requireBrush();
    selectNullPen();
    // Without a pen a rectangle leaves its right and bottom edge: one more covers Rect.
    devRectangle(QRect(Rect.left(), Rect.top(), Rect.width() + 1, Rect.height() + 1));
}

// Draws four one-pixel strips with the brush, not the pen; the side strips skip the corners the
// top and bottom strips already cover. With a height of 1 or 2 the side strips have height -1 or 0
// and FillRect drops them.
void TCanvas::FrameRect(const QRect& Rect) {
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return;
    const int l = Rect.left(), t = Rect.top(), w = Rect.width(), h = Rect.height();
    FillRect(QRect(l, t, w, 1));
    FillRect(QRect(l, t + h - 1, w, 1));
    FillRect(QRect(l, t + 1, 1, h - 2));
    FillRect(QRect(l + w - 1, t + 1, 1, h - 2));
}

// When no advances are given, the natural ones are measured into m_dx and passed on;
// m_naturalAdvances is true only while devExtTextOut runs with those measured advances. Empty text
// with no advances reaches the device with a null Dx.
void TCanvas::textOut(QPoint P, std::uint32_t Options, const QRect* Rect, QStringView Text,
                      const std::int32_t* Dx) {
    requireFont();
    requireBrush();
    m_naturalAdvances = false;
    if (!Dx && !Text.isEmpty()) {
        Metrics().advances(Text, &m_dx);
        Dx = m_dx.data();
        m_naturalAdvances = true;
    }
    devExtTextOut(P, Options, Rect, Text, Dx);
    m_naturalAdvances = false;
}

// The pen position moves to the end of the text by summing the advances textOut measured into
// m_dx; for empty text the sum is zero and X stays.
void TCanvas::TextOut(int X, int Y, const QString& Text) {
    textOut(QPoint(X, Y), 0, nullptr, Text, nullptr);
    long width = 0;
    for (qsizetype i = 0; i < Text.size(); ++i)
        width += m_dx[std::size_t(i)];
    m_penPos = QPoint(X + int(width), Y);
}

// Text is clipped to Rect, and Rect is filled behind it unless the brush style is bsClear.
void TCanvas::TextRect(const QRect& Rect, int X, int Y, const QString& Text) {
    std::uint32_t options = ETO_CLIPPED;
    if (m_brush->Style() != bsClear)
        options |= ETO_OPAQUE;
    textOut(QPoint(X, Y), options, &Rect, Text, nullptr);
}

void TCanvas::ExtTextOut(int X, int Y, std::uint32_t Options, const QRect* Rect,
                         const QString& Text, const std::int32_t* Dx) {
    textOut(QPoint(X, Y), Options, Rect, Text, Dx);
}

int TCanvas::TextWidth(const QString& Text) {
    return Metrics().textWidth(Text);
}

// The height is the font's line height, whatever the text.
int TCanvas::TextHeight(const QString&) {
    return Metrics().height();
}

QSize TCanvas::TextExtent(const QString& Text) {
    return QSize(TextWidth(Text), TextHeight(Text));
}

// ---------------------------------------------------------------------------------------
// DrawText

namespace {

struct TextLine {
    qsizetype start = 0; // into the cleaned text
    qsizetype length = 0;
    int width = 0;
    bool ellipsis = false; // the line was cut and ends in "..."
};

// The advance of a character outside the Basic Multilingual Plane, written as a surrogate
// pair. Fonts rarely have it; the cache keeps the fallback font's look-up to one per font.
double pairAdvance(const FontMetrics& fm, QStringView pair) {
    // Static, so one cache serves every canvas; it is keyed by the address of the FontMetrics
    // object and the code point.
    static QHash<QPair<quintptr, char32_t>, double> cache;
    const char32_t code = QChar::surrogateToUcs4(pair[0], pair[1]);
    const QPair<quintptr, char32_t> key(quintptr(&fm), code);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const double advance = QFontMetricsF(fm.qfont()).horizontalAdvance(pair.toString());
    cache.insert(key, advance);
    return advance;
}

const QString kEllipsis = QStringLiteral("...");

// The lines of a text: most texts have a few, held without a heap allocation.
using LineList = QVarLengthArray<TextLine, 8>;

} // namespace

// Returns the width of the unit at Index, or of the whole pair when it starts a valid surrogate
// pair; a lone high surrogate is measured as a single unit.
double characterAdvance(const FontMetrics& Metrics, QStringView Text, qsizetype Index) {
    const char16_t ch = Text[Index].unicode();
    if (QChar::isHighSurrogate(ch) && Index + 1 < Text.size() && Text[Index + 1].isLowSurrogate())
        return pairAdvance(Metrics, Text.mid(Index, 2));
    return Metrics.advance(ch); // the second unit of a pair advances nothing
}

int TCanvas::DrawText(const QString& Text, QRect& Rect, std::uint32_t Format) {
    return drawText(Text, Rect, Format, nullptr);
}

// DT_CALCRECT makes drawText measure only and draw nothing; the returned strings are the lines as
// they would be drawn, each with its "..." when cut.
QStringList TCanvas::TextLines(const QString& Text, int Width, std::uint32_t Format) {
    QStringList lines;
    QRect rect(0, 0, Width, 0);
    drawText(Text, rect, Format | DT_CALCRECT, &lines);
    return lines;
}

namespace {

// How a DrawText format reads. With DT_TABSTOP the second byte is the tab width, not flags.
struct TextFormat {
    // Example: DT_TABSTOP with 4 in bits 8 to 15 gives tabChars 4 and flags with those bits
    // cleared; without DT_TABSTOP tabs are 8 characters. Word breaking is off for a single line,
    // and splitting inside words needs DT_EDITCONTROL as well.
    explicit TextFormat(std::uint32_t Format)
        : tabChars((Format & DT_TABSTOP) ? int((Format >> 8) & 0xFF) : 8),
          flags((Format & DT_TABSTOP) ? (Format & ~0xFF00u) : Format),
          singleLine(flags & DT_SINGLELINE), wordBreak((flags & DT_WORDBREAK) && !singleLine),
          expandTabs(flags & DT_EXPANDTABS), breakWords(wordBreak && (flags & DT_EDITCONTROL)),
          ellipsis(flags & DT_END_ELLIPSIS), prefixes(!(flags & DT_NOPREFIX)) {}
    int tabChars;
    std::uint32_t flags;
    bool singleLine, wordBreak, expandTabs, breakWords, ellipsis, prefixes;
};

// The text as drawn: '&' marks the next character as underlined ("&&" is one ampersand) and
// a single line shows its line ends as blanks. Most texts have neither marks nor line ends
// and are taken as they are.
QString cleanText(const QString& Text, const TextFormat& Format,
                  std::vector<qsizetype>& Underlined) {
    // Example: "&Open && Save" becomes "Open & Save" with Underlined holding 0, a position in the
    // cleaned text. Text with neither is returned as it is.
    const bool marks = Format.prefixes && Text.contains(QLatin1Char('&'));
    const bool lineEnds =
        Format.singleLine && (Text.contains(QLatin1Char('\r')) || Text.contains(QLatin1Char('\n')));
    if (!marks && !lineEnds)
        return Text;
    QString cleaned;
    cleaned.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        QChar ch = Text[i];
        if (Format.prefixes && ch == QLatin1Char('&')) {
            // A lone '&' at the very end is dropped rather than drawn.
            if (i + 1 >= Text.size())
                break;
            ++i;
            ch = Text[i];
            if (ch != QLatin1Char('&'))
                Underlined.push_back(cleaned.size());
        }
        if (Format.singleLine && (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')))
            ch = QLatin1Char(' ');
        cleaned.append(ch);
    }
    return cleaned;
}

bool isBlank(QChar ch) {
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t');
}

// The positions of the characters of one line from its start (tabs go to the next stop),
// kept for the line measured last.
class LineMeasure {
public:
    // A tab stop is tabChars times the width of 'x', with 0 read as 8. m_cum refers to the
    // caller's vector (the canvas's m_textPositions), so the buffer is reused between calls.
    LineMeasure(const FontMetrics& Metrics, const QString& Text, const TextFormat& Format,
                std::vector<double>& Positions)
        : m_fm(Metrics), m_text(Text), m_expandTabs(Format.expandTabs),
          m_tabWidth(std::max(1, Format.tabChars == 0 ? 8 : Format.tabChars) *
                     Metrics.advance(u'x')),
          m_cum(Positions) {}

    // Measures the line unless it was the last one measured; returns its rounded width.
    int measure(qsizetype Start, qsizetype Length) {
        // Only start and length are compared, since the text and metrics are fixed for the
        // object's lifetime; a repeated request costs nothing.
        if (Start != m_start || Length != m_length) {
            m_start = Start;
            m_length = Length;
            m_cum.assign(std::size_t(Length + 1), 0.0);
            const QStringView line = QStringView(m_text).mid(Start, Length);
            double x = 0;
            for (qsizetype i = 0; i < Length; ++i) {
                const char16_t ch = line[i].unicode();
                // Tab example with a 32-unit stop: x = 40 goes to 64, and x = 32 also goes to 64,
                // so a tab on a stop moves a whole stop. The 1e-9 keeps an x a hair below a stop
                // from being treated as before it. Tabs without DT_EXPANDTABS take the font's
                // advance for the tab character.
                if (ch == u'\t' && m_expandTabs)
                    x = (std::floor(x / m_tabWidth + 1e-9) + 1) * m_tabWidth;
                else if (QChar::isHighSurrogate(ch))
                    x += characterAdvance(m_fm, line, i);
                else
                    x += m_fm.advance(ch);
                m_cum[std::size_t(i + 1)] = x;
            }
        }
        return width(Length);
    }
    // The exact position after Count characters of the line measured last.
    double at(qsizetype Count) const { return m_cum[std::size_t(Count)]; }
    // Rounds half away from zero, so 7.5 gives 8.
    int width(qsizetype Count) const { return int(roundHalfAway(at(Count))); }

    // The integer advances of the line measured last whose running sums are its rounded
    // positions, the advances of an ellipsis after Length characters added when asked for.
    void advances(qsizetype Length, bool Ellipsis, std::vector<std::int32_t>& Dx) const {
        Dx.resize(std::size_t(Length));
        long previous = 0;
        for (qsizetype i = 0; i < Length; ++i) {
            const long next = roundHalfAway(at(i + 1));
            Dx[std::size_t(i)] = std::int32_t(next - previous);
            previous = next;
        }
        if (!Ellipsis)
            return;
        double x = at(Length);
        for (const QChar ch : kEllipsis) {
            const double next = x + m_fm.advance(ch.unicode());
            Dx.push_back(std::int32_t(roundHalfAway(next) - roundHalfAway(x)));
            x = next;
        }
    }

private:
    const FontMetrics& m_fm;
    const QString& m_text;
    bool m_expandTabs;
    double m_tabWidth;
    std::vector<double>& m_cum;
    qsizetype m_start = -1;
    qsizetype m_length = -1;
};

// Where a paragraph's line that overflows at character Overflow is cut: after the last
// blank before it; without one, a word wider than the box either goes on on the next line
// (each line keeping at least one character, never half of a surrogate pair) or runs to the
// next blank.
qsizetype lineCut(QStringView Paragraph, qsizetype Overflow, qsizetype LastBlank, bool BreakWords) {
    // The returned cut is an index into Paragraph. With BreakWords an overflow at 0 still cuts at
    // 1; a cut landing on a low surrogate moves forward to 2 when it is 1, otherwise back one, so
    // the pair stays whole.
    if (LastBlank >= 0)
        return LastBlank;
    if (BreakWords) {
        qsizetype cut = std::max<qsizetype>(Overflow, 1);
        if (cut < Paragraph.size() && Paragraph[cut].isLowSurrogate())
            cut += cut == 1 ? 1 : -1;
        return cut;
    }
    // Without word splitting, the line runs on to the next blank and is left wider than the box.
    qsizetype cut = Overflow;
    while (cut < Paragraph.size() && !isBlank(Paragraph[cut]))
        ++cut;
    return cut;
}

// The lines of one paragraph from Start to End: greedy breaking after blanks.
void breakParagraph(LineMeasure& Measure, const QString& Text, qsizetype Start, qsizetype End,
                    const TextFormat& Format, int BoxWidth, LineList& Lines) {
    // Blanks never count as overflowing; the first other character whose right edge passes
    // BoxWidth ends the line. Trailing spaces are dropped from the line's visible length and
    // leading spaces of the next line are skipped; a cut followed only by spaces ends the
    // paragraph. An empty paragraph still gives one empty line, so blank lines take height.
    qsizetype lineStart = Start;
    while (true) {
        const qsizetype len = End - lineStart;
        if (!Format.wordBreak) {
            Lines.push_back({lineStart, len, Measure.measure(lineStart, len)});
            return;
        }
        Measure.measure(lineStart, len);
        const QStringView paragraph = QStringView(Text).mid(lineStart, len);
        qsizetype lastBlank = -1;
        qsizetype i = 0;
        for (; i < len; ++i) {
            if (isBlank(paragraph[i]))
                lastBlank = i;
            else if (Measure.width(i + 1) > BoxWidth)
                break;
        }
        if (i == len) {
            Lines.push_back({lineStart, len, Measure.width(len)});
            return;
        }
        const qsizetype cut = lineCut(paragraph, i, lastBlank, Format.breakWords);
        qsizetype visible = cut;
        while (visible > 0 && paragraph[visible - 1] == QLatin1Char(' '))
            --visible;
        Lines.push_back({lineStart, visible, Measure.width(visible)});
        qsizetype next = cut;
        while (next < len && paragraph[next] == QLatin1Char(' '))
            ++next;
        if (next >= len)
            return;
        lineStart += next;
    }
}

// The lines of the text: a paragraph ends at a line end unless the text is one line.
LineList breakLines(LineMeasure& Measure, const QString& Text, const TextFormat& Format,
                    int BoxWidth) {
    // A "\r\n" pair ends one paragraph, a lone '\r' or '\n' each end one. Text that ends with a
    // line end gets an empty last line. For a single line the whole text is one paragraph, since
    // cleanText already turned its line ends into blanks.
    LineList lines;
    const qsizetype n = Text.size();
    qsizetype pos = 0;
    while (true) {
        qsizetype end = Format.singleLine ? n : pos;
        while (end < n && Text[end] != QLatin1Char('\r') && Text[end] != QLatin1Char('\n'))
            ++end;
        breakParagraph(Measure, Text, pos, end, Format, BoxWidth, lines);
        if (end >= n)
            break;
        pos = end + 1;
        if (Text[end] == QLatin1Char('\r') && pos < n && Text[pos] == QLatin1Char('\n'))
            ++pos;
    }
    return lines;
}

// A line wider than the box keeps what fits before "...".
void cutWithEllipsis(LineList& Lines, LineMeasure& Measure, const QString& Text,
                     const FontMetrics& Metrics, int BoxWidth) {
    // Characters are dropped until the rounded position plus the ellipsis width fits. When nothing
    // fits, the line is just "..." even if that is wider than the box. A kept part ending on the
    // first half of a surrogate pair loses that half too.
    double ellipsisWidth = 0;
    for (const QChar ch : kEllipsis)
        ellipsisWidth += Metrics.advance(ch.unicode());
    for (TextLine& line : Lines) {
        if (line.width <= BoxWidth)
            continue;
        Measure.measure(line.start, line.length);
        qsizetype keep = line.length;
        while (keep > 0 && roundHalfAway(Measure.at(keep) + ellipsisWidth) > BoxWidth)
            --keep;
        if (keep > 0 && Text[line.start + keep].isLowSurrogate())
            --keep;
        line.length = keep;
        line.width = int(roundHalfAway(Measure.at(keep) + ellipsisWidth));
        line.ellipsis = true;
    }
}

} // namespace

// Returns the height drawn from the top of Rect: the text height plus any vertical offset. With
// DT_CALCRECT, Rect keeps its top-left, its width becomes that of the widest line and its height
// that of all lines.
int TCanvas::drawText(const QString& Text, QRect& Rect, std::uint32_t Format, QStringList* Lines) {
    const FontMetrics& fm = Metrics();
    const TextFormat format(Format);
    const std::uint32_t flags = format.flags;
    std::vector<qsizetype> underlined;
    const QString clean = cleanText(Text, format, underlined);
    const int boxWidth = Rect.width();
    LineMeasure measure(fm, clean, format, m_textPositions);
    LineList lines = breakLines(measure, clean, format, boxWidth);
    if (format.ellipsis)
        cutWithEllipsis(lines, measure, clean, fm, boxWidth);

    // Example: a font height of 19 with external leading 3 and DT_EXTERNALLEADING gives 22 per
    // line, so three lines are 66 high.
    const int lineHeight = fm.height() + ((flags & DT_EXTERNALLEADING) ? fm.externalLeading() : 0);
    const int textHeight = lineHeight * int(lines.size());
    if (Lines) {
        for (const TextLine& line : lines)
            *Lines << clean.mid(line.start, line.length) + (line.ellipsis ? kEllipsis : QString());
    }
    if (flags & DT_CALCRECT) {
        int maxWidth = 0;
        for (const TextLine& line : lines)
            maxWidth = std::max(maxWidth, line.width);
        Rect.setWidth(maxWidth);
        Rect.setHeight(textHeight);
        return textHeight;
    }

    int y = Rect.top();
    // Vertical placement applies only to a single line. Example: Rect height 40 and line height 19
    // give y = top + 10, by integer division of 21.
    if (format.singleLine && (flags & DT_VCENTER))
        y = Rect.top() + (Rect.height() - lineHeight) / 2;
    else if (format.singleLine && (flags & DT_BOTTOM))
        y = Rect.top() + Rect.height() - lineHeight;
    // The offset is added to the returned height, so a centred line reports the space down to its
    // bottom.
    const int offset = y - Rect.top();

    const std::uint32_t align = m_dc.textAlign;
    const std::uint32_t options = (flags & DT_NOCLIP) ? 0u : std::uint32_t(ETO_CLIPPED);
    std::vector<std::int32_t>& dx = m_textAdvances;
    QString lineText;
    std::size_t nextUnderline = 0;
    for (const TextLine& line : lines) {
        int x = Rect.left();
        // Example: box width 100 and line width 60 put a centred line at left + 20 and a
        // right-aligned one at left + 40.
        if (flags & DT_CENTER)
            x = Rect.left() + (boxWidth - line.width) / 2;
        else if (flags & DT_RIGHT)
            x = Rect.left() + boxWidth - line.width;
        measure.measure(line.start, line.length);
        // The whole text is used as it is, to save a copy when it is one line.
        lineText = line.start == 0 && line.length == clean.size()
                       ? clean
                       : clean.mid(line.start, line.length);
        // The positions of tab stops are already in the advances, so a tab only needs to draw as a
        // blank.
        lineText.replace(QLatin1Char('\t'), QLatin1Char(' '));
        if (line.ellipsis)
            lineText += kEllipsis;
        // The measure call above is needed first, since advances reads the positions of the line
        // measured last.
        measure.advances(line.length, line.ellipsis, dx);
        // The reference point that puts the line's left top at (x, y) under the alignment
        // in force, which is kept for the readers of the recorded page.
        QPoint ref(x, y);
        // TA_CENTER and TA_BASELINE are tested as whole masks before the single bits of TA_RIGHT
        // and TA_BOTTOM.
        if ((align & TA_CENTER) == TA_CENTER)
            ref.setX(x + line.width / 2);
        else if (align & TA_RIGHT)
            ref.setX(x + line.width);
        if ((align & TA_BASELINE) == TA_BASELINE)
            ref.setY(y + fm.ascent());
        else if (align & TA_BOTTOM)
            ref.setY(y + fm.height());
        // With TA_UPDATECP the device draws from its current position, so that position is moved
        // to the reference point first.
        if (align & TA_UPDATECP)
            devMoveTo(ref);
        // An empty line draws nothing but still moves y down one line.
        if (!lineText.isEmpty())
            textOut(ref, options, &Rect, lineText, dx.data());
        // Prefix underlines in the text colour.
        for (; nextUnderline < underlined.size() &&
               underlined[nextUnderline] < line.start + line.length;
             ++nextUnderline) {
            // A mark whose character precedes this line, such as a skipped space, gives a negative
            // offset and is passed over.
            const qsizetype at = underlined[nextUnderline] - line.start;
            if (at < 0)
                continue;
            const QFontMetrics qfm(fm.qfont());
            const int thickness = std::max(1, qfm.lineWidth());
            // The mark is drawn as a pen-less rectangle with a brush in the text colour;
            // brushDirty makes the next requireBrush select the user's brush again.
            const LogBrush mark{BS_SOLID, m_dc.textColor, 0};
            devSelectBrush(mark);
            m_dc.brush = mark;
            m_dc.brushDirty = true;
            selectNullPen();
            // Placed below the baseline by the font's underline position, at least 1, under the
            // character's rounded position; width and height get one more because a pen-less
            // rectangle leaves its right and bottom edge.
            devRectangle(QRect(x + measure.width(at),
                               y + fm.ascent() + std::max(1, qfm.underlinePos()),
                               dx[std::size_t(at)] + 1, thickness + 1));
        }
        // Marks on characters left out of this line, such as those cut for the ellipsis, are
        // skipped so the next line starts with its own marks.
        while (nextUnderline < underlined.size() && underlined[nextUnderline] < line.start)
            ++nextUnderline;
        y += lineHeight;
    }
    return offset + textHeight;
}

int DrawText(TCanvas* Canvas, const QString& Text, QRect& Rect, std::uint32_t Format) {
    return Canvas->DrawText(Text, Rect, Format);
}

// Example: width 30 and a '#' advance of 7 give floor(4.28), so "####". A zero advance gives an
// empty string.
QString fitNumber(TCanvas* Canvas, const QString& Text, int Width) {
    if (Canvas->TextWidth(Text) <= Width)
        return Text;
    const double hash = Canvas->Metrics().advance(u'#');
    return QString(hash > 0 ? qsizetype(std::max(0.0, std::floor(Width / hash))) : 0,
                   QLatin1Char('#'));
}

// ---------------------------------------------------------------------------------------

void TCanvas::Draw(int X, int Y, const TGraphic* Graphic) {
    // Draws at the graphic's own size; a null or empty graphic draws nothing.
    if (!Graphic || Graphic->Empty())
        return;
    Graphic->Draw(this, QRect(X, Y, Graphic->Width(), Graphic->Height()));
}

void TCanvas::StretchDraw(const QRect& Rect, const TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty())
        return;
    Graphic->Draw(this, Rect);
}

// The source canvas supplies its pixels through GetImage; the base TCanvas returns none, so only a
// canvas that returns an image can be copied from. The copy mode is the raster operation.
void TCanvas::CopyRect(const QRect& Dest, TCanvas* Canvas, const QRect& Source) {
    if (!Canvas)
        return;
    const QImage image = Canvas->GetImage(Source);
    if (image.isNull())
        return;
    CopyImage(Dest, image, image.rect(), std::uint32_t(m_copyMode));
}

void TCanvas::CopyImage(const QRect& Dest, const QImage& Image, const QRect& Source,
                        std::uint32_t Rop) {
    if (Image.isNull() || Dest.isEmpty())
        return;
    devStretchImage(Dest, Image, Source, Rop);
}

// The picture is rendered as an image of exactly Dest's size, then copied one to one.
void TCanvas::devDrawMetafile(const QRect& Dest, const TGraphic* Metafile) {
    if (Dest.width() <= 0 || Dest.height() <= 0)
        return;
    const QImage image = Metafile->ToImage(Dest.size());
    devStretchImage(Dest, image, image.rect(), SRCCOPY);
}

// A repeated alignment is not sent to the device again.
void TCanvas::SetTextAlign(std::uint32_t Align) {
    if (Align == m_dc.textAlign)
        return;
    devSetTextAlign(Align);
    m_dc.textAlign = Align;
}

void TCanvas::SetBkMode(std::uint32_t Mode) {
    if (Mode == m_dc.bkMode)
        return;
    devSetBkMode(Mode);
    m_dc.bkMode = Mode;
}

void TCanvas::SetBkColor(TColor Color) {
    const std::uint32_t rgb = ColorToRGB(Color);
    if (rgb == m_dc.bkColor)
        return;
    devSetBkColor(rgb);
    m_dc.bkColor = rgb;
}

// A null m_dc.clip means no clip. Intersecting with a disjoint rectangle gives a null QRect, which
// would read as no clip, so it becomes a zero-size rectangle at Rect's top-left and everything
// stays clipped.
void TCanvas::IntersectClipRect(const QRect& Rect) {
    m_dc.clip = m_dc.clip.isNull() ? Rect : (m_dc.clip & Rect);
    if (m_dc.clip.isNull())
        m_dc.clip = QRect(Rect.topLeft(), QSize(0, 0));
    devIntersectClip(Rect);
}

void TCanvas::SelectClipRect(const QRect& Rect) {
    ResetClip();
    IntersectClipRect(Rect);
}

void TCanvas::ResetClip() {
    m_dc.clip = QRect();
    devResetClip();
}

// Without a clip the whole device is reported.
QRect TCanvas::ClipRect() const {
    return m_dc.clip.isNull() ? devBounds() : m_dc.clip;
}

// Returns the stack depth after the push, 1 for the first save, which RestoreDC accepts.
int TCanvas::SaveDC() {
    m_saved.push_back(m_dc);
    devSaveDC();
    return int(m_saved.size());
}

// Example: with three saves, RestoreDC(2) gives pops = 2, dropping the third copy and restoring
// the second; RestoreDC(-1) restores the latest. Zero or values beyond the stack are ignored. The
// restored state is marked dirty because the pen, brush and font objects may have changed since
// the save.
void TCanvas::RestoreDC(int SavedDC) {
    // Positive: the number SaveDC returned; negative: relative to the latest.
    int pops = SavedDC < 0 ? -SavedDC : int(m_saved.size()) - SavedDC + 1;
    if (pops <= 0 || pops > int(m_saved.size()))
        return;
    for (int i = 1; i < pops; ++i)
        m_saved.pop_back();
    m_dc = m_saved.back();
    m_saved.pop_back();
    m_dc.penDirty = m_dc.brushDirty = m_dc.fontDirty = true;
    devRestoreDC(-pops);
}

void TCanvas::SetViewportOrg(QPoint Origin) {
    m_dc.viewportOrg = Origin;
    devSetViewportOrg(Origin);
}

// Without a device of its own the base canvas reports the screen's values.
int TCanvas::GetDeviceCaps(int Index) const {
    return ScreenDeviceCaps(Index);
}

QImage TCanvas::GetImage(const QRect&) const {
    return QImage();
}

// ---------------------------------------------------------------------------------------
// TPainterCanvas

TPainterCanvas::TPainterCanvas(QPainter* painter, int logicalDpi)
    : m_painter(painter), m_dpi(logicalDpi) {}

// No painter is opened here; gdi() opens one on the image at the first drawing call.
TPainterCanvas::TPainterCanvas(QImage* image) : m_image(image) {}

// The GdiPainter is destroyed before the owned painter is ended, since it works on that painter.
TPainterCanvas::~TPainterCanvas() {
    m_gdi.reset();
    if (m_ownPainter)
        m_ownPainter->end();
}

// Goes through gdi() so an image canvas has an open painter to return.
QPainter* TPainterCanvas::Painter() {
    gdi();
    return m_painter;
}

// For an image canvas a new owned painter is opened each time after Release. The GdiPainter takes
// the painter's current transform.
GdiPainter& TPainterCanvas::gdi() {
    if (!m_gdi) {
        if (m_image) {
            m_ownPainter = std::make_unique<QPainter>(m_image);
            m_painter = m_ownPainter.get();
        }
        m_gdi = std::make_unique<GdiPainter>(m_painter, m_painter->transform());
        resendState();
    }
    return *m_gdi;
}

// Ends painting on an image canvas so the QImage holds all drawing and can be read; the next
// drawing call reopens it through gdi(). A canvas on a given painter keeps its GdiPainter.
void TPainterCanvas::Release() {
    if (!m_image)
        return;
    m_gdi.reset();
    if (m_ownPainter) {
        m_ownPainter->end();
        m_ownPainter.reset();
    }
    m_painter = nullptr;
}

// An image canvas reports the image's pixel size; other values come from the screen.
int TPainterCanvas::GetDeviceCaps(int Index) const {
    if (m_image) {
        switch (Index) {
        case HORZRES:
            return m_image->width();
        case VERTRES:
            return m_image->height();
        default:
            return ScreenDeviceCaps(Index);
        }
    }
    // The logical resolution is the one given at construction, not the device's.
    QPaintDevice* device = m_painter ? m_painter->device() : nullptr;
    switch (Index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return m_dpi;
    case HORZRES:
        return device ? device->width() : 0;
    case VERTRES:
        return device ? device->height() : 0;
    case HORZSIZE:
        return device ? device->widthMM() : 0;
    case VERTSIZE:
        return device ? device->heightMM() : 0;
    default:
        return ScreenDeviceCaps(Index);
    }
}

// Releasing first finishes pending drawing so the copy sees it; it changes the painter, hence the
// const_cast.
QImage TPainterCanvas::GetImage(const QRect& Source) const {
    if (!m_image)
        return QImage();
    const_cast<TPainterCanvas*>(this)->Release();
    return m_image->copy(Source);
}

// Setters are dropped while no GdiPainter exists; resendState sends the cached state once gdi()
// makes one.
void TPainterCanvas::devSelectPen(const LogPen& Pen) {
    if (m_gdi)
        m_gdi->selectPen(Pen);
}
void TPainterCanvas::devSelectBrush(const LogBrush& Brush) {
    if (m_gdi)
        m_gdi->selectBrush(Brush);
}
void TPainterCanvas::devSelectFont(const LogFont& Font) {
    if (m_gdi)
        m_gdi->selectFont(Font);
}
void TPainterCanvas::devSetTextColor(std::uint32_t Color) {
    if (m_gdi)
        m_gdi->setTextColor(Color);
}
void TPainterCanvas::devSetBkColor(std::uint32_t Color) {
    if (m_gdi)
        m_gdi->setBkColor(Color);
}
void TPainterCanvas::devSetBkMode(std::uint32_t Mode) {
    if (m_gdi)
        m_gdi->setBkMode(Mode);
}
void TPainterCanvas::devSetTextAlign(std::uint32_t Align) {
    if (m_gdi)
        m_gdi->setTextAlign(Align);
}
void TPainterCanvas::devSetRop2(std::uint32_t Rop) {
    if (m_gdi)
        m_gdi->setRop2(Rop);
}
void TPainterCanvas::devMoveTo(QPoint P) {
    if (m_gdi)
        m_gdi->moveTo(P);
}
void TPainterCanvas::devLineTo(QPoint P) {
    // Drawing calls go through gdi(), which makes the GdiPainter on demand.
    gdi().lineTo(P);
}
void TPainterCanvas::devRectangle(const QRect& Box) {
    gdi().rectangle(Box);
}
void TPainterCanvas::devRoundRect(const QRect& Box, QSize Corner) {
    gdi().roundRect(Box, Corner);
}
void TPainterCanvas::devEllipse(const QRect& Box) {
    gdi().ellipse(Box);
}
void TPainterCanvas::devPolygon(const QPoint* Points, int Count) {
    gdi().polygon(Points, Count);
}
void TPainterCanvas::devPolyline(const QPoint* Points, int Count) {
    gdi().polyline(Points, Count);
}
void TPainterCanvas::devExtTextOut(QPoint P, std::uint32_t Options, const QRect* Rect,
                                   QStringView Text, const std::int32_t* Dx) {
    gdi().extTextOut(P, Options, Rect, Text, Dx);
}
void TPainterCanvas::devStretchImage(const QRect& Dest, const QImage& Image, const QRect& Source,
                                     std::uint32_t Rop) {
    gdi().stretchImage(Dest, Image, Source, Rop);
}
void TPainterCanvas::devIntersectClip(const QRect& Rect) {
    gdi().intersectClipRect(Rect);
}
void TPainterCanvas::devResetClip() {
    // Selecting an empty region with RGN_COPY is how the device's clip is removed.
    gdi().selectClipRegion({}, RGN_COPY);
}
void TPainterCanvas::devSaveDC() {
    gdi().saveDC();
}
void TPainterCanvas::devRestoreDC(int Relative) {
    gdi().restoreDC(Relative);
}
void TPainterCanvas::devSetViewportOrg(QPoint Origin) {
    gdi().setViewportOrg(Origin);
}
// A recorded picture is painted directly on the painter instead of being rasterised; gdi() makes
// sure the painter exists first.
void TPainterCanvas::devDrawMetafile(const QRect& Dest, const TGraphic* Metafile) {
    gdi();
    Metafile->PaintOn(m_painter, QRectF(Dest));
}
// With no painter and no image the bounds are a null rectangle.
QRect TPainterCanvas::devBounds() const {
    if (m_image)
        return m_image->rect();
    QPaintDevice* device = m_painter ? m_painter->device() : nullptr;
    return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

} // namespace kw
