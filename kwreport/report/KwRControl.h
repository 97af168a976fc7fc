#pragma once

// The base of every report element and band (TKwRControl), the kinds of element and band,
// and the registry of element classes the designer builds its palette from.

#include "expr/ExprEval.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/core/Strings.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "print/KwFrame.h"
#include "print/KwRTypes.h"
#include "print/PrintKw.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTextDocument;

namespace kw {

class TCanvas;
class TKwRBand;
class TKwReport;
class TReader;

// The published enumerations of the report classes. Code uses the short names declared
// after the class (btDetail, opTopBand, ...).
class KwR {
    Q_GADGET
public:
    // The same names and ordinals as kw::TAlignment of the data fields.
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
    enum TKwRObjectPosition { opDesigned, opTopBand, opBottomBand, opCenterBand };
    Q_ENUM(TKwRObjectPosition)
    enum TShapeStretch { ssNoStretch, ssTallest, ssHeight };
    Q_ENUM(TShapeStretch)
    enum TLineStyle { lsSingle, lsDouble };
    Q_ENUM(TLineStyle)
    enum TLineType {
        ltTop,
        ltBottom,
        ltLeft,
        ltRight,
        ltLeftDiagonal,
        ltRightDiagonal,
        ltHCenter,
        ltVCenter
    };
    Q_ENUM(TLineType)
    enum TRectangleType { rtRectangle, rtRoundRect, rtSquare, rtRoundSquare };
    Q_ENUM(TRectangleType)
    enum TEllipseType { etEllipse, etCircle };
    Q_ENUM(TEllipseType)
    enum TBandType {
        btNone,
        btReportTitle,
        btPageHeader,
        btColumnHeader,
        btGroupHeader,
        btDetail,
        btGroupFooter,
        btColumnFooter,
        btPageFooter,
        btReportSummary,
        btSubDetail
    };
    Q_ENUM(TBandType)
    // The published form of kw::TKwRSysDataType (same names and ordinals).
    enum TKwRSysDataTypeValue {
        sdDate,
        sdTime,
        sdDateTime,
        sdAuthor,
        sdReportTitle,
        sdSubject,
        sdKeywords,
        sdPageNo,
        sdPageCount,
        sdBarNo,
        sdBarCount,
        sdColumnNo,
        sdColumnCount
    };
    Q_ENUM(TKwRSysDataTypeValue)
    enum TKwRReportState { rstIdle, rstDesigning, rstGenerating };
    Q_ENUM(TKwRReportState)
};

using TKwRObjectPosition = KwR::TKwRObjectPosition;
using TShapeStretch = KwR::TShapeStretch;
using TLineStyle = KwR::TLineStyle;
using TLineType = KwR::TLineType;
using TRectangleType = KwR::TRectangleType;
using TEllipseType = KwR::TEllipseType;
using TBandType = KwR::TBandType;
using TKwRReportState = KwR::TKwRReportState;
using enum KwR::TKwRObjectPosition;
using enum KwR::TShapeStretch;
using enum KwR::TLineStyle;
using enum KwR::TLineType;
using enum KwR::TRectangleType;
using enum KwR::TEllipseType;
using enum KwR::TKwRReportState;
// btNone is also a picture placement of frames: the band type is KwR::btNone.
inline constexpr TBandType btReportTitle = KwR::btReportTitle;
inline constexpr TBandType btPageHeader = KwR::btPageHeader;
inline constexpr TBandType btColumnHeader = KwR::btColumnHeader;
inline constexpr TBandType btGroupHeader = KwR::btGroupHeader;
inline constexpr TBandType btDetail = KwR::btDetail;
inline constexpr TBandType btGroupFooter = KwR::btGroupFooter;
inline constexpr TBandType btColumnFooter = KwR::btColumnFooter;
inline constexpr TBandType btPageFooter = KwR::btPageFooter;
inline constexpr TBandType btReportSummary = KwR::btReportSummary;
inline constexpr TBandType btSubDetail = KwR::btSubDetail;

// The position of a band type in the band list: its ordinal, except that sub-detail bands
// sort between detail and group footer bands.
int BandSortKey(TBandType BandType);

// Print conditions of an element, edited by the designer; not stored in definition files.
struct TKwPrintWhen {
    bool Repeated = true; // false: a value equal to the one printed last is not printed
    bool NewPage = false; // the other four are kept for the designer only
    bool GroupChange = false;
    QString Group;
    bool Overflow = false;
    bool BlankLine = false; // true: an empty text takes no line
};

// The pointer events of the design surface, kept and stored with the element: a button
// pressed or released, the pointer moved (X and Y in the element's pixels), and the steps of
// dragging an element onto another (Source the dragged one, Target the one it was dropped on).
using TMouseEvent = TEvent<void(QObject* Sender, Qt::MouseButton Button,
                                Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TDragDropEvent = TEvent<void(QObject* Sender, QObject* Source, int X, int Y)>;
using TDragOverEvent = TEvent<void(QObject* Sender, QObject* Source, int X, int Y, bool& Accept)>;
using TEndDragEvent = TEvent<void(QObject* Sender, QObject* Target, int X, int Y)>;

// Base of every report element and of the bands.
class TKwRControl : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString DisplayName READ DisplayName WRITE SetDisplayName)
    Q_PROPERTY(kw::TKwRFrame* Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(kw::KwR::TAlignment Alignment READ alignmentValue WRITE setAlignmentValue)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(kw::Graphics::TBrushStyle BrushStyle READ BrushStyle WRITE SetBrushStyle)
    Q_PROPERTY(kw::TStrings* Comments READ Comments WRITE SetComments)
    Q_PROPERTY(kw::TKwRHighLights* HighLights READ HighLights WRITE SetHighLights)
    Q_PROPERTY(
        kw::KwR::TKwRObjectPosition ObjectPosition READ ObjectPosition WRITE SetObjectPosition)
    Q_PROPERTY(int BackColor READ BackColor WRITE SetBackColor)
    Q_CLASSINFO("type:BackColor", "TColor")
    Q_PROPERTY(kw::TFont* Font READ Font WRITE SetFont)
    Q_CLASSINFO("stored:Font", "IsFontStored")
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(kw::TMethod OnClick MEMBER OnClick)
    Q_PROPERTY(kw::TMethod OnDblClick MEMBER OnDblClick)
    Q_PROPERTY(kw::TMethod OnDragDrop MEMBER OnDragDrop)
    Q_PROPERTY(kw::TMethod OnDragOver MEMBER OnDragOver)
    Q_PROPERTY(kw::TMethod OnEndDrag MEMBER OnEndDrag)
    Q_PROPERTY(kw::TMethod OnMouseDown MEMBER OnMouseDown)
    Q_PROPERTY(kw::TMethod OnMouseMove MEMBER OnMouseMove)
    Q_PROPERTY(kw::TMethod OnMouseUp MEMBER OnMouseUp)
    Q_PROPERTY(kw::TMethod OnStartDrag MEMBER OnStartDrag)
public:
    // On a band, the element takes the band's report, the class's default display name and
    // a copy of the report's font.
    explicit TKwRControl(TComponent* AOwner = nullptr);
    // Leaves the band's element list (or the report's band list) first.
    ~TKwRControl() override;

    int Left() const { return m_left; }
    void SetLeft(int Value) { m_left = Value; }
    int Top() const { return m_top; }
    void SetTop(int Value) { m_top = Value; }
    int Width() const { return m_width; }
    void SetWidth(int Value) { m_width = Value; }
    int Height() const { return m_height; }
    void SetHeight(int Value) { m_height = Value; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    QRect BoundsRect() const { return QRect(m_left, m_top, m_width, m_height); }

    QString DisplayName() const { return m_displayName; }
    // Also sets Hint when it was empty or equal to the old name.
    void SetDisplayName(const QString& Value);
    TKwRFrame* Frame() const { return m_frame.get(); }
    void SetFrame(TKwRFrame* Value);
    TAlignment Alignment() const { return m_alignment; }
    virtual void SetAlignment(TAlignment Value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool Value) { m_transparent = Value; }
    TBrushStyle BrushStyle() const { return m_brushStyle; }
    void SetBrushStyle(TBrushStyle Value) { m_brushStyle = Value; }
    TStrings* Comments() const { return m_comments.get(); }
    void SetComments(TStrings* Value);
    TKwRHighLights* HighLights() const { return m_highLights.get(); }
    void SetHighLights(TKwRHighLights* Value);
    TKwRObjectPosition ObjectPosition() const { return m_objectPosition; }
    void SetObjectPosition(TKwRObjectPosition Value) { m_objectPosition = Value; }
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor Value) { m_backColor = Value; }
    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* Value);
    Q_INVOKABLE bool IsFontStored() const { return m_fontSet; }
    QString Hint() const { return m_hint; }
    void SetHint(const QString& Value) { m_hint = Value; }

