/*
 * Writes a PDF file as pages arrive: each page is drawn on its own paint device, and its content
 * is handed to a worker pool for zlib compression. Compressed pages are written in page order once
 * more than twice the thread count are queued. Fonts, images, opacity states and hatch patterns
 * all go into one resources dictionary, object 3. Objects 1 to 4 are reserved in the constructor
 * and written by Finish, which then builds the cross-reference table from the byte offset recorded
 * as each object starts. Output goes through a QSaveFile, so the target is only replaced by a
 * successful Finish; destroying the writer first discards it.
 */
#include "platform/printers/PdfWriter.h"

#include "platform/core/FileErrors.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/JpegSource.h"
#include "platform/printers/PdfFontSubset_p.h"
#include "platform/printers/PdfWriter_p.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSaveFile>
#include <QUuid>

#include <libdeflate.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kw {

namespace pdf {

// Encodes text as a hex string of UTF-16 big-endian units after a byte order mark, so no character
// needs escaping; "Hi" gives <FEFF00480069>, and a character outside the basic plane goes out as
// its two surrogate units.
QByteArray textString(const QString& text) {
    QByteArray bytes("<FEFF");
    // Five bytes for "<FEFF", one for ">" and four hex digits for each UTF-16 unit.
    bytes.reserve(6 + text.size() * 4);
    static constexpr char digits[] = "0123456789ABCDEF";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes += digits[(u >> 12) & 15];
        bytes += digits[(u >> 8) & 15];
        bytes += digits[(u >> 4) & 15];
        bytes += digits[u & 15];
    }
    bytes += '>';
    return bytes;
}

// Returns zlib-format data, which is what /FlateDecode streams hold; it is called both on the
// writer's thread and on worker threads.
QByteArray deflate(const QByteArray& data, int level) {
    // One compressor per thread and level: making one costs more than a small page.
    struct Compressor {
        libdeflate_compressor* handle = nullptr;
        int level = -1;
        ~Compressor() {
            if (handle)
                libdeflate_free_compressor(handle);
        }
    };
    thread_local Compressor compressor;
    // Levels of 0 or below become 1, so data is always compressed, and levels above 12 become 12.
    level = std::clamp(level, 1, 12);
    // The compressor is only replaced when the level changes, so a thread that alternates levels
    // allocates a new one on every call.
    if (!compressor.handle || compressor.level != level) {
        if (compressor.handle)
            libdeflate_free_compressor(compressor.handle);
        compressor.handle = libdeflate_alloc_compressor(level);
        compressor.level = level;
        // The failed level stays recorded with a null handle, so the next call tries to allocate
        // again.
        if (!compressor.handle)
            throw std::bad_alloc();
    }
    // The buffer is sized to the worst case that libdeflate reports for this input, and the result
    // is then cut to the real length.
    QByteArray out(qsizetype(libdeflate_zlib_compress_bound(compressor.handle, data.size())),
                   Qt::Uninitialized);
    const std::size_t size = libdeflate_zlib_compress(compressor.handle, data.constData(),
                                                      data.size(), out.data(), out.size());
    out.truncate(qsizetype(size));
    return out;
}

} // namespace pdf

