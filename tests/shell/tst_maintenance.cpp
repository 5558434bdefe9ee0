#include "admin_session.h"
#include "backend_builder.h"
#include "bas_blob.h"
#include "bas_maintenance.h"
#include "file_attributes.h"
#include "file_size_limit.h"
#include "file_system_stand_in.h"
#include "folder_watch.h"
#include "other_account.h"
#include "outside_writer.h"
#include "planted_names.h"
#include "frm_prune.h"
#include "swap_on_open.h"
#include "umask_scope.h"
#include "window_registry.h"
#include "recordset.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using bas_maintenance::CompactStep;
using ctl::MsgAnswer;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList computers(const QString &path)
{
    db::Connection c;
    c.open(QStringLiteral("provider=SQLite;Data Source=") + path);
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT compTag FROM Computer ORDER BY compTag"), c, db::adOpenForwardOnly, db::adLockReadOnly);
    QStringList tags;
    for (; !rs.eof(); rs.moveNext())
        tags << rs.value(QStringLiteral("compTag")).toString();
    return tags;
}

const QString BlankLine = QStringLiteral("\r\n\r\n");

QString question(const QString &first)
{
    return first + BlankLine + QStringLiteral("Make sure all other Corvane users have exited the application") + BlankLine
           + QStringLiteral("Do you wish to close the open forms and continue?");
}

// The file back-end of an administrator's session. The fixture's own connection to
// it is closed: only the program holds the file.
class FileSession {
public:
    FileSession() : a(QStringLiteral("sqlite")) {}
    bool start()
    {
        if (!a.s.ready())
            return false;
        a.start();
        path = a.backEnd().connectionString().section(QStringLiteral("Data Source="), 1);
        a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-1')"));
        a.backEnd().close();
        return a.s.main.loads == 1;
    }
    ScriptedMessageService &messages() { return a.s.ctx.messages; }
    // Answers the restore's questions so that it restores `backup`: Yes, the file, Yes,
    // "yes", and OK to what it tells.
    void answerRestoreOf(const QString &backup)
    {
        messages().expect(MsgAnswer::Yes);
        messages().answerFile(backup);
        messages().expect(MsgAnswer::Yes);
        messages().answerInput(QStringLiteral("yes"));
        messages().expect(MsgAnswer::Ok);
    }
    // Pages written and freed again: room for a compaction to win back.
    void leaveRoomToWinBack()
    {
        a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag, compNotes) VALUES ('PC-BIG', '%1')")
                                       .arg(QString(200000, QLatin1Char('x'))));
        a.session().dbConn.execute(QStringLiteral("DELETE FROM Computer WHERE compTag = 'PC-BIG'"));
    }

    AdminSession a;
    QString path;
};

// Another copy of the program, started on the same back-end in a process of its own:
// it connects and waits at its login with the file open, as a colleague's workstation
// does. Ended when the object goes.
class RunningCopy {
public:
    // Empty when the copy is running and holds the file; otherwise why not.
    QString start(const QString &backEnd)
    {
        const QString program = QDir(qEnvironmentVariable("CORVANE_HOME")).filePath(QStringLiteral("corvane"));
        if (!QFileInfo(program).isExecutable())
            return QStringLiteral("the program is not built at ") + program;
        // Its own program folder, whose settings point at the back-end.
        const QString local = m_home.filePath(QStringLiteral("cv_ini.mdb"));
        schema::createLocalFile(local);
        {
            db::Connection c;
            c.open(QStringLiteral("provider=SQLite;Data Source=") + local);
            c.execute(QStringLiteral("INSERT INTO tbl_local (CVdataPath, cvAccess, cvSQL, CVuseAccessDefault, CVaccessProvider, "
                                     "CVlastLoginID) VALUES (%1, -1, 0, -1, 'SQLite', 'admin')")
                          .arg(db::Dialect::textLiteral(backEnd)));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), m_home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program, {});
        if (!m_process.waitForStarted())
            return QStringLiteral("the program did not start: ") + m_process.errorString();
        // It holds the back-end once it has the lock on its lock file: it looks at the
        // file before it takes the lock, and keeps it open from then on.
        const QString target = QFileInfo(backEnd).canonicalFilePath();
        const auto holding = [&] { return holdsFileLock(m_process.processId(), db::lockFilePath(target)) && holds(target); };
        if (QTest::qWaitFor([&] { return m_process.state() != QProcess::Running || holding(); }, 30000) && holding())
            return {};
        if (m_process.state() != QProcess::Running)
            return QStringLiteral("the program ended before it opened the back-end");
        return QStringLiteral("the program did not open the back-end within 30 seconds");
    }

    ~RunningCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    // Whether the process has the file open, from its descriptors.
    bool holds(const QString &file) const
    {
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(m_process.processId()));
        for (const QFileInfo &fd : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == file)
                return true;
        return false;
    }

    QTemporaryDir m_home;
    QProcess m_process;
};

// This thread, run by root, checked for files as a plain account is, for as long as
// the object lives: without root's rights to read, write and search what a file's
// owner, group and mode do not grant (so root may not write a folder of another
// account whose mode lets only its owner write). ready() says whether they were put down.
class WithoutRootsRights {
public:
    WithoutRootsRights()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[right / 32].effective &= ~(1u << (right % 32));
        m_ready = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutRootsRights()
    {
        if (m_ready)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutRootsRights(const WithoutRootsRights &) = delete;
    WithoutRootsRights &operator=(const WithoutRootsRights &) = delete;

    bool ready() const { return m_ready; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_ready = false;
};

using Command = void (*)(frm_control &);

// The mode, owner and group of a file.
struct Attributes {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    bool operator==(const Attributes &) const = default;
};

Attributes attributesOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {mode_t(status.st_mode & 07777), status.st_uid, status.st_gid};
}

char *toString(const Attributes &a)
{
    return qstrdup(QStringLiteral("mode %1, owner %2, group %3").arg(a.mode, 4, 8, QLatin1Char('0')).arg(a.owner).arg(a.group).toUtf8());
}

// The accounts of the checks of who may read what the program makes from a shared
// back-end: the group that shares it, and the primary group of the account that
// works on it, which is not in the back-end's.
constexpr gid_t SharedGroup = 4302;
constexpr gid_t WorkersGroup = 4303;
constexpr uid_t Worker = 65534;

// Why a file made from a 0660 back-end of SharedGroup grants what it may not: more
// mode bits than the back-end, or group bits for another group. Empty when it grants
// nothing more.
QString grantsMoreThanTheBackEnd(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QFileInfo(path).fileName() + QStringLiteral(": missing");
    const mode_t mode = status.st_mode & 07777;
    if ((mode & ~mode_t(0660)) == 0 && (status.st_gid == SharedGroup || (mode & 070) == 0))
        return {};
    return QStringLiteral("%1: mode %2, group %3").arg(QFileInfo(path).fileName()).arg(mode, 4, 8, QLatin1Char('0')).arg(status.st_gid);
}

// SQLite's file system as the program uses it, looking at each journal as SQLite
// has just made it, before anything is written into it.
sqlite3_vfs *realFiles = nullptr;
sqlite3_vfs watchedFiles;
QStringList journalsGrantingMore;
int journals = 0;

int openWatched(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    const int rc = realFiles->xOpen(realFiles, name, file, flags, outFlags);
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_JOURNAL)) {
        ++journals;
        const QString why = grantsMoreThanTheBackEnd(QFile::decodeName(name));
        if (!why.isEmpty())
            journalsGrantingMore << why;
    }
    return rc;
}

void watchJournals()
{
    realFiles = sqlite3_vfs_find(nullptr);
    watchedFiles = *realFiles;
    watchedFiles.zName = "watched";
    watchedFiles.xOpen = openWatched;
    sqlite3_vfs_register(&watchedFiles, 1);
}

// The part of the program's process run as the worker (an account of WorkersGroup,
// in the given groups): a backup of the back-end, then its compaction. Prints the
// journals that granted more than the back-end, then how many were seen.
int workAsAnotherAccount(const QStringList &args)
{
    std::vector<gid_t> groups;
    for (const QString &g : args.at(0).split(QLatin1Char(','), Qt::SkipEmptyParts))
        groups.push_back(gid_t(g.toUInt()));
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(WorkersGroup) != 0 || ::setuid(Worker) != 0) {
        std::fprintf(stderr, "could not become the worker: %s\n", std::strerror(errno));
        return 2;
    }
    watchJournals();
    try {
        bas_maintenance::backupFile(args.at(1), args.at(2));
        bas_maintenance::compactFile(args.at(1));
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    for (const QString &why : journalsGrantingMore)
        std::printf("%s\n", qPrintable(why));
    std::printf("%d journals\n", journals);
    return 0;
}

// The part of the program's process run on a file system without unnamed temporary
// files (the stand-in): a backup of the back-end, a restore over it, its compaction.
int workWithoutUnnamedFiles(const QStringList &args)
{
    try {
        bas_maintenance::backupFile(args.at(0), args.at(1));
        bas_maintenance::restoreFile(args.at(0), args.at(2));
        bas_maintenance::compactFile(args.at(0));
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}

// SQLite's file system as the compaction uses it, with another account of the folder's
// group swapping the work file for a link at the worst moment: after it was made,
// right before SQLite looks up the name to write the compacted database into.
sqlite3_vfs *plainFiles = nullptr;
sqlite3_vfs swappingFiles;
QString swappedName;
QString swappedIn;

int fullPathSwapping(sqlite3_vfs *, const char *name, int size, char *out)
{
    if (!swappedName.isEmpty() && QFile::decodeName(name) == swappedName) {
        ::rename(QFile::encodeName(swappedIn).constData(), QFile::encodeName(swappedName).constData());
        swappedName.clear();
    }
    return plainFiles->xFullPathname(plainFiles, name, size, out);
}

// Everything in a folder, hidden names included.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}


// Another account of the back-end's group, in the folder they share.
constexpr uid_t Intruder = 65533;

// The part of the program's process that compacts the back-end while its work file is
// swapped for a link to `victim`: right after the engine wrote it, just before it
// replaces the back-end, or (the stand-in) in the rename that replaces it. Run as
// root or, given the groups, as the worker. Prints what it was told; exits 0 when
// the compaction said it succeeded, 1 when it was refused, 3 when nothing was swapped.
int compactWhileSwapped(const QStringList &args)
{
    const QString moment = args.at(1);
    const QString path = args.at(2);
    const QString victim = args.at(3);
    if (!args.at(0).isEmpty()) {
        std::vector<gid_t> groups;
        for (const QString &g : args.at(0).split(QLatin1Char(','), Qt::SkipEmptyParts))
            groups.push_back(gid_t(g.toUInt()));
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(WorkersGroup) != 0 || ::setuid(Worker) != 0) {
            std::fprintf(stderr, "could not become the worker: %s\n", std::strerror(errno));
            return 2;
        }
    }
    const QString work = bas_maintenance::workFilePath(path);
    bool swapped = moment == QLatin1String("rename");
    const CompactStep at = moment == QLatin1String("written") ? CompactStep::SecondCopy : CompactStep::Replace;
    // The moment the engine looks up the work file's name to open it: SQLite's file
    // system, swapping it then.
    static std::function<void()> onLookUp;
    static QString lookedUp;
    static sqlite3_vfs lookingUp;
    if (moment == QLatin1String("lookup")) {
        plainFiles = sqlite3_vfs_find(nullptr);
        lookingUp = *plainFiles;
        lookingUp.zName = "swapping on look-up";
        lookingUp.xFullPathname = [](sqlite3_vfs *, const char *name, int size, char *out) {
            if (onLookUp && QFile::decodeName(name) == lookedUp)
                std::exchange(onLookUp, {})();
            return plainFiles->xFullPathname(plainFiles, name, size, out);
        };
        sqlite3_vfs_register(&lookingUp, 1);
        lookedUp = work;
        onLookUp = [&] {
            swapped = actAsAnotherAccount(Intruder, SharedGroup, {SharedGroup}, [&] { return swapForLink(work, victim); });
        };
    }
    try {
        bas_maintenance::compactFile(path, [&](CompactStep now) {
            if (now != at || moment == QLatin1String("rename") || moment == QLatin1String("lookup"))
                return;
            // Where this process may, the swap is another account's.
            swapped = actAsAnotherAccount(Intruder, SharedGroup, {SharedGroup}, [&] { return swapForLink(work, victim); });
        });
    } catch (const db::Error &e) {
        std::printf("%s\n", qPrintable(e.description()));
        return swapped ? 1 : 3;
    }
    std::printf("Compact & Repair was successful\n");
    return swapped ? 0 : 3;
}

// The back-end's folder and file as the group shares them, where this process may (run
// as root): the folder 02770 and the file 0660 of SharedGroup; no lock file is left,
// which another account could not open.
void shareWithTheGroup(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    for (const QString &lock : QDir(folder).entryList({QStringLiteral("*.lck")}, QDir::Files))
        QVERIFY(QFile::remove(QDir(folder).filePath(lock)));
    if (::geteuid() != 0)
        return;
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, SharedGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, SharedGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0660), 0);
}

// A private file of the account that compacts (the worker, or root), in a folder only
// it may enter: holding `secret`, or a FIFO where `secret` is null.
void makePrivateFile(const QTemporaryDir &own, const QString &file, bool worker, const QByteArray *secret)
{
    if (secret)
        writeFile(file, *secret);
    else
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    QCOMPARE(::chmod(QFile::encodeName(own.path()).constData(), 0700), 0);
    if (worker) {
        QCOMPARE(::chown(QFile::encodeName(own.path()).constData(), Worker, WorkersGroup), 0);
        QCOMPARE(::chown(QFile::encodeName(file).constData(), Worker, WorkersGroup), 0);
    }
}

// The part of the program's process that replaces the back-end: its compaction
// ("compaction" path), or the restore of a backup over it ("restore" path backup).
// Prints what it was told; exits 0 when it was done, 1 when it was refused.
int replaceBackEnd(const QStringList &args)
{
    try {
        if (args.at(0) == QLatin1String("compaction"))
            bas_maintenance::compactFile(args.at(1));
        else
            bas_maintenance::restoreFile(args.at(1), args.at(2));
    } catch (const db::Error &e) {
        std::printf("%s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("done\n");
    return 0;
}

// The same, run as the worker, outside the back-end's group.
int replaceAsOutsider(const QStringList &args)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(WorkersGroup) != 0 || ::setuid(Worker) != 0) {
        std::fprintf(stderr, "could not become the worker: %s\n", std::strerror(errno));
        return 2;
    }
    return replaceBackEnd(args);
}

