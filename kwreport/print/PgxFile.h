#pragma once

#include "lang/KwLang.h"
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QIODevice;

namespace kw {

class TKwPrintBaseComponent;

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
// that is left, so a damaged file raises EPgxReadError and never reads past its end. The
// error says, in Language, which file it is (FileName, else the name of the file behind
// the device) and what is wrong with it: not a prepared report at all, ending early (at
// which byte), or holding a damaged page.
class PgxReader {
public:
    explicit PgxReader(QIODevice& device, TKwRLangID Language = lnEnglish,
                       const QString& FileName = QString());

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
    [[noreturn]] void fail(int ident, const QStringList& values) const;
    [[noreturn]] void endsEarly() const;

    QIODevice& m_device;
    TKwRLangID m_language;
    QString m_name; // the file as messages name it
    std::optional<PgxHeader> m_header;
    bool m_inSignature = false; // reading the records every prepared report starts with
    int m_pagesRead = 0;
};

// A prepared-report file read whole into a new page store: the document fields and every
// page record. Opening or reading errors raise EFOpenError or EPgxReadError in Language.
struct PgxDocument {
    PgxHeader Header;
    std::vector<PgxPageRecord> Pages;
};
PgxDocument ReadPgxDocument(const QString& FileName, TKwRLangID Language);

// Loads a prepared-report file into Component only when all of it reads: it is read into a
// new page store first, so a file that is no prepared report, is cut short or damaged leaves
// the component's pages, document fields and state exactly as they were.
void LoadPreparedReport(TKwPrintBaseComponent& Component, const QString& FileName);

// The text of the first record of every file we write.
QString pgxSignature();

// Texts of prepared-report files in the process's ANSI code page (ansiCodePage()).
QByteArray ansiEncode(const QString& text);
QString ansiDecode(const QByteArray& bytes);

} // namespace kw
