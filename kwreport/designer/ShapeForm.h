#pragma once

// The property dialog of lines, rectangles and ellipses: the figure's style, how it
// stretches downwards and whether it is drawn double.

#include "ControlForm.h"

namespace kw {

class TfrmShape : public TfrmControl {
    Q_OBJECT
public:
    explicit TfrmShape(QWidget* parent = nullptr);

    void Fill(TKwRControl* Control) override;
    void ReadBack(TKwRControl* Control) override;
    void ApplyLanguage() override;

    QGroupBox *gbLineStyle, *gbRectangleStyle, *gbEllipseStyle, *rgStretch;
    // In the order of TLineType: rbTopLine, rbBottomLine, rbLeftLine, rbRightLine,
    // rbLRDiagonal, rbRLDiagonal, rbHCenterLine, rbVCenterLine.
    QRadioButton* rbLine[8];
    // In the order of TRectangleType and TEllipseType.
    QRadioButton* rbRectangle[4];
    QRadioButton* rbEllipse[2];
    // In the order of TShapeStretch.
    QRadioButton* rbStretch[3];
    QCheckBox* cbDoubleLine;

private:
    QButtonGroup *m_lines, *m_rectangles, *m_ellipses, *m_stretches;
};

} // namespace kw
