/*
 * Prints an active data set as a table report, with its columns taken either from the data set's
 * visible fields or from a grid control found through its published properties (Columns, Selected
 * or Fields, next to DataSource). Generate finds the data set, keeps its current record with a
 * bookmark guard and hands over to Generation::printBars. printBars splits the columns into bars
 * that each fit the printable width and prints every bar on pages of its own. For each bar,
 * printBar walks the records (all of them, or only the grid's selected bookmarks), printRecord
 * evaluates the calculations and prints the row, and printCalculationsDue prints a calculation row
 * when a group field changes or the data ends. Calculations keep a current and a previous value;
 * StartPage and the group logic restart them.
 */
#include "auto/KwRAuto.h"

#include "auto/KwRAuto_p.h"
#include "auto/TableLayout_p.h"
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

// Maps a column alignment to draw-text flags; right and center map to their own flags, and every
// other value, left included, becomes DT_LEFT.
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
    // Returns null for a null object, for a missing property, or for a property whose type is not
    // a QObject pointer; otherwise it reads the property's current value.
    if (!object)
        return nullptr;
    const int index = object->metaObject()->indexOfProperty(name);
    if (index < 0)
        return nullptr;
    const QMetaProperty property = object->metaObject()->property(index);
    // A property whose type is a plain value type is rejected here, so callers can use the result
    // as an object without testing its type themselves.
    if (!(property.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    return property.read(object).value<QObject*>();
}

bool hasClassProperty(const QObject* object, const char* name) {
    // Accepts any pointer-typed property, not only QObject pointers; object must be non-null
    // because it is dereferenced at once.
    const int index = object->metaObject()->indexOfProperty(name);
    return index >= 0 && (object->metaObject()->property(index).metaType().flags() &
                          (QMetaType::PointerToQObject | QMetaType::IsPointer));
}

QVariant plainProperty(const QObject* object, const char* name) {
    // An invalid QVariant means the object is null or lacks the property, so callers can use
    // isValid() to tell a missing property from a real value.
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
    // Only a value whose meta type is exactly TStrings* counts; a property of any other type gives
    // null.
    if (value.metaType() == QMetaType::fromType<TStrings*>())
        return value.value<TStrings*>();
    return nullptr;
}

// Fields whose cells hold numbers, which are never printed shortened.
bool isNumber(const TField* field) {
    // The numeric field types; a null field or any type not in this list is not a number.
    static constexpr TFieldType numbers[] = {ftSmallint, ftInteger, ftWord,   ftFloat,
                                             ftCurrency, ftBCD,     ftAutoInc};
    return field && std::find(std::begin(numbers), std::end(numbers), field->DataType()) !=
                        std::end(numbers);
}

bool isPrintable(const TField* field) {
    // Raw binary, blob, OLE and unknown types cannot be shown as text; graphic fields stay
    // printable because printRow draws them as pictures.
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
    // Calculation rows default to Arial until the font is assigned.
    m_font->SetName(QStringLiteral("Arial"));
}

TKwRACalculation::~TKwRACalculation() = default;

void TKwRACalculation::ResetValues() {
    // Clears the running accumulator and both values; with both values absent, Changed() reports
    // true until a value has been printed and stored as the previous one.
    m_calculation->Running().Clear();
    m_curValue = Variant::null();
    m_prevValue = Variant::null();
}

bool TKwRACalculation::Changed() const {
    // A missing value on either side counts as a change, so a calculation that has not been
    // printed yet always passes the change test in calcApplies.
    if (!m_curValue || !m_prevValue)
        return true;
    return compareValues(*m_curValue, *m_prevValue) != 0;
}

QString TKwRACalculation::DisplayName() const {
    // Falls back to the field name when no caption is set.
    return m_caption.isEmpty() ? m_fieldName : m_caption;
}

void TKwRACalculation::Assign(TPersistent* Source) {
    // Copies the settings only; the current and previous values are left as they are on this item.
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

// The collection belongs to AOwner and creates TKwRACalculation items.
TKwRACalculations::TKwRACalculations(TPersistent* AOwner)
    : TOwnedCollection(AOwner, itemClass<TKwRACalculation>()) {}

// ---------------------------------------------------------------------------------------
// TKwPrintData

// The layout and the running state of one generation: the columns and their fields, the
// bar being printed, the groups of the calculations and the texts of the row in hand. The
// columns stay after the generation, for Columns().
class TKwPrintData::Generation {
public:
    // Generation reads the report's settings and private fields directly through r.
    explicit Generation(TKwPrintData& report) : r(report) {}

    const std::vector<TColumnInfo>& columns() const { return m_layout.Columns; }
    // Builds the columns and prints every bar, each on pages of its own.
    void printBars(TDataSet* dataSet);

private:
    // One entry per distinct reset group name; RowValue holds the group field's value on the
    // record just printed and NextValue its value on the record after it.
    struct Group {
        QString FieldName;
        TField* Field = nullptr;
        std::optional<Variant> RowValue;
        std::optional<Variant> NextValue;
        bool Changed() const {
            // Example: RowValue "A" and NextValue "B" mark the end of group "A"; a missing value
            // on either side is also treated as a change.
            return !RowValue || !NextValue || compareValues(*RowValue, *NextValue) != 0;
        }
    };

    // The cell text of a field (memo text, empty for pictures, blank zeros).
    QString cellText(const TField* Field) const;
    void buildColumns(TDataSet* dataSet);
    void addDataSetColumns(TDataSet* dataSet);
    void addFieldColumn(TField* field, QObject* item);
    bool isStandardGrid() const;
    bool gridOption(const char* flag) const;
    bool showsTitles() const;
    bool showsRowLines() const;
    bool showsColLines() const;
    const TFont* cellFont(const TColumnInfo& column) const;
    const TFont* titleFont(const TColumnInfo& column) const;
    int measure(const TFont* font, const QString& text, int width, std::uint32_t flags);
    int titleHeight();
    int rowHeight(int recordNumber);
    void printTitles(int barWidth);
    void printRow(int recordNumber, int height, int barWidth);
    // A row taller than the free part of a page, over as many pages as it needs.
    void printTallRow(int recordNumber, int barWidth);
    void drawColumnLines(int top, int height, int barWidth);
    int selectedCount() const;
    TBookmark selectedBookmark(int index) const;
    bool calcApplies(const TKwRACalculation* calc, bool endReached, bool measuring) const;
    std::vector<std::vector<TKwRACalculation*>> calcLines(bool endReached) const;
    QString calcText(const TKwRACalculation* calc, int column);
    int calcLineHeight(const std::vector<TKwRACalculation*>& line);
    int calcRowHeight(bool endReached);
    void printCalcRow(bool endReached, int height, int barWidth);
    // The steps of a bar: the groups of the calculations, started again for every bar; one
    // bar of every record; one record with the calculation row that may follow it; a new
    // page within a bar, under the titles again where they repeat.
    void startGroups(TDataSet* dataSet);
    void printBar(TDataSet* dataSet, int barWidth);
    void printRecord(TDataSet* dataSet, int recordNumber, int barWidth);
    void printCalculationsDue(TDataSet* dataSet, int recordNumber, int barWidth);
    void continueOnNewPage(int barWidth);

    // The report whose settings, canvas and page position this generation uses and moves.
    TKwPrintData& r;
    // Column widths and placement; ColumnX gives the x of a column on the current bar, and a
    // negative x is skipped by every drawing method.
    TableLayout m_layout;
    // Runs parallel to m_layout.Columns, index for index; the record-number column has a null
    // entry.
    std::vector<TField*> m_columnFields;
    QStringList m_rowTexts;      // the cell texts of the row being printed
    bool m_continuedRow = false; // printing the part of a tall row after its first page
    std::vector<Group> m_groups;
    // The non-fixed columns of the current bar run from m_firstColumn to m_lastColumn; fixed
    // columns are drawn on every bar whatever these hold.
    int m_firstColumn = 0;
    int m_lastColumn = 0;
    bool m_bySelection = false; // the records chosen in the grid, not every record
    int m_selected = 0;         // how many records are chosen
};

TKwPrintData::TKwPrintData(TComponent* AOwner)
    : TKwAutoPrint(AOwner), m_calculations(std::make_unique<TKwRACalculations>(this)),
      m_generation(std::make_unique<Generation>(*this)) {}

TKwPrintData::~TKwPrintData() = default;

// The layout of the last generation; empty until Generate has built columns.
const std::vector<TColumnInfo>& TKwPrintData::Columns() const {
    return m_generation->columns();
}

void TKwPrintData::SetDBGrid(TCustomControl* Value) {
    // A null value detaches the grid and stops the destruction notice from it.
    if (!Value) {
        if (m_dbGrid)
            m_dbGrid->RemoveFreeNotification(this);
        m_dbGrid = nullptr;
        m_gridKind = GridKind::None;
        return;
    }
    // A control without a class-typed DataSource property is ignored, and the previous grid stays
    // set.
    if (!hasClassProperty(Value, "DataSource"))
        return;
    GridKind kind = GridKind::None;
    // The kind is the first of Columns, Selected and Fields that the control publishes, in that
    // order; Columns counts only when its collection's item class publishes FieldName.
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
    // The old grid's notice is dropped only when a different grid replaces it, so setting the same
    // grid again keeps one registration.
    if (m_dbGrid && m_dbGrid != Value)
        m_dbGrid->RemoveFreeNotification(this);
    m_dbGrid = Value;
    m_gridKind = kind;
    // Registers for the grid's destruction so that Notification can clear the pointer.
    m_dbGrid->FreeNotification(this);
}

void TKwPrintData::SetDataSet(TDataSet* Value) {
    ReplaceReference(this, m_dataSet, Value);
}

void TKwPrintData::Notification(TComponent* AComponent, TOperation Operation) {
    // Clears the data set or grid pointer when that component is removed, so a later Generate
    // throws the missing-component message instead of touching a destroyed object.
    TKwAutoPrint::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_dataSet)
        m_dataSet = nullptr;
    if (Operation == opRemove && AComponent == m_dbGrid) {
        m_dbGrid = nullptr;
        m_gridKind = GridKind::None;
    }
}

TDataSet* TKwPrintData::ReportedDataSet() const {
    // Throws the current language's message with %s replaced by "DataSet" or "DBGrid" when the
    // chosen source is not set, and another message when no data set is found or it is not active.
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
        // In grid mode the data set comes from the grid's DataSource; a DataSource that is null or
        // not a TDataSource leaves dataSet null and so leads to the throw below.
        if (auto* source = qobject_cast<TDataSource*>(objectProperty(m_dbGrid, "DataSource")))
            dataSet = source->DataSet();
    }
    if (!dataSet || !dataSet->Active())
        throw Exception(LoadLangString(language, 2077));
    return dataSet;
}

