#include "engine.h"
#include "error.h"
#include "file_attributes.h"
#include "large_pages.h"
#include "reading_file_system.h"
#include "text_case.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace db::detail {

namespace {

// Rows are copied out of SQLite into one arena per result: a fixed-size cell per
// value and the bytes of texts and blobs in large blocks. Values become QVariants
// only when they are read, which keeps filling a list as cheap as the raw read.
struct Cell {
    union {
        qint64 i;
        double d;
        const char *p;
    };
    int length;
    unsigned char kind;
};
enum : unsigned char { KNull, KInt, KReal, KText, KBlob };

// The blocks of one size that a connection's results are stored in. A result gives
// its blocks back when it goes, and the next result takes them again: memory fresh
// from the system is faulted in page by page at first use (10 to 20 µs a page),
// which for the 20 MB of a list of 100,000 rows costs more than reading its rows.
// While many blocks are in use (a large result growing) fresh ones are mapped a
// huge page's worth at a time and the system asked to back them with huge pages,
// which are faulted in once for all their blocks; small results keep to single
// blocks, so that a few rows never hold a whole huge page.
// At most Kept blocks wait for the next result; more go back to the system.
class BlockPool {
public:
    static constexpr size_t BlockSize = 256 * 1024;

    ~BlockPool()
    {
        for (char *block : m_free)
            unmap(block, BlockSize);
    }

    char *take()
    {
        const std::lock_guard lock(m_mutex);
        ++m_inUse;
        if (!m_free.empty()) {
            char *block = m_free.back();
            m_free.pop_back();
            return block;
        }
        if (m_inUse <= BlocksPerSlab)
            return map(BlockSize);
        // The slab's other blocks wait here for the next takes.
        char *slab = mapLargePages(SlabSize);
        if (!slab)
            throw std::bad_alloc();
        for (size_t i = BlocksPerSlab - 1; i > 0; --i)
            m_free.push_back(slab + i * BlockSize);
        return slab;
    }

    // Results may go on another thread than the one reading the next.
    void give(char *block)
    {
        const std::lock_guard lock(m_mutex);
        --m_inUse;
        if (m_free.size() < Kept)
            m_free.push_back(block);
        else
            unmap(block, BlockSize); // a block of a slab too: the system splits its huge page
    }

private:
    static constexpr size_t SlabSize = LargePage;
    static constexpr size_t BlocksPerSlab = SlabSize / BlockSize;
    static constexpr size_t Kept = 128; // 32 MB

    static char *map(size_t size)
    {
        void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<char *>(p);
    }
    static void unmap(char *p, size_t size)
    {
        if (size > 0)
            munmap(p, size);
    }

    std::mutex m_mutex;
    std::vector<char *> m_free;
    size_t m_inUse = 0;
};

class Arena {
public:
    explicit Arena(BlockPool &pool) : m_pool(pool) {}
    ~Arena()
    {
        for (const Block &b : m_blocks) {
            if (b.pooled)
                m_pool.give(b.data);
            else
                delete[] b.data;
        }
    }
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;

    // Every value stored has a place in a block, an empty one too.
    const char *store(const void *data, int n)
    {
        if (!m_at || size_t(n) > m_left)
            newBlock(size_t(n));
        char *dst = m_at;
        if (n > 0)
            memcpy(dst, data, size_t(n));
        m_at += n;
        m_left -= size_t(n);
        return dst;
    }

private:
    // A value longer than a block gets a block of its own, from the system.
    void newBlock(size_t n)
    {
        const bool pooled = n <= BlockPool::BlockSize;
        const size_t size = pooled ? BlockPool::BlockSize : n;
        m_blocks.push_back({pooled ? m_pool.take() : new char[size], pooled});
        m_at = m_blocks.back().data;
        m_left = size;
    }

    struct Block {
        char *data;
        bool pooled;
    };
    BlockPool &m_pool;
    std::vector<Block> m_blocks;
    char *m_at = nullptr; // where the next value goes
    size_t m_left = 0;    // bytes left in the block after it
};

class SqliteEngine;

class SqliteResult final : public ResultData {
public:
    SqliteResult(int columns, std::shared_ptr<BlockPool> pool)
        : m_columns(columns), m_pool(std::move(pool)), m_arena(*m_pool)
    {
    }
    ~SqliteResult() override;
    bool complete() const override { return !m_engine && !m_error; }
    void fetchAll() override;
    std::unique_ptr<ResultData> nextStretch(int rows) override;
    int rowCount() const override { return m_columns ? int(m_count / size_t(m_columns)) : 0; }
    bool isNull(int r, int c) const override { return cell(r, c).kind == KNull; }
    QVariant value(int r, int c, int adoType) const override
    {
        const Cell &x = cell(r, c);
        // Text in a text column, most of what a list reads, without the choice by
        // type that fromText makes.
        if (x.kind == KText && isTextType(adoType))
            return variantOf(textOf(x.p, x.length));
        switch (x.kind) {
        case KInt: return fromInteger(x.i, adoType);
        case KReal: return fromReal(x.d, adoType);
        case KText: return fromText(x.p, x.length, adoType);
        case KBlob:
            if (adoType == adType::LongVarBinary)
                return QByteArray(x.p, x.length);
            return fromText(x.p, x.length, adoType);
        default: return {};
        }
    }
    bool appendText(int r, int c, QString &out, bool &ascii) const override
    {
        const Cell &x = cell(r, c);
        ascii = true;
        if (x.kind == KNull)
            return true;
        if (x.kind != KText)
            return false;
        ascii = appendUtf8(out, x.p, x.length);
        return true;
    }
    bool dateParts(int r, int c, QDate &date, QTime &time) const override
    {
        const Cell &x = cell(r, c);
        if (x.kind == KNull) {
            date = QDate();
            return true;
        }
        return x.kind == KText && parseDateParts(x.p, x.length, date, time);
    }
    const Cell &cell(int r, int c) const
    {
        const size_t i = size_t(r) * size_t(m_columns) + size_t(c);
        return m_blocks[i / CellsPerBlock][i % CellsPerBlock];
    }

    void readRow(sqlite3_stmt *st)
    {
        for (int c = 0; c < m_columns; ++c) {
            if (m_count % CellsPerBlock == 0)
                m_blocks.push_back(reinterpret_cast<Cell *>(m_pool->take()));
            Cell &x = m_blocks.back()[m_count % CellsPerBlock];
            ++m_count;
            x.length = 0;
            // The column's value once, then read through it: each sqlite3_column_*
            // call looks the column up and checks the statement again.
            sqlite3_value *v = sqlite3_column_value(st, c);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: x.kind = KInt; x.i = sqlite3_value_int64(v); break;
            case SQLITE_FLOAT: x.kind = KReal; x.d = sqlite3_value_double(v); break;
            case SQLITE_TEXT: {
                const unsigned char *t = sqlite3_value_text(v); // before its length, as SQLite requires
                x.kind = KText;
                x.length = sqlite3_value_bytes(v);
                x.p = m_arena.store(t, x.length);
                break;
            }
            case SQLITE_BLOB: {
                const void *b = sqlite3_value_blob(v);
                x.kind = KBlob;
                x.length = sqlite3_value_bytes(v);
                x.p = m_arena.store(b, x.length);
                break;
            }
            default: x.kind = KNull; x.i = 0; break;
            }
        }
    }

private:
    friend class SqliteEngine;
    // Cells live in fixed blocks so that a growing result never moves them.
    static constexpr size_t CellsPerBlock = BlockPool::BlockSize / sizeof(Cell);
    static_assert(CellsPerBlock * sizeof(Cell) == BlockPool::BlockSize);
    int m_columns;
    SqliteEngine *m_engine = nullptr; // set while the engine still reads this result's statement
    std::optional<Error> m_error;     // why the rest of the rows could not be read
    size_t m_count = 0;
    std::shared_ptr<BlockPool> m_pool; // outlives the blocks below, which it takes back
    std::vector<Cell *> m_blocks;
    Arena m_arena;
};

// Sample and population statistics that Jet offers and SQLite lacks.
struct Moments {
    qint64 n;
    double mean;
    double m2;
};

void momentsStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    auto *m = static_cast<Moments *>(sqlite3_aggregate_context(ctx, sizeof(Moments)));
    if (!m)
        return;
    const double x = sqlite3_value_double(argv[0]);
    ++m->n;
    const double delta = x - m->mean;
    m->mean += delta / double(m->n);
    m->m2 += delta * (x - m->mean);
}

template <bool Sample, bool Root>
void momentsFinal(sqlite3_context *ctx)
{
    auto *m = static_cast<Moments *>(sqlite3_aggregate_context(ctx, 0));
    const qint64 minimum = Sample ? 2 : 1;
    if (!m || m->n < minimum) {
        sqlite3_result_null(ctx);
        return;
    }
    const double var = m->m2 / double(Sample ? m->n - 1 : m->n);
    sqlite3_result_double(ctx, Root ? std::sqrt(var) : var);
}

