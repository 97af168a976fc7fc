#include "platform/graphics/EmfPlayer.h"

#include "platform/graphics/GdiPainter.h"

#include <QPainter>

#include <algorithm>

namespace kw {

namespace {

// Coordinates and extents of a picture are held within ±2^27 device units (far beyond any
// page), so that the sums and differences the painter forms of them cannot overflow,
// whatever a damaged or hostile picture says.
constexpr std::int32_t CoordinateLimit = 1 << 27;

int coord(std::int32_t value) {
    return std::clamp(value, -CoordinateLimit, CoordinateLimit);
}

QPoint pointAt(const EmfRecord& r, std::uint32_t offset) {
    return QPoint(coord(r.i32(offset)), coord(r.i32(offset + 4)));
}

QSize sizeAt(const EmfRecord& r, std::uint32_t offset) {
    return QSize(coord(r.i32(offset)), coord(r.i32(offset + 4)));
}

// The rectangle from (left, top) with the extents that reach (right, bottom) exclusive.
QRect edgesRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return QRect(coord(left), coord(top), coord(right) - coord(left), coord(bottom) - coord(top));
}

// The rectangle at (x, y) with extents (width, height) as a record gives them.
QRect extentRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return QRect(coord(x), coord(y), coord(width), coord(height));
}

std::vector<QPoint> readPoints(const EmfRecord& r, std::uint32_t offset, std::uint32_t count,
                               bool small) {
    std::vector<QPoint> points;
    const std::uint32_t step = small ? 4 : 8;
    if (count > r.Size / step || !r.has(offset, count * step))
        return points;
    points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (small)
            points.emplace_back(r.i16(offset + i * 4), r.i16(offset + i * 4 + 2));
        else
            points.push_back(pointAt(r, offset + i * 8));
    }
    return points;
}

QRect boxOf(const EmfRecord& r, std::uint32_t offset) {
    const RectL b = r.rect(offset);
    return edgesRect(b.left, b.top, b.right, b.bottom);
}

QTransform xform(const EmfRecord& r, std::uint32_t o) {
    return QTransform(r.f32(o), r.f32(o + 4), r.f32(o + 8), r.f32(o + 12), r.f32(o + 16),
                      r.f32(o + 20));
}

// Records that draw nothing and change neither the transformation nor the clip.
bool keepsRun(std::uint32_t type) {
    switch (type) {
    case EMR_EXTTEXTOUTW:
    case EMR_LINETO:
    case EMR_MOVETOEX:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_SETBKMODE:
    case EMR_SETROP2:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEFONTINDIRECTW:
        return true;
    default:
        return false;
    }
}

} // namespace

bool EmfPlayer::Play(const QByteArray& Data, QPainter* Painter, const QRectF& Target,
                     QString* Error) {
    EmfRecordReader reader(Data);
    if (!reader.IsValid()) {
        if (Error)
            *Error = reader.ErrorString();
        return false;
    }
    EmfPlayer player(Painter, reader.Header(), Target);
    // Texts and lines go out in runs: what only sets the device's state joins a run, and
    // anything else draws the run first.
    GdiPainter& g = *player.m_gdi;
    g.setBatching(true);
    EmfRecord record;
    while (reader.Next(&record)) {
        if (!keepsRun(record.Type))
            g.flush();
        player.PlayRecord(record);
    }
    g.flush();
    if (!reader.ErrorString().isEmpty()) {
        if (Error)
            *Error = reader.ErrorString();
        return false;
    }
    return true;
}

