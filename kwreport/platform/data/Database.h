#pragma once

#include "platform/classes/Persistent.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace kw {

// Where a database alias points: an SQLite file (the embedded default) or a PostgreSQL
// server. Passwords are never part of a definition.
struct TAliasDefinition {
    enum Driver { SQLite, PostgreSQL };
    Driver driver = SQLite;
    // SQLite: the database file. Empty for the sample database, found when connecting.
    QString path;
    // PostgreSQL.
    QString host;
    int port = 5432;
    QString database;
    QString user;
    // Further libpq settings written "key=value" (sslmode=require, passfile=FILE, ...).
    QStringList options;
};

// Reads a PostgreSQL connection description "host=H port=P dbname=D user=U [key=value...]".
// A description holding a password is refused (EDatabaseError): passwords come from the
// application or the environment.
TAliasDefinition postgresAliasFromDescription(const QString& description);

// The sample database of the demonstration programs, reached through the alias KWDEMOS.
// It is found, in this order: in the folder given to setSampleDataDirectory, in the folder
// named by the environment variable KWREPORT_DATA, in "data" beside the program or in a
// parent of its folder (the build tree), and in "../share/kwreport" of the program (an
// installation). Empty when none of them holds kwdemos.sqlite.
QString sampleDatabasePath();
void setSampleDataDirectory(const QString& directory);
inline constexpr const char* SampleDatabaseFileName = "kwdemos.sqlite";
inline constexpr const char* SampleAliasName = "KWDEMOS";

class TDatabase;

// The session: the named aliases of the process and the open connections behind the
// database names that data sets use. A database name is, in this order, the DatabaseName
// of a TDatabase component, an alias name, or the path of an SQLite file.
class TSession {
public:
    TSession();
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Aliases; names compare without regard to case. KWDEMOS is defined from the start.
    void AddAlias(const QString& name, const TAliasDefinition& definition);
    void AddSQLiteAlias(const QString& name, const QString& fileName);
    void DeleteAlias(const QString& name);
    bool IsAlias(const QString& name) const;
    QStringList AliasNames() const;
    // Raises EDatabaseError "Unknown database: %s" for a name that is no alias.
    TAliasDefinition AliasDefinition(const QString& name) const;

    // The password used for the PostgreSQL connections of an alias, kept in memory only.
    // Without one, KWREPORT_PG_PASSWORD, then PGPASSWORD (and libpq's own password file).
    void SetPassword(const QString& aliasName, const QString& password);

    // Table names of a database, sorted, without the database's own system tables unless
    // asked for. The pattern uses the wildcards * and ?; empty means every table.
    QStringList GetTableNames(const QString& databaseName, const QString& pattern = QString(),
                              bool systemTables = false);
    // Column names of a table in their order. Raises EDatabaseError for an unknown table.
    QStringList GetFieldNames(const QString& databaseName, const QString& tableName);
    // Names of the indexes of a table.
    QStringList GetIndexNames(const QString& databaseName, const QString& tableName);

    // The open connection behind a database name, opened on first use. Raises
    // EDatabaseError with the driver's message when the database cannot be opened.
    QSqlDatabase Connection(const QString& databaseName);
    // Opens the connection behind a database name (an alias or an SQLite file) for reading
    // only, reopening it when it was open for writing; it stays read-only for the rest of
    // the session. Data sets with that DatabaseName read through it, and a statement that
    // would change the database fails with the database's own error. Raises EDatabaseError
    // as Connection does, and for the name of a TDatabase component.
    QSqlDatabase OpenReadOnly(const QString& databaseName);
    // Closes every connection the session opened (TDatabase components keep theirs).
    void CloseDatabases();

    TDatabase* FindDatabase(const QString& databaseName) const;

private:
    friend class TDatabase;
    void registerDatabase(TDatabase* database);
    void unregisterDatabase(TDatabase* database);
    QSqlDatabase openDefinition(const QString& connectionName, const TAliasDefinition& definition,
                                const QString& password, const QString& aliasName, bool readOnly);
    QString passwordFor(const QString& aliasName) const;

    std::map<QString, TAliasDefinition> m_aliases; // key: upper-case name
    std::map<QString, QString> m_aliasDisplayNames;
    std::map<QString, QString> m_passwords;
    std::map<QString, QString> m_connections; // upper-case database name -> Qt connection
    std::set<QString> m_readOnly;             // upper-case names opened for reading only
    std::vector<TDatabase*> m_databases;
    int m_nextConnection = 0;
};

// The process's session.
TSession& Session();

// Opens a database (an alias of the session or an SQLite file) for reading only, for
// tools and commands that only read: Session().OpenReadOnly(databaseName). Data sets then
// use databaseName as their DatabaseName.
QSqlDatabase openDatabaseReadOnly(const QString& databaseName);

// A named database connection component: data sets whose DatabaseName equals this
// component's DatabaseName use its connection. It connects through an alias (AliasName)
// or through its own driver settings (DriverName and Params).
class TDatabase : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString AliasName READ AliasName WRITE SetAliasName)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected STORED false)
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(QString DriverName READ DriverName WRITE SetDriverName)
    Q_PROPERTY(bool KeepConnection READ KeepConnection WRITE SetKeepConnection)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
    Q_CLASSINFO("default:KeepConnection", "true")
    Q_CLASSINFO("default:LoginPrompt", "true")

public:
    // Asked for the password before connecting; receives the Params and may set
    // "PASSWORD" in the map it is given (used for that connection only, never stored).
    using TLoginEvent = std::function<void(TDatabase* Database, QStringList& LoginParams)>;

    explicit TDatabase(TComponent* AOwner = nullptr);
    ~TDatabase() override;

    QString AliasName() const { return m_aliasName; }
    void SetAliasName(const QString& value);
    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& value);
    // "SQLITE" or "POSTGRESQL"; used when AliasName is empty.
    QString DriverName() const { return m_driverName; }
    void SetDriverName(const QString& value);
    // Driver settings "NAME=value": PATH (SQLite), SERVER NAME or HOST, PORT, DATABASE NAME,
    // USER NAME, and other libpq settings by their own names. A PASSWORD entry is refused.
    QStringList Params() const { return m_params; }
    void SetParams(const QStringList& value);
    bool KeepConnection() const { return m_keepConnection; }
    void SetKeepConnection(bool value) { m_keepConnection = value; }
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool value) { m_loginPrompt = value; }
    // The password of the next connection, in memory only.
    void SetPassword(const QString& password) { m_password = password; }
    TLoginEvent OnLogin;

    bool Connected() const;
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    QSqlDatabase Connection();
    QStringList GetTableNames(const QString& pattern = QString(), bool systemTables = false);
    QStringList GetFieldNames(const QString& tableName);

private:
    void checkInactive() const;
    TAliasDefinition definition() const;

    QString m_aliasName;
    QString m_databaseName;
    QString m_driverName = QStringLiteral("SQLITE");
    QStringList m_params;
    bool m_keepConnection = true;
    bool m_loginPrompt = true;
    QString m_password;
    QString m_connectionName;
};

// Double-quotes an identifier for SQL text, doubling the quotes inside it.
QString quoteIdentifier(const QString& identifier);

} // namespace kw
