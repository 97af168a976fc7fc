#include "print/PgxFile.h"

#include "lang/KwLang.h"
#include "platform/graphics/Gdi.h"

#include "print/PrintKw.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>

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

namespace {

// Texts of the load errors.
enum LoadErrorIdent {
    idNotPreparedReport = 5000, // "%s is not a prepared report."
    idEndsEarly = 5001,         // "%s ends early, at byte %d."
    idEmptyFile = 5002,         // "%s is empty."
    idBadPicture = 5003,        // "%s is damaged: the picture of page %d, bar %d ..."
    idPageOutside = 5004,       // "%s is damaged: page %d of bar %d lies outside ..."
    idCannotOpen = 5005,        // "%s cannot be opened: %s"
    idUnnamed = 5006,           // "The prepared report"
    idDamagedAt = 5007,         // "%s is damaged at byte %d."
};

// The first records of every prepared report are short texts: a longer one (or a negative
// length) shows that the file is something else, such as a text file whose first four
// letters read as a huge length.
constexpr std::int64_t LongestLeadingRecord = 64 * 1024;

QString quotedName(const QString& fileName) {
    return QLatin1Char('"') + QDir::toNativeSeparators(fileName) + QLatin1Char('"');
}

} // namespace

PgxReader::PgxReader(QIODevice& device, TKwRLangID Language, const QString& FileName)
    : m_device(device), m_language(Language) {
    QString name = FileName;
    if (name.isEmpty())
        if (const auto* file = qobject_cast<const QFileDevice*>(&device))
            name = file->fileName();
    m_name = name.isEmpty() ? LoadLangString(Language, idUnnamed) : quotedName(name);
}

void PgxReader::fail(int ident, const QStringList& values) const {
    throw EPgxReadError(
        FormatLangText(LoadLangString(m_language, ident), QStringList{m_name} + values));
}

void PgxReader::endsEarly() const {
    const qint64 end = m_device.isSequential() ? m_device.pos() : m_device.size();
    if (end == 0)
        fail(idEmptyFile, {});
    fail(idEndsEarly, {QString::number(end)});
}

QByteArray PgxReader::readBytes(std::int64_t count) {
    const qint64 at = m_device.pos();
    if (m_inSignature && (count < 0 || count > LongestLeadingRecord))
        fail(idNotPreparedReport, {});
    if (count < 0)
        fail(idDamagedAt, {QString::number(at - 4)});
    // A length beyond the data left is a damaged file, not a reason to allocate it.
    if (!m_device.isSequential() && count > m_device.size() - at)
        endsEarly();
    const QByteArray bytes = m_device.read(count);
    if (bytes.size() != count)
        endsEarly();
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
    m_inSignature = true;
    header.Signature = readString();
    readString(); // the reserved record of blanks
    m_inSignature = false;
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
    const qint64 start = m_device.pos();
    const auto invalid = [&] {
        if (!m_header)
            fail(idDamagedAt, {QString::number(start)});
        fail(idBadPicture, {QString::number(m_pagesRead / std::max(1, m_header->BarCount) + 1),
                            QString::number(m_pagesRead % std::max(1, m_header->BarCount) + 1),
                            QString::number(start)});
    };
    QByteArray picture = readBytes(8);
    const std::uint32_t type = uint32At(picture, 0);
    const std::uint32_t headerSize = uint32At(picture, 4);
    if (type != EmrHeader || headerSize < MinHeaderSize || headerSize % 4 != 0)
        invalid();
    picture += readBytes(std::int64_t(headerSize) - 8);
    const std::uint32_t totalSize = uint32At(picture, HeaderTotalSizeOffset);
    if (uint32At(picture, HeaderSignatureOffset) != EmfSignature || totalSize < headerSize ||
        totalSize % 4 != 0)
        invalid();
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
        fail(idPageOutside,
             {QString::number(qint64(page.PageIndex) + 1),
              QString::number(qint64(page.BarIndex) + 1), QString::number(m_header->PageCount),
              QString::number(m_header->BarCount)});
    page.Picture = readPicture();
    ++m_pagesRead;
    return page;
}

// ---------------------------------------------------------------------------------------

PgxDocument ReadPgxDocument(const QString& FileName, TKwRLangID Language) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(FormatLangText(LoadLangString(Language, idCannotOpen),
                                         {quotedName(FileName), file.errorString()}));
    PgxReader reader(file, Language, FileName);
    PgxDocument document;
    document.Header = reader.readHeader();
    for (std::int64_t i = 0; i < document.Header.pageRecordCount(); ++i)
        document.Pages.push_back(reader.readPage());
    return document;
}

void LoadPreparedReport(TKwPrintBaseComponent& Component, const QString& FileName) {
    const TKwRLangID language = Component.CurrentLanguage();
    const PgxDocument document = ReadPgxDocument(FileName, language);
    // The whole file has been read: the component takes it over from the new store.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PgxWriter writer(buffer);
    writer.writeHeader(document.Header);
    for (const PgxPageRecord& page : document.Pages)
        writer.writePage(page);
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    Component.LoadFromStream(buffer);
}

} // namespace kw
