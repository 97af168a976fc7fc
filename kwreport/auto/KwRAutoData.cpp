#include "auto/KwRAuto.h"

#include "auto/KwRAuto_p.h"
#include "expr/ExprEval.h"
#include "platform/classes/ComponentReference.h"
#include "platform/controls/DBGrid.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ControlsGuard.h"
#include "platform/data/DataSource.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "print/KwProces.h"
#include "print/KwRPESet.h"

#include <QMetaProperty>

#include <algorithm>

namespace kw {

using autoreport::BrushGuard;
using autoreport::drawLine;
using autoreport::wrapFlags;

namespace {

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

// Fields whose cells hold numbers, which are never printed shortened.
bool isNumber(const TField* field) {
    if (!field)
        return false;
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
        return true;
    default:
        return false;
    }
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

} // namespace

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
    try {
        return Field->DisplayText();
    } catch (const EConvertError&) {
        // A value that is no date in a date column prints as an empty cell, like NULL.
        return {};
    }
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
    if (!(flags & DT_WORDBREAK) && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
            return c == QLatin1Char('\n') || c == QLatin1Char('\r');
        }))
        return canvas->Metrics().height();
    QRect rect(0, 0, width, 0);
    return canvas->DrawText(text, rect, flags | DT_CALCRECT | DT_NOPREFIX);
}

