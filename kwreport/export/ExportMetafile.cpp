// The picture filters: every record of the pages played again into one new recording.
#include "export/KwRExprt.h"
#include "platform/graphics/Metafile.h"

#include <algorithm>

namespace kw {

TKwRExportToEMF::TKwRExportToEMF() = default;
TKwRExportToEMF::~TKwRExportToEMF() = default;

void TKwRExportToEMF::BeginExport() {
    m_picture = std::make_unique<TMetafile>();
    m_picture->SetWidth(Width);
    m_picture->SetHeight(Height);
    m_canvas =
        std::make_unique<TMetafileCanvas>(m_picture.get(), nullptr, GetGeneratorText(), Title);
}

void TKwRExportToEMF::EndExport() {
    m_canvas.reset();
    m_picture.reset();
}

void TKwRExportToEMF::BeginPage(int, int) {
    if (m_picture)
        m_picture->SetEnhanced(EnhancedOutput());
}

void TKwRExportToEMF::ProcessRecord(EmfHandleTable&, const EmfRecord& Record, int) {
    if (!m_canvas)
        return;
    // Each page in a saved state of its own, its drawing moved to its place in the frame.
    if (Record.Type == EMR_HEADER) {
        m_canvas->SaveDC();
        m_canvas->SetViewportOrg(QPoint(OffsetX, OffsetY));
        m_canvas->BeginPlay();
    } else if (Record.Type == EMR_EOF) {
        m_canvas->RestoreDC(-1);
    } else if (Record.Type == EMR_SETVIEWPORTORGEX) {
        // The page's own origin, moved with the page.
        const auto place = [](std::int64_t value, int offset) {
            return int(std::clamp<std::int64_t>(value + offset, -(1 << 26), 1 << 26));
        };
        m_canvas->SetViewportOrg(
            QPoint(place(Record.i32(8), OffsetX), place(Record.i32(12), OffsetY)));
    } else {
        m_canvas->PlayRecord(Record);
    }
}

void TKwRExportToEMF::SaveToFile(const QString& FileName) {
    if (!m_picture)
        return;
    m_canvas.reset(); // ends the recording
    m_picture->SetEnhanced(EnhancedOutput());
    m_picture->SaveToFile(FileName);
    m_picture->SetWidth(Width);
    m_picture->SetHeight(Height);
    m_canvas =
        std::make_unique<TMetafileCanvas>(m_picture.get(), nullptr, GetGeneratorText(), Title);
}

} // namespace kw
