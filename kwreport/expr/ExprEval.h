#pragma once

// The evaluator of report expressions and its function library, and EvaluateExpression,
// the single entry through which every report item computes its value.

#include "ExprParser.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kw {

// Running calculations: how a new value is folded into an item's accumulated one.
enum TCalcType { ctNothing, ctCount, ctSum, ctAverage, ctLowest, ctHighest };

// Evaluates a node tree against the current records of the data sets. Raises whatever the
// value rules raise (conversion errors, division by zero, a missing function argument).
Variant EvaluateNode(const TExprNode* node, const TDataSetList& dataSets);

// Parses Expression, evaluates it once and returns its text, folded into CurValue by the
// running calculation CalcType:
//   ctNothing  the result text;
//   ctCount    CurValue + 1 (every call counts, whatever the value);
//   ctSum      CurValue + the result;
//   ctAverage  the result when PrevValue is Null, else (CurValue + result) / 2;
//   ctLowest   the result when PrevValue is Null, else the smaller of CurValue and result;
//   ctHighest  the larger of CurValue and the result.
// Numbers are read from the texts with the user's decimal separator (unreadable text and
// Null count as 0) and the folded value is returned as text in the general number format.
// With a non-empty DisplayFormat, numbers and dates come back as their plain number text
// so that the display format can read them.
// Parse errors are raised to the caller; any failure while evaluating returns CurValue
// unchanged. Callers store the result as the item's CurValue and copy it to PrevValue
// when they print the item.
Variant EvaluateExpression(const TDataSetList& DataSets, const QString& Expression,
                           const QString& DisplayFormat, TCalcType CalcType,
                           const Variant& PrevValue, const Variant& CurValue,
                           const TGetVariableEvent& VariableResolver = {});

// The parse of one expression kept between evaluations, so that an item evaluated on every
// record reads its text once. A tree is used again only where a new parse would build the
// same one: the text and the data-set list are the same, every name still finds the same
// field with the same type and kind, and every variable is still claimed by the resolver
// with the same type. Variables are asked for their values again on every evaluation and
// the check pass runs again where it reads values that may have changed (variables, and
// text constants checked as dates or times with the current locale settings). A parse or a
// check that fails keeps nothing, so it fails again the next time.
class ExpressionCache {
public:
    ExpressionCache();
    ~ExpressionCache();
    ExpressionCache(const ExpressionCache&) = delete;
    ExpressionCache& operator=(const ExpressionCache&) = delete;

    // The tree of Text, parsed now or kept from an earlier call; raises what the parser
    // raises.
    const TExprNode* Parse(const TDataSetList& DataSets, const QString& Text,
                           const TGetVariableEvent& VariableResolver);
    void Clear();

private:
    bool sameNames(const TDataSetList& DataSets, const QString& Text) const;
    bool refreshVariables(const TDataSetList& DataSets, const TGetVariableEvent& VariableResolver);

    struct FieldName {
        const TExprNode* node;
        TFieldType type;
        TFieldKind kind;
    };
    struct VariableName {
        TExprNode* node;
        TFieldType type; // as the resolver gave it
    };
    std::unique_ptr<TExprParser> m_parser; // the last tree parsed
    bool m_reusable = false;
    bool m_recheck = false; // the check pass reads values that may change
    QString m_text;
    TDataSetList m_dataSets;
    std::vector<FieldName> m_fields;
    std::vector<VariableName> m_variables; // in the order the parse asked for them
};

// As above, with the parse kept in Cache between calls.
Variant EvaluateExpression(ExpressionCache& Cache, const TDataSetList& DataSets,
                           const QString& Expression, const QString& DisplayFormat,
                           TCalcType CalcType, const Variant& PrevValue, const Variant& CurValue,
                           const TGetVariableEvent& VariableResolver = {});

// What a running calculation has taken since it was last restarted; the count, sum,
// average, lowest and highest are worked out from it, so that they equal those of the
// records taken (as SQL's COUNT, SUM, AVG, MIN and MAX over them).
struct TRunningTotal {
    std::int64_t Count = 0;  // evaluations taken (every record, whatever its value)
    std::int64_t Values = 0; // values that were not Null
    // The sum of the values with the rounding error of its additions carried beside it
    // (compensated summation): a thousand amounts of 0.07 add up to 70, not 69.9999999999997.
    double Sum = 0;
    double SumError = 0;
    // While every value taken was a whole number, their sum exactly.
    bool Whole = true;
    std::int64_t WholeSum = 0;
    double Lowest = 0;
    double Highest = 0;

    void Clear() { *this = TRunningTotal(); }
    // Takes one evaluated result (already read as a number; IsNull for a Null result).
    void Take(double Number, bool IsNull, bool IsWhole, std::int64_t WholeNumber);
    // The sum of the values taken, as near as a double holds it.
    double Total() const { return Sum + SumError; }
};

// The value of a running calculation over Total, as text: ctCount the number of records
// taken, ctSum the sum of their values (0 when none), ctAverage, ctLowest and ctHighest
// those of their non-Null values (Null when there is none).
Variant RunningValue(TCalcType CalcType, const TRunningTotal& Total);

// Evaluates Expression for the current record, takes the result into Total and returns
// RunningValue (with ctNothing: the result, and Total is left alone). Parse errors are
// raised; a failed evaluation takes nothing.
Variant EvaluateExpression(ExpressionCache& Cache, const TDataSetList& DataSets,
                           const QString& Expression, const QString& DisplayFormat,
                           TCalcType CalcType, TRunningTotal& Total,
                           const TGetVariableEvent& VariableResolver = {});
// The same, parsing Expression anew.
Variant EvaluateExpression(const TDataSetList& DataSets, const QString& Expression,
                           const QString& DisplayFormat, TCalcType CalcType, TRunningTotal& Total,
                           const TGetVariableEvent& VariableResolver = {});

} // namespace kw
