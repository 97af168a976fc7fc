#include "print/PgxFile.h"

#include "lang/KwLang.h"
#include "platform/graphics/Gdi.h"

#include <QIODevice>
#include <QtEndian>

namespace kw {

namespace {

// Fields of the EMF header record that locate the end of the image.
constexpr std::uint32_t EmrHeader = 1;
constexpr std::uint32_t EmfSignature = 0x464D4520; // " EMF"
constexpr int HeaderSignatureOffset = 40;
constexpr int HeaderTotalSizeOffset = 48;
constexpr std::uint32_t MinHeaderSize = 88;

std::uint32_t uint32At(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
}

} // namespace

QString pgxSignature() {
    return QStringLiteral("KWRP ") + LoadLangString(lnEnglish, 1080) + QLatin1Char(' ') +
           LoadLangString(lnEnglish, 1081) + QLatin1Char(' ') + LoadLangString(lnEnglish, 1082);
}

std::int64_t PgxHeader::pageRecordCount() const {
    if (PageCount <= 0 || BarCount <= 0)
        return 0;
    return std::int64_t(PageCount) * BarCount;
}

QByteArray ansiEncode(const QString& text) {
    return encodeCodePage(text, ansiCodePage());
}

QString ansiDecode(const QByteArray& bytes) {
    return decodeCodePage(bytes, ansiCodePage());
}

// ---------------------------------------------------------------------------------------

PgxWriter::PgxWriter(QIODevice& device) : m_device(device) {}

void PgxWriter::writeBytes(const QByteArray& bytes) {
    if (m_device.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Stream write error"));
}

void PgxWriter::writeInt(std::int32_t value) {
    char bytes[4];
    qToLittleEndian<std::int32_t>(value, bytes);
    writeBytes(QByteArray(bytes, 4));
}

void PgxWriter::writeString(const QString& text) {
    const QByteArray bytes = ansiEncode(text);
    writeInt(std::int32_t(bytes.size()));
    writeBytes(bytes);
}

void PgxWriter::writeHeader(const PgxHeader& header) {
    writeString(header.Signature);
    writeString(QString(200, QLatin1Char(' ')));
    writeString(header.Author);
    writeString(header.Keywords);
    writeString(header.Subject);
    writeString(header.Title);
    writeInt(header.PageCount);
    writeInt(header.BarCount);
}

void PgxWriter::writePage(const PgxPageRecord& page) {
    for (std::int32_t value :
         {page.PageIndex, page.BarIndex, page.PageWidth, page.PageHeight, page.LeftMargin,
          page.RightMargin, page.TopMargin, page.BottomMargin})
        writeInt(value);
    writeBytes(page.Picture);
}

// ---------------------------------------------------------------------------------------

PgxReader::PgxReader(QIODevice& device) : m_device(device) {}

QByteArray PgxReader::readBytes(std::int64_t count) {
    if (count < 0)
        throw EPgxReadError(QStringLiteral("Stream read error"));
    // A length beyond the data left is a damaged file, not a reason to allocate it.
    if (!m_device.isSequential() && count > m_device.size() - m_device.pos())
        throw EPgxReadError(QStringLiteral("Stream read error"));
    const QByteArray bytes = m_device.read(count);
    if (bytes.size() != count)
        throw EPgxReadError(QStringLiteral("Stream read error"));
    return bytes;
}

std::int32_t PgxReader::readInt() {
    const QByteArray bytes = readBytes(4);
    return qFromLittleEndian<std::int32_t>(bytes.constData());
}

QString PgxReader::readString() {
    return ansiDecode(readBytes(readInt()));
}

PgxHeader PgxReader::readHeader() {
    PgxHeader header;
    header.Signature = readString();
    readString(); // the reserved record of blanks
    header.Author = readString();
    header.Keywords = readString();
    header.Subject = readString();
    header.Title = readString();
    header.PageCount = readInt();
    header.BarCount = readInt();
    m_header = header;
    return header;
}

QByteArray PgxReader::readPicture() {
    QByteArray picture = readBytes(8);
    const std::uint32_t type = uint32At(picture, 0);
    const std::uint32_t headerSize = uint32At(picture, 4);
    if (type != EmrHeader || headerSize < MinHeaderSize || headerSize % 4 != 0)
        throw EPgxReadError(QStringLiteral("Invalid metafile"));
    picture += readBytes(std::int64_t(headerSize) - 8);
    const std::uint32_t totalSize = uint32At(picture, HeaderTotalSizeOffset);
    if (uint32At(picture, HeaderSignatureOffset) != EmfSignature || totalSize < headerSize ||
        totalSize % 4 != 0)
        throw EPgxReadError(QStringLiteral("Invalid metafile"));
    picture += readBytes(std::int64_t(totalSize) - headerSize);
    return picture;
}

PgxPageRecord PgxReader::readPage() {
    PgxPageRecord page;
    page.PageIndex = readInt();
    page.BarIndex = readInt();
    page.PageWidth = readInt();
    page.PageHeight = readInt();
    page.LeftMargin = readInt();
    page.RightMargin = readInt();
    page.TopMargin = readInt();
    page.BottomMargin = readInt();
    // A page outside the grid the header announces would make the document larger than
    // its file (and its index overflow where it is counted).
    if (m_header && (page.PageIndex < 0 || page.PageIndex >= m_header->PageCount ||
                     page.BarIndex < 0 || page.BarIndex >= m_header->BarCount))
        throw EPgxReadError(QStringLiteral("Invalid page record: page %1 of bar %2 is outside the "
                                           "%3 pages and %4 bars of the file")
                                .arg(page.PageIndex)
                                .arg(page.BarIndex)
                                .arg(m_header->PageCount)
                                .arg(m_header->BarCount));
    page.Picture = readPicture();
    return page;
}

} // namespace kw
