// A memo of a report: five paragraphs of about 1.5 KB of rich text with bold, italic and
// coloured runs, as a detail band prints it for every record. Reading, measuring at the
// element's width (a stretching band does that for every record) and drawing onto a
// recorded page are timed apart; the counters give the memo's size and its lines.

#include "platform/graphics/Metafile.h"
#include "platform/graphics/RichEdit.h"

#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

using namespace kw;

QByteArray memo() {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
                     "{\\f1\\froman Times New Roman;}}{\\colortbl;\\red160\\green0\\blue0;}"
                     "\\f0\\fs20 ";
    for (int i = 1; i <= 5; ++i) {
        rtf += "\\pard\\qj\\sa60 Visit " + QByteArray::number(i) +
               ": the {\\b inspector} checked the greenhouse vents, the {\\i rain barrels} and "
               "the compost bays; {\\cf1 two hinges} need replacing before the caf\\'e9 opens "
               "on Saturday, and the {\\f1 tool shed} roof still lets water in at the north "
               "corner when the wind turns.\\par ";
    }
    return rtf + "}";
}

void BM_ReadRichText(benchmark::State& state) {
    const QByteArray rtf = memo();
    for (auto _ : state) {
        QTextDocument document;
        benchmark::DoNotOptimize(ReadRichText(rtf, document));
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ReadRichText)->Unit(benchmark::kMicrosecond);

void BM_MeasureRichText(benchmark::State& state) {
    const QByteArray rtf = memo();
    int height = 0;
    for (auto _ : state) {
        QTextDocument document;
        ReadRichText(rtf, document);
        height = MeasureRichText(document, 500);
    }
    state.counters["height"] = height;
}
BENCHMARK(BM_MeasureRichText)->Unit(benchmark::kMicrosecond);

void BM_DrawRichText(benchmark::State& state) {
    const QByteArray rtf = memo();
    QTextDocument document;
    ReadRichText(rtf, document);
    MeasureRichText(document, 500);
    qsizetype bytes = 0;
    for (auto _ : state) {
        TMetafile mf;
        mf.SetWidth(600);
        mf.SetHeight(800);
        {
            TMetafileCanvas canvas(&mf, nullptr);
            DrawRichText(canvas, document, QRect(40, 40, 500, 700));
        }
        bytes = mf.Data().size();
    }
    state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_DrawRichText)->Unit(benchmark::kMicrosecond);

} // namespace