// Memo fields print their whole text, graphic fields print nothing because printRow draws the
// picture, and with BlankIfZero set a zero date/time or zero number prints an empty cell.
QString TKwPrintData::Generation::cellText(const TField* Field) const {
    if (!Field)
        return {};
    switch (Field->DataType()) {
    case ftMemo:
    case ftFmtMemo:
        return Field->AsString();
    case ftGraphic:
        return {};
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (r.m_blankIfZero) {
            // A value that cannot be read as a date/time skips the zero test and goes on to
            // DisplayText, which gives an empty cell when it fails to convert.
            try {
                if (Field->AsDateTime() == 0)
                    return {};
            } catch (const std::exception&) {
            }
        }
        break;
    default:
        if (r.m_blankIfZero && isNumber(Field) && Field->AsFloat() == 0)
            return {};
        break;
    }
    try {
        return Field->DisplayText();
    } catch (const EConvertError&) {
        // A value that is no date in a date column prints as an empty cell, like NULL.
        return {};
    }
}

bool TKwPrintData::Generation::isStandardGrid() const {
    // Only a TDBGrid reached through its Columns collection has grid options, frozen columns and
    // selected rows that this class reads.
    return r.m_gridKind == GridKind::Columns && qobject_cast<TDBGrid*>(r.m_dbGrid) != nullptr;
}