// Another workstation amid a transaction on the back-end at `path`, in a process of its
// own: it begins one that saves the computer `tag`, its journal beside the file (its
// header written at once, as SQLite writes it where it does not wait for the disk:
// the journal shows what it holds to whoever opens it), says "ready", and waits for a
// line on its input; then it commits and says "committed", or what failed.
int transactionUnderWay(const QString &path, const QString &tag)
{
    sqlite3 *db = nullptr;
    const QByteArray begin = QStringLiteral("PRAGMA synchronous = OFF; BEGIN IMMEDIATE; "
                                            "INSERT INTO Computer (compTag) VALUES ('%1')")
                                 .arg(tag)
                                 .toUtf8();
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, begin.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::printf("failed: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::printf("failed: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::printf("committed\n");
    sqlite3_close(db);
    return 0;
}

// Another workstation, in a process of its own, on the back-end at `path`: it holds
// the file the name names with an exclusive lock (no one may even read it meanwhile),
// says "holding", and waits for a line on its input; by then another file has taken
// the name. It begins a transaction on that file, saving the computer `tag` (its
// journal beside the name, its header written at once), then lets the first file go
// and says "writing"; at the next line it commits and says "committed", or what failed.
int holdThenWriteTheNewFile(const QString &path, const QString &tag)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray begin = QStringLiteral("PRAGMA synchronous = OFF; BEGIN IMMEDIATE; "
                                            "INSERT INTO Computer (compTag) VALUES ('%1')")
                                 .arg(tag)
                                 .toUtf8();
    sqlite3 *held = nullptr;
    sqlite3 *next = nullptr;
    const auto failed = [](sqlite3 *db) {
        std::printf("failed: %s\n", sqlite3_errmsg(db));
        return 1;
    };
    if (sqlite3_open_v2(name.constData(), &held, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(held, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(held);
    std::printf("holding\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    if (sqlite3_open_v2(name.constData(), &next, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(next, begin.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(next);
    if (sqlite3_exec(held, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(held);
    sqlite3_close(held);
    std::printf("writing\n");
    std::fflush(stdout);
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    if (sqlite3_exec(next, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(next);
    std::printf("committed\n");
    sqlite3_close(next);
    return 0;
}

// A writer outside the program, in a process of its own: it begins a transaction on
// the back-end at `path` with a first change (its journal beside the file), says
// "ready", and waits for a line on its input; then it changes enough to spill its
// changes into the file it opened (the journal, now counting its pages, before them),
// says "spilled" and ends without committing or closing, as a process that is killed
// does: its journal is hot, and the next opening of that name rolls it back.
int writeUnderWay(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "PRAGMA cache_size = 10; BEGIN IMMEDIATE; INSERT INTO Computer (compTag) VALUES ('PC-PENDING')",
                        nullptr, nullptr, nullptr)
               != SQLITE_OK) {
        std::fprintf(stdout, "failed: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    for (int i = 0; i < 200; ++i) {
        const QByteArray sql = QStringLiteral("INSERT INTO Computer (compTag, compNotes) VALUES ('PC-SPILL-%1', printf('%.3000c', 'x'))")
                                   .arg(i)
                                   .toUtf8();
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stdout, "failed: %s\n", sqlite3_errmsg(db));
            std::fflush(stdout);
            ::_exit(1);
        }
    }
    std::fprintf(stdout, "spilled\n");
    std::fflush(stdout);
    ::_exit(0);
}

// Which file a name names now (links followed); none where it names nothing.
std::optional<db::FileIdentity> identityOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return db::FileIdentity{status.st_dev, status.st_ino};
}

// Whether this process has the file open, from its descriptors.
bool openHere(const db::FileIdentity &file)
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (identityOf(descriptors.filePath(fd)) == file)
            return true;
    return false;
}

// Opens `workstation` on the back-end at `path`, as a workstation's start does; what
// it was refused, if anything.
std::optional<db::Error> startOn(db::Connection &workstation, const QString &path)
{
    try {
        workstation.open(QStringLiteral("provider=SQLite;Data Source=") + path);
    } catch (const db::Error &e) {
        return e;
    }
    return std::nullopt;
}

// A workstation's start on the back-end at `path`, in a process of its own: prints
// "opened" and the computers it reads through the connection it opened, or "busy: " or
// "refused: " followed by what it was told.
int startInProcess(const QString &path)
{
    db::Connection workstation;
    if (const std::optional<db::Error> refusal = startOn(workstation, path)) {
        std::printf("%s: %s\n", refusal->isBusy() ? "busy" : "refused", qPrintable(refusal->description()));
        return 0;
    }
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT compTag FROM Computer ORDER BY compTag"), workstation, db::adOpenForwardOnly,
            db::adLockReadOnly);
    QStringList tags;
    for (; !rs.eof(); rs.moveNext())
        tags << rs.value(QStringLiteral("compTag")).toString();
    std::printf("opened %s\n", qPrintable(tags.join(QLatin1Char(' '))));
    return 0;
}

// Gives the file at `path` the time of its last change `when`.
bool setChangedAt(const QString &path, const QDateTime &when)
{
    const struct timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The state of a process as the system shows it ('R', 'S', 'T' when stopped, 'Z' when
// ended), or 0 where there is none.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) S ...": the name may hold anything but ends with the last ')'.
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

bool stillRunning(qint64 pid)
{
    const char state = processState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

// Starts this program in `process` with `args` on the file-system stand-in `standIn`
// and waits, while it runs, until the stand-in has stopped it; its process id, or 0
// where it did not start.
qint64 startUntilStopped(QProcess &process, const FileSystemStandIn &standIn, const QStringList &args)
{
    process.setProcessEnvironment(standIn.environment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), args);
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    while (stillRunning(pid) && processState(pid) != 'T')
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return pid;
}

// A back-end holding 'PC-1' and 'PC-2', a backup of it taken before 'PC-2' was added,
// and the name a restore is given for it: its own, or a link to its file in the
// test's folder.
class BackEndToRestore {
public:
    // Checks as it goes: the test stops where QTest::currentTestFailed() says so.
    void make(bool linked)
    {
        QVERIFY(f.start());
        f.a.session().unload();
        file = db::fileBehind(f.path);
        backup = dir.filePath(QStringLiteral("monday.mdb"));
        QVERIFY(QFile::copy(f.path, backup));
        QCOMPARE(commitOutside(f.path, QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')")), SQLITE_OK);
        backEnd = linked ? dir.filePath(QStringLiteral("CorvanBE.mdb")) : f.path;
        if (linked)
            QVERIFY(QFile::link(file, backEnd));
    }
    // Starts in `replacer` the restore of the backup on a file system that cannot swap
    // two names, stopped right after it moved the back-end aside; its process id, or 0
    // where it did not start.
    qint64 restoreUntilMovedAside(QProcess &replacer) const
    {
        FileSystemStandIn restoring;
        restoring.noRenameFlags = true;
        restoring.stopAfterRenameOf = file;
        return startUntilStopped(replacer, restoring,
                                 {QStringLiteral("--replace"), QStringLiteral("restore"), backEnd, backup});
    }

    FileSession f;
    QTemporaryDir dir;
    QString file;    // the back-end's file
    QString backup;
    QString backEnd; // the name the restore and the starts are given
};

}

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(CompactStep)
Q_DECLARE_METATYPE(ctl::MsgAnswer)
Q_DECLARE_METATYPE(ctl::MsgDefault)
Q_DECLARE_METATYPE(ctl::PromptKind)

class TestMaintenance : public QObject {
    Q_OBJECT

private slots:
    void backupAndRestoreRoundTrip();
    void cancelledFileDialogsRestartSilently_data();
    void cancelledFileDialogsRestartSilently();
    void anotherCopyOfTheProgramKeepsTheFile_data();
    void anotherCopyOfTheProgramKeepsTheFile();
    void noAtTheFirstQuestionChangesNothing_data();
    void noAtTheFirstQuestionChangesNothing();
    void restoreRefusesWhatIsNoBackEnd_data();
    void restoreRefusesWhatIsNoBackEnd();
    void aBackupNamedLikeAJournalOrLogIsRestored_data();
    void aBackupNamedLikeAJournalOrLogIsRestored();
    void aFileUnderTheJournalsNameThatIsNoJournalIsLeft_data();
    void aFileUnderTheJournalsNameThatIsNoJournalIsLeft();
    void restoreNeedsBothConfirmations_data();
    void restoreNeedsBothConfirmations();
    void aBackupWhereTheAccountMayNotWriteIsRestored_data();
    void aBackupWhereTheAccountMayNotWriteIsRestored();
    void aBackupThatCannotBeReadNowIsNotCalledNoBackEnd();
    void aFullDiskGivesTheSystemsReason_data();
    void aFullDiskGivesTheSystemsReason();
    void compactionReplacesTheFileAndKeepsASecondCopy();
    void compactionAndRestoreKeepTheFilesModeOwnerAndGroup_data();
    void compactionAndRestoreKeepTheFilesModeOwnerAndGroup();
    void compactionThroughALinkCompactsTheFileItNames();
    void compactionNeverWidensWhoMayRead_data();
    void compactionNeverWidensWhoMayRead();
    void exclusiveUseSeesEveryNameOfTheFile_data();
    void exclusiveUseSeesEveryNameOfTheFile();
    void aBackupGrantsNoMoreThanTheBackEnd_data();
    void aBackupGrantsNoMoreThanTheBackEnd();
    void filesMadeFromABackEndTakeItsGroup_data();
    void filesMadeFromABackEndTakeItsGroup();
    void aFailedCompactionStepLeavesTheBackEnd_data();
    void aFailedCompactionStepLeavesTheBackEnd();
    void aWorkFileOfAnEarlierRunIsRefused();
    void aCompactionThatFailsOnAFullDiskLeavesNothingBeside();
    void aSecondCopyThatCannotBeWrittenKeepsTheWorkFile();
    void linksBesideTheBackEndAreNeverFollowed_data();
    void linksBesideTheBackEndAreNeverFollowed();
    void aWorkFileSwappedForALinkIsNeverWrittenThrough();
    void withoutUnnamedFilesNoCopyIsEverReadableByOthers();
    void aRestoreKilledLeavesNothingAfterTheNextCommand_data();
    void aRestoreKilledLeavesNothingAfterTheNextCommand();
    void aWorkFileSwappedAfterItWasWrittenNeverTakesTheBackEndsPlace_data();
    void aWorkFileSwappedAfterItWasWrittenNeverTakesTheBackEndsPlace();
    void aCopySwappedForTheBackEndHoldsTheBackEndsBytes_data();
    void aCopySwappedForTheBackEndHoldsTheBackEndsBytes();
    void aWorkFileSwappedWhileTheEngineOpensItIsNeverOpened_data();
    void aWorkFileSwappedWhileTheEngineOpensItIsNeverOpened();
    void withoutSwappingTwoNamesTheReplaceSaysWhatTheBackEndsNameNames();
    void aRestoreCopiesTheFileItCheckedWithTheHeldFilesAttributes_data();
    void aRestoreCopiesTheFileItCheckedWithTheHeldFilesAttributes();
    void aReplaceThatCannotKeepTheBackEndSharedIsRefused_data();
    void aReplaceThatCannotKeepTheBackEndSharedIsRefused();
    void aRestoreReplacesOnlyTheBackEndItHolds_data();
    void aRestoreReplacesOnlyTheBackEndItHolds();
    void theConfirmationNamesTheFileALinkLeadsTo_data();
    void theConfirmationNamesTheFileALinkLeadsTo();
    void aCommitBetweenTheCopyAndTheReplaceIsNeverLost_data();
    void aCommitBetweenTheCopyAndTheReplaceIsNeverLost();
    void aBackEndInTheLogsModeLosesNothing_data();
    void aBackEndInTheLogsModeLosesNothing();
    void aBackEndOpenElsewhereInTheLogsModeIsRefused_data();
    void aBackEndOpenElsewhereInTheLogsModeIsRefused();
    void aWriteUnderWayOutsideIsNeverRolledBackIntoTheNewFile_data();
    void aWriteUnderWayOutsideIsNeverRolledBackIntoTheNewFile();
    void aBackupInTheLogsModeIsRestoredWholeOrRefused_data();
    void aBackupInTheLogsModeIsRestoredWholeOrRefused();
    void aStartBesideAReplaceOpensTheFileThatTookItsPlace_data();
    void aStartBesideAReplaceOpensTheFileThatTookItsPlace();
    void aStartWhoseLookWaitedOnTheReplacedFileOpensTheNewOne();
    void aStartWhileARestoreHasMovedTheBackEndAsideIsBusy_data();
    void aStartWhileARestoreHasMovedTheBackEndAsideIsBusy();
    void aStartThatAsksAfterTheRestoreEndedOpensTheRestoredBackEnd_data();
    void aStartThatAsksAfterTheRestoreEndedOpensTheRestoredBackEnd();
    void everyFileAsideIsNamedWithItsTime_data();
    void everyFileAsideIsNamedWithItsTime();
};

void TestMaintenance::backupAndRestoreRoundTrip()
{
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    writeFile(backup, "an older backup");
    frm_prune::open(f.a.session()).ShowMe();
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_prune")));

    // The chosen file exists: No chooses again, Yes replaces it.
    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerFile(backup);
    f.messages().expect(MsgAnswer::No);
    f.messages().answerFile(backup);
    f.messages().expect(MsgAnswer::Yes);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::backupDatabase(f.a.session());
    const QString replace = QStringLiteral("Do you want to replace the existing ") + backup;
    QCOMPARE(f.messages().texts(),
             QStringList({question(QStringLiteral("To backup the database, all forms must first be closed. ")), replace,
                          replace, QStringLiteral("Successfully backed up database as ") + backup}));
    const ctl::Prompt save = f.messages().prompts().at(1);
    QCOMPARE(save.kind, ctl::PromptKind::SaveFile);
    QCOMPARE(save.defaultText, bas_maintenance::proposedBackupName(QDate::currentDate()));
    QCOMPARE(save.filter, QStringLiteral("Microsoft Database (*.mdb)|*.mdb"));
    QCOMPARE(bytesOf(backup), bytesOf(f.path));
    QCOMPARE(f.a.s.main.loads, 2);
    // The other windows were closed before the session went.
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_prune")));

    // A change after the backup goes with the restore.
    f.a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')"));
    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerFile(backup);
    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerInput(QStringLiteral("YES"));
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::restoreDatabase(f.a.session());
    QCOMPARE(f.messages().texts().mid(4),
             QStringList({question(QStringLiteral("To restore the database, all forms must first be closed. ")),
                          QStringLiteral("Are you sure you want to replace the current database '") + f.path
                              + QStringLiteral("' with '") + backup + QStringLiteral("' ?"),
                          QStringLiteral("Proceeding will overwrite the current database.  You must type 'yes' to "
                                         "continue this operation."),
                          QStringLiteral("Successfully restored monday.mdb")}));
    QCOMPARE(f.messages().prompts().at(8).defaultButton, ctl::MsgDefault::Button2);
    QCOMPARE(f.messages().prompts().at(9).title, QStringLiteral("OVERWRITE CONFIRMATION!!!!"));
    QCOMPARE(bytesOf(f.path), bytesOf(backup));
    QCOMPARE(f.a.s.main.loads, 3);
    QVERIFY(f.a.session().dbConn.isOpen());
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
}

void TestMaintenance::cancelledFileDialogsRestartSilently_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("backup") << Command(&bas_maintenance::backupDatabase);
    QTest::newRow("restore") << Command(&bas_maintenance::restoreDatabase);
}

void TestMaintenance::cancelledFileDialogsRestartSilently()
{
    QFETCH(Command, command);
    FileSession f;
    QVERIFY(f.start());
    const QByteArray before = bytesOf(f.path);
    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerFile(std::nullopt);
    f.a.expectRestart();
    command(f.a.session());
    QCOMPARE(f.messages().texts().size(), 1);
    QCOMPARE(f.a.s.main.loads, 2);
    QCOMPARE(bytesOf(f.path), before);
}

void TestMaintenance::anotherCopyOfTheProgramKeepsTheFile_data()
{
    QTest::addColumn<Command>("command");
    // The other copy: a connection of this process, or the program running in a
    // process of its own.
    QTest::addColumn<bool>("ownProcess");
    for (const bool ownProcess : {false, true}) {
        const char *holder = ownProcess ? "program running" : "connection";
        QTest::addRow("backup, %s", holder) << Command(&bas_maintenance::backupDatabase) << ownProcess;
        QTest::addRow("restore, %s", holder) << Command(&bas_maintenance::restoreDatabase) << ownProcess;
        QTest::addRow("compaction, %s", holder) << Command(&bas_maintenance::compactRepairDataFiles) << ownProcess;
    }
}

void TestMaintenance::anotherCopyOfTheProgramKeepsTheFile()
{
    QFETCH(Command, command);
    QFETCH(bool, ownProcess);
    FileSession f;
    QVERIFY(f.start());
    const QByteArray before = bytesOf(f.path);
    db::Connection otherWorkstation;
    RunningCopy otherProgram;
    if (ownProcess) {
        const QString failed = otherProgram.start(f.path);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    } else {
        otherWorkstation.open(QStringLiteral("provider=SQLite;Data Source=") + f.path);
    }

    f.messages().expect(MsgAnswer::Yes);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    command(f.a.session());
    const QString text = f.messages().texts().last();
    QVERIFY2(text.startsWith(QStringLiteral("Corvane could not obtain exclusive access to '") + f.path + QStringLiteral("'\r\n\r\n")),
             qPrintable(text));
    QVERIFY(text.size() > (QStringLiteral("Corvane could not obtain exclusive access to '") + f.path + QStringLiteral("'\r\n\r\n")).size());
    QCOMPARE(f.messages().prompts().last().icon, ctl::MsgIcon::Information);
    // No file dialog, nothing written, and the session back.
    QCOMPARE(f.messages().prompts().size(), 2);
    QCOMPARE(bytesOf(f.path), before);
    QVERIFY(!QFile::exists(bas_maintenance::workFilePath(f.path)));
    QVERIFY(!QFile::exists(bas_maintenance::secondCopyPath(f.path)));
    QCOMPARE(f.a.s.main.loads, 2);
}

void TestMaintenance::noAtTheFirstQuestionChangesNothing_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<ctl::MsgDefault>("defaultButton");
    QTest::newRow("backup") << Command(&bas_maintenance::backupDatabase) << ctl::MsgDefault::Button1;
    QTest::newRow("restore") << Command(&bas_maintenance::restoreDatabase) << ctl::MsgDefault::Button1;
    QTest::newRow("compaction") << Command(&bas_maintenance::compactRepairDataFiles) << ctl::MsgDefault::Button2;
}

void TestMaintenance::noAtTheFirstQuestionChangesNothing()
{
    QFETCH(Command, command);
    QFETCH(ctl::MsgDefault, defaultButton);
    FileSession f;
    QVERIFY(f.start());
    f.messages().expect(MsgAnswer::No);
    command(f.a.session());
    QCOMPARE(f.messages().prompts().size(), 1);
    QCOMPARE(f.messages().prompts().at(0).icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(f.messages().prompts().at(0).defaultButton, defaultButton);
    // The session went on as it was: no restart.
    QCOMPARE(f.a.s.main.loads, 1);
    QVERIFY(f.a.session().dbConn.isOpen());
}

void TestMaintenance::restoreRefusesWhatIsNoBackEnd_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("text file") << "text" << "' is not a Corvane database and was not restored.\r\n\r\n";
    const char *noSettings = "' is not a Corvane database and was not restored.\r\n\r\nThe table or query 'CVInit' "
                             "cannot be found. Make sure it exists and that its name is spelled correctly.";
    QTest::newRow("database without settings") << "empty" << noSettings;
    // A name that ends as SQLite's journal's does names a database of its own.
    QTest::newRow("database without settings, named like a journal") << "empty journal name" << noSettings;
    QTest::newRow("the back-end itself") << "itself" << "' is the current database itself. Choose a backup file to restore.";
    // Another account of a shared folder may put one under a backup's name: it is
    // refused at once, never waited on while the back-end is held.
    QTest::newRow("a FIFO") << "fifo" << "' is not a Corvane database and was not restored.\r\n\r\n";
}

void TestMaintenance::restoreRefusesWhatIsNoBackEnd()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir dir;
    QString chosen = dir.filePath(kind == QLatin1String("empty journal name") ? QStringLiteral("x-journal")
                                                                              : QStringLiteral("chosen.mdb"));
    if (kind == QLatin1String("text"))
        writeFile(chosen, "just some notes\n");
    else if (kind.startsWith(QLatin1String("empty")))
        writeFile(chosen, QByteArray());
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
    else
        chosen = f.path;
    const QByteArray before = bytesOf(f.path);

    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerFile(chosen);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::restoreDatabase(f.a.session());
    const QString text = f.messages().texts().last();
    QVERIFY2(text.startsWith(QLatin1Char('\'') + chosen + refusal), qPrintable(text));
    QCOMPARE(bytesOf(f.path), before);
    QCOMPARE(f.a.s.main.loads, 2);
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
    // Looking at the chosen file leaves nothing beside it.
    if (kind != QLatin1String("itself"))
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System), QStringList({QFileInfo(chosen).fileName()}));
}

