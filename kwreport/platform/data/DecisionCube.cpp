#include "DecisionCube.h"

#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/NumberFormat.h"
#include "platform/data/ControlsGuard.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace kw {

namespace {

// Splits at commas outside parentheses and quotes.
QStringList splitTopLevel(const QString& text) {
    QStringList parts;
    int depth = 0;
    QChar quote;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            --depth;
        } else if (ch == u',' && depth == 0) {
            parts << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << text.mid(start).trimmed();
    return parts;
}

// The position of a keyword outside parentheses and quotes, from `from`; -1 when absent.
int findKeyword(const QString& text, const QString& keyword, int from = 0) {
    int depth = 0;
    QChar quote;
    for (int i = from; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == u'\'' || ch == u'"') {
            quote = ch;
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            --depth;
        } else if (depth == 0 &&
                   text.mid(i, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0) {
            const bool startOk = i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == u'_');
            const int end = i + int(keyword.size());
            const bool endOk =
                end >= text.size() || !(text[end].isLetterOrNumber() || text[end] == u'_');
            if (startOk && endOk)
                return i;
        }
    }
    return -1;
}

QString unquoteIdentifier(QString name) {
    name = name.trimmed();
    if (name.size() >= 2 && ((name.front() == u'"' && name.back() == u'"') ||
                             (name.front() == u'[' && name.back() == u']')))
        name = name.mid(1, name.size() - 2);
    return name;
}

// "SUM( AmountPaid )" → "AmountPaid"; the whole text for anything else.
QString aggregateArgument(const QString& expression) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*\\w+\\s*\\(\\s*(?:DISTINCT\\s+)?(.*?)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(expression);
    if (!m.hasMatch())
        return expression.trimmed();
    return unquoteIdentifier(m.captured(1));
}

bool isCurrencyType(TFieldType type) {
    return type == ftCurrency || type == ftBCD;
}

// Amounts are summed by default; whole numbers are usually keys and are grouped.
bool isMeasureType(TFieldType type) {
    return type == ftFloat || type == ftCurrency || type == ftBCD;
}

// A key that tells apart the distinct values of a dimension.
QString valueKey(const Variant& value) {
    if (value.isNull() || value.isEmpty())
        return QStringLiteral("z");
    if (value.isNumeric())
        return QLatin1Char('n') + QString::number(value.toNumber(), 'g', 17);
    return QLatin1Char('t') + value.toText();
}

// Nulls first, numbers and dates by value, the rest by text.
bool valueLess(const Variant& a, const Variant& b) {
    const bool an = a.isNull() || a.isEmpty();
    const bool bn = b.isNull() || b.isEmpty();
    if (an || bn)
        return an && !bn;
    if (a.isNumeric() && b.isNumeric())
        return a.toNumber() < b.toNumber();
    if (a.isNumeric() != b.isNumeric())
        return a.isNumeric();
    return QString::localeAwareCompare(a.toText(), b.toText()) < 0;
}

} // namespace

// ---------------------------------------------------------------------------------------

TDecisionQuery::TDecisionQuery(TComponent* AOwner) : TQuery(AOwner) {}

