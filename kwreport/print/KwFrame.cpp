#include "print/KwFrame.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"

#include <cmath>

namespace kw {

// --- TKwRFrame

TKwRFrame::TKwRFrame() : m_picture(std::make_unique<TPicture>()) {
    m_picture->OnChange = [this](TPicture*) { changed(); };
}

TKwRFrame::~TKwRFrame() {
    m_picture->OnChange = nullptr;
}

void TKwRFrame::changed() {
    if (OnChange)
        OnChange();
}

void TKwRFrame::SetColor(TColor Value) {
    m_color = Value;
    changed();
}

void TKwRFrame::SetStyle(TPenStyle Value) {
    m_style = Value;
    changed();
}

void TKwRFrame::SetWidth(int Value) {
    m_width = Value;
    changed();
}

TKwRFrame::TKwFrameType TKwRFrame::FrameType() const {
    TKwFrameType sides;
    if (m_top)
        sides |= ftTop;
    if (m_bottom)
        sides |= ftBottom;
    if (m_left)
        sides |= ftLeft;
    if (m_right)
        sides |= ftRight;
    return sides;
}

void TKwRFrame::SetFrameType(TKwFrameType Value) {
    m_top = Value.testFlag(ftTop);
    m_bottom = Value.testFlag(ftBottom);
    m_left = Value.testFlag(ftLeft);
    m_right = Value.testFlag(ftRight);
    changed();
}

void TKwRFrame::SetBackColor(TColor Value) {
    m_backColor = Value;
    changed();
}

void TKwRFrame::SetPicture(TPicture* Value) {
    m_picture->Assign(Value);
}

void TKwRFrame::SetPicType(TKwPicType Value) {
    m_picType = Value;
    changed();
}

void TKwRFrame::ApplyPen(TPen* Pen) const {
    Pen->SetWidth(m_width);
    Pen->SetStyle(m_style);
    Pen->SetColor(m_color);
}

void TKwRFrame::Assign(TPersistent* Source) {
    if (auto* f = qobject_cast<TKwRFrame*>(Source)) {
        m_color = f->m_color;
        m_style = f->m_style;
        m_width = f->m_width;
        m_top = f->m_top;
        m_bottom = f->m_bottom;
        m_left = f->m_left;
        m_right = f->m_right;
        m_backColor = f->m_backColor;
        m_picType = f->m_picType;
        m_picture->Assign(f->m_picture.get()); // announces the change
        changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TKwRFrame::Draw(TCanvas* Canvas, const QRect& Rect) const {
    const int w = Rect.width();
    const int h = Rect.height();
    Canvas->Brush()->SetStyle(bsSolid);
    ApplyPen(Canvas->Pen());
    const TColor savedBrush = Canvas->Brush()->Color();

    if (m_backColor != clWhite) {
        Canvas->Brush()->SetColor(m_backColor);
        Canvas->FillRect(Rect);
    }

    TGraphic* graphic = m_picture->Graphic();
    const int pw = m_picture->Width();
    const int ph = m_picture->Height();
    if (m_picType != btNone && graphic && !m_picture->Empty() && pw > 0 && ph > 0) {
        // Tiles copy the top-left part of the picture's pixels, unscaled, clipped to Rect.
        QImage pixels;
        auto tile = [&](int x, int y) {
            const QRect cell = QRect(x, y, pw, ph) & QRect(0, 0, w, h);
            if (cell.isEmpty())
                return;
            if (pixels.isNull()) {
                auto* bitmap = qobject_cast<TBitmap*>(graphic);
                pixels = bitmap ? bitmap->Image() : graphic->ToImage(QSize(pw, ph));
            }
            Canvas->CopyImage(cell.translated(Rect.topLeft()), pixels,
                              QRect(0, 0, cell.width(), cell.height()), SRCCOPY);
        };
        switch (m_picType) {
        case btCenter:
            Canvas->StretchDraw(
                QRect(Rect.left() + (w - pw) / 2, Rect.top() + (h - ph) / 2, pw, ph), graphic);
            break;
        case btStretch:
            Canvas->StretchDraw(Rect, graphic);
            break;
        case btTile: {
            const int columns = int(roundHalfEven(double(w) / pw));
            const int rows = int(roundHalfEven(double(h) / ph));
            for (int i = 0; i <= columns; ++i)
                for (int j = 0; j <= rows; ++j)
                    tile(i * pw, j * ph);
            break;
        }
        case btTileAsFrame: {
            const int columns = int(roundHalfEven(double(w) / pw));
            const int rows = int(roundHalfEven(double(h) / ph));
            for (int i = 0; i <= columns; ++i) {
                tile(i * pw, 0);
                tile(i * pw, h - ph);
            }
            for (int j = 1; j <= rows; ++j) {
                tile(0, j * ph);
                tile(w - pw, j * ph);
            }
            break;
        }
        case btCorners: {
            const int right = Rect.left() + w;
            const int bottom = Rect.top() + h;
            Canvas->StretchDraw(QRect(Rect.left(), Rect.top(), pw, ph), graphic);
            Canvas->StretchDraw(QRect(right - pw, Rect.top(), pw, ph), graphic);
            Canvas->StretchDraw(QRect(Rect.left(), bottom - ph, pw, ph), graphic);
            Canvas->StretchDraw(QRect(right - pw, bottom - ph, pw, ph), graphic);
            break;
        }
        default:
            break;
        }
    }

    const int left = Rect.left(), top = Rect.top();
    const int right = Rect.left() + w, bottom = Rect.top() + h;
    if (m_top) {
        Canvas->MoveTo(left, top);
        Canvas->LineTo(right, top);
    }
    if (m_bottom) {
        Canvas->MoveTo(left, bottom);
        Canvas->LineTo(right, bottom);
    }
    if (m_left) {
        Canvas->MoveTo(left, top);
        Canvas->LineTo(left, bottom);
    }
    if (m_right) {
        Canvas->MoveTo(right, top);
        Canvas->LineTo(right, bottom);
    }

    Canvas->Brush()->SetColor(savedBrush);
    Canvas->Brush()->SetStyle(bsClear);
}

// --- TKwProperty

TKwProperty::TKwProperty() : m_comments(std::make_unique<TStringList>()) {}

TKwProperty::~TKwProperty() = default;

void TKwProperty::SetComments(TStrings* Value) {
    if (Value)
        m_comments->Assign(*Value);
    else
        m_comments->Clear();
}

void TKwProperty::Assign(TPersistent* Source) {
    if (auto* p = qobject_cast<TKwProperty*>(Source)) {
        m_author = p->m_author;
        m_title = p->m_title;
        m_subject = p->m_subject;
        m_keywords = p->m_keywords;
        m_comments->Assign(*p->m_comments);
        return;
    }
    TPersistent::Assign(Source);
}

} // namespace kw
