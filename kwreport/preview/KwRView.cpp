/*
 * Finds text in recorded page pictures, renders pages in cached tiles, and provides the scrollable
 * preview control that shows one page or a sheet of every page of the current bar. Search walks a
 * page's records in order, tracking font, alignment and clipping; it places each text record as a
 * run with per-character boxes, chains runs into lines and lines into paragraphs, and then matches
 * case-insensitively. The preview stores the hits and paints them over the pages. Painting goes
 * through TKwRPageSurface, which has paintPage fetch only the tiles under the dirty area from the
 * process-wide TKwRTileCache, at the screen's device pixel ratio. The preview keeps the page and
 * bar indexes, the zoom and the view mode, and after any of them changes, layoutPage must run so
 * that panel, shadows, surface, sheet and scrolled area match the zoomed page.
 */
#include "preview/KwRView.h"

#include "platform/core/Exceptions.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Screen.h"
#include "preview/PreviewIcons.h"
#include "print/PrintKw.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace kw {

// ---------------------------------------------------------------------------------------
// Text search in the page pictures

namespace {

// Letters, digits and the underscore are word characters for the whole-words option. A match that
// has one on either side is skipped.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Builds the font that a stock object selects. The flag bit is masked off first, so flagged and
// bare indexes give the same font. Every stock font gets height -13, which in the LOGFONT
// convention is a character height. The three fixed fonts become Courier New with fixed pitch, and
// any other index becomes Arial.
LogFont stockFont(std::uint32_t index) {
    LogFont f;
    f.height = -13;
    switch (index & ~STOCK_OBJECT_FLAG) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        f.faceName = QStringLiteral("Courier New");
        f.pitchAndFamily = FIXED_PITCH;
        break;
    default:
        f.faceName = QStringLiteral("Arial");
        break;
    }
    return f;
}

// The text state the search follows while it walks the records.
struct TextState {
    // Until the records select a font, text is measured with what stockFont gives for
    // DEFAULT_GUI_FONT, which is Arial.
    LogFont font = stockFont(DEFAULT_GUI_FONT);
    // 0 is GDI's default alignment: left and top, with no update of the current position.
    std::uint32_t align = 0;
    std::optional<QRectF> clip; // the clipping rectangle in force, none: the whole page
};

// One text record as it lies on the page: each character's left edge and width.
struct TextRun {
    QString text;
    std::vector<double> left, width; // per character, page units
    double top = 0, height = 0, baseline = 0;
    std::vector<bool> visible; // the character's middle lies inside the clipping
    // The run's extent on the page: start is the first character's left edge and right is the last
    // character's right edge. Both are 0 for a run without characters.
    double right() const { return left.empty() ? 0 : left.back() + width.back(); }
    double start() const { return left.empty() ? 0 : left.front(); }
};

// Turns one text record into a run. It takes the advances, shifts the reference point by the
// alignment flags to get the first character's left edge and the cell top, and marks each
// character visible when its middle lies inside the clipping in force. Example: with TA_CENTER,
// reference x 1000 and advances 40 and 60, the total is 100, so the characters start at 950 and
// 990.
TextRun placeRun(const EmfText& text, const TextState& state) {
    TextRun run;
    run.text = text.Text;
    const FontMetrics& metrics = FontMetrics::of(state.font);
    // The recorded advances place the characters as they were laid out; without them the
    // record's font measures the text as the player draws it.
    std::vector<std::int32_t> advances;
    // Dx is used only when it has exactly one entry per UTF-16 unit of the text. Any other length
    // falls back to measuring with the current font.
    if (text.Dx.size() == std::size_t(text.Text.size()))
        advances = text.Dx;
    else
        metrics.advances(text.Text, &advances);
    double total = 0;
    for (std::int32_t a : advances)
        total += a;
    double x = text.Reference.x();
    // TA_CENTER contains TA_RIGHT's bit, so centring is tested first against the full mask.
    // TA_RIGHT alone then shifts the text left by its whole width.
    if ((state.align & TA_CENTER) == TA_CENTER)
        x -= total / 2;
    else if (state.align & TA_RIGHT)
        x -= total;
    double top = text.Reference.y();
    // TA_BASELINE contains TA_BOTTOM's bit, so the same full-mask test comes first. With baseline
    // alignment the ascent is taken off the reference y to get the cell top; with bottom alignment
    // the full height is taken off.
    if ((state.align & TA_BASELINE) == TA_BASELINE)
        top -= metrics.ascent();
    else if (state.align & TA_BOTTOM)
        top -= metrics.height();
    run.top = top;
    run.height = metrics.height();
    run.baseline = top + metrics.ascent();
    // A record drawn with ETO_CLIPPED is further cut to its own rectangle, intersected with the
    // clipping in force. Only the local copy changes, so later records see the state's clipping
    // unchanged.
    std::optional<QRectF> clip = state.clip;
    if (text.Options & ETO_CLIPPED) {
        const QRectF own(QPointF(text.Rect.left, text.Rect.top),
                         QPointF(text.Rect.right, text.Rect.bottom));
        clip = clip ? clip->intersected(own) : own;
    }
    for (std::size_t i = 0; i < advances.size(); ++i) {
        run.left.push_back(x);
        run.width.push_back(advances[i]);
        // Visibility is judged at the middle of the character cell, so a character counts as shown
        // when at least its middle lies inside the clip.
        const QPointF middle(x + advances[i] / 2.0, top + run.height / 2);
        run.visible.push_back(!clip || (middle.x() >= clip->left() && middle.x() <= clip->right() &&
                                        middle.y() >= clip->top() && middle.y() <= clip->bottom()));
        x += advances[i];
    }
    return run;
}

// Runs that read as one text: runs on one baseline that touch are one line ("Gesam" and
// "summe" make one word), and a line that starts right below another one, overlapping it,
// continues its paragraph (the lines of wrapped text), read with a blank between them.
struct Paragraph {
    QString text;
    // For each character of text: its run and index there; the blank between two lines
    // has none (-1).
    std::vector<std::pair<int, int>> place;
    // The top and left edge of the paragraph's first line.
    double top = 0, left = 0;
};

// Two runs lie on one line when their baselines and heights agree within one page unit and b
// starts where a ends. The allowed gap is 5% of a's height, but at least 1 unit. Example: height
// 40 gives a tolerance of 2, so a run starting 1.5 after a's end joins it and one starting 3 after
// does not.
bool touches(const TextRun& a, const TextRun& b) {
    const double tolerance = std::max(1.0, a.height * 0.05);
    return std::abs(a.baseline - b.baseline) <= 1.0 && std::abs(a.height - b.height) <= 1.0 &&
           std::abs(b.start() - a.right()) <= tolerance;
}

// A line continues another when its top lies within 1.5 units of the other's bottom, the heights
// agree within 1 unit, and the two overlap horizontally. aboveLeft and aboveRight are the extent
// of the whole upper line, while above is only its last run.
bool continues(const TextRun& above, const TextRun& below, double aboveLeft, double aboveRight) {
    return std::abs(below.top - (above.top + above.height)) <= 1.5 &&
           std::abs(below.height - above.height) <= 1.0 && below.start() < aboveRight &&
           aboveLeft < below.right();
}

