#pragma once

#include "platform/core/Exceptions.h"

#include <functional>

namespace kw {

class TKwPrintBaseComponent;

// The standard preview window lives in the preview subsystem, which builds on the print
// engine; the engine reaches the window through this hook, installed by the preview
// library when it starts. The window shows the component's pages modally.
using PreviewWindowRunner = std::function<void(TKwPrintBaseComponent& Component)>;

// Installs the window (nullptr removes it).
void SetPreviewWindowRunner(PreviewWindowRunner Runner);
bool HasPreviewWindowRunner();

// Raised when the standard preview window is asked for while none is installed.
class EPreviewError : public Exception {
public:
    using Exception::Exception;
};

} // namespace kw
