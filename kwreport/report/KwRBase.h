#pragma once

// Banded reports: the elements (labels, expressions, system data, shapes, pictures, rich
// text), the bands that hold them, the report that lays bands out onto pages, report
// definition files and the registry of element classes.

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

// Static text: its DisplayName.
class TKwRLabel : public TKwRControl {
    Q_OBJECT
    Q_PROPERTY(int Angle READ Angle WRITE SetAngle)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
public:
    explicit TKwRLabel(TComponent* AOwner = nullptr);

    // Degrees counter-clockwise; values outside 0..359 become 0.
    int Angle() const { return m_angle; }
    void SetAngle(int Value) { m_angle = (Value < 0 || Value > 359) ? 0 : Value; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool Value) { m_wordWrap = Value; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool Value) { m_stretch = Value; }

    void CalculateValue() override;
    int Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) override;
    // The text printed for a value.
    virtual void FormatValue(const Variant& Value, QString& Text);

protected:
    QString DefaultDisplayName() const override;
    // Draws Text rotated by Angle and aligned within Rect; returns its height.
    int drawRotatedText(TCanvas* Canvas, const QString& Text, QRect& Rect, std::uint32_t Flags);
    // The start of Text that fits into Rect, broken at a blank; PendingFrom tells where the
    // rest starts.
    QString breakText(TCanvas* Canvas, const QString& Text, const QRect& Rect, std::uint32_t Flags);
    // The element prints data (an expression's or system value), whose "&" is printed as
    // it stands; a label's text keeps the prefix rule.
    bool m_printsData = false;

private:
    int m_angle = 0;
    bool m_wordWrap = false;
    bool m_stretch = false;
};

// The value of an expression, optionally aggregated.
class TKwRExpression : public TKwRLabel {
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(QString Format READ Format WRITE SetFormat)
    Q_PROPERTY(kw::TKwRCalculation* Calculation READ Calculation WRITE SetCalculation)
public:
    explicit TKwRExpression(TComponent* AOwner = nullptr);
    ~TKwRExpression() override;

    QString Expression() const { return m_expression; }
    // Also sets an empty DisplayName to the expression.
    void SetExpression(const QString& Value);
    QString Format() const { return m_format; }
    void SetFormat(const QString& Value) { m_format = Value; }
    TKwRCalculation* Calculation() const { return m_calculation.get(); }
    void SetCalculation(TKwRCalculation* Value);

    // Without a calculation type: the expression's value for the current record. With one:
    // the calculation over the records taken so far (TakeValue adds a record).
    void CalculateValue() override;
    // Evaluates the expression for the current record and takes it into the calculation.
    void TakeValue();
    // Restarts the calculation: PrevValue Null, CurValue the calculation over nothing.
    void RestartValue();
    void FormatValue(const Variant& Value, QString& Text) override;

protected:
    QString DefaultDisplayName() const override;

private:
    QString m_expression;
    QString m_format;
    std::unique_ptr<TKwRCalculation> m_calculation;
    ExpressionCache m_parsed;
};

// A system value: date, time, page number, document property, ...
class TKwRSysData : public TKwRLabel {
    Q_OBJECT
    Q_PROPERTY(kw::KwR::TKwRSysDataTypeValue SysData READ sysDataValue WRITE setSysDataValue)
    Q_PROPERTY(QString Format READ Format WRITE SetFormat)
public:
    explicit TKwRSysData(TComponent* AOwner = nullptr);

    TKwRSysDataType SysData() const { return m_sysData; }
    // A format still equal to the old type's default follows the new type; the display
    // name becomes the type's name, made unique in the report.
    void SetSysData(TKwRSysDataType Value);
    QString Format() const { return m_format; }
    void SetFormat(const QString& Value) { m_format = Value; }
    static QString DefaultFormat(TKwRSysDataType Type);

    void CalculateValue() override;
    void FormatValue(const Variant& Value, QString& Text) override;

protected:
    QString DefaultDisplayName() const override;

private:
    KwR::TKwRSysDataTypeValue sysDataValue() const { return KwR::TKwRSysDataTypeValue(m_sysData); }
    void setSysDataValue(KwR::TKwRSysDataTypeValue Value) { SetSysData(TKwRSysDataType(Value)); }
    TKwRSysDataType m_sysData = sdDateTime;
    QString m_format;
};

