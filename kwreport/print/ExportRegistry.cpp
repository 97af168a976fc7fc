#include "print/ExportRegistry.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QThread>

#include <algorithm>

namespace kw {
namespace {

std::vector<TKwRRegisterExport>& registry() {
    static std::vector<TKwRRegisterExport> filters;
    return filters;
}

const QMetaObject*& filterBase() {
    static const QMetaObject* base = nullptr;
    return base;
}

ExportRunner& exportRunner() {
    static ExportRunner runner;
    return runner;
}

void removeEntries(const QString& className) {
    auto& filters = registry();
    for (auto i = filters.size(); i-- > 0;)
        if (filters[i].ClassName.compare(className, Qt::CaseInsensitive) == 0)
            filters.erase(filters.begin() + std::ptrdiff_t(i));
}

} // namespace

QIcon FileTypeIcon(const QString& Extension) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return QIcon();
    // Only the name is asked for: no file of that name has to exist.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(
        QStringLiteral("kwr_ico.") + Extension.toLower(), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    return icon;
}

void RegisterExportFilter(const TPersistentClass& ExportClass, const QString& Extension,
                          int DescriptionIdent, const QString& Description, int FilterIdent,
                          const QString& Filter, TModuleHandle Module) {
    const QString name = ExportClass.ClassName();
    if (!ExportClass || name.isEmpty())
        return;
    UnregisterExportFilter(ExportClass);
    TKwRRegisterExport entry;
    entry.ClassName = name;
    entry.Extension = Extension;
    entry.DescriptionIdent = DescriptionIdent;
    entry.Description = Description;
    entry.FilterIdent = FilterIdent;
    entry.Filter = Filter;
    entry.Module = Module;
    entry.Icon = FileTypeIcon(Extension);
    entry.ExportClass = ExportClass;
    registry().push_back(std::move(entry));
    RegisterClass(ExportClass);
}

void UnregisterExportFilter(const TPersistentClass& ExportClass) {
    const QString name = ExportClass.ClassName();
    if (!ExportClass || name.isEmpty())
        return;
    removeEntries(name);
    UnregisterClass(ExportClass);
}

const std::vector<TKwRRegisterExport>& ExportFilters() {
    return registry();
}

const TKwRRegisterExport* FindExportFilter(const QString& ClassName) {
    for (const TKwRRegisterExport& entry : registry())
        if (entry.ClassName.compare(ClassName, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

QString ExportDescription(const TKwRRegisterExport& Entry, TKwRLangID Language) {
    return Entry.DescriptionIdent > 0 ? LoadLangString(Language, Entry.DescriptionIdent)
                                      : Entry.Description;
}

QString ExportFilterText(const TKwRRegisterExport& Entry, TKwRLangID Language) {
    return Entry.FilterIdent > 0 ? LoadLangString(Language, Entry.FilterIdent) : Entry.Filter;
}

void SetExportFilterBase(const QMetaObject* Base) {
    filterBase() = Base;
}

const QMetaObject* ExportFilterBase() {
    return filterBase();
}

TPersistentClass FindExportClass(const QString& ClassName) {
    const QMetaObject* base = filterBase();
    if (!base || ClassName.isEmpty())
        return {};
    const TPersistentClass found = FindClass(ClassName);
    if (!found.InheritsFrom(*base))
        return {};
    return found;
}

void SetExportRunner(ExportRunner Runner) {
    exportRunner() = std::move(Runner);
}

bool HasExportRunner() {
    return bool(exportRunner());
}

void RunExport(TComponent& Component, const QString& FileName, bool SeparateFiles,
               const TPersistentClass& ExportClass, const QStringList& Pages) {
    // A copy: the run may replace the installed runner while it works.
    const ExportRunner runner = exportRunner();
    if (!runner)
        throw EExportError(
            QStringLiteral("No export run is installed for %1").arg(ExportClass.ClassName()));
    runner(Component, FileName, SeparateFiles, ExportClass, Pages);
}

} // namespace kw