// Lines: chains of touching runs, from the top down and then from left to right.
std::vector<std::vector<int>> linesOf(const std::vector<TextRun>& runs) {
    // Each non-empty run joins the first line whose last run it touches. Runs are in drawing
    // order, so a word drawn in pieces from left to right comes together, while a piece drawn
    // before its left neighbour starts a line of its own.
    std::vector<std::vector<int>> lines;
    for (int i = 0; i < int(runs.size()); ++i) {
        if (runs[std::size_t(i)].text.isEmpty())
            continue;
        bool joined = false;
        for (auto& line : lines) {
            if (touches(runs[std::size_t(line.back())], runs[std::size_t(i)])) {
                line.push_back(i);
                joined = true;
                break;
            }
        }
        if (!joined)
            lines.push_back({i});
    }
    // Lines are ordered by the top of their first run, with tops within half a unit counting as
    // equal and then ordered by left edge. stable_sort keeps the drawing order for lines that tie
    // on both.
    std::stable_sort(lines.begin(), lines.end(), [&](const auto& a, const auto& b) {
        const TextRun& ra = runs[std::size_t(a.front())];
        const TextRun& rb = runs[std::size_t(b.front())];
        if (std::abs(ra.top - rb.top) > 0.5)
            return ra.top < rb.top;
        return ra.start() < rb.start();
    });
    return lines;
}

std::vector<Paragraph> paragraphsOf(const std::vector<TextRun>& runs) {
    const std::vector<std::vector<int>> lines = linesOf(runs);
    const auto lineLeft = [&](const std::vector<int>& line) {
        return runs[std::size_t(line.front())].start();
    };
    const auto lineRight = [&](const std::vector<int>& line) {
        return runs[std::size_t(line.back())].right();
    };
    // Paragraphs: each line continues the nearest line above it that it follows.
    std::vector<int> next(lines.size(), -1);
    std::vector<bool> followed(lines.size(), false);
    // For each line a, the first later line in sorted order that continues a and is not yet
    // claimed becomes its successor. A line is followed by at most one line and follows at most
    // one, so each paragraph is a simple chain of lines.
    for (std::size_t a = 0; a < lines.size(); ++a) {
        for (std::size_t b = a + 1; b < lines.size(); ++b) {
            if (followed[b])
                continue;
            // above is line a's last run and below is line b's first run. Horizontal overlap is
            // checked against the whole of line a.
            const TextRun& above = runs[std::size_t(lines[a].back())];
            const TextRun& below = runs[std::size_t(lines[b].front())];
            if (continues(above, below, lineLeft(lines[a]), lineRight(lines[a]))) {
                next[a] = int(b);
                followed[b] = true;
                break;
            }
        }
    }
    std::vector<Paragraph> paragraphs;
    // Each line that follows no other line starts a paragraph. Walking next from it collects the
    // paragraph's lines until the chain ends at -1.
    for (std::size_t first = 0; first < lines.size(); ++first) {
        if (followed[first])
            continue;
        Paragraph p;
        p.top = runs[std::size_t(lines[first].front())].top;
        p.left = lineLeft(lines[first]);
        for (int l = int(first); l >= 0; l = next[std::size_t(l)]) {
            // A blank goes between two lines only when the text so far does not end in white space
            // and the next line does not start with it. The next line's first run is never empty,
            // because linesOf skips empty runs.
            if (l != int(first) && !p.text.isEmpty() && !p.text.back().isSpace() &&
                !runs[std::size_t(lines[std::size_t(l)].front())].text.front().isSpace()) {
                p.text += QLatin1Char(' ');
                // The inserted blank has no run, so match rectangles skip it.
                p.place.emplace_back(-1, -1);
            }
            for (int r : lines[std::size_t(l)]) {
                const QString& t = runs[std::size_t(r)].text;
                p.text += t;
                for (int c = 0; c < int(t.size()); ++c)
                    p.place.emplace_back(r, c);
            }
        }
        paragraphs.push_back(std::move(p));
    }
    return paragraphs;
}

// Appends a hit for each case-insensitive occurrence of the needle in the paragraph, with one
// rectangle per line the match spans, unless one of its characters is clipped away. After a hit
// the search resumes at the hit's end, so hits never overlap; after a rejected match it resumes
// one character later. Example: needle "aa" in "aaaa" gives hits at 0 and 2.
void addMatches(const Paragraph& p, const std::vector<TextRun>& runs, const QString& needle,
                TKwRFindOptions options, int pageIndex, int barIndex,
                std::vector<TKwRFindHit>* hits) {
    const QString& hay = p.text;
    qsizetype from = 0;
    // The loop stops once fewer characters remain than the needle has.
    while (from <= hay.size() - needle.size()) {
        const qsizetype at = hay.indexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype end = at + needle.size();
        from = at + 1;
        // With whole words, the characters just before and just after the match must not be word
        // characters. A rejected match moves on by one character, so a later occurrence can still
        // pass.
        if (options.WholeWords &&
            ((at > 0 && isWordChar(hay[at - 1])) || (end < hay.size() && isWordChar(hay[end]))))
            continue;
        // The parts of the match, one rectangle per line; a match with a character the
        // clipping hides is not seen on the page.
        std::vector<QRectF> parts;
        bool visible = true;
        double lastBaseline = 0;
        // The loop ends at the first hidden character. The blank between lines (r < 0) adds no
        // box.
        for (qsizetype i = at; i < end && visible; ++i) {
            const auto [r, c] = p.place[std::size_t(i)];
            if (r < 0)
                continue;
            const TextRun& run = runs[std::size_t(r)];
            visible = run.visible[std::size_t(c)];
            const QRectF box(run.left[std::size_t(c)], run.top, run.width[std::size_t(c)],
                             run.height);
            // A new rectangle starts when the baseline changes by more than one unit, that is, on
            // each new line. Characters on one baseline are united, so a match spanning two
            // touching runs gives one box.
            if (parts.empty() || std::abs(run.baseline - lastBaseline) > 1.0)
                parts.push_back(box);
            else
                parts.back() = parts.back().united(box);
            lastBaseline = run.baseline;
        }
        if (!visible || parts.empty())
            continue;
        TKwRFindHit hit;
        hit.PageIndex = pageIndex;
        hit.BarIndex = barIndex;
        // The hit keeps the whole paragraph text, and Start and Length locate the match in it.
        // Rect is the first line's box, which ShowFindHit centres on.
        hit.Text = hay;
        hit.Start = int(at);
        hit.Length = int(needle.size());
        hit.Rect = parts.front();
        hit.Rects = parts;
        hits->push_back(hit);
        from = end;
    }
}

// Reads the bounds of the region carried by an EMR_EXTSELECTCLIPRGN record. The field at offset 8
// gives the region data's length, and the data starts at 16. Data shorter than its 32-byte header,
// or data running past the record, yields no clipping, which the caller treats as the whole page.
std::optional<QRectF> clipOfRegion(const EmfRecord& r) {
    const std::uint32_t dataSize = r.u32(8);
    if (dataSize < 32 || !r.has(16, dataSize))
        return std::nullopt;
    const RectL b = r.rect(16 + 16); // the region header's bounds
    return QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom));
}

