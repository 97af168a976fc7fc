#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace kw::test {

// Saves what a widget shows under the offscreen platform, for a look by eye; returns the
// image so tests can check colours at points.
inline QImage grabWidget(QWidget* widget, const QString& name) {
    widget->show();
    const QImage image = widget->grab().toImage();
    const QString folder = binaryPath(QStringLiteral("tests/controls/screens"));
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

} // namespace kw::test
