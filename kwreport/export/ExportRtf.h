#pragma once

// The RTF export filter: the cell grid as a table of a rich-text document.

#include "export/ExportGrid.h"

#include <memory>

namespace kw {

class TKwRExportToRTF : public TKwRExportAttributes {
    Q_OBJECT
public:
    TKwRExportToRTF();
    ~TKwRExportToRTF() override;

protected:
    void BeginGrid(const QString& FileName) override;
    void GridCell(const TKwRERecord& Cell) override;
    void EndGrid() override;
    void DiscardGrid() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace kw
