// libFuzzer target: the text-file report on arbitrary file contents. Every input must either
// print or be refused with one of the library's exceptions (a file that is not text), without
// crashes, leaks or undefined behaviour; a long line or a file of binary data must not make
// memory or time grow beyond the pages it prints. The first byte chooses the code page and
// whether lines break at the paper width (odd) or go on in bars (even).
#include "auto/KwRAuto.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_text";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_text-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_text-XXXXXX"));
    if (size == 0)
        return 0;
    const QString path = dir.filePath(QStringLiteral("input.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    kw::TKwPrintText report;
    report.SetAnimatedStatus(false);
    report.SetFileName(path);
    report.SetCodePage(data[0] & 2 ? kw::cpASCII : kw::cpANSI);
    report.SetWordWrap(data[0] & 1);
    try {
        report.Prepare();
    } catch (const kw::Exception&) {
    }
    return 0;
}
