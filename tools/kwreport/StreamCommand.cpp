// kwreport stream FILE: a binary component stream, or the one inside a report definition
// file, as readable text.

#include "Command.h"

#include "platform/classes/ClassErrors.h"
#include "platform/classes/Stream.h"
#include "platform/classes/StreamText.h"

#include <QFile>

namespace kw::cli {
namespace {

const char* const usageText =
    "Usage: kwreport stream FILE\n"
    "\n"
    "Prints the component stream of FILE as text (object Name: TClass ... end).\n"
    "FILE is a binary component stream (starting with \"TPF0\") or a report definition\n"
    "file (.kwr): a 32-bit header length, the header text, a raw-data resource header\n"
    "and the stream.\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read or is no valid stream,\n"
    "2 for wrong arguments.\n";

// Moves past the header text and the resource header of a report definition file.
void skipReportFileHeader(QFile& file) {
    const QByteArray length = file.read(4);
    if (length.size() != 4)
        throw EReadError(QStringLiteral("Invalid stream format"));
    const qint32 n =
        qint32(quint32(quint8(length[0])) | (quint32(quint8(length[1])) << 8) |
               (quint32(quint8(length[2])) << 16) | (quint32(quint8(length[3])) << 24));
    if (n < 0 || n > file.size() - 4 || !file.seek(4 + qint64(n)))
        throw EReadError(QStringLiteral("Invalid stream format"));
    ReadResourceHeader(&file);
}

int runStream(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << usageText;
        return ExitUsage;
    }
    const QString& path = args.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "kwreport stream: cannot open \"" << path << "\": " << file.errorString() << "\n";
        return ExitFailure;
    }
    try {
        if (file.peek(4) != "TPF0")
            skipReportFileHeader(file);
        out << ObjectBinaryToText(&file);
        return ExitOk;
    } catch (const Exception& e) {
        err << "kwreport stream: " << path << ": " << e.Message() << "\n";
        return ExitFailure;
    }
}

const CommandRegistration registration(Command{
    QStringLiteral("stream"),
    QStringLiteral("print a component stream or report definition file as text"),
    QString::fromLatin1(usageText), runStream});

} // namespace
} // namespace kw::cli
