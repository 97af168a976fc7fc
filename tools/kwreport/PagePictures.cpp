#include "PagePictures.h"

#include "platform/core/Exceptions.h"
#include "print/PageImage.h"
#include "print/PrintKw.h"

#include <QDir>
#include <QRegularExpression>

namespace kw::cli {

void writePagePictures(const TKwPrintBaseComponent& Report, const QString& Folder,
                       const std::function<QString(const TPageInfo&)>& NameOf) {
    const QDir dir(Folder);
    if (!QDir().mkpath(dir.path()))
        throw EFCreateError(QStringLiteral("Cannot create the folder \"%1\".").arg(dir.path()));
    static const QRegularExpression ownName(QStringLiteral("^page_\\d+_\\d+\\.png$"));
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (ownName.match(name).hasMatch() && !QFile::remove(dir.absoluteFilePath(name)))
            throw EFCreateError(
                QStringLiteral("Cannot remove file \"%1\".").arg(dir.absoluteFilePath(name)));
    }
    for (const auto& page : Report.Pages()) {
        const QString name = dir.absoluteFilePath(NameOf(*page));
        if (!RenderPageImage(*page).save(name, "PNG"))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(name));
    }
}

} // namespace kw::cli
