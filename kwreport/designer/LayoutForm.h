#pragma once

// The designer options dialog: the grid, the measure of the rulers and flat tool-bar
// buttons. The save and tool-bar boxes show what the designer always does.

#include "lang/KwLang.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kw {

class TKwNumberEdit;
class TKwRDOptions;

class TfrmLayout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLayout(QWidget* parent = nullptr);

    virtual void ApplyLanguage(TKwRLangID Language);
    // Measure: 0 centimetres, 1 inches, 2 pixels.
    void Fill(const TKwRDOptions* Options, int Measure);
    void ReadBack(TKwRDOptions* Options, int& Measure) const;

    // OK only with grid sizes of at least 1: the grid is drawn and snapped in steps of them.
    void accept() override;

    QTabWidget* pcOptions;
    QWidget *tsPreferences, *tsSave, *tsToolbars;
    QGroupBox* gbGrid;
    QCheckBox *cbDisplayGrid, *cbShowBandTitle, *cbSnapToGrid;
    QLabel *lblGridSizeX, *lblGridSizeY;
    TKwNumberEdit *edGridSizeX, *edGridSizeY;
    QGroupBox* rgRuler;
    QRadioButton* rbRuler[3];
    QCheckBox *cbCreateBackup, *cbSaveOnExit;
    QCheckBox *cbStandard, *cbFont, *cbFrame, *cbElement, *cbAlign, *cbFlat;
    QPushButton *btnOk, *btnCancel;

private:
    TKwRLangID m_language = lnEnglish;
    QButtonGroup* m_rulers;
};

} // namespace kw
