#pragma once

// The property dialog of pictures and rich text: the source (a file or a data-set field)
// and how the content is sized.

#include "ControlForm.h"

namespace kw {

class TfrmImage : public TfrmControl {
    Q_OBJECT
public:
    // Type cdtImage or cdtRichText.
    explicit TfrmImage(TControlDialogType Type = cdtImage, QWidget* parent = nullptr);

    void Fill(TKwRControl* Control) override;
    void ReadBack(TKwRControl* Control) override;
    void ApplyLanguage() override;

    // Chooses a file to load from, starting from the edit's file name.
    void ChooseFile();

    QGroupBox *gbSource, *gbSize;
    QRadioButton *rbFile, *rbField;
    QLineEdit* edFileName;
    QToolButton* btnFileName;
    QComboBox* cbExpression;
    QCheckBox *cbStretch, *cbCenter;

private:
    // File mode enables the file controls, field mode the field list.
    void sourceChosen();
};

} // namespace kw
