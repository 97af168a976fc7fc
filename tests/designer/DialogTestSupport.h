#pragma once

// Helpers of the designer dialog tests: readable texts in failures and a modal dialog hook
// for the scope's life.

#include "widgets/ExecDialog.h"

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kw::test {

// Modal dialogs opened through ExecDialog go to Hook instead of running.
struct ModalHook {
    explicit ModalHook(DialogTestHook Hook) { SetDialogTestHook(std::move(Hook)); }
    ~ModalHook() { SetDialogTestHook(nullptr); }
    ModalHook(const ModalHook&) = delete;
    ModalHook& operator=(const ModalHook&) = delete;
};

} // namespace kw::test
