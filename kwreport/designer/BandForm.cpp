#include "BandForm.h"

#include "lang/TextIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace kw {

namespace {

// The list holds the band types from the report title (1) to the sub-detail band.
constexpr int BandTypeCount = int(KwR::btSubDetail);

} // namespace

TfrmKwRBand::TfrmKwRBand(QWidget* parent) : TfrmControl(cdtBand, parent) {
    lblBandType = new QLabel(tsGeneral);
    cbBandType = new QComboBox(tsGeneral);
    addFieldRow(lblBandType, cbBandType);
    lblDataset = new QLabel(tsGeneral);
    cbDataset = new QComboBox(tsGeneral);
    cbDataset->installEventFilter(this);
    addFieldRow(lblDataset, cbDataset);
    lblExpression = new QLabel(tsGeneral);
    cbExpression = new QComboBox(tsGeneral);
    cbExpression->setMinimumContentsLength(20);
    cbExpression->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnExpressionName = new QToolButton(tsGeneral);
    btnExpressionName->setText(QStringLiteral("..."));
    addFieldRow(lblExpression, cbExpression, btnExpressionName);
    cbStretch = new QCheckBox(tsGeneral);
    addSideWidget(cbStretch);
    rgPosition->hide();
    connect(cbBandType, &QComboBox::currentIndexChanged, this, &TfrmKwRBand::bandTypeChosen);
    connect(btnExpressionName, &QToolButton::clicked, this, &TfrmKwRBand::EditExpression);
    ApplyLanguage();
    bandTypeChosen(cbBandType->currentIndex());
}

void TfrmKwRBand::ApplyLanguage() {
    TfrmControl::ApplyLanguage();
    setWindowTitle(text(text::BandProperties));
    lblBandType->setText(text(text::BandTypeLabel));
    lblDataset->setText(text(text::DataSourcesPage));
    lblExpression->setText(text(text::ExpressionLabel));
    cbStretch->setText(text(text::Stretch));
    const int chosen = cbBandType->currentIndex();
    const QSignalBlocker block(cbBandType);
    cbBandType->clear();
    for (int i = 0; i < BandTypeCount; ++i)
        cbBandType->addItem(text(text::BandReportTitle + i));
    cbBandType->setCurrentIndex(chosen);
}

void TfrmKwRBand::Fill(TKwRControl* Control) {
    TfrmControl::Fill(Control);
    auto* band = qobject_cast<TKwRBand*>(Control);
    if (!band)
        return;
    cbBandType->setCurrentIndex(int(band->BandType()) - 1);
    cbDataset->clear();
    for (TDataSet* dataSet : dataSets())
        cbDataset->addItem(dataSet->Name());
    cbDataset->setCurrentIndex(int(dataSets().indexOf(band->OwnDataset())));
    fillExpressionList(cbExpression, band->Expression());
    cbStretch->setChecked(band->Stretch());
    bandTypeChosen(cbBandType->currentIndex());
}

void TfrmKwRBand::ReadBack(TKwRControl* Control) {
    TfrmControl::ReadBack(Control);
    auto* band = qobject_cast<TKwRBand*>(Control);
    if (!band)
        return;
    band->SetExpression(cbExpression->currentText());
    band->SetStretch(cbStretch->isChecked());
    if (cbBandType->currentIndex() >= 0)
        band->SetBandType(TBandType(cbBandType->currentIndex() + 1));
    if (band->BandType() == btSubDetail) {
        const int chosen = cbDataset->currentIndex();
        band->SetDataset(chosen >= 0 && chosen < dataSets().size() ? dataSets()[chosen] : nullptr);
    }
}

void TfrmKwRBand::bandTypeChosen(int Index) {
    const auto type = TBandType(Index + 1);
    const bool subDetail = Index == BandTypeCount - 1;
    const bool group = type == btGroupHeader || type == btGroupFooter;
    lblDataset->setVisible(subDetail);
    cbDataset->setVisible(subDetail);
    lblExpression->setVisible(group);
    cbExpression->setVisible(group);
    btnExpressionName->setVisible(group);
}

bool TfrmKwRBand::eventFilter(QObject* Watched, QEvent* Event) {
    // Delete takes the data set choice away.
    if (Watched == cbDataset && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        cbDataset->setCurrentIndex(-1);
        return true;
    }
    return TfrmControl::eventFilter(Watched, Event);
}

void TfrmKwRBand::ExpressionBuilt(const QString& Expression) {
    chooseBuiltExpression(cbExpression, Expression);
}

void TfrmKwRBand::EditExpression() {
    QString expression = cbExpression->currentText();
    if (buildExpression(expression))
        ExpressionBuilt(expression);
}

} // namespace kw