EmfPlayer::EmfPlayer(QPainter* Painter, const EmfHeader& Header, const QRectF& Target)
    : m_table(Header.Handles) {
    QRectF frame = Header.framePixels();
    if (frame.width() <= 0 || frame.height() <= 0) {
        const RectL& b = Header.Bounds;
        frame = QRectF(b.left, b.top, double(b.right) - b.left + 1, double(b.bottom) - b.top + 1);
    }
    QTransform map;
    if (frame.width() > 0 && frame.height() > 0) {
        map.translate(Target.left(), Target.top());
        map.scale(Target.width() / frame.width(), Target.height() / frame.height());
        map.translate(-frame.left(), -frame.top());
    }
    m_gdi = std::make_unique<GdiPainter>(Painter, map * Painter->transform());
    const QSize& device = Header.Device;
    const QSize& mm = Header.Millimeters;
    if (device.width() > 0 && mm.width() > 0 && device.height() > 0 && mm.height() > 0)
        m_gdi->setDeviceResolution(device.width() * 25.4 / mm.width(),
                                   device.height() * 25.4 / mm.height());
}

EmfPlayer::~EmfPlayer() = default;

void EmfPlayer::selectObject(std::uint32_t index) {
    GdiPainter& g = *m_gdi;
    if (index & STOCK_OBJECT_FLAG) {
        switch (index & ~STOCK_OBJECT_FLAG) {
        case WHITE_BRUSH:
            g.selectBrush(LogBrush{BS_SOLID, 0xFFFFFF, 0});
            break;
        case LTGRAY_BRUSH:
            g.selectBrush(LogBrush{BS_SOLID, 0xC0C0C0, 0});
            break;
        case GRAY_BRUSH:
            g.selectBrush(LogBrush{BS_SOLID, 0x808080, 0});
            break;
        case DKGRAY_BRUSH:
            g.selectBrush(LogBrush{BS_SOLID, 0x404040, 0});
            break;
        case BLACK_BRUSH:
            g.selectBrush(LogBrush{BS_SOLID, 0, 0});
            break;
        case NULL_BRUSH:
            g.selectBrush(LogBrush{BS_NULL, 0, 0});
            break;
        case WHITE_PEN:
            g.selectPen(LogPen{PS_SOLID, 0, 0xFFFFFF});
            break;
        case BLACK_PEN:
            g.selectPen(LogPen{PS_SOLID, 0, 0});
            break;
        case NULL_PEN:
            g.selectPen(LogPen{PS_NULL, 0, 0});
            break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT: {
            LogFont f;
            f.faceName = QStringLiteral("Courier New");
            f.height = -13;
            f.pitchAndFamily = FIXED_PITCH;
            g.selectFont(f);
            break;
        }
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
        case DEFAULT_GUI_FONT: {
            LogFont f;
            f.faceName = QStringLiteral("Arial");
            f.height = -13;
            g.selectFont(f);
            break;
        }
        default:
            break;
        }
        return;
    }
    const EmfObject* object = m_table.Object(index);
    if (!object)
        return;
    switch (object->kind) {
    case EmfObject::Pen:
        g.selectPen(object->pen);
        break;
    case EmfObject::Brush:
        g.selectBrush(object->brush);
        break;
    case EmfObject::Font:
        g.selectFont(object->font);
        break;
    default:
        break;
    }
}

