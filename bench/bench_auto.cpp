// A data auto report of the shape report libraries are compared on: six columns (integer,
// text, text, date, currency, text), A4, 10 pt, column titles on every page and a
// "Page N of M" footer, from an SQLite table of 10,000 and of 100,000 rows straight to a
// PDF file through the "PDF file" printer. Each run prepares (two passes, for the page
// count) and prints.
#include "auto/KwRAuto.h"
#include "platform/data/Query.h"
#include "platform/printers/Printers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

QTemporaryDir& benchDir() {
    static QTemporaryDir dir;
    return dir;
}

// A table "orders" with `rows` made-up rows, in a database file of its own.
QString makeDatabase(int rows) {
    const QString path = benchDir().filePath(QStringLiteral("orders_%1.sqlite").arg(rows));
    if (QFileInfo::exists(path))
        return path;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_make"));
        db.setDatabaseName(path);
        if (!db.open())
            std::abort();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE orders (OrderNo INTEGER, Customer VARCHAR(30), "
                              "City VARCHAR(20), SaleDate DATE, Amount MONEY, "
                              "Status VARCHAR(12))"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO orders VALUES (?, ?, ?, ?, ?, ?)"));
        const char* names[] = {"Blue Lagoon Aquatics", "Coral Corner",   "Reef Supply Co.",
                               "Tidepool Traders",     "Kelp & Current", "Deep Water Outfitters",
                               "Harbour Fish House",   "Anemone Imports"};
        const char* cities[] = {"Lisbon", "Tallinn", "Cork", "Gdansk", "Bergen", "Split"};
        const char* states[] = {"shipped", "open", "paid", "on credit"};
        unsigned seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFFFF;
        };
        const QDate start(2024, 1, 1);
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(QString::fromLatin1(names[next() % 8]));
            q.addBindValue(QString::fromLatin1(cities[next() % 6]));
            q.addBindValue(start.addDays(int(next() % 700)).toString(Qt::ISODate));
            q.addBindValue(double(next() % 1000000) / 100.0);
            q.addBindValue(QString::fromLatin1(states[next() % 4]));
            if (!q.exec())
                std::abort();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_make"));
    return path;
}

// CPU time of the calling process in milliseconds.
double cpuMs() {
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

void printTable(benchmark::State& state, int rows) {
    const QString database = makeDatabase(rows);
    const QString pdf = benchDir().filePath(QStringLiteral("orders_%1.pdf").arg(rows));
    int pages = 0;
    double prepareMs = 0, printMs = 0, prepareCpuMs = 0, printCpuMs = 0;
    for (auto _ : state) {
        kw::TQuery query;
        query.SetDatabaseName(database);
        query.SQL().SetText(QStringLiteral("SELECT * FROM orders ORDER BY OrderNo"));
        query.Open();
        kw::TKwPrintData report;
        report.SetAnimatedStatus(false);
        report.SetColumnSource(kw::csDataSet);
        report.SetDataSet(&query);
        report.Font()->SetName(QStringLiteral("Arial"));
        report.Font()->SetSize(10);
        report.Footer()->Clear();
        report.Footer()->Add(QStringLiteral("%A%RPage %PN of %PC"));
        report.SetTwoPass(true);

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