namespace {

// A few threads that run jobs in the order they were given.
class WorkerPool {
public:
    // Each thread loops in run() until the pool is destroyed.
    explicit WorkerPool(int count) {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    // Sets the stop flag under the lock so no waiting thread misses it; run() returns only once
    // the queue is empty, so every job already submitted still runs before the join returns.
    ~WorkerPool() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The packaged_task sits in a shared_ptr because std::function needs a copyable callable and
    // packaged_task is move-only. An exception thrown by the job is kept in the future and thrown
    // again from get().
    std::future<QByteArray> Submit(std::function<QByteArray()> job) {
        auto task = std::make_shared<std::packaged_task<QByteArray()>>(std::move(job));
        std::future<QByteArray> result = task->get_future();
        {
            std::lock_guard lock(m_mutex);
            // Jobs start in submission order, but with several threads they can finish in any
            // order; callers keep their own order through the futures.
            m_jobs.emplace_back([task] { (*task)(); });
        }
        m_wake.notify_one();
        return result;
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                // The queue is checked before the stop flag, so stopping drains the remaining jobs
                // first.
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // The job runs outside the lock so other threads can take jobs at the same time.
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

// The offset is in seconds. At +19800 the zone becomes "+05'30" and the PDF form reads
// D:yyyyMMddHHmmss+05'30', while the XMP form uses "+05:30". Negative offsets use "-" with the
// absolute value.
QString pdfDate(const QDateTime& time, bool xmp) {
    const int offset = time.offsetFromUtc();
    const QString zone = QStringLiteral("%1%2%3%4")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                             .arg(xmp ? QStringLiteral(":") : QStringLiteral("'"))
                             .arg(std::abs(offset) / 60 % 60, 2, 10, QLatin1Char('0'));
    if (xmp)
        return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + zone;
    return QStringLiteral("D:") + time.toString(QStringLiteral("yyyyMMddHHmmss")) + zone +
           (xmp ? QString() : QStringLiteral("'"));
}

QString xmlEscaped(const QString& text) {
    // Escapes the characters that cannot appear raw in XML text, such as < and &.
    return text.toHtmlEscaped();
}

} // namespace

// All state of one output file. It is passed to each page device as its pdf::Resources, so drawing
// registers fonts, images, opacities and hatches here and gets back the ids used in the content.
struct TPdfWriter::Impl : pdf::Resources {
    QString fileName;
    TPdfDocumentInfo info;
    TPdfWriterOptions options;
    QSaveFile file;
    // Bytes written so far; each object's start offset for the cross-reference table comes from
    // it.
    qint64 offset = 0;
    // Entry 0 stands for the head of the free list and is written as "65535 f".
    std::vector<qint64> offsets{0}; // by object number; -1 until written
    // Used for the creation date, the modification date and the XMP dates alike.
    QDateTime created = QDateTime::currentDateTime();

    // Reserved in the constructor. Pages refer to "2 0 R" and "3 0 R" and the trailer to "1 0 R"
    // and "4 0 R" as literal text, so changing these numbers means changing those strings as well.
    static constexpr int CatalogObject = 1;
    static constexpr int PagesObject = 2;
    static constexpr int ResourcesObject = 3;
    static constexpr int InfoObject = 4;

    std::unique_ptr<WorkerPool> workers;
    // The most pages whose compression may be queued before the oldest is written; the constructor
    // sets it to twice the thread count.
    int inFlightLimit = 2;
    struct PendingPage {
        std::future<QByteArray> content;
        QSizeF size;
    };
    // Pages handed to the pool, oldest first; writing them from the front keeps the page objects
    // in drawing order.
    std::deque<PendingPage> pending;
    std::vector<int> pageObjects;
    // The device of the open page, or null between pages.
    std::unique_ptr<pdf::PageDevice> page;
    bool finished = false;

    // The font id returned by Font is the index here plus one, and it is used as the /F name.
    std::vector<std::unique_ptr<pdf::EmbeddedFont>> fonts;
    // Remembers every QRawFont already seen, including those that got -1 because they could not be
    // embedded.
    std::vector<std::pair<QRawFont, int>> fontLookup;
    std::map<QByteArray, int> imageIds;
    std::vector<int> imageObjects;
    // Keyed by fill * 256 + stroke.
    std::map<int, int> opacityIds;
    std::vector<int> opacityKeys;
    std::map<int, int> hatchIds;
    std::vector<int> hatchObjects;

    // Every error of the writer surfaces as CannotCreateFile with the absolute path of the target.
    [[noreturn]] void fail(const QString& reason) const {
        throw CannotCreateFile(QFileInfo(fileName).absoluteFilePath(), reason);
    }

    void write(const QByteArray& bytes) {
        // A short write counts as failure, and the offset only grows after a complete write.
        if (file.write(bytes) != bytes.size())
            fail(file.errorString());
        offset += bytes.size();
    }

    // Reserves the next number with offset -1; finish fails if any reserved number was never
    // written.
    int newObject() {
        offsets.push_back(-1);
        return int(offsets.size() - 1);
    }

    void beginObject(int number) {
        // The offset is taken before the "N 0 obj" line, which is where the cross-reference entry
        // must point.
        offsets[std::size_t(number)] = offset;
        write(QByteArray::number(number) + " 0 obj\n");
    }

    void writeObject(int number, const QByteArray& body) {
        beginObject(number);
        write(body);
        write("\nendobj\n");
    }

    // A stream object; Dictionary holds the entries besides /Length (and /Filter when
    // compressed).
    void writeStream(int number, const QByteArray& dictionary, const QByteArray& data,
                     bool compressed) {
        // /Length is the size of the data as given, so compressed data must already be compressed
        // when it is passed in.
        beginObject(number);
        write("<< " + dictionary + (compressed ? " /Filter /FlateDecode" : "") + " /Length " +
              QByteArray::number(data.size()) + " >>\nstream\n");
        write(data);
        write("\nendstream\nendobj\n");
    }

    void writePage(PendingPage& done) {
        // Blocks until the worker has compressed this page, and throws again anything the job
        // threw.
        const QByteArray content = done.content.get();
        // The content stream is numbered before the page object, so both appear in page order.
        const int contentObject = newObject();
        writeStream(contentObject, QByteArray(), content, true);
        const int pageObject = newObject();
        QByteArray body = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        pdf::appendNumber(body, done.size.width(), 3);
        body += ' ';
        pdf::appendNumber(body, done.size.height(), 3);
        body += "] /Resources 3 0 R /Contents " + QByteArray::number(contentObject) + " 0 R >>";
        writeObject(pageObject, body);
        pageObjects.push_back(pageObject);
    }

    void endPage() {
        // Does nothing when no page is open, so a second EndPage or a BeginPage after EndPage is
        // harmless.
        if (!page)
            return;
        const QSizeF size = page->Size();
        // The content goes into a shared_ptr so that the job's lambda can be copied into a
        // std::function, and the worker keeps its own copy after the device is destroyed. The
        // level is copied as well, so the job reads nothing of Impl.
        auto content = std::make_shared<QByteArray>(page->TakeContent());
        page.reset();
        const int level = options.CompressionLevel;
        pending.push_back(
            {workers->Submit([content, level] { return pdf::deflate(*content, level); }), size});
        // Once the queue is longer than the limit, the oldest page is written, waiting for its
        // compression if needed. With 2 threads the limit is 4, so ending the fifth page writes
        // the first; this bounds memory and keeps the file in page order.
        while (int(pending.size()) > inFlightLimit) {
            writePage(pending.front());
            pending.pop_front();
        }
    }

    // --- resources ---------------------------------------------------------------------

    int Font(const QRawFont& raw) override {
        // An exact match on a QRawFont already seen returns at once. Otherwise a font with the
        // same KeyOf key shares that key's id, and only then is a new font made. A font that
        // cannot be embedded gets -1, and that answer is cached too.
        for (const auto& [known, id] : fontLookup)
            if (known == raw)
                return id;
        int id = -1;
        const QByteArray key = pdf::EmbeddedFont::KeyOf(raw);
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i]->Key() == key)
                id = int(i) + 1;
        if (id < 0) {
            auto font = std::make_unique<pdf::EmbeddedFont>(raw);
            if (font->Embeddable()) {
                font->SetObject(newObject());
                fonts.push_back(std::move(font));
                id = int(fonts.size());
            }
        }
        fontLookup.emplace_back(raw, id);
        return id;
    }

