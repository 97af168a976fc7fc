#pragma once

// The owner-drawn drop-down lists of the designer's tool bars and element dialogs: colours,
// font names, font sizes and brush or pen styles.

#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"

#include <QComboBox>
#include <QStringList>

class QPainter;

namespace kw {

class TKwFontSizesCombo;

// A drop-down list whose items (and the closed box) are drawn by the class, in a fixed item
// height.
class TKwOwnerDrawCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TKwOwnerDrawCombo(QWidget* parent = nullptr);

    // The height of one item.
    virtual int ItemHeight() const;
    // Draws item Index into Rect; Selected: the highlighted item of the open list.
    virtual void DrawItem(QPainter& Painter, const QRect& Rect, int Index, bool Selected) = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Fills Rect with the highlight or the window colour and sets the text colour to match.
    static void fillItemBackground(QPainter& Painter, const QRect& Rect, bool Selected);
    // Text vertically centred on one line, from Left.
    static void drawItemText(QPainter& Painter, const QRect& Rect, int Left, const QString& Text);
};

// Picks a colour from the standard and system colours, with an optional custom colour.
class TKwColorsCombo : public TKwOwnerDrawCombo {
    Q_OBJECT
    Q_PROPERTY(int ColorValue READ ColorValue WRITE SetColorValue)
    Q_PROPERTY(int ColorMode READ ColorMode WRITE SetColorMode)
    Q_PROPERTY(QStringList ColorNames READ ColorNames WRITE SetColorNames)
    Q_PROPERTY(QString CustomText READ CustomText WRITE SetCustomText)
public:
    enum TColorModeItem {
        cmColor = 1,
        cmName = 2,
        cmStandardColors = 4,
        cmSystemColors = 8,
        cmCustomItem = 16,
        cmAll = 31
    };
    // The 16 standard colours, the 25 system colours clScrollBar..clInfoBk and the custom
    // slot.
    static constexpr int StandardColorCount = 16;
    static constexpr int SystemColorCount = 25;
    static constexpr int TableSize = StandardColorCount + SystemColorCount + 1;
    // The built-in colour of a table position (the custom slot holds clBlack).
    static TColor TableColor(int Position);

    explicit TKwColorsCombo(QWidget* parent = nullptr);

    TColor ColorValue() const { return m_colorValue; }
    // Selects the item carrying Value; a colour not listed goes into the custom item when
    // there is one, else the selection stays.
    void SetColorValue(TColor Value);
    int ColorMode() const { return m_colorMode; }
    void SetColorMode(int Value);
    QStringList ColorNames() const { return m_colorNames; }
    void SetColorNames(const QStringList& Value);
    QString CustomText() const { return m_customText; }
    void SetCustomText(const QString& Value);
    TColor CustomColor() const { return m_customColor; }

    // The colour an item carries.
    TColor ItemColor(int Index) const;
    // Opens the colour dialog on the custom colour; OK makes its colour ColorValue.
    bool ChooseCustomColor();

    int ItemHeight() const override;
    void DrawItem(QPainter& Painter, const QRect& Rect, int Index, bool Selected) override;

Q_SIGNALS:
    void OnChange();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void fill();
    void itemChosen(int Index);

    TColor m_colorValue = clBlack;
    int m_colorMode = cmAll;
    QStringList m_colorNames;
    QString m_customText = QStringLiteral("Custom...");
    TColor m_customColor = clBlack;
    bool m_filling = false;
};

// The names of the installed fonts, sorted, with a mark for outline (TrueType) fonts.
class TKwFontNamesCombo : public TKwOwnerDrawCombo {
    Q_OBJECT
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(TKwFontDevice Device READ Device WRITE SetDevice)
    Q_PROPERTY(int Options READ Options WRITE SetOptions)
public:
    enum TKwFontDevice { fdScreen, fdPrinter, fdBoth };
    Q_ENUM(TKwFontDevice)
    enum TKwFontListOption {
        foAnsiOnly = 1,
        foTrueTypeOnly = 2,
        foFixedPitchOnly = 4,
        foNoOEMFonts = 8,
        foOEMFontsOnly = 16,
        foScalableOnly = 32
    };
    // The kind of a listed font, carried by its item.
    enum TFontType { ftRaster, ftTrueType, ftDevice };

