#pragma once

#include <QLocale>

namespace kw {

// The OEM (DOS) code page of the process: plain text files, the old worksheet formats and
// fonts of OEM_CHARSET use it. The application's choice when it sets one (0 returns to the
// default), else the OEM code page that goes with the ANSI code page in use (ansiCodePage,
// Gdi.h): while that is the locale's own, the locale decides (defaultOemCodePage); an
// application that set the ANSI code page of another script gets that script's OEM code
// page (866 with 1251, 852 with 1250, else 850), so that its 8-bit and its DOS texts agree.
int oemCodePage();
void setOemCodePage(int codePage);

// The OEM code page a locale's users expect: 866 for Cyrillic languages, 437 for English in
// the United States and for the C locale, 850 for the other locales.
int defaultOemCodePage(const QLocale& locale);

} // namespace kw
