// A data auto report of the shape report libraries are compared on: six columns (integer,
// text, text, date, currency, text), A4, 10 pt, column titles on every page and a
// "Page N of M" footer, from an SQLite table of 10,000 and of 100,000 rows straight to a
// PDF file through the "PDF file" printer. Each run prepares (two passes, for the page
// count) and prints.
#include "OrdersReport.h"

#include "auto/KwRAuto.h"
#include "platform/data/Query.h"
#include "platform/printers/Printers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace {

QTemporaryDir& benchDir() {
    static QTemporaryDir dir;
    return dir;
}

// CPU time of the calling process in milliseconds.
double cpuMs() {
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

void printTable(benchmark::State& state, int rows) {
    const QString database = makeOrdersReport(benchDir().path(), rows);
    const QString pdf = benchDir().filePath(QStringLiteral("orders_%1.pdf").arg(rows));
    int pages = 0;
    double prepareMs = 0, printMs = 0, prepareCpuMs = 0, printCpuMs = 0;
    for (auto _ : state) {
        kw::TQuery query;
        kw::TKwPrintData report;
        setUpOrdersReport(report, query, database);

        QElapsedTimer timer;
        timer.start();
        double cpu = cpuMs();
        report.Prepare();
        prepareMs += double(timer.nsecsElapsed()) / 1e6;
        prepareCpuMs += cpuMs() - cpu;

        timer.restart();
        cpu = cpuMs();
        kw::TPrintSetupChoice choice;
        choice.PrinterName = kw::TPrinter::PdfPrinterName();
        kw::TPrinter::SetPdfFileName(pdf);
        report.PrintWith(choice);
        printMs += double(timer.nsecsElapsed()) / 1e6;
        printCpuMs += cpuMs() - cpu;
        pages = report.GetPageCount() * report.GetBarCount();
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["prepare ms"] = prepareMs / n;
    state.counters["prepare cpu ms"] = prepareCpuMs / n;
    state.counters["print ms"] = printMs / n;
    state.counters["print cpu ms"] = printCpuMs / n;
    state.counters["pdf MB"] = double(QFileInfo(pdf).size()) / 1e6;
}

void BM_AutoReport10kRowsToPdf(benchmark::State& state) {
    printTable(state, 10000);
}
BENCHMARK(BM_AutoReport10kRowsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutoReport100kRowsToPdf(benchmark::State& state) {
    printTable(state, 100000);
}
BENCHMARK(BM_AutoReport100kRowsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
