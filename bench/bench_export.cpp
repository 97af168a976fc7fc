// Exports of a 1,000-page prepared report (each page 50 text lines in four columns and 20
// rules) to every format, into one file; the figure to read is pages/s.
#include "export/KwRExprt.h"
#include "platform/graphics/Canvas.h"
#include "print/PrintKw.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int PageCount = 1000;

class PriceListReport : public kw::TKwPrintComponent {
public:
    PriceListReport() { SetAnimatedStatus(false); }

    void Generate() override {
        TKwPrintComponent::Generate();
        BeginDoc();
        for (int page = 0; page < PageCount; ++page) {
            StartPage(false);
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
        EndDoc();
    }
};

PriceListReport& report() {
    static std::unique_ptr<PriceListReport> prepared = [] {
        auto r = std::make_unique<PriceListReport>();
        r->Prepare();
        r->SetCurPage(0);
        return r;
    }();
    return *prepared;
}

template <class Filter>
void BM_Export(benchmark::State& state) {
    PriceListReport& r = report();
    QStringList pages;
    for (int p = 1; p <= r.GetPageCount(); ++p)
        pages << QString::number(p);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("bench.out"));
    for (auto _ : state)
        kw::ExportPages(r, fileName, false, kw::classOf<Filter>(), pages);
    state.counters["pages/s"] = benchmark::Counter(double(PageCount) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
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
