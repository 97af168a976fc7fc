/*
 * Tests the print reports for string grids, list views and decision grids. Each test fills a
 * control, hands it to a report, turns the animated status off, calls Prepare and then reads back
 * what the pages hold. A page is addressed by a page index and a bar index, where a bar is one
 * horizontal slice of a table too wide for the paper. textsOf gives the drawn strings of one page
 * in order, pageTexts gives them with their positions, and pixelAt samples the rendered page.
 * Fonts and alignment flags are caught through OnDrawText, which the report calls by name on a
 * FontSpy.
 */
#include "AutoTestSupport.h"

#include "auto/KwRADeci.h"
#include "auto/KwRALV.h"
#include "auto/KwRAuto.h"
#include "platform/controls/DecisionGrid.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StringGrid.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DecisionCube.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/graphics/Canvas.h"

#include <QDate>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace kw;
using namespace kw::test;

namespace {

// A price grid: a title row, a fixed first column and `rows` data rows.
std::unique_ptr<TStringGrid> priceGrid(int rows, int columns = 3, int width = 120) {
    auto grid = std::make_unique<TStringGrid>();
    grid->SetColCount(columns);
    // The grid has one row more than asked so that row 0 can hold the titles. For example,
    // priceGrid(2) gives rows 0 to 2, with cells r1c0 to r2c2 under Head 0 to Head 2.
    grid->SetRowCount(rows + 1);
    grid->SetFixedRows(1);
    grid->SetFixedCols(1);
    for (int c = 0; c < columns; ++c) {
        // Every column gets the same width unless a test changes it afterwards.
        grid->SetColWidths(c, width);
        grid->SetCells(c, 0, QStringLiteral("Head %1").arg(c));
        for (int r = 1; r <= rows; ++r)
            grid->SetCells(c, r, QStringLiteral("r%1c%2").arg(r).arg(c));
    }
    return grid;
}

// Records the font of every piece of text drawn.
class FontSpy : public QObject {
    Q_OBJECT
public:
    // Keyed by the drawn text, so a text drawn twice keeps only its last font.
    QHash<QString, QString> fontOf;
    QHash<QString, int> flagsOf;
    // The report invokes this by name with its canvas, text, rectangle and flags. The font is read
    // from the canvas at that moment, which is the font the report chose for that cell.
    Q_INVOKABLE void DrawText(kw::TCanvas* ACanvas, QString& Text, QRect& ARect, int& Flags) {
        Q_UNUSED(ARect);
        fontOf.insert(Text, ACanvas->Font()->Name());
        flagsOf.insert(Text, Flags);
    }
};

} // namespace

TEST(StringGridReport, TitleRowRepeatsOnEveryPageOrPrintsOnceAsData) {
    // 150 rows need more than one page, which the assertion below requires.
    auto grid = priceGrid(150);
    for (bool fixedRows : {true, false}) {
        TKwPrintStringGrid report;
        report.SetAnimatedStatus(false);
        report.SetStringGrid(grid.get());
        report.Style()->SetFixedRows(fixedRows);
        report.Prepare();
        ASSERT_GE(report.GetPageCount(), 2);
        int dataRows = 0;
        for (int p = 0; p < report.GetPageCount(); ++p) {
            const QStringList texts = textsOf(report, p, 0);
            // With fixed rows the title prints once on every page; without them it prints once on
            // page 0 and never again.
            EXPECT_EQ(texts.count(QStringLiteral("Head 1")), fixedRows || p == 0 ? 1 : 0)
                << fixedRows << " page " << p;
            // Summing the column-1 cells over all pages checks that the page breaks lose or add no
            // data rows in total.
            dataRows += int(texts.filter(QRegularExpression(QStringLiteral("^r\\d+c1$"))).size());
        }
        EXPECT_EQ(dataRows, 150);
        const QStringList first = textsOf(report, 0, 0);
        // On page 0 the title must come before the first data row.
        EXPECT_LT(first.indexOf(QStringLiteral("Head 1")), first.indexOf(QStringLiteral("r1c1")));
    }
}

