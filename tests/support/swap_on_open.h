#pragma once

#include <QString>

#include <functional>

// When SwapOnOpen swaps: right after SQLite first opens the file (the program's look at
// it, before it locks the database), or right after its first open while this process
// holds the lock on the file's lock file (the file looked at and locked, as the
// connection opens it).
enum class SwapMoment { FirstOpen, OnceLocked };

// SQLite's file system, made the default for as long as the object lives: right after
// SQLite opens the file `name` as a main database at `moment`, `swap` runs once, as
// another account could put another file or a link under that name between the
// program's look at it and its use. One at a time.
class SwapOnOpen {
public:
    SwapOnOpen(const QString &name, std::function<void()> swap, SwapMoment moment = SwapMoment::FirstOpen);
    ~SwapOnOpen();
    SwapOnOpen(const SwapOnOpen &) = delete;
    SwapOnOpen &operator=(const SwapOnOpen &) = delete;

    // Whether it took the place of SQLite's default file system.
    bool registered() const { return m_registered; }
    // Whether the swap ran.
    bool swapped() const;

private:
    bool m_registered = false;
};

// Whether the process `pid` holds a lock (flock) on `file`, as the system lists the
// locks held.
bool holdsFileLock(qint64 pid, const QString &file);
