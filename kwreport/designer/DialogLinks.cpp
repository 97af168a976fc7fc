#include "DialogLinks.h"

namespace kw {

bool ExpressionBuilderAvailable() {
    return false;
}

bool FormatDialogAvailable() {
    return false;
}

bool RunExpressionBuilder(QString&, TKwRLangID, const TDataSetList*, TKwRVariables*, QWidget*) {
    return false;
}

bool RunFormatDialog(QString&, TKwRLangID, QWidget*) {
    return false;
}

} // namespace kw
