#include "connection.h"
#include "engine.h"
#include "error.h"

#include <QRegularExpression>

namespace db {

namespace {

QString libpqValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString unbrace(QString value)
{
    value = value.trimmed();
    if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
        value = value.mid(1, value.size() - 2).trimmed();
    return value;
}

[[noreturn]] void malformed(const QString &connectionString, const QString &why)
{
    throw Error(err::Provider, QStringLiteral("The connection string \"%1\" cannot be used: %2.").arg(connectionString, why));
}

}

ConnectionTarget parseConnectionString(const QString &cs)
{
    const QString text = cs.trimmed();
    if (text.isEmpty())
        malformed(cs, QStringLiteral("it is empty"));
    if (text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return {Dialect::Kind::Postgres, {}, text};

    // The program's own forms are key=value pairs separated by semicolons.
    QHash<QString, QString> pairs;
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1String("provider="), Qt::CaseInsensitive)
        || text.contains(QLatin1String("driver="), Qt::CaseInsensitive)) {
        for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const int eq = part.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                if (part.trimmed().isEmpty())
                    continue;
                malformed(cs, QStringLiteral("\"%1\" is not of the form name=value").arg(part.trimmed()));
            }
            pairs.insert(part.left(eq).trimmed().toLower(), part.mid(eq + 1).trimmed());
        }
    } else {
        // A libpq parameter text: "host=… port=… dbname=…".
        static const QRegularExpression libpqKey(QStringLiteral("^\\s*(host|hostaddr|port|dbname|user|password|service)\\s*="));
        if (libpqKey.match(text).hasMatch())
            return {Dialect::Kind::Postgres, {}, text};
        malformed(cs, QStringLiteral("it names neither a provider nor a driver"));
    }

    if (pairs.contains(QStringLiteral("provider"))) {
        const QString provider = unbrace(pairs.value(QStringLiteral("provider")));
        if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0
            && !provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive))
            malformed(cs, QStringLiteral("the provider \"%1\" is not known").arg(provider));
        const QString path = pairs.value(QStringLiteral("data source")).trimmed();
        if (path.isEmpty())
            malformed(cs, QStringLiteral("it names no Data Source"));
        return {Dialect::Kind::Sqlite, path, {}};
    }

    const QString driver = unbrace(pairs.value(QStringLiteral("driver")));
    const bool serverKeys = pairs.contains(QStringLiteral("server")) || pairs.contains(QStringLiteral("host"))
                            || pairs.contains(QStringLiteral("database"));
    if (!driver.isEmpty() && driver.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0
        && driver.compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) != 0)
        malformed(cs, QStringLiteral("the driver \"%1\" is not known").arg(driver));
    if (driver.isEmpty() && !serverKeys)
        malformed(cs, QStringLiteral("it names neither a provider nor a driver"));

    QStringList params;
    QString server = pairs.value(QStringLiteral("server"), pairs.value(QStringLiteral("host")));
    QString port = pairs.value(QStringLiteral("port"));
    const int sep = server.lastIndexOf(QRegularExpression(QStringLiteral("[:,]")));
    if (sep > 0 && port.isEmpty()) {
        port = server.mid(sep + 1);
        server = server.left(sep);
    }
    if (server.isEmpty())
        malformed(cs, QStringLiteral("it names no server"));
    params << QStringLiteral("host=") + libpqValue(server);
    if (!port.isEmpty())
        params << QStringLiteral("port=") + libpqValue(port);
    const QString user = pairs.value(QStringLiteral("uid"), pairs.value(QStringLiteral("user id"), pairs.value(QStringLiteral("user"))));
    if (!user.isEmpty())
        params << QStringLiteral("user=") + libpqValue(user);
    const QString password = pairs.value(QStringLiteral("pwd"), pairs.value(QStringLiteral("password")));
    if (!password.isEmpty())
        params << QStringLiteral("password=") + libpqValue(password);
    const QString database = pairs.value(QStringLiteral("database"), pairs.value(QStringLiteral("initial catalog")));
    if (!database.isEmpty())
        params << QStringLiteral("dbname=") + libpqValue(database);
    params << QStringLiteral("connect_timeout=10");
    return {Dialect::Kind::Postgres, {}, params.join(QLatin1Char(' '))};
}

Connection::Connection() = default;
Connection::~Connection() = default;
Connection::Connection(Connection &&) noexcept = default;
Connection &Connection::operator=(Connection &&) noexcept = default;

void Connection::open(const QString &connectionString)
{
    if (!connectionString.isEmpty())
        m_connectionString = connectionString;
    if (m_engine)
        throw Error(3705, QStringLiteral("Operation is not allowed when the object is open."));
    const ConnectionTarget target = parseConnectionString(m_connectionString);
    const bool exclusive = m_mode == adModeShareExclusive;
    m_engine = target.kind == Dialect::Kind::Sqlite ? detail::openSqlite(target.path, exclusive)
                                                    : detail::openPostgres(target.conninfo, exclusive);
}

void Connection::close()
{
    m_engine.reset();
}

ObjectState Connection::state() const
{
    return m_engine ? adStateOpen : adStateClosed;
}

detail::Engine &Connection::engine() const
{
    if (!m_engine)
        throw Error(err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    return *m_engine;
}

void Connection::execute(const QString &sql, long long *rowsAffected)
{
    const detail::Result r = engine().run(sql);
    if (rowsAffected)
        *rowsAffected = r.rowsAffected;
}

void Connection::beginTrans()
{
    if (engine().inTransaction())
        throw Error(err::TransactionActive, QStringLiteral("Only one transaction can be active on this connection."));
    engine().begin(false);
}

void Connection::commitTrans()
{
    if (!engine().inTransaction())
        throw Error(err::NoTransaction, QStringLiteral("No transaction is active."));
    engine().commit();
}

void Connection::rollbackTrans()
{
    if (!engine().inTransaction())
        throw Error(err::NoTransaction, QStringLiteral("No transaction is active."));
    engine().rollback();
}

bool Connection::inTransaction() const
{
    return m_engine && m_engine->inTransaction();
}

QVariant Connection::property(const QString &name) const
{
    static const char *const known[] = {"DBMS Name", "DBMS Version", "Provider Friendly Name", "Provider Version",
                                        "Data Source Name", "Server Name"};
    for (const char *k : known)
        if (name.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return engine().property(name);
    throw Error(err::ItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
}

QString Connection::defaultDatabase() const
{
    return engine().defaultDatabase();
}

const Dialect &Connection::dialect() const
{
    return engine().dialect();
}

Transaction::Transaction(Connection &connection) : m_connection(connection), m_owner(!connection.inTransaction())
{
    if (m_owner)
        m_connection.beginTrans();
}

Transaction::~Transaction()
{
    if (m_owner && !m_done && m_connection.inTransaction()) {
        try {
            m_connection.rollbackTrans();
        } catch (const Error &) {
            // The connection is gone or broken; the server has ended the transaction.
        }
    }
}

void Transaction::commit()
{
    if (m_owner && !m_done)
        m_connection.commitTrans();
    m_done = true;
}

}
