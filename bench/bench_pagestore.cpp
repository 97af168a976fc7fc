// The page store in bounded memory: the auto report of bench_auto (six columns, titles on
// every page, "Page N of M" in two passes) kept in memory or over a small budget on disk,
// then printed and read back; and written to PDF while it is made (PrepareToPdf) for 100,000
// and 1,000,000 rows. Each run reports wall time and the peak memory of the process during
// the run (the kernel's high-water mark, reset before it).
#include "OrdersReport.h"

#include "auto/KwRAuto.h"
#include "platform/data/Query.h"
#include "platform/printers/Printers.h"
#include "print/PageSpill.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& benchDir() {
    static QTemporaryDir dir;
    return dir;
}

// The process's peak resident memory is counted again from now on.
void resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The process's peak resident memory since the last reset, in MB.
double peakMemoryMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

struct Report {
    explicit Report(int rows) {
        query.SetDatabaseName(makeOrdersReport(benchDir().path(), rows));
        query.SQL().SetText(QStringLiteral("SELECT * FROM orders ORDER BY OrderNo"));
        query.Open();
        report.SetAnimatedStatus(false);
        report.SetColumnSource(kw::csDataSet);
        report.SetDataSet(&query);
        report.Font()->SetName(QStringLiteral("Arial"));
        report.Font()->SetSize(10);
        report.Footer()->Clear();
        report.Footer()->Add(QStringLiteral("%A%RPage %PN of %PC"));
        report.SetTwoPass(true);
    }
    kw::TQuery query;
    kw::TKwPrintData report;
};

// Prepares, prints to PDF and reads every page back, the pictures all kept in memory or
// over a budget of 4 MB.
void keptOrSpilled(benchmark::State& state, std::int64_t budget) {
    const int rows = int(state.range(0));
    makeOrdersReport(benchDir().path(), rows);
    const QString pdf = benchDir().filePath(QStringLiteral("kept_%1.pdf").arg(rows));
    double prepareMs = 0, printMs = 0, readMs = 0, peak = 0;
    int spilled = 0, pages = 0;
    for (auto _ : state) {
        resetPeakMemory();
        Report r(rows);
        r.report.SetPageMemoryBudget(budget);
        QElapsedTimer timer;
        timer.start();
        r.report.Prepare();
        prepareMs += double(timer.nsecsElapsed()) / 1e6;

        timer.restart();
        kw::TPrintSetupChoice choice;
        choice.PrinterName = kw::TPrinter::PdfPrinterName();
        kw::TPrinter::SetPdfFileName(pdf);
        r.report.PrintWith(choice);
        printMs += double(timer.nsecsElapsed()) / 1e6;

        timer.restart();
        qsizetype bytes = 0;
        for (const auto& page : r.report.Pages())
            bytes += page->Metafile()->Data().size();
        benchmark::DoNotOptimize(bytes);
        readMs += double(timer.nsecsElapsed()) / 1e6;
        spilled = r.report.Pages().SpilledCount();
        pages = r.report.Pages().Count();
        peak = std::max(peak, peakMemoryMB());
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["spilled"] = spilled;
    state.counters["prepare ms"] = prepareMs / n;
    state.counters["print ms"] = printMs / n;
    state.counters["read all ms"] = readMs / n;
    state.counters["peak MB"] = peak;
}

void BM_PagesKeptInMemory(benchmark::State& state) {
    keptOrSpilled(state, std::int64_t(1) << 40);
}
BENCHMARK(BM_PagesKeptInMemory)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_PagesOverABudgetOf4MB(benchmark::State& state) {
    keptOrSpilled(state, 4 << 20);
}
BENCHMARK(BM_PagesOverABudgetOf4MB)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The auto report of bench_auto, two passes, written to PDF while it is made.
void BM_AutoReportStreamedToPdf(benchmark::State& state) {
    const int rows = int(state.range(0));
    makeOrdersReport(benchDir().path(), rows);
    const QString pdf = benchDir().filePath(QStringLiteral("streamed_%1.pdf").arg(rows));
    double peak = 0;
    int pages = 0;
    for (auto _ : state) {
        resetPeakMemory();
        Report r(rows);
        r.report.PrepareToPdf(pdf);
        pages = r.report.GetPageCount() * r.report.GetBarCount();
        peak = std::max(peak, peakMemoryMB());
    }
    state.counters["pages"] = pages;
    state.counters["peak MB"] = peak;
    state.counters["pdf MB"] = double(QFileInfo(pdf).size()) / 1e6;
}
BENCHMARK(BM_AutoReportStreamedToPdf)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_AutoReportStreamedToPdf)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
