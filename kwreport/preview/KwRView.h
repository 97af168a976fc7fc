#pragma once

#include "platform/classes/PropertyTable.h"
#include "print/PrintKw.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QString>

#include <cstdint>
#include <list>
#include <vector>

class QLabel;
class QCursor;
class QContextMenuEvent;
class QMouseEvent;
class QWheelEvent;
class QPainter;
class QColor;

namespace kw {

class TPageInfo;
class TKwRPageSurface;

// One place where a searched text occurs in the page pictures.
struct TKwRFindHit {
    int PageIndex = 0; // 0-based, within its bar
    int BarIndex = 0;  // 0-based
    QString Text;      // the whole text holding the match: its line or its paragraph
    int Start = 0;     // the match within Text
    int Length = 0;
    QRectF Rect;               // the match on the page, in page units (its first line)
    std::vector<QRectF> Rects; // every part of the match, one per line it spans

    friend bool operator==(const TKwRFindHit&, const TKwRFindHit&) = default;
};

struct TKwRFindOptions {
    bool WholeWords = false;
};

// Every occurrence of Text (without regard to case) in the texts of the component's page
// pictures: page by page, and for each page bar by bar (the order sheets are printed), and
// within a page from the top down, then from left to right. Text records on one baseline
// that touch read as one text, the lines of a wrapped paragraph read with a blank between
// them, and a match that the page's clipping hides is not counted.
std::vector<TKwRFindHit> FindTextInPages(const TKwPrintBaseComponent& Report, const QString& Text,
                                         TKwRFindOptions Options = {});

// The occurrences of Text in one page picture, in reading order.
std::vector<TKwRFindHit> FindTextInPage(const TPageInfo& Page, const QString& Text,
                                        TKwRFindOptions Options = {});

// Small cache of rendered page tiles, shared by the preview controls of the process. A
// tile is one square piece of a page at one zoom and device pixel ratio; the cache keeps
// the most recently drawn tiles up to a byte budget.
class TKwRTileCache {
public:
    static TKwRTileCache& Instance();

    static constexpr int TileSize = 1024; // device pixels
    std::size_t Budget() const { return m_budget; }
    void SetBudget(std::size_t Bytes);
    std::size_t Bytes() const { return m_bytes; }
    int Count() const { return int(m_tiles.size()); }
    void Clear();

    // The tile at (Column, Row) of a page drawn DeviceSize device pixels large, rendered on
    // a miss.
    QImage Tile(const TPageInfo& Page, QSize DeviceSize, int Column, int Row, bool Grid = false);

private:
    struct Key {
        const char* Picture; // the picture's bytes, kept alive by the entry
        QSize Device;        // the whole page in device pixels
        int Column, Row;
        bool Grid; // drawn with the one-inch grid under the page's contents
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Entry {
        Key key;
        QByteArray picture;
        QImage image;
    };
    std::list<Entry> m_tiles; // most recent first
    std::size_t m_budget = 64u * 1024u * 1024u;
    std::size_t m_bytes = 0;
};

// Renders the part Source of a page picture drawn DeviceSize pixels large onto a white
// image of Source's size; with Grid, the one-inch grid lies under the page's contents.
QImage RenderPagePart(const TPageInfo& Page, QSize DeviceSize, const QRect& Source,
                      bool Grid = false);

// The one-inch grid of a page drawn Size large, and its colour: light, so that it reads as
// ruled paper under the text rather than as strokes through it.
void DrawPageGrid(QPainter& Painter, const TPageInfo& Page, QSizeF Size);
QColor PreviewGridColor();

// The text of a page in reading order: one line of text per line of the page, the parts of
// a line that touch joined.
QString PageText(const TPageInfo& Page);

// The scrolling control that shows one prepared page of a print component at a zoom, with
// optional margins and a one-inch grid, and zooms by click.
class TKwRPreview : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(int PageNumber READ PageNumber WRITE SetPageNumber)
    Q_PROPERTY(int BarNumber READ BarNumber WRITE SetBarNumber)
    Q_PROPERTY(int Zoom READ Zoom WRITE SetZoom)
    Q_PROPERTY(bool ShowMargins READ ShowMargins WRITE SetShowMargins)
    Q_PROPERTY(bool ShowGrid READ ShowGrid WRITE SetShowGrid)
    Q_PROPERTY(TZoomByClick ZoomByClick READ ZoomByClick WRITE SetZoomByClick)
    Q_PROPERTY(kw::TMethod PageNumberChangeEvent MEMBER PageNumberChangeEvent)
    Q_PROPERTY(kw::TMethod BarNumberChangeEvent MEMBER BarNumberChangeEvent)
    Q_PROPERTY(kw::TMethod ZoomChangeEvent MEMBER ZoomChangeEvent)
    Q_CLASSINFO("default:PageNumber", "1")
    Q_CLASSINFO("default:BarNumber", "1")
    Q_CLASSINFO("default:Zoom", "100")
    Q_CLASSINFO("default:ShowMargins", "False")
    Q_CLASSINFO("default:ShowGrid", "False")
    Q_CLASSINFO("default:ZoomByClick", "zcNone")
public:
    // What a mouse click on the page does: nothing, zoom in with the left button (out with
    // the right one), or the reverse.
    enum TZoomByClick { zcNone, zcInc, zcDec };
    Q_ENUM(TZoomByClick)

    explicit TKwRPreview(QWidget* parent = nullptr);
    ~TKwRPreview() override;

    TKwPrintBaseComponent* Report() const { return m_report; }
    // Shows the component from page 1, bar 1.
    void SetReport(TKwPrintBaseComponent* Value);

