#include "platform/graphics/Screen.h"

#include "platform/graphics/Gdi.h"

namespace kw {

TScreen* Screen() {
    static TScreen screen;
    return &screen;
}

int ScreenDeviceCaps(int Index) {
    const TScreen* s = Screen();
    switch (Index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return s->PixelsPerInch();
    case HORZRES:
        return s->Width();
    case VERTRES:
        return s->Height();
    case HORZSIZE:
        return s->Width() * 254 / (s->PixelsPerInch() * 10);
    case VERTSIZE:
        return s->Height() * 254 / (s->PixelsPerInch() * 10);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    default:
        return 0;
    }
}

} // namespace kw
