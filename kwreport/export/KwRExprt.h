#pragma once

// Export filters: the export run that replays the page pictures of a print component into a
// filter object, and the filters, each family in a header of its own.

#include "export/ExportFilter.h"
#include "export/ExportGrid.h"
#include "export/ExportMetafile.h"
#include "export/ExportPdf.h"
#include "export/ExportRtf.h"
#include "export/ExportTables.h"
#include "export/ExportText.h"
#include "export/ExportVectorPdf.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kw {

class TKwPrintBaseComponent;

// Registers the filters of this unit with the export registry, installs the export run and
// sets the filter base class. Safe to call more than once; programs call it at start-up.
void RegisterExportFilters();
// Takes the filters out of the registry again and removes the export run.
void UnregisterExportFilters();

// The export run: replays the chosen pages (1-based page numbers as decimal texts) of the
// component's page store into a new filter object of ExportClass and writes FileName, or
// one numbered file per page with SeparateFiles. Returns the names of the files written.
// FilesWritten, when given, gets every file as soon as it is complete, so that it also tells
// which files were written when the run fails part-way.
QStringList ExportPages(TKwPrintBaseComponent& Component, const QString& FileName,
                        bool SeparateFiles, const TPersistentClass& ExportClass,
                        const QStringList& Pages, QStringList* FilesWritten = nullptr);

// The name of the file of one page: "REPORT.TXT" of page 3, bar 0 is "REPORT3_0.TXT".
QString ExportPageFileName(const QString& FileName, int PageIndex, int BarIndex);
// The name of a file that continues FileName: "REPORT.XLS", 2 is "REPORT_2.XLS".
QString ExportPartFileName(const QString& FileName, int Part);

} // namespace kw
