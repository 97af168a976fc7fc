#include "CalculationForm.h"

#include "ExpBuilder.h"
#include "lang/TextIds.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kw {

namespace {

// Entries of the reset list before the group expressions.
constexpr int EndOfReportEntry = 0;
constexpr int EndOfPageEntry = 1;
constexpr int SeparatorEntry = 2;
constexpr int EndOfGroupEntry = 3;
constexpr int FirstGroupEntry = 4;

} // namespace

TfrmCalculation::TfrmCalculation(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetFixedSize);
    m_fields = new QGridLayout;
    m_fields->setColumnStretch(1, 1);
    main->addLayout(m_fields);
    lblReset = new QLabel(this);
    cbResetType = new QComboBox(this);
    cbResetType->setMinimumContentsLength(24);
    m_fields->addWidget(lblReset, 10, 0);
    m_fields->addWidget(cbResetType, 10, 1, 1, 2);
    rgCalcMethod = new QGroupBox(this);
    auto* methods = new QGridLayout(rgCalcMethod);
    m_methods = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        rbCalcMethod[i] = new QRadioButton(rgCalcMethod);
        methods->addWidget(rbCalcMethod[i], i % 3, i / 3);
        m_methods->addButton(rbCalcMethod[i], i);
    }
    main->addWidget(rgCalcMethod);
    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QDialogButtonBox::Ok);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnOk->setDefault(true);
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cbResetType, &QComboBox::currentIndexChanged, this, &TfrmCalculation::resetEntryChosen);
    TfrmCalculation::ApplyLanguage(lnEnglish);
    SetGroups({});
    LoadValues(ctNothing, rtEndReport, QString());
}

void TfrmCalculation::ApplyLanguage(TKwRLangID Language) {
    m_language = Language;
    setWindowTitle(LoadLangString(Language, text::CalculationCaption));
    lblReset->setText(LoadLangString(Language, text::ResetLabel));
    rgCalcMethod->setTitle(LoadLangString(Language, text::CalculationMethodGroup).trimmed());
    for (int i = 0; i < 6; ++i)
        rbCalcMethod[i]->setText(LoadLangString(Language, text::CalcNothing + i));
    btnOk->setText(LoadLangString(Language, text::OkButton));
    btnCancel->setText(LoadLangString(Language, text::CancelButton));
    // The fixed entries follow the language; the group expressions stay.
    if (cbResetType->count() > EndOfPageEntry) {
        cbResetType->setItemText(EndOfReportEntry,
                                 LoadLangString(Language, text::ResetAtEndOfReport));
        cbResetType->setItemText(EndOfPageEntry, LoadLangString(Language, text::ResetAtEndOfPage));
    }
    if (cbResetType->count() > EndOfGroupEntry)
        cbResetType->setItemText(EndOfGroupEntry,
                                 LoadLangString(Language, text::ResetAtEndOfGroup));
}

void TfrmCalculation::SetGroups(const QStringList& Groups) {
    const QSignalBlocker block(cbResetType);
    cbResetType->clear();
    cbResetType->addItem(LoadLangString(m_language, text::ResetAtEndOfReport));
    cbResetType->addItem(LoadLangString(m_language, text::ResetAtEndOfPage));
    if (Groups.isEmpty())
        return;
    cbResetType->addItem(QString(34, QChar(0x2014)));
    cbResetType->addItem(LoadLangString(m_language, text::ResetAtEndOfGroup));
    cbResetType->addItems(Groups);
}

void TfrmCalculation::LoadValues(TCalcType CalcType, TResetType ResetType,
                                 const QString& ResetGroup) {
    rbCalcMethod[std::clamp(int(CalcType), 0, 5)]->setChecked(true);
    const QSignalBlocker block(cbResetType);
    switch (ResetType) {
    case rtEndReport:
        cbResetType->setCurrentIndex(EndOfReportEntry);
        break;
    case rtEndPage:
        cbResetType->setCurrentIndex(EndOfPageEntry);
        break;
    case rtEndGroup: {
        int found = -1;
        for (int i = FirstGroupEntry; i < cbResetType->count() && found < 0; ++i)
            if (cbResetType->itemText(i) == ResetGroup)
                found = i;
        cbResetType->setCurrentIndex(found);
        break;
    }
    }
}

