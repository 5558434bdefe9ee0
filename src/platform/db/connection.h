#pragma once

#include "connection_string.h"
#include "dialect.h"
#include "name_spellings.h"
#include "types.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

namespace detail {
class Engine;
}

// A connection to the back-end or to the local settings file. Closing one that is
// not open does nothing; a closed connection can be opened again.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(Connection &&) noexcept;
    Connection &operator=(Connection &&) noexcept;

    void setConnectionString(const QString &connectionString) { m_connectionString = connectionString; }
    const QString &connectionString() const { return m_connectionString; }
    // 12 asks for exclusive use: no other connection may use the database meanwhile.
    // 1 only reads a file back-end, as one on read-only media is read: nothing is made
    // or written beside it, so a file in a folder this account may not write opens.
    void setMode(int mode) { m_mode = mode; }
    int mode() const { return m_mode; }
    void setCursorLocation(CursorLocation location) { m_cursorLocation = location; }
    CursorLocation cursorLocation() const { return m_cursorLocation; }

    void open(const QString &connectionString = QString());
    void close();
    ObjectState state() const;
    bool isOpen() const { return state() == adStateOpen; }

    // Runs one statement that returns no rows to the caller; the count is that of
    // the rows the statement itself changed (not those changed by cascades).
    void execute(const QString &sql, long long *rowsAffected = nullptr);
    // The same with values for the dialect's numbered placeholders (Dialect::placeholder),
    // handed to the engine as values, never written into the statement's text.
    void execute(const QString &sql, const std::vector<QVariant> &params, long long *rowsAffected = nullptr);

    // One level of transaction, as the program has always used them.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const;

    // Rows fetched from the back-end by the queries of this connection since it
    // opened, counted as they arrive; 0 when closed.
    long long rowsFetched() const;

    // The longest a query typed by a user (Recordset::openReadOnly) may run on the
    // server, in seconds, before the server stops it: 30 unless set, as long as a
    // command could always run before it timed out.
    void setUserQueryTimeLimit(int seconds) { m_userQueryTimeLimit = seconds; }
    int userQueryTimeLimit() const { return m_userQueryTimeLimit; }
    // On the server a query typed by a user runs under a role of its own that may
    // only read the program's tables. userQueryProblem says what keeps such queries
    // from running (empty when nothing does); prepareUserQueries makes or repairs that
    // role, and fails with what the database's administrator can do when the login
    // may not. A file back-end needs neither.
    QString userQueryProblem();
    void prepareUserQueries();
    // The locks by which the workstations know of each other on the server are kept
    // from such a query once a superuser has reserved them for the workstations'
    // logins (reserveLocks, once per database). userQueryLockProblem says, until
    // then, what a query could do with them and what to run; empty when nothing.
    QString userQueryLockProblem();
    void reserveLocks(const QStringList &logins);
    // Whether the login is a superuser of the server (never for a file).
    bool isSuperuserLogin() const;

    // The spellings of the program's tables and columns (see NameSpellings); they
    // stay with the connection when it is closed and opened again.
    void setNameSpellings(const NameSpellings &spellings);
    const NameSpellings &nameSpellings() const { return m_nameSpellings; }

    QVariant property(const QString &name) const;
    QString defaultDatabase() const;
    const Dialect &dialect() const;

    detail::Engine &engine() const; // for the layer's own classes

private:
    QString m_connectionString;
    int m_mode = adModeUnknown;
    CursorLocation m_cursorLocation = adUseServer;
    int m_userQueryTimeLimit = 30;
    NameSpellings m_nameSpellings;
    std::unique_ptr<detail::Engine> m_engine;
};

// Rolls back unless committed. Inside a transaction already begun on the same
// connection it joins that one and leaves commit and rollback to its owner.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_owner;
    bool m_done = false;
};

}