    void UseGlyphs(int font, const quint32* glyphs, int count, double* widths) override {
        // Font must be a positive id returned by Font; -1 would index before the vector.
        fonts[std::size_t(font - 1)]->Use(glyphs, count, widths);
    }

    int Image(const QImage& image) override {
        // A picture that still has its JPEG data is embedded as that data instead of as pixels.
        const QByteArray jpeg = JpegSourceOf(image);
        if (!jpeg.isEmpty())
            return jpegImage(image, jpeg);
        const bool gray = image.isGrayscale();
        const QImage pixels =
            image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        const int components = gray ? 1 : 3;
        const int w = pixels.width(), h = pixels.height();
        QByteArray data;
        // Scan lines may be padded, so each row copies only w * components bytes; a 3-pixel RGB
        // row gives 9 bytes even when its scan line is longer.
        data.reserve(qsizetype(w) * h * components);
        for (int y = 0; y < h; ++y)
            data.append(reinterpret_cast<const char*>(pixels.constScanLine(y)),
                        qsizetype(w) * components);
        QByteArray alpha;
        if (image.hasAlphaChannel()) {
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            alpha.resize(qsizetype(w) * h);
            bool translucent = false;
            for (int y = 0; y < h; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    const int a = qAlpha(row[x]);
                    alpha[qsizetype(y) * w + x] = char(a);
                    // Records whether any pixel is less than fully opaque.
                    translucent |= a != 255;
                }
            }
            // An alpha channel with every pixel at 255 is dropped, so that image gets no /SMask.
            if (!translucent)
                alpha.clear();
        }
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // The shape is hashed with the pixels so that, say, 2x3 and 3x2 images with the same bytes
        // do not share an id.
        hash.addData(QByteArray::number(w) + 'x' + QByteArray::number(h) + 'x' +
                     QByteArray::number(components));
        hash.addData(data);
        hash.addData(alpha);
        const QByteArray digest = hash.result();
        const auto found = imageIds.find(digest);
        // An identical image drawn again, on any page, reuses the object already written.
        if (found != imageIds.end())
            return found->second;

