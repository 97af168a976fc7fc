#pragma once

// The report wizard window: it collects the report type and style, the fields, up to three
// grouping levels and the calculations in up to four steps. It builds nothing itself; the
// designer window generates the report from its choices (WizardGenerator.h).

#include "lang/KwLang.h"

#include <QDialog>
#include <QString>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;

namespace kw {

class TField;

class TfrmKwRWizard : public QDialog {
    Q_OBJECT
public:
    enum TReportType { rtBlank, rtColumnar, rtTabular };
    enum TReportStyle { rsStandard, rsExecutive, rsPresentative, rsCorporative };
    // Columns of lvFields.
    enum TFieldColumn { fcDataSet, fcLabel, fcName, fcType, fcLength };
    // The editable columns of sgCalculate.
    enum TCalcColumn { ccExpression = 1, ccCalcType = 2, ccResetBy = 3 };
    // The entries of cbResetBy before the group fields: end of report, end of page, the
    // separator and "End Of Group:".
    static constexpr int FirstGroupReset = 4;

    // The texts are those of Language.
    explicit TfrmKwRWizard(TKwRLangID Language, QWidget* parent = nullptr);
    ~TfrmKwRWizard() override;

    TKwRLangID Language() const { return m_language; }
    int Step() const { return m_step; }
    int StepCount() const { return m_stepCount; }
    // Set on creation; cleared only when the window closes on its last step.
    bool Aborted() const { return m_aborted; }

    TReportType ReportType() const;
    TReportStyle ReportStyle() const;
    void SetReportType(TReportType Value);
    void SetReportStyle(TReportStyle Value);

    // A row of the field list (Field is the row's data), and its choice in the group and
    // expression lists.
    void AddField(const QString& DataSetName, TField* Field, bool Checked);
    TField* RowField(int Row) const;

    // The chosen text of level n's list (1..3) when its box is checked; empty otherwise.
    QString GroupExpression(int Level) const;

    // Step display: captions, buttons, the step counter and the page of the step.
    void ShowStep();
    // Writes the chosen entry of the open cell editor into the grid's current cell and
    // hides the editor; a list without a chosen entry leaves the cell as it was.
    void CloseCellEditor();
    // Opens the editor of the grid's current cell (columns 1 to 3).
    void OpenCellEditor();
    // The separator line of cbResetBy.
    static QString ResetSeparator();

    QLabel* lblStep;
    QStackedWidget* nbWizard;
    // Step 1
    QWidget* pbReportStyle;
    QGroupBox* rgReportType;
    QGroupBox* rgReportStyle;
    // Step 2
    QLabel* lblFieldList;
    QTreeWidget* lvFields;
    QCheckBox* cbAutoFit;
    // Step 3
    QLabel* lblGroupBy;
    std::array<QCheckBox*, 3> cbGroup{};
    std::array<QComboBox*, 3> cbGroupBy{};
    // Step 4
    QLabel* lblCalculate;
    QTableWidget* sgCalculate;
    QComboBox* cbExpression;
    QComboBox* cbCalcType;
    QComboBox* cbResetBy;
    // Buttons
    QPushButton* btnPrev;
    QPushButton* btnNext;
    QPushButton* btnCancel;

    QButtonGroup* ReportTypeButtons() const { return m_typeButtons; }
    QButtonGroup* ReportStyleButtons() const { return m_styleButtons; }

    // The window closes through done(): on the last step the run is complete; on an earlier
    // step the user is asked whether to abort, and No keeps the window open.
    void done(int Result) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void buildTypePage(QWidget* Page);
    void buildFieldPage(QWidget* Page);
    void buildGroupPage(QWidget* Page);
    void buildCalculatePage(QWidget* Page);
    void typeOrStyleClicked();
    void groupChanged(int Level, bool FromBox);
    QComboBox* editorOf(int Column) const;
    void fillResetList();

    TKwRLangID m_language;
    int m_step = 1;
    int m_stepCount = 1;
    bool m_aborted = true;
    QButtonGroup* m_typeButtons;
    QButtonGroup* m_styleButtons;
    QComboBox* m_openEditor = nullptr;
};

} // namespace kw
