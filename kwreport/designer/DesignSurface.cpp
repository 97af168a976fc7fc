#include "DesignSurface.h"

#include "designer/AlignGuides.h"
#include "designer/ElementProperties.h"
#include "designer/KwDesign.h"
#include "designer/ReportExplorer.h"
#include "designer/ReportUndo.h"
#include "lang/KwLang.h"
#include "platform/graphics/Canvas.h"
#include "report/KwRBase.h"
#include "widgets/KwRuler.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kw {

namespace {

constexpr int StripHeight = TBandTitle::StripHeight;

// Windows' IntersectRect test on rectangles given by their edges: an inverted rectangle is
// empty and meets nothing.
bool meets(const QRect& element, int x1, int y1, int x2, int y2) {
    if (x1 >= x2 || y1 >= y2)
        return false;
    return std::max(element.left(), x1) < std::min(element.left() + element.width(), x2) &&
           std::max(element.top(), y1) < std::min(element.top() + element.height(), y2);
}

TKwRLangID languageOf(TKwReport* report) {
    return report ? ComponentLanguage(report->Language()) : lnEnglish;
}

// The strip under a band panel; dragging it changes the band's height.
class BandSplitter : public QWidget {
public:
    BandSplitter(TKwRBand* band, TKwRDesignSurface* surface, QWidget* parent)
        : QWidget(parent), m_band(band), m_surface(surface) {
        setCursor(Qt::SplitVCursor);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, toQColor(clSilver));
        setPalette(palette);
        setToolTip(
            LoadLangString(languageOf(surface->Report()), 2059)
                .replace(QStringLiteral("%s"), LoadLangString(languageOf(surface->Report()),
                                                              1050 + int(band->BandType()))));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_startY = event->globalPosition().toPoint().y();
        m_startHeight = m_band->Height();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int height =
            std::max(0, m_startHeight + event->globalPosition().toPoint().y() - m_startY);
        m_surface->SetBandHeight(m_band, height);
    }

private:
    TKwRBand* m_band;
    TKwRDesignSurface* m_surface;
    int m_startY = 0;
    int m_startHeight = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------
// TBandTitle

TBandTitle::TBandTitle(TKwRBand* Band, TKwRDesignSurface* Surface, QWidget* parent)
    : QWidget(parent), m_band(Band), m_surface(Surface) {}

QString TBandTitle::Caption() const {
    QString text = QString(9, QLatin1Char(' ')) +
                   LoadLangString(languageOf(m_surface->Report()), 1050 + int(m_band->BandType()));
    if (!m_band->Expression().isEmpty())
        text += QStringLiteral(" / ") + m_band->Expression();
    return text;
}

void TBandTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect r = rect();
    painter.fillRect(r, toQColor(m_pressed ? clGray : clBtnFace));
    r.adjust(0, 1, 0, -1);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(toQColor(m_pressed ? clYellow : clBlack));
    const int textHeight = QFontMetrics(font).height();
    painter.drawText(
        QRect(r.left(), r.top() + (r.height() - textHeight) / 2, r.width(), textHeight),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Caption());
    // A one-pixel 3D frame, inverted while pressed.
    const QColor light = toQColor(m_pressed ? clBtnShadow : clBtnHighlight);
    const QColor dark = toQColor(m_pressed ? clBtnHighlight : clBtnShadow);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
    // The triangle that marks the strip.
    const int bottom = r.bottom() + 1;
    const QPolygon triangle({QPoint(r.left() + 3, r.top() + 6), QPoint(r.left() + 19, r.top() + 6),
                             QPoint(r.left() + 11, bottom - 6)});
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(toQColor(clWindowFrame));
    painter.setBrush(toQColor(m_pressed ? clBlue : clNavy));
    painter.drawPolygon(triangle);
}

void TBandTitle::mousePressEvent(QMouseEvent* event) {
    if (event->position().y() < StripHeight &&
        m_surface->Options()->ActiveTool() == TKwRDOptions::ArrowTool) {
        m_pressed = true;
        update();
    }
}

void TBandTitle::mouseReleaseEvent(QMouseEvent*) {
    m_pressed = false;
    update();
}

// ---------------------------------------------------------------------------------------
// TBandArea

