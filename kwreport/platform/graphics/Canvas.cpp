#include "platform/graphics/Canvas.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GdiPainter.h"
#include "platform/graphics/Screen.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include <cmath>

namespace kw {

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

void TCanvas::forgetState() {
    m_dc.pen.style = 0xFFFFFFFFu;
    m_dc.brush.style = 0xFFFFFFFFu;
    m_dc.font.height = 0x7FFFFFFF;
    m_dc.textColor = m_dc.bkColor = m_dc.bkMode = m_dc.rop2 = 0xFFFFFFFFu;
    m_dc.penDirty = m_dc.brushDirty = m_dc.fontDirty = true;
    m_penSeen = m_brushSeen = m_fontSeen = ~0u;
}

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

void TCanvas::selectNullPen() {
    const LogPen none{PS_NULL, 0, 0};
    if (!(none == m_dc.pen)) {
        devSelectPen(none);
        m_dc.pen = none;
    }
    m_dc.penDirty = true;
}

void TCanvas::requireBrush() {
    if (!m_dc.brushDirty && m_brush->ChangeCount() == m_brushSeen)
        return;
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

const FontMetrics& TCanvas::Metrics() {
    if (!m_metrics || m_metricsSeen != m_font->ChangeCount()) {
        m_metrics = &FontMetrics::of(m_font->GetLogFont());
        m_metricsSeen = m_font->ChangeCount();
    }
    return *m_metrics;
}

void TCanvas::MoveTo(int X, int Y) {
    m_penPos = QPoint(X, Y);
    devMoveTo(m_penPos);
}

void TCanvas::LineTo(int X, int Y) {
    requirePen();
    m_penPos = QPoint(X, Y);
    devLineTo(m_penPos);
}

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

void TCanvas::FillRect(const QRect& Rect) {
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return;
    requireBrush();
    selectNullPen();
    // Without a pen a rectangle leaves its right and bottom edge: one more covers Rect.
    devRectangle(QRect(Rect.left(), Rect.top(), Rect.width() + 1, Rect.height() + 1));
}

void TCanvas::FrameRect(const QRect& Rect) {
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return;
    const int l = Rect.left(), t = Rect.top(), w = Rect.width(), h = Rect.height();
    FillRect(QRect(l, t, w, 1));
    FillRect(QRect(l, t + h - 1, w, 1));
    FillRect(QRect(l, t + 1, 1, h - 2));
    FillRect(QRect(l + w - 1, t + 1, 1, h - 2));
}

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

void TCanvas::TextOut(int X, int Y, const QString& Text) {
    textOut(QPoint(X, Y), 0, nullptr, Text, nullptr);
    long width = 0;
    for (qsizetype i = 0; i < Text.size(); ++i)
        width += m_dx[std::size_t(i)];
    m_penPos = QPoint(X + int(width), Y);
}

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

} // namespace

double characterAdvance(const FontMetrics& Metrics, QStringView Text, qsizetype Index) {
    const char16_t ch = Text[Index].unicode();
    if (QChar::isHighSurrogate(ch) && Index + 1 < Text.size() && Text[Index + 1].isLowSurrogate())
        return pairAdvance(Metrics, Text.mid(Index, 2));
    return Metrics.advance(ch); // the second unit of a pair advances nothing
}

int TCanvas::DrawText(const QString& Text, QRect& Rect, std::uint32_t Format) {
    return drawText(Text, Rect, Format, nullptr);
}

QStringList TCanvas::TextLines(const QString& Text, int Width, std::uint32_t Format) {
    QStringList lines;
    QRect rect(0, 0, Width, 0);
    drawText(Text, rect, Format | DT_CALCRECT, &lines);
    return lines;
}

int TCanvas::drawText(const QString& Text, QRect& Rect, std::uint32_t Format, QStringList* Lines) {
    const FontMetrics& fm = Metrics();
    // With DT_TABSTOP the second byte is the tab width, not flags.
    const bool tabStop = Format & DT_TABSTOP;
    const int tabChars = tabStop ? int((Format >> 8) & 0xFF) : 8;
    const std::uint32_t flags = tabStop ? (Format & ~0xFF00u) : Format;
    const bool singleLine = flags & DT_SINGLELINE;
    const bool wordBreak = (flags & DT_WORDBREAK) && !singleLine;
    const bool expandTabs = flags & DT_EXPANDTABS;
    const bool breakWords = wordBreak && (flags & DT_EDITCONTROL);
    const bool ellipsis = flags & DT_END_ELLIPSIS;

    // '&' marks the next character as underlined; "&&" is one ampersand. Most texts have
    // neither marks nor line ends to turn into blanks, and are taken as they are.
    const bool marks = !(flags & DT_NOPREFIX) && Text.contains(QLatin1Char('&'));
    const bool lineEnds =
        singleLine && (Text.contains(QLatin1Char('\r')) || Text.contains(QLatin1Char('\n')));
    QString cleaned;
    if (!marks && !lineEnds)
        cleaned = Text;
    else
        cleaned.reserve(Text.size());
    std::vector<qsizetype> underlined;
    for (qsizetype i = 0; (marks || lineEnds) && i < Text.size(); ++i) {
        QChar ch = Text[i];
        if (!(flags & DT_NOPREFIX) && ch == QLatin1Char('&')) {
            if (i + 1 >= Text.size())
                break;
            ++i;
            ch = Text[i];
            if (ch != QLatin1Char('&'))
                underlined.push_back(cleaned.size());
        }
        if (singleLine && (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')))
            ch = QLatin1Char(' ');
        cleaned.append(ch);
    }
    const QString clean = cleaned;

    const double tabWidth = std::max(1, tabChars == 0 ? 8 : tabChars) * fm.advance(u'x');
    const int boxWidth = Rect.width();

    // Positions of the characters of a line from its start (tabs go to the next stop).
    std::vector<double>& cum = m_textPositions;
    qsizetype measuredStart = -1, measuredLength = -1;
    auto measure = [&](qsizetype start, qsizetype length) {
        measuredStart = start;
        measuredLength = length;
        cum.assign(std::size_t(length + 1), 0.0);
        double x = 0;
        for (qsizetype i = 0; i < length; ++i) {
            const QChar ch = clean[start + i];
            if (ch == QLatin1Char('\t') && expandTabs)
                x = (std::floor(x / tabWidth + 1e-9) + 1) * tabWidth;
            else
                x += characterAdvance(fm, QStringView(clean).mid(start, length), i);
            cum[std::size_t(i + 1)] = x;
        }
        return int(std::lround(x));
    };

    std::vector<TextLine> lines;
    qsizetype pos = 0;
    const qsizetype n = clean.size();
    while (true) {
        // One paragraph: up to the next line end.
        qsizetype end = pos;
        if (!singleLine)
            while (end < n && clean[end] != QLatin1Char('\r') && clean[end] != QLatin1Char('\n'))
                ++end;
        else
            end = n;
        qsizetype lineStart = pos;
        while (true) {
            if (!wordBreak) {
                lines.push_back({lineStart, end - lineStart, measure(lineStart, end - lineStart)});
                break;
            }
            // Greedy breaking after blanks; a word wider than the box stays whole.
            measure(lineStart, end - lineStart);
            qsizetype breakAt = -1;
            qsizetype i = 0;
            const qsizetype len = end - lineStart;
            bool overflow = false;
            for (; i < len; ++i) {
                const QChar ch = clean[lineStart + i];
                if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t')) {
                    breakAt = i;
                    continue;
                }
                if (std::lround(cum[std::size_t(i + 1)]) > boxWidth) {
                    overflow = true;
                    break;
                }
            }
            if (!overflow) {
                lines.push_back({lineStart, len, int(std::lround(cum[std::size_t(len)]))});
                break;
            }
            qsizetype cut = breakAt;
            if (cut < 0 && breakWords) {
                // A word wider than the box goes on on the next line, each line keeping
                // at least one character (never half of a surrogate pair).
                cut = std::max<qsizetype>(i, 1);
                if (cut < len && clean[lineStart + cut].isLowSurrogate())
                    cut += cut == 1 ? 1 : -1;
            } else if (cut < 0) {
                // No blank before the overflow: the word runs to the next blank.
                cut = i;
                while (cut < len && clean[lineStart + cut] != QLatin1Char(' ') &&
                       clean[lineStart + cut] != QLatin1Char('\t'))
                    ++cut;
            }
            qsizetype visible = cut;
            while (visible > 0 && clean[lineStart + visible - 1] == QLatin1Char(' '))
                --visible;
            lines.push_back({lineStart, visible, int(std::lround(cum[std::size_t(visible)]))});
            qsizetype next = cut;
            while (next < len && (clean[lineStart + next] == QLatin1Char(' ')))
                ++next;
            if (next >= len)
                break;
            lineStart += next;
        }
        if (end >= n)
            break;
        pos = end + 1;
        if (clean[end] == QLatin1Char('\r') && pos < n && clean[pos] == QLatin1Char('\n'))
            ++pos;
    }

    // A line wider than the box keeps what fits before "...".
    if (ellipsis) {
        double ellipsisWidth = 0;
        for (const QChar ch : kEllipsis)
            ellipsisWidth += fm.advance(ch.unicode());
        for (TextLine& line : lines) {
            if (line.width <= boxWidth)
                continue;
            measure(line.start, line.length);
            qsizetype keep = line.length;
            while (keep > 0 && std::lround(cum[std::size_t(keep)] + ellipsisWidth) > boxWidth)
                --keep;
            if (keep > 0 && clean[line.start + keep].isLowSurrogate())
                --keep;
            line.length = keep;
            line.width = int(std::lround(cum[std::size_t(keep)] + ellipsisWidth));
            line.ellipsis = true;
        }
    }

    const int lineHeight = fm.height() + ((flags & DT_EXTERNALLEADING) ? fm.externalLeading() : 0);
    const int textHeight = lineHeight * int(lines.size());
    int maxWidth = 0;
    for (const TextLine& line : lines)
        maxWidth = std::max(maxWidth, line.width);

    if (Lines) {
        for (const TextLine& line : lines)
            *Lines << clean.mid(line.start, line.length) + (line.ellipsis ? kEllipsis : QString());
    }
    if (flags & DT_CALCRECT) {
        Rect.setWidth(maxWidth);
        Rect.setHeight(textHeight);
        return textHeight;
    }

    int y = Rect.top();
    if (singleLine && (flags & DT_VCENTER))
        y = Rect.top() + (Rect.height() - lineHeight) / 2;
    else if (singleLine && (flags & DT_BOTTOM))
        y = Rect.top() + Rect.height() - lineHeight;
    const int offset = y - Rect.top();

    const std::uint32_t align = m_dc.textAlign;
    const std::uint32_t options = (flags & DT_NOCLIP) ? 0u : std::uint32_t(ETO_CLIPPED);
    std::vector<std::int32_t>& dx = m_textAdvances;
    QString lineText;
    std::size_t nextUnderline = 0;
    for (const TextLine& line : lines) {
        int x = Rect.left();
        if (flags & DT_CENTER)
            x = Rect.left() + (boxWidth - line.width) / 2;
        else if (flags & DT_RIGHT)
            x = Rect.left() + boxWidth - line.width;
        if (measuredStart != line.start || measuredLength != line.length)
            measure(line.start, line.length);
        lineText = line.start == 0 && line.length == n ? clean : clean.mid(line.start, line.length);
        lineText.replace(QLatin1Char('\t'), QLatin1Char(' '));
        dx.resize(std::size_t(line.length));
        for (qsizetype i = 0; i < line.length; ++i)
            dx[std::size_t(i)] = std::int32_t(std::lround(cum[std::size_t(i + 1)]) -
                                              std::lround(cum[std::size_t(i)]));
        if (line.ellipsis) {
            double at = cum[std::size_t(line.length)];
            for (const QChar ch : kEllipsis) {
                const double next = at + fm.advance(ch.unicode());
                dx.push_back(std::int32_t(std::lround(next) - std::lround(at)));
                at = next;
            }
            lineText += kEllipsis;
        }
        // The reference point that puts the line's left top at (x, y) under the alignment
        // in force, which is kept for the readers of the recorded page.
        QPoint ref(x, y);
        if ((align & TA_CENTER) == TA_CENTER)
            ref.setX(x + line.width / 2);
        else if (align & TA_RIGHT)
            ref.setX(x + line.width);
        if ((align & TA_BASELINE) == TA_BASELINE)
            ref.setY(y + fm.ascent());
        else if (align & TA_BOTTOM)
            ref.setY(y + fm.height());
        if (align & TA_UPDATECP)
            devMoveTo(ref);
        if (!lineText.isEmpty())
            textOut(ref, options, &Rect, lineText, dx.data());
        // Prefix underlines in the text colour.
        while (nextUnderline < underlined.size() &&
               underlined[nextUnderline] < line.start + line.length) {
            const qsizetype at = underlined[nextUnderline++] - line.start;
            if (at < 0)
                continue;
            const QFontMetrics qfm(fm.qfont());
            const int thickness = std::max(1, qfm.lineWidth());
            const int ux = x + int(std::lround(cum[std::size_t(at)]));
            const int uw = dx[std::size_t(at)];
            const int uy = y + fm.ascent() + std::max(1, qfm.underlinePos());
            const LogBrush mark{BS_SOLID, m_dc.textColor, 0};
            devSelectBrush(mark);
            m_dc.brush = mark;
            m_dc.brushDirty = true;
            selectNullPen();
            devRectangle(QRect(ux, uy, uw + 1, thickness + 1));
        }
        while (nextUnderline < underlined.size() && underlined[nextUnderline] < line.start)
            ++nextUnderline;
        y += lineHeight;
    }
    return offset + textHeight;
}

int DrawText(TCanvas* Canvas, const QString& Text, QRect& Rect, std::uint32_t Format) {
    return Canvas->DrawText(Text, Rect, Format);
}

QString fitNumber(TCanvas* Canvas, const QString& Text, int Width) {
    if (Canvas->TextWidth(Text) <= Width)
        return Text;
    const double hash = Canvas->Metrics().advance(u'#');
    return QString(hash > 0 ? qsizetype(std::max(0.0, std::floor(Width / hash))) : 0,
                   QLatin1Char('#'));
}

// ---------------------------------------------------------------------------------------

void TCanvas::Draw(int X, int Y, const TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty())
        return;
    Graphic->Draw(this, QRect(X, Y, Graphic->Width(), Graphic->Height()));
}

void TCanvas::StretchDraw(const QRect& Rect, const TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty())
        return;
    Graphic->Draw(this, Rect);
}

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

