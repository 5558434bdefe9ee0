#include "backend_builder.h"

#include "connection.h"
#include "error.h"
#include "file_attributes.h"
#include "read_transaction.h"
#include "recordset.h"
#include "schema.h"
#include "seed.h"
#include "server_login.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace schema {

namespace {

// The stock report and graph definitions stand in the reports folder beside the
// default-columns file, as they are installed in the program folder.
QString stockFolderBeside(const QString &defaultColumnsPath)
{
    return QFileInfo(defaultColumnsPath).dir().filePath(QStringLiteral("reports"));
}

QString fileConnectionString(const QString &path)
{
    return QStringLiteral("provider=SQLite;Data Source=") + path;
}

// The refusal of a new file whose name another account of its folder gave to another
// file while the database was built: what the name names now was neither written nor
// removed.
db::Error replacedWhileBuilt(const QString &path)
{
    return db::Error(75, QStringLiteral("The file %1 was replaced by another file while the database was built in it (its "
                                        "name now names %2); nothing was written into that, and it was left as it is.")
                             .arg(path, db::foundUnder(path)));
}

// Runs work on a new SQLite file, made with `mode` as far as the umask allows. Its
// folder may be written by other accounts, which may put another file or a link
// under its name at any moment: the file is made exclusively and handed to the
// engine as made, whatever its name names by then, and the work must end with the
// name still naming it. A file that fails is removed, only while its name still
// names it.
template <typename Work>
void buildNewFile(const QString &path, mode_t mode, Work work)
{
    if (QFileInfo::exists(path))
        throw db::Error(58, QStringLiteral("The file %1 already exists.").arg(path));
    db::PartialFile made(path, path);
    if (const int error = made.open(db::FileAttributes{mode_t(mode & db::newFileMode()), uid_t(-1), gid_t(-1)}))
        throw db::Error(75, QStringLiteral("The file %1 cannot be created: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    // The name the engine opens: the file made, its folder's links resolved.
    const QString name = db::fileBehind(path);
    try {
        if (!db::stillNames(QFile::encodeName(name), made.descriptor()))
            throw replacedWhileBuilt(path);
        db::Connection connection;
        connection.setNameSpellings(nameSpellings());
        {
            const db::HandedFile handed(name, made.descriptor());
            connection.open(fileConnectionString(name));
        }
        work(connection);
    } catch (const db::Error &) {
        if (!made.stillNamed())
            throw replacedWhileBuilt(path);
        throw;
    }
    if (!made.stillNamed())
        throw replacedWhileBuilt(path);
    made.keep();
}

// A database on a PostgreSQL server.
void openServerDatabase(db::Connection &connection, const QString &connectionString)
{
    connection.open(connectionString);
    if (connection.dialect().kind() != db::Dialect::Kind::Postgres)
        throw db::Error(db::err::Provider, QStringLiteral("The connection string does not name a PostgreSQL server."));
    // The tool's steps are the administrator's: whatever the login, they run nothing
    // where another role may make objects that the server would run in their place.
    // (The database's owner and a superuser are refused the connection itself.)
    if (const QString problem = db::schemaRightsProblem(connection); !problem.isEmpty())
        throw db::UnsafeSchema(db::err::Provider, problem);
}

void openServer(db::Connection &connection, const QString &connectionString)
{
    connection.setNameSpellings(nameSpellings());
    try {
        openServerDatabase(connection, connectionString);
    } catch (const db::TablesOfAnotherOwner &e) {
        // What ends that refusal makes those tables the back-end: no other is made
        // there, and this step is not the one to run again.
        throw db::Error(db::err::TableExists,
                        e.description()
                            + QStringLiteral("\nThe database is not empty, so no back-end is made in it: once that "
                                             "statement has run, the program's tables there are the back-end."));
    }
    // Made by another role than the database's owner, the tables would be refused by
    // every later step: refused here, before anything is made.
    if (const QString problem = db::newBackEndProblem(connection); !problem.isEmpty())
        throw db::SetupError(db::err::Provider, problem);
    // The back-end is made where the login makes its tables, unless the database
    // holds one already. The server would refuse the first table or the citext
    // extension in its own words.
    const QString schema = db::Dialect::textLiteral(db::programSchema(connection));
    db::Recordset rights;
    rights.open(QStringLiteral("SELECT current_user AS login, current_database() AS db, %1 AS schema, "
                               "coalesce(has_schema_privilege(nullif(%1, ''), 'CREATE'), false) "
                               "AND (has_database_privilege(current_database(), 'CREATE') "
                               "OR EXISTS (SELECT FROM pg_extension WHERE extname = 'citext')) AS may")
                    .arg(schema),
                connection);
    if (!rights.value(QStringLiteral("may")).toBool())
        throw db::SetupError(db::err::Provider,
                             QStringLiteral("The login %1, which owns the database %2, may not make the program's "
                                            "tables in its schema %3 (or the citext extension, where it is not made "
                                            "yet). Ask the server's administrator to let the database's owner create "
                                            "them there.")
                                 .arg(db::printedName(connection, rights.value(QStringLiteral("login")).toString()),
                                      db::printedName(connection, rights.value(QStringLiteral("db")).toString()),
                                      db::printedName(connection, rights.value(QStringLiteral("schema")).toString())));
    db::Recordset tables;
    tables.open(QStringLiteral("SELECT count(*) AS n FROM pg_tables WHERE schemaname = %1").arg(schema), connection);
    if (tables.value(QStringLiteral("n")).toInt() > 0)
        throw db::Error(db::err::TableExists,
                        QStringLiteral("The database %1 is not empty: a back-end is made only in an empty database.")
                            .arg(db::printedName(connection, connection.defaultDatabase())));
}

void copyRows(db::Connection &from, db::Connection &to, const Table &table)
{
    db::Recordset source;
    source.open(QStringLiteral("SELECT * FROM ") + table.name, from);
    db::Recordset target;
    target.open(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table.name), to, db::adOpenStatic, db::adLockBatchOptimistic);
    for (; !source.eof(); source.moveNext()) {
        target.addNew();
        for (int i = 0; i < source.fieldCount(); ++i) {
            db::Field f = source.field(i);
            if (!f.isNull())
                target.field(f.name()).setValue(f.value());
        }
        target.update();
    }
    target.updateBatch();
    // Numbering by the server goes on after the copied rows.
    for (const Column &c : table.columns)
        if (c.type == db::ColumnType::Counter)
            to.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), COALESCE((SELECT MAX(%2) FROM %1), 0) + 1, false)")
                           .arg(table.name.toLower(), c.name.toLower()));
}

}

