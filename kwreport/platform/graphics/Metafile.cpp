/*
 * Holds enhanced-metafile pictures and records drawing into them. TMetafile keeps the EMF bytes
 * plus a pixel size at 96 per inch; it reads EMF directly or converts WMF through wmfToEmf, and
 * writes back in the format it was loaded from. TMetafileCanvas appends little-endian EMF records
 * through its Recorder. The Recorder also mirrors the selected objects, caches pens and brushes,
 * keeps a stack of saved states and running bounds, and can hand finished chunks to a sink. The
 * constructor writes the header record first, and Finish appends EMR_EOF and patches bounds,
 * frame, size and counts into that header, so Finish must follow the last drawing call.
 */
#include "platform/graphics/Metafile.h"

#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/JpegSource.h"
#include "platform/graphics/Screen.h"
#include "platform/graphics/WmfReader.h"
#include "platform/graphics/WmfWriter.h"

#include <QBuffer>
#include <QIODevice>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace kw {

// ---------------------------------------------------------------------------------------
// TMetafile

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

// Setting the same value returns early, so no change is announced.
void TMetafile::SetWidth(int Value) {
    if (m_width == Value)
        return;
    m_width = Value;
    Changed();
}

void TMetafile::SetHeight(int Value) {
    if (m_height == Value)
        return;
    m_height = Value;
    Changed();
}

// Pixels at 96 per inch converted to hundredths of a millimetre (2540 per inch): a width of 96
// gives 2540.
int TMetafile::MMWidth() const {
    return int(std::lround(m_width * 2540.0 / 96.0));
}
int TMetafile::MMHeight() const {
    return int(std::lround(m_height * 2540.0 / 96.0));
}
// The inverse, with rounding: 2540 gives 96. Round trips can drift, e.g. 100 becomes 4 pixels,
// which reads back as 106.
void TMetafile::SetMMWidth(int Value) {
    SetWidth(int(std::lround(Value * 96.0 / 2540.0)));
}
void TMetafile::SetMMHeight(int Value) {
    SetHeight(int(std::lround(Value * 96.0 / 2540.0)));
}

// Takes recorded bytes without checking them and without touching the size; Finish sets the size
// itself.
void TMetafile::setRecording(const QByteArray& Data) {
    m_data = Data;
    Changed();
}

// The reader validates the data before any member changes, so a throw leaves the previous picture
// as it was.
void TMetafile::SetData(const QByteArray& Data) {
    if (Data.isEmpty()) {
        Clear();
        return;
    }
    EmfRecordReader reader(Data);
    if (!reader.IsValid())
        throw EInvalidGraphic(
            QStringLiteral("Metafile is not valid: %1").arg(reader.ErrorString()));
    m_data = Data;
    // Sizes are worked out in double and clamped: a damaged header may hold coordinates
    // whose differences leave the integer range.
    const auto toPixels = [](double v) {
        return int(std::clamp(std::round(v), 0.0, double(std::numeric_limits<int>::max())));
    };
    const RectL& f = reader.Header().Frame;
    // The frame is in hundredths of a millimetre (a frame 2540 wide gives 96 pixels). Without a
    // usable frame the bounds are used; they are inclusive device pixels, hence the +1, so bounds
    // 0..99 give 100.
    if (f.right > f.left && f.bottom > f.top) {
        m_width = toPixels((double(f.right) - f.left) * 96.0 / 2540.0);
        m_height = toPixels((double(f.bottom) - f.top) * 96.0 / 2540.0);
    } else {
        const RectL& b = reader.Header().Bounds;
        m_width = toPixels(double(b.right) - b.left + 1);
        m_height = toPixels(double(b.bottom) - b.top + 1);
    }
    Changed();
}

void TMetafile::Clear() {
    m_data.clear();
    m_width = m_height = 0;
    Changed();
}

// Goes through the canvas, so each canvas chooses how to draw a metafile; a metafile canvas copies
// the records.
void TMetafile::Draw(TCanvas* Canvas, const QRect& Dest) const {
    Canvas->DrawMetafile(Dest, this);
}

void TMetafile::PaintOn(QPainter* Painter, const QRectF& Dest) const {
    if (m_data.isEmpty())
        return;
    EmfPlayer::Play(m_data, Painter, Dest);
}

// Starts from an opaque white RGB32 image and plays the picture stretched over the whole of it.
QImage TMetafile::ToImage(QSize Size) const {
    QImage image(Size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintOn(&painter, QRectF(0, 0, Size.width(), Size.height()));
    painter.end();
    return image;
}

// EMF is recognised by the EMR_HEADER type in the first dword and the signature at byte 40, which
// needs at least 44 bytes. Anything else goes to the WMF converter, which throws on failure.
void TMetafile::LoadFromStream(QIODevice* Stream) {
    const QByteArray data = Stream->readAll();
    if (data.size() >= 44 && qFromLittleEndian<quint32>(data.constData()) == EMR_HEADER &&
        qFromLittleEndian<quint32>(data.constData() + 40) == kEmfSignature) {
        SetData(data);
        m_enhanced = true;
        return;
    }
    QString error;
    int width = 0, height = 0;
    const QByteArray emf = wmfToEmf(data, &width, &height, &error);
    if (emf.isEmpty())
        throw EInvalidGraphic(QStringLiteral("Metafile is not valid: %1").arg(error));
    SetData(emf);
    // A positive size reported by the converter replaces the one SetData derived from the
    // converted header.
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
    }
    // m_enhanced picks the format SaveToStream writes, so a picture loaded as WMF is saved as WMF.
    m_enhanced = false;
}

