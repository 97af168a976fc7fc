#pragma once

// The colour buttons of the tool bars: a flat button showing a colour, the swatches of the
// drop-down palette, the palette itself and the split button with a colour bar that drops
// the palette down.

#include "platform/graphics/Color.h"

#include <QWidget>

#include <array>

namespace kw {

class TKwColorWin;

// A small button that shows a colour; flat by default (its edge shows while the pointer is
// over it or it is pressed). Its hint is the colour's name ("Red").
class TKwCustomColorBtn : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
public:
    explicit TKwCustomColorBtn(QWidget* parent = nullptr);

    TColor Color() const { return m_color; }
    // A new value updates the hint, repaints and fires OnChange.
    void SetColor(TColor Value);
    bool Flat() const { return m_flat; }
    void SetFlat(bool Value);
    bool Pressed() const { return m_pressed; }
    bool Hot() const { return m_hot; }

    // Acts as a click of the button.
    virtual void Click();

    QSize sizeHint() const override { return QSize(18, 18); }

Q_SIGNALS:
    void OnChange();
    void OnClick();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The face, and the edge of the flat or the push-button look.
    void paintFrame(QPainter& Painter, const QRect& Rect, bool Raised, bool Sunken);
    // What the button shows inside its frame.
    virtual void paintContent(QPainter& Painter);
    // Whether the edge of a flat button shows.
    bool edgeShown() const { return m_hot || m_pressed; }

private:
    TColor m_color = clBlack;
    bool m_flat = true;
    bool m_pressed = false;
    bool m_hot = false;
};

// A swatch of the drop-down palette.
class TDropColorBtn : public TKwCustomColorBtn {
    Q_OBJECT
    Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
public:
    explicit TDropColorBtn(QWidget* parent = nullptr);
    bool Selected() const { return m_selected; }
    void SetSelected(bool Value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
};

class TColorButton;

// The drop-down palette: 16 swatches in four rows of four, in a small tool window that does
// not take the focus and hides when the pointer leaves it.
class TKwColorWin : public QWidget {
    Q_OBJECT
public:
    static constexpr int SwatchCount = 16;
    explicit TKwColorWin(TColorButton* Owner, QWidget* parent = nullptr);

    TDropColorBtn* Swatch(int Index) const { return m_swatches[Index]; }
    // Marks the swatch of the owner button's colour.
    void UpdateSelection();

protected:
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TColorButton* m_owner;
    std::array<TDropColorBtn*, SwatchCount> m_swatches{};
};

// A split tool button: a picture of its colour type over a bar of its colour, and an arrow
// part that drops the palette down.
class TColorButton : public TKwCustomColorBtn {
    Q_OBJECT
    Q_PROPERTY(TColorType ColorType READ ColorType WRITE SetColorType)
public:
    enum TColorType { ctcText, ctcFill, ctcLine, ctcHighlight };
    Q_ENUM(TColorType)
    enum TPart { cpNone, cpMain, cpArrow };

    explicit TColorButton(QWidget* parent = nullptr);
    ~TColorButton() override;

    TColorType ColorType() const { return m_colorType; }
    void SetColorType(TColorType Value);
    // The width of the arrow part at the right edge.
    int ArrowPartWidth() const;
    // The part a press at x lands on.
    TPart PartAt(int X) const;
    TPart PressedPart() const { return m_pressedPart; }

    // The palette (nullptr before it was first dropped down).
    TKwColorWin* ColorWin() const { return m_colorWin; }
    // Shows the palette under the button, with the pointer inside it.
    void DropDown();
    void Click() override;

    QSize sizeHint() const override { return QSize(33, 25); }

Q_SIGNALS:
    // A click on the arrow part; when nothing is connected the palette drops down.
    void OnDropClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColorType m_colorType = ctcText;
    TPart m_pressedPart = cpNone;
    TPart m_clickedPart = cpNone;
    TKwColorWin* m_colorWin = nullptr;
};

using TColorType = TColorButton::TColorType;

} // namespace kw
