#include "auto/KwRALV.h"

#include "platform/classes/ComponentReference.h"
#include "platform/controls/ListView.h"

namespace kw {

TKwPrintListView::TKwPrintListView(TComponent* AOwner) : TKwPrintCustomGrid(AOwner) {}

TKwPrintListView::~TKwPrintListView() = default;

void TKwPrintListView::SetListView(TListView* Value) {
    ReplaceReference(this, m_listView, Value);
}

void TKwPrintListView::Notification(TComponent* AComponent, TOperation Operation) {
    TKwPrintCustomGrid::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_listView)
        m_listView = nullptr;
}

bool TKwPrintListView::HorzLines() const {
    return m_listView && m_listView->GridLines();
}

bool TKwPrintListView::VertLines() const {
    return m_listView && m_listView->GridLines();
}

void TKwPrintListView::CheckSource() const {
    if (!m_listView)
        RaiseMissing("ListView");
}

int TKwPrintListView::ColCount() const {
    return m_listView ? m_listView->Columns()->Count() + 1 : -1;
}

int TKwPrintListView::RowCount() const {
    return m_listView ? m_listView->Items().Count() + 1 : -1;
}

int TKwPrintListView::FixedRowCount() const {
    return Style()->FixedRows() ? 1 : 0;
}

QString TKwPrintListView::GetCellText(int Column, int Row) const {
    if (!m_listView)
        return {};
    if (Row == 0) {
        const TListColumns* columns = m_listView->Columns();
        return Column >= 0 && Column < columns->Count() ? columns->Items(Column)->Caption()
                                                        : QString();
    }
    const TListItem* item = m_listView->Items().Item(Row - 1);
    if (Column == 0)
        return item->Caption();
    const TStringList& subItems = item->SubItems();
    return Column - 1 < subItems.Count() ? subItems.Strings(Column - 1) : QString();
}

const TFont* TKwPrintListView::GetCellFont(int, int) const {
    return m_listView ? m_listView->Font() : nullptr;
}

void TKwPrintListView::BuildColumns() {
    const TListColumns* columns = m_listView->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        AddColumn(columns->Items(i)->Width(), i < FixedRowCount());
    TKwPrintCustomGrid::BuildColumns();
}

} // namespace kw
