#pragma once

// The designer window: the element palette, the horizontal ruler over the design surface
// and the status bar. Every change it makes goes through its undo stack.

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QScrollArea;

namespace kw {

class TKwRChangeStack;
class TKwRDesignSurface;
class TKwRDesigner;
class TKwReport;
class TKwRuler;

class TfrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReportDesigner(TKwRDesigner* Designer, QWidget* parent = nullptr);
    ~TfrmReportDesigner() override;

    TKwRDesigner* Designer() const { return m_designer; }
    TKwReport* Report() const;
    TKwRDesignSurface* Surface() const { return m_surface; }
    TKwRChangeStack* Changes() const { return m_changes; }
    TKwRuler* RulerUp() const { return m_rulerUp; }
    // The palette: the arrow, the band button, then one button per registered element
    // class (tag = 2 + its index).
    QAbstractButton* PaletteButton(int Tag) const;
    QLabel* MousePosPanel() const { return m_mousePos; }
    QLabel* ControlPanel() const { return m_control; }
    QLabel* StatusBar() const { return m_status; }

    // Sets captions and hints in the report's language.
    virtual void ApplyLanguage();
    // Shows the bounds of the first selected element in the status bar.
    void RefreshFromSelection();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildPalette();
    void toolChosen(int Tag);

    TKwRDesigner* m_designer;
    TKwRChangeStack* m_changes = nullptr;
    TKwRDesignSurface* m_surface = nullptr;
    TKwRuler* m_rulerUp = nullptr;
    QScrollArea* m_scrollBox = nullptr;
    QWidget* m_palette = nullptr;
    QButtonGroup* m_tools = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_mousePos = nullptr;
    QLabel* m_control = nullptr;
    bool m_built = false;
};

} // namespace kw
