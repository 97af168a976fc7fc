#pragma once

#include "platform/graphics/Color.h"

#include <QDir>
#include <QImage>
#include <QWidget>

namespace kw::test {

// The widget drawn into an image of device pixel ratio Ratio, on magenta so that what the
// widget leaves unpainted shows.
inline QImage renderWidget(QWidget& Widget, qreal Ratio) {
    QImage image(Widget.size() * Ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(Ratio);
    image.fill(Qt::magenta);
    Widget.render(&image);
    return image;
}

// The colour of the logical pixel (X, Y) when every device pixel under it has one colour;
// an invalid colour when they differ (a blurred edge).
inline QColor logicalPixel(const QImage& Image, int X, int Y) {
    const int ratio = int(Image.devicePixelRatio());
    const QColor first = Image.pixelColor(X * ratio, Y * ratio);
    for (int dy = 0; dy < ratio; ++dy)
        for (int dx = 0; dx < ratio; ++dx)
            if (Image.pixelColor(X * ratio + dx, Y * ratio + dy) != first)
                return QColor();
    return first;
}

inline bool isColor(const QImage& Image, int X, int Y, TColor Color) {
    return logicalPixel(Image, X, Y) == toQColor(Color);
}

// Counts the emissions of a signal.
struct SignalCount {
    template <class Sender, class Signal>
    SignalCount(Sender* Object, Signal Which) {
        QObject::connect(Object, Which, [this] { ++n; });
    }
    SignalCount(const SignalCount&) = delete;
    int count() const { return n; }
    int n = 0;
};

// Saves a picture for looking at when KW_WIDGET_SHOTS names a folder.
inline void saveShot(const QImage& Image, const QString& Name) {
    const QString folder = qEnvironmentVariable("KW_WIDGET_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    Image.save(folder + QLatin1Char('/') + Name + QStringLiteral(".png"));
}

} // namespace kw::test
