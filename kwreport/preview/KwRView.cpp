#include "preview/KwRView.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Screen.h"
#include "preview/PreviewIcons.h"
#include "print/PrintKw.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kw {

// ---------------------------------------------------------------------------------------
// Text search in the page pictures

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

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
    LogFont font = stockFont(DEFAULT_GUI_FONT);
    std::uint32_t align = 0;
};

void addMatches(const EmfText& text, const TextState& state, const QString& needle,
                TKwRFindOptions options, int pageIndex, int barIndex,
                std::vector<TKwRFindHit>* hits) {
    const QString& hay = text.Text;
    std::vector<std::int32_t> advances;
    bool measured = false;
    qsizetype from = 0;
    while (from <= hay.size() - needle.size()) {
        const qsizetype at = hay.indexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype end = at + needle.size();
        if (options.WholeWords &&
            ((at > 0 && isWordChar(hay[at - 1])) || (end < hay.size() && isWordChar(hay[end])))) {
            from = at + 1;
            continue;
        }
        const FontMetrics& metrics = FontMetrics::of(state.font);
        if (!measured) {
            // The recorded advances place the characters as they were laid out; without
            // them the record's font measures the text as the player draws it.
            if (text.Dx.size() == std::size_t(hay.size()))
                advances = text.Dx;
            else
                metrics.advances(hay, &advances);
            measured = true;
        }
        double width = 0, offset = 0, matchWidth = 0;
        for (qsizetype i = 0; i < qsizetype(advances.size()); ++i) {
            width += advances[std::size_t(i)];
            if (i < at)
                offset += advances[std::size_t(i)];
            else if (i < end)
                matchWidth += advances[std::size_t(i)];
        }
        const QPoint ref = text.Reference;
        double left = ref.x();
        if ((state.align & TA_CENTER) == TA_CENTER)
            left -= width / 2;
        else if (state.align & TA_RIGHT)
            left -= width;
        double top = ref.y();
        if ((state.align & TA_BASELINE) == TA_BASELINE)
            top -= metrics.ascent();
        else if (state.align & TA_BOTTOM)
            top -= metrics.height();
        TKwRFindHit hit;
        hit.PageIndex = pageIndex;
        hit.BarIndex = barIndex;
        hit.Text = hay;
        hit.Start = int(at);
        hit.Length = int(needle.size());
        hit.Rect = QRectF(left + offset, top, matchWidth, metrics.height());
        hits->push_back(hit);
        from = end;
    }
}

} // namespace