TEST(StringGridReport, CellsInGridOrderWithTheGridsWidths) {
    auto grid = priceGrid(2);
    grid->SetColWidths(1, 200);
    TKwPrintStringGrid report;
    report.SetAnimatedStatus(false);
    report.SetStringGrid(grid.get());
    // With the header and footer empty only grid cells remain, so the whole text list can be
    // compared.
    report.Header()->Clear();
    report.Footer()->Clear();
    report.Prepare();
    EXPECT_EQ(textsOf(report, 0, 0), (QStringList{"Head 0", "Head 1", "Head 2", "r1c0", "r1c1",
                                                  "r1c2", "r2c0", "r2c1", "r2c2"}));
    ASSERT_EQ(report.Columns().size(), 3u);
    EXPECT_EQ(report.Columns()[1].Width, 200);
    const auto texts = pageTexts(*report.FindPage(0, 0));
    const int left = report.FindPage(0, 0)->LeftMargin;
    // Each column takes its width plus a gap of 2 on both sides, and its text starts one gap in.
    // Column 0 uses 2 + 120 + 2, so r1c1 starts at left + 124 + 2, written here as left + 2 + 120
    // + 4.
    EXPECT_EQ(findText(texts, QStringLiteral("r1c1"))->at.x(), left + 2 + 120 + 4);
}

TEST(StringGridReport, FixedColumnOnEveryBar) {
    // Nine columns of 150 are too wide for one page, so the table splits into bars.
    auto grid = priceGrid(3, 9, 150);
    TKwPrintStringGrid report;
    report.SetAnimatedStatus(false);
    report.SetStringGrid(grid.get());
    report.Prepare();
    ASSERT_GE(report.GetBarCount(), 2);
    QStringList columnsSeen;
    for (int bar = 0; bar < report.GetBarCount(); ++bar) {
        const TPageInfo& page = *report.FindPage(0, bar);
        const QStringList texts = textsOf(page);
        // Column 0 is fixed, so its cell must appear on each bar.
        EXPECT_TRUE(texts.contains(QStringLiteral("r2c0"))) << bar;
        for (const PageText& t : pageTexts(page)) {
            // Head 0 is left out because it repeats with the fixed column. The other titles are
            // collected so that each of the eight can be expected once, in bar order.
            if (t.text.startsWith(QLatin1String("Head")) && t.text != QLatin1String("Head 0"))
                columnsSeen << t.text;
            // No text may start beyond the right margin.
            EXPECT_LT(t.at.x(), page.PageWidth() - page.RightMargin);
        }
    }
    EXPECT_EQ(columnsSeen.size(), 8);
    EXPECT_EQ(columnsSeen.last(), QStringLiteral("Head 8"));
}

