/*
 * Resolves database names to open Qt SQL connections for data sets, through the process-wide
 * TSession and the TDatabase connection components. A name is tried first as the DatabaseName of a
 * registered TDatabase, then as a cached session connection, then as an alias, then as an SQLite
 * file path. openDefinition turns a definition into a QSQLITE or QPSQL connection and serves both
 * the session and the components. The session caches Qt connection names by upper-cased database
 * name and drops a cached entry when its alias changes, when a read-only request arrives, or when
 * the connection is found closed. Passwords are refused in Params and in connection descriptions;
 * they come from setters, OnLogin or environment variables.
 */
#include "Database.h"

#include "platform/core/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace kw {

namespace {

// A function-local static, created on first use; an empty value means there is no override.
QString& sampleDirectoryOverride() {
    static QString directory;
    return directory;
}

// The case-insensitive map key: " kwdemos " and "KWDEMOS" share one entry.
QString key(const QString& name) {
    return name.trimmed().toUpper();
}

// Prefers the database's own message and falls back to Qt's combined text when the driver supplied
// none.
QString driverError(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

void sortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

// For example, Order"s becomes "Order""s", so the quote inside the name cannot end the identifier.
QString quoteIdentifier(const QString& identifier) {
    QString quoted = identifier;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

// Splits on spaces only, so a value can hold neither a space nor libpq quoting. Each piece needs
// an '=' after at least one character, so "=x" or a bare "host" raises. Keys are lower-cased, and
// unknown keys pass through as options. A non-numeric port becomes 0, which openDefinition leaves
// unset. For example, "host=db sslmode=require" gives host db, the default port 5432 and the
// options ["sslmode=require"].
TAliasDefinition postgresAliasFromDescription(const QString& description) {
    TAliasDefinition definition;
    definition.driver = TAliasDefinition::PostgreSQL;
    for (const QString& pair : description.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq <= 0)
            throw EDatabaseError(QStringLiteral("Invalid connection setting: %1").arg(pair));
        const QString name = pair.left(eq).toLower();
        const QString value = pair.mid(eq + 1);
        if (name == QLatin1String("host"))
            definition.host = value;
        else if (name == QLatin1String("port"))
            definition.port = value.toInt();
        else if (name == QLatin1String("dbname"))
            definition.database = value;
        else if (name == QLatin1String("user"))
            definition.user = value;
        else if (name == QLatin1String("password"))
            throw EDatabaseError(
                QStringLiteral("A connection description must not hold a password; give it to the "
                               "application or through KWREPORT_PG_PASSWORD"));
        else
            definition.options << name + u'=' + value;
    }
    return definition;
}

void setSampleDataDirectory(const QString& directory) {
    sampleDirectoryOverride() = directory;
}

// Returns the first candidate as an absolute path, and only when the file there is a regular file.
// The climb checks "data" in the program's folder and in up to four of its parents, stopping early
// at the filesystem root. The two program-relative searches run only when a QCoreApplication
// exists.
QString sampleDatabasePath() {
    const QString fileName = QString::fromLatin1(SampleDatabaseFileName);
    auto existing = [&](const QString& directory) -> QString {
        if (directory.isEmpty())
            return {};
        const QFileInfo info(QDir(directory).filePath(fileName));
        return info.isFile() ? info.absoluteFilePath() : QString();
    };
    if (QString path = existing(sampleDirectoryOverride()); !path.isEmpty())
        return path;
    if (QString path = existing(qEnvironmentVariable("KWREPORT_DATA")); !path.isEmpty())
        return path;
    if (QCoreApplication::instance()) {
        QDir dir(QCoreApplication::applicationDirPath());
        for (int level = 0; level < 5; ++level) {
            if (QString path = existing(dir.filePath(QStringLiteral("data"))); !path.isEmpty())
                return path;
            if (!dir.cdUp())
                break;
        }
        const QString installed = QDir(QCoreApplication::applicationDirPath())
                                      .filePath(QStringLiteral("../share/kwreport"));
        if (QString path = existing(installed); !path.isEmpty())
            return path;
    }
    return {};
}

// ---------------------------------------------------------------------------------------

TSession::TSession() {
    // The empty path marks the sample alias; openDefinition locates the file when it connects.
    AddSQLiteAlias(QString::fromLatin1(SampleAliasName), QString());
}

TSession::~TSession() {
    // Without an application the connections were closed when it ended (see Connection);
    // Qt's list of connections may already be gone.
    if (QCoreApplication::instance())
        CloseDatabases();
}

// Constructed on first call; every function in this file reaches the session through it.
TSession& Session() {
    static TSession session;
    return session;
}

// The cached connection name is dropped so that the next Connection call builds a fresh one. The
// display name keeps the caller's spelling, trimmed, for AliasNames.
void TSession::AddAlias(const QString& name, const TAliasDefinition& definition) {
    if (name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("An alias needs a name"));
    const QString k = key(name);
    // A changed definition takes effect on the next connection.
    if (auto it = m_connections.find(k); it != m_connections.end()) {
        QSqlDatabase::removeDatabase(it->second);
        m_connections.erase(it);
    }
    m_aliases[k] = definition;
    m_aliasDisplayNames[k] = name.trimmed();
}

void TSession::AddSQLiteAlias(const QString& name, const QString& fileName) {
    TAliasDefinition definition;
    definition.path = fileName;
    AddAlias(name, definition);
}

// Removes the alias together with its cached connection and stored password; an unknown name
// changes nothing.
void TSession::DeleteAlias(const QString& name) {
    const QString k = key(name);
    if (auto it = m_connections.find(k); it != m_connections.end()) {
        QSqlDatabase::removeDatabase(it->second);
        m_connections.erase(it);
    }
    m_aliases.erase(k);
    m_aliasDisplayNames.erase(k);
    m_passwords.erase(k);
}

bool TSession::IsAlias(const QString& name) const {
    return m_aliases.count(key(name)) != 0;
}

// Lists the display names, not the keys, sorted without regard to case.
QStringList TSession::AliasNames() const {
    QStringList names;
    for (const auto& entry : m_aliasDisplayNames)
        names << entry.second;
    sortNames(names);
    return names;
}

TAliasDefinition TSession::AliasDefinition(const QString& name) const {
    const auto it = m_aliases.find(key(name));
    if (it == m_aliases.end())
        throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(name));
    return it->second;
}

void TSession::SetPassword(const QString& aliasName, const QString& password) {
    m_passwords[key(aliasName)] = password;
}

// The session's stored password comes first. Otherwise KWREPORT_PG_PASSWORD is used whenever it is
// set, even to an empty value, and PGPASSWORD after it, which gives an empty string when unset.
QString TSession::passwordFor(const QString& aliasName) const {
    if (auto it = m_passwords.find(key(aliasName)); it != m_passwords.end())
        return it->second;
    if (qEnvironmentVariableIsSet("KWREPORT_PG_PASSWORD"))
        return qEnvironmentVariable("KWREPORT_PG_PASSWORD");
    return qEnvironmentVariable("PGPASSWORD");
}

// Registers a Qt connection under connectionName, configures it from the definition and opens it.
// On either failure it removes that registration before throwing, so no failed connection name
// stays registered.
QSqlDatabase TSession::openDefinition(const QString& connectionName,
                                      const TAliasDefinition& definition, const QString& password,
                                      const QString& aliasName, bool readOnly) {
    QSqlDatabase db;
    if (definition.driver == TAliasDefinition::SQLite) {
        QString path = definition.path;
        // Only the KWDEMOS alias with an empty path searches for the sample file; any other empty
        // path reaches the file check below and raises.
        if (path.isEmpty() && key(aliasName) == QLatin1String(SampleAliasName)) {
            path = sampleDatabasePath();
            if (path.isEmpty())
                throw EDatabaseError(
                    QStringLiteral(
                        "The sample database %1 was not found: build the project, or set "
                        "KWREPORT_DATA to the folder that holds it")
                        .arg(QLatin1String(SampleDatabaseFileName)));
        }
        // Opening a missing file would create an empty database instead of reporting it.
        if (!QFileInfo(path).isFile())
            throw EDatabaseError(QStringLiteral("Database file not found: %1").arg(path));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        // The read-only mode is enforced by the SQLite driver itself.
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(definition.host);
        // A port of 0 or below is left to the driver's default.
        if (definition.port > 0)
            db.setPort(definition.port);
        db.setDatabaseName(definition.database);
        db.setUserName(definition.user);
        // An empty password is not set at all.
        if (!password.isEmpty())
            db.setPassword(password);
        QStringList options = definition.options;
        // Every transaction of the session starts read-only.
        if (readOnly)
            options << QStringLiteral("options='-c default_transaction_read_only=on'");
        db.setConnectOptions(options.join(u';'));
    }
    // isValid is false when the Qt driver plugin is not available.
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(connectionName);
        throw EDatabaseError(
            QStringLiteral("The database driver for %1 is not available").arg(aliasName));
    }
    if (!db.open()) {
        const QString message = driverError(db.lastError());
        // The handle is released before removeDatabase so that no copy of the connection is still
        // alive when its name is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw EDatabaseError(
            QStringLiteral("Cannot connect to database %1: %2").arg(aliasName, message));
    }
    return db;
}

