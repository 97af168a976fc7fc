#pragma once

#include <QByteArray>
#include <QImage>

namespace kw {

class TPageInfo;

// The image size of a page at a zoom: at least one pixel, at most 32767 (what the raster
// painter draws on) per side, computed in 64 bits so that no page size read from a file can
// overflow it.
QSize PageImageSize(int PageWidth, int PageHeight, int ZoomPercent);

// A page picture played back onto a white image of the page's size scaled by ZoomPercent.
QImage RenderPageImage(const TPageInfo& Page, int ZoomPercent = 100);
QImage RenderEmfImage(const QByteArray& Emf, int PageWidth, int PageHeight, int ZoomPercent = 100);

// The number of records of an EMF byte image, its header and end records included.
int EmfRecordCount(const QByteArray& Emf);

} // namespace kw
