#pragma once

// The property dialog of bands: type, the own data set of a sub-detail band, the group
// expression of group bands and whether the band stretches.

#include "ControlForm.h"

namespace kw {

class TfrmKwRBand : public TfrmControl {
    Q_OBJECT
public:
    explicit TfrmKwRBand(QWidget* parent = nullptr);

    void Fill(TKwRControl* Control) override;
    void ReadBack(TKwRControl* Control) override;
    void ApplyLanguage() override;

    // After the expression builder's OK: the list chooses Expression.
    void ExpressionBuilt(const QString& Expression);
    void EditExpression();

    QLabel *lblBandType, *lblDataset, *lblExpression;
    QComboBox *cbBandType, *cbDataset, *cbExpression;
    QToolButton* btnExpressionName;
    QCheckBox* cbStretch;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Shows the data set controls for sub-detail bands, the expression for group bands.
    void bandTypeChosen(int Index);
};

} // namespace kw
