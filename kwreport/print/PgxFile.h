#pragma once

#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

class QIODevice;

namespace kw {

// A prepared-report file that cannot be read: a record ends before its data, a length is
// impossible, or a page picture is no enhanced metafile.
class EPgxReadError : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// The document part of a prepared-report file: everything before the page records.
struct PgxHeader {
    QString Signature; // "KWRP" and the product title; ignored when read
    QString Author;
    QString Keywords;
    QString Subject;
    QString Title;
    std::int32_t PageCount = 1;
    std::int32_t BarCount = 0;

    // Records to expect after the header: page count × bar count when the page count is
    // positive, else none.
    std::int64_t pageRecordCount() const;
};

// One page record: the page header fields and the page picture's EMF byte image.
struct PgxPageRecord {
    std::int32_t PageIndex = 0;
    std::int32_t BarIndex = 0;
    std::int32_t PageWidth = 0;
    std::int32_t PageHeight = 0;
    std::int32_t LeftMargin = 0;
    std::int32_t RightMargin = 0;
    std::int32_t TopMargin = 0;
    std::int32_t BottomMargin = 0;
    QByteArray Picture;
};

// Writes the records of a prepared-report file, little-endian, texts in the ANSI code page.
class PgxWriter {
public:
    explicit PgxWriter(QIODevice& device);

    void writeHeader(const PgxHeader& header);
    void writePage(const PgxPageRecord& page);

private:
    void writeInt(std::int32_t value);
    void writeString(const QString& text);
    void writeBytes(const QByteArray& bytes);

    QIODevice& m_device;
};

// Reads the records of a prepared-report file. Every length is checked against the data
// that is left, so a damaged file raises EPgxReadError and never reads past its end.
class PgxReader {
public:
    explicit PgxReader(QIODevice& device);

    PgxHeader readHeader();
    // After readHeader, a record whose page or bar index lies outside the header's page and
    // bar counts raises EPgxReadError.
    PgxPageRecord readPage();

    // Reads one enhanced metafile: its header record, the signature check, and the rest of
    // the image up to the header's total size.
    QByteArray readPicture();

private:
    std::int32_t readInt();
    QString readString();
    QByteArray readBytes(std::int64_t count);

    QIODevice& m_device;
    std::optional<PgxHeader> m_header;
};

// The text of the first record of every file we write.
QString pgxSignature();

// Texts of prepared-report files in the process's ANSI code page (ansiCodePage()).
QByteArray ansiEncode(const QString& text);
QString ansiDecode(const QByteArray& bytes);

} // namespace kw