void TCanvas::devDrawMetafile(const QRect& Dest, const TGraphic* Metafile) {
    if (Dest.width() <= 0 || Dest.height() <= 0)
        return;
    const QImage image = Metafile->ToImage(Dest.size());
    devStretchImage(Dest, image, image.rect(), SRCCOPY);
}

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

QRect TCanvas::ClipRect() const {
    return m_dc.clip.isNull() ? devBounds() : m_dc.clip;
}

int TCanvas::SaveDC() {
    m_saved.push_back(m_dc);
    devSaveDC();
    return int(m_saved.size());
}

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

TPainterCanvas::TPainterCanvas(QImage* image) : m_image(image) {}

TPainterCanvas::~TPainterCanvas() {
    m_gdi.reset();
    if (m_ownPainter)
        m_ownPainter->end();
}

QPainter* TPainterCanvas::Painter() {
    gdi();
    return m_painter;
}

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

QImage TPainterCanvas::GetImage(const QRect& Source) const {
    if (!m_image)
        return QImage();
    const_cast<TPainterCanvas*>(this)->Release();
    return m_image->copy(Source);
}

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
void TPainterCanvas::devDrawMetafile(const QRect& Dest, const TGraphic* Metafile) {
    gdi();
    Metafile->PaintOn(m_painter, QRectF(Dest));
}
QRect TPainterCanvas::devBounds() const {
    if (m_image)
        return m_image->rect();
    QPaintDevice* device = m_painter ? m_painter->device() : nullptr;
    return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

} // namespace kw
