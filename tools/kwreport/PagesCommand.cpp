#include "Command.h"

#include "expr/TextUtils.h"
#include "platform/core/Strings.h"

namespace kw::cli {
namespace {

const char* const pagesUsage =
    "Usage: kwreport pages TEXT\n"
    "\n"
    "Prints the page numbers a page list such as \"1,3,5-12\" selects, in ascending\n"
    "order and separated by commas, as the print and export dialogs read it.\n"
    "Digits make numbers, \"-\" between two numbers makes a range, every other\n"
    "character separates. A text without numbers prints an empty line.\n"
    "\n"
    "Example:\n"
    "  kwreport pages \"1,3,5-8\"      prints 1,3,5,6,7,8\n";

int runPages(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "kwreport pages: expected one page list\n\n" << pagesUsage;
        return ExitUsage;
    }
    TStringList pages;
    ParsePageList(args.at(0), pages);
    out << pages.toStringList().join(QLatin1Char(',')) << "\n";
    return ExitOk;
}

const CommandRegistration registration(Command{QStringLiteral("pages"),
                                               QStringLiteral("list the pages a page list selects"),
                                               QString::fromLatin1(pagesUsage), runPages});

} // namespace
} // namespace kw::cli