        const QByteArray size =
            " /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h);
        // Zero means no mask, since newObject never returns 0.
        int mask = 0;
        if (!alpha.isEmpty()) {
            mask = newObject();
            // The soft mask is written first so its number can go into the image's /SMask entry.
            writeStream(mask,
                        "/Type /XObject /Subtype /Image" + size +
                            " /ColorSpace /DeviceGray /BitsPerComponent 8",
                        pdf::deflate(alpha, options.CompressionLevel), true);
        }
        const int object = newObject();
        writeStream(object,
                    "/Type /XObject /Subtype /Image" + size + " /ColorSpace " +
                        (gray ? "/DeviceGray" : "/DeviceRGB") + " /BitsPerComponent 8" +
                        (mask ? " /SMask " + QByteArray::number(mask) + " 0 R" : QByteArray()),
                    pdf::deflate(data, options.CompressionLevel), true);
        imageObjects.push_back(object);
        // Image ids count from 1 and become the /Im names in the resources.
        const int id = int(imageObjects.size());
        imageIds.emplace(digest, id);
        return id;
    }

    // A picture read from JPEG data is embedded as that data, decoded by the reader.
    int jpegImage(const QImage& image, const QByteArray& jpeg) {
        JpegInfo info;
        ReadJpegInfo(jpeg, &info);
        // The "jpeg" prefix keeps these keys apart from the plain SHA-1 digests of raw pixels in
        // the same map.
        const QByteArray digest = "jpeg" + QCryptographicHash::hash(jpeg, QCryptographicHash::Sha1);
        const auto found = imageIds.find(digest);
        if (found != imageIds.end())
            return found->second;
        const int object = newObject();
        // The width and height come from the decoded image. The data is written as it is, with
        // /DCTDecode and no deflate on top.
        writeStream(object,
                    "/Type /XObject /Subtype /Image /Width " + QByteArray::number(image.width()) +
                        " /Height " + QByteArray::number(image.height()) + " /ColorSpace " +
                        (info.Components == 1 ? "/DeviceGray" : "/DeviceRGB") +
                        " /BitsPerComponent 8 /Filter /DCTDecode",
                    jpeg, false);
        imageObjects.push_back(object);
        const int id = int(imageObjects.size());
        imageIds.emplace(digest, id);
        return id;
    }

    int Opacity(int fill, int stroke) override {
        // Fill and stroke are taken as 0 to 255. Fill 128 with stroke 255 gives key 33023, which
        // the resources dictionary turns back into /ca 0.502 and /CA 1.
        const int key = fill * 256 + stroke;
        const auto found = opacityIds.find(key);
        if (found != opacityIds.end())
            return found->second;
        // Only the key is kept here; the graphics states are written inline in the resources
        // dictionary at the end.
        opacityKeys.push_back(key);
        const int id = int(opacityKeys.size());
        opacityIds.emplace(key, id);
        return id;
    }

