#pragma once

// Helpers the writers of the export filters share.

#include <QByteArray>
#include <QString>

#include "platform/graphics/Color.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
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

// The "%d" placeholders of a string-table text, filled in order.
QString formatNumbers(QString text, std::initializer_list<int> values);

// Creates or overwrites a file with the bytes: EFCreateError when it cannot be created,
// EInOutError when it cannot be written completely.
void writeFile(const QString& FileName, const QByteArray& Bytes);

QByteArray number(long long Value);

// Text in the ANSI code page, as ToAnsi, but characters the code page cannot hold are
// written as decimal character references ("&#1046;") for the markup formats.
QByteArray toAnsiWithReferences(const QString& Text);

// Text in another code page, "?" for what it lacks.
QByteArray toCodePage(const QString& Text, int CodePage);

// The DOS code page that goes with the ANSI code page: 866 for Cyrillic, else 850.
int oemCodePage();

// The colour as six upper-case hexadecimal digits red, green, blue; empty for black.
QString colorText(TColor Color);

} // namespace kw::exportsupport
