// Feeds arbitrary page pictures through the export run into the filters: the first byte of
// an input chooses the filter and whether the pages go into one file or one file per page;
// the rest is turned into well-formed records of random types and contents (so the filters,
// not the record reader, see them) and put into the first page of a prepared report. Nothing
// may crash, leak or read outside a record. One export per input keeps the inputs fast; the
// files go to memory (/dev/shm) where there is one, as the exports sync what they commit.
// Seeds made of the records of a real page for every filter: fuzz/corpus/fuzz_export
// (scripts/fuzz-export-seeds.py makes them from any picture).
#include "export/KwRExprt.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Metafile.h"
#include "print/ExportRegistry.h"
#include "print/PrintKw.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class BlankReport : public kw::TKwPrintBaseComponent {
public:
    BlankReport() { SetAnimatedStatus(false); }
    void Generate() override {
        TKwPrintBaseComponent::Generate();
        BeginDoc();
        for (int bar = 0; bar < 2; ++bar)
            for (int page = 0; page < 2; ++page)
                StartPage(bar > 0 && page == 0);
        EndDoc();
    }
};

// A picture: the header of a blank page, records made from the data, and the end record.
// Each record takes a type byte, a length byte (in 4-byte units) and that much data.
QByteArray pictureFrom(const QByteArray& header, const std::uint8_t* data, std::size_t size) {
    QByteArray emf = header;
    std::uint32_t records = 1;
    std::size_t at = 0;
    while (at + 2 <= size && records < 4000) {
        const std::uint32_t type = 2 + data[at] % 121;
        const std::size_t words = data[at + 1];
        at += 2;
        if (type == kw::EMR_EOF || type == kw::EMR_HEADER)
            continue;
        QByteArray record(int(8 + words * 4), '\0');
        qToLittleEndian<std::uint32_t>(type, record.data());
        qToLittleEndian<std::uint32_t>(std::uint32_t(record.size()), record.data() + 4);
        for (std::size_t i = 0; i < words * 4 && at < size; ++i)
            record[int(8 + i)] = char(data[at++]);
        emf += record;
        ++records;
    }
    QByteArray eof(20, '\0');
    qToLittleEndian<std::uint32_t>(kw::EMR_EOF, eof.data());
    qToLittleEndian<std::uint32_t>(20, eof.data() + 4);
    qToLittleEndian<std::uint32_t>(16, eof.data() + 16);
    emf += eof;
    qToLittleEndian<std::uint32_t>(std::uint32_t(emf.size()), emf.data() + 48);
    qToLittleEndian<std::uint32_t>(records + 1, emf.data() + 52);
    return emf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_export";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto a = std::make_unique<QGuiApplication>(argc, argv);
        kw::RegisterExportFilters();
        return a;
    }();
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_export-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_export-XXXXXX"));
    static QByteArray header = [] {
        kw::TMetafile blank;
        blank.SetWidth(200);
        blank.SetHeight(100);
        { kw::TMetafileCanvas canvas(&blank, nullptr); }
        const QByteArray bytes = blank.Data();
        const std::uint32_t headerSize = qFromLittleEndian<std::uint32_t>(bytes.constData() + 4);
        return bytes.left(int(headerSize));
    }();
    // One prepared report for every input; its first page gets the input's picture.
    static BlankReport report;
    static const QByteArray blankPage = [] {
        report.Prepare();
        return report.Pages()[0]->Metafile()->Data();
    }();
    if (size == 0)
        return 0;

    const auto& filters = kw::ExportFilters();
    const std::size_t choice = data[0];
    const kw::TKwRRegisterExport& entry = filters[choice % filters.size()];
    const bool separate = (choice / filters.size()) % 2 == 1;
    const QByteArray picture = pictureFrom(header, data + 1, size - 1);
    // A picture the reader refuses leaves the page blank.
    const std::shared_ptr<kw::TMetafile> page = report.Pages()[0]->Metafile();
    try {
        page->SetData(picture);
    } catch (const kw::Exception&) {
        page->SetData(blankPage);
    }
    report.SetCurPage(0);
    const QString file = dir.filePath(QStringLiteral("out.bin"));
    try {
        kw::ExportPages(report, file, separate, entry.ExportClass, {"1", "2"});
    } catch (const kw::Exception&) {
    }
    return 0;
}