bool TKwPrintData::Generation::gridOption(const char* flag) const {
    // Finds the flag by name in the enumerator of the grid's Options property; a missing property,
    // a non-enum property or an unknown flag name all count as set.
    const int index = r.m_dbGrid->metaObject()->indexOfProperty("Options");
    if (index < 0)
        return true;
    const QMetaProperty property = r.m_dbGrid->metaObject()->property(index);
    if (!property.isEnumType())
        return true;
    const int bit = property.enumerator().keyToValue(flag);
    if (bit == -1)
        return true;
    return (property.read(r.m_dbGrid).toInt() & bit) != 0;
}

bool TKwPrintData::Generation::showsTitles() const {
    // Titles always print for a data set source or a grid that is not a TDBGrid; otherwise they
    // follow the grid's dgTitles option.
    return r.m_columnSource == csDataSet || !isStandardGrid() || gridOption("dgTitles");
}

bool TKwPrintData::Generation::showsRowLines() const {
    return r.m_columnSource == csDataSet || !isStandardGrid() || gridOption("dgRowLines");
}

bool TKwPrintData::Generation::showsColLines() const {
    return r.m_columnSource == csDataSet || !isStandardGrid() || gridOption("dgColLines");
}

void TKwPrintData::Generation::addFieldColumn(TField* field, QObject* item) {
    // Starts from the field's label, alignment and display width; a grid item can override the
    // title (through a Title object's Caption and Alignment, or a plain string Title) and the
    // width.
    TCanvas* canvas = r.Canvas();
    TColumnInfo column;
    column.FieldName = field->FieldName();
    column.Title = field->DisplayLabel();
    column.Alignment = field->Alignment();
    column.TitleAlignment = field->Alignment();
    column.WordWrap = r.WordWrap();
    int characters = field->DisplayWidth();
    int width = -1;
    if (item) {
        column.GridItem = item;
        const QVariant title = plainProperty(item, "Title");
        // A class-typed Title is tried first; an empty Caption keeps the field's display label.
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

void TKwPrintData::Generation::addDataSetColumns(TDataSet* dataSet) {
    for (const auto& field : dataSet->Fields()) {
        if (isPrintable(field.get()) && field->Visible())
            addFieldColumn(field.get(), nullptr);
    }
}

void TKwPrintData::Generation::buildColumns(TDataSet* dataSet) {
    // Columns are rebuilt on every generation, so changes to fields or grid settings take effect
    // on the next Generate.
    m_layout.Columns.clear();
    m_columnFields.clear();
    m_layout.GapHorizontal = r.m_gapHorizontal;
    TCanvas* canvas = r.Canvas();
    // The record-number column comes first, four "W"s wide in the report font; it repeats on every
    // bar only when FixedCols is set in the style and rnFirstColOnEachBar is chosen.
    if (r.m_printRecNo != rnNone) {
        canvas->SetFont(r.Font());
        TColumnInfo column;
        column.RecNo = true;
        column.Width = canvas->TextWidth(QStringLiteral("WWWW"));
        column.Alignment = taRightJustify;
        column.TitleAlignment = taCenter;
        column.Fixed = r.m_printRecNo == rnFirstColOnEachBar && r.Style()->FixedCols();
        m_layout.Columns.push_back(column);
        m_columnFields.push_back(nullptr);
    }
    if (r.m_columnSource == csDataSet) {
        addDataSetColumns(dataSet);
    } else if (r.m_gridKind == GridKind::Selected) {
        TStrings* selected = stringsProperty(r.m_dbGrid, "Selected");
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
            // The index is taken before appending, and the reference after, because push_back may
            // move the elements.
            const std::size_t before = m_layout.Columns.size();
            addFieldColumn(field, nullptr);
            TColumnInfo& column = m_layout.Columns[before];
            bool ok = false;
            const int characters = parts.value(1).toInt(&ok);
            // A width part that is not a number, or not positive, leaves the width set by
            // addFieldColumn.
            if (ok && characters > 0)
                column.Width = canvas->TextWidth(QStringLiteral("W")) * characters;
            if (parts.size() > 2 && !parts[2].isEmpty())
                column.Title = parts[2];
        }
    } else {
        auto* items = qobject_cast<TCollection*>(
            objectProperty(r.m_dbGrid, r.m_gridKind == GridKind::Fields ? "Fields" : "Columns"));
        // A missing or empty collection falls back to every visible printable field of the data
        // set.
        if (!items || items->Count() == 0) {
            addDataSetColumns(dataSet);
        } else {
            // The grid's fixed columns are its indicator (when shown) and its frozen
            // data columns; the frozen ones are repeated on every bar.
            int frozen = 0;
            if (isStandardGrid()) {
                const auto* grid = qobject_cast<TDBGrid*>(r.m_dbGrid);
                // FixedCols counts the indicator too; e.g. FixedCols 3 with dgIndicator set leaves
                // 2 frozen data columns, which are items 0 and 1.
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
                // i counts collection items, skipped ones included, so a hidden frozen item still
                // takes up one of the frozen positions.
                if (isStandardGrid() && i < frozen && r.Style()->FixedCols())
                    m_layout.Columns.back().Fixed = true;
            }
        }
    }
    // Place lays the columns out within the printable width, fitting them to it when AutoFit is
    // set.
    m_layout.Place(r.PrintableWidth(), r.m_autoFit);
}

const TFont* TKwPrintData::Generation::cellFont(const TColumnInfo& column) const {
    // The report font serves a data set source, the record-number column and a report without a
    // grid; otherwise the item's Font comes first, then the grid's Font.
    if (r.m_columnSource == csDataSet || column.RecNo || !r.m_dbGrid)
        return r.Font();
    if (auto* font = qobject_cast<TFont*>(objectProperty(column.GridItem, "Font")))
        return font;
    if (auto* font = qobject_cast<TFont*>(objectProperty(r.m_dbGrid, "Font")))
        return font;
    return r.Font();
}

const TFont* TKwPrintData::Generation::titleFont(const TColumnInfo& column) const {
    // Title font order: the item's Title.Font, the grid's TitleFont, the grid's Font, then the
    // report font.
    if (r.m_columnSource == csDataSet || column.RecNo || !r.m_dbGrid)
        return r.Font();
    if (QObject* title = objectProperty(column.GridItem, "Title")) {
        if (auto* font = qobject_cast<TFont*>(objectProperty(title, "Font")))
            return font;
    }
    if (auto* font = qobject_cast<TFont*>(objectProperty(r.m_dbGrid, "TitleFont")))
        return font;
    if (auto* font = qobject_cast<TFont*>(objectProperty(r.m_dbGrid, "Font")))
        return font;
    return r.Font();
}

int TKwPrintData::Generation::measure(const TFont* font, const QString& text, int width,
                                      std::uint32_t flags) {
    TCanvas* canvas = r.Canvas();
    // The font is selected on the report before measuring, so it stays the canvas font after this
    // call.
    r.SelectFont(font);
    // One line of text is as high as the font; only wrapped or multi-line text needs the
    // full measurement.
    if (!(flags & DT_WORDBREAK) && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
            return c == QLatin1Char('\n') || c == QLatin1Char('\r');
        }))
        return canvas->Metrics().height();
    QRect rect(0, 0, width, 0);
    return canvas->DrawText(text, rect, flags | DT_CALCRECT | DT_NOPREFIX);
}