// Resolution order: a TDatabase component, a cached connection that is still open, an alias, then
// an existing file. A cached connection that has closed is discarded and opened again. Each new
// connection gets the next "kwreport-session-N" name, and the name's entry in m_readOnly decides
// the open mode.
QSqlDatabase TSession::Connection(const QString& databaseName) {
    if (databaseName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Property DatabaseName wasn't specified."));
    if (TDatabase* database = FindDatabase(databaseName))
        return database->Connection();
    const QString k = key(databaseName);
    if (auto it = m_connections.find(k); it != m_connections.end()) {
        QSqlDatabase db = QSqlDatabase::database(it->second, false);
        if (db.isOpen())
            return db;
        // The local handle is dropped before removeDatabase, for the same reason as in
        // openDefinition.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(it->second);
        m_connections.erase(it);
    }
    TAliasDefinition definition;
    if (auto it = m_aliases.find(k); it != m_aliases.end()) {
        definition = it->second;
    } else if (QFileInfo(databaseName).isFile()) {
        definition.path = databaseName;
    } else {
        throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(databaseName));
    }
    const QString connectionName = QStringLiteral("kwreport-session-%1").arg(++m_nextConnection);
    QSqlDatabase db = openDefinition(connectionName, definition, passwordFor(databaseName),
                                     databaseName, m_readOnly.count(k) != 0);
    m_connections[k] = connectionName;
    // Connections must end while the application object and the SQL drivers still exist.
    static const bool closeAtExit = [] {
        qAddPostRoutine([] { Session().CloseDatabases(); });
        return true;
    }();
    Q_UNUSED(closeAtExit);
    return db;
}

