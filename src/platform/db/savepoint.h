#pragma once

#include "error.h"

#include <QStringList>
#include <QVariant>

#include <optional>
#include <span>
#include <vector>

namespace db {

class Connection;

// Runs statements of one statement each, in order, as Connection::execute would one
// after the other with each failure caught: a statement that fails is undone alone
// and the next one runs. The failures come back by position. On the server the whole
// list takes one round trip, and two more for each failure.
std::vector<std::optional<Error>> executeEach(Connection &connection, const QStringList &statements);

// One statement that changes rows, with its parameters (the dialect's placeholders).
struct Write {
    QString sql;
    std::vector<QVariant> params{};
    // An UPDATE without RETURNING that must find its row: finding none fails with
    // err::RowNotLocated, as a save does when another workstation changed the row.
    bool mustFindRow = false;
};

struct WriteFailure {
    size_t index; // of the write that failed, in the writes given
    Error error;
};

// Runs writes in order until the first that fails: that one is undone alone, as
// Connection::execute undoes it, and those after it do not run. On the server the
// whole list takes one round trip, and one more after a failure.
std::optional<WriteFailure> executeUntilFailure(Connection &connection, std::span<const Write> writes);

// Has the back-end plan the statements of this connection afresh. The server keeps
// for the session the plans it made, those of its checks of foreign keys among them,
// costed for the tables as they were then: work that grows tables quickly (an import
// into a new back-end) renews them now and then, or a check planned while a table was
// small reads the whole table for every row. The file back-end plans each statement
// as it runs.
void renewPlans(Connection &connection);

// A savepoint inside the connection's transaction: a part of the transaction undone
// alone, unless released, while what ran before it stays. One at a time.
class Savepoint {
public:
    explicit Savepoint(Connection &connection);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    void release();
    void rollback();

private:
    Connection &m_connection;
    bool m_done = false;
};

}
