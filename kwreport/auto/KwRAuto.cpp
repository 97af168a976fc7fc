#include "auto/KwRAuto.h"

#include "auto/KwRAuto_p.h"
#include "auto/TableLayout_p.h"
#include "expr/DataSetUtils.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "print/KwRPESet.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kw {

using autoreport::BrushGuard;
using autoreport::drawLine;
using autoreport::wrapFlags;

namespace {

double nowAsDays() {
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date())) +
           double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TKwRStyle

TKwRStyle::TKwRStyle(TPersistent* AOwner) : m_owner(AOwner) {}

void TKwRStyle::SetRowStyle(TKwRRowStyle Value) {
    if (Value == m_rowStyle)
        return;
    m_rowStyle = Value;
    struct Pair {
        TColor odd, even;
    };
    static const Pair pairs[] = {
        {0, 0},                // rsNormal: unchanged
        {cl3DLight, 0xFFFFFF}, // rsPriceList
        {0xFFFBF0, clWindow},  // rsMSMoney
        {0xCFDFDF, 0xA0BFBF},  // rsBrick
        {0xB8CCD8, 0x688CA0},  // rsDesert
        {0xA8B090, 0x788058},  // rsEggplant
        {0xD8A8B0, 0xB05058},  // rsLilac
        {0xA8D8EB, 0x48A8C8},  // rsMaple
        {0xB8C088, 0x889048},  // rsMarine
        {0xB8B0D0, 0x7060A0},  // rsRose
        {0xA8C8A0, 0x689858},  // rsSpruce
        {0xA0E0E0, 0x40BCC0},  // rsWheat
    };
    if (Value != rsNormal && int(Value) >= 0 && int(Value) < int(std::size(pairs))) {
        m_oddColor = pairs[Value].odd;
        m_evenColor = pairs[Value].even;
    }
}

void TKwRStyle::Assign(TPersistent* Source) {
    if (auto* s = qobject_cast<TKwRStyle*>(Source)) {
        m_fixedCols = s->m_fixedCols;
        m_fixedRows = s->m_fixedRows;
        m_rowStyle = s->m_rowStyle;
        m_oddColor = s->m_oddColor;
        m_evenColor = s->m_evenColor;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------
// TKwAutoPrint

TKwAutoPrint::TKwAutoPrint(TComponent* AOwner)
    : TKwPrintComponent(AOwner), m_style(std::make_unique<TKwRStyle>(this)),
      m_header(std::make_unique<TStringList>()), m_headerFont(std::make_unique<TFont>()),
      m_footer(std::make_unique<TStringList>()), m_footerFont(std::make_unique<TFont>()),
      m_highLights(std::make_unique<TKwRHighLights>(this)), m_gridLine(std::make_unique<TPen>()) {
    m_header->Add(QStringLiteral("%A%L%DT%FB"));
    m_header->Add(QStringLiteral(" "));
    m_footer->Add(DefaultFooterLine(CurrentLanguage()));
    m_gridLine->SetColor(clBtnShadow);
}

TKwAutoPrint::~TKwAutoPrint() = default;

QString TKwAutoPrint::DefaultFooterLine(TKwRLangID Language) {
    return QStringLiteral("%A%R") + LoadLangString(Language, 1828) + QStringLiteral("%PN/") +
           LoadLangString(Language, 1829) + QStringLiteral("%BN");
}

void TKwAutoPrint::SetMacroChar(QChar Value) {
    if (Value == m_macroChar)
        return;
    for (TStringList* lines : {m_header.get(), m_footer.get()}) {
        for (int i = 0; i < lines->Count(); ++i) {
            QString line = lines->Strings(i);
            line.replace(m_macroChar, Value);
            lines->SetStrings(i, line);
        }
    }
    m_macroChar = Value;
}

void TKwAutoPrint::SetHeader(TStrings* Value) {
    if (Value)
        m_header->Assign(*Value);
    else
        m_header->Clear();
}

void TKwAutoPrint::SetFooter(TStrings* Value) {
    if (Value)
        m_footer->Assign(*Value);
    else
        m_footer->Clear();
}

int TKwAutoPrint::PrintableWidth() const {
    const TPageInfo* page = CurrentPageInfo();
    return page ? page->PageWidth() - page->LeftMargin - page->RightMargin : 0;
}

bool TKwAutoPrint::ExpandMacros(QString& Line, TBlockLines Kind, TLineMacros& Macros) {
    const bool perPage = Kind == TBlockLines::EveryPage;
    bool result = !perPage;
    Macros.Alignment = TLineAlignment::Left;
    Macros.FrameLine = TFrameLine::None;
    const QString source = Line;
    const qsizetype n = source.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = source[i];
        if (c != m_macroChar) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= n) { // a macro character at the end is dropped
            ++i;
            continue;
        }
        const QChar m = source[i + 1];
        const QChar third = i + 2 < n ? source[i + 2] : QChar();
        if (m == m_macroChar) {
            out += m_macroChar;
            i += 2;
            continue;
        }
        switch (m.unicode()) {
        case 'A':
            result = perPage;
            i += 2;
            break;
        case 'O':
            result = !perPage;
            i += 2;
            break;
        case 'L':
            Macros.Alignment = TLineAlignment::Left;
            i += 2;
            break;
        case 'R':
            Macros.Alignment = TLineAlignment::Right;
            i += 2;
            break;
        case 'C':
            Macros.Alignment = TLineAlignment::Center;
            i += 2;
            break;
        case 'D':
            if (third == QLatin1Char('T')) {
                out += FormatDateTime(QStringLiteral("ddddd tt"), nowAsDays());
                i += 3;
            } else {
                out += FormatDateTime(QStringLiteral("ddddd"), nowAsDays());
                i += 2;
            }
            break;
        case 'T':
            out += FormatDateTime(QStringLiteral("tt"), nowAsDays());
            i += 2;
            break;
        case 'P':
            out += QString::number(third == QLatin1Char('C') ? GetPageCount() : CurPage() + 1);
            i += 3;
            break;
        case 'B':
            out += QString::number(third == QLatin1Char('C') ? GetBarCount() : CurBar() + 1);
            i += 3;
            break;
        case 'F':
            switch (third.unicode()) {
            case 'T':
                Macros.FrameLine = TFrameLine::Top;
                break;
            case 'B':
                Macros.FrameLine = TFrameLine::Bottom;
                break;
            case 'L':
                Macros.FrameLine = TFrameLine::Left;
                break;
            case 'R':
                Macros.FrameLine = TFrameLine::Right;
                break;
            case 'C':
                Macros.FrameLine = TFrameLine::HorzCenter;
                break;
            case 'S':
                Macros.FrameLine = TFrameLine::VertCenter;
                break;
            case 'F':
                Macros.FrameLine = TFrameLine::Full;
                break;
            default:
                Macros.FrameLine = TFrameLine::None;
                break;
            }
            i += 3;
            break;
        case 'I':
            if (third == QLatin1Char('T'))
                Macros.PicturePlace = TPicturePlace::Top;
            else if (third == QLatin1Char('B'))
                Macros.PicturePlace = TPicturePlace::Bottom;
            else if (third == QLatin1Char('P'))
                Macros.PicturePlace = TPicturePlace::Page;
            Macros.PictureFile = source.mid(i + 3).trimmed();
            i += 3;
            break;
        default: // the macro character is dropped, the next character read normally
            ++i;
            break;
        }
    }
    Line = out;
    return result;
}

