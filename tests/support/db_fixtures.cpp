#include "db_fixtures.h"

#include "dialect.h"
#include "recordset.h"
#include "server_login.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>

namespace testdb {

QString serverParameters()
{
    return qEnvironmentVariable("CORVANE_TEST_PG");
}

QString superuserParameters()
{
    return qEnvironmentVariable("CORVANE_TEST_PG_SUPERUSER");
}

QString workstationLogin()
{
    return qEnvironmentVariable("CORVANE_TEST_PG_WORKSTATION");
}

QString workstationParameters()
{
    const QString login = workstationLogin();
    return login.isEmpty() ? serverParameters() : serverParameters() + QStringLiteral(" user=") + login;
}

bool serverRequired()
{
    return qEnvironmentVariableIntValue("CORVANE_TEST_PG_REQUIRED") != 0;
}

QStringList engines()
{
    return {QStringLiteral("sqlite"), QStringLiteral("postgres")};
}

void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    for (const QString &e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

namespace {

// Unique on the server across the test programs that ctest runs at once on it.
QString uniqueDatabaseName(const char *prefix)
{
    static QAtomicInt counter;
    return QStringLiteral("%1_%2_%3_%4")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationName().toLower().remove(QLatin1Char('-')))
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1));
}

// An empty SQLite database file: the data layer never creates one itself.
bool createSqliteFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

QString sqliteConnectionString(const QString &path)
{
    return QStringLiteral("provider=SQLite;Data Source=") + path;
}

QString serverConnectionString(const QString &database)
{
    // "dbname" given twice: libpq takes the last one.
    return workstationParameters() + QStringLiteral(" dbname=") + database;
}

// A test database belongs to the workstation login, which makes its tables.
QString createDatabase(const QString &database, const QString &templateDatabase)
{
    const QString login = workstationLogin();
    return QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(database, templateDatabase)
           + (login.isEmpty() ? QString() : QStringLiteral(" OWNER ") + login);
}

class Templates;
Templates &templates();

// The templates of this test program, each made the first time a test asks for it
// and removed when the program ends. On PostgreSQL a template is a database nobody
// may connect to once it is made: CREATE DATABASE … TEMPLATE refuses a source that
// has a session open. On SQLite it is a file whose connection was closed before it
// is copied, so no copy is taken in the middle of a transaction.
class Templates {
public:
    // Dropped when the program's application object goes: at the end of the program
    // the data layer's own statics, which describing a refusal of the server needs,
    // are already gone.
    Templates()
    {
        qAddPostRoutine([] { templates().dropAll(); });
    }
    ~Templates() { dropAll(); }

