#pragma once

namespace kw {

// The logical screen every layout is made for: 96 pixels per inch, whatever the monitor,
// so that pages do not depend on the machine that makes them.
class TScreen {
public:
    int PixelsPerInch() const { return 96; }
    int Width() const { return 1920; }
    int Height() const { return 1440; }
};

TScreen* Screen();

// The device capabilities of the logical screen (LOGPIXELSX/Y, HORZRES/VERTRES in pixels,
// HORZSIZE/VERTSIZE in millimetres, BITSPIXEL, PLANES); 0 for what a screen does not have.
int ScreenDeviceCaps(int Index);

} // namespace kw
