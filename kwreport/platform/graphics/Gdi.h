#pragma once

// The drawing vocabulary shared by the canvas, the page recorder and the page player:
// logical pen, brush and font records, their style codes, and the flag values of text
// output, clipping and raster operations, as the enhanced-metafile format stores them.

#include <QFont>
#include <QString>

#include <cstdint>
#include <vector>

class QLocale;
class QRawFont;

namespace kw {

// Pen styles (low bits of a pen style field).
enum : std::uint32_t {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    PS_STYLE_MASK = 0x0F,
    PS_GEOMETRIC = 0x00010000,
};

// Brush styles and hatches.
enum : std::uint32_t {
    BS_SOLID = 0,
    BS_NULL = 1,
    BS_HATCHED = 2,
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,
    HS_BDIAGONAL = 3,
    HS_CROSS = 4,
    HS_DIAGCROSS = 5,
};

// Text alignment (EMR_SETTEXTALIGN), background modes, text output options.
enum : std::uint32_t {
    TA_NOUPDATECP = 0,
    TA_UPDATECP = 1,
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
    TRANSPARENT = 1,
    OPAQUE = 2,
    ETO_OPAQUE = 0x2,
    ETO_CLIPPED = 0x4,
    ETO_GLYPH_INDEX = 0x10,
    ETO_PDY = 0x2000,
};

// Binary raster operations of pens (EMR_SETROP2).
enum : std::uint32_t {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Ternary raster operations of bitmap copies (copy modes).
enum : std::uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328,
    NOTSRCCOPY = 0x00330008,
    NOTSRCERASE = 0x001100A6,
    MERGECOPY = 0x00C000CA,
    MERGEPAINT = 0x00BB0226,
    PATCOPY = 0x00F00021,
    PATPAINT = 0x00FB0A09,
    PATINVERT = 0x005A0049,
    DSTINVERT = 0x00550009,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};

// Font weights, character sets and pitch (LOGFONT fields).
enum : std::uint32_t {
    FW_NORMAL = 400,
    FW_BOLD = 700,
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    RUSSIAN_CHARSET = 204,
    EASTEUROPE_CHARSET = 238,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    BALTIC_CHARSET = 186,
    OEM_CHARSET = 255,
    DEFAULT_PITCH = 0,
    FIXED_PITCH = 1,
    VARIABLE_PITCH = 2,
};

// DrawText flags.
enum : std::uint32_t {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_TABSTOP = 0x80,
    DT_NOCLIP = 0x100,
    DT_EXTERNALLEADING = 0x200,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
};

// GetDeviceCaps indices.
enum : int {
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    NUMCOLORS = 24,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111,
    PHYSICALOFFSETX = 112,
    PHYSICALOFFSETY = 113,
};

// Stock objects (handles with the high bit set in a metafile).
enum : std::uint32_t {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    OEM_FIXED_FONT = 10,
    ANSI_FIXED_FONT = 11,
    ANSI_VAR_FONT = 12,
    SYSTEM_FONT = 13,
    DEVICE_DEFAULT_FONT = 14,
    DEFAULT_PALETTE = 15,
    SYSTEM_FIXED_FONT = 16,
    DEFAULT_GUI_FONT = 17,
    STOCK_OBJECT_FLAG = 0x80000000u,
};

// Clipping region combinations.
enum : std::uint32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

struct LogPen {
    std::uint32_t style = PS_SOLID;
    std::int32_t width = 0;  // logical units; 0 is one device pixel
    std::uint32_t color = 0; // 0x00BBGGRR
    friend bool operator==(const LogPen&, const LogPen&) = default;
};

struct LogBrush {
    std::uint32_t style = BS_SOLID;
    std::uint32_t color = 0xFFFFFF;
    std::uint32_t hatch = 0;
    friend bool operator==(const LogBrush&, const LogBrush&) = default;
};

struct LogFont {
    std::int32_t height = 0; // negative: character height; positive: cell height
    std::int32_t width = 0;
    std::int32_t escapement = 0; // tenths of a degree, counter-clockwise
    std::int32_t orientation = 0;
    std::int32_t weight = FW_NORMAL;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = DEFAULT_CHARSET;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    QString faceName; // at most 31 characters are stored
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

// The measurements of one logical font at the logical 96-dpi resolution, shared by every
// back end so that what is measured while recording is what is drawn on playback.
class FontMetrics {
public:
    // The cached metrics of a font (valid until the process ends).
    static const FontMetrics& of(const LogFont& font);

    const QFont& qfont() const { return m_font; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int height() const { return m_ascent + m_descent; }
    int internalLeading() const { return m_internalLeading; }
    int externalLeading() const { return m_externalLeading; }
    double advance(char16_t ch) const;
    // Width of a text: the rounded sum of its character advances.
    int textWidth(QStringView text) const;
    // Per-character integer advances whose running sums are the rounded running sums of
    // the exact advances (the dx array of a text record).
    void advances(QStringView text, std::vector<std::int32_t>* out) const;
    // The font's face at its pixel size, for drawing glyph runs (made when first asked).
    const QRawFont& rawFont() const;

private:
    explicit FontMetrics(const LogFont& font);
    QFont m_font;
    int m_ascent = 0;
    int m_descent = 0;
    int m_internalLeading = 0;
    int m_externalLeading = 0;
    mutable std::vector<float> m_low; // advances of U+0000..U+04FF, NaN until measured
    struct Impl;
    Impl* m_impl = nullptr;
    friend struct FontCache;
};

// The code page of a LOGFONT character set (DEFAULT_CHARSET: the process's ANSI code page).
int codePageOfCharset(int charSet);
// The character set of a Windows code page (DEFAULT_CHARSET for one without its own).
int charsetOfCodePage(int codePage);
// Encodes or decodes text in a Windows code page (1250-1258, 866, 437, 874, 932, 936...).
// A character the code page cannot hold is written as "?"; lossless tells whether there
// was none.
QByteArray encodeCodePage(QStringView text, int codePage, bool* lossless = nullptr);
QString decodeCodePage(const QByteArray& bytes, int codePage);
// True when the code page holds every character of the text.
bool codePageHolds(int codePage, QStringView text);
// The ANSI code page used for DEFAULT_CHARSET and 8-bit text records: the user's locale
// decides (defaultAnsiCodePage) unless the application sets it.
int ansiCodePage();
void setAnsiCodePage(int codePage);
// The ANSI code page a locale's users expect: 1251 for Cyrillic languages, else 1252.
int defaultAnsiCodePage(const QLocale& locale);

} // namespace kw
