// Display formats and value operations as elements use them for every printed value.
#include "expr/TextUtils.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/Variant.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kw;

void useEnglishSettings() {
    setFormatSettings(FormatSettings());
}

void BM_FormatByMacrosNumber(benchmark::State& state) {
    useEnglishSettings();
    const QString value = QStringLiteral("1234567.891");
    const QString format = QStringLiteral("@N @ND2 @NS. @NT, @CT ");
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatByMacros(value, format));
}
BENCHMARK(BM_FormatByMacrosNumber);

void BM_FormatByMacrosDate(benchmark::State& state) {
    useEnglishSettings();
    const QString value = QStringLiteral("36526.75");
    const QString format = QStringLiteral("@D @DO0 @DD1 @DM2 @DY1 @DR. @DW0 @T @TH1 @TM1 @TS2 ");
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatByMacros(value, format));
}
BENCHMARK(BM_FormatByMacrosDate);

void BM_FormatByMacrosCharacter(benchmark::State& state) {
    useEnglishSettings();
    const QString value = QStringLiteral("  the quick brown fox  ");
    const QString format = QStringLiteral("@C @P @T ");
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatByMacros(value, format));
}
BENCHMARK(BM_FormatByMacrosCharacter);

// Baselines: the same number through FormatFloat alone and through Qt's own formatting.
void BM_FormatFloatOnly(benchmark::State& state) {
    useEnglishSettings();
    const QString pattern = QStringLiteral(",0.00");
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatFloat(pattern, 1234567.891));
}
BENCHMARK(BM_FormatFloatOnly);

void BM_QtNumberBaseline(benchmark::State& state) {
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    for (auto _ : state)
        benchmark::DoNotOptimize(locale.toString(1234567.891, 'f', 2));
}
BENCHMARK(BM_QtNumberBaseline);

void BM_CompareValues(benchmark::State& state) {
    const Variant values[] = {Variant::fromInteger(42),
                              Variant::fromReal(41.5),
                              Variant::fromText(QStringLiteral("Smith")),
                              Variant::fromText(QStringLiteral("Smyth")),
                              Variant::fromCurrency(Currency::fromScaled(420000)),
                              Variant::fromDate(36526.5)};
    const int kind = int(state.range(0));
    const Variant& left = values[kind == 1 ? 2 : (kind == 2 ? 4 : 0)];
    const Variant& right = values[kind == 1 ? 3 : (kind == 2 ? 0 : 1)];
    for (auto _ : state)
        benchmark::DoNotOptimize(compareValues(left, right));
}
// 0: integer with real, 1: text with text, 2: currency with integer.
BENCHMARK(BM_CompareValues)->Arg(0)->Arg(1)->Arg(2);

void BM_AddValues(benchmark::State& state) {
    const int kind = int(state.range(0));
    const Variant left = kind == 0   ? Variant::fromInteger(40)
                         : kind == 1 ? Variant::fromReal(40.5)
                                     : Variant::fromText(QStringLiteral("Total: "));
    const Variant right = kind == 0   ? Variant::fromInteger(2)
                          : kind == 1 ? Variant::fromCurrency(Currency::fromScaled(15000))
                                      : Variant::fromText(QStringLiteral("42"));
    for (auto _ : state)
        benchmark::DoNotOptimize(addValues(left, right));
}
// 0: integer + integer, 1: real + currency, 2: text + text.
BENCHMARK(BM_AddValues)->Arg(0)->Arg(1)->Arg(2);

void BM_TextOfReal(benchmark::State& state) {
    useEnglishSettings();
    const Variant value = Variant::fromReal(1234.5678);
    for (auto _ : state)
        benchmark::DoNotOptimize(value.toText());
}
BENCHMARK(BM_TextOfReal);

} // namespace
