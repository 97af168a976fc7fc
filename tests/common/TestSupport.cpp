#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace kw::test {

QString sourcePath(const QString& relative) {
    return QStringLiteral(KW_SOURCE_DIR "/") + relative;
}

QString binaryPath(const QString& relative) {
    return QStringLiteral(KW_BINARY_DIR "/") + relative;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool haveProgram(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

int runProgram(const QString& program, const QStringList& arguments, QByteArray* output,
               int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return -1;
    process.waitForFinished(timeoutMs);
    if (output)
        *output = process.readAll();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace kw::test
