#pragma once

// The column arithmetic of the table reports, kept out of the installed headers.

#include "auto/KwRAuto.h"

#include <vector>

namespace kw {

// Column positions, bar splitting and total widths shared by the table reports.
class TableLayout {
public:
    std::vector<TColumnInfo> Columns;
    int GapHorizontal = 2;

    // Scales (AutoFit) and places the columns in a printable width.
    void Place(int PrintableWidth, bool AutoFit);
    // Width of columns First..Last with the fixed columns repeated for every further bar.
    int TotalWidth(int First, int Last, int PrintableWidth) const;
    // The last column of a bar starting at First in Available pixels; fixed columns left
    // of First take their room too. Never less than First.
    int BarLastColumn(int First, int Available) const;
    // The x of a column's text area in a bar starting at First, or -1 when the column is
    // not in that bar.
    int ColumnX(int Index, int First, int LeftMargin) const;
};

} // namespace kw
