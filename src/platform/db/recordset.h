#pragma once

#include "connection.h"
#include "error.h"
#include "savepoint.h"
#include "types.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Recordset;
class Stretch;
class FilterExpression;
namespace detail {
class ResultData;
struct Column;
struct Result;
}

// A handle on one column of a recordset's current row.
class Field {
public:
    Field(Recordset *recordset, int index) : m_rs(recordset), m_index(index) {}

    QString name() const;
    int type() const;
    long definedSize() const;
    QVariant value() const;
    // Appends the value of a text field to out as stored, without making a value of
    // it first (a Null appends nothing), for code that builds display text from many
    // fields. False for fields of other types, which the caller formats from value().
    // ascii, when given, tells whether every character appended was plain ASCII.
    bool appendText(QString &out, bool *ascii = nullptr) const;
    // The date and time of a date field as the wall clock reads them, for code that
    // builds display text from many fields; a Null gives an invalid date. False for
    // fields of other types and for a value that is not a date.
    bool dateParts(QDate &date, QTime &time) const;
    QVariant originalValue() const;
    bool isNull() const { return db::isNull(value()); }
    // Assigning converts to the column's type; a value the column cannot hold
    // (an over-long text, a word in a number column) is refused with err::MultipleStep.
    void setValue(const QVariant &value);

    // Long values in pieces: getChunk hands out successive slices (characters of a
    // text, bytes of a binary value) and then Null; the first appendChunk of an edit
    // replaces the value, later ones add to it.
    QVariant getChunk(long length);
    void appendChunk(const QVariant &piece);

private:
    Recordset *m_rs;
    int m_index;
};

// Rows of one query, read at open. Rows of a single table can be changed, added
// and deleted through it; changes are written at once, or kept until updateBatch
// in batch mode (lock type 4).
//
// A read-only recordset opened with adAsyncFetch fetches only its first CacheSize
// rows at open, so that they can be shown at once; the rest are fetched in one piece
// by the first call that needs them: a move or eof past the rows fetched, recordCount,
// moveLast, absolutePosition after the rows, a filter, a sort, a reader of a row past
// them, or any other statement run on the same connection. A failure to fetch them
// is thrown by that call, and by every later one that needs them. Until the rest
// are in, the connection holds the read open (SQLite's read lock on the file, a
// cursor's transaction on PostgreSQL): it ends when they are, or at close.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    void setCursorLocation(CursorLocation location) { m_cursorLocation = location; }
    CursorLocation cursorLocation() const { return m_cursorLocation; }
    void setCacheSize(int rows) { m_cacheSize = rows; }
    int cacheSize() const { return m_cacheSize; }

    void open(const QString &source, Connection &connection, CursorType cursorType = adOpenForwardOnly,
              LockType lockType = adLockReadOnly, long options = adOptionUnspecified);
    // Opens the rows of a query typed by a user, such as a report's own SQL, so that
    // it cannot change the database whatever it hides. The text must be one statement
    // that begins, after spaces and comments, with SELECT or WITH (a ";" may end it);
    // anything else is refused with err::CommandText before it reaches the engine,
    // and so is it while a transaction is open on the connection (err::TransactionActive:
    // the query's own transaction cannot run inside it). The query then runs with
    // every write refused by the engine: on PostgreSQL in a read-only transaction
    // that is rolled back, one statement only, under the role of user queries (which
    // may only read the program's tables: no other session, server file or setting)
    // and within the connection's userQueryTimeLimit; on
    // SQLite with the connection's query_only set, a statement that would write or a
    // second statement after the first refused (err::CommandText). Every row is read at
    // open, forward-only and read-only; requery runs the query the same way. The
    // connection is left as it was, on success and on failure.
    void openReadOnly(const QString &sql, Connection &connection);
    void close();
    ObjectState state() const { return m_open ? adStateOpen : adStateClosed; }
    bool isOpen() const { return m_open; }
    const QString &source() const { return m_source; }
    Connection *activeConnection() const { return m_connection; }
    LockType lockType() const { return m_lockType; }

    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    long recordCount() const;
    // 1-based position of the current row in the rows shown, -1 before or after them.
    long absolutePosition() const;
    void setAbsolutePosition(long position);

    int fieldCount() const;
    Field field(int index);
    Field field(const QString &name);
    Field operator[](int index) { return field(index); }
    Field operator[](const QString &name) { return field(name); }
    QVariant value(const QString &name) { return field(name).value(); }
    bool hasField(const QString &name) const;

    void addNew();
    void update();
    // Ends the edit of the current row as update does, but hands back the statement
    // that writes the row rather than running it, for the caller to send with others
    // (executeUntilFailure); nothing when no column changed. The recordset takes the
    // row as written at once (a row added, with the values given: not the back-end's
    // defaults or counters): the caller sends the statement before relying on the row
    // again, and closes the recordset should the statement fail. Not in batch mode.
    std::optional<Write> updateLater();
    void cancelUpdate();
    void deleteRecord();
    EditMode editMode() const { return m_editMode; }

    // "a = 'x' AND b = 'y'", "… OR …", comparisons without regard to case; an empty
    // text clears it. The sort ("col1, col2 DESC") stays when the filter changes.
    void setFilter(const QString &filter);
    const QString &filter() const { return m_filter; }
    void setSort(const QString &sort);
    const QString &sort() const { return m_sort; }
    void requery();

    void updateBatch();
    void cancelBatch();

    // One observer of what the current row shows, for the data control that owns the
    // recordset and the controls bound through it. It is called with a field's index
    // after that field of the current row was written, and with -1 after anything that
    // may change the whole row shown: open, close, a move, addNew, update, cancelUpdate,
    // deleteRecord, a filter, a sort, requery and the batch calls. It is not called
    // when the operation fails. An empty function removes it.
    using RowObserver = std::function<void(int field)>;
    void setRowObserver(RowObserver observer) { m_observer = std::move(observer); }