int TKwPrintData::titleHeight() {
    int height = 0;
    for (const TColumnInfo& column : m_layout.Columns) {
        const std::uint32_t flags =
            alignmentFlags(column.TitleAlignment) | wrapFlags(m_wordWrapHeader);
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
        if (column.RecNo || isNumber(m_columnFields[i])) {
            SelectFont(cellFont(column));
            text = fitNumber(Canvas(), text, column.Width);
        }
        const std::uint32_t flags = alignmentFlags(column.Alignment) | wrapFlags(column.WordWrap);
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
            const std::uint32_t flags =
                alignmentFlags(column.TitleAlignment) | DT_NOPREFIX | wrapFlags(m_wordWrapHeader);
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
            if (!m_continuedRow && !field->IsNull()) {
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
            alignmentFlags(column.Alignment) | DT_NOPREFIX | wrapFlags(column.WordWrap);
        DrawAutoText(canvas, text, flags, cell);
    }
    canvas->SetPen(GridLine());
    if (showsColLines())
        drawColumnLines(CurrentY, height, barWidth);
    CurrentY += height;
    if (showsRowLines())
        drawLine(canvas, left, CurrentY, left + barWidth, CurrentY);
}

void TKwPrintData::printTallRow(int recordNumber, int barWidth) {
    // Every cell prints the lines that fit on the page, and the row goes on on the next
    // page with the lines left.
    TCanvas* canvas = Canvas();
    autoreport::RowSlices slices;
    for (std::size_t i = 0; i < m_layout.Columns.size(); ++i) {
        const TColumnInfo& column = m_layout.Columns[i];
        SelectFont(cellFont(column));
        slices.AddCell(canvas->TextLines(m_rowTexts[qsizetype(i)], column.Width,
                                         alignmentFlags(column.Alignment) | DT_NOPREFIX |
                                             wrapFlags(column.WordWrap)),
                       canvas->Metrics().height());
    }
    QStringList parts;
    while (true) {
        // Each page has a canvas of its own: asked for anew after a page is started.
        const int room = BottomY - CurrentY - 2 * m_gapVertical - 1;
        const int height =
            std::max(Canvas()->TextHeight(QStringLiteral("Wg")), slices.Next(room, parts));
        for (qsizetype i = 0; i < parts.size(); ++i)
            m_rowTexts[i] = parts[i];
        printRow(recordNumber, height + 2 * m_gapVertical, barWidth);
        if (!slices.More())
            break;
        m_continuedRow = true;
        continueOnNewPage(barWidth);
    }
    m_continuedRow = false;
}

int TKwPrintData::selectedCount() const {
    // The handler's count; the grid's when no handler is called.
    if (int count = 0; OnGetSelectedCount.Invoke(const_cast<TKwPrintData*>(this), count))
        return count;
    if (!isStandardGrid())
        return 0;
    return qobject_cast<TDBGrid*>(m_dbGrid)->SelectedRows().Count();
}

TBookmark TKwPrintData::selectedBookmark(int index) const {
    // The handler's bookmark; the grid's when no handler is called.
    if (QByteArray selected;
        OnGetNextSelected.Invoke(const_cast<TKwPrintData*>(this), index, selected))
        return selected;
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

std::vector<std::vector<TKwRACalculation*>> TKwPrintData::calcLines(bool endReached) const {
    // A calculation goes on the first line where neither its caption column nor its value
    // column is taken, so that a subtotal and a total that share a column are printed one
    // under the other.
    std::vector<std::vector<TKwRACalculation*>> lines;
    std::vector<std::vector<int>> taken;
    const int count = int(m_layout.Columns.size());
    for (int c = 0; c < m_calculations->Count(); ++c) {
        TKwRACalculation* calc = m_calculations->Items(c);
        if (!calcApplies(calc, endReached, false))
            continue;
        std::vector<int> columns;
        for (int column : {calc->FieldColNum(), calc->CaptionColNum()}) {
            if (column >= 0 && column < count &&
                std::find(columns.begin(), columns.end(), column) == columns.end())
                columns.push_back(column);
        }
        if (columns.empty())
            continue;
        std::size_t line = 0;
        for (; line < lines.size(); ++line) {
            const std::vector<int>& used = taken[line];
            if (std::none_of(columns.begin(), columns.end(), [&](int column) {
                    return std::find(used.begin(), used.end(), column) != used.end();
                }))
                break;
        }
        if (line == lines.size()) {
            lines.emplace_back();
            taken.emplace_back();
        }
        lines[line].push_back(calc);
        taken[line].insert(taken[line].end(), columns.begin(), columns.end());
    }
    return lines;
}

QString TKwPrintData::calcText(const TKwRACalculation* calc, int column) {
    if (calc->FieldColNum() != column)
        return calc->Caption();
    QString value = calc->CurValue() ? calc->CurValue()->toText() : QString();
    const bool number = calc->CurValue() && (calc->CurValue()->kind() == Variant::Kind::Integer ||
                                             calc->CurValue()->kind() == Variant::Kind::Real ||
                                             calc->CurValue()->kind() == Variant::Kind::Currency);
    if (calc->CaptionColNum() == column)
        return calc->Caption() + value;
    if (number) {
        SelectFont(calc->Font());
        value = fitNumber(Canvas(), value, m_layout.Columns[std::size_t(column)].Width);
    }
    return value;
}

int TKwPrintData::calcLineHeight(const std::vector<TKwRACalculation*>& line) {
    int height = Canvas()->TextHeight(QStringLiteral("Wg"));
    for (TKwRACalculation* calc : line) {
        for (int column : {calc->FieldColNum(), calc->CaptionColNum()}) {
            if (column < 0 || column >= int(m_layout.Columns.size()))
                continue;
            const std::uint32_t flags =
                alignmentFlags(calc->Alignment()) | wrapFlags(calc->WordWrap());
            const int width = m_layout.Columns[std::size_t(column)].Width;
            height = std::max(height, measure(calc->Font(), calcText(calc, column), width, flags));
        }
    }
    return height;
}

int TKwPrintData::calcRowHeight(bool endReached) {
    int height = 0;
    for (const auto& line : calcLines(endReached))
        height += calcLineHeight(line);
    height = std::max(height, Canvas()->TextHeight(QStringLiteral("Wg")));
    return height + 2 * m_gapVertical;
}

void TKwPrintData::printCalcRow(bool endReached, int height, int barWidth) {
    TCanvas* canvas = Canvas();
    const int left = CurrentPageInfo()->LeftMargin;
    std::vector<TKwRACalculation*> printedValues;
    int y = CurrentY + m_gapVertical;
    for (const auto& line : calcLines(endReached)) {
        const int lineHeight = calcLineHeight(line);
        // Column by column, as the row is read.
        for (int i = 0; i < int(m_layout.Columns.size()); ++i) {
            const TColumnInfo& column = m_layout.Columns[std::size_t(i)];
            if (i > m_lastColumn && !column.Fixed)
                continue;
            const int x = m_layout.ColumnX(i, m_firstColumn, left);
            if (x < 0)
                continue;
            for (TKwRACalculation* calc : line) {
                if (calc->FieldColNum() != i && calc->CaptionColNum() != i)
                    continue;
                const QString text = calcText(calc, i);
                if (i == calc->FieldColNum())
                    printedValues.push_back(calc);
                SelectFont(calc->Font());
                const std::uint32_t flags =
                    alignmentFlags(calc->Alignment()) | DT_NOPREFIX | wrapFlags(calc->WordWrap());
                DrawAutoText(canvas, text, flags, QRect(x, y, column.Width, lineHeight));
            }
        }
        y += lineHeight;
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

namespace {

// Puts the data set back on the record it was on, when that record is still there.
class BookmarkGuard {
public:
    explicit BookmarkGuard(TDataSet& dataSet)
        : m_dataSet(dataSet), m_bookmark(dataSet.GetBookmark()) {}
    ~BookmarkGuard() {
        if (!m_bookmark.isEmpty()) {
            try {
                m_dataSet.GotoBookmark(m_bookmark);
            } catch (const Exception&) {
                // The record is gone: the data set stays where the report left it.
            }
        }
        m_dataSet.FreeBookmark(m_bookmark);
    }
    BookmarkGuard(const BookmarkGuard&) = delete;
    BookmarkGuard& operator=(const BookmarkGuard&) = delete;

private:
    TDataSet& m_dataSet;
    TBookmark m_bookmark;
};

} // namespace

void TKwPrintData::Generate() {
    TKwAutoPrint::Generate();
    TDataSet* dataSet = ReportedDataSet();
    m_reported = dataSet;
    SetHighlightDataSet(dataSet);
    const ControlsGuard controls(*dataSet);
    {
        const BookmarkGuard bookmark(*dataSet);
        BeginDoc();
        StartPage(false);
        buildColumns(dataSet);
        const int columnCount = int(m_layout.Columns.size());
        const int lastIndex = columnCount - 1;
        int remaining = m_layout.TotalWidth(0, lastIndex, PrintableWidth());
        m_firstColumn = 0;
        m_bySelection = m_selectedRecord && m_columnSource == csDBGrid;
        while (true) {
            const int printable = PrintableWidth();
            const int barWidth = std::min(printable, remaining);
            m_lastColumn = columnCount > 0 ? m_layout.BarLastColumn(m_firstColumn, barWidth) : -1;
            const bool anotherBar = printable < remaining && m_lastColumn < lastIndex;
            printBar(dataSet, barWidth);
            if (!anotherBar || ProgressCancelled())
                break;
            remaining -= m_layout.TotalWidth(m_firstColumn, m_lastColumn, printable);
            m_firstColumn = m_lastColumn + 1;
            StartPage(true);
        }
    }
    EndDoc();
    SetCurPage(0);
    SetCurBar(0);
    m_reported = nullptr;
}

void TKwPrintData::startGroups(TDataSet* dataSet) {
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
}

void TKwPrintData::continueOnNewPage(int barWidth) {
    StartPage(false);
    if (Style()->FixedRows()) {
        printTitles(barWidth);
    } else {
        CurrentY += 1;
        PageStarted = false;
    }
}

void TKwPrintData::printBar(TDataSet* dataSet, int barWidth) {
    // Groups and calculations start again with every bar.
    startGroups(dataSet);
    dataSet->First();
    m_selected = m_bySelection ? selectedCount() : 0;
    PrintOnceOnlyHeader();
    int n = 0;
    while (!ProgressCancelled() && (m_bySelection ? n < m_selected : !dataSet->Eof())) {
        ++n;
        if (m_bySelection)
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
        printRecord(dataSet, n, barWidth);
        bool endReached;
        if (m_bySelection) {
            endReached = n >= m_selected;
            if (!endReached)
                dataSet->GotoBookmark(selectedBookmark(n));
        } else {
            dataSet->Next();
            endReached = dataSet->Eof();
        }
        if (m_calculations->Count() > 0)
            printCalculationsDue(dataSet, endReached ? -1 : n, barWidth);
    }
    PrintOnceOnlyFooter();
}

void TKwPrintData::printRecord(TDataSet* dataSet, int recordNumber, int barWidth) {
    // The row goes to a new page before it is counted, so that a calculation restarted by
    // the page start includes it.
    const int height = rowHeight(recordNumber);
    if (CurrentY + height >= BottomY)
        continueOnNewPage(barWidth);
    for (Group& group : m_groups)
        group.RowValue = group.Field->Value();
    const TDataSetList calcDataSets{dataSet};
    for (int i = 0; i < m_calculations->Count(); ++i) {
        TKwRACalculation* calc = m_calculations->Items(i);
        calc->SetCurValue(EvaluateExpression(calcDataSets, calc->FieldName(), QString(),
                                             calc->Calculation()->CalcType(),
                                             calc->Calculation()->Running()));
    }
    if (CurrentY + height >= BottomY)
        printTallRow(recordNumber, barWidth); // taller than a page even on a new one
    else
        printRow(recordNumber, height, barWidth);
}

// After the record numbered recordNumber (-1 after the last one): the calculation row when a
// group ends or the data does, and the calculations of ended groups start again.
void TKwPrintData::printCalculationsDue(TDataSet* dataSet, int recordNumber, int barWidth) {
    const bool endReached = recordNumber < 0;
    for (Group& group : m_groups)
        group.NextValue = group.Field->Value();
    const bool groupChanged =
        std::any_of(m_groups.begin(), m_groups.end(), [](const Group& g) { return g.Changed(); });
    if (!groupChanged && !endReached)
        return;

    // The calculation row follows the row just printed; highlights see its record.
    if (!endReached && !m_bySelection)
        dataSet->Prior();
    const int calcHeight = calcRowHeight(endReached);
    if (CurrentY + calcHeight >= BottomY)
        continueOnNewPage(barWidth);
    printCalcRow(endReached, calcHeight, barWidth);
    if (!endReached && !m_bySelection)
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

} // namespace kw
