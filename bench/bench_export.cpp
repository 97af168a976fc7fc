// Exports of prepared reports to every format, into one file.
//
// BM_Export: a 1,000-page report (each page 50 text lines in four columns and 20 rules); the
// figure to read is pages/s.
// BM_ExportLong: the same pages in two bars, 250 to 2,000 pages; the figures to read are the
// time per page (it stays the same whatever the page count) and peak_MB, the highest resident
// memory of the process during the export less what it held before (the page store).
// BM_ExportDiagonal: 2,000 texts on a diagonal, each in a column and a row of its own.
//
// Each export is best measured in a process of its own (--benchmark_filter naming one), so
// that memory freed by one export cannot hide the growth of the next. peak_total_MB is the
// highest resident memory of the process during the export, page store included. With
// KW_BENCH_KEEP set to a folder, the files written by BM_ExportLong are kept there (one per
// filter and page count), for comparing outputs between builds.
#include "export/KwRExprt.h"
#include "platform/graphics/Canvas.h"
#include "print/PrintKw.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

constexpr int PageCount = 1000;

class PriceListReport : public kw::TKwPrintComponent {
public:
    PriceListReport(int pages, int bars) : m_pages(pages), m_bars(bars) {
        SetAnimatedStatus(false);
    }

    void Generate() override {
        TKwPrintComponent::Generate();
        BeginDoc();
        for (int bar = 0; bar < m_bars; ++bar) {
            for (int page = 0; page < m_pages; ++page) {
                StartPage(bar > 0 && page == 0);
                kw::TCanvas* canvas = Canvas();
                const kw::TPageInfo* info = CurrentPageInfo();
                const int left = info->LeftMargin + 4;
                for (int line = 0; line < 50; ++line) {
                    const int y = CurrentY + line * 18;
                    const int item = page * 50 + line + 1;
                    canvas->TextOut(left, y, QStringLiteral("%1").arg(item));
                    canvas->TextOut(left + 60, y, QStringLiteral("Article number %1").arg(item));
                    canvas->TextOut(left + 360, y, QStringLiteral("%1 pcs").arg(item % 97));
                    canvas->TextOut(left + 480, y,
                                    QStringLiteral("%1.%2").arg(item % 500).arg(item % 100));
                }
                for (int line = 0; line < 20; ++line) {
                    canvas->MoveTo(left, CurrentY + line * 45);
                    canvas->LineTo(info->PageWidth() - info->RightMargin - 4, CurrentY + line * 45);
                }
            }
        }
        EndDoc();
    }

private:
    int m_pages;
    int m_bars;
};

// Texts on a diagonal: each one a row and a column of the grid of its own.
class DiagonalReport : public kw::TKwPrintComponent {
public:
    DiagonalReport() { SetAnimatedStatus(false); }
    void Generate() override {
        TKwPrintComponent::Generate();
        BeginDoc();
        for (int page = 0; page < 40; ++page) {
            StartPage(false);
            for (int i = 0; i < 50; ++i)
                Canvas()->TextOut(40 + (page * 50 + i) * 12, 40 + i * 20,
                                  QStringLiteral("d%1").arg(page * 50 + i));
        }
        EndDoc();
    }
};

kw::TKwPrintComponent& prepared(int pages, int bars) {
    static std::map<std::pair<int, int>, std::unique_ptr<PriceListReport>> reports;
    auto& r = reports[{pages, bars}];
    if (!r) {
        // One report at a time in memory, so that the figures of one do not carry another.
        reports.clear();
        auto fresh = std::make_unique<PriceListReport>(pages, bars);
        fresh->Prepare();
        fresh->SetCurPage(0);
        return *(reports[{pages, bars}] = std::move(fresh));
    }
    return *r;
}

QStringList allPages(const kw::TKwPrintComponent& r) {
    QStringList pages;
    for (int p = 1; p <= r.GetPageCount(); ++p)
        pages << QString::number(p);
    return pages;
}

// A figure of /proc/self/status in MB: "VmHWM:" (the peak) or "VmRSS:" (now).
double statusMB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Starts counting the peak afresh (Linux: "5" resets the peak resident size).
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

template <class Filter>
void runExport(benchmark::State& state, kw::TKwPrintComponent& r, int pages,
               const QString& keepAs = {}) {
    const QStringList chosen = allPages(r);
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("KW_BENCH_KEEP");
    const QString fileName = !keep.isEmpty() && !keepAs.isEmpty()
                                 ? keep + QLatin1Char('/') + keepAs
                                 : dir.filePath(QStringLiteral("bench.out"));
    double peak = 0;
    double peakTotal = 0;
    double seconds = 0;
    for (auto _ : state) {
        resetPeak();
        const double before = statusMB("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        kw::ExportPages(r, fileName, false, kw::classOf<Filter>(), chosen);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, statusMB("VmHWM:") - before);
        peakTotal = std::max(peakTotal, statusMB("VmHWM:"));
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ms/page"] = 1000.0 * seconds / (double(pages) * double(state.iterations()));
    state.counters["peak_MB"] = peak;
    state.counters["peak_total_MB"] = peakTotal;
}

template <class Filter>
void BM_Export(benchmark::State& state) {
    runExport<Filter>(state, prepared(PageCount, 1), PageCount);
}

template <class Filter>
void BM_ExportLong(benchmark::State& state) {
    const int pages = int(state.range(0));
    runExport<Filter>(state, prepared(pages, 2), pages,
                      QStringLiteral("%1-%2.out")
                          .arg(QLatin1String(Filter::staticMetaObject.className()))
                          .arg(pages)
                          .replace(QLatin1String("::"), QLatin1String("_")));
}

template <class Filter>
void BM_ExportDiagonal(benchmark::State& state) {
    static std::unique_ptr<DiagonalReport> report;
    if (!report) {
        report = std::make_unique<DiagonalReport>();
        report->Prepare();
        report->SetCurPage(0);
    }
    runExport<Filter>(state, *report, report->GetPageCount());
}

using namespace kw;
BENCHMARK(BM_Export<TKwRExportToText>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToCSV>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToHTML>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToXML>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToExcel>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToLotus>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToQuattroPro>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToRTF>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToPDF>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToEMF>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToWMF>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<TKwRExportToVectorPDF>)->Unit(benchmark::kMillisecond);

#define KW_LONG(Filter)                                                                            \
    BENCHMARK(BM_ExportLong<Filter>)                                                               \
        ->Arg(250)                                                                                 \
        ->Arg(500)                                                                                 \
        ->Arg(1000)                                                                                \
        ->Arg(2000)                                                                                \
        ->Iterations(1)                                                                            \
        ->Unit(benchmark::kMillisecond)
KW_LONG(TKwRExportToText);
KW_LONG(TKwRExportToCSV);
KW_LONG(TKwRExportToHTML);
KW_LONG(TKwRExportToXML);
KW_LONG(TKwRExportToExcel);
KW_LONG(TKwRExportToLotus);
KW_LONG(TKwRExportToQuattroPro);
KW_LONG(TKwRExportToRTF);
KW_LONG(TKwRExportToPDF);
KW_LONG(TKwRExportToEMF);
KW_LONG(TKwRExportToWMF);
KW_LONG(TKwRExportToVectorPDF);

BENCHMARK(BM_ExportDiagonal<TKwRExportToCSV>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDiagonal<TKwRExportToExcel>)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDiagonal<TKwRExportToText>)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kw::RegisterExportFilters();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