std::vector<TKwRFindHit> FindTextInPage(const TPageInfo& Page, const QString& Text,
                                        TKwRFindOptions Options) {
    std::vector<TKwRFindHit> hits;
    if (Text.isEmpty() || !Page.Metafile() || Page.Metafile()->Empty())
        return hits;
    TextState state;
    std::vector<TextState> saved;
    EnumEnhMetaFile(Page.Metafile()->Data(), [&](EmfHandleTable& table, const EmfRecord& r) {
        switch (r.Type) {
        case EMR_SELECTOBJECT: {
            const std::uint32_t index = r.u32(8);
            if (index & STOCK_OBJECT_FLAG) {
                const std::uint32_t stock = index & ~STOCK_OBJECT_FLAG;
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
            state.align = r.u32(8);
            break;
        case EMR_SAVEDC:
            saved.push_back(state);
            break;
        case EMR_RESTOREDC: {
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
            if (readText(r, &text))
                addMatches(text, state, Text, Options, Page.PageIndex, Page.BarIndex, &hits);
            break;
        }
        default:
            break;
        }
        return true;
    });
    return hits;
}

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

QImage RenderPagePart(const TPageInfo& Page, QSize DeviceSize, const QRect& Source) {
    QImage image(Source.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!Page.Metafile() || Page.Metafile()->Empty())
        return image;
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.translate(-Source.topLeft());
    EmfPlayer::Play(Page.Metafile()->Data(), &painter,
                    QRectF(0, 0, DeviceSize.width(), DeviceSize.height()));
    return image;
}

TKwRTileCache& TKwRTileCache::Instance() {
    static TKwRTileCache cache;
    return cache;
}

void TKwRTileCache::SetBudget(std::size_t Bytes) {
    m_budget = Bytes;
    while (m_bytes > m_budget && !m_tiles.empty()) {
        m_bytes -= std::size_t(m_tiles.back().image.sizeInBytes());
        m_tiles.pop_back();
    }
}

void TKwRTileCache::Clear() {
    m_tiles.clear();
    m_bytes = 0;
}

QImage TKwRTileCache::Tile(const TPageInfo& Page, QSize DeviceSize, int Column, int Row) {
    const QByteArray& data = Page.Metafile()->Data();
    const Key key{data.constData(), DeviceSize, Column, Row};
    for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
        if (it->key == key && it->picture.constData() == data.constData()) {
            m_tiles.splice(m_tiles.begin(), m_tiles, it);
            return m_tiles.front().image;
        }
    }
    const QRect source = QRect(Column * TileSize, Row * TileSize, TileSize, TileSize) &
                         QRect(QPoint(0, 0), DeviceSize);
    QImage image = RenderPagePart(Page, DeviceSize, source);
    // The entry holds the picture's bytes, so no other picture can take their address
    // while the tile is cached.
    m_tiles.push_front(Entry{key, data, image});
    m_bytes += std::size_t(image.sizeInBytes());
    SetBudget(m_budget);
    return image;
}

// ---------------------------------------------------------------------------------------
// The page surface

class TKwRPageSurface : public QWidget {
public:
    explicit TKwRPageSurface(TKwRPreview* preview, QWidget* parent)
        : QWidget(parent), m_preview(preview) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override {
        m_preview->pageMouseDown(event->button(), event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        Q_EMIT m_preview->PageMouseUp(event->button(), event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        Q_EMIT m_preview->PageMouseMove(event->position().toPoint());
    }

private:
    TKwRPreview* m_preview;
};

void TKwRPageSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const TPageInfo* page = m_preview->currentPage();
    if (!page || page->PageWidth() <= 0 || page->PageHeight() <= 0) {
        painter.fillRect(event->rect(), Qt::white);
        return;
    }
    // The page is drawn in tiles at the screen's own resolution, so text and lines stay
    // sharp at every zoom and only the tiles in view are ever rendered.
    const double ratio = devicePixelRatioF();
    const QSize device(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    const QRect dirty(QPoint(int(std::floor(event->rect().left() * ratio)),
                             int(std::floor(event->rect().top() * ratio))),
                      QPoint(int(std::ceil((event->rect().right() + 1) * ratio)) - 1,
                             int(std::ceil((event->rect().bottom() + 1) * ratio)) - 1));
    const QRect wanted = dirty & QRect(QPoint(0, 0), device);
    const int tile = TKwRTileCache::TileSize;
    for (int row = wanted.top() / tile; row <= wanted.bottom() / tile; ++row) {
        for (int column = wanted.left() / tile; column <= wanted.right() / tile; ++column) {
            QImage image = TKwRTileCache::Instance().Tile(*page, device, column, row);
            image.setDevicePixelRatio(ratio);
            painter.drawImage(QPointF(column * tile / ratio, row * tile / ratio), image);
        }
    }

    const double sx = double(width()) / page->PageWidth();
    const double sy = double(height()) / page->PageHeight();
    auto vertical = [&](double x) {
        const double px = std::floor(x * sx) + 0.5;
        painter.drawLine(QPointF(px, 0), QPointF(px, height()));
    };
    auto horizontal = [&](double y) {
        const double py = std::floor(y * sy) + 0.5;
        painter.drawLine(QPointF(0, py), QPointF(width(), py));
    };
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));

    if (m_preview->ShowMargins()) {
        painter.setPen(QPen(toQColor(clGreen), 0, Qt::DotLine));
        vertical(page->LeftMargin);
        vertical(page->PageWidth() - page->RightMargin);
        horizontal(page->TopMargin);
        horizontal(page->PageHeight() - page->BottomMargin);
    }
    if (m_preview->ShowGrid()) {
        painter.setPen(QPen(toQColor(clSilver), 0, Qt::SolidLine));
        const int inch = Screen()->PixelsPerInch();
        for (int i = 1; i <= page->PageWidth() / inch; ++i)
            vertical(i * inch);
        for (int i = 1; i <= page->PageHeight() / inch; ++i)
            horizontal(i * inch);
    }

    // Hits of the search on this page: all of them lightly, the current one strongly.
    const auto& hits = m_preview->FindHits();
    if (!hits.empty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < int(hits.size()); ++i) {
            const TKwRFindHit& hit = hits[std::size_t(i)];
            if (hit.PageIndex != page->PageIndex || hit.BarIndex != page->BarIndex)
                continue;
            const QRectF box(hit.Rect.left() * sx - 1, hit.Rect.top() * sy,
                             hit.Rect.width() * sx + 2, hit.Rect.height() * sy);
            if (i == m_preview->CurrentFindHit()) {
                painter.setPen(QPen(QColor(214, 105, 0), 1.5));
                painter.setBrush(QColor(255, 150, 30, 110));
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 225, 0, 100));
            }
            painter.drawRoundedRect(box, 2, 2);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

// ---------------------------------------------------------------------------------------
// The preview control

TKwRPreview::TKwRPreview(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    // A steady client width keeps the fit-to-width zoom steady: the vertical scroll bar
    // does not come and go with the zoom.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);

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
        p.setColor(QPalette::Window, QColor(0, 0, 0, 150));
        shadow->setPalette(p);
        shadow->setAutoFillBackground(true);
    }
    m_surface = new TKwRPageSurface(this, m_panel);
    m_surface->setCursor(Qt::ArrowCursor);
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

void TKwRPreview::fire(const TNotifyEvent& event, void (TKwRPreview::*signal)()) {
    if (event) {
        QObject* sender = this;
        event.Invoke(sender);
    }
    Q_EMIT(this->*signal)();
}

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
    m_surface->update();
}

