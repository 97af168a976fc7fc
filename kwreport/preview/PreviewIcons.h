#pragma once

#include <QCursor>
#include <QIcon>
#include <QString>

namespace kw {

// The preview's pictures, drawn from the SVG files compiled in with the library: an icon
// with pixmaps for the common sizes at single and double pixel density (a null icon for an
// unknown name).
QIcon PreviewIcon(const QString& Name);

// An icon drawn from any SVG file (a resource path), the same way; cached by path.
QIcon SvgIcon(const QString& Path);

// A cursor drawn from one of the pictures, its hot spot at (12, 12) of its 32-pixel frame.
QCursor PreviewCursor(const QString& Name);

} // namespace kw
