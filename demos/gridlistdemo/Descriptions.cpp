// The description texts of the demonstration's reports, stored as the components' document
// comments and shown on the "Report description" page.

#include "MainForm.h"

namespace kwdemo::gridlist {

namespace {

QStringList paragraphs(std::initializer_list<const char*> texts) {
    QStringList lines;
    for (const char* text : texts) {
        if (!lines.isEmpty())
            lines << QString();
        lines << QString::fromUtf8(text);
    }
    return lines;
}

} // namespace

QStringList ReportDescription(TReportItem Item) {
    switch (Item) {
    case riDBGrid:
        return paragraphs(
            {"TKwPrintData prints the records of a data set as a table. Pointed at a data "
             "grid (ColumnSource = csDBGrid), it takes the table from the grid itself: the "
             "visible columns in the grid's order, their widths, alignments, fonts and "
             "colours, the titles with their own fonts, and the row and column lines the "
             "grid's options switch on.",
             "A table wider than the paper is not cut off. The columns that fit make the "
             "first bar (sheet); the rest continue on further bars, page by page, so that the "
             "sheets can be laid side by side. Set AutoFit to scale all columns into the "
             "width of one page instead.",
             "WordWrap lets long field values run onto further lines of their cell, and "
             "WordWrapHeader does the same for the column titles. With SelectedRecord only "
             "the rows the user selected in a multi-select grid are printed; PrintRecNo adds "
             "a column with the running record number on the first bar or on every bar.",
             "The page can carry a frame, and the Header and Footer lines take macros: "
             "%L, %R and %C align a line, %DT, %D and %T insert the date and time, %PN and "
             "%BN the page and bar numbers, %FB draws a line under it. Lines starting with %A "
             "are printed on every page, the others only once. This report prints the orders "
             "of the sample database; odd rows are shaded in a light grey."});
    case riDataSet:
        return paragraphs(
            {"This is the same TKwPrintData component, now reading the data set directly "
             "(ColumnSource = csDataSet). It needs no grid on a form: every visible field of "
             "the query becomes a column, in field order, titled with the field's display "
             "label and as wide as its display width.",
             "Without a grid to copy from, the titles and the values are both drawn in the "
             "report's own Font, and numbers are right aligned while text is left aligned, as "
             "the field types suggest. BlankIfZero leaves empty the cells whose value is zero "
             "or null, which keeps sparse tables easy to read.",
             "Wide tables split into bars exactly as with a grid, and AutoFit, WordWrap, "
             "PrintRecNo, the frame and the header and footer macros work the same way. The "
             "query joins customers, orders, items and parts, so the table has many columns: "
             "look through the bars in the preview to follow one row across the sheets."});
    case riDataSetGrouping:
        return paragraphs(
            {"Auto reports can group and total on the fly. This component prints the same "
             "joined query as the previous one and adds two calculation rows, defined in its "
             "Calculations collection: a sum of TOTAL (quantity times list price) for each "
             "order and another for each customer.",
             "Each calculation names the expression it accumulates, how (count, sum, average, "
             "lowest or highest value) and when it starts again: at the end of the report, of "
             "the page, or whenever a group expression changes its value, here CUSTNO and "
             "ORDERNO. The rows are printed after the last record of their group, with a "
             "caption and the value in the columns you choose and in a font of their own, "
             "bold red for customers and red for orders.",
             "HighLights add conditional formatting on top: a highlight holds a condition "
             "written in the report expression language, for example [TOTAL] > 1000, and the "
             "font and background colour a cell gets while the condition holds. Conditions "
             "that cannot be evaluated count as false, so a highlight never stops a report.",
             "Because the grouping follows the order of the records, sort the query by the "
             "group fields, as this one does (company, sale date and item number)."});
    case riStringGrid:
        return paragraphs(
            {"TKwPrintStringGrid prints the cells of a string grid. The grid on the next page "
             "is filled with random texts every time you choose this report or come back to "
             "the window, with a random number of rows and columns and random column widths, "
             "so every preview looks a little different.",
             "The report takes the grid's size and each column's width as they are on screen. "
             "Fixed rows are printed as the title of every page and fixed columns are "
             "repeated at the left of every bar, so a large grid stays readable across many "
             "sheets; switch this off with Style.FixedRows and Style.FixedCols.",
             "The grid lines of the report follow the grid's options for horizontal and "
             "vertical lines, drawn with the component's GridLine pen. Fixed cells use the "
             "grid's font in bold, the other cells its normal font, and the row colours of "
             "the Style (try the two-colour mode) shade alternate rows."});
    case riTextFile:
        return paragraphs(
            {"TKwPrintText prints a plain text file line by line. On every preview this "
             "demonstration clears the file name, so the component asks you for a file: "
             "choose any text file, for example a program's source or a log.",
             "Lines longer than the printable width either wrap onto further lines (WordWrap) "
             "or continue on further bars, which are printed as extra sheets to the right of "
             "the first ones. The page frame of this component is drawn on all four sides, "
             "and the header and footer macros give each page its date and numbers.",
             "Files are read as ANSI text in the system's code page, or as UTF-8 when they "
             "are UTF-8. Text written by old console programs uses the OEM character set: set "
             "CodePage to cpASCII to read box-drawing characters and accented letters of "
             "such files correctly."});
    case riListView:
        return paragraphs(
            {"TKwPrintListView prints a list view shown in report style. The list on the "
             "last page is filled with random rows and columns whenever you choose this report "
             "or the window becomes active again, to show how the report adapts.",
             "The column captions become the title row of every page, and each item prints "
             "its caption in the first column and its sub-items in the others. The widths of "
             "the columns are taken from the list view, and the list's grid lines decide "
             "whether the report draws lines between rows and columns.",
             "When the columns are wider than the paper, the report goes on in further bars; "
             "the first column, which names the item, is repeated at the left of every bar "
             "so that each sheet can be read on its own. Use AutoFit to squeeze all columns "
             "onto one sheet instead."});
    default:
        return {};
    }
}

} // namespace kwdemo::gridlist
