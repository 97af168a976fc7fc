#pragma once

#include <cmath>

namespace kw {

// std::lround without the library call: halves away from zero. Exact for the positions of
// text, whose fraction x - trunc(x) a double holds without loss.
inline long roundHalfAway(double x) {
    if (!(x > -1e15 && x < 1e15))
        return std::lround(x);
    const long whole = long(x);
    const double fraction = x - double(whole);
    return fraction >= 0.5 ? whole + 1 : (fraction <= -0.5 ? whole - 1 : whole);
}

} // namespace kw