void createFileBackEnd(const QString &path, const QString &defaultColumnsPath, bool withSampleData)
{
    // Templates and new back-ends are made as any new file is; the wizard narrows
    // its copy.
    buildNewFile(path, 0666, [&](db::Connection &connection) {
        createTables(connection, backEndTables());
        seedBackEnd(connection, defaultColumnsPath, stockFolderBeside(defaultColumnsPath));
        if (withSampleData)
            addSampleData(connection);
    });
}

void createLocalFile(const QString &path)
{
    buildNewFile(path, 0666 & ~OtherAccountsMode, [](db::Connection &connection) { createTables(connection, localTables()); });
}

bool isDamagedLocalFile(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable() || !file.isWritable())
        return false;
    try {
        db::Connection connection;
        connection.open(fileConnectionString(path));
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM tbl_local"), connection, db::adOpenForwardOnly, db::adLockReadOnly);
        return false;
    } catch (const db::Error &e) {
        return !e.isBusy();
    }
}

QString setDamagedLocalFileAside(const QString &path)
{
    const QString aside =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Set aside, it is for no more accounts than the settings file that takes its
    // place: it may hold the server login's password. Narrowed before it takes its
    // new name.
    if (std::optional<db::FileAttributes> kept = db::fileAttributes(path)) {
        kept->mode &= ~mode_t(OtherAccountsMode);
        db::giveFileAttributes(path, *kept);
    }
    QFile file(path);
    if (QFileInfo::exists(aside) || !file.rename(aside))
        throw db::Error(75, QStringLiteral("The damaged local settings file %1 cannot be renamed to %2: %3")
                                .arg(path, aside, QFileInfo::exists(aside) ? QStringLiteral("that file exists") : file.errorString()));
    return aside;
}

void createServerBackEnd(const QString &connectionString, const QString &defaultColumnsPath)
{
    db::Connection connection;
    openServer(connection, connectionString);
    db::Transaction transaction(connection);
    createTables(connection, backEndTables());
    seedBackEnd(connection, defaultColumnsPath, stockFolderBeside(defaultColumnsPath));
    connection.prepareUserQueries();
    transaction.commit();
}

void prepareServerForReports(const QString &connectionString)
{
    db::Connection connection;
    openServerDatabase(connection, connectionString);
    connection.prepareUserQueries();
}

void reserveServerLocks(const QString &connectionString, const QStringList &logins)
{
    // Said to any other login, whatever its own rights to the locks. Opening takes
    // the workstations' shared lock, which is refused only to a login left out of the
    // reserved locks, never to a superuser.
    const db::Error notSuperuser(db::err::Provider,
                                 QStringLiteral("Only a superuser of the server may run corvane-dbtool reserve-locks, "
                                                "as only a superuser may give the locks by which the workstations "
                                                "know of each other. Run it with a superuser's connection string."));
    db::Connection connection;
    try {
        openServerDatabase(connection, connectionString);
    } catch (const db::UnsafeSchema &) {
        throw;
    } catch (const db::SetupError &) {
        throw notSuperuser;
    }
    if (!connection.isSuperuserLogin())
        throw notSuperuser;
    connection.reserveLocks(logins);
}

