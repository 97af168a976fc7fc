// Feeds arbitrary bytes to the prepared-report loader: it may refuse them with an
// exception, but it must never crash, leak or read outside the data.
#include "print/PgxFile.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        kw::PgxReader reader(buffer);
        const kw::PgxHeader header = reader.readHeader();
        for (std::int64_t i = 0; i < header.pageRecordCount(); ++i)
            reader.readPage();
    } catch (const kw::Exception&) {
    }
    return 0;
}