// Text columns are declared COLLATE NOCASE; SQLite's own NOCASE and LIKE know the
// case of ASCII letters only, so both are replaced by ones that lower every letter
// as the server's citext does (text_case.h).
int compareNoCase(void *, int na, const void *a, int nb, const void *b)
{
    return compareUtf8Text(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

// A LIKE pattern read once per statement: literal characters lowered, "%" for any
// run of characters and "_" for exactly one, the escape character (when ESCAPE gives
// one) making the next character literal.
struct LikePattern {
    enum : char32_t { AnyRun = 0xFFFFFFFF, AnyOne = 0xFFFFFFFE };
    std::u32string tokens;
    char32_t escape;
};

LikePattern readPattern(const std::u32string &chars, char32_t escape)
{
    LikePattern p{{}, escape};
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == escape && escape && i + 1 < chars.size())
            p.tokens += chars[++i];
        else if (c == U'%')
            p.tokens += LikePattern::AnyRun;
        else if (c == U'_')
            p.tokens += LikePattern::AnyOne;
        else
            p.tokens += c;
    }
    return p;
}

// Wildcard matching with one point to go back to: the last "%" seen takes one more
// character whenever what follows it fails, which settles every pattern of "%" and
// "_" in time proportional to the text times the pattern.
bool likeMatches(const std::u32string &pattern, const std::u32string &text)
{
    size_t p = 0, t = 0;
    size_t starP = std::u32string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == LikePattern::AnyRun) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == LikePattern::AnyOne || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == LikePattern::AnyRun)
        ++p;
    return p == pattern.size();
}

void appendLoweredValue(std::u32string &out, sqlite3_value *v)
{
    // The text is asked for before its length, as SQLite requires.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
    appendLoweredUtf8(out, text, sqlite3_value_bytes(v));
}

// like(pattern, text[, escape]): what "text LIKE pattern [ESCAPE escape]" calls.
void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return;
    char32_t escape = 0;
    if (argc == 3) {
        std::u32string e;
        appendLoweredValue(e, argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    const auto *pattern = static_cast<const LikePattern *>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePattern> fresh;
    if (!pattern || pattern->escape != escape) {
        std::u32string chars;
        appendLoweredValue(chars, argv[0]);
        fresh = std::make_unique<LikePattern>(readPattern(chars, escape));
        pattern = fresh.get();
    }
    thread_local std::u32string value;
    value.clear();
    appendLoweredValue(value, argv[1]);
    sqlite3_result_int(ctx, likeMatches(pattern->tokens, value));
    // The statement keeps the pattern for its next rows.
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), [](void *p) { delete static_cast<LikePattern *>(p); });
}

void registerFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, compareNoCase, nullptr);
    sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "StDev", 1, flags, nullptr, nullptr, momentsStep, momentsFinal<true, true>, nullptr);
    sqlite3_create_function_v2(db, "Var", 1, flags, nullptr, nullptr, momentsStep, momentsFinal<true, false>, nullptr);
    sqlite3_create_function_v2(db, "StDevP", 1, flags, nullptr, nullptr, momentsStep, momentsFinal<false, true>, nullptr);
    sqlite3_create_function_v2(db, "VarP", 1, flags, nullptr, nullptr, momentsStep, momentsFinal<false, false>, nullptr);
}

// How long a statement waits for another connection's lock before it fails as
// locked. Waiting connections try again after a short, varied pause: SQLite's own
// wait sleeps ever longer between tries, so under several writers at once (ticket
// numbers drawn from many workstations) a waiter kept missing the moments the lock
// was free and failed although every holder let go within milliseconds.
constexpr qint64 LockWaitMs = 10000;

struct LockWait {
    QElapsedTimer since;
};

int waitForLock(void *state, int attempt)
{
    auto *wait = static_cast<LockWait *>(state);
    if (attempt == 0)
        wait->since.start();
    else if (wait->since.elapsed() >= LockWaitMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(200 + QRandomGenerator::global()->bounded(1800)));
    return 1;
}

TypeInfo computedType(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER: return {adType::Integer, adSize::Integer};
    case SQLITE_FLOAT: return {adType::Double, adSize::Double};
    case SQLITE_BLOB: return {adType::LongVarBinary, adSize::LongBinary};
    default: return {adType::VarWChar, adSize::ComputedText};
    }
}