int TKwPrintData::Generation::titleHeight() {
    // The tallest title over all columns, including ones not on the current bar, plus a vertical
    // gap above and below; e.g. 14 plus a gap of 2 twice gives 18.
    int height = 0;
    for (const TColumnInfo& column : m_layout.Columns) {
        const std::uint32_t flags =
            alignmentFlags(column.TitleAlignment) | wrapFlags(r.m_wordWrapHeader);
        height = std::max(height, measure(titleFont(column), column.Title, column.Width, flags));
    }
    return height + 2 * r.m_gapVertical;
}

int TKwPrintData::Generation::rowHeight(int recordNumber) {
    // Also fills m_rowTexts, which printRow and printTallRow draw, so it must run for the current
    // record before either of them.
    int height = 0;
    m_rowTexts.resize(qsizetype(m_layout.Columns.size()));
    for (std::size_t i = 0; i < m_layout.Columns.size(); ++i) {
        const TColumnInfo& column = m_layout.Columns[i];
        QString& text = m_rowTexts[qsizetype(i)];
        text = column.RecNo ? QString::number(recordNumber) : cellText(m_columnFields[i]);
        // Record numbers and numeric cells are passed through fitNumber at the column width, so
        // they never wrap.
        if (column.RecNo || isNumber(m_columnFields[i])) {
            r.SelectFont(cellFont(column));
            text = fitNumber(r.Canvas(), text, column.Width);
        }
        const std::uint32_t flags = alignmentFlags(column.Alignment) | wrapFlags(column.WordWrap);
        height = std::max(height, measure(cellFont(column), text, column.Width, flags));
    }
    // The row is at least one line of "Wg" tall in the font the loop selected last.
    height = std::max(height, r.Canvas()->TextHeight(QStringLiteral("Wg")));
    return height + 2 * r.m_gapVertical;
}

