/*
 * Puts one engine behind a connection: open() picks SQLite or PostgreSQL from the connection
 * string, and later calls are forwarded to that engine. Calls that need an open connection go
 * through engine(), which throws when there is none, while a few state queries answer for a closed
 * one too. The transaction, read and savepoint guards at the end share the engine's single
 * transaction state, so each asks inTransaction() before it begins or undoes anything. The batch
 * functions run writes in order and report failures by position.
 */
#include "connection.h"
#include "engine.h"
#include "error.h"
#include "read_transaction.h"
#include "savepoint.h"
#include "server_login.h"

namespace db {

// Defined here, where engine.h is included, because the unique_ptr must see the complete Engine to
// destroy it and the header only declares it.
Connection::Connection() = default;
Connection::~Connection() = default;
Connection::Connection(Connection &&) noexcept = default;
Connection &Connection::operator=(Connection &&) noexcept = default;

void Connection::open(const QString &connectionString)
{
    // An empty argument keeps the string set earlier, so a closed connection can be reopened
    // without repeating it.
    if (!connectionString.isEmpty())
        m_connectionString = connectionString;
    if (m_engine)
        throw Error(3705, QStringLiteral("Operation is not allowed when the object is open."));
    const ConnectionTarget target = parseConnectionString(m_connectionString);
    // Exclusive and reading modes are singled out; any other mode, the initial adModeUnknown
    // included, means shared use. PostgreSQL is told only whether use is exclusive, so adModeRead
    // makes no difference there.
    const bool exclusive = m_mode == adModeShareExclusive;
    const detail::FileUse use = exclusive              ? detail::FileUse::Exclusive
                                : m_mode == adModeRead ? detail::FileUse::Reading
                                                       : detail::FileUse::Shared;
    try {
        // The member is assigned only when the engine's opening succeeds, so after a throw the
        // connection still counts as closed and open() may be tried again.
        m_engine = target.kind == Dialect::Kind::Sqlite ? detail::openSqlite(target.path, use)
                                                        : detail::openPostgres(target.conninfo, exclusive);
    } catch (const Error &e) {
        const QString masked = maskPasswordIn(e.description(), m_connectionString);
        // Masking needs a new exception, and a plain Error would lose the type that callers can
        // catch by. Each derived type is therefore rebuilt as itself; one without a branch here
        // reaches the caller as a plain Error.
        if (dynamic_cast<const TablesOfAnotherOwner *>(&e))
            throw TablesOfAnotherOwner(e.number(), masked, e.busy());
        if (dynamic_cast<const UnsafeSchema *>(&e))
            throw UnsafeSchema(e.number(), masked, e.busy());
        if (dynamic_cast<const SetupError *>(&e))
            throw SetupError(e.number(), masked, e.busy());
        if (dynamic_cast<const SetAsideBackEnd *>(&e))
            throw SetAsideBackEnd(e.number(), masked, e.busy());
        // The login is shown too (whose password the server asks for), and may hold a
        // password ("clerk password=…").
        if (const auto *needed = dynamic_cast<const PasswordNeeded *>(&e))
            throw PasswordNeeded(e.number(), masked, maskPasswordIn(needed->login(), m_connectionString));
        throw Error(e.number(), masked, e.busy());
    }
    // Each open makes a new engine, which knows nothing of spellings set before it existed.
    m_engine->setNameSpellings(m_nameSpellings);
}

void Connection::setNameSpellings(const NameSpellings &spellings)
{
    m_nameSpellings = spellings;
    if (m_engine)
        m_engine->setNameSpellings(spellings);
}

void Connection::close()
{
    // Destroying the engine is the whole of closing; the string, mode and spellings stay for the
    // next open().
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

long long Connection::rowsFetched() const
{
    // Asks the pointer rather than engine(), which would throw on a closed connection.
    return m_engine ? m_engine->rowsFetched() : 0;
}

void Connection::execute(const QString &sql, long long *rowsAffected)
{
    const detail::Result r = engine().run(sql);
    // Reached only when the statement succeeded; after a throw the caller's count is unchanged.
    if (rowsAffected)
        *rowsAffected = r.rowsAffected;
}

void Connection::execute(const QString &sql, const std::vector<QVariant> &params, long long *rowsAffected)
{
    const detail::Result r = engine().run(sql, params);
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
    // False on a closed connection instead of an error, so the guards' destructors can ask at any
    // time.
    return m_engine && m_engine->inTransaction();
}

QVariant Connection::property(const QString &name) const
{
    // The name is checked before the engine is asked for, so an unknown name gives ItemNotFound
    // even on a closed connection, and a known one gives ObjectClosed there.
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

bool Connection::isSuperuserLogin() const
{
    return engine().superuserLogin();
}

QString Connection::userQueryProblem()
{
    return engine().userQueryProblem();
}

void Connection::prepareUserQueries()
{
    engine().prepareUserQueries();
}

QString Connection::userQueryLockProblem()
{
    return engine().userQueryLockProblem();
}

void Connection::reserveLocks(const QStringList &logins)
{
    engine().reserveLocks(logins);
}

QString workstationRightsProblem(Connection &connection)
{
    return connection.engine().workstationRightsProblem();
}

QString schemaRightsProblem(Connection &connection)
{
    return connection.engine().schemaRightsProblem();
}

QString newBackEndProblem(Connection &connection)
{
    return connection.engine().newBackEndProblem();
}

QStringList loginRisks(Connection &connection, const QString &login)
{
    return connection.engine().loginRisks(login);
}

void grantProgramTables(Connection &connection, const QString &login)
{
    connection.engine().grantProgramTables(login);
}

void grantUserQueries(Connection &connection, const QString &login)
{
    connection.engine().grantUserQueries(login);
}

QString programSchema(Connection &connection)
{
    return connection.engine().programSchema();
}

QString reportRoleName(Connection &connection)
{
    return connection.engine().reportRoleName();
}

QString printedName(Connection &connection, const QString &name)
{
    return connection.engine().printedName(name);
}

QString shellWord(Connection &connection, const QString &word, const QString &placeholder)
{
    return connection.engine().shellWord(word, placeholder);
}

// Ownership is settled before anything begins. With an outer and an inner guard, the outer finds
// no transaction and owns it; the inner finds one, so its commit() only marks itself done, and
// dropping it uncommitted rolls nothing back.
Transaction::Transaction(Connection &connection) : m_connection(connection), m_owner(!connection.inTransaction())
{
    if (m_owner)
        m_connection.beginTrans();
}

Transaction::~Transaction()
{
    // The transaction may already have ended through the connection itself. An exception leaving a
    // destructor would end the program, so errors stop here.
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
    // Set after the commit, so that if it throws, the destructor still tries to roll back.
    m_done = true;
}

ReadTransaction::ReadTransaction(Connection &connection) : m_connection(connection), m_owner(!connection.inTransaction())
{
    if (m_owner)
        m_connection.engine().beginReading();
}

ReadTransaction::~ReadTransaction()
{
    // Reading leaves nothing to keep, so an owned transaction always ends in a rollback and there
    // is no commit().
    if (m_owner && m_connection.inTransaction()) {
        try {
            m_connection.rollbackTrans();
        } catch (const Error &) {
            // The connection is gone or broken; its read ended with it.
        }
    }
}

Savepoint::Savepoint(Connection &connection) : m_connection(connection)
{
    // Unlike the other guards, this one never begins a transaction itself; a closed connection is
    // refused with the same error.
    if (!m_connection.inTransaction())
        throw Error(err::NoTransaction, QStringLiteral("No transaction is active."));
    m_connection.engine().savepoint();
}

Savepoint::~Savepoint()
{
    // Unless released or rolled back by hand, the work since the savepoint is undone. Once the
    // transaction has ended, there is no savepoint left to return to.
    if (m_done || !m_connection.inTransaction())
        return;
    try {
        m_connection.engine().rollbackToSavepoint();
    } catch (const Error &) {
        // The connection is broken; its transaction ends with it.
    }
}

void Savepoint::release()
{
    if (!m_done)
        m_connection.engine().releaseSavepoint();
    // Marked only after success, so a failed release is followed by a rollback in the destructor.
    m_done = true;
}

void Savepoint::rollback()
{
    if (!m_done)
        m_connection.engine().rollbackToSavepoint();
    m_done = true;
}

std::vector<std::optional<Error>> executeEach(Connection &connection, const QStringList &statements)
{
    std::vector<Write> writes;
    writes.reserve(size_t(statements.size()));
    for (const QString &sql : statements)
        writes.push_back({sql});
    // One slot per statement, empty where it succeeded.
    std::vector<std::optional<Error>> failures(writes.size());
    for (size_t from = 0; from < writes.size();) {
        // Each failure's index counts from the start of the subspan. With five statements of which
        // 1 and 3 fail, the first call returns 1 and from becomes 2; the second returns 1 again,
        // stored at 2 + 1 = 3, and from becomes 4; the third runs the last one and ends the loop.
        std::optional<WriteFailure> failure = executeUntilFailure(connection, std::span<const Write>(writes).subspan(from));
        if (!failure)
            break;
        failures[from + failure->index] = std::move(failure->error);
        from += failure->index + 1;
    }
    return failures;
}

std::optional<WriteFailure> executeUntilFailure(Connection &connection, std::span<const Write> writes)
{
    return connection.engine().runUntilFailure(writes);
}

void renewPlans(Connection &connection)
{
    connection.engine().renewPlans();
}

std::optional<WriteFailure> detail::Engine::runUntilFailure(std::span<const Write> writes)
{
    for (size_t i = 0; i < writes.size(); ++i) {
        try {
            const Result r = run(writes[i].sql, writes[i].params);
            // A statement that ran without error still counts as failed if it had to find its row
            // and changed none. Writes before it are not undone here; that is left to the caller's
            // transaction.
            if (writes[i].mustFindRow && r.rowsAffected == 0)
                return WriteFailure{i, detail::rowNotLocatedForUpdate()};
        } catch (const Error &e) {
            return WriteFailure{i, e};
        }
    }
    return std::nullopt;
}

namespace {

bool storable(const std::vector<QVariant> &params)
{
    // Only values held as QString are examined; a byte array may contain zero bytes. The type is
    // tested first because toString() would convert other types.
    for (const QVariant &p : params)
        if (p.typeId() == QMetaType::QString && p.toString().contains(QChar(0)))
            return false;
    return true;
}

}

void detail::requireStorable(const std::vector<QVariant> &params)
{
    if (!storable(params))
        throw textWithNul();
}

// Gives the position instead of throwing, with -1 when every write passes; if only the third of
// three holds a NUL, the result is 2.
std::ptrdiff_t detail::firstUnstorable(std::span<const Write> writes)
{
    for (size_t i = 0; i < writes.size(); ++i)
        if (!storable(writes[i].params))
            return std::ptrdiff_t(i);
    return -1;
}

Error detail::rowNotLocatedForUpdate()
{
    // Returned, not thrown, so that runUntilFailure can store it beside the write's index.
    return Error(err::RowNotLocated,
                 QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read."));
}

}
