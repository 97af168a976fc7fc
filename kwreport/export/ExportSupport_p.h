#pragma once

// Helpers the writers of the export filters share.

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include "lang/KwLang.h"
#include "platform/graphics/Color.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kw::exportsupport {

// Items within these distances share a column or a row of the cell grid.
inline constexpr double kColumnTolerance = 10;
inline constexpr double kRowTolerance = 5;

// Text placed beyond these is dropped by the text filter.
inline constexpr double kMaxTextLines = 1000000;
inline constexpr double kMaxTextColumns = 100000;

inline int clampToInt(double value) {
    return int(std::clamp(value, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// A file written through a uniquely named temporary file in its folder, which replaces the
// file only on Commit: until then, and when anything fails, the file stays as it was and no
// other file is touched. Failures raise EFCreateError (cannot be created) or EInOutError
// (cannot be written), with the file's name and the cause in the given language.
class OutputFile {
public:
    OutputFile(const QString& FileName, TKwRLangID Language);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const QString& FileName() const { return m_name; }
    void Write(const QByteArray& Bytes) { Write(Bytes.constData(), Bytes.size()); }
    void Write(const char* Data, qsizetype Size);
    // Writes over bytes already written, from Position on; later writes go on at the end.
    void WriteAt(qint64 Position, const char* Data, qsizetype Size);
    void Commit();

private:
    [[noreturn]] void WriteFailed();
    QString m_name;
    TKwRLangID m_language;
    QSaveFile m_file;
};

// The message of a file that cannot be created or written, with its cause.
QString createErrorText(const QString& FileName, const QString& SystemText, TKwRLangID Language);
QString writeErrorText(const QString& FileName, const QString& SystemText, TKwRLangID Language);

// Creates or overwrites a file with the bytes, through OutputFile.
void writeFile(const QString& FileName, const QByteArray& Bytes, TKwRLangID Language);

QByteArray number(long long Value);

// Text in the ANSI code page, as ToAnsi, but characters the code page cannot hold are
// written as decimal character references ("&#1046;") for the markup formats.
QByteArray toAnsiWithReferences(const QString& Text);

// Text in another code page, "?" for what it lacks.
QByteArray toCodePage(const QString& Text, int CodePage);

// The colour as six upper-case hexadecimal digits red, green, blue; empty for black.
QString colorText(TColor Color);

} // namespace kw::exportsupport

namespace kw {

// Text in the ANSI code page; characters it cannot hold become "?".
QByteArray ToAnsi(const QString& Text);

} // namespace kw