    TNotifyEvent OnClick, OnDblClick, OnStartDrag;
    TDragDropEvent OnDragDrop;
    TDragOverEvent OnDragOver;
    TEndDragEvent OnEndDrag;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // Run-time state.
    TKwReport* Report() const { return m_report; }
    void SetReport(TKwReport* Value) { m_report = Value; }
    Variant CurValue;
    Variant PrevValue = Variant::null();
    TKwPrintWhen PrintWhen;
    // A text longer than the page goes on on the next page: where to start from (the
    // document y of rich text, the character of a label's text), and after a draw where the
    // part that did not fit starts (-1: all was drawn). Labels break their text only while
    // Breaking is set.
    int ContinueFrom = 0;
    int PendingFrom = -1;
    bool Breaking = false;
    bool Selected = false;
    bool Visible() const { return m_visible; }
    void SetVisible(bool Value) { m_visible = Value; }
    // The band that holds this element (nullptr for bands and free elements).
    TKwRBand* Band() const;

    // Computes CurValue for the current record; nothing in the base class.
    virtual void CalculateValue() {}
    // Draws (or with DT_CALCRECT in Flags only measures) into Rect and returns the height
    // the element needs. The base draws background, highlights and frame and shrinks Rect
    // by the frame width.
    virtual int Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags);
    // Opens the element's property dialog (the one installed by SetPropertyDialog) when
    // ShowDialog is set; true when it ended with OK. False without a dialog.
    virtual bool EditProperties(bool ShowDialog);
    // Paints the element on a design surface at its bounds.
    virtual void Paint(TCanvas* Canvas);

    // The changed test of print conditions and group bands: CurValue or PrevValue empty,
    // or the two differ.
    bool ValueChanged() const;
    // True while the report is generating.
    bool Generating() const;

    void ReadState(TReader* Reader) override;
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

