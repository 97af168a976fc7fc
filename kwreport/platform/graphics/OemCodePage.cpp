#include "platform/graphics/OemCodePage.h"

#include "platform/graphics/Gdi.h"

namespace kw {

namespace {
// 0 unless the application chose one: then it follows the ANSI code page and the locale.
int g_oemCodePage = 0;
} // namespace

int oemCodePage() {
    if (g_oemCodePage != 0)
        return g_oemCodePage;
    const QLocale locale = QLocale::system();
    const int ansi = ansiCodePage();
    if (ansi == defaultAnsiCodePage(locale))
        return defaultOemCodePage(locale);
    switch (ansi) {
    case 1251:
        return 866;
    case 1250:
        return 852;
    default:
        return 850;
    }
}

void setOemCodePage(int codePage) {
    g_oemCodePage = codePage;
}

int defaultOemCodePage(const QLocale& locale) {
    if (defaultAnsiCodePage(locale) == 1251)
        return 866;
    switch (locale.language()) {
    case QLocale::C:
    case QLocale::AnyLanguage:
        return 437;
    case QLocale::English:
        return locale.territory() == QLocale::UnitedStates ? 437 : 850;
    default:
        return 850;
    }
}

} // namespace kw
