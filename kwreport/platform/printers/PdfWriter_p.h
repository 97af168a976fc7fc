#pragma once

// What the PDF writer's pages share with their document.

#include <QByteArray>
#include <QPaintDevice>
#include <QSizeF>

#include <memory>

class QImage;
class QRawFont;

namespace kw::pdf {

// Appends a number with at most Decimals decimals and without trailing zeros.
void appendNumber(QByteArray& out, double value, int decimals);
// A text string: UTF-16BE with its byte-order mark, as hexadecimal digits, so no character
// needs escaping.
QByteArray textString(const QString& text);
// Data in the zlib format of FlateDecode, at a deflate level of 1 to 12 (any thread).
QByteArray deflate(const QByteArray& data, int level);

// The resources of the document that a page's drawing names: each call gives the number of
// the resource (/F<n>, /Im<n>, /GS<n>, /P<n>), made when first asked for.
class Resources {
public:
    virtual ~Resources() = default;
    // The font of a raw font; -1 when the font cannot be embedded (its text is drawn as
    // outlines then).
    virtual int Font(const QRawFont& Font) = 0;
    // Marks glyphs of a font as used and gives their advances in thousandths of an em, as
    // the font's width table says.
    virtual void UseGlyphs(int Font, const quint32* Glyphs, int Count, double* Widths) = 0;
    // A picture; pictures of the same pixels are one object.
    virtual int Image(const QImage& Image) = 0;
    // A graphics state with these opacities (0..255).
    virtual int Opacity(int Fill, int Stroke) = 0;
    // An uncoloured tiling pattern of a hatch brush style (Qt::HorPattern ..
    // Qt::DiagCrossPattern).
    virtual int Hatch(int Style) = 0;
};

class PaintEngine;

// One page: a paint device of Size points at Resolution pixels per inch whose engine turns
// drawing into the page's content stream.
class PageDevice : public QPaintDevice {
public:
    PageDevice(Resources& Shared, const QSizeF& Size, int Resolution);
    ~PageDevice() override;
    QPaintEngine* paintEngine() const override;
    const QSizeF& Size() const { return m_size; }
    // The page's drawing operators (uncompressed); the device is done afterwards.
    QByteArray TakeContent();

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    QSizeF m_size;
    int m_resolution;
    std::unique_ptr<PaintEngine> m_engine;
};

} // namespace kw::pdf
