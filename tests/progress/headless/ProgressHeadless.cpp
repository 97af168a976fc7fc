// Drives the progress operations first without any application object, then with a
// QCoreApplication only. Prints each failed check and exits with 1 when there was one.

#include "print/KwProces.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int failures = 0;

void check(bool condition, const char* what, const char* phase) {
    if (!condition) {
        std::printf("%s: %s\n", phase, what);
        ++failures;
    }
}

void exercise(const char* phase) {
    using namespace kw;
    check(!ProgressCancelled(), "cancelled before any progress", phase);
    check(ShowProgress(lnGerman, QStringLiteral("Caption"), QStringLiteral("Preparing"), 2, 10),
          "ShowProgress failed", phase);
    ProgressInfo info = CurrentProgress();
    check(info.Open && !info.HasWindow, "open without window", phase);
    check(ProgressWindow() == nullptr, "a window exists", phase);
    check(info.CancelCaption == QStringLiteral("&Abbrechen"), "cancel caption", phase);
    UpdateProgress(QStringLiteral("Page 5"), 5);
    info = CurrentProgress();
    check(info.Status == QStringLiteral("Page 5") && info.Position == 5, "update kept", phase);
    check(!ProgressCancelled(), "cancelled while open", phase);
    CloseProgress();
    check(!CurrentProgress().Open, "still open after close", phase);
    UpdateProgress(QStringLiteral("ignored"), 1);
    check(!CurrentProgress().Open, "update reopened", phase);
    {
        ProgressWindowGuard guard(lnEnglish, QStringLiteral("Guarded"), QString());
        check(guard.Shown() && CurrentProgress().Open, "guard did not open", phase);
    }
    check(!CurrentProgress().Open, "guard did not close", phase);
}

} // namespace

int main(int argc, char** argv) {
    exercise("no application");
    {
        QCoreApplication app(argc, argv);
        exercise("core application");
    }
    if (failures == 0)
        std::printf("ok\n");
    return failures == 0 ? 0 : 1;
}
