// The page store at volume: preparing a 1,000-page document (each page 50 text lines, a
// frame and 20 lines) and writing and reading it as a prepared-report file.
#include "platform/graphics/Canvas.h"
#include "print/KwFrame.h"
#include "print/PrintKw.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int PageCount = 1000;

class SyntheticReport : public kw::TKwPrintComponent {
public:
    SyntheticReport() {
        SetAnimatedStatus(false);
        Frame()->SetFrameType(kw::TKwFrameType(kw::ftTop) | kw::ftBottom | kw::ftLeft |
                              kw::ftRight);
    }

    void Generate() override {
        TKwPrintComponent::Generate();
        BeginDoc();
        for (int page = 0; page < PageCount; ++page) {
            StartPage(false);
            kw::TCanvas* canvas = Canvas();
            const kw::TPageInfo* info = CurrentPageInfo();
            const int left = info->LeftMargin + 4;
            for (int line = 0; line < 50; ++line)
                canvas->TextOut(left, CurrentY + line * 18,
                                QStringLiteral("Line %1 of page %2: item, quantity and price")
                                    .arg(line + 1)
                                    .arg(page + 1));
            for (int line = 0; line < 20; ++line) {
                canvas->MoveTo(left, CurrentY + line * 45);
                canvas->LineTo(info->PageWidth() - info->RightMargin - 4, CurrentY + line * 45);
            }
        }
        EndDoc();
    }
};

std::int64_t storeBytes(const kw::TKwPrintBaseComponent& report) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const_cast<kw::TKwPrintBaseComponent&>(report).SaveToStream(buffer);
    return buffer.size();
}

void BM_Prepare1000Pages(benchmark::State& state) {
    SyntheticReport report;
    for (auto _ : state) {
        report.Prepare();
        benchmark::DoNotOptimize(report.Pages().Count());
    }
    state.counters["pages/s"] = benchmark::Counter(double(PageCount) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = double(storeBytes(report)) / PageCount;
}
BENCHMARK(BM_Prepare1000Pages)->Unit(benchmark::kMillisecond);

void BM_SavePgx1000Pages(benchmark::State& state) {
    SyntheticReport report;
    report.Prepare();
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("bench.pgx"));
    for (auto _ : state)
        report.SaveToFile(fileName);
    state.counters["pages/s"] = benchmark::Counter(double(PageCount) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = double(QFileInfo(fileName).size()) / PageCount;
}
BENCHMARK(BM_SavePgx1000Pages)->Unit(benchmark::kMillisecond);

void BM_LoadPgx1000Pages(benchmark::State& state) {
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("bench.pgx"));
    {
        SyntheticReport report;
        report.Prepare();
        report.SaveToFile(fileName);
    }
    kw::TKwPrintBaseComponent loaded;
    for (auto _ : state) {
        loaded.LoadFromFile(fileName);
        benchmark::DoNotOptimize(loaded.Pages().Count());
    }
    state.counters["pages/s"] = benchmark::Counter(double(PageCount) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadPgx1000Pages)->Unit(benchmark::kMillisecond);

} // namespace
