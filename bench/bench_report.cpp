// Banded report over a list of rows: Generate (two passes, page N of M), then saving the
// prepared report and printing it to PDF. Rows and pages per second are reported as
// counters; peak memory (the process's high-water mark) as the "peak_MB" counter.

#include "platform/data/MemoryDataSet.h"
#include "platform/printers/Printers.h"
#include "report/KwRBase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace kw {
namespace {

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A list report: page header with column titles, a detail band with six expressions and a
// page footer with page N of M.
struct ListReport {
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>();
    TMemoryDataSet* data = new TMemoryDataSet(owner.get());
    TKwReport* report = new TKwReport(owner.get());

    explicit ListReport(int rows) {
        data->SetName(QStringLiteral("Items"));
        data->AddField(QStringLiteral("No"), ftInteger);
        data->AddField(QStringLiteral("Name"), ftString);
        data->AddField(QStringLiteral("Qty"), ftInteger);
        data->AddField(QStringLiteral("Price"), ftFloat);
        data->AddField(QStringLiteral("City"), ftString);
        data->Open();
        for (int i = 0; i < rows; ++i)
            data->AppendRecord(
                {Variant::fromInteger(i + 1),
                 Variant::fromText(QStringLiteral("Article %1").arg(i)),
                 Variant::fromInteger(i % 17 + 1), Variant::fromReal(1.25 * (i % 400)),
                 Variant::fromText(i % 2 ? QStringLiteral("Lyon") : QStringLiteral("Oslo"))});
        report->SetDataSet(data);
        report->SetAnimatedStatus(false);
        report->SetTwoPass(true);
        report->ClearBands();
        auto* header = report->Bands(report->AddBand(btPageHeader, true));
        header->SetHeight(20);
        const char* titles[] = {"No", "Name", "Qty", "Price", "Total", "City"};
        const char* expressions[] = {"No", "Name", "Qty", "Price", "Qty * Price", "UPPER(City)"};
        auto* detail = report->Bands(report->AddBand(btDetail, true));
        detail->SetHeight(18);
        for (int c = 0; c < 6; ++c) {
            auto* title = header->AddControl<TKwRLabel>();
            title->SetDisplayName(QString::fromLatin1(titles[c]));
            title->SetBounds(40 + c * 115, 0, 110, 18);
            auto* value = detail->AddControl<TKwRExpression>();
            value->SetExpression(QString::fromLatin1(expressions[c]));
            value->SetBounds(40 + c * 115, 0, 110, 18);
            value->SetStretch(false);
            value->SetWordWrap(false);
            if (c == 3 || c == 4)
                value->SetFormat(QStringLiteral("@N @ND2 "));
        }
        auto* footer = report->Bands(report->AddBand(btPageFooter, true));
        footer->SetHeight(20);
        auto* page = footer->AddControl<TKwRExpression>();
        page->SetExpression(
            QStringLiteral("'Page ' + IntToStr(PageNo) + ' of ' + IntToStr(PageCount)"));
        page->SetBounds(500, 0, 200, 18);
    }
};

void BM_GenerateList(benchmark::State& state) {
    const int rows = int(state.range(0));
    ListReport list(rows);
    int pages = 0;
    for (auto _ : state) {
        list.report->Prepare();
        pages = list.report->GetPageCount();
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_GenerateList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole way to paper: generate, save the prepared report, print to PDF.
void BM_ListToPgxAndPdf(benchmark::State& state) {
    const int rows = int(state.range(0));
    ListReport list(rows);
    QTemporaryDir dir;
    for (auto _ : state) {
        list.report->Prepare();
        list.report->SaveToFile(dir.filePath(QStringLiteral("list.pgx")));
        TPrintSetupChoice choice;
        choice.PrinterName = TPrinter::PdfPrinterName();
        TPrinter::SetPdfFileName(dir.filePath(QStringLiteral("list.pdf")));
        list.report->PrintWith(choice);
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pages"] = list.report->GetPageCount();
    state.counters["pdf_MB"] = double(QFile(dir.filePath(QStringLiteral("list.pdf"))).size()) / 1e6;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_ListToPgxAndPdf)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
} // namespace kw
