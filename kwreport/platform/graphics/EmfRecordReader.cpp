#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/JpegSource.h"

#include <QBuffer>
#include <QImageReader>

#include <QObject>

namespace kw {

QRectF EmfHeader::framePixels() const {
    double umX = Micrometers.width() > 0 ? Micrometers.width() : Millimeters.width() * 1000.0;
    double umY = Micrometers.height() > 0 ? Micrometers.height() : Millimeters.height() * 1000.0;
    if (umX <= 0 || umY <= 0 || Device.width() <= 0 || Device.height() <= 0) {
        umX = umY = 25400.0; // 96 pixels per inch
        const double px = 960.0 / 10;
        return QRectF(Frame.left * px / 2540.0, Frame.top * px / 2540.0,
                      (double(Frame.right) - Frame.left) * px / 2540.0,
                      (double(Frame.bottom) - Frame.top) * px / 2540.0);
    }
    // Frame units are 10 micrometres. Differences in double: a damaged header may hold
    // coordinates whose difference leaves the 32-bit range.
    const double sx = Device.width() / umX * 10.0;
    const double sy = Device.height() / umY * 10.0;
    return QRectF(Frame.left * sx, Frame.top * sy, (double(Frame.right) - Frame.left) * sx,
                  (double(Frame.bottom) - Frame.top) * sy);
}

EmfRecordReader::EmfRecordReader(const QByteArray& data) : m_data(data) {
    if (m_data.size() < 88) {
        fail(QStringLiteral("The picture is too short for an enhanced metafile header."));
        return;
    }
    EmfRecord header;
    header.Type = 0;
    std::memcpy(&header.Type, m_data.constData(), 4);
    std::memcpy(&header.Size, m_data.constData() + 4, 4);
    header.Data = reinterpret_cast<const unsigned char*>(m_data.constData());
    if (header.Type != EMR_HEADER || header.u32(40) != kEmfSignature) {
        fail(QStringLiteral("The data is no enhanced metafile."));
        return;
    }
    if (header.Size < 88 || header.Size > std::uint32_t(m_data.size()) || header.Size % 4) {
        fail(QStringLiteral("The header record has an invalid size (%1).").arg(header.Size));
        return;
    }
    m_header.Bounds = header.rect(8);
    m_header.Frame = header.rect(24);
    m_header.Version = header.u32(44);
    m_header.Bytes = header.u32(48);
    m_header.Records = header.u32(52);
    m_header.Handles = header.u16(56);
    const std::uint32_t nDescription = header.u32(60);
    const std::uint32_t offDescription = header.u32(64);
    m_header.Device = QSize(header.i32(72), header.i32(76));
    m_header.Millimeters = QSize(header.i32(80), header.i32(84));
    if (header.Size >= 108 && (offDescription == 0 || offDescription >= 108))
        m_header.Micrometers = QSize(header.i32(100), header.i32(104));
    if (nDescription > 0 && offDescription >= 88 && header.has(offDescription, nDescription * 2)) {
        for (std::uint32_t i = 0; i < nDescription; ++i)
            m_header.Description.append(QChar(header.u16(offDescription + i * 2)));
    }
    m_valid = true;
}

void EmfRecordReader::fail(const QString& message, EmfFault::Kind what, std::uint32_t type,
                           std::uint32_t size) {
    m_error = message;
    m_done = true;
    m_fault.What = what;
    m_fault.Record = what == EmfFault::Header ? -1 : m_index;
    m_fault.Offset = m_offset;
    m_fault.Type = type;
    m_fault.Size = size;
}

bool EmfRecordReader::Next(EmfRecord* record) {
    if (m_done || !m_valid)
        return false;
    const auto total = std::uint32_t(m_data.size());
    if (m_offset >= total) {
        // A picture without EMR_EOF: what is there is still read.
        fail(QStringLiteral("The picture ends without an end-of-file record."), EmfFault::NoEnd);
        return false;
    }
    if (total - m_offset < 8) {
        fail(QStringLiteral("Truncated record at offset %1.").arg(m_offset), EmfFault::Truncated);
        return false;
    }
    EmfRecord r;
    std::memcpy(&r.Type, m_data.constData() + m_offset, 4);
    std::memcpy(&r.Size, m_data.constData() + m_offset + 4, 4);
    r.Data = reinterpret_cast<const unsigned char*>(m_data.constData()) + m_offset;
    if (r.Size < 8 || r.Size % 4 != 0 || r.Size > total - m_offset) {
        fail(QStringLiteral("Record %1 at offset %2 has an invalid size (%3).")
                 .arg(TypeName(r.Type))
                 .arg(m_offset)
                 .arg(r.Size),
             EmfFault::BadSize, r.Type, r.Size);
        return false;
    }
    if (m_offset > 0 && r.Type == EMR_HEADER) {
        fail(QStringLiteral("A second header record at offset %1.").arg(m_offset),
             EmfFault::SecondHeader, r.Type, r.Size);
        return false;
    }
    m_offset += r.Size;
    ++m_index;
    if (r.Type == EMR_EOF)
        m_done = true;
    *record = r;
    return true;
}

std::vector<EmfRecord> EmfRecordReader::Records() {
    std::vector<EmfRecord> records;
    EmfRecord r;
    while (Next(&r))
        records.push_back(r);
    return records;
}

QString EmfRecordReader::TypeName(std::uint32_t type) {
    static const char* const names[] = {
        nullptr,
        "EMR_HEADER",
        "EMR_POLYBEZIER",
        "EMR_POLYGON",
        "EMR_POLYLINE",
        "EMR_POLYBEZIERTO",
        "EMR_POLYLINETO",
        "EMR_POLYPOLYLINE",
        "EMR_POLYPOLYGON",
        "EMR_SETWINDOWEXTEX",
        "EMR_SETWINDOWORGEX",
        "EMR_SETVIEWPORTEXTEX",
        "EMR_SETVIEWPORTORGEX",
        "EMR_SETBRUSHORGEX",
        "EMR_EOF",
        "EMR_SETPIXELV",
        "EMR_SETMAPPERFLAGS",
        "EMR_SETMAPMODE",
        "EMR_SETBKMODE",
        "EMR_SETPOLYFILLMODE",
        "EMR_SETROP2",
        "EMR_SETSTRETCHBLTMODE",
        "EMR_SETTEXTALIGN",
        "EMR_SETCOLORADJUSTMENT",
        "EMR_SETTEXTCOLOR",
        "EMR_SETBKCOLOR",
        "EMR_OFFSETCLIPRGN",
        "EMR_MOVETOEX",
        "EMR_SETMETARGN",
        "EMR_EXCLUDECLIPRECT",
        "EMR_INTERSECTCLIPRECT",
        "EMR_SCALEVIEWPORTEXTEX",
        "EMR_SCALEWINDOWEXTEX",
        "EMR_SAVEDC",
        "EMR_RESTOREDC",
        "EMR_SETWORLDTRANSFORM",
        "EMR_MODIFYWORLDTRANSFORM",
        "EMR_SELECTOBJECT",
        "EMR_CREATEPEN",
        "EMR_CREATEBRUSHINDIRECT",
        "EMR_DELETEOBJECT",
        "EMR_ANGLEARC",
        "EMR_ELLIPSE",
        "EMR_RECTANGLE",
        "EMR_ROUNDRECT",
        "EMR_ARC",
        "EMR_CHORD",
        "EMR_PIE",
        "EMR_SELECTPALETTE",
        "EMR_CREATEPALETTE",
        "EMR_SETPALETTEENTRIES",
        "EMR_RESIZEPALETTE",
        "EMR_REALIZEPALETTE",
        "EMR_EXTFLOODFILL",
        "EMR_LINETO",
        "EMR_ARCTO",
        "EMR_POLYDRAW",
        "EMR_SETARCDIRECTION",
        "EMR_SETMITERLIMIT",
        "EMR_BEGINPATH",
        "EMR_ENDPATH",
        "EMR_CLOSEFIGURE",
        "EMR_FILLPATH",
        "EMR_STROKEANDFILLPATH",
        "EMR_STROKEPATH",
        "EMR_FLATTENPATH",
        "EMR_WIDENPATH",
        "EMR_SELECTCLIPPATH",
        "EMR_ABORTPATH",
        nullptr,
        "EMR_GDICOMMENT",
        "EMR_FILLRGN",
        "EMR_FRAMERGN",
        "EMR_INVERTRGN",
        "EMR_PAINTRGN",
        "EMR_EXTSELECTCLIPRGN",
        "EMR_BITBLT",
        "EMR_STRETCHBLT",
        "EMR_MASKBLT",
        "EMR_PLGBLT",
        "EMR_SETDIBITSTODEVICE",
        "EMR_STRETCHDIBITS",
        "EMR_EXTCREATEFONTINDIRECTW",
        "EMR_EXTTEXTOUTA",
        "EMR_EXTTEXTOUTW",
        "EMR_POLYBEZIER16",
        "EMR_POLYGON16",
        "EMR_POLYLINE16",
        "EMR_POLYBEZIERTO16",
        "EMR_POLYLINETO16",
        "EMR_POLYPOLYLINE16",
        "EMR_POLYPOLYGON16",
        "EMR_POLYDRAW16",
        "EMR_CREATEMONOBRUSH",
        "EMR_CREATEDIBPATTERNBRUSHPT",
        "EMR_EXTCREATEPEN",
        "EMR_POLYTEXTOUTA",
        "EMR_POLYTEXTOUTW",
        "EMR_SETICMMODE",
        "EMR_CREATECOLORSPACE",
        "EMR_SETCOLORSPACE",
        "EMR_DELETECOLORSPACE",
        "EMR_GLSRECORD",
        "EMR_GLSBOUNDEDRECORD",
        "EMR_PIXELFORMAT",
        "EMR_DRAWESCAPE",
        "EMR_EXTESCAPE",
        nullptr,
        "EMR_SMALLTEXTOUT",
        "EMR_FORCEUFIMAPPING",
        "EMR_NAMEDESCAPE",
        "EMR_COLORCORRECTPALETTE",
        "EMR_SETICMPROFILEA",
        "EMR_SETICMPROFILEW",
        "EMR_ALPHABLEND",
        "EMR_SETLAYOUT",
        "EMR_TRANSPARENTBLT",
        nullptr,
        "EMR_GRADIENTFILL",
        "EMR_SETLINKEDUFIS",
        "EMR_SETTEXTJUSTIFICATION",
        "EMR_COLORMATCHTOTARGETW",
        "EMR_CREATECOLORSPACEW",
    };
    if (type < sizeof(names) / sizeof(names[0]) && names[type])
        return QString::fromLatin1(names[type]);
    return QStringLiteral("EMR_%1").arg(type);
}

LogFont readLogFont(const EmfRecord& r, std::uint32_t o) {
    LogFont f;
    f.height = r.i32(o);
    f.width = r.i32(o + 4);
    f.escapement = r.i32(o + 8);
    f.orientation = r.i32(o + 12);
    f.weight = r.i32(o + 16);
    f.italic = r.u8(o + 20);
    f.underline = r.u8(o + 21);
    f.strikeOut = r.u8(o + 22);
    f.charSet = r.u8(o + 23);
    f.outPrecision = r.u8(o + 24);
    f.clipPrecision = r.u8(o + 25);
    f.quality = r.u8(o + 26);
    f.pitchAndFamily = r.u8(o + 27);
    QString face;
    for (std::uint32_t i = 0; i < 32; ++i) {
        const std::uint16_t ch = r.u16(o + 28 + i * 2);
        if (ch == 0)
            break;
        face.append(QChar(ch));
    }
    f.faceName = face;
    return f;
}

LogPen readLogPen(const EmfRecord& r) {
    LogPen pen;
    if (r.Type == EMR_CREATEPEN) {
        pen.style = r.u32(12);
        pen.width = r.i32(16);
        pen.color = r.u32(24);
    } else { // EMR_EXTCREATEPEN: ihPen, offBmi, cbBmi, offBits, cbBits, then LogPenEx
        pen.style = r.u32(28);
        pen.width = r.i32(32);
        pen.color = r.u32(40);
        if (r.u32(36) == BS_NULL)
            pen.style = PS_NULL;
        // Cosmetic pens are one pixel wide whatever the width says.
        if (!(pen.style & PS_GEOMETRIC))
            pen.width = 0;
    }
    pen.color &= 0x00FFFFFF;
    return pen;
}

LogBrush readLogBrush(const EmfRecord& r) {
    return LogBrush{r.u32(12), r.u32(16) & 0x00FFFFFF, r.u32(20)};
}

bool readText(const EmfRecord& r, EmfText* t, int codePage) {
    if (r.Type != EMR_EXTTEXTOUTW && r.Type != EMR_EXTTEXTOUTA)
        return false;
    if (!r.has(0, 76))
        return false;
    t->Bounds = r.rect(8);
    t->GraphicsMode = r.u32(24);
    t->ExScale = r.f32(28);
    t->EyScale = r.f32(32);
    t->Reference = r.point(36);
    const std::uint32_t nChars = r.u32(44);
    const std::uint32_t offString = r.u32(48);
    t->Options = r.u32(52);
    t->Rect = r.rect(56);
    const std::uint32_t offDx = r.u32(72);
    const bool wide = r.Type == EMR_EXTTEXTOUTW;
    const std::uint32_t charBytes = wide ? 2 : 1;
    if (nChars > r.Size || !r.has(offString, nChars * charBytes))
        return false;
    if (wide) {
        // Unaligned text (only in malformed pictures) is copied character by character.
        if (reinterpret_cast<quintptr>(r.Data + offString) % 2 == 0) {
            t->Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(r.Data + offString),
                                         qsizetype(nChars));
        } else {
            t->Text.clear();
            for (std::uint32_t i = 0; i < nChars; ++i)
                t->Text.append(QChar(r.u16(offString + i * 2)));
        }
    } else {
        const QByteArray bytes(reinterpret_cast<const char*>(r.Data + offString), int(nChars));
        t->Text = decodeCodePage(bytes, codePage > 0 ? codePage : ansiCodePage());
    }
    t->Dx.clear();
    const std::uint32_t step = (t->Options & ETO_PDY) ? 8 : 4;
    if (offDx >= 76 && nChars > 0 && r.has(offDx, nChars * step)) {
        t->Dx.resize(nChars);
        for (std::uint32_t i = 0; i < nChars; ++i)
            t->Dx[i] = r.i32(offDx + i * step);
    }
    return true;
}