    // The roles go last: the databases made from the templates hold what they own.
    void dropAll()
    {
        for (const QString &name : std::as_const(m_databases))
            dropServerDatabase(name);
        m_databases.clear();
        for (const QString &role : std::as_const(m_roles)) {
            try {
                admin().execute(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
            } catch (const db::Error &e) {
                qWarning("could not drop the test role %s: %s", qPrintable(role), qPrintable(e.description()));
            }
        }
        m_roles.clear();
    }

    // The PostgreSQL database or SQLite file of the template; an empty name stands
    // for the set-up empty database. Throws db::Error when it cannot be made, now
    // or on an earlier try.
    QString location(bool postgres, const QString &name, const BackEndBuilder &build)
    {
        std::lock_guard lock(m_mutex);
        const QString key = (postgres ? QStringLiteral("postgres:") : QStringLiteral("sqlite:")) + name;
        if (const auto made = m_made.constFind(key); made != m_made.constEnd())
            return *made;
        if (const auto failed = m_failed.constFind(key); failed != m_failed.constEnd())
            throw *failed;
        try {
            const QString location = postgres ? makeServerTemplate(name, build) : makeFileTemplate(build);
            m_made.insert(key, location);
            return location;
        } catch (const db::Error &e) {
            const db::Error failure(e.number(), QStringLiteral("the test back-end \"%1\" could not be made: %2").arg(name, e.description()));
            m_failed.insert(key, failure);
            throw failure;
        }
    }

    void createServerDatabase(const QString &database, const QString &templateDatabase)
    {
        std::lock_guard lock(m_mutex);
        admin().execute(createDatabase(database, templateDatabase));
    }

    // Ends the sessions still open on it, as a test that failed half-way may leave them.
    // A login that is no superuser may not end so the server's own worker while it
    // vacuums the database, which takes a moment: the drop is tried again meanwhile.
    void dropServerDatabase(const QString &database)
    {
        std::lock_guard lock(m_mutex);
        endSessions(database);
        for (int attempt = 1;; ++attempt) {
            try {
                admin().execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
                return;
            } catch (const db::Error &e) {
                if (attempt == 100) {
                    qWarning("could not drop the test database %s: %s", qPrintable(database), qPrintable(e.description()));
                    return;
                }
            }
            QThread::msleep(100);
        }
    }

private:
    // A DROP that finds a session still on the database, even one whose client has
    // just closed it and that is only exiting, waits for it in steps of 100 ms: almost
    // every drop would wait so. The sessions this login may end are ended here, and the
    // drop waits, in short steps, until the server no longer lists them; a session it
    // may not end is left to the drop.
    void endSessions(const QString &database)
    {
        const QString others = QStringLiteral("FROM pg_stat_activity WHERE datname = '%1' AND pid <> pg_backend_pid()"
                                              " AND pg_has_role(usesysid, 'USAGE')")
                                   .arg(database);
        try {
            admin().execute(QStringLiteral("SELECT pg_terminate_backend(pid) ") + others);
            for (int poll = 0; poll < 2000; ++poll) {
                db::Recordset sessions;
                sessions.open(QStringLiteral("SELECT 1 ") + others, admin());
                if (sessions.eof())
                    return;
                QThread::usleep(500);
            }
        } catch (const db::Error &) {
            // The drop below reports what matters.
        }
    }

    // One session on the server's maintenance database serves every CREATE and DROP
    // of the program; it is never on a template.
    db::Connection &admin()
    {
        if (!m_admin.isOpen())
            m_admin.open(serverParameters());
        return m_admin;
    }

    QString makeServerTemplate(const QString &name, const BackEndBuilder &build)
    {
        const QString database = uniqueDatabaseName("cv_template");
        // A named template starts from the set-up empty one, whose setup is the
        // costliest part of an empty database.
        const QString source = name.isEmpty() ? QStringLiteral("template1") : location(true, QString(), {});
        admin().execute(createDatabase(database, source));
        m_databases << database;
        {
            db::Connection c;
            c.open(serverConnectionString(database));
            // The role of report queries is made by an administrator for a workstation
            // login, which may not make roles.
            const QString login = workstationLogin();
            if (name.isEmpty() && !login.isEmpty()) {
                const QString role = db::reportRoleName(c);
                admin().execute(QStringLiteral("CREATE ROLE \"%1\" NOLOGIN").arg(role));
                admin().execute(QStringLiteral("GRANT \"%1\" TO %2").arg(role, login));
            }
            if (name.isEmpty()) {
                for (const QString &sql : c.dialect().databaseSetup())
                    c.execute(sql);
                // The role of report queries belongs to the whole server, not to the
                // database: it is dropped with the templates.
                c.prepareUserQueries();
                m_roles << db::textRows(c, QStringLiteral("SELECT pg_get_userbyid(proowner) FROM pg_proc "
                                                          "WHERE proname = 'cv_userquery'")).at(0).at(0);
                reserveLocks(database, c);
            }
            if (build) {
                build(c);
                // The role's rights to the tables just made, as create-server grants them.
                c.prepareUserQueries();
            }
        }
        admin().execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(database));
        return database;
    }

    // The server's advisory locks reserved for the test login, as a site's
    // administrator reserves them for the workstations' logins, when the run names
    // a superuser: the databases copied from the template are then as a prepared
    // site's, where a report's SQL cannot reach the locks.
    static void reserveLocks(const QString &database, db::Connection &c)
    {
        if (superuserParameters().isEmpty())
            return;
        const QString login = db::textRows(c, QStringLiteral("SELECT session_user")).front().front();
        db::Connection superuser;
        superuser.open(superuserParameters() + QStringLiteral(" dbname=") + database);
        superuser.reserveLocks({login});
    }

    QString makeFileTemplate(const BackEndBuilder &build)
    {
        if (!m_dir)
            m_dir = std::make_unique<QTemporaryDir>();
        const QString path = m_dir->filePath(QStringLiteral("template%1.mdb").arg(m_made.size()));
        if (!createSqliteFile(path))
            throw db::Error(db::err::Provider, QStringLiteral("cannot create %1").arg(path));
        db::Connection c;
        c.open(sqliteConnectionString(path));
        for (const QString &sql : c.dialect().databaseSetup())
            c.execute(sql);
        if (build)
            build(c);
        c.close();
        return path;
    }

