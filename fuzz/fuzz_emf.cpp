// Plays arbitrary bytes as a page picture: the record reader, the player and the QPainter
// back end must refuse or skip what they cannot draw, never crash, overflow or read
// outside the data, whatever the header's frame and the records' coordinates say.
#include "platform/core/Exceptions.h"
#include "platform/graphics/EmfPlayer.h"
#include "print/PageImage.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Text records need the font machinery of a GUI application.
    static int argc = 1;
    static char name[] = "fuzz_emf";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();

    // The first eight bytes choose a page size and zoom as a page record would give them;
    // the rest is the picture.
    if (size < 8)
        return 0;
    const std::int32_t width = qFromLittleEndian<std::int32_t>(data);
    const std::int32_t height = qFromLittleEndian<std::int32_t>(data + 4);
    const QByteArray emf(reinterpret_cast<const char*>(data + 8), qsizetype(size - 8));

    // Onto a small image through the whole target, and through a hostile target rectangle.
    QImage image(48, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        kw::EmfPlayer::Play(emf, &painter, QRectF(0, 0, 48, 64));
        kw::EmfPlayer::Play(emf, &painter, QRectF(-3, 5, double(width) / 7, double(height) / 3));
    }
    // The page image of that size, as the preview renders it, at a zoom that keeps it small
    // where the size allows.
    const std::int64_t extent =
        std::max<std::int64_t>(std::abs(std::int64_t(width)), std::abs(std::int64_t(height)));
    try {
        if (extent <= 40000)
            (void)kw::RenderEmfImage(emf, width, height, extent > 400 ? 1 : 100);
    } catch (const kw::Exception&) {
        // A picture without a valid header is refused as a picture.
    }
    (void)kw::EmfRecordCount(emf);
    return 0;
}