TBandArea::TBandArea(TKwRBand* Band, TKwRDesignSurface* Surface, QWidget* parent)
    : QWidget(parent), m_band(Band), m_surface(Surface) {
    setMouseTracking(true);
    setAcceptDrops(true);
}

void TBandArea::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsExplorerDrop(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
}

void TBandArea::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsExplorerDrop(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBandArea::dropEvent(QDropEvent* event) {
    if (DropExplorerNode(*m_surface, m_band, event->position().toPoint(), event->mimeData()))
        event->acceptProposedAction();
}

TKwRControl* TBandArea::ControlAt(QPoint Point) const {
    const auto& controls = m_band->Controls();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if ((*it)->Visible() && (*it)->BoundsRect().contains(Point))
            return *it;
    return m_band;
}

void TBandArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    {
        TPainterCanvas canvas(&painter);
        m_band->Paint(&canvas);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Eight handles around each selected element, the frame width outside its bounds.
    auto handles = [&](const TKwRControl* control, QRect bounds) {
        if (!qobject_cast<const TKwRLine*>(control)) {
            const int frame = control->Frame()->Width();
            bounds.adjust(-frame, -frame, frame, frame);
        }
        const int l = bounds.left() + 2, t = bounds.top() + 2;
        const int r = bounds.left() + bounds.width() - 3, b = bounds.top() + bounds.height() - 3;
        const int cx = bounds.left() + bounds.width() / 2, cy = bounds.top() + bounds.height() / 2;
        for (const QPoint& p : {QPoint(l, t), QPoint(cx, t), QPoint(r, t), QPoint(l, cy),
                                QPoint(r, cy), QPoint(l, b), QPoint(cx, b), QPoint(r, b)})
            painter.fillRect(QRect(p.x() - 2, p.y() - 2, 5, 5), toQColor(clWindowFrame));
    };
    if (m_band->Selected)
        handles(m_band, QRect(0, 0, width(), height()));
    for (const TKwRControl* control : m_band->Controls())
        if (control->Visible() && control->Selected)
            handles(control, control->BoundsRect());
    // The dragged element's outline where it would land and the guides it lines up with.
    if (m_surface->m_dragBand == m_band && !m_surface->m_dragRect.isNull()) {
        painter.setPen(QPen(QColor(230, 0, 140), 1));
        for (int x : m_surface->m_guideXs)
            painter.drawLine(x, 0, x, height());
        for (int y : m_surface->m_guideYs)
            painter.drawLine(0, y, width(), y);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_surface->m_dragRect.adjusted(0, 0, -1, -1));
    }
    // The rubber band, drawn over the band it was started on.
    if (m_surface->m_rubberBand == m_band && m_surface->RubberBandActive()) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const int x1 = m_surface->m_x1, y1 = m_surface->m_y1;
        const int x2 = m_surface->m_x2, y2 = m_surface->m_y2;
        painter.drawPolyline(QPolygon({QPoint(x1, y1), QPoint(x2, y1), QPoint(x2, y2)}));
        painter.drawPolyline(QPolygon({QPoint(x1, y1), QPoint(x1, y2), QPoint(x2, y2)}));
    }
}

namespace {

QPoint localTo(const TKwRControl* control, const TKwRBand* band, QPoint at) {
    return control == band ? at : at - control->BoundsRect().topLeft();
}

} // namespace

void TBandArea::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    TKwRControl* target = ControlAt(at);
    m_captured = target;
    m_surface->m_mouseModifiers = event->modifiers();
    m_surface->ControlMouseDown(target, event->button(), event->modifiers(),
                                localTo(target, m_band, at), false);
    if (event->button() == Qt::RightButton && target)
        Q_EMIT m_surface->ContextMenuRequested(target, event->globalPosition().toPoint());
}

void TBandArea::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    TKwRControl* target = ControlAt(at);
    m_captured = target;
    m_surface->ControlMouseDown(target, event->button(), event->modifiers(),
                                localTo(target, m_band, at), true);
}

void TBandArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    TKwRControl* target = (event->buttons() && m_captured) ? m_captured.data() : ControlAt(at);
    m_surface->m_mouseModifiers = event->modifiers();
    m_surface->ControlMouseMove(target, event->buttons(), localTo(target, m_band, at));
}

