// The preview at work on a dense page (70 text lines in two fonts, a ruled table of 14
// columns, a frame): the first showing of a page at 100 % and 200 % (the page picture
// played into the tile cache), and a page flip served from the cache.
#include "platform/graphics/Canvas.h"
#include "preview/KwRView.h"
#include "print/KwFrame.h"
#include "print/PrintKw.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

class DenseReport : public kw::TKwPrintComponent {
public:
    DenseReport() {
        SetAnimatedStatus(false);
        Frame()->SetFrameType(kw::TKwFrameType(kw::ftTop) | kw::ftBottom | kw::ftLeft |
                              kw::ftRight);
    }

    void Generate() override {
        TKwPrintComponent::Generate();
        BeginDoc();
        for (int page = 0; page < 4; ++page) {
            StartPage(false);
            kw::TCanvas* canvas = Canvas();
            const kw::TPageInfo* info = CurrentPageInfo();
            const int left = info->LeftMargin + 4;
            const int right = info->PageWidth() - info->RightMargin - 4;
            canvas->Font()->SetName(QStringLiteral("Arial"));
            canvas->Font()->SetSize(14);
            canvas->TextOut(left, CurrentY, QStringLiteral("Stock list of the north warehouse"));
            for (int line = 0; line < 70; ++line) {
                const int y = CurrentY + 30 + line * 14;
                canvas->Font()->SetSize(line % 10 == 0 ? 9 : 8);
                canvas->TextOut(left, y,
                                QStringLiteral("%1  Article %2-%3, hex bolts M8 × 40, zinc plated")
                                    .arg(line + 1, 3)
                                    .arg(page + 1)
                                    .arg(line * 7 + 100));
                canvas->TextOut(right - 160, y,
                                QStringLiteral("%1 pcs  %2.%3")
                                    .arg(line * 13 % 400)
                                    .arg(line * 3 + 1)
                                    .arg(line % 100, 2, 10, QLatin1Char('0')));
                canvas->MoveTo(left, y + 13);
                canvas->LineTo(right, y + 13);
            }
            for (int column = 0; column <= 14; ++column) {
                const int x = left + (right - left) * column / 14;
                canvas->MoveTo(x, CurrentY + 28);
                canvas->LineTo(x, CurrentY + 30 + 70 * 14);
            }
        }
        EndDoc();
    }
};

DenseReport& report() {
    static DenseReport instance;
    static const bool prepared = (instance.Prepare(), true);
    (void)prepared;
    return instance;
}

// The tiles that cover the top-left View of a page drawn Zoom percent large.
void showPage(const kw::TPageInfo& page, int zoom, QSize view) {
    const QSize device(page.PageWidth() * zoom / 100 - 3, page.PageHeight() * zoom / 100 - 3);
    const QRect wanted = QRect(QPoint(0, 0), view) & QRect(QPoint(0, 0), device);
    const int tile = kw::TKwRTileCache::TileSize;
    for (int row = 0; row <= wanted.bottom() / tile; ++row)
        for (int column = 0; column <= wanted.right() / tile; ++column)
            benchmark::DoNotOptimize(
                kw::TKwRTileCache::Instance().Tile(page, device, column, row).constBits());
}

// A fresh page: nothing cached, the visible part of the page played into the cache. The
// view is the preview area of a 1280 × 800 window.
void BM_FreshPage(benchmark::State& state) {
    const kw::TPageInfo& page = *report().FindPage(0, 0);
    const int zoom = int(state.range(0));
    for (auto _ : state) {
        kw::TKwRTileCache::Instance().Clear();
        showPage(page, zoom, QSize(1260, 690));
    }
    state.SetLabel(QStringLiteral("%1 %").arg(zoom).toStdString());
}
BENCHMARK(BM_FreshPage)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// A page flip in the preview control between two pages whose tiles are cached: the page
// number changes and the visible area is painted.
void BM_CachedFlip(benchmark::State& state) {
    kw::TKwRPreview preview;
    preview.resize(1260, 690);
    preview.SetReport(&report());
    preview.SetZoom(int(state.range(0)));
    preview.show();
    QApplication::processEvents();
    QImage target(preview.viewport()->size(), QImage::Format_RGB32);
    auto paint = [&] {
        QPainter painter(&target);
        preview.viewport()->render(&painter);
    };
    for (int page : {1, 2, 1}) { // fill the cache
        preview.SetPageNumber(page);
        paint();
    }
    int page = 1;
    for (auto _ : state) {
        page = 3 - page;
        preview.SetPageNumber(page);
        paint();
    }
    state.SetLabel(QStringLiteral("%1 %").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_CachedFlip)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
