#pragma once

// How a value is calculated over the records and when it restarts, and the report variable
// dialog built on it.

#include "lang/KwLang.h"
#include "print/KwRTypes.h"

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kw {

class TKwReport;
class TKwRVariable;

class TfrmCalculation : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCalculation(QWidget* parent = nullptr);

    // The reset entries: end of report, end of page and, with groups, a separator, "End Of
    // Group:" and the group expressions.
    void SetGroups(const QStringList& Groups);
    void LoadValues(TCalcType CalcType, TResetType ResetType, const QString& ResetGroup);
    // A reset group that is not among the entries leaves no entry chosen; the reset type and
    // group then stay as they were.
    void StoreValues(TCalcType& CalcType, TResetType& ResetType, QString& ResetGroup) const;
    // Shows the values; on OK they take the dialog's values. True on OK.
    bool Execute(TCalcType& CalcType, TResetType& ResetType, QString& ResetGroup);
    virtual void ApplyLanguage(TKwRLangID Language);

    QLabel* lblReset;
    QComboBox* cbResetType;
    QGroupBox* rgCalcMethod;
    QRadioButton* rbCalcMethod[6];
    QPushButton *btnOk, *btnCancel;

protected:
    // Rows above the reset entry, for the variable dialog.
    QGridLayout* fieldGrid() const { return m_fields; }
    TKwRLangID m_language = lnEnglish;

private:
    void resetEntryChosen(int Index);
    QButtonGroup* m_methods;
    QGridLayout* m_fields;
};

// A report variable: its name, expression and calculation.
class TfrmKwRVariable : public TfrmCalculation {
    Q_OBJECT
public:
    explicit TfrmKwRVariable(QWidget* parent = nullptr);
    void ApplyLanguage(TKwRLangID Language) override;

    // The report's data sets and variables for the expression builder.
    void SetReport(TKwReport* Report) { m_report = Report; }
    void EditExpression();

    QLabel *lblDisplayName, *lblExpression;
    QLineEdit *edDisplayName, *edExpression;
    QToolButton* btnExp;

private:
    TKwReport* m_report = nullptr;
};

// Opens the variable dialog on Variable of Report (its language, groups, data sets); on OK
// the variable takes the name, expression and calculation. True on OK.
bool EditVariable(TKwRVariable* Variable, TKwReport* Report, QWidget* parent = nullptr);

} // namespace kw
