// Recording a dense report page (300 one-line texts, 200 lines) as an EMF picture and
// playing it back, against painting the same operations with QPainter onto a 96-dpi A4
// image. The counters give the recorded page's size in bytes.

#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/Metafile.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace kw;

constexpr int kPageWidth = 794; // A4 at 96 pixels per inch
constexpr int kPageHeight = 1123;

// A table of 30 rows by 10 columns of typical cell texts, and its grid lines.
void drawDensePage(TCanvas& c) {
    static const char* const names[] = {
        "Blue Lagoon Aquaria",    "Coral Corner Pet Shop", "Аквамир",
        "Tropical Tank Supplies", "Plongée Côte d'Azur",   "Teichbau Müller GmbH",
        "Acuarios Peñíscola",     "Aquarium Lindqvist AB", "Reef & Pond Centre",
        "Koi Garden Design"};
    c.Font()->SetName(QStringLiteral("Arial"));
    c.Font()->SetSize(8);
    c.Brush()->SetStyle(bsClear);
    int items = 0;
    for (int row = 0; row < 30; ++row) {
        const int y = 60 + row * 33;
        for (int col = 0; col < 10; ++col) {
            const int x = 30 + col * 74;
            QString text;
            switch (col % 5) {
            case 0:
                text = QString::number(10248 + row * 10 + col);
                break;
            case 1:
                text = QString::fromUtf8(names[(row + col) % 10]);
                break;
            case 2:
                text = QStringLiteral("1996-07-%1").arg(row % 28 + 1, 2, 10, QLatin1Char('0'));
                break;
            case 3:
                text = QString::number((row * 37 + col * 11) % 1000 + 0.25, 'f', 2);
                break;
            default:
                text = QStringLiteral("Page %1").arg(row);
                break;
            }
            c.TextOut(x + 2, y + 2, text);
            ++items;
        }
    }
    // 200 lines: 31 row rules, 11 column rules, 158 cell underlines.
    c.Pen()->SetColor(clGray);
    int lines = 0;
    for (int row = 0; row <= 30 && lines < 200; ++row, ++lines) {
        c.MoveTo(30, 60 + row * 33);
        c.LineTo(770, 60 + row * 33);
    }
    for (int col = 0; col <= 10 && lines < 200; ++col, ++lines) {
        c.MoveTo(30 + col * 74, 60);
        c.LineTo(30 + col * 74, 1050);
    }
    for (int k = 0; lines < 200; ++k, ++lines) {
        const int row = k % 30, col = k / 30;
        c.MoveTo(32 + col * 74, 60 + row * 33 + 28);
        c.LineTo(100 + col * 74, 60 + row * 33 + 28);
    }
}

QByteArray recordPage() {
    TMetafile page;
    page.SetWidth(kPageWidth);
    page.SetHeight(kPageHeight);
    {
        TMetafileCanvas canvas(&page, nullptr, QStringLiteral("KwReport"), QStringLiteral("bench"));
        drawDensePage(canvas);
    }
    return page.Data();
}

void BM_RecordPage(benchmark::State& state) {
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray data = recordPage();
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_RecordPage)->Unit(benchmark::kMicrosecond);

void BM_PaintDirect(benchmark::State& state) {
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        TPainterCanvas canvas(&painter);
        drawDensePage(canvas);
    }
}
BENCHMARK(BM_PaintDirect)->Unit(benchmark::kMicrosecond);

// The same operations with plain QPainter calls: the baseline without our canvas.
void BM_PaintPlainQPainter(benchmark::State& state) {
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        for (int row = 0; row < 30; ++row)
            for (int col = 0; col < 10; ++col)
                painter.drawText(QPointF(32 + col * 74, 62 + row * 33 + 10),
                                 QStringLiteral("Teichbau Müller GmbH"));
        painter.setPen(Qt::gray);
        for (int k = 0; k < 200; ++k)
            painter.drawLine(30, 60 + (k % 31) * 33, 770, 60 + (k % 31) * 33);
    }
}
BENCHMARK(BM_PaintPlainQPainter)->Unit(benchmark::kMicrosecond);

void BM_PlayPage(benchmark::State& state) {
    const QByteArray data = recordPage();
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        EmfPlayer::Play(data, &painter, QRectF(0, 0, kPageWidth, kPageHeight));
    }
    state.counters["page_bytes"] = double(data.size());
}
BENCHMARK(BM_PlayPage)->Unit(benchmark::kMicrosecond);

void BM_EnumerateRecords(benchmark::State& state) {
    const QByteArray data = recordPage();
    for (auto _ : state) {
        int texts = 0;
        EnumEnhMetaFile(data, [&](EmfHandleTable&, const EmfRecord& r) {
            texts += r.Type == EMR_EXTTEXTOUTW;
            return true;
        });
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(BM_EnumerateRecords)->Unit(benchmark::kMicrosecond);

} // namespace
