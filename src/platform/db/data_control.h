#pragma once

#include "connection.h"
#include "connection_registry.h"
#include "recordset.h"

#include <QObject>
#include <QString>
#include <memory>

namespace db {

// The row source of a record window: a connection string and a record source, opened
// by refresh() into one Recordset, to which the window's controls are bound. Its
// Recordset is the data layer's own, so edit mode, addNew, cancelUpdate, update by the
// row's original key and the original values behave exactly as there.
//
// Given the program's shared connections, a data control whose connection string is
// that of a registered open connection works on that connection itself: its update
// then joins a transaction begun there (a rename rewrites the references and saves the
// row in one transaction), and on SQLite it does not wait on a second connection for
// that transaction's lock. Any other connection string gets a connection of its own,
// kept open while the data control lives and the string stays the same.
class DataControl : public QObject {
    Q_OBJECT

public:
    explicit DataControl(QObject *parent = nullptr);
    explicit DataControl(const ConnectionRegistry &shared, QObject *parent = nullptr);
    ~DataControl() override;

    void setConnectionString(const QString &connectionString) { m_connectionString = connectionString; }
    const QString &connectionString() const { return m_connectionString; }
    void setRecordSource(const QString &recordSource) { m_recordSource = recordSource; }
    const QString &recordSource() const { return m_recordSource; }
    // A keyset cursor with optimistic locking unless set otherwise before refresh().
    void setCursorType(CursorType cursorType) { m_cursorType = cursorType; }
    CursorType cursorType() const { return m_cursorType; }
    void setLockType(LockType lockType) { m_lockType = lockType; }
    LockType lockType() const { return m_lockType; }

    // Runs the record source again on the connection the connection string names and
    // shows its first row; a pending edit of the old row is dropped. On an error the
    // Recordset stays closed and the error is thrown.
    void refresh();

    // Always the same object, open or not, so references to it stay valid across
    // refreshes.
    Recordset &recordset() { return m_recordset; }
    const Recordset &recordset() const { return m_recordset; }
    // adEditNone while the Recordset is closed.
    EditMode editMode() const { return m_recordset.isOpen() ? m_recordset.editMode() : adEditNone; }

    // The connection the Recordset was last opened on; nullptr before the first refresh.
    Connection *activeConnection() const { return m_recordset.isOpen() ? m_recordset.activeConnection() : nullptr; }
    bool usesSharedConnection() const;

signals:
    // A field of the current row was written (by a bound control or by code).
    void fieldChanged(const QString &field);
    // The whole row shown may have changed: refresh, a move, addNew, update,
    // cancelUpdate, a requery, close.
    void rowChanged();

private:
    Connection &connectionForRefresh();

    const ConnectionRegistry *m_shared = nullptr;
    QString m_connectionString;
    QString m_recordSource;
    CursorType m_cursorType = adOpenKeyset;
    LockType m_lockType = adLockOptimistic;
    // Declared before the Recordset, so the Recordset is closed before its own
    // connection goes.
    std::unique_ptr<Connection> m_own;
    Recordset m_recordset;
};

}
