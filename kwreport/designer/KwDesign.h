#pragma once

// The report designer component: its options, kept in the registry between runs, and
// Execute, which opens the designer window on the report.

#include "platform/classes/Persistent.h"
#include "platform/classes/PropertyTable.h"
#include "report/KwRBase.h"

#include <memory>

namespace kw {

// The designer's options. Besides the published values it carries the active palette tool.
class TKwRDOptions : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(bool DisplayGrid READ DisplayGrid WRITE SetDisplayGrid)
    Q_PROPERTY(bool SnapToGrid READ SnapToGrid WRITE SetSnapToGrid)
    Q_PROPERTY(int GridSizeX READ GridSizeX WRITE SetGridSizeX)
    Q_PROPERTY(int GridSizeY READ GridSizeY WRITE SetGridSizeY)
    Q_PROPERTY(bool ShowBandTitle READ ShowBandTitle WRITE SetShowBandTitle)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(bool AlignmentGuides READ AlignmentGuides WRITE SetAlignmentGuides)
public:
    // The palette tool of the selection arrow; tool n >= 2 inserts an element of the class
    // registered (n - 2)th.
    static constexpr int ArrowTool = 0;

    TKwRDOptions() = default;

    bool DisplayGrid() const { return m_displayGrid; }
    void SetDisplayGrid(bool Value) { m_displayGrid = Value; }
    bool SnapToGrid() const { return m_snapToGrid; }
    void SetSnapToGrid(bool Value) { m_snapToGrid = Value; }
    int GridSizeX() const { return m_gridSizeX; }
    void SetGridSizeX(int Value) { m_gridSizeX = Value; }
    int GridSizeY() const { return m_gridSizeY; }
    void SetGridSizeY(int Value) { m_gridSizeY = Value; }
    bool ShowBandTitle() const { return m_showBandTitle; }
    void SetShowBandTitle(bool Value) { m_showBandTitle = Value; }
    bool Flat() const { return m_flat; }
    void SetFlat(bool Value) { m_flat = Value; }
    // While an element is dragged, guide lines show where its edges or centre line up with
    // another element of its band, and it snaps to them.
    bool AlignmentGuides() const { return m_alignmentGuides; }
    void SetAlignmentGuides(bool Value) { m_alignmentGuides = Value; }
    int ActiveTool() const { return m_activeTool; }
    void SetActiveTool(int Value) { m_activeTool = Value; }

    // Copies the six published values.
    void Assign(TPersistent* Source) override;

    // The registry key and what is kept there: one DWORD per published value.
    static const QString RegistryKey;
    // Reads the values the key holds; the others keep their value.
    void LoadFromRegistry();
    // Writes all six values, creating the key when needed.
    void SaveToRegistry() const;

private:
    bool m_displayGrid = true;
    bool m_snapToGrid = false;
    int m_gridSizeX = 8;
    int m_gridSizeY = 8;
    bool m_showBandTitle = false;
    bool m_flat = true;
    bool m_alignmentGuides = true;
    int m_activeTool = ArrowTool;
};

// The designer of a banded report. Its options are read from the registry when it is
// created and written back when it is destroyed.
class TKwRDesigner : public TComponent {
    Q_OBJECT
    Q_PROPERTY(kw::TKwReport* Report READ Report WRITE SetReport)
    Q_PROPERTY(kw::TKwRDOptions* Options READ Options WRITE SetOptions)
    Q_PROPERTY(kw::TMethod OnSelectedChange MEMBER OnSelectedChange)
public:
    explicit TKwRDesigner(TComponent* AOwner = nullptr);
    ~TKwRDesigner() override;

    TKwReport* Report() const { return static_cast<TKwReport*>(m_report); }
    void SetReport(TKwReport* Value);
    TKwRDOptions* Options() const { return m_options.get(); }
    void SetOptions(TKwRDOptions* Value) { m_options->Assign(Value); }

    // The file of the report (shown in the window title, where a save goes without asking);
    // the window keeps it up to date when the report is opened or saved elsewhere.
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& Value) { m_fileName = Value; }

    // Fired after every change of the selection on the design surface.
    TNotifyEvent OnSelectedChange;

    // Opens the designer window modally on Report (marked as being designed meanwhile) and
    // returns the report.
    TKwReport* Execute();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Kept as a component, so that the notification of a report being freed can compare
    // it when the report is no longer a report.
    TComponent* m_report = nullptr;
    std::unique_ptr<TKwRDOptions> m_options;
    QString m_fileName;
};

// Opens the designer window modally on Report with a designer of its own, whose options come
// from the registry when it starts and go back there when the window is closed.
void DesignReport(TKwReport* Report);

} // namespace kw