protected:
    // The default display name of the class (text of the report's language).
    virtual QString DefaultDisplayName() const;
    TKwRLangID language() const;
    // Data sets and variable resolver of the report (empty without one).
    TDataSetList dataSets() const;
    TGetVariableEvent resolver() const;

private:
    friend class TKwRBand;
    friend class TKwReport;
    KwR::TAlignment alignmentValue() const { return KwR::TAlignment(m_alignment); }
    void setAlignmentValue(KwR::TAlignment Value) { SetAlignment(TAlignment(Value)); }

    int m_left = 10, m_top = 40, m_width = 50, m_height = 20;
    QString m_displayName;
    std::unique_ptr<TKwRFrame> m_frame;
    TAlignment m_alignment = taLeftJustify;
    bool m_transparent = true;
    TBrushStyle m_brushStyle = bsSolid;
    std::unique_ptr<TStringList> m_comments;
    std::unique_ptr<TKwRHighLights> m_highLights;
    TKwRObjectPosition m_objectPosition = opDesigned;
    TColor m_backColor = clWhite;
    std::unique_ptr<TFont> m_font;
    bool m_fontSet = false;
    QString m_hint;
    TKwReport* m_report = nullptr;
    TKwRBand* m_parentBand = nullptr; // the band whose Controls list holds this element
    bool m_visible = true;
};

// The property dialogs of elements and bands live in the designer library, which builds on
// this one: it installs the function that opens them, and EditProperties(true) calls it.
// The function returns whether the dialog ended with OK; nullptr removes it.
using TKwRPropertyDialog = std::function<bool(TKwRControl* Control)>;
void SetPropertyDialog(TKwRPropertyDialog Dialog);

// The element class registry the designer builds its palette from.
struct TKwRRegisterControl {
    QString ClassName;
    int HintIdent = 0;
    QString Hint;
    QString Module;
    int CursorIndex = 0;
    TPersistentClass ControlClass;
};
const std::vector<TKwRRegisterControl>& RegisteredControls();
void RegisterKwRControl(const TPersistentClass& ControlClass, int HintIdent, const QString& Hint,
                        const QString& Module = QString());
void UnregisterKwRControl(const TPersistentClass& ControlClass);
// Registers the band and the eight element classes (done once, also by every new report).
void RegisterReportClasses();

} // namespace kw
