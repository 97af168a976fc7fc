#pragma once

#include "Query.h"

#include "platform/classes/Collection.h"
#include "platform/core/Variant.h"

#include <QObject>

#include <cstdint>
#include <vector>

namespace kw {

class TDecisionCube;
class TDecisionSource;

// Enumerations of the cube.
class DecisionTypes {
    Q_GADGET
public:
    // What a field of the cube's data set is: a dimension (the values are grouped by it)
    // or a summary (its values are added up, counted or averaged per group).
    enum TDimensionType { dimDimension, dimSum, dimCount, dimAverage };
    Q_ENUM(TDimensionType)
    // How the values of a date dimension are grouped.
    enum TBinType { binNone, binYear, binQuarter, binMonth };
    Q_ENUM(TBinType)
    // Where a dimension is shown by a decision source.
    enum TPivotAxis { paRows, paColumns, paInactive };
    Q_ENUM(TPivotAxis)
};

using TDimensionType = DecisionTypes::TDimensionType;
using TBinType = DecisionTypes::TBinType;
using TPivotAxis = DecisionTypes::TPivotAxis;
using enum DecisionTypes::TDimensionType;
using enum DecisionTypes::TBinType;
using enum DecisionTypes::TPivotAxis;

// A query for a decision cube. Its select list names the dimensions (the columns of the
// GROUP BY clause, or every plain column) and the summaries (aggregate expressions such
// as SUM(AmountPaid), COUNT(*) and AVG(Qty)); the cube takes its default dimension map
// from there.
class TDecisionQuery : public TQuery {
    Q_OBJECT
public:
    explicit TDecisionQuery(TComponent* AOwner = nullptr);

    // How the cube treats a field of the open query: dimDimension for grouped columns,
    // dimSum for SUM(...) and other plain values, dimCount for COUNT(...), dimAverage for
    // AVG(...). The text of the statement decides, so this works before the query opens.
    TDimensionType FieldDimensionType(const QString& FieldName) const;
    // Whether the field holds an aggregate the database already computed per group (the
    // cube then adds counts up instead of counting rows).
    bool IsAggregateField(const QString& FieldName) const;

private:
    struct SelectItem {
        QString name;
        TDimensionType type = dimDimension;
        bool aggregate = false;
    };
    std::vector<SelectItem> selectItems() const;
};

// One entry of a cube's dimension map: a field of the data set and its role.
class TCubeDim : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_CLASSINFO("default:Active", "True")
    Q_PROPERTY(QString BaseName READ BaseName WRITE SetBaseName)
    Q_PROPERTY(kw::DecisionTypes::TBinType BinType READ BinType WRITE SetBinType)
    Q_CLASSINFO("default:BinType", "binNone")
    Q_PROPERTY(
        kw::DecisionTypes::TDimensionType DimensionType READ DimensionType WRITE SetDimensionType)
    Q_CLASSINFO("default:DimensionType", "dimDimension")
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Format READ Format WRITE SetFormat)

public:
    explicit TCubeDim(TCollection* Collection = nullptr);

    // Inactive entries are left out of the cube.
    bool Active() const { return m_active; }
    void SetActive(bool Value);
    // The field of the data set.
    QString BaseName() const { return m_baseName; }
    void SetBaseName(const QString& Value);
    TBinType BinType() const { return m_binType; }
    void SetBinType(TBinType Value);
    TDimensionType DimensionType() const { return m_dimensionType; }
    void SetDimensionType(TDimensionType Value);
    // The caption shown for the entry ("SUM OF AmountPaid"); the field name when empty.
    QString Name() const { return m_name; }
    void SetName(const QString& Value);
    QString DisplayName() const override;
    // Display format of summary values (FormatFloat pattern) or of date bins
    // (FormatDateTime pattern); empty for the defaults.
    QString Format() const { return m_format; }
    void SetFormat(const QString& Value);

    void Assign(TPersistent* Source) override;

private:
    QString m_baseName;
    QString m_name;
    QString m_format;
    TBinType m_binType = binNone;
    TDimensionType m_dimensionType = dimDimension;
    bool m_active = true;
};

class TCubeDims : public TOwnedCollection {
    Q_OBJECT
public:
    explicit TCubeDims(TDecisionCube* Cube);
    TCubeDim* Add() { return static_cast<TCubeDim*>(TCollection::Add()); }
    TCubeDim* Items(int Index) const { return ItemAs<TCubeDim>(Index); }
    // The entry of a field, nullptr when there is none.
    TCubeDim* Find(const QString& BaseName) const;
};

