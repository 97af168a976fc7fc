#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace kw::test {

// Pixels of one image with no pixel of like colour in the other within one pixel around:
// two renderings of one page agree when few are left (anti-aliasing differs by a pixel).
inline int unmatchedPixels(const QImage& a, const QImage& b) {
    const auto near = [](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= 96 && std::abs(qGreen(p) - qGreen(q)) <= 96 &&
               std::abs(qBlue(p) - qBlue(q)) <= 96;
    };
    int count = 0;
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = a.pixel(x, y);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    found = nx >= 0 && ny >= 0 && nx < w && ny < h && near(p, b.pixel(nx, ny));
                }
            count += !found;
        }
    return count;
}

} // namespace kw::test
