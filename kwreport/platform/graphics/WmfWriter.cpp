#include "platform/graphics/WmfWriter.h"

#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"

#include <QTransform>
#include <QtEndian>

#include <cmath>
#include <numbers>
#include <unordered_map>

namespace kw {

namespace {

enum : std::uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKCOLOR = 0x0201,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_RESTOREDC = 0x0127,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_POLYPOLYGON = 0x0538,
    META_TEXTOUT = 0x0521,
    META_EXTTEXTOUT = 0x0A32,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_DIBBITBLT = 0x0940,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_CREATEPALETTE = 0x00F7,
    META_CREATEREGION = 0x06FF,
    META_CREATEPATTERNBRUSH = 0x01F9,
};

std::int16_t clamp16(double v) {
    return std::int16_t(std::clamp<long>(std::lround(v), -32768, 32767));
}

// ---------------------------------------------------------------------------------------
// Enhanced to Windows metafile

class WmfBuilder {
public:
    QByteArray body;
    std::uint32_t maxRecord = 3;
    std::vector<bool> slots;

    void begin(std::uint16_t function) {
        m_start = body.size();
        dword(0);
        word(function);
    }
    void word(std::uint16_t v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        body.append(b, 2);
    }
    void sword(std::int16_t v) { word(std::uint16_t(v)); }
    void dword(std::uint32_t v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        body.append(b, 4);
    }
    void bytes(const QByteArray& b) {
        body.append(b);
        if (b.size() % 2)
            body.append('\0');
    }
    void end() {
        const std::uint32_t words = std::uint32_t(body.size() - m_start) / 2;
        qToLittleEndian<quint32>(words, body.data() + m_start);
        maxRecord = std::max(maxRecord, words);
    }
    void simple(std::uint16_t function, std::uint16_t v) {
        begin(function);
        word(v);
        end();
    }
    int allocSlot() {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!slots[i]) {
                slots[i] = true;
                return int(i);
            }
        slots.push_back(true);
        return int(slots.size() - 1);
    }
    void deleteSlot(int slot) {
        if (slot < 0)
            return;
        simple(META_DELETEOBJECT, std::uint16_t(slot));
        slots[std::size_t(slot)] = false;
    }

private:
    qsizetype m_start = 0;
};

class EmfToWmf {
public:
    WmfBuilder out;