void TBandArea::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    TKwRControl* target = m_captured ? m_captured.data() : ControlAt(at);
    m_captured = nullptr;
    m_surface->m_mouseModifiers = event->modifiers();
    m_surface->ControlMouseUp(target, event->button(), localTo(target, m_band, at));
}

// ---------------------------------------------------------------------------------------
// TKwRDesignSurface

TKwRDesignSurface::TKwRDesignSurface(TKwReport* Report, TKwRDOptions* Options,
                                     TKwRChangeStack* Changes, QWidget* parent)
    : QWidget(parent), m_report(Report), m_options(Options), m_changes(Changes) {
    if (m_changes) {
        connect(m_changes, &TKwRChangeStack::AboutToReload, this, [this] { aboutToReload(); });
        connect(m_changes, &TKwRChangeStack::Reloaded, this, [this] { reloaded(); });
    }
}

TKwRDesignSurface::~TKwRDesignSurface() {
    // The bands outlive the surface: they must not call into it any more.
    if (m_report)
        for (TKwRBand* band : m_report->BandList())
            band->OnDesignPaint = nullptr;
}

int TKwRDesignSurface::PageAreaWidth() const {
    const TKwRPrinter* printer = m_report->PrinterSetting();
    return (printer->GetPageWidth() - printer->GetLeftMargin() - printer->GetRightMargin()) *
           std::max(1, m_report->BarNumber());
}

void TKwRDesignSurface::Rebuild() {
    for (TBandPlace& place : m_places) {
        if (place.Band)
            place.Band->OnDesignPaint = nullptr;
        delete place.Panel;
        delete place.Splitter;
    }
    m_places.clear();
    m_states.clear();
    m_x1 = m_y1 = m_x2 = m_y2 = -1;
    m_rubberBand = nullptr;

    const int width = PageAreaWidth();
    if (m_rulerUp) {
        const TKwRPrinter* printer = m_report->PrinterSetting();
        m_rulerUp->setFixedWidth(width + m_rulerUp->OffsetStart());
        m_rulerUp->SetMarginStart(printer->GetLeftMargin());
        m_rulerUp->SetMarginEnd(printer->GetRightMargin());
    }
    for (TKwRBand* band : m_report->BandList()) {
        TBandPlace place;
        place.Band = band;
        place.Panel = new QWidget(this);
        place.Ruler = new TKwRuler(place.Panel);
        place.Ruler->SetDirection(TKwRuler::kwdVerticalLeft);
        place.Ruler->SetMeasure(m_rulerUp ? m_rulerUp->Measure() : TKwRuler::kwmCentimetre);
        place.Ruler->SetPosition(-1);
        place.Title = new TBandTitle(band, this, place.Panel);
        place.Area = new TBandArea(band, this, place.Panel);
        place.Splitter = new BandSplitter(band, this, this);
        // The band fills its area, as wide as the page.
        band->SetBounds(0, 0, width, band->Height());
        band->OnDesignPaint = [this](TKwRBand*, TCanvas* Canvas, const QRect& Rect) {
            PaintGrid(Canvas, Rect);
        };
        place.Panel->show();
        place.Splitter->show();
        m_places.push_back(place);
    }
    layoutPlaces();
}

void TKwRDesignSurface::layoutPlaces() {
    const int width = PageAreaWidth();
    int y = 0;
    for (TBandPlace& place : m_places) {
        const int bandHeight = place.Band->Height();
        place.Panel->setGeometry(0, y, RulerWidth + width, bandHeight + StripHeight);
        place.Title->setGeometry(0, 0, RulerWidth + width, StripHeight);
        place.Ruler->setGeometry(0, StripHeight, RulerWidth, bandHeight);
        place.Area->setGeometry(RulerWidth, StripHeight, width, bandHeight);
        y += bandHeight + StripHeight;
        place.Splitter->setGeometry(0, y, RulerWidth + width, SplitterHeight);
        y += SplitterHeight;
        place.Area->update();
    }
    setFixedSize(RulerWidth + width, std::max(y, 1));
}

const TBandPlace* TKwRDesignSurface::PlaceOf(const TKwRBand* Band) const {
    for (const TBandPlace& place : m_places)
        if (place.Band == Band)
            return &place;
    return nullptr;
}

