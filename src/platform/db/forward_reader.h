#pragma once

#include "connection.h"

#include <QString>
#include <memory>
#include <vector>

namespace db {

namespace detail {
class ResultData;
struct Column;
}

// Rows of a query read by a ForwardReader, as the engine fetched them. A stretch is
// read through RowReader(stretch, row), on any thread, while it is held; dropping it
// gives its memory back to the engine for the stretches read after it.
class Stretch {
public:
    Stretch();
    ~Stretch();
    Stretch(Stretch &&) noexcept;
    Stretch &operator=(Stretch &&) noexcept;

    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }

private:
    friend class ForwardReader;
    friend class RowReader;

    std::shared_ptr<detail::ResultData> m_data;
    std::shared_ptr<const std::vector<detail::Column>> m_columns;
};

// The rows of one query read forward once, a stretch at a time, for code that takes
// many rows in and keeps none of them (the list loader): only the stretches it still
// holds are in memory, never the whole result. The first rows are read at open, so
// that they can be shown at once; each later stretch is read when asked for, while
// the stretches before it may still be read on other threads.
//
// Until the last row is read (or the reader closed), the connection holds the read
// open, as for a recordset opened with adAsyncFetch: any other statement run on the
// connection meanwhile first reads the rest of the rows into the last stretch handed
// out. Inside a transaction every row is read at open, into the first stretch.
class ForwardReader {
public:
    ForwardReader();
    ~ForwardReader();
    ForwardReader(const ForwardReader &) = delete;
    ForwardReader &operator=(const ForwardReader &) = delete;

    // Runs the query and reads its first `firstRows` rows (at least one). Errors of
    // the statement are thrown here.
    void open(const QString &sql, Connection &connection, int firstRows);
    // Ends the read; the stretches still held stay readable.
    void close();

    int fieldCount() const;
    QString fieldName(int index) const;
    int fieldType(int index) const;

    // The first call gives the rows read at open; each later one reads the next
    // stretch, of at most `rows` rows (at least one). An empty stretch once every
    // row has been read. A failure to read ends the read and is thrown.
    Stretch read(int rows);

private:
    std::shared_ptr<const std::vector<detail::Column>> m_columns;
    std::shared_ptr<detail::ResultData> m_last; // the last stretch read, which carries the read on
    bool m_firstTaken = false;
};

}
