#include "platform/graphics/WmfReader.h"

#include "platform/core/ByteReader.h"
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/WmfRecords_p.h"

#include <cmath>
#include <vector>

namespace kw {

namespace {

// One record: its function and its parameters, `bytes` of them from `at`.
struct WmfRecord {
    std::uint16_t function = 0;
    std::uint32_t at = 0;
    std::uint32_t bytes = 0;
};

// The records from an offset on, up to META_EOF or the first record that does not fit.
class WmfRecords {
public:
    WmfRecords(const ByteReader& data, std::uint32_t offset) : m_data(data), m_offset(offset) {}
    bool next(WmfRecord* record) {
        if (!m_data.has(m_offset, 6))
            return false;
        const std::uint32_t size = m_data.u32(m_offset);
        const std::uint16_t function = m_data.u16(m_offset + 4);
        if (size < 3 || size > (m_data.size() - m_offset) / 2)
            return false;
        *record = WmfRecord{function, m_offset + 6, (size - 3) * 2};
        m_offset += size * 2;
        return function != META_EOF;
    }

private:
    const ByteReader& m_data;
    std::uint32_t m_offset;
};

// The objects of the picture's object table, as its records create them.
struct WmfObject {
    enum Kind { None, Pen, Brush, Font, Other } kind = None;
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

// Records a Windows metafile onto an enhanced one: the headers say where the records start
// and, for a placeable file, the picture's size; a first pass over the records finds the
// window that is mapped onto 96-dpi pixels; a second draws the records onto a metafile
// canvas, keeping the object table as the records change it.
class WmfReader {
public:
    explicit WmfReader(const QByteArray& wmf) : m_wmf(wmf) {}

    QByteArray toEmf(int* Width, int* Height, QString* Error);

private:
    bool readHeaders();
    void findWindow();
    void draw(const WmfRecord& r, TCanvas& canvas);

    // The object table.
    void addObject(const WmfObject& object);
    void createObject(const WmfRecord& r);
    LogFont readFont(const WmfRecord& r) const;
    void selectObject(std::uint16_t index, TCanvas& canvas);

    // Records that draw.
    void drawPoints(const WmfRecord& r, TCanvas& canvas);
    void drawText(const WmfRecord& r, TCanvas& canvas);
    void drawExtText(const WmfRecord& r, TCanvas& canvas);
    void drawBitmap(const WmfRecord& r, TCanvas& canvas);

    // From the window onto 96-dpi pixels: points, sizes and boxes stored as
    // bottom, right, top, left.
    int mapX(int x) const { return int(std::lround((x - m_windowOrigin.x()) * m_sx)); }
    int mapY(int y) const { return int(std::lround((y - m_windowOrigin.y()) * m_sy)); }
    int scaleX(int width) const { return int(std::lround(width * m_sx)); }
    int scaleY(int height) const { return int(std::lround(height * m_sy)); }
    QRect mapBox(std::uint32_t at) const {
        return QRect(QPoint(mapX(m_wmf.i16(at + 6)), mapY(m_wmf.i16(at + 4))),
                     QPoint(mapX(m_wmf.i16(at + 2)) - 1, mapY(m_wmf.i16(at)) - 1))
            .normalized();
    }