void TKwRDesignSurface::SetBandHeight(TKwRBand* Band, int Height) {
    if (Height == Band->Height())
        return;
    Change(QString(), [&] { Band->SetHeight(Height); });
    layoutPlaces();
}

// --- selection --------------------------------------------------------------------------

bool TKwRDesignSurface::isBand(const TKwRControl* Control) const {
    return qobject_cast<const TKwRBand*>(Control) != nullptr;
}

TKwRBand* TKwRDesignSurface::bandOf(TKwRControl* Control) const {
    if (auto* band = qobject_cast<TKwRBand*>(Control))
        return band;
    return Control->Band();
}

TBandArea* TKwRDesignSurface::areaOf(const TKwRControl* Control) const {
    const TKwRBand* band = qobject_cast<const TKwRBand*>(Control);
    if (!band)
        band = Control->Band();
    const TBandPlace* place = PlaceOf(band);
    return place ? place->Area : nullptr;
}

void TKwRDesignSurface::repaintControl(const TKwRControl* Control) {
    if (TBandArea* area = areaOf(Control))
        area->update();
}

TKwRDesignSurface::ControlState& TKwRDesignSurface::state(const TKwRControl* Control) {
    return m_states[Control];
}

TKwRDesignSurface::ControlState TKwRDesignSurface::state(const TKwRControl* Control) const {
    return m_states.value(Control);
}

void TKwRDesignSurface::SetSelected(TKwRControl* Control, bool Value) {
    if (Control->Selected == Value)
        return;
    if (!Value)
        state(Control).action = maNone;
    if (Value && isBand(Control))
        SelectControls(smUnselectBands);
    Control->Selected = Value;
    repaintControl(Control);
    Q_EMIT SelectionChanged();
}

void TKwRDesignSurface::SelectControls(int Mode) {
    for (TKwRBand* band : m_report->BandList()) {
        SetSelected(band, false);
        for (TKwRControl* control : band->Controls()) {
            if (Mode == smSelectAll)
                SetSelected(control, true);
            else if (Mode == smUnselectAll)
                SetSelected(control, false);
            else if (Mode == smInvert)
                SetSelected(control, !control->Selected);
        }
    }
}

std::vector<TKwRControl*> TKwRDesignSurface::SelectedElements() const {
    std::vector<TKwRControl*> selected;
    for (TKwRBand* band : m_report->BandList()) {
        const auto& controls = band->Controls();
        for (auto it = controls.rbegin(); it != controls.rend(); ++it)
            if ((*it)->Selected)
                selected.push_back(*it);
    }
    return selected;
}

// --- geometry rules ---------------------------------------------------------------------

int TKwRDesignSurface::HitZone(int X, int Y, int W, int H) {
    const int hw = W / 2, hh = H / 2;
    auto near = [](int v, int c) { return v - 5 <= c && c <= v + 5; };
    // The row of an X band: top, middle, bottom or none (8).
    auto row = [&](int top, int middle, int bottom) {
        if (Y >= 0 && Y <= 5)
            return top;
        if (near(hh, Y))
            return middle;
        if (Y >= H - 5 && Y <= H)
            return bottom;
        return 8;
    };
    if (X >= 0 && X <= 5)
        return row(0, 3, 5);
    if (near(hw, X))
        return row(1, 8, 6);
    if (X >= W - 5 && X <= W)
        return row(2, 4, 7);
    return 8;
}

