#pragma once

#include "platform/classes/Persistent.h"
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>

#include <functional>
#include <memory>

class QIODevice;
class QPainter;

namespace kw {

class TCanvas;
class TPainterCanvas;

// A picture that can be drawn on a canvas: a bitmap or a recorded picture.
class TGraphic : public TPersistent {
    Q_OBJECT
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int Value) = 0;
    virtual void SetHeight(int Value) = 0;
    virtual bool Empty() const = 0;
    // Draws the picture stretched over Dest (logical units of the canvas).
    virtual void Draw(TCanvas* Canvas, const QRect& Dest) const = 0;
    // Paints the picture into Dest (in the painter's current coordinates).
    virtual void PaintOn(QPainter* Painter, const QRectF& Dest) const = 0;
    // The picture rendered on white at Size.
    virtual QImage ToImage(QSize Size) const = 0;
    // Raise EInvalidGraphic for data of another kind, EFOpenError/EFCreateError for files.
    virtual void LoadFromStream(QIODevice* Stream) = 0;
    virtual void SaveToStream(QIODevice* Stream) const = 0;
    void LoadFromFile(const QString& FileName);
    void SaveToFile(const QString& FileName) const;

    std::function<void(TGraphic* Sender)> OnChange;

protected:
    void Changed();
};

// Data that is no picture of the expected kind ("Bitmap image is not valid").
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A bitmap: pixels with a canvas to draw on. Files: BMP, PNG, JPEG, GIF, ICO when read,
// BMP when written.
class TBitmap : public TGraphic {
    Q_OBJECT
public:
    TBitmap();
    TBitmap(int Width, int Height);
    ~TBitmap() override;

    int Width() const override { return m_image.width(); }
    int Height() const override { return m_image.height(); }
    // Resizing keeps the pixels that remain and makes new ones white.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    void SetSize(int Width, int Height);
    bool Empty() const override { return m_image.isNull(); }

    // A canvas on the pixels (valid while the bitmap lives).
    TCanvas* Canvas();
    // The pixels (drawing through the canvas is finished first).
    const QImage& Image() const;
    void SetImage(const QImage& Image);

    void Draw(TCanvas* Canvas, const QRect& Dest) const override;
    void PaintOn(QPainter* Painter, const QRectF& Dest) const override;
    QImage ToImage(QSize Size) const override;
    void LoadFromStream(QIODevice* Stream) override;
    void SaveToStream(QIODevice* Stream) const override;
    void Assign(TPersistent* Source) override;

private:
    mutable QImage m_image;
    std::unique_ptr<TPainterCanvas> m_canvas;
};

class TMetafile;

// A picture of any supported kind, owned; empty until one is loaded or assigned.
class TPicture : public TPersistent {
    Q_OBJECT
public:
    TPicture();
    ~TPicture() override;

    TGraphic* Graphic() const { return m_graphic.get(); }
    // Copies Value (nullptr empties the picture).
    void SetGraphic(const TGraphic* Value);
    // The picture as bitmap: a bitmap picture itself, else a new empty bitmap replaces it.
    TBitmap* Bitmap();
    // The recorded picture, or nullptr when the picture is not one.
    TMetafile* Metafile() const;
    int Width() const { return m_graphic ? m_graphic->Width() : 0; }
    int Height() const { return m_graphic ? m_graphic->Height() : 0; }
    bool Empty() const { return !m_graphic || m_graphic->Empty(); }

    // The kind is found from the content: EMF, WMF (placeable or not), or an image format.
    void LoadFromFile(const QString& FileName);
    void SaveToFile(const QString& FileName) const;
    void LoadFromStream(QIODevice* Stream);
    void SaveToStream(QIODevice* Stream) const;
    void LoadFromData(const QByteArray& Data);
    void Clear();

    void Assign(TPersistent* Source) override;
    // The picture streams as "Data": the graphic's class name, then its size and bytes
    // (a bitmap as BMP file, a recorded picture as enhanced metafile).
    void DefineProperties(TFiler* Filer) override;
    QByteArray SaveToData() const;
    void LoadFromStreamData(const QByteArray& Data);
    std::function<void(TPicture* Sender)> OnChange;

private:
    void changed();
    std::unique_ptr<TGraphic> m_graphic;
};

// Images with an alpha channel flattened onto white, in a 32-bit RGB format.
QImage opaqueImage(const QImage& Image);

} // namespace kw