void TfrmCalculation::StoreValues(TCalcType& CalcType, TResetType& ResetType,
                                  QString& ResetGroup) const {
    CalcType = TCalcType(std::max(0, m_methods->checkedId()));
    const int entry = cbResetType->currentIndex();
    if (entry == EndOfReportEntry) {
        ResetType = rtEndReport;
    } else if (entry == EndOfPageEntry) {
        ResetType = rtEndPage;
    } else if (entry >= FirstGroupEntry) {
        ResetType = rtEndGroup;
        ResetGroup = cbResetType->itemText(entry);
    }
}

void TfrmCalculation::resetEntryChosen(int Index) {
    // The separator and the heading stand for the first group.
    if ((Index == SeparatorEntry || Index == EndOfGroupEntry) &&
        cbResetType->count() > FirstGroupEntry)
        cbResetType->setCurrentIndex(FirstGroupEntry);
}

bool TfrmCalculation::Execute(TCalcType& CalcType, TResetType& ResetType, QString& ResetGroup) {
    LoadValues(CalcType, ResetType, ResetGroup);
    if (ExecDialog(*this) != QDialog::Accepted)
        return false;
    StoreValues(CalcType, ResetType, ResetGroup);
    return true;
}

// --- the variable dialog --------------------------------------------------------------------

TfrmKwRVariable::TfrmKwRVariable(QWidget* parent) : TfrmCalculation(parent) {
    lblDisplayName = new QLabel(this);
    edDisplayName = new QLineEdit(this);
    lblExpression = new QLabel(this);
    edExpression = new QLineEdit(this);
    btnExp = new QToolButton(this);
    btnExp->setText(QStringLiteral("..."));
    fieldGrid()->addWidget(lblDisplayName, 0, 0);
    fieldGrid()->addWidget(edDisplayName, 0, 1, 1, 2);
    fieldGrid()->addWidget(lblExpression, 1, 0);
    fieldGrid()->addWidget(edExpression, 1, 1);
    fieldGrid()->addWidget(btnExp, 1, 2);
    connect(btnExp, &QToolButton::clicked, this, &TfrmKwRVariable::EditExpression);
    TfrmKwRVariable::ApplyLanguage(lnEnglish);
}

void TfrmKwRVariable::ApplyLanguage(TKwRLangID Language) {
    TfrmCalculation::ApplyLanguage(Language);
    setWindowTitle(LoadLangString(Language, text::VariableCaption));
    lblDisplayName->setText(LoadLangString(Language, text::VariableNameLabel));
    lblExpression->setText(LoadLangString(Language, text::ExpressionLabel));
}

void TfrmKwRVariable::EditExpression() {
    QString expression = edExpression->text();
    const TDataSetList none;
    if (ExecuteExpressionBuilder(expression, m_language, m_report ? &m_report->DataSets() : &none,
                                 m_report ? m_report->Variables() : nullptr, this))
        edExpression->setText(expression);
}

bool EditVariable(TKwRVariable* Variable, TKwReport* Report, QWidget* parent) {
    TfrmKwRVariable dialog(parent);
    dialog.SetReport(Report);
    if (Report) {
        dialog.ApplyLanguage(Report->CurrentLanguage());
        TStringList groups;
        Report->GetGroupList(true, groups);
        dialog.SetGroups(groups.toStringList());
    }
    dialog.edDisplayName->setText(Variable->Name());
    dialog.edExpression->setText(Variable->Expression());
    TKwRCalculation* calculation = Variable->Calculation();
    TCalcType calcType = calculation->CalcType();
    TResetType resetType = calculation->ResetType();
    QString resetGroup = calculation->ResetGroup();
    if (!dialog.Execute(calcType, resetType, resetGroup))
        return false;
    Variable->SetName(dialog.edDisplayName->text());
    Variable->SetExpression(dialog.edExpression->text());
    calculation->SetCalcType(calcType);
    calculation->SetResetType(resetType);
    calculation->SetResetGroup(resetGroup);
    return true;
}

} // namespace kw