void TKwPrintData::Generation::drawColumnLines(int top, int height, int barWidth) {
    // Draws the right edge of the bar, then a line one horizontal gap left of each column placed
    // on this bar.
    TCanvas* canvas = r.Canvas();
    const int left = r.CurrentPageInfo()->LeftMargin;
    drawLine(canvas, left + barWidth, top, left + barWidth, top + height);
    for (int i = 0; i < int(m_layout.Columns.size()); ++i) {
        if (i > m_lastColumn && !m_layout.Columns[std::size_t(i)].Fixed)
            continue;
        const int x = m_layout.ColumnX(i, m_firstColumn, left);
        if (x >= 0)
            drawLine(canvas, x - r.m_gapHorizontal, top, x - r.m_gapHorizontal, top + height);
    }
}

void TKwPrintData::Generation::printTitles(int barWidth) {
    // Draws lines above and below the title row, then the titles inside the vertical gaps, then
    // the column lines.
    TCanvas* canvas = r.Canvas();
    const int left = r.CurrentPageInfo()->LeftMargin;
    const int height = titleHeight();
    canvas->SetPen(r.GridLine());
    if (showsRowLines()) {
        drawLine(canvas, left, r.CurrentY, left + barWidth, r.CurrentY);
        drawLine(canvas, left, r.CurrentY + height, left + barWidth, r.CurrentY + height);
    }
    if (showsTitles()) {
        for (int i = 0; i < int(m_layout.Columns.size()); ++i) {
            const TColumnInfo& column = m_layout.Columns[std::size_t(i)];
            if (i > m_lastColumn && !column.Fixed)
                continue;
            const int x = m_layout.ColumnX(i, m_firstColumn, left);
            if (x < 0)
                continue;
            r.SelectFont(titleFont(column));
            const std::uint32_t flags =
                alignmentFlags(column.TitleAlignment) | DT_NOPREFIX | wrapFlags(r.m_wordWrapHeader);
            r.DrawAutoText(
                canvas, column.Title, flags,
                QRect(x, r.CurrentY + r.m_gapVertical, column.Width, height - 2 * r.m_gapVertical));
        }
    }
    if (showsColLines()) {
        canvas->SetPen(r.GridLine());
        drawColumnLines(r.CurrentY, height, barWidth);
    }
    r.CurrentY += height;
    // Banded rows start one unit below the title line.
    if (r.Style()->RowStyle() != rsNormal)
        r.CurrentY += 1;
    // Clearing PageStarted stops printBar from printing the titles again for the next record on
    // this page.
    r.PageStarted = false;
}

