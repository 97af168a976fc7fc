#include "KwReportVersion.h"

namespace kw {

const char* LibraryVersion() {
    return KWREPORT_VERSION_STRING;
}

} // namespace kw