// A backup whose name ends as SQLite's journal's or log's does is a database of its
// own, restored as any other.
void TestMaintenance::aBackupNamedLikeAJournalOrLogIsRestored_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("named like a journal") << "monday.mdb-journal";
    QTest::newRow("named like a log") << "monday.mdb-wal";
}

void TestMaintenance::aBackupNamedLikeAJournalOrLogIsRestored()
{
    QFETCH(QString, name);
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir dir;
    const QString backup = dir.filePath(name);
    QVERIFY(QFile::copy(f.path, backup));
    f.a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')"));

    f.answerRestoreOf(backup);
    f.a.expectRestart();
    bas_maintenance::restoreDatabase(f.a.session());
    QCOMPARE(f.messages().texts().last(), QStringLiteral("Successfully restored ") + name);
    QCOMPARE(f.a.s.main.loads, 2);
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
}

// A file under the back-end's journal name that is no journal (a text file), there
// before the restore or put there once the restore holds the back-end alone: the
// restore is refused with the file's name, and so is the start that follows; the
// back-end, the file and the names in the folder stay as they were.
void TestMaintenance::aFileUnderTheJournalsNameThatIsNoJournalIsLeft_data()
{
    QTest::addColumn<bool>("onceHeld");
    QTest::newRow("there before the restore") << false;
    QTest::newRow("put there once the restore holds the back-end") << true;
}

void TestMaintenance::aFileUnderTheJournalsNameThatIsNoJournalIsLeft()
{
    QFETCH(bool, onceHeld);
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    const QString journal = QFileInfo(f.path).canonicalFilePath() + QStringLiteral("-journal");
    const QByteArray text = QByteArray("Inventory notes\n").repeated(100);
    const auto put = [&] { writeFile(journal, text); };
    if (!onceHeld)
        put();
    const QByteArray before = bytesOf(f.path);
    const QString folder = QFileInfo(f.path).absolutePath();
    QStringList names = namesIn(folder);
    if (onceHeld)
        (names << QFileInfo(journal).fileName()).sort();

    f.messages().expect(MsgAnswer::Yes);
    if (onceHeld) {
        f.messages().answerFile(backup);
        f.messages().expect(MsgAnswer::Yes, put);
        f.messages().answerInput(QStringLiteral("yes"));
    }
    f.messages().expect(MsgAnswer::Ok);
    f.messages().expect(MsgAnswer::Ok);
    bas_maintenance::restoreDatabase(f.a.session());
    const QStringList texts = f.messages().texts();
    QCOMPARE(texts.size(), onceHeld ? 5 : 3);
    for (const QString &told : texts.mid(texts.size() - 2))
        QVERIFY2(told.contains(QLatin1Char('\'') + journal + QLatin1Char('\'')) && told.contains(QLatin1String("Move it away")),
                 qPrintable(told));
    QCOMPARE(f.a.s.wizard.shownModal, 1);
    QCOMPARE(bytesOf(f.path), before);
    QCOMPARE(bytesOf(journal), text);
    QCOMPARE(namesIn(folder), names);
}

void TestMaintenance::restoreNeedsBothConfirmations_data()
{
    QTest::addColumn<MsgAnswer>("sure");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("not sure") << MsgAnswer::No << QString() << QString();
    QTest::newRow("y is not yes") << MsgAnswer::Yes << "y" << "Restore operation canceled";
    QTest::newRow("cancelled input") << MsgAnswer::Yes << "" << "Restore operation canceled";
}

void TestMaintenance::restoreNeedsBothConfirmations()
{
    QFETCH(MsgAnswer, sure);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("b.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    f.a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')"));
    const QByteArray before = bytesOf(f.path);

    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerFile(backup);
    f.messages().expect(sure);
    if (sure == MsgAnswer::Yes) {
        f.messages().answerInput(typed);
        f.messages().expect(MsgAnswer::Ok);
    }
    f.a.expectRestart();
    bas_maintenance::restoreDatabase(f.a.session());
    if (!result.isEmpty())
        QCOMPARE(f.messages().texts().last(), result);
    QCOMPARE(bytesOf(f.path), before);
    QCOMPARE(f.a.s.main.loads, 2);
}

void TestMaintenance::aBackupWhereTheAccountMayNotWriteIsRestored_data()
{
    QTest::addColumn<bool>("withLockFile");
    QTest::newRow("without a lock file") << false;
    QTest::newRow("with the lock file it had") << true;
}

// A backup kept where the account that restores it may not write (an archive folder
// of another account, a read-only share): read as a back-end on read-only media is,
// and restored; nothing is made beside it.
void TestMaintenance::aBackupWhereTheAccountMayNotWriteIsRestored()
{
    QFETCH(bool, withLockFile);
    if (::geteuid() != 0)
        QSKIP("an account that may not write a folder is played by root without its rights over files");
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir archive;
    const QString backup = archive.filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    if (withLockFile)
        QVERIFY(QFile(db::lockFilePath(backup)).open(QIODevice::WriteOnly));
    for (const QString &name : namesIn(archive.path())) {
        const QByteArray file = QFile::encodeName(archive.filePath(name));
        QCOMPARE(::chown(file.constData(), Worker, WorkersGroup), 0);
        QCOMPARE(::chmod(file.constData(), 0644), 0);
    }
    QCOMPARE(::chown(QFile::encodeName(archive.path()).constData(), Worker, WorkersGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(archive.path()).constData(), 0755), 0);
    const QStringList archived = namesIn(archive.path());
    f.a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')"));

    f.answerRestoreOf(backup);
    f.a.expectRestart();
    {
        const WithoutRootsRights plainAccount;
        QVERIFY(plainAccount.ready());
        bas_maintenance::restoreDatabase(f.a.session());
    }
    QCOMPARE(f.messages().texts().last(), QStringLiteral("Successfully restored monday.mdb"));
    QCOMPARE(bytesOf(f.path), bytesOf(backup));
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
    QCOMPARE(namesIn(archive.path()), archived);
}

// A backup that is a back-end but cannot be read now (another copy of the program
// holds it alone) is not called what it is not: it could not be read, and why.
void TestMaintenance::aBackupThatCannotBeReadNowIsNotCalledNoBackEnd()
{
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    db::Connection holder;
    holder.setMode(db::adModeShareExclusive);
    holder.open(QStringLiteral("provider=SQLite;Data Source=") + backup);
    f.a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')"));
    const QByteArray before = bytesOf(f.path);

    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerFile(backup);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::restoreDatabase(f.a.session());
    const QString text = f.messages().texts().last();
    QVERIFY2(text.startsWith(QLatin1Char('\'') + backup + QStringLiteral("' could not be read and was not restored.\r\n\r\n")),
             qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("opened exclusively by another user")), qPrintable(text));
    QCOMPARE(bytesOf(f.path), before);
    QCOMPARE(f.a.s.main.loads, 2);
}

void TestMaintenance::aFullDiskGivesTheSystemsReason_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("backup") << Command(&bas_maintenance::backupDatabase);
    QTest::newRow("restore") << Command(&bas_maintenance::restoreDatabase);
    QTest::newRow("compaction") << Command(&bas_maintenance::compactRepairDataFiles);
}

void TestMaintenance::aFullDiskGivesTheSystemsReason()
{
    QFETCH(Command, command);
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    const QByteArray before = bytesOf(f.path);
    QVERIFY(before.size() > 65536);

    std::optional<FileSizeLimit> full(std::in_place, 16384);
    f.messages().expect(MsgAnswer::Yes);
    if (command == &bas_maintenance::backupDatabase) {
        f.messages().answerFile(dir.filePath(QStringLiteral("tuesday.mdb")));
    } else if (command == &bas_maintenance::restoreDatabase) {
        f.messages().answerFile(backup);
        f.messages().expect(MsgAnswer::Yes);
        f.messages().answerInput(QStringLiteral("yes"));
    }
    // The disk has room again by the time the user has read why.
    f.messages().expect(MsgAnswer::Ok, [&] { full.reset(); });
    f.a.expectRestart();
    command(f.a.session());
    const QString text = f.messages().texts().last();
    QVERIFY2(text.contains(QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(EFBIG)) + QLatin1Char(')')), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("Unknown error")), qPrintable(text));
    QCOMPARE(bytesOf(f.path), before);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("tuesday.mdb"))));
    QVERIFY(!QFile::exists(bas_maintenance::workFilePath(f.path)));
    QCOMPARE(f.a.s.main.loads, 2);
}

void TestMaintenance::compactionReplacesTheFileAndKeepsASecondCopy()
{
    FileSession f;
    QVERIFY(f.start());
    f.leaveRoomToWinBack();
    const qint64 before = QFileInfo(f.path).size();

    f.messages().expect(MsgAnswer::Yes);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::compactRepairDataFiles(f.a.session());
    QCOMPARE(f.messages().texts(),
             QStringList({question(QStringLiteral("To compact & repair the database, all forms must first be closed. ")),
                          QStringLiteral("Compact & Repair was successful")}));
    QVERIFY(QFileInfo(f.path).size() < before);
    QVERIFY(!QFile::exists(bas_maintenance::workFilePath(f.path)));
    QCOMPARE(bytesOf(bas_maintenance::secondCopyPath(f.path)), bytesOf(f.path));
    QCOMPARE(f.a.s.main.loads, 2);
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
}

void TestMaintenance::compactionAndRestoreKeepTheFilesModeOwnerAndGroup_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("mode");
    QTest::newRow("compaction, group may write, others read") << Command(&bas_maintenance::compactRepairDataFiles) << 0664;
    QTest::newRow("compaction, group only") << Command(&bas_maintenance::compactRepairDataFiles) << 0660;
    QTest::newRow("restore, group only") << Command(&bas_maintenance::restoreDatabase) << 0660;
}

// A back-end that a group of accounts shares stays theirs whoever runs the command,
// and the umask of the account that runs it has no say.
void TestMaintenance::compactionAndRestoreKeepTheFilesModeOwnerAndGroup()
{
    QFETCH(Command, command);
    QFETCH(int, mode);
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    // Another account's file, where this process may give it away; otherwise its own
    // file in its own group.
    const bool mayGiveAway = ::geteuid() == 0;
    const Attributes shared{mode_t(mode), mayGiveAway ? uid_t(65534) : ::geteuid(), mayGiveAway ? gid_t(65534) : ::getegid()};
    QCOMPARE(::chown(QFile::encodeName(f.path).constData(), shared.owner, shared.group), 0);
    QCOMPARE(::chmod(QFile::encodeName(f.path).constData(), shared.mode), 0);

    const UmaskScope umask(077);
    f.messages().expect(MsgAnswer::Yes);
    if (command == &bas_maintenance::restoreDatabase) {
        f.messages().answerFile(backup);
        f.messages().expect(MsgAnswer::Yes);
        f.messages().answerInput(QStringLiteral("yes"));
    }
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    command(f.a.session());
    QVERIFY2(f.messages().texts().last().startsWith(QLatin1String("Successfully restored"))
                 || f.messages().texts().last() == QLatin1String("Compact & Repair was successful"),
             qPrintable(f.messages().texts().last()));
    QCOMPARE(attributesOf(f.path), shared);
    if (command == &bas_maintenance::compactRepairDataFiles)
        QCOMPARE(attributesOf(bas_maintenance::secondCopyPath(f.path)), shared);
    QCOMPARE(f.a.s.main.loads, 2);
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
}

// The workstation's settings name the back-end through a symbolic link: the file the
// link names is compacted, its work file and second copy lie beside it, and the link
// stays a link to it.
void TestMaintenance::compactionThroughALinkCompactsTheFileItNames()
{
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir linkDir;
    const QString link = linkDir.filePath(QStringLiteral("CorvanBE.mdb"));
    QVERIFY(QFile::link(f.path, link));
    f.a.s.setLocal(QStringLiteral("CVdataPath = ") + db::Dialect::textLiteral(link));
    f.leaveRoomToWinBack();
    const qint64 before = QFileInfo(f.path).size();

    f.messages().expect(MsgAnswer::Yes);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::compactRepairDataFiles(f.a.session());
    QCOMPARE(f.messages().texts().last(), QStringLiteral("Compact & Repair was successful"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), f.path);
    QVERIFY(QFileInfo(f.path).size() < before);
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
    QCOMPARE(bytesOf(bas_maintenance::secondCopyPath(f.path)), bytesOf(f.path));
    QVERIFY(!QFile::exists(bas_maintenance::workFilePath(f.path)));
    QVERIFY(!QFile::exists(bas_maintenance::workFilePath(link)));
    QVERIFY(!QFile::exists(bas_maintenance::secondCopyPath(link)));
    QCOMPARE(f.a.s.main.loads, 2);
    QVERIFY(f.a.session().dbConn.isOpen());
}

