#include "Command.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <algorithm>

namespace kw::cli {

static std::vector<Command>& commandTable() {
    static std::vector<Command> table;
    return table;
}

CommandRegistration::CommandRegistration(Command command) {
    commandTable().push_back(std::move(command));
}

const std::vector<Command>& registeredCommands() {
    auto& table = commandTable();
    std::sort(table.begin(), table.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    return table;
}

static void printOverview(QTextStream& out) {
    out << "Usage: kwreport COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const Command& command : registeredCommands())
        out << "  " << command.name.leftJustified(10) << command.summary << "\n";
    out << "\nRun \"kwreport COMMAND --help\" for the arguments of a command.\n";
}

} // namespace kw::cli

int main(int argc, char** argv) {
    // The tool never needs a screen: without one it draws offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime folder Qt would warn on every run; give it a private one.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime =
            QDir::tempPath() + QStringLiteral("/runtime-kwreport-%1").arg(uint(getuid()));
        if (QDir().mkpath(runtime) &&
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kwreport"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h")) {
        kw::cli::printOverview(args.isEmpty() ? err : out);
        return args.isEmpty() ? kw::cli::ExitUsage : kw::cli::ExitOk;
    }
    const QString name = args.takeFirst();
    for (const kw::cli::Command& command : kw::cli::registeredCommands()) {
        if (command.name != name)
            continue;
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
            out << command.usage;
            return kw::cli::ExitOk;
        }
        return command.run(args, out, err);
    }
    err << "kwreport: unknown command \"" << name << "\"\n\n";
    kw::cli::printOverview(err);
    return kw::cli::ExitUsage;
}