// Base of lines, rectangles and ellipses.
class TKwRShape : public TKwRControl {
    Q_OBJECT
    Q_PROPERTY(kw::KwR::TShapeStretch Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(kw::KwR::TLineStyle LineStyle READ LineStyle WRITE SetLineStyle)
    Q_CLASSINFO("default:LineStyle", "lsSingle")
public:
    explicit TKwRShape(TComponent* AOwner = nullptr);

    TShapeStretch Stretch() const { return m_stretch; }
    void SetStretch(TShapeStretch Value) { m_stretch = Value; }
    TLineStyle LineStyle() const { return m_lineStyle; }
    void SetLineStyle(TLineStyle Value) { m_lineStyle = Value; }
    // 0 line, 1 rectangle, 2 ellipse.
    virtual int ShapeKind() const = 0;

    int Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) override;

protected:
    // The figure inside Rect (after the frame inset), drawn with the prepared pen and brush.
    virtual void drawFigure(TCanvas* Canvas, const QRect& Outer, const QRect& Rect) = 0;
    // The figure's box per the inner-size rules; Square: centred square.
    QRect figureBox(const QRect& Rect, int PenWidth, bool Square) const;

private:
    TShapeStretch m_stretch = ssNoStretch;
    TLineStyle m_lineStyle = lsSingle;
};

class TKwRLine : public TKwRShape {
    Q_OBJECT
    Q_PROPERTY(kw::KwR::TLineType LineType READ LineType WRITE SetLineType)
public:
    explicit TKwRLine(TComponent* AOwner = nullptr);
    TLineType LineType() const { return m_lineType; }
    void SetLineType(TLineType Value) { m_lineType = Value; }
    int ShapeKind() const override { return 0; }

protected:
    QString DefaultDisplayName() const override;
    void drawFigure(TCanvas* Canvas, const QRect& Outer, const QRect& Rect) override;

private:
    TLineType m_lineType = ltTop;
};

class TKwRRectangle : public TKwRShape {
    Q_OBJECT
    Q_PROPERTY(kw::KwR::TRectangleType RectangleType READ RectangleType WRITE SetRectangleType)
public:
    explicit TKwRRectangle(TComponent* AOwner = nullptr);
    TRectangleType RectangleType() const { return m_rectangleType; }
    void SetRectangleType(TRectangleType Value) { m_rectangleType = Value; }
    int ShapeKind() const override { return 1; }

protected:
    QString DefaultDisplayName() const override;
    void drawFigure(TCanvas* Canvas, const QRect& Outer, const QRect& Rect) override;

private:
    TRectangleType m_rectangleType = rtRectangle;
};

class TKwREllipse : public TKwRShape {
    Q_OBJECT
    Q_PROPERTY(kw::KwR::TEllipseType EllipseType READ EllipseType WRITE SetEllipseType)
public:
    explicit TKwREllipse(TComponent* AOwner = nullptr);
    TEllipseType EllipseType() const { return m_ellipseType; }
    void SetEllipseType(TEllipseType Value) { m_ellipseType = Value; }
    int ShapeKind() const override { return 2; }

protected:
    QString DefaultDisplayName() const override;
    void drawFigure(TCanvas* Canvas, const QRect& Outer, const QRect& Rect) override;

private:
    TEllipseType m_ellipseType = etEllipse;
};

// A picture from a file, a data-set field or an expression naming either.
class TKwRImage : public TKwRControl {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
public:
    explicit TKwRImage(TComponent* AOwner = nullptr);
    ~TKwRImage() override;

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& Value) { m_fileName = Value; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool Value) { m_stretch = Value; }
    bool Center() const { return m_center; }
    void SetCenter(bool Value) { m_center = Value; }
    QString Expression() const { return m_expression; }
    void SetExpression(const QString& Value) { m_expression = Value; }
    TPicture* Picture() const { return m_picture.get(); }

    int Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) override;

protected:
    QString DefaultDisplayName() const override;

private:
    // Loads the picture for the current record; true when it came from a field.
    bool loadPicture();

    QString m_fileName;
    bool m_stretch = false;
    bool m_center = false;
    QString m_expression;
    std::unique_ptr<TPicture> m_picture;
};

// Rich text (RTF) from a file or a data-set field.
class TKwRichText : public TKwRControl {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
public:
    explicit TKwRichText(TComponent* AOwner = nullptr);
    ~TKwRichText() override;

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& Value) { m_fileName = Value; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool Value) { m_stretch = Value; }
    QString Expression() const { return m_expression; }
    void SetExpression(const QString& Value) { m_expression = Value; }

    int Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) override;

protected:
    QString DefaultDisplayName() const override;

private:
    // The RTF for the current record (empty when there is none).
    QByteArray loadText() const;

    QString m_fileName;
    bool m_stretch = true;
    QString m_expression;
};

