#pragma once

#include <QString>

#include <functional>

// SQLite's file system, made the default for as long as the object lives: right after
// SQLite first opens the file `name` as a main database, `swap` runs once, as another
// account could put another file or a link under that name between the program's
// look at it and its use. One at a time.
class SwapOnOpen {
public:
    SwapOnOpen(const QString &name, std::function<void()> swap);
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
