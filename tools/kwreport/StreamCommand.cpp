// kwreport stream FILE: a binary component stream, or the one inside a report definition
// file, as readable text; kwreport stream --binary TEXT OUT: the other way round.

#include "Command.h"

#include "platform/classes/ClassErrors.h"
#include "platform/classes/Stream.h"
#include "platform/classes/StreamText.h"
#include "print/PrintKw.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace kw::cli {
namespace {

const char* const usageText =
    "Usage: kwreport stream FILE\n"
    "       kwreport stream --binary TEXTFILE OUT\n"
    "\n"
    "Prints the component stream of FILE as text (object Name: TClass ... end).\n"
    "FILE is a binary component stream (starting with \"TPF0\") or a report definition\n"
    "file (.kwr): a 32-bit header length, the header text, a raw-data resource header\n"
    "and the stream.\n"
    "\n"
    "With --binary, reads that text form (UTF-8) from TEXTFILE and writes the binary\n"
    "stream to OUT; an OUT ending in .kwr becomes a report definition file named after\n"
    "the root object's class.\n"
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

// The header text, resource header and stream of a report definition file.
QByteArray reportFile(const QByteArray& stream) {
    // The product title and version, as the report's own save writes them.
    const QByteArray title = KwProductTitleAndVersion(lnEnglish).toLatin1();
    QByteArray file(4, '\0');
    qToLittleEndian<qint32>(qint32(title.size()), file.data());
    file += title;
    // The root's class names the resource: flags, class name length, class name.
    const int nameAt = (quint8(stream.at(4)) & 0xF0) == 0xF0 ? 5 : 4;
    const QByteArray className = stream.mid(nameAt + 1, quint8(stream.at(nameAt)));
    file += char(0xFF);
    file += QByteArray("\x0A\x00", 2);
    file += className.toUpper().left(63);
    file += '\0';
    file += QByteArray("\x30\x10", 2);
    char size[4];
    qToLittleEndian<quint32>(quint32(stream.size()), size);
    file += QByteArray(size, 4);
    return file + stream;
}

int runToBinary(const QString& input, const QString& output, QTextStream& out, QTextStream& err) {
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "kwreport stream: cannot open \"" << input << "\": " << file.errorString() << "\n";
        return ExitFailure;
    }
    try {
        QByteArray bytes = ObjectTextToBinary(QString::fromUtf8(file.readAll()));
        if (output.endsWith(QLatin1String(".kwr"), Qt::CaseInsensitive))
            bytes = reportFile(bytes);
        QSaveFile target(output);
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() ||
            !target.commit()) {
            err << "kwreport stream: cannot write \"" << output << "\": " << target.errorString()
                << "\n";
            return ExitFailure;
        }
        out << output << ": " << bytes.size() << " bytes\n";
        return ExitOk;
    } catch (const Exception& e) {
        err << "kwreport stream: " << input << ": " << e.Message() << "\n";
        return ExitFailure;
    }
}

int runStream(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() == 3 && args[0] == QLatin1String("--binary"))
        return runToBinary(args[1], args[2], out, err);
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
