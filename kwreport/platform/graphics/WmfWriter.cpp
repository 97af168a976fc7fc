#include "platform/graphics/WmfWriter.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/WmfRecords_p.h"

#include <QTransform>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>

namespace kw {

namespace {

std::int16_t clamp16(double v) {
    return std::int16_t(std::clamp<long>(std::lround(v), -32768, 32767));
}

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

    // One enhanced record, in the picture's order.
    void play(const EmfRecord& r);

private:
    // Why a state was saved: the picture saved it, or the writer did before a clip
    // rectangle, which only restoring the state takes back.
    enum class SavedFor { Picture, Clipping };
    struct Saved {
        SavedFor reason;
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
        colorRecord(META_SETTEXTCOLOR, m_textColor);
        colorRecord(META_SETBKCOLOR, m_bkColor);
        out.simple(META_SETBKMODE, std::uint16_t(m_bkMode));
        out.simple(META_SETTEXTALIGN, std::uint16_t(m_textAlign));
    }
    void colorRecord(std::uint16_t function, std::uint32_t color) {
        out.begin(function);
        out.dword(color);
        out.end();
    }
    void createObject(const EmfRecord& r);
    void selectObject(std::uint32_t handle);
    void deleteObject(const EmfRecord& r);
    void setMode(const EmfRecord& r);
    void drawShape(const EmfRecord& r);
    void text(const EmfRecord& r);
    void points(std::uint16_t function, const EmfRecord& r, bool small);
    void stretchDib(const EmfRecord& r);
    static QByteArray wmfDib(const EmfRecord& r, std::uint32_t offBmi, std::uint32_t cbBmi,
                             std::uint32_t offBits, std::uint32_t cbBits);
    void clip(const EmfRecord& r);
    void saveState(SavedFor reason);
    void restoreState(std::int64_t wanted);
    void transform(const EmfRecord& r);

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

// The bytes of the characters from..to of a text in a code page, with one advance per
// byte: a character of two bytes has its advance on the first.
void encodeRun(const EmfText& t, qsizetype from, qsizetype to, int codePage, QByteArray* bytes,
               std::vector<long>* advances) {
    *bytes = encodeCodePage(QStringView(t.Text).mid(from, to - from), codePage);
    if (bytes->size() == to - from) {
        for (qsizetype i = from; i < to; ++i)
            advances->push_back(t.Dx[std::size_t(i)]);
        return;
    }
    bytes->clear();
    for (qsizetype i = from; i < to;) {
        const qsizetype n =
            t.Text[i].isHighSurrogate() && i + 1 < to && t.Text[i + 1].isLowSurrogate() ? 2 : 1;
        const QByteArray b = encodeCodePage(QStringView(t.Text).mid(i, n), codePage);
        long dx = 0;
        for (qsizetype j = i; j < i + n; ++j)
            dx += t.Dx[std::size_t(j)];
        bytes->append(b);
        advances->push_back(dx);
        for (qsizetype j = 1; j < b.size(); ++j)
            advances->push_back(0);
        i += n;
    }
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

        QPointF ref = QPointF(t.Reference);
        if (placeRuns)
            ref += QPointF(offset * std::cos(angle), -offset * std::sin(angle));
        ref = m.map(ref);

        int variant = -1;
        if (codePage != fontCodePage) {
            variant = createFont(m_fontLog, charsetOfCodePage(codePage));
            select(variant);
        }
        QByteArray bytes;
        std::vector<long> advances;
        encodeRun(t, from, to, codePage, &bytes, &advances);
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

// Each enhanced record becomes the Windows records that draw the same: objects get slots
// of the Windows object table, coordinates go through the world transform and the viewport
// origin, and clipping is undone by restoring a state saved before it. The handle table grows
// with the handles the records create, so the records can come one at a time, before the
// header's handle count is known.
void EmfToWmf::play(const EmfRecord& r) {
    switch (r.Type) {
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_EXTCREATEFONTINDIRECTW:
        createObject(r);
        break;
    case EMR_SELECTOBJECT:
        selectObject(r.u32(8));
        break;
    case EMR_DELETEOBJECT:
        deleteObject(r);
        break;
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_SETBKMODE:
    case EMR_SETROP2:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETSTRETCHBLTMODE:
        setMode(r);
        break;
    case EMR_MOVETOEX:
    case EMR_LINETO:
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT:
    case EMR_POLYGON16:
    case EMR_POLYGON:
    case EMR_POLYLINE16:
    case EMR_POLYLINE:
        drawShape(r);
        break;
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA:
        text(r);
        break;
    case EMR_STRETCHDIBITS:
        stretchDib(r);
        break;
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT:
    case EMR_EXTSELECTCLIPRGN:
        clip(r);
        break;
    case EMR_SAVEDC:
        saveState(SavedFor::Picture);
        break;
    case EMR_RESTOREDC:
        restoreState(-std::int64_t(r.i32(8)));
        break;
    case EMR_SETVIEWPORTORGEX:
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM:
        transform(r);
        break;
    default:
        break;
    }
}

// A pen, brush or font of the picture gets a slot of its own (the one it replaces is freed).
void EmfToWmf::createObject(const EmfRecord& r) {
    m_table.Apply(r);
    const std::uint32_t handle = r.u32(8);
    const EmfObject* o = m_table.Object(handle);
    if (!o)
        return;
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
}

// Selects a stock object (made the first time it is used) or one the picture created.
void EmfToWmf::selectObject(std::uint32_t handle) {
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
        return;
    select(slot);
    if (kind == EmfObject::Pen)
        m_pen = slot;
    else if (kind == EmfObject::Brush)
        m_brush = slot;
    else if (kind == EmfObject::Font)
        m_font = slot;
}

void EmfToWmf::deleteObject(const EmfRecord& r) {
    const std::uint32_t handle = r.u32(8);
    m_table.Apply(r);
    if (auto it = m_slots.find(handle); it != m_slots.end()) {
        out.deleteSlot(it->second);
        m_slots.erase(it);
    }
}

// Text alignment, colours and drawing modes; those that a restored state must select
// again are remembered.
void EmfToWmf::setMode(const EmfRecord& r) {
    const std::uint32_t value = r.u32(8);
    switch (r.Type) {
    case EMR_SETTEXTALIGN:
        m_textAlign = value;
        out.simple(META_SETTEXTALIGN, std::uint16_t(m_textAlign));
        break;
    case EMR_SETTEXTCOLOR:
        m_textColor = value;
        colorRecord(META_SETTEXTCOLOR, m_textColor);
        break;
    case EMR_SETBKCOLOR:
        m_bkColor = value;
        colorRecord(META_SETBKCOLOR, m_bkColor);
        break;
    case EMR_SETBKMODE:
        m_bkMode = value;
        out.simple(META_SETBKMODE, std::uint16_t(m_bkMode));
        break;
    case EMR_SETROP2:
        out.simple(META_SETROP2, std::uint16_t(value));
        break;
    case EMR_SETPOLYFILLMODE:
        out.simple(META_SETPOLYFILLMODE, std::uint16_t(value));
        break;
    default: // EMR_SETSTRETCHBLTMODE
        out.simple(META_SETSTRETCHBLTMODE, std::uint16_t(value));
        break;
    }
}

void EmfToWmf::drawShape(const EmfRecord& r) {
    switch (r.Type) {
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
    default: // the polylines
        points(META_POLYLINE, r, r.Type == EMR_POLYLINE16);
        break;
    }
}

void EmfToWmf::stretchDib(const EmfRecord& r) {
    const std::uint32_t offBmi = r.u32(48), cbBmi = r.u32(52);
    const std::uint32_t offBits = r.u32(56), cbBits = r.u32(60);
    if (!r.has(offBmi, cbBmi) || !r.has(offBits, cbBits) || cbBmi < 40)
        return;
    const QByteArray dib = wmfDib(r, offBmi, cbBmi, offBits, cbBits);
    if (dib.isEmpty())
        return; // a picture that cannot be read is left out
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
    out.bytes(dib);
    out.end();
}

// The bitmap of a StretchDIBits record as the Windows format takes it: JPEG or PNG bits,
// which it has not, become 24-bit pixels.
QByteArray EmfToWmf::wmfDib(const EmfRecord& r, std::uint32_t offBmi, std::uint32_t cbBmi,
                            std::uint32_t offBits, std::uint32_t cbBits) {
    const std::uint32_t compression = r.u32(offBmi + 16);
    if (compression != 4 && compression != 5) { // BI_JPEG, BI_PNG
        QByteArray dib(reinterpret_cast<const char*>(r.Data + offBmi), int(cbBmi));
        dib.append(reinterpret_cast<const char*>(r.Data + offBits), int(cbBits));
        return dib;
    }
    const QImage image = readDib(r, offBmi, cbBmi, offBits, cbBits);
    if (image.isNull())
        return {};
    const QImage pixels = opaqueImage(image).convertToFormat(QImage::Format_BGR888);
    const int w = pixels.width(), h = pixels.height();
    const qsizetype stride = (qsizetype(w) * 3 + 3) & ~qsizetype(3);
    QByteArray dib(40 + stride * h, '\0');
    char* p = dib.data();
    qToLittleEndian<std::uint32_t>(40, p);
    qToLittleEndian<std::int32_t>(w, p + 4);
    qToLittleEndian<std::int32_t>(h, p + 8); // bottom-up rows
    qToLittleEndian<std::uint16_t>(1, p + 12);
    qToLittleEndian<std::uint16_t>(24, p + 14);
    qToLittleEndian<std::uint32_t>(std::uint32_t(stride * h), p + 20);
    qToLittleEndian<std::int32_t>(3780, p + 24); // 96 pixels per inch
    qToLittleEndian<std::int32_t>(3780, p + 28);
    for (int y = 0; y < h; ++y)
        std::memcpy(p + 40 + stride * (h - 1 - y), pixels.constScanLine(y), std::size_t(w) * 3);
    return dib;
}

// The Windows format cannot take clipping back: a clip rectangle is drawn in a state saved
// before it, and a clip region set anew restores that state.
void EmfToWmf::clip(const EmfRecord& r) {
    switch (r.Type) {
    case EMR_INTERSECTCLIPRECT:
        if (m_saved.empty() || m_saved.back().reason == SavedFor::Picture)
            saveState(SavedFor::Clipping);
        boxRecord(META_INTERSECTCLIPRECT, r.rect(8));
        break;
    case EMR_EXCLUDECLIPRECT:
        boxRecord(META_EXCLUDECLIPRECT, r.rect(8));
        break;
    default: // EMR_EXTSELECTCLIPRGN
        if (r.u32(12) == RGN_COPY && !m_saved.empty() &&
            m_saved.back().reason == SavedFor::Clipping) {
            m_saved.pop_back();
            out.begin(META_RESTOREDC);
            out.sword(-1);
            out.end();
            reselectAll();
        }
        break;
    }
}

void EmfToWmf::saveState(SavedFor reason) {
    out.begin(META_SAVEDC);
    out.end();
    m_saved.push_back({reason, m_world, m_viewport, m_pen, m_brush, m_font, m_fontLog});
}

// Restores the `wanted`-th state the picture saved, with the states saved for clipping
// since then.
void EmfToWmf::restoreState(std::int64_t wanted) {
    if (wanted <= 0)
        return;
    int pops = 0;
    Saved state{};
    bool found = false;
    while (!m_saved.empty() && wanted > 0) {
        state = m_saved.back();
        m_saved.pop_back();
        ++pops;
        if (state.reason == SavedFor::Picture && --wanted == 0)
            found = true;
    }
    if (pops == 0)
        return;
    out.begin(META_RESTOREDC);
    out.sword(std::int16_t(-pops));
    out.end();
    if (found) {
        m_world = state.world;
        m_viewport = state.viewport;
        m_pen = state.pen, m_brush = state.brush, m_font = state.font;
        m_fontLog = state.fontLog;
    }
}

void EmfToWmf::transform(const EmfRecord& r) {
    if (r.Type == EMR_SETVIEWPORTORGEX) {
        m_viewport = r.point(8);
        return;
    }
    const QTransform t(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
    if (r.Type == EMR_SETWORLDTRANSFORM) {
        m_world = t;
        return;
    }
    switch (r.u32(32)) {
    case 1: // MWT_IDENTITY
        m_world = QTransform();
        break;
    case 2: // MWT_LEFTMULTIPLY
        m_world = t * m_world;
        break;
    case 3: // MWT_RIGHTMULTIPLY
        m_world = m_world * t;
        break;
    case 4: // MWT_SET
        m_world = t;
        break;
    default:
        break;
    }
}

// The placeable header and the metafile header, with the file's totals.
QByteArray wmfHeaders(int Width, int Height, std::uint32_t Words, std::uint16_t Objects,
                      std::uint32_t MaxRecord) {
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
    w32(kPlaceableKey);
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
    w32(Words);
    w16(Objects);
    w32(MaxRecord);
    w16(0);
    return file;
}

} // namespace

struct WmfStreamWriter::Impl {
    EmfToWmf converter;
    Output write;
    int width = 0;
    int height = 0;
    std::uint64_t sent = 0; // bytes of records handed to write
    bool finished = false;

    void flush() {
        QByteArray& body = converter.out.body;
        if (body.isEmpty())
            return;
        write(body.constData(), body.size());
        sent += std::uint64_t(body.size());
        body.resize(0);
    }
};

WmfStreamWriter::WmfStreamWriter(int Width, int Height, Output Write)
    : d(std::make_unique<Impl>()) {
    d->write = std::move(Write);
    d->width = Width;
    d->height = Height;
    const QByteArray headers = wmfHeaders(Width, Height, 0, 0, 0);
    d->write(headers.constData(), headers.size());
    WmfBuilder& out = d->converter.out;
    out.simple(META_SETMAPMODE, 8); // MM_ANISOTROPIC
    out.begin(META_SETWINDOWORG);
    out.sword(0);
    out.sword(0);
    out.end();
    out.begin(META_SETWINDOWEXT);
    out.sword(clamp16(Height));
    out.sword(clamp16(Width));
    out.end();
}

WmfStreamWriter::~WmfStreamWriter() = default;

void WmfStreamWriter::Record(const EmfRecord& Record) {
    d->converter.play(Record);
    // Records are written whole: what the converter holds goes out between records.
    if (d->converter.out.body.size() >= 256 * 1024)
        d->flush();
}

QByteArray WmfStreamWriter::Finish() {
    WmfBuilder& out = d->converter.out;
    if (!d->finished) {
        d->finished = true;
        out.begin(META_EOF);
        out.end();
        d->flush();
    }
    return wmfHeaders(d->width, d->height, std::uint32_t(9 + d->sent / 2),
                      std::uint16_t(std::max<std::size_t>(1, out.slots.size())), out.maxRecord);
}

QByteArray emfToWmf(const QByteArray& Emf, int Width, int Height) {
    QByteArray file;
    WmfStreamWriter writer(Width, Height,
                           [&file](const char* data, qsizetype size) { file.append(data, size); });
    EmfRecordReader reader(Emf);
    if (reader.IsValid()) {
        EmfRecord r;
        while (reader.Next(&r))
            writer.Record(r);
    }
    const QByteArray headers = writer.Finish();
    std::memcpy(file.data(), headers.constData(), std::size_t(headers.size()));
    return file;
}

} // namespace kw