// The text records of a page picture, placed on the page.
std::vector<TextRun> runsOf(const TPageInfo& Page) {
    std::vector<TextRun> runs;
    const std::shared_ptr<TMetafile> picture = Page.Metafile();
    if (picture->Empty())
        return runs;
    TextState state;
    std::vector<TextState> saved;
    EnumEnhMetaFile(picture->Data(), [&](EmfHandleTable& table, const EmfRecord& r) {
        switch (r.Type) {
        case EMR_SELECTOBJECT: {
            const std::uint32_t index = r.u32(8);
            if (index & STOCK_OBJECT_FLAG) {
                const std::uint32_t stock = index & ~STOCK_OBJECT_FLAG;
                // Stock indexes from OEM_FIXED_FONT to DEFAULT_GUI_FONT are fonts, except
                // DEFAULT_PALETTE, which lies inside that range. Other stock objects leave the
                // font unchanged.
                if (stock >= OEM_FIXED_FONT && stock <= DEFAULT_GUI_FONT &&
                    stock != DEFAULT_PALETTE)
                    state.font = stockFont(index);
            } else if (const EmfObject* object = table.Object(index);
                       object && object->kind == EmfObject::Font) {
                state.font = object->font;
            }
            break;
        }
        case EMR_SETTEXTALIGN:
            // The whole alignment word is kept, and placeRun tests only its horizontal and
            // vertical bits.
            state.align = r.u32(8);
            break;
        case EMR_INTERSECTCLIPRECT: {
            const RectL b = r.rect(8);
            const QRectF box(QPointF(b.left, b.top), QPointF(b.right, b.bottom));
            // Each intersect narrows the clipping, and the first one on an unclipped page sets it
            // outright.
            state.clip = state.clip ? state.clip->intersected(box) : box;
            break;
        }
        case EMR_EXTSELECTCLIPRGN:
            // A region replaces the clipping (its bounds are what the search needs); none
            // lifts it.
            state.clip = clipOfRegion(r);
            break;
        // SaveDC pushes the whole text state, including font, alignment and clipping.
        case EMR_SAVEDC:
            saved.push_back(state);
            break;
        case EMR_RESTOREDC: {
            // A negative count -n drops n-1 saved states and restores the n-th latest one.
            // Example: with three saved states and -2, two remain after the resize, the state
            // takes the second, and one is left. Positive counts and counts beyond the stack are
            // ignored.
            const int relative = r.i32(8);
            if (relative < 0 && std::size_t(-relative) <= saved.size()) {
                saved.resize(saved.size() - std::size_t(-relative - 1));
                state = saved.back();
                saved.pop_back();
            }
            break;
        }
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA: {
            EmfText text;
            // Text records that readText cannot read are skipped.
            if (readText(r, &text))
                runs.push_back(placeRun(text, state));
            break;
        }
        default:
            break;
        }
        return true;
    });
    return runs;
}

} // namespace

// An empty needle gives no hits. The runs are kept until matching ends, because paragraphs refer
// to runs by index.
std::vector<TKwRFindHit> FindTextInPage(const TPageInfo& Page, const QString& Text,
                                        TKwRFindOptions Options) {
    std::vector<TKwRFindHit> hits;
    if (Text.isEmpty())
        return hits;
    const std::vector<TextRun> runs = runsOf(Page);
    for (const Paragraph& p : paragraphsOf(runs))
        addMatches(p, runs, Text, Options, Page.PageIndex, Page.BarIndex, &hits);
    return hits;
}

// Rebuilds a page's text as rows joined by newlines. A line joins the current row, after a tab,
// when its top lies within half the row's first-line height (at least one unit) of that line's
// top. Lines keep the order linesOf sorted them in. Unlike search, it ignores clipping and does
// not join wrapped lines. Example: cells at tops 100 and 104 with height 20 share a row (4 <= 10),
// and one at top 130 starts the next row.
QString PageText(const TPageInfo& Page) {
    const std::vector<TextRun> runs = runsOf(Page);
    QStringList rows;
    double rowTop = 0, rowHeight = 0;
    QString row;
    bool any = false;
    for (const std::vector<int>& line : linesOf(runs)) {
        const TextRun& first = runs[std::size_t(line.front())];
        QString text;
        for (int r : line)
            text += runs[std::size_t(r)].text;
        // Texts side by side (the cells of a table row) share one line, a tab apart.
        if (any && std::abs(first.top - rowTop) <= std::max(1.0, rowHeight / 2)) {
            row += QLatin1Char('\t') + text;
            continue;
        }
        if (any)
            rows << row;
        row = text;
        rowTop = first.top;
        rowHeight = first.height;
        any = true;
    }
    if (any)
        rows << row;
    return rows.join(QLatin1Char('\n'));
}

// Searches each page of each bar, with pages in the outer loop, so hits come ordered by page, then
// by bar, then by paragraph and position.
std::vector<TKwRFindHit> FindTextInPages(const TKwPrintBaseComponent& Report, const QString& Text,
                                         TKwRFindOptions Options) {
    std::vector<TKwRFindHit> hits;
    const int pageCount = Report.GetPageCount();
    const int barCount = Report.GetBarCount();
    for (int page = 0; page < pageCount; ++page) {
        for (int bar = 0; bar < barCount; ++bar) {
            const TPageInfo* info = Report.FindPage(page, bar);
            // A bar shorter than the others has no page here (FindPage answers another).
            if (!info || info->PageIndex != page || info->BarIndex != bar)
                continue;
            std::vector<TKwRFindHit> found = FindTextInPage(*info, Text, Options);
            hits.insert(hits.end(), found.begin(), found.end());
        }
    }
    return hits;
}

// ---------------------------------------------------------------------------------------
// Rendering and the tile cache

QColor PreviewGridColor() {
    return QColor(206, 220, 238);
}

// Draws a line at every whole inch of the page. Page units are converted with
// Screen()->PixelsPerInch(), and sx/sy scale them to the drawn Size. Lines are snapped to pixel
// centres with a cosmetic pen and no antialiasing, so each one is a single sharp pixel. Example:
// at 96 dpi, a page 794 wide drawn 397 wide gets 8 lines, the first at 48.5.
void DrawPageGrid(QPainter& Painter, const TPageInfo& Page, QSizeF Size) {
    if (Page.PageWidth() <= 0 || Page.PageHeight() <= 0)
        return;
    const double sx = Size.width() / Page.PageWidth();
    const double sy = Size.height() / Page.PageHeight();
    const int inch = Screen()->PixelsPerInch();
    // save and restore give the caller back its pen and render hints.
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setPen(QPen(PreviewGridColor(), 0, Qt::SolidLine));
    for (int i = 1; i <= Page.PageWidth() / inch; ++i) {
        const double x = std::floor(i * inch * sx) + 0.5;
        Painter.drawLine(QPointF(x, 0), QPointF(x, Size.height()));
    }
    for (int i = 1; i <= Page.PageHeight() / inch; ++i) {
        const double y = std::floor(i * inch * sy) + 0.5;
        Painter.drawLine(QPointF(0, y), QPointF(Size.width(), y));
    }
    Painter.restore();
}