// A band: a horizontal strip of the report that holds elements.
class TKwRBand : public TKwRControl {
    Q_OBJECT
    Q_PROPERTY(kw::TDataSet* Dataset READ Dataset WRITE SetDataset)
    Q_PROPERTY(bool IsGroup READ IsGroup)
    Q_PROPERTY(int LinkedBand READ LinkedBand WRITE SetLinkedBand)
    Q_PROPERTY(kw::KwR::TBandType BandType READ BandType WRITE SetBandType)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool NewPage READ NewPage WRITE SetNewPage)
    Q_PROPERTY(bool ReprintHeader READ ReprintHeader WRITE SetReprintHeader)
    Q_PROPERTY(double LessThan READ LessThan WRITE SetLessThan)
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
public:
    explicit TKwRBand(TComponent* AOwner = nullptr);
    ~TKwRBand() override;

    // The band's own data set; the report's when it has none.
    TDataSet* Dataset() const;
    // Setting the report's data set clears the band's own.
    void SetDataset(TDataSet* Value);
    TDataSet* OwnDataset() const { return m_dataset; }
    bool IsGroup() const { return m_bandType == KwR::btGroupHeader || m_bandType == btGroupFooter; }
    int LinkedBand() const { return m_linkedBand; }
    void SetLinkedBand(int Value) { m_linkedBand = Value; }
    TBandType BandType() const { return m_bandType; }
    // Re-sorts the report's band list unless the report is being read.
    void SetBandType(TBandType Value);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool Value) { m_stretch = Value; }
    bool NewPage() const { return m_newPage; }
    void SetNewPage(bool Value) { m_newPage = Value; }
    bool ReprintHeader() const { return m_reprintHeader; }
    void SetReprintHeader(bool Value) { m_reprintHeader = Value; }
    double LessThan() const { return m_lessThan; }
    void SetLessThan(double Value) { m_lessThan = Value; }
    QString Expression() const { return m_expression; }
    void SetExpression(const QString& Value) { m_expression = Value; }

    // The elements, in creation order (also the order of printing and streaming).
    const std::vector<TKwRControl*>& Controls() const { return m_controls; }
    int ControlCount() const { return int(m_controls.size()); }
    TKwRControl* Control(int Index) const;
    // Creates an element of that class on the band with a unique display name; returns its
    // index in Controls.
    int AddControl(const TPersistentClass& ControlClass);
    template <class T>
    T* AddControl() {
        return static_cast<T*>(Control(AddControl(classOf<T>())));
    }
    void ClearControls();
    // Moves the element at From to position To of Controls (the print order).
    void MoveControl(int From, int To);

    // Paints the band, then (through OnDesignPaint) what a design surface adds, then the
    // elements.
    void Paint(TCanvas* Canvas) override;
    // Called by Paint between the band's face and its elements, with the client rectangle
    // less 2 pixels at the top and 1 at the bottom (the designer draws its grid there).
    std::function<void(TKwRBand* Sender, TCanvas* Canvas, const QRect& Rect)> OnDesignPaint;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }
    TComponent* GetChildParent() override { return this; }
    void ReadState(TReader* Reader) override;

private:
    friend class TKwRControl;
    friend class TKwReport;
    QPointer<TDataSet> m_dataset;
    int m_linkedBand = 0;
    TBandType m_bandType = KwR::btNone;
    bool m_stretch = false;
    bool m_newPage = false;
    bool m_reprintHeader = false;
    double m_lessThan = 0;
    QString m_expression;
    ExpressionCache m_parsed; // of the group expression
    std::vector<TKwRControl*> m_controls;
    TKwReport* m_ownerReport = nullptr; // the report whose Bands list holds this band
};

// Events of the report: a column begins or ends; a band or an element is about to be printed
// or was printed (the handler may abort the report).
using TColumnEvent = TEvent<void(QObject* Sender, int Column)>;
using TGenerateBeforeEvent = TEvent<void(QObject* Sender, kw::TKwRControl* cntrl)>;
using TGenerateAfterEvent = TEvent<void(QObject* Sender, kw::TKwRControl* cntrl, bool& Abort)>;

