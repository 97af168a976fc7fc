#pragma once

// The errors of a file that cannot be opened or created, naming its full path and the reason
// the system gave.

#include "platform/core/Exceptions.h"

#include <QString>

namespace kw {

// "Cannot open file "<full path>". <Reason>"
EFOpenError CannotOpenFile(const QString& FileName, const QString& Reason);
// "Cannot create file "<full path>". <Reason>"
EFCreateError CannotCreateFile(const QString& FileName, const QString& Reason);

} // namespace kw
