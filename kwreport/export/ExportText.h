#pragma once

// The plain-text export filter: the text of the pages laid out in fixed-width lines.

#include "export/ExportFilter.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace kw {

namespace exportsupport {
class OutputFile;
}

class TKwRExportToText : public TKwRExport {
    Q_OBJECT
public:
    TKwRExportToText();

    ~TKwRExportToText() override;

    double CharWidth = 6.5;
    double LineHeight = 16.0;
    // The lines not yet written; the first of them is line FirstLine of the file.
    QStringList Lines;
    qsizetype FirstLine = 0;

    void BeginExport() override;
    void EndExport() override;
    void BeginPage(int PageIndex, int BarIndex) override;
    void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                       int ObjectCount) override;
    void PrepareFile(const QString& FileName) override;
    void SaveToFile(const QString& FileName) override;

private:
    // Writes the lines held so far (blank ones wait for a line with text after them).
    void WriteLines(exportsupport::OutputFile& Out, bool KeepLast);
    std::unique_ptr<exportsupport::OutputFile> m_out;
    QByteArray m_blankLines;
};

} // namespace kw
