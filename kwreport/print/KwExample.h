#pragma once

#include "print/PrintKw.h"

namespace kw {

// A small print component that shows the engine at work: a wide price list laid out in two
// bars (the first four columns, then the other four), a title on every page and a
// "Page N of M" footer that two-pass preparation fills in from the first page on.
class TKwExampleReport : public TKwPrintComponent {
    Q_OBJECT
public:
    explicit TKwExampleReport(TComponent* AOwner = nullptr);

    // Rows of the price list; 120 by default (three pages per bar on A4).
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int Value) { m_rowCount = Value; }

    void Generate() override;

    // The text in row Row (0-based) of column Column (0..7).
    static QString CellText(int Row, int Column);
    static QString ColumnTitle(int Column);

private:
    void drawPageHeader(int bar);
    void drawRow(int row, int bar);
    void drawFooter();

    int m_rowCount = 120;
};

} // namespace kw
