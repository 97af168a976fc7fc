#pragma once

#include <QByteArray>

namespace kw {

// The Windows-metafile form of an enhanced metafile: the 22-byte placeable header (key
// 0x9AC6CDD7, bounding box 0, 0, Width, Height at 96 units per inch, checksum), the
// metafile header and the records converted from the enhanced ones. Text is stored in the
// code page of its font's character set (a Cyrillic text under a Western font gets a font
// of the Cyrillic character set).
QByteArray emfToWmf(const QByteArray& Emf, int Width, int Height);

} // namespace kw
