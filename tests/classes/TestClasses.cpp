#include "TestClasses.h"

#include <mutex>

namespace kw {

void registerTestClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterClass<TTestComponent>();
        RegisterClass<TTestBox>();
        RegisterClass<TIntProbe>();
        RegisterClass<TSetProbe>();
        RegisterClass<TCollectionProbe>();
        RegisterClass<TFrameProbe>();
        RegisterIntegerConsts(QStringLiteral("TColor"), {{0x000000, QStringLiteral("clBlack")},
                                                         {0x0000FF, QStringLiteral("clRed")},
                                                         {0xFFFFFF, QStringLiteral("clWhite")}});
    });
}

QByteArray shortString(const char* text) {
    const QByteArray bytes(text);
    return char(bytes.size()) + bytes;
}

} // namespace kw