void TKwAutoPrint::DrawFrameLine(TFrameLine FrameLine, int Left, int Top, int Right, int Bottom) {
    TCanvas* canvas = Canvas();
    if (!canvas)
        return;
    switch (FrameLine) {
    case TFrameLine::None:
        break;
    case TFrameLine::Top:
        drawLine(canvas, Left, Top, Right, Top);
        break;
    case TFrameLine::Bottom:
        drawLine(canvas, Left, Bottom, Right, Bottom);
        break;
    case TFrameLine::Left:
        drawLine(canvas, Left, Top, Left, Bottom);
        break;
    case TFrameLine::Right:
        drawLine(canvas, Right, Top, Right, Bottom);
        break;
    case TFrameLine::HorzCenter:
        drawLine(canvas, Left, (Top + Bottom) / 2, Right, (Top + Bottom) / 2);
        break;
    case TFrameLine::VertCenter:
        drawLine(canvas, (Left + Right) / 2, Top, (Left + Right) / 2, Bottom);
        break;
    case TFrameLine::Full:
        // Outlined only: a filled rectangle would cover the line's text.
        canvas->Polyline({QPoint(Left, Top), QPoint(Right, Top), QPoint(Right, Bottom),
                          QPoint(Left, Bottom), QPoint(Left, Top)});
        break;
    }
}

