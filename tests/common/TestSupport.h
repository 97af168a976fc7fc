#pragma once

#include <QByteArray>
#include <QString>

namespace kw::test {

// Folders of the repository and of the build, for fixtures and for tools the tests run.
QString sourcePath(const QString& relative);
QString binaryPath(const QString& relative);

// A file's bytes, or an empty array when it cannot be read.
QByteArray readFile(const QString& path);

// True when the program is on PATH; tests that need an outside reader skip without it.
bool haveProgram(const QString& program);

// Runs a program with arguments; returns its exit code (-1 when it could not start)
// and fills the output it wrote to standard output and standard error.
int runProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
               int timeoutMs = 120000);

} // namespace kw::test
