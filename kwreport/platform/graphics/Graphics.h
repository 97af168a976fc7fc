#pragma once

#include "platform/classes/Persistent.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Gdi.h"

#include <QObject>
#include <QString>

#include <functional>

namespace kw {

// The enumerations of the drawing objects. Properties declare them by their full name
// (kw::Graphics::TPenStyle); code uses the short names below (TPenStyle, psSolid).
class Graphics {
    Q_GADGET
public:
    enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
    Q_ENUM(TPenStyle)
    enum TPenMode {
        pmBlack,
        pmWhite,
        pmNop,
        pmNot,
        pmCopy,
        pmNotCopy,
        pmMergePenNot,
        pmMaskPenNot,
        pmMergeNotPen,
        pmMaskNotPen,
        pmMerge,
        pmNotMerge,
        pmMask,
        pmNotMask,
        pmXor,
        pmNotXor
    };
    Q_ENUM(TPenMode)
    enum TBrushStyle {
        bsSolid,
        bsClear,
        bsHorizontal,
        bsVertical,
        bsFDiagonal,
        bsBDiagonal,
        bsCross,
        bsDiagCross
    };
    Q_ENUM(TBrushStyle)
    enum TFontPitch { fpDefault, fpVariable, fpFixed };
    Q_ENUM(TFontPitch)
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)
    // Copy modes of CopyRect are the raster operation codes (SRCCOPY, ...).
    using TCopyMode = std::int32_t;
};

using TPenStyle = Graphics::TPenStyle;
using TPenMode = Graphics::TPenMode;
using TBrushStyle = Graphics::TBrushStyle;
using TFontPitch = Graphics::TFontPitch;
using TFontStyle = Graphics::TFontStyle;
using TFontStyles = Graphics::TFontStyles;
using TCopyMode = Graphics::TCopyMode;
using enum Graphics::TPenStyle;
using enum Graphics::TPenMode;
using enum Graphics::TBrushStyle;
using enum Graphics::TFontPitch;
using enum Graphics::TFontStyle;

inline constexpr TCopyMode cmSrcCopy = TCopyMode(SRCCOPY);
inline constexpr TCopyMode cmSrcPaint = TCopyMode(SRCPAINT);
inline constexpr TCopyMode cmSrcAnd = TCopyMode(SRCAND);
inline constexpr TCopyMode cmSrcInvert = TCopyMode(SRCINVERT);
inline constexpr TCopyMode cmSrcErase = TCopyMode(SRCERASE);
inline constexpr TCopyMode cmNotSrcCopy = TCopyMode(NOTSRCCOPY);
inline constexpr TCopyMode cmNotSrcErase = TCopyMode(NOTSRCERASE);
inline constexpr TCopyMode cmMergeCopy = TCopyMode(MERGECOPY);
inline constexpr TCopyMode cmMergePaint = TCopyMode(MERGEPAINT);
inline constexpr TCopyMode cmPatCopy = TCopyMode(PATCOPY);
inline constexpr TCopyMode cmPatPaint = TCopyMode(PATPAINT);
inline constexpr TCopyMode cmPatInvert = TCopyMode(PATINVERT);
inline constexpr TCopyMode cmDstInvert = TCopyMode(DSTINVERT);
inline constexpr TCopyMode cmBlackness = TCopyMode(BLACKNESS);
inline constexpr TCopyMode cmWhiteness = TCopyMode(WHITENESS);

// Base of the three drawing objects: a persistent settings object whose changes are
// counted (canvases compare the count to know whether to realise it again) and announced.
class TGraphicsObject : public TPersistent {
    Q_OBJECT
public:
    // Called after every change.
    std::function<void(TGraphicsObject* Sender)> OnChange;
    // Grows with every change.
    unsigned ChangeCount() const { return m_changes; }

protected:
    void Changed();

private:
    unsigned m_changes = 0;
};

class TFont : public TGraphicsObject {
    Q_OBJECT
    Q_PROPERTY(int Charset READ Charset WRITE SetCharset)
    Q_CLASSINFO("default:Charset", "1")
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("type:Color", "TColor")
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Orientation READ Orientation WRITE SetOrientation)
    Q_CLASSINFO("default:Orientation", "0")
    Q_PROPERTY(kw::Graphics::TFontPitch Pitch READ Pitch WRITE SetPitch)
    Q_CLASSINFO("default:Pitch", "fpDefault")
    Q_PROPERTY(int Size READ Size WRITE SetSize STORED false)
    Q_PROPERTY(kw::Graphics::TFontStyles Style READ Style WRITE SetStyle)
    Q_CLASSINFO("default:Style", "[]")
public:
    TFont();

    int Charset() const { return m_charset; }
    void SetCharset(int Value);
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    // Logical pixels at 96 per inch; negative: character height, positive: cell height.
    int Height() const { return m_height; }
    void SetHeight(int Value);
    QString Name() const { return m_name; }
    void SetName(const QString& Value);
    // Angle of the text's base line in tenths of a degree, counter-clockwise.
    int Orientation() const { return m_orientation; }
    void SetOrientation(int Value);
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch Value);
    // Points.
    int Size() const;
    void SetSize(int Value);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles Value);
    int PixelsPerInch() const { return 96; }

    // The logical font record of this font, and the font set from such a record (what
    // CreateFontIndirect and SelectObject do for a canvas).
    LogFont GetLogFont() const;
    void SetLogFont(const LogFont& Font);

    void Assign(TPersistent* Source) override;

private:
    int m_charset = DEFAULT_CHARSET;
    TColor m_color = clWindowText;
    int m_height = -11;
    QString m_name = QStringLiteral("MS Sans Serif");
    int m_orientation = 0;
    TFontPitch m_pitch = fpDefault;
    TFontStyles m_style;
};

class TPen : public TGraphicsObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("default:Color", "clBlack")
    Q_PROPERTY(kw::Graphics::TPenMode Mode READ Mode WRITE SetMode)
    Q_CLASSINFO("default:Mode", "pmCopy")
    Q_PROPERTY(kw::Graphics::TPenStyle Style READ Style WRITE SetStyle)
    Q_CLASSINFO("default:Style", "psSolid")
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("default:Width", "1")
public:
    TPen();
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    TPenMode Mode() const { return m_mode; }
    void SetMode(TPenMode Value);
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle Value);
    int Width() const { return m_width; }
    void SetWidth(int Value);

    LogPen GetLogPen() const;
    // The binary raster operation of Mode.
    std::uint32_t Rop2() const;
    void Assign(TPersistent* Source) override;

private:
    TColor m_color = clBlack;
    TPenMode m_mode = pmCopy;
    TPenStyle m_style = psSolid;
    int m_width = 1;
};

class TBrush : public TGraphicsObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("default:Color", "clWhite")
    Q_PROPERTY(kw::Graphics::TBrushStyle Style READ Style WRITE SetStyle)
    Q_CLASSINFO("default:Style", "bsSolid")
public:
    TBrush();
    TColor Color() const { return m_color; }
    // Setting a colour makes a clear brush solid.
    void SetColor(TColor Value);
    TBrushStyle Style() const { return m_style; }
    void SetStyle(TBrushStyle Value);

    LogBrush GetLogBrush() const;
    void Assign(TPersistent* Source) override;

private:
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
};

} // namespace kw

Q_DECLARE_OPERATORS_FOR_FLAGS(kw::Graphics::TFontStyles)
