// Reading a 1,000,000-row table through TQuery against a plain forward-only QSqlQuery loop
// over the same SQLite file: six columns, six field reads per row. Rows per second come
// from the timed benchmarks; peak memory from two child processes of this program, one per
// reader, so that neither sees the other's heap.

#include "platform/data/Database.h"
#include "platform/data/Query.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const int RowCount = 1000000;
const char* const Statement = "SELECT Id, Name, Amount, Qty, Day, Ratio FROM BIG ORDER BY Id";

QString databasePath() {
    return QDir::temp().filePath(QStringLiteral("kwreport-bench-1m.sqlite"));
}

// The table is made once and reused by later runs.
void ensureDatabase() {
    const QString path = databasePath();
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
        QSqlQuery check(db);
        if (!(check.exec(QStringLiteral("SELECT COUNT(*) FROM BIG")) && check.next() &&
              check.value(0).toInt() == RowCount)) {
            check = QSqlQuery();
            QSqlQuery q(db);
            q.exec(QStringLiteral("DROP TABLE IF EXISTS BIG"));
            q.exec(QStringLiteral("CREATE TABLE BIG (Id INTEGER PRIMARY KEY, Name VARCHAR(30), "
                                  "Amount CURRENCY, Qty INTEGER, Day DATE, Ratio REAL)"));
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO BIG VALUES (?, ?, ?, ?, ?, ?)"));
            const QDate start(2025, 1, 1);
            for (int i = 1; i <= RowCount; ++i) {
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("Customer %1").arg(i % 5000));
                q.addBindValue((i % 100000) / 100.0);
                q.addBindValue(i % 97);
                q.addBindValue(start.addDays(i % 730).toString(Qt::ISODate));
                q.addBindValue((i % 1000) / 7.0);
                if (!q.exec())
                    qFatal("%s", qPrintable(q.lastError().text()));
            }
            db.commit();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
}

// One pass with each reader; returns a checksum so the reads cannot be optimised away.
double scanPlain() {
    double sum = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        db.setDatabaseName(databasePath());
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QString::fromLatin1(Statement));
        while (q.next()) {
            sum += q.value(0).toInt();
            sum += q.value(1).toString().size();
            sum += q.value(2).toDouble();
            sum += q.value(3).toInt();
            sum += QDate::fromString(q.value(4).toString(), Qt::ISODate).day();
            sum += q.value(5).toDouble();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    return sum;
}

double scanQuery() {
    double sum = 0;
    kw::TQuery query;
    query.SetDatabaseName(databasePath());
    query.SQL().SetText(QString::fromLatin1(Statement));
    query.Open();
    kw::TField* id = query.FieldByName(u"Id");
    kw::TField* name = query.FieldByName(u"Name");
    kw::TField* amount = query.FieldByName(u"Amount");
    kw::TField* qty = query.FieldByName(u"Qty");
    kw::TField* day = query.FieldByName(u"Day");
    kw::TField* ratio = query.FieldByName(u"Ratio");
    for (; !query.Eof(); query.Next()) {
        sum += id->AsInteger();
        sum += name->AsString().size();
        sum += amount->AsFloat();
        sum += qty->AsInteger();
        sum += day->AsDateTime();
        sum += ratio->AsFloat();
    }
    query.Close();
    kw::Session().CloseDatabases();
    return sum;
}

long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

void BM_PlainQSqlQueryScan(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(scanPlain());
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_PlainQSqlQueryScan)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_TQueryScan(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(scanQuery());
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_TQueryScan)->Unit(benchmark::kMillisecond)->MinTime(3);

// Peak resident memory of one scan in a fresh process: the whole process, and its growth
// over the resident size before the scan.
void BM_PeakMemory(benchmark::State& state, const char* reader) {
    long peak = 0;
    long growth = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--scan-memory"), QString::fromLatin1(reader)});
        child.waitForFinished(-1);
        const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
        if (numbers.size() == 2) {
            peak = numbers[0].toLong();
            growth = numbers[1].toLong();
        } else {
            state.SkipWithError("the measuring process failed");
        }
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["growth_MB"] = double(growth) / 1024.0;
}
BENCHMARK_CAPTURE(BM_PeakMemory, plain, "plain")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, tquery, "tquery")->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--scan-memory") == 0) {
        const long before = statusKb("VmRSS:");
        const double sum = qstrcmp(argv[2], "plain") == 0 ? scanPlain() : scanQuery();
        const long peak = statusKb("VmHWM:");
        std::printf("%ld %ld\n", peak, peak - before);
        return sum > 0 ? 0 : 1;
    }
    ensureDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
