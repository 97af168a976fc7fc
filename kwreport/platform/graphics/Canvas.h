#pragma once

#include "platform/graphics/Graphics.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;

namespace kw {

class TGraphic;
class GdiPainter;

// A drawing surface with a pen, a brush and a font. The operations are those of the
// platform's canvas; each back end (a QPainter, a recorded page picture) receives them
// as device operations with the pen, brush and font realised only when they changed.
class TCanvas {
public:
    TCanvas();
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont* Font() const { return m_font.get(); }
    TPen* Pen() const { return m_pen.get(); }
    TBrush* Brush() const { return m_brush.get(); }
    void SetFont(TFont* Value) { m_font->Assign(Value); }
    void SetPen(TPen* Value) { m_pen->Assign(Value); }
    void SetBrush(TBrush* Value) { m_brush->Assign(Value); }
    QPoint PenPos() const { return m_penPos; }
    void SetPenPos(QPoint Value) { MoveTo(Value.x(), Value.y()); }
    TCopyMode CopyMode() const { return m_copyMode; }
    void SetCopyMode(TCopyMode Value) { m_copyMode = Value; }

    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const QRect& Rect) {
        Rectangle(Rect.left(), Rect.top(), Rect.right() + 1, Rect.bottom() + 1);
    }
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void Ellipse(const QRect& Rect) {
        Ellipse(Rect.left(), Rect.top(), Rect.right() + 1, Rect.bottom() + 1);
    }
    void Polygon(const QList<QPoint>& Points);
    void Polyline(const QList<QPoint>& Points);
    // Fills with the brush, no outline; the rectangle's right and bottom edges are outside.
    void FillRect(const QRect& Rect);
    // A one-pixel border in the brush colour.
    void FrameRect(const QRect& Rect);

    void TextOut(int X, int Y, const QString& Text);
    // Text at (X, Y) clipped to Rect, whose background is filled unless the brush is clear.
    void TextRect(const QRect& Rect, int X, int Y, const QString& Text);
    int TextWidth(const QString& Text);
    int TextHeight(const QString& Text);
    QSize TextExtent(const QString& Text);
    // Text with explicit options, clipping/opaque rectangle and advances (nullptr: natural).
    void ExtTextOut(int X, int Y, std::uint32_t Options, const QRect* Rect, const QString& Text,
                    const std::int32_t* Dx = nullptr);
    // Formatted text in a rectangle (word breaking, alignment, tabs, '&' prefixes). Returns
    // the height of the text; with DT_CALCRECT only measures and adjusts Rect.
    int DrawText(const QString& Text, QRect& Rect, std::uint32_t Format);
    // The lines DrawText makes of Text in a box Width pixels wide (prefixes taken out), so
    // that a caller can spread them over pages.
    QStringList TextLines(const QString& Text, int Width, std::uint32_t Format);

    void Draw(int X, int Y, const TGraphic* Graphic);
    // Plays a recorded picture into Dest (used by TMetafile's drawing).
    void DrawMetafile(const QRect& Dest, const TGraphic* Metafile) {
        devDrawMetafile(Dest, Metafile);
    }
    void StretchDraw(const QRect& Rect, const TGraphic* Graphic);
    // Copies a part of the source canvas (a bitmap's canvas) with CopyMode.
    void CopyRect(const QRect& Dest, TCanvas* Canvas, const QRect& Source);
    // Copies (a part of) an image, unscaled when the rectangles have one size.
    void CopyImage(const QRect& Dest, const QImage& Image, const QRect& Source,
                   std::uint32_t Rop = SRCCOPY);

    // Text alignment (TA_*) and background mode of the device.
    void SetTextAlign(std::uint32_t Align);
    std::uint32_t TextAlign() const { return m_dc.textAlign; }
    void SetBkMode(std::uint32_t Mode);
    void SetBkColor(TColor Color);

