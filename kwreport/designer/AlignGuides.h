#pragma once

// Alignment guides: where the edges or the centre line of a dragged element line up with
// those of the other elements of its band.

#include <QPoint>
#include <QRect>

#include <vector>

namespace kw {

struct TGuideSnap {
    // The shift that lines the element up (0 on an axis without a guide in reach).
    QPoint Offset;
    // The guide lines met after the shift: x of vertical lines, y of horizontal lines.
    std::vector<int> Xs, Ys;
};

// Lines Moved up with the nearest edge or centre line of Others within Distance pixels on
// each axis. Edges are the left and right (left + width), top and bottom; centres are
// left + width / 2 and top + height / 2.
TGuideSnap SnapToGuides(const QRect& Moved, const std::vector<QRect>& Others, int Distance = 4);

} // namespace kw
