#pragma once

#include "platform/classes/Persistent.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QFont;

namespace kw {

// Enumerations and sets the controls publish (sets: bit n = element n).
class ControlTypes {
    Q_GADGET
public:
    // Published twin of the data-access TAlignment (same ordinals), so alignments of
    // columns and titles are read and written by name.
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    enum TDBGridOption {
        dgTitles = 0x1,
        dgIndicator = 0x2,
        dgColumnResize = 0x4,
        dgColLines = 0x8,
        dgRowLines = 0x10,
        dgRowSelect = 0x20,
        dgAlwaysShowSelection = 0x40,
        dgMultiSelect = 0x80,
    };
    Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
    Q_FLAG(TDBGridOptions)

    enum TGridOption {
        goFixedVertLine = 0x1,
        goFixedHorzLine = 0x2,
        goVertLine = 0x4,
        goHorzLine = 0x8,
        goRangeSelect = 0x10,
        goRowSizing = 0x20,
        goColSizing = 0x40,
        goEditing = 0x80,
        goRowSelect = 0x100,
    };
    Q_DECLARE_FLAGS(TGridOptions, TGridOption)
    Q_FLAG(TGridOptions)

    enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
    Q_ENUM(TViewStyle)

    enum TDecisionGridOption { cgGridLines = 0x1, cgOutliner = 0x2, cgPivotable = 0x4 };
    Q_DECLARE_FLAGS(TDecisionGridOptions, TDecisionGridOption)
    Q_FLAG(TDecisionGridOptions)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ControlTypes::TDBGridOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlTypes::TGridOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlTypes::TDecisionGridOptions)

using TDBGridOption = ControlTypes::TDBGridOption;
using TDBGridOptions = ControlTypes::TDBGridOptions;
using TGridOption = ControlTypes::TGridOption;
using TGridOptions = ControlTypes::TGridOptions;
using TViewStyle = ControlTypes::TViewStyle;
using TDecisionGridOption = ControlTypes::TDecisionGridOption;
using TDecisionGridOptions = ControlTypes::TDecisionGridOptions;
using enum ControlTypes::TDBGridOption;
using enum ControlTypes::TGridOption;
using enum ControlTypes::TViewStyle;
using enum ControlTypes::TDecisionGridOption;

// A grid asked for a cell, row or column that it does not have, or for counts that do
// not fit together ("Grid index out of range").
class EInvalidGridOperation : public Exception {
public:
    using Exception::Exception;
};

// The Qt font that shows a TFont on screen.
QFont toQFont(const TFont& font);

// A control: a component with a Qt widget that shows it. The control keeps the state
// (what report components read); the widget renders it and forwards the user's actions.
// Put Widget() into a window or layout to show the control. The control frees its widget
// unless a Qt parent freed it first.
class TControl : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_CLASSINFO("default:Visible", "True")
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)

public:
    explicit TControl(TComponent* AOwner = nullptr);
    ~TControl() override;

    // The widget showing the control; nullptr once a Qt parent has freed it.
    QWidget* Widget() const { return m_widget; }

    bool Visible() const { return m_visible; }
    void SetVisible(bool Value);
    int Width() const;
    void SetWidth(int Value);
    int Height() const;
    void SetHeight(int Value);

protected:
    // Descendants create their widget in their constructor and hand it over here.
    void SetWidget(QWidget* Widget);
    // Frees the widget; descendants call it first in their destructors, so the widget
    // never calls back into a half-destroyed control.
    void DestroyWidget();

private:
    QPointer<QWidget> m_widget;
    bool m_visible = true;
};

// A control with its own font and background colour.
class TCustomControl : public TControl {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("default:Color", "clWindow")
    Q_PROPERTY(kw::TFont* Font READ Font WRITE SetFont)

public:
    explicit TCustomControl(TComponent* AOwner = nullptr);
    ~TCustomControl() override;

    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    TFont* Font() const { return m_font.get(); }
    // Copies the font's values (Assign).
    void SetFont(TFont* Value);

protected:
    // Called after Font or Color changed; the base applies them to the widget.
    virtual void FontChanged();
    virtual void ColorChanged();

private:
    std::unique_ptr<TFont> m_font;
    TColor m_color = clWindow;
};

} // namespace kw