    // Clipping in logical units.
    void IntersectClipRect(const QRect& Rect);
    void SelectClipRect(const QRect& Rect);
    void ResetClip();
    // Bounds of the current clip region (the whole surface when not clipped).
    QRect ClipRect() const;
    int SaveDC();
    void RestoreDC(int SavedDC);
    // Moves the drawing of everything that follows (the origin of the device).
    void SetViewportOrg(QPoint Origin);

    virtual int GetDeviceCaps(int Index) const;
    // The pixels of a part of the surface, for canvases that have pixels (bitmaps).
    virtual QImage GetImage(const QRect& Source) const;

    // The metrics of the current font.
    const FontMetrics& Metrics();

protected:
    // Device operations, with the state already realised.
    virtual void devSelectPen(const LogPen& Pen) = 0;
    virtual void devSelectBrush(const LogBrush& Brush) = 0;
    virtual void devSelectFont(const LogFont& Font) = 0;
    virtual void devSetTextColor(std::uint32_t Color) = 0;
    virtual void devSetBkColor(std::uint32_t Color) = 0;
    virtual void devSetBkMode(std::uint32_t Mode) = 0;
    virtual void devSetTextAlign(std::uint32_t Align) = 0;
    virtual void devSetRop2(std::uint32_t Rop) = 0;
    virtual void devMoveTo(QPoint P) = 0;
    virtual void devLineTo(QPoint P) = 0;
    virtual void devRectangle(const QRect& Box) = 0;
    virtual void devRoundRect(const QRect& Box, QSize Corner) = 0;
    virtual void devEllipse(const QRect& Box) = 0;
    virtual void devPolygon(const QPoint* Points, int Count) = 0;
    virtual void devPolyline(const QPoint* Points, int Count) = 0;
    virtual void devExtTextOut(QPoint P, std::uint32_t Options, const QRect* Rect, QStringView Text,
                               const std::int32_t* Dx) = 0;
    virtual void devStretchImage(const QRect& Dest, const QImage& Image, const QRect& Source,
                                 std::uint32_t Rop) = 0;
    virtual void devIntersectClip(const QRect& Rect) = 0;
    virtual void devResetClip() = 0;
    virtual void devSaveDC() = 0;
    virtual void devRestoreDC(int Relative) = 0;
    virtual void devSetViewportOrg(QPoint Origin) = 0;
    // Draws a recorded picture into Dest; the base renders it into an image first.
    virtual void devDrawMetafile(const QRect& Dest, const TGraphic* Metafile);
    // The surface bounds in logical units, for ClipRect.
    virtual QRect devBounds() const = 0;

    // Sends the whole tracked device state again (after the device lost it).
    void resendState();
    const LogFont& selectedFont() const { return m_dc.font; }
    // Forgets what the device has selected (after records were copied into it), so that
    // everything is realised again before the next operation.
    void forgetState();

    // True while devExtTextOut runs with advances the canvas took from the font itself.
    bool naturalAdvances() const { return m_naturalAdvances; }

    void requirePen();
    void requireBrush();
    void requireFont();
    void selectNullPen();

private:
    // Scratch of DrawText: character positions and advances of a line.
    std::vector<double> m_textPositions;
    std::vector<std::int32_t> m_textAdvances;
    struct DcState {
        LogPen pen;
        LogBrush brush;
        LogFont font;
        std::uint32_t textColor = 0;
        std::uint32_t bkColor = 0xFFFFFF;
        std::uint32_t bkMode = OPAQUE;
        std::uint32_t textAlign = 0;
        std::uint32_t rop2 = R2_COPYPEN;
        QRect clip; // logical clip bounds, null when not clipped
        QPoint viewportOrg;
        bool penDirty = true, brushDirty = true, fontDirty = true;
    };
    void textOut(QPoint P, std::uint32_t Options, const QRect* Rect, QStringView Text,
                 const std::int32_t* Dx);
    // DrawText; with Lines, only lays the text out and hands its lines over.
    int drawText(const QString& Text, QRect& Rect, std::uint32_t Format, QStringList* Lines);

