// Feeds arbitrary bytes to the prepared-report loader of the print component: it may refuse
// them with an exception, but it must never crash, leak, overflow or read outside the data.
// What it loads is then counted, looked up and played back as the preview and printing do.
#include "print/PageImage.h"
#include "print/PrintKw.h"

#include <QBuffer>
#include <QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    const int pageCount = report.GetPageCount();
    const int barCount = report.GetBarCount();
    (void)report.FindPage(pageCount - 1, barCount - 1);
    for (const auto& page : report.Pages()) {
        // Played onto a small image: a zoom that keeps it small where the size allows.
        const std::int64_t extent = std::max<std::int64_t>(
            std::abs(std::int64_t(page->PageWidth())), std::abs(std::int64_t(page->PageHeight())));
        if (extent <= 40000)
            (void)kw::RenderPageImage(*page, extent > 400 ? 1 : 50);
    }
    return 0;
}
