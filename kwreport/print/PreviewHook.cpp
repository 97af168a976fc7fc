#include "print/PreviewHook.h"

#include "print/PrintKw.h"

namespace kw {

namespace {

PreviewWindowRunner& runner() {
    static PreviewWindowRunner instance;
    return instance;
}

} // namespace

void SetPreviewWindowRunner(PreviewWindowRunner Runner) {
    runner() = std::move(Runner);
}

bool HasPreviewWindowRunner() {
    return bool(runner());
}

void TKwPrintBaseComponent::Preview() {
    ShowPreview(true);
}

void TKwPrintBaseComponent::ShowPreview(bool PrepareFirst) {
    if (PrepareFirst)
        Prepare();
    if (!m_prepared)
        return;
    OnBeforePreview.Invoke(this);
    // The component's own preview handler, or the installed preview window when none is
    // called (none assigned, its object gone, or the component in a designer).
    if (ComponentState().testFlag(csDesigning) || !OnPreview.Invoke(this)) {
        if (!runner())
            throw EPreviewError(QStringLiteral("No preview window is installed."));
        runner()(*this);
    }
    OnAfterPreview.Invoke(this);
}

} // namespace kw
