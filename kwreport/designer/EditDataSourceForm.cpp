#include "EditDataSourceForm.h"

#include "lang/TextIds.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace kw {

namespace {

// Index entry 0 is "none".
constexpr int NoIndexEntry = 0;

// While it lives, the connection changes nothing: SQLite answers only queries, PostgreSQL
// runs in a read-only transaction that is rolled back.
class ReadOnlyTrial {
public:
    explicit ReadOnlyTrial(QSqlDatabase Db) : m_db(std::move(Db)) {
        QSqlQuery query(m_db);
        if (m_db.driverName() == QLatin1String("QSQLITE")) {
            m_sqlite = true;
            if (query.exec(QStringLiteral("PRAGMA query_only")) && query.next())
                m_wasQueryOnly = query.value(0).toInt() != 0;
            if (!query.exec(QStringLiteral("PRAGMA query_only = ON")))
                throw EDatabaseError(query.lastError().text());
            return;
        }
        m_began = m_db.transaction();
        if (!m_began || !query.exec(QStringLiteral("SET TRANSACTION READ ONLY")))
            throw EDatabaseError(m_began ? query.lastError().text() : m_db.lastError().text());
    }
    ~ReadOnlyTrial() {
        if (m_sqlite) {
            if (!m_wasQueryOnly)
                QSqlQuery(m_db).exec(QStringLiteral("PRAGMA query_only = OFF"));
        } else if (m_began) {
            m_db.rollback();
        }
    }
    ReadOnlyTrial(const ReadOnlyTrial&) = delete;
    ReadOnlyTrial& operator=(const ReadOnlyTrial&) = delete;

private:
    QSqlDatabase m_db;
    bool m_sqlite = false;
    bool m_wasQueryOnly = false;
    bool m_began = false;
};

// The first word of a statement, after blanks, comments and opening parentheses.
QString firstWord(const QString& Sql) {
    qsizetype i = 0;
    const qsizetype n = Sql.size();
    while (i < n) {
        if (Sql[i].isSpace() || Sql[i] == u'(') {
            ++i;
        } else if (Sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = Sql.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (Sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = Sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && (Sql[j].isLetter() || Sql[j] == u'_'))
        ++j;
    return Sql.mid(i, j - i).toUpper();
}

QStringList sortedAliases() {
    QStringList names = Session().AliasNames();
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

// --- the settings ---------------------------------------------------------------------------

TDataSourceSettings TDataSourceSettings::Of(const TSqlDataSet* DataSet) {
    TDataSourceSettings settings;
    settings.Name = DataSet->Name();
    settings.DatabaseName = DataSet->DatabaseName();
    settings.Filter = DataSet->Filter();
    settings.Filtered = DataSet->Filtered();
    settings.Active = DataSet->Active();
    if (const auto* query = qobject_cast<const TQuery*>(DataSet)) {
        settings.Query = true;
        settings.SQL = query->SQL().Text();
    } else if (const auto* table = qobject_cast<const TTable*>(DataSet)) {
        settings.TableName = table->TableName();
        settings.IndexName = table->IndexName();
        settings.IndexFieldNames = table->IndexFieldNames();
    }
    return settings;
}

void TDataSourceSettings::ApplyTo(TSqlDataSet* DataSet) const {
    DataSet->Close();
    if (DataSet->Name() != Name)
        DataSet->SetName(Name);
    DataSet->SetDatabaseName(DatabaseName);
    if (auto* query = qobject_cast<TQuery*>(DataSet)) {
        if (query->SQL().Text() != SQL)
            query->SQL().SetText(SQL);
    } else if (auto* table = qobject_cast<TTable*>(DataSet)) {
        table->SetTableName(TableName);
        // An index name clears the order by columns.
        table->SetIndexName(IndexName);
        if (IndexName.isEmpty())
            table->SetIndexFieldNames(IndexFieldNames);
    }
    DataSet->SetFilter(Filter);
    DataSet->SetFiltered(Filtered);
    if (!Active)
        return;
    try {
        DataSet->Open();
    } catch (const Exception&) {
        // A data source that cannot be opened stays closed.
    }
}

TSqlDataSet* TDataSourceSettings::Create(TComponent* Owner) const {
    std::unique_ptr<TSqlDataSet> dataSet;
    if (Query)
        dataSet = std::make_unique<TQuery>(nullptr);
    else
        dataSet = std::make_unique<TTable>(nullptr);
    TDataSourceSettings closed = *this;
    closed.Active = false;
    closed.ApplyTo(dataSet.get());
    if (Owner)
        Owner->InsertComponent(dataSet.get());
    return dataSet.release();
}

void TryDataSource(const TDataSourceSettings& Settings, TKwRLangID Language) {
    if (Settings.Query) {
        const QString word = firstWord(Settings.SQL);
        if (word != QLatin1String("SELECT") && word != QLatin1String("WITH") &&
            word != QLatin1String("VALUES"))
            throw EDatabaseError(LoadLangString(Language, text::QueryMustRead));
    }
    TDataSourceSettings closed = Settings;
    closed.Active = false;
    std::unique_ptr<TSqlDataSet> dataSet(closed.Create(nullptr));
    ReadOnlyTrial trial(dataSet->Connection());
    dataSet->Open();
    dataSet->Close();
}

// --- the dialog -----------------------------------------------------------------------------

TfrmEditDS::TfrmEditDS(TKwReport* Report, const TSqlDataSet* Editing, QWidget* parent)
    : QDialog(parent), m_report(Report), m_editing(Editing) {
    setObjectName(QStringLiteral("frmEditDS"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* main = new QVBoxLayout(this);

    auto* names = new QGridLayout;
    names->setColumnStretch(1, 1);
    lblDSName = new QLabel(this);
    edDSName = new QLineEdit(this);
    lblDSName->setBuddy(edDSName);
    names->addWidget(lblDSName, 0, 0);
    names->addWidget(edDSName, 0, 1, 1, 2);
    lblDBName = new QLabel(this);
    cbDBName = new QComboBox(this);
    cbDBName->setEditable(true);
    cbDBName->setInsertPolicy(QComboBox::NoInsert);
    cbDBName->addItems(sortedAliases());
    cbDBName->setCurrentIndex(-1);
    lblDBName->setBuddy(cbDBName);
    btnDirectory = new QToolButton(this);
    btnDirectory->setText(QStringLiteral("..."));
    names->addWidget(lblDBName, 1, 0);
    names->addWidget(cbDBName, 1, 1);
    names->addWidget(btnDirectory, 1, 2);
    main->addLayout(names);

    rgDSType = new QGroupBox(this);
    auto* kinds = new QHBoxLayout(rgDSType);
    rbTable = new QRadioButton(rgDSType);
    rbQuery = new QRadioButton(rgDSType);
    kinds->addWidget(rbTable, 1);
    kinds->addWidget(rbQuery, 1);
    rbTable->setChecked(true);
    main->addWidget(rgDSType);

    // The table and the query group share one place.
    auto* place = new QStackedWidget(this);
    gbTable = new QGroupBox(place);
    auto* table = new QGridLayout(gbTable);
    table->setColumnStretch(1, 1);
    lblTables = new QLabel(gbTable);
    cbTables = new QComboBox(gbTable);
    lblTables->setBuddy(cbTables);
    lblIndices = new QLabel(gbTable);
    cbIndices = new QComboBox(gbTable);
    lblIndices->setBuddy(cbIndices);
    table->addWidget(lblTables, 0, 0);
    table->addWidget(cbTables, 0, 1);
    table->addWidget(lblIndices, 1, 0);
    table->addWidget(cbIndices, 1, 1);
    table->setRowStretch(2, 1);
    gbQuery = new QGroupBox(place);
    auto* query = new QVBoxLayout(gbQuery);
    memoSQL = new QPlainTextEdit(gbQuery);
    memoSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoSQL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoSQL->setTabChangesFocus(true);
    QFont fixed(QStringLiteral("Liberation Mono"));
    fixed.setStyleHint(QFont::Monospace);
    memoSQL->setFont(fixed);
    query->addWidget(memoSQL);
    place->addWidget(gbTable);
    place->addWidget(gbQuery);
    place->setMinimumHeight(130);
    main->addWidget(place, 1);

    auto* filter = new QHBoxLayout;
    lblFilter = new QLabel(this);
    edFilter = new QLineEdit(this);
    lblFilter->setBuddy(edFilter);
    filter->addWidget(lblFilter);
    filter->addWidget(edFilter, 1);
    main->addLayout(filter);

    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    lblError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblError->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblError->hide();
    main->addWidget(lblError);

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QDialogButtonBox::Ok);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnOk->setDefault(true);
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmEditDS::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(cbDBName, &QComboBox::currentTextChanged, this, [this] { databaseStep(); });
    connect(cbTables, &QComboBox::currentTextChanged, this, [this] { tableStep(); });
    connect(rbTable, &QRadioButton::toggled, this, [this, place] {
        place->setCurrentWidget(rbTable->isChecked() ? static_cast<QWidget*>(gbTable) : gbQuery);
        kindChosen();
    });
    connect(btnDirectory, &QToolButton::clicked, this, [this] { chooseDatabaseFile(); });

    // Room for a database path and a few lines of SQL in every language.
    cbDBName->setMinimumContentsLength(24);
    setMinimumSize(420, 360);
    resize(440, 380);
    ApplyLanguage(Report ? Report->CurrentLanguage() : lnEnglish);
    if (Editing) {
        LoadSettings(TDataSourceSettings::Of(Editing));
        rgDSType->setEnabled(false);
    }
}

void TfrmEditDS::ApplyLanguage(TKwRLangID Language) {
    m_language = Language;
    setWindowTitle(LoadLangString(Language, text::DataSourceCaption));
    lblDSName->setText(LoadLangString(Language, text::DataSetNameLabel));
    lblDBName->setText(LoadLangString(Language, text::DatabaseNameLabel));
    btnDirectory->setToolTip(LoadLangString(Language, text::ChooseDatabaseFile));
    rgDSType->setTitle(LoadLangString(Language, text::DataSetKindGroup));
    rbTable->setText(LoadLangString(Language, text::TableKind));
    rbQuery->setText(LoadLangString(Language, text::QueryKind));
    gbTable->setTitle(LoadLangString(Language, text::TableGroup));
    lblTables->setText(LoadLangString(Language, text::TableNameLabel));
    lblIndices->setText(LoadLangString(Language, text::IndexLabel));
    if (cbIndices->count() > 0)
        cbIndices->setItemText(NoIndexEntry, LoadLangString(Language, text::NoIndex));
    gbQuery->setTitle(LoadLangString(Language, text::QueryGroup));
    lblFilter->setText(LoadLangString(Language, text::FilterLabel));
    btnOk->setText(LoadLangString(Language, text::OkButton));
    btnCancel->setText(LoadLangString(Language, text::CancelButton));
}

void TfrmEditDS::LoadSettings(const TDataSourceSettings& Settings) {
    (Settings.Query ? rbQuery : rbTable)->setChecked(true);
    edDSName->setText(Settings.Name);
    cbDBName->setCurrentText(Settings.DatabaseName);
    databaseStep();
    if (Settings.Query) {
        memoSQL->setPlainText(Settings.SQL);
    } else {
        const int table = cbTables->findText(Settings.TableName, Qt::MatchFixedString);
        if (table >= 0)
            cbTables->setCurrentIndex(table);
        tableStep();
        const int index = Settings.IndexName.isEmpty()
                              ? NoIndexEntry
                              : cbIndices->findText(Settings.IndexName, Qt::MatchFixedString);
        cbIndices->setCurrentIndex(index);
    }
    edFilter->setText(Settings.Filtered ? Settings.Filter : QString());
}

TDataSourceSettings TfrmEditDS::Settings() const {
    TDataSourceSettings settings;
    if (m_editing)
        settings = TDataSourceSettings::Of(m_editing);
    settings.Query = rbQuery->isChecked();
    settings.Name = edDSName->text().trimmed();
    settings.DatabaseName = cbDBName->currentText().trimmed();
    if (settings.Query) {
        settings.SQL = memoSQL->toPlainText();
        settings.TableName.clear();
        settings.IndexName.clear();
        settings.IndexFieldNames.clear();
    } else {
        settings.SQL.clear();
        // An order by columns belongs to the table it was given for.
        if (settings.TableName.compare(cbTables->currentText(), Qt::CaseInsensitive) != 0)
            settings.IndexFieldNames.clear();
        settings.TableName = cbTables->currentText();
        // No chosen entry, like "none", is no index; the order by columns then stays.
        const int index = cbIndices->currentIndex();
        settings.IndexName = index > NoIndexEntry ? cbIndices->itemText(index) : QString();
        if (!settings.IndexName.isEmpty())
            settings.IndexFieldNames.clear();
    }
    settings.Filter = edFilter->text().trimmed();
    settings.Filtered = !settings.Filter.isEmpty();
    settings.Active = true;
    return settings;
}

QString TfrmEditDS::Check() const {
    const TDataSourceSettings settings = Settings();
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(settings.Name).hasMatch())
        return FormatLangText(LoadLangString(m_language, text::BadDataSetName), {settings.Name});
    if (m_report) {
        // Expressions find data sets by name; the report's components have names of their own.
        const TComponent* other = m_report->FindComponent(settings.Name);
        bool used = other && other != m_editing;
        for (const TDataSet* dataSet : m_report->DataSets())
            used = used || (dataSet && dataSet != m_editing &&
                            dataSet->Name().compare(settings.Name, Qt::CaseInsensitive) == 0);
        if (used)
            return FormatLangText(LoadLangString(m_language, text::DataSetNameUsed),
                                  {settings.Name});
    }
    if (settings.DatabaseName.isEmpty())
        return LoadLangString(m_language, text::DatabaseMissing);
    if (!settings.Query && settings.TableName.isEmpty())
        return LoadLangString(m_language, text::NoTableChosen);
    if (settings.Query && settings.SQL.trimmed().isEmpty())
        return LoadLangString(m_language, text::NoSqlStatement);
    try {
        TryDataSource(settings, m_language);
    } catch (const Exception& e) {
        return FormatLangText(LoadLangString(m_language, text::DataSourceFails), {e.Message()});
    }
    return {};
}

void TfrmEditDS::accept() {
    const QString fault = Check();
    if (!fault.isEmpty()) {
        showError(fault);
        return;
    }
    showError(QString());
    QDialog::accept();
}

void TfrmEditDS::showError(const QString& Message) {
    lblError->setText(Message);
    lblError->setVisible(!Message.isEmpty());
}

void TfrmEditDS::databaseStep() {
    const QString database = cbDBName->currentText().trimmed();
    if (database == m_tablesOf)
        return;
    m_tablesOf = database;
    QStringList tables;
    // Only a known alias or an existing file is connected to, never a half-typed name.
    if (Session().IsAlias(database) || Session().FindDatabase(database) ||
        QFileInfo(database).isFile()) {
        try {
            tables = Session().GetTableNames(database);
        } catch (const Exception& e) {
            showError(
                FormatLangText(LoadLangString(m_language, text::DataSourceFails), {e.Message()}));
        }
    }
    {
        const QSignalBlocker block(cbTables);
        cbTables->clear();
        cbTables->addItems(tables);
        cbTables->setCurrentIndex(tables.isEmpty() ? -1 : 0);
    }
    tableStep();
}

void TfrmEditDS::tableStep() {
    const QString table = cbTables->currentText();
    const QString key = m_tablesOf + QLatin1Char('\n') + table;
    if (key == m_indicesOf && cbIndices->count() > 0)
        return;
    m_indicesOf = key;
    QStringList indices;
    if (!table.isEmpty()) {
        try {
            indices = Session().GetIndexNames(m_tablesOf, table);
        } catch (const Exception& e) {
            showError(
                FormatLangText(LoadLangString(m_language, text::DataSourceFails), {e.Message()}));
        }
    }
    indices.sort(Qt::CaseInsensitive);
    cbIndices->clear();
    cbIndices->addItem(LoadLangString(m_language, text::NoIndex));
    cbIndices->addItems(indices);
    cbIndices->setCurrentIndex(NoIndexEntry);
}

void TfrmEditDS::kindChosen() {
    showError(QString());
}

void TfrmEditDS::chooseDatabaseFile() {
    QFileDialog dialog(this, LoadLangString(m_language, text::ChooseDatabaseFile));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        LoadLangString(m_language, text::DatabaseFileFilter).split(QStringLiteral(";;")));
    const QFileInfo current(cbDBName->currentText().trimmed());
    if (!cbDBName->currentText().trimmed().isEmpty() && current.absoluteDir().exists())
        dialog.setDirectory(current.isDir() ? current.absoluteFilePath() : current.absolutePath());
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    cbDBName->setCurrentText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
    databaseStep();
}

bool ExecuteDataSourceDialog(TKwReport* Report, const TSqlDataSet* Editing,
                             TDataSourceSettings& Settings, QWidget* parent) {
    TfrmEditDS dialog(Report, Editing, parent);
    if (!Editing)
        dialog.LoadSettings(Settings);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return false;
    Settings = dialog.Settings();
    return true;
}

} // namespace kw
