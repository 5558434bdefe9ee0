#pragma once

#include "connection.h"

#include <QString>
#include <vector>

namespace db {

// The connections the program keeps open for its whole run: the back-end connection
// and the local settings file. The session registers them once; data controls look
// here for an open connection with their own connection string, so that a bound row
// is written on that very connection and inside a transaction begun there.
//
// The registry only refers to the connections; whoever registers one keeps it alive
// until it is removed again or the registry is gone.
class ConnectionRegistry {
public:
    void add(Connection &connection);
    void remove(Connection &connection);

    // The first registered connection that is open and whose connection string equals
    // the given one exactly; nullptr when there is none.
    Connection *find(const QString &connectionString) const;

private:
    std::vector<Connection *> m_connections;
};

}
