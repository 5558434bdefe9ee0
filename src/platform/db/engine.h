#pragma once

// The layer's own view of an engine: one statement in, rows and counts out. Only
// the files of this folder include it; nothing else names an engine.

#include "dialect.h"
#include "error.h"
#include "name_spellings.h"
#include "types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace db {
struct Write;
struct WriteFailure;
}

namespace db::detail {

// A plain column of a table has the type and size of its declaration in the schema
// catalogue, the same on both engines. A computed column (an aggregate, an
// expression) has none, so it is typed by what it holds:
//   whole numbers, count(*)                     3 (Integer), size 4
//   other numbers, sums and averages            5 (Double), size 8
//   binary values                               205, size 1073741823
//   anything else                               202 (text), size 255
// SQLite declares no type for a computed column and stores dates and yes/no as text
// and whole numbers, so there it goes by the first value that is not Null. PostgreSQL
// names the type of every column, so a computed yes/no there is 11 (Boolean, size 2)
// and a computed date 135 (time stamp, size 16).
struct Column {
    QString name;        // as the engine reports it (PostgreSQL folds to lower case), a plain column as spelled
    QString baseTable;   // empty unless the column is a plain column of one table
    QString baseColumn;
    TypeInfo type;
};

class ResultData {
public:
    virtual ~ResultData() = default;
    virtual int rowCount() const = 0;
    virtual bool isNull(int row, int column) const = 0;
    virtual QVariant value(int row, int column, int adoType) const = 0;
    // Appends a text column's value as stored, without making a value of it first;
    // false where the value is not held as text. ascii tells whether every character
    // appended was plain ASCII.
    virtual bool appendText(int row, int column, QString &out, bool &ascii) const = 0;
    // The wall-clock date and time a date column holds, without making a date-time
    // value of them (which costs a zone lookup); a Null gives an invalid date. False
    // where the value is not held in a form read this way.
    virtual bool dateParts(int row, int column, QDate &date, QTime &time) const
    {
        Q_UNUSED(row) Q_UNUSED(column) Q_UNUSED(date) Q_UNUSED(time)
        return false;
    }

    // A result of Engine::runFirstRows holds its first rows until the rest are
    // fetched; rowCount counts the rows fetched so far. fetchAll reads the rest and
    // throws the engine's error when that fails; the result then stays incomplete and
    // every later fetchAll throws the same error. Rows already fetched never move, but
    // fetchAll adds rows, so readers on other threads wait until it has returned.
    virtual bool complete() const { return true; }
    virtual void fetchAll() {}