    int Hatch(int style) override {
        const auto found = hatchIds.find(style);
        if (found != hatchIds.end())
            return found->second;
        // A cell of 6 points (8 page pixels, as the picture shows on screen) with lines of
        // half a point; the colour is the brush's, given where the pattern is used. Each
        // cell reaches a point into its neighbours, so that readers drawing cells one by
        // one leave no seam between them.
        QByteArray cell;
        // Style is compared with Qt brush styles; a style that matches none of them gives an empty
        // cell.
        const bool horizontal = style == Qt::HorPattern || style == Qt::CrossPattern;
        const bool vertical = style == Qt::VerPattern || style == Qt::CrossPattern;
        const bool forward = style == Qt::FDiagPattern || style == Qt::DiagCrossPattern;
        const bool backward = style == Qt::BDiagPattern || style == Qt::DiagCrossPattern;
        if (horizontal)
            cell += "-1 2.75 8 0.5 re ";
        if (vertical)
            cell += "2.75 -1 0.5 8 re ";
        if (horizontal || vertical)
            cell += "f ";
        // Diagonals run corner to corner of the enlarged cell, from -1 to 7, and are stroked half
        // a point wide.
        if (forward)
            cell += "-1 7 m 7 -1 l ";
        if (backward)
            cell += "-1 -1 m 7 7 l ";
        if (forward || backward)
            cell += "0.5 w S";
        const int object = newObject();
        // PaintType 2 leaves the colour to the place of use. The box of -1 to 7 matches the
        // overhang of the lines, while the step stays 6.
        writeStream(object,
                    "/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [-1 -1 7 7] "
                    "/XStep 6 /YStep 6 /Resources << >> /Matrix [1 0 0 1 0 0]",
                    cell, false);
        hatchObjects.push_back(object);
        const int id = int(hatchObjects.size());
        hatchIds.emplace(style, id);
        return id;
    }

    // --- the end of the file -------------------------------------------------------------

    void writeResources() {
        // One dictionary serves every page, so it can only be written once all pages are drawn.
        // The names /F, /Im, /GS and /P count from 1 and match the ids returned above.
        QByteArray body = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
        if (!fonts.empty()) {
            body += "\n/Font <<";
            for (std::size_t i = 0; i < fonts.size(); ++i)
                body += " /F" + QByteArray::number(qulonglong(i + 1)) + ' ' +
                        QByteArray::number(fonts[i]->Object()) + " 0 R";
            body += " >>";
        }
        if (!imageObjects.empty() || !hatchObjects.empty()) {
            body += "\n/XObject <<";
            for (std::size_t i = 0; i < imageObjects.size(); ++i)
                body += " /Im" + QByteArray::number(qulonglong(i + 1)) + ' ' +
                        QByteArray::number(imageObjects[i]) + " 0 R";
            body += " >>";
        }
        if (!opacityKeys.empty()) {
            body += "\n/ExtGState <<";
            for (std::size_t i = 0; i < opacityKeys.size(); ++i) {
                body += " /GS" + QByteArray::number(qulonglong(i + 1)) + " << /ca ";
                // The key's upper part is fill opacity: 33023 / 256 = 128, and 128 / 255 gives
                // 0.502.
                pdf::appendNumber(body, (opacityKeys[i] / 256) / 255.0, 3);
                body += " /CA ";
                pdf::appendNumber(body, (opacityKeys[i] % 256) / 255.0, 3);
                body += " >>";
            }
            body += " >>";
        }
        if (!hatchObjects.empty()) {
            // The /Hatch colour space lets an uncoloured pattern be painted with an RGB colour
            // given where it is used.
            body += "\n/ColorSpace << /Hatch [/Pattern /DeviceRGB] >>\n/Pattern <<";
            for (std::size_t i = 0; i < hatchObjects.size(); ++i)
                body += " /P" + QByteArray::number(qulonglong(i + 1)) + ' ' +
                        QByteArray::number(hatchObjects[i]) + " 0 R";
            body += " >>";
        }
        body += " >>";
        writeObject(ResourcesObject, body);
    }

    void writeInfo() {
        // Only fields that are not empty are written, each as a UTF-16 text string.
        QByteArray body = "<<";
        const std::pair<const char*, const QString*> fields[] = {
            {"Title", &info.Title},       {"Author", &info.Author},   {"Subject", &info.Subject},
            {"Keywords", &info.Keywords}, {"Creator", &info.Creator}, {"Producer", &info.Producer}};
        for (const auto& [key, value] : fields)
            if (!value->isEmpty())
                body += "\n/" + QByteArray(key) + ' ' + pdf::textString(*value);
        const QByteArray date = pdf::textString(pdfDate(created, false));
        body += "\n/CreationDate " + date + "\n/ModDate " + date + "\n>>";
        writeObject(InfoObject, body);
    }

