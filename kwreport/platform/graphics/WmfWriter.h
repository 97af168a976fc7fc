#pragma once

#include <QByteArray>
#include <QString>

namespace kw {

// The Windows-metafile form of an enhanced metafile: the 22-byte placeable header (key
// 0x9AC6CDD7, bounding box 0, 0, Width, Height at 96 units per inch, checksum), the
// metafile header and the records converted from the enhanced ones. Text is stored in the
// code page of its font's character set (a Cyrillic text under a Western font gets a font
// of the Cyrillic character set).
QByteArray emfToWmf(const QByteArray& Emf, int Width, int Height);

// An enhanced metafile recorded from a Windows metafile (placeable or not); Width and
// Height receive its size in 96-dpi pixels. Empty with Error set when the data is no
// readable Windows metafile.
QByteArray wmfToEmf(const QByteArray& Wmf, int* Width, int* Height, QString* Error);

} // namespace kw
