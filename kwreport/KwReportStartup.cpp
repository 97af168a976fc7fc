#include "designer/ElementProperties.h"
#include "export/KwRExprt.h"
#include "preview/Preview.h"
#include "report/KwRBase.h"

#include <QCoreApplication>

namespace {

// An application that links the shared library gets what a program expects at start: the
// export filters in the setup dialog's type list, the element classes for report files, the
// standard preview window and the property dialogs of elements. It runs when the application object
// is created, after every static object of the library exists.
void startLibrary() {
    kw::RegisterExportFilters();
    kw::RegisterReportClasses();
    kw::InstallPreviewWindow();
    kw::InstallPropertyDialogs();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startLibrary)
