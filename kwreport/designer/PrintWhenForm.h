#pragma once

// The print conditions of an element: whether repeated values print, when else it prints,
// and whether a blank line is removed.

#include "lang/KwLang.h"
#include "report/KwRBase.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace kw {

class TfrmPrintWhen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintWhen(QWidget* parent = nullptr);

    // The group expressions "when this group changes" can name; an empty list disables it.
    void SetGroups(const QStringList& Groups);
    QStringList Groups() const;
    // Shows Value; on OK the dialog's values go into it. True on OK.
    bool Execute(TKwPrintWhen& Value);
    // The controls show Value / the controls' values over Value (a group name stays when no
    // group is chosen).
    void LoadControls(const TKwPrintWhen& Value);
    void StoreControls(TKwPrintWhen& Value) const;
    void ApplyLanguage(TKwRLangID Language);

    void accept() override;

    QGroupBox *gbRepeated, *gbAlsoPrint;
    QRadioButton *rbYes, *rbNo;
    QCheckBox *cbNewPage, *cbGroupChange, *cbOverflow, *cbBlankLine;
    QComboBox* cbGroups;
    QPushButton *btnOk, *btnCancel;

private:
    void updateGroupControls();
    TKwPrintWhen m_value;
};

} // namespace kw
