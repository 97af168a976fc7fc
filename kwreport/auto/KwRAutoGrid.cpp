/*
 * Prints a grid's cells across pages. Generate builds the column layout and prints the columns in
 * bars, each as wide as the printable width allows. Rows go down each bar, and whenever one would
 * pass the bottom a new page starts and the fixed title rows are printed again. A row taller than
 * a page is cut into per-page slices, which PrintRow draws in place of the full cell texts.
 * TKwPrintCustomGrid has no cell data of its own; TKwPrintStringGrid takes texts, fonts, counts
 * and line options from a string grid. The Generation's layout, bar range and slice are shared by
 * every printing method and are set up by Generate before any of them runs.
 */
#include "auto/KwRAuto.h"

#include "auto/KwRAuto_p.h"
#include "auto/TableLayout_p.h"
#include "platform/classes/ComponentReference.h"
#include "platform/controls/StringGrid.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Canvas.h"
#include "print/KwProces.h"

#include <algorithm>

namespace kw {

using autoreport::BrushGuard;
using autoreport::drawLine;
using autoreport::wrapFlags;

// ---------------------------------------------------------------------------------------
// TKwPrintCustomGrid

// The columns and the bar of a generation; the columns stay after it, for Columns().
struct TKwPrintCustomGrid::Generation {
    TableLayout layout;
    // First and last column of the bar being printed; lastColumn is -1 when there are no columns.
    int firstColumn = 0;
    int lastColumn = 0;
    // While a tall row prints, the part of each cell on the current page.
    QStringList slice;
};

namespace {

// Numbers stand at the right of their cells, as the grids show them; text at the left.
std::uint32_t cellFlags(const TColumnInfo& Column, bool Number) {
    // MeasureRow adds DT_CALCRECT to these same flags, so a cell is measured with the same
    // wrapping and alignment it is drawn with.
    return (Number ? std::uint32_t(DT_RIGHT) : std::uint32_t(DT_LEFT)) | DT_NOPREFIX |
           wrapFlags(Column.WordWrap) | (Column.Ellipsis ? std::uint32_t(DT_END_ELLIPSIS) : 0u);
}

} // namespace

TKwPrintCustomGrid::TKwPrintCustomGrid(TComponent* AOwner)
    : TKwAutoPrint(AOwner), m_generation(std::make_unique<Generation>()) {}

TKwPrintCustomGrid::~TKwPrintCustomGrid() = default;

const std::vector<TColumnInfo>& TKwPrintCustomGrid::Columns() const {
    return m_generation->layout.Columns;
}

void TKwPrintCustomGrid::RaiseMissing(const char* PropertyName) const {
    // Always throws: the language string 2076 with its "%s" replaced by the property name.
    throw Exception(LoadLangString(CurrentLanguage(), 2076)
                        .replace(QLatin1String("%s"), QLatin1String(PropertyName)));
}

// The defaults print an empty cell in the current font, as text.
QString TKwPrintCustomGrid::GetCellText(int, int) const {
    return {};
}

const TFont* TKwPrintCustomGrid::GetCellFont(int, int) const {
    return nullptr;
}

bool TKwPrintCustomGrid::IsNumberCell(int, int) const {
    return false;
}

// The column takes WordWrap() as it is when the column is added.
void TKwPrintCustomGrid::AddColumn(int Width, bool Fixed) {
    TColumnInfo column;
    column.Width = Width;
    column.Fixed = Fixed;
    column.WordWrap = WordWrap();
    m_generation->layout.Columns.push_back(column);
}

void TKwPrintCustomGrid::BuildColumns() {
    m_generation->layout.GapHorizontal = m_gapHorizontal;
    // A fixed column is repeated on every bar: at most half the page, so that the other
    // columns keep room beside it. Its text wraps, or is cut with "...".
    const int widest = std::max(1, PrintableWidth() / 2 - 2 * m_gapHorizontal);
    for (TColumnInfo& column : m_generation->layout.Columns) {
        if (column.Fixed && column.Width > widest) {
            column.Width = widest;
            column.Ellipsis = !column.WordWrap;
        }
    }
    // Place runs after the clamping, so the column positions use the clamped widths.
    m_generation->layout.Place(PrintableWidth(), m_autoFit);
}

QString TKwPrintCustomGrid::printedCellText(int Column, int Row) {
    QString text = GetCellText(Column, Row);
    if (IsNumberCell(Column, Row))
        text = fitNumber(Canvas(), text, m_generation->layout.Columns[std::size_t(Column)].Width);
    return text;
}

int TKwPrintCustomGrid::MeasureWidth(int FirstColumn, int LastColumn) {
    return m_generation->layout.TotalWidth(FirstColumn, LastColumn, PrintableWidth());
}

// Measures every column, not only those of the bar, so a row has the same height in each bar. The
// height is that of the tallest wrapped cell, at least one line of "Wg", plus the vertical gap
// above and below.
int TKwPrintCustomGrid::MeasureRow(int Row) {
    TCanvas* canvas = Canvas();
    int height = 0;
    for (int c = 0; c < int(m_generation->layout.Columns.size()); ++c) {
        const TColumnInfo& column = m_generation->layout.Columns[std::size_t(c)];
        // A null font leaves the previously selected font in place.
        if (const TFont* font = GetCellFont(c, Row))
            SelectFont(font);
        const QString text = printedCellText(c, Row);
        const std::uint32_t flags = cellFlags(column, IsNumberCell(c, Row)) | DT_CALCRECT;
        QRect rect(0, 0, column.Width, 0);
        height = std::max(height, canvas->DrawText(text, rect, flags));
    }
    height = std::max(height, canvas->TextHeight(QStringLiteral("Wg")));
    return height + 2 * m_gapVertical;
}

int TKwPrintCustomGrid::BarLastColumn(int FirstColumn, int Available) {
    return m_generation->layout.BarLastColumn(FirstColumn, Available);
}

// Clearing PageStarted stops Generate from printing the titles a second time on the same page; the
// returned value is the height the titles used.
int TKwPrintCustomGrid::PrintTitles(int BarWidth) {
    TCanvas* canvas = Canvas();
    const int left = CurrentPageInfo()->LeftMargin;
    const int start = CurrentY;
    if (HorzLines()) {
        canvas->SetPen(GridLine());
        drawLine(canvas, left, CurrentY, left + BarWidth, CurrentY);
    }
    for (int r = 0; r < FixedRowCount(); ++r)
        PrintRow(r, BarWidth, MeasureRow(r));
    PageStarted = false;
    return CurrentY - start;
}

void TKwPrintCustomGrid::PrintRow(int Row, int BarWidth, int Height) {
    TCanvas* canvas = Canvas();
    const int left = CurrentPageInfo()->LeftMargin;
    // In a styled row, row 0 takes OddColor and row 1 EvenColor, and one extra unit is added below
    // the row.
    const bool styled = Style()->RowStyle() != rsNormal;
    {
        // The guard restores the brush when this block ends, before that extra unit is added.
        BrushGuard brush(canvas);
        if (styled) {
            canvas->Brush()->SetStyle(bsSolid);
            canvas->Brush()->SetColor(Row % 2 == 0 ? Style()->OddColor() : Style()->EvenColor());
            canvas->FillRect(QRect(left, CurrentY, BarWidth, Height));
        }
        canvas->SetPen(GridLine());
        if (VertLines())
            drawLine(canvas, left + BarWidth, CurrentY, left + BarWidth, CurrentY + Height);
        for (int c = 0; c < int(m_generation->layout.Columns.size()); ++c) {
            const TColumnInfo& column = m_generation->layout.Columns[std::size_t(c)];
            // Fixed columns print in every bar; other columns past the bar are skipped.
            if (c > m_generation->lastColumn && !column.Fixed)
                continue;
            const int x = m_generation->layout.ColumnX(c, m_generation->firstColumn, left);
            // A negative x means the column has no place in this bar.
            if (x < 0)
                continue;
            if (const TFont* font = GetCellFont(c, Row))
                SelectFont(font);
            // While a tall row is split, the slice for this page is indexed by column number.
            DrawAutoText(
                canvas,
                m_generation->slice.isEmpty() ? printedCellText(c, Row) : m_generation->slice[c],
                cellFlags(column, IsNumberCell(c, Row)),
                QRect(x, CurrentY + m_gapVertical, column.Width, Height - 2 * m_gapVertical));
            if (VertLines()) {
                canvas->SetPen(GridLine());
                // Each cell's left border sits one horizontal gap left of its text.
                drawLine(canvas, x - m_gapHorizontal, CurrentY, x - m_gapHorizontal,
                         CurrentY + Height);
            }
        }
        CurrentY += Height;
        if (HorzLines()) {
            canvas->SetPen(GridLine());
            drawLine(canvas, left, CurrentY, left + BarWidth, CurrentY);
        }
    }
    if (styled)
        CurrentY += 1;
}

void TKwPrintCustomGrid::printTallRow(int Row, int BarWidth) {
    TCanvas* canvas = Canvas();
    autoreport::RowSlices slices;
    for (std::size_t i = 0; i < m_generation->layout.Columns.size(); ++i) {
        const TColumnInfo& column = m_generation->layout.Columns[i];
        if (const TFont* font = GetCellFont(int(i), Row))
            SelectFont(font);
        // Each cell is broken into lines at its column width with its own flags, and the line
        // height is taken from the current font.
        slices.AddCell(canvas->TextLines(printedCellText(int(i), Row), column.Width,
                                         cellFlags(column, IsNumberCell(int(i), Row))),
                       canvas->Metrics().height());
    }
    while (true) {
        // Each page has a canvas of its own: asked for anew after a page is started.
        const int room = BottomY - CurrentY - 2 * m_gapVertical - 1;
        const int height = std::max(Canvas()->TextHeight(QStringLiteral("Wg")),
                                    slices.Next(room, m_generation->slice));
        PrintRow(Row, BarWidth, height + 2 * m_gapVertical);
        // Clearing the slice before PrintTitles makes the title rows print their full texts.
        m_generation->slice.clear(); // the titles print their own cells
        if (!slices.More())
            break;
        StartPage(false);
        PrintTitles(BarWidth);
    }
}

void TKwPrintCustomGrid::Generate() {
    TKwAutoPrint::Generate();
    CheckSource();
    // With no columns and no rows, nothing is printed, and pages from an earlier run are cleared.
    if (ColCount() == 0 && RowCount() == 0) {
        ClearPages(); // nothing to print: no page, and none left from before
        return;
    }
    BeginDoc();
    StartPage(false);
    // Columns are rebuilt on each run, since the source and page may have changed.
    m_generation->layout.Columns.clear();
    BuildColumns();
    const int columnCount = int(m_generation->layout.Columns.size());
    const int lastIndex = columnCount - 1;
    m_generation->firstColumn = 0;
    m_generation->lastColumn = lastIndex;
    // Total width of all columns, used up bar by bar.
    int remaining = MeasureWidth(0, lastIndex);
    while (true) {
        const int printable = PrintableWidth();
        // Example: printable 800 and remaining 1900 give a bar 800 wide; a later bar with 300
        // remaining is only 300 wide.
        const int barWidth = std::min(printable, remaining);
        m_generation->lastColumn =
            columnCount > 0 ? BarLastColumn(m_generation->firstColumn, barWidth) : -1;
        // Another bar is needed only if the columns are too wide for one page and some column is
        // still unprinted.
        const bool anotherBar = printable < remaining && m_generation->lastColumn < lastIndex;
        PrintOnceOnlyHeader();
        // Rows start after the fixed rows, which PrintTitles prints; max guards against the -1
        // returned when there is no source.
        for (int r = std::max(0, FixedRowCount()); r < RowCount() && !ProgressCancelled(); ++r) {
            if (PageStarted)
                PrintTitles(barWidth);
            const int height = MeasureRow(r);
            // The row would pass the bottom of the page, so it moves to a new one.
            if (CurrentY + height >= BottomY) {
                StartPage(false);
                PrintTitles(barWidth);
            }
            // Tested again on the new page: if the row is still too tall, it is split over several
            // pages.
            if (CurrentY + height >= BottomY)
                printTallRow(r, barWidth); // taller than a page even on a new one
            else
                PrintRow(r, barWidth, height);
        }
        PrintOnceOnlyFooter();
        if (!anotherBar || ProgressCancelled())
            break;
        // Removes the bar just printed from the width still to print; the next bar starts after
        // its last column.
        remaining -= MeasureWidth(m_generation->firstColumn, m_generation->lastColumn);
        m_generation->firstColumn = m_generation->lastColumn + 1;
        StartPage(true);
    }
    EndDoc();
    // Resets the current page and bar to the first ones after generation.
    SetCurPage(0);
    SetCurBar(0);
}

// ---------------------------------------------------------------------------------------
// TKwPrintStringGrid

TKwPrintStringGrid::TKwPrintStringGrid(TComponent* AOwner) : TKwPrintCustomGrid(AOwner) {}

TKwPrintStringGrid::~TKwPrintStringGrid() = default;

void TKwPrintStringGrid::SetStringGrid(TStringGrid* Value) {
    ReplaceReference(this, m_grid, Value);
}

// Drops the reference when the grid is removed, so later calls see no grid instead of a removed
// one.
void TKwPrintStringGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TKwPrintCustomGrid::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_grid)
        m_grid = nullptr;
}