Qt::CursorShape TKwRDesignSurface::ZoneCursor(int Zone) {
    switch (Zone) {
    case 0:
    case 7:
        return Qt::SizeFDiagCursor;
    case 1:
    case 6:
        return Qt::SizeVerCursor;
    case 2:
    case 5:
        return Qt::SizeBDiagCursor;
    case 3:
    case 4:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// --- the mouse --------------------------------------------------------------------------

void TKwRDesignSurface::Change(const QString& Name, const std::function<void()>& Apply) {
    if (m_changes)
        m_changes->Change(Name, Apply);
    else
        Apply();
    if (!m_places.empty() && m_places.front().Band)
        layoutPlaces();
}

void TKwRDesignSurface::ControlMouseDown(TKwRControl* Control, Qt::MouseButton Button,
                                         Qt::KeyboardModifiers Shift, QPoint At, bool DoubleClick) {
    const bool shift = Shift.testFlag(Qt::ShiftModifier);
    if (Button == Qt::LeftButton) {
        if (auto* band = qobject_cast<TKwRBand*>(Control)) {
            if (m_options->ActiveTool() >= 2) {
                insertElement(band, At);
                return;
            }
            m_rubberBand = band;
            m_x1 = m_x2 = At.x();
            m_y1 = m_y2 = At.y();
        }
        if (DoubleClick) {
            EditControlProperties(*this, Control, window());
            return;
        }
        if (!Control->Selected) {
            if (!shift && !isBand(Control))
                SelectControls(smUnselectAll);
            SetSelected(Control, true);
        } else if (shift) {
            SetSelected(Control, false);
        } else {
            ControlState& s = state(Control);
            if (s.hitZone == 8) {
                s.dragStartX = At.x();
                s.dragStartY = At.y();
                s.action = maMove;
            } else {
                s.action = maResize;
            }
        }
        return;
    }
    if (Button == Qt::RightButton && !Control->Selected) {
        SelectControls(smUnselectAll);
        SetSelected(Control, true);
    }
}

void TKwRDesignSurface::ControlMouseMove(TKwRControl* Control, Qt::MouseButtons Buttons,
                                         QPoint At) {
    TKwRBand* band = bandOf(Control);
    bandMouseMove(band, Buttons, Control == band ? At : At + Control->BoundsRect().topLeft());
    ControlState& s = state(Control);
    TBandArea* area = areaOf(Control);
    if (s.action == maMove && Buttons.testFlag(Qt::LeftButton) && Control != band) {
        m_dragBand = band;
        m_dragRect = guided(Control, Control->BoundsRect().translated(At.x() - s.dragStartX,
                                                                      At.y() - s.dragStartY));
        repaintControl(band);
    }
    if (Control->Selected && s.action == maNone) {
        s.hitZone = HitZone(At.x(), At.y(), Control->Width(), Control->Height());
        if (area)
            area->setCursor(ZoneCursor(s.hitZone));
    } else if (area && s.action == maNone) {
        area->setCursor(Qt::ArrowCursor);
    }
}

void TKwRDesignSurface::bandMouseMove(TKwRBand* Band, Qt::MouseButtons Buttons, QPoint At) {
    if (Buttons.testFlag(Qt::LeftButton) && m_x1 > 0 && m_y1 > 0 && m_x2 > 0 && m_y2 > 0 &&
        m_rubberBand == Band) {
        m_x2 = At.x();
        m_y2 = At.y();
        repaintControl(Band);
    }
    if (m_rulerUp)
        m_rulerUp->SetPosition(At.x() + m_rulerUp->OffsetStart());
    for (const TBandPlace& place : m_places)
        place.Ruler->SetPosition(place.Band == Band ? At.y() : -1);
    Q_EMIT MousePosition(At.x(), At.y());
}

void TKwRDesignSurface::ControlMouseUp(TKwRControl* Control, Qt::MouseButton, QPoint At) {
    releaseAction(Control, At);
    auto* band = qobject_cast<TKwRBand*>(Control);
    if (!band || m_x1 < 1 || m_y1 < 1 || m_x2 < 1 || m_y2 < 1)
        return;
    // The rubber band selects the band's elements it meets; dragged up or to the left it
    // meets none.
    for (TKwRControl* control : band->Controls())
        SetSelected(control, meets(control->BoundsRect(), m_x1, m_y1, m_x2, m_y2));
    m_x1 = m_y1 = m_x2 = m_y2 = -1;
    repaintControl(band);
    m_rubberBand = nullptr;
}

void TKwRDesignSurface::releaseAction(TKwRControl* Control, QPoint At) {
    ControlState& s = state(Control);
    const TMouseAction action = s.action;
    s.action = maNone;
    if (action == maNone)
        return;
    const int x = At.x(), y = At.y();
    int l = Control->Left(), t = Control->Top(), w = Control->Width(), h = Control->Height();
    if (action == maMove) {
        l += x - s.dragStartX;
        t += y - s.dragStartY;
        s.dragStartX = s.dragStartY = 0;
        // A guide in reach wins over the grid on its axis.
        const QRect lined = guided(Control, QRect(l, t, w, h));
        const bool guideX = !m_guideXs.empty(), guideY = !m_guideYs.empty();
        endDrag();
        if (m_options->SnapToGrid() && m_options->GridSizeX() > 0 && m_options->GridSizeY() > 0) {
            l = (l / m_options->GridSizeX()) * m_options->GridSizeX();
            t = (t / m_options->GridSizeY()) * m_options->GridSizeY();
        }
        if (guideX)
            l = lined.left();
        if (guideY)
            t = lined.top();
    } else {
        const int L = l, T = t, W = w, H = h;
        switch (s.hitZone) {
        case 0:
            if (x < W && y < H)
                w = W - x, l = L + x, h = H - y, t = T + y;
            break;
        case 1:
            if (y < H)
                h = H - y, t = T + y;
            break;
        case 2:
            if (x > 0 && y < H)
                w = x, h = H - y, t = T + y;
            break;
        case 3:
            if (x < W)
                w = W - x, l = L + x;
            break;
        case 4:
            if (x > 0)
                w = x;
            break;
        case 5:
            if (x < W && y > 0)
                w = W - x, l = L + x, h = y;
            break;
        case 6:
            if (y > 0)
                h = y;
            break;
        case 7:
            if (x > 0 && y > 0)
                w = x, h = y;
            break;
        default:
            break;
        }
    }
    t = std::max(t, 0);
    TKwRBand* band = bandOf(Control);
    const bool isBandControl = Control == band;
    Change(QString(), [&] {
        if (isBandControl) {
            // The band fills its area: it can only grow, from its bottom edge.
            band->SetBounds(0, 0, band->Width(), std::max(band->Height(), t + h));
            return;
        }
        Control->SetBounds(l, t, w, h);
        if (t + h > band->Height())
            band->SetHeight(t + h);
    });
    layoutPlaces();
}

QRect TKwRDesignSurface::guided(const TKwRControl* Control, QRect Moved) {
    m_guideXs.clear();
    m_guideYs.clear();
    TKwRBand* band = bandOf(const_cast<TKwRControl*>(Control));
    if (!m_options->AlignmentGuides() || m_mouseModifiers.testFlag(Qt::AltModifier) || !band)
        return Moved;
    std::vector<QRect> others;
    for (const TKwRControl* other : band->Controls())
        if (other != Control && other->Visible())
            others.push_back(other->BoundsRect());
    TGuideSnap snap = SnapToGuides(Moved, others);
    m_guideXs = std::move(snap.Xs);
    m_guideYs = std::move(snap.Ys);
    return Moved.translated(snap.Offset);
}

void TKwRDesignSurface::endDrag() {
    TKwRBand* band = m_dragBand;
    m_dragBand = nullptr;
    m_dragRect = QRect();
    m_guideXs.clear();
    m_guideYs.clear();
    if (band)
        repaintControl(band);
}

void TKwRDesignSurface::insertElement(TKwRBand* Band, QPoint At) {
    const int index = m_options->ActiveTool() - 2;
    const auto& classes = RegisteredControls();
    if (index < 0 || index >= int(classes.size()))
        return;
    TKwRControl* added = nullptr;
    Change(QString(), [&] {
        added = Band->Control(Band->AddControl(classes[std::size_t(index)].ControlClass));
        added->SetLeft(At.x());
        added->SetTop(At.y());
    });
    if (added)
        SetSelected(added, true);
    SetActiveTool(TKwRDOptions::ArrowTool);
    repaintControl(Band);
}

void TKwRDesignSurface::SetActiveTool(int Tool) {
    m_options->SetActiveTool(Tool);
    const Qt::CursorShape cursor =
        Tool == TKwRDOptions::ArrowTool ? Qt::ArrowCursor : Qt::CrossCursor;
    for (const TBandPlace& place : m_places)
        place.Area->setCursor(cursor);
    if (Tool == TKwRDOptions::ArrowTool)
        Q_EMIT ToolReset();
}

// --- keyboard ---------------------------------------------------------------------------

bool TKwRDesignSurface::DialogKey(int Key, Qt::KeyboardModifiers Shift) {
    if (Key == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    if (Key != Qt::Key_Left && Key != Qt::Key_Right && Key != Qt::Key_Up && Key != Qt::Key_Down)
        return false;
    const bool shift = Shift.testFlag(Qt::ShiftModifier);
    const bool ctrl = Shift.testFlag(Qt::ControlModifier);
    if (shift && ctrl)
        return true;
    const std::vector<TKwRControl*> selected = SelectedElements();
    if (selected.empty())
        return true;
    Change(QString(), [&] {
        for (TKwRControl* control : selected) {
            if (shift) {
                switch (Key) {
                case Qt::Key_Left:
                    control->SetLeft(control->Left() - 1);
                    break;
                case Qt::Key_Up:
                    control->SetTop(control->Top() - 1);
                    break;
                case Qt::Key_Right:
                    control->SetLeft(control->Left() + 1);
                    break;
                default:
                    control->SetTop(control->Top() + 1);
                    break;
                }
                continue;
            }
            switch (Key) {
            case Qt::Key_Left:
                if (control->Width() > 1)
                    control->SetWidth(control->Width() - 1);
                break;
            case Qt::Key_Up:
                if (control->Height() > 1)
                    control->SetHeight(control->Height() - 1);
                break;
            case Qt::Key_Right:
                control->SetWidth(control->Width() + 1);
                break;
            default:
                control->SetHeight(control->Height() + 1);
                break;
            }
        }
    });
    for (TKwRControl* control : selected)
        repaintControl(control);
    return true;
}

void TKwRDesignSurface::DeleteSelected() {
    const std::vector<TKwRControl*> selected = SelectedElements();
    if (selected.empty())
        return;
    std::vector<TBandArea*> areas;
    for (TKwRControl* control : selected) {
        areas.push_back(areaOf(control));
        m_states.remove(control);
    }
    Change(LoadLangString(languageOf(m_report), 1008), [&] {
        for (TKwRControl* control : selected)
            delete control;
    });
    for (TBandArea* area : areas)
        if (area)
            area->update();
    Q_EMIT SelectionChanged();
}

void TKwRDesignSurface::ChangeStructure(const QString& Name, const std::function<void()>& Apply) {
    aboutToReload();
    m_keptSelection.clear();
    struct Rebuilt {
        TKwRDesignSurface* surface;
        ~Rebuilt() {
            surface->Rebuild();
            Q_EMIT surface->SelectionChanged();
        }
    } rebuilt{this};
    if (m_changes)
        m_changes->Change(Name, Apply);
    else
        Apply();
}

// --- grid and reloads -------------------------------------------------------------------

void TKwRDesignSurface::PaintGrid(TCanvas* Canvas, const QRect& Rect) const {
    if (!m_options->DisplayGrid() || m_options->GridSizeX() <= 0 || m_options->GridSizeY() <= 0)
        return;
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Brush()->SetColor(clSilver);
    const int columns = Rect.width() / m_options->GridSizeX();
    const int rows = Rect.height() / m_options->GridSizeY();
    for (int i = 0; i <= columns; ++i) {
        const int x = i * m_options->GridSizeX();
        for (int j = 0; j <= rows; ++j) {
            const int y = Rect.top() + j * m_options->GridSizeY();
            Canvas->MoveTo(x, y);
            Canvas->LineTo(x + 1, y + 1);
        }
    }
}

void TKwRDesignSurface::aboutToReload() {
    m_dragBand = nullptr;
    m_dragRect = QRect();
    m_keptSelection.clear();
    for (int b = 0; b < m_report->BandCount(); ++b) {
        TKwRBand* band = m_report->Bands(b);
        if (band->Selected)
            m_keptSelection.emplace_back(b, -1);
        for (int e = 0; e < band->ControlCount(); ++e)
            if (band->Control(e)->Selected)
                m_keptSelection.emplace_back(b, e);
        band->OnDesignPaint = nullptr;
    }
    for (TBandPlace& place : m_places)
        place.Band = nullptr;
    m_states.clear();
    m_rubberBand = nullptr;
}

void TKwRDesignSurface::reloaded() {
    Rebuild();
    for (const auto& [b, e] : m_keptSelection) {
        TKwRBand* band = m_report->Bands(b);
        if (!band)
            continue;
        TKwRControl* control = e < 0 ? band : band->Control(e);
        if (control)
            control->Selected = true;
    }
    m_keptSelection.clear();
    Q_EMIT SelectionChanged();
}

} // namespace kw