void TestMaintenance::compactionNeverWidensWhoMayRead_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("group reads") << 0640;
}

// From the first byte written to the last file removed, no file in the back-end's
// folder (the work file and its journal, the second copy, the lock file) grants any
// account more than the back-end does, whatever the umask of whoever compacts.
void TestMaintenance::compactionNeverWidensWhoMayRead()
{
    QFETCH(int, mode);
    FileSession f;
    QVERIFY(f.start());
    f.leaveRoomToWinBack();
    f.a.session().unload();
    const QString folder = QFileInfo(f.path).absolutePath();
    // The lock file too is made by the compaction's own opening.
    for (const QString &lock : QDir(folder).entryList({QStringLiteral("*.lck")}, QDir::Files))
        QVERIFY(QFile::remove(QDir(folder).filePath(lock)));
    QCOMPARE(::chmod(QFile::encodeName(f.path).constData(), mode_t(mode)), 0);

    const UmaskScope umask(022);
    FolderWatch watch(folder, mode_t(mode));
    QVERIFY(watch.watching());
    bas_maintenance::compactFile(f.path, [&](CompactStep) { watch.lookAtAll(); });
    watch.lookAtAll();
    const QStringList wider = watch.stop();
    QVERIFY2(wider.isEmpty(), qPrintable(wider.join(QStringLiteral(", "))));
    QCOMPARE(attributesOf(f.path).mode, mode_t(mode));
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
}

void TestMaintenance::exclusiveUseSeesEveryNameOfTheFile_data()
{
    // The name by which another workstation has the back-end open, and the one in
    // the settings of the workstation that compacts it.
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("configured");
    QTest::newRow("held by its own path, compacted through a link") << "file" << "link";
    QTest::newRow("held through a link, compacted by its own path") << "link" << "file";
    QTest::newRow("held through a linked folder, compacted through a link") << "folder" << "link";
}

// Workstations that reach one back-end by different names know of each other: the
// compaction is refused while the other is logged on, whose next save then works.
void TestMaintenance::exclusiveUseSeesEveryNameOfTheFile()
{
    QFETCH(QString, held);
    QFETCH(QString, configured);
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir links;
    const QString folderLink = links.filePath(QStringLiteral("data"));
    QVERIFY(QFile::link(QFileInfo(f.path).absolutePath(), folderLink));
    const QString fileLink = links.filePath(QStringLiteral("CorvanBE.mdb"));
    QVERIFY(QFile::link(f.path, fileLink));
    const auto name = [&](const QString &kind) {
        return kind == QLatin1String("file")   ? f.path
               : kind == QLatin1String("link") ? fileLink
                                               : QDir(folderLink).filePath(QFileInfo(f.path).fileName());
    };
    const QString path = name(configured);
    f.a.s.setLocal(QStringLiteral("CVdataPath = ") + db::Dialect::textLiteral(path));
    f.leaveRoomToWinBack();
    db::Connection otherWorkstation;
    otherWorkstation.open(QStringLiteral("provider=SQLite;Data Source=") + name(held));
    const QByteArray before = bytesOf(f.path);

    f.messages().expect(MsgAnswer::Yes);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::compactRepairDataFiles(f.a.session());
    const QString refused = QStringLiteral("Corvane could not obtain exclusive access to '") + path + QStringLiteral("'\r\n\r\n");
    QVERIFY2(f.messages().texts().last().startsWith(refused), qPrintable(f.messages().texts().last()));
    QCOMPARE(bytesOf(f.path), before);
    QVERIFY(!QFile::exists(bas_maintenance::workFilePath(f.path)));
    QCOMPARE(f.a.s.main.loads, 2);
    otherWorkstation.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')"));
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1"), QStringLiteral("PC-2")}));
}

void TestMaintenance::aBackupGrantsNoMoreThanTheBackEnd_data()
{
    QTest::addColumn<int>("backEndMode");
    QTest::addColumn<int>("earlierBackup"); // the mode of the file it replaces; 0: a new file
    QTest::addColumn<int>("expected");      // under the umask 022
    QTest::newRow("new file, group back-end") << 0660 << 0 << 0640;
    QTest::newRow("new file, owner's back-end") << 0600 << 0 << 0600;
    QTest::newRow("replacing a file others could read") << 0660 << 0644 << 0640;
    QTest::newRow("replacing a file of its owner's") << 0660 << 0600 << 0600;
}

void TestMaintenance::aBackupGrantsNoMoreThanTheBackEnd()
{
    QFETCH(int, backEndMode);
    QFETCH(int, earlierBackup);
    QFETCH(int, expected);
    FileSession f;
    QVERIFY(f.start());
    // Where this process may, the back-end is in a group this account is not in.
    const gid_t group = ::geteuid() == 0 ? SharedGroup : ::getegid();
    QCOMPARE(::chown(QFile::encodeName(f.path).constData(), uid_t(-1), group), 0);
    QCOMPARE(::chmod(QFile::encodeName(f.path).constData(), mode_t(backEndMode)), 0);
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    if (earlierBackup) {
        writeFile(backup, "an older backup");
        QCOMPARE(::chmod(QFile::encodeName(backup).constData(), mode_t(earlierBackup)), 0);
    }

    const UmaskScope umask(022);
    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerFile(backup);
    if (earlierBackup)
        f.messages().expect(MsgAnswer::Yes);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::backupDatabase(f.a.session());
    QCOMPARE(f.messages().texts().last(), QStringLiteral("Successfully backed up database as ") + backup);
    QCOMPARE(bytesOf(backup), bytesOf(f.path));
    QCOMPARE(attributesOf(backup).mode, mode_t(expected));
    QCOMPARE(attributesOf(backup).group, group);
    QCOMPARE(attributesOf(f.path).mode, mode_t(backEndMode));
}

void TestMaintenance::filesMadeFromABackEndTakeItsGroup_data()
{
    QTest::addColumn<uid_t>("owner");            // of the back-end
    QTest::addColumn<QList<gid_t>>("groups");    // the worker's, besides its own
    // Whether the compaction is done: outside the back-end's group the compacted file
    // could not keep it shared, and the compaction is refused.
    QTest::addColumn<bool>("compacted");
    QTest::newRow("the worker is in the back-end's group") << uid_t(0) << QList<gid_t>{SharedGroup} << true;
    QTest::newRow("the worker owns the back-end, outside its group") << Worker << QList<gid_t>{} << false;
}

// A back-end a group shares, backed up and compacted by an account whose own group is
// another: the backup, the compacted back-end, its second copy, the lock file and
// every journal on the way have the back-end's group, or where the worker cannot give
// them that group no group bits (and the compaction is refused, the back-end as it
// was); and no more bits than the back-end. The worker is a process of its own, as
// the group is what SQLite gives a journal only when it runs as root.
void TestMaintenance::filesMadeFromABackEndTakeItsGroup()
{
    QFETCH(uid_t, owner);
    QFETCH(QList<gid_t>, groups);
    QFETCH(bool, compacted);
    if (::geteuid() != 0)
        QSKIP("working as another account needs root");
    FileSession f;
    QVERIFY(f.start());
    f.a.session().unload();
    const QString folder = QFileInfo(f.path).absolutePath();
    for (const QString &lock : QDir(folder).entryList({QStringLiteral("*.lck")}, QDir::Files))
        QVERIFY(QFile::remove(QDir(folder).filePath(lock)));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    QCOMPARE(::chown(QFile::encodeName(f.path).constData(), owner, SharedGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(f.path).constData(), 0660), 0);
    const QString backup = QDir(folder).filePath(QStringLiteral("monday.mdb"));

    const QByteArray before = bytesOf(f.path);
    QStringList groupList;
    for (const gid_t g : groups)
        groupList << QString::number(g);
    QProcess worker;
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--work-as-another-account"), groupList.join(QLatin1Char(',')), f.path, backup});
    QVERIFY(worker.waitForFinished(-1));
    QCOMPARE(worker.exitCode(), compacted ? 0 : 1);
    QStringList wider = QString::fromUtf8(worker.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList made{backup, f.path, db::lockFilePath(f.path)};
    if (compacted) {
        QVERIFY(!wider.isEmpty());
        QVERIFY2(wider.takeLast() != QLatin1String("0 journals"), "the compaction made no journal to look at");
        made << bas_maintenance::secondCopyPath(f.path);
    } else {
        QCOMPARE(bytesOf(f.path), before);
        QVERIFY(!QFile::exists(bas_maintenance::secondCopyPath(f.path)));
    }
    for (const QString &name : made)
        if (const QString why = grantsMoreThanTheBackEnd(name); !why.isEmpty())
            wider << why;
    QVERIFY2(wider.isEmpty(), qPrintable(wider.join(QStringLiteral(", "))));
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
    QCOMPARE(computers(backup), QStringList({QStringLiteral("PC-1")}));
}

void TestMaintenance::aFailedCompactionStepLeavesTheBackEnd_data()
{
    QTest::addColumn<CompactStep>("step");
    QTest::addColumn<bool>("workFileKept");
    QTest::newRow("exclusive use") << CompactStep::Exclusive << false;
    QTest::newRow("compaction") << CompactStep::Compact << false;
    QTest::newRow("second copy") << CompactStep::SecondCopy << true;
    QTest::newRow("replacing the back-end") << CompactStep::Replace << true;
}

void TestMaintenance::aFailedCompactionStepLeavesTheBackEnd()
{
    QFETCH(CompactStep, step);
    QFETCH(bool, workFileKept);
    FileSession f;
    QVERIFY(f.start());
    f.a.session().unload();
    const QByteArray before = bytesOf(f.path);
    const QString work = bas_maintenance::workFilePath(f.path);

    QString description;
    try {
        bas_maintenance::compactFile(f.path, [step](CompactStep now) {
            if (now == step)
                throw db::Error(bas_blob::fileErr::DeviceIO, QStringLiteral("Device I/O error"));
        });
        QFAIL("the compaction did not fail");
    } catch (const db::Error &e) {
        QCOMPARE(e.number(), bas_blob::fileErr::DeviceIO);
        description = e.description();
    }
    QCOMPARE(bytesOf(f.path), before);
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
    QCOMPARE(QFile::exists(work), workFileKept);
    if (step != CompactStep::Exclusive)
        QVERIFY2(description.contains(QLatin1Char('\'') + work + QLatin1Char('\'')), qPrintable(description));
    if (workFileKept)
        QCOMPARE(computers(work), QStringList({QStringLiteral("PC-1")}));
}

// A compaction on a disk that fills up while the engine writes the work file, from a
// back-end larger than the engine's page cache (its pages are written out midway, with
// a journal beside the work file), fails and leaves the back-end's folder as it was:
// neither the work file nor its journal stays.
void TestMaintenance::aCompactionThatFailsOnAFullDiskLeavesNothingBeside()
{
    FileSession f;
    QVERIFY(f.start());
    for (int i = 0; i < 15; ++i)
        f.a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag, compNotes) VALUES ('PC-BIG-%1', '%2')")
                                         .arg(i)
                                         .arg(QString(200000, QLatin1Char('a' + i))));
    f.a.session().unload();
    const QString folder = QFileInfo(f.path).absolutePath();
    const QStringList before = namesIn(folder);
    const QByteArray bytes = bytesOf(f.path);
    QVERIFY(bytes.size() > 3000000);

    QString description;
    {
        const FileSizeLimit full(1 << 20);
        try {
            bas_maintenance::compactFile(f.path);
            QFAIL("the compaction did not fail");
        } catch (const db::Error &e) {
            description = e.description();
        }
    }
    QVERIFY2(description.contains(QLatin1Char('\'') + bas_maintenance::workFilePath(f.path) + QLatin1Char('\'')),
             qPrintable(description));
    QCOMPARE(namesIn(folder).join(QStringLiteral(", ")), before.join(QStringLiteral(", ")));
    QCOMPARE(bytesOf(f.path), bytes);
}

void TestMaintenance::aWorkFileOfAnEarlierRunIsRefused()
{
    FileSession f;
    QVERIFY(f.start());
    const QString work = bas_maintenance::workFilePath(f.path);
    writeFile(work, "left by a run that failed");
    const QByteArray before = bytesOf(f.path);

    f.messages().expect(MsgAnswer::Yes);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::compactRepairDataFiles(f.a.session());
    const QString text = f.messages().texts().last();
    QVERIFY2(text.contains(QStringLiteral("\r\n\r\nCould not compact '") + f.path + QStringLiteral("' into the work file '")
                           + work + QLatin1Char('\'')),
             qPrintable(text));
    QCOMPARE(f.messages().prompts().last().icon, ctl::MsgIcon::None);
    QCOMPARE(bytesOf(f.path), before);
    QCOMPARE(bytesOf(work), QByteArray("left by a run that failed"));
    QCOMPARE(f.a.s.main.loads, 2);
}

void TestMaintenance::aSecondCopyThatCannotBeWrittenKeepsTheWorkFile()
{
    FileSession f;
    QVERIFY(f.start());
    // A folder where the second copy should go: the copy cannot be written.
    QVERIFY(QDir().mkdir(bas_maintenance::secondCopyPath(f.path)));
    const QByteArray before = bytesOf(f.path);
    const QString work = bas_maintenance::workFilePath(f.path);

    f.messages().expect(MsgAnswer::Yes);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::compactRepairDataFiles(f.a.session());
    const QString text = f.messages().texts().last();
    QVERIFY2(text.startsWith(QString::number(bas_blob::fileErr::PathFileAccess) + QStringLiteral("\r\n\r\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("work file '") + work + QLatin1Char('\'')), qPrintable(text));
    QCOMPARE(bytesOf(f.path), before);
    QCOMPARE(computers(work), QStringList({QStringLiteral("PC-1")}));
    QCOMPARE(f.a.s.main.loads, 2);
}

void TestMaintenance::linksBesideTheBackEndAreNeverFollowed_data()
{
    QTest::addColumn<Command>("command");
    // The name planted, in the back-end's folder.
    QTest::addColumn<QString>("name");
    // Whether the command then does its work: it writes under the name, never
    // through it; or it is refused.
    QTest::addColumn<bool>("succeeds");
    const Command compaction = &bas_maintenance::compactRepairDataFiles;
    QTest::newRow("compaction's work file") << compaction << "CorvanBE_wrk.mdb" << false;
    QTest::newRow("compaction's second copy") << compaction << "CorvanBE.mdb_lgbe" << true;
    QTest::newRow("second copy's temporary name") << compaction << "CorvanBE.mdb_lgbe.partial" << true;
    QTest::newRow("backup's temporary name") << Command(&bas_maintenance::backupDatabase) << "monday.mdb.partial" << true;
    QTest::newRow("restore's temporary name") << Command(&bas_maintenance::restoreDatabase) << "CorvanBE.mdb.partial" << true;
}

