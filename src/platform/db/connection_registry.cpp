/*
 * Keeps the addresses of connections in order of registration, so a lookup returns the earliest
 * open match.
 */
#include "connection_registry.h"

#include <algorithm>

namespace db {

void ConnectionRegistry::add(Connection &connection)
{
    // Adding one twice keeps a single entry.
    if (std::find(m_connections.begin(), m_connections.end(), &connection) == m_connections.end())
        m_connections.push_back(&connection);
}

void ConnectionRegistry::remove(Connection &connection)
{
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), &connection), m_connections.end());
}

Connection *ConnectionRegistry::find(const QString &connectionString) const
{
    if (connectionString.isEmpty())
        return nullptr;
    // A closed connection stays registered and is found again once reopened.
    for (Connection *c : m_connections)
        if (c->isOpen() && c->connectionString() == connectionString)
            return c;
    return nullptr;
}

}