// TDatabase names are refused because their connections live in the component, outside the session
// cache. Only the first request for a name closes a cached writable connection; later calls reuse
// the read-only one through Connection.
QSqlDatabase TSession::OpenReadOnly(const QString& databaseName) {
    if (FindDatabase(databaseName))
        throw EDatabaseError(
            QStringLiteral("Database %1 is a connection component and cannot be opened read-only")
                .arg(databaseName));
    const QString k = key(databaseName);
    if (m_readOnly.insert(k).second) {
        // A connection opened for writing before is opened again.
        if (auto it = m_connections.find(k); it != m_connections.end()) {
            {
                // The inner scope destroys this handle before removeDatabase runs.
                QSqlDatabase db = QSqlDatabase::database(it->second, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(it->second);
            m_connections.erase(it);
        }
    }
    return Connection(databaseName);
}

QSqlDatabase openDatabaseReadOnly(const QString& databaseName) {
    return Session().OpenReadOnly(databaseName);
}

// Each handle is closed and released in its own scope before its name is removed. TDatabase
// connections are not in m_connections, so they stay open.
void TSession::CloseDatabases() {
    for (const auto& entry : m_connections) {
        {
            QSqlDatabase db = QSqlDatabase::database(entry.second, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(entry.second);
    }
    m_connections.clear();
}

// Components with an empty DatabaseName are skipped, so an empty name matches none of them.
TDatabase* TSession::FindDatabase(const QString& databaseName) const {
    const QString k = key(databaseName);
    for (TDatabase* database : m_databases)
        if (!database->DatabaseName().isEmpty() && key(database->DatabaseName()) == k)
            return database;
    return nullptr;
}

// Called by the TDatabase constructor and destructor, so m_databases holds only live components.
void TSession::registerDatabase(TDatabase* database) {
    m_databases.push_back(database);
}

void TSession::unregisterDatabase(TDatabase* database) {
    m_databases.erase(std::remove(m_databases.begin(), m_databases.end(), database),
                      m_databases.end());
}

// The wildcard pattern must match the whole name, without regard to case: "cust*" keeps CUSTOMER
// and customers but not old_customer.
QStringList TSession::GetTableNames(const QString& databaseName, const QString& pattern,
                                    bool systemTables) {
    QSqlDatabase db = Connection(databaseName);
    QStringList names = db.tables(QSql::Tables);
    if (systemTables)
        names += db.tables(QSql::SystemTables);
    if (!pattern.isEmpty()) {
        const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                       QRegularExpression::CaseInsensitiveOption);
        names.removeIf([&](const QString& name) { return !match.match(name).hasMatch(); });
    }
    sortNames(names);
    return names;
}

// If no listed table matches, the trimmed name is used as given. An empty record is taken to mean
// an unknown table.
QStringList TSession::GetFieldNames(const QString& databaseName, const QString& tableName) {
    QSqlDatabase db = Connection(databaseName);
    // The database's own spelling of the name (PostgreSQL folds unquoted names).
    QString table = tableName.trimmed();
    for (const QString& name : db.tables(QSql::AllTables))
        if (name.compare(table, Qt::CaseInsensitive) == 0) {
            table = name;
            break;
        }
    const QSqlRecord record = db.record(table);
    if (record.isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(tableName));
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// Reads the catalog directly: sqlite_master for QSQLITE and pg_indexes for any other driver. The
// table name is bound and compared in lower case, and the names come back sorted. A table without
// indexes gives an empty list, not an error.
QStringList TSession::GetIndexNames(const QString& databaseName, const QString& tableName) {
    QSqlDatabase db = Connection(databaseName);
    QStringList names;
    QSqlQuery query(db);
    if (db.driverName() == QLatin1String("QSQLITE")) {
        query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                     "lower(tbl_name) = lower(?) ORDER BY name"));
    } else {
        query.prepare(QStringLiteral("SELECT indexname FROM pg_indexes WHERE lower(tablename) = "
                                     "lower(?) ORDER BY indexname"));
    }
    query.addBindValue(tableName);
    if (!query.exec())
        throw EDatabaseError(driverError(query.lastError()));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// ---------------------------------------------------------------------------------------

TDatabase::TDatabase(TComponent* AOwner) : TComponent(AOwner) {
    // The counter gives each component its own Qt connection name: kwreport-database-1,
    // kwreport-database-2, and so on.
    static int counter = 0;
    m_connectionName = QStringLiteral("kwreport-database-%1").arg(++counter);
    Session().registerDatabase(this);
}

TDatabase::~TDatabase() {
    SetConnected(false);
    Session().unregisterDatabase(this);
}

// Guards the setters, so the settings cannot change while a connection is open.
void TDatabase::checkInactive() const {
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
}

void TDatabase::SetAliasName(const QString& value) {
    checkInactive();
    m_aliasName = value;
}

void TDatabase::SetDatabaseName(const QString& value) {
    checkInactive();
    m_databaseName = value;
}

void TDatabase::SetDriverName(const QString& value) {
    checkInactive();
    // Stored upper-cased so that definition() can compare it against fixed names.
    m_driverName = value.trimmed().toUpper();
}

// The whole list is rejected if any entry's trimmed name is PASSWORD, in any case; m_params then
// stays unchanged.
void TDatabase::SetParams(const QStringList& value) {
    for (const QString& entry : value)
        if (entry.section(u'=', 0, 0)
                .trimmed()
                .compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral(
                "Passwords are not kept in Params; give them through OnLogin or SetPassword"));
    m_params = value;
}

// Checks contains first so that a name never opened, or already removed, is not looked up.
bool TDatabase::Connected() const {
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

// AliasName takes precedence over DriverName and Params. Each entry splits at its first '=', with
// the name trimmed and upper-cased and the value trimmed. For example, "Server Name = db1" sets
// host db1, "sslmode=require" becomes the option "sslmode=require", and an entry with no '='
// becomes the option "name=".
TAliasDefinition TDatabase::definition() const {
    if (!m_aliasName.isEmpty())
        return Session().AliasDefinition(m_aliasName);
    TAliasDefinition definition;
    if (m_driverName == QLatin1String("SQLITE")) {
        definition.driver = TAliasDefinition::SQLite;
    } else if (m_driverName == QLatin1String("POSTGRESQL") ||
               m_driverName == QLatin1String("POSTGRES")) {
        definition.driver = TAliasDefinition::PostgreSQL;
    } else {
        throw EDatabaseError(QStringLiteral("Unknown driver: %1").arg(m_driverName));
    }
    for (const QString& entry : m_params) {
        const QString name = entry.section(u'=', 0, 0).trimmed().toUpper();
        const QString value = entry.section(u'=', 1).trimmed();
        if (name == QLatin1String("PATH"))
            definition.path = value;
        else if (name == QLatin1String("SERVER NAME") || name == QLatin1String("HOST"))
            definition.host = value;
        else if (name == QLatin1String("PORT"))
            definition.port = value.toInt();
        else if (name == QLatin1String("DATABASE NAME"))
            definition.database = value;
        else if (name == QLatin1String("USER NAME"))
            definition.user = value;
        else if (!name.isEmpty())
            definition.options << name.toLower() + u'=' + value;
    }
    return definition;
}

// Closing releases the handle in its own scope, then removes the connection name. Opening first
// removes a registered but closed connection, then builds the definition. The password is taken
// from OnLogin's PASSWORD entry, then from SetPassword, then from the session's lookup by alias or
// database name.
void TDatabase::SetConnected(bool value) {
    if (value == Connected())
        return;
    if (!value) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
        return;
    }
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    const TAliasDefinition def = definition();
    QString password = m_password;
    if (OnLogin) {
        QStringList loginParams = m_params;
        OnLogin(this, loginParams);
        // OnLogin works on a copy, so m_params is untouched. The last PASSWORD entry wins, and its
        // value is taken as written, without trimming.
        for (const QString& entry : loginParams)
            if (entry.section(u'=', 0, 0)
                    .trimmed()
                    .compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0)
                password = entry.section(u'=', 1);
    }
    if (password.isEmpty())
        password = Session().passwordFor(m_aliasName.isEmpty() ? m_databaseName : m_aliasName);
    Session().openDefinition(m_connectionName, def, password,
                             m_aliasName.isEmpty() ? m_databaseName : m_aliasName, false);
}

// Opens the connection on demand; the handle is looked up without reopening it.
QSqlDatabase TDatabase::Connection() {
    SetConnected(true);
    return QSqlDatabase::database(m_connectionName, false);
}

// Connects this component, then lets the session resolve m_databaseName. FindDatabase returns the
// first registered component with that name, and an empty DatabaseName makes the session raise.
QStringList TDatabase::GetTableNames(const QString& pattern, bool systemTables) {
    Connection();
    return Session().GetTableNames(m_databaseName, pattern, systemTables);
}

QStringList TDatabase::GetFieldNames(const QString& tableName) {
    Connection();
    return Session().GetFieldNames(m_databaseName, tableName);
}

} // namespace kw
