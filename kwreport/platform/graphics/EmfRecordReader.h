#pragma once

#include "platform/graphics/Gdi.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace kw {

// Enhanced-metafile record types.
enum EmrType : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPPERFLAGS = 16,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETCOLORADJUSTMENT = 23,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_SETMETARGN = 28,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE = 49,
    EMR_SETPALETTEENTRIES = 50,
    EMR_RESIZEPALETTE = 51,
    EMR_REALIZEPALETTE = 52,
    EMR_EXTFLOODFILL = 53,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT = 58,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_FLATTENPATH = 65,
    EMR_WIDENPATH = 66,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72,
    EMR_INVERTRGN = 73,
    EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_MASKBLT = 78,
    EMR_PLGBLT = 79,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
    EMR_POLYTEXTOUTA = 96,
    EMR_POLYTEXTOUTW = 97,
    EMR_SETICMMODE = 98,
    EMR_CREATECOLORSPACE = 99,
    EMR_SETCOLORSPACE = 100,
    EMR_DELETECOLORSPACE = 101,
    EMR_SMALLTEXTOUT = 108,
    EMR_ALPHABLEND = 114,
    EMR_SETLAYOUT = 115,
    EMR_TRANSPARENTBLT = 116,
    EMR_GRADIENTFILL = 118,
    EMR_SETTEXTJUSTIFICATION = 120,
    EMR_MAX = 122,
};

// The " EMF" signature of a header record.
inline constexpr std::uint32_t kEmfSignature = 0x464D4520;

// A rectangle as the format stores it (inclusive or exclusive depending on the field).
struct RectL {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const RectL&, const RectL&) = default;
};

// One record of a picture: its type, its size and its bytes (type and size included).
// Readers never read past Size: fields beyond it read as 0.
struct EmfRecord {
    std::uint32_t Type = 0;
    std::uint32_t Size = 0;
    const unsigned char* Data = nullptr;

    bool has(std::uint32_t offset, std::uint32_t bytes) const {
        return offset <= Size && bytes <= Size - offset;
    }
    std::uint32_t u32(std::uint32_t offset) const {
        std::uint32_t v = 0;
        if (has(offset, 4))
            std::memcpy(&v, Data + offset, 4);
        return v;
    }
    std::int32_t i32(std::uint32_t offset) const { return std::int32_t(u32(offset)); }
    std::uint16_t u16(std::uint32_t offset) const {
        std::uint16_t v = 0;
        if (has(offset, 2))
            std::memcpy(&v, Data + offset, 2);
        return v;
    }
    std::int16_t i16(std::uint32_t offset) const { return std::int16_t(u16(offset)); }
    std::uint8_t u8(std::uint32_t offset) const { return has(offset, 1) ? Data[offset] : 0; }
    float f32(std::uint32_t offset) const {
        float v = 0;
        if (has(offset, 4))
            std::memcpy(&v, Data + offset, 4);
        return v;
    }
    RectL rect(std::uint32_t offset) const {
        return RectL{i32(offset), i32(offset + 4), i32(offset + 8), i32(offset + 12)};
    }
    QPoint point(std::uint32_t offset) const { return QPoint(i32(offset), i32(offset + 4)); }
    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char*>(Data), int(Size)); }
};

struct EmfHeader {
    RectL Bounds; // device units, inclusive
    RectL Frame;  // .01 mm, inclusive
    std::uint32_t Version = 0;
    std::uint32_t Bytes = 0;
    std::uint32_t Records = 0;
    std::uint16_t Handles = 0;
    QString Description; // creator and description, separated by a NUL
    QSize Device;        // reference device in pixels
    QSize Millimeters;   // reference device in millimetres
    QSize Micrometers;   // when the header has it, else 0
    // The frame converted to device pixels of the reference device.
    QRectF framePixels() const;
};

// The text of an EMR_EXTTEXTOUTW/A record.
struct EmfText {
    RectL Bounds;
    std::uint32_t GraphicsMode = 1;
    float ExScale = 0, EyScale = 0;
    QPoint Reference;
    std::uint32_t Options = 0;
    RectL Rect;
    QString Text;
    std::vector<std::int32_t> Dx; // empty when the record has none
};

// Where the reading of a picture stopped: the record (counted from 0, the header being 0),
// its byte offset, type and size as stored. Record is -1 when the header itself is at fault.
struct EmfFault {
    enum Kind { None, Header, BadSize, Truncated, NoEnd, SecondHeader };
    Kind What = None;
    int Record = -1;
    std::uint32_t Offset = 0;
    std::uint32_t Type = 0;
    std::uint32_t Size = 0;
};

// Reads the records of an enhanced metafile in order. Malformed pictures end the reading
// with an error; nothing is read outside the data.
class EmfRecordReader {
public:
    explicit EmfRecordReader(const QByteArray& data);

    bool IsValid() const { return m_valid; }
    const QString& ErrorString() const { return m_error; }
    const EmfFault& Fault() const { return m_fault; }
    const EmfHeader& Header() const { return m_header; }
    // The next record; false at the end (after EMR_EOF) or on an error.
    bool Next(EmfRecord* record);
    bool AtEnd() const { return m_done; }
    // Every record, header and EMR_EOF included (stops at the first error).
    std::vector<EmfRecord> Records();

    static QString TypeName(std::uint32_t type);

private:
    void fail(const QString& message, EmfFault::Kind what = EmfFault::Header,
              std::uint32_t type = 0, std::uint32_t size = 0);
    const QByteArray m_data;
    EmfFault m_fault;
    int m_index = 0;
    EmfHeader m_header;
    std::uint32_t m_offset = 0;
    bool m_valid = false;
    bool m_done = false;
    QString m_error;
};

// Field readers for the records the library's readers need.
LogFont readLogFont(const EmfRecord& record, std::uint32_t offset);
LogPen readLogPen(const EmfRecord& record);     // EMR_CREATEPEN or EMR_EXTCREATEPEN
LogBrush readLogBrush(const EmfRecord& record); // EMR_CREATEBRUSHINDIRECT
bool readText(const EmfRecord& record, EmfText* text, int codePage = 0);
// A device-independent bitmap (BITMAPINFO at offBmi, bits at offBits) as an image.
QImage readDib(const EmfRecord& record, std::uint32_t offBmi, std::uint32_t cbBmi,
               std::uint32_t offBits, std::uint32_t cbBits);

// The objects that records create, by handle index, as the enumeration keeps them.
struct EmfObject {
    enum Kind { None, Pen, Brush, Font, Other };
    Kind kind = None;
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

class EmfHandleTable {
public:
    explicit EmfHandleTable(int count = 1) { m_objects.resize(std::size_t(std::max(1, count))); }
    int Count() const { return int(m_objects.size()); }
    const EmfObject* Object(std::uint32_t index) const;
    // Creates or deletes objects for the records that do so.
    void Apply(const EmfRecord& record);

private:
    std::vector<EmfObject> m_objects;
};

// Calls Proc for every record in order with the handle table as it stands before the
// record; Proc returns false to stop. Returns false (and sets Error) on a malformed
// picture; the records before the fault are still enumerated.
using EnhMetaFileProc = std::function<bool(EmfHandleTable& Table, const EmfRecord& Record)>;
bool EnumEnhMetaFile(const QByteArray& Data, const EnhMetaFileProc& Proc, QString* Error = nullptr);
// The same, telling where the reading stopped.
bool EnumEnhMetaFile(const QByteArray& Data, const EnhMetaFileProc& Proc, QString* Error,
                     EmfFault* Fault);

} // namespace kw
