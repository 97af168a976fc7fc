#pragma once

// The designer's editing commands on the selection: formatting from the tool bars, z-order,
// alignment and spacing, exact bounds, and the clipboard. Each command is one step of the
// surface's undo stack.

#include "platform/graphics/Graphics.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace kw {

class TKwRBand;
class TKwRControl;
class TKwRDesignSurface;

// What ApplyToSelection changes.
enum TApplyCode {
    acFrameEdges,   // Values: top, left, bottom, right (Booleans)
    acFramePen,     // Values: width, pen style
    acFrameColor,   // Values: colour
    acFrameStyle,   // Values: pen style
    acBrushStyle,   // Values: brush style
    acBackColor,    // Values: colour
    acFontColor,    // Values: colour
    acFontName,     // Values: name
    acFontSize,     // Values: the size text (8 when it is no number)
    acFontStyle,    // Values: bold, italic, underline (Booleans)
    acAlignment,    // Values: 0 left, 1 right, 2 centre
    acBringToFront, // per band
    acSendToBack,   // per band
    acSelect        // Values: TKwRDesignSurface::TSelectMode
};

// Applies a change to every selected band and element (elements of a band last to first);
// z-order codes act on the selected elements of each band.
void ApplyToSelection(TKwRDesignSurface& Surface, TApplyCode Code, const QVariantList& Values);

// Moves the band's selected elements to the end of its list (visiting from the last), or to
// its start (visiting from the first). The list order is the print order.
void BringToFront(TKwRBand* Band);
void SendToBack(TKwRBand* Band);

// The ten alignment buttons, by tag: 0 left edges, 1 horizontal centres, 2 centred in the
// band horizontally, 3 equal horizontal spacing, 4 right edges, 5 tops, 6 vertical
// centres, 7 centred vertically, 8 equal vertical spacing, 9 bottoms.
void AlignSelection(TKwRDesignSurface& Surface, int Tag);

// Sets an element's bounds in one step.
void SetControlBounds(TKwRDesignSurface& Surface, TKwRControl* Control, const QRect& Bounds);

// The designer's clipboard: the copied elements as streams, so that a paste after a cut
// still has them.
class TKwRDesignClipboard {
public:
    bool IsEmpty() const { return m_elements.isEmpty(); }
    int Count() const { return int(m_elements.size()); }
    // Keeps every selected element (bands in order, elements first to last).
    void Copy(TKwRDesignSurface& Surface);
    // Copy, then delete the selection.
    void Cut(TKwRDesignSurface& Surface);
    // Appends copies of the kept elements, with all their properties, to Band.
    void Paste(TKwRDesignSurface& Surface, TKwRBand* Band);

private:
    QList<std::pair<QString, QByteArray>> m_elements; // class name and stream
};

} // namespace kw
