#pragma once

#include <QString>

#include <functional>

namespace kw {
class TKwPrintBaseComponent;
class TPageInfo;
} // namespace kw

namespace kw::cli {

// Writes one PNG picture per page of a prepared report into a folder, named by NameOf.
// Pictures an earlier run left there under the tool's own names (page_N_M.png) are
// removed first, so that a shorter report leaves no stale pages behind; other files stay.
void writePagePictures(const TKwPrintBaseComponent& Report, const QString& Folder,
                       const std::function<QString(const TPageInfo&)>& NameOf);

} // namespace kw::cli
