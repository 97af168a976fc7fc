#include "Command.h"

#include "expr/TextUtils.h"
#include "platform/core/FormatSettings.h"

namespace kw::cli {
namespace {

const char* const formatUsage =
    "Usage: kwreport format [--locale NAME] VALUE FORMAT\n"
    "\n"
    "Prints VALUE formatted by the display-format macros of FORMAT, as a report element\n"
    "prints it. Numbers and dates are given as plain numbers (dates as days since\n"
    "30 December 1899) written with the locale's decimal separator.\n"
    "\n"
    "  --locale NAME   use the number, date and currency settings of locale NAME\n"
    "                  (for example en_US or de_DE) instead of the system's\n"
    "\n"
    "Examples:\n"
    "  kwreport format 1234.5 \"@N @ND2 @NT, \"        prints 1,234.50\n"
    "  kwreport format 36526 \"@D @DR. \"              prints 01.01.2000\n"
    "  kwreport format \"hello world\" \"@C @P \"        prints Hello World\n";

int runFormat(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    FormatSettingsGuard guard;
    const qsizetype at = args.indexOf(QStringLiteral("--locale"));
    if (at >= 0) {
        if (at + 1 >= args.size()) {
            err << "kwreport format: --locale needs a locale name\n\n" << formatUsage;
            return ExitUsage;
        }
        setFormatSettings(FormatSettings::fromLocale(QLocale(args.at(at + 1))));
        args.remove(at, 2);
    }
    if (args.size() != 2) {
        err << "kwreport format: expected a value and a format\n\n" << formatUsage;
        return ExitUsage;
    }
    out << FormatByMacros(args.at(0), args.at(1)) << "\n";
    return ExitOk;
}

const CommandRegistration registration(Command{
    QStringLiteral("format"), QStringLiteral("format a value by display-format macros"),
    QString::fromLatin1(formatUsage), runFormat});

} // namespace
} // namespace kw::cli
