#pragma once

#include <QByteArray>
#include <QString>

namespace kw {

// An enhanced metafile recorded from a Windows metafile (placeable or not); Width and
// Height receive its size in 96-dpi pixels. Empty with Error set when the data is no
// readable Windows metafile.
QByteArray wmfToEmf(const QByteArray& Wmf, int* Width, int* Height, QString* Error);

} // namespace kw