void TKwPrintData::Generation::printRow(int recordNumber, int height, int barWidth) {
    // Draws the texts prepared in m_rowTexts; the brush is only changed within the BrushGuard's
    // scope.
    TCanvas* canvas = r.Canvas();
    const int left = r.CurrentPageInfo()->LeftMargin;
    BrushGuard brush(canvas);
    if (r.Style()->RowStyle() != rsNormal) {
        canvas->Brush()->SetStyle(bsSolid);
        // Records 1, 3, 5 … use EvenColor() and the others OddColor().
        canvas->Brush()->SetColor(recordNumber % 2 == 1 ? r.Style()->EvenColor()
                                                        : r.Style()->OddColor());
        canvas->FillRect(QRect(left, r.CurrentY, barWidth, height));
    }
    for (int i = 0; i < int(m_layout.Columns.size()); ++i) {
        const TColumnInfo& column = m_layout.Columns[std::size_t(i)];
        if (i > m_lastColumn && !column.Fixed)
            continue;
        const int x = m_layout.ColumnX(i, m_firstColumn, left);
        if (x < 0)
            continue;
        const QRect cell(x, r.CurrentY + r.m_gapVertical, column.Width,
                         height - 2 * r.m_gapVertical);
        const TField* field = m_columnFields[std::size_t(i)];
        // Pictures are stretched to the cell and drawn only on the first page of a tall row; null
        // fields draw nothing.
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
        r.SelectFont(cellFont(column));
        const QString& text = m_rowTexts[i];
        const std::uint32_t flags =
            alignmentFlags(column.Alignment) | DT_NOPREFIX | wrapFlags(column.WordWrap);
        r.DrawAutoText(canvas, text, flags, cell);
    }
    // The column lines are drawn after the cells so that a band fill does not hide them.
    canvas->SetPen(r.GridLine());
    if (showsColLines())
        drawColumnLines(r.CurrentY, height, barWidth);
    r.CurrentY += height;
    if (showsRowLines())
        drawLine(canvas, left, r.CurrentY, left + barWidth, r.CurrentY);
}

void TKwPrintData::Generation::printTallRow(int recordNumber, int barWidth) {
    // Every cell prints the lines that fit on the page, and the row goes on on the next
    // page with the lines left.
    TCanvas* canvas = r.Canvas();
    // Each cell is split into lines at its column width and font, and slices deals these lines out
    // page by page.
    autoreport::RowSlices slices;
    for (std::size_t i = 0; i < m_layout.Columns.size(); ++i) {
        const TColumnInfo& column = m_layout.Columns[i];
        r.SelectFont(cellFont(column));
        slices.AddCell(canvas->TextLines(m_rowTexts[qsizetype(i)], column.Width,
                                         alignmentFlags(column.Alignment) | DT_NOPREFIX |
                                             wrapFlags(column.WordWrap)),
                       canvas->Metrics().height());
    }
    QStringList parts;
    while (true) {
        // Each page has a canvas of its own: asked for anew after a page is started.
        const int room = r.BottomY - r.CurrentY - 2 * r.m_gapVertical - 1;
        // Next fills parts with each cell's text for this page; the piece is at least one "Wg"
        // line tall.
        const int height =
            std::max(r.Canvas()->TextHeight(QStringLiteral("Wg")), slices.Next(room, parts));
        for (qsizetype i = 0; i < parts.size(); ++i)
            m_rowTexts[i] = parts[i];
        printRow(recordNumber, height + 2 * r.m_gapVertical, barWidth);
        if (!slices.More())
            break;
        // Later pieces skip pictures and start on a new page, under repeated titles where the
        // style asks for them.
        m_continuedRow = true;
        continueOnNewPage(barWidth);
    }
    // Reset so the next record's pictures are drawn again.
    m_continuedRow = false;
}

int TKwPrintData::Generation::selectedCount() const {
    // The handler's count; the grid's when no handler is called.
    if (int count = 0; r.OnGetSelectedCount.Invoke(&r, count))
        return count;
    if (!isStandardGrid())
        return 0;
    return qobject_cast<TDBGrid*>(r.m_dbGrid)->SelectedRows().Count();
}

TBookmark TKwPrintData::Generation::selectedBookmark(int index) const {
    // The handler's bookmark; the grid's when no handler is called.
    if (QByteArray selected; r.OnGetNextSelected.Invoke(&r, index, selected))
        return selected;
    if (!isStandardGrid())
        return {};
    const TBookmarkList& rows = qobject_cast<TDBGrid*>(r.m_dbGrid)->SelectedRows();
    return index >= 0 && index < rows.Count() ? rows.Items(index) : TBookmark();
}

