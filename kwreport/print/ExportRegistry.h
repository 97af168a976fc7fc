#pragma once

#include "lang/KwLang.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/core/Exceptions.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kw {

class TComponent;

// Identifies the code that registered a filter; 0 is the program itself.
using TModuleHandle = std::uintptr_t;

// One registered export type: what the setup dialog lists and how the export run finds the
// filter class. Texts are looked up by ident in the component's language when the ident is
// positive, else the stored text is used.
struct TKwRRegisterExport {
    QString ClassName; // class name of the filter (key of the entry)
    QString Extension; // default extension without the dot, upper case ("TXT")
    int DescriptionIdent = 0;
    QString Description; // shown in the export-type list when DescriptionIdent <= 0
    int FilterIdent = 0;
    QString Filter; // file-dialog filter text when FilterIdent <= 0
    TModuleHandle Module = 0;
    // The small icon of the file type; empty when registered without a GUI application
    // (the setup dialog then asks for it when it lists the type).
    QIcon Icon;
    TPersistentClass ExportClass; // creates the filter object for one export run
};

// Registers an export filter class: an entry of the same class name is removed first, an
// empty class name is ignored. The class also joins the class registry so that it can be
// found by name.
void RegisterExportFilter(const TPersistentClass& ExportClass, const QString& Extension,
                          int DescriptionIdent, const QString& Description, int FilterIdent,
                          const QString& Filter, TModuleHandle Module = 0);
template <class T>
void RegisterExportFilter(const QString& Extension, int DescriptionIdent,
                          const QString& Description, int FilterIdent, const QString& Filter,
                          TModuleHandle Module = 0) {
    RegisterExportFilter(classOf<T>(), Extension, DescriptionIdent, Description, FilterIdent,
                         Filter, Module);
}

// Removes every entry of the class's name and takes the class out of the class registry.
void UnregisterExportFilter(const TPersistentClass& ExportClass);
template <class T>
void UnregisterExportFilter() {
    UnregisterExportFilter(classOf<T>());
}

// The registered export types in registration order.
const std::vector<TKwRRegisterExport>& ExportFilters();

// The entry of a class name (compared without regard to case); nullptr when none.
const TKwRRegisterExport* FindExportFilter(const QString& ClassName);

// The description shown in the export-type list and the file-dialog filter text of an entry
// in a language.
QString ExportDescription(const TKwRRegisterExport& Entry, TKwRLangID Language);
QString ExportFilterText(const TKwRRegisterExport& Entry, TKwRLangID Language);

// The class every filter derives from, set by the export subsystem when it starts. Lookups
// accept only classes derived from it; with none set no class is accepted.
void SetExportFilterBase(const QMetaObject* Base);
const QMetaObject* ExportFilterBase();

// The class registered under ClassName when it derives from the filter base; an empty
// reference otherwise (the export is then not run).
TPersistentClass FindExportClass(const QString& ClassName);

// The export run of the export subsystem: replays the pages of the print component into a
// new filter object of ExportClass and writes FileName (numbered per page with
// SeparateFiles). Pages holds the 1-based numbers of the pages to export as decimal texts.
using ExportRunner =
    std::function<void(TComponent& Component, const QString& FileName, bool SeparateFiles,
                       const TPersistentClass& ExportClass, const QStringList& Pages)>;

// Installs the export run (nullptr removes it).
void SetExportRunner(ExportRunner Runner);
bool HasExportRunner();

// Raised when an export is asked for while no export run is installed.
class EExportError : public Exception {
public:
    using Exception::Exception;
};

// Hands the pages to the installed export run; EExportError when there is none.
void RunExport(TComponent& Component, const QString& FileName, bool SeparateFiles,
               const TPersistentClass& ExportClass, const QStringList& Pages);

// The small icon the desktop shows for files with that extension; a generic file icon when
// the type is unknown, an empty icon without a GUI application.
QIcon FileTypeIcon(const QString& Extension);

} // namespace kw
