#include "PrintWhenForm.h"

#include "lang/TextIds.h"
#include "widgets/ExecDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kw {

TfrmPrintWhen::TfrmPrintWhen(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetFixedSize);

    gbRepeated = new QGroupBox(this);
    auto* repeated = new QHBoxLayout(gbRepeated);
    rbYes = new QRadioButton(gbRepeated);
    rbNo = new QRadioButton(gbRepeated);
    repeated->addWidget(rbYes);
    repeated->addWidget(rbNo);
    repeated->addStretch();
    main->addWidget(gbRepeated);

    gbAlsoPrint = new QGroupBox(this);
    auto* also = new QVBoxLayout(gbAlsoPrint);
    cbNewPage = new QCheckBox(gbAlsoPrint);
    cbGroupChange = new QCheckBox(gbAlsoPrint);
    cbGroups = new QComboBox(gbAlsoPrint);
    cbGroups->setMinimumWidth(150);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(cbGroupChange);
    groupRow->addWidget(cbGroups, 1);
    cbOverflow = new QCheckBox(gbAlsoPrint);
    also->addWidget(cbNewPage);
    also->addLayout(groupRow);
    also->addWidget(cbOverflow);
    main->addWidget(gbAlsoPrint);

    cbBlankLine = new QCheckBox(this);
    main->addWidget(cbBlankLine);

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QDialogButtonBox::Ok);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnOk->setDefault(true);
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmPrintWhen::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cbGroupChange, &QCheckBox::toggled, this, &TfrmPrintWhen::updateGroupControls);
    ApplyLanguage(lnEnglish);
    LoadControls(m_value);
}

void TfrmPrintWhen::ApplyLanguage(TKwRLangID Language) {
    setWindowTitle(LoadLangString(Language, text::PrintWhenCaption));
    gbRepeated->setTitle(LoadLangString(Language, text::PrintRepeatedValuesGroup).trimmed());
    rbYes->setText(LoadLangString(Language, text::Yes));
    rbNo->setText(LoadLangString(Language, text::No));
    gbAlsoPrint->setTitle(LoadLangString(Language, text::AlsoPrintGroup).trimmed());
    cbNewPage->setText(LoadLangString(Language, text::InFirstBandOfNewPage));
    cbGroupChange->setText(LoadLangString(Language, text::WhenGroupChanges));
    cbOverflow->setText(LoadLangString(Language, text::WhenDetailOverflows));
    cbBlankLine->setText(LoadLangString(Language, text::RemoveBlankLine));
    btnOk->setText(LoadLangString(Language, text::OkButton));
    btnCancel->setText(LoadLangString(Language, text::CancelButton));
}

void TfrmPrintWhen::SetGroups(const QStringList& Groups) {
    cbGroups->clear();
    cbGroups->addItems(Groups);
    cbGroups->setCurrentIndex(-1);
    updateGroupControls();
}

QStringList TfrmPrintWhen::Groups() const {
    QStringList groups;
    for (int i = 0; i < cbGroups->count(); ++i)
        groups << cbGroups->itemText(i);
    return groups;
}

void TfrmPrintWhen::updateGroupControls() {
    cbGroupChange->setEnabled(cbGroups->count() > 0);
    cbGroups->setEnabled(cbGroupChange->isEnabled() && cbGroupChange->isChecked());
}

void TfrmPrintWhen::LoadControls(const TKwPrintWhen& Value) {
    rbYes->setChecked(Value.Repeated);
    rbNo->setChecked(!Value.Repeated);
    cbNewPage->setChecked(Value.NewPage);
    cbGroupChange->setChecked(Value.GroupChange);
    cbGroups->setCurrentIndex(cbGroups->findText(Value.Group));
    cbOverflow->setChecked(Value.Overflow);
    cbBlankLine->setChecked(Value.BlankLine);
    updateGroupControls();
}

void TfrmPrintWhen::StoreControls(TKwPrintWhen& Value) const {
    Value.Repeated = rbYes->isChecked();
    Value.NewPage = cbNewPage->isChecked();
    Value.GroupChange = cbGroupChange->isChecked();
    if (cbGroups->currentIndex() >= 0)
        Value.Group = cbGroups->currentText();
    Value.Overflow = cbOverflow->isChecked();
    Value.BlankLine = cbBlankLine->isChecked();
}

void TfrmPrintWhen::accept() {
    StoreControls(m_value);
    QDialog::accept();
}

bool TfrmPrintWhen::Execute(TKwPrintWhen& Value) {
    m_value = Value;
    LoadControls(m_value);
    if (ExecDialog(*this) != QDialog::Accepted)
        return false;
    Value = m_value;
    return true;
}

} // namespace kw