    explicit TKwFontNamesCombo(QWidget* parent = nullptr);

    QString FontName() const { return currentText(); }
    // Selects the item equal to Value ignoring case (none when absent).
    void SetFontName(const QString& Value);
    TKwFontDevice Device() const { return m_device; }
    void SetDevice(TKwFontDevice Value);
    int Options() const { return m_options; }
    void SetOptions(int Value);
    TKwFontSizesCombo* FontSizesCombo() const { return m_sizes; }
    void SetFontSizesCombo(TKwFontSizesCombo* Value);
    TFontType ItemFontType(int Index) const;

    // Fills the list again, keeping the selected name.
    void Refill();

    int ItemHeight() const override;
    void DrawItem(QPainter& Painter, const QRect& Rect, int Index, bool Selected) override;

Q_SIGNALS:
    void OnChange();

private:
    void fill();
    void nameChanged();

    TKwFontDevice m_device = fdScreen;
    int m_options = 0;
    TKwFontSizesCombo* m_sizes = nullptr;
    bool m_filling = false;
    QString m_lastName;
};

// The sizes of a font: the standard sizes for outline fonts, the sizes a bitmap font has.
class TKwFontSizesCombo : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
public:
    explicit TKwFontSizesCombo(QWidget* parent = nullptr);

    QString FontName() const { return m_fontName; }
    // Refills the list when the name differs.
    void SetFontName(const QString& Value);

Q_SIGNALS:
    void OnChange();

private:
    QString m_fontName;
};

// Picks a brush or a pen style, drawing a sample of each.
class TKwBrushPenStyleCombo : public TKwOwnerDrawCombo {
    Q_OBJECT
    Q_PROPERTY(TKwBrushPenMode BrushPenMode READ BrushPenMode WRITE SetBrushPenMode)
    Q_PROPERTY(kw::Graphics::TBrushStyle BrushStyle READ BrushStyle WRITE SetBrushStyle)
    Q_PROPERTY(kw::Graphics::TPenStyle PenStyle READ PenStyle WRITE SetPenStyle)
    Q_PROPERTY(QStringList BrushNames READ BrushNames WRITE SetBrushNames)
    Q_PROPERTY(QStringList PenNames READ PenNames WRITE SetPenNames)
    Q_PROPERTY(bool ShowNames READ ShowNames WRITE SetShowNames)
public:
    enum TKwBrushPenMode { bpmBrush, bpmPen };
    Q_ENUM(TKwBrushPenMode)

    explicit TKwBrushPenStyleCombo(QWidget* parent = nullptr);

    TKwBrushPenMode BrushPenMode() const { return m_mode; }
    void SetBrushPenMode(TKwBrushPenMode Value);
    TBrushStyle BrushStyle() const { return m_brushStyle; }
    void SetBrushStyle(TBrushStyle Value);
    TPenStyle PenStyle() const { return m_penStyle; }
    void SetPenStyle(TPenStyle Value);
    QStringList BrushNames() const { return m_brushNames; }
    void SetBrushNames(const QStringList& Value);
    QStringList PenNames() const { return m_penNames; }
    void SetPenNames(const QStringList& Value);
    bool ShowNames() const { return m_showNames; }
    void SetShowNames(bool Value);

    int ItemHeight() const override;
    void DrawItem(QPainter& Painter, const QRect& Rect, int Index, bool Selected) override;

Q_SIGNALS:
    void OnChange();

private:
    void fill();
    void selectStyle(int Style);

    TKwBrushPenMode m_mode = bpmBrush;
    TBrushStyle m_brushStyle = bsSolid;
    TPenStyle m_penStyle = psSolid;
    QStringList m_brushNames, m_penNames;
    bool m_showNames = true;
    bool m_filling = false;
};

using TColorModeItem = TKwColorsCombo::TColorModeItem;
using TKwFontDevice = TKwFontNamesCombo::TKwFontDevice;
using TKwBrushPenMode = TKwBrushPenStyleCombo::TKwBrushPenMode;

} // namespace kw