void TKwRPreview::SetPageNumber(int Value) {
    if (Value == PageNumber() || Value <= 0 || !m_report || Value > m_report->GetPageCount())
        return;
    m_pageIndex = Value - 1;
    resetScroll();
    m_report->SetCurPage(m_pageIndex);
    layoutPage(); // pages of one document may differ in size
    m_surface->update();
    fire(PageNumberChangeEvent, &TKwRPreview::PageNumberChanged);
}

void TKwRPreview::SetBarNumber(int Value) {
    if (Value == BarNumber() || Value <= 0 || !m_report || Value > m_report->GetBarCount())
        return;
    m_barIndex = Value - 1;
    resetScroll();
    m_report->SetCurBar(m_barIndex);
    layoutPage();
    m_surface->update();
    fire(BarNumberChangeEvent, &TKwRPreview::BarNumberChanged);
}

void TKwRPreview::SetZoom(int Value) {
    if (Value <= 0)
        Value = 100;
    if (Value == m_zoom)
        return;
    m_zoom = Value;
    layoutPage();
    fire(ZoomChangeEvent, &TKwRPreview::ZoomChanged);
}

void TKwRPreview::SetShowMargins(bool Value) {
    if (Value == m_showMargins)
        return;
    m_showMargins = Value;
    m_surface->update();
}

void TKwRPreview::SetShowGrid(bool Value) {
    if (Value == m_showGrid)
        return;
    m_showGrid = Value;
    m_surface->update();
}

