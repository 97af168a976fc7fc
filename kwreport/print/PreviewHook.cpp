#include "print/PreviewHook.h"

#include "print/PrintKw.h"

namespace kw {

namespace {

PreviewWindowRunner& runner() {
    static PreviewWindowRunner instance;
    return instance;
}

void fireNotify(const TNotifyEvent& event, QObject* sender) {
    if (event)
        event.Invoke(sender);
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
    fireNotify(OnBeforePreview, this);
    if (!OnPreview || ComponentState().testFlag(csDesigning)) {
        if (!runner())
            throw EPreviewError(QStringLiteral("No preview window is installed."));
        runner()(*this);
    } else {
        QObject* sender = this;
        OnPreview.Invoke(sender);
    }
    fireNotify(OnAfterPreview, this);
}

} // namespace kw