namespace {

// Bitmap compressions whose bits are a whole JPEG or PNG file.
constexpr std::uint32_t BI_JPEG = 4;
constexpr std::uint32_t BI_PNG = 5;

} // namespace

QImage readDib(const EmfRecord& r, std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
               std::uint32_t cbBits) {
    if (cbBmi < 40 || !r.has(offBmi, cbBmi) || !r.has(offBits, cbBits))
        return QImage();
    const std::uint32_t headerSize = r.u32(offBmi);
    const std::int32_t width = r.i32(offBmi + 4);
    std::int32_t height = r.i32(offBmi + 8);
    const std::uint16_t bits = r.u16(offBmi + 14);
    const std::uint32_t compression = r.u32(offBmi + 16);
    std::uint32_t colorsUsed = r.u32(offBmi + 32);
    if (headerSize < 40 || width <= 0 || height == 0 || width > 30000 || std::abs(height) > 30000)
        return QImage();
    const bool topDown = height < 0;
    height = std::abs(height);
    if (compression == BI_JPEG || compression == BI_PNG) {
        // The bits are a JPEG or PNG file of the bitmap's size; data that cannot be read
        // leaves the picture out.
        const QByteArray data = QByteArray::fromRawData(
            reinterpret_cast<const char*>(r.Data + offBits), qsizetype(cbBits));
        QImage image;
        if (compression == BI_JPEG) {
            image = DecodeJpeg(QByteArray(data.constData(), data.size()));
        } else {
            QBuffer buffer;
            buffer.setData(data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "png");
            if (reader.size().width() <= 30000 && reader.size().height() <= 30000)
                image = reader.read();
        }
        if (image.isNull() || image.width() != width || image.height() != height)
            return QImage();
        return image;
    }
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32)))
        return QImage(); // run-length data is not read
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return QImage();
    const std::uint64_t stride = ((std::uint64_t(width) * bits + 31) / 32) * 4;
    if (stride * std::uint64_t(height) > cbBits)
        return QImage();
    if (bits <= 8 && colorsUsed == 0)
        colorsUsed = 1u << bits;
    const std::uint32_t paletteOffset = offBmi + headerSize + (compression == 3 ? 12 : 0);
    std::vector<QRgb> palette;
    if (bits <= 8) {
        if (!r.has(paletteOffset, colorsUsed * 4))
            return QImage();
        for (std::uint32_t i = 0; i < colorsUsed; ++i) {
            const std::uint32_t q = r.u32(paletteOffset + i * 4);
            palette.push_back(qRgb(int((q >> 16) & 0xFF), int((q >> 8) & 0xFF), int(q & 0xFF)));
        }
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    const unsigned char* base = r.Data + offBits;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = base + stride * std::uint64_t(topDown ? y : height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (bits) {
            case 1: {
                const unsigned idx = (row[x / 8] >> (7 - x % 8)) & 1;
                out[x] = idx < palette.size() ? palette[idx] : 0;
                break;
            }
            case 4: {
                const unsigned idx = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
                out[x] = idx < palette.size() ? palette[idx] : 0;
                break;
            }
            case 8: {
                const unsigned idx = row[x];
                out[x] = idx < palette.size() ? palette[idx] : 0;
                break;
            }
            case 16: {
                const unsigned v = unsigned(row[x * 2]) | (unsigned(row[x * 2 + 1]) << 8);
                out[x] = qRgb(int(((v >> 10) & 31) * 255 / 31), int(((v >> 5) & 31) * 255 / 31),
                              int((v & 31) * 255 / 31));
                break;
            }
            case 24:
                out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
                break;
            default:
                out[x] = qRgb(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
                break;
            }
        }
    }
    return image;
}

