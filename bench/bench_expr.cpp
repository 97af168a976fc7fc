// Parse and evaluation of report expressions on an in-memory record, as a report element
// printed on every record does it: one EvaluateExpression per record with a running sum.

#include "expr/ExprEval.h"
#include "platform/core/FormatSettings.h"
#include "platform/data/MemoryDataSet.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kw;

// One record: Qty, Price and the ten terms A1..A10.
struct Record {
    TMemoryDataSet dataSet;
    TDataSetList list;

    Record() {
        setFormatSettings(FormatSettings());
        dataSet.SetName(QStringLiteral("Orders"));
        dataSet.AddField(QStringLiteral("Qty"), ftInteger);
        dataSet.AddField(QStringLiteral("Price"), ftFloat);
        std::vector<Variant> values{Variant::fromInteger(7), Variant::fromReal(12.5)};
        for (int i = 1; i <= 10; ++i) {
            dataSet.AddField(QStringLiteral("A%1").arg(i), ftFloat);
            values.push_back(Variant::fromReal(i * 1.25));
        }
        dataSet.AppendRecord(values);
        dataSet.Open();
        list = {&dataSet};
    }
};

const QString fieldProduct = QStringLiteral("[Qty]*[Price]");
const QString conditional = QStringLiteral("IIF([Qty] > 5, [Price] * 0.9, [Price])");
const QString tenTermSum = QStringLiteral("[A1]+[A2]+[A3]+[A4]+[A5]+[A6]+[A7]+[A8]+[A9]+[A10]");

// The whole cycle: parse, evaluate, result text and the running sum.
void runningSum(benchmark::State& state, const QString& expression) {
    Record record;
    Variant prev = Variant::null();
    Variant cur = Variant::null();
    for (auto _ : state) {
        cur = EvaluateExpression(record.list, expression, QString(), ctSum, prev, cur);
        prev = cur;
        // Keep the running value small so its text stays the same length.
        if (prev.textValue().size() > 12) {
            prev = Variant::null();
            cur = Variant::null();
        }
        benchmark::DoNotOptimize(cur);
    }
}

void BM_EvaluateFieldProduct(benchmark::State& state) {
    runningSum(state, fieldProduct);
}
void BM_EvaluateIif(benchmark::State& state) {
    runningSum(state, conditional);
}
void BM_EvaluateTenTermSum(benchmark::State& state) {
    runningSum(state, tenTermSum);
}

// The parts of the cycle, to see where the time goes.
void BM_ParseOnly(benchmark::State& state, const QString& expression) {
    Record record;
    for (auto _ : state) {
        TExprParser parser(record.list, expression);
        benchmark::DoNotOptimize(parser.Root());
    }
}

void BM_EvaluateTreeOnly(benchmark::State& state, const QString& expression) {
    Record record;
    TExprParser parser(record.list, expression);
    for (auto _ : state)
        benchmark::DoNotOptimize(EvaluateNode(parser.Root(), record.list));
}

void BM_PlainResultText(benchmark::State& state) {
    Record record;
    for (auto _ : state)
        benchmark::DoNotOptimize(EvaluateExpression(record.list, fieldProduct, QString(), ctNothing,
                                                    Variant::null(), Variant::null()));
}

BENCHMARK(BM_EvaluateFieldProduct);
BENCHMARK(BM_EvaluateIif);
BENCHMARK(BM_EvaluateTenTermSum);
BENCHMARK(BM_PlainResultText);
BENCHMARK_CAPTURE(BM_ParseOnly, FieldProduct, fieldProduct);
BENCHMARK_CAPTURE(BM_ParseOnly, TenTermSum, tenTermSum);
BENCHMARK_CAPTURE(BM_EvaluateTreeOnly, FieldProduct, fieldProduct);
BENCHMARK_CAPTURE(BM_EvaluateTreeOnly, TenTermSum, tenTermSum);

} // namespace