void EmfPlayer::playText(const EmfRecord& r) {
    EmfText text;
    if (!readText(r, &text, 0))
        return;
    QRect rect = edgesRect(text.Rect.left, text.Rect.top, text.Rect.right, text.Rect.bottom);
    const bool hasRect = (text.Options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    const std::int32_t* dx = text.Dx.size() == std::size_t(text.Text.size()) && !text.Dx.empty()
                                 ? text.Dx.data()
                                 : nullptr;
    m_gdi->extTextOut(text.Reference, text.Options, hasRect ? &rect : nullptr, text.Text, dx,
                      (text.Options & ETO_GLYPH_INDEX) != 0);
}

void EmfPlayer::PlayRecord(const EmfRecord& r) {
    GdiPainter& g = *m_gdi;
    switch (r.Type) {
    case EMR_HEADER:
    case EMR_EOF:
        break;
    case EMR_SETTEXTALIGN:
        g.setTextAlign(r.u32(8));
        break;
    case EMR_SETTEXTCOLOR:
        g.setTextColor(r.u32(8) & 0xFFFFFF);
        break;
    case EMR_SETBKCOLOR:
        g.setBkColor(r.u32(8) & 0xFFFFFF);
        break;
    case EMR_SETBKMODE:
        g.setBkMode(r.u32(8));
        break;
    case EMR_SETROP2:
        g.setRop2(r.u32(8));
        break;
    case EMR_SETPOLYFILLMODE:
        g.setPolyFillMode(r.u32(8));
        break;
    case EMR_SETSTRETCHBLTMODE:
        g.setStretchBltMode(r.u32(8));
        break;
    case EMR_SETMAPMODE:
        g.setMapMode(r.u32(8));
        break;
    case EMR_SETWINDOWEXTEX:
        g.setWindowExt(sizeAt(r, 8));
        break;
    case EMR_SETWINDOWORGEX:
        g.setWindowOrg(pointAt(r, 8));
        break;
    case EMR_SETVIEWPORTEXTEX:
        g.setViewportExt(sizeAt(r, 8));
        break;
    case EMR_SETVIEWPORTORGEX:
        g.setViewportOrg(pointAt(r, 8));
        break;
    case EMR_SCALEVIEWPORTEXTEX:
        g.scaleViewportExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
        break;
    case EMR_SCALEWINDOWEXTEX:
        g.scaleWindowExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
        break;
    case EMR_SETWORLDTRANSFORM:
        if (r.has(8, 24))
            g.setWorldTransform(xform(r, 8));
        break;
    case EMR_MODIFYWORLDTRANSFORM:
        if (r.has(8, 28))
            g.modifyWorldTransform(xform(r, 8), r.u32(32));
        break;
    case EMR_MOVETOEX:
        g.moveTo(pointAt(r, 8));
        break;
    case EMR_LINETO:
        g.lineTo(pointAt(r, 8));
        break;
    case EMR_RECTANGLE:
        g.rectangle(boxOf(r, 8));
        break;
    case EMR_ROUNDRECT:
        g.roundRect(boxOf(r, 8), sizeAt(r, 24));
        break;
    case EMR_ELLIPSE:
        g.ellipse(boxOf(r, 8));
        break;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
        g.arc(boxOf(r, 8), pointAt(r, 24), pointAt(r, 32),
              r.Type == EMR_CHORD ? 1
              : r.Type == EMR_PIE ? 2
                                  : 0);
        break;
    case EMR_POLYGON:
    case EMR_POLYGON16:
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16: {
        const bool small = r.Type >= EMR_POLYBEZIER16;
        const auto points = readPoints(r, 28, r.u32(24), small);
        if (points.empty())
            break;
        const int n = int(points.size());
        switch (r.Type) {
        case EMR_POLYGON:
        case EMR_POLYGON16:
            g.polygon(points.data(), n);
            break;
        case EMR_POLYLINE:
        case EMR_POLYLINE16:
            g.polyline(points.data(), n);
            break;
        case EMR_POLYLINETO:
        case EMR_POLYLINETO16:
            g.polylineTo(points.data(), n);
            break;
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16:
            g.polyBezier(points.data(), n, false);
            break;
        default:
            g.polyBezier(points.data(), n, true);
            break;
        }
        break;
    }
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16:
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16: {
        const bool small = r.Type == EMR_POLYPOLYGON16 || r.Type == EMR_POLYPOLYLINE16;
        const std::uint32_t polys = r.u32(24);
        const std::uint32_t total = r.u32(28);
        if (polys > r.Size / 4 || !r.has(32, polys * 4))
            break;
        std::vector<std::uint32_t> counts(polys);
        std::uint64_t sum = 0;
        for (std::uint32_t i = 0; i < polys; ++i) {
            counts[i] = r.u32(32 + i * 4);
            sum += counts[i];
        }
        if (sum != total)
            break;
        const auto points = readPoints(r, 32 + polys * 4, total, small);
        if (points.size() != total)
            break;
        if (r.Type == EMR_POLYPOLYGON || r.Type == EMR_POLYPOLYGON16) {
            g.polyPolygon(points.data(), counts.data(), int(polys));
        } else {
            const QPoint* p = points.data();
            for (std::uint32_t c : counts) {
                g.polyline(p, int(c));
                p += c;
            }
        }
        break;
    }
    case EMR_SETPIXELV:
        g.setPixel(pointAt(r, 8), r.u32(16));
        break;
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEPALETTE:
    case EMR_DELETEOBJECT:
        m_table.Apply(r);
        break;
    case EMR_SELECTOBJECT:
        selectObject(r.u32(8));
        break;
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA:
        playText(r);
        break;
    case EMR_STRETCHDIBITS: {
        const QImage image = readDib(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60));
        if (image.isNull())
            break;
        const QRect dest = extentRect(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
        // Source rows count from the bottom of a bottom-up bitmap in the record.
        QRect src = extentRect(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
        g.stretchImage(dest, image, src, r.u32(68));
        break;
    }
    case EMR_SETDIBITSTODEVICE: {
        const QImage image = readDib(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60));
        if (image.isNull())
            break;
        const QRect dest = extentRect(r.i32(24), r.i32(28), r.i32(40), r.i32(44));
        g.stretchImage(dest, image, extentRect(r.i32(32), r.i32(36), r.i32(40), r.i32(44)),
                       SRCCOPY);
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
        // Bounds, xDest, yDest, cxDest, cyDest, rop, xSrc, ySrc, xform, bk colour, usage,
        // offBmi, cbBmi, offBits, cbBits[, cxSrc, cySrc].
        const QRect dest = extentRect(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        const std::uint32_t rop = r.u32(40);
        const std::uint32_t cbBmi = r.u32(88);
        if (cbBmi == 0) {
            g.patBlt(dest, rop);
            break;
        }
        const QImage image = readDib(r, r.u32(84), cbBmi, r.u32(92), r.u32(96));
        if (image.isNull())
            break;
        QRect src(coord(r.i32(44)), coord(r.i32(48)), dest.width(), dest.height());
        if (r.Type == EMR_STRETCHBLT)
            src.setSize(sizeAt(r, 100));
        g.stretchImage(dest, image, src, rop);
        break;
    }
    case EMR_INTERSECTCLIPRECT:
        g.intersectClipRect(boxOf(r, 8));
        break;
    case EMR_EXCLUDECLIPRECT:
        g.excludeClipRect(boxOf(r, 8));
        break;
    case EMR_EXTSELECTCLIPRGN: {
        const std::uint32_t dataSize = r.u32(8);
        const std::uint32_t mode = r.u32(12);
        std::vector<QRect> rects;
        if (dataSize >= 32 && r.has(16, dataSize)) {
            const std::uint32_t count = r.u32(16 + 8);
            if (count <= (dataSize - 32) / 16) {
                for (std::uint32_t i = 0; i < count; ++i) {
                    const RectL b = r.rect(16 + 32 + i * 16);
                    rects.push_back(edgesRect(b.left, b.top, b.right, b.bottom));
                }
            }
        }
        g.selectClipRegion(rects, mode);
        break;
    }
    case EMR_OFFSETCLIPRGN:
        g.offsetClipRegion(pointAt(r, 8));
        break;
    case EMR_SAVEDC:
        g.saveDC();
        break;
    case EMR_RESTOREDC:
        g.restoreDC(r.i32(8));
        break;
    case EMR_BEGINPATH:
        g.beginPath();
        break;
    case EMR_ENDPATH:
        g.endPath();
        break;
    case EMR_ABORTPATH:
        g.abortPath();
        break;
    case EMR_CLOSEFIGURE:
        g.closeFigure();
        break;
    case EMR_FILLPATH:
        g.strokeAndFillPath(false, true);
        break;
    case EMR_STROKEPATH:
        g.strokeAndFillPath(true, false);
        break;
    case EMR_STROKEANDFILLPATH:
        g.strokeAndFillPath(true, true);
        break;
    case EMR_SELECTCLIPPATH:
        g.selectClipPath(r.u32(8));
        break;
    default:
        break; // records without a visible effect here are skipped
    }
}

} // namespace kw