const EmfObject* EmfHandleTable::Object(std::uint32_t index) const {
    if (index >= m_objects.size() || m_objects[index].kind == EmfObject::None)
        return nullptr;
    return &m_objects[index];
}

void EmfHandleTable::Apply(const EmfRecord& r) {
    auto slot = [&](std::uint32_t index) -> EmfObject* {
        if (index == 0 || index >= 0x10000)
            return nullptr;
        if (index >= m_objects.size())
            m_objects.resize(index + 1);
        return &m_objects[index];
    };
    switch (r.Type) {
    case EMR_HEADER:
        m_objects.assign(std::max<std::size_t>(1, r.u16(56)), EmfObject{});
        break;
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
        if (EmfObject* o = slot(r.u32(8))) {
            o->kind = EmfObject::Pen;
            o->pen = readLogPen(r);
        }
        break;
    case EMR_CREATEBRUSHINDIRECT:
        if (EmfObject* o = slot(r.u32(8))) {
            o->kind = EmfObject::Brush;
            o->brush = readLogBrush(r);
        }
        break;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
        if (EmfObject* o = slot(r.u32(8))) {
            o->kind = EmfObject::Brush;
            o->brush = LogBrush{BS_SOLID, 0x808080, 0};
        }
        break;
    case EMR_EXTCREATEFONTINDIRECTW:
        if (EmfObject* o = slot(r.u32(8))) {
            o->kind = EmfObject::Font;
            o->font = readLogFont(r, 12);
        }
        break;
    case EMR_CREATEPALETTE:
    case EMR_CREATECOLORSPACE:
        if (EmfObject* o = slot(r.u32(8)))
            o->kind = EmfObject::Other;
        break;
    case EMR_DELETEOBJECT:
        if (EmfObject* o = slot(r.u32(8)))
            *o = EmfObject{};
        break;
    default:
        break;
    }
}

bool EnumEnhMetaFile(const QByteArray& Data, const EnhMetaFileProc& Proc, QString* Error) {
    return EnumEnhMetaFile(Data, Proc, Error, nullptr);
}

bool EnumEnhMetaFile(const QByteArray& Data, const EnhMetaFileProc& Proc, QString* Error,
                     EmfFault* Fault) {
    EmfRecordReader reader(Data);
    if (!reader.IsValid()) {
        if (Error)
            *Error = reader.ErrorString();
        if (Fault)
            *Fault = reader.Fault();
        return false;
    }
    EmfHandleTable table(reader.Header().Handles);
    EmfRecord record;
    while (reader.Next(&record)) {
        if (!Proc(table, record))
            return true;
        table.Apply(record);
    }
    if (!reader.ErrorString().isEmpty()) {
        if (Error)
            *Error = reader.ErrorString();
        if (Fault)
            *Fault = reader.Fault();
        return false;
    }
    return true;
}

} // namespace kw