// Another account of the back-end's group puts, in the folder they share, a link to
// this account's private file under a name the command makes or replaces there. The
// private file keeps its bytes, mode, owner and group; the command either writes
// under the name itself (the link goes) or is refused, never told successful.
void TestMaintenance::linksBesideTheBackEndAreNeverFollowed()
{
    QFETCH(Command, command);
    QFETCH(QString, name);
    QFETCH(bool, succeeds);
    FileSession f;
    QVERIFY(f.start());
    const QString folder = QFileInfo(f.path).absolutePath();
    const bool root = ::geteuid() == 0;
    if (root) {
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), uid_t(-1), SharedGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    }
    QTemporaryDir own;
    const QString victim = own.filePath(QStringLiteral("private"));
    writeFile(victim, "this account's own");
    QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    const Attributes victimBefore = attributesOf(victim);
    const QString planted = QDir(folder).filePath(name);
    {
        // Where this process may, the link is the other account's.
        OtherAccount other(Worker, WorkersGroup, {SharedGroup});
        QCOMPARE(other.ready(), root);
        QVERIFY(QFile::link(victim, planted));
    }
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("friday.mdb"));
    QVERIFY(QFile::copy(f.path, chosen));

    f.messages().expect(MsgAnswer::Yes);
    if (command == &bas_maintenance::backupDatabase)
        f.messages().answerFile(QDir(folder).filePath(QStringLiteral("monday.mdb")));
    if (command == &bas_maintenance::restoreDatabase) {
        f.messages().answerFile(chosen);
        f.messages().expect(MsgAnswer::Yes);
        f.messages().answerInput(QStringLiteral("yes"));
    }
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    command(f.a.session());
    const QString told = f.messages().texts().last();

    QCOMPARE(bytesOf(victim), QByteArray("this account's own"));
    QCOMPARE(attributesOf(victim), victimBefore);
    QCOMPARE(f.a.s.main.loads, 2);
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
    const bool success = told == QLatin1String("Compact & Repair was successful") || told.startsWith(QLatin1String("Successfully"));
    QVERIFY2(success == succeeds, qPrintable(told));
    if (!succeeds) {
        QVERIFY(QFileInfo(planted).isSymLink());
    } else if (name.endsWith(QLatin1String(".partial"))) {
        QVERIFY2(!QFileInfo(planted).isSymLink() && !QFileInfo::exists(planted), qPrintable(planted));
    } else {
        QVERIFY(!QFileInfo(planted).isSymLink());
        QCOMPARE(bytesOf(planted), bytesOf(f.path));
    }
}

// The work file, made by the compaction, is swapped for a link to an empty file of
// this account's own before the database engine writes into it: the engine writes
// only into the file the compaction made, or nowhere; the linked file stays empty,
// the back-end stays a file with its bytes, and the compaction fails.
void TestMaintenance::aWorkFileSwappedForALinkIsNeverWrittenThrough()
{
    FileSession f;
    QVERIFY(f.start());
    f.leaveRoomToWinBack();
    f.a.session().unload();
    const QByteArray before = bytesOf(f.path);
    QTemporaryDir own;
    const QString victim = own.filePath(QStringLiteral("private"));
    writeFile(victim, QByteArray());
    QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    swappedIn = QDir(QFileInfo(f.path).absolutePath()).filePath(QStringLiteral("planted"));
    QVERIFY(QFile::link(victim, swappedIn));
    swappedName = bas_maintenance::workFilePath(f.path);

    plainFiles = sqlite3_vfs_find(nullptr);
    swappingFiles = *plainFiles;
    swappingFiles.zName = "swapping";
    swappingFiles.xFullPathname = fullPathSwapping;
    QCOMPARE(sqlite3_vfs_register(&swappingFiles, 1), SQLITE_OK);
    QString failure;
    try {
        bas_maintenance::compactFile(f.path);
    } catch (const db::Error &e) {
        failure = e.description();
    }
    sqlite3_vfs_unregister(&swappingFiles);
    sqlite3_vfs_register(plainFiles, 1);
    QVERIFY2(swappedName.isEmpty(), "the work file was not swapped");
    QCOMPARE(bytesOf(victim), QByteArray());
    QVERIFY(!QFileInfo(f.path).isSymLink());
    QCOMPARE(bytesOf(f.path), before);
    QVERIFY2(!failure.isEmpty(), "the compaction was told successful");
    QVERIFY2(failure.contains(bas_maintenance::workFilePath(f.path)), qPrintable(failure));
}

// On a file system without unnamed temporary files (a network or FUSE share, played
// by the stand-in), beside a back-end only its owner may read: every file a backup, a
// restore or a compaction makes is its owner's alone from the moment it is made, as
// the stand-in saw it then, and after every mode it is given; whatever the umask.
void TestMaintenance::withoutUnnamedFilesNoCopyIsEverReadableByOthers()
{
    FileSession f;
    QVERIFY(f.start());
    f.leaveRoomToWinBack();
    f.a.session().unload();
    const QString folder = QFileInfo(f.path).absolutePath();
    QCOMPARE(::chmod(QFile::encodeName(f.path).constData(), 0600), 0);
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("friday.mdb"));
    QVERIFY(QFile::copy(f.path, chosen));
    FileSystemStandIn standIn;
    standIn.noTmpFile = true;
    standIn.log = elsewhere.filePath(QStringLiteral("files.log"));

    const UmaskScope umask(022);
    QProcess worker;
    worker.setProcessEnvironment(standIn.environment());
    worker.setProcessChannelMode(QProcess::ForwardedChannels);
    worker.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--work-without-unnamed-files"), f.path, QDir(folder).filePath(QStringLiteral("monday.mdb")), chosen});
    QVERIFY(worker.waitForFinished(-1));
    QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
    QCOMPARE(worker.exitCode(), 0);
    const QStringList logged = standIn.logged(folder);
    QVERIFY2(logged.filter(QStringLiteral("/monday.mdb")).size() > 0 && logged.filter(QStringLiteral("_lgbe")).size() > 0,
             qPrintable(logged.join(QStringLiteral(", "))));
    for (const QString &line : logged)
        QVERIFY2((line.section(QLatin1Char(' '), 1, 1).toUInt(nullptr, 8) & 077) == 0, qPrintable(line));
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
}

void TestMaintenance::aRestoreKilledLeavesNothingAfterTheNextCommand_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("a backup, its file dialog cancelled") << Command(&bas_maintenance::backupDatabase);
    QTest::newRow("a compaction") << Command(&bas_maintenance::compactRepairDataFiles);
}

// A restore killed while it writes, on a file system without unnamed temporary files,
// leaves its copy beside the back-end; the next maintenance command, which has the
// back-end to itself, removes it.
void TestMaintenance::aRestoreKilledLeavesNothingAfterTheNextCommand()
{
    QFETCH(Command, command);
    FileSession f;
    QVERIFY(f.start());
    f.leaveRoomToWinBack();
    const QString folder = QFileInfo(f.path).absolutePath();
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("friday.mdb"));
    QVERIFY(QFile::copy(f.path, chosen));
    QVERIFY(QFileInfo(chosen).size() > 3 * 65536);
    const QStringList before = namesIn(folder);
    const QByteArray backEnd = bytesOf(f.path);

    // The restore has the back-end to itself: the session is gone meanwhile.
    f.a.session().unload();
    FileSystemStandIn standIn;
    standIn.noTmpFile = true;
    standIn.killAtWrite = 1;
    QProcess restore;
    restore.setProcessEnvironment(standIn.environment());
    restore.setProcessChannelMode(QProcess::ForwardedChannels);
    restore.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy-replacing"), chosen, f.path});
    QVERIFY(restore.waitForFinished(-1));
    QCOMPARE(restore.exitStatus(), QProcess::CrashExit);
    QCOMPARE(bytesOf(f.path), backEnd);
    QVERIFY2(namesIn(folder) != before, "the killed restore left nothing to remove");
    f.a.expectRestart();
    f.a.session().load();

    f.messages().expect(MsgAnswer::Yes);
    if (command == &bas_maintenance::backupDatabase)
        f.messages().answerFile(std::nullopt);
    else
        f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    command(f.a.session());
    QStringList left = namesIn(folder);
    left.removeOne(QFileInfo(bas_maintenance::secondCopyPath(f.path)).fileName());
    QCOMPARE(left, before);
    QCOMPARE(f.a.s.main.loads, 3);
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
}

void TestMaintenance::aWorkFileSwappedAfterItWasWrittenNeverTakesTheBackEndsPlace_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<bool>("asWorker");
    for (const bool asWorker : {false, true}) {
        const char *who = asWorker ? ", run as another account" : ", run as root";
        QTest::newRow(qPrintable(QStringLiteral("right after the engine wrote it") + QLatin1String(who))) << "written" << asWorker;
        QTest::newRow(qPrintable(QStringLiteral("just before the replace") + QLatin1String(who))) << "replace" << asWorker;
        QTest::newRow(qPrintable(QStringLiteral("in the rename that replaces") + QLatin1String(who))) << "rename" << asWorker;
    }
}

// Another account of the back-end's group swaps the work file, once the engine has
// written it, for a link to a private file of the account that compacts (run as
// root: a file only root may read). Nothing of that file is copied anywhere in the
// folder, the back-end never becomes a link and stays as it was, and the compaction
// is refused with what was found rather than told successful.
void TestMaintenance::aWorkFileSwappedAfterItWasWrittenNeverTakesTheBackEndsPlace()
{
    QFETCH(QString, moment);
    QFETCH(bool, asWorker);
    const bool root = ::geteuid() == 0;
    if (asWorker && !root)
        QSKIP("working as another account needs root");
    FileSession f;
    QVERIFY(f.start());
    f.leaveRoomToWinBack();
    f.a.session().unload();
    const QString folder = QFileInfo(f.path).absolutePath();
    shareWithTheGroup(f.path);
    const QByteArray before = bytesOf(f.path);
    const QByteArray secret = "the compacting account's own secret, which no one else may read";
    QTemporaryDir own;
    const QString victim = own.filePath(QStringLiteral("private"));
    makePrivateFile(own, victim, asWorker, &secret);

    FileSystemStandIn standIn;
    if (moment == QLatin1String("rename")) {
        standIn.swapAtRename = 1;
        standIn.swapName = bas_maintenance::workFilePath(f.path);
        standIn.swapLink = victim;
        standIn.swapRenameTo = f.path;
    }
    QProcess worker;
    worker.setProcessEnvironment(standIn.environment());
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--compact-while-swapped"),
                  asWorker ? QString::number(SharedGroup) : QString(), moment, f.path, victim});
    QVERIFY(worker.waitForFinished(-1));
    QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
    const QString told = QString::fromUtf8(worker.readAllStandardOutput()).trimmed();
    QVERIFY2(worker.exitCode() != 3, "the work file was not swapped");
    QVERIFY2(worker.exitCode() != 2, "could not become the worker");

    QCOMPARE(filesHolding(folder, secret), QStringList());
    QVERIFY(!QFileInfo(f.path).isSymLink());
    QCOMPARE(bytesOf(victim), secret);
    QVERIFY2(worker.exitCode() == 1, qPrintable(QStringLiteral("told: ") + told));
    QCOMPARE(bytesOf(f.path), before);
    QVERIFY2(told.contains(bas_maintenance::workFilePath(f.path)) && told.contains(QLatin1String("link")), qPrintable(told));
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
}

void TestMaintenance::aCopySwappedForTheBackEndHoldsTheBackEndsBytes_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("backup") << Command(&bas_maintenance::backupDatabase);
    QTest::newRow("compaction") << Command(&bas_maintenance::compactRepairDataFiles);
}

// Once the command holds the back-end, another account of the folder puts another
// database under the back-end's name. The copy the command makes (the backup, the
// second copy) holds the back-end's rows only, read from the file the command holds,
// and grants no one more than the back-end does.
void TestMaintenance::aCopySwappedForTheBackEndHoldsTheBackEndsBytes()
{
    QFETCH(Command, command);
    FileSession f;
    QVERIFY(f.start());
    const QString folder = QFileInfo(f.path).absolutePath();
    // The other database: the back-end with a row of someone else's.
    const QString other = QDir(folder).filePath(QStringLiteral("other.mdb"));
    QVERIFY(QFile::copy(f.path, other));
    {
        db::Connection c;
        c.open(QStringLiteral("provider=SQLite;Data Source=") + other);
        c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('SOMEONE-ELSES')"));
    }
    db::removeUnusedLockFile(other);
    // The back-end is its owner's alone; the other file grants everyone everything.
    QCOMPARE(::chmod(QFile::encodeName(f.path).constData(), 0600), 0);
    QCOMPARE(::chmod(QFile::encodeName(other).constData(), 0666), 0);
    const UmaskScope umask(0);
    QTemporaryDir elsewhere;
    const QString backup = elsewhere.filePath(QStringLiteral("monday.mdb"));
    const QString backEnd = QFileInfo(f.path).canonicalFilePath();

    // SQLite's file system, swapping the back-end's name right after the command's
    // connection, holding the back-end, opened the file.
    std::optional<SwapOnOpen> swap(std::in_place, backEnd, [&] {
        const QByteArray native = QFile::encodeName(backEnd);
        ::rename(native.constData(), (native + ".moved").constData());
        ::rename(QFile::encodeName(other).constData(), native.constData());
    }, SwapMoment::OnceLocked);
    QVERIFY(swap->registered());

    f.messages().expect(MsgAnswer::Yes);
    if (command == &bas_maintenance::backupDatabase)
        f.messages().answerFile(backup);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    command(f.a.session());
    const bool swapped = swap->swapped();
    swap.reset();
    QVERIFY2(swapped, "the back-end's name was not swapped");
    const QString copy = command == &bas_maintenance::backupDatabase ? backup : bas_maintenance::secondCopyPath(f.path);
    QCOMPARE(computers(copy), QStringList({QStringLiteral("PC-1")}));
    QCOMPARE(attributesOf(copy).mode & 077, mode_t(0));
    if (command == &bas_maintenance::backupDatabase)
        QCOMPARE(bytesOf(backup), bytesOf(f.path + QStringLiteral(".moved")));
}

void TestMaintenance::aWorkFileSwappedWhileTheEngineOpensItIsNeverOpened_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<bool>("asWorker");
    for (const bool asWorker : {false, true}) {
        const char *who = asWorker ? ", run as another account" : ", run as root";
        QTest::newRow(qPrintable(QStringLiteral("a link to a private file") + QLatin1String(who))) << false << asWorker;
        QTest::newRow(qPrintable(QStringLiteral("a link to a private FIFO") + QLatin1String(who))) << true << asWorker;
    }
}

// Another account of the back-end's group swaps the work file, once the compaction
// made it, for a link to a private file or FIFO of the account that compacts (run as
// root: one only root may open), in the moment the engine looks up its name to open
// it. The engine opens nothing through the link, and never waits on the FIFO: the
// compaction is refused at once with what was found, and the back-end stays as it was.
void TestMaintenance::aWorkFileSwappedWhileTheEngineOpensItIsNeverOpened()
{
    QFETCH(bool, fifo);
    QFETCH(bool, asWorker);
    if (asWorker && ::geteuid() != 0)
        QSKIP("working as another account needs root");
    FileSession f;
    QVERIFY(f.start());
    f.leaveRoomToWinBack();
    f.a.session().unload();
    shareWithTheGroup(f.path);
    const QByteArray before = bytesOf(f.path);
    const QByteArray secret = "the compacting account's own secret, which no one else may read";
    QTemporaryDir own;
    const QString victim = own.filePath(QStringLiteral("private"));
    makePrivateFile(own, victim, asWorker, fifo ? nullptr : &secret);
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(opens >= 0);
    const auto closeOpens = qScopeGuard([opens] { ::close(opens); });
    QVERIFY(::inotify_add_watch(opens, QFile::encodeName(victim).constData(), IN_OPEN) >= 0);

    QProcess worker;
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--compact-while-swapped"), asWorker ? QString::number(SharedGroup) : QString(),
                  QStringLiteral("lookup"), f.path, victim});
    const bool ended = worker.waitForFinished(60000);
    if (!ended) {
        worker.kill();
        worker.waitForFinished();
    }
    QVERIFY2(ended, "the compaction waited on what the link names");
    QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
    const QString told = QString::fromUtf8(worker.readAllStandardOutput()).trimmed();
    QVERIFY2(worker.exitCode() != 3, "the work file was not swapped");
    QVERIFY2(worker.exitCode() != 2, "could not become the worker");
    char event[4096];
    QVERIFY2(::read(opens, event, sizeof event) <= 0, "the linked file was opened");
    QVERIFY2(worker.exitCode() == 1, qPrintable(QStringLiteral("told: ") + told));
    QVERIFY2(told.contains(bas_maintenance::workFilePath(f.path)) && told.contains(QLatin1String("link")), qPrintable(told));
    QVERIFY(!QFileInfo(f.path).isSymLink());
    QCOMPARE(bytesOf(f.path), before);
    if (!fifo)
        QCOMPARE(bytesOf(victim), secret);
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
}