    void run(const QByteArray& emf);

private:
    struct Saved {
        bool emf; // a state the picture saved; else one saved for its clipping
        QTransform world;
        QPoint viewport;
        int pen, brush, font;
        LogFont fontLog;
    };
    QTransform map() const {
        QTransform t = m_world;
        t *= QTransform::fromTranslate(m_viewport.x(), m_viewport.y());
        return t;
    }
    QPointF pt(QPoint p) const { return map().map(QPointF(p)); }
    QRectF box(const RectL& r) const {
        return map().mapRect(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)));
    }
    void boxRecord(std::uint16_t function, const RectL& r) {
        const QRectF b = box(r);
        out.begin(function);
        out.sword(clamp16(b.bottom()));
        out.sword(clamp16(b.right()));
        out.sword(clamp16(b.top()));
        out.sword(clamp16(b.left()));
        out.end();
    }
    int createPen(const LogPen& pen) {
        const int slot = out.allocSlot();
        out.begin(META_CREATEPENINDIRECT);
        out.word(std::uint16_t(pen.style & 0xFFFF));
        out.sword(clamp16(pen.width * std::abs(map().m11())));
        out.sword(0);
        out.dword(pen.color);
        out.end();
        return slot;
    }
    int createBrush(const LogBrush& brush) {
        const int slot = out.allocSlot();
        out.begin(META_CREATEBRUSHINDIRECT);
        out.word(std::uint16_t(brush.style));
        out.dword(brush.color);
        out.word(std::uint16_t(brush.hatch));
        out.end();
        return slot;
    }
    int createFont(const LogFont& f, int charSet) {
        // The default character set is written as the one of the code page its texts are
        // written in, so that readers elsewhere decode them the same way.
        if (charSet == DEFAULT_CHARSET)
            charSet = charsetOfCodePage(ansiCodePage());
        const int slot = out.allocSlot();
        const double sy = std::sqrt(std::abs(map().determinant()));
        out.begin(META_CREATEFONTINDIRECT);
        out.sword(clamp16(f.height * sy));
        out.sword(clamp16(f.width * sy));
        out.sword(std::int16_t(f.escapement));
        out.sword(std::int16_t(f.orientation));
        out.sword(std::int16_t(f.weight));
        QByteArray b;
        b.append(char(f.italic));
        b.append(char(f.underline));
        b.append(char(f.strikeOut));
        b.append(char(charSet));
        b.append(char(f.outPrecision));
        b.append(char(f.clipPrecision));
        b.append(char(f.quality));
        b.append(char(f.pitchAndFamily));
        QByteArray face = encodeCodePage(f.faceName, 1252).left(31);
        face.append('\0');
        b.append(face);
        out.bytes(b);
        out.end();
        return slot;
    }
    int stockSlot(std::uint32_t index) {
        auto it = m_stock.find(index);
        if (it != m_stock.end())
            return it->second;
        int slot = -1;
        switch (index) {
        case WHITE_BRUSH:
            slot = createBrush({BS_SOLID, 0xFFFFFF, 0});
            break;
        case LTGRAY_BRUSH:
            slot = createBrush({BS_SOLID, 0xC0C0C0, 0});
            break;
        case GRAY_BRUSH:
            slot = createBrush({BS_SOLID, 0x808080, 0});
            break;
        case DKGRAY_BRUSH:
            slot = createBrush({BS_SOLID, 0x404040, 0});
            break;
        case BLACK_BRUSH:
            slot = createBrush({BS_SOLID, 0, 0});
            break;
        case NULL_BRUSH:
            slot = createBrush({BS_NULL, 0, 0});
            break;
        case WHITE_PEN:
            slot = createPen({PS_SOLID, 0, 0xFFFFFF});
            break;
        case BLACK_PEN:
            slot = createPen({PS_SOLID, 0, 0});
            break;
        case NULL_PEN:
            slot = createPen({PS_NULL, 0, 0});
            break;
        default: {
            LogFont f;
            f.faceName = QStringLiteral("Arial");
            f.height = -13;
            slot = createFont(f, f.charSet);
            break;
        }
        }
        m_stock[index] = slot;
        return slot;
    }
    void select(int slot) {
        if (slot >= 0)
            out.simple(META_SELECTOBJECT, std::uint16_t(slot));
    }
    void reselectAll() {
        select(m_pen);
        select(m_brush);
        select(m_font);
        out.begin(META_SETTEXTCOLOR);
        out.dword(m_textColor);
        out.end();
        out.begin(META_SETBKCOLOR);
        out.dword(m_bkColor);
        out.end();
        out.simple(META_SETBKMODE, std::uint16_t(m_bkMode));
        out.simple(META_SETTEXTALIGN, std::uint16_t(m_textAlign));
    }
    void text(const EmfRecord& r);
    void points(std::uint16_t function, const EmfRecord& r, bool small);

    EmfHandleTable m_table;
    std::unordered_map<std::uint32_t, int> m_slots; // picture handle -> slot
    std::unordered_map<std::uint32_t, int> m_stock;
    QTransform m_world;
    QPoint m_viewport;
    int m_pen = -1, m_brush = -1, m_font = -1;
    LogFont m_fontLog;
    std::uint32_t m_textColor = 0, m_bkColor = 0xFFFFFF, m_bkMode = OPAQUE, m_textAlign = 0;
    std::vector<Saved> m_saved;
};

void EmfToWmf::points(std::uint16_t function, const EmfRecord& r, bool small) {
    const std::uint32_t count = r.u32(24);
    const std::uint32_t step = small ? 4 : 8;
    if (count == 0 || count > 0x7FFF || !r.has(28, count * step))
        return;
    out.begin(function);
    out.sword(std::int16_t(count));
    const QTransform t = map();
    for (std::uint32_t i = 0; i < count; ++i) {
        const QPoint p = small ? QPoint(r.i16(28 + i * 4), r.i16(30 + i * 4))
                               : QPoint(r.i32(28 + i * 8), r.i32(32 + i * 8));
        const QPointF m = t.map(QPointF(p));
        out.sword(clamp16(m.x()));
        out.sword(clamp16(m.y()));
    }
    out.end();
}

// The code pages a text falls back to, in this order, for characters its font's code page
// cannot hold.
constexpr int kFallbackCodePages[] = {1252, 1251, 1250, 1253, 1254, 1257, 1255, 1256, 1258, 874};

// Splits a text into runs that each fit one code page: a run keeps going while its code
// page holds the next character; a new run takes the font's code page when that holds the
// character, else the first fallback that does. A character no code page holds stays in
// the run it meets (and is written as "?").
std::vector<std::pair<qsizetype, int>> codePageRuns(QStringView text, int fontCodePage) {
    std::vector<std::pair<qsizetype, int>> runs; // start, code page
    int current = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QStringView one = text.mid(i, n);
        const bool ascii = n == 1 && one[0].unicode() < 0x80;
        if (current == 0 || (!ascii && !codePageHolds(current, one))) {
            int chosen = 0;
            if (ascii || codePageHolds(fontCodePage, one)) {
                chosen = fontCodePage;
            } else {
                for (const int codePage : kFallbackCodePages)
                    if (codePageHolds(codePage, one)) {
                        chosen = codePage;
                        break;
                    }
            }
            if (chosen != 0 && chosen != current) {
                runs.emplace_back(i, chosen);
                current = chosen;
            } else if (current == 0) {
                runs.emplace_back(i, fontCodePage);
                current = fontCodePage;
            }
        }
        i += n;
    }
    return runs;
}