private:
    friend class Field;
    friend class RowReader;
    struct Row;

    void notify(int field) const;
    void requireOpen() const;
    void requireCurrent() const;
    void requireUpdatable() const;
    int indexOf(const QString &name) const;
    QVariant stored(const Row &row, int column) const;
    QVariant current(int column) const;
    QVariant original(const Row &row, int column) const;
    Row &currentRow();
    const Row &currentRow() const;
    void openWith(const QString &source, Connection &connection, CursorType cursorType, LockType lockType,
                  long options, bool readOnlyQuery);
    detail::Result runSource(const QString &sql);
    void load();
    void fetchRest() const;
    void rebuildView();
    void leaveRow();
    void resetChunks();
    void beginEdit();
    void finishPessimistic();
    std::vector<QVariant> values(const Row &row) const;
    void appendRow(Row row);
    void endEdit();
    Write insertStatement(const std::vector<QVariant> &values, const std::vector<bool> &dirty, bool returning) const;
    Write updateStatement(const Row &row, const std::vector<QVariant> &values, const std::vector<bool> &changed,
                          bool returning) const;
    std::vector<QVariant> updateRow(const Row &row, const std::vector<QVariant> &values, const std::vector<bool> &changed);
    void deleteRow(const Row &row);
    std::vector<bool> changedColumns(const Row &row, const std::vector<QVariant> &values) const;
    QString whereRow(const Row &row, const std::vector<bool> &changed, std::vector<QVariant> &params) const;
    QString unchangedTerm(int column, const QVariant &original, std::vector<QVariant> &params) const;
    QString returningList() const;
    std::vector<QVariant> readReturned(const Write &write);
    QVariant coerce(int column, const QVariant &value) const;

    Connection *m_connection = nullptr;
    QString m_source;
    CursorLocation m_cursorLocation = adUseServer;
    CursorType m_cursorType = adOpenForwardOnly;
    LockType m_lockType = adLockReadOnly;
    int m_cacheSize = 1;
    bool m_open = false;
    bool m_ownsTransaction = false;
    bool m_inStretches = false; // adAsyncFetch on a read-only recordset
    bool m_readOnlyQuery = false; // opened by openReadOnly

    std::vector<detail::Column> m_columns;
    QHash<QString, int> m_byName;
    QString m_table;
    std::shared_ptr<detail::ResultData> m_data;
    std::vector<Row> m_rows;
    std::vector<int> m_view;
    long m_pos = 0;

    EditMode m_editMode = adEditNone;
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_dirty;
    std::vector<long> m_chunkOffset;
    std::vector<bool> m_chunkAppended;
    bool m_chunksUsed = false;

    QString m_filter;
    std::unique_ptr<FilterExpression> m_filterExpression;
    QString m_sort;
    std::vector<std::pair<int, bool>> m_sortKeys;

    RowObserver m_observer;
};


// A row of a recordset, for code that builds display text from every field of many
// rows (the list loader): the row is looked up once, and a row as it was fetched is
// then read straight from the engine's result, field by field. Readers of rows
// given by position may be used on several threads at once, as long as nothing
// changes or moves the recordset meanwhile and every row has been fetched (after
// recordCount, for one opened with adAsyncFetch). A reader is valid until it does.
// A reader of a row of a stretch (ForwardReader) is valid while the stretch is held,
// and may be used on any thread.
class RowReader {
public:
    // The current row; a row being edited is read as edited.
    explicit RowReader(const Recordset &recordset);
    // The row at a 0-based position among the rows shown, as it is stored: the
    // position is absolutePosition - 1 while no row has been deleted through the
    // recordset. err::BofOrEof past the rows and for a deleted row.
    RowReader(const Recordset &recordset, long row);
    // The row at a 0-based position in the stretch; err::BofOrEof past its rows.
    RowReader(const Stretch &stretch, int row);

    // As Field::appendText, Field::dateParts and Field::value, for the field at index.
    bool appendText(int index, QString &out, bool &ascii) const;
    bool dateParts(int index, QDate &date, QTime &time) const;
    QVariant value(int index) const;

private:
    void setRow(const Recordset::Row &row);
    int type(int index) const;

    const Recordset *m_rs = nullptr; // null for a row of a stretch
    const std::vector<detail::Column> *m_columns;
    const Recordset::Row *m_row = nullptr;      // null: the current row, read through the recordset
    const detail::ResultData *m_data = nullptr; // set when the row is as fetched
    int m_base = -1;
};

// Every row of a query, each value as text (Null as empty).
std::vector<QStringList> textRows(Connection &connection, const QString &sql);

// Clears a recordset's filter however the code that filtered it ends; the session
// recordsets are shared, so a routine that filters one leaves it unfiltered.
class FilterGuard {
public:
    explicit FilterGuard(Recordset &rs) : m_rs(rs) {}
    ~FilterGuard()
    {
        try {
            m_rs.setFilter(QString());
        } catch (const Error &) {
            // A closed recordset has no filter to clear.
        }
    }
    FilterGuard(const FilterGuard &) = delete;
    FilterGuard &operator=(const FilterGuard &) = delete;

private:
    Recordset &m_rs;
};

}
