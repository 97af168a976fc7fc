#pragma once

// The filters that collect the text items of the pages and arrange them into a grid of cells,
// which their grid writer writes.

#include "export/ExportFilter.h"
#include "platform/graphics/Graphics.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kw {

// One collected text item, a future cell.
class TKwRERecord : public TPersistent {
    Q_OBJECT
public:
    TKwRERecord();
    ~TKwRERecord() override;

    std::uint8_t Alignment = 0; // 0 left, 1 right, 2 centre
    TColor Color = clWhite;     // background colour
    TFont* Font() const { return m_font.get(); }
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    QString Text;

private:
    std::unique_ptr<TFont> m_font;
};

class TKwRExportAttributes : public TKwRExport {
    Q_OBJECT
public:
    TKwRExportAttributes();
    ~TKwRExportAttributes() override;

    int ColCount() const { return m_colCount; }
    int RowCount() const { return m_rowCount; }
    TFont* CurFont() const { return m_curFont.get(); }
    std::uint8_t CurAlignment = 0;
    TColor CurBkColor = clWhite;
    // The collected items; after Arrange the cells in row-major order.
    std::vector<std::unique_ptr<TKwRERecord>> Items;
    // Left edges of the grid columns, ascending.
    std::vector<int> Columns;

    void BeginPage(int PageIndex, int BarIndex) override;
    void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                       int ObjectCount) override;
    // Arranges what was collected into the grid and writes it through the grid writer
    // (BeginGrid, GridCell, EndGrid); with PrepareFile after a layout pass the cells of each
    // page row have been written as the pages were replayed.
    void SaveToFile(const QString& FileName) override;
    bool WantsLayoutPass() const override { return true; }
    void BeginLayoutPass() override;
    void EndLayoutPass() override;
    void PrepareFile(const QString& FileName) override;

    // Sorts the items into rows and columns and fills missing cells with empty ones.
    void Arrange();
    // True when a cell starts a new row after the cell before it.
    static bool NewRow(const TKwRERecord& Previous, const TKwRERecord& Cell);
    static bool NewRow(int PreviousTop, int Top);

protected:
    // Forgets what was collected for one file.
    void ClearItems();

    // The grid writer: the file is opened, then every cell in row-major order (filler cells
    // have an empty text and a width of 0), then the file is finished. A writer that fails
    // drops what it has not finished; DiscardGrid drops it after a failure elsewhere.
    virtual void BeginGrid(const QString& FileName);
    virtual void GridCell(const TKwRERecord& Cell);
    virtual void EndGrid() {}
    virtual void DiscardGrid() {}
    // The alignment and background colour in force at the end of the replay, which the
    // writers use for the whole file.
    std::uint8_t DocumentAlignment() const { return m_docAlignment; }
    TColor DocumentBkColor() const { return m_docBkColor; }

private:
    struct Place {
        int Left;
        int Top;
    };
    void StartLayout();
    void AddToLayout(int Left, int Top);
    void LayoutBand();
    void StartWalk();
    // Walks the items of a page row (after those still waiting) through the grid and hands the
    // cells to the writer; the last item waits for what follows unless Final.
    void WriteBand(bool Final);
    void ResetOutput();

    std::unique_ptr<TFont> m_curFont;
    int m_colCount = 0;
    int m_rowCount = 1;
    // Layout of the output being written.
    bool m_inLayoutPass = false;
    bool m_layoutKnown = false;
    bool m_anyPlaced = false;
    int m_lastTop = 0;
    std::vector<Place> m_bandPlaces;
    int m_bandPage = -1;
    std::uint8_t m_docAlignment = 0;
    TColor m_docBkColor = clWhite;
    // Writing page row by page row.
    bool m_writing = false;
    std::size_t m_waiting = 0; // items at the front of Items already sorted, still to place
    long long m_stepsLeft = 0;
    int m_walkColumn = 0;
    double m_walkRowTop = 0;
    std::unique_ptr<TKwRERecord> m_filler;
};

} // namespace kw