namespace {

// The picture to draw of a page: a page whose picture cannot be read back from the page
// store's temporary file is drawn blank (drawing runs inside paint events, where an error
// cannot go on), and the reason is logged.
std::shared_ptr<TMetafile> pictureToDraw(const TPageInfo& Page) {
    try {
        return Page.Metafile();
    } catch (const Exception& e) {
        qWarning("KwReport: page %d, bar %d cannot be drawn: %s", Page.PageIndex + 1,
                 Page.BarIndex + 1, qUtf8Printable(e.Message()));
        // An empty picture makes the callers draw white paper only.
        return std::make_shared<TMetafile>();
    }
}

} // namespace

// Renders the part Source of the page, drawn at DeviceSize, into an image the size of Source. The
// painter is shifted by Source's top-left, so the whole page plays at full DeviceSize and only the
// part falling into the image shows. An empty Source still gives a 1x1 white image. Example: with
// DeviceSize 1000x1400 and Source (256,512,256,256), page pixels 256..511 across are drawn.
QImage RenderPagePart(const TPageInfo& Page, QSize DeviceSize, const QRect& Source, bool Grid) {
    QImage image(Source.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-Source.topLeft());
    // The grid lies on the paper, under everything printed on it.
    if (Grid)
        DrawPageGrid(painter, Page, QSizeF(DeviceSize));
    const std::shared_ptr<TMetafile> picture = pictureToDraw(Page);
    if (picture->Empty())
        return image;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    EmfPlayer::Play(picture->Data(), &painter,
                    QRectF(0, 0, DeviceSize.width(), DeviceSize.height()));
    return image;
}

// One cache for the process, created on first use. All callers share its tiles and its budget.
TKwRTileCache& TKwRTileCache::Instance() {
    static TKwRTileCache cache;
    return cache;
}

// Stores the budget and evicts from the back of the list, where the least recently used tiles are,
// until the bytes fit. This can evict even the tile Tile has just added; Tile still returns that
// tile. A budget of zero empties the cache.
void TKwRTileCache::SetBudget(std::size_t Bytes) {
    m_budget = Bytes;
    while (m_bytes > m_budget && !m_tiles.empty()) {
        m_bytes -= std::size_t(m_tiles.back().image.sizeInBytes());
        m_tiles.pop_back();
    }
}

// The byte count is reset along with the list, and the budget stays as it was.
void TKwRTileCache::Clear() {
    m_tiles.clear();
    m_bytes = 0;
}

// Returns the tile at (Column, Row), TileSize pixels square, of the page drawn at DeviceSize. It
// comes from the cache when present; otherwise it is rendered and put at the front. Lookup is
// linear, and a hit moves the entry to the front, so the list stays in order of recent use for
// SetBudget. Pages are told apart by the address of their picture bytes together with the size,
// tile position and grid flag.
QImage TKwRTileCache::Tile(const TPageInfo& Page, QSize DeviceSize, int Column, int Row,
                           bool Grid) {
    const std::shared_ptr<TMetafile> picture = pictureToDraw(Page);
    const QByteArray& data = picture->Data();
    const Key key{data.constData(), DeviceSize, Column, Row, Grid};
    for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
        if (it->key == key && it->picture.constData() == data.constData()) {
            m_tiles.splice(m_tiles.begin(), m_tiles, it);
            return m_tiles.front().image;
        }
    }
    // The tile square is cut to the device rectangle, so tiles in the last column or row are
    // narrower or shorter.
    const QRect source = QRect(Column * TileSize, Row * TileSize, TileSize, TileSize) &
                         QRect(QPoint(0, 0), DeviceSize);
    QImage image = RenderPagePart(Page, DeviceSize, source, Grid);
    // The entry holds the picture's bytes, so no other picture can take their address
    // while the tile is cached.
    m_tiles.push_front(Entry{key, data, image});
    m_bytes += std::size_t(image.sizeInBytes());
    SetBudget(m_budget);
    return image;
}

// ---------------------------------------------------------------------------------------
// Drawing a page

namespace {

// Draws one page at the size of Target (in widget pixels): the page in tiles at the
// screen's own resolution, so that text and lines stay sharp at every zoom and only the
// tiles in view are rendered; then its frame, margins and the hits of the search.
void paintPage(QPainter& painter, const TKwRPreview& preview, const TPageInfo& page,
               const QRect& target, const QRect& dirty, double ratio) {
    // device is the page's size in device pixels. Example: a 400x566 target at ratio 1.5 gives
    // 600x849.
    const QSize device(int(std::lround(target.width() * ratio)),
                       int(std::lround(target.height() * ratio)));
    // local is the dirty part of this page in target coordinates. When the dirty area misses the
    // page, there is nothing to draw.
    const QRect local = dirty.translated(-target.topLeft()) & QRect(QPoint(0, 0), target.size());
    if (local.isEmpty())
        return;
    // wanted covers the device pixels of that part, rounded outwards so that partly covered pixels
    // are included, and cut to the device. Example: local x 10..19 at ratio 1.5 gives device x
    // 15..29.
    const QRect wanted =
        QRect(QPoint(int(std::floor(local.left() * ratio)), int(std::floor(local.top() * ratio))),
              QPoint(int(std::ceil((local.right() + 1) * ratio)) - 1,
                     int(std::ceil((local.bottom() + 1) * ratio)) - 1)) &
        QRect(QPoint(0, 0), device);
    painter.save();
    painter.translate(target.topLeft());
    // The clip keeps tiles whose device size rounds past the target, and the widened hit boxes,
    // off neighbouring pages and shadows.
    painter.setClipRect(QRect(QPoint(0, 0), target.size()));
    const int tile = TKwRTileCache::TileSize;
    // Zero-sized pages are filled white before anything divides by their size.
    if (page.PageWidth() <= 0 || page.PageHeight() <= 0) {
        painter.fillRect(QRect(QPoint(0, 0), target.size()), Qt::white);
        painter.restore();
        return;
    }
    // Every tile overlapping wanted is drawn. With the image's device pixel ratio set, a tile in
    // column c lands at c*tile/ratio widget pixels, so each device pixel maps one to one onto the
    // screen.
    for (int row = wanted.top() / tile; row <= wanted.bottom() / tile; ++row) {
        for (int column = wanted.left() / tile; column <= wanted.right() / tile; ++column) {
            QImage image =
                TKwRTileCache::Instance().Tile(page, device, column, row, preview.ShowGrid());
            image.setDevicePixelRatio(ratio);
            painter.drawImage(QPointF(column * tile / ratio, row * tile / ratio), image);
        }
    }

    // Margins and hits are in page units, and sx/sy scale them to target pixels.
    const double sx = double(target.width()) / page.PageWidth();
    const double sy = double(target.height()) / page.PageHeight();
    auto vertical = [&](double x) {
        const double px = std::floor(x * sx) + 0.5;
        painter.drawLine(QPointF(px, 0), QPointF(px, target.height()));
    };
    auto horizontal = [&](double y) {
        const double py = std::floor(y * sy) + 0.5;
        painter.drawLine(QPointF(0, py), QPointF(target.width(), py));
    };
    painter.setPen(QPen(Qt::black, 0));
    // The frame is inset by half a pixel, so the cosmetic pen lies on the page's outermost pixels.
    painter.drawRect(QRectF(0.5, 0.5, target.width() - 1, target.height() - 1));

    if (preview.ShowMargins()) {
        painter.setPen(QPen(toQColor(clGreen), 0, Qt::DotLine));
        // Each margin is drawn at its distance from its own edge of the page.
        vertical(page.LeftMargin);
        vertical(page.PageWidth() - page.RightMargin);
        horizontal(page.TopMargin);
        horizontal(page.PageHeight() - page.BottomMargin);
    }

    // Hits of the search on this page: all of them lightly, the current one strongly.
    const auto& hits = preview.FindHits();
    if (!hits.empty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < int(hits.size()); ++i) {
            const TKwRFindHit& hit = hits[std::size_t(i)];
            if (hit.PageIndex != page.PageIndex || hit.BarIndex != page.BarIndex)
                continue;
            // CurrentFindHit is an index into the same FindHits list as i.
            if (i == preview.CurrentFindHit()) {
                painter.setPen(QPen(QColor(214, 105, 0), 1.5));
                painter.setBrush(QColor(255, 150, 30, 110));
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 225, 0, 100));
            }
            // A hit without per-line rectangles falls back to its single Rect. Each box is widened
            // by one pixel on either side.
            const std::vector<QRectF> parts =
                hit.Rects.empty() ? std::vector<QRectF>{hit.Rect} : hit.Rects;
            for (const QRectF& part : parts)
                painter.drawRoundedRect(QRectF(part.left() * sx - 1, part.top() * sy,
                                               part.width() * sx + 2, part.height() * sy),
                                        2, 2);
        }
    }
    painter.restore();
}

} // namespace

