#pragma once

#include <QByteArray>
#include <QRect>

class QTextDocument;

namespace kw {

class TCanvas;

// Rich text of report elements: a reader for the rich text format into a QTextDocument,
// and the formatting of such a document onto a canvas in page units (96 per inch).

// Reads rich text into document (which is cleared first). Returns false when the input is
// not rich text or cannot be read; the document is then left empty. Never throws. Text in
// no font of the input's font table takes the family of the document's default font when
// the caller set one (the element's font), else Arial; sizes default to 12 points.
bool ReadRichText(const QByteArray& rtf, QTextDocument& document);

// The height of document in page units when laid out at width page units (0 when empty).
int MeasureRichText(QTextDocument& document, int width);

// Draws the part of document that starts at document y startY and fits into rect, as
// text records (one per run of one font on one line) and pictures. Only whole lines are
// drawn. Returns the document y reached: the height of the document when everything was
// drawn, otherwise the top of the first line that did not fit, so that the rest continues
// from there in another rectangle. When not even the first line fits, nothing is drawn
// and startY comes back, unless atLeastOneLine asks for that line anyway (clipped), which
// a caller on an empty page uses so that the text always moves on.
int DrawRichText(TCanvas& canvas, QTextDocument& document, const QRect& rect, int startY = 0,
                 bool atLeastOneLine = false);

} // namespace kw
