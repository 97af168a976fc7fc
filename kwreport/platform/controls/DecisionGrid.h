#pragma once

#include "Controls.h"

#include "platform/data/DecisionCube.h"

#include <QString>

class QMenu;

#include <vector>

namespace kw {

class DecisionGridModel;
class DecisionGridView;

// A grid showing the pivot of a decision source: the row dimensions' values down the left
// (the fixed columns), the column dimensions' values across the top (the fixed rows), the
// current summary in the cells, and with Totals a total column and a total row.
//
// Cells are addressed in data coordinates: (0, 0) is the first value cell, label cells
// have negative coordinates (column -FixedCols … -1, row -FixedRows … -1). The top-left
// label cell holds the summary's name, the first fixed row the names of the column
// dimensions, the last fixed row the names of the row dimensions over the label columns.
// With cgPivotable the user moves, swaps and hides dimensions from the labels' context
// menu, and drags a label onto the other axis to move its dimension there.
class TDecisionGrid : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(int CaptionColor READ CaptionColor WRITE SetCaptionColor)
    Q_CLASSINFO("type:CaptionColor", "TColor")
    Q_CLASSINFO("default:CaptionColor", "clActiveCaption")
    Q_PROPERTY(kw::TFont* CaptionFont READ CaptionFont WRITE SetCaptionFont)
    Q_PROPERTY(int DataColor READ DataColor WRITE SetDataColor)
    Q_CLASSINFO("type:DataColor", "TColor")
    Q_CLASSINFO("default:DataColor", "clInfoBk")
    Q_PROPERTY(kw::TFont* DataFont READ DataFont WRITE SetDataFont)
    Q_PROPERTY(int DataSumColor READ DataSumColor WRITE SetDataSumColor)
    Q_CLASSINFO("type:DataSumColor", "TColor")
    Q_CLASSINFO("default:DataSumColor", "clNone")
    Q_PROPERTY(kw::TDecisionSource* DecisionSource READ DecisionSource WRITE SetDecisionSource)
    Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
    Q_CLASSINFO("default:DefaultColWidth", "100")
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_CLASSINFO("default:DefaultRowHeight", "20")
    Q_PROPERTY(int GridLineColor READ GridLineColor WRITE SetGridLineColor)
    Q_CLASSINFO("type:GridLineColor", "TColor")
    Q_CLASSINFO("default:GridLineColor", "clWindowText")
    Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE SetGridLineWidth)
    Q_CLASSINFO("default:GridLineWidth", "1")
    Q_PROPERTY(int LabelColor READ LabelColor WRITE SetLabelColor)
    Q_CLASSINFO("type:LabelColor", "TColor")
    Q_CLASSINFO("default:LabelColor", "clBtnFace")
    Q_PROPERTY(kw::TFont* LabelFont READ LabelFont WRITE SetLabelFont)
    Q_PROPERTY(int LabelSumColor READ LabelSumColor WRITE SetLabelSumColor)
    Q_CLASSINFO("type:LabelSumColor", "TColor")
    Q_CLASSINFO("default:LabelSumColor", "clInactiveCaption")
    Q_PROPERTY(kw::ControlTypes::TDecisionGridOptions Options READ Options WRITE SetOptions)
    Q_CLASSINFO("default:Options", "[cgGridLines, cgPivotable]")
    Q_PROPERTY(bool Totals READ Totals WRITE SetTotals)
    Q_CLASSINFO("default:Totals", "True")