    std::recursive_mutex m_mutex;
    QHash<QString, QString> m_made;
    QHash<QString, db::Error> m_failed;
    QStringList m_databases;
    QStringList m_roles;
    std::unique_ptr<QTemporaryDir> m_dir;
    db::Connection m_admin;
};

Templates &templates()
{
    static Templates t;
    return t;
}

}

TestDatabase::TestDatabase(const QString &engine)
{
    m_postgres = engine != QLatin1String("sqlite");
    if (m_postgres && serverParameters().isEmpty()) {
        if (serverRequired())
            m_failReason = QStringLiteral("CORVANE_TEST_PG_REQUIRED is set but CORVANE_TEST_PG is not");
        else
            m_skipReason = QStringLiteral("no PostgreSQL server was started for this run (CORVANE_TEST_PG)");
        return;
    }
    try {
        create(QString(), {});
    } catch (const db::Error &e) {
        m_failReason = (m_postgres ? QStringLiteral("the PostgreSQL test server cannot be used: %1 %2")
                                   : QStringLiteral("cannot make the test database: %1 %2"))
                           .arg(e.number())
                           .arg(e.description());
        return;
    }
    m_ready = true;
}

TestDatabase::~TestDatabase()
{
    m_connection.close();
    dropDatabase();
}

void TestDatabase::copyTemplate(const QString &templateName, const BackEndBuilder &build)
{
    m_connection.close();
    dropDatabase();
    create(templateName, build);
}

// Makes the database as a copy of the template and opens the fixture's connection on it.
void TestDatabase::create(const QString &templateName, const BackEndBuilder &build)
{
    if (m_postgres) {
        const QString source = templates().location(true, templateName, build);
        const QString database = uniqueDatabaseName("cv_test");
        templates().createServerDatabase(database, source);
        m_databaseName = database;
        m_connectionString = serverConnectionString(database);
    } else {
        m_dir = std::make_unique<QTemporaryDir>();
        const QString path = m_dir->filePath(QStringLiteral("CorvanBE.mdb"));
        // An empty file is as quick to make as to copy.
        const bool made = templateName.isEmpty() ? createSqliteFile(path)
                                                 : QFile::copy(templates().location(false, templateName, build), path);
        if (!made)
            throw db::Error(db::err::Provider, QStringLiteral("cannot create %1").arg(path));
        m_connectionString = sqliteConnectionString(path);
    }
    m_connection.open(m_connectionString);
}

void dropServerDatabase(const QString &database)
{
    templates().dropServerDatabase(database);
}

void TestDatabase::dropDatabase()
{
    if (m_databaseName.isEmpty())
        return;
    dropServerDatabase(m_databaseName);
    m_databaseName.clear();
}

std::unique_ptr<db::Connection> TestDatabase::connect(int mode) const
{
    auto c = std::make_unique<db::Connection>();
    c->setMode(mode);
    c->open(m_connectionString);
    return c;
}

void TestDatabase::exec(const QString &sql)
{
    m_connection.execute(sql);
}

void TestDatabase::createTable(const QString &table, const std::vector<ColumnSpec> &columns, bool keyless,
                               const QStringList &constraints)
{
    const db::Dialect &d = m_connection.dialect();
    QStringList defs;
    const bool counterKey = !keyless && columns.front().type == db::ColumnType::Counter;
    for (const ColumnSpec &c : columns) {
        for (const QString &sql : d.typeSetup(c.type, c.width))
            exec(sql);
        defs << (counterKey && &c == &columns.front() ? d.counterKeyDefinition(c.name, table + QLatin1String("_PK"))
                                                      : d.columnDefinition(c.name, c.type, c.width, false));
    }
    if (!keyless && !counterKey)
        defs << QStringLiteral("CONSTRAINT %1_PK PRIMARY KEY (%2)").arg(table, columns.front().name);
    defs << constraints;
    exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(QLatin1String(", "))));
}

QString passwordAskedOf(const QString &login)
{
    QTemporaryDir folder;
    db::Connection c;
    try {
        c.open(serverParameters()
               + QStringLiteral(" user=%1 dbname=postgres password='' passfile='%2'")
                     .arg(login, folder.filePath(QStringLiteral("none"))));
    } catch (const db::Error &e) {
        if (e.description().contains(QLatin1String("no password supplied")))
            return QLatin1String("");
        return QStringLiteral("connecting as %1 without a password failed otherwise: %2").arg(login, e.description());
    }
    return QString();
}

}