// A banded report.
class TKwReport : public TKwPrintComponent {
    Q_OBJECT
    Q_PROPERTY(kw::TDataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(int BarNumber READ BarNumber WRITE SetBarNumber)
    Q_PROPERTY(int ColumnSpace READ ColumnSpace WRITE SetColumnSpace)
    Q_PROPERTY(int ColumnNumber READ ColumnNumber WRITE SetColumnNumber)
    Q_PROPERTY(int PageNoStartAt READ PageNoStartAt WRITE SetPageNoStartAt)
    Q_PROPERTY(int PageNoCountBy READ PageNoCountBy WRITE SetPageNoCountBy)
    Q_PROPERTY(kw::TKwRVariables* Variables READ Variables WRITE SetVariables)
    Q_PROPERTY(kw::TMethod OnBeginColumn MEMBER OnBeginColumn)
    Q_PROPERTY(kw::TMethod OnEndColumn MEMBER OnEndColumn)
    Q_PROPERTY(kw::TMethod BeforeControlPrint MEMBER BeforeControlPrint)
    Q_PROPERTY(kw::TMethod BeforeBandPrint MEMBER BeforeBandPrint)
    Q_PROPERTY(kw::TMethod AfterControlPrint MEMBER AfterControlPrint)
    Q_PROPERTY(kw::TMethod AfterBandPrint MEMBER AfterBandPrint)
    Q_PROPERTY(bool AnimatedStatus READ AnimatedStatus WRITE SetAnimatedStatus)
    Q_PROPERTY(kw::TKwRFrame* Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(kw::TKwRPrinter* PrinterSetting READ PrinterSetting WRITE SetPrinterSetting)
    Q_PROPERTY(kw::TMethod OnGetVariable MEMBER OnGetVariable)
public:
    // A new report has a page header, a detail and a page footer band.
    explicit TKwReport(TComponent* AOwner = nullptr);
    ~TKwReport() override;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* Value) { m_dataSet = Value; }
    int BarNumber() const { return m_barNumber; }
    void SetBarNumber(int Value) { m_barNumber = Value; }
    int ColumnSpace() const { return m_columnSpace; }
    void SetColumnSpace(int Value) { m_columnSpace = Value; }
    int ColumnNumber() const { return m_columnNumber; }
    void SetColumnNumber(int Value) { m_columnNumber = Value; }
    int PageNoStartAt() const { return m_pageNoStartAt; }
    void SetPageNoStartAt(int Value) { m_pageNoStartAt = Value; }
    int PageNoCountBy() const { return m_pageNoCountBy; }
    void SetPageNoCountBy(int Value) { m_pageNoCountBy = Value; }

    TColumnEvent OnBeginColumn;
    TColumnEvent OnEndColumn;
    TGenerateBeforeEvent BeforeControlPrint;
    TGenerateBeforeEvent BeforeBandPrint;
    TGenerateAfterEvent AfterControlPrint;
    TGenerateAfterEvent AfterBandPrint;

    // --- the band list ------------------------------------------------------------------
    const std::vector<TKwRBand*>& BandList() const { return m_bands; }
    int BandCount() const { return int(m_bands.size()); }
    // The band at Index, nullptr outside the list.
    TKwRBand* Bands(int Index) const;
    // Creates a band of that type placed by its sort key: before the first band of the
    // same key (after them with InOrder); a summary always last. Returns its index.
    int AddBand(TBandType BandType, bool InOrder);
    // A group header after the existing headers and a footer before the existing footers.
    void AddGroup(int& HeaderIndex, int& FooterIndex, const QString& Expression, double LessThan,
                  bool ReprintHeader, bool NewPage);
    void DeleteBand(int Index);
    void ClearBands();
    // Index of the first band of that type, -1 when there is none.
    int FindBand(TBandType BandType) const;
    // Re-sorts the list by sort key, keeping the order of equal keys.
    void SortBands();
    // Base, or Base followed by a number, so that no element of the report has it.
    QString UniqueDisplayName(const QString& Base) const;
    void GetGroupList(bool Clear, TStrings& Strings) const;
    void GetFieldNames(TStrings& Strings) const;
    // The data sets expressions may address, the main one first.
    void CollectDataSets();
    const TDataSetList& DataSets() const { return m_dataSets; }
    // A new report's three bands.
    void NewReport();

    // --- run-time state -----------------------------------------------------------------
    TKwRReportState ReportState() const { return m_reportState; }
    void SetReportState(TKwRReportState Value) { m_reportState = Value; }
    int ColumnIndex() const { return m_columnIndex; }
    int BarWidth() const { return m_barWidth; }
    int ColumnLeft() const { return m_columnLeft; }
    int ColumnTopY() const { return m_columnTopY; }
    int ColumnBottomY() const { return m_columnBottomY; }
    bool AtPageStart() const { return m_atPageStart; }

    // --- generation ---------------------------------------------------------------------
    void Generate() override;
    int GetPageNoCountBy() const override { return m_pageNoCountBy; }
    int GetPageNoStartAt() const override { return m_pageNoStartAt; }
    int GetColumnIndex() const override { return m_columnIndex; }
    int GetColumnNumber() const override { return m_columnNumber; }
    void StartPage(bool NewBar) override;

    // What CalculateBands calculates: the label-type elements of all bands, of all but the
    // group footers or of the group footers only, or else the report variables.
    enum class TBandCalculation { AllBands, AllButGroupFooters, GroupFooters, Variables };
    // Calculates the label-type elements of bands FirstBand..LastBand (-1: the first, the
    // last) of the kind asked for, or the variables.
    void CalculateBands(int FirstBand, int LastBand, TBandCalculation Mode);
    void CalculateBands(TBandCalculation Mode) { CalculateBands(-1, -1, Mode); }
    void ResetValues(TResetType ResetType, const QString& GroupName);
    int PrintBand(TKwRBand* Band, int Top, int Bottom, std::uint32_t Flags);
    void PrintBandAtTop(TKwRBand* Band);
    void PrintBandAtBottom(TKwRBand* Band);
    void PrintBandInFlow(TKwRBand* Band);

    // --- definition files ---------------------------------------------------------------
    // Writes the report through a temporary file that replaces FileName when complete.
    void SaveReportToFile(const QString& FileName);
    // Reads a definition; on any error the report is left as it was.
    void LoadReportFromFile(const QString& FileName);
    void SaveReportToStream(QIODevice& Stream);
    void LoadReportFromStream(QIODevice& Stream);

    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }
    TComponent* GetChildParent() override { return this; }
    void ReadState(TReader* Reader) override;

private:
    friend class TKwRBand;
    friend class TKwRControl;
    void insertBand(TKwRBand* Band, int Index);
    void removeBand(TKwRBand* Band);
    void fireBefore(const TGenerateBeforeEvent& Event, TKwRControl* Control);
    bool fireAfter(const TGenerateAfterEvent& Event, TKwRControl* Control);
    void dataLoop();
    bool groupBandPrints(int Index);
    void moveContentFrom(TKwReport& Source);
    void continueTexts(TKwRBand* Band, const std::vector<TKwRControl*>& Texts);