public:
    explicit TDecisionGrid(TComponent* AOwner = nullptr);
    ~TDecisionGrid() override;

    TDecisionSource* DecisionSource() const { return m_source; }
    void SetDecisionSource(TDecisionSource* Value);

    TColor CaptionColor() const { return m_captionColor; }
    void SetCaptionColor(TColor Value);
    // Font of the caption cells (the summary name and the dimension names).
    TFont* CaptionFont() const { return m_captionFont; }
    void SetCaptionFont(TFont* Value);
    TColor DataColor() const { return m_dataColor; }
    void SetDataColor(TColor Value);
    TFont* DataFont() const { return m_dataFont; }
    void SetDataFont(TFont* Value);
    // Background of the total cells; clNone: DataColor.
    TColor DataSumColor() const { return m_dataSumColor; }
    void SetDataSumColor(TColor Value);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    TColor GridLineColor() const { return m_gridLineColor; }
    void SetGridLineColor(TColor Value);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int Value);
    TColor LabelColor() const { return m_labelColor; }
    void SetLabelColor(TColor Value);
    // Font of the value labels (and, in reports, of every fixed cell).
    TFont* LabelFont() const { return m_labelFont; }
    void SetLabelFont(TFont* Value);
    // Background of the "Total" labels.
    TColor LabelSumColor() const { return m_labelSumColor; }
    void SetLabelSumColor(TColor Value);
    TDecisionGridOptions Options() const { return m_options; }
    void SetOptions(TDecisionGridOptions Value);
    bool Totals() const { return m_totals; }
    void SetTotals(bool Value);

    // The grid's size, label rows and columns included; 0 × 0 without an active cube.
    int ColCount() const;
    int RowCount() const;
    int FixedCols() const;
    int FixedRows() const;
    // Widths and heights of grid columns and rows (0-based, label columns first): value
    // columns DefaultColWidth, label columns at least as wide as their longest text; a
    // column the user widened keeps its width until the pivot changes.
    int ColWidths(int Index) const;
    void SetColWidths(int Index, int Value);
    int RowHeights(int Index) const;
    // Text of a cell in data coordinates; empty outside the grid.
    QString Cells(int ACol, int ARow) const;

    // What a cell is, for colouring and for reports that want to tell them apart.
    enum CellKind { ckEmpty, ckCaption, ckLabel, ckLabelSum, ckData, ckDataSum };
    CellKind CellKindAt(int ACol, int ARow) const;
    // The dimension whose label or name is at a cell, -1 when none.
    int DimensionAt(int ACol, int ARow) const;

    // The context menu of a cell (data coordinates) with cgPivotable: swap the axes, move
    // or hide the dimension under the cell, show a hidden one, pick the summary, totals on
    // or off. nullptr when the grid is not pivotable or has no active cube. The caller
    // owns the menu.
    QMenu* CreatePivotMenu(int ACol, int ARow, QWidget* Parent = nullptr);

    // Moves a dimension to the axis and level of the label cell (data coordinates) it is
    // dropped on: a column label row puts it across, a label column (or a row dimension's
    // name) down. Dropped on values or nothing, it stays; returns whether it moved. The
    // user drags a label or a dimension's name with the mouse to do this.
    bool DropDimension(int Dim, int ACol, int ARow);

    // The "Total" text of total labels.
    static QString TotalCaption();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void FontChanged() override;

private:
    friend class DecisionGridModel;
    friend class DecisionGridView;
    void pivotChanged();
    void appearanceChanged();

    TDecisionSource* m_source = nullptr;
    TFont* m_captionFont;
    TFont* m_dataFont;
    TFont* m_labelFont;
    TColor m_captionColor = clActiveCaption;
    TColor m_dataColor = clInfoBk;
    TColor m_dataSumColor = clNone;
    TColor m_gridLineColor = clWindowText;
    TColor m_labelColor = clBtnFace;
    TColor m_labelSumColor = clInactiveCaption;
    TDecisionGridOptions m_options = cgGridLines | cgPivotable;
    int m_defaultColWidth = 100;
    int m_defaultRowHeight = 20;
    int m_gridLineWidth = 1;
    bool m_totals = true;
    bool m_applying = false;
    std::vector<int> m_colWidths; // user-set widths, -1 for the default
    DecisionGridModel* m_model = nullptr;
    DecisionGridView* m_view = nullptr;
};

} // namespace kw