void EmfToWmf::text(const EmfRecord& r) {
    EmfText t;
    if (!readText(r, &t, codePageOfCharset(m_fontLog.charSet)) || t.Text.isEmpty())
        return;
    const int fontCodePage = codePageOfCharset(m_fontLog.charSet);
    // Every text carries its advances, so that readers place it as we laid it out.
    if (t.Dx.size() != std::size_t(t.Text.size()))
        FontMetrics::of(m_fontLog).advances(t.Text, &t.Dx);

    std::vector<std::pair<qsizetype, int>> runs;
    if (codePageHolds(fontCodePage, t.Text))
        runs.emplace_back(0, fontCodePage);
    else
        runs = codePageRuns(t.Text, fontCodePage);

    const QTransform m = map();
    // Runs after the first are placed by their advances, left aligned, along the baseline.
    long total = 0;
    for (const std::int32_t dx : t.Dx)
        total += dx;
    const std::uint32_t hAlign = m_textAlign & TA_CENTER;
    const bool split = runs.size() > 1;
    const bool placeRuns = split && !(m_textAlign & TA_UPDATECP);
    double start = 0; // where the text begins, along the baseline from the reference
    if (hAlign == TA_CENTER)
        start = -total / 2.0;
    else if (hAlign == TA_RIGHT)
        start = -double(total);
    const double angle = m_fontLog.escapement / 10.0 * std::numbers::pi / 180.0;
    if (placeRuns && hAlign != TA_LEFT)
        out.simple(META_SETTEXTALIGN, std::uint16_t(m_textAlign & ~TA_CENTER));

    double offset = start;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const qsizetype from = runs[k].first;
        const qsizetype to = k + 1 < runs.size() ? runs[k + 1].first : t.Text.size();
        const int codePage = runs[k].second;
        const QStringView part = QStringView(t.Text).mid(from, to - from);

        QPointF ref = QPointF(t.Reference);
        if (placeRuns)
            ref += QPointF(offset * std::cos(angle), -offset * std::sin(angle));
        ref = m.map(ref);

        int variant = -1;
        if (codePage != fontCodePage) {
            variant = createFont(m_fontLog, charsetOfCodePage(codePage));
            select(variant);
        }
        // The bytes of the run with one advance per byte: a character of two bytes has its
        // advance on the first.
        QByteArray bytes = encodeCodePage(part, codePage);
        std::vector<long> advances;
        const bool singleBytes = bytes.size() == part.size();
        if (singleBytes) {
            for (qsizetype i = from; i < to; ++i)
                advances.push_back(t.Dx[std::size_t(i)]);
        } else {
            bytes.clear();
        }
        for (qsizetype i = from; i < to && !singleBytes;) {
            const qsizetype n =
                t.Text[i].isHighSurrogate() && i + 1 < to && t.Text[i + 1].isLowSurrogate() ? 2 : 1;
            const QByteArray b = encodeCodePage(QStringView(t.Text).mid(i, n), codePage);
            long dx = 0;
            for (qsizetype j = i; j < i + n; ++j)
                dx += t.Dx[std::size_t(j)];
            bytes.append(b);
            advances.push_back(dx);
            for (qsizetype j = 1; j < b.size(); ++j)
                advances.push_back(0);
            i += n;
        }
        // An opaque box is filled once, by the first run; later runs only clip to it.
        std::uint32_t options = t.Options & (ETO_OPAQUE | ETO_CLIPPED);
        if (k > 0)
            options &= ~std::uint32_t(ETO_OPAQUE);
        out.begin(META_EXTTEXTOUT);
        out.sword(clamp16(ref.y()));
        out.sword(clamp16(ref.x()));
        out.sword(std::int16_t(bytes.size()));
        out.word(std::uint16_t(options));
        if (options) {
            const QRectF b = box(t.Rect);
            out.sword(clamp16(b.left()));
            out.sword(clamp16(b.top()));
            out.sword(clamp16(b.right()));
            out.sword(clamp16(b.bottom()));
        }
        out.bytes(bytes);
        double sum = 0;
        long previous = 0;
        long runWidth = 0;
        for (const long dx : advances) {
            runWidth += dx;
            sum += dx * std::abs(m.m11());
            const long rounded = std::lround(sum);
            out.sword(clamp16(double(rounded - previous)));
            previous = rounded;
        }
        out.end();
        offset += runWidth;
        if (variant >= 0) {
            select(m_font);
            out.deleteSlot(variant);
        }
    }
    if (placeRuns && hAlign != TA_LEFT)
        out.simple(META_SETTEXTALIGN, std::uint16_t(m_textAlign));
}

