#include "ExpressionForm.h"

#include "CalculationForm.h"
#include "FormatForm.h"
#include "lang/TextIds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace kw {

namespace {

constexpr int SysDataCount = 13;

bool endsWithDigit(const QString& Text) {
    return !Text.isEmpty() && Text.back() >= QLatin1Char('0') && Text.back() <= QLatin1Char('9');
}

} // namespace

TfrmExpression::TfrmExpression(TControlDialogType Type, QWidget* parent) : TfrmLabel(Type, parent) {
    btnFullText->hide();
    lblExpression = new QLabel(tsGeneral);
    cbExpression = new QComboBox(tsGeneral);
    cbExpression->setMinimumContentsLength(20);
    cbExpression->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnExpressionName = new QToolButton(tsGeneral);
    btnExpressionName->setText(QStringLiteral("..."));
    addFieldRow(lblExpression, cbExpression, btnExpressionName);
    lblFormat = new QLabel(tsGeneral);
    edFormat = new QLineEdit(tsGeneral);
    edFormat->setReadOnly(true);
    btnFormatName = new QToolButton(tsGeneral);
    btnFormatName->setText(QStringLiteral("..."));
    addFieldRow(lblFormat, edFormat, btnFormatName);
    btnCalculation = new QPushButton(tsGeneral);
    addSideWidget(btnCalculation);

    const bool expression = Type == cdtExpression;
    btnExpressionName->setVisible(expression);
    btnCalculation->setVisible(expression);

    connect(cbExpression, &QComboBox::currentIndexChanged, this, &TfrmExpression::entryChosen);
    connect(btnExpressionName, &QToolButton::clicked, this, &TfrmExpression::EditExpression);
    connect(btnFormatName, &QToolButton::clicked, this, &TfrmExpression::EditFormat);
    connect(btnCalculation, &QPushButton::clicked, this, &TfrmExpression::EditCalculation);
    ApplyLanguage();
}

void TfrmExpression::ApplyLanguage() {
    TfrmLabel::ApplyLanguage();
    if (DialogType() == cdtSysData) {
        setWindowTitle(text(text::SystemDataProperties));
        lblExpression->setText(text(text::SystemDataLabel));
    } else {
        setWindowTitle(text(text::ExpressionProperties));
        lblExpression->setText(text(text::ExpressionLabel));
    }
    lblFormat->setText(text(text::FormatLabel));
    btnCalculation->setText(text(text::Calculation));
}

void TfrmExpression::Fill(TKwRControl* Control) {
    TfrmLabel::Fill(Control);
    m_filling = true;
    cbExpression->clear();
    if (auto* sysData = qobject_cast<TKwRSysData*>(Control)) {
        for (int i = 0; i < SysDataCount; ++i)
            cbExpression->addItem(text(text::SysDataDate + i));
        cbExpression->setCurrentIndex(int(sysData->SysData()));
        edFormat->setText(sysData->Format());
    } else if (auto* expression = qobject_cast<TKwRExpression*>(Control)) {
        fillExpressionList(cbExpression, expression->Expression());
        edFormat->setText(expression->Format());
        SetCalculation(expression->Calculation()->CalcType(),
                       expression->Calculation()->ResetType(),
                       expression->Calculation()->ResetGroup());
    }
    m_previousEntry = cbExpression->currentIndex();
    m_filling = false;
}

void TfrmExpression::ReadBack(TKwRControl* Control) {
    if (auto* sysData = qobject_cast<TKwRSysData*>(Control)) {
        const int chosen = cbExpression->currentIndex();
        const bool typeChanged = chosen >= 0 && chosen != int(sysData->SysData());
        const QString entry = cbExpression->currentText();
        // The format goes first, so that the type's setter sees the format of the dialog.
        sysData->SetFormat(edFormat->text());
        if (chosen >= 0)
            sysData->SetSysData(TKwRSysDataType(chosen));
        const QString uniqueName = sysData->DisplayName();
        TfrmLabel::ReadBack(Control);
        // A name the dialog took over from the new entry gives way to the unique name the
        // element was given for its new type; one the user typed stays.
        if (typeChanged) {
            if (edDisplayName->text() == entry)
                sysData->SetDisplayName(uniqueName);
            if (edHint->text() == entry)
                sysData->SetHint(uniqueName);
        }
        return;
    }
    TfrmLabel::ReadBack(Control);
    if (auto* expression = qobject_cast<TKwRExpression*>(Control)) {
        expression->SetExpression(cbExpression->currentText());
        expression->SetFormat(edFormat->text());
        TKwRCalculation calculation;
        calculation.SetCalcType(m_calcType);
        calculation.SetResetType(m_resetType);
        calculation.SetResetGroup(m_resetGroup);
        expression->SetCalculation(&calculation);
    }
}

void TfrmExpression::SetCalculation(TCalcType CalcType, TResetType ResetType,
                                    const QString& ResetGroup) {
    m_calcType = CalcType;
    m_resetType = ResetType;
    m_resetGroup = ResetGroup;
}

void TfrmExpression::followSource(const QString& N, const QString& R) {
    if (N.isEmpty() || N == R)
        return;
    // An empty text takes the new one too: an element without a name helps nobody.
    auto follows = [&](const QString& Current) {
        return Current.isEmpty() || Current == R || endsWithDigit(Current);
    };
    if (follows(edDisplayName->text()))
        edDisplayName->setText(N);
    if (follows(edHint->text()))
        edHint->setText(N);
}

void TfrmExpression::entryChosen(int Index) {
    if (m_filling || Index < 0)
        return;
    followSource(cbExpression->itemText(Index), edDisplayName->text());
    if (DialogType() == cdtSysData && Index < SysDataCount) {
        const QString format = edFormat->text();
        if (format.isEmpty() ||
            (m_previousEntry >= 0 &&
             format == TKwRSysData::DefaultFormat(TKwRSysDataType(m_previousEntry))))
            edFormat->setText(TKwRSysData::DefaultFormat(TKwRSysDataType(Index)));
    }
    m_previousEntry = Index;
}

void TfrmExpression::ExpressionBuilt(const QString& Expression) {
    followSource(Expression, cbExpression->currentText());
    m_filling = true;
    chooseBuiltExpression(cbExpression, Expression);
    m_previousEntry = cbExpression->currentIndex();
    m_filling = false;
}

void TfrmExpression::EditExpression() {
    QString expression = cbExpression->currentText();
    if (buildExpression(expression))
        ExpressionBuilt(expression);
}

void TfrmExpression::EditFormat() {
    QString format = edFormat->text();
    if (ExecuteFormatDialog(format, Language(), this))
        edFormat->setText(format);
}

void TfrmExpression::EditCalculation() {
    TfrmCalculation dialog(this);
    dialog.ApplyLanguage(Language());
    QStringList groups;
    if (report()) {
        TStringList list;
        report()->GetGroupList(true, list);
        groups = list.toStringList();
    }
    dialog.SetGroups(groups);
    dialog.Execute(m_calcType, m_resetType, m_resetGroup);
}

} // namespace kw
