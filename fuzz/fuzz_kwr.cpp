// libFuzzer target: report definition files (.kwr) on arbitrary bytes. Every input must
// either load or raise one of the library's exceptions, without crashes, leaks or
// undefined behaviour, and a failed load must leave the report as it was.
//
// An input whose first byte is odd is given a valid header text and resource header
// first, so the fuzzer spends its time in the report's bands and elements.

#include "platform/core/Exceptions.h"
#include "report/KwRBase.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        QByteArray head("\x04\x00\x00\x00KwR \xFF\x0A\x00TKWREPORT\x00\x30\x10", 23);
        const auto length = std::uint32_t(bytes.size());
        head.append(reinterpret_cast<const char*>(&length), 4);
        bytes.prepend(head);
    }
    kw::TComponent owner;
    auto* report = new kw::TKwReport(&owner);
    const int bandsBefore = report->BandCount();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        report->LoadReportFromStream(buffer);
    } catch (const kw::Exception&) {
        if (report->BandCount() != bandsBefore)
            std::abort();
    }
    return 0;
}