std::vector<TDecisionQuery::SelectItem> TDecisionQuery::selectItems() const {
    std::vector<SelectItem> items;
    const QString text = SQL().Text().simplified();
    const int select = findKeyword(text, QStringLiteral("SELECT"));
    const int from = findKeyword(text, QStringLiteral("FROM"), select < 0 ? 0 : select);
    if (select < 0 || from < 0)
        return items;
    QString list = text.mid(select + 6, from - select - 6).trimmed();
    if (list.startsWith(QLatin1String("DISTINCT "), Qt::CaseInsensitive))
        list = list.mid(9);
    static const QRegularExpression aggregate(
        QStringLiteral("^\\s*(SUM|COUNT|AVG|MIN|MAX|TOTAL)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& part : splitTopLevel(list)) {
        SelectItem item;
        QString expression = part;
        const int as = findKeyword(part, QStringLiteral("AS"));
        if (as > 0) {
            expression = part.left(as).trimmed();
            item.name = unquoteIdentifier(part.mid(as + 2));
        } else {
            // A plain column is named after the column, an expression after its text.
            const int dot = findKeyword(part, QStringLiteral("."));
            item.name =
                unquoteIdentifier(dot >= 0 && !part.contains(u'(') ? part.mid(dot + 1) : part);
        }
        const QRegularExpressionMatch m = aggregate.match(expression);
        if (m.hasMatch()) {
            item.aggregate = true;
            const QString fn = m.captured(1).toUpper();
            item.type = fn == QLatin1String("COUNT") ? dimCount
                        : fn == QLatin1String("AVG") ? dimAverage
                                                     : dimSum;
        }
        items.push_back(item);
    }
    return items;
}

TDimensionType TDecisionQuery::FieldDimensionType(const QString& FieldName) const {
    const std::vector<SelectItem> items = selectItems();
    if (Active()) {
        if (TField* field = FindField(FieldName);
            field && std::size_t(field->Index()) < items.size())
            return items[std::size_t(field->Index())].type;
    }
    for (const SelectItem& item : items)
        if (item.name.compare(FieldName, Qt::CaseInsensitive) == 0)
            return item.type;
    return dimDimension;
}

bool TDecisionQuery::IsAggregateField(const QString& FieldName) const {
    const std::vector<SelectItem> items = selectItems();
    if (Active()) {
        if (TField* field = FindField(FieldName);
            field && std::size_t(field->Index()) < items.size())
            return items[std::size_t(field->Index())].aggregate;
    }
    for (const SelectItem& item : items)
        if (item.name.compare(FieldName, Qt::CaseInsensitive) == 0)
            return item.aggregate;
    return false;
}

// ---------------------------------------------------------------------------------------

TCubeDim::TCubeDim(TCollection* Collection) : TCollectionItem(Collection) {}

void TCubeDim::SetActive(bool Value) {
    m_active = Value;
    Changed(false);
}

void TCubeDim::SetBaseName(const QString& Value) {
    m_baseName = Value;
    Changed(false);
}

void TCubeDim::SetBinType(TBinType Value) {
    m_binType = Value;
    Changed(false);
}

void TCubeDim::SetDimensionType(TDimensionType Value) {
    m_dimensionType = Value;
    Changed(false);
}

void TCubeDim::SetName(const QString& Value) {
    m_name = Value;
    Changed(false);
}

void TCubeDim::SetFormat(const QString& Value) {
    m_format = Value;
    Changed(false);
}

QString TCubeDim::DisplayName() const {
    return m_name.isEmpty() ? m_baseName : m_name;
}

void TCubeDim::Assign(TPersistent* Source) {
    if (auto* other = qobject_cast<TCubeDim*>(Source)) {
        m_baseName = other->m_baseName;
        m_name = other->m_name;
        m_format = other->m_format;
        m_binType = other->m_binType;
        m_dimensionType = other->m_dimensionType;
        m_active = other->m_active;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

TCubeDims::TCubeDims(TDecisionCube* Cube)
    : TOwnedCollection(Cube, TCollection::itemClass<TCubeDim>()) {
    SetPropName(QStringLiteral("DimensionMap"));
}

TCubeDim* TCubeDims::Find(const QString& BaseName) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->BaseName().compare(BaseName, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

// ---------------------------------------------------------------------------------------

TDecisionCube::TDecisionCube(TComponent* AOwner)
    : TComponent(AOwner), m_dimensionMap(new TCubeDims(this)) {}

TDecisionCube::~TDecisionCube() {
    delete m_dimensionMap;
}

void TDecisionCube::SetActive(bool Value) {
    if (Value == m_active)
        return;
    if (Value) {
        build();
        m_active = true;
    } else {
        clear();
        m_active = false;
    }
    Q_EMIT CubeChanged();
}

void TDecisionCube::Refresh() {
    if (!m_active)
        return;
    clear();
    try {
        build();
    } catch (...) {
        m_active = false;
        Q_EMIT CubeChanged();
        throw;
    }
    Q_EMIT CubeChanged();
}

void TDecisionCube::SetDataSet(TDataSet* Value) {
    if (Value == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveFreeNotification(this);
    SetActive(false);
    m_dataSet = Value;
    if (m_dataSet)
        m_dataSet->FreeNotification(this);
}

void TDecisionCube::SetDimensionMap(TCubeDims* Value) {
    if (Value && Value != m_dimensionMap)
        m_dimensionMap->Assign(Value);
}

void TDecisionCube::SetMaxDimensions(int Value) {
    m_maxDimensions = std::max(1, Value);
}

void TDecisionCube::SetMaxSummaries(int Value) {
    m_maxSummaries = std::max(1, Value);
}

TCubeDim* TDecisionCube::Dimension(int Index) const {
    if (Index < 0 || Index >= DimensionCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_dims[std::size_t(Index)];
}

TCubeDim* TDecisionCube::Summary(int Index) const {
    if (Index < 0 || Index >= SummaryCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_summaries[std::size_t(Index)];
}

int TDecisionCube::ValueCount(int Dim) const {
    Dimension(Dim);
    return int(m_values[std::size_t(Dim)].size());
}

Variant TDecisionCube::Value(int Dim, int Index) const {
    if (Index < 0 || Index >= ValueCount(Dim))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_values[std::size_t(Dim)][std::size_t(Index)].value;
}

QString TDecisionCube::ValueText(int Dim, int Index) const {
    if (Index < 0 || Index >= ValueCount(Dim))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_values[std::size_t(Dim)][std::size_t(Index)].text;
}

Variant TDecisionCube::SummaryValue(int Summary, double Sum, std::int64_t Count) const {
    const TCubeDim* dim = this->Summary(Summary);
    if (Count == 0)
        return Variant::null();
    switch (dim->DimensionType()) {
    case dimCount:
        if (m_summaryPreCounted[std::size_t(Summary)])
            return Variant::fromInteger(std::int32_t(std::llround(Sum)));
        return Variant::fromInteger(std::int32_t(Count));
    case dimAverage:
        return Variant::fromReal(Sum / double(Count));
    default:
        if (m_summaryIsCurrency[std::size_t(Summary)])
            return Variant::fromCurrency(Currency::fromDouble(Sum));
        return Variant::fromReal(Sum);
    }
}

QString TDecisionCube::SummaryText(int Summary, const Variant& Value) const {
    if (Value.isNull() || Value.isEmpty())
        return QString();
    const TCubeDim* dim = this->Summary(Summary);
    if (!dim->Format().isEmpty())
        return FormatFloat(dim->Format(), Value.toNumber());
    if (dim->DimensionType() == dimCount)
        return FormatFloat(QStringLiteral("#,##0"), Value.toNumber());
    if (m_summaryIsCurrency[std::size_t(Summary)] || dim->DimensionType() == dimAverage)
        return FormatFloat(QStringLiteral("#,##0.00"), Value.toNumber());
    return FormatFloat(QStringLiteral("#,##0.##"), Value.toNumber());
}

void TDecisionCube::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_dataSet) {
        m_dataSet = nullptr;
        if (m_active) {
            clear();
            m_active = false;
            Q_EMIT CubeChanged();
        }
    }
}

void TDecisionCube::clear() {
    m_dims.clear();
    m_summaries.clear();
    m_summaryIsCurrency.clear();
    m_summaryPreCounted.clear();
    m_values.clear();
    m_cells.clear();
    m_recordCount = 0;
}

void TDecisionCube::build() {
    clear();
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("Missing DataSet property"));
    TDataSet* ds = m_dataSet;
    if (!ds->Active())
        ds->Open();
    auto* query = qobject_cast<TDecisionQuery*>(ds);

    if (m_dimensionMap->Count() == 0) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const TField* field = ds->Field(i);
            TCubeDim* dim = m_dimensionMap->Add();
            dim->SetBaseName(field->FieldName());
            TDimensionType type = dimDimension;
            if (query)
                type = query->FieldDimensionType(field->FieldName());
            else if (isMeasureType(field->DataType()))
                type = dimSum;
            dim->SetDimensionType(type);
            if (type != dimDimension) {
                const QString base = aggregateArgument(field->FieldName());
                const QString what = type == dimCount     ? QStringLiteral("COUNT OF ")
                                     : type == dimAverage ? QStringLiteral("AVERAGE OF ")
                                                          : QStringLiteral("SUM OF ");
                dim->SetName(what + (base == QLatin1String("*") ? QString() : base));
            }
        }
    }

    std::vector<TField*> dimFields;
    std::vector<TField*> sumFields;
    for (int i = 0; i < m_dimensionMap->Count(); ++i) {
        TCubeDim* dim = m_dimensionMap->Items(i);
        if (!dim->Active())
            continue;
        TField* field = ds->FieldByName(dim->BaseName());
        if (dim->DimensionType() == dimDimension) {
            if (int(m_dims.size()) < m_maxDimensions) {
                m_dims.push_back(dim);
                dimFields.push_back(field);
            }
        } else if (int(m_summaries.size()) < m_maxSummaries) {
            m_summaries.push_back(dim);
            sumFields.push_back(field);
            m_summaryIsCurrency.push_back(isCurrencyType(field->DataType()));
            m_summaryPreCounted.push_back(query && dim->DimensionType() == dimCount &&
                                          query->IsAggregateField(field->FieldName()));
        }
    }

    // Distinct values per dimension, in order of appearance, then sorted below.
    std::vector<QHash<QString, int>> keys(m_dims.size());
    m_values.assign(m_dims.size(), {});
    std::map<std::vector<int>, std::size_t> cellIndex;
    const std::size_t nSum = m_summaries.size();

    TBookmark bookmark = ds->GetBookmark();
    try {
        const ControlsGuard controls(*ds);
        ds->First();
        std::vector<int> coords(m_dims.size());
        while (!ds->Eof()) {
            for (std::size_t d = 0; d < m_dims.size(); ++d) {
                const TField* field = dimFields[d];
                Variant value = field->Value();
                QString text;
                const TBinType bin = m_dims[d]->BinType();
                const QString format = m_dims[d]->Format();
                const bool dateField = field->DataType() == ftDate ||
                                       field->DataType() == ftDateTime ||
                                       value.kind() == Variant::Kind::Date;
                if (bin != binNone && dateField && !value.isNull()) {
                    const DateTimeParts p = DecodeDateTime(field->AsDateTime());
                    const int month = bin == binYear      ? 1
                                      : bin == binQuarter ? (p.month - 1) / 3 * 3 + 1
                                                          : p.month;
                    const double start = EncodeDate(p.year, month, 1);
                    value = Variant::fromDate(start);
                    if (!format.isEmpty())
                        text = FormatDateTime(format, start);
                    else if (bin == binYear)
                        text = QString::number(p.year);
                    else if (bin == binQuarter)
                        text = QStringLiteral("Q%1 %2").arg((p.month - 1) / 3 + 1).arg(p.year);
                    else
                        text = FormatDateTime(QStringLiteral("mmm yyyy"), start);
                } else {
                    text = field->DisplayText();
                }
                const QString key = valueKey(value);
                auto it = keys[d].constFind(key);
                if (it == keys[d].constEnd()) {
                    it = keys[d].insert(key, int(m_values[d].size()));
                    m_values[d].push_back({value, text});
                }
                coords[d] = it.value();
            }
            auto [pos, inserted] = cellIndex.try_emplace(coords, m_cells.size());
            if (inserted)
                m_cells.push_back(
                    {coords, std::vector<double>(nSum), std::vector<std::int64_t>(nSum)});
            Cell& cell = m_cells[pos->second];
            for (std::size_t s = 0; s < nSum; ++s) {
                const TField* field = sumFields[s];
                if (field->IsNull())
                    continue;
                cell.sums[s] += field->AsFloat();
                ++cell.counts[s];
            }
            ++m_recordCount;
            ds->Next();
        }
        if (!bookmark.isEmpty())
            ds->GotoBookmark(bookmark);
    } catch (...) {
        clear();
        throw;
    }

    // Sort each dimension's values and renumber the cells' coordinates.
    for (std::size_t d = 0; d < m_dims.size(); ++d) {
        std::vector<int> order(m_values[d].size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return valueLess(m_values[d][std::size_t(a)].value, m_values[d][std::size_t(b)].value);
        });
        std::vector<int> newIndex(order.size());
        std::vector<DimValue> sorted;
        sorted.reserve(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            newIndex[std::size_t(order[i])] = int(i);
            sorted.push_back(std::move(m_values[d][std::size_t(order[i])]));
        }
        m_values[d] = std::move(sorted);
        for (Cell& cell : m_cells)
            cell.coords[d] = newIndex[std::size_t(cell.coords[d])];
    }
}

// ---------------------------------------------------------------------------------------

TDecisionSource::TDecisionSource(TComponent* AOwner) : TComponent(AOwner) {}

TDecisionSource::~TDecisionSource() = default;

void TDecisionSource::SetDecisionCube(TDecisionCube* Value) {
    if (Value == m_cube)
        return;
    if (m_cube) {
        QObject::disconnect(m_cube, nullptr, this, nullptr);
        m_cube->RemoveFreeNotification(this);
    }
    m_cube = Value;
    m_axes.clear();
    if (m_cube) {
        m_cube->FreeNotification(this);
        QObject::connect(m_cube, &TDecisionCube::CubeChanged, this, [this] { cubeChanged(); });
    }
    cubeChanged();
}

void TDecisionSource::SetCurrentSummary(int Value) {
    m_summary = std::max(0, Value);
    recompute();
}

QString TDecisionSource::SummaryName() const {
    if (!m_cube || !m_cube->Active() || m_summary >= m_cube->SummaryCount())
        return QString();
    return m_cube->Summary(m_summary)->DisplayName();
}

TPivotAxis TDecisionSource::DimensionAxis(int Dim) const {
    if (Dim < 0 || Dim >= int(m_axes.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Dim));
    return m_axes[std::size_t(Dim)];
}

void TDecisionSource::SetDimensionAxis(int Dim, TPivotAxis Axis, int Position) {
    DimensionAxis(Dim);
    std::erase(m_rowDims, Dim);
    std::erase(m_colDims, Dim);
    m_axes[std::size_t(Dim)] = Axis;
    std::vector<int>* list = Axis == paRows ? &m_rowDims : Axis == paColumns ? &m_colDims : nullptr;
    if (list) {
        if (Position < 0 || Position > int(list->size()))
            Position = int(list->size());
        list->insert(list->begin() + Position, Dim);
    }
    recompute();
}

void TDecisionSource::SwapAxes() {
    std::swap(m_rowDims, m_colDims);
    for (TPivotAxis& axis : m_axes)
        if (axis != paInactive)
            axis = axis == paRows ? paColumns : paRows;
    recompute();
}

QString TDecisionSource::DimensionName(int Dim) const {
    if (!m_cube || !m_cube->Active())
        return QString();
    return m_cube->Dimension(Dim)->DisplayName();
}

QString TDecisionSource::RowLabel(int Row, int Level) const {
    if (Row < 0 || Row >= RowCount() || Level < 0 || Level >= int(m_rowDims.size()))
        return QString();
    const int dim = m_rowDims[std::size_t(Level)];
    return m_cube->ValueText(dim, m_rowKeys[std::size_t(Row)][std::size_t(Level)]);
}

QString TDecisionSource::ColLabel(int Col, int Level) const {
    if (Col < 0 || Col >= ColCount() || Level < 0 || Level >= int(m_colDims.size()))
        return QString();
    const int dim = m_colDims[std::size_t(Level)];
    return m_cube->ValueText(dim, m_colKeys[std::size_t(Col)][std::size_t(Level)]);
}

Variant TDecisionSource::Value(int Col, int Row) const {
    if (!m_cube || !m_cube->Active() || m_summary >= m_cube->SummaryCount() || Col < -1 ||
        Col >= ColCount() || Row < -1 || Row >= RowCount())
        return Variant::null();
    const std::size_t c = Col < 0 ? m_colKeys.size() : std::size_t(Col);
    const std::size_t r = Row < 0 ? m_rowKeys.size() : std::size_t(Row);
    const Accumulator& acc = m_grid[r * (m_colKeys.size() + 1) + c];
    return m_cube->SummaryValue(m_summary, acc.sum, acc.count);
}

QString TDecisionSource::ValueText(int Col, int Row) const {
    const Variant value = Value(Col, Row);
    return value.isNull() ? QString() : m_cube->SummaryText(m_summary, value);
}

void TDecisionSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_cube) {
        m_cube = nullptr;
        m_axes.clear();
        cubeChanged();
    }
}