    // The XMP packet of an archival file: the information dictionary again, with the
    // part and conformance of PDF/A.
    QByteArray xmpMetadata() const {
        // Each value is XML-escaped before it goes into the packet.
        const QString date = pdfDate(created, true);
        QString xml =
            QStringLiteral("<?xpacket begin=\"") + QChar(0xFEFF) +
            QStringLiteral(
                "\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                "<rdf:Description rdf:about=\"\"\n"
                " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
                " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
                "<pdfaid:part>2</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n");
        if (!info.Title.isEmpty())
            xml += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1"
                                  "</rdf:li></rdf:Alt></dc:title>\n")
                       .arg(xmlEscaped(info.Title));
        if (!info.Author.isEmpty())
            xml += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq>"
                                  "</dc:creator>\n")
                       .arg(xmlEscaped(info.Author));
        if (!info.Subject.isEmpty())
            xml += QStringLiteral("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1"
                                  "</rdf:li></rdf:Alt></dc:description>\n")
                       .arg(xmlEscaped(info.Subject));
        if (!info.Keywords.isEmpty())
            xml +=
                QStringLiteral("<pdf:Keywords>%1</pdf:Keywords>\n").arg(xmlEscaped(info.Keywords));
        if (!info.Creator.isEmpty())
            xml += QStringLiteral("<xmp:CreatorTool>%1</xmp:CreatorTool>\n")
                       .arg(xmlEscaped(info.Creator));
        if (!info.Producer.isEmpty())
            xml +=
                QStringLiteral("<pdf:Producer>%1</pdf:Producer>\n").arg(xmlEscaped(info.Producer));
        xml += QStringLiteral("<xmp:CreateDate>%1</xmp:CreateDate>\n"
                              "<xmp:ModifyDate>%1</xmp:ModifyDate>\n"
                              "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n"
                              "<?xpacket end=\"w\"?>")
                   .arg(date);
        // The packet is stored as UTF-8 in an uncompressed stream.
        return xml.toUtf8();
    }

    void finish() {
        // Closes a page still open; its compression then joins the queue drained below.
        if (page)
            endPage();
        // Every queued page is written, in order, before anything that depends on the full page
        // list.
        while (!pending.empty()) {
            writePage(pending.front());
            pending.pop_front();
        }
        // Fonts are written only after every page has been drawn, so each subset holds every glyph
        // used. Each font already has its object number from Font and may reserve more through the
        // last callback.
        for (const auto& font : fonts)
            font->Write(
                [this](int number, const QByteArray& dictionary, const QByteArray& data,
                       bool compressed) { writeStream(number, dictionary, data, compressed); },
                [this](int number, const QByteArray& body) { writeObject(number, body); },
                [this] { return newObject(); }, options.CompressionLevel);
        writeResources();
        QByteArray kids;
        for (const int object : pageObjects)
            kids += QByteArray::number(object) + " 0 R ";
        writeObject(PagesObject, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                     QByteArray::number(qulonglong(pageObjects.size())) + " >>");
        writeInfo();
        QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R";
        // Archival files get the XMP packet and an sRGB ICC profile as the output intent; /N 3
        // gives the profile's three components.
        if (options.Archive) {
            const int metadata = newObject();
            writeStream(metadata, "/Type /Metadata /Subtype /XML", xmpMetadata(), false);
            const int profile = newObject();
            writeStream(
                profile, "/N 3",
                pdf::deflate(QColorSpace(QColorSpace::SRgb).iccProfile(), options.CompressionLevel),
                true);
            catalog += " /Metadata " + QByteArray::number(metadata) +
                       " 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "
                       "/OutputConditionIdentifier (sRGB IEC61966-2.1) /Info (sRGB IEC61966-2.1) "
                       "/DestOutputProfile " +
                       QByteArray::number(profile) + " 0 R >>]";
        }
        writeObject(CatalogObject, catalog + " >>");

        // startxref must hold the offset at which the xref keyword begins.
        const qint64 xref = offset;
        QByteArray table =
            "xref\n0 " + QByteArray::number(qulonglong(offsets.size())) + "\n0000000000 65535 f \n";
        for (std::size_t i = 1; i < offsets.size(); ++i) {
            // A number reserved by newObject but never written makes the whole file fail instead
            // of producing a broken table.
            if (offsets[i] < 0)
                fail(QStringLiteral("Object %1 was not written.").arg(i));
            table += QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
        }
        // A random UUID in hex serves as both halves of the file identifier.
        const QByteArray id = QUuid::createUuid().toRfc4122().toHex().toUpper();
        table += "trailer\n<< /Size " + QByteArray::number(qulonglong(offsets.size())) +
                 " /Root 1 0 R /Info 4 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" +
                 QByteArray::number(xref) + "\n%%EOF\n";
        write(table);
        // Only here does the saved file replace the target.
        if (!file.commit())
            fail(file.errorString());
        finished = true;
    }
};

