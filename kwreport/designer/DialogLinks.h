#pragma once

// The expression builder and the display-format dialog as the element dialogs open them
// from their "..." buttons.

#include "lang/KwLang.h"
#include "platform/data/DataSet.h"

#include <QString>

class QWidget;

namespace kw {

class TKwRVariables;

// Whether the two dialogs are there; their buttons are disabled without them.
bool ExpressionBuilderAvailable();
bool FormatDialogAvailable();

// Opens the expression builder on Expression; on OK Expression holds the result.
bool RunExpressionBuilder(QString& Expression, TKwRLangID Language, const TDataSetList* DataSets,
                          TKwRVariables* Variables, QWidget* parent);
// Opens the display-format dialog on Format; on OK Format holds the format it built.
bool RunFormatDialog(QString& Format, TKwRLangID Language, QWidget* parent);

} // namespace kw
