#pragma once

// The evaluator of report expressions and its function library, and EvaluateExpression,
// the single entry through which every report item computes its value.

#include "ExprParser.h"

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

} // namespace kw