// ---------------------------------------------------------------------------------------
// The page surface: the page on display, or in the many-pages view the sheet of pages

class TKwRPageSurface : public QWidget {
public:
    // One widget class serves both views. The single-page surface fills all of itself, so it is
    // marked opaque and Qt skips erasing its background; the sheet leaves its gaps to the area's
    // background. Mouse tracking lets moves without a button reach pageMouseMove. All input goes
    // to the preview, which tells the two surfaces apart by the source widget.
    explicit TKwRPageSurface(TKwRPreview* preview, QWidget* parent, bool sheet)
        : QWidget(parent), m_preview(preview), m_sheet(sheet) {
        setAttribute(Qt::WA_OpaquePaintEvent, !sheet);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override { m_preview->pageMouseDown(this, event); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_preview->pageMouseUp(this, event); }
    void mouseMoveEvent(QMouseEvent* event) override { m_preview->pageMouseMove(this, event); }
    // On the sheet, a left double click opens that page. Any other double click counts as one more
    // press, so zoom by click reacts to quick repeated clicks.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (m_sheet && event->button() == Qt::LeftButton)
            m_preview->sheetDoubleClick(event->position().toPoint());
        else
            mousePressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        m_preview->pageContextMenu(this, event);
    }

private:
    TKwRPreview* m_preview;
    bool m_sheet;
};

// The single view draws the current page over the whole widget. The sheet draws each page of the
// current bar whose slot, shadow included, meets the dirty area: first the shadow, offset by 3,
// then the page over it, and a highlight frame around the current page. Every slot has the current
// page's zoomed size.
void TKwRPageSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    if (!m_sheet) {
        const TPageInfo* page = m_preview->currentPage();
        if (!page || page->PageWidth() <= 0 || page->PageHeight() <= 0) {
            painter.fillRect(event->rect(), Qt::white);
            return;
        }
        paintPage(painter, *m_preview, *page, rect(), event->rect(), ratio);
        return;
    }
    // The sheet: every page of the bar on display in rows, with its shadow; the page on
    // display is outlined.
    const int count = m_preview->m_report ? m_preview->m_report->GetPageCount() : 0;
    for (int index = 0; index < count; ++index) {
        const QRect target = m_preview->sheetPageRect(index);
        if (!target.adjusted(0, 0, 4, 4).intersects(event->rect()))
            continue;
        const TPageInfo* page = m_preview->m_report->FindPage(index, m_preview->m_barIndex);
        painter.fillRect(target.translated(3, 3), QColor(0, 0, 0, 90));
        if (page)
            paintPage(painter, *m_preview, *page, target, event->rect(), ratio);
        else
            painter.fillRect(target, Qt::white);
        if (index == m_preview->m_pageIndex) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(target.adjusted(-3, -3, 2, 2));
        }
    }
}

// ---------------------------------------------------------------------------------------
// The preview control

namespace {
constexpr int ShadowSize = 3;
constexpr int SheetGap = 16; // between the pages of the many-pages view
} // namespace

// Builds the widget tree. The scrolled area m_area holds the panel (the page surface plus two
// shadow labels) for the single view and the sheet for the many-pages view, and only one of the
// two is visible. The area and the viewport both get the work-space colour. SetZoomByClick needs
// both surfaces to exist, because it sets their cursors.
TKwRPreview::TKwRPreview(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The area's size comes from layoutPage, not from the scroll area.
    setWidgetResizable(false);
    // A steady client width keeps the fit-to-width zoom steady: the vertical scroll bar
    // does not come and go with the zoom.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    setFocusPolicy(Qt::StrongFocus);

    m_area = new QWidget;
    QPalette areaPalette = m_area->palette();
    areaPalette.setColor(QPalette::Window, toQColor(clAppWorkSpace));
    m_area->setPalette(areaPalette);
    m_area->setAutoFillBackground(true);
    setWidget(m_area);
    QPalette viewportPalette = viewport()->palette();
    viewportPalette.setColor(QPalette::Window, toQColor(clAppWorkSpace));
    viewport()->setPalette(viewportPalette);
    viewport()->setAutoFillBackground(true);

    m_panel = new QWidget(m_area);
    m_panel->setGeometry(30, 5, 50, 100);
    m_shadowRight = new QLabel(m_panel);
    m_shadowBottom = new QLabel(m_panel);
    for (QLabel* shadow : {m_shadowRight, m_shadowBottom}) {
        QPalette p = shadow->palette();
        // The shadows are semi-transparent black strips along the page's right and bottom edges.
        p.setColor(QPalette::Window, QColor(0, 0, 0, 150));
        shadow->setPalette(p);
        shadow->setAutoFillBackground(true);
    }
    m_surface = new TKwRPageSurface(this, m_panel, false);
    m_sheet = new TKwRPageSurface(this, m_area, true);
    m_sheet->hide();
    SetZoomByClick(zcNone);
    resize(250, 250);
    layoutPage();
}

TKwRPreview::~TKwRPreview() = default;

QCursor TKwRPreview::ZoomInCursor() {
    return PreviewCursor(QStringLiteral("zoom-in-cursor"));
}

QCursor TKwRPreview::ZoomOutCursor() {
    return PreviewCursor(QStringLiteral("zoom-out-cursor"));
}

const TPageInfo* TKwRPreview::currentPage() const {
    if (!m_report)
        return nullptr;
    return m_report->FindPage(m_pageIndex, m_barIndex);
}

QWidget* TKwRPreview::GetCanvas() const {
    return m_surface;
}

QWidget* TKwRPreview::Sheet() const {
    return m_sheet;
}

