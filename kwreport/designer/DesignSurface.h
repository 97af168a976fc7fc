#pragma once

// The design surface: the report's bands stacked like a page, each under a title strip and
// beside a vertical ruler, with the elements drawn over them by the same canvas and text
// routine as generation; selection, moving and resizing with the mouse and the keyboard,
// inserting elements from the palette and the rubber band.

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace kw {

class TCanvas;
class TKwRBand;
class TKwRChangeStack;
class TKwRControl;
class TKwRDOptions;
class TKwReport;
class TKwRuler;
class TKwRDesignSurface;

// The title strip above a band: its type and group expression.
class TBandTitle : public QWidget {
    Q_OBJECT
public:
    static constexpr int StripHeight = 21;
    TBandTitle(TKwRBand* Band, TKwRDesignSurface* Surface, QWidget* parent);
    TKwRBand* Band() const { return m_band; }
    bool Pressed() const { return m_pressed; }
    // "         Detail / expression"
    QString Caption() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TKwRBand* m_band;
    TKwRDesignSurface* m_surface;
    bool m_pressed = false;
};

// The inner panel of a band: the band fills it and its elements are drawn over it; mouse
// events go to the element under the pointer, or to the band.
class TBandArea : public QWidget {
    Q_OBJECT
public:
    TBandArea(TKwRBand* Band, TKwRDesignSurface* Surface, QWidget* parent);
    TKwRBand* Band() const { return m_band; }
    // The topmost visible element at Point (band coordinates), else the band.
    TKwRControl* ControlAt(QPoint Point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Fields and variables dragged from the explorer.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TKwRBand* m_band;
    TKwRDesignSurface* m_surface;
    QPointer<TKwRControl> m_captured; // the control a press went to, until the release
};

// A band's place on the surface: vertical ruler, title strip and band area, with the
// splitter under it that changes the band's height.
struct TBandPlace {
    TKwRBand* Band = nullptr;
    QWidget* Panel = nullptr;
    TKwRuler* Ruler = nullptr;
    TBandTitle* Title = nullptr;
    TBandArea* Area = nullptr;
    QWidget* Splitter = nullptr;
};

class TKwRDesignSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr int RulerWidth = 25;
    static constexpr int SplitterHeight = 3;

    // Changes go through Changes when given (the designer's undo stack), else straight to
    // the report.
    TKwRDesignSurface(TKwReport* Report, TKwRDOptions* Options, TKwRChangeStack* Changes,
                      QWidget* parent = nullptr);
    ~TKwRDesignSurface() override;

    TKwReport* Report() const { return m_report; }
    TKwRDOptions* Options() const { return m_options; }
    // The horizontal ruler above the surface, whose marker follows the mouse.
    void SetHorizontalRuler(TKwRuler* Ruler) { m_rulerUp = Ruler; }

    // Builds the surface from the report's bands anew.
    void Rebuild();
    // The width of the page area: the printable width of all bars.
    int PageAreaWidth() const;
    const std::vector<TBandPlace>& Places() const { return m_places; }
    const TBandPlace* PlaceOf(const TKwRBand* Band) const;
    // The splitter under a band sets its height.
    void SetBandHeight(TKwRBand* Band, int Height);

    // --- selection ----------------------------------------------------------------------
    // Selecting a band unselects the other bands; each change repaints and is announced.
    void SetSelected(TKwRControl* Control, bool Value);
    enum TSelectMode { smSelectAll, smUnselectAll, smInvert, smUnselectBands = 4 };
    // For each band: unselects the band, then selects, unselects or toggles its elements
    // (smUnselectBands leaves them alone).
    void SelectControls(int Mode);
    // The selected elements in visiting order: bands in order, elements last to first.
    std::vector<TKwRControl*> SelectedElements() const;

    // --- geometry rules -----------------------------------------------------------------
    // The zone of a point of an element of size W × H: 0 top-left, 1 top, 2 top-right,
    // 3 left, 4 right, 5 bottom-left, 6 bottom, 7 bottom-right, 8 the body.
    static int HitZone(int X, int Y, int W, int H);
    static Qt::CursorShape ZoneCursor(int Zone);
    enum TMouseAction { maNone, maResize, maMove };
    int HitZoneOf(const TKwRControl* Control) const { return state(Control).hitZone; }
    TMouseAction MouseActionOf(const TKwRControl* Control) const { return state(Control).action; }

    // --- the mouse, in the control's own coordinates -------------------------------------
    void ControlMouseDown(TKwRControl* Control, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          QPoint At, bool DoubleClick);
    void ControlMouseMove(TKwRControl* Control, Qt::MouseButtons Buttons, QPoint At);
    void ControlMouseUp(TKwRControl* Control, Qt::MouseButton Button, QPoint At);
    // The rubber band (X1, Y1, X2, Y2 in band coordinates; all -1 when inactive).
    QRect RubberBand() const { return QRect(QPoint(m_x1, m_y1), QPoint(m_x2, m_y2)); }
    bool RubberBandActive() const { return m_x1 >= 0; }
    // While an element is dragged: where it would land (band coordinates) and the guide
    // lines it meets there; empty when nothing is dragged.
    QRect DragOutline() const { return m_dragRect; }
    const std::vector<int>& GuideXs() const { return m_guideXs; }
    const std::vector<int>& GuideYs() const { return m_guideYs; }

    // Arrow keys and Delete for the selected elements; false when the key is not one of
    // them.
    bool DialogKey(int Key, Qt::KeyboardModifiers Shift);
    // Deletes the selected elements.
    void DeleteSelected();
    // Selects the palette tool (TKwRDOptions::ArrowTool, or 2 + class index).
    void SetActiveTool(int Tool);

    // Runs a change through the undo stack (at once without one); the bands are laid out
    // and painted again afterwards.
    void Change(const QString& Name, const std::function<void()>& Apply);

    // A change that may free bands or elements (a new report, a file read): the surface
    // lets go of them first and is built anew afterwards, also when Apply fails.
    void ChangeStructure(const QString& Name, const std::function<void()>& Apply);

    // Draws the grid of the options into Rect of a band's canvas.
    void PaintGrid(TCanvas* Canvas, const QRect& Rect) const;

Q_SIGNALS:
    // The selection changed (the tool bars refresh from the first selected element).
    void SelectionChanged();
    // The mouse moved over a band, at (X, Y) of the band.
    void MousePosition(int X, int Y);
    // The active tool went back to the arrow.
    void ToolReset();
    // The right button was pressed on an element or band, at Global on the screen.
    void ContextMenuRequested(TKwRControl* Control, QPoint Global);

private:
    friend class TBandArea;
    friend class TBandTitle;
    struct ControlState {
        int hitZone = 8;
        TMouseAction action = maNone;
        int dragStartX = 0, dragStartY = 0;
    };
    ControlState& state(const TKwRControl* Control);
    ControlState state(const TKwRControl* Control) const;
    TBandArea* areaOf(const TKwRControl* Control) const;
    TKwRBand* bandOf(TKwRControl* Control) const;
    bool isBand(const TKwRControl* Control) const;
    void releaseAction(TKwRControl* Control, QPoint At);
    void bandMouseDown(TKwRBand* Band, Qt::KeyboardModifiers Shift, QPoint At);
    void bandMouseMove(TKwRBand* Band, Qt::MouseButtons Buttons, QPoint At);
    void bandMouseUp(TKwRBand* Band, QPoint At);
    void insertElement(TKwRBand* Band, QPoint At);
    // Sets the band's panel to its band's height and stacks the panels again.
    void layoutPlaces();
    // A reload frees every band and element: the surface lets go of them, remembering the
    // selection by positions, and applies it to the new ones.
    void aboutToReload();
    void reloaded();
    void repaintControl(const TKwRControl* Control);
    // Moved lined up with the other elements of Control's band when the guides are on and
    // Alt is not held; the guide lines met are kept for painting.
    QRect guided(const TKwRControl* Control, QRect Moved);
    void endDrag();

    TKwReport* m_report;
    TKwRDOptions* m_options;
    TKwRChangeStack* m_changes;
    TKwRuler* m_rulerUp = nullptr;
    std::vector<TBandPlace> m_places;
    QHash<const TKwRControl*, ControlState> m_states;
    int m_x1 = -1, m_y1 = -1, m_x2 = -1, m_y2 = -1;
    TKwRBand* m_rubberBand = nullptr;       // the band the rubber band was started on
    Qt::KeyboardModifiers m_mouseModifiers; // of the last mouse event of a band
    TKwRBand* m_dragBand = nullptr;         // the band of the element being dragged
    QRect m_dragRect;
    std::vector<int> m_guideXs, m_guideYs;
    std::vector<std::pair<int, int>> m_keptSelection; // (band, element or -1 for the band)
};

} // namespace kw
