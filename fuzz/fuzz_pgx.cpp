// Feeds arbitrary bytes to the prepared-report loader of the print component: it may refuse
// them with an exception, but it must never crash, leak or read outside the data.
#include "print/PrintKw.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Pictures need the font and paint machinery of a GUI application.
    static int argc = 1;
    static char name[] = "fuzz_pgx";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();

    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    kw::TKwPrintBaseComponent report;
    try {
        report.LoadFromStream(buffer);
    } catch (const kw::Exception&) {
    }
    // Whatever was loaded must be usable.
    for (const auto& page : report.Pages())
        (void)page->Metafile()->Data().size();
    return 0;
}