// The event handler runs before any slot connected to the signal.
void TKwRPreview::fire(const TNotifyEvent& event, void (TKwRPreview::*signal)()) {
    event.Invoke(this); // without a handler the signal alone tells
    Q_EMIT(this->*signal)();
}

// Starts over at the first page of the first bar and drops the hits, which index into the old
// report. The report is told its current page and bar too. No change event is fired.
void TKwRPreview::SetReport(TKwPrintBaseComponent* Value) {
    m_report = Value;
    m_pageIndex = 0;
    m_barIndex = 0;
    m_hits.clear();
    m_currentHit = -1;
    if (m_report) {
        m_report->SetCurPage(0);
        m_report->SetCurBar(0);
    }
    layoutPage();
    resetScroll();
    repaintPages();
}

// Page numbers are 1-based. An unchanged number, a number out of range or a missing report is
// ignored without an event. Example: with 5 pages, 6 is ignored and 3 sets m_pageIndex to 2.
void TKwRPreview::SetPageNumber(int Value) {
    if (Value == PageNumber() || Value <= 0 || !m_report || Value > m_report->GetPageCount())
        return;
    m_pageIndex = Value - 1;
    m_report->SetCurPage(m_pageIndex);
    if (m_manyPages) {
        // The sheet stays where it is; the page comes into view.
        const QRect page = sheetPageRect(m_pageIndex);
        ensureVisible(page.center().x(), page.center().y(), page.width() / 2 + SheetGap,
                      page.height() / 2 + SheetGap);
    } else {
        // The new page shows from its top-left corner and is laid out at its own size.
        resetScroll();
        layoutPage(); // pages of one document may differ in size
    }
    repaintPages();
    fire(PageNumberChangeEvent, &TKwRPreview::PageNumberChanged);
}

// Same rules as SetPageNumber, for bars. The page index is kept, and the scroll goes back to the
// top in either view.
void TKwRPreview::SetBarNumber(int Value) {
    if (Value == BarNumber() || Value <= 0 || !m_report || Value > m_report->GetBarCount())
        return;
    m_barIndex = Value - 1;
    resetScroll();
    m_report->SetCurBar(m_barIndex);
    layoutPage();
    repaintPages();
    fire(BarNumberChangeEvent, &TKwRPreview::BarNumberChanged);
}

// A zoom of zero or less means 100%. Layout changes the sizes but not the scroll position;
// ZoomAbout and zoomByClick set the scroll afterwards.
void TKwRPreview::SetZoom(int Value) {
    if (Value <= 0)
        Value = 100;
    if (Value == m_zoom)
        return;
    m_zoom = Value;
    layoutPage();
    fire(ZoomChangeEvent, &TKwRPreview::ZoomChanged);
}

// Keeps the point under the pointer in place. Before zooming, it records where ViewportPoint lies
// as a fraction of the page surface (single view) or of the whole scrolled area (sheet). After
// SetZoom it scrolls so the same fraction lies under ViewportPoint again. Example: at surface x
// 250 of 500 (0.5), doubling the zoom puts that point at surface x 500, and the scroll becomes its
// area x minus the pointer's viewport x.
void TKwRPreview::ZoomAbout(int Value, QPoint ViewportPoint) {
    if (Value <= 0)
        Value = 100;
    // The place of the page under the point, as fractions of the scrolled area.
    const QSize before = m_area->size();
    const double fx =
        double(horizontalScrollBar()->value() + ViewportPoint.x()) / std::max(1, before.width());
    const double fy =
        double(verticalScrollBar()->value() + ViewportPoint.y()) / std::max(1, before.height());
    const QPoint onSurface = m_surface->mapFrom(viewport(), ViewportPoint);
    const double px = double(onSurface.x()) / std::max(1, m_surface->width());
    const double py = double(onSurface.y()) / std::max(1, m_surface->height());
    SetZoom(Value);
    if (!m_manyPages) {
        // The same point of the page comes back under the pointer.
        const QPoint at =
            m_surface->mapTo(m_area, QPoint(int(std::lround(px * m_surface->width())),
                                            int(std::lround(py * m_surface->height()))));
        horizontalScrollBar()->setValue(at.x() - ViewportPoint.x());
        verticalScrollBar()->setValue(at.y() - ViewportPoint.y());
    } else {
        // On the sheet the fractions are approximate, because the pages reflow into a different
        // number of columns.
        horizontalScrollBar()->setValue(int(fx * m_area->width()) - ViewportPoint.x());
        verticalScrollBar()->setValue(int(fy * m_area->height()) - ViewportPoint.y());
    }
}

void TKwRPreview::SetShowMargins(bool Value) {
    if (Value == m_showMargins)
        return;
    m_showMargins = Value;
    repaintPages();
}

void TKwRPreview::SetShowGrid(bool Value) {
    if (Value == m_showGrid)
        return;
    m_showGrid = Value;
    repaintPages();
}

void TKwRPreview::SetZoomByClick(TZoomByClick Value) {
    m_zoomByClick = Value;
    // On the sheet without zoom by click, a pointing hand shows that a click picks a page.
    QCursor cursor(Qt::OpenHandCursor); // without zoom by click, a drag moves the page
    if (Value == zcInc)
        cursor = ZoomInCursor();
    else if (Value == zcDec)
        cursor = ZoomOutCursor();
    m_surface->setCursor(cursor);
    m_sheet->setCursor(Value == zcNone ? QCursor(Qt::PointingHandCursor) : cursor);
}

void TKwRPreview::SetManyPages(bool Value) {
    if (Value == m_manyPages)
        return;
    // The two views swap visibility. Layout runs before ensureVisible, so the sheet slots and the
    // area size are current.
    m_manyPages = Value;
    m_panel->setVisible(!Value);
    m_sheet->setVisible(Value);
    layoutPage();
    if (Value) {
        const QRect page = sheetPageRect(m_pageIndex);
        ensureVisible(page.center().x(), page.center().y(), page.width() / 2 + SheetGap,
                      page.height() / 2 + SheetGap);
    } else {
        resetScroll();
    }
    repaintPages();
    // Unlike the other setters, this emits its signal without a TNotifyEvent.
    Q_EMIT ManyPagesChanged();
}

// The zoom at which the current page's width fits the viewport with 20 pixels to spare, rounded
// down. Example: viewport 820 and page width 800 give 100. Without a page the current zoom is
// returned.
int TKwRPreview::GetWidthZoom() const {
    const TPageInfo* page = currentPage();
    if (!page || page->PageWidth() <= 0)
        return m_zoom;
    return (viewport()->width() - 20) * 100 / page->PageWidth();
}

// The same for the page height against the viewport height.
int TKwRPreview::GetPageZoom() const {
    const TPageInfo* page = currentPage();
    if (!page || page->PageHeight() <= 0)
        return m_zoom;
    return (viewport()->height() - 20) * 100 / page->PageHeight();
}

