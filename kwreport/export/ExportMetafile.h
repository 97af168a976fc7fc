/*
 * Declares the metafile picture exports. TKwRExportToEMF owns a TMetafile, a TMetafileCanvas and a
 * private FileSink through unique pointers, and overrides the export steps from BeginExport to
 * SaveToFile. Picture hands out the metafile without giving up ownership. TKwRExportToWMF inherits
 * all of this.
 */
#pragma once

// The picture export filters: the page pictures as enhanced or Windows metafiles.

#include "export/ExportFilter.h"

#include <memory>

namespace kw {

class TMetafile;
class TMetafileCanvas;

class TKwRExportToEMF : public TKwRExport {
    Q_OBJECT
public:
    TKwRExportToEMF();
    ~TKwRExportToEMF() override;

    TMetafile* Picture() const { return m_picture.get(); }

    void BeginExport() override;
    void EndExport() override;
    void BeginPage(int PageIndex, int BarIndex) override;
    void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                       int ObjectCount) override;
    void PrepareFile(const QString& FileName) override;
    void SaveToFile(const QString& FileName) override;

protected:
    virtual bool EnhancedOutput() const { return true; }

private:
    class FileSink;
    void startRecording();
    std::unique_ptr<FileSink> m_sink;
    std::unique_ptr<TMetafile> m_picture;
    std::unique_ptr<TMetafileCanvas> m_canvas;
};

class TKwRExportToWMF : public TKwRExportToEMF {
    Q_OBJECT

protected:
    // The only thing changed from the base is that EnhancedOutput answers false.
    bool EnhancedOutput() const override { return false; }
};

} // namespace kw
