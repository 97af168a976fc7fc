#include "auto/KwRADeci.h"

#include "platform/classes/ComponentReference.h"
#include "platform/controls/DecisionGrid.h"

namespace kw {

TKwPrintDecisionGrid::TKwPrintDecisionGrid(TComponent* AOwner) : TKwPrintCustomGrid(AOwner) {}

TKwPrintDecisionGrid::~TKwPrintDecisionGrid() = default;

void TKwPrintDecisionGrid::SetDecisionGrid(TDecisionGrid* Value) {
    ReplaceReference(this, m_grid, Value);
}

void TKwPrintDecisionGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TKwPrintCustomGrid::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_grid)
        m_grid = nullptr;
}

bool TKwPrintDecisionGrid::HorzLines() const {
    return m_grid && m_grid->Options().testFlag(cgGridLines);
}

bool TKwPrintDecisionGrid::VertLines() const {
    return HorzLines();
}

void TKwPrintDecisionGrid::CheckSource() const {
    if (!m_grid)
        RaiseMissing("DecisionGrid");
}

int TKwPrintDecisionGrid::ColCount() const {
    return m_grid ? m_grid->ColCount() : -1;
}

int TKwPrintDecisionGrid::RowCount() const {
    return m_grid ? m_grid->RowCount() : -1;
}

int TKwPrintDecisionGrid::FixedColCount() const {
    if (!m_grid)
        return -1;
    return Style()->FixedCols() ? m_grid->FixedCols() : 0;
}

int TKwPrintDecisionGrid::FixedRowCount() const {
    if (!m_grid)
        return -1;
    return Style()->FixedRows() ? m_grid->FixedRows() : 0;
}

QString TKwPrintDecisionGrid::GetCellText(int Column, int Row) const {
    if (!m_grid)
        return {};
    return m_grid->Cells(Column - m_grid->FixedCols(), Row - m_grid->FixedRows());
}

const TFont* TKwPrintDecisionGrid::GetCellFont(int Column, int Row) const {
    if (!m_grid)
        return nullptr;
    const bool label = Column < m_grid->FixedCols() || Row < m_grid->FixedRows();
    return label ? m_grid->LabelFont() : m_grid->DataFont();
}

bool TKwPrintDecisionGrid::IsNumberCell(int Column, int Row) const {
    return m_grid && Column >= m_grid->FixedCols() && Row >= m_grid->FixedRows();
}

void TKwPrintDecisionGrid::BuildColumns() {
    for (int i = 0; i < m_grid->ColCount(); ++i)
        AddColumn(m_grid->ColWidths(i), i < m_grid->FixedCols());
    TKwPrintCustomGrid::BuildColumns();
}

} // namespace kw