// Where the file system cannot swap two names (the stand-in refuses RENAME_EXCHANGE),
// the replace is a plain rename after its check, and a work file swapped for a link in
// that moment takes the back-end's name. Nothing is written through the link, and the
// compaction says what the back-end's name names now and where the data are (the
// second copy), never that the database was not changed.
void TestMaintenance::withoutSwappingTwoNamesTheReplaceSaysWhatTheBackEndsNameNames()
{
    FileSession f;
    QVERIFY(f.start());
    f.leaveRoomToWinBack();
    f.a.session().unload();
    const QString folder = QFileInfo(f.path).absolutePath();
    shareWithTheGroup(f.path);
    const QByteArray secret = "the compacting account's own secret, which no one else may read";
    QTemporaryDir own;
    const QString victim = own.filePath(QStringLiteral("private"));
    makePrivateFile(own, victim, false, &secret);

    FileSystemStandIn standIn;
    standIn.noRenameFlags = true;
    standIn.swapAtRename = 1;
    standIn.swapName = bas_maintenance::workFilePath(f.path);
    standIn.swapLink = victim;
    standIn.swapRenameTo = f.path;
    QProcess worker;
    worker.setProcessEnvironment(standIn.environment());
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--compact-while-swapped"), QString(), QStringLiteral("rename"), f.path, victim});
    QVERIFY(worker.waitForFinished(-1));
    QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
    const QString told = QString::fromUtf8(worker.readAllStandardOutput()).trimmed();
    QVERIFY2(worker.exitCode() == 1, qPrintable(QStringLiteral("told: ") + told));

    QVERIFY(QFileInfo(f.path).isSymLink());
    QCOMPARE(bytesOf(victim), secret);
    QCOMPARE(filesHolding(folder, secret), QStringList());
    QVERIFY2(told.contains(QStringLiteral("'%1' now names a link to '%2'").arg(f.path, victim)), qPrintable(told));
    QVERIFY2(told.contains(bas_maintenance::secondCopyPath(f.path)), qPrintable(told));
    QVERIFY2(!told.contains(QLatin1String("not changed")), qPrintable(told));
    QCOMPARE(computers(bas_maintenance::secondCopyPath(f.path)), QStringList({QStringLiteral("PC-1")}));
}

void TestMaintenance::aRestoreCopiesTheFileItCheckedWithTheHeldFilesAttributes_data()
{
    // What another account of the group swaps while the restore's question is shown,
    // after the chosen backup was checked.
    QTest::addColumn<QString>("swapped");
    QTest::newRow("the backup, for a link to a private database") << "backup";
    QTest::newRow("the back-end's name, given to another account's file") << "back-end";
}

// The backup chosen to restore is kept in the folder the group shares. Once it has been
// checked, another account of the group swaps it for a link to a private database of
// the restoring account, or puts a file of its own, which grants everyone everything,
// under the back-end's name. The back-end then holds the checked backup's bytes,
// never the private file's, and takes the mode, owner and group of the back-end the
// restore held; the other account's file under the back-end's name is no back-end
// held, and is neither replaced nor given anything: the restore is refused with what
// that name names.
void TestMaintenance::aRestoreCopiesTheFileItCheckedWithTheHeldFilesAttributes()
{
    QFETCH(QString, swapped);
    FileSession f;
    QVERIFY(f.start());
    const QString folder = QFileInfo(f.path).absolutePath();
    const bool root = ::geteuid() == 0;
    const Attributes held{0660, ::geteuid(), root ? SharedGroup : ::getegid()};
    if (root) {
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, SharedGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    }
    QCOMPARE(::chown(QFile::encodeName(f.path).constData(), held.owner, held.group), 0);
    QCOMPARE(::chmod(QFile::encodeName(f.path).constData(), held.mode), 0);
    const QString backup = QDir(folder).filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    // The restoring account's own database, with a row no one else may read.
    QTemporaryDir own;
    const QString victim = own.filePath(QStringLiteral("private.mdb"));
    QVERIFY(QFile::copy(f.path, victim));
    {
        db::Connection c;
        c.open(QStringLiteral("provider=SQLite;Data Source=") + victim);
        c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PRIVATE-PC')"));
    }
    db::removeUnusedLockFile(victim);
    QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    const QByteArray victimBytes = bytesOf(victim);
    // Another account's file, which grants everyone everything.
    const QString others = QDir(folder).filePath(QStringLiteral("others.mdb"));
    writeFile(others, "another account's file");
    if (root)
        QCOMPARE(::chown(QFile::encodeName(others).constData(), Intruder, SharedGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(others).constData(), 0666), 0);
    f.a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')"));
    const QByteArray checked = bytesOf(backup);
    const QByteArray before = bytesOf(f.path);

    bool done = false;
    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerFile(backup);
    f.messages().expect(MsgAnswer::Yes, [&] {
        // Where this process may, the swap is another account's.
        done = actAsAnotherAccount(Intruder, SharedGroup, {SharedGroup}, [&] {
            if (swapped == QLatin1String("backup"))
                return swapForLink(backup, victim);
            const QByteArray name = QFile::encodeName(f.path);
            return std::rename(name.constData(), (name + ".moved").constData()) == 0
                   && std::rename(QFile::encodeName(others).constData(), name.constData()) == 0;
        });
    });
    f.messages().answerInput(QStringLiteral("yes"));
    // What the back-end's name and the other account's file hold while the outcome is
    // shown; the names are then put back, so that the session starts again on the
    // back-end.
    QByteArray othersWhileShown;
    Attributes othersAttributesWhileShown;
    QByteArray heldWhileShown;
    f.messages().expect(MsgAnswer::Ok, [&] {
        if (swapped != QLatin1String("back-end"))
            return;
        othersWhileShown = bytesOf(f.path);
        othersAttributesWhileShown = attributesOf(f.path);
        heldWhileShown = bytesOf(f.path + QStringLiteral(".moved"));
        const QByteArray name = QFile::encodeName(f.path);
        std::rename((name + ".moved").constData(), name.constData());
    });
    f.a.expectRestart();
    bas_maintenance::restoreDatabase(f.a.session());
    QVERIFY2(done, "nothing was swapped");
    const QString told = f.messages().texts().last();

    QCOMPARE(filesHolding(folder, "PRIVATE-PC"), QStringList());
    QCOMPARE(bytesOf(victim), victimBytes);
    QVERIFY(!QFileInfo(f.path).isSymLink());
    if (swapped == QLatin1String("back-end")) {
        QVERIFY2(told.contains(QStringLiteral("'%1' to '%2': that name no longer names the database held").arg(backup, f.path))
                     && told.contains(QLatin1String("it now names another file")),
                 qPrintable(told));
        QCOMPARE(othersWhileShown, QByteArray("another account's file"));
        QCOMPARE(othersAttributesWhileShown, (Attributes{0666, root ? Intruder : ::geteuid(), root ? SharedGroup : ::getegid()}));
        QCOMPARE(heldWhileShown, before);
        QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1"), QStringLiteral("PC-2")}));
    } else if (!told.startsWith(QLatin1String("Successfully restored"))) {
        // Refused: the back-end as it was.
        QCOMPARE(bytesOf(f.path), before);
    } else {
        QCOMPARE(told, QStringLiteral("Successfully restored monday.mdb"));
        QCOMPARE(bytesOf(f.path), checked);
        QCOMPARE(attributesOf(f.path), held);
        QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
    }
    QCOMPARE(f.a.s.main.loads, 2);
}

void TestMaintenance::aReplaceThatCannotKeepTheBackEndSharedIsRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("compaction") << "compaction";
    QTest::newRow("restore") << "restore";
}

// The back-end is shared by its group; the account that compacts or restores it may
// use it (it owns it, as an account granted the folder otherwise than through the
// group may) but is not in that group, so the file it makes cannot be given the
// group. That file never takes the back-end's place: the command is refused, says
// why, and leaves the back-end as it was, open to every account of its group.
void TestMaintenance::aReplaceThatCannotKeepTheBackEndSharedIsRefused()
{
    QFETCH(QString, command);
    if (::geteuid() != 0)
        QSKIP("working as another account needs root");
    FileSession f;
    QVERIFY(f.start());
    f.leaveRoomToWinBack();
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("friday.mdb"));
    QVERIFY(QFile::copy(f.path, chosen));
    QCOMPARE(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(chosen).constData(), 0644), 0);
    f.a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')"));
    f.a.session().unload();
    const QString folder = QFileInfo(f.path).absolutePath();
    for (const QString &lock : QDir(folder).entryList({QStringLiteral("*.lck")}, QDir::Files))
        QVERIFY(QFile::remove(QDir(folder).filePath(lock)));
    writeFile(db::lockFilePath(f.path), QByteArray());
    const Attributes shared{0660, Worker, SharedGroup};
    for (const QString &name : {f.path, db::lockFilePath(f.path)}) {
        QCOMPARE(::chown(QFile::encodeName(name).constData(), shared.owner, shared.group), 0);
        QCOMPARE(::chmod(QFile::encodeName(name).constData(), shared.mode), 0);
    }
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), Worker, SharedGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
    const QByteArray before = bytesOf(f.path);
    const QStringList names = namesIn(folder);

    QProcess worker;
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--replace-as-outsider"), command, f.path, chosen});
    QVERIFY(worker.waitForFinished(-1));
    QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
    QVERIFY2(worker.exitCode() != 2, "could not become the worker");
    const QString told = QString::fromUtf8(worker.readAllStandardOutput()).trimmed();
    QVERIFY2(worker.exitCode() == 1, qPrintable(QStringLiteral("told: ") + told));
    QVERIFY2(told.contains(QLatin1String("this account is not in that group")) && told.contains(QLatin1String("was not changed")),
             qPrintable(told));
    QCOMPARE(bytesOf(f.path), before);
    QCOMPARE(attributesOf(f.path), shared);
    QCOMPARE(namesIn(folder), names);
    // Another account of the group is still let in, and saves.
    QVERIFY(actAsAnotherAccount(Intruder, SharedGroup, {SharedGroup}, [&] {
        try {
            db::Connection c;
            c.open(QStringLiteral("provider=SQLite;Data Source=") + f.path);
            c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-3')"));
            return true;
        } catch (const db::Error &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.description()));
            return false;
        }
    }));
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1"), QStringLiteral("PC-2"), QStringLiteral("PC-3")}));
}

void TestMaintenance::aRestoreReplacesOnlyTheBackEndItHolds_data()
{
    // The prompt shown while the back-end's name is swapped.
    QTest::addColumn<ctl::PromptKind>("kind");
    QTest::newRow("while the backup is chosen") << ctl::PromptKind::OpenFile;
    QTest::newRow("while the replace is confirmed") << ctl::PromptKind::Message;
    QTest::newRow("while 'yes' is typed") << ctl::PromptKind::Input;
}

// While the restore holds the back-end and asks, another account of the back-end's
// group moves the back-end's name aside and puts there a link to a private file of the
// restoring account (run as root: a file of root's that the others may only read). The
// private file keeps its bytes and mode, the restore is refused with what the
// back-end's name names, and the back-end held keeps its rows.
void TestMaintenance::aRestoreReplacesOnlyTheBackEndItHolds()
{
    QFETCH(ctl::PromptKind, kind);
    FileSession f;
    QVERIFY(f.start());
    const QString folder = QFileInfo(f.path).absolutePath();
    f.a.session().unload();
    shareWithTheGroup(f.path);
    const QString backup = QDir(folder).filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    db::removeUnusedLockFile(backup);
    f.a.expectRestart();
    f.a.session().load();
    f.a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')"));
    const QByteArray before = bytesOf(f.path);
    QTemporaryDir own;
    QCOMPARE(::chmod(QFile::encodeName(own.path()).constData(), 0755), 0);
    const QString victim = own.filePath(QStringLiteral("private"));
    const QByteArray secret = "the restoring account's own file, which the others may only read";
    writeFile(victim, secret);
    QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0644), 0);
    const Attributes victimBefore = attributesOf(victim);
    const QString moved = f.path + QStringLiteral(".moved");

    bool swapped = false;
    f.messages().onPrompt([&](const ctl::Prompt &p) {
        if (swapped || p.kind != kind || (kind == ctl::PromptKind::Message && !p.text.startsWith(QLatin1String("Are you sure"))))
            return;
        // Where this process may, the swap is another account's.
        swapped = actAsAnotherAccount(Intruder, SharedGroup, {SharedGroup}, [&] { return swapForLink(f.path, victim); });
    });
    // What stood where while the refusal is shown; the names are then put back, so
    // that the session starts again on the back-end.
    QByteArray victimWhileRefused;
    Attributes victimAttributesWhileRefused;
    bool linkWhileRefused = false;
    QByteArray heldWhileRefused;
    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerFile(backup);
    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerInput(QStringLiteral("yes"));
    f.messages().expect(MsgAnswer::Ok, [&] {
        victimWhileRefused = bytesOf(victim);
        victimAttributesWhileRefused = attributesOf(victim);
        linkWhileRefused = QFileInfo(f.path).isSymLink() && QFileInfo(f.path).symLinkTarget() == victim;
        heldWhileRefused = bytesOf(moved);
        if (QFileInfo(f.path).isSymLink())
            QFile::remove(f.path);
        std::rename(QFile::encodeName(moved).constData(), QFile::encodeName(f.path).constData());
    });
    f.a.expectRestart();
    bas_maintenance::restoreDatabase(f.a.session());
    QVERIFY2(swapped, "the back-end's name was not swapped");
    const QString told = f.messages().texts().last();

    QCOMPARE(victimWhileRefused, secret);
    QCOMPARE(bytesOf(victim), secret);
    QCOMPARE(victimAttributesWhileRefused, victimBefore);
    QCOMPARE(attributesOf(victim), victimBefore);
    QVERIFY(linkWhileRefused);
    QVERIFY2(!told.startsWith(QLatin1String("Successfully restored")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("'%1'").arg(f.path)) && told.contains(QStringLiteral("a link to '%1'").arg(victim)),
             qPrintable(told));
    QCOMPARE(f.messages().prompts().last().icon, ctl::MsgIcon::Critical);
    QCOMPARE(heldWhileRefused, before);
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1"), QStringLiteral("PC-2")}));
    QCOMPARE(namesIn(own.path()), QStringList({QStringLiteral("private")}));
    QCOMPARE(f.a.s.main.loads, 3);
}

void TestMaintenance::theConfirmationNamesTheFileALinkLeadsTo_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<bool>("repointed");
    QTest::newRow("a link to a backup") << 1 << false;
    QTest::newRow("a link to a link to a backup") << 2 << false;
    QTest::newRow("a link pointed at another backup once the first was opened") << 1 << true;
}

