#pragma once

// The property dialog every element and band dialog builds on: a general page (display name,
// hint, vertical position, transparency, print conditions), a page of conditional highlights
// and a description page. The dialog edits copies; only ReadBack writes to the element.

#include "lang/KwLang.h"
#include "platform/data/DataSet.h"
#include "report/KwRBase.h"

#include <QDialog>

#include <memory>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace kw {

class TColorButton;
class TKwRHighLight;
class TKwRHighLights;
class TKwRVariables;
class TfrmPrintWhen;

// The picture and the texts a dialog shows, by the kind of element it edits.
enum TControlDialogType {
    cdtControl = 0,
    cdtBand = 1,
    cdtLabel = 2,
    cdtExpression = 3,
    cdtSysData = 4,
    cdtImage = 5,
    cdtShape = 6,
    cdtRichText = 8
};

class TfrmControl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmControl(TControlDialogType Type = cdtControl, QWidget* parent = nullptr);
    ~TfrmControl() override;

    TControlDialogType DialogType() const { return m_type; }
    TKwRLangID Language() const { return m_language; }

    // Takes the element's values (and its report's language, data sets and variables).
    virtual void Fill(TKwRControl* Control);
    // Writes the dialog's values into the element; called only after OK.
    virtual void ReadBack(TKwRControl* Control);
    // Captions in the dialog's language.
    virtual void ApplyLanguage();

    // What the dialog holds until OK.
    const TKwPrintWhen& PrintWhen() const { return m_printWhen; }
    TKwRHighLights* HighLights() const { return m_highLights.get(); }
    TKwRObjectPosition Position() const;
    void SetPosition(TKwRObjectPosition Value);

    // The highlights page.
    void AddHighLight();
    void DeleteHighLight();
    // Loads the highlight of that entry into the editing controls.
    void ChooseHighLight(int Index);
    // Stores the editing controls into the chosen highlight.
    void StoreHighLight();
    // Opens the print conditions dialog on the dialog's copy.
    void EditPrintWhen();
    // Shows only the description page, without tab captions (the multi-line text editor).
    void ShowDescriptionOnly();

    QTabWidget* pcElement;
    QWidget *tsGeneral, *tsHighLights, *tsComment;
    QLabel *lblDisplayName, *lblHint;
    QLineEdit *edDisplayName, *edHint;
    QGroupBox* rgPosition;
    QRadioButton* rbPosition[4];
    QCheckBox* cbTransparent;
    QPushButton* btnPrintWhen;
    QListWidget* lbHighLight;
    QPushButton *btnAdd, *btnDelete;
    QWidget* pnlHighLight;
    QLineEdit* edHLExpression;
    QToolButton* btnHLExp;
    TColorButton* btnHLColor;
    QPushButton* btnHLFont;
    QPlainTextEdit* memoComment;
    QLabel* imgControl;
    QPushButton *btnOk, *btnCancel;
    TfrmPrintWhen* PrintWhenForm;

protected:
    QString text(int Ident) const;
    // Where descendants put their controls: rows of the field grid (label, editor, button),
    // the column beside the position group, and the row under both.
    QGridLayout* fieldGrid() const { return m_fields; }
    QBoxLayout* sideColumn() const { return m_side; }
    QBoxLayout* lowerRow() const { return m_lower; }
    // Appends a row of the field grid.
    void addFieldRow(QLabel* Label, QWidget* Editor, QWidget* Button = nullptr);
    // Puts a widget into the column beside the position group, above the check box.
    void addSideWidget(QWidget* Widget);
    // The report the dialog was filled from (nullptr for a free element).
    TKwReport* report() const { return m_report; }
    const TDataSetList& dataSets() const { return m_dataSets; }
    TKwRVariables* variables() const { return m_variables; }
    // Runs the expression builder on Expression; true on OK.
    bool buildExpression(QString& Expression);
    // The report's field names in List, with Expression chosen: an expression that is no
    // field name comes first, a field name gets an empty entry before the fields.
    void fillExpressionList(QComboBox* List, const QString& Expression) const;
    // After the expression builder: a listed Expression is chosen (and entry 0 emptied
    // when it is another one), any other becomes entry 0 and is chosen.
    static void chooseBuiltExpression(QComboBox* List, const QString& Expression);

private:
    TKwRHighLight* highLightAt(int Index) const;
    void updateHighLightControls();
    void refreshHighLightEntry(int Index);
    void editHighLightExpression();
    void editHighLightFont();

    TControlDialogType m_type;
    TKwRLangID m_language = lnEnglish;
    TKwReport* m_report = nullptr;
    TDataSetList m_dataSets;
    TKwRVariables* m_variables = nullptr;
    TKwPrintWhen m_printWhen;
    std::unique_ptr<TKwRHighLights> m_highLights;
    QButtonGroup* m_positions;
    QGridLayout* m_fields;
    int m_fieldRows = 0;
    QBoxLayout* m_side;
    QBoxLayout* m_lower;
    bool m_loadingHighLight = false;
};

} // namespace kw