bool TKwPrintStringGrid::HorzLines() const {
    return m_grid && m_grid->Options().testFlag(goHorzLine);
}

bool TKwPrintStringGrid::VertLines() const {
    return m_grid && m_grid->Options().testFlag(goVertLine);
}

void TKwPrintStringGrid::CheckSource() const {
    if (!m_grid)
        RaiseMissing("StringGrid");
}

// These counts return -1 when there is no grid.
int TKwPrintStringGrid::ColCount() const {
    return m_grid ? m_grid->ColCount() : -1;
}

int TKwPrintStringGrid::RowCount() const {
    return m_grid ? m_grid->RowCount() : -1;
}

int TKwPrintStringGrid::FixedColCount() const {
    return m_grid ? m_grid->FixedCols() : -1;
}

int TKwPrintStringGrid::FixedRowCount() const {
    if (!m_grid)
        return -1;
    // Fixed rows are repeated as titles only when the style asks for it; otherwise there are none,
    // and they print as ordinary rows starting at row 0.
    return Style()->FixedRows() ? m_grid->FixedRows() : 0;
}

QString TKwPrintStringGrid::GetCellText(int Column, int Row) const {
    return m_grid ? m_grid->Cells(Column, Row) : QString();
}

const TFont* TKwPrintStringGrid::GetCellFont(int, int) const {
    return m_grid ? m_grid->Font() : nullptr;
}

// Needs a grid: Generate calls CheckSource, which throws without one, before this runs. A column
// is fixed only when the style repeats fixed columns and it lies within the grid's fixed columns.
void TKwPrintStringGrid::BuildColumns() {
    for (int i = 0; i < m_grid->ColCount(); ++i)
        AddColumn(m_grid->ColWidths(i), Style()->FixedCols() && i < m_grid->FixedCols());
    TKwPrintCustomGrid::BuildColumns();
}

} // namespace kw