    // A running calculation of the report and the records it takes: those of the main data
    // set (Source nullptr), or those of a sub-detail band's own data set.
    struct Running {
        TKwRExpression* Expression = nullptr;
        TKwRVariable* Variable = nullptr;
        TDataSet* Source = nullptr;
    };
    // A footer whose place at the bottom of a page or column is kept while the page fills;
    // it is drawn when the page or column is left, with the totals of what it holds.
    struct PendingFooter {
        TKwRBand* Band = nullptr;
        int Top = 0;
        int Bottom = 0;
        int Left = 0;
    };
    void collectRunning();
    TDataSet* sourceOf(const QString& Expression, const std::vector<TDataSet*>& SubSets);
    // Takes the current record of Source (nullptr: the main data set) into the running
    // calculations that total it.
    void takeRecord(TDataSet* Source);
    // The variables without a calculation type (those with one change in takeRecord).
    void calculateVariables();
    void printInFlow(TKwRBand* Band, bool Take, TDataSet* Source);
    void reserveAtBottom(TKwRBand* Band, PendingFooter& Pending);
    void finishFooters(bool Page);
    void checkLimits() const;

    QPointer<TDataSet> m_dataSet;
    int m_barNumber = 1;
    int m_columnSpace = 0;
    int m_columnNumber = 1;
    int m_pageNoStartAt = 0;
    int m_pageNoCountBy = 1;
    std::vector<TKwRBand*> m_bands;
    TDataSetList m_dataSets;
    TKwRReportState m_reportState = rstIdle;
    int m_columnIndex = 0;
    int m_barWidth = 0;
    int m_columnLeft = 0;
    int m_columnTopY = 0;
    int m_columnBottomY = 0;
    bool m_atPageStart = false;
    std::vector<Running> m_running;
    bool m_runningVariables = false;
    std::vector<TKwRBand*> m_headerlessFooters;
    PendingFooter m_pageFooter;
    PendingFooter m_columnFooter;
};

// The most bars, columns per page and bands a report may have: more would make a report no
// sheet or reader can hold, and are refused when a definition is read or generated.
inline constexpr int MaxReportBars = 100;
inline constexpr int MaxReportColumns = 100;
inline constexpr int MaxReportBands = 1000;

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
