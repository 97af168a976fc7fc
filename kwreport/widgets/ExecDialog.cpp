#include "ExecDialog.h"

namespace kw {

namespace {

DialogTestHook& dialogHook() {
    static DialogTestHook hook;
    return hook;
}

} // namespace

void SetDialogTestHook(DialogTestHook Hook) {
    dialogHook() = std::move(Hook);
}

int ExecDialog(QDialog& Dialog) {
    if (dialogHook()) {
        // A copy: the hook may run nested dialogs or replace itself.
        const DialogTestHook hook = dialogHook();
        hook(Dialog);
        return Dialog.result();
    }
    return Dialog.exec();
}

} // namespace kw
