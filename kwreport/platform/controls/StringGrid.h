#pragma once

#include "Controls.h"

#include <QString>

#include <vector>

namespace kw {

class StringGridModel;
class GridTableView;

// A grid of text cells. The first FixedRows rows and FixedCols columns are titles, drawn
// in FixedColor; Options decide the grid lines and what the user may change.
class TStringGrid : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
    Q_CLASSINFO("default:ColCount", "5")
    Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
    Q_CLASSINFO("default:DefaultColWidth", "64")
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_CLASSINFO("default:DefaultRowHeight", "24")
    Q_PROPERTY(int FixedColor READ FixedColor WRITE SetFixedColor)
    Q_CLASSINFO("type:FixedColor", "TColor")
    Q_CLASSINFO("default:FixedColor", "clBtnFace")
    Q_PROPERTY(int FixedCols READ FixedCols WRITE SetFixedCols)
    Q_CLASSINFO("default:FixedCols", "1")
    Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
    Q_CLASSINFO("default:FixedRows", "1")
    Q_PROPERTY(kw::ControlTypes::TGridOptions Options READ Options WRITE SetOptions)
    Q_CLASSINFO("default:Options",
                "[goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect]")
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_CLASSINFO("default:RowCount", "5")

public:
    explicit TStringGrid(TComponent* AOwner = nullptr);
    ~TStringGrid() override;

    // Changing the counts keeps the cells that remain; FixedCols and FixedRows shrink to
    // stay below them. Negative counts raise EInvalidGridOperation.
    int ColCount() const { return m_colCount; }
    void SetColCount(int Value);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int Value);
    // Raise EInvalidGridOperation "Fixed column count must be less than column count"
    // (rows likewise) when not below the count.
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int Value);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int Value);
    int DefaultColWidth() const { return m_defaultColWidth; }
    // Gives every column this width.
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    TColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor Value);
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions Value);

    // Pixels, per column and row; indexes outside the grid raise EInvalidGridOperation
    // "Grid index out of range".
    int ColWidths(int Index) const;
    void SetColWidths(int Index, int Value);
    int RowHeights(int Index) const;
    void SetRowHeights(int Index, int Value);

    // Cell text at column ACol, row ARow (indexes as ColWidths).
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& Value);
    // A whole column or row as lines.
    QStringList Cols(int Index) const;
    QStringList Rows(int Index) const;

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    friend class StringGridModel;
    void checkIndex(int col, int row) const;
    void checkColumn(int col) const;
    void checkRow(int row) const;
    void resized();
    void applyOptions();

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    TColor m_fixedColor = clBtnFace;
    TGridOptions m_options =
        goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    // Row-major, m_rowCount × m_colCount.
    std::vector<QString> m_cells;
    StringGridModel* m_model = nullptr;
    GridTableView* m_view = nullptr;
};

} // namespace kw
