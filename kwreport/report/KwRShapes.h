/*
 * Declares the drawn report elements. TKwRShape gives lines, rectangles and ellipses a shared
 * stretch mode and line style, and a Draw that leaves the figure itself to each subclass's
 * drawFigure; figureBox works out the box the figure goes in. Each shape subclass adds one
 * property that chooses its variant and reports its kind through ShapeKind. TKwRImage and
 * TKwRichText take their content from a file name or from an expression for the current record.
 * The image keeps the loaded picture in a TPicture it owns, while rich text keeps no loaded copy
 * and gets its RTF from loadText.
 */
#pragma once

// The drawn elements of banded reports: lines, rectangles, ellipses, pictures and rich text.

#include "report/KwRControl.h"

namespace kw {

// Base of lines, rectangles and ellipses.
class TKwRShape : public TKwRControl {
    Q_OBJECT
    Q_PROPERTY(kw::KwR::TShapeStretch Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(kw::KwR::TLineStyle LineStyle READ LineStyle WRITE SetLineStyle)
    Q_CLASSINFO("default:LineStyle", "lsSingle")
public:
    explicit TKwRShape(TComponent* AOwner = nullptr);

    TShapeStretch Stretch() const { return m_stretch; }
    // When the value is ssHeight, the report's band printing extends the shape's rectangle down to
    // the band's bottom, so the figure fills the band however tall the band grew.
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
    // The default keeps the designed height; ssHeight is the value the report's band printing
    // checks for.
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
    // The element keeps ownership through m_picture, so callers must not delete the returned
    // pointer.
    TPicture* Picture() const { return m_picture.get(); }

    // The report draws an image at its designed height even inside a stretching band, so Draw gets
    // a rectangle of the control's own height.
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

    // When a stretching band runs past the page bottom, the report sets Breaking, ContinueFrom and
    // PendingFrom on this element around its Draw calls and prints it again on the following pages
    // while PendingFrom is zero or more.
    int Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) override;

protected:
    QString DefaultDisplayName() const override;

private:
    // The RTF for the current record (empty when there is none).
    QByteArray loadText() const;

    QString m_fileName;
    // Defaults to on, unlike TKwRImage. The report carries a visible rich text over onto the
    // following pages whenever its stretching band overflows, whatever this flag says.
    bool m_stretch = true;
    QString m_expression;
};

} // namespace kw