    std::unique_ptr<TFont> m_font;
    std::unique_ptr<TPen> m_pen;
    std::unique_ptr<TBrush> m_brush;
    unsigned m_penSeen = ~0u, m_brushSeen = ~0u, m_fontSeen = ~0u, m_metricsSeen = ~0u;
    const FontMetrics* m_metrics = nullptr;
    QPoint m_penPos;
    TCopyMode m_copyMode = cmSrcCopy;
    DcState m_dc;
    std::vector<DcState> m_saved;
    std::vector<std::int32_t> m_dx;
    bool m_naturalAdvances = false;
};

// A canvas on a QPainter (widgets, printer pages, images): the operations draw at once.
class TPainterCanvas : public TCanvas {
public:
    // Draws onto painter, whose device must stay active while the canvas lives.
    // logicalDpi: the resolution GetDeviceCaps reports (96 for screens and images).
    explicit TPainterCanvas(QPainter* painter, int logicalDpi = 96);
    // Draws onto image, opening a painter whenever needed (see Release).
    explicit TPainterCanvas(QImage* image);
    ~TPainterCanvas() override;

    QPainter* Painter();
    // Ends painting on an image so that its pixels can be read; the next operation opens
    // painting again.
    void Release();

    int GetDeviceCaps(int Index) const override;
    QImage GetImage(const QRect& Source) const override;

protected:
    void devSelectPen(const LogPen& Pen) override;
    void devSelectBrush(const LogBrush& Brush) override;
    void devSelectFont(const LogFont& Font) override;
    void devSetTextColor(std::uint32_t Color) override;
    void devSetBkColor(std::uint32_t Color) override;
    void devSetBkMode(std::uint32_t Mode) override;
    void devSetTextAlign(std::uint32_t Align) override;
    void devSetRop2(std::uint32_t Rop) override;
    void devMoveTo(QPoint P) override;
    void devLineTo(QPoint P) override;
    void devRectangle(const QRect& Box) override;
    void devRoundRect(const QRect& Box, QSize Corner) override;
    void devEllipse(const QRect& Box) override;
    void devPolygon(const QPoint* Points, int Count) override;
    void devPolyline(const QPoint* Points, int Count) override;
    void devExtTextOut(QPoint P, std::uint32_t Options, const QRect* Rect, QStringView Text,
                       const std::int32_t* Dx) override;
    void devStretchImage(const QRect& Dest, const QImage& Image, const QRect& Source,
                         std::uint32_t Rop) override;
    void devIntersectClip(const QRect& Rect) override;
    void devResetClip() override;
    void devSaveDC() override;
    void devRestoreDC(int Relative) override;
    void devSetViewportOrg(QPoint Origin) override;
    void devDrawMetafile(const QRect& Dest, const TGraphic* Metafile) override;
    QRect devBounds() const override;

private:
    GdiPainter& gdi();
    QPainter* m_painter = nullptr;
    QImage* m_image = nullptr;
    std::unique_ptr<QPainter> m_ownPainter;
    std::unique_ptr<GdiPainter> m_gdi;
    int m_dpi = 96;
};

// Formatted text (the platform's DrawText) on any canvas.
int DrawText(TCanvas* Canvas, const QString& Text, QRect& Rect, std::uint32_t Format);

// A number as it prints in Width pixels of the canvas font: whole when it fits, else as
// many "#" as fill the width, so that a shortened number is never taken for another.
QString fitNumber(TCanvas* Canvas, const QString& Text, int Width);

// The advance of the character at Text[Index] in a font: a character outside the Basic
// Multilingual Plane counts once, on the first unit of its surrogate pair; the second unit
// advances nothing.
double characterAdvance(const FontMetrics& Metrics, QStringView Text, qsizetype Index);

} // namespace kw
