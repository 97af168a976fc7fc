#pragma once

// The property dialog of text labels: the text's size rules and angle, and a multi-line
// editor for the text.

#include "ControlForm.h"

class QToolButton;

namespace kw {

class TKwNumberEdit;

class TfrmLabel : public TfrmControl {
    Q_OBJECT
public:
    explicit TfrmLabel(TControlDialogType Type = cdtLabel, QWidget* parent = nullptr);

    void Fill(TKwRControl* Control) override;
    void ReadBack(TKwRControl* Control) override;
    void ApplyLanguage() override;

    // Edits the display name as lines of text in a dialog of its own.
    void EditFullText();

    QToolButton* btnFullText;
    QGroupBox* gbSize;
    QCheckBox *cbStretch, *cbWordWrap;
    QLabel* lblAngle;
    TKwNumberEdit* edAngle;
};

} // namespace kw