    // A result of Engine::runStretches that is not complete reads the next stretch of
    // its rows, at most `rows`, into a result of their own and hands the rest of the
    // read on to it: this result is then complete, keeps its rows and may be read on
    // other threads while the next stretch is read, and its memory goes back to the
    // engine, for the stretches after, when it is destroyed. Null when the read has
    // ended (the last stretch may also be empty). A failure ends the read and is thrown.
    virtual std::unique_ptr<ResultData> nextStretch(int rows)
    {
        Q_UNUSED(rows)
        return nullptr;
    }
};

// UTF-8 text as a QString. Plain ASCII and the two- and three-byte sequences of
// accented letters and punctuation are decoded here, in one pass straight into the
// string's buffer; anything else (four-byte sequences, malformed bytes, a byte-order
// mark) is left to Qt's decoder, so that the result is always the one Qt gives.
QString textOf(const char *data, int length);
// Appends UTF-8 text to a QString, decoded as textOf does, without a string of its
// own first. True when the text was plain ASCII.
bool appendUtf8(QString &out, const char *data, int length);

// A value moved into a variant. Qt's variant copies what it is given, and a copy of a
// shared string or date costs two atomic operations that reading many values feels.
template <typename T>
QVariant variantOf(T &&value)
{
    QVariant v{std::decay_t<T>()};
    // A variant just made shares its value with none: no need to ask data() to detach.
    *static_cast<std::decay_t<T> *>(const_cast<void *>(v.constData())) = std::forward<T>(value);
    return v;
}

inline bool isTextType(int adoType)
{
    return adoType == adType::VarWChar || adoType == adType::LongVarWChar || adoType == adType::LongVarChar;
}

struct Result {
    std::vector<Column> columns;
    std::unique_ptr<ResultData> data; // null when the statement returns no rows
    long long rowsAffected = -1;
};

// The rows a connection has fetched, ever. One thread at a time fetches (a list's
// stretches may be read on another thread than the one that opened them), while
// any thread may read the count.
class RowCount {
public:
    void add(long long rows) { m_rows.store(m_rows.load(std::memory_order_relaxed) + rows, std::memory_order_relaxed); }
    long long get() const { return m_rows.load(std::memory_order_relaxed); }

private:
    std::atomic<long long> m_rows{0};
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual const Dialect &dialect() const = 0;
    // Runs one statement. Parameters are numbered placeholders of the dialect.
    virtual Result run(const QString &sql, const std::vector<QVariant> &params = {}) = 0;
    // Runs a query and fetches only its first rows (at least one), so that they can be
    // shown while the rest are still to come; ResultData::fetchAll fetches the rest.
    // One such result at a time is left unfinished: any other statement on the
    // connection (the next runFirstRows too) first fetches the rest of it, so nothing
    // else run here meets a read still in progress, and destroying the result ends
    // its read. Inside a transaction every row is fetched at once, as by run.
    virtual Result runFirstRows(const QString &sql, int rows) = 0;
    // As runFirstRows, for a result read on one stretch at a time through
    // ResultData::nextStretch rather than fetched whole: only the stretches not yet
    // destroyed are held.
    virtual Result runStretches(const QString &sql, int firstRows) = 0;
    // Runs one query so that the engine refuses any write it would make, and fetches
    // every row; the connection is left as it was, however the query ends. Called
    // outside a transaction only, with a text that requireOneQuery let through. On the
    // server the query runs under the role of user queries (below) and is stopped
    // after timeLimit seconds.
    virtual Result runReadOnly(const QString &sql, int timeLimit) = 0;
    // The server's safeguards for a query typed by a user: a role that may only read
    // the program's tables, under which such a query runs. userQueryProblem tells
    // what keeps runReadOnly from running (empty when nothing does);
    // prepareUserQueries makes or repairs the role, and throws, saying what the
    // database's administrator can do, when the login may not. A file needs none.
    virtual QString userQueryProblem() { return {}; }
    virtual void prepareUserQueries() {}
    // The server's advisory locks, the use lock among them, are out of a user
    // query's reach only once the server's administrator has reserved them for the
    // workstations' logins: by default every role may take them. userQueryLockProblem
    // tells what a user query could still do with them and what to run (empty when
    // nothing); reserveLocks, run by a superuser, takes them from every role but
    // the logins named, which may take them from then on. A file has none.
    virtual QString userQueryLockProblem() { return {}; }
    virtual void reserveLocks(const QStringList &) {}
    // What the login has not been given of what a workstation needs on the server:
    // the program's tables, and the locks where they are reserved; the text names the
    // login and the command that gives it everything. Empty when it lacks neither; a
    // file has no logins.
    virtual QString workstationRightsProblem() { return {}; }
    // What other roles than their owners may do, or have done, in the schemas the
    // session's statements run in (the program's and the citext extension's):
    // make objects that the server would run in place of the program's own. The
    // text says what ends it; empty when nothing. A login that owns the database, or
    // a superuser, is refused the connection instead (UnsafeSchema). A file has none.
    virtual QString schemaRightsProblem() { return {}; }
    // Why the program's tables, made now by the session, would be no back-end that
    // the start takes: another role than the database's owner would own them. The
    // text says what ends it; empty when nothing, and always for a file.
    virtual QString newBackEndProblem() { return {}; }
    // Whether the login is a superuser of the server.
    virtual bool superuserLogin() const { return false; }
    // The server's schema that holds the program's back-end, or, in a database that
    // holds none yet, the one the login makes its tables in (empty when there is
    // none). A file has no schemas.
    virtual QString programSchema() { return {}; }
    // What a login (the session's own when empty) may do on the server beyond what a
    // workstation needs: "SUPERUSER", "CREATEROLE" and the predefined roles of server
    // files and programs it is a member of. A file has no logins.
    virtual QStringList loginRisks(const QString &) { return {}; }
    // Lets another login read and write the program's tables and take their
    // numberings, and nothing else of their schema (a table the site keeps there is
    // left alone). Throws when the server gave less than that.
    virtual void grantProgramTables(const QString &) {}
    // Lets another login run the queries of reports: a member of their role, allowed
    // their function. Throws when the role is not ready on the server.
    virtual void grantUserQueries(const QString &) {}
    // The name of the database's own role of report queries. A file has none.
    virtual QString reportRoleName() { return {}; }
    // A name as the program prints it for an administrator: quoted as a statement
    // takes it, in a form that ends and continues no line. A file's names stand as
    // they are.
    virtual QString printedName(const QString &name) { return name; }
    // A text as a word of a shell command printed for an administrator, or the
    // placeholder where no printed line may hold it.
    virtual QString shellWord(const QString &word, const QString &) { return word; }
    // The rows the connection's queries have fetched from the engine, ever.
    virtual long long rowsFetched() const = 0;
    virtual void begin(bool takeWriteLock) = 0;
    // A transaction in which every statement reads the database in the one state it
    // stood in as the transaction began (see db::ReadTransaction); ended by rollback.
    virtual void beginReading() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // See db::executeUntilFailure.
    virtual std::optional<WriteFailure> runUntilFailure(std::span<const Write> writes);
    // See db::renewPlans.
    virtual void renewPlans() {}
    // One savepoint inside the transaction (see db::Savepoint).
    virtual void savepoint() = 0;
    virtual void releaseSavepoint() = 0;
    virtual void rollbackToSavepoint() = 0;
    virtual QStringList primaryKey(const QString &table) = 0;
    virtual QString property(const QString &name) const = 0;
    virtual QString defaultDatabase() const = 0;

