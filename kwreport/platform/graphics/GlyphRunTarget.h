#pragma once

class QGlyphRun;

namespace kw {

// A paint engine that writes text as text (a PDF file) rather than as pixels: before the
// painter hands it a glyph run, GdiPainter tells it the run's font, glyph indexes and exact
// positions, which the painter's text item keeps to itself.
class GlyphRunTarget {
public:
    virtual ~GlyphRunTarget() = default;
    // The run the next text item of the painter shows; nullptr once it has been drawn.
    virtual void SetPendingGlyphRun(const QGlyphRun* Run) = 0;
};

} // namespace kw
