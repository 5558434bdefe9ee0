#pragma once

#include <QString>

#include <functional>

// Runs `action` right before each statement that SQLite begins to run on a connection
// of this process to the database file at `path`, for as long as the object lives,
// with the statement's text: as the statement starts, before it reads anything of the
// file. What `action` has another process do (OutsideConnection) thus happens between
// the statements of a reader, at the step the test chooses. Only connections opened
// while the object lives are seen. One at a time.
class BeforeStatement {
public:
    BeforeStatement(const QString &path, std::function<void(const QString &sql)> action);
    ~BeforeStatement();
    BeforeStatement(const BeforeStatement &) = delete;
    BeforeStatement &operator=(const BeforeStatement &) = delete;
};

// SQLite's file system, made the default for as long as the object lives (the one
// the program's own file systems read through too): right after SQLite reads the
// database file at `path` from `offset` on, `action` runs, once. What another process
// does there happens in the middle of a statement's reading, between two reads of
// the file. One at a time.
class AfterRead {
public:
    AfterRead(const QString &path, long long offset, std::function<void()> action);
    ~AfterRead();
    AfterRead(const AfterRead &) = delete;
    AfterRead &operator=(const AfterRead &) = delete;

    // Whether the action ran.
    bool ran() const;
};
