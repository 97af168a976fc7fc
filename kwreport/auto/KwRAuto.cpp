#include "auto/KwRAuto.h"

#include "expr/DataSetUtils.h"
#include "expr/ExprEval.h"
#include "platform/classes/ComponentReference.h"
#include "platform/controls/DBGrid.h"
#include "platform/controls/StringGrid.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSource.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "print/KwProces.h"
#include "print/KwRPESet.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaProperty>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace kw {

namespace {

double nowAsDays() {
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date())) +
           double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

std::uint32_t alignmentFlags(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return DT_RIGHT;
    case taCenter:
        return DT_CENTER;
    default:
        return DT_LEFT;
    }
}

// A published property of an object that holds an object (a class-typed property).
QObject* objectProperty(const QObject* object, const char* name) {
    if (!object)
        return nullptr;
    const int index = object->metaObject()->indexOfProperty(name);
    if (index < 0)
        return nullptr;
    const QMetaProperty property = object->metaObject()->property(index);
    if (!(property.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    return property.read(object).value<QObject*>();
}

bool hasClassProperty(const QObject* object, const char* name) {
    const int index = object->metaObject()->indexOfProperty(name);
    return index >= 0 && (object->metaObject()->property(index).metaType().flags() &
                          (QMetaType::PointerToQObject | QMetaType::IsPointer));
}

QVariant plainProperty(const QObject* object, const char* name) {
    if (!object)
        return {};
    const int index = object->metaObject()->indexOfProperty(name);
    if (index < 0)
        return {};
    return object->metaObject()->property(index).read(object);
}

// A string-list property (published as kw::TStrings*).
TStrings* stringsProperty(const QObject* object, const char* name) {
    const QVariant value = plainProperty(object, name);
    if (value.metaType() == QMetaType::fromType<TStrings*>())
        return value.value<TStrings*>();
    return nullptr;
}

bool isPrintable(const TField* field) {
    if (!field)
        return false;
    switch (field->DataType()) {
    case ftUnknown:
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        return false;
    default:
        return true;
    }
}

// Remembers and restores the brush colour and style around a row fill.
class BrushGuard {
public:
    explicit BrushGuard(TCanvas* canvas)
        : m_canvas(canvas), m_color(canvas->Brush()->Color()), m_style(canvas->Brush()->Style()) {}
    ~BrushGuard() {
        m_canvas->Brush()->SetColor(m_color);
        m_canvas->Brush()->SetStyle(m_style);
    }
    BrushGuard(const BrushGuard&) = delete;
    BrushGuard& operator=(const BrushGuard&) = delete;

private:
    TCanvas* m_canvas;
    TColor m_color;
    TBrushStyle m_style;
};

void drawLine(TCanvas* canvas, int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

} // namespace

int oemCodePageFor(int AnsiCodePage) {
    return AnsiCodePage == 1251 ? 866 : 437;
}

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

bool TKwAutoPrint::ExpandMacros(QString& Line, bool PerPage, TLineAlignment& Alignment,
                                TFrameLine& FrameLine, TPicturePlace& PicturePlace,
                                QString& PictureFile) {
    bool result = !PerPage;
    Alignment = TLineAlignment::Left;
    FrameLine = TFrameLine::None;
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
            result = PerPage;
            i += 2;
            break;
        case 'O':
            result = !PerPage;
            i += 2;
            break;
        case 'L':
            Alignment = TLineAlignment::Left;
            i += 2;
            break;
        case 'R':
            Alignment = TLineAlignment::Right;
            i += 2;
            break;
        case 'C':
            Alignment = TLineAlignment::Center;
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
                FrameLine = TFrameLine::Top;
                break;
            case 'B':
                FrameLine = TFrameLine::Bottom;
                break;
            case 'L':
                FrameLine = TFrameLine::Left;
                break;
            case 'R':
                FrameLine = TFrameLine::Right;
                break;
            case 'C':
                FrameLine = TFrameLine::HorzCenter;
                break;
            case 'S':
                FrameLine = TFrameLine::VertCenter;
                break;
            case 'F':
                FrameLine = TFrameLine::Full;
                break;
            default:
                FrameLine = TFrameLine::None;
                break;
            }
            i += 3;
            break;
        case 'I':
            if (third == QLatin1Char('T'))
                PicturePlace = TPicturePlace::Top;
            else if (third == QLatin1Char('B'))
                PicturePlace = TPicturePlace::Bottom;
            else if (third == QLatin1Char('P'))
                PicturePlace = TPicturePlace::Page;
            PictureFile = source.mid(i + 3).trimmed();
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

int TKwAutoPrint::PrintLines(TStrings* Lines, TFont* Font, bool PerPage, bool MeasureOnly) {
    TCanvas* canvas = Canvas();
    const TPageInfo* page = CurrentPageInfo();
    if (!canvas || !page || !Lines)
        return 0;
    canvas->SetFont(Font);
    const int left = page->LeftMargin;
    const int right = page->PageWidth() - page->RightMargin;
    QString pictureFile;
    TPicturePlace place = TPicturePlace::Page;
    int block = 0;
    for (int i = 0; i < Lines->Count(); ++i) {
        QString line = Lines->Strings(i);
        TLineAlignment alignment;
        TFrameLine frameLine;
        if (!ExpandMacros(line, PerPage, alignment, frameLine, place, pictureFile))
            continue;
        if (line.isEmpty())
            line = QStringLiteral(" ");
        if (!pictureFile.isEmpty())
            continue;
        std::uint32_t flags = DT_NOPREFIX | DT_EXPANDTABS;
        flags |= alignment == TLineAlignment::Right    ? DT_RIGHT
                 : alignment == TLineAlignment::Center ? DT_CENTER
                                                       : DT_LEFT;
        if (m_wordWrap)
            flags |= DT_WORDBREAK;
        if (MeasureOnly)
            flags |= DT_CALCRECT;
        const int top = CurrentY + block;
        FillToTextHeight = true;
        const int height =
            DrawAutoText(canvas, line, flags, QRect(left, top, right - left, BottomY - top));
        FillToTextHeight = false;
        LastHeight = height;
        if (!MeasureOnly && frameLine != TFrameLine::None)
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
            if (!MeasureOnly) {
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
    if (!MeasureOnly)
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
    if (OnDrawText) {
        TCanvas* canvas = Canvas;
        OnDrawText.Invoke(canvas, text, Rect, flags);
    }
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
    PrintLines(m_header.get(), m_headerFont.get(), true, false);
    const int afterHeader = CurrentY;
    const int footer = PrintLines(m_footer.get(), m_footerFont.get(), true, true);
    CurrentY = BottomY - footer;
    const int printed = PrintLines(m_footer.get(), m_footerFont.get(), true, false);
    BottomY -= printed;
    CurrentY = afterHeader;
}

void TKwAutoPrint::PrintOnceOnlyHeader() {
    PrintLines(m_header.get(), m_headerFont.get(), false, false);
}

void TKwAutoPrint::PrintOnceOnlyFooter() {
    const int height = PrintLines(m_footer.get(), m_footerFont.get(), false, true);
    if (height <= 0)
        return;
    if (CurrentY + height >= BottomY)
        StartPage(false);
    PrintLines(m_footer.get(), m_footerFont.get(), false, false);
}

// ---------------------------------------------------------------------------------------
// Calculations

TKwRACalculation::TKwRACalculation(TCollection* Collection)
    : TCollectionItem(Collection), m_calculation(std::make_unique<TKwRCalculation>(this)),
      m_font(std::make_unique<TFont>()) {
    m_font->SetName(QStringLiteral("Arial"));
}

TKwRACalculation::~TKwRACalculation() = default;

void TKwRACalculation::ResetValues() {
    m_calculation->Running().Clear();
    m_curValue = Variant::null();
    m_prevValue = Variant::null();
}

bool TKwRACalculation::Changed() const {
    if (!m_curValue || !m_prevValue)
        return true;
    return compareValues(*m_curValue, *m_prevValue) != 0;
}

QString TKwRACalculation::DisplayName() const {
    return m_caption.isEmpty() ? m_fieldName : m_caption;
}

void TKwRACalculation::Assign(TPersistent* Source) {
    if (auto* c = qobject_cast<TKwRACalculation*>(Source)) {
        m_fieldName = c->m_fieldName;
        m_calculation->Assign(c->m_calculation.get());
        m_font->Assign(c->m_font.get());
        m_caption = c->m_caption;
        m_fieldColNum = c->m_fieldColNum;
        m_captionColNum = c->m_captionColNum;
        m_alignment = c->m_alignment;
        m_wordWrap = c->m_wordWrap;
        return;
    }
    TCollectionItem::Assign(Source);
}

TKwRACalculations::TKwRACalculations(TPersistent* AOwner)
    : TOwnedCollection(AOwner, itemClass<TKwRACalculation>()) {}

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

// ---------------------------------------------------------------------------------------
// TKwPrintData

struct TKwPrintData::Group {
    QString FieldName;
    TField* Field = nullptr;
    std::optional<Variant> RowValue;
    std::optional<Variant> NextValue;
    bool Changed() const {
        return !RowValue || !NextValue || compareValues(*RowValue, *NextValue) != 0;
    }
};

TKwPrintData::TKwPrintData(TComponent* AOwner)
    : TKwAutoPrint(AOwner), m_calculations(std::make_unique<TKwRACalculations>(this)) {}

TKwPrintData::~TKwPrintData() = default;

void TKwPrintData::SetDBGrid(TCustomControl* Value) {
    if (!Value) {
        if (m_dbGrid)
            m_dbGrid->RemoveFreeNotification(this);
        m_dbGrid = nullptr;
        m_gridKind = GridKind::None;
        return;
    }
    if (!hasClassProperty(Value, "DataSource"))
        return;
    GridKind kind = GridKind::None;
    if (hasClassProperty(Value, "Columns")) {
        auto* columns = qobject_cast<TCollection*>(objectProperty(Value, "Columns"));
        if (!columns || !columns->ItemClass().metaObject ||
            columns->ItemClass().metaObject->indexOfProperty("FieldName") < 0)
            return;
        kind = GridKind::Columns;
    } else if (hasClassProperty(Value, "Selected")) {
        kind = GridKind::Selected;
    } else if (hasClassProperty(Value, "Fields")) {
        kind = GridKind::Fields;
    } else {
        return;
    }
    if (m_dbGrid && m_dbGrid != Value)
        m_dbGrid->RemoveFreeNotification(this);
    m_dbGrid = Value;
    m_gridKind = kind;
    m_dbGrid->FreeNotification(this);
}

void TKwPrintData::SetDataSet(TDataSet* Value) {
    ReplaceReference(this, m_dataSet, Value);
}

void TKwPrintData::Notification(TComponent* AComponent, TOperation Operation) {
    TKwAutoPrint::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_dataSet)
        m_dataSet = nullptr;
    if (Operation == opRemove && AComponent == m_dbGrid) {
        m_dbGrid = nullptr;
        m_gridKind = GridKind::None;
    }
}

TDataSet* TKwPrintData::ReportedDataSet() const {
    const TKwRLangID language = CurrentLanguage();
    TDataSet* dataSet = nullptr;
    if (m_columnSource == csDataSet) {
        if (!m_dataSet)
            throw Exception(LoadLangString(language, 2076)
                                .replace(QLatin1String("%s"), QLatin1String("DataSet")));
        dataSet = m_dataSet;
    } else {
        if (!m_dbGrid)
            throw Exception(LoadLangString(language, 2076)
                                .replace(QLatin1String("%s"), QLatin1String("DBGrid")));
        if (auto* source = qobject_cast<TDataSource*>(objectProperty(m_dbGrid, "DataSource")))
            dataSet = source->DataSet();
    }
    if (!dataSet || !dataSet->Active())
        throw Exception(LoadLangString(language, 2077));
    return dataSet;
}

QString TKwPrintData::CellText(const TField* Field) const {
    if (!Field)
        return {};
    switch (Field->DataType()) {
    case ftMemo:
    case ftFmtMemo:
        return Field->AsString();
    case ftGraphic:
        return {};
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
        if (m_blankIfZero && Field->AsFloat() == 0)
            return {};
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (m_blankIfZero) {
            try {
                if (Field->AsDateTime() == 0)
                    return {};
            } catch (const std::exception&) {
            }
        }
        break;
    default:
        break;
    }
    return Field->DisplayText();
}

bool TKwPrintData::isStandardGrid() const {
    return m_gridKind == GridKind::Columns && qobject_cast<TDBGrid*>(m_dbGrid) != nullptr;
}

bool TKwPrintData::gridOption(const char* flag) const {
    const int index = m_dbGrid->metaObject()->indexOfProperty("Options");
    if (index < 0)
        return true;
    const QMetaProperty property = m_dbGrid->metaObject()->property(index);
    if (!property.isEnumType())
        return true;
    const int bit = property.enumerator().keyToValue(flag);
    if (bit == -1)
        return true;
    return (property.read(m_dbGrid).toInt() & bit) != 0;
}

bool TKwPrintData::showsTitles() const {
    return m_columnSource == csDataSet || !isStandardGrid() || gridOption("dgTitles");
}

bool TKwPrintData::showsRowLines() const {
    return m_columnSource == csDataSet || !isStandardGrid() || gridOption("dgRowLines");
}

bool TKwPrintData::showsColLines() const {
    return m_columnSource == csDataSet || !isStandardGrid() || gridOption("dgColLines");
}

void TKwPrintData::addFieldColumn(TField* field, QObject* item) {
    TCanvas* canvas = Canvas();
    TColumnInfo column;
    column.FieldName = field->FieldName();
    column.Title = field->DisplayLabel();
    column.Alignment = field->Alignment();
    column.TitleAlignment = field->Alignment();
    column.WordWrap = WordWrap();
    int characters = field->DisplayWidth();
    int width = -1;
    if (item) {
        column.GridItem = item;
        const QVariant title = plainProperty(item, "Title");
        if (QObject* titleObject = objectProperty(item, "Title")) {
            const QString caption = plainProperty(titleObject, "Caption").toString();
            if (!caption.isEmpty())
                column.Title = caption;
            const QVariant alignment = plainProperty(titleObject, "Alignment");
            if (alignment.isValid())
                column.TitleAlignment = TAlignment(alignment.toInt());
        } else if (title.metaType() == QMetaType::fromType<QString>() &&
                   !title.toString().isEmpty()) {
            column.Title = title.toString();
        }
        const QVariant itemWidth = plainProperty(item, "Width");
        if (itemWidth.isValid() && itemWidth.toInt() > 0)
            width = itemWidth.toInt();
    }
    if (width < 0)
        width = canvas->TextWidth(QStringLiteral("W")) * characters;
    column.Width = width;
    m_layout.Columns.push_back(column);
    m_columnFields.push_back(field);
}

void TKwPrintData::addDataSetColumns(TDataSet* dataSet) {
    for (const auto& field : dataSet->Fields()) {
        if (isPrintable(field.get()) && field->Visible())
            addFieldColumn(field.get(), nullptr);
    }
}

void TKwPrintData::buildColumns(TDataSet* dataSet) {
    m_layout.Columns.clear();
    m_columnFields.clear();
    m_layout.GapHorizontal = m_gapHorizontal;
    TCanvas* canvas = Canvas();
    if (m_printRecNo != rnNone) {
        canvas->SetFont(Font());
        TColumnInfo column;
        column.RecNo = true;
        column.Width = canvas->TextWidth(QStringLiteral("WWWW"));
        column.Alignment = taRightJustify;
        column.TitleAlignment = taCenter;
        column.Fixed = m_printRecNo == rnFirstColOnEachBar && Style()->FixedCols();
        m_layout.Columns.push_back(column);
        m_columnFields.push_back(nullptr);
    }
    if (m_columnSource == csDataSet) {
        addDataSetColumns(dataSet);
    } else if (m_gridKind == GridKind::Selected) {
        TStrings* selected = stringsProperty(m_dbGrid, "Selected");
        if (selected && selected->Count() == 0) {
            for (const auto& field : dataSet->Fields()) {
                if (field->Visible())
                    selected->Add(field->FieldName() + QLatin1Char('\t') +
                                  QString::number(field->DisplayWidth()) + QLatin1Char('\t') +
                                  field->DisplayLabel());
            }
        }
        for (int i = 0; selected && i < selected->Count(); ++i) {
            const QStringList parts = selected->Strings(i).split(QLatin1Char('\t'));
            TField* field = dataSet->FindField(parts.value(0));
            if (!isPrintable(field))
                continue;
            const std::size_t before = m_layout.Columns.size();
            addFieldColumn(field, nullptr);
            TColumnInfo& column = m_layout.Columns[before];
            bool ok = false;
            const int characters = parts.value(1).toInt(&ok);
            if (ok && characters > 0)
                column.Width = canvas->TextWidth(QStringLiteral("W")) * characters;
            if (parts.size() > 2 && !parts[2].isEmpty())
                column.Title = parts[2];
        }
    } else {
        auto* items = qobject_cast<TCollection*>(
            objectProperty(m_dbGrid, m_gridKind == GridKind::Fields ? "Fields" : "Columns"));
        if (!items || items->Count() == 0) {
            addDataSetColumns(dataSet);
        } else {
            // The grid's fixed columns are its indicator (when shown) and its frozen
            // data columns; the frozen ones are repeated on every bar.
            int frozen = 0;
            if (isStandardGrid()) {
                const auto* grid = qobject_cast<TDBGrid*>(m_dbGrid);
                frozen = grid->FixedCols() - (grid->Options().testFlag(dgIndicator) ? 1 : 0);
            }
            for (int i = 0; i < items->Count(); ++i) {
                QObject* item = items->Items(i);
                TField* field = dataSet->FindField(plainProperty(item, "FieldName").toString());
                if (!isPrintable(field) || !field->Visible())
                    continue;
                const QVariant visible = plainProperty(item, "Visible");
                if (visible.isValid() && !visible.toBool())
                    continue;
                addFieldColumn(field, item);
                if (isStandardGrid() && i < frozen && Style()->FixedCols())
                    m_layout.Columns.back().Fixed = true;
            }
        }
    }
    m_layout.Place(PrintableWidth(), m_autoFit);
}

const TFont* TKwPrintData::cellFont(const TColumnInfo& column) const {
    if (m_columnSource == csDataSet || column.RecNo || !m_dbGrid)
        return Font();
    if (auto* font = qobject_cast<TFont*>(objectProperty(column.GridItem, "Font")))
        return font;
    if (auto* font = qobject_cast<TFont*>(objectProperty(m_dbGrid, "Font")))
        return font;
    return Font();
}

const TFont* TKwPrintData::titleFont(const TColumnInfo& column) const {
    if (m_columnSource == csDataSet || column.RecNo || !m_dbGrid)
        return Font();
    if (QObject* title = objectProperty(column.GridItem, "Title")) {
        if (auto* font = qobject_cast<TFont*>(objectProperty(title, "Font")))
            return font;
    }
    if (auto* font = qobject_cast<TFont*>(objectProperty(m_dbGrid, "TitleFont")))
        return font;
    if (auto* font = qobject_cast<TFont*>(objectProperty(m_dbGrid, "Font")))
        return font;
    return Font();
}

int TKwPrintData::measure(const TFont* font, const QString& text, int width, std::uint32_t flags) {
    TCanvas* canvas = Canvas();
    SelectFont(font);
    // One line of text is as high as the font; only wrapped or multi-line text needs the
    // full measurement.
    if (!(flags & DT_WORDBREAK) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return canvas->Metrics().height();
    QRect rect(0, 0, width, 0);
    return canvas->DrawText(text, rect, flags | DT_CALCRECT | DT_NOPREFIX);
}

int TKwPrintData::titleHeight() {
    int height = 0;
    for (const TColumnInfo& column : m_layout.Columns) {
        const std::uint32_t flags =
            alignmentFlags(column.TitleAlignment) | (m_wordWrapHeader ? DT_WORDBREAK : 0u);
        height = std::max(height, measure(titleFont(column), column.Title, column.Width, flags));
    }
    return height + 2 * m_gapVertical;
}

int TKwPrintData::rowHeight(int recordNumber) {
    int height = 0;
    m_rowTexts.resize(qsizetype(m_layout.Columns.size()));
    for (std::size_t i = 0; i < m_layout.Columns.size(); ++i) {
        const TColumnInfo& column = m_layout.Columns[i];
        QString& text = m_rowTexts[qsizetype(i)];
        text = column.RecNo ? QString::number(recordNumber) : CellText(m_columnFields[i]);
        const std::uint32_t flags =
            alignmentFlags(column.Alignment) | (column.WordWrap ? DT_WORDBREAK : 0u);
        height = std::max(height, measure(cellFont(column), text, column.Width, flags));
    }
    height = std::max(height, Canvas()->TextHeight(QStringLiteral("Wg")));
    return height + 2 * m_gapVertical;
}

void TKwPrintData::drawColumnLines(int top, int height, int barWidth) {
    TCanvas* canvas = Canvas();
    const int left = CurrentPageInfo()->LeftMargin;
    drawLine(canvas, left + barWidth, top, left + barWidth, top + height);
    for (int i = 0; i < int(m_layout.Columns.size()); ++i) {
        if (i > m_lastColumn && !m_layout.Columns[std::size_t(i)].Fixed)
            continue;
        const int x = m_layout.ColumnX(i, m_firstColumn, left);
        if (x >= 0)
            drawLine(canvas, x - m_gapHorizontal, top, x - m_gapHorizontal, top + height);
    }
}

void TKwPrintData::printTitles(int barWidth) {
    TCanvas* canvas = Canvas();
    const int left = CurrentPageInfo()->LeftMargin;
    const int height = titleHeight();
    canvas->SetPen(GridLine());
    if (showsRowLines()) {
        drawLine(canvas, left, CurrentY, left + barWidth, CurrentY);
        drawLine(canvas, left, CurrentY + height, left + barWidth, CurrentY + height);
    }
    if (showsTitles()) {
        for (int i = 0; i < int(m_layout.Columns.size()); ++i) {
            const TColumnInfo& column = m_layout.Columns[std::size_t(i)];
            if (i > m_lastColumn && !column.Fixed)
                continue;
            const int x = m_layout.ColumnX(i, m_firstColumn, left);
            if (x < 0)
                continue;
            SelectFont(titleFont(column));
            const std::uint32_t flags = alignmentFlags(column.TitleAlignment) | DT_NOPREFIX |
                                        (m_wordWrapHeader ? DT_WORDBREAK : 0u);
            DrawAutoText(
                canvas, column.Title, flags,
                QRect(x, CurrentY + m_gapVertical, column.Width, height - 2 * m_gapVertical));
        }
    }
    if (showsColLines()) {
        canvas->SetPen(GridLine());
        drawColumnLines(CurrentY, height, barWidth);
    }
    CurrentY += height;
    if (Style()->RowStyle() != rsNormal)
        CurrentY += 1;
    PageStarted = false;
}

void TKwPrintData::printRow(int recordNumber, int height, int barWidth) {
    TCanvas* canvas = Canvas();
    const int left = CurrentPageInfo()->LeftMargin;
    BrushGuard brush(canvas);
    if (Style()->RowStyle() != rsNormal) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(recordNumber % 2 == 1 ? Style()->EvenColor()
                                                        : Style()->OddColor());
        canvas->FillRect(QRect(left, CurrentY, barWidth, height));
    }
    for (int i = 0; i < int(m_layout.Columns.size()); ++i) {
        const TColumnInfo& column = m_layout.Columns[std::size_t(i)];
        if (i > m_lastColumn && !column.Fixed)
            continue;
        const int x = m_layout.ColumnX(i, m_firstColumn, left);
        if (x < 0)
            continue;
        const QRect cell(x, CurrentY + m_gapVertical, column.Width, height - 2 * m_gapVertical);
        const TField* field = m_columnFields[std::size_t(i)];
        if (field && field->DataType() == ftGraphic) {
            if (!field->IsNull()) {
                TPicture picture;
                try {
                    picture.LoadFromData(field->AsBytes());
                    canvas->StretchDraw(cell, picture.Graphic());
                } catch (const std::exception&) {
                    // a picture that cannot be read is left out
                }
            }
            continue;
        }
        SelectFont(cellFont(column));
        const QString& text = m_rowTexts[i];
        const std::uint32_t flags =
            alignmentFlags(column.Alignment) | DT_NOPREFIX | (column.WordWrap ? DT_WORDBREAK : 0u);
        DrawAutoText(canvas, text, flags, cell);
    }
    canvas->SetPen(GridLine());
    if (showsColLines())
        drawColumnLines(CurrentY, height, barWidth);
    CurrentY += height;
    if (showsRowLines())
        drawLine(canvas, left, CurrentY, left + barWidth, CurrentY);
}

int TKwPrintData::selectedCount() const {
    int count = 0;
    if (OnGetSelectedCount) {
        QObject* sender = const_cast<TKwPrintData*>(this);
        OnGetSelectedCount.Invoke(sender, count);
        return count;
    }
    if (!isStandardGrid())
        return 0;
    return qobject_cast<TDBGrid*>(m_dbGrid)->SelectedRows().Count();
}

TBookmark TKwPrintData::selectedBookmark(int index) const {
    if (OnGetNextSelected) {
        QObject* sender = const_cast<TKwPrintData*>(this);
        QByteArray selected;
        int i = index;
        OnGetNextSelected.Invoke(sender, i, selected);
        return selected;
    }
    if (!isStandardGrid())
        return {};
    const TBookmarkList& rows = qobject_cast<TDBGrid*>(m_dbGrid)->SelectedRows();
    return index >= 0 && index < rows.Count() ? rows.Items(index) : TBookmark();
}

bool TKwPrintData::calcApplies(const TKwRACalculation* calc, bool endReached,
                               bool measuring) const {
    const TKwRCalculation* settings = calc->Calculation();
    if (settings->ResetType() == rtEndGroup && !settings->ResetGroup().isEmpty() &&
        calc->Changed()) {
        for (const Group& group : m_groups) {
            if (group.FieldName == settings->ResetGroup() && group.Changed())
                return true;
        }
    }
    return !measuring && endReached;
}

int TKwPrintData::calcRowHeight(bool endReached) {
    int height = 0;
    for (int i = 0; i < int(m_layout.Columns.size()); ++i) {
        const TColumnInfo& column = m_layout.Columns[std::size_t(i)];
        for (int c = 0; c < m_calculations->Count(); ++c) {
            TKwRACalculation* calc = m_calculations->Items(c);
            if ((calc->FieldColNum() != i && calc->CaptionColNum() != i) ||
                !calcApplies(calc, endReached, true))
                continue;
            QString text = calc->Caption();
            if (calc->FieldColNum() == i)
                text += calc->CurValue() ? calc->CurValue()->toText() : QString();
            const std::uint32_t flags =
                alignmentFlags(calc->Alignment()) | (calc->WordWrap() ? DT_WORDBREAK : 0u);
            height = std::max(height, measure(calc->Font(), text, column.Width, flags));
        }
    }
    height = std::max(height, Canvas()->TextHeight(QStringLiteral("Wg")));
    return height + 2 * m_gapVertical;
}

void TKwPrintData::printCalcRow(bool endReached, int height, int barWidth) {
    TCanvas* canvas = Canvas();
    const int left = CurrentPageInfo()->LeftMargin;
    std::vector<TKwRACalculation*> printedValues;
    for (int i = 0; i < int(m_layout.Columns.size()); ++i) {
        const TColumnInfo& column = m_layout.Columns[std::size_t(i)];
        if (i > m_lastColumn && !column.Fixed)
            continue;
        const int x = m_layout.ColumnX(i, m_firstColumn, left);
        if (x < 0)
            continue;
        for (int c = 0; c < m_calculations->Count(); ++c) {
            TKwRACalculation* calc = m_calculations->Items(c);
            if ((calc->FieldColNum() != i && calc->CaptionColNum() != i) ||
                !calcApplies(calc, endReached, false))
                continue;
            QString text;
            if (calc->FieldColNum() == i) {
                if (calc->CaptionColNum() == i)
                    text = calc->Caption();
                text += calc->CurValue() ? calc->CurValue()->toText() : QString();
                printedValues.push_back(calc);
            } else {
                text = calc->Caption();
            }
            SelectFont(calc->Font());
            const std::uint32_t flags = alignmentFlags(calc->Alignment()) | DT_NOPREFIX |
                                        (calc->WordWrap() ? DT_WORDBREAK : 0u);
            DrawAutoText(
                canvas, text, flags,
                QRect(x, CurrentY + m_gapVertical, column.Width, height - 2 * m_gapVertical));
        }
    }
    for (TKwRACalculation* calc : printedValues) {
        if (calc->CurValue())
            calc->SetPrevValue(*calc->CurValue());
    }
    canvas->SetPen(GridLine());
    if (showsColLines())
        drawColumnLines(CurrentY, height, barWidth);
    CurrentY += height;
    if (showsRowLines())
        drawLine(canvas, left, CurrentY, left + barWidth, CurrentY);
}

void TKwPrintData::StartPage(bool NewBar) {
    TKwAutoPrint::StartPage(NewBar);
    for (int i = 0; i < m_calculations->Count(); ++i) {
        TKwRACalculation* calc = m_calculations->Items(i);
        if (calc->Calculation()->ResetType() == rtEndPage &&
            calc->Calculation()->ResetGroup().isEmpty())
            calc->ResetValues();
    }
}

void TKwPrintData::Generate() {
    TKwAutoPrint::Generate();
    TDataSet* dataSet = ReportedDataSet();
    m_reported = dataSet;
    SetHighlightDataSet(dataSet);

    struct ControlsGuard {
        TDataSet* dataSet;
        explicit ControlsGuard(TDataSet* d) : dataSet(d) { dataSet->DisableControls(); }
        ~ControlsGuard() { dataSet->EnableControls(); }
        ControlsGuard(const ControlsGuard&) = delete;
        ControlsGuard& operator=(const ControlsGuard&) = delete;
    } controls(dataSet);

    BeginDoc();
    StartPage(false);
    buildColumns(dataSet);
    const int columnCount = int(m_layout.Columns.size());
    const int lastIndex = columnCount - 1;
    int remaining = m_layout.TotalWidth(0, lastIndex, PrintableWidth());
    m_firstColumn = 0;
    TBookmark bookmark = dataSet->GetBookmark();
    const bool bySelection = m_selectedRecord && m_columnSource == csDBGrid;
    const bool withCalculations = m_calculations->Count() > 0;

    while (true) {
        int n = 0;
        const int printable = PrintableWidth();
        const int barWidth = std::min(printable, remaining);
        m_lastColumn = columnCount > 0 ? m_layout.BarLastColumn(m_firstColumn, barWidth) : -1;
        const bool anotherBar = printable < remaining && m_lastColumn < lastIndex;

        // Groups and calculations start again with every bar.
        m_groups.clear();
        for (int i = 0; i < m_calculations->Count(); ++i) {
            TKwRACalculation* calc = m_calculations->Items(i);
            calc->ResetValues();
            TKwRCalculation* settings = calc->Calculation();
            if (settings->ResetGroup().isEmpty())
                continue;
            settings->SetResetGroup(settings->ResetGroup().toUpper());
            const bool known = std::any_of(m_groups.begin(), m_groups.end(), [&](const Group& g) {
                return g.FieldName == settings->ResetGroup();
            });
            if (!known) {
                Group group;
                group.FieldName = settings->ResetGroup();
                group.Field = dataSet->FieldByName(group.FieldName);
                m_groups.push_back(group);
            }
        }
        dataSet->First();
        const int selected = bySelection ? selectedCount() : 0;

        PrintOnceOnlyHeader();
        while (!ProgressCancelled() && (bySelection ? n < selected : !dataSet->Eof())) {
            ++n;
            if (bySelection)
                dataSet->GotoBookmark(selectedBookmark(n - 1));
            if (PageStarted) {
                if (Style()->FixedRows() || CurPage() == 0) {
                    printTitles(barWidth);
                } else {
                    CurrentY += 1;
                    PageStarted = false;
                }
            } else {
                CurrentY += 1;
            }

            // The row goes to a new page before it is counted, so that a calculation
            // restarted by the page start includes it.
            const int height = rowHeight(n);
            if (CurrentY + height >= BottomY) {
                StartPage(false);
                if (Style()->FixedRows()) {
                    printTitles(barWidth);
                } else {
                    CurrentY += 1;
                    PageStarted = false;
                }
            }
            for (Group& group : m_groups)
                group.RowValue = group.Field->Value();
            const TDataSetList calcDataSets{dataSet};
            for (int i = 0; i < m_calculations->Count(); ++i) {
                TKwRACalculation* calc = m_calculations->Items(i);
                calc->SetCurValue(EvaluateExpression(calcDataSets, calc->FieldName(), QString(),
                                                     calc->Calculation()->CalcType(),
                                                     calc->Calculation()->Running()));
            }
            printRow(n, height, barWidth);

            bool endReached;
            if (bySelection) {
                endReached = n >= selected;
                if (!endReached)
                    dataSet->GotoBookmark(selectedBookmark(n));
            } else {
                dataSet->Next();
                endReached = dataSet->Eof();
            }
            if (!withCalculations)
                continue;
            for (Group& group : m_groups)
                group.NextValue = group.Field->Value();
            const bool groupChanged = std::any_of(m_groups.begin(), m_groups.end(),
                                                  [](const Group& g) { return g.Changed(); });
            if (!groupChanged && !endReached)
                continue;

            // The calculation row follows the row just printed; highlights see its record.
            if (!endReached && !bySelection)
                dataSet->Prior();
            const int calcHeight = calcRowHeight(endReached);
            if (CurrentY + calcHeight >= BottomY) {
                StartPage(false);
                if (Style()->FixedRows()) {
                    printTitles(barWidth);
                } else {
                    CurrentY += 1;
                    PageStarted = false;
                }
            }
            printCalcRow(endReached, calcHeight, barWidth);
            if (!endReached && !bySelection)
                dataSet->Next();
            for (Group& group : m_groups) {
                if (!group.Changed())
                    continue;
                for (int i = 0; i < m_calculations->Count(); ++i) {
                    TKwRACalculation* calc = m_calculations->Items(i);
                    if (calc->Calculation()->ResetType() == rtEndGroup &&
                        calc->Calculation()->ResetGroup() == group.FieldName)
                        calc->ResetValues();
                }
                group.RowValue = Variant::null();
                group.NextValue = Variant::null();
            }
        }
        PrintOnceOnlyFooter();

        if (!anotherBar || ProgressCancelled())
            break;
        remaining -= m_layout.TotalWidth(m_firstColumn, m_lastColumn, printable);
        m_firstColumn = m_lastColumn + 1;
        StartPage(true);
    }

    if (!bookmark.isEmpty()) {
        try {
            dataSet->GotoBookmark(bookmark);
        } catch (const std::exception&) {
        }
    }
    dataSet->FreeBookmark(bookmark);
    EndDoc();
    SetCurPage(0);
    SetCurBar(0);
    m_reported = nullptr;
}

// ---------------------------------------------------------------------------------------
// TKwPrintCustomGrid

TKwPrintCustomGrid::TKwPrintCustomGrid(TComponent* AOwner) : TKwAutoPrint(AOwner) {}

TKwPrintCustomGrid::~TKwPrintCustomGrid() = default;

void TKwPrintCustomGrid::RaiseMissing(const char* PropertyName) const {
    throw Exception(LoadLangString(CurrentLanguage(), 2076)
                        .replace(QLatin1String("%s"), QLatin1String(PropertyName)));
}

QString TKwPrintCustomGrid::GetCellText(int, int) const {
    return {};
}

const TFont* TKwPrintCustomGrid::GetCellFont(int, int) const {
    return nullptr;
}

void TKwPrintCustomGrid::AddColumn(int Width, bool Fixed) {
    TColumnInfo column;
    column.Width = Width;
    column.Fixed = Fixed;
    column.WordWrap = WordWrap();
    m_layout.Columns.push_back(column);
}

void TKwPrintCustomGrid::BuildColumns() {
    m_layout.GapHorizontal = m_gapHorizontal;
    m_layout.Place(PrintableWidth(), m_autoFit);
}

int TKwPrintCustomGrid::MeasureRowOrWidth(bool WidthMode, int Row, int LastColumn,
                                          int FirstColumn) {
    if (WidthMode)
        return m_layout.TotalWidth(FirstColumn, LastColumn, PrintableWidth());
    TCanvas* canvas = Canvas();
    int height = 0;
    for (int c = 0; c < int(m_layout.Columns.size()); ++c) {
        const TColumnInfo& column = m_layout.Columns[std::size_t(c)];
        const QString text = GetCellText(c, Row);
        if (const TFont* font = GetCellFont(c, Row))
            SelectFont(font);
        const std::uint32_t flags =
            DT_LEFT | DT_NOPREFIX | DT_CALCRECT | (column.WordWrap ? DT_WORDBREAK : 0u);
        QRect rect(0, 0, column.Width, 0);
        height = std::max(height, canvas->DrawText(text, rect, flags));
    }
    height = std::max(height, canvas->TextHeight(QStringLiteral("Wg")));
    return height + 2 * m_gapVertical;
}

int TKwPrintCustomGrid::BarLastColumn(int FirstColumn, int Available) {
    return m_layout.BarLastColumn(FirstColumn, Available);
}

int TKwPrintCustomGrid::PrintTitles(int BarWidth) {
    TCanvas* canvas = Canvas();
    const int left = CurrentPageInfo()->LeftMargin;
    const int start = CurrentY;
    if (HorzLines()) {
        canvas->SetPen(GridLine());
        drawLine(canvas, left, CurrentY, left + BarWidth, CurrentY);
    }
    for (int r = 0; r < FixedRowCount(); ++r)
        PrintRow(r, BarWidth, MeasureRowOrWidth(false, r, 0, 0));
    PageStarted = false;
    return CurrentY - start;
}

void TKwPrintCustomGrid::PrintRow(int Row, int BarWidth, int Height) {
    TCanvas* canvas = Canvas();
    const int left = CurrentPageInfo()->LeftMargin;
    const bool styled = Style()->RowStyle() != rsNormal;
    {
        BrushGuard brush(canvas);
        if (styled) {
            canvas->Brush()->SetStyle(bsSolid);
            canvas->Brush()->SetColor(Row % 2 == 0 ? Style()->OddColor() : Style()->EvenColor());
            canvas->FillRect(QRect(left, CurrentY, BarWidth, Height));
        }
        canvas->SetPen(GridLine());
        if (VertLines())
            drawLine(canvas, left + BarWidth, CurrentY, left + BarWidth, CurrentY + Height);
        for (int c = 0; c < int(m_layout.Columns.size()); ++c) {
            const TColumnInfo& column = m_layout.Columns[std::size_t(c)];
            if (c > m_lastColumn && !column.Fixed)
                continue;
            const int x = m_layout.ColumnX(c, m_firstColumn, left);
            if (x < 0)
                continue;
            if (const TFont* font = GetCellFont(c, Row))
                SelectFont(font);
            const std::uint32_t flags =
                DT_LEFT | DT_NOPREFIX | (column.WordWrap ? DT_WORDBREAK : 0u);
            DrawAutoText(
                canvas, GetCellText(c, Row), flags,
                QRect(x, CurrentY + m_gapVertical, column.Width, Height - 2 * m_gapVertical));
            if (VertLines()) {
                canvas->SetPen(GridLine());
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

void TKwPrintCustomGrid::Generate() {
    TKwAutoPrint::Generate();
    CheckSource();
    if (ColCount() == 0 && RowCount() == 0) {
        ClearPages(); // nothing to print: no page, and none left from before
        return;
    }
    BeginDoc();
    StartPage(false);
    m_layout.Columns.clear();
    BuildColumns();
    const int columnCount = int(m_layout.Columns.size());
    const int lastIndex = columnCount - 1;
    m_firstColumn = 0;
    m_lastColumn = lastIndex;
    int remaining = MeasureRowOrWidth(true, 0, lastIndex, 0);
    while (true) {
        const int printable = PrintableWidth();
        const int barWidth = std::min(printable, remaining);
        m_lastColumn = columnCount > 0 ? BarLastColumn(m_firstColumn, barWidth) : -1;
        const bool anotherBar = printable < remaining && m_lastColumn < lastIndex;
        PrintOnceOnlyHeader();
        for (int r = std::max(0, FixedRowCount()); r < RowCount() && !ProgressCancelled(); ++r) {
            if (PageStarted)
                PrintTitles(barWidth);
            const int height = MeasureRowOrWidth(false, r, 0, 0);
            if (CurrentY + height >= BottomY) {
                StartPage(false);
                PrintTitles(barWidth);
            }
            PrintRow(r, barWidth, height);
        }
        PrintOnceOnlyFooter();
        if (!anotherBar || ProgressCancelled())
            break;
        remaining -= MeasureRowOrWidth(true, 0, m_lastColumn, m_firstColumn);
        m_firstColumn = m_lastColumn + 1;
        StartPage(true);
    }
    EndDoc();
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
    return Style()->FixedRows() ? m_grid->FixedRows() : 0;
}

QString TKwPrintStringGrid::GetCellText(int Column, int Row) const {
    return m_grid ? m_grid->Cells(Column, Row) : QString();
}

const TFont* TKwPrintStringGrid::GetCellFont(int, int) const {
    return m_grid ? m_grid->Font() : nullptr;
}

void TKwPrintStringGrid::BuildColumns() {
    for (int i = 0; i < m_grid->ColCount(); ++i)
        AddColumn(m_grid->ColWidths(i), Style()->FixedCols() && i < m_grid->FixedCols());
    TKwPrintCustomGrid::BuildColumns();
}

// ---------------------------------------------------------------------------------------
// TKwPrintText

TKwPrintText::TKwPrintText(TComponent* AOwner) : TKwAutoPrint(AOwner) {}

TKwPrintText::~TKwPrintText() = default;

QString TKwPrintText::DecodeLine(const QByteArray& Bytes) const {
    if (m_codePage == cpASCII)
        return decodeCodePage(Bytes, oemCodePageFor(ansiCodePage()));
    // Text written on this system is UTF-8; anything else is taken in the ANSI code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(Bytes);
    if (!utf8.hasError())
        return text;
    return decodeCodePage(Bytes, ansiCodePage());
}

bool TKwPrintText::chooseFile() {
    const TKwRLangID language = CurrentLanguage();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(LoadLangString(language, 2058));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // "Caption|pattern" pairs; "*.*" names every file here.
    const QStringList parts = LoadLangString(language, 2056).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        filters << parts[i] + QLatin1String(" (") +
                       pattern.replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    }
    dialog.setNameFilters(filters);
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        m_fileName.clear();
        return false;
    }
    m_fileName = dialog.selectedFiles().constFirst();
    return !m_fileName.isEmpty();
}

void TKwPrintText::Generate() {
    TKwAutoPrint::Generate();
    if (m_fileName.isEmpty() && !chooseFile())
        return;
    SetCurPage(-1);
    SetCurBar(0);
    BeginDoc();
    StartPage(false);

    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QFileInfo(m_fileName).absoluteFilePath(), file.errorString()));
    // The lines are read once; every bar prints them again from the start.
    std::vector<QString> lines;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
            throw EInOutError(file.errorString());
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        lines.push_back(DecodeLine(bytes));
    }
    file.close();

    TCanvas* canvas = Canvas();
    while (true) {
        const int printable = PrintableWidth();
        bool anotherBar = false;
        int widest = 0;
        for (const QString& source : lines) {
            if (ProgressCancelled())
                break;
            canvas = Canvas();
            if (PageStarted) {
                PageStarted = false;
                canvas->SetFont(Font());
            }
            QString line = source;
            if (!WordWrap() && CurBar() > 0) {
                // Drop what the earlier bars showed: the shortest start that is as wide as
                // the bars before this one.
                const long long shown = (long long)printable * CurBar();
                const FontMetrics& metrics = canvas->Metrics();
                double x = 0;
                qsizetype k = 0;
                while (k < line.size() && x < shown)
                    x += metrics.advance(line[k++].unicode());
                line = x >= shown ? line.mid(k) : QString();
            }
            const int width = canvas->TextWidth(line);
            if (width > widest) {
                widest = width;
                if (width > printable && !WordWrap())
                    anotherBar = true;
            }
            const TPageInfo* page = CurrentPageInfo();
            const int left = page->LeftMargin;
            const int right = page->PageWidth() - page->RightMargin;
            FillToTextHeight = true;
            const int height =
                DrawAutoText(canvas, line.isEmpty() ? QStringLiteral(" ") : line,
                             DT_LEFT | (WordWrap() ? DT_WORDBREAK : 0u),
                             QRect(left, CurrentY, right - left, BottomY - CurrentY));
            FillToTextHeight = false;
            CurrentY += height;
            if (CurrentY + height >= BottomY)
                StartPage(false);
        }
        if (!anotherBar || ProgressCancelled())
            break;
        StartPage(true);
    }
    EndDoc();
    SetCurPage(0);
    SetCurBar(0);
}

} // namespace kw
