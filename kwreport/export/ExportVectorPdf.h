#pragma once

// The vector PDF export filter.

#include "export/ExportFilter.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace kw {

class TMetafile;

// What the pages look like: every record of the page pictures written into a PDF the way
// the "PDF file" printer prints them (one PDF page per exported page picture, fonts embedded
// as subsets, the document properties in the information dictionary).
class TKwRExportToVectorPDF : public TKwRExport {
    Q_OBJECT
public:
    TKwRExportToVectorPDF();
    ~TKwRExportToVectorPDF() override;

    void BeginPage(int PageIndex, int BarIndex) override;
    void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                       int ObjectCount) override;
    void PrepareFile(const QString& FileName) override;
    void SaveToFile(const QString& FileName) override;

private:
    struct Document;
    QByteArray m_page; // the records of the page being replayed
    // The pictures of a file of its own, until its name is known.
    std::vector<std::shared_ptr<TMetafile>> m_pictures;
    // The file of many pages being written.
    std::unique_ptr<Document> m_document;
};

} // namespace kw
