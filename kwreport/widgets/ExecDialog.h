#pragma once

#include <QDialog>

#include <functional>

namespace kw {

// Modal dialogs of the library are run through ExecDialog. A test installs a hook that
// receives the dialog instead of exec(): it sets the controls and closes the dialog with
// accept(), reject() or done(), and ExecDialog returns the dialog's result. nullptr removes
// the hook.
using DialogTestHook = std::function<void(QDialog& Dialog)>;
void SetDialogTestHook(DialogTestHook Hook);
int ExecDialog(QDialog& Dialog);

} // namespace kw
