#include "AlignGuides.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kw {

namespace {

std::array<int, 3> linesX(const QRect& r) {
    return {r.left(), r.left() + r.width() / 2, r.left() + r.width()};
}

std::array<int, 3> linesY(const QRect& r) {
    return {r.top(), r.top() + r.height() / 2, r.top() + r.height()};
}

// The shift on one axis and the lines of the others met after it.
template <typename Lines>
int snapAxis(const QRect& Moved, const std::vector<QRect>& Others, int Distance, Lines lines,
             std::vector<int>& Met) {
    int best = Distance + 1;
    for (const QRect& other : Others)
        for (int target : lines(other))
            for (int line : lines(Moved))
                if (std::abs(target - line) < std::abs(best))
                    best = target - line;
    if (std::abs(best) > Distance)
        return 0;
    for (const QRect& other : Others)
        for (int target : lines(other))
            for (int line : lines(Moved))
                if (target == line + best) {
                    Met.push_back(target);
                    break;
                }
    std::sort(Met.begin(), Met.end());
    Met.erase(std::unique(Met.begin(), Met.end()), Met.end());
    return best;
}

} // namespace

TGuideSnap SnapToGuides(const QRect& Moved, const std::vector<QRect>& Others, int Distance) {
    TGuideSnap snap;
    snap.Offset.setX(snapAxis(Moved, Others, Distance, linesX, snap.Xs));
    snap.Offset.setY(snapAxis(Moved, Others, Distance, linesY, snap.Ys));
    return snap;
}

} // namespace kw
