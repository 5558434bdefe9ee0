#pragma once

namespace db {

class Connection;

// Reads in one state: every statement run on the connection while the object lives
// sees the database as it stood at one moment, the moment it was made, whatever other
// connections commit meanwhile. Any reader of several statements that must agree (a
// copy of a whole back-end, a check and what it checks) reads inside one; what it read
// is never a mix of two states told as whole. On a file the read holds SQLite's read
// lock from the start: in the write-ahead log's mode a snapshot that writers do not
// disturb; in the rollback journal's mode writers wait for it, as SQLite makes them,
// and are told the file is busy past their wait; a read that cannot go on in its state
// (a file only read whose log another connection begins to use meanwhile) is refused
// as busy. On the server one READ ONLY transaction at REPEATABLE READ. Made while
// another connection is amid a commit, it is refused as busy after the wait for locks.
// Inside a transaction already begun on the connection it joins that one, which ends
// with its owner.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection &connection);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Connection &m_connection;
    bool m_owner;
};

}
