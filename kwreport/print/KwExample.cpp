#include "print/KwExample.h"

#include "platform/graphics/Canvas.h"
#include "print/KwFrame.h"
#include "print/KwProces.h"

namespace kw {

namespace {

constexpr int ColumnsPerBar = 4;
constexpr int RowHeight = 22;
constexpr int FooterHeight = 30;

const char* const Titles[] = {"Code",     "Part",  "Vendor",     "Group",
                              "In stock", "Price", "List price", "Total value"};
// The kinds of parts and the suppliers of the sample database's aquarium wholesaler.
const char* const Parts[] = {"Glass tank", "Filter",  "Heater",  "Light bar", "Air pump",
                             "Pond pump",  "Chiller", "Skimmer", "Pond net",  "Thermometer"};
const char* const Vendors[] = {"Clearglass Works", "FlowTech Filters", "Heatwave Aquatics",
                               "Lumen Reef Lighting"};

} // namespace

TKwExampleReport::TKwExampleReport(TComponent* AOwner) : TKwPrintComponent(AOwner) {
    SetTwoPass(true);
    KwProperty()->SetTitle(QStringLiteral("Price list"));
    KwProperty()->SetAuthor(QStringLiteral("KwReport examples"));
    KwProperty()->SetSubject(QStringLiteral("A wide table in two bars"));
    KwProperty()->SetKeywords(QStringLiteral("example, price list"));
    Frame()->SetFrameType(TKwFrameType(ftTop) | ftBottom);
}

QString TKwExampleReport::ColumnTitle(int Column) {
    return QString::fromLatin1(Titles[Column]);
}

QString TKwExampleReport::CellText(int Row, int Column) {
    const int stock = (Row * 37) % 90 + 1;
    const double price = 5.0 + (Row * 113 % 2000) / 10.0;
    switch (Column) {
    case 0:
        return QStringLiteral("P-%1").arg(1000 + Row);
    case 1:
        return QString::fromLatin1(Parts[Row % 10]) + QStringLiteral(" ") +
               QString::number(Row / 10 + 1);
    case 2:
        return QString::fromLatin1(Vendors[Row % 4]);
    case 3:
        return QStringLiteral("Group %1").arg(QChar(QLatin1Char('A' + Row % 5)));
    case 4:
        return QString::number(stock);
    case 5:
        return QString::number(price, 'f', 2);
    case 6:
        return QString::number(price * 1.25, 'f', 2);
    default:
        return QString::number(price * stock, 'f', 2);
    }
}

void TKwExampleReport::drawPageHeader(int bar) {
    TCanvas* canvas = Canvas();
    const TPageInfo* page = CurrentPageInfo();
    canvas->Font()->SetName(QStringLiteral("Arial"));
    canvas->Font()->SetSize(14);
    canvas->Font()->SetStyle(Graphics::TFontStyles(Graphics::fsBold));
    canvas->TextOut(page->LeftMargin + 4, CurrentY + 4, KwProperty()->Title());
    CurrentY += 34;
    canvas->Font()->SetSize(10);
    const int columnWidth = (page->PageWidth() - page->LeftMargin - page->RightMargin) / 4;
    for (int i = 0; i < ColumnsPerBar; ++i)
        canvas->TextOut(page->LeftMargin + 4 + i * columnWidth, CurrentY,
                        ColumnTitle(bar * ColumnsPerBar + i));
    CurrentY += RowHeight;
    canvas->MoveTo(page->LeftMargin, CurrentY - 3);
    canvas->LineTo(page->PageWidth() - page->RightMargin, CurrentY - 3);
    canvas->Font()->SetStyle(Graphics::TFontStyles());
}

void TKwExampleReport::drawRow(int row, int bar) {
    TCanvas* canvas = Canvas();
    const TPageInfo* page = CurrentPageInfo();
    const int columnWidth = (page->PageWidth() - page->LeftMargin - page->RightMargin) / 4;
    for (int i = 0; i < ColumnsPerBar; ++i)
        canvas->TextOut(page->LeftMargin + 4 + i * columnWidth, CurrentY,
                        CellText(row, bar * ColumnsPerBar + i));
    LastHeight = RowHeight;
    CurrentY += RowHeight;
}

void TKwExampleReport::drawFooter() {
    TCanvas* canvas = Canvas();
    const TPageInfo* page = CurrentPageInfo();
    const QString text = QStringLiteral("Page %1 of %2, bar %3 of %4")
                             .arg(GetSysData(sdPageNo).integerValue())
                             .arg(GetSysData(sdPageCount).integerValue())
                             .arg(GetSysData(sdBarNo).integerValue())
                             .arg(GetSysData(sdBarCount).integerValue());
    canvas->Font()->SetSize(9);
    canvas->TextOut(page->PageWidth() - page->RightMargin - canvas->TextWidth(text) - 4,
                    BottomY - FooterHeight + 8, text);
}

void TKwExampleReport::Generate() {
    TKwPrintComponent::Generate();
    BeginDoc();
    for (int bar = 0; bar < 2; ++bar) {
        int row = 0;
        bool firstPage = true;
        // At least one page per bar, also for an empty list.
        while ((firstPage || row < m_rowCount) && !ProgressCancelled()) {
            StartPage(bar > 0 && firstPage);
            firstPage = false;
            drawPageHeader(bar);
            // Each page takes at least one row, however small the paper.
            bool placed = false;
            while (row < m_rowCount &&
                   (!placed || CurrentY + RowHeight <= BottomY - FooterHeight)) {
                drawRow(row, bar);
                ++row;
                placed = true;
            }
            drawFooter();
        }
    }
    EndDoc();
}

} // namespace kw
