#include "preview/PreviewIcons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

static void initPreviewResources() {
    Q_INIT_RESOURCE(PreviewIcons);
}

namespace kw {

namespace {

QString resourcePath(const QString& name) {
    initPreviewResources();
    return QStringLiteral(":/kwreport/preview/icons/%1.svg").arg(name);
}

QPixmap draw(QSvgRenderer& renderer, int size, qreal ratio) {
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

QIcon PreviewIcon(const QString& Name) {
    return SvgIcon(resourcePath(Name));
}

QIcon SvgIcon(const QString& Path) {
    static QHash<QString, QIcon> icons;
    if (const auto it = icons.constFind(Path); it != icons.constEnd())
        return *it;
    QIcon icon;
    QSvgRenderer renderer(Path);
    if (renderer.isValid()) {
        for (int size : {16, 20, 24, 32, 48, 64})
            for (qreal ratio : {1.0, 2.0})
                icon.addPixmap(draw(renderer, size, ratio));
    }
    icons.insert(Path, icon);
    return icon;
}

QCursor PreviewCursor(const QString& Name) {
    QSvgRenderer renderer(resourcePath(Name));
    if (!renderer.isValid())
        return QCursor(Qt::ArrowCursor);
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return QCursor(draw(renderer, 32, ratio), 12, 12);
}

} // namespace kw
