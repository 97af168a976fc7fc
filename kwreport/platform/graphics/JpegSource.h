#pragma once

#include <QByteArray>
#include <QImage>

namespace kw {

// A picture read from JPEG data keeps that data: writers that can embed JPEG data (the
// recorded page's StretchDIBits with BI_JPEG, the PDF writer's DCTDecode images) take the
// original bytes instead of the pixels. The data stays with the unchanged pixels only:
// an image changed, cropped or converted since has none.

// The size and colour components of JPEG data, from its frame header.
struct JpegInfo {
    int Width = 0;
    int Height = 0;
    int Components = 0; // 1 grey, 3 colour, 4 CMYK
    int Precision = 0;  // bits per sample
    int Frame = 0;      // the frame marker: 0xC0 baseline, 0xC2 progressive, ...
};

// True when Data starts like JPEG data (a start-of-image marker).
bool LooksLikeJpeg(const QByteArray& Data);

// The frame header of JPEG data; false when there is none before the image data.
bool ReadJpegInfo(const QByteArray& Data, JpegInfo* Info);

// The pixels of JPEG data, remembering the data (a null image when it cannot be read).
QImage DecodeJpeg(const QByteArray& Data);

// Remembers that Image holds the pixels of the JPEG data Data.
void RememberJpegSource(const QImage& Image, const QByteArray& Data);

// The JPEG data Image was read from when its pixels are still those of the data and a
// reader of embedded JPEG data shows the same (Huffman-coded baseline, extended or
// progressive data of 8-bit grey or colour samples, the size of the image); empty
// otherwise. Images remembered long ago may have been forgotten: the
// memory kept for them is bounded.
QByteArray JpegSourceOf(const QImage& Image);

} // namespace kw