bool TKwPrintData::Generation::calcApplies(const TKwRACalculation* calc, bool endReached,
                                           bool measuring) const {
    // A calculation reset by a group is listed when its value has changed since it was last
    // printed and its group has just ended; any other calculation is listed only at the end of the
    // data, and never while measuring.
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

std::vector<std::vector<TKwRACalculation*>>
TKwPrintData::Generation::calcLines(bool endReached) const {
    // A calculation goes on the first line where neither its caption column nor its value
    // column is taken, so that a subtotal and a total that share a column are printed one
    // under the other.
    std::vector<std::vector<TKwRACalculation*>> lines;
    // taken[i] holds the columns already used on lines[i].
    std::vector<std::vector<int>> taken;
    const int count = int(m_layout.Columns.size());
    for (int c = 0; c < r.m_calculations->Count(); ++c) {
        TKwRACalculation* calc = r.m_calculations->Items(c);
        if (!calcApplies(calc, endReached, false))
            continue;
        std::vector<int> columns;
        // Columns outside the layout are dropped, and a caption in the value's own column is
        // counted once; a calculation with neither column in range is left out.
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

QString TKwPrintData::Generation::calcText(const TKwRACalculation* calc, int column) {
    // Any column other than the value column gets the caption; a caption sharing the value column
    // is put before the value and not fitted.
    if (calc->FieldColNum() != column)
        return calc->Caption();
    QString value = calc->CurValue() ? calc->CurValue()->toText() : QString();
    const bool number = calc->CurValue() && (calc->CurValue()->kind() == Variant::Kind::Integer ||
                                             calc->CurValue()->kind() == Variant::Kind::Real ||
                                             calc->CurValue()->kind() == Variant::Kind::Currency);
    if (calc->CaptionColNum() == column)
        return calc->Caption() + value;
    // Only integer, real and currency values are fitted to the column width in the calculation's
    // font.
    if (number) {
        r.SelectFont(calc->Font());
        value = fitNumber(r.Canvas(), value, m_layout.Columns[std::size_t(column)].Width);
    }
    return value;
}

int TKwPrintData::Generation::calcLineHeight(const std::vector<TKwRACalculation*>& line) {
    // Starts from one "Wg" line in the canvas's current font and grows to the tallest text of the
    // calculations on this line.
    int height = r.Canvas()->TextHeight(QStringLiteral("Wg"));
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

int TKwPrintData::Generation::calcRowHeight(bool endReached) {
    // The lines stack, so the row is the sum of their heights plus a vertical gap above and below,
    // and at least one "Wg" line.
    int height = 0;
    for (const auto& line : calcLines(endReached))
        height += calcLineHeight(line);
    height = std::max(height, r.Canvas()->TextHeight(QStringLiteral("Wg")));
    return height + 2 * r.m_gapVertical;
}

void TKwPrintData::Generation::printCalcRow(bool endReached, int height, int barWidth) {
    // Calls calcLines again with the same endReached, so the lines match those that calcRowHeight
    // measured.
    TCanvas* canvas = r.Canvas();
    const int left = r.CurrentPageInfo()->LeftMargin;
    std::vector<TKwRACalculation*> printedValues;
    int y = r.CurrentY + r.m_gapVertical;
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
                r.SelectFont(calc->Font());
                const std::uint32_t flags =
                    alignmentFlags(calc->Alignment()) | DT_NOPREFIX | wrapFlags(calc->WordWrap());
                r.DrawAutoText(canvas, text, flags, QRect(x, y, column.Width, lineHeight));
            }
        }
        y += lineHeight;
    }
    // Storing the printed value as the previous one makes Changed() false until the value moves,
    // so a group-reset calculation is listed again only when its value differs.
    for (TKwRACalculation* calc : printedValues) {
        if (calc->CurValue())
            calc->SetPrevValue(*calc->CurValue());
    }
    canvas->SetPen(r.GridLine());
    if (showsColLines())
        drawColumnLines(r.CurrentY, height, barWidth);
    r.CurrentY += height;
    if (showsRowLines())
        drawLine(canvas, left, r.CurrentY, left + barWidth, r.CurrentY);
}

void TKwPrintData::StartPage(bool NewBar) {
    // Runs on every new page, new bars included; only page-reset calculations without a group
    // restart here.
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
    // Takes the bookmark when constructed; the destructor goes back to it, ignores an Exception if
    // the record has gone, and frees the bookmark in either case.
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
    // The data set is checked before the document begins, so a missing or inactive one throws
    // without starting output.
    TDataSet* dataSet = ReportedDataSet();
    SetHighlightDataSet(dataSet);
    const ControlsGuard controls(*dataSet);
    {
        // The inner scope returns the data set to its record before EndDoc runs.
        const BookmarkGuard bookmark(*dataSet);
        BeginDoc();
        StartPage(false);
        m_generation->printBars(dataSet);
    }
    EndDoc();
    // The current page and bar go back to the first after generation.
    SetCurPage(0);
    SetCurBar(0);
}

void TKwPrintData::Generation::printBars(TDataSet* dataSet) {
    // remaining starts as the width of every column; each bar is at most one printable width wide.
    buildColumns(dataSet);
    const int columnCount = int(m_layout.Columns.size());
    const int lastIndex = columnCount - 1;
    int remaining = m_layout.TotalWidth(0, lastIndex, r.PrintableWidth());
    m_firstColumn = 0;
    // Selection mode needs both SelectedRecord and a grid source; with a data set source every
    // record prints.
    m_bySelection = r.m_selectedRecord && r.m_columnSource == csDBGrid;
    while (true) {
        const int printable = r.PrintableWidth();
        const int barWidth = std::min(printable, remaining);
        m_lastColumn = columnCount > 0 ? m_layout.BarLastColumn(m_firstColumn, barWidth) : -1;
        // Example: columns 2500 wide on a 1000-wide page give a first bar 1000 wide; further bars
        // follow while more than a page's width remains and columns are left.
        const bool anotherBar = printable < remaining && m_lastColumn < lastIndex;
        printBar(dataSet, barWidth);
        if (!anotherBar || ProgressCancelled())
            break;
        remaining -= m_layout.TotalWidth(m_firstColumn, m_lastColumn, printable);
        m_firstColumn = m_lastColumn + 1;
        // A new bar starts on a new page of its own.
        r.StartPage(true);
    }
}

void TKwPrintData::Generation::startGroups(TDataSet* dataSet) {
    // Every calculation restarts, and group names are upper-cased in their settings so that later
    // comparisons with Group::FieldName match.
    m_groups.clear();
    for (int i = 0; i < r.m_calculations->Count(); ++i) {
        TKwRACalculation* calc = r.m_calculations->Items(i);
        calc->ResetValues();
        TKwRCalculation* settings = calc->Calculation();
        if (settings->ResetGroup().isEmpty())
            continue;
        settings->SetResetGroup(settings->ResetGroup().toUpper());
        // Several calculations may name the same group; one Group is kept per name.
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

void TKwPrintData::Generation::continueOnNewPage(int barWidth) {
    // Titles are repeated on the new page only when the style fixes the rows; otherwise the row
    // starts one unit down.
    r.StartPage(false);
    if (r.Style()->FixedRows()) {
        printTitles(barWidth);
    } else {
        r.CurrentY += 1;
        r.PageStarted = false;
    }
}

void TKwPrintData::Generation::printBar(TDataSet* dataSet, int barWidth) {
    // Groups and calculations start again with every bar.
    startGroups(dataSet);
    dataSet->First();
    m_selected = m_bySelection ? selectedCount() : 0;
    // n is the 1-based number of the record being printed and also the record number shown.
    r.PrintOnceOnlyHeader();
    int n = 0;
    while (!ProgressCancelled() && (m_bySelection ? n < m_selected : !dataSet->Eof())) {
        ++n;
        if (m_bySelection)
            dataSet->GotoBookmark(selectedBookmark(n - 1));
        if (r.PageStarted) {
            // The report's first page always gets titles; later pages get them only with fixed
            // rows.
            if (r.Style()->FixedRows() || r.CurPage() == 0) {
                printTitles(barWidth);
            } else {
                r.CurrentY += 1;
                r.PageStarted = false;
            }
        } else {
            r.CurrentY += 1;
        }
        printRecord(dataSet, n, barWidth);
        bool endReached;
        if (m_bySelection) {
            endReached = n >= m_selected;
            // The data set moves on to the next record before the calculations, so the group
            // values read there belong to the following record.
            if (!endReached)
                dataSet->GotoBookmark(selectedBookmark(n));
        } else {
            dataSet->Next();
            endReached = dataSet->Eof();
        }
        if (r.m_calculations->Count() > 0)
            printCalculationsDue(dataSet, endReached ? -1 : n, barWidth);
    }
    r.PrintOnceOnlyFooter();
}

void TKwPrintData::Generation::printRecord(TDataSet* dataSet, int recordNumber, int barWidth) {
    // The row goes to a new page before it is counted, so that a calculation restarted by
    // the page start includes it.
    const int height = rowHeight(recordNumber);
    if (r.CurrentY + height >= r.BottomY)
        continueOnNewPage(barWidth);
    for (Group& group : m_groups)
        group.RowValue = group.Field->Value();
    const TDataSetList calcDataSets{dataSet};
    for (int i = 0; i < r.m_calculations->Count(); ++i) {
        TKwRACalculation* calc = r.m_calculations->Items(i);
        // Each calculation's FieldName is evaluated as an expression on this data set, adding this
        // record to its running accumulator.
        calc->SetCurValue(EvaluateExpression(calcDataSets, calc->FieldName(), QString(),
                                             calc->Calculation()->CalcType(),
                                             calc->Calculation()->Running()));
    }
    // Checked again after a new page: a row still too tall for it is split across pages.
    if (r.CurrentY + height >= r.BottomY)
        printTallRow(recordNumber, barWidth); // taller than a page even on a new one
    else
        printRow(recordNumber, height, barWidth);
}

// After the record numbered recordNumber (-1 after the last one): the calculation row when a
// group ends or the data does, and the calculations of ended groups start again.
void TKwPrintData::Generation::printCalculationsDue(TDataSet* dataSet, int recordNumber,
                                                    int barWidth) {
    // Reads every group field on the record after the one printed; the row is printed only when a
    // group changed or the data ended.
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
    // The calculation row goes to a new page as a whole when it does not fit.
    if (r.CurrentY + calcHeight >= r.BottomY)
        continueOnNewPage(barWidth);
    printCalcRow(endReached, calcHeight, barWidth);
    if (!endReached && !m_bySelection)
        dataSet->Next();
    for (Group& group : m_groups) {
        if (!group.Changed())
            continue;
        // Calculations of an ended group restart; group names were upper-cased in startGroups, so
        // they compare equal here.
        for (int i = 0; i < r.m_calculations->Count(); ++i) {
            TKwRACalculation* calc = r.m_calculations->Items(i);
            if (calc->Calculation()->ResetType() == rtEndGroup &&
                calc->Calculation()->ResetGroup() == group.FieldName)
                calc->ResetValues();
        }
        // Cleared values are set again by printRecord and this method before the group is tested
        // next.
        group.RowValue = Variant::null();
        group.NextValue = Variant::null();
    }
}

} // namespace kw
