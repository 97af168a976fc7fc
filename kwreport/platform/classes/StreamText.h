#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kw {

// The readable text form of a binary component stream:
//
//   object Report1: TKwReport
//     Frame.Width = 2
//     Caption = 'Sales'
//     Variables = <
//       item
//         Expression = 'a + b'
//       end>
//     object TKwRBand
//       ...
//     end
//   end
//
// Strings are quoted with '' for a quote and #n for control characters; other characters
// are kept. Floats are followed by s (single), c (currency) or d (date) when not extended.
// The stream is read from the current position of Input; errors raise EReadError like the
// reader's.
QString ObjectBinaryToText(QIODevice* Input);
QString ObjectBinaryToText(const QByteArray& Stream);

// The text form back to a binary component stream (signature included): what
// ObjectBinaryToText prints reads back to the same bytes, except that integers take the
// smallest size that holds them. Strings may also be joined with "+" across lines.
// Errors raise EReadError naming the line ("Line 3: ...").
QByteArray ObjectTextToBinary(const QString& Text);

} // namespace kw