    int PageNumber() const { return m_pageIndex + 1; }
    void SetPageNumber(int Value);
    int BarNumber() const { return m_barIndex + 1; }
    void SetBarNumber(int Value);
    int Zoom() const { return m_zoom; }
    void SetZoom(int Value);
    bool ShowMargins() const { return m_showMargins; }
    void SetShowMargins(bool Value);
    bool ShowGrid() const { return m_showGrid; }
    void SetShowGrid(bool Value);
    TZoomByClick ZoomByClick() const { return m_zoomByClick; }
    void SetZoomByClick(TZoomByClick Value);

    // Zoom so that the point of the page under ViewportPoint (in pixels of the view) stays
    // where it is.
    void ZoomAbout(int Value, QPoint ViewportPoint);

    // The many-pages view: every page of the bar on display side by side in rows, at the
    // zoom, scrolling on from one page to the next. A click on a page makes it the page on
    // display, a double click goes back to it alone.
    bool ManyPages() const { return m_manyPages; }
    void SetManyPages(bool Value);
    // The widget the many-pages view draws on, and where a page lies on it.
    QWidget* Sheet() const;
    QRect SheetPageRect(int PageIndex) const { return sheetPageRect(PageIndex); }

    // Page Down (Forward) or Page Up: a screen further within the page while the page goes
    // on beyond the view, else the next (previous) page. False when nothing moved.
    bool ScrollPage(bool Forward);

    // The zooms that fit the page's width or height into the client area less 20 pixels.
    int GetWidthZoom() const;
    int GetPageZoom() const;

    // The surface the page is painted on, for callers that draw over it or copy from it.
    QWidget* GetCanvas() const;
    // The page panel (the page with its shadow) in the scrolled area.
    QWidget* PagePanel() const { return m_panel; }
    // The part Source of the page surface (its pixels at the current zoom) drawn Factor
    // times larger, rendered from the page picture so that it stays sharp.
    QImage RenderMagnified(const QRect& Source, int Factor) const;

    // Searches the pages (see FindTextInPages) and remembers the hits; the hits of the page
    // on display are marked. Returns the number of hits.
    int FindText(const QString& Text, TKwRFindOptions Options = {});
    const std::vector<TKwRFindHit>& FindHits() const { return m_hits; }
    // The hit shown as current, -1 for none.
    int CurrentFindHit() const { return m_currentHit; }
    // Goes to the page and bar of hit Index, scrolls it into view and marks it current.
    void ShowFindHit(int Index);
    // Forgets the hits.
    void ClearFindHits();

    TNotifyEvent PageNumberChangeEvent;
    TNotifyEvent BarNumberChangeEvent;
    TNotifyEvent ZoomChangeEvent;

    // The cursors of zoom by click: a magnifier with a plus and one with a minus.
    static QCursor ZoomInCursor();
    static QCursor ZoomOutCursor();

Q_SIGNALS:
    void PageNumberChanged();
    void BarNumberChanged();
    void ZoomChanged();
    // Mouse events on the page, in pixels of the page surface.
    void PageMouseDown(Qt::MouseButton Button, QPoint Position);
    void PageMouseUp(Qt::MouseButton Button, QPoint Position);
    void PageMouseMove(QPoint Position);
    // The menu of the page is asked for (right click without zoom by click, or the menu
    // key), at Global.
    void PageContextMenu(QPoint Global);
    void ManyPagesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TKwRPageSurface;
    const TPageInfo* currentPage() const;
    QSize zoomedSize(const TPageInfo& page) const;
    int sheetColumns() const;
    QRect sheetPageRect(int PageIndex) const;
    int sheetPageAt(QPoint Position) const;
    void layoutPage();
    void repaintPages();
    void resetScroll();
    void pageMouseDown(QWidget* source, QMouseEvent* event);
    void pageMouseMove(QWidget* source, QMouseEvent* event);
    void pageMouseUp(QWidget* source, QMouseEvent* event);
    void pageContextMenu(QWidget* source, QContextMenuEvent* event);
    void sheetDoubleClick(QPoint Position);
    void zoomByClick(Qt::MouseButton button, QPoint position);
    void fire(const TNotifyEvent& event, void (TKwRPreview::*signal)());

    QPointer<TKwPrintBaseComponent> m_report;
    int m_pageIndex = 0;
    int m_barIndex = 0;
    int m_zoom = 100;
    bool m_showMargins = false;
    bool m_showGrid = false;
    TZoomByClick m_zoomByClick = zcNone;

    QWidget* m_area = nullptr;  // the scrolled area
    QWidget* m_panel = nullptr; // page panel: white page with its shadow
    QLabel* m_shadowRight = nullptr;
    QLabel* m_shadowBottom = nullptr;
    TKwRPageSurface* m_surface = nullptr;
    TKwRPageSurface* m_sheet = nullptr; // the many-pages view
    bool m_manyPages = false;
    int m_wheelZoom = 0; // wheel turns towards the next zoom step
    bool m_dragging = false;
    QPoint m_dragFrom, m_dragScroll;

    std::vector<TKwRFindHit> m_hits;
    int m_currentHit = -1;
};

using TZoomByClick = TKwRPreview::TZoomByClick;
inline constexpr TZoomByClick zcNone = TKwRPreview::zcNone;
inline constexpr TZoomByClick zcInc = TKwRPreview::zcInc;
inline constexpr TZoomByClick zcDec = TKwRPreview::zcDec;

} // namespace kw