void TMetafile::SaveToStream(QIODevice* Stream) const {
    const QByteArray bytes = m_enhanced ? m_data : ToWmf();
    // A short write throws instead of leaving a truncated file unreported.
    if (Stream->write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Write error: %1").arg(Stream->errorString()));
}

QByteArray TMetafile::ToWmf() const {
    return emfToWmf(m_data, m_width, m_height);
}

// A metafile source gives up its bytes, size and format in one step and announces a single change;
// other sources go to TGraphic.
void TMetafile::Assign(TPersistent* Source) {
    if (auto* m = qobject_cast<TMetafile*>(Source)) {
        m_data = m->m_data;
        m_width = m->m_width;
        m_height = m->m_height;
        m_enhanced = m->m_enhanced;
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

// ---------------------------------------------------------------------------------------
// The recorder

namespace {

// These helpers write little-endian values at a byte offset from the start of a record.
inline void put32(char* p, std::uint32_t offset, std::uint32_t value) {
    qToLittleEndian<quint32>(value, p + offset);
}
inline void puti32(char* p, std::uint32_t offset, std::int32_t value) {
    qToLittleEndian<qint32>(value, p + offset);
}
inline void put16(char* p, std::uint32_t offset, std::uint16_t value) {
    qToLittleEndian<quint16>(value, p + offset);
}
// Copies the float's IEEE bit pattern through memcpy and stores it as a dword.
inline void putf(char* p, std::uint32_t offset, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put32(p, offset, bits);
}

// The description text starts at this offset, right after the fixed header.
constexpr std::uint32_t kHeaderBase = 108; // header with both extensions
// Up to this many pens and this many brushes stay alive; past that, the least recently used one
// that is not pinned is deleted.
constexpr int kCachedObjects = 8;
constexpr qsizetype kSinkChunk = 256 * 1024; // bytes held before they go to a sink

// True when every coordinate fits in int16, so the smaller 16-bit record forms can be used.
bool fits16(const QPoint* points, int count) {
    for (int i = 0; i < count; ++i)
        if (points[i].x() < -32768 || points[i].x() > 32767 || points[i].y() < -32768 ||
            points[i].y() > 32767)
            return false;
    return true;
}

} // namespace

// Mirrors the state a reader of the records will have, so that redundant records are skipped and
// bounds and handle counts can be written into the header.
struct TMetafileCanvas::Recorder {
    // Records not yet handed to the sink; without a sink it holds the whole picture, header first.
    QByteArray buf;
    // Counts every record, the header and EMR_EOF included, for the header's record count.
    std::uint32_t records = 0;
    std::uint32_t headerSize = kHeaderBase;
    // Handle table indexed by handle number; 1 marks a handle in use.
    std::vector<std::uint8_t> used{1}; // slot 0 is the picture itself
    bool finished = false;

    bool haveBounds = false;
    // Inclusive bounds in device units; the -1 values form the empty rectangle written when
    // nothing was drawn.
    int bl = 0, bt = 0, br = -1, bb = -1;
    QPoint viewport;
    QPoint pos;
    // False after operations whose effect on the current position is not tracked; devMoveTo then
    // always writes its record.
    bool posKnown = true;
    // Half of this grows the bounds of stroked shapes.
    int penWidth = 0;

    // These start as the stock objects a fresh device context has selected, so selecting those
    // stock objects writes nothing.
    std::uint32_t curPen = STOCK_OBJECT_FLAG | BLACK_PEN;
    std::uint32_t curBrush = STOCK_OBJECT_FLAG | WHITE_BRUSH;
    std::uint32_t curFont = STOCK_OBJECT_FLAG | SYSTEM_FONT;
    LogFont font;
    const FontMetrics* metrics = nullptr; // of font
    std::uint32_t textAlign = 0;
    bool alwaysAdvances = true;

    template <class T>
    struct Cached {
        T value;
        std::uint32_t handle;
        std::uint64_t used;
    };
    std::vector<Cached<LogPen>> pens;
    std::vector<Cached<LogBrush>> brushes;
    std::uint64_t tick = 0;

    struct Saved {
        std::uint32_t pen, brush, font;
        QPoint viewport;
        LogFont font2;
        std::uint32_t textAlign;
        int penWidth;
    };
    std::vector<Saved> saved;
    // Fonts replaced while a saved state still refers to them; they are deleted once no state pins
    // them.
    std::vector<std::uint32_t> pendingDelete;

    std::vector<std::int32_t> natural; // scratch: the font's own advances of a text

    // Handles of a copied picture's objects, by its own numbers.
    std::unordered_map<std::uint32_t, std::uint32_t> played;

    // With a sink, the bytes already handed to it and the header as it was handed over.
    TMetafileSink* sink = nullptr;
    // Bytes already handed to the sink; Finish adds them to the total size.
    qsizetype sent = 0;
    // Copy of the header record taken at the first flush, so Finish can still patch it after the
    // buffer has gone to the sink.
    QByteArray header;

    // Hands the whole records held so far to the sink.
    void flush() {
        if (buf.isEmpty())
            return;
        // At the first flush the buffer still starts with the header record.
        if (sent == 0)
            header = buf.left(headerSize);
        sink->Write(buf.constData(), buf.size());
        sent += buf.size();
        buf.resize(0);
    }

    // Appends a record of size bytes with its type and size filled in. The pointer returned is
    // valid only until the next call, since the buffer may grow or be flushed.
    char* record(std::uint32_t type, std::uint32_t size) {
        // Every record before this one is complete: what is held can go to the sink.
        if (sink && buf.size() >= kSinkChunk)
            flush();
        const qsizetype at = buf.size();
        if (buf.capacity() < at + qsizetype(size))
            buf.reserve(std::max<qsizetype>(buf.capacity() * 2, at + size + 4096));
        buf.resize(at + size);
        char* p = buf.data() + at;
        put32(p, 0, type);
        put32(p, 4, size);
        ++records;
        return p;
    }
    // A 12-byte record holding a single dword.
    void simple(std::uint32_t type, std::uint32_t value) {
        char* p = record(type, 12);
        put32(p, 8, value);
    }
    void pair(std::uint32_t type, std::int32_t a, std::int32_t b) {
        char* p = record(type, 16);
        puti32(p, 8, a);
        puti32(p, 12, b);
    }
    // Writes right and bottom as left+width and top+height: QRect(10,10,5,5) is written as
    // 10,10,15,15.
    void rect(std::uint32_t type, const QRect& box) {
        char* p = record(type, 24);
        puti32(p, 8, box.left());
        puti32(p, 12, box.top());
        puti32(p, 16, box.left() + box.width());
        puti32(p, 20, box.top() + box.height());
    }

    // Reuses the lowest free handle above 0: with used {1,1,0,1} it returns 2; with none free it
    // appends one.
    std::uint32_t allocHandle() {
        for (std::size_t i = 1; i < used.size(); ++i)
            if (!used[i]) {
                used[i] = 1;
                return std::uint32_t(i);
            }
        used.push_back(1);
        return std::uint32_t(used.size() - 1);
    }
    // Stock objects are never deleted; a freed slot is reused by allocHandle.
    void deleteObject(std::uint32_t handle) {
        if (handle & STOCK_OBJECT_FLAG)
            return;
        simple(EMR_DELETEOBJECT, handle);
        if (handle < used.size())
            used[handle] = 0;
    }
    // A handle is pinned while it is selected now or in any saved state; deleting it then would
    // leave a selection, or a later restore, pointing at a deleted object.
    bool pinned(std::uint32_t handle) const {
        if (handle == curPen || handle == curBrush || handle == curFont)
            return true;
        for (const Saved& s : saved)
            if (s.pen == handle || s.brush == handle || s.font == handle)
                return true;
        return false;
    }
    // Writes nothing when the handle is already selected.
    void select(std::uint32_t handle, std::uint32_t& current) {
        if (handle == current)
            return;
        simple(EMR_SELECTOBJECT, handle);
        current = handle;
    }
    // Selects the cached object equal to value; otherwise makes room in the cache, lets
    // create write the creation record for a new handle, and selects that.
    template <class T, class Create>
    void selectCached(std::vector<Cached<T>>& cache, const T& value, std::uint32_t& current,
                      Create create) {
        // A hit refreshes the entry's tick, which makes it the most recently used.
        for (auto& c : cache)
            if (c.value == value) {
                c.used = ++tick;
                select(c.handle, current);
                return;
            }
        evict(cache);
        const std::uint32_t handle = allocHandle();
        create(handle);
        cache.push_back({value, handle, ++tick});
        select(handle, current);
    }
    // Runs only when the cache is full. When every entry is pinned nothing is deleted, and the
    // cache grows past kCachedObjects.
    template <class T>
    void evict(std::vector<Cached<T>>& cache) {
        if (int(cache.size()) < kCachedObjects)
            return;
        auto victim = cache.end();
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if (!pinned(it->handle) && (victim == cache.end() || it->used < victim->used))
                victim = it;
        if (victim == cache.end())
            return;
        deleteObject(victim->handle);
        cache.erase(victim);
    }

    // Bounds are summed in 64 bits and held to the 32-bit range the header stores, so a
    // picture drawn at hostile coordinates cannot overflow them.
    void addBounds(std::int64_t l, std::int64_t t, std::int64_t r,
                   std::int64_t b) { // inclusive device units
        // The viewport origin moves the drawing on the device, so it is added first: with origin
        // (100,0), a line from x 0 to 10 covers 100 to 110.
        l += viewport.x(), r += viewport.x(), t += viewport.y(), b += viewport.y();
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        const auto held = [](std::int64_t v) {
            return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
        };
        if (!haveBounds) {
            bl = held(l), bt = held(t), br = held(r), bb = held(b);
            haveBounds = true;
            return;
        }
        bl = std::min(bl, held(l)), bt = std::min(bt, held(t));
        br = std::max(br, held(r)), bb = std::max(bb, held(b));
    }
    // The box is inclusive and grows by half the pen width on each side: QRect(0,0,10,10) with pen
    // width 3 covers -1 to 10.
    void addShapeBounds(const QRect& box) {
        const std::int64_t grow = penWidth / 2;
        const std::int64_t left = box.left(), top = box.top();
        addBounds(left - grow, top - grow, left + box.width() - 1 + grow,
                  top + box.height() - 1 + grow);
    }
    // Writes the record's own bounds at bytes 8 to 20 without the pen growth, then adds the grown
    // box to the picture's bounds. Needs count of at least 1, since it reads points[0].
    void addPointBounds(const QPoint* points, int count, char* p) {
        int l = points[0].x(), r = l, t = points[0].y(), b = t;
        for (int i = 1; i < count; ++i) {
            l = std::min(l, points[i].x()), r = std::max(r, points[i].x());
            t = std::min(t, points[i].y()), b = std::max(b, points[i].y());
        }
        puti32(p, 8, l);
        puti32(p, 12, t);
        puti32(p, 16, r);
        puti32(p, 20, b);
        const std::int64_t grow = penWidth / 2;
        addBounds(std::int64_t(l) - grow, std::int64_t(t) - grow, std::int64_t(r) + grow,
                  std::int64_t(b) + grow);
    }
};

TMetafileCanvas::TMetafileCanvas(TMetafile* Metafile, TCanvas* ReferenceDevice,
                                 const QString& Creator, const QString& Description)
    : m_rec(std::make_unique<Recorder>()), m_metafile(Metafile) {
    Recorder& r = *m_rec;
    // Device measures come from the reference device when one is given, else from the screen.
    auto caps = [&](int index) {
        return ReferenceDevice ? ReferenceDevice->GetDeviceCaps(index) : ScreenDeviceCaps(index);
    };
    QString text;
    if (!Creator.isEmpty() || !Description.isEmpty()) {
        // The description is Creator, NUL, Description, then two NULs, in UTF-16: "A" and "B" give
        // 5 characters, 10 bytes, padded to 12, so the header is 120 bytes.
        text = Creator + QChar(0) + Description + QChar(0) + QChar(0);
    }
    const std::uint32_t textBytes = std::uint32_t(text.size()) * 2;
    r.headerSize = kHeaderBase + ((textBytes + 3) & ~3u);
    r.buf.reserve(32768);
    char* p = r.record(EMR_HEADER, r.headerSize);
    // Zeroes everything after type and size, so bounds and frame stay zero until Finish writes
    // them.
    std::memset(p + 8, 0, r.headerSize - 8);
    put32(p, 40, kEmfSignature);
    put32(p, 44, 0x00010000);
    put32(p, 60, std::uint32_t(text.size()));
    put32(p, 64, text.isEmpty() ? 0 : kHeaderBase);
    // Resolutions are held at least 1, so the divisions below cannot divide by zero.
    const int dpiX = std::max(1, caps(LOGPIXELSX)), dpiY = std::max(1, caps(LOGPIXELSY));
    const int devW = caps(HORZRES), devH = caps(VERTRES);
    puti32(p, 72, devW);
    puti32(p, 76, devH);
    // Device size in millimetres and, at 100 and 104, in micrometres: 1920 pixels at 96 per inch
    // give 508 mm and 508000 µm.
    puti32(p, 80, int(std::lround(devW * 25.4 / dpiX)));
    puti32(p, 84, int(std::lround(devH * 25.4 / dpiY)));
    puti32(p, 100, int(std::lround(devW * 25400.0 / dpiX)));
    puti32(p, 104, int(std::lround(devH * 25400.0 / dpiY)));
    for (qsizetype i = 0; i < text.size(); ++i)
        put16(p, kHeaderBase + std::uint32_t(i) * 2, text[i].unicode());
}

// Finish returns early on a second call, so an explicit Finish followed by destruction writes
// EMR_EOF once.
TMetafileCanvas::~TMetafileCanvas() {
    Finish();
}

void TMetafileCanvas::SetAlwaysWriteAdvances(bool Value) {
    m_rec->alwaysAdvances = Value;
}

// Leaves the header out of the count, whether or not part of the data has gone to a sink.
qsizetype TMetafileCanvas::RecordedSize() const {
    return m_rec->sent + m_rec->buf.size() - m_rec->headerSize;
}

void TMetafileCanvas::SetSink(TMetafileSink* Sink) {
    m_rec->sink = Sink;
}

void TMetafileCanvas::Finish() {
    Recorder& r = *m_rec;
    if (r.finished)
        return;
    r.finished = true;
    // EMR_EOF with no palette entries, palette offset 16 and its own size 20 as the last dword.
    char* eof = r.record(EMR_EOF, 20);
    put32(eof, 8, 0);
    put32(eof, 12, 16);
    put32(eof, 16, 20);
    if (r.sink)
        r.flush();
    // With a sink the header bytes have already been sent, so the saved copy is patched and handed
    // to sink->Finish instead.
    char* h = r.sink ? r.header.data() : r.buf.data();
    if (r.haveBounds) {
        puti32(h, 8, r.bl);
        puti32(h, 12, r.bt);
        puti32(h, 16, r.br);
        puti32(h, 20, r.bb);
    } else {
        puti32(h, 8, 0);
        puti32(h, 12, 0);
        puti32(h, 16, -1);
        puti32(h, 20, -1);
    }
    // The frame: the metafile's size when it has one, else the drawing's bounds.
    const double umPerPixelX =
        double(qFromLittleEndian<qint32>(h + 100)) / std::max(1, qFromLittleEndian<qint32>(h + 72));
    const double umPerPixelY =
        double(qFromLittleEndian<qint32>(h + 104)) / std::max(1, qFromLittleEndian<qint32>(h + 76));
    int fl = 0, ft = 0, fr = 0, fb = 0;
    if (m_metafile->Width() > 0 && m_metafile->Height() > 0) {
        fr = int(std::lround(m_metafile->Width() * umPerPixelX / 10.0));
        fb = int(std::lround(m_metafile->Height() * umPerPixelY / 10.0));
    } else if (r.haveBounds) {
        fl = int(std::lround(r.bl * umPerPixelX / 10.0));
        ft = int(std::lround(r.bt * umPerPixelY / 10.0));
        // The bounds are inclusive, so the far edges are br+1 and bb+1.
        fr = int(std::lround((r.br + 1) * umPerPixelX / 10.0));
        fb = int(std::lround((r.bb + 1) * umPerPixelY / 10.0));
    }
    puti32(h, 24, fl);
    puti32(h, 28, ft);
    puti32(h, 32, fr);
    puti32(h, 36, fb);
    // The total size includes the bytes already handed to a sink.
    put32(h, 48, std::uint32_t(r.sent + r.buf.size()));
    put32(h, 52, r.records);
    // The handle count is the size of the table, slot 0 included, held to the 16 bits the header
    // has.
    put16(h, 56, std::uint16_t(std::min<std::size_t>(r.used.size(), 0xFFFF)));
    if (r.sink) {
        r.sink->Finish(h, r.headerSize);
        return;
    }
    // Read before setRecording; a picture without a size takes its extent from the origin to the
    // bottom-right of what was drawn.
    const bool sized = m_metafile->Width() > 0 && m_metafile->Height() > 0;
    r.buf.squeeze(); // a document keeps thousands of pages: none keeps its spare room
    m_metafile->setRecording(r.buf);
    if (!sized && r.haveBounds) {
        m_metafile->m_width = r.br + 1;
        m_metafile->m_height = r.bb + 1;
    }
}

// Always the screen's capabilities, whatever reference device the header was built from.
int TMetafileCanvas::GetDeviceCaps(int Index) const {
    return ScreenDeviceCaps(Index);
}

// At least 1x1, even for a picture without a size.
QRect TMetafileCanvas::devBounds() const {
    return QRect(0, 0, std::max(1, m_metafile->Width()), std::max(1, m_metafile->Height()));
}

void TMetafileCanvas::devSelectPen(const LogPen& Pen) {
    Recorder& r = *m_rec;
    // Stored even for a null pen, so the pen width still grows the bounds of later shapes.
    r.penWidth = Pen.width;
    // A null-style pen selects the stock NULL_PEN instead of creating an object.
    if ((Pen.style & PS_STYLE_MASK) == PS_NULL) {
        r.select(STOCK_OBJECT_FLAG | NULL_PEN, r.curPen);
        return;
    }
    r.selectCached(r.pens, Pen, r.curPen, [&](std::uint32_t handle) {
        char* p = r.record(EMR_CREATEPEN, 28);
        put32(p, 8, handle);
        put32(p, 12, Pen.style);
        puti32(p, 16, Pen.width);
        // The width is a point; its y, at 20, is written as 0.
        puti32(p, 20, 0);
        put32(p, 24, Pen.color);
    });
}

void TMetafileCanvas::devSelectBrush(const LogBrush& Brush) {
    Recorder& r = *m_rec;
    if (Brush.style == BS_NULL) {
        r.select(STOCK_OBJECT_FLAG | NULL_BRUSH, r.curBrush);
        return;
    }
    r.selectCached(r.brushes, Brush, r.curBrush, [&](std::uint32_t handle) {
        char* p = r.record(EMR_CREATEBRUSHINDIRECT, 24);
        put32(p, 8, handle);
        put32(p, 12, Brush.style);
        put32(p, 16, Brush.color);
        put32(p, 20, Brush.hatch);
    });
}

void TMetafileCanvas::devSelectFont(const LogFont& Font) {
    // Every font change creates its font: readers of the page take the most recently
    // created font as the current one.
    Recorder& r = *m_rec;
    // Fonts are not cached: each change gets a new handle, and the previous font is deleted at
    // once or, while a saved state pins it, later.
    const std::uint32_t handle = r.allocHandle();
    char* p = r.record(EMR_EXTCREATEFONTINDIRECTW, 104);
    put32(p, 8, handle);
    puti32(p, 12, Font.height);
    puti32(p, 16, Font.width);
    puti32(p, 20, Font.escapement);
    puti32(p, 24, Font.orientation);
    puti32(p, 28, Font.weight);
    p[32] = char(Font.italic);
    p[33] = char(Font.underline);
    p[34] = char(Font.strikeOut);
    p[35] = char(Font.charSet);
    p[36] = char(Font.outPrecision);
    p[37] = char(Font.clipPrecision);
    p[38] = char(Font.quality);
    p[39] = char(Font.pitchAndFamily);
    std::memset(p + 40, 0, 64);
    // At most 31 characters of the face name, so the 32-character field always keeps a terminating
    // zero.
    const qsizetype n = std::min<qsizetype>(Font.faceName.size(), 31);
    for (qsizetype i = 0; i < n; ++i)
        put16(p, 40 + std::uint32_t(i) * 2, Font.faceName[i].unicode());
    const std::uint32_t old = r.curFont;
    r.select(handle, r.curFont);
    r.font = Font;
    // Metrics of the selected font are used to work out the boxes that text records cover.
    r.metrics = &FontMetrics::of(Font);
    if (!(old & STOCK_OBJECT_FLAG)) {
        if (r.pinned(old))
            r.pendingDelete.push_back(old);
        else
            r.deleteObject(old);
    }
}

void TMetafileCanvas::devSetTextColor(std::uint32_t Color) {
    m_rec->simple(EMR_SETTEXTCOLOR, Color);
}
void TMetafileCanvas::devSetBkColor(std::uint32_t Color) {
    m_rec->simple(EMR_SETBKCOLOR, Color);
}
void TMetafileCanvas::devSetBkMode(std::uint32_t Mode) {
    m_rec->simple(EMR_SETBKMODE, Mode);
}
void TMetafileCanvas::devSetTextAlign(std::uint32_t Align) {
    // Kept so devExtTextOut can place the box the text covers.
    m_rec->textAlign = Align;
    m_rec->simple(EMR_SETTEXTALIGN, Align);
}
void TMetafileCanvas::devSetRop2(std::uint32_t Rop) {
    m_rec->simple(EMR_SETROP2, Rop);
}

void TMetafileCanvas::devMoveTo(QPoint P) {
    Recorder& r = *m_rec;
    // A move to the known current position writes nothing.
    if (r.posKnown && r.pos == P)
        return;
    r.pair(EMR_MOVETOEX, P.x(), P.y());
    r.pos = P;
    r.posKnown = true;
}

void TMetafileCanvas::devLineTo(QPoint P) {
    Recorder& r = *m_rec;
    r.pair(EMR_LINETO, P.x(), P.y());
    // The line's box runs from the current position to P and grows by half the pen width on each
    // side.
    const int grow = r.penWidth / 2;
    r.addBounds(std::min(r.pos.x(), P.x()) - grow, std::min(r.pos.y(), P.y()) - grow,
                std::max(r.pos.x(), P.x()) + grow, std::max(r.pos.y(), P.y()) + grow);
    r.pos = P;
    r.posKnown = true;
}

void TMetafileCanvas::devRectangle(const QRect& Box) {
    m_rec->rect(EMR_RECTANGLE, Box);
    m_rec->addShapeBounds(Box);
}

void TMetafileCanvas::devRoundRect(const QRect& Box, QSize Corner) {
    Recorder& r = *m_rec;
    char* p = r.record(EMR_ROUNDRECT, 32);
    puti32(p, 8, Box.left());
    puti32(p, 12, Box.top());
    puti32(p, 16, Box.left() + Box.width());
    puti32(p, 20, Box.top() + Box.height());
    // The corner ellipse's width and height follow the box.
    puti32(p, 24, Corner.width());
    puti32(p, 28, Corner.height());
    r.addShapeBounds(Box);
}

void TMetafileCanvas::devEllipse(const QRect& Box) {
    m_rec->rect(EMR_ELLIPSE, Box);
    m_rec->addShapeBounds(Box);
}

// Polygons and polylines share one layout: bounds, count, then 16-bit points when every
// point fits, else 32-bit points.
template <class Recorder>
static void recordPoints(Recorder& r, std::uint32_t type16, std::uint32_t type32,
                         const QPoint* Points, int Count) {
    // Layout: bounds at 8, count at 24, points from 28. Three points that fit make a 16-bit record
    // of 28+12 = 40 bytes.
    const bool small = fits16(Points, Count);
    const std::uint32_t size = 28 + std::uint32_t(Count) * (small ? 4 : 8);
    char* p = r.record(small ? type16 : type32, size);
    put32(p, 24, std::uint32_t(Count));
    for (int i = 0; i < Count; ++i) {
        if (small) {
            put16(p, 28 + i * 4, std::uint16_t(std::int16_t(Points[i].x())));
            put16(p, 30 + i * 4, std::uint16_t(std::int16_t(Points[i].y())));
        } else {
            puti32(p, 28 + i * 8, Points[i].x());
            puti32(p, 32 + i * 8, Points[i].y());
        }
    }
    // Writes the bounds last, once the points are known.
    r.addPointBounds(Points, Count, p);
}

void TMetafileCanvas::devPolygon(const QPoint* Points, int Count) {
    recordPoints(*m_rec, EMR_POLYGON16, EMR_POLYGON, Points, Count);
}

void TMetafileCanvas::devPolyline(const QPoint* Points, int Count) {
    recordPoints(*m_rec, EMR_POLYLINE16, EMR_POLYLINE, Points, Count);
}

void TMetafileCanvas::devExtTextOut(QPoint P, std::uint32_t Options, const QRect* Rect,
                                    QStringView Text, const std::int32_t* Dx) {
    Recorder& r = *m_rec;
    // The canvas takes the device's own font for its default one; a picture has none of
    // its own, so the first text in that font records it, or readers would use theirs.
    if (r.curFont & STOCK_OBJECT_FLAG)
        devSelectFont(selectedFont());
    // Metrics are dropped by restores and by played font records and looked up again here.
    if (!r.metrics)
        r.metrics = &FontMetrics::of(r.font);
    const FontMetrics& fm = *r.metrics;
    const auto n = std::uint32_t(Text.size());
    // Every text carries its advances, so that a reader with other fonts places each
    // character where we did; unless asked otherwise, when only those that differ from
    // the font's own (tabs, justified or explicitly spaced text) are written.
    const std::int32_t* advances = Dx;
    if (Dx && !r.alwaysAdvances) {
        // When the canvas reports its advances as the font's own, or they equal what the font
        // gives, the record carries none.
        if (naturalAdvances()) {
            Dx = nullptr;
        } else {
            fm.advances(Text, &r.natural);
            if (std::equal(r.natural.begin(), r.natural.end(), Dx))
                Dx = nullptr;
        }
    }
    // Text is padded to four bytes: 3 characters take 6 bytes, written as 8.
    const std::uint32_t textBytes = (n * 2 + 3) & ~3u;
    const std::uint32_t dxBytes = Dx ? n * 4 : 0;
    // 76 bytes of fixed part: type and size 8, bounds 16, graphics mode 4, two scales 8, and the
    // 40-byte text block with reference point, count, offsets, options and rectangle.
    const std::uint32_t size = 76 + textBytes + dxBytes;
    char* p = r.record(EMR_EXTTEXTOUTW, size);

    // The box the glyphs cover, as the alignment places it.
    long width = 0;
    if (advances) {
        for (std::uint32_t i = 0; i < n; ++i)
            width += advances[i];
    } else {
        width = fm.textWidth(Text);
    }
    const std::uint32_t align = r.textAlign;
    // With TA_UPDATECP the text starts at the current position when it is known, not at P.
    const QPoint ref = (align & TA_UPDATECP) && r.posKnown ? r.pos : P;
    long x0 = ref.x();
    // TA_CENTER's bits include TA_RIGHT's, so it is tested first as a whole: a width of 100
    // centred on x 50 starts at 0.
    if ((align & TA_CENTER) == TA_CENTER)
        x0 -= width / 2;
    else if (align & TA_RIGHT)
        x0 -= width;
    long top = ref.y();
    // The same holds for TA_BASELINE and TA_BOTTOM; baseline text rises by the ascent and
    // bottom-aligned text by the full height.
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= fm.ascent();
    else if (align & TA_BOTTOM)
        top -= fm.height();
    QRect box(int(x0), int(top), int(width), fm.height());
    // Escapement is in tenths of a degree counter-clockwise; with y pointing down that is a
    // negative Qt angle. The box becomes the bounding rectangle of the box turned about the
    // reference point.
    if (r.font.escapement != 0) {
        QTransform t;
        t.translate(ref.x(), ref.y());
        t.rotate(-r.font.escapement / 10.0);
        t.translate(-ref.x(), -ref.y());
        box = t.mapRect(box);
    }
    // A clipped text covers only its part inside the rectangle; an opaque one also fills the whole
    // rectangle.
    if (Rect && (Options & ETO_CLIPPED))
        box = box & *Rect;
    if (Rect && (Options & ETO_OPAQUE))
        box = box.isEmpty() ? *Rect : (box | *Rect);
    // An empty text without an opaque rectangle draws nothing, so its box is empty.
    if (n == 0 && !(Rect && (Options & ETO_OPAQUE)))
        box = QRect();
    if (!box.isEmpty()) {
        puti32(p, 8, box.left());
        puti32(p, 12, box.top());
        // right() and bottom() are inclusive, which matches the header bounds.
        puti32(p, 16, box.right());
        puti32(p, 20, box.bottom());
        r.addBounds(box.left(), box.top(), box.right(), box.bottom());
    } else {
        puti32(p, 8, 0);
        puti32(p, 12, 0);
        puti32(p, 16, -1);
        puti32(p, 20, -1);
    }
    put32(p, 24, 1); // GM_COMPATIBLE
    // Both scales are 2540/96, about 26.46 hundredths of a millimetre per pixel.
    putf(p, 28, 2540.0f / 96.0f);
    putf(p, 32, 2540.0f / 96.0f);
    puti32(p, 36, P.x());
    puti32(p, 40, P.y());
    put32(p, 44, n);
    // The string starts at byte 76 of the record.
    put32(p, 48, 76);
    put32(p, 52, Options);
    if (Rect) {
        puti32(p, 56, Rect->left());
        puti32(p, 60, Rect->top());
        puti32(p, 64, Rect->left() + Rect->width());
        puti32(p, 68, Rect->top() + Rect->height());
    } else {
        std::memset(p + 56, 0, 16);
    }
    // With no advances the offset is 0 and no advance array follows the text.
    put32(p, 72, Dx ? 76 + textBytes : 0);
    const char16_t* chars = Text.utf16();
    for (std::uint32_t i = 0; i < n; ++i)
        put16(p, 76 + i * 2, chars[i]);
    if (n * 2 < textBytes)
        std::memset(p + 76 + n * 2, 0, textBytes - n * 2);
    if (Dx)
        for (std::uint32_t i = 0; i < n; ++i)
            puti32(p, 76 + textBytes + i * 4, Dx[i]);
    // Text drawn with TA_UPDATECP moves the current position by an amount not followed here, so
    // the next devMoveTo is written.
    if (align & TA_UPDATECP)
        r.posKnown = false;
}

namespace {

// The size of an EMR_STRETCHDIBITS record with BitsSize bytes of bits, padded to a
// multiple of four bytes.
std::uint32_t stretchDibRecordSize(std::uint32_t BitsSize) {
    // 80 bytes of record fields, a 40-byte bitmap header, then the bits padded to four bytes: 10
    // bytes of bits make 132.
    return 80 + 40 + ((BitsSize + 3) & ~3u);
}

// Fills an EMR_STRETCHDIBITS record p of RecordSize bytes, a picture SourceSize pixels
// large drawn into Dest: the record's fields and the bitmap's header (BitCount 0 and
// Compression BI_JPEG for JPEG data) and the padding after the bits. Returns where the
// BitsSize bytes of bits go.
char* fillStretchDib(char* p, std::uint32_t RecordSize, const QRect& Dest, QSize SourceSize,
                     std::uint32_t BitsSize, std::uint16_t BitCount, std::uint32_t Compression,
                     std::uint32_t Rop) {
    // The bounds use the normalised rectangle, while origin and size keep Dest's signs, so a
    // negative width or height draws the picture mirrored.
    const QRect dn = Dest.normalized();
    puti32(p, 8, dn.left());
    puti32(p, 12, dn.top());
    puti32(p, 16, dn.right());
    puti32(p, 20, dn.bottom());
    puti32(p, 24, Dest.left());
    puti32(p, 28, Dest.top());
    puti32(p, 32, 0);
    puti32(p, 36, 0);
    puti32(p, 40, SourceSize.width());
    puti32(p, 44, SourceSize.height());
    // Offsets and sizes of the bitmap header (80, 40 bytes) and of the bits (120, BitsSize).
    put32(p, 48, 80);
    put32(p, 52, 40);
    put32(p, 56, 120);
    put32(p, 60, BitsSize);
    put32(p, 64, 0); // DIB_RGB_COLORS
    put32(p, 68, Rop);
    puti32(p, 72, Dest.width());
    puti32(p, 76, Dest.height());
    char* bmi = p + 80;
    put32(bmi, 0, 40);
    puti32(bmi, 4, SourceSize.width());
    puti32(bmi, 8, SourceSize.height()); // bottom-up rows
    put16(bmi, 12, 1);
    put16(bmi, 14, BitCount);
    put32(bmi, 16, Compression);
    put32(bmi, 20, BitsSize);
    puti32(bmi, 24, 3780); // 96 pixels per inch
    puti32(bmi, 28, 3780);
    put32(bmi, 32, 0);
    put32(bmi, 36, 0);
    // Zeroes the bytes between the end of the bits and the end of the record.
    std::memset(p + 120 + BitsSize, 0, RecordSize - 120 - BitsSize);
    return p + 120;
}

} // namespace

void TMetafileCanvas::devStretchImage(const QRect& Dest, const QImage& Image, const QRect& Source,
                                      std::uint32_t Rop) {
    Recorder& r = *m_rec;
    // The source is clipped to the image; nothing is recorded when no part remains.
    const QRect src = Source & Image.rect();
    if (src.isEmpty())
        return;
    // JPEG bytes cannot be cropped or combined with the destination, so they are used only for the
    // whole image copied as it is.
    if (src == Image.rect() && Rop == SRCCOPY) {
        // A whole picture read from JPEG data is kept as that data: a device-independent
        // bitmap whose bits are the JPEG data (the bits per pixel are the data's).
        const QByteArray jpeg = JpegSourceOf(Image);
        if (!jpeg.isEmpty()) {
            const std::uint32_t bits = std::uint32_t(jpeg.size());
            const std::uint32_t size = stretchDibRecordSize(bits);
            char* out = fillStretchDib(r.record(EMR_STRETCHDIBITS, size), size, Dest, Image.size(),
                                       bits, 0, 4 /* BI_JPEG */, SRCCOPY);
            std::memcpy(out, jpeg.constData(), bits);
            const QRect dn = Dest.normalized();
            r.addBounds(dn.left(), dn.top(), dn.right(), dn.bottom());
            return;
        }
    }
    // 24-bit BGR rows match the byte order of a 24-bit bitmap without further conversion.
    const QImage part = opaqueImage(src == Image.rect() ? Image : Image.copy(src))
                            .convertToFormat(QImage::Format_BGR888);
    const int w = part.width(), h = part.height();
    // Rows are padded to four bytes: a width of 5 takes 15 bytes, stored as 16.
    const std::uint32_t stride = (std::uint32_t(w) * 3 + 3) & ~3u;
    const std::uint32_t bits = stride * std::uint32_t(h);
    const std::uint32_t size = stretchDibRecordSize(bits);
    char* out = fillStretchDib(r.record(EMR_STRETCHDIBITS, size), size, Dest, part.size(), bits, 24,
                               0 /* BI_RGB */, Rop);
    for (int y = 0; y < h; ++y) {
        char* row = out + std::size_t(h - 1 - y) * stride;
        std::memcpy(row, part.constScanLine(y), std::size_t(w) * 3);
        // Zeroes the row padding.
        std::memset(row + w * 3, 0, stride - std::uint32_t(w) * 3);
    }
    const QRect dn = Dest.normalized();
    r.addBounds(dn.left(), dn.top(), dn.right(), dn.bottom());
}

void TMetafileCanvas::devIntersectClip(const QRect& Rect) {
    m_rec->rect(EMR_INTERSECTCLIPRECT, Rect);
}

void TMetafileCanvas::devResetClip() {
    // A region of zero bytes combined with RGN_COPY removes the clipping.
    char* p = m_rec->record(EMR_EXTSELECTCLIPRGN, 16);
    put32(p, 8, 0);
    put32(p, 12, RGN_COPY);
}

void TMetafileCanvas::devSaveDC() {
    Recorder& r = *m_rec;
    r.record(EMR_SAVEDC, 8);
    // Saves the Recorder's mirror together with the record, so a restore can bring back what a
    // reader will then have selected.
    r.saved.push_back(
        {r.curPen, r.curBrush, r.curFont, r.viewport, r.font, r.textAlign, r.penWidth});
}

void TMetafileCanvas::devRestoreDC(int Relative) {
    Recorder& r = *m_rec;
    // Only negative, relative counts are followed; any other value, or one deeper than the saved
    // states, is ignored without writing a record.
    const int pops = Relative < 0 ? -Relative : 0;
    if (pops <= 0 || pops > int(r.saved.size()))
        return;
    char* p = r.record(EMR_RESTOREDC, 12);
    puti32(p, 8, Relative);
    // For -2, one state is dropped and the one below it is restored, as the reader does.
    for (int i = 1; i < pops; ++i)
        r.saved.pop_back();
    const Recorder::Saved s = r.saved.back();
    r.saved.pop_back();
    r.curPen = s.pen, r.curBrush = s.brush, r.curFont = s.font;
    r.viewport = s.viewport, r.font = s.font2, r.textAlign = s.textAlign, r.penWidth = s.penWidth;
    // The font's metrics are looked up again, and the current position is treated as unknown.
    r.metrics = nullptr;
    r.posKnown = false;
    // Fonts replaced while they were kept by a saved state can go now.
    std::vector<std::uint32_t> pending;
    // Fonts still pinned by a remaining saved state go back to the pending list.
    pending.swap(r.pendingDelete);
    for (std::uint32_t h : pending) {
        if (r.pinned(h))
            r.pendingDelete.push_back(h);
        else
            r.deleteObject(h);
    }
}

void TMetafileCanvas::devSetViewportOrg(QPoint Origin) {
    m_rec->pair(EMR_SETVIEWPORTORGEX, Origin.x(), Origin.y());
    m_rec->viewport = Origin;
}

void TMetafileCanvas::devDrawMetafile(const QRect& Dest, const TGraphic* Graphic) {
    auto* source = qobject_cast<const TMetafile*>(Graphic);
    // Other graphics and empty metafiles are drawn by the base canvas; an unreadable metafile
    // draws nothing.
    if (!source || source->Empty() || Dest.isEmpty()) {
        TCanvas::devDrawMetafile(Dest, Graphic);
        return;
    }
    EmfRecordReader reader(source->Data());
    if (!reader.IsValid())
        return;
    const QRectF frame = reader.Header().framePixels();
    if (frame.width() <= 0 || frame.height() <= 0) {
        TCanvas::devDrawMetafile(Dest, Graphic);
        return;
    }
    // The source's records inside a saved state, mapped onto Dest by the world transform.
    Recorder& r = *m_rec;
    // The copied records run inside a saved state, so RestoreDC(-1) undoes their transform,
    // selections and modes.
    SaveDC();
    // Maps the source's frame onto Dest: a 200x100 frame into a 400x100 Dest gives sx 2 and sy 1,
    // and the offsets move the frame's top-left to Dest's.
    const double sx = Dest.width() / frame.width();
    const double sy = Dest.height() / frame.height();
    char* p = r.record(EMR_MODIFYWORLDTRANSFORM, 36);
    putf(p, 8, float(sx));
    putf(p, 12, 0);
    putf(p, 16, 0);
    putf(p, 20, float(sy));
    putf(p, 24, float(Dest.left() - frame.left() * sx));
    putf(p, 28, float(Dest.top() - frame.top() * sy));
    put32(p, 32, 2); // MWT_LEFTMULTIPLY
    BeginPlay();
    EmfRecord record;
    while (reader.Next(&record))
        PlayRecord(record);
    // Handles are gathered before RestoreDC and deleted after it, when they are no longer
    // selected; any still pinned stay alive.
    std::vector<std::uint32_t> created;
    for (const auto& [from, to] : r.played)
        created.push_back(to);
    r.played.clear();
    RestoreDC(-1);
    for (std::uint32_t h : created)
        if (!r.pinned(h))
            r.deleteObject(h);
    // The whole of Dest is added to the bounds; right() and bottom() are inclusive.
    r.addBounds(Dest.left(), Dest.top(), Dest.right(), Dest.bottom());
}

void TMetafileCanvas::BeginPlay() {
    m_rec->played.clear();
}

void TMetafileCanvas::PlayRecord(const EmfRecord& Record) {
    Recorder& r = *m_rec;
    // The source's own header and end record are left out; a record below 8 bytes has no body.
    if (Record.Type == EMR_HEADER || Record.Type == EMR_EOF || Record.Size < 8)
        return;
    // Copies the record's body as it stands; callers then rewrite handle fields to this picture's
    // numbers.
    auto copy = [&]() -> char* {
        char* p = r.record(Record.Type, Record.Size);
        std::memcpy(p + 8, Record.Data + 8, Record.Size - 8);
        return p;
    };
    switch (Record.Type) {
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEPALETTE: {
        if (Record.Size < 12)
            return;
        // The source's handle number; when the source reuses a number, the earlier copy is deleted
        // first.
        const std::uint32_t from = Record.u32(8);
        auto it = r.played.find(from);
        if (it != r.played.end()) {
            r.deleteObject(it->second);
            r.played.erase(it);
        }
        const std::uint32_t handle = r.allocHandle();
        r.played[from] = handle;
        char* p = copy();
        put32(p, 8, handle);
        if (Record.Type == EMR_EXTCREATEFONTINDIRECTW) {
            // A copied font becomes the mirrored font, so later text boxes are measured with it.
            r.font = readLogFont(Record, 12);
            r.metrics = nullptr;
        }
        break;
    }
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SELECTPALETTE: {
        const std::uint32_t from = Record.u32(8);
        std::uint32_t handle = from;
        // Stock handles pass through unchanged; a non-stock handle the source never created is
        // dropped, and deleting a stock object writes nothing.
        if (!(from & STOCK_OBJECT_FLAG)) {
            auto it = r.played.find(from);
            if (it == r.played.end())
                return;
            handle = it->second;
            if (Record.Type == EMR_DELETEOBJECT) {
                r.played.erase(it);
                r.deleteObject(handle);
                return;
            }
        } else if (Record.Type == EMR_DELETEOBJECT) {
            return;
        }
        char* p = copy();
        put32(p, 8, handle);
        break;
    }
    default: {
        copy();
        const std::uint32_t t = Record.Type;
        // These record types carry their bounds at byte 8; those bounds are added to the picture's
        // own.
        const bool bounded = (t >= EMR_POLYBEZIER && t <= EMR_POLYPOLYGON) ||
                             (t >= EMR_FILLRGN && t <= EMR_PAINTRGN) ||
                             (t >= EMR_BITBLT && t <= EMR_STRETCHDIBITS) ||
                             (t >= EMR_EXTTEXTOUTA && t <= EMR_POLYDRAW16) ||
                             t == EMR_POLYTEXTOUTA || t == EMR_POLYTEXTOUTW ||
                             t == EMR_ALPHABLEND || t == EMR_TRANSPARENTBLT;
        if (bounded && Record.Size >= 24) {
            const RectL b = Record.rect(8);
            if (b.right >= b.left && b.bottom >= b.top)
                r.addBounds(b.left, b.top, b.right, b.bottom);
        }
        if (t == EMR_SETVIEWPORTORGEX)
            r.viewport = Record.point(8);
        if (t == EMR_SETTEXTALIGN)
            r.textAlign = Record.u32(8);
        break;
    }
    }
    // After any played record the position and the selections are no longer known, so the next
    // devMoveTo and selections are written; 0xFFFFFFFE matches no handle the Recorder hands out.
    r.posKnown = false;
    r.curPen = r.curBrush = r.curFont = 0xFFFFFFFEu; // unknown: the next selection is written
    forgetState();
}

} // namespace kw
