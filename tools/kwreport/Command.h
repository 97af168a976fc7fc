#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <vector>

namespace kw::cli {

// Exit codes shared by every subcommand.
enum ExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };

struct Command {
    QString name;
    QString summary; // one line for "kwreport --help"
    QString usage;   // full text for "kwreport NAME --help"
    std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)> run;
};

// A subcommand registers itself from its own source file with a static instance.
struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

const std::vector<Command>& registeredCommands();

// The value after the option at args[Index]: false when there is none, else Index moves onto
// the value.
inline bool takeValue(const QStringList& args, qsizetype& Index, QString* Value) {
    if (Index + 1 >= args.size())
        return false;
    *Value = args[++Index];
    return true;
}

} // namespace kw::cli
