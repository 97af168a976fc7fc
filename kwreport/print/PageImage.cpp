#include "print/PageImage.h"

#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"
#include "print/PrintKw.h"

#include <algorithm>
#include <cstdint>

namespace kw {

namespace {

// The largest side of an image the raster painter draws on.
constexpr std::int64_t MaxImageSide = 32767;

} // namespace

QSize PageImageSize(int width, int height, int zoomPercent) {
    const auto side = [zoomPercent](int extent) {
        return int(
            std::clamp<std::int64_t>(std::int64_t(extent) * zoomPercent / 100, 1, MaxImageSide));
    };
    return QSize(side(width), side(height));
}

QImage RenderPageImage(const TPageInfo& Page, int ZoomPercent) {
    return Page.Metafile()->ToImage(
        PageImageSize(Page.PageWidth(), Page.PageHeight(), ZoomPercent));
}

QImage RenderEmfImage(const QByteArray& Emf, int PageWidth, int PageHeight, int ZoomPercent) {
    TMetafile picture;
    picture.SetData(Emf);
    return picture.ToImage(PageImageSize(PageWidth, PageHeight, ZoomPercent));
}

int EmfRecordCount(const QByteArray& Emf) {
    EmfRecordReader reader(Emf);
    int count = 0;
    EmfRecord record;
    while (reader.Next(&record))
        ++count;
    return count;
}

} // namespace kw
