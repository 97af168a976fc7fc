// Drawing of the non-text elements: lines, rectangles, ellipses, pictures and rich text.

#include "report/KwRBase.h"

#include "expr/DataSetUtils.h"
#include "expr/TextUtils.h"
#include "lang/KwLang.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/RichEdit.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

namespace kw {

namespace {

// The field that "DataSet.Field" (or a bare field name of the main data set) names among
// the report's data sets, or nullptr.
TField* findNamedField(const TDataSetList& dataSets, const QString& name) {
    if (name.isEmpty() || dataSets.isEmpty())
        return nullptr;
    const QString setName = DataSetPart(name);
    const QString fieldName = FieldPart(name);
    if (fieldName.isEmpty())
        return dataSets.first() ? dataSets.first()->FindField(name) : nullptr;
    if (TDataSet* dataSet = FindDataSetByName(dataSets, setName))
        return dataSet->FindField(fieldName);
    return dataSets.first() ? dataSets.first()->FindField(name) : nullptr;
}

// The contents of a BLOB field named by the first of the names that is one.
bool readBlobField(const TDataSetList& dataSets, const QStringList& names, QByteArray* bytes) {
    for (const QString& name : names) {
        TField* field = findNamedField(dataSets, name.trimmed());
        if (field && field->DataSet() && field->DataSet()->Active()) {
            if (!field->IsBlob())
                return false;
            *bytes = field->AsBytes();
            return true;
        }
    }
    return false;
}

// The element's name in its design outline (pictures and rich text without content).
void drawDesignName(TCanvas* canvas, const QString& name, QRect rect) {
    canvas->Brush()->SetStyle(bsClear);
    canvas->DrawText(name, rect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Shapes

TKwRShape::TKwRShape(TComponent* AOwner) : TKwRControl(AOwner) {}

QRect TKwRShape::figureBox(const QRect& Rect, int PenWidth, bool Square) const {
    const int frameWidth = Frame()->Width();
    const int height = m_stretch == ssHeight ? Rect.height() : Height();
    const int extra = PenWidth == 0 ? 0 : 1;
    int innerWidth = Width() - PenWidth - 2 * frameWidth + extra;
    int innerHeight = height - PenWidth - 2 * frameWidth + extra;
    int x0 = PenWidth / 2;
    int y0 = PenWidth / 2;
    if (Square) {
        const int side = std::min(innerWidth, innerHeight);
        x0 += (innerWidth - side) / 2;
        y0 += (innerHeight - side) / 2;
        innerWidth = innerHeight = side;
    }
    // Left, top, right and bottom as the figure operations take them.
    return QRect(QPoint(Rect.left() + x0, Rect.top() + y0),
                 QPoint(Rect.left() + x0 + innerWidth, Rect.top() + y0 + innerHeight));
}

int TKwRShape::Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) {
    const QRect outer = Rect;
    const int result = TKwRControl::Draw(Canvas, Rect, Flags);
    if ((Flags & DT_CALCRECT) || result == 0)
        return result;
    if (!Transparent()) {
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(BackColor());
    } else {
        Canvas->Brush()->SetStyle(bsClear);
    }
    Frame()->ApplyPen(Canvas->Pen());
    drawFigure(Canvas, outer, Rect);
    Canvas->Brush()->SetStyle(bsClear);
    return result;
}

TKwRLine::TKwRLine(TComponent* AOwner) : TKwRShape(AOwner) {
    if (qobject_cast<TKwRBand*>(AOwner))
        SetDisplayName(DefaultDisplayName());
}

QString TKwRLine::DefaultDisplayName() const {
    return LoadLangString(language(), 1017);
}

void TKwRLine::drawFigure(TCanvas* Canvas, const QRect& Outer, const QRect&) {
    const int penWidth = Canvas->Pen()->Width();
    auto line = [&](int l, int t, int r, int b) {
        switch (m_lineType) {
        case ltTop:
            Canvas->MoveTo(l, t), Canvas->LineTo(r, t);
            break;
        case ltBottom:
            Canvas->MoveTo(l, b), Canvas->LineTo(r, b);
            break;
        case ltLeft:
            Canvas->MoveTo(l, t), Canvas->LineTo(l, b);
            break;
        case ltRight:
            Canvas->MoveTo(r, t), Canvas->LineTo(r, b);
            break;
        case ltLeftDiagonal:
            Canvas->MoveTo(l, t), Canvas->LineTo(r, b);
            break;
        case ltRightDiagonal:
            Canvas->MoveTo(l, b), Canvas->LineTo(r, t);
            break;
        case ltHCenter:
            Canvas->MoveTo((l + r) / 2, t), Canvas->LineTo((l + r) / 2, b);
            break;
        case ltVCenter:
            Canvas->MoveTo(l, (t + b) / 2), Canvas->LineTo(r, (t + b) / 2);
            break;
        }
    };
    // The element's own rectangle with exclusive right and bottom edges; with the stretch
    // to the band's bottom the rectangle given is taller than the designed height.
    const int l = Outer.left(), t = Outer.top();
    const int r = l + Outer.width();
    const int b = t + Outer.height();
    line(l, t, r, b);
    if (LineStyle() == lsDouble)
        line(l + 2 * penWidth, t + 2 * penWidth, r - 2 * penWidth, b - 2 * penWidth);
}

TKwRRectangle::TKwRRectangle(TComponent* AOwner) : TKwRShape(AOwner) {
    if (qobject_cast<TKwRBand*>(AOwner))
        SetDisplayName(DefaultDisplayName());
}

QString TKwRRectangle::DefaultDisplayName() const {
    return LoadLangString(language(), 1018);
}

void TKwRRectangle::drawFigure(TCanvas* Canvas, const QRect&, const QRect& Rect) {
    const int penWidth = Canvas->Pen()->Width();
    const bool square = m_rectangleType == rtSquare || m_rectangleType == rtRoundSquare;
    const bool round = m_rectangleType == rtRoundRect || m_rectangleType == rtRoundSquare;
    const QRect box = figureBox(Rect, penWidth, square);
    const int corner = std::min(box.right() - box.left(), box.bottom() - box.top()) / 4;
    auto figure = [&](int x1, int y1, int x2, int y2) {
        if (round)
            Canvas->RoundRect(x1, y1, x2, y2, corner, corner);
        else
            Canvas->Rectangle(x1, y1, x2, y2);
    };
    figure(box.left(), box.top(), box.right(), box.bottom());
    if (LineStyle() == lsDouble)
        figure(box.left() + 2 * penWidth, box.top() + 2 * penWidth, box.right() - 2 * penWidth,
               box.bottom() - 2 * penWidth);
}

TKwREllipse::TKwREllipse(TComponent* AOwner) : TKwRShape(AOwner) {
    if (qobject_cast<TKwRBand*>(AOwner))
        SetDisplayName(DefaultDisplayName());
}

QString TKwREllipse::DefaultDisplayName() const {
    return LoadLangString(language(), 1019);
}

void TKwREllipse::drawFigure(TCanvas* Canvas, const QRect&, const QRect& Rect) {
    const int penWidth = Canvas->Pen()->Width();
    const QRect box = figureBox(Rect, penWidth, m_ellipseType == etCircle);
    Canvas->Ellipse(box.left(), box.top(), box.right(), box.bottom());
    if (LineStyle() == lsDouble)
        Canvas->Ellipse(box.left() + 2 * penWidth, box.top() + 2 * penWidth,
                        box.right() - 2 * penWidth, box.bottom() - 2 * penWidth);
}

// ---------------------------------------------------------------------------------------
// TKwRImage

TKwRImage::TKwRImage(TComponent* AOwner)
    : TKwRControl(AOwner), m_picture(std::make_unique<TPicture>()) {
    if (qobject_cast<TKwRBand*>(AOwner))
        SetDisplayName(DefaultDisplayName());
}

TKwRImage::~TKwRImage() = default;

QString TKwRImage::DefaultDisplayName() const {
    return LoadLangString(language(), 1016);
}

namespace {

// A picture or text file an element needs and cannot read stops the generation.
[[noreturn]] void missingFile(const QString& Element, const QString& FileName,
                              const QString& Reason) {
    throw EFOpenError(QStringLiteral("Element \"%1\": cannot load the file \"%2\". %3")
                          .arg(Element, QFileInfo(FileName).absoluteFilePath(), Reason)
                          .trimmed());
}

} // namespace

bool TKwRImage::loadPicture() {
    m_picture->Clear();
    QString file = m_fileName;
    try {
        if (file.isEmpty()) {
            if (m_expression.isEmpty())
                return false;
            QByteArray bytes;
            if (readBlobField(dataSets(), {m_expression, DisplayName()}, &bytes)) {
                if (!bytes.isEmpty())
                    m_picture->LoadFromData(bytes);
                return true;
            }
            // Otherwise the expression gives the name of a picture file.
            file = EvaluateExpression(dataSets(), m_expression, QString(), ctNothing,
                                      Variant::null(), Variant(), resolver())
                       .toTextOrEmpty();
            if (file.isEmpty())
                return false;
        }
    } catch (const Exception&) {
        // A field that cannot be read leaves the picture out.
        m_picture->Clear();
        return false;
    }
    try {
        m_picture->LoadFromFile(file);
    } catch (const Exception& e) {
        m_picture->Clear();
        if (Generating())
            missingFile(DisplayName(), file,
                        QFileInfo::exists(file) ? e.Message()
                                                : QStringLiteral("It does not exist."));
    }
    return false;
}

int TKwRImage::Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) {
    const int result = TKwRControl::Draw(Canvas, Rect, Flags);
    if ((Flags & DT_CALCRECT) || result == 0)
        return result;
    const bool generating = Generating();
    if (!generating) {
        Canvas->Pen()->SetStyle(psDash);
        Canvas->Pen()->SetWidth(1);
        Canvas->Pen()->SetColor(clBlack);
        Canvas->Brush()->SetStyle(bsClear);
        Canvas->Rectangle(Rect);
        Canvas->Pen()->SetStyle(psSolid);
        if (m_fileName.isEmpty()) {
            drawDesignName(Canvas, DisplayName(), Rect);
            return result;
        }
    }
    const bool fromField = loadPicture();
    if (m_picture->Empty() || m_picture->Width() <= 0 || m_picture->Height() <= 0)
        return result;
    const TGraphic* graphic = m_picture->Graphic();
    Canvas->Brush()->SetColor(BackColor());
    Canvas->Brush()->SetStyle(bsClear);
    if (m_stretch || fromField) {
        Canvas->StretchDraw(Rect, graphic);
        return result;
    }
    const int pw = m_picture->Width();
    const int ph = m_picture->Height();
    int x = Rect.left();
    int y = Rect.top();
    if (m_center) {
        // A smaller axis is centred; a larger one shows the middle of the picture.
        x = pw <= Rect.width() ? (Rect.left() + Rect.left() + Rect.width() - pw) / 2
                               : Rect.left() - (pw - Rect.width()) / 2;
        y = ph <= Rect.height() ? (Rect.top() + Rect.top() + Rect.height() - ph) / 2
                                : Rect.top() - (ph - Rect.height()) / 2;
    }
    const int saved = Canvas->SaveDC();
    Canvas->IntersectClipRect(Rect);
    Canvas->StretchDraw(QRect(x, y, pw, ph), graphic);
    Canvas->RestoreDC(saved);
    return result;
}

// ---------------------------------------------------------------------------------------
// TKwRichText

TKwRichText::TKwRichText(TComponent* AOwner) : TKwRControl(AOwner) {
    if (qobject_cast<TKwRBand*>(AOwner))
        SetDisplayName(DefaultDisplayName());
}

TKwRichText::~TKwRichText() = default;

QString TKwRichText::DefaultDisplayName() const {
    return LoadLangString(language(), 1021);
}

QByteArray TKwRichText::loadText() const {
    if (!m_fileName.isEmpty()) {
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            if (Generating())
                missingFile(DisplayName(), m_fileName,
                            file.exists() ? file.errorString()
                                          : QStringLiteral("It does not exist."));
            return {};
        }
        return file.readAll();
    }
    if (m_expression.isEmpty())
        return {};
    QByteArray bytes;
    try {
        readBlobField(dataSets(), {DisplayName(), m_expression}, &bytes);
    } catch (const Exception&) {
        bytes.clear();
    }
    return bytes;
}

int TKwRichText::Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) {
    int result = TKwRControl::Draw(Canvas, Rect, Flags);
    if (result == 0)
        return result;
    const bool measuring = Flags & DT_CALCRECT;
    const int frameWidth = Frame()->Width();
    if (m_fileName.isEmpty() && !Generating()) {
        if (!measuring)
            drawDesignName(Canvas, DisplayName(), Rect);
        return result;
    }
    const QByteArray rtf = loadText();
    QTextDocument document;
    QFont font = Font()->GetLogFont().faceName.isEmpty() ? QFont() : QFont(Font()->Name());
    font.setPointSize(std::max(1, Font()->Size()));
    document.setDefaultFont(font);
    if (rtf.isEmpty() || !ReadRichText(rtf, document))
        return m_stretch ? 2 * frameWidth : result;
    const QRect area =
        measuring ? Rect.adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth) : Rect;
    const int height =
        std::max(0, MeasureRichText(document, std::max(1, area.width())) - ContinueFrom);
    if (!measuring) {
        const int reached = DrawRichText(*Canvas, document, area, ContinueFrom, true);
        PendingFrom = reached < height + ContinueFrom ? reached : -1;
    }
    if (m_stretch)
        result = height + 2 * frameWidth;
    return result;
}

} // namespace kw
