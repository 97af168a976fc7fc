#pragma once

// The text PDF export filter.

#include "export/ExportGrid.h"

#include <QString>

#include <memory>

namespace kw {

// Text only, in the standard Type 1 fonts: one PDF page per exported page picture, or the
// collected items on one page of the export frame when the filter is given them directly.
class TKwRExportToPDF : public TKwRExportAttributes {
    Q_OBJECT
public:
    TKwRExportToPDF();
    ~TKwRExportToPDF() override;

    static constexpr int KidsPerNode = 10;
    bool WantsLayoutPass() const override { return false; }
    void BeginPage(int PageIndex, int BarIndex) override;
    void PrepareFile(const QString& FileName) override;
    void SaveToFile(const QString& FileName) override;
    // The standard font a font is shown in.
    static QString BaseFontName(const TFont& Font);

private:
    struct Writer;
    std::unique_ptr<Writer> m_writer;
    bool m_pageOpen = false;
};

} // namespace kw
