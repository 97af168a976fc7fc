#pragma once

// The designer window: the element palette, the horizontal ruler over the design surface
// and the status bar. Every change it makes goes through its undo stack.

#include <QDialog>

#include <array>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QScrollArea;
class QToolButton;

namespace kw {

class TKwRChangeStack;
class TKwRDesignSurface;
class TKwRDesigner;
class TKwReport;
class TKwRuler;
class TColorButton;
class TKwBrushPenStyleCombo;
class TKwFontNamesCombo;
class TKwFontSizesCombo;
class TKwRBand;
class TKwRDesignClipboard;
class TKwRPopupMenu;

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
    TKwRPopupMenu* PopupMenu() const { return m_popup; }

    // The file the report was read from or last saved to; the title shows its name.
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& Value);
    // Whether the report changed since it was opened or last saved.
    bool IsModified() const;
    // Before a modified report is closed or replaced: asks whether to save it. Returns false
    // when the user cancels (or the save fails); on discard the report is left as it is.
    bool MayLeaveReport();

    // Sets captions and hints in the report's language.
    virtual void ApplyLanguage();
    // Shows the values of the first selected element in the tool bars and its bounds in the
    // status bar.
    void RefreshFromSelection();
    // Flat tool-bar buttons (raised only under the mouse) or raised ones.
    void ApplyFlat(bool Flat);

    // The clipboard of the program's designer windows.
    static TKwRDesignClipboard& Clipboard();
    // The band a paste goes to: that of the first selected element, else the selected band,
    // else the detail band, else the first band.
    TKwRBand* PasteTarget() const;

    // Tool bar row 1: file, clipboard, z-order, selection, dialogs, About and Close.
    QToolButton *btnNewReport, *btnWizardReport, *btnOpenReport, *btnSaveToFile, *btnPrint,
        *btnPreview, *btnCut, *btnCopy, *btnPaste, *btnClear, *btnFront, *btnBack, *btnGroup,
        *btnUnGroup, *btnInvertGroup, *btnLayout, *btnReportSet, *btnGroups, *btnKwRExplorer,
        *btnAbout, *btnClose, *btnUndo, *btnRedo;
    // Row 2: font, justification, colours.
    TKwFontNamesCombo* cbFont;
    TKwFontSizesCombo* cbFontSize;
    QToolButton *btnBold, *btnItalic, *btnUnderline, *btnLeftJustify, *btnCenterJustify,
        *btnRightJustify;
    TColorButton *btnBackColor, *btnFrameColor, *btnFontColor;
    // Row 3: frame edges and pen, brush, alignment (tags 0..9).
    QToolButton *btnUpLine, *btnLeftLine, *btnDownLine, *btnRightLine, *btnTypeLine;
    TKwBrushPenStyleCombo *cbPenStyle, *cbBrushStyle;
    std::array<QToolButton*, 10> btnAlign{};

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void done(int Result) override;

private:
    void buildPalette();
    void buildToolBars(QWidget* Bar);
    void toolChosen(int Tag);
    void newReport();
    void openReport();
    // Asks for a file and saves the report there; false when cancelled or failed.
    bool saveReport();
    bool saveTo(const QString& File);
    void updateTitle();
    void afterUndoRedo();
    // The designer options dialog; OK applies its grid, ruler measure and flat buttons.
    void editOptions();
    void previewOrPrint(bool Print);
    // Applies a tool-bar change to the selection unless the tool bars are being refreshed.
    void apply(int Code, const QList<QVariant>& Values);

    TKwRDesigner* m_designer;
    TKwRChangeStack* m_changes = nullptr;
    TKwRDesignSurface* m_surface = nullptr;
    TKwRuler* m_rulerUp = nullptr;
    QScrollArea* m_scrollBox = nullptr;
    QWidget* m_palette = nullptr;
    TKwRPopupMenu* m_popup = nullptr;
    QButtonGroup* m_tools = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_mousePos = nullptr;
    QLabel* m_control = nullptr;
    QString m_fileName;
    bool m_built = false;
    bool m_refreshing = false;
};

} // namespace kw