void EmfToWmf::run(const QByteArray& emf) {
    EmfRecordReader reader(emf);
    if (!reader.IsValid())
        return;
    m_table = EmfHandleTable(reader.Header().Handles);
    EmfRecord r;
    while (reader.Next(&r)) {
        switch (r.Type) {
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN:
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_EXTCREATEFONTINDIRECTW: {
            m_table.Apply(r);
            const std::uint32_t handle = r.u32(8);
            const EmfObject* o = m_table.Object(handle);
            if (!o)
                break;
            auto old = m_slots.find(handle);
            if (old != m_slots.end()) {
                out.deleteSlot(old->second);
                m_slots.erase(old);
            }
            if (o->kind == EmfObject::Pen)
                m_slots[handle] = createPen(o->pen);
            else if (o->kind == EmfObject::Brush)
                m_slots[handle] = createBrush(o->brush);
            else if (o->kind == EmfObject::Font)
                m_slots[handle] = createFont(o->font, o->font.charSet);
            break;
        }
        case EMR_SELECTOBJECT: {
            const std::uint32_t handle = r.u32(8);
            int slot = -1;
            EmfObject::Kind kind = EmfObject::None;
            if (handle & STOCK_OBJECT_FLAG) {
                const std::uint32_t index = handle & ~STOCK_OBJECT_FLAG;
                slot = stockSlot(index);
                kind = index <= NULL_BRUSH ? EmfObject::Brush
                       : index <= NULL_PEN ? EmfObject::Pen
                                           : EmfObject::Font;
                if (kind == EmfObject::Font) {
                    m_fontLog = LogFont{};
                    m_fontLog.faceName = QStringLiteral("Arial");
                    m_fontLog.height = -13;
                }
            } else if (auto it = m_slots.find(handle); it != m_slots.end()) {
                slot = it->second;
                const EmfObject* o = m_table.Object(handle);
                kind = o ? o->kind : EmfObject::None;
                if (o && kind == EmfObject::Font)
                    m_fontLog = o->font;
            }
            if (slot < 0)
                break;
            select(slot);
            if (kind == EmfObject::Pen)
                m_pen = slot;
            else if (kind == EmfObject::Brush)
                m_brush = slot;
            else if (kind == EmfObject::Font)
                m_font = slot;
            break;
        }
        case EMR_DELETEOBJECT: {
            const std::uint32_t handle = r.u32(8);
            m_table.Apply(r);
            if (auto it = m_slots.find(handle); it != m_slots.end()) {
                out.deleteSlot(it->second);
                m_slots.erase(it);
            }
            break;
        }
        case EMR_SETTEXTALIGN:
            m_textAlign = r.u32(8);
            out.simple(META_SETTEXTALIGN, std::uint16_t(m_textAlign));
            break;
        case EMR_SETTEXTCOLOR:
            m_textColor = r.u32(8);
            out.begin(META_SETTEXTCOLOR);
            out.dword(m_textColor);
            out.end();
            break;
        case EMR_SETBKCOLOR:
            m_bkColor = r.u32(8);
            out.begin(META_SETBKCOLOR);
            out.dword(m_bkColor);
            out.end();
            break;
        case EMR_SETBKMODE:
            m_bkMode = r.u32(8);
            out.simple(META_SETBKMODE, std::uint16_t(m_bkMode));
            break;
        case EMR_SETROP2:
            out.simple(META_SETROP2, std::uint16_t(r.u32(8)));
            break;
        case EMR_SETPOLYFILLMODE:
            out.simple(META_SETPOLYFILLMODE, std::uint16_t(r.u32(8)));
            break;
        case EMR_SETSTRETCHBLTMODE:
            out.simple(META_SETSTRETCHBLTMODE, std::uint16_t(r.u32(8)));
            break;
        case EMR_MOVETOEX:
        case EMR_LINETO: {
            const QPointF p = pt(r.point(8));
            out.begin(r.Type == EMR_MOVETOEX ? META_MOVETO : META_LINETO);
            out.sword(clamp16(p.y()));
            out.sword(clamp16(p.x()));
            out.end();
            break;
        }
        case EMR_RECTANGLE:
            boxRecord(META_RECTANGLE, r.rect(8));
            break;
        case EMR_ELLIPSE:
            boxRecord(META_ELLIPSE, r.rect(8));
            break;
        case EMR_ROUNDRECT: {
            const QRectF b = box(r.rect(8));
            const QTransform m = map();
            out.begin(META_ROUNDRECT);
            out.sword(clamp16(r.i32(28) * std::abs(m.m22())));
            out.sword(clamp16(r.i32(24) * std::abs(m.m11())));
            out.sword(clamp16(b.bottom()));
            out.sword(clamp16(b.right()));
            out.sword(clamp16(b.top()));
            out.sword(clamp16(b.left()));
            out.end();
            break;
        }
        case EMR_POLYGON16:
        case EMR_POLYGON:
            points(META_POLYGON, r, r.Type == EMR_POLYGON16);
            break;
        case EMR_POLYLINE16:
        case EMR_POLYLINE:
            points(META_POLYLINE, r, r.Type == EMR_POLYLINE16);
            break;
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA:
            text(r);
            break;
        case EMR_STRETCHDIBITS: {
            const std::uint32_t offBmi = r.u32(48), cbBmi = r.u32(52);
            const std::uint32_t offBits = r.u32(56), cbBits = r.u32(60);
            if (!r.has(offBmi, cbBmi) || !r.has(offBits, cbBits) || cbBmi < 40)
                break;
            const QRectF d = map().mapRect(QRectF(r.i32(24), r.i32(28), r.i32(72), r.i32(76)));
            out.begin(META_STRETCHDIB);
            out.dword(r.u32(68));
            out.word(std::uint16_t(r.u32(64)));
            out.sword(std::int16_t(r.i32(44)));
            out.sword(std::int16_t(r.i32(40)));
            out.sword(std::int16_t(r.i32(36)));
            out.sword(std::int16_t(r.i32(32)));
            out.sword(clamp16(d.height()));
            out.sword(clamp16(d.width()));
            out.sword(clamp16(d.top()));
            out.sword(clamp16(d.left()));
            QByteArray dib(reinterpret_cast<const char*>(r.Data + offBmi), int(cbBmi));
            dib.append(reinterpret_cast<const char*>(r.Data + offBits), int(cbBits));
            out.bytes(dib);
            out.end();
            break;
        }
        case EMR_INTERSECTCLIPRECT:
            // Clipping is undone by restoring a state saved before it.
            if (m_saved.empty() || m_saved.back().emf) {
                out.begin(META_SAVEDC);
                out.end();
                m_saved.push_back({false, m_world, m_viewport, m_pen, m_brush, m_font, m_fontLog});
            }
            boxRecord(META_INTERSECTCLIPRECT, r.rect(8));
            break;
        case EMR_EXCLUDECLIPRECT:
            boxRecord(META_EXCLUDECLIPRECT, r.rect(8));
            break;
        case EMR_EXTSELECTCLIPRGN:
            if (r.u32(12) == RGN_COPY && !m_saved.empty() && !m_saved.back().emf) {
                m_saved.pop_back();
                out.begin(META_RESTOREDC);
                out.sword(-1);
                out.end();
                reselectAll();
            }
            break;
        case EMR_SAVEDC:
            out.begin(META_SAVEDC);
            out.end();
            m_saved.push_back({true, m_world, m_viewport, m_pen, m_brush, m_font, m_fontLog});
            break;
        case EMR_RESTOREDC: {
            int wanted = -r.i32(8);
            if (wanted <= 0)
                break;
            int pops = 0;
            Saved state{};
            bool found = false;
            while (!m_saved.empty() && wanted > 0) {
                state = m_saved.back();
                m_saved.pop_back();
                ++pops;
                if (state.emf && --wanted == 0)
                    found = true;
            }
            if (pops == 0)
                break;
            out.begin(META_RESTOREDC);
            out.sword(std::int16_t(-pops));
            out.end();
            if (found) {
                m_world = state.world;
                m_viewport = state.viewport;
                m_pen = state.pen, m_brush = state.brush, m_font = state.font;
                m_fontLog = state.fontLog;
            }
            break;
        }
        case EMR_SETVIEWPORTORGEX:
            m_viewport = r.point(8);
            break;
        case EMR_SETWORLDTRANSFORM:
            m_world = QTransform(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
            break;
        case EMR_MODIFYWORLDTRANSFORM: {
            const QTransform t(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
            const std::uint32_t mode = r.u32(32);
            if (mode == 1)
                m_world = QTransform();
            else if (mode == 2)
                m_world = t * m_world;
            else if (mode == 3)
                m_world = m_world * t;
            else if (mode == 4)
                m_world = t;
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

QByteArray emfToWmf(const QByteArray& Emf, int Width, int Height) {
    EmfToWmf converter;
    WmfBuilder& out = converter.out;
    out.simple(META_SETMAPMODE, 8); // MM_ANISOTROPIC
    out.begin(META_SETWINDOWORG);
    out.sword(0);
    out.sword(0);
    out.end();
    out.begin(META_SETWINDOWEXT);
    out.sword(clamp16(Height));
    out.sword(clamp16(Width));
    out.end();
    converter.run(Emf);
    out.begin(META_EOF);
    out.end();

    QByteArray file;
    auto w16 = [&](std::uint16_t v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        file.append(b, 2);
    };
    auto w32 = [&](std::uint32_t v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        file.append(b, 4);
    };
    // Placeable header; the checksum is the XOR of its first ten words.
    w32(0x9AC6CDD7);
    w16(0);
    w16(0);
    w16(0);
    w16(std::uint16_t(clamp16(Width)));
    w16(std::uint16_t(clamp16(Height)));
    w16(96);
    w32(0);
    std::uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(file.constData() + i * 2);
    w16(checksum);
    // Metafile header.
    w16(1);
    w16(9);
    w16(0x0300);
    w32(std::uint32_t(9 + out.body.size() / 2));
    w16(std::uint16_t(std::max<std::size_t>(1, out.slots.size())));
    w32(out.maxRecord);
    w16(0);
    file.append(out.body);
    return file;
}

// ---------------------------------------------------------------------------------------
// Windows to enhanced metafile

namespace {

struct WmfObject {
    enum Kind { None, Pen, Brush, Font, Other } kind = None;
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

class WmfReader {
public:
    WmfReader(const QByteArray& data, std::uint32_t offset) : m_data(data), m_offset(offset) {}
    bool next(std::uint16_t* function, std::uint32_t* start, std::uint32_t* words) {
        if (m_offset + 6 > std::uint32_t(m_data.size()))
            return false;
        const std::uint32_t size = qFromLittleEndian<quint32>(m_data.constData() + m_offset);
        const std::uint16_t f = qFromLittleEndian<quint16>(m_data.constData() + m_offset + 4);
        if (size < 3 || size > (std::uint32_t(m_data.size()) - m_offset) / 2)
            return false;
        *function = f;
        *start = m_offset + 6;
        *words = size - 3;
        m_offset += size * 2;
        return f != 0;
    }

private:
    const QByteArray& m_data;
    std::uint32_t m_offset;
};

} // namespace

QByteArray wmfToEmf(const QByteArray& Wmf, int* Width, int* Height, QString* Error) {
    auto fail = [&](const QString& message) {
        if (Error)
            *Error = message;
        return QByteArray();
    };
    const auto u16 = [&](std::uint32_t at) -> std::uint16_t {
        return at + 2 <= std::uint32_t(Wmf.size())
                   ? qFromLittleEndian<quint16>(Wmf.constData() + at)
                   : 0;
    };
    const auto i16 = [&](std::uint32_t at) { return std::int16_t(u16(at)); };
    const auto u32 = [&](std::uint32_t at) -> std::uint32_t {
        return at + 4 <= std::uint32_t(Wmf.size())
                   ? qFromLittleEndian<quint32>(Wmf.constData() + at)
                   : 0;
    };
    std::uint32_t offset = 0;
    QRect bbox;
    int inch = 0;
    if (u32(0) == 0x9AC6CDD7) {
        bbox = QRect(QPoint(i16(6), i16(8)), QPoint(i16(10) - 1, i16(12) - 1));
        inch = u16(14);
        offset = 22;
    }
    if (Wmf.size() < int(offset + 18) || (u16(offset) != 1 && u16(offset) != 2) ||
        u16(offset + 2) != 9)
        return fail(QStringLiteral("The data is no Windows metafile."));
    offset += 18;

    // First pass: the window, for the mapping onto 96-dpi pixels.
    QPoint winOrg = bbox.isValid() ? bbox.topLeft() : QPoint();
    QSize winExt = bbox.isValid() ? bbox.size() : QSize();
    {
        WmfReader reader(Wmf, offset);
        std::uint16_t f;
        std::uint32_t at, words;
        while (reader.next(&f, &at, &words)) {
            if (f == META_SETWINDOWORG && words >= 2)
                winOrg = QPoint(i16(at + 2), i16(at));
            else if (f == META_SETWINDOWEXT && words >= 2)
                winExt = QSize(i16(at + 2), i16(at));
        }
    }
    if (winExt.width() == 0 || winExt.height() == 0)
        winExt = QSize(1000, 1000);
    QSizeF pixels = bbox.isValid() && inch > 0
                        ? QSizeF(bbox.width() * 96.0 / inch, bbox.height() * 96.0 / inch)
                        : QSizeF(std::abs(winExt.width()), std::abs(winExt.height()));
    const double sx = pixels.width() / winExt.width();
    const double sy = pixels.height() / winExt.height();
    auto mapX = [&](int x) { return int(std::lround((x - winOrg.x()) * sx)); };
    auto mapY = [&](int y) { return int(std::lround((y - winOrg.y()) * sy)); };
    auto mapBox = [&](std::uint32_t at) { // bottom, right, top, left
        return QRect(QPoint(mapX(i16(at + 6)), mapY(i16(at + 4))),
                     QPoint(mapX(i16(at + 2)) - 1, mapY(i16(at)) - 1))
            .normalized();
    };

    TMetafile picture;
    picture.SetWidth(int(std::lround(pixels.width())));
    picture.SetHeight(int(std::lround(pixels.height())));
    {
        TMetafileCanvas canvas(&picture, nullptr);
        std::vector<WmfObject> objects;
        std::uint32_t textColor = 0;
        LogFont currentFont;
        currentFont.faceName = QStringLiteral("Arial");
        auto addObject = [&](const WmfObject& o) {
            for (auto& slot : objects)
                if (slot.kind == WmfObject::None) {
                    slot = o;
                    return;
                }
            objects.push_back(o);
        };
        WmfReader reader(Wmf, offset);
        std::uint16_t f;
        std::uint32_t at, words;
        while (reader.next(&f, &at, &words)) {
            const std::uint32_t bytes = words * 2;
            switch (f) {
            case META_CREATEPENINDIRECT: {
                WmfObject o;
                o.kind = WmfObject::Pen;
                o.pen = LogPen{u16(at), int(std::lround(i16(at + 2) * std::abs(sx))),
                               u32(at + 6) & 0xFFFFFF};
                addObject(o);
                break;
            }
            case META_CREATEBRUSHINDIRECT: {
                WmfObject o;
                o.kind = WmfObject::Brush;
                o.brush = LogBrush{u16(at), u32(at + 2) & 0xFFFFFF, u16(at + 6)};
                addObject(o);
                break;
            }
            case META_CREATEFONTINDIRECT: {
                WmfObject o;
                o.kind = WmfObject::Font;
                LogFont& lf = o.font;
                lf.height = int(std::lround(i16(at) * std::abs(sy)));
                lf.width = int(std::lround(i16(at + 2) * std::abs(sx)));
                lf.escapement = i16(at + 4);
                lf.orientation = i16(at + 6);
                lf.weight = i16(at + 8);
                const auto byte = [&](std::uint32_t k) {
                    return k < std::uint32_t(Wmf.size()) ? std::uint8_t(Wmf[k]) : std::uint8_t(0);
                };
                lf.italic = byte(at + 10);
                lf.underline = byte(at + 11);
                lf.strikeOut = byte(at + 12);
                lf.charSet = byte(at + 13);
                lf.pitchAndFamily = byte(at + 17);
                QByteArray face;
                for (std::uint32_t k = 18; k < bytes && k < 18 + 32; ++k) {
                    const char c = char(byte(at + k));
                    if (!c)
                        break;
                    face.append(c);
                }
                lf.faceName = decodeCodePage(face, 1252);
                addObject(o);
                break;
            }
            case META_DIBCREATEPATTERNBRUSH:
            case META_CREATEPATTERNBRUSH: {
                WmfObject o;
                o.kind = WmfObject::Brush;
                o.brush = LogBrush{BS_SOLID, 0x808080, 0};
                addObject(o);
                break;
            }
            case META_CREATEPALETTE:
            case META_CREATEREGION: {
                WmfObject o;
                o.kind = WmfObject::Other;
                addObject(o);
                break;
            }
            case META_DELETEOBJECT:
                if (u16(at) < objects.size())
                    objects[u16(at)] = WmfObject{};
                break;
            case META_SELECTOBJECT: {
                const std::uint16_t index = u16(at);
                if (index >= objects.size())
                    break;
                const WmfObject& o = objects[index];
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
                        canvas.Brush()->SetStyle(
                            o.brush.style == BS_HATCHED
                                ? TBrushStyle(bsHorizontal + std::min(5u, o.brush.hatch))
                                : bsSolid);
                    }
                } else if (o.kind == WmfObject::Font) {
                    currentFont = o.font;
                    canvas.Font()->SetLogFont(o.font);
                    canvas.Font()->SetColor(TColor(textColor));
                }
                break;
            }
            case META_SETTEXTCOLOR:
                textColor = u32(at) & 0xFFFFFF;
                canvas.Font()->SetColor(TColor(textColor));
                break;
            case META_SETBKCOLOR:
                canvas.SetBkColor(TColor(u32(at) & 0xFFFFFF));
                break;
            case META_SETBKMODE:
                canvas.SetBkMode(u16(at));
                break;
            case META_SETTEXTALIGN:
                canvas.SetTextAlign(u16(at));
                break;
            case META_MOVETO:
                canvas.MoveTo(mapX(i16(at + 2)), mapY(i16(at)));
                break;
            case META_LINETO:
                canvas.LineTo(mapX(i16(at + 2)), mapY(i16(at)));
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
                                 int(std::lround(i16(at + 2) * std::abs(sx))),
                                 int(std::lround(i16(at) * std::abs(sy))));
                break;
            }
            case META_POLYGON:
            case META_POLYLINE: {
                const int count = i16(at);
                if (count <= 0 || std::uint32_t(count) * 4 + 2 > bytes)
                    break;
                QList<QPoint> points;
                for (int k = 0; k < count; ++k)
                    points.append(QPoint(mapX(i16(at + 2 + k * 4)), mapY(i16(at + 4 + k * 4))));
                if (f == META_POLYGON)
                    canvas.Polygon(points);
                else
                    canvas.Polyline(points);
                break;
            }
            case META_TEXTOUT: {
                const int length = i16(at);
                const std::uint32_t padded = (std::uint32_t(std::max(0, length)) + 1) & ~1u;
                if (length <= 0 || padded + 6 > bytes)
                    break;
                const QByteArray raw = Wmf.mid(int(at + 2), length);
                canvas.TextOut(mapX(i16(at + 4 + padded)), mapY(i16(at + 2 + padded)),
                               decodeCodePage(raw, codePageOfCharset(currentFont.charSet)));
                break;
            }
            case META_EXTTEXTOUT: {
                const int y = i16(at), x = i16(at + 2), length = i16(at + 4);
                const std::uint16_t options = u16(at + 6);
                std::uint32_t p = at + 8;
                QRect rect;
                const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
                if (hasRect) {
                    rect = QRect(QPoint(mapX(i16(p)), mapY(i16(p + 2))),
                                 QPoint(mapX(i16(p + 4)) - 1, mapY(i16(p + 6)) - 1));
                    p += 8;
                }
                if (length < 0 || p + std::uint32_t(length) > at + bytes)
                    break;
                const QByteArray raw = Wmf.mid(int(p), length);
                canvas.ExtTextOut(mapX(x), mapY(y), options & (ETO_OPAQUE | ETO_CLIPPED),
                                  hasRect ? &rect : nullptr,
                                  decodeCodePage(raw, codePageOfCharset(currentFont.charSet)));
                break;
            }
            case META_STRETCHDIB:
            case META_DIBSTRETCHBLT:
            case META_DIBBITBLT: {
                // Parameters from the end: destination, source, then the bitmap.
                std::uint32_t dib = 0;
                QRect dest, src;
                if (f == META_STRETCHDIB) {
                    src = QRect(i16(at + 12), i16(at + 10), i16(at + 8), i16(at + 6));
                    dest = QRect(mapX(i16(at + 20)), mapY(i16(at + 18)),
                                 int(std::lround(i16(at + 16) * sx)),
                                 int(std::lround(i16(at + 14) * sy)));
                    dib = at + 22;
                } else if (f == META_DIBSTRETCHBLT) {
                    src = QRect(i16(at + 10), i16(at + 8), i16(at + 6), i16(at + 4));
                    dest = QRect(mapX(i16(at + 18)), mapY(i16(at + 16)),
                                 int(std::lround(i16(at + 14) * sx)),
                                 int(std::lround(i16(at + 12) * sy)));
                    dib = at + 20;
                } else {
                    src = QRect(i16(at + 6), i16(at + 4), i16(at + 10), i16(at + 8));
                    dest = QRect(mapX(i16(at + 14)), mapY(i16(at + 12)),
                                 int(std::lround(i16(at + 10) * sx)),
                                 int(std::lround(i16(at + 8) * sy)));
                    dib = at + 16;
                }
                if (dib >= at + bytes)
                    break;
                // The bitmap as a record of its own for the DIB reader.
                const std::uint32_t dibBytes = at + bytes - dib;
                QByteArray record(8, '\0');
                record.append(Wmf.mid(int(dib), int(dibBytes)));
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
                if (!image.isNull()) {
                    if (src.width() <= 0 || src.height() <= 0)
                        src = image.rect();
                    // Source rows are counted from the bottom of a bottom-up bitmap.
                    src.moveTop(image.height() - src.top() - src.height());
                    canvas.CopyImage(dest, image, src, u32(at));
                }
                break;
            }
            case META_PATBLT: {
                const QRect b(mapX(i16(at + 10)), mapY(i16(at + 8)),
                              int(std::lround(i16(at + 6) * sx)),
                              int(std::lround(i16(at + 4) * sy)));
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
                canvas.RestoreDC(i16(at));
                break;
            default:
                break;
            }
        }
    }
    if (Width)
        *Width = picture.Width();
    if (Height)
        *Height = picture.Height();
    return picture.Data();
}

} // namespace kw
