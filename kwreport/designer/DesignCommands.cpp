#include "DesignCommands.h"

#include "designer/DesignSurface.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Stream.h"
#include "report/KwRBase.h"

#include <climits>

namespace kw {

namespace {

void applyTo(TKwRControl* control, TApplyCode code, const QVariantList& values) {
    auto value = [&](int i) { return i < values.size() ? values[i] : QVariant(); };
    TKwRFrame* frame = control->Frame();
    switch (code) {
    case acFrameEdges: {
        TKwRFrame::TKwFrameType edges;
        edges.setFlag(ftTop, value(0).toBool());
        edges.setFlag(ftLeft, value(1).toBool());
        edges.setFlag(ftBottom, value(2).toBool());
        edges.setFlag(ftRight, value(3).toBool());
        frame->SetFrameType(edges);
        break;
    }
    case acFramePen:
        frame->SetWidth(value(0).toInt());
        frame->SetStyle(TPenStyle(value(1).toInt()));
        break;
    case acFrameColor:
        frame->SetColor(TColor(value(0).toInt()));
        break;
    case acFrameStyle:
        frame->SetStyle(TPenStyle(value(0).toInt()));
        break;
    case acBrushStyle:
        control->SetBrushStyle(TBrushStyle(value(0).toInt()));
        break;
    case acBackColor:
        control->SetBackColor(TColor(value(0).toInt()));
        break;
    case acFontColor:
        control->Font()->SetColor(TColor(value(0).toInt()));
        break;
    case acFontName:
        control->Font()->SetName(value(0).toString());
        break;
    case acFontSize: {
        bool ok = false;
        const int size = value(0).toString().trimmed().toInt(&ok);
        control->Font()->SetSize(ok ? size : 8);
        break;
    }
    case acFontStyle: {
        TFontStyles style;
        style.setFlag(fsBold, value(0).toBool());
        style.setFlag(fsItalic, value(1).toBool());
        style.setFlag(fsUnderline, value(2).toBool());
        control->Font()->SetStyle(style);
        break;
    }
    case acAlignment:
        control->SetAlignment(TAlignment(value(0).toInt()));
        break;
    case acBringToFront:
    case acSendToBack:
    case acSelect:
        break;
    }
}

} // namespace

void BringToFront(TKwRBand* Band) {
    for (int i = Band->ControlCount() - 1; i >= 0; --i)
        if (Band->Control(i)->Selected)
            Band->MoveControl(i, Band->ControlCount() - 1);
}

void SendToBack(TKwRBand* Band) {
    for (int i = 0; i < Band->ControlCount(); ++i)
        if (Band->Control(i)->Selected)
            Band->MoveControl(i, 0);
}

void ApplyToSelection(TKwRDesignSurface& Surface, TApplyCode Code, const QVariantList& Values) {
    if (Code == acSelect) {
        Surface.SelectControls(Values.value(0).toInt());
        return;
    }
    Surface.Change(QString(), [&] {
        for (TKwRBand* band : Surface.Report()->BandList()) {
            if (band->Selected && Code != acBringToFront && Code != acSendToBack)
                applyTo(band, Code, Values);
            if (Code == acBringToFront) {
                BringToFront(band);
                continue;
            }
            if (Code == acSendToBack) {
                SendToBack(band);
                continue;
            }
            const auto& controls = band->Controls();
            for (auto it = controls.rbegin(); it != controls.rend(); ++it)
                if ((*it)->Selected)
                    applyTo(*it, Code, Values);
        }
    });
}

void AlignSelection(TKwRDesignSurface& Surface, int Tag) {
    std::vector<TKwRControl*> selected;
    for (TKwRBand* band : Surface.Report()->BandList())
        for (TKwRControl* control : band->Controls())
            if (control->Selected)
                selected.push_back(control);
    const int n = int(selected.size());
    if (n == 0)
        return;
    int minLeft = INT_MAX, maxLeft = -INT_MAX, maxRight = -INT_MAX;
    int minTop = INT_MAX, maxTop = -INT_MAX, maxBottom = -INT_MAX;
    for (const TKwRControl* c : selected) {
        minLeft = std::min(minLeft, c->Left());
        maxLeft = std::max(maxLeft, c->Left());
        maxRight = std::max(maxRight, c->Left() + c->Width());
        minTop = std::min(minTop, c->Top());
        maxTop = std::max(maxTop, c->Top());
        maxBottom = std::max(maxBottom, c->Top() + c->Height());
    }
    const int stepX = (maxLeft - minLeft) / n;
    const int stepY = (maxTop - minTop) / n;
    Surface.Change(QString(), [&] {
        int p = minLeft, q = minTop;
        for (int k = 1; k <= n; ++k) {
            TKwRControl* c = selected[std::size_t(k - 1)];
            // Centring uses the band the element lies on, which fills its area.
            const TKwRBand* band = c->Band();
            switch (Tag) {
            case 0:
                c->SetLeft(minLeft);
                break;
            case 1:
                c->SetLeft((maxRight + minLeft - c->Width()) / 2);
                break;
            case 2:
                c->SetLeft((band->Width() - c->Width()) / 2);
                break;
            case 3:
                if (k > 1 && k < n) {
                    c->SetLeft(p + stepX);
                    p = c->Left();
                }
                break;
            case 4:
                c->SetLeft(maxRight - c->Width());
                break;
            case 5:
                c->SetTop(minTop);
                break;
            case 6:
                c->SetTop((maxBottom + minTop - c->Height()) / 2);
                break;
            case 7:
                c->SetTop((band->Height() - c->Height()) / 2);
                break;
            case 8:
                if (k > 1 && k < n) {
                    c->SetTop(q + stepY);
                    q = c->Top();
                }
                break;
            case 9:
                c->SetTop(maxBottom - c->Height());
                break;
            default:
                break;
            }
        }
    });
}

void SetControlBounds(TKwRDesignSurface& Surface, TKwRControl* Control, const QRect& Bounds) {
    Surface.Change(QString(), [&] {
        Control->SetBounds(Bounds.left(), Bounds.top(), Bounds.width(), Bounds.height());
    });
}

// ---------------------------------------------------------------------------------------
// TKwRDesignClipboard

void TKwRDesignClipboard::Copy(TKwRDesignSurface& Surface) {
    m_elements.clear();
    for (TKwRBand* band : Surface.Report()->BandList())
        for (TKwRControl* control : band->Controls())
            if (control->Selected)
                m_elements.append({control->ClassName(), WriteComponentToBytes(control)});
}

void TKwRDesignClipboard::Cut(TKwRDesignSurface& Surface) {
    Copy(Surface);
    Surface.DeleteSelected();
}

void TKwRDesignClipboard::Paste(TKwRDesignSurface& Surface, TKwRBand* Band) {
    if (m_elements.isEmpty() || !Band)
        return;
    Surface.Change(QString(), [&] {
        for (const auto& [className, stream] : m_elements) {
            const int index = Band->AddControl(GetClass(className));
            ReadComponentFromBytes(stream, Band->Control(index));
        }
    });
    Surface.SetActiveTool(0);
}

} // namespace kw