// The aggregated values of a data set: every combination of dimension values that occurs
// and, for each, the sum and the count of every summary. Date dimensions are binned by
// year, quarter or month.
class TDecisionCube : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_CLASSINFO("default:Active", "False")
    Q_PROPERTY(kw::TDataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(kw::TCubeDims* DimensionMap READ DimensionMap WRITE SetDimensionMap)
    Q_PROPERTY(int MaxDimensions READ MaxDimensions WRITE SetMaxDimensions)
    Q_CLASSINFO("default:MaxDimensions", "5")
    Q_PROPERTY(int MaxSummaries READ MaxSummaries WRITE SetMaxSummaries)
    Q_CLASSINFO("default:MaxSummaries", "10")

public:
    explicit TDecisionCube(TComponent* AOwner = nullptr);
    ~TDecisionCube() override;

    // Activating reads the whole data set (opening it when needed) and aggregates it;
    // EDatabaseError when the data set is missing or the map names a field it lacks.
    bool Active() const { return m_active; }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    // Reads the data set again.
    void Refresh();

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* Value);
    // When empty at activation it is filled from the data set's fields (a decision query
    // tells dimensions from summaries; otherwise real and currency fields are summed and the
    // rest grouped).
    TCubeDims* DimensionMap() const { return m_dimensionMap; }
    void SetDimensionMap(TCubeDims* Value);
    // Only the first MaxDimensions active dimensions and MaxSummaries summaries are used.
    int MaxDimensions() const { return m_maxDimensions; }
    void SetMaxDimensions(int Value);
    int MaxSummaries() const { return m_maxSummaries; }
    void SetMaxSummaries(int Value);

    // The dimensions and summaries of the active cube, in map order.
    int DimensionCount() const { return int(m_dims.size()); }
    TCubeDim* Dimension(int Index) const;
    int SummaryCount() const { return int(m_summaries.size()); }
    TCubeDim* Summary(int Index) const;

    // The distinct (binned) values of a dimension, sorted: nulls first, then by value.
    int ValueCount(int Dim) const;
    // A value: the field's value, or the first day of its year, quarter or month.
    Variant Value(int Dim, int Index) const;
    // Its caption: the field's text, "2024", "Q2 2024" or "May 2024" (or Format).
    QString ValueText(int Dim, int Index) const;

    // The aggregated cells: for every combination that occurs, the value index of each
    // dimension and per summary the sum and the number of non-null values read.
    struct Cell {
        std::vector<int> coords;
        std::vector<double> sums;
        std::vector<std::int64_t> counts;
    };
    const std::vector<Cell>& Cells() const { return m_cells; }
    // The number of data set records read by the last activation.
    int RecordCount() const { return m_recordCount; }

    // The value of a summary from an accumulated sum and count: the sum for dimSum, the
    // count for dimCount (or the summed counts of an aggregated field), the mean for
    // dimAverage; Null when no value was read.
    Variant SummaryValue(int Summary, double Sum, std::int64_t Count) const;
    // The text of such a value in the summary's format.
    QString SummaryText(int Summary, const Variant& Value) const;

Q_SIGNALS:
    // After activation, refresh and deactivation.
    void CubeChanged();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void build();
    void clear();

    TDataSet* m_dataSet = nullptr;
    TCubeDims* m_dimensionMap;
    int m_maxDimensions = 5;
    int m_maxSummaries = 10;
    bool m_active = false;
    std::vector<TCubeDim*> m_dims;
    std::vector<TCubeDim*> m_summaries;
    std::vector<bool> m_summaryIsCurrency;
    std::vector<bool> m_summaryPreCounted;
    struct DimValue {
        Variant value;
        QString text;
    };
    std::vector<std::vector<DimValue>> m_values; // per dimension, sorted
    std::vector<Cell> m_cells;
    int m_recordCount = 0;
};

// The pivot of a cube: which dimensions run down the rows and across the columns (nested
// in order), which are left out (summed over), and which summary is shown. The crossing
// of the row and column values with totals per row, per column and overall is computed
// here for grids to show.
class TDecisionSource : public TComponent {
    Q_OBJECT
    Q_PROPERTY(kw::TDecisionCube* DecisionCube READ DecisionCube WRITE SetDecisionCube)
    Q_PROPERTY(int CurrentSummary READ CurrentSummary WRITE SetCurrentSummary)
    Q_CLASSINFO("default:CurrentSummary", "0")

public:
    explicit TDecisionSource(TComponent* AOwner = nullptr);
    ~TDecisionSource() override;

    TDecisionCube* DecisionCube() const { return m_cube; }
    void SetDecisionCube(TDecisionCube* Value);
    int CurrentSummary() const { return m_summary; }
    void SetCurrentSummary(int Value);
    // The caption of the current summary ("SUM OF AmountPaid"); empty without a cube.
    QString SummaryName() const;

    // The pivot. When the cube opens, the first dimension goes down the rows, the second
    // across the columns and the others are inactive.
    TPivotAxis DimensionAxis(int Dim) const;
    const std::vector<int>& RowDimensions() const { return m_rowDims; }
    const std::vector<int>& ColDimensions() const { return m_colDims; }
    // Moves a dimension to an axis at Position (-1: last); paInactive hides it.
    void SetDimensionAxis(int Dim, TPivotAxis Axis, int Position = -1);
    // Rows become columns and columns rows.
    void SwapAxes();
    QString DimensionName(int Dim) const;

    // The crossing: rows and columns are the distinct combinations of the row (column)
    // dimensions' values that occur; with no dimension on an axis it has one entry.
    int RowCount() const { return int(m_rowKeys.size()); }
    int ColCount() const { return int(m_colKeys.size()); }
    // The caption of a row (column) at a nesting level (index into RowDimensions).
    QString RowLabel(int Row, int Level) const;
    QString ColLabel(int Col, int Level) const;
    // Summary values; Null where no record falls. Row or Col -1 means the total over all
    // rows (columns): Value(-1, r) is row r's total, Value(-1, -1) the grand total.
    Variant Value(int Col, int Row) const;
    QString ValueText(int Col, int Row) const;

Q_SIGNALS:
    // After the pivot, the summary or the cube changed.
    void PivotChanged();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void cubeChanged();
    void recompute();

    struct Accumulator {
        double sum = 0;
        std::int64_t count = 0;
    };
    TDecisionCube* m_cube = nullptr;
    int m_summary = 0;
    std::vector<TPivotAxis> m_axes;
    std::vector<int> m_rowDims;
    std::vector<int> m_colDims;
    std::vector<std::vector<int>> m_rowKeys;
    std::vector<std::vector<int>> m_colKeys;
    // (ColCount + 1) × (RowCount + 1): the last column and row hold the totals.
    std::vector<Accumulator> m_grid;
};

} // namespace kw