// Among the backups, another account has put a link (or a link to a link) to another
// backup. Chosen to restore, the confirmation names the chosen name and the file it
// leads to, which is the one restored. A link pointed elsewhere once the backup it
// led to was opened (and checked) no longer names what would be restored: the restore
// is refused with that reason before it asks.
void TestMaintenance::theConfirmationNamesTheFileALinkLeadsTo()
{
    QFETCH(int, links);
    QFETCH(bool, repointed);
    FileSession f;
    QVERIFY(f.start());
    QTemporaryDir backups;
    QTemporaryDir elsewhere;
    const QString led = elsewhere.filePath(QStringLiteral("friday.mdb"));
    QVERIFY(QFile::copy(f.path, led));
    db::removeUnusedLockFile(led);
    const QString other = elsewhere.filePath(QStringLiteral("saturday.mdb"));
    QVERIFY(QFile::copy(led, other));
    f.a.session().dbConn.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')"));
    const QByteArray before = bytesOf(f.path);
    QString chosen = led;
    for (int i = 0; i < links; ++i) {
        const QString link = backups.filePath(QStringLiteral("monday%1.mdb").arg(i));
        QVERIFY(QFile::link(chosen, link));
        chosen = link;
    }
    const QString file = QFileInfo(led).canonicalFilePath();

    // SQLite's file system, pointing the link at the other backup right after the
    // restore opened the file it led to.
    static QString repointOnOpen;
    static QString repointLink;
    static QString repointTo;
    static sqlite3_vfs *plain = nullptr;
    static sqlite3_vfs repointing;
    plain = sqlite3_vfs_find(nullptr);
    repointing = *plain;
    repointing.zName = "repointing on open";
    repointing.xOpen = [](sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
        const int rc = plain->xOpen(plain, name, file, flags, outFlags);
        if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_DB) && !repointOnOpen.isEmpty()
            && QFile::decodeName(name) == repointOnOpen) {
            QFile::remove(repointLink);
            QFile::link(repointTo, repointLink);
            repointOnOpen.clear();
        }
        return rc;
    };
    if (repointed) {
        QCOMPARE(sqlite3_vfs_register(&repointing, 1), SQLITE_OK);
        repointOnOpen = file;
        repointLink = chosen;
        repointTo = other;
    }
    const auto unregister = qScopeGuard([&] {
        if (repointed) {
            sqlite3_vfs_unregister(&repointing);
            sqlite3_vfs_register(plain, 1);
        }
    });

    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerFile(chosen);
    if (repointed) {
        f.messages().expect(MsgAnswer::Ok);
        f.a.expectRestart();
        bas_maintenance::restoreDatabase(f.a.session());
        QVERIFY2(repointOnOpen.isEmpty(), "the link was not pointed elsewhere");
        QCOMPARE(f.messages().texts().mid(1),
                 QStringList({QLatin1Char('\'') + chosen
                              + QStringLiteral("' is a link that no longer leads to the file that was checked, and was not "
                                               "restored.")}));
        QCOMPARE(bytesOf(f.path), before);
        QCOMPARE(f.a.s.main.loads, 2);
        return;
    }
    f.messages().expect(MsgAnswer::Yes);
    f.messages().answerInput(QStringLiteral("yes"));
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    bas_maintenance::restoreDatabase(f.a.session());
    QCOMPARE(f.messages().texts().value(1), QStringLiteral("Are you sure you want to replace the current database '") + f.path
                                                + QStringLiteral("' with '") + chosen + QStringLiteral("' (a link to '") + file
                                                + QStringLiteral("') ?"));
    QCOMPARE(f.messages().texts().last(), QStringLiteral("Successfully restored ") + QFileInfo(chosen).fileName());
    QCOMPARE(bytesOf(f.path), bytesOf(led));
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
    QCOMPARE(f.a.s.main.loads, 2);
}

void TestMaintenance::aCommitBetweenTheCopyAndTheReplaceIsNeverLost_data()
{
    QTest::addColumn<CompactStep>("moment");
    QTest::newRow("once the engine wrote the work file") << CompactStep::SecondCopy;
    QTest::newRow("right before the replace") << CompactStep::Replace;
}

// A writer outside the program (the sqlite3 shell, a site's script: SQLite alone,
// without the program's lock file) commits while a compaction has copied the back-end
// and not yet replaced it: its commit is in the back-end afterwards, or it was told
// the file is busy; it is never lost.
void TestMaintenance::aCommitBetweenTheCopyAndTheReplaceIsNeverLost()
{
    QFETCH(CompactStep, moment);
    FileSession f;
    QVERIFY(f.start());
    f.a.session().unload();
    int told = -1;
    QString message;
    bas_maintenance::compactFile(f.path, [&](CompactStep now) {
        if (now == moment)
            told = commitOutside(f.path, QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-OUTSIDE')"), &message);
    });
    QVERIFY2(told == SQLITE_OK || told == SQLITE_BUSY, qPrintable(QStringLiteral("%1: %2").arg(told).arg(message)));
    QCOMPARE(integrityOf(f.path), QStringLiteral("ok"));
    QCOMPARE(computers(f.path), told == SQLITE_OK ? QStringList({QStringLiteral("PC-1"), QStringLiteral("PC-OUTSIDE")})
                                                  : QStringList({QStringLiteral("PC-1")}));
    // Once the compaction is done, the file is for everyone again.
    QCOMPARE(commitOutside(f.path, QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-AFTER')")), SQLITE_OK);
}

void TestMaintenance::aBackEndInTheLogsModeLosesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("backup") << "backup";
    QTest::newRow("compaction") << "compaction";
    QTest::newRow("restore") << "restore";
}

// A site switched the back-end to SQLite's write-ahead log mode, and a writer outside
// the program ended before it closed: fifty commits stand only in the log beside the
// file. The backup holds them; after a compaction SQLite reads the back-end whole with
// every row, and after a restore the backup's rows; no log is left beside it.
void TestMaintenance::aBackEndInTheLogsModeLosesNothing()
{
    QFETCH(QString, command);
    FileSession f;
    QVERIFY(f.start());
    f.a.session().unload();
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    QStringList inserts;
    QStringList expected;
    for (int i = 1; i <= 50; ++i) {
        const QString tag = QStringLiteral("LOG-%1").arg(i, 2, 10, QLatin1Char('0'));
        inserts << QStringLiteral("INSERT INTO Computer (compTag) VALUES ('%1')").arg(tag);
        expected << tag;
    }
    expected << QStringLiteral("PC-1");
    QCOMPARE(commitInLogOnly(f.path, inserts), QString());
    QVERIFY(QFile::exists(f.path + QStringLiteral("-wal")));

    if (command == QLatin1String("backup")) {
        const QString target = dir.filePath(QStringLiteral("tuesday.mdb"));
        bas_maintenance::backupFile(f.path, target);
        QCOMPARE(logFilesBeside(target), QStringList());
        QCOMPARE(integrityOf(target), QStringLiteral("ok"));
        QCOMPARE(computers(target), expected);
    } else if (command == QLatin1String("compaction")) {
        bas_maintenance::compactFile(f.path);
        QCOMPARE(integrityOf(bas_maintenance::secondCopyPath(f.path)), QStringLiteral("ok"));
        QCOMPARE(computers(bas_maintenance::secondCopyPath(f.path)), expected);
    } else {
        bas_maintenance::restoreFile(f.path, backup);
        expected = QStringList({QStringLiteral("PC-1")});
    }
    // Looked at before anything opens the back-end again, which would take a log left
    // beside it for its own.
    QCOMPARE(logFilesBeside(f.path), QStringList());
    QCOMPARE(integrityOf(f.path), QStringLiteral("ok"));
    QCOMPARE(computers(f.path), expected);
}

void TestMaintenance::aBackEndOpenElsewhereInTheLogsModeIsRefused_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("backup") << Command(&bas_maintenance::backupDatabase);
    QTest::newRow("restore") << Command(&bas_maintenance::restoreDatabase);
    QTest::newRow("compaction") << Command(&bas_maintenance::compactRepairDataFiles);
}

// A program outside Corvane holds the back-end open in SQLite's write-ahead log mode,
// reading: its log cannot be taken into the file meanwhile, and the command is refused
// with the exclusive-access text, the back-end and its log as they were.
void TestMaintenance::aBackEndOpenElsewhereInTheLogsModeIsRefused()
{
    QFETCH(Command, command);
    FileSession f;
    QVERIFY(f.start());
    QCOMPARE(commitInLogOnly(f.path, {QStringLiteral("INSERT INTO Computer (compTag) VALUES ('LOG-1')")}), QString());
    sqlite3 *reader = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(f.path).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto close = qScopeGuard([&] { sqlite3_close(reader); });
    QCOMPARE(sqlite3_exec(reader, "SELECT count(*) FROM Computer", nullptr, nullptr, nullptr), SQLITE_OK);

    f.messages().expect(MsgAnswer::Yes);
    f.messages().expect(MsgAnswer::Ok);
    f.a.expectRestart();
    command(f.a.session());
    const QString told = f.messages().texts().last();
    QVERIFY2(told.startsWith(QStringLiteral("Corvane could not obtain exclusive access to '") + f.path + QStringLiteral("'"))
                 && told.contains(QLatin1String("write-ahead log")),
             qPrintable(told));
    QVERIFY(!QFile::exists(bas_maintenance::secondCopyPath(f.path)));
    sqlite3_close(reader);
    reader = nullptr;
    QCOMPARE(integrityOf(f.path), QStringLiteral("ok"));
    QCOMPARE(computers(f.path), QStringList({QStringLiteral("LOG-1"), QStringLiteral("PC-1")}));
}

void TestMaintenance::aWriteUnderWayOutsideIsNeverRolledBackIntoTheNewFile_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("restore") << "restore";
    QTest::newRow("compaction") << "compaction";
}

// A writer outside the program (SQLite alone, without the program's lock file) is amid
// a transaction on the back-end, its journal beside it, as a restore or compaction
// begins, and is killed after it spilled changes into the file it opened. Its journal
// is never left beside a file that took the back-end's place, where the next opening
// would roll the old file's pages back into the new one: the command is refused as
// the file is busy, and the back-end is as the writer found it (or, were the command
// done, as the command left it).
void TestMaintenance::aWriteUnderWayOutsideIsNeverRolledBackIntoTheNewFile()
{
    QFETCH(QString, command);
    FileSession f;
    QVERIFY(f.start());
    f.a.session().unload();
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    QCOMPARE(commitOutside(f.path, QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')")), SQLITE_OK);

    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-under-way"), f.path});
    QVERIFY(writer.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return writer.canReadLine() || writer.state() != QProcess::Running; }, 30000));
    QCOMPARE(writer.readLine(), QByteArray("ready\n"));

    bool refused = false;
    try {
        if (command == QLatin1String("restore"))
            bas_maintenance::restoreFile(f.path, backup);
        else
            bas_maintenance::compactFile(f.path);
    } catch (const db::Error &e) {
        QCOMPARE(e.number(), db::err::ExclusiveRefused);
        QVERIFY(e.isBusy());
        refused = true;
    }
    writer.write("go\n");
    QVERIFY(writer.waitForFinished(-1));
    QCOMPARE(writer.readAll(), QByteArray("spilled\n"));
    QCOMPARE(integrityOf(f.path), QStringLiteral("ok"));
    QCOMPARE(computers(f.path), refused || command == QLatin1String("compaction")
                                    ? QStringList({QStringLiteral("PC-1"), QStringLiteral("PC-2")})
                                    : QStringList({QStringLiteral("PC-1")}));
}

void TestMaintenance::aBackupInTheLogsModeIsRestoredWholeOrRefused_data()
{
    QTest::addColumn<bool>("commitsInItsLog");
    QTest::addColumn<bool>("folderWritable");
    for (const bool commitsInItsLog : {false, true})
        for (const bool folderWritable : {true, false})
            QTest::addRow("%s, in a folder the account %s", commitsInItsLog ? "a commit in its log" : "nothing in its log",
                          folderWritable ? "may write" : "may not write")
                << commitsInItsLog << folderWritable;
}

// The backup chosen is in SQLite's write-ahead log mode (a copy made of a back-end a
// site put in that mode), and is only read. With nothing in its log beside it, the
// file holds the whole backup and is restored; with a commit in its log, which cannot
// be taken into a file only read, the restore is refused and the back-end stays as it
// was: a backup is never restored without the commits of its log. Either way nothing
// is made, written or removed beside the backup, also where the account may not write
// its folder.
void TestMaintenance::aBackupInTheLogsModeIsRestoredWholeOrRefused()
{
    QFETCH(bool, commitsInItsLog);
    QFETCH(bool, folderWritable);
    if (!folderWritable && ::geteuid() != 0)
        QSKIP("an account that may not write a folder is played by root without its rights over files");
    FileSession f;
    QVERIFY(f.start());
    f.a.session().unload();
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    if (commitsInItsLog)
        QCOMPARE(commitInLogOnly(backup, {QStringLiteral("INSERT INTO Computer (compTag) VALUES ('LOG-1')")}), QString());
    else
        QCOMPARE(putInLogMode(backup), QString());
    QCOMPARE(commitOutside(f.path, QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')")), SQLITE_OK);
    if (!folderWritable) {
        for (const QString &name : namesIn(dir.path())) {
            const QByteArray file = QFile::encodeName(dir.filePath(name));
            QCOMPARE(::chown(file.constData(), Worker, WorkersGroup), 0);
            QCOMPARE(::chmod(file.constData(), 0644), 0);
        }
        QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), Worker, WorkersGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    }
    QMap<QString, QByteArray> kept;
    for (const QString &name : namesIn(dir.path()))
        kept.insert(name, bytesOf(dir.filePath(name)));

    QString refusal;
    {
        std::optional<WithoutRootsRights> plainAccount;
        if (!folderWritable) {
            plainAccount.emplace();
            QVERIFY(plainAccount->ready());
        }
        try {
            bas_maintenance::restoreFile(f.path, backup);
        } catch (const db::Error &e) {
            refusal = e.description();
        }
    }
    QCOMPARE(namesIn(dir.path()), kept.keys());
    for (auto file = kept.cbegin(); file != kept.cend(); ++file)
        QVERIFY2(bytesOf(dir.filePath(file.key())) == file.value(), qPrintable(file.key()));
    QCOMPARE(logFilesBeside(f.path), QStringList());
    QCOMPARE(integrityOf(f.path), QStringLiteral("ok"));
    if (!commitsInItsLog) {
        QCOMPARE(refusal, QString());
        QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1")}));
    } else if (refusal.isEmpty()) {
        QCOMPARE(computers(f.path), QStringList({QStringLiteral("LOG-1"), QStringLiteral("PC-1")}));
    } else {
        QVERIFY2(refusal.contains(QLatin1String("write-ahead log")), qPrintable(refusal));
        QCOMPARE(computers(f.path), QStringList({QStringLiteral("PC-1"), QStringLiteral("PC-2")}));
    }
}

void TestMaintenance::aStartBesideAReplaceOpensTheFileThatTookItsPlace_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("compaction") << "compaction";
    QTest::newRow("restore") << "restore";
}

