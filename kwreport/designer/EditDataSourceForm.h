#pragma once

// The data source dialog of the explorer: a table or a query of a database of the session,
// with its name, its database, the table and index or the SQL statement, and a filter
// condition. What it holds is tried before OK is taken: a data source that cannot be opened
// keeps the dialog open with the database's message.

#include "lang/KwLang.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kw {

class TComponent;
class TDataSet;
class TKwReport;
class TSqlDataSet;

// What a data source of the explorer is made of.
struct TDataSourceSettings {
    bool Query = false;
    QString Name;
    QString DatabaseName;
    QString TableName;
    QString IndexName;
    QString IndexFieldNames;
    QString SQL;
    QString Filter;
    bool Filtered = false;
    bool Active = false;

    // The settings of a table or query.
    static TDataSourceSettings Of(const TSqlDataSet* DataSet);
    // Closes DataSet (a table for a table's settings, a query for a query's), gives it the
    // settings and opens it again when they say so; an error while opening leaves it closed.
    void ApplyTo(TSqlDataSet* DataSet) const;
    // A new table or query with these settings, owned by Owner (closed).
    TSqlDataSet* Create(TComponent* Owner) const;
    bool operator==(const TDataSourceSettings&) const = default;
};

// Opens a data set made from the settings on a connection that reads only, and closes it
// again: nothing it runs may change the database. A query must be a SELECT, WITH or VALUES
// statement (otherwise the error names that in Language). Raises the database's error.
void TryDataSource(const TDataSourceSettings& Settings, TKwRLangID Language = lnEnglish);

class TfrmEditDS : public QDialog {
    Q_OBJECT
public:
    // Editing: the settings of Editing (a table or a query of Report's data sets; the kind
    // stays). New (Editing nullptr): a table or query to be owned by Report.
    TfrmEditDS(TKwReport* Report, const TSqlDataSet* Editing, QWidget* parent = nullptr);

    void ApplyLanguage(TKwRLangID Language);
    // Shows the settings in the controls, and what the controls hold.
    void LoadSettings(const TDataSourceSettings& Settings);
    TDataSourceSettings Settings() const;
    // What is wrong with the settings: a name in use or no identifier, no database, no
    // table or statement, or the error of trying them. Empty when they work.
    QString Check() const;

    // OK is taken only when Check finds nothing; otherwise its message shows in lblError.
    void accept() override;

    QLabel *lblDSName, *lblDBName;
    QLineEdit* edDSName;
    QComboBox* cbDBName;
    QToolButton* btnDirectory;
    QGroupBox* rgDSType;
    QRadioButton *rbTable, *rbQuery;
    QGroupBox* gbTable;
    QLabel *lblTables, *lblIndices;
    QComboBox *cbTables, *cbIndices;
    QGroupBox* gbQuery;
    QPlainTextEdit* memoSQL;
    QLabel* lblFilter;
    QLineEdit* edFilter;
    QLabel* lblError;
    QPushButton *btnOk, *btnCancel;

private:
    void databaseStep();
    void tableStep();
    void kindChosen();
    void chooseDatabaseFile();
    void showError(const QString& Message);

    TKwReport* m_report;
    const TSqlDataSet* m_editing;
    TKwRLangID m_language = lnEnglish;
    QString m_tablesOf;  // the database the table list was read from
    QString m_indicesOf; // the table the index list was read from
};

// Opens the dialog on Settings (those of Editing, or a new table); on OK Settings take the
// dialog's. True on OK.
bool ExecuteDataSourceDialog(TKwReport* Report, const TSqlDataSet* Editing,
                             TDataSourceSettings& Settings, QWidget* parent = nullptr);

} // namespace kw