// A word-wrapped cell taller than a page prints the lines that fit and goes on on the next
// pages, under the title row, every word once and in order, nothing below the bottom margin.
TEST(StringGridReport, RowTallerThanAPageGoesOnOnTheNextPages) {
    auto grid = priceGrid(2, 2, 150);
    QStringList words;
    for (int i = 0; i < 600; ++i)
        words << QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0'));
    grid->SetCells(1, 1, words.join(QLatin1Char(' ')));
    TKwPrintStringGrid report;
    report.SetAnimatedStatus(false);
    report.SetStringGrid(grid.get());
    report.SetWordWrap(true);
    report.Prepare();
    ASSERT_GE(report.GetPageCount(), 2);
    QStringList printed;
    for (int p = 0; p < report.GetPageCount(); ++p) {
        const TPageInfo& page = *report.FindPage(p, 0);
        const QStringList texts = textsOf(page);
        // The title row repeats on every page, including pages that carry only the tail of the
        // tall cell.
        EXPECT_EQ(texts.count(QStringLiteral("Head 1")), 1) << "page " << p;
        for (const PageText& t : pageTexts(page)) {
            if (!t.text.startsWith(QLatin1Char('w')))
                continue;
            EXPECT_LT(t.at.y(), page.PageHeight() - page.BottomMargin) << t.text.toStdString();
            // A wrapped line may hold several words, so splitting the lines rebuilds the word list
            // for an order and completeness check.
            printed << t.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
    }
    EXPECT_EQ(printed, words);
    // The row after the tall one follows it on the last page.
    EXPECT_TRUE(textsOf(report, report.GetPageCount() - 1, 0).contains(QStringLiteral("r2c1")));
}

TEST(StringGridReport, RowStyleCountsTheTitleRow) {
    auto grid = priceGrid(2);
    TKwPrintStringGrid report;
    report.SetAnimatedStatus(false);
    report.SetStringGrid(grid.get());
    // rsBrick alternates two background colours by row.
    report.Style()->SetRowStyle(rsBrick);
    report.Prepare();
    const TPageInfo& page = *report.FindPage(0, 0);
    const auto texts = pageTexts(page);
    auto background = [&](const QString& text) {
        const PageText* t = findText(texts, text);
        EXPECT_NE(t, nullptr);
        // The pixel 80 to the right of and 3 below the text start is sampled as the background of
        // that cell.
        return t ? pixelAt(page, t->at.x() + 80, t->at.y() + 3) : QColor();
    };
    // The title row counts as the first row of the pattern. So it shares a colour with row 2, and
    // row 1 takes the other colour.
    EXPECT_EQ(background(QStringLiteral("Head 1")), bgr(0xCFDFDF));
    EXPECT_EQ(background(QStringLiteral("r1c1")), bgr(0xA0BFBF));
    EXPECT_EQ(background(QStringLiteral("r2c1")), bgr(0xCFDFDF));
}

TEST(StringGridReport, EmptyGridMakesNoPage) {
    auto grid = std::make_unique<TStringGrid>();
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetColCount(0);
    grid->SetRowCount(0);
    TKwPrintStringGrid report;
    report.SetAnimatedStatus(false);
    report.SetStringGrid(grid.get());
    report.Prepare();
    // A grid with no rows and no columns prepares without error and yields no page.
    EXPECT_EQ(report.Pages().Count(), 0);
}

TEST(GridReports, MissingControlRaisesBeforeAnyPage) {
    TKwPrintStringGrid strings;
    TKwPrintListView list;
    TKwPrintDecisionGrid pivot;
    // The three reports are reached through their common base, and each must name its own missing
    // property.
    const std::pair<TKwPrintCustomGrid*, const char*> cases[] = {
        {&strings, "Property StringGrid wasn't specified."},
        {&list, "Property ListView wasn't specified."},
        {&pivot, "Property DecisionGrid wasn't specified."},
    };
    for (const auto& [report, message] : cases) {
        report->SetAnimatedStatus(false);
        try {
            report->Prepare();
            // This line is reached only if Prepare did not throw.
            ADD_FAILURE() << message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
        // The exception leaves no page behind.
        EXPECT_EQ(report->Pages().Count(), 0);
    }
}

TEST(GridReports, ForgetFreedControls) {
    TKwPrintStringGrid report;
    auto* grid = new TStringGrid;
    report.SetStringGrid(grid);
    // The report must learn that the grid was destroyed and clear its reference, so it holds no
    // dangling pointer.
    delete grid;
    EXPECT_EQ(report.StringGrid(), nullptr);
}

namespace {

std::unique_ptr<TListView> fishList(int items, int width = 120) {
    auto list = std::make_unique<TListView>();
    list->SetViewStyle(vsReport);
    list->SetGridLines(true);
    for (const char* caption : {"Species", "Length", "Habitat"}) {
        TListColumn* column = list->Columns()->Add();
        column->SetCaption(QString::fromLatin1(caption));
        column->SetWidth(width);
    }
    // The column is right-justified to check that the report ignores list column alignment.
    list->Columns()->Items(1)->SetAlignment(taRightJustify);
    for (int i = 1; i <= items; ++i) {
        TListItem* item = list->Items().Add();
        item->SetCaption(QStringLiteral("Fish %1").arg(i));
        item->SubItems().Add(QStringLiteral("%1 cm").arg(i * 3));
        if (i != 4) // the fourth item has no habitat
            item->SubItems().Add(QStringLiteral("reef %1").arg(i));
    }
    return list;
}

} // namespace

TEST(ListViewReport, HeaderRowThenEveryItem) {
    auto list = fishList(10);
    TKwPrintListView report;
    report.SetAnimatedStatus(false);
    report.SetListView(list.get());
    report.Header()->Clear();
    report.Footer()->Clear();
    report.Prepare();
    const QStringList texts = textsOf(report, 0, 0);
    ASSERT_EQ(texts.size(), 3 + 10 * 3 - 1); // the fourth item lacks one sub-item
    EXPECT_EQ(texts.mid(0, 6),
              (QStringList{"Species", "Length", "Habitat", "Fish 1", "3 cm", "reef 1"}));
    // Fish 4 is followed directly by Fish 5, because its missing habitat prints nothing.
    EXPECT_EQ(texts.mid(12, 3), (QStringList{"Fish 4", "12 cm", "Fish 5"}));
    // A right-aligned list column still prints left-aligned.
    const auto all = pageTexts(*report.FindPage(0, 0));
    // Both texts start at the same x, so the right-justified column still prints from the left.
    EXPECT_EQ(findText(all, QStringLiteral("3 cm"))->at.x(),
              findText(all, QStringLiteral("Length"))->at.x());
}

TEST(ListViewReport, FirstColumnOnEveryBarWithFixedRows) {
    // Columns 400 wide force at least two bars.
    auto list = fishList(3, 400);
    for (bool fixedRows : {true, false}) {
        TKwPrintListView report;
        report.SetAnimatedStatus(false);
        report.SetListView(list.get());
        report.Style()->SetFixedRows(fixedRows);
        report.Prepare();
        ASSERT_GE(report.GetBarCount(), 2);
        // The fixed-rows style also decides whether the first column, with the item captions,
        // repeats on the second bar.
        EXPECT_EQ(textsOf(report, 0, 1).contains(QStringLiteral("Fish 2")), fixedRows);
    }
}

namespace {

// Sales by customer and month, aggregated by a cube, shown by a decision grid.
struct Pivot {
    // The members are declared in dependency order, so each is destroyed before the objects it
    // points to.
    TMemoryDataSet data;
    TDecisionCube cube;
    TDecisionSource source;
    TDecisionGrid grid;
    Pivot() {
        data.AddField(QStringLiteral("Customer"), ftString);
        data.AddField(QStringLiteral("SaleDate"), ftDate);
        data.AddField(QStringLiteral("Amount"), ftFloat);
        data.Open();
        // Dates are stored as a day count from this base, computed with daysTo below.
        const QDate base(1899, 12, 30);
        const struct {
            const char* customer;
            QDate date;
            double amount;
        } rows[] = {{"Aqua", QDate(2024, 1, 5), 10},
                    {"Aqua", QDate(2024, 1, 20), 5},
                    {"Aqua", QDate(2024, 2, 2), 7},
                    {"Coral", QDate(2024, 1, 9), 100},
                    {"Coral", QDate(2024, 3, 30), 1}};
        for (const auto& row : rows)
            data.AppendRecord({Variant::fromText(QString::fromLatin1(row.customer)),
                               Variant::fromDate(double(base.daysTo(row.date))),
                               Variant::fromReal(row.amount)});
        TCubeDim* customer = cube.DimensionMap()->Add();
        customer->SetBaseName(QStringLiteral("Customer"));
        customer->SetDimensionType(dimDimension);
        TCubeDim* month = cube.DimensionMap()->Add();
        month->SetBaseName(QStringLiteral("SaleDate"));
        month->SetDimensionType(dimDimension);
        // Sale dates are grouped by month, so Aqua's two January sales fall into one cell.
        month->SetBinType(binMonth);
        TCubeDim* amount = cube.DimensionMap()->Add();
        amount->SetBaseName(QStringLiteral("Amount"));
        // Amount is the summed measure; Customer and month are the two dimensions.
        amount->SetDimensionType(dimSum);
        cube.SetDataSet(&data);
        source.SetDecisionCube(&cube);
        grid.SetDecisionSource(&source);
        grid.SetOptions(grid.Options() | cgGridLines);
        // Distinct label and data fonts let the spy tell labels from values.
        grid.LabelFont()->SetName(QStringLiteral("Courier New"));
        grid.DataFont()->SetName(QStringLiteral("Times New Roman"));
        // The cube opens only after the dataset, source and grid are all wired.
        cube.Open();
    }
};

} // namespace

TEST(DecisionGridReport, LabelsAndValuesWithTheirFonts) {
    Pivot pivot;
    ASSERT_GT(pivot.grid.ColCount(), 0);
    TKwPrintDecisionGrid report;
    report.SetAnimatedStatus(false);
    report.SetDecisionGrid(&pivot.grid);
    FontSpy spy;
    // Every drawn text is routed through the spy.
    report.OnDrawText = TMethod{&spy, QStringLiteral("DrawText")};
    report.Prepare();
    const QStringList texts = textsOf(report, 0, 0);
    // Every cell of the grid, in grid order.
    QStringList expected;
    for (int r = 0; r < pivot.grid.RowCount(); ++r) {
        for (int c = 0; c < pivot.grid.ColCount(); ++c) {
            // Cells takes coordinates relative to the data area, so label cells have negative
            // indexes. Subtracting the fixed counts walks the whole grid from its top-left corner.
            const QString cell =
                pivot.grid.Cells(c - pivot.grid.FixedCols(), r - pivot.grid.FixedRows());
            // Blank cells print nothing, so they are left out.
            if (!cell.trimmed().isEmpty())
                expected << cell.trimmed();
        }
    }
    for (const QString& cell : expected)
        EXPECT_TRUE(texts.contains(cell)) << cell.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Aqua")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Coral")));
    EXPECT_EQ(spy.fontOf.value(QStringLiteral("Aqua")), QStringLiteral("Courier New"));
    // This is the cell in data column 0, row 1.
    const QString coralJanuary = pivot.grid.Cells(0, 1);
    ASSERT_FALSE(coralJanuary.isEmpty());
    EXPECT_EQ(spy.fontOf.value(coralJanuary), QStringLiteral("Times New Roman"));
    // Amounts stand at the right of their cells, as in the grid; labels at the left.
    EXPECT_EQ(spy.flagsOf.value(coralJanuary) & (DT_RIGHT | DT_CENTER), int(DT_RIGHT));
    EXPECT_EQ(spy.flagsOf.value(QStringLiteral("Coral")) & (DT_RIGHT | DT_CENTER), 0);
}