void TDecisionSource::cubeChanged() {
    const int count = m_cube && m_cube->Active() ? m_cube->DimensionCount() : 0;
    if (int(m_axes.size()) != count) {
        // A new cube: the first dimension down, the second across, the rest left out.
        m_axes.assign(std::size_t(count), paInactive);
        m_rowDims.clear();
        m_colDims.clear();
        for (int d = 0; d < count && d < 2; ++d) {
            m_axes[std::size_t(d)] = d == 0 ? paRows : paColumns;
            (d == 0 ? m_rowDims : m_colDims).push_back(d);
        }
    }
    recompute();
}

void TDecisionSource::recompute() {
    m_rowKeys.clear();
    m_colKeys.clear();
    m_grid.clear();
    if (m_cube && m_cube->Active()) {
        auto project = [](const std::vector<int>& coords, const std::vector<int>& dims) {
            std::vector<int> key;
            key.reserve(dims.size());
            for (int d : dims)
                key.push_back(coords[std::size_t(d)]);
            return key;
        };
        std::map<std::vector<int>, int> rows;
        std::map<std::vector<int>, int> cols;
        for (const TDecisionCube::Cell& cell : m_cube->Cells()) {
            rows.emplace(project(cell.coords, m_rowDims), 0);
            cols.emplace(project(cell.coords, m_colDims), 0);
        }
        // An axis without dimensions has its one entry even when no record was read.
        if (m_rowDims.empty())
            rows.emplace(std::vector<int>(), 0);
        if (m_colDims.empty())
            cols.emplace(std::vector<int>(), 0);
        for (auto& [key, index] : rows) {
            index = int(m_rowKeys.size());
            m_rowKeys.push_back(key);
        }
        for (auto& [key, index] : cols) {
            index = int(m_colKeys.size());
            m_colKeys.push_back(key);
        }
        const std::size_t width = m_colKeys.size() + 1;
        m_grid.assign(width * (m_rowKeys.size() + 1), {});
        if (m_summary < m_cube->SummaryCount()) {
            const std::size_t s = std::size_t(m_summary);
            const std::size_t totalCol = m_colKeys.size();
            const std::size_t totalRow = m_rowKeys.size();
            for (const TDecisionCube::Cell& cell : m_cube->Cells()) {
                const std::size_t r = std::size_t(rows[project(cell.coords, m_rowDims)]);
                const std::size_t c = std::size_t(cols[project(cell.coords, m_colDims)]);
                for (std::size_t at : {r * width + c, r * width + totalCol, totalRow * width + c,
                                       totalRow * width + totalCol}) {
                    m_grid[at].sum += cell.sums[s];
                    m_grid[at].count += cell.counts[s];
                }
            }
        }
    }
    Q_EMIT PivotChanged();
}

} // namespace kw