int TKwAutoPrint::PrintLines(TStrings* Lines, TFont* Font, TBlockLines Kind, TLinesAction Action) {
    const bool measureOnly = Action == TLinesAction::Measure;
    TCanvas* canvas = Canvas();
    const TPageInfo* page = CurrentPageInfo();
    if (!canvas || !page || !Lines)
        return 0;
    canvas->SetFont(Font);
    const int left = page->LeftMargin;
    const int right = page->PageWidth() - page->RightMargin;
    TLineMacros macros;
    const QString& pictureFile = macros.PictureFile;
    const TPicturePlace& place = macros.PicturePlace;
    int block = 0;
    for (int i = 0; i < Lines->Count(); ++i) {
        QString line = Lines->Strings(i);
        if (!ExpandMacros(line, Kind, macros))
            continue;
        const TLineAlignment alignment = macros.Alignment;
        const TFrameLine frameLine = macros.FrameLine;
        if (line.isEmpty())
            line = QStringLiteral(" ");
        if (!pictureFile.isEmpty())
            continue;
        std::uint32_t flags = DT_NOPREFIX | DT_EXPANDTABS;
        flags |= alignment == TLineAlignment::Right    ? DT_RIGHT
                 : alignment == TLineAlignment::Center ? DT_CENTER
                                                       : DT_LEFT;
        flags |= wrapFlags(m_wordWrap);
        if (measureOnly)
            flags |= DT_CALCRECT;
        const int top = CurrentY + block;
        FillToTextHeight = true;
        const int height =
            DrawAutoText(canvas, line, flags, QRect(left, top, right - left, BottomY - top));
        FillToTextHeight = false;
        LastHeight = height;
        if (!measureOnly && frameLine != TFrameLine::None)
            DrawFrameLine(frameLine, left, top, right, top + height);
        block += height;
    }
    if (!pictureFile.isEmpty() && QFileInfo::exists(pictureFile)) {
        TPicture picture;
        try {
            picture.LoadFromFile(pictureFile);
        } catch (const std::exception&) {
            picture.Clear(); // a picture that cannot be read is left out
        }
        if (!picture.Empty()) {
            if (place != TPicturePlace::Page)
                block = std::max(block, picture.Height());
            if (!measureOnly) {
                QRect target;
                switch (place) {
                case TPicturePlace::Top:
                    target = QRect(left, page->TopMargin, right - left, block);
                    break;
                case TPicturePlace::Bottom:
                    target = QRect(left, BottomY - block, right - left, block);
                    break;
                case TPicturePlace::Page:
                    target = QRect(left, page->TopMargin, right - left, BottomY - page->TopMargin);
                    break;
                }
                canvas->StretchDraw(target, picture.Graphic());
            }
        }
    }
    if (!measureOnly)
        CurrentY += block;
    return block;
}

const TDataSetList& TKwAutoPrint::highlightDataSets() {
    if (!m_highlightDataSetsBuilt) {
        m_highlightDataSets.clear();
        // While designing, the data sets of the form; at run time those of the whole
        // ownership tree the component lives in.
        TComponent* root = IsDesigning() ? Owner() : this;
        if (!IsDesigning()) {
            while (root->Owner())
                root = root->Owner();
        }
        if (root)
            CollectDataSets(m_highlightDataSets, root, nullptr);
        if (m_highlightDataSet && !m_highlightDataSets.contains(m_highlightDataSet))
            m_highlightDataSets.append(m_highlightDataSet);
        m_highlightDataSetsBuilt = true;
    }
    return m_highlightDataSets;
}

int TKwAutoPrint::DrawAutoText(TCanvas* Canvas, const QString& Text, std::uint32_t Flags,
                               QRect Rect) {
    QString text = Text;
    int flags = int(Flags);
    // Without a handler the text is drawn as given.
    OnDrawText.Invoke(Canvas, text, Rect, flags);
    TKwRHighLight* highlight = nullptr;
    if (m_highLights->Count() > 0)
        highlight = m_highLights->FirstHolding(highlightDataSets(), VariableResolver());
    if (!highlight)
        return Canvas->DrawText(text, Rect, std::uint32_t(flags));

    // The highlight's look holds for this piece of text only.
    TFont savedFont;
    savedFont.Assign(Canvas->Font());
    BrushGuard brush(Canvas);
    Canvas->SetFont(highlight->Font());
    if (highlight->Color() != clWhite && !(std::uint32_t(flags) & DT_CALCRECT)) {
        QRect fill = Rect;
        if (FillToTextHeight) {
            QRect measured = Rect;
            fill.setHeight(
                std::min(Rect.height(),
                         Canvas->DrawText(text, measured, std::uint32_t(flags) | DT_CALCRECT)));
        }
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(highlight->Color());
        Canvas->FillRect(fill);
        Canvas->Brush()->SetStyle(bsClear);
    }
    const int height = Canvas->DrawText(text, Rect, std::uint32_t(flags));
    Canvas->SetFont(&savedFont);
    return height;
}

void TKwAutoPrint::SelectFont(const TFont* Font) {
    TCanvas* canvas = Canvas();
    if (!canvas || !Font)
        return;
    if (Font == m_selectedFont && Font->ChangeCount() == m_selectedFontChanges &&
        canvas->Font()->ChangeCount() == m_canvasFontChanges)
        return;
    canvas->SetFont(const_cast<TFont*>(Font));
    m_selectedFont = Font;
    m_selectedFontChanges = Font->ChangeCount();
    m_canvasFontChanges = canvas->Font()->ChangeCount();
}