QSize TKwRPreview::zoomedSize(const TPageInfo& page) const {
    // The zoom has no upper limit, a widget has: the page is at most as large as one.
    auto zoomed = [this](int size) {
        // The 64-bit product cannot overflow before the cap, and each side is at least one pixel.
        // Example: zoom 150 and width 794 give 1191.
        return int(std::min<qint64>(qint64(m_zoom) * size / 100, QWIDGETSIZE_MAX / 2));
    };
    return QSize(std::max(1, zoomed(page.PageWidth())), std::max(1, zoomed(page.PageHeight())));
}

// As many cells (page width plus gap) as fit in the viewport less one leading gap, but at least
// one. Example: viewport 1000 and page width 300 give cells of 316 and (1000-16)/316 = 3 columns.
int TKwRPreview::sheetColumns() const {
    const TPageInfo* page = currentPage();
    if (!page)
        return 1;
    const int cell = zoomedSize(*page).width() + SheetGap;
    return std::max(1, (viewport()->width() - SheetGap) / std::max(1, cell));
}

// Slot of a page on the sheet, in area coordinates. The grid is centred: used is the width of all
// columns with a gap at both ends, and left is half the spare room plus the leading gap. Example:
// continuing the one above, used is 964 and left is 34, so index 4 sits in column 1 at x 350, row
// 1 at y 16 + height + 16.
QRect TKwRPreview::sheetPageRect(int PageIndex) const {
    const TPageInfo* first = currentPage();
    if (!first)
        return QRect();
    const QSize size = zoomedSize(*first);
    const int columns = sheetColumns();
    const int used = columns * (size.width() + SheetGap) + SheetGap;
    const int left = std::max(0, (viewport()->width() - used) / 2) + SheetGap;
    return QRect(left + (PageIndex % columns) * (size.width() + SheetGap),
                 SheetGap + (PageIndex / columns) * (size.height() + SheetGap), size.width(),
                 size.height());
}

// Each slot is grown by half a gap on every side, so a click in a gap picks the nearest page. The
// first match wins, and -1 means outside all slots.
int TKwRPreview::sheetPageAt(QPoint Position) const {
    const int count = m_report ? m_report->GetPageCount() : 0;
    for (int index = 0; index < count; ++index)
        if (sheetPageRect(index)
                .adjusted(-SheetGap / 2, -SheetGap / 2, SheetGap / 2, SheetGap / 2)
                .contains(Position))
            return index;
    return -1;
}

void TKwRPreview::layoutPage() {
    const QSize client = viewport()->size();
    const TPageInfo* page = currentPage();
    // The sheet is large enough for the last page plus a gap, and at least the viewport. With no
    // pages, slot 0 sizes it as if there were one.
    if (m_manyPages) {
        const int count = m_report ? m_report->GetPageCount() : 0;
        const QRect last = sheetPageRect(std::max(0, count - 1));
        const QSize sheet(std::max(client.width(), last.right() + 1 + SheetGap),
                          std::max(client.height(), last.bottom() + 1 + SheetGap));
        m_area->resize(sheet);
        m_sheet->setGeometry(QRect(QPoint(0, 0), sheet));
        return;
    }
    // Example: client 800x600 and page 500x700. The width fits (520 <= 800), so left = (800-497)/2
    // = 151. The height does not (720 > 600), so top = 10, and below the area becomes 800 wide and
    // 720 high. Without a page the panel keeps its previous geometry.
    if (page) {
        // The panel is the page at the zoom, its shadow included; the page itself (the
        // panel less the shadow) is centred with equal margins when the panel fits with 10
        // pixels to spare on either side, else it starts 10 pixels from the corner.
        const QSize size = zoomedSize(*page);
        const int top = size.height() + 20 <= client.height()
                            ? (client.height() - (size.height() - ShadowSize)) / 2
                            : 10;
        const int left = size.width() + 20 <= client.width()
                             ? (client.width() - (size.width() - ShadowSize)) / 2
                             : 10;
        m_panel->setGeometry(left, top, size.width(), size.height());
    }
    const QRect panel = m_panel->geometry();
    // Each shadow strip starts ShadowSize in from the page corner, so together they read as a drop
    // shadow.
    m_shadowRight->setGeometry(panel.width() - ShadowSize, ShadowSize, ShadowSize,
                               panel.height() - ShadowSize);
    m_shadowBottom->setGeometry(ShadowSize, panel.height() - ShadowSize, panel.width() - ShadowSize,
                                ShadowSize);
    m_surface->setGeometry(0, 0, std::max(1, panel.width() - ShadowSize),
                           std::max(1, panel.height() - ShadowSize));
    // The area grows past the viewport only in a direction where the panel does not fit, leaving
    // 10 pixels beyond the panel.
    const bool wide = panel.width() + 20 > client.width();
    const bool high = panel.height() + 20 > client.height();
    m_area->resize(wide ? panel.right() + 1 + 10 : client.width(),
                   high ? panel.bottom() + 1 + 10 : client.height());
}

// Both surfaces are updated, since either may be on view.
void TKwRPreview::repaintPages() {
    m_surface->update();
    m_sheet->update();
}

void TKwRPreview::resetScroll() {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void TKwRPreview::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Centring, fit and the number of sheet columns follow the new viewport size.
    layoutPage();
}

// Returns whether anything moved. It moves a screenful within the page first, then to the next or
// previous page in the single view. It returns false at the ends, in the sheet and without a
// report.
bool TKwRPreview::ScrollPage(bool Forward) {
    QScrollBar* bar = verticalScrollBar();
    // Within a page larger than the view the keys move by a screen first.
    if (Forward && bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        return true;
    }
    if (!Forward && bar->value() > bar->minimum()) {
        bar->setValue(bar->value() - bar->pageStep());
        return true;
    }
    if (m_manyPages || !m_report)
        return false;
    const int before = PageNumber();
    SetPageNumber(before + (Forward ? 1 : -1));
    if (PageNumber() == before)
        return false;
    if (!Forward)
        bar->setValue(bar->maximum()); // the previous page from its end
    return true;
}

void TKwRPreview::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl and the wheel zoom about the pointer, a tenth per notch.
        m_wheelZoom += delta;
        const int notches = m_wheelZoom / 120;
        m_wheelZoom -= notches * 120;
        if (notches != 0) {
            const double factor = std::pow(1.1, notches);
            int zoom = int(std::lround(m_zoom * factor));
            // When rounding leaves the zoom unchanged, it moves by one, so every notch changes the
            // zoom before clamping to 5..2000.
            if (zoom == m_zoom)
                zoom += notches > 0 ? 1 : -1;
            // The wheel reaches the control through its view: the position is the view's.
            ZoomAbout(std::clamp(zoom, 5, 2000), event->position().toPoint());
        }
        event->accept();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // Page turning by wheel works only without modifiers and in the single view.
    if (!m_manyPages && m_report && delta != 0 && event->modifiers() == Qt::NoModifier) {
        // At the end of a page the wheel goes on into the next one, at its start back into
        // the previous one.
        if (delta < 0 && bar->value() >= bar->maximum() &&
            PageNumber() < m_report->GetPageCount()) {
            SetPageNumber(PageNumber() + 1);
            event->accept();
            return;
        }
        if (delta > 0 && bar->value() <= bar->minimum() && PageNumber() > 1) {
            // The previous page is shown from its end, after SetPageNumber has reset the scroll.
            SetPageNumber(PageNumber() - 1);
            bar->setValue(bar->maximum());
            event->accept();
            return;
        }
    }
    QScrollArea::wheelEvent(event);
}