namespace {
TPdfWriterOptions& pdfPrinterOptions() {
    // Process-wide default options, created on first use.
    static TPdfWriterOptions options;
    return options;
}
} // namespace

const TPdfWriterOptions& PdfPrinterOptions() {
    return pdfPrinterOptions();
}

void SetPdfPrinterOptions(const TPdfWriterOptions& Options) {
    pdfPrinterOptions() = Options;
}

TPdfWriter::TPdfWriter(const QString& FileName, const TPdfDocumentInfo& Info,
                       const TPdfWriterOptions& Options)
    : d(std::make_unique<Impl>()) {
    d->fileName = FileName;
    d->info = Info;
    // An empty Producer is replaced with the value of PdfProducer().
    if (d->info.Producer.isEmpty())
        d->info.Producer = PdfProducer();
    d->options = Options;
    d->file.setFileName(FileName);
    // Checked before opening so that a folder gives its own message.
    if (QFileInfo(FileName).isDir())
        d->fail(QStringLiteral("It is a folder."));
    if (!d->file.open(QIODevice::WriteOnly))
        d->fail(d->file.errorString());
    // The loop reserves numbers 1 to 4, which match the fixed object constants.
    for (int i = 0; i < Impl::InfoObject; ++i)
        d->newObject();
    // The header, then a comment of bytes above 127 that marks the file as binary.
    d->write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    int threads = Options.Threads;
    // Zero or fewer means automatic: the hardware thread count, at least 1 and at most 4, so a
    // reported count of 0 becomes 1.
    if (threads <= 0)
        threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    d->workers = std::make_unique<WorkerPool>(threads);
    d->inFlightLimit = 2 * threads;
}

TPdfWriter::~TPdfWriter() {
    // Jobs still running hold their own copies of the contents; the pool waits for them.
    d->pending.clear();
    d->workers.reset();
    // An unfinished file is discarded, and any existing target is left as it was.
    if (!d->finished)
        d->file.cancelWriting();
}

QPaintDevice* TPdfWriter::BeginPage(const QSizeF& Size, int Resolution) {
    // Beginning a page ends the previous one first, so EndPage between pages is optional.
    d->endPage();
    // Sizes are in points; each side is held between 1 and 14400.
    const QSizeF size(std::clamp(Size.width(), 1.0, 14400.0),
                      std::clamp(Size.height(), 1.0, 14400.0));
    d->page = std::make_unique<pdf::PageDevice>(*d, size, Resolution);
    return d->page.get();
}

void TPdfWriter::EndPage() {
    d->endPage();
}

void TPdfWriter::AddPicture(const QByteArray& Picture, int Width, int Height) {
    // 0.75 is 72 / 96, which turns 96-dpi pixels into points; 800 by 600 pixels makes a page of
    // 600 by 450 points.
    QPaintDevice* device = BeginPage(QSizeF(Width * 0.75, Height * 0.75), 96);
    QPainter painter(device);
    // The picture is played into the page's full area in device pixels at 96 dpi.
    EmfPlayer::Play(Picture, &painter, QRectF(0, 0, Width, Height));
    painter.end();
    EndPage();
}

int TPdfWriter::PageCount() const {
    // Counts written pages, pages still being compressed and the open page.
    return int(d->pageObjects.size() + d->pending.size()) + (d->page ? 1 : 0);
}

void TPdfWriter::Finish() {
    // A second call does nothing once the file has been committed.
    if (d->finished)
        return;
    if (PageCount() == 0)
        BeginPage(QSizeF(595.276, 841.89));
    d->finish();
}

} // namespace kw
