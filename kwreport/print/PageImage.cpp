#include "print/PageImage.h"

#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"
#include "print/PrintKw.h"

namespace kw {

namespace {

QSize zoomed(int width, int height, int zoomPercent) {
    return QSize(std::max(1, width * zoomPercent / 100), std::max(1, height * zoomPercent / 100));
}

} // namespace

QImage RenderPageImage(const TPageInfo& Page, int ZoomPercent) {
    return Page.Metafile()->ToImage(zoomed(Page.PageWidth(), Page.PageHeight(), ZoomPercent));
}

QImage RenderEmfImage(const QByteArray& Emf, int PageWidth, int PageHeight, int ZoomPercent) {
    TMetafile picture;
    picture.SetData(Emf);
    return picture.ToImage(zoomed(PageWidth, PageHeight, ZoomPercent));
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