void TKwRPreview::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard: the menu of the page on display, at the middle of the view.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        Q_EMIT PageContextMenu(viewport()->mapToGlobal(viewport()->rect().center()));
        event->accept();
        return;
    }
    QScrollArea::contextMenuEvent(event);
}

// Right clicks zoom while zoom by click is on, so they get no menu, but keyboard menus still do.
// On the sheet, the page under the pointer first becomes current, so the menu acts on it.
void TKwRPreview::pageContextMenu(QWidget* source, QContextMenuEvent* event) {
    // A right click zooms when zoom by click is on; the menu is for the plain pointer.
    if (m_zoomByClick != zcNone && event->reason() == QContextMenuEvent::Mouse)
        return;
    if (source == m_sheet) {
        const int index = sheetPageAt(event->pos());
        if (index >= 0)
            SetPageNumber(index + 1);
    }
    Q_EMIT PageContextMenu(event->globalPos());
    event->accept();
}

// A left click on the sheet makes the page under it current, and the single page reports presses
// in surface coordinates. A drag starts only without zoom by click and with a report. It uses
// global positions, because the surface moves with the scroll.
void TKwRPreview::pageMouseDown(QWidget* source, QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    const QPoint position = event->position().toPoint();
    if (source == m_sheet) {
        const int index = sheetPageAt(position);
        if (index >= 0 && button == Qt::LeftButton)
            SetPageNumber(index + 1);
    } else {
        Q_EMIT PageMouseDown(button, position);
    }
    if (m_report && m_zoomByClick == zcNone && button == Qt::LeftButton) {
        // A drag moves the page under the pointer.
        m_dragFrom = event->globalPosition().toPoint();
        m_dragScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        m_dragging = true;
        source->setCursor(Qt::ClosedHandCursor);
        return;
    }
    // Zoom by click applies to the single page only.
    if (source == m_surface)
        zoomByClick(button, position);
}

void TKwRPreview::pageMouseMove(QWidget* source, QMouseEvent* event) {
    if (m_dragging && !(event->buttons() & Qt::LeftButton)) {
        // The button was let go where the page did not see it.
        m_dragging = false;
        SetZoomByClick(m_zoomByClick);
    }
    if (m_dragging) {
        // The page follows the pointer: moving right lowers the horizontal scroll value.
        const QPoint moved = event->globalPosition().toPoint() - m_dragFrom;
        horizontalScrollBar()->setValue(m_dragScroll.x() - moved.x());
        verticalScrollBar()->setValue(m_dragScroll.y() - moved.y());
    }
    if (source == m_surface)
        Q_EMIT PageMouseMove(event->position().toPoint());
}

// Ends a drag and restores the open-hand cursor. Releases on the single page are reported in
// surface coordinates.
void TKwRPreview::pageMouseUp(QWidget* source, QMouseEvent* event) {
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        SetZoomByClick(m_zoomByClick); // the open hand again
    }
    if (source == m_surface)
        Q_EMIT PageMouseUp(event->button(), event->position().toPoint());
}

// Opens the double-clicked page in the single view. The page is set first, so SetManyPages(false)
// resets the scroll for it.
void TKwRPreview::sheetDoubleClick(QPoint Position) {
    const int index = sheetPageAt(Position);
    if (index < 0)
        return;
    SetPageNumber(index + 1);
    SetManyPages(false);
}

void TKwRPreview::zoomByClick(Qt::MouseButton button, QPoint position) {
    if (!m_report || m_zoomByClick == zcNone)
        return;
    const double fx = double(position.x()) / std::max(1, m_panel->width());
    const double fy = double(position.y()) / std::max(1, m_panel->height());
    const bool zoomIn = (button == Qt::LeftButton && m_zoomByClick == zcInc) ||
                        (button == Qt::RightButton && m_zoomByClick == zcDec);
    const bool zoomOut = (button == Qt::LeftButton && m_zoomByClick == zcDec) ||
                         (button == Qt::RightButton && m_zoomByClick == zcInc);
    if (zoomIn)
        SetZoom(int(std::min<qint64>(qint64(m_zoom) * 150 / 100, INT_MAX)));
    else if (zoomOut)
        SetZoom(int(qint64(m_zoom) * 100 / 150));
    horizontalScrollBar()->setValue(int(m_panel->width() * fx) - width() / 2);
    verticalScrollBar()->setValue(int(m_panel->height() * fy) - height() / 2);
}

// Renders Source, given in surface pixels, Factor times larger. The page is rendered at the
// surface size times Factor and the same part is cut out, so the result is sharp rather than
// scaled. Example: Source (10,20,50,40) at Factor 3 gives part (30,60,150,120). Without a page it
// returns a white image of the magnified size.
QImage TKwRPreview::RenderMagnified(const QRect& Source, int Factor) const {
    const TPageInfo* page = currentPage();
    Factor = std::max(1, Factor);
    if (!page) {
        QImage blank(Source.size().expandedTo(QSize(1, 1)) * Factor, QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }
    const QSize device = m_surface->size() * Factor;
    const QRect source(Source.topLeft() * Factor, Source.size() * Factor);
    return RenderPagePart(*page, device, source, m_showGrid);
}

// ---------------------------------------------------------------------------------------
// Find

int TKwRPreview::FindText(const QString& Text, TKwRFindOptions Options) {
    // Replaces all hits and clears the current hit. Without a report there are no hits. Returns
    // the number found.
    m_hits = m_report ? FindTextInPages(*m_report, Text, Options) : std::vector<TKwRFindHit>();
    m_currentHit = -1;
    repaintPages();
    return int(m_hits.size());
}

void TKwRPreview::ClearFindHits() {
    m_hits.clear();
    m_currentHit = -1;
    repaintPages();
}

// Ignores an index out of range. Otherwise it switches to the hit's bar and page, each a no-op
// when already there, and scrolls the centre of the hit's first rectangle into view with a third
// of the viewport around it.
void TKwRPreview::ShowFindHit(int Index) {
    if (Index < 0 || Index >= int(m_hits.size()))
        return;
    m_currentHit = Index;
    const TKwRFindHit& hit = m_hits[std::size_t(Index)];
    SetBarNumber(hit.BarIndex + 1);
    SetPageNumber(hit.PageIndex + 1);
    const TPageInfo* page = currentPage();
    if (page && page->PageWidth() > 0 && page->PageHeight() > 0) {
        // Sheet slots are already in area coordinates, while the single page surface is mapped
        // into them.
        const QRect target = m_manyPages
                                 ? sheetPageRect(m_pageIndex)
                                 : QRect(m_surface->mapTo(m_area, QPoint(0, 0)), m_surface->size());
        const double sx = double(target.width()) / page->PageWidth();
        const double sy = double(target.height()) / page->PageHeight();
        const QPoint centre = target.topLeft() + QPoint(int(hit.Rect.center().x() * sx),
                                                        int(hit.Rect.center().y() * sy));
        ensureVisible(centre.x(), centre.y(), viewport()->width() / 3, viewport()->height() / 3);
    }
    repaintPages();
}

} // namespace kw
