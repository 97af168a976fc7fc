// Prepared-report records: the bytes written, and reading damaged data.
#include "print/PgxFile.h"

#include "platform/graphics/Gdi.h"

#include "PrintTestSupport.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(PgxFile, HeaderBytesAreStringRecordsAndCounts) {
    PgxHeader header;
    header.Signature = QStringLiteral("KWRP x");
    header.Author = QStringLiteral("Ann");
    header.Keywords = QString();
    header.Subject = QStringLiteral("S");
    header.Title = QStringLiteral("Caf\u00e9");
    header.PageCount = 3;
    header.BarCount = 2;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PgxWriter(buffer).writeHeader(header);

    test::ByteBuilder expected;
    expected.str("KWRP x").str(QByteArray(200, ' ')).str("Ann").str("").str("S");
    expected.str(QByteArray("Caf\xe9", 4)); // one byte per letter in the 8-bit code page
    expected.i32(3).i32(2);
    EXPECT_EQ(buffer.data().toHex(), expected.bytes.toHex());
}

TEST(PgxFile, TextsFollowTheAnsiCodePage) {
    const int saved = ansiCodePage();
    setAnsiCodePage(1251);
    PgxHeader header;
    header.Title = QStringLiteral("\u041e\u0442\u0447\u0451\u0442"); // "report" in Russian
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    PgxWriter(buffer).writeHeader(header);
    buffer.seek(0);
    const PgxHeader read = PgxReader(buffer).readHeader();
    setAnsiCodePage(saved);
    EXPECT_TRUE(buffer.data().contains(QByteArray("\x05\0\0\0\xce\xf2\xf7\xb8\xf2", 9)));
    EXPECT_EQ(read.Title, header.Title);
}

TEST(PgxFile, PageRecordIsEightIntegersAndThePicture) {
    PgxPageRecord page{1, 2, 794, 1123, 10, -20, 30, 40, test::minimalEmf()};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PgxWriter(buffer).writePage(page);
    test::ByteBuilder expected;
    expected.i32(1).i32(2).i32(794).i32(1123).i32(10).i32(-20).i32(30).i32(40);
    expected.raw(test::minimalEmf());
    EXPECT_EQ(buffer.data().toHex(), expected.bytes.toHex());
}

TEST(PgxFile, ReadingStopsAtTheEndOfEachPicture) {
    test::ByteBuilder file;
    file.str("anything at all").str("").str("A").str("K").str("S").str("T").i32(2).i32(1);
    const QByteArray picture = test::minimalEmf(12);
    file.i32(0).i32(0).i32(5).i32(6).i32(1).i32(2).i32(3).i32(4).raw(picture);
    file.i32(1).i32(0).i32(5).i32(6).i32(1).i32(2).i32(3).i32(4).raw(test::minimalEmf());
    QBuffer buffer(&file.bytes);
    buffer.open(QIODevice::ReadOnly);
    PgxReader reader(buffer);
    const PgxHeader header = reader.readHeader();
    EXPECT_EQ(header.Author, QStringLiteral("A"));
    EXPECT_EQ(header.Keywords, QStringLiteral("K"));
    EXPECT_EQ(header.Subject, QStringLiteral("S"));
    EXPECT_EQ(header.Title, QStringLiteral("T"));
    EXPECT_EQ(header.pageRecordCount(), 2);
    const PgxPageRecord first = reader.readPage();
    EXPECT_EQ(first.Picture, picture);
    EXPECT_EQ(first.PageWidth, 5);
    EXPECT_EQ(first.BottomMargin, 4);
    EXPECT_EQ(reader.readPage().PageIndex, 1);
    EXPECT_TRUE(buffer.atEnd());
}

QByteArray validFile() {
    test::ByteBuilder file;
    file.str("KWRP").str(QByteArray(200, ' ')).str("").str("").str("").str("").i32(1).i32(1);
    file.i32(0).i32(0).i32(5).i32(6).i32(1).i32(2).i32(3).i32(4).raw(test::minimalEmf());
    return file.bytes;
}

void readAll(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PgxReader reader(buffer);
    const PgxHeader header = reader.readHeader();
    for (std::int64_t i = 0; i < header.pageRecordCount(); ++i)
        reader.readPage();
}

TEST(PgxFile, DamagedDataRaisesAReadError) {
    const QByteArray good = validFile();
    ASSERT_NO_THROW(readAll(good));
    const int pictureAt = good.size() - test::minimalEmf().size();
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"every truncation", nullptr},
        {"negative string length", [](QByteArray& b) { qToLittleEndian<qint32>(-5, b.data()); }},
        {"string longer than the file",
         [](QByteArray& b) { qToLittleEndian<qint32>(0x7fffffff, b.data()); }},
        {"record type not a header",
         [&](QByteArray& b) { qToLittleEndian<quint32>(2, b.data() + pictureAt); }},
        {"header size too small",
         [&](QByteArray& b) { qToLittleEndian<quint32>(8, b.data() + pictureAt + 4); }},
        {"bad signature", [&](QByteArray& b) { b[pictureAt + 40] = 'X'; }},
        {"total size beyond the file",
         [&](QByteArray& b) { qToLittleEndian<quint32>(0x10000000, b.data() + pictureAt + 48); }},
        {"total size below the header",
         [&](QByteArray& b) { qToLittleEndian<quint32>(16, b.data() + pictureAt + 48); }},
        // The page record's indices outside the header's one page in one bar.
        {"page index beyond the page count",
         [&](QByteArray& b) { qToLittleEndian<qint32>(30000, b.data() + pictureAt - 32); }},
        {"largest page index",
         [&](QByteArray& b) { qToLittleEndian<qint32>(0x7fffffff, b.data() + pictureAt - 32); }},
        {"negative page index",
         [&](QByteArray& b) { qToLittleEndian<qint32>(-1, b.data() + pictureAt - 32); }},
        {"bar index beyond the bar count",
         [&](QByteArray& b) { qToLittleEndian<qint32>(1, b.data() + pictureAt - 28); }},
        {"negative bar index",
         [&](QByteArray& b) { qToLittleEndian<qint32>(-7, b.data() + pictureAt - 28); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.damage) {
            for (int size = 0; size < good.size(); ++size)
                EXPECT_THROW(readAll(good.left(size)), EPgxReadError) << size;
            continue;
        }
        QByteArray bad = good;
        c.damage(bad);
        EXPECT_THROW(readAll(bad), EPgxReadError);
    }
}

} // namespace
} // namespace kw