// The lock side file beside a database, as a connection holds it.
struct LockFile {
    int fd = -1;              // -1 where there is none: read-only media that had none
    bool readOnlyMedium = false; // on read-only media, opened for reading: never had alone
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What makes a file found beside a database unfit to be used there, described; empty
// for a plain file of its own. The folder is writable by every account of the
// database's group, so any of them may put there a link (or a second name of a file,
// where the system lets it) to a file of the account that opens the database next:
// opened, written or given attributes through such a name, that file would be
// handed to the group.
QString unfitFile(const struct stat &status)
{
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("a link");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a plain file");
    if (status.st_nlink > 1)
        return QStringLiteral("a file with other names");
    return {};
}

[[noreturn]] void refuseUnfitLockFile(const QString &name, const QString &what)
{
    throw Error(err::Provider, QStringLiteral("The lock file '%1' is %2, which the program does not use: whoever put it "
                                              "there may mean another file to be changed through it. Remove it; the "
                                              "next opening of the database makes the lock file anew.")
                                   .arg(name, what));
}

// A lock file that another account has just made is that account's alone until it
// has been given its database's mode, a moment later (as made, its mode is 0600).
// Another workstation opening the database in that moment waits for that moment, a
// while at most: one left so by a maker that was stopped is refused as any other.
// True when the lock file may be opened now: it has another mode, or is gone.
bool waitForLockFileBeingMade(const QByteArray &native)
{
    constexpr qint64 MakerWaitMs = 2000;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        struct stat status {};
        if (::lstat(native.constData(), &status) != 0)
            return true;
        if (!S_ISREG(status.st_mode))
            return false;
        if ((status.st_mode & 07777) != 0600)
            return true;
        if (waited.elapsed() >= MakerWaitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// Whether the file system that holds the folder is mounted read-only (a CD, an image, a
// read-only bind mount or share), asked of the file system itself. A refused write
// does not tell it: the system checks an account's rights before the medium, so an
// account without write bits there is refused for its rights (EACCES), never for the
// medium (EROFS).
bool onReadOnlyMedium(const QString &folder)
{
    struct statvfs fileSystem {};
    return ::statvfs(QFile::encodeName(folder).constData(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY) != 0;
}

// Opens the lock side file of a database, made when missing. A new one takes the
// database's mode (without execution), owner and group before anyone may open it,
// as its journal does: every account that may use the database may open it to lock,
// and it grants no one more than the database does. One that is there follows the
// database whenever the account that owns it opens the database: a database shared
// among accounts after its lock file was made is shared with its lock file.
// The name is never followed as a link, and only a plain file of its own, checked on
// its descriptor, is used and given attributes: anything else there is refused with
// its name. On read-only media, and for a database only read, the lock file is
// opened for reading, or, where there is none, none is had: nothing is made or
// changed there. A lock file that is there and cannot be opened, or cannot be made,
// is refused: going on without it would use the database unseen by the workstations
// that hold it, and by a command that needs it alone. So is a folder where this
// account may not make files: its first save would fail, unable to make its journal
// there.
LockFile openLockFile(const QString &name, const std::optional<FileAttributes> &database, bool readOnlyMedium,
                      bool reading)
{
    const QByteArray native = QFile::encodeName(name);
    const QString folder = QFileInfo(name).absolutePath();
    const mode_t mode = database ? database->mode & 0666 : 0666;
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC; // a FIFO put there would hold the open
    LockFile lock;
    lock.readOnlyMedium = readOnlyMedium;
    int error = 0;
    if (readOnlyMedium || reading) {
        // Only read, as it is: none is made, and no maker is waited for (on read-only
        // media none can be making it).
        lock.fd = ::open(native.constData(), O_RDONLY | Flags);
        error = errno;
        if (lock.fd < 0 && error == ENOENT)
            return lock;
    } else {
        lock.fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | Flags, 0600);
        if (lock.fd >= 0) {
            giveFileAttributes(lock.fd, database ? FileAttributes{mode, database->owner, database->group}
                                                 : FileAttributes{mode, uid_t(-1), gid_t(-1)});
            return lock;
        }
        if (errno == EROFS) {
            lock.readOnlyMedium = true;
            return lock;
        }
        if (errno != EEXIST)
            throw Error(err::Provider, QStringLiteral("The lock file '%1' cannot be made: %2. The database's folder '%3' "
                                                      "must be writable for every account that uses the database.")
                                           .arg(name, systemError(errno), folder));
        for (bool waited = false;;) {
            lock.fd = ::open(native.constData(), O_RDWR | Flags);
            if (lock.fd < 0 && (errno == EACCES || errno == EROFS)) {
                lock.readOnlyMedium = errno == EROFS;
                lock.fd = ::open(native.constData(), O_RDONLY | Flags);
            }
            error = errno;
            if (lock.fd >= 0 || error != EACCES || lock.readOnlyMedium || waited || !waitForLockFileBeingMade(native))
                break;
            waited = true;
        }
    }
    if (lock.fd < 0) {
        struct stat status {};
        const bool there = ::lstat(native.constData(), &status) == 0;
        if (error == ELOOP && there && S_ISLNK(status.st_mode))
            refuseUnfitLockFile(name, QStringLiteral("a link"));
        // Nothing can be changed on read-only media: there it must be readable as it is.
        if (lock.readOnlyMedium)
            throw Error(err::Provider, QStringLiteral("The lock file '%1' cannot be opened: %2. The database is on a "
                                                      "read-only medium, where the lock file cannot be changed: where the "
                                                      "medium is written (its image, the folder a read-only share shows), "
                                                      "remove the lock file or make it readable for every account that uses "
                                                      "the database. On read-only media a database is read without one too.")
                                           .arg(name, systemError(error)));
        const bool plain = there && S_ISREG(status.st_mode);
        // Already of the database's group and mode: this account, granted the
        // database otherwise (by an ACL), is not of that group. Opening the database
        // again, as anyone, changes nothing.
        if (plain && database && status.st_gid == database->group && (status.st_mode & 07777) == mode
            && !inGroup(database->group))
            throw Error(err::Provider, QStringLiteral("The lock file '%1' cannot be opened: %2. It has the database's group "
                                                      "and mode, and this account is not in the database's group (%3): give "
                                                      "this account the database's group, or give the database's folder a "
                                                      "default ACL for this account and remove the lock file while no one "
                                                      "uses the database: the lock file an account of the group makes next "
                                                      "takes that ACL.")
                                           .arg(name, systemError(error), groupName(database->group)));
        if (plain && (status.st_mode & 07777) == 0600 && database && (database->mode & 0066) != 0) {
            // The database's owner's alone, beside a database that grants more: made
            // while the database was that account's alone, before it was shared. The
            // owner's next opening gives it the database's group and mode.
            if (status.st_uid == database->owner)
                throw Error(err::Provider, QStringLiteral("The lock file '%1' cannot be opened: %2. It was made while the "
                                                          "database was its owner's alone, and is still for that account "
                                                          "alone: have the database's owner open the database once, which "
                                                          "gives the lock file the database's group and mode, or remove it "
                                                          "while no one uses the database; the next opening makes it anew.")
                                               .arg(name, systemError(error)));
            // Still as it was made, for its maker alone: its maker could not give it
            // the database's group (an account granted the folder by an ACL, outside
            // that group), or was stopped first. Opening the database again, as its
            // maker or its owner, changes nothing; removing it, which any account that
            // may write the folder can, lets the next opening make it anew.
            throw Error(err::Provider, QStringLiteral("The lock file '%1' cannot be opened: %2. It is still as it was made, "
                                                      "for its maker alone: an account that could not give it the "
                                                      "database's group (one granted the folder otherwise than through that "
                                                      "group), or that was stopped first. Remove it while no one uses the "
                                                      "database; the next opening makes it anew.")
                                           .arg(name, systemError(error)));
        }
        throw Error(err::Provider, QStringLiteral("The lock file '%1' cannot be opened: %2. It needs the group and mode of "
                                                  "its database: have the account that owns it open the database once, "
                                                  "or give it the database's group and mode.")
                                       .arg(name, systemError(error)));
    }
    struct stat status {};
    if (::fstat(lock.fd, &status) != 0 || !unfitFile(status).isEmpty()) {
        const QString what = unfitFile(status);
        ::close(lock.fd);
        refuseUnfitLockFile(name, what.isEmpty() ? QStringLiteral("unreadable") : what);
    }
    ::fcntl(lock.fd, F_SETFL, ::fcntl(lock.fd, F_GETFL) & ~O_NONBLOCK);
    if (!lock.readOnlyMedium && !reading) {
        const QByteArray nativeFolder = QFile::encodeName(folder);
        const int refused = ::faccessat(AT_FDCWD, nativeFolder.constData(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
        // A lock file this account may only read tells no read-only medium; its folder does.
        if (refused == EROFS) {
            lock.readOnlyMedium = true;
        } else if (refused != 0) {
            ::close(lock.fd);
            throw Error(err::Provider, QStringLiteral("The database's folder '%1' is not writable for this account: %2. It "
                                                      "must be writable for every account that uses the database, whose "
                                                      "saves make their journal there.")
                                           .arg(folder, systemError(refused)));
        }
    }
    if (database && !lock.readOnlyMedium && !reading && (status.st_uid == ::geteuid() || ::geteuid() == 0)
        && ((status.st_mode & 07777) != mode || status.st_gid != database->group))
        giveFileAttributes(lock.fd, {mode, ::geteuid() == 0 ? database->owner : uid_t(-1), database->group});
    return lock;
}

// Refuses a database file that this account may read but not write: it would open,
// and fail at its first save. A write refused by the medium is no refusal here:
// read-only media are read.
void refuseUnwritableDatabase(const QString &path)
{
    const int refused =
        ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
    if (refused != 0 && refused != EROFS && refused != ENOENT)
        throw Error(err::Provider, QStringLiteral("The database '%1' is not writable for this account: %2. It must be "
                                                  "writable for every account that uses it: give it their group, and the "
                                                  "group the right to write it.")
                                       .arg(path, systemError(refused)));
}

// Refuses a database beside which one of SQLite's journals is a link, with its name.
// SQLite opens its journals without following a link and would fail on one, but
// without naming it.
void refuseLinkedJournals(const QString &path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    for (const FileBeside &beside : FilesBeside) {
        const QString name = file + QLatin1String(beside.ending);
        struct stat status {};
        if (::lstat(QFile::encodeName(name).constData(), &status) == 0 && S_ISLNK(status.st_mode))
            throw Error(err::Provider, QStringLiteral("'%1' beside the database is a link, which the program does not "
                                                      "follow: whoever put it there may mean another file to be written "
                                                      "through it. Remove it.")
                                           .arg(name));
    }
}

// What stands under one of the names of SQLite's journals beside a database and is
// neither a file nor a link (links are refused above), described with its name; empty
// where there is none. SQLite cannot open it as a journal (a FIFO is never waited on)
// and would say only that the database, which is sound, cannot be opened.
QString journalThatIsNoFile(const QString &path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return {};
    for (const FileBeside &beside : FilesBeside) {
        const QString name = file + QLatin1String(beside.ending);
        struct stat status {};
        if (::lstat(QFile::encodeName(name).constData(), &status) != 0 || S_ISREG(status.st_mode)
            || S_ISLNK(status.st_mode))
            continue;
        const QString what = S_ISFIFO(status.st_mode)  ? QStringLiteral("a FIFO")
                             : S_ISDIR(status.st_mode)  ? QStringLiteral("a folder")
                             : S_ISSOCK(status.st_mode) ? QStringLiteral("a socket")
                                                        : QStringLiteral("a device");
        return QStringLiteral("'%1' beside the database '%2' is %3, not a file: the database's %4 is kept under that "
                              "name, and cannot be opened there. Remove it.")
            .arg(name, path, what, QLatin1String(beside.what));
    }
    return {};
}

void refuseJournalsThatAreNoFiles(const QString &path)
{
    if (const QString refusal = journalThatIsNoFile(path); !refusal.isEmpty())
        throw Error(err::Provider, refusal);
}

// The refusal of a database file that the engine could not read as a database: a
// journal that is no file is named where one is the cause.
Error unopenable(const QString &path, const QString &reason)
{
    if (const QString journal = journalThatIsNoFile(path); !journal.isEmpty())
        return Error(err::Provider, journal);
    return Error(err::Provider, QStringLiteral("'%1' is not a database that can be opened: %2").arg(path, reason));
}

// What the name of a database that named nothing names when it is looked at again.
enum class NameNow { HeldAloneElsewhere, Something, Nothing };

// Looks again at the name `path` of a database that named nothing, unless another copy
// of the program holds the database whose lock file is `lockFile` alone (locked
// exclusively: a restore or a compaction holds it so from before it moves the file
// until its copy has the name). The look is made holding the lock file shared (where
// there is one), so that no other copy can begin to replace the file meanwhile: what
// the look finds stays so until the answer is given. Asked on a descriptor of its own,
// which holds no lock once closed: the lock file is locked with flock, one lock for
// each opening.
NameNow lookAgain(const QString &path, const QString &lockFile)
{
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    const bool held = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                      && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat named {};
    const bool there = !held && ::stat(QFile::encodeName(path).constData(), &named) == 0;
    if (fd >= 0)
        ::close(fd);
    return held ? NameNow::HeldAloneElsewhere : there ? NameNow::Something : NameNow::Nothing;
}

// Refuses a database whose name named nothing, unless the name names something again
// when it is looked at once more (lookAgain): the caller then starts again on what it
// names. A restore on a file system that cannot swap two names moves the database
// aside before its copy takes the name: in that moment the name names nothing, while
// the restoring copy of the program holds the database alone. That is busy; once the
// restore is done, the name names the database restored, also where the restore ended
// between the first look and the question. A run killed in that moment left the
// database aside, which is named with what to do: every file a restore moved aside and
// left there, with when it was last changed (restores killed more than once leave
// several). It is not given its name back here: another account of the folder may
// have put a file under such a name, and only a person can tell which is the
// database. No file aside is named while the name names a file.
void refuseMissingFile(const QString &path)
{
    // A link to the database names nothing in that moment either: the database's
    // lock file and the file aside stand beside the name the link gives.
    const QFileInfo name(path);
    const QString file = fileBehind(name.isSymLink() ? name.symLinkTarget() : path);
    switch (lookAgain(path, lockFilePath(file))) {
    case NameNow::Something:
        return;
    case NameNow::HeldAloneElsewhere:
        throw Error(err::Provider,
                    QStringLiteral("The database '%1' is being replaced by another user, who holds it alone (a restore): "
                                   "try again once that is done.")
                        .arg(path),
                    Error::Busy::Yes);
    case NameNow::Nothing:
        break;
    }
    const QString missing = QStringLiteral("Could not find file '%1'.").arg(path);
    const QStringList aside = setAsideFrom(file);
    if (aside.isEmpty())
        throw Error(err::Provider, missing);
    QStringList named;
    for (const QString &left : aside)
        named << QStringLiteral("'%1' (last changed %2)")
                     .arg(left, QFileInfo(left).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (aside.size() == 1)
        throw SetAsideBackEnd(err::Provider,
                              missing
                                  + QStringLiteral(" A restore that was ended before it was done moved the database "
                                                   "aside to put its copy in its place: the database as it was is "
                                                   "under %1. Rename it to '%2' and start again.")
                                        .arg(named.first(), file));
    throw SetAsideBackEnd(err::Provider,
                          missing
                              + QStringLiteral(" Restores that were ended before they were done moved files aside to "
                                               "put their copies in their place, and left %1 of them: %2, the last "
                                               "changed first. Only a person can tell which of them is the database as "
                                               "it should be: rename that one to '%3' and start again.")
                                    .arg(QString::number(aside.size()), named.join(QStringLiteral(", ")), file));
}

// Refuses a database file that is not there, or that this account cannot reach: a
// folder on the way to it that the account may not enter hides whether it is there
// at all, and is named (the first such folder from the top).
void requireReachable(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return;
    if (errno != EACCES) {
        refuseMissingFile(path); // or it names something by now, which is opened
        return;
    }
    const QString folder = QFileInfo(path).absolutePath();
    QString closed = folder;
    QString at;
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at += QLatin1Char('/') + part;
        if (::faccessat(AT_FDCWD, QFile::encodeName(at).constData(), X_OK, AT_EACCESS) != 0) {
            closed = at;
            break;
        }
    }
    throw Error(err::Provider, QStringLiteral("The folder '%1' cannot be entered by this account: %2. The database '%3' "
                                              "in it cannot be opened: every account that uses the database must be able "
                                              "to enter each folder on the way to it.")
                                   .arg(closed, systemError(EACCES), path));
}

// The user version of a file whose NOCASE indexes are ordered by the collation above.
constexpr int CollationVersion = 1;
// The application id of the header of a file that the program has opened as its own
// (given with the user version above): "CVBE".
constexpr int ProgramFileId = 0x43564245;

// What a look at a file found.
enum class FileKind { Program, Other };

// A database file that a connection is to write, opened once by the name of the file
// behind the path given (its links resolved then) and checked on that descriptor: the
// connection opens that file, whatever the name names by then (HandedFile). Other
// connections of the process may hold the file locked: the descriptor is closed only
// as closeKeepingLocks closes it, also where the name named another file by the time
// it was locked.
struct CheckedFile {
    QString name;
    int descriptor = -1;
    bool writable = false; // opened for writing; otherwise this account may only read it
    CheckedFile() = default;
    CheckedFile(const CheckedFile &) = delete;
    CheckedFile &operator=(const CheckedFile &) = delete;
    ~CheckedFile() { closeKeepingLocks(descriptor); }
};

// Looks, through a connection of its own, whether the checked file is one of the
// program's: one it has opened as its own before (the application id above), or one
// that holds the program's tables (a back-end's settings or users, a workstation's
// local settings), as files that older versions made hold them. The look is handed a
// descriptor of the file that can only read it, and reads through the reading file
// system (readingFileSystem): it sees the file as SQLite's rollback of a hot journal
// would leave it (a crash in an upgrade's step leaves schema pages half written),
// with the commits of its write-ahead log where its header says it is in that mode,
// and writes, makes or removes nothing, beside the file or in it. It is opened for
// writing all the same: SQLite rolls back a hot journal only for a connection that
// may write, and refuses to read the file for one that may not. `path` is the name
// the refusals give; refusals of the engine are thrown.
FileKind lookAt(const CheckedFile &file, const QString &path)
{
    const QByteArray name = QFile::encodeName(file.name);
    // The checked descriptor opened again, only to read: what it opens is the file
    // checked, whatever its name names by now.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.descriptor);
    const int reading = openKeepingLocks(self.constData(), O_RDONLY | O_CLOEXEC);
    if (reading < 0)
        throw unopenable(path, systemError(errno));
    const auto closeReading = qScopeGuard([reading] { closeKeepingLocks(reading); });
    const HandedFile handed(file.name, reading);
    sqlite3 *look = nullptr;
    const auto close = qScopeGuard([&look] { sqlite3_close_v2(look); });
    LockWait wait;
    auto refusal = [&] {
        const int code = look ? sqlite3_extended_errcode(look) : SQLITE_NOMEM;
        QString reason = look ? QString::fromUtf8(sqlite3_errmsg(look)) : QStringLiteral("out of memory");
        if (look && (code & 0xff) == SQLITE_CANTOPEN && sqlite3_system_errno(look) != 0)
            reason += QStringLiteral(" (") + systemError(sqlite3_system_errno(look)) + QLatin1Char(')');
        if (sqliteBusy(code) == Error::Busy::Yes)
            return Error(err::Provider, QStringLiteral("The database '%1' is locked by another user: %2").arg(path, reason),
                         Error::Busy::Yes);
        return unopenable(path, reason);
    };
    if (openReading(name.constData(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, &look) != SQLITE_OK)
        throw refusal();
    sqlite3_extended_result_codes(look, 1);
    sqlite3_busy_handler(look, waitForLock, &wait);
    // The header first: a file the program marked needs no look at its schema. Each
    // statement tells a file of the program's by the first column of its first row.
    const struct {
        const char *sql;
        int program;
    } looks[] = {{"PRAGMA application_id", ProgramFileId},
                 {"SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) IN ('cvinit', 'tbl_user', 'tbl_local')", 1}};
    for (const auto &step : looks) {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(look, step.sql, -1, &st, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(st);
        const bool program = rc == SQLITE_ROW && sqlite3_column_int(st, 0) == step.program;
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw refusal();
        if (program)
            return FileKind::Program;
    }
    return FileKind::Other;
}

// What stands beside the database file `file` (its name as the engine names its
// journals after it) under the name of one of its journals and is none of its own,
// described with its name and what to do, for the database `path`; empty where nothing
// does. `header` is the file's header (LogModeHeaderSize bytes, zeros past its end).
// A write-ahead log beside a file whose header says it is not in the log's mode
// (headerSaysLogMode) is another database's, copied or left there: SQLite would read
// the database through it and take its pages into the file. A file under the
// rollback journal's name that is no journal (isNoJournal), SQLite would take for the
// journal of a save cut short and remove. Either is refused where the database is to
// be written, and left as it is, and so is the database.
QString fileBesideNotItsOwn(const QString &file, const char *header, const QString &path)
{
    const QString log = file + QLatin1String(WriteAheadLog.ending);
    struct stat status {};
    if (!headerSaysLogMode(header) && ::lstat(QFile::encodeName(log).constData(), &status) == 0)
        return QStringLiteral("'%1' beside the database '%2' is a write-ahead log that is not the database's own: the "
                              "database is not in the log's mode, so the log is another database's (copied or left "
                              "there), and opening the database would take that log's pages into it. Move it away from "
                              "the database (beside its own database, where that one needs it) and try again. The "
                              "database and the log were left as they are.")
            .arg(log, path);
    const QString journal = file + QLatin1String(Journal.ending);
    if (isNoJournal(QFile::encodeName(journal).constData()))
        return QStringLiteral("'%1' beside the database '%2' is no journal of the database (it does not begin as one: "
                              "another database, or another file, kept under that name), and opening the database "
                              "would take it for the journal of a save cut short and remove it. Move it away from the "
                              "database and try again. The database and that file were left as they are.")
            .arg(journal, path);
    return {};
}

// Refuses the database checked (`file`, whose header is read through its descriptor)
// while a file that is none of its own stands beside it under a journal's name
// (fileBesideNotItsOwn), naming that file.
void refuseFileBesideNotItsOwn(const CheckedFile &file, const QString &path)
{
    char header[LogModeHeaderSize] = {};
    if (::pread(file.descriptor, header, sizeof header, 0) != sizeof header)
        std::memset(header, 0, sizeof header);
    if (const QString refusal = fileBesideNotItsOwn(file.name, header, path); !refusal.isEmpty())
        throw Error(err::Provider, refusal);
}

// Opens the database file at `path` that a connection is to write, and refuses it
// unless it is known to be one of the program's, before anything is written to it
// (its reindex and mark, SQLite's rollback of a hot journal) or made beside it (the
// lock file, a journal): another program's database chosen as the back-end, or put
// under the back-end's name by another account, stays as it is. A new, empty file
// under the name itself (no link, no second name) is how a database is made, and
// holds nothing of anyone's. A FIFO is not waited on, and not taken. Neither is a
// file beside which stands a file under a journal's name that is none of its own
// (refuseFileBesideNotItsOwn). Returns false where the name named nothing when it was
// opened, and names something once it is looked at again (refuseMissingFile): the
// caller starts again on it.
bool openProgramFile(const QString &path, CheckedFile &file)
{
    file.name = fileBehind(path);
    const QByteArray native = QFile::encodeName(file.name);
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    file.descriptor = openKeepingLocks(native.constData(), O_RDWR | Flags);
    file.writable = file.descriptor >= 0;
    if (file.descriptor < 0 && (errno == EACCES || errno == EROFS))
        file.descriptor = openKeepingLocks(native.constData(), O_RDONLY | Flags);
    if (file.descriptor < 0) {
        const int error = errno;
        if (error == EACCES) // as any account that may not write it is told
            refuseUnwritableDatabase(path);
        if (error == ENOENT) {
            refuseMissingFile(path);
            return false;
        }
        throw unopenable(path, systemError(error));
    }
    struct stat status {};
    if (::fstat(file.descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw unopenable(path, QStringLiteral("it is not a file"));
    ::fcntl(file.descriptor, F_SETFL, ::fcntl(file.descriptor, F_GETFL) & ~O_NONBLOCK);
    struct stat named {};
    const bool made = status.st_size == 0 && status.st_nlink == 1
                      && ::lstat(QFile::encodeName(path).constData(), &named) == 0 && S_ISREG(named.st_mode)
                      && named.st_dev == status.st_dev && named.st_ino == status.st_ino;
    if (!made && lookAt(file, path) != FileKind::Program)
        throw Error(err::Provider, QStringLiteral("'%1' is not a Corvane database: it holds none of the program's tables, "
                                                  "and was left as it is.")
                                       .arg(path));
    refuseFileBesideNotItsOwn(file, path);
    return true;
}

[[noreturn]] void refuseExclusiveUseOnReadOnlyMedia(const QString &path)
{
    throw Error(err::ExclusiveRefused,
                QStringLiteral("Could not use '%1' alone: it is on a read-only medium, where no one can tell who else "
                               "uses it.")
                    .arg(path),
                Error::Busy::Yes);
}

// Opens the database's lock file `name` and locks it, shared or exclusively, for the
// connection's whole life (a new one takes `database`'s attributes, those of the
// database file, as openLockFile gives them); -1 on read-only media that have none, where the database
// is read but never had alone: others may be using it just as unseen. That is refused
// at once, before the lock file is looked at. A database only read is locked shared
// where it has a lock file, and otherwise read as on read-only media.
int lockDatabase(const QString &path, FileUse use, const QString &name, const std::optional<FileAttributes> &database)
{
    const QByteArray native = QFile::encodeName(name);
    const bool exclusive = use == FileUse::Exclusive;
    const bool readOnlyMedium = onReadOnlyMedium(QFileInfo(name).absolutePath());
    if (exclusive && readOnlyMedium)
        refuseExclusiveUseOnReadOnlyMedia(path);
    if (use != FileUse::Reading && !readOnlyMedium)
        refuseUnwritableDatabase(path);
    for (int attempt = 0;; ++attempt) {
        const LockFile lock = openLockFile(name, database, readOnlyMedium, use == FileUse::Reading);
        if (exclusive && lock.readOnlyMedium) {
            if (lock.fd >= 0)
                ::close(lock.fd);
            refuseExclusiveUseOnReadOnlyMedia(path);
        }
        if (lock.fd < 0)
            return -1;
        const bool locked = ::flock(lock.fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
        // A lock file removed after it was opened here (by a command that made it
        // for itself alone, removeUnusedLockFile) is made anew.
        if (attempt < 10 && !stillNames(native, lock.fd)) {
            ::close(lock.fd);
            continue;
        }
        if (locked)
            return lock.fd;
        ::close(lock.fd);
        if (exclusive)
            throw Error(err::ExclusiveRefused,
                        QStringLiteral("Could not use '%1'; the database is in use by another user.").arg(path),
                        Error::Busy::Yes);
        throw Error(err::Provider, QStringLiteral("The database '%1' is opened exclusively by another user.").arg(path),
                    Error::Busy::Yes);
    }
}

// How often a connection starts again on what a database's name names, where another
// file took its place between the look at the file and the lock, before it is refused
// as busy.
constexpr int ReplacedAttempts = 5;

// Opens and looks at the database file at `path` that a connection is to write
// (openProgramFile, into `checked`), then locks the database (lockDatabase); returns
// the lock. The look comes first: nothing is made beside a file before it is known to
// be one of the program's. Another copy of the program that compacts or restores the
// database holds it alone from before its copy until the copy has taken the name, and
// the look waits for it: a lock taken once it let go guards the file that took the
// name, not the one looked at, whose journal is no longer the one under its name. So
// once the lock is held the name must still name the file looked at; otherwise the
// connection starts again on what it names now, as it does where the look was refused
// and the name no longer names the file looked at, and where the name named nothing
// and names a file again by the time it is looked at once more. Holding the lock, no
// other copy of the program replaces the file.
int lockCheckedFile(const QString &path, FileUse use, std::optional<CheckedFile> &checked)
{
    for (int attempt = 1;; ++attempt) {
        checked.emplace();
        bool looked = false;
        try {
            looked = openProgramFile(path, *checked);
        } catch (const Error &) {
            // The look waited for another copy that then put another file under the
            // name, and a write begun on that file since has its journal beside the
            // name, which the look took for a hot journal of the file it looked at and
            // was rightly refused: that refusal says nothing of what the name names now.
            if (checked->descriptor < 0 || stillNames(QFile::encodeName(checked->name), checked->descriptor))
                throw;
        }
        const int lock = looked ? lockDatabase(path, use, checked->name + QStringLiteral(".lck"),
                                               fileAttributes(checked->descriptor))
                                : -1;
        if (looked && stillNames(QFile::encodeName(checked->name), checked->descriptor))
            return lock;
        if (lock >= 0)
            ::close(lock);
        if (attempt == ReplacedAttempts)
            throw Error(use == FileUse::Exclusive ? err::ExclusiveRefused : err::Provider,
                        QStringLiteral("The database '%1' was replaced by another file each time it was opened (%2 "
                                       "times): another user is compacting or restoring it. Try again once that is done.")
                            .arg(path)
                            .arg(ReplacedAttempts),
                        Error::Busy::Yes);
    }
}

class SqliteEngine final : public Engine {
public:
    SqliteEngine(const QString &path, FileUse use) : m_path(path)
    {
        const QByteArray native = QFile::encodeName(path);
        requireReachable(path);
        // Every connection holds a shared lock for its whole life, an exclusive
        // connection an exclusive one: SQLite itself locks only while a statement
        // runs, and exclusive use must keep other copies of the program out. The lock
        // is taken on a side file: closing a descriptor of the database file itself
        // would drop the locks SQLite holds on it.
        makeJournalsLikeTheirDatabases();
        refuseLinkedJournals(path);
        refuseJournalsThatAreNoFiles(path);
        // A file handed to the engine is one this account has just made, for a new
        // database, in a folder other accounts may write: it is opened as the file
        // made, never by what its name names by then (a link there is refused), and
        // nothing is made or removed beside it by name but its journal. No one else
        // uses it yet, so it has no lock file.
        const bool handed = isHandedFile(path);
        // A file this connection is to write is opened once and known to be one of
        // the program's before anything is made beside it or written to it; its lock
        // file stands beside that file (the name lockFilePath gives), and the
        // connection opens that file. A database only read is locked first and then
        // opened by its name, which no other copy of the program replaces meanwhile.
        std::optional<CheckedFile> checked;
        if (handed)
            m_lockFd = -1;
        else if (use == FileUse::Reading)
            m_lockFd = lockDatabase(path, use, lockFilePath(path), fileAttributes(path));
        else
            m_lockFd = lockCheckedFile(path, use, checked);
        const bool pinned = checked.has_value();
        m_readsOnly = use == FileUse::Reading || (pinned && !checked->writable);
        const int access = (m_readsOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (handed ? SQLITE_OPEN_NOFOLLOW : 0);
        int rc = SQLITE_OK;
        if (pinned) {
            const HandedFile file(checked->name, checked->descriptor);
            const QByteArray name = QFile::encodeName(checked->name);
            // A file that may only be read, on a read-only medium, is read as a file
            // only read is: SQLite alone cannot read one in the write-ahead log's mode
            // without making the log and its index beside it.
            rc = checked->writable ? sqlite3_open_v2(name.constData(), &m_db, access | SQLITE_OPEN_NOMUTEX, nullptr)
                                   : openReading(name.constData(), access | SQLITE_OPEN_NOMUTEX, &m_db);
        } else if (use == FileUse::Reading) {
            // A file only read is read as the look reads it: nothing is made beside it
            // (a write-ahead log's index, its log), written or removed, whether this
            // account may write its folder or not.
            rc = openReading(native.constData(), access | SQLITE_OPEN_NOMUTEX, &m_db);
        } else {
            rc = sqlite3_open_v2(native.constData(), &m_db, access | SQLITE_OPEN_NOMUTEX, nullptr);
        }
        if (rc != SQLITE_OK) {
            const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            cleanup();
            // The engine resolved the name through what was put there meanwhile, and was
            // refused it: the file checked is the only one it opens.
            if (pinned && !stillNames(QFile::encodeName(checked->name), checked->descriptor))
                throw Error(err::Provider, QStringLiteral("'%1' was replaced by another file while it was opened (its name "
                                                          "now names %2); nothing was opened.")
                                               .arg(checked->name, foundUnder(checked->name)));
            throw Error(err::Provider, QStringLiteral("Could not open '%1': %2").arg(path, message));
        }
        sqlite3_extended_result_codes(m_db, 1);
        // Before any statement: the schema's COLLATE NOCASE must find our collation,
        // and the first read of the schema waits for another workstation's commit as
        // every later statement does, rather than failing the open at once.
        registerFunctions(m_db);
        sqlite3_busy_handler(m_db, waitForLock, &m_lockWait);
        try {
            // Reading the schema proves the file is a database before anyone relies on it.
            run(QStringLiteral("PRAGMA schema_version"));
            run(QStringLiteral("PRAGMA foreign_keys=ON"));
        } catch (const Error &e) {
            cleanup();
            // A file another connection holds locked is a sound database all the same.
            if (e.isBusy())
                throw Error(err::Provider, QStringLiteral("The database '%1' is locked by another user: %2").arg(path, e.description()),
                            Error::Busy::Yes);
            // A log, or a file under the journal's name, put beside the file since it
            // was looked at, which the engine was refused.
            if (pinned)
                refuseFileBesideNotItsOwn(*checked, path);
            throw unopenable(path, e.description());
        }
        sqlite3_create_function_v2(m_db, "cv_note", -1, SQLITE_UTF8, this, noteKey, nullptr, nullptr, nullptr);
        if (use != FileUse::Reading) // a file only read is never written, its indexes neither
            reindexOnce();
    }

    ~SqliteEngine() override
    {
        if (m_streaming)
            endStream(Error(err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed.")));
        cleanup();
    }

    const Dialect &dialect() const override { return m_dialect; }

    Result run(const QString &sql, const std::vector<QVariant> &params = {}) override { return query(sql, params, -1); }

    Result runFirstRows(const QString &sql, int rows) override
    {
        return query(sql, {}, isQuery(sql) && !inTransaction() ? std::max(rows, 1) : -1);
    }

    // The statement steps on where it stopped; the result is read at its own pace.
    Result runStretches(const QString &sql, int firstRows) override { return runFirstRows(sql, firstRows); }

    // The next stretch of the result whose statement is still stepping, into a result
    // of its own that takes the statement over.
    std::unique_ptr<SqliteResult> readStretch(SqliteResult &from, int rows)
    {
        auto next = std::make_unique<SqliteResult>(from.m_columns, m_pool);
        from.m_engine = nullptr;
        m_streaming = next.get();
        next->m_engine = this;
        int rc = SQLITE_ROW;
        int fetched = 0;
        while (fetched < rows && (rc = sqlite3_step(m_streamStatement)) == SQLITE_ROW) {
            next->readRow(m_streamStatement);
            ++fetched;
        }
        m_rowsFetched.add(fetched);
        if (rc == SQLITE_DONE) {
            endStream();
        } else if (rc != SQLITE_ROW) {
            // Described once the statement is finished: the description may run it again.
            const QString sql = m_streamSql;
            const Refusal r = refusal(sql.toUtf8());
            endStream();
            throw errorOf(r, sql, {});
        }
        return next;
    }

    long long rowsFetched() const override { return m_rowsFetched.get(); }

    // Reads the rest of the result whose statement is still stepping, and ends that
    // statement, which ends its read transaction: until then the file stays locked
    // against every other connection's writes, and a write on this connection would
    // not be committed. A failure is kept in the result for its owner, not thrown to
    // whoever runs the next statement.
    void finishStream()
    {
        if (!m_streaming)
            return;
        SqliteResult &data = *m_streaming;
        int rc;
        while ((rc = sqlite3_step(m_streamStatement)) == SQLITE_ROW) {
            data.readRow(m_streamStatement);
            m_rowsFetched.add(1);
        }
        if (rc == SQLITE_DONE) {
            endStream();
            return;
        }
        // Described once the statement is finished: the description may run it again.
        const QString sql = m_streamSql;
        const Refusal r = refusal(sql.toUtf8());
        endStream();
        data.m_error = errorOf(r, sql, {});
    }

    // Ends the statement still stepping, its rest read or not: a result given up
    // before its last row ends unread.
    void endStream(std::optional<Error> failure = std::nullopt)
    {
        sqlite3_finalize(m_streamStatement);
        m_streaming->m_engine = nullptr;
        m_streaming->m_error = std::move(failure);
        m_streaming = nullptr;
        m_streamStatement = nullptr;
        m_streamSql.clear();
    }

    // The query runs on this connection with query_only set, under which SQLite
    // refuses every write to the file. A second, read-only connection would do as much
    // but could not be opened beside an exclusive one (its lock on the side file would
    // meet this connection's), and would need the collation and functions again. The
    // file has no sessions, settings or server files to protect and no time limit.
    // The users' passwords read as Null in such a query (in its columns, conditions
    // and joins alike), and what shows the file's pages or the connection's own
    // statements is refused (userQueryGuard): the authorizer is in place while the
    // statement is prepared and stepped, as a step may prepare it again.
    Result runReadOnly(const QString &sql, int) override
    {
        struct QueryOnly {
            sqlite3 *db;
            bool was;
            ~QueryOnly()
            {
                sqlite3_set_authorizer(db, nullptr, nullptr);
                sqlite3_exec(db, was ? "PRAGMA query_only = ON" : "PRAGMA query_only = OFF", nullptr, nullptr, nullptr);
            }
        };
        const Result setting = run(QStringLiteral("PRAGMA query_only"));
        const QueryOnly restore{m_db, setting.data->value(0, 0, adType::Integer).toInt() != 0};
        run(QStringLiteral("PRAGMA query_only = ON"));
        sqlite3_set_authorizer(m_db, userQueryGuard, nullptr);
        try {
            Result result = runStatement(sql, {}, -1, true);
            // A column read as Null is named as written ("tbl_user.userPassword"), not
            // as the column it stands for: named as a column read is.
            for (Column &column : result.columns) {
                const qsizetype dot = column.name.lastIndexOf(QLatin1Char('.'));
                if (column.baseTable.isEmpty() && dot > 0
                    && column.name.mid(dot + 1).compare(QLatin1String("userPassword"), Qt::CaseInsensitive) == 0)
                    column.name = column.name.mid(dot + 1);
            }
            return result;
        } catch (const Refusal &r) {
            // Described while writes are still refused.
            const Error e = errorOf(r, sql, {});
            if ((r.code & 0xff) == SQLITE_AUTH)
                throw Error(e.number(), QStringLiteral("A query of a report may only read the program's tables; the "
                                                       "back-end refused this one: ")
                                            + r.message);
            throw e;
        }
    }

    // What a user's query may not learn the passwords through. The column itself
    // reads as Null. The size of each stored row tells the length of its password
    // (three digits a character), and the engine shows such sizes: the page
    // statistics (dbstat, its payload per table), the pages themselves
    // (sqlite_dbpage), a row's place in the file (sqlite_offset), the file's page
    // counts; and the statements this connection keeps prepared (sqlite_stmt) hold
    // the program's own texts. Each of these is refused where it is named.
    static int userQueryGuard(void *, int action, const char *name, const char *detail, const char *, const char *)
    {
        const auto is = [](const char *a, const char *b) { return a && sqlite3_stricmp(a, b) == 0; };
        switch (action) {
        case SQLITE_READ:
            if (is(name, "dbstat") || is(name, "sqlite_dbpage") || is(name, "sqlite_stmt"))
                return SQLITE_DENY;
            return is(name, "tbl_user") && is(detail, "userPassword") ? SQLITE_IGNORE : SQLITE_OK;
        case SQLITE_FUNCTION:
            return is(detail, "sqlite_offset") ? SQLITE_DENY : SQLITE_OK;
        case SQLITE_PRAGMA:
            return is(name, "page_count") || is(name, "freelist_count") ? SQLITE_DENY : SQLITE_OK;
        default:
            return SQLITE_OK;
        }
    }

    Result runStatement(const QString &sql, const std::vector<QVariant> &params = {}, int firstRows = -1,
                        bool readOnly = false)
    {
        const QByteArray text = sql.toUtf8();
        // A statement read whole may be kept for its next run; one read in stretches
        // or checked for writes is prepared for this run alone.
        const bool keep = firstRows < 0 && !readOnly;
        sqlite3_stmt *st = keep ? takePrepared(text) : nullptr;
        const char *tail = nullptr;
        if (!st && sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, &tail) != SQLITE_OK)
            fail(text);
        if (!st) // an empty statement
            return {};
        Statement guard{st};
        if (readOnly)
            requireOnlyReads(st, tail, text.constData() + text.size());
        for (size_t i = 0; i < params.size(); ++i)
            bind(st, int(i) + 1, params[i]);

        Result result;
        // The columns are counted once the statement has run: a statement kept from an
        // earlier run is prepared again by its first step when the schema has changed.
        int columns = 0;
        std::unique_ptr<SqliteResult> data;
        auto counted = [&] {
            columns = sqlite3_column_count(st);
            if (columns > 0)
                data = std::make_unique<SqliteResult>(columns, m_pool);
        };
        int rc = SQLITE_DONE;
        int fetched = 0;
        while ((firstRows < 0 || fetched < firstRows) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!data)
                counted();
            data->readRow(st);
            ++fetched;
        }
        if (!data)
            counted();
        m_rowsFetched.add(fetched);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(text);

        if (columns > 0) {
            result.columns.resize(size_t(columns));
            for (int c = 0; c < columns; ++c) {
                Column &col = result.columns[size_t(c)];
                col.name = QString::fromUtf8(sqlite3_column_name(st, c));
                const char *table = sqlite3_column_table_name(st, c);
                const char *origin = sqlite3_column_origin_name(st, c);
                const char *decl = sqlite3_column_decltype(st, c);
                if (table && origin) {
                    col.baseTable = QString::fromUtf8(table);
                    col.baseColumn = QString::fromUtf8(origin);
                }
                if (decl) {
                    col.type = declaredType(decl);
                } else {
                    // Among the rows fetched so far: a result read in stretches is
                    // typed by its first rows.
                    int storage = SQLITE_NULL;
                    for (int r = 0; r < data->rowCount() && storage == SQLITE_NULL; ++r) {
                        const Cell &x = data->cell(r, c);
                        storage = x.kind == KInt ? SQLITE_INTEGER : x.kind == KReal ? SQLITE_FLOAT
                                : x.kind == KText ? SQLITE_TEXT : x.kind == KBlob ? SQLITE_BLOB : SQLITE_NULL;
                    }
                    col.type = computedType(storage);
                }
            }
            if (rc == SQLITE_ROW) {
                // Rows remain: the statement goes on stepping for the result.
                guard.st = nullptr;
                m_streaming = data.get();
                m_streaming->m_engine = this;
                m_streamStatement = st;
                m_streamSql = sql;
            }
            result.data = std::move(data);
        }
        result.rowsAffected = isDml(sql) ? sqlite3_changes64(m_db) : (columns > 0 ? -1 : 0);
        if (isDdl(sql))
            m_keys.clear();
        else if (keep && guard.st)
            givePrepared(text, std::exchange(guard.st, nullptr));
        return result;
    }

    // Preparing a statement costs more than running it, an insert into a table of
    // many checked columns most of all, and much that runs again and again (the
    // writes of a record window or of an import, a transaction's commands) has the
    // same text each time: the statements last run are kept, reset, for their next run.
    sqlite3_stmt *takePrepared(const QByteArray &text)
    {
        for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it) {
            if (it->first == text) {
                sqlite3_stmt *st = it->second;
                m_prepared.erase(it);
                return st;
            }
        }
        return nullptr;
    }

    void givePrepared(const QByteArray &text, sqlite3_stmt *st)
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        m_prepared.emplace_back(text, st);
        if (m_prepared.size() > PreparedKept) {
            sqlite3_finalize(m_prepared.front().second);
            m_prepared.erase(m_prepared.begin());
        }
    }

    void forgetPrepared()
    {
        for (const auto &p : m_prepared)
            sqlite3_finalize(p.second);
        m_prepared.clear();
    }

    // The type of a column's declaration, read once for each declaration.
    TypeInfo declaredType(const char *declaration)
    {
        const QByteArray key(declaration);
        auto it = m_declaredTypes.constFind(key);
        if (it == m_declaredTypes.constEnd())
            it = m_declaredTypes.insert(key, m_dialect.typeFromDeclaration(QString::fromUtf8(declaration)));
        return *it;
    }

    void begin(bool takeWriteLock) override
    {
        run(takeWriteLock ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    }
    // SQLite begins a transaction's read at its first statement that reads the file:
    // that statement is run here, so that the state read is the one of this moment.
    void beginReading() override
    {
        begin(false);
        try {
            run(QStringLiteral("PRAGMA main.schema_version"));
        } catch (const Error &) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    void commit() override { run(QStringLiteral("COMMIT")); }
    void rollback() override { run(QStringLiteral("ROLLBACK")); }
    bool inTransaction() const override { return m_db && !sqlite3_get_autocommit(m_db); }
    void savepoint() override { run(QStringLiteral("SAVEPOINT cv_item")); }
    void releaseSavepoint() override { run(QStringLiteral("RELEASE cv_item")); }
    void rollbackToSavepoint() override
    {
        run(QStringLiteral("ROLLBACK TO cv_item"));
        run(QStringLiteral("RELEASE cv_item"));
    }

    QStringList primaryKey(const QString &table) override
    {
        const QString key = table.toLower();
        auto it = m_keys.find(key);
        if (it != m_keys.end())
            return *it;
        Result info = run(QStringLiteral("PRAGMA table_info(%1)").arg(Dialect::textLiteral(table)));
        QMap<int, QString> ordered;
        for (int r = 0; info.data && r < info.data->rowCount(); ++r) {
            const int pk = info.data->value(r, 5, adType::Integer).toInt();
            if (pk > 0)
                ordered.insert(pk, info.data->value(r, 1, adType::VarWChar).toString());
        }
        const QStringList columns = ordered.values();
        m_keys.insert(key, columns);
        return columns;
    }

    QString property(const QString &name) const override
    {
        if (name.compare(QLatin1String("DBMS Name"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("Provider Friendly Name"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("SQLite");
        if (name.compare(QLatin1String("DBMS Version"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("Provider Version"), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(sqlite3_libversion());
        if (name.compare(QLatin1String("Data Source Name"), Qt::CaseInsensitive) == 0)
            return m_path;
        return {};
    }

    QString defaultDatabase() const override { return {}; }

private:
    struct Statement {
        sqlite3_stmt *st;
        ~Statement() { sqlite3_finalize(st); }
    };

    // What a read-only query refuses as SQLite reads it: a statement that would write,
    // and anything after the first statement but spaces, comments and empty statements.
    void requireOnlyReads(sqlite3_stmt *st, const char *tail, const char *end)
    {
        while (tail < end) {
            sqlite3_stmt *next = nullptr;
            const char *after = nullptr;
            const int rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), &next, &after);
            sqlite3_finalize(next);
            if (rc != SQLITE_OK || next || after <= tail)
                throw severalStatements();
            tail = after;
        }
        if (!sqlite3_stmt_readonly(st))
            throw Error(err::CommandText, QStringLiteral("The statement would change the database; only a query can run here."));
    }

    // Indexes over text columns are ordered by NOCASE. Those of a file built while
    // NOCASE knew ASCII letters only may hold keys with other letters out of place,
    // where a lookup misses them; so every file is reindexed once and marked through
    // its user version. Every file opened to be written is one of the program's (it
    // is new, or known by its tables or its mark: openProgramFile) and carries its
    // application id from then on, also one an earlier version reindexed without
    // giving it. This runs before the wait for locks is set up: a file that another
    // connection is writing is left for a later opening, and so is a read-only file
    // and one whose old keys now collide (two keys that differed only in the case of
    // such a letter, which no unique index takes any more). The work is all or
    // nothing, and the file is used as it is meanwhile.
    void reindexOnce()
    {
        const auto header = [this](const char *value) {
            return run(QLatin1String(value)).data->value(0, 0, adType::Integer).toInt();
        };
        try {
            if (header("PRAGMA user_version") >= CollationVersion && header("PRAGMA application_id") == ProgramFileId)
                return;
            begin(true);
            if (header("PRAGMA user_version") < CollationVersion) {
                run(QStringLiteral("REINDEX NOCASE"));
                run(QStringLiteral("PRAGMA user_version = %1").arg(CollationVersion));
            }
            run(QStringLiteral("PRAGMA application_id = %1").arg(ProgramFileId));
            commit();
        } catch (const Error &) {
            if (inTransaction())
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    // What SQLite tells of a statement it refused.
    struct Refusal {
        int code;
        QString message;
        qsizetype offset; // of the error in the statement, in characters; -1 when not told
    };

    // Runs one statement; a query stops after firstRows rows when that is not -1 and
    // leaves its statement stepping for finishStream.
    Result query(const QString &sql, const std::vector<QVariant> &params, int firstRows)
    {
        requireStorable(params);
        finishStream();
        try {
            return runStatement(sql, params, firstRows);
        } catch (const Refusal &r) {
            // Described once the statement is finished: the description may run it again.
            throw errorOf(r, sql, params);
        }
    }

    Error errorOf(const Refusal &r, const QString &sql, const std::vector<QVariant> &params)
    {
        // A journal or log the engine was refused as none of the database's own (one put
        // beside the database since it was opened), told as the opening tells it.
        if ((r.code & 0xff) == SQLITE_CANTOPEN)
            if (const QString beside = besideHeldFile(); !beside.isEmpty())
                return Error(err::Provider, beside);
        return Error(mapSqliteError(r.code, r.message, sql), describeRefusal(r, sql, params), sqliteBusy(r.code),
                     sqliteScope(r.code));
    }

    [[noreturn]] void fail(const QByteArray &text) { throw refusal(text); }

    // What stands beside the database this connection writes under a journal's name and
    // is none of its own (fileBesideNotItsOwn), its header read through the file the
    // engine holds. A connection only reading reads no such file.
    QString besideHeldFile() const
    {
        sqlite3_file *file = nullptr;
        if (m_readsOnly || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
            || !file->pMethods)
            return {};
        char header[LogModeHeaderSize] = {};
        if (const int rc = file->pMethods->xRead(file, header, sizeof header, 0); rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
            return {};
        return fileBesideNotItsOwn(QFile::decodeName(sqlite3_db_filename(m_db, "main")), header, m_path);
    }

    // What the engine tells of the statement it just refused.
    Refusal refusal(const QByteArray &text) const
    {
        const int offset = sqlite3_error_offset(m_db);
        QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        const int code = sqlite3_extended_errcode(m_db);
        // A read or write the system refused: its reason (a full disk, a file grown too
        // large) says more than the engine's general text.
        const int primary = code & 0xff;
        const int systemError = sqlite3_system_errno(m_db);
        if ((primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN) && systemError != 0)
            message += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(systemError)) + QLatin1Char(')');
        return Refusal{code, message, offset < 0 ? -1 : QString::fromUtf8(text.left(offset)).size()};
    }

    QString describeRefusal(const Refusal &r, const QString &sql, const std::vector<QVariant> &params)
    {
        using describe::Kind;
        const QString &m = r.message;
        // "UNIQUE constraint failed: t.a, t.b", "NOT NULL constraint failed: t.a"
        auto tableAndColumns = [&m](QStringList &columns) {
            QString table;
            for (const QString &item : m.mid(m.indexOf(QLatin1String(": ")) + 2).split(QLatin1String(", "))) {
                table = item.section(QLatin1Char('.'), 0, 0);
                columns << item.section(QLatin1Char('.'), 1);
            }
            return table;
        };
        auto after = [&m](const char *prefix) {
            QString name = m.mid(qsizetype(strlen(prefix))).section(QLatin1Char('.'), -1);
            name.remove(QLatin1Char('"'));
            return name.toLower();
        };
        switch (r.code) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE: {
            QStringList columns;
            const QString table = tableAndColumns(columns);
            const QStringList values = conflictingKey(sql, params, table, columns);
            QStringList d{table.toLower()};
            for (qsizetype i = 0; i < columns.size(); ++i)
                d << columns.at(i).toLower() << values.value(i);
            return description(Kind::DuplicateKey, d);
        }
        case SQLITE_CONSTRAINT_NOTNULL: {
            QStringList columns;
            const QString table = tableAndColumns(columns);
            return description(Kind::Required, {table.toLower(), columns.value(0).toLower()});
        }
        case SQLITE_CONSTRAINT_CHECK: {
            // The width checks read "length(col) <= n".
            static const QRegularExpression width(QStringLiteral("length\\((\\w+)\\)\\s*<=\\s*(\\d+)"));
            const QRegularExpressionMatch w = width.match(m);
            if (w.hasMatch())
                return description(Kind::TooLong, {describe::targetTable(sql), w.captured(2), w.captured(1).toLower()});
            return m;
        }
        case SQLITE_CONSTRAINT_FOREIGNKEY: return describeRelation(sql, params);
        default: break;
        }
        if (sqliteBusy(r.code) == Error::Busy::Yes)
            return description(Kind::Locked);
        if (m.startsWith(QLatin1String("no such table: ")) || m.startsWith(QLatin1String("no such view: ")))
            return description(Kind::NoSuchTable, {after("no such table: ")});
        if (m.startsWith(QLatin1String("no such column: ")))
            return description(Kind::NoSuchField, {m.mid(16).remove(QLatin1Char('"')).toLower()});
        if (m.startsWith(QLatin1String("no such index: ")))
            return description(Kind::NoSuchIndex, {after("no such index: ")});
        if (m.startsWith(QLatin1String("duplicate column name: ")))
            return description(Kind::FieldExists, {after("duplicate column name: ")});
        if (m.startsWith(QLatin1String("table ")) && m.endsWith(QLatin1String(" already exists")))
            return description(Kind::TableExists, {m.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char('"')).toLower()});
        if (m.startsWith(QLatin1String("no such function: ")))
            return description(Kind::UndefinedFunction, {after("no such function: ")});
        if (m.startsWith(QLatin1String("wrong number of arguments to function "))) {
            static const QRegularExpression function(QStringLiteral("function (\\w+)\\("));
            return description(Kind::UndefinedFunction, {function.match(m).captured(1).toLower()});
        }
        if (m.startsWith(QLatin1String("incomplete input")))
            return description(Kind::Syntax);
        if (m.contains(QLatin1String("syntax error")) || m.startsWith(QLatin1String("unrecognized token")))
            return description(Kind::Syntax, {describe::wordAt(sql, r.offset)});
        return m;
    }

    // SQLite names the key a row broke, not its values: the statement runs again under
    // a savepoint, with temporary triggers noting the key of each row about to be
    // written; the last noted is the row refused. Nothing of the run stays.
    QStringList conflictingKey(const QString &sql, const std::vector<QVariant> &params, const QString &table,
                               const QStringList &columns)
    {
        QStringList news;
        for (const QString &c : columns)
            news << QStringLiteral("NEW.\"%1\"").arg(c);
        m_noted.clear();
        probe([&] {
            for (const char *event : {"INSERT", "UPDATE"})
                runStatement(QStringLiteral("CREATE TEMP TRIGGER cv_probe_%1 BEFORE %1 ON main.\"%2\" BEGIN SELECT cv_note(%3); END")
                                 .arg(QLatin1String(event), table, news.join(QLatin1String(", "))));
            runStatement(sql, params);
        });
        return m_noted;
    }

    // SQLite says only that a relation refused the statement: it runs again under a
    // savepoint with the relations checked at the end of the transaction instead, and
    // the rows that then break one tell which. A row written to the statement's table
    // that has no related record names the table it needs; otherwise the statement
    // took a record that rows of another table refer to.
    QString describeRelation(const QString &sql, const std::vector<QVariant> &params)
    {
        using describe::Kind;
        const QString target = describe::targetTable(sql);
        const bool deleting = sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive);
        QString needed, referring;
        probe([&] {
            runStatement(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
            runStatement(sql, params);
            const Result broken = runStatement(QStringLiteral("PRAGMA foreign_key_check"));
            for (int i = 0; broken.data && i < broken.data->rowCount(); ++i) {
                const QString child = broken.data->value(i, 0, adType::VarWChar).toString().toLower();
                const QString parent = broken.data->value(i, 2, adType::VarWChar).toString().toLower();
                if (!deleting && child == target && needed.isEmpty())
                    needed = parent;
                else if (parent == target && referring.isEmpty())
                    referring = child;
            }
        });
        try {
            runStatement(QStringLiteral("PRAGMA defer_foreign_keys = OFF"));
        } catch (const Refusal &) {
        }
        if (!needed.isEmpty())
            return description(Kind::RelatedRecordRequired, {needed});
        return description(Kind::RelatedRecordsExist, {referring});
    }

    // Runs work under a savepoint that is then rolled back, whatever the work met.
    template <typename Work>
    void probe(Work work)
    {
        try {
            runStatement(QStringLiteral("SAVEPOINT cv_probe"));
        } catch (const Refusal &) {
            return;
        }
        try {
            work();
        } catch (const Refusal &) {
        }
        try {
            runStatement(QStringLiteral("ROLLBACK TO cv_probe"));
            runStatement(QStringLiteral("RELEASE cv_probe"));
        } catch (const Refusal &) {
        }
    }

    static void noteKey(sqlite3_context *ctx, int argc, sqlite3_value **argv)
    {
        auto *engine = static_cast<SqliteEngine *>(sqlite3_user_data(ctx));
        engine->m_noted.clear();
        for (int i = 0; i < argc; ++i)
            engine->m_noted << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])));
        sqlite3_result_null(ctx);
    }

    void bind(sqlite3_stmt *st, int i, const QVariant &v)
    {
        if (isNull(v)) {
            sqlite3_bind_null(st, i);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            sqlite3_bind_int(st, i, v.toBool() ? -1 : 0);
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
            sqlite3_bind_int64(st, i, v.toLongLong());
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(st, i, v.toDouble());
            return;
        case QMetaType::QDateTime:
            bindText(st, i, Dialect::formatDateTime(v.toDateTime()));
            return;
        case QMetaType::QDate:
            bindText(st, i, Dialect::formatDateTime(QDateTime(v.toDate(), QTime(0, 0))));
            return;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            return;
        }
        default:
            bindText(st, i, v.toString());
        }
    }

    static void bindText(sqlite3_stmt *st, int i, const QString &s)
    {
        const QByteArray u = s.toUtf8();
        sqlite3_bind_text64(st, i, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    void cleanup()
    {
        forgetPrepared();
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_lockFd = -1;
    }

    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_readsOnly = false; // read through readingFileSystem()
    int m_lockFd = -1;
    LockWait m_lockWait;
    SqliteDialect m_dialect;
    QHash<QString, QStringList> m_keys;
    static constexpr size_t PreparedKept = 16;
    std::vector<std::pair<QByteArray, sqlite3_stmt *>> m_prepared; // the last run last
    QHash<QByteArray, TypeInfo> m_declaredTypes;
    QStringList m_noted; // the key last noted by a probe
    RowCount m_rowsFetched;
    std::shared_ptr<BlockPool> m_pool = std::make_shared<BlockPool>();
    SqliteResult *m_streaming = nullptr; // the result whose statement is still stepping
    sqlite3_stmt *m_streamStatement = nullptr;
    QString m_streamSql;
};

SqliteResult::~SqliteResult()
{
    if (m_engine)
        m_engine->endStream();
    for (Cell *block : m_blocks)
        m_pool->give(reinterpret_cast<char *>(block));
}

std::unique_ptr<ResultData> SqliteResult::nextStretch(int rows)
{
    if (m_error)
        throw *m_error;
    if (!m_engine)
        return nullptr;
    return m_engine->readStretch(*this, std::max(rows, 1));
}

void SqliteResult::fetchAll()
{
    if (m_engine)
        m_engine->finishStream();
    if (m_error)
        throw *m_error;
}

}

std::unique_ptr<Engine> openSqlite(const QString &path, FileUse use)
{
    return std::make_unique<SqliteEngine>(path, use);
}

}

namespace db {

void removeUnusedLockFile(const QString &databasePath)
{
    const QByteArray native = QFile::encodeName(lockFilePath(databasePath));
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // Held exclusively, it is in use by no connection, and one that opens it from now
    // on finds it gone once it has its lock, and makes it anew (lockDatabase).
    struct stat status {};
    if (::fstat(fd, &status) == 0 && detail::unfitFile(status).isEmpty() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && stillNames(native, fd))
        ::unlink(native.constData());
    ::close(fd);
}

}
