#pragma once

// The property dialog of expressions (a field or any expression, a display format and a
// running calculation) and of system data (which system value, and its format).

#include "LabelForm.h"
#include "print/KwRTypes.h"

class QComboBox;
class QPushButton;

namespace kw {

class TfrmExpression : public TfrmLabel {
    Q_OBJECT
public:
    // Type cdtExpression or cdtSysData.
    explicit TfrmExpression(TControlDialogType Type = cdtExpression, QWidget* parent = nullptr);

    void Fill(TKwRControl* Control) override;
    void ReadBack(TKwRControl* Control) override;
    void ApplyLanguage() override;

    // What the expression builder's OK with Expression does: the display name and hint may
    // follow it, and the list chooses it.
    void ExpressionBuilt(const QString& Expression);
    // Opens the builder on the chosen entry.
    void EditExpression();
    void EditFormat();
    void EditCalculation();

    // The calculation kept until OK.
    TCalcType CalcType() const { return m_calcType; }
    TResetType ResetType() const { return m_resetType; }
    QString ResetGroup() const { return m_resetGroup; }
    void SetCalculation(TCalcType CalcType, TResetType ResetType, const QString& ResetGroup);

    QLabel *lblExpression, *lblFormat;
    QComboBox* cbExpression;
    QToolButton *btnExpressionName, *btnFormatName;
    QLineEdit* edFormat;
    QPushButton* btnCalculation;

private:
    void entryChosen(int Index);
    // A new text N with the reference R: the display name and the hint take N when they
    // equal R or end with a digit (a number UniqueDisplayName gave them).
    void followSource(const QString& N, const QString& R);
    // The entry a system data element had before the current one (for default formats).
    int m_previousEntry = -1;
    bool m_filling = false;
    TCalcType m_calcType = ctNothing;
    TResetType m_resetType = rtEndReport;
    QString m_resetGroup;
};

} // namespace kw
