/*
 * Decodes JPEG data into images and keeps each image's source bytes in one process-wide registry,
 * keyed by the QImage cache key and guarded by a mutex, so that writers can later ask for the
 * original bytes. DecodeJpeg first checks the frame header with ReadJpegInfo and refuses sizes
 * over kMaxSide, then decodes with Qt's JPEG reader and registers the data. JpegSourceOf looks the
 * key up and checks again that the data's frame kind, precision, components and size match the
 * image. The registry moves an entry to the front on each hit and drops entries from the back once
 * the entry count or the byte total passes its bound.
 */
#include "platform/graphics/JpegSource.h"

#include <QBuffer>
#include <QImageReader>

#include <list>
#include <mutex>
#include <utility>

namespace kw {

namespace {

// The JPEG data of images by their cache key, which changes whenever an image's pixels do
// and is never given to another image. The most recently used come first; the oldest are
// forgotten when the data kept passes a bound (their images then embed pixels).
class SourceRegistry {
public:
    // A function-local static, so the one registry is built on first use; C++ makes that first
    // construction thread-safe.
    static SourceRegistry& instance() {
        static SourceRegistry registry;
        return registry;
    }

    void remember(qint64 key, const QByteArray& data) {
        std::lock_guard lock(m_mutex);
        // Remembering a key a second time replaces the old entry, so its bytes are not counted
        // twice in m_bytes.
        forget(key);
        m_entries.emplace_front(key, data);
        m_bytes += data.size();
        // The newest entry is always kept, even when it alone passes kMaxBytes: an 80 MiB JPEG
        // stays, and the next remember evicts it, because the list then has two entries and the
        // total is still over the bound.
        while (m_entries.size() > kMaxEntries || (m_bytes > kMaxBytes && m_entries.size() > 1)) {
            m_bytes -= m_entries.back().second.size();
            m_entries.pop_back();
        }
    }

    QByteArray find(qint64 key) {
        std::lock_guard lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == key) {
                // splice relinks the node at the front without copying the data, which marks it as
                // the most recently used.
                m_entries.splice(m_entries.begin(), m_entries, it);
                return m_entries.front().second;
            }
        }
        // Empty means unknown; JpegSourceOf treats empty data as having no source.
        return {};
    }

private:
    static constexpr std::size_t kMaxEntries = 1024;
    static constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;

    void forget(qint64 key) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == key) {
                m_bytes -= it->second.size();
                m_entries.erase(it);
                return;
            }
        }
    }

    std::mutex m_mutex;
    std::list<std::pair<qint64, QByteArray>> m_entries;
    qsizetype m_bytes = 0;
};

constexpr int kMaxSide = 30000; // as for the bitmaps of recorded pages

} // namespace

bool LooksLikeJpeg(const QByteArray& Data) {
    // Needs the start-of-image marker FF D8 and an FF that opens the next marker; the fourth byte
    // is required but not checked.
    return Data.size() >= 4 && quint8(Data[0]) == 0xFF && quint8(Data[1]) == 0xD8 &&
           quint8(Data[2]) == 0xFF;
}

// Walks the segments after start-of-image. Each marker is FF plus a code, and most segments then
// carry a big-endian length that counts its own two bytes. For example, FF E0 00 10 at position 2
// is a 16-byte APP0 segment: pos becomes 4 and then 20.
bool ReadJpegInfo(const QByteArray& Data, JpegInfo* Info) {
    if (!LooksLikeJpeg(Data))
        return false;
    const auto byte = [&Data](qsizetype at) { return int(quint8(Data[at])); };
    qsizetype pos = 2;
    while (pos + 1 < Data.size()) {
        if (byte(pos) != 0xFF)
            return false;
        int marker = byte(pos + 1);
        // Runs of FF before a marker code are skipped one byte at a time.
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        pos += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        // D9 ends the image and DA starts the scan data; reaching either first means there is no
        // frame header.
        if (marker == 0xD9 || marker == 0xDA || pos + 2 > Data.size())
            return false; // image data or its end before a frame header
        const int length = (byte(pos) << 8) | byte(pos + 1);
        if (length < 2 || pos + length > Data.size())
            return false;
        // The frame markers are C0 to CF, leaving out C4, C8 and CC, which are not frame headers.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // A frame header needs two bytes of length plus precision (1), height (2), width (2)
            // and component count (1), which makes 8.
            if (length < 8)
                return false;
            Info->Precision = byte(pos + 2);
            Info->Height = (byte(pos + 3) << 8) | byte(pos + 4);
            Info->Width = (byte(pos + 5) << 8) | byte(pos + 6);
            Info->Components = byte(pos + 7);
            Info->Frame = marker;
            return true;
        }
        pos += length;
    }
    return false;
}

// The header check refuses oversized frames before Qt's reader allocates pixels for them.
QImage DecodeJpeg(const QByteArray& Data) {
    JpegInfo info;
    if (!ReadJpegInfo(Data, &info) || info.Width <= 0 || info.Height <= 0 ||
        info.Width > kMaxSide || info.Height > kMaxSide)
        return QImage();
    QBuffer buffer;
    buffer.setData(Data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // With auto-transform off, an orientation tag cannot rotate the pixels, so the image keeps the
    // width and height of the frame header, which JpegSourceOf compares.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // The key is the cache key of the image just returned; any later change to its pixels gives it
    // a new key that is not in the registry.
    RememberJpegSource(image, Data);
    return image;
}

void RememberJpegSource(const QImage& Image, const QByteArray& Data) {
    if (Image.isNull() || !LooksLikeJpeg(Data))
        return;
    SourceRegistry::instance().remember(Image.cacheKey(), Data);
}

QByteArray JpegSourceOf(const QImage& Image) {
    if (Image.isNull())
        return {};
    const QByteArray data = SourceRegistry::instance().find(Image.cacheKey());
    JpegInfo info;
    if (data.isEmpty() || !ReadJpegInfo(data, &info))
        return {};
    // Only Huffman-coded frames qualify: C0 baseline, C1 extended, C2 progressive. Other frame
    // kinds return empty, and writers then fall back to the pixels.
    const bool huffman = info.Frame == 0xC0 || info.Frame == 0xC1 || info.Frame == 0xC2;
    if (!huffman || info.Precision != 8 || (info.Components != 1 && info.Components != 3) ||
        info.Width != Image.width() || info.Height != Image.height())
        return {};
    return data;
}

} // namespace kw
