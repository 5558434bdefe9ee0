#include "db_fixtures.h"

#include "dialect.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>

namespace testdb {

QString serverParameters()
{
    return qEnvironmentVariable("CORVANE_TEST_PG");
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

QString uniqueDatabaseName()
{
    static QAtomicInt counter;
    return QStringLiteral("cv_test_%1_%2_%3")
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

}

TestDatabase::TestDatabase(const QString &engine)
{
    if (engine == QLatin1String("sqlite")) {
        m_dir = std::make_unique<QTemporaryDir>();
        const QString path = m_dir->filePath(QStringLiteral("CorvanBE.mdb"));
        if (!createSqliteFile(path)) {
            m_failReason = QStringLiteral("cannot create %1").arg(path);
            return;
        }
        m_connectionString = QStringLiteral("provider=SQLite;Data Source=") + path;
    } else {
        m_postgres = true;
        const QString server = serverParameters();
        if (server.isEmpty()) {
            if (serverRequired())
                m_failReason = QStringLiteral("CORVANE_TEST_PG_REQUIRED is set but CORVANE_TEST_PG is not");
            else
                m_skipReason = QStringLiteral("no PostgreSQL server was started for this run (CORVANE_TEST_PG)");
            return;
        }
        m_databaseName = uniqueDatabaseName();
        try {
            db::Connection admin;
            admin.open(server);
            admin.execute(QStringLiteral("CREATE DATABASE %1").arg(m_databaseName));
        } catch (const db::Error &e) {
            m_databaseName.clear();
            m_failReason = QStringLiteral("the PostgreSQL test server cannot be used: %1 %2").arg(e.number()).arg(e.description());
            return;
        }
        m_connectionString = server + QStringLiteral(" dbname=") + m_databaseName;
        // "dbname" given twice: libpq takes the last one.
    }
    try {
        m_connection.open(m_connectionString);
        for (const QString &sql : m_connection.dialect().databaseSetup())
            m_connection.execute(sql);
    } catch (const db::Error &e) {
        m_failReason = QStringLiteral("cannot open the test database: %1 %2").arg(e.number()).arg(e.description());
        return;
    }
    m_ready = true;
}

TestDatabase::~TestDatabase()
{
    m_connection.close();
    if (!m_databaseName.isEmpty()) {
        try {
            db::Connection admin;
            admin.open(serverParameters());
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_databaseName));
        } catch (const db::Error &e) {
            qWarning("could not drop the test database %s: %s", qPrintable(m_databaseName), qPrintable(e.description()));
        }
    }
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

}
