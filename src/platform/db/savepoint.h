#pragma once

#include "error.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace db {

class Connection;

// Runs statements of one statement each, in order, as Connection::execute would one
// after the other with each failure caught: a statement that fails is undone alone
// and the next one runs. The failures come back by position. On the server the whole
// list takes one round trip, and one more for each failure.
std::vector<std::optional<Error>> executeEach(Connection &connection, const QStringList &statements);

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
