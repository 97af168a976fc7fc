#pragma once

// The display format dialog: shows the macro string of an element's display format as check
// boxes, lists and edits, builds the string from them, reads an existing string back into
// them and shows a live sample of a text, a number and a date formatted with it.

#include "lang/KwLang.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace kw {

class TfrmFormat : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFormat(QWidget* parent = nullptr);

    // Sets every caption and list entry in Language; the chosen entries stay.
    void ApplyLanguage(TKwRLangID Language);
    // The values before a string is read: two decimals, "-123", the separators, currency
    // symbol and positions and the AM/PM strings of the user's settings, rounding by 1,
    // short date in day-month-year order with "01", "01", "1999" and no weekday, short
    // time with "01" fields; the Character category.
    void InitDefaults();
    // Shows Format and sets the controls from it (an empty string keeps the defaults).
    void SetFormat(const QString& Format);
    // The macro string the controls describe.
    QString BuildFormat() const;
    // Sets the controls from the macros of Format.
    void ParseFormat(const QString& Format);
    // The sample values formatted with the built string, one line each: a text, a number and
    // a date-time; empty when no category is chosen.
    QString SampleText() const;

    // The category: 1 Character, 2 Number, 3 Date/Time, 0 none.
    int Category() const;
    void SetCategory(int Category);

    QLabel* lblFormat;
    QLineEdit* edFormat;
    QRadioButton *rbCharacter, *rbNumber, *rbDateTime;
    QTabWidget* pcFormat;
    QWidget *tsString, *tsNumber, *tsCurrency, *tsDate, *tsTime;
    QGroupBox* gbSample;
    QLabel* lblSample;
    QPushButton *btnOk, *btnCancel;

    // The String page.
    QRadioButton *rbStringNone, *rbUpperCase, *rbLowerCase, *rbProperCase;
    QCheckBox* cbTrim;
    // The Number page.
    QCheckBox* cbDefaultNumber;
    QWidget* pnlNumber;
    QLabel *lblDecimals, *lblNegatives, *lblDecimalSeparator;
    QComboBox *cbDecimals, *cbNegatives;
    QLineEdit* edDecimalSeparator;
    QCheckBox* cbThousands;
    QLineEdit* edThousandSeparator;
    QGroupBox* gbRoundBy;
    QComboBox* cbRoundBy;
    QCheckBox *cbBlankZero, *cbLeadingZeros, *cbScientific, *cbCurrencySign;
    // The Currency page.
    QCheckBox* cbDefaultCurrency;
    QWidget* pnlCurrency;
    QLabel *lblCurrencySymbol, *lblCurrencyPosition1, *lblCurrencyPosition2;
    QLineEdit* edCurrencySymbol;
    QComboBox *cbCurrencyPosition1, *cbCurrencyPosition2;
    // The Date page.
    QComboBox* cbDateType;
    QWidget* pnlDate;
    QLabel *lblDateSeparator, *lblDateOrder, *lblDateDay, *lblDateMonth, *lblDateYear,
        *lblDWSeparator;
    QLineEdit *edDateSeparator, *edDWSeparator;
    QComboBox *cbDateOrder, *cbDateDay, *cbDateMonth, *cbDateYear, *cbDateDW;
    QGroupBox* gbDateDW;
    // The Time page.
    QComboBox* cbTimeType;
    QWidget* pnlTime;
    QRadioButton *rbHour24, *rbHour12;
    QLabel *lblTimeSeparator, *lblStringAM, *lblStringPM, *lblAMPMPosition, *lblTimeHour,
        *lblTimeMinute, *lblTimeSecond;
    QLineEdit *edTimeSeparator, *edStringAM, *edStringPM;
    QComboBox *cbAMPMPosition, *cbTimeHour, *cbTimeMinute, *cbTimeSecond;

    // The entries of the date and time type lists.
    enum { ftLong, ftShort, ftCustom, ftNone };

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void categoryChanged();
    void updatePanels();
    void rebuildSample();

    QButtonGroup* m_category;
    QButtonGroup* m_case;
    QButtonGroup* m_hours;
    TKwRLangID m_language = lnEnglish;
    bool m_updating = false;
};

// Opens the format dialog on Format in Language. On OK Format becomes the built string and
// the result is true; otherwise Format is left as it was.
bool ExecuteFormatDialog(QString& Format, TKwRLangID Language, QWidget* parent = nullptr);

} // namespace kw