void TKwAutoPrint::StartPage(bool NewBar) {
    TKwPrintComponent::StartPage(NewBar);
    m_selectedFont = nullptr; // a new page has a new canvas
    if (CurPage() == 0 && CurBar() == 0)
        m_highlightDataSetsBuilt = false;
    PageStarted = true;
    PrintLines(m_header.get(), m_headerFont.get(), TBlockLines::EveryPage, TLinesAction::Draw);
    const int afterHeader = CurrentY;
    const int footer = PrintLines(m_footer.get(), m_footerFont.get(), TBlockLines::EveryPage,
                                  TLinesAction::Measure);
    CurrentY = BottomY - footer;
    const int printed =
        PrintLines(m_footer.get(), m_footerFont.get(), TBlockLines::EveryPage, TLinesAction::Draw);
    BottomY -= printed;
    CurrentY = afterHeader;
}

void TKwAutoPrint::PrintOnceOnlyHeader() {
    PrintLines(m_header.get(), m_headerFont.get(), TBlockLines::OnceOnly, TLinesAction::Draw);
}

void TKwAutoPrint::PrintOnceOnlyFooter() {
    const int height = PrintLines(m_footer.get(), m_footerFont.get(), TBlockLines::OnceOnly,
                                  TLinesAction::Measure);
    if (height <= 0)
        return;
    if (CurrentY + height >= BottomY)
        StartPage(false);
    PrintLines(m_footer.get(), m_footerFont.get(), TBlockLines::OnceOnly, TLinesAction::Draw);
}

// ---------------------------------------------------------------------------------------
// TableLayout

void TableLayout::Place(int PrintableWidth, bool AutoFit) {
    const int count = int(Columns.size());
    if (count == 0)
        return;
    const int gap = GapHorizontal;
    // With AutoFit the text areas share what the gaps leave of the printable width, so the
    // columns end at the right margin however narrow the last one is.
    double scale = 1.0;
    if (AutoFit) {
        const int gaps = 2 * gap * count;
        const int total = TotalWidth(0, count - 1, PrintableWidth) - gaps;
        if (total > 0)
            scale = double(std::max(0, PrintableWidth - gaps)) / double(total);
    }
    if (count == 1) {
        Columns[0].Left = gap;
        if (AutoFit) // one column also ends at the right margin
            Columns[0].Width = std::max(0, PrintableWidth - 2 * gap);
        return;
    }
    int x = 0;
    for (int i = 0; i < count - 1; ++i) {
        TColumnInfo& column = Columns[std::size_t(i)];
        column.Width = int(std::trunc(column.Width * scale));
        column.Left = x + gap;
        x += column.Width + 2 * gap;
    }
    TColumnInfo& last = Columns.back();
    last.Left = x + gap;
    if (AutoFit)
        last.Width = std::max(0, PrintableWidth - x - 2 * gap);
}

int TableLayout::TotalWidth(int First, int Last, int PrintableWidth) const {
    int fixedWidth = 0;
    for (const TColumnInfo& column : Columns) {
        if (column.Fixed)
            fixedWidth += column.Width + 2 * GapHorizontal;
    }
    long long total = 0;
    int bars = 1;
    for (int i = std::max(0, First); i <= Last && i < int(Columns.size()); ++i) {
        total += Columns[std::size_t(i)].Width + 2 * GapHorizontal;
        if (PrintableWidth > 0 && total > (long long)PrintableWidth * bars) {
            ++bars;
            total += fixedWidth;
        }
    }
    return int(std::min<long long>(total, 1 << 30));
}

int TableLayout::BarLastColumn(int First, int Available) const {
    const int count = int(Columns.size());
    long long sum = 0;
    // Fixed columns are repeated at the left of every further bar and take their room.
    for (int i = 0; i < First && i < count; ++i) {
        if (Columns[std::size_t(i)].Fixed)
            sum += Columns[std::size_t(i)].Width + 2 * GapHorizontal;
    }
    int last = First;
    for (int i = First; i < count; ++i) {
        sum += Columns[std::size_t(i)].Width + 2 * GapHorizontal;
        if (sum > Available)
            break;
        last = i;
    }
    return std::max(last, First);
}

int TableLayout::ColumnX(int Index, int First, int LeftMargin) const {
    const TColumnInfo& column = Columns[std::size_t(Index)];
    if (column.Fixed)
        return LeftMargin + column.Left;
    if (Index < First)
        return -1;
    int runningX = 0;
    for (const TColumnInfo& c : Columns) {
        if (c.Fixed)
            runningX = c.Left + c.Width + GapHorizontal;
    }
    return LeftMargin + column.Left + GapHorizontal - Columns[std::size_t(First)].Left +
           (First > 0 ? runningX : 0);
}

} // namespace kw