    // How the program spells its tables and columns, for the names in error
    // descriptions and the server's field names.
    void setNameSpellings(const NameSpellings &spellings) { m_names = spellings; }
    const NameSpellings &names() const { return m_names; }

protected:
    // The description of an error the engine refused, its names spelled as given.
    QString description(describe::Kind kind, const QStringList &details = {}) const
    {
        return describe::text(kind, details, m_names);
    }

private:
    NameSpellings m_names;
};

// How a connection uses a database file: shared with other connections, alone, or
// only read, as a file on read-only media is (nothing is made or written beside it).
enum class FileUse { Shared, Exclusive, Reading };
std::unique_ptr<Engine> openSqlite(const QString &path, FileUse use);
std::unique_ptr<Engine> openPostgres(const QString &conninfo, bool exclusive);

// Conversions shared by both engines, chosen by the field's type code.
QVariant fromText(const char *data, int length, int adoType);
QVariant fromInteger(qint64 value, int adoType);
QVariant fromReal(double value, int adoType);
QDateTime parseDateTime(const char *data, int length);
// The two forms both engines write, "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS[.fff]";
// false for anything else.
bool parseDateParts(const char *data, int length, QDate &date, QTime &time);
QDateTime localDateTime(const QDate &date, const QTime &time);
// The same for a date given by its Julian day and a time by milliseconds since
// midnight.
QDateTime localDateTime(qint64 julianDay, int msecs);
bool isDdl(const QString &sql);
// A statement that reads rows: SELECT, VALUES, or WITH … SELECT.
bool isQuery(const QString &sql);
// A statement that changes rows, WITH … INSERT and the like included.
bool isDml(const QString &sql);
// Refuses (err::CommandText), by the text alone, anything but one statement that
// begins, after spaces and comments, with SELECT or WITH; a ";" may end it, followed
// by nothing but spaces, comments and further ";". Strings, quoted names and comments
// are read as the engine of that kind reads them.
void requireOneQuery(const QString &sql, Dialect::Kind kind);
// The length of a query's own text: up to the ";" that ends it when nothing but
// spaces, comments and further ";" follow, the whole text otherwise (a text of several
// statements is left for the engine to refuse).
qsizetype queryLength(const QString &sql, Dialect::Kind kind);
// Refuses (textWithNul) a statement whose text parameters hold the character 0, before
// anything of it runs: the server's client library would end the value there unseen,
// and the file back-end would store a key that no lookup finds. The index of the
// first parameter list that does, among the writes; -1 for none.
void requireStorable(const std::vector<QVariant> &params);
std::ptrdiff_t firstUnstorable(std::span<const Write> writes);
// The refusal of a text that holds more than one statement.
Error severalStatements();
// The refusal of a save whose row another workstation changed or deleted meanwhile.
Error rowNotLocatedForUpdate();

}
