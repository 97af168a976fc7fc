#pragma once

// The auto report of a decision grid (a pivot of a decision cube).

#include "auto/KwRAuto.h"
#include "platform/controls/DecisionGrid.h"

namespace kw {

// Prints a decision grid: the dimension labels in the fixed rows and columns (with the
// label font), the summary values in the others (with the data font).
class TKwPrintDecisionGrid : public TKwPrintCustomGrid {
    Q_OBJECT
    Q_PROPERTY(kw::TDecisionGrid* DecisionGrid READ DecisionGrid WRITE SetDecisionGrid)
public:
    explicit TKwPrintDecisionGrid(TComponent* AOwner = nullptr);
    ~TKwPrintDecisionGrid() override;

    TDecisionGrid* DecisionGrid() const { return m_grid; }
    void SetDecisionGrid(TDecisionGrid* Value);

    bool HorzLines() const override;
    bool VertLines() const override;
    void CheckSource() const override;
    int ColCount() const override;
    int RowCount() const override;
    int FixedColCount() const override;
    int FixedRowCount() const override;
    QString GetCellText(int Column, int Row) const override;
    const TFont* GetCellFont(int Column, int Row) const override;
    void BuildColumns() override;
    // The summary values, outside the label rows and columns.
    bool IsNumberCell(int Column, int Row) const override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TDecisionGrid* m_grid = nullptr;
};

} // namespace kw
