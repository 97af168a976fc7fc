/*
 * Holds font, pen and brush attributes for drawing and converts them to and from the LogFont,
 * LogPen and LogBrush records that GdiPainter selects. Every setter returns early when the value
 * is unchanged, so only real changes reach Changed, which counts the change and calls OnChange.
 * Assign copies every field from an object of the same class and notifies once; any other source
 * goes to the base class.
 */
#include "platform/graphics/Graphics.h"

#include <cmath>

namespace kw {

namespace {
// Rounds a * b / c to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c) {
    // The product is formed in double so a * b cannot overflow int; for example mulDiv(10, 72, 96)
    // gives 7.5, which rounds to 8.
    return int(std::lround(double(a) * double(b) / double(c)));
}
} // namespace

void TGraphicsObject::Changed() {
    // The counter goes up before OnChange runs, so a listener already sees the new count.
    ++m_changes;
    if (OnChange)
        OnChange(this);
}

// --- TFont

TFont::TFont() = default;

void TFont::SetCharset(int Value) {
    if (m_charset == Value)
        return;
    // Only the low byte is kept, matching the byte-sized charSet that GetLogFont writes.
    m_charset = Value & 0xFF;
    Changed();
}

void TFont::SetColor(TColor Value) {
    if (m_color == Value)
        return;
    m_color = Value;
    Changed();
}

void TFont::SetHeight(int Value) {
    if (m_height == Value)
        return;
    m_height = Value;
    Changed();
}

void TFont::SetName(const QString& Value) {
    // An empty name is ignored, so the font keeps its previous face.
    if (m_name == Value || Value.isEmpty())
        return;
    m_name = Value;
    Changed();
}

void TFont::SetOrientation(int Value) {
    if (m_orientation == Value)
        return;
    m_orientation = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value) {
    if (m_pitch == Value)
        return;
    m_pitch = Value;
    Changed();
}

int TFont::Size() const {
    // A negative height is a character height in pixels; for example, a height of -16 at 96 pixels
    // per inch gives -mulDiv(-16, 72, 96) = 12 points.
    return -mulDiv(m_height, 72, PixelsPerInch());
}

void TFont::SetSize(int Value) {
    // SetSize(12) at 96 pixels per inch stores a height of -16 through SetHeight, so it notifies
    // only if the height changes.
    SetHeight(-mulDiv(Value, PixelsPerInch(), 72));
}

void TFont::SetStyle(TFontStyles Value) {
    if (m_style == Value)
        return;
    m_style = Value;
    Changed();
}

LogFont TFont::GetLogFont() const {
    LogFont f;
    f.height = m_height;
    // Both escapement and orientation take the same angle, so the baseline and the characters turn
    // together.
    f.escapement = m_orientation;
    f.orientation = m_orientation;
    f.weight = m_style.testFlag(fsBold) ? FW_BOLD : FW_NORMAL;
    f.italic = m_style.testFlag(fsItalic) ? 1 : 0;
    f.underline = m_style.testFlag(fsUnderline) ? 1 : 0;
    f.strikeOut = m_style.testFlag(fsStrikeOut) ? 1 : 0;
    f.charSet = std::uint8_t(m_charset);
    f.quality = 0;
    f.pitchAndFamily = m_pitch == fpFixed      ? FIXED_PITCH
                       : m_pitch == fpVariable ? VARIABLE_PITCH
                                               : DEFAULT_PITCH;
    // The face name is cut to 31 characters.
    f.faceName = m_name.left(31);
    return f;
}

// Every field is overwritten without comparison and one change is reported. The colour is left as
// it was, and the record's orientation is ignored in favour of its escapement.
void TFont::SetLogFont(const LogFont& Font) {
    m_height = Font.height;
    m_orientation = Font.escapement;
    TFontStyles style;
    if (Font.weight >= int(FW_BOLD))
        style |= fsBold;
    if (Font.italic)
        style |= fsItalic;
    if (Font.underline)
        style |= fsUnderline;
    if (Font.strikeOut)
        style |= fsStrikeOut;
    m_style = style;
    m_charset = Font.charSet;
    // The pitch is held in the low four bits; the family bits above them are dropped.
    const int pitch = Font.pitchAndFamily & 0x0F;
    m_pitch = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
    if (!Font.faceName.isEmpty())
        m_name = Font.faceName;
    Changed();
}

void TFont::Assign(TPersistent* Source) {
    if (auto* f = qobject_cast<TFont*>(Source)) {
        m_charset = f->m_charset;
        m_color = f->m_color;
        m_height = f->m_height;
        m_name = f->m_name;
        m_orientation = f->m_orientation;
        m_pitch = f->m_pitch;
        m_style = f->m_style;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

// --- TPen

TPen::TPen() = default;

void TPen::SetColor(TColor Value) {
    if (m_color == Value)
        return;
    m_color = Value;
    Changed();
}

void TPen::SetMode(TPenMode Value) {
    if (m_mode == Value)
        return;
    m_mode = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value) {
    if (m_style == Value)
        return;
    m_style = Value;
    Changed();
}

void TPen::SetWidth(int Value) {
    if (Value < 0 || m_width == Value)
        return;
    m_width = Value;
    Changed();
}

LogPen TPen::GetLogPen() const {
    static const std::uint32_t styles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                           PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    // m_style indexes the table, so the table has to follow the order of the TPenStyle values.
    return LogPen{styles[m_style], m_width, ColorToRGB(m_color)};
}

std::uint32_t TPen::Rop2() const {
    static const std::uint32_t rops[] = {
        R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,        R2_COPYPEN,  R2_NOTCOPYPEN,
        R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
        R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    // m_mode indexes the sixteen entries in TPenMode order.
    return rops[m_mode];
}

void TPen::Assign(TPersistent* Source) {
    if (auto* p = qobject_cast<TPen*>(Source)) {
        m_color = p->m_color;
        m_mode = p->m_mode;
        m_style = p->m_style;
        m_width = p->m_width;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

// --- TBrush

TBrush::TBrush() = default;

void TBrush::SetColor(TColor Value) {
    // Giving a clear brush a colour makes it solid, even when the colour is the same.
    if (m_color == Value && m_style != bsClear)
        return;
    m_color = Value;
    if (m_style == bsClear)
        m_style = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
    if (m_style == Value)
        return;
    m_style = Value;
    Changed();
}

LogBrush TBrush::GetLogBrush() const {
    const std::uint32_t rgb = ColorToRGB(m_color);
    switch (m_style) {
    case bsSolid:
        return LogBrush{BS_SOLID, rgb, 0};
    case bsClear:
        return LogBrush{BS_NULL, rgb, 0};
    default:
        // The hatch index is the style's offset from bsHorizontal, so the hatch styles must follow
        // it in hatch order.
        return LogBrush{BS_HATCHED, rgb, std::uint32_t(m_style - bsHorizontal)};
    }
}

void TBrush::Assign(TPersistent* Source) {
    if (auto* b = qobject_cast<TBrush*>(Source)) {
        m_color = b->m_color;
        m_style = b->m_style;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

} // namespace kw
