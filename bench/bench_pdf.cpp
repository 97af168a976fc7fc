// Page pictures of a six-column table (the shape of the auto report of bench_auto: 50 rows a
// page, column titles, a rule under them, "Page N of M") written to a PDF file by our own
// writer and, for comparison, by Qt's PDF engine at the 600 dots per inch the "PDF file"
// printer used to print at. 201 pages are the 10,000 rows, 2,000 pages the 100,000 rows.
#include "platform/graphics/Canvas.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/Metafile.h"
#include "platform/printers/PdfWriter.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

constexpr int PageWidth = 794; // A4 at 96 pixels per inch
constexpr int PageHeight = 1123;
constexpr int RowsPerPage = 50;

QTemporaryDir& benchDir() {
    static QTemporaryDir dir;
    return dir;
}

QByteArray tablePage(int page, int pages) {
    static const char* names[] = {"Blue Lagoon Aquatics", "Coral Corner",   "Reef Supply Co.",
                                  "Tidepool Traders",     "Kelp & Current", "Deep Water Outfitters",
                                  "Harbour Fish House",   "Anemone Imports"};
    static const char* cities[] = {"Lisbon", "Tallinn", "Cork", "Gdansk", "Bergen", "Split"};
    static const char* states[] = {"shipped", "open", "paid", "on credit"};
    static const int columns[] = {40, 120, 320, 440, 540, 650};
    kw::TMetafile picture;
    picture.SetWidth(PageWidth);
    picture.SetHeight(PageHeight);
    {
        kw::TMetafileCanvas c(&picture, nullptr);
        c.Font()->SetName(QStringLiteral("Arial"));
        c.Font()->SetSize(10);
        c.Brush()->SetStyle(kw::bsClear);
        c.Font()->SetStyle(kw::fsBold);
        const char* titles[] = {"OrderNo", "Customer", "City", "SaleDate", "Amount", "Status"};
        for (int k = 0; k < 6; ++k)
            c.TextOut(columns[k], 40, QString::fromLatin1(titles[k]));
        c.Font()->SetStyle({});
        c.MoveTo(40, 60);
        c.LineTo(754, 60);
        unsigned seed = unsigned(page) * 7919u + 1u;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFFFF;
        };
        for (int row = 0; row < RowsPerPage; ++row) {
            const int y = 66 + row * 19;
            const int number = page * RowsPerPage + row + 1;
            c.TextOut(columns[0], y, QString::number(number));
            c.TextOut(columns[1], y, QString::fromLatin1(names[next() % 8]));
            c.TextOut(columns[2], y, QString::fromLatin1(cities[next() % 6]));
            c.TextOut(columns[3], y,
                      QDate(2024, 1, 1)
                          .addDays(int(next() % 700))
                          .toString(QStringLiteral("dd.MM.yyyy")));
            c.TextOut(columns[4], y, QString::number(double(next() % 1000000) / 100.0, 'f', 2));
            c.TextOut(columns[5], y, QString::fromLatin1(states[next() % 4]));
        }
        c.TextOut(640, 1080, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    }
    return picture.Data();
}

const std::vector<QByteArray>& tablePages(int pages) {
    static std::map<int, std::vector<QByteArray>> made;
    std::vector<QByteArray>& list = made[pages];
    if (list.empty())
        for (int page = 0; page < pages; ++page)
            list.push_back(tablePage(page, pages));
    return list;
}

void BM_OurPdfWriter(benchmark::State& state) {
    const std::vector<QByteArray>& pages = tablePages(int(state.range(0)));
    const QString file = benchDir().filePath(QStringLiteral("ours.pdf"));
    for (auto _ : state) {
        kw::TPdfWriter writer(file, {});
        for (const QByteArray& page : pages)
            writer.AddPicture(page, PageWidth, PageHeight);
        writer.Finish();
    }
    state.counters["pages"] = double(pages.size());
    state.counters["pdf MB"] = double(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_OurPdfWriter)->Arg(201)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QtPdfEngine(benchmark::State& state) {
    const std::vector<QByteArray>& pages = tablePages(int(state.range(0)));
    const QString file = benchDir().filePath(QStringLiteral("qt.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(file);
        writer.setResolution(600);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        const QRectF sheet(0, 0, PageWidth * 600.0 / 96, PageHeight * 600.0 / 96);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            kw::EmfPlayer::Play(pages[i], &painter, sheet);
        }
    }
    state.counters["pages"] = double(pages.size());
    state.counters["pdf MB"] = double(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_QtPdfEngine)->Arg(201)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
