#include "data_control.h"
#include "error.h"

namespace db {

DataControl::DataControl(QObject *parent) : QObject(parent)
{
    m_recordset.setRowObserver([this](int field) {
        if (field < 0) {
            emit rowChanged();
            return;
        }
        try {
            emit fieldChanged(m_recordset.field(field).name());
        } catch (const Error &) {
            emit rowChanged();
        }
    });
}

DataControl::DataControl(const ConnectionRegistry &shared, QObject *parent) : DataControl(parent)
{
    m_shared = &shared;
}

DataControl::~DataControl()
{
    // Nobody listens any more while the members go.
    m_recordset.setRowObserver(nullptr);
}

bool DataControl::usesSharedConnection() const
{
    const Connection *active = activeConnection();
    return active && active != m_own.get();
}

Connection &DataControl::connectionForRefresh()
{
    if (m_shared) {
        if (Connection *shared = m_shared->find(m_connectionString)) {
            m_recordset.close();
            m_own.reset();
            return *shared;
        }
    }
    if (m_own && m_own->isOpen() && m_own->connectionString() == m_connectionString)
        return *m_own;
    // Opened before the old one is given up, so a connection string that does not
    // open leaves nothing half changed but the closed Recordset.
    auto fresh = std::make_unique<Connection>();
    try {
        fresh->open(m_connectionString);
    } catch (...) {
        m_recordset.close();
        throw;
    }
    m_recordset.close();
    m_own = std::move(fresh);
    return *m_own;
}

void DataControl::refresh()
{
    Connection &connection = connectionForRefresh();
    m_recordset.close();
    m_recordset.open(m_recordSource, connection, m_cursorType, m_lockType);
}

}