void TKwRPreview::SetZoomByClick(TZoomByClick Value) {
    m_zoomByClick = Value;
    switch (Value) {
    case zcInc:
        m_surface->setCursor(ZoomInCursor());
        break;
    case zcDec:
        m_surface->setCursor(ZoomOutCursor());
        break;
    default:
        m_surface->setCursor(Qt::ArrowCursor);
        break;
    }
}

int TKwRPreview::GetWidthZoom() const {
    const TPageInfo* page = currentPage();
    if (!page || page->PageWidth() <= 0)
        return m_zoom;
    return (viewport()->width() - 20) * 100 / page->PageWidth();
}

int TKwRPreview::GetPageZoom() const {
    const TPageInfo* page = currentPage();
    if (!page || page->PageHeight() <= 0)
        return m_zoom;
    return (viewport()->height() - 20) * 100 / page->PageHeight();
}

void TKwRPreview::layoutPage() {
    const QSize client = viewport()->size();
    const TPageInfo* page = currentPage();
    if (page) {
        // The zoom has no upper limit, a widget has: the page is at most as large as one.
        auto zoomed = [this](int size) {
            return int(std::min<qint64>(qint64(m_zoom) * size / 100, QWIDGETSIZE_MAX / 2));
        };
        const int height = zoomed(page->PageHeight());
        const int width = zoomed(page->PageWidth());
        const int top = height + 25 < client.height() ? (client.height() - (height + 25)) / 2 : 10;
        const int left = width + 25 < client.width() ? (client.width() - (width + 25)) / 2 : 10;
        m_panel->setGeometry(left, top, width, height);
    }
    const QRect panel = m_panel->geometry();
    const int shadow = 3;
    m_shadowRight->setGeometry(panel.width() - shadow, shadow, shadow, panel.height() - shadow);
    m_shadowBottom->setGeometry(shadow, panel.height() - shadow, panel.width() - shadow, shadow);
    m_surface->setGeometry(0, 0, std::max(1, panel.width() - shadow),
                           std::max(1, panel.height() - shadow));
    m_area->resize(std::max(client.width(), panel.right() + 1 + 10),
                   std::max(client.height(), panel.bottom() + 1 + 10));
}

void TKwRPreview::resetScroll() {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void TKwRPreview::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutPage();
}

void TKwRPreview::pageMouseDown(Qt::MouseButton button, QPoint position) {
    Q_EMIT PageMouseDown(button, position);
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
    return RenderPagePart(*page, device, source);
}

// ---------------------------------------------------------------------------------------
// Find

int TKwRPreview::FindText(const QString& Text, TKwRFindOptions Options) {
    m_hits = m_report ? FindTextInPages(*m_report, Text, Options) : std::vector<TKwRFindHit>();
    m_currentHit = -1;
    m_surface->update();
    return int(m_hits.size());
}

void TKwRPreview::ClearFindHits() {
    m_hits.clear();
    m_currentHit = -1;
    m_surface->update();
}

void TKwRPreview::ShowFindHit(int Index) {
    if (Index < 0 || Index >= int(m_hits.size()))
        return;
    m_currentHit = Index;
    const TKwRFindHit& hit = m_hits[std::size_t(Index)];
    SetBarNumber(hit.BarIndex + 1);
    SetPageNumber(hit.PageIndex + 1);
    const TPageInfo* page = currentPage();
    if (page && page->PageWidth() > 0 && page->PageHeight() > 0) {
        const double sx = double(m_surface->width()) / page->PageWidth();
        const double sy = double(m_surface->height()) / page->PageHeight();
        const QPoint centre = m_surface->mapTo(
            m_area, QPoint(int(hit.Rect.center().x() * sx), int(hit.Rect.center().y() * sy)));
        ensureVisible(centre.x(), centre.y(), viewport()->width() / 3, viewport()->height() / 3);
    }
    m_surface->update();
}

} // namespace kw