void grantWorkstationLogin(const QString &connectionString, const QString &login)
{
    db::Connection connection;
    openServerDatabase(connection, connectionString);
    db::Recordset names;
    names.open(QStringLiteral("SELECT quote_ident(r.rolname) AS login, r.rolcanlogin AS canlogin, "
                              "quote_ident(t.schemaname) AS s, quote_ident(t.tableowner) AS owner, "
                              "t.tableowner AS owner_name, quote_ident(current_database()) AS db "
                              "FROM pg_roles r LEFT JOIN pg_tables t "
                              "ON t.schemaname = %2 AND t.tablename = 'cvinit' WHERE r.rolname = %1")
                   .arg(db::Dialect::textLiteral(login), db::Dialect::textLiteral(db::programSchema(connection))),
               connection);
    if (names.eof() || !names.value(QStringLiteral("canlogin")).toBool())
        throw db::Error(db::err::Provider, QStringLiteral("There is no login %1 on the server: make it first "
                                                          "(createuser --pwprompt %2).")
                                               .arg(db::printedName(connection, login),
                                                    db::shellWord(connection, login, QStringLiteral("<login>"))));
    if (db::isNull(names.value(QStringLiteral("owner"))))
        throw db::Error(db::err::Provider, QStringLiteral("The database %1 holds no back-end of the program: make it "
                                                          "first (corvane-dbtool create-server).")
                                               .arg(db::printedName(connection, connection.defaultDatabase())));
    const auto name = [&names](const char *column) { return names.value(QLatin1String(column)).toString(); };
    const QString grantee = name("login");
    const QString schema = name("s");
    const QString tables = QStringLiteral("SELECT, INSERT, UPDATE, DELETE");
    const QString numberings = QStringLiteral("USAGE, SELECT, UPDATE");
    db::Transaction transaction(connection);
    try {
        for (const QString &sql : {
                 QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(name("db"), grantee),
                 QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, grantee),
                 // What an upgrade makes later is the owner's, and granted with it.
                 QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 GRANT %3 ON TABLES TO %4")
                     .arg(name("owner"), schema, tables, grantee),
                 QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 GRANT %3 ON SEQUENCES TO %4")
                     .arg(name("owner"), schema, numberings, grantee),
             })
            connection.execute(sql);
        // The program's own tables and numberings only: a table the site keeps in the
        // same schema is none of the workstations' business.
        db::grantProgramTables(connection, login);
        db::grantUserQueries(connection, login);
        // Where the server's locks are reserved for the workstations' logins, this
        // login joins them; only a superuser may grant that.
        if (connection.userQueryLockProblem().isEmpty())
            connection.reserveLocks({login});
    } catch (const db::SetupError &) {
        throw;
    } catch (const db::Error &e) {
        throw db::SetupError(e.number(),
                             QStringLiteral("The login %1 could not be given what a workstation needs: %2\n\nRun "
                                            "corvane-dbtool grant-login as a superuser, or as a login that may grant the "
                                            "program's tables (owned by %3) and the role of report queries.")
                                 .arg(db::printedName(connection, login), e.description(),
                                      db::printedName(connection, name("owner_name"))),
                             e.busy());
    }
    transaction.commit();
}

void copyFileBackEndToServer(const QString &path, const QString &connectionString)
{
    // The file is only read, as one on read-only media is: nothing is made beside it,
    // and an account that may read it but not write it copies it too.
    db::Connection from;
    from.setNameSpellings(nameSpellings());
    from.setMode(db::adModeRead);
    from.open(fileConnectionString(path));
    // The copy is of the file as it stood at one moment, however another workstation
    // writes it meanwhile: its version and every table read in one state, or refused
    // as busy.
    const db::ReadTransaction oneState(from);
    // Only a back-end of the current version has the tables and columns made on the
    // server; an older one is brought up to it by the program first.
    QString version;
    try {
        db::Recordset settings;
        settings.open(QStringLiteral("SELECT CVdbVersion FROM CVInit"), from);
        if (!settings.eof())
            version = settings.value(QStringLiteral("CVdbVersion")).toString();
    } catch (const db::Error &e) {
        // No settings table: not a back-end of this program, or a very old one. A file
        // another workstation is writing is no other back-end for that.
        if (e.isBusy())
            throw;
    }
    if (version != QLatin1String(CurrentVersion))
        throw db::Error(db::err::Provider,
                        QStringLiteral("The back-end file %1 is not at version %2 (it holds %3): open it with the program "
                                       "once, which upgrades it, and copy it then.")
                            .arg(path, QLatin1String(CurrentVersion),
                                 version.isEmpty() ? QStringLiteral("no version") : QStringLiteral("version ") + version));
    db::Connection to;
    openServer(to, connectionString);
    db::Transaction transaction(to);
    createTables(to, backEndTables());
    for (const Table &table : backEndTables())
        copyRows(from, to, table);
    to.prepareUserQueries();
    transaction.commit();
}

}