TEST(DecisionGridReport, ClosedCubeMakesNoPage) {
    Pivot pivot;
    // Closing the cube after setup empties the grid, and the report then makes no page.
    pivot.cube.Close();
    TKwPrintDecisionGrid report;
    report.SetAnimatedStatus(false);
    report.SetDecisionGrid(&pivot.grid);
    report.Prepare();
    EXPECT_EQ(report.Pages().Count(), 0);
}

TEST(DecisionGridReport, LongRowLabelTakesAtMostHalfThePage) {
    const QString longName =
        QStringLiteral("Northern Lighthouse Keepers Cooperative of the Outer Islands and Fjords");
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        Pivot pivot;
        pivot.cube.Close();
        // The record is appended while the cube is closed and is counted when the cube reopens.
        pivot.data.AppendRecord(
            {Variant::fromText(longName), Variant::fromDate(45300), Variant::fromReal(123456)});
        pivot.cube.Open();
        // The grid sizes the label column to the long name.
        pivot.grid.SetColWidths(0, 2000);
        TKwPrintDecisionGrid report;
        report.SetAnimatedStatus(false);
        report.SetDecisionGrid(&pivot.grid);
        report.SetWordWrap(wrap);
        report.Prepare();
        const TPageInfo& page = *report.FindPage(0, 0);
        const int printable = page.PageWidth() - page.LeftMargin - page.RightMargin;
        ASSERT_FALSE(report.Columns().empty());
        // The label column plus a gap on each side may not exceed half the printable width, even
        // though the grid column is 2000 wide.
        EXPECT_LE(report.Columns().front().Width + 2 * report.GapHorizontal(), printable / 2);
        // The amounts are printed beside the labels on the first bar.
        const QStringList texts = textsOf(report, 0, 0);
        EXPECT_TRUE(texts.contains(QStringLiteral("Aqua")));
        bool amount = false;
        for (const QString& text : texts)
            amount = amount || text.contains(QLatin1String("123"));
        EXPECT_TRUE(amount) << texts.join(QLatin1Char('|')).toStdString();
        // The long label wraps, or is cut with "...".
        QString label;
        for (const QString& text : texts) {
            const QString kept = text.endsWith(QLatin1String("...")) ? text.chopped(3) : text;
            // A piece longer than four characters counts as part of the label once a trailing
            // "..." is removed. With wrapping it may be any piece of the name; without wrapping it
            // must be a prefix.
            if (kept.size() > 4 && (wrap ? longName.contains(kept) : longName.startsWith(kept)))
                label += text + QLatin1Char(' ');
        }
        if (wrap) {
            // The wrapped pieces, joined by spaces, give back the whole name.
            EXPECT_EQ(label.trimmed(), longName);
        } else {
            EXPECT_TRUE(label.trimmed().endsWith(QLatin1String("..."))) << label.toStdString();
        }
    }
}

#include "GridReportsTest.moc"
