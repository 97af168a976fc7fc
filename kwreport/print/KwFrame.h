#pragma once

// Borders and backgrounds of pages and elements, and the document properties.

#include "platform/core/Strings.h"
#include "platform/core/Variant.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

namespace kw {

class TCanvas;

class TKwRFrame : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("default:Color", "clBlack")
    Q_PROPERTY(kw::Graphics::TPenStyle Style READ Style WRITE SetStyle)
    Q_CLASSINFO("default:Style", "psSolid")
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("default:Width", "1")
    Q_PROPERTY(TKwFrameType FrameType READ FrameType WRITE SetFrameType)
    Q_CLASSINFO("default:FrameType", "[]")
    Q_PROPERTY(int BackColor READ BackColor WRITE SetBackColor)
    Q_CLASSINFO("type:BackColor", "TColor")
    Q_CLASSINFO("default:BackColor", "clWhite")
    Q_PROPERTY(kw::TPicture* Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(TKwPicType PicType READ PicType WRITE SetPicType)
    Q_CLASSINFO("default:PicType", "btNone")
public:
    enum TKwFrameSide { ftTop = 1, ftBottom = 2, ftLeft = 4, ftRight = 8 };
    Q_DECLARE_FLAGS(TKwFrameType, TKwFrameSide)
    Q_FLAG(TKwFrameType)
    enum TKwPicType { btNone, btCenter, btStretch, btTile, btTileAsFrame, btCorners };
    Q_ENUM(TKwPicType)

    TKwRFrame();
    ~TKwRFrame() override;

    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle Value);
    int Width() const { return m_width; }
    void SetWidth(int Value);
    TKwFrameType FrameType() const;
    void SetFrameType(TKwFrameType Value);
    // The four sides, as the frame holds them.
    bool Top() const { return m_top; }
    bool Bottom() const { return m_bottom; }
    bool Left() const { return m_left; }
    bool Right() const { return m_right; }
    TColor BackColor() const { return m_backColor; }
    // Exactly clWhite means no background fill.
    void SetBackColor(TColor Value);
    TPicture* Picture() const { return m_picture.get(); }
    void SetPicture(TPicture* Value);
    TKwPicType PicType() const { return m_picType; }
    void SetPicType(TKwPicType Value);

    // Paints background, picture and sides into Rect (right and bottom edges exclusive).
    void Draw(TCanvas* Canvas, const QRect& Rect) const;
    // Pen width, style and colour of the sides.
    void ApplyPen(TPen* Pen) const;
    void Assign(TPersistent* Source) override;

    // Called after every change (an element repaints itself).
    std::function<void()> OnChange;

private:
    void changed();
    TColor m_color = clBlack;
    TPenStyle m_style = psSolid;
    int m_width = 1;
    bool m_top = false, m_bottom = false, m_left = false, m_right = false;
    TColor m_backColor = clWhite;
    std::unique_ptr<TPicture> m_picture;
    TKwPicType m_picType = btNone;
};

using TKwFrameSide = TKwRFrame::TKwFrameSide;
using TKwFrameType = TKwRFrame::TKwFrameType;
using TKwPicType = TKwRFrame::TKwPicType;
using enum TKwRFrame::TKwFrameSide;
using enum TKwRFrame::TKwPicType;

// Document properties: shown in system data, captions and the job title, and stored in
// prepared reports and exports.
class TKwProperty : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Author READ Author WRITE SetAuthor)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Subject READ Subject WRITE SetSubject)
    Q_PROPERTY(QString Keywords READ Keywords WRITE SetKeywords)
    Q_PROPERTY(kw::TStrings* Comments READ Comments WRITE SetComments)
public:
    TKwProperty();
    ~TKwProperty() override;
    QString Author() const { return m_author; }
    void SetAuthor(const QString& Value) { m_author = Value; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& Value) { m_title = Value; }
    QString Subject() const { return m_subject; }
    void SetSubject(const QString& Value) { m_subject = Value; }
    QString Keywords() const { return m_keywords; }
    void SetKeywords(const QString& Value) { m_keywords = Value; }
    TStrings* Comments() const { return m_comments.get(); }
    // Copies the lines.
    void SetComments(TStrings* Value);
    void Assign(TPersistent* Source) override;

private:
    QString m_author, m_title, m_subject, m_keywords;
    std::unique_ptr<TStringList> m_comments;
};

} // namespace kw

Q_DECLARE_OPERATORS_FOR_FLAGS(kw::TKwRFrame::TKwFrameType)
