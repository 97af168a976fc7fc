// Writes arbitrary bytes as a page picture into a PDF file: whatever the player makes of
// them (coordinates, transformations, clips, fonts, pictures of any size), the PDF writer
// must neither crash nor write beyond what it was given, and must finish the file.
#include "platform/printers/PdfWriter.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Text records need the font machinery of a GUI application.
    static int argc = 1;
    static char name[] = "fuzz_pdf";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    static QTemporaryDir dir;

    // The first four bytes choose the page size in page pixels, as a page record would.
    if (size < 4)
        return 0;
    const int width = 1 + qFromLittleEndian<std::uint16_t>(data) % 4000;
    const int height = 1 + qFromLittleEndian<std::uint16_t>(data + 2) % 4000;
    const QByteArray picture(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    kw::TPdfWriterOptions options;
    options.Threads = 1;
    kw::TPdfWriter writer(dir.filePath(QStringLiteral("fuzz.pdf")), {}, options);
    writer.AddPicture(picture, width, height);
    writer.Finish();
    return 0;
}