// Another workstation starts while a compaction or a restore in a process of its own
// copies the back-end: that process is stopped amid its copy, holding the back-end,
// until the start has the back-end's file open, and then goes on to replace it. Round
// after round, every start is either refused as busy or opens the file that took the
// back-end's place: a row it saves is under the back-end's name, and a third
// workstation's transaction on that file, its journal beside it, is neither rolled
// back nor removed by it.
void TestMaintenance::aStartBesideAReplaceOpensTheFileThatTookItsPlace()
{
    QFETCH(QString, command);
    FileSession f;
    QVERIFY(f.start());
    f.a.session().unload();
    // Large enough that the copy is still under way when its process is stopped.
    QCOMPARE(commitOutside(f.path, QStringLiteral("CREATE TABLE Filler (b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                                                  "ALL SELECT i + 1 FROM n WHERE i < 200) INSERT INTO Filler SELECT "
                                                  "randomblob(100000) FROM n")),
             SQLITE_OK);
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile::copy(f.path, backup));
    const QString file = db::fileBehind(f.path);
    const QString journal = file + QStringLiteral("-journal");
    const QString copy = command == QLatin1String("compaction") ? bas_maintenance::workFilePath(file) : db::partialPath(file);
    int timedIn = 0;
    for (int round = 1; round <= 6; ++round) {
        const std::optional<db::FileIdentity> replaced = identityOf(file);
        QVERIFY(replaced);
        QProcess replacer;
        replacer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        replacer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--replace"), command, f.path, backup});
        QVERIFY(replacer.waitForStarted());
        const qint64 pid = replacer.processId();
        while (!QFile::exists(copy) && stillRunning(pid))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ::kill(pid_t(pid), SIGSTOP);
        while (stillRunning(pid) && processState(pid) != 'T')
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        // Stopped amid the copy, holding the back-end it has not yet replaced.
        const bool amidTheCopy = processState(pid) == 'T' && QFile::exists(copy) && identityOf(file) == replaced;
        timedIn += amidTheCopy;

        db::Connection workstation;
        std::optional<db::Error> refusal;
        std::atomic<bool> started = false;
        std::thread start([&] {
            refusal = startOn(workstation, f.path);
            started = true;
        });
        while (amidTheCopy && !started && !openHere(*replaced))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ::kill(pid_t(pid), SIGCONT);
        start.join();
        QVERIFY(replacer.waitForFinished(-1));
        QCOMPARE(replacer.exitCode(), 0);
        if (refusal) {
            QVERIFY2(refusal->isBusy(), qPrintable(refusal->description()));
            continue;
        }

        const QString third = QStringLiteral("PC-THIRD-%1").arg(round);
        QProcess thirdWorkstation;
        thirdWorkstation.start(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--transaction-under-way"), f.path, third});
        QVERIFY(thirdWorkstation.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return thirdWorkstation.canReadLine() || thirdWorkstation.state() != QProcess::Running; },
                                30000));
        QCOMPARE(thirdWorkstation.readLine(), QByteArray("ready\n"));
        const QByteArray journalBefore = bytesOf(journal);
        QVERIFY(QFile::exists(journal));
        QString failed;
        try {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT compTag FROM Computer"), workstation, db::adOpenForwardOnly, db::adLockReadOnly);
        } catch (const db::Error &e) {
            failed = e.description();
        }
        QCOMPARE(bytesOf(journal), journalBefore);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        thirdWorkstation.write("commit\n");
        QVERIFY(thirdWorkstation.waitForFinished(-1));
        QCOMPARE(thirdWorkstation.readAll(), QByteArray("committed\n"));

        QVERIFY2(db::heldFile(workstation), "the start opened the file that was replaced");
        const QString own = QStringLiteral("PC-START-%1").arg(round);
        try {
            workstation.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('%1')").arg(own));
        } catch (const db::Error &e) {
            QFAIL(qPrintable(e.description()));
        }
        workstation.close();
        const QStringList saved = computers(f.path);
        QVERIFY2(saved.contains(third) && saved.contains(own), qPrintable(saved.join(QLatin1Char(' '))));
        QCOMPARE(integrityOf(f.path), QStringLiteral("ok"));
    }
    QVERIFY2(timedIn > 0, "no start was timed into the copy");
}

// A workstation starts while another holds the back-end's file locked, so that the
// start's look at that file waits. Meanwhile another file takes the back-end's name
// (as a compaction or a restore puts its copy there), and the other workstation begins
// a write on that file, its journal beside the name, before it lets the first file go.
// The start opens the file that took the name, or is told busy; it is never refused
// as no database, and the write's journal is neither rolled back nor removed.
void TestMaintenance::aStartWhoseLookWaitedOnTheReplacedFileOpensTheNewOne()
{
    FileSession f;
    QVERIFY(f.start());
    f.a.session().unload();
    const QString file = db::fileBehind(f.path);
    const QString journal = file + QStringLiteral("-journal");
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
    QVERIFY(QFile::copy(file, copy));
    const std::optional<db::FileIdentity> replaced = identityOf(file);
    QVERIFY(replaced);

    QProcess other;
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--hold-then-write-the-new-file"), f.path, QStringLiteral("PC-OTHER")});
    QVERIFY(other.waitForStarted());
    // Each wait lasts as long as the other process takes: a hang ends at the program's
    // time limit, with its stack.
    const auto told = [&other] {
        while (!other.canReadLine() && other.waitForReadyRead(-1)) {
        }
        return other.canReadLine() ? other.readLine() : QByteArray("nothing\n");
    };
    QCOMPARE(told(), QByteArray("holding\n"));

    db::Connection workstation;
    std::optional<db::Error> refusal;
    std::atomic<bool> started = false;
    std::thread start([&] {
        refusal = startOn(workstation, f.path);
        started = true;
    });
    // The start has the file open, and cannot read it while the other holds it.
    while (!started && !openHere(*replaced))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    const bool timedIn = !started;
    QCOMPARE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()), 0);
    other.write("go\n");
    const QByteArray writing = told();
    start.join();
    QCOMPARE(writing, QByteArray("writing\n"));
    QVERIFY(timedIn);
    const QByteArray journalBefore = bytesOf(journal);
    QVERIFY(!journalBefore.isEmpty());
    if (refusal)
        QVERIFY2(refusal->isBusy(), qPrintable(refusal->description()));
    else
        QVERIFY2(db::heldFile(workstation), "the start opened the file that was replaced");
    QCOMPARE(bytesOf(journal), journalBefore);
    other.write("commit\n");
    QCOMPARE(told(), QByteArray("committed\n"));
    QVERIFY(other.state() == QProcess::NotRunning || other.waitForFinished(-1));
    QCOMPARE(other.exitCode(), 0);

    QStringList expected = {QStringLiteral("PC-1"), QStringLiteral("PC-OTHER")};
    if (!refusal) {
        try {
            workstation.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-START')"));
        } catch (const db::Error &e) {
            QFAIL(qPrintable(e.description()));
        }
        workstation.close();
        expected << QStringLiteral("PC-START");
    }
    QCOMPARE(computers(f.path), expected);
    QCOMPARE(integrityOf(f.path), QStringLiteral("ok"));
}

void TestMaintenance::aStartWhileARestoreHasMovedTheBackEndAsideIsBusy_data()
{
    QTest::addColumn<bool>("killed");
    QTest::addColumn<bool>("linked"); // the back-end's name is a link to its file
    for (const bool linked : {false, true}) {
        const char *name = linked ? ", through a link" : "";
        QTest::addRow("the restore goes on%s", name) << false << linked;
        QTest::addRow("the restore is killed%s", name) << true << linked;
    }
}

// On a file system that cannot swap two names, a restore moves the back-end aside
// ("<name>.replaced-…") before its copy takes the name; in that moment the name names
// nothing. A workstation that starts then is told busy while the restore holds the
// back-end alone, and opens the restored back-end when it tries again once the
// restore is done. Where the restore is killed in that moment, the next start names
// the back-end found aside and says how to give it its name back; done so, the
// back-end opens as it was. The same where the back-end is reached by a link, which
// names nothing in that moment either.
void TestMaintenance::aStartWhileARestoreHasMovedTheBackEndAsideIsBusy()
{
    QFETCH(bool, killed);
    QFETCH(bool, linked);
    BackEndToRestore b;
    b.make(linked);
    if (QTest::currentTestFailed())
        return;
    const QString &file = b.file, &backEnd = b.backEnd;

    QProcess replacer;
    const qint64 pid = b.restoreUntilMovedAside(replacer);
    QVERIFY(pid);
    QCOMPARE(processState(pid), 'T');
    QVERIFY(!QFileInfo::exists(file));
    const QStringList aside = QDir(QFileInfo(file).absolutePath())
                                  .entryList({QFileInfo(file).fileName() + QStringLiteral(".replaced-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    const QString movedAside = QFileInfo(file).absoluteDir().filePath(aside.first());

    const auto startOnce = [&backEnd] {
        db::Connection workstation;
        return startOn(workstation, backEnd);
    };
    if (!killed) {
        const std::optional<db::Error> amid = startOnce();
        QVERIFY(amid);
        QVERIFY2(amid->isBusy(), qPrintable(amid->description()));
        ::kill(pid_t(pid), SIGCONT);
        QVERIFY(replacer.waitForFinished(-1));
        QCOMPARE(replacer.exitCode(), 0);
        const std::optional<db::Error> retried = startOnce();
        QVERIFY2(!retried, qPrintable(retried ? retried->description() : QString()));
        QCOMPARE(computers(b.f.path), QStringList({QStringLiteral("PC-1")}));
        return;
    }
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY(replacer.waitForFinished(-1));
    const std::optional<db::Error> after = startOnce();
    QVERIFY(after);
    QVERIFY2(!after->isBusy(), qPrintable(after->description()));
    QVERIFY2(after->description().contains(movedAside), qPrintable(after->description()));
    QVERIFY2(after->description().contains(QStringLiteral("Rename it to '%1'").arg(file)), qPrintable(after->description()));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(::rename(QFile::encodeName(movedAside).constData(), QFile::encodeName(file).constData()), 0);
    const std::optional<db::Error> renamed = startOnce();
    QVERIFY2(!renamed, qPrintable(renamed ? renamed->description() : QString()));
    QCOMPARE(computers(b.f.path), QStringList({QStringLiteral("PC-1"), QStringLiteral("PC-2")}));
    QCOMPARE(integrityOf(b.f.path), QStringLiteral("ok"));
}

void TestMaintenance::aStartThatAsksAfterTheRestoreEndedOpensTheRestoredBackEnd_data()
{
    QTest::addColumn<bool>("olderAside"); // an earlier killed restore left a file aside
    QTest::addColumn<bool>("linked");     // the back-end's name is a link to its file
    for (const bool olderAside : {false, true})
        for (const bool linked : {false, true})
            QTest::addRow("%s%s", olderAside ? "an older file aside" : "nothing else aside", linked ? ", through a link" : "")
                << olderAside << linked;
}

// On a file system that cannot swap two names, a workstation starts in the moment a
// restore has moved the back-end aside, and finds its name naming nothing; it is held
// right before it asks whether the restore holds the back-end alone, until the restore
// is done. The restored back-end then stands under the name: the start opens it, or is
// told busy; it is never told the file is missing, nor pointed at a file aside (an
// older one, left by an earlier restore that was killed, stays as it is).
void TestMaintenance::aStartThatAsksAfterTheRestoreEndedOpensTheRestoredBackEnd()
{
    QFETCH(bool, olderAside);
    QFETCH(bool, linked);
    BackEndToRestore b;
    b.make(linked);
    if (QTest::currentTestFailed())
        return;
    const QString &file = b.file, &backEnd = b.backEnd;
    const QString older = file + QStringLiteral(".replaced-01d");
    QByteArray olderBytes;
    if (olderAside) {
        QVERIFY(QFile::copy(file, older));
        QVERIFY(setChangedAt(older, QDateTime::currentDateTime().addDays(-2)));
        olderBytes = bytesOf(older);
    }

    QProcess replacer;
    const qint64 restore = b.restoreUntilMovedAside(replacer);
    QVERIFY(restore);
    QCOMPARE(processState(restore), 'T');
    QVERIFY(!QFileInfo::exists(file));

    // The start stops before it opens the back-end's lock file, to ask who holds it.
    FileSystemStandIn starting;
    starting.stopBeforeOpenOf = db::lockFilePath(file);
    QProcess workstation;
    const qint64 start = startUntilStopped(workstation, starting, {QStringLiteral("--start"), backEnd});
    QVERIFY(start);
    QCOMPARE(processState(start), 'T');

    ::kill(pid_t(restore), SIGCONT);
    QVERIFY(replacer.waitForFinished(-1));
    QCOMPARE(replacer.exitCode(), 0);
    QVERIFY(QFileInfo::exists(file));
    ::kill(pid_t(start), SIGCONT);
    QVERIFY(workstation.waitForFinished(-1));
    QCOMPARE(workstation.exitCode(), 0);
    const QString told = QString::fromLocal8Bit(workstation.readAllStandardOutput()).trimmed();
    QVERIFY2(told == QLatin1String("opened PC-1") || told.startsWith(QLatin1String("busy: ")), qPrintable(told));
    QVERIFY2(!told.contains(older), qPrintable(told));
    QCOMPARE(computers(b.f.path), QStringList({QStringLiteral("PC-1")}));
    QCOMPARE(QFileInfo::exists(older), olderAside);
    if (olderAside)
        QVERIFY(bytesOf(older) == olderBytes);
}

void TestMaintenance::everyFileAsideIsNamedWithItsTime_data()
{
    QTest::addColumn<int>("files");
    QTest::newRow("one file aside") << 1;
    QTest::newRow("two files aside") << 2;
    QTest::newRow("three files aside") << 3;
}

// Restores killed in the moment the back-end's name named nothing left the back-end,
// and others, aside ("<name>.replaced-…"), and the name names nothing. A start names
// every file aside with the time it was last changed; one alone is the back-end as it
// was, to be renamed; of several it picks none.
void TestMaintenance::everyFileAsideIsNamedWithItsTime()
{
    QFETCH(int, files);
    FileSession f;
    QVERIFY(f.start());
    f.a.session().unload();
    const QString file = db::fileBehind(f.path);
    QStringList aside;
    QStringList times;
    for (int i = 1; i <= files; ++i) {
        const QString name = file + QStringLiteral(".replaced-%1").arg(i * 0x1f3, 0, 16);
        QVERIFY(QFile::copy(file, name));
        const QDateTime changed(QDate(2026, 12, 10 + i), QTime(9, 30 + i, 15));
        QVERIFY(setChangedAt(name, changed));
        aside << name;
        times << changed.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // A name of another form there, which the program never gives, is never told.
    const QString planted = file + QStringLiteral(".replaced-1\nplanted: rename it and start again");
    QVERIFY(QFile::copy(file, planted));
    QVERIFY(QFile::remove(file));

    db::Connection workstation;
    const std::optional<db::Error> refusal = startOn(workstation, f.path);
    QVERIFY(refusal);
    const QString told = refusal->description();
    QVERIFY2(!refusal->isBusy(), qPrintable(told));
    QVERIFY2(told.startsWith(QStringLiteral("Could not find file '%1'.").arg(f.path)), qPrintable(told));
    for (int i = 0; i < files; ++i)
        QVERIFY2(told.contains(QStringLiteral("'%1' (last changed %2)").arg(aside.at(i), times.at(i))), qPrintable(told));
    QCOMPARE(told.contains(QStringLiteral("Rename it to '%1'").arg(file)), files == 1);
    QVERIFY2(!told.contains(QStringLiteral("planted")), qPrintable(told));
    QVERIFY(!QFileInfo::exists(file));
    for (const QString &name : aside)
        QVERIFY(QFileInfo::exists(name));
}

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--write-under-way") == 0)
        return writeUnderWay(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--transaction-under-way") == 0) {
        QCoreApplication app(argc, argv);
        return transactionUnderWay(app.arguments().at(2), app.arguments().at(3));
    }
    if (argc == 4 && std::strcmp(argv[1], "--hold-then-write-the-new-file") == 0) {
        QCoreApplication app(argc, argv);
        return holdThenWriteTheNewFile(app.arguments().at(2), app.arguments().at(3));
    }
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0) {
        QCoreApplication app(argc, argv);
        return startInProcess(app.arguments().at(2));
    }
    if (argc == 5 && std::strcmp(argv[1], "--replace") == 0) {
        QCoreApplication app(argc, argv);
        return replaceBackEnd(app.arguments().mid(2));
    }
    if (argc == 5 && std::strcmp(argv[1], "--replace-as-outsider") == 0) {
        QCoreApplication app(argc, argv);
        return replaceAsOutsider(app.arguments().mid(2));
    }
    if (argc == 5 && std::strcmp(argv[1], "--work-as-another-account") == 0) {
        QCoreApplication app(argc, argv);
        return workAsAnotherAccount(app.arguments().mid(2));
    }
    if (argc == 5 && std::strcmp(argv[1], "--work-without-unnamed-files") == 0) {
        QCoreApplication app(argc, argv);
        return workWithoutUnnamedFiles(app.arguments().mid(2));
    }
    if (argc == 6 && std::strcmp(argv[1], "--compact-while-swapped") == 0) {
        QCoreApplication app(argc, argv);
        return compactWhileSwapped(app.arguments().mid(2));
    }
    if (argc == 4 && std::strcmp(argv[1], "--copy-replacing") == 0) {
        QCoreApplication app(argc, argv);
        try {
            bas_maintenance::restoreFile(app.arguments().at(3), app.arguments().at(2));
        } catch (const db::Error &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.description()));
            return 1;
        }
        return 0;
    }
    QApplication app(argc, argv);
    TestMaintenance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_maintenance.moc"