    ByteReader m_wmf;
    std::uint32_t m_firstRecord = 0;
    QRect m_bounds; // of a placeable file, in its units
    int m_unitsPerInch = 0;
    QPoint m_windowOrigin;
    QSizeF m_pixels;
    double m_sx = 1, m_sy = 1;
    std::vector<WmfObject> m_objects;
    std::uint32_t m_textColor = 0;
    LogFont m_font;
};

QByteArray WmfReader::toEmf(int* Width, int* Height, QString* Error) {
    if (!readHeaders()) {
        if (Error)
            *Error = QStringLiteral("The data is no Windows metafile.");
        return {};
    }
    findWindow();

    TMetafile picture;
    picture.SetWidth(int(std::lround(m_pixels.width())));
    picture.SetHeight(int(std::lround(m_pixels.height())));
    {
        TMetafileCanvas canvas(&picture, nullptr);
        m_font.faceName = QStringLiteral("Arial");
        WmfRecords records(m_wmf, m_firstRecord);
        WmfRecord r;
        while (records.next(&r))
            draw(r, canvas);
    }
    if (Width)
        *Width = picture.Width();
    if (Height)
        *Height = picture.Height();
    return picture.Data();
}

// The placeable header (when there is one) and the metafile header.
bool WmfReader::readHeaders() {
    std::uint32_t offset = 0;
    if (m_wmf.u32(0) == kPlaceableKey) {
        m_bounds =
            QRect(QPoint(m_wmf.i16(6), m_wmf.i16(8)), QPoint(m_wmf.i16(10) - 1, m_wmf.i16(12) - 1));
        m_unitsPerInch = m_wmf.u16(14);
        offset = 22;
    }
    if (!m_wmf.has(offset, 18) || (m_wmf.u16(offset) != 1 && m_wmf.u16(offset) != 2) ||
        m_wmf.u16(offset + 2) != 9)
        return false;
    m_firstRecord = offset + 18;
    return true;
}

// The window the records draw in, and the scale from it onto 96-dpi pixels: the placeable
// header's size when there is one, else one pixel per unit.
void WmfReader::findWindow() {
    const bool placed = m_bounds.isValid();
    m_windowOrigin = placed ? m_bounds.topLeft() : QPoint();
    QSize extent = placed ? m_bounds.size() : QSize();
    WmfRecords records(m_wmf, m_firstRecord);
    WmfRecord r;
    while (records.next(&r)) {
        if (r.function == META_SETWINDOWORG && r.bytes >= 4)
            m_windowOrigin = QPoint(m_wmf.i16(r.at + 2), m_wmf.i16(r.at));
        else if (r.function == META_SETWINDOWEXT && r.bytes >= 4)
            extent = QSize(m_wmf.i16(r.at + 2), m_wmf.i16(r.at));
    }
    if (extent.width() == 0 || extent.height() == 0)
        extent = QSize(1000, 1000);
    m_pixels = placed && m_unitsPerInch > 0
                   ? QSizeF(m_bounds.width() * 96.0 / m_unitsPerInch,
                            m_bounds.height() * 96.0 / m_unitsPerInch)
                   : QSizeF(std::abs(extent.width()), std::abs(extent.height()));
    m_sx = m_pixels.width() / extent.width();
    m_sy = m_pixels.height() / extent.height();
}

void WmfReader::draw(const WmfRecord& r, TCanvas& canvas) {
    const std::uint32_t at = r.at;
    switch (r.function) {
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEPALETTE:
    case META_CREATEREGION:
        createObject(r);
        break;
    case META_DELETEOBJECT:
        if (m_wmf.u16(at) < m_objects.size())
            m_objects[m_wmf.u16(at)] = WmfObject{};
        break;
    case META_SELECTOBJECT:
        selectObject(m_wmf.u16(at), canvas);
        break;
    case META_SETTEXTCOLOR:
        m_textColor = m_wmf.u32(at) & 0xFFFFFF;
        canvas.Font()->SetColor(TColor(m_textColor));
        break;
    case META_SETBKCOLOR:
        canvas.SetBkColor(TColor(m_wmf.u32(at) & 0xFFFFFF));
        break;
    case META_SETBKMODE:
        canvas.SetBkMode(m_wmf.u16(at));
        break;
    case META_SETTEXTALIGN:
        canvas.SetTextAlign(m_wmf.u16(at));
        break;
    case META_MOVETO:
        canvas.MoveTo(mapX(m_wmf.i16(at + 2)), mapY(m_wmf.i16(at)));
        break;
    case META_LINETO:
        canvas.LineTo(mapX(m_wmf.i16(at + 2)), mapY(m_wmf.i16(at)));
        break;
    case META_RECTANGLE: {
        const QRect b = mapBox(at);
        canvas.Rectangle(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
        break;
    }
    case META_ELLIPSE: {
        const QRect b = mapBox(at);
        canvas.Ellipse(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
        break;
    }
    case META_ROUNDRECT: {
        const QRect b = mapBox(at + 4);
        canvas.RoundRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1,
                         int(std::lround(m_wmf.i16(at + 2) * std::abs(m_sx))),
                         int(std::lround(m_wmf.i16(at) * std::abs(m_sy))));
        break;
    }
    case META_POLYGON:
    case META_POLYLINE:
        drawPoints(r, canvas);
        break;
    case META_TEXTOUT:
        drawText(r, canvas);
        break;
    case META_EXTTEXTOUT:
        drawExtText(r, canvas);
        break;
    case META_STRETCHDIB:
    case META_DIBSTRETCHBLT:
    case META_DIBBITBLT:
        drawBitmap(r, canvas);
        break;
    case META_PATBLT: {
        const QRect b(mapX(m_wmf.i16(at + 10)), mapY(m_wmf.i16(at + 8)), scaleX(m_wmf.i16(at + 6)),
                      scaleY(m_wmf.i16(at + 4)));
        canvas.FillRect(b.normalized());
        break;
    }
    case META_INTERSECTCLIPRECT:
        canvas.IntersectClipRect(mapBox(at));
        break;
    case META_SAVEDC:
        canvas.SaveDC();
        break;
    case META_RESTOREDC:
        canvas.RestoreDC(m_wmf.i16(at));
        break;
    default:
        break;
    }
}

// A new object takes the first free place of the table.
void WmfReader::addObject(const WmfObject& object) {
    for (WmfObject& slot : m_objects)
        if (slot.kind == WmfObject::None) {
            slot = object;
            return;
        }
    m_objects.push_back(object);
}

void WmfReader::createObject(const WmfRecord& r) {
    const std::uint32_t at = r.at;
    WmfObject o;
    switch (r.function) {
    case META_CREATEPENINDIRECT:
        o.kind = WmfObject::Pen;
        o.pen = LogPen{m_wmf.u16(at), int(std::lround(m_wmf.i16(at + 2) * std::abs(m_sx))),
                       m_wmf.u32(at + 6) & 0xFFFFFF};
        break;
    case META_CREATEBRUSHINDIRECT:
        o.kind = WmfObject::Brush;
        o.brush = LogBrush{m_wmf.u16(at), m_wmf.u32(at + 2) & 0xFFFFFF, m_wmf.u16(at + 6)};
        break;
    case META_CREATEFONTINDIRECT:
        o.kind = WmfObject::Font;
        o.font = readFont(r);
        break;
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
        // Pattern brushes are drawn as a middle grey.
        o.kind = WmfObject::Brush;
        o.brush = LogBrush{BS_SOLID, 0x808080, 0};
        break;
    default:
        // Palettes and regions only take their place in the table.
        o.kind = WmfObject::Other;
        break;
    }
    addObject(o);
}

LogFont WmfReader::readFont(const WmfRecord& r) const {
    const std::uint32_t at = r.at;
    LogFont lf;
    lf.height = int(std::lround(m_wmf.i16(at) * std::abs(m_sy)));
    lf.width = int(std::lround(m_wmf.i16(at + 2) * std::abs(m_sx)));
    lf.escapement = m_wmf.i16(at + 4);
    lf.orientation = m_wmf.i16(at + 6);
    lf.weight = m_wmf.i16(at + 8);
    lf.italic = m_wmf.u8(at + 10);
    lf.underline = m_wmf.u8(at + 11);
    lf.strikeOut = m_wmf.u8(at + 12);
    lf.charSet = m_wmf.u8(at + 13);
    lf.pitchAndFamily = m_wmf.u8(at + 17);
    QByteArray face;
    for (std::uint32_t k = 18; k < r.bytes && k < 18 + 32; ++k) {
        const char c = char(m_wmf.u8(at + k));
        if (!c)
            break;
        face.append(c);
    }
    lf.faceName = decodeCodePage(face, 1252);
    return lf;
}

void WmfReader::selectObject(std::uint16_t index, TCanvas& canvas) {
    if (index >= m_objects.size())
        return;
    const WmfObject& o = m_objects[index];
    if (o.kind == WmfObject::Pen) {
        const std::uint32_t style = o.pen.style & PS_STYLE_MASK;
        canvas.Pen()->SetStyle(style <= PS_INSIDEFRAME ? TPenStyle(style) : psSolid);
        canvas.Pen()->SetWidth(std::max(1, o.pen.width));
        canvas.Pen()->SetColor(TColor(o.pen.color));
    } else if (o.kind == WmfObject::Brush) {
        if (o.brush.style == BS_NULL) {
            canvas.Brush()->SetStyle(bsClear);
        } else {
            canvas.Brush()->SetColor(TColor(o.brush.color));
            canvas.Brush()->SetStyle(o.brush.style == BS_HATCHED
                                         ? TBrushStyle(bsHorizontal + std::min(5u, o.brush.hatch))
                                         : bsSolid);
        }
    } else if (o.kind == WmfObject::Font) {
        m_font = o.font;
        canvas.Font()->SetLogFont(o.font);
        canvas.Font()->SetColor(TColor(m_textColor));
    }
}

void WmfReader::drawPoints(const WmfRecord& r, TCanvas& canvas) {
    const int count = m_wmf.i16(r.at);
    if (count <= 0 || std::uint32_t(count) * 4 + 2 > r.bytes)
        return;
    QList<QPoint> points;
    for (int k = 0; k < count; ++k)
        points.append(QPoint(mapX(m_wmf.i16(r.at + 2 + k * 4)), mapY(m_wmf.i16(r.at + 4 + k * 4))));
    if (r.function == META_POLYGON)
        canvas.Polygon(points);
    else
        canvas.Polyline(points);
}

// Texts are stored in the code page of their font's character set.
void WmfReader::drawText(const WmfRecord& r, TCanvas& canvas) {
    const int length = m_wmf.i16(r.at);
    const std::uint32_t padded = (std::uint32_t(std::max(0, length)) + 1) & ~1u;
    if (length <= 0 || padded + 6 > r.bytes)
        return;
    const QByteArray raw = m_wmf.bytes(r.at + 2, std::size_t(length));
    canvas.TextOut(mapX(m_wmf.i16(r.at + 4 + padded)), mapY(m_wmf.i16(r.at + 2 + padded)),
                   decodeCodePage(raw, codePageOfCharset(m_font.charSet)));
}

void WmfReader::drawExtText(const WmfRecord& r, TCanvas& canvas) {
    const std::uint32_t at = r.at;
    const int y = m_wmf.i16(at), x = m_wmf.i16(at + 2), length = m_wmf.i16(at + 4);
    const std::uint16_t options = m_wmf.u16(at + 6);
    std::uint32_t p = at + 8;
    QRect rect;
    const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
    if (hasRect) {
        rect = QRect(QPoint(mapX(m_wmf.i16(p)), mapY(m_wmf.i16(p + 2))),
                     QPoint(mapX(m_wmf.i16(p + 4)) - 1, mapY(m_wmf.i16(p + 6)) - 1));
        p += 8;
    }
    if (length < 0 || p + std::uint32_t(length) > at + r.bytes)
        return;
    const QByteArray raw = m_wmf.bytes(p, std::size_t(length));
    canvas.ExtTextOut(mapX(x), mapY(y), options & (ETO_OPAQUE | ETO_CLIPPED),
                      hasRect ? &rect : nullptr,
                      decodeCodePage(raw, codePageOfCharset(m_font.charSet)));
}

void WmfReader::drawBitmap(const WmfRecord& r, TCanvas& canvas) {
    const std::uint32_t at = r.at;
    const auto i16 = [&](std::uint32_t offset) { return m_wmf.i16(at + offset); };
    // Parameters from the end: destination, source, then the bitmap.
    std::uint32_t dib = 0;
    QRect dest, src;
    if (r.function == META_STRETCHDIB) {
        src = QRect(i16(12), i16(10), i16(8), i16(6));
        dest = QRect(mapX(i16(20)), mapY(i16(18)), scaleX(i16(16)), scaleY(i16(14)));
        dib = at + 22;
    } else if (r.function == META_DIBSTRETCHBLT) {
        src = QRect(i16(10), i16(8), i16(6), i16(4));
        dest = QRect(mapX(i16(18)), mapY(i16(16)), scaleX(i16(14)), scaleY(i16(12)));
        dib = at + 20;
    } else {
        src = QRect(i16(6), i16(4), i16(10), i16(8));
        dest = QRect(mapX(i16(14)), mapY(i16(12)), scaleX(i16(10)), scaleY(i16(8)));
        dib = at + 16;
    }
    if (dib >= at + r.bytes)
        return;
    // The bitmap as a record of its own for the DIB reader.
    const std::uint32_t dibBytes = at + r.bytes - dib;
    QByteArray record(8, '\0');
    record.append(m_wmf.bytes(dib, dibBytes));
    while (record.size() % 4)
        record.append('\0');
    EmfRecord view;
    view.Size = std::uint32_t(record.size());
    view.Data = reinterpret_cast<const unsigned char*>(record.constData());
    const std::uint32_t headerSize = view.u32(8);
    const std::uint16_t bits = view.u16(8 + 14);
    std::uint32_t colors = view.u32(8 + 32);
    if (bits <= 8 && colors == 0)
        colors = 1u << bits;
    const std::uint32_t bmi = headerSize + (bits <= 8 ? colors * 4 : 0);
    const QImage image = readDib(view, 8, bmi, 8 + bmi, dibBytes - bmi);
    if (image.isNull())
        return;
    if (src.width() <= 0 || src.height() <= 0)
        src = image.rect();
    // Source rows are counted from the bottom of a bottom-up bitmap.
    src.moveTop(image.height() - src.top() - src.height());
    canvas.CopyImage(dest, image, src, m_wmf.u32(at));
}

} // namespace

QByteArray wmfToEmf(const QByteArray& Wmf, int* Width, int* Height, QString* Error) {
    return WmfReader(Wmf).toEmf(Width, Height, Error);
}

} // namespace kw
