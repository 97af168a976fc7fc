#pragma once

// The auto report of a list view in report style.

#include "auto/KwRAuto.h"
#include "platform/controls/ListView.h"

namespace kw {

// Prints a list view: the column captions as the title row, then one row per item (its
// caption and its sub-items).
class TKwPrintListView : public TKwPrintCustomGrid {
    Q_OBJECT
    Q_PROPERTY(kw::TListView* ListView READ ListView WRITE SetListView)
public:
    explicit TKwPrintListView(TComponent* AOwner = nullptr);
    ~TKwPrintListView() override;

    TListView* ListView() const { return m_listView; }
    void SetListView(TListView* Value);

    bool HorzLines() const override;
    bool VertLines() const override;
    void CheckSource() const override;
    int ColCount() const override;
    int RowCount() const override;
    int FixedColCount() const override { return 0; }
    int FixedRowCount() const override;
    // Row 0 holds the column captions; an item with fewer sub-items than there are
    // columns prints empty cells.
    QString GetCellText(int Column, int Row) const override;
    const TFont* GetCellFont(int Column, int Row) const override;
    void BuildColumns() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TListView* m_listView = nullptr;
};

} // namespace kw
