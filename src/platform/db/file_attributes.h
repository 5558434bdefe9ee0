#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace db {

// The mode, owner and group of a file. The files that stand beside a database or take
// its place (lock file, work file, copies) take the database file's, so that the
// accounts that share it keep sharing it and no one else may read them.
struct FileAttributes {
    mode_t mode;
    uid_t owner;
    gid_t group;
};

// Of the file a path names (links followed), or of an open file.
std::optional<FileAttributes> fileAttributes(const QString &path);
std::optional<FileAttributes> fileAttributes(int descriptor);
class Connection;
// Of the SQLite database file open on `connection`: read by its name, and only while
// that name names the file the connection holds (before, while and after it is
// read); none when it names another file by then, whose attributes a file made from
// the database must not take.
std::optional<FileAttributes> fileAttributes(Connection &connection);

// A file SQLite keeps beside a database, named after it: the database's name followed
// by `ending`; `what` it is, in a few words for a message.
struct FileBeside {
    const char *ending;
    const char *what;
};
// Its rollback journal, and in the write-ahead log mode, which a site may switch a
// database to, the log (which holds the database's pages, as the journal does) and
// the log's shared index.
inline constexpr FileBeside Journal{"-journal", "journal"};
inline constexpr FileBeside WriteAheadLog{"-wal", "write-ahead log"};
inline constexpr FileBeside LogIndex{"-shm", "write-ahead log's index"};
inline constexpr FileBeside FilesBeside[] = {Journal, WriteAheadLog, LogIndex};

// Whether an SQLite database whose header begins with `header` (LogModeHeaderSize
// bytes) is in the write-ahead log mode: its file format versions (bytes 18 and 19)
// say 2 there, 1 in the rollback journal's mode. A log beside a database that is not
// in that mode is none of its own, whatever database wrote it: SQLite would read the
// database through it all the same, and take its pages into the file.
inline constexpr int LogModeHeaderSize = 20;
bool headerSaysLogMode(const char *header);

// Whether the plain file at `path`, under the name of a database's rollback journal,
// is no journal: its first eight bytes, as many as it has, are neither the mark with
// which a journal's header begins nor zeros. SQLite writes a journal's header with
// that mark, or with zeros there until the journal is on the disk, and zeroes it or
// empties the file where it keeps the file after a save (its PERSIST and TRUNCATE
// journal modes); a save cut short leaves any of these, an empty file too, and only
// one with the mark is rolled back. Anything else there (another database kept under
// that name, a text) SQLite would take for a journal all the same and remove.
bool isNoJournal(const char *path);

// Which file a name names: its device and inode.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity &) const = default;
};

// The file the SQLite database open on `connection` holds, found by the database's
// name with its links resolved (fileBehind): that name, the file's identity and its
// attributes, read as fileAttributes(Connection &) reads them, only while the name
// names the file held; none when it names another file by then. While the connection
// holds the file its identity names no other file: a name that has it names the file
// held.
struct HeldFile {
    QString name;
    FileIdentity identity;
    FileAttributes attributes;
};
std::optional<HeldFile> heldFile(Connection &connection);

// Whether `name` itself (never what a link there names) names the plain file that has
// `identity`.
bool namesFile(const QString &name, const FileIdentity &identity);

// `size` bytes from `offset` of the SQLite database open on `connection`, read through
// the file the connection holds, never by the database's name (fewer at its end).
QByteArray readHeldFile(Connection &connection, qint64 offset, int size);

// Gives an open file the owner and group as far as this process may set them (an
// account that may not give a file away may still give it one of its own groups),
// then the mode, which the umask has no part in. A file that could not be given the
// group keeps this account's own, and gets no group bits: the bits were meant for
// the accounts of the other group. An owner or group of -1 is left as it is. The
// owner goes first: changing it clears the set-id bits. Returns 0, or the system's
// error number when the mode could not be set.
int giveFileAttributes(int descriptor, const FileAttributes &attributes);
// The same for the file a path names; the error number too when it cannot be opened.
int giveFileAttributes(const QString &path, const FileAttributes &attributes);

// Whether this process is of `group` as the system counts it for a file's rights and
// for giving a file a group: its group for files or one of its other groups.
bool inGroup(gid_t group);

// A group's name, or its number where the system names it not.
QString groupName(gid_t group);

// Why the file open on `descriptor`, given the attributes of a database file
// (`database`, as giveFileAttributes gives them), may not take that file's place: it
// lacks the database's group or mode, or its owner where the owner may do more than
// the group, and the accounts that share the database would lose it. A few words for
// a message ("could not be given the database's group 'staff', as this account is not
// in that group; …"); empty when it may.
QString whyNotInPlaceOf(int descriptor, const FileAttributes &database);

// The attributes of a file this account makes from a database (a backup, a copy):
// the database's group, and of the mode it would have had otherwise (`mode`) only
// the bits the database has too. The owner is this account.
FileAttributes madeFrom(const FileAttributes &database, mode_t mode);

// The mode a file this account makes has by default: 0666 less the umask.
mode_t newFileMode();

// Whether `name` itself (never what a link there names) still names the file open on
// `descriptor`: the same device and inode. The one test of every file this program
// made or opened in a folder that other accounts may write, before it is used by its
// name again.
bool stillNames(const QByteArray &name, int descriptor);

// The file a path names, its links resolved in every part: the file itself where it
// is there, otherwise the name in its folder, the folder's links resolved; the path
// as given where not even the folder is there. Sessions and commands that reach one
// file by different names (a symbolic link, a linked folder) find it by this one.
QString fileBehind(const QString &path);

// The name under which a file that is to take the name `target` is written until it
// is whole: `target` followed by ".partial". The program knows it, so that what a
// killed run left there is removed by the next run that writes the same file.
QString partialPath(const QString &target);

// The files a replace moved aside from the name `target` to put another file there
// (PartialFile::publish, where two names cannot be swapped) and left there: a run
// killed in the moment the name named neither leaves the file it was to replace under
// "<target>.replaced-…". Regular files only, the last changed first.
QStringList setAsideFrom(const QString &target);

// A file for a name in a folder that other accounts may write (a back-end's folder,
// shared by its group), written under a name of its own (partialPath(target) unless
// given) and given the target's name only once it is whole. No name there is ever
// followed as a link: the file is made exclusively, for this account alone, and
// checked on its descriptor, whatever the file system offers; it takes its
// attributes before its first byte; it is used through the descriptor it was made
// with, never again by its name; and it takes the target's name as a name, never
// writing through what stands there. Closed and, unless it was given its name or
// kept, removed when the object goes (only while its name still names it).
class PartialFile {
public:
    explicit PartialFile(const QString &target);
    // Written under `workName`, where no name may be yet (an earlier run's file there
    // is refused and left to the user, not removed).
    PartialFile(const QString &target, const QString &workName);
    ~PartialFile();
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    // Removes what a killed run left under the partial name (the name: a link there
    // goes, never what it names; not for a work name of its own), makes the file
    // there with mode 0600, refusing any name made there meanwhile, checks that it is
    // a regular file, and gives it `attributes` (as giveFileAttributes gives them).
    // Returns 0, or the system's error number.
    int open(const FileAttributes &attributes);
    // Writes every byte. Returns 0, or the system's error number.
    int write(const char *bytes, size_t size);
    // Writes every byte of the file open on `descriptor`, from its first. Returns 0,
    // or the system's error number.
    int copyFrom(int descriptor);
    // Puts the file, once it is on the disk, under the target's name: with `replace`
    // in place of what stood there (a link too, which is replaced, never written
    // through; the name holds the old file or the new one, never neither, but for
    // the one moment said below); otherwise only where no name is (EEXIST), on file
    // systems that can neither rename without replacing nor make a second name too.
    // Only while its own name still names the file made here, checked right before;
    // and the target's name is checked to name it afterwards: where another file
    // took the name in between, the old file is put back where the file system can
    // swap two names.
    // Returns 0, or the system's error number (ESTALE: a name no longer named the
    // file made here; what stood there is said by foundUnder()).
    // With `onlyOver` (and `replace`), the target's name is replaced only while it
    // names that file itself (a link there is not followed): looked at right before
    // the rename, and where the two names were swapped, what was swapped out is looked
    // at again and swapped back when it is not that file. ESTALE then, with
    // foundOtherTarget(), and the target's name is left as it was. Where the file
    // system cannot swap two names, what the target's name names is first moved aside
    // to a new name of its own ("<target>.replaced-…") and looked at there: another
    // file is given its name back; the file to be replaced goes only once the new
    // file has the name, which it takes only where no other file took it meanwhile
    // (in that one moment the name names neither; a run killed then leaves the old
    // file under the name aside).
    int publish(bool replace, const std::optional<FileIdentity> &onlyOver = std::nullopt);
    // After publish() failed: whether the target's name named another file than the
    // one it was to replace (onlyOver); that name was left as it was, unless
    // setAside() says otherwise.
    bool foundOtherTarget() const { return m_foundOtherTarget; }
    // After publish() failed where the file system cannot swap two names: the name
    // under which what the target's name named stays, moved aside, as another file
    // took the target's name meanwhile; empty where it has its name back (or was
    // never moved).
    QString setAside() const { return m_setAside; }
    // After publish() failed: whether what stood under the target's name was replaced
    // all the same, by another file put under the partial name in the moment before a
    // rename that could not swap the two names (or swap them back). The target's name
    // then names that file (foundUnder()), and what stood there is gone from it.
    bool replacedTarget() const { return m_replacedTarget; }
    // Leaves the file under its own name when the object goes.
    void keep() { m_kept = true; }

    // The file made, open for reading and writing; -1 before open().
    int descriptor() const { return m_descriptor; }
    // The name it is written under.
    QString name() const;
    // Whether that name still names the file made here.
    bool stillNamed() const;

private:
    // publish(true, replaced) where two names cannot be swapped.
    int replaceMovedAside(const FileIdentity &replaced);

    QByteArray m_target;
    QByteArray m_partial;
    bool m_workName = false;
    int m_descriptor = -1;
    bool m_published = false;
    bool m_kept = false;
    bool m_replacedTarget = false;
    bool m_foundOtherTarget = false;
    QString m_setAside;
};

// Whether a name is there that a new file may not take (PartialFile::publish(false)):
// anything but the empty placeholder a copy killed while it took the name left on a
// file system that can neither rename without replacing nor make a second name.
bool nameTaken(const QString &target);

// What a name in a folder names, in a few words for a message: "nothing", "a link to
// '…'", "a folder", "another file".
QString foundUnder(const QString &name);

// Copies the file at `source` into a new file at `target` through a PartialFile, which
// has `attributes` before its first byte. A name already at `target` (a file or a
// link) is refused (EEXIST) and left as it is; a copy that fails or is killed never
// has the name. Returns 0, or the system's error number.
int copyToNewFile(const QString &source, const QString &target, const FileAttributes &attributes);

// Writes every byte of the SQLite database open on `connection` into `out` (open),
// read through the file the connection holds, never by the database's name, and
// under SQLite's read lock: no writer, inside the program or outside it, commits
// while it is copied. A database in SQLite's write-ahead log mode has its log's
// commits taken into the file first (takeLogIntoHeldFile), so that the copy holds
// them; one put back in that mode before its bytes are read is copied again. A
// database only read is copied as it is while its log holds no commit. Returns
// 0, or the system's error number; errors of the engine are thrown.
int copyHeldDatabase(Connection &connection, PartialFile &out);

// Takes the commits that stand in the write-ahead log of the SQLite database open on
// `connection` (a site may switch a back-end to SQLite's write-ahead log mode; the
// program itself never does) into the file the connection holds, and puts the file
// back in rollback-journal mode: the file alone then holds the whole database, to be
// copied byte for byte or replaced by a file that takes its place, and no log is left
// beside it, which the next opening would otherwise replay into whatever file then
// has the database's name. A file in rollback-journal mode is left as it is. Refused
// (err::ExclusiveRefused, busy) while another connection has the file open in the
// log's mode, inside the program or outside it. A file the connection only reads
// (adModeRead) is never written: it stays in the log's mode, and is refused
// (err::Provider) where its log holds commits; as busy where logHeldNoneBefore says
// the log held none as the caller began to read. True when the file is in
// rollback-journal mode, false for a file only read whose log holds none.
bool takeLogIntoHeldFile(Connection &connection, bool logHeldNoneBefore = false);

// Holds SQLite's own lock on the database open on `connection` exclusively, from now
// until the connection closes, its log's commits taken into the file first
// (takeLogIntoHeldFile): no other connection, the program's or another program's
// that knows nothing of the program's lock file (the sqlite3 shell, a site's
// script), reads or commits meanwhile; one that tries is told the file is busy.
// Taken before a copy is made that is to take the database's place, and held until
// that copy has taken it: nothing is committed to the file in between and lost with
// it. Refused (err::ExclusiveRefused, busy) while another connection writes the file
// or has it open in the log's mode.
void holdAlone(Connection &connection);

// Copies the SQLite database open on `connection` into a PartialFile at `target` that
// has `attributes` before its first byte, as copyHeldDatabase copies, and publishes
// it (`replace` as PartialFile::publish). With `replace` false, a name already at `target`
// is refused (EEXIST) and left as it is. Returns 0, or the system's error number;
// errors of the engine are thrown.
int copyOpenDatabase(Connection &connection, const QString &target, const FileAttributes &attributes, bool replace);

// Writes the SQLite database open on `connection`, compacted, into `target`, which
// this opens (PartialFile::open): the new file has the database file's attributes
// (owner and group as far as this process may set them) before the engine writes
// anything into it, and the engine gives its journal the same: no one may read the
// copy who may not read the database. The engine writes only into the file made
// there, and opens no other file by its name or its journal's, whatever another
// account puts under them meanwhile (a link is never followed, a FIFO never waited
// on): a work file swapped meanwhile is refused with what its name names. A file
// already under target's name is refused; so is one that could not be given the
// database's attributes (whyNotInPlaceOf), before the engine writes into it: the
// compacted file is to take the database's place, so the database is held alone
// (holdAlone) from before it is read until the connection closes, once the compacted
// file has taken its place. A compaction that fails leaves none (unless kept), nor
// the journal the engine made beside it.
void compactInto(Connection &connection, PartialFile &target);

// Hands a file this account made (a PartialFile's, open on `descriptor`) to the engine
// on this thread while the object lives: SQLite's opens of `name` (as SQLite names
// it, its folder's links resolved) open that file, whatever another account of the
// folder puts under the name meanwhile, and SQLite makes no other file meanwhile but
// that file's journal. A connection opened on `name` meanwhile is opened on that file
// alone (isHandedFile). One handed meanwhile is handed again when the object goes.
class HandedFile {
public:
    HandedFile(const QString &name, int descriptor);
    ~HandedFile();
    HandedFile(const HandedFile &) = delete;
    HandedFile &operator=(const HandedFile &) = delete;

    // Removes the journal the engine made beside the file while it was handed, while
    // its name still names that journal: after a write into a file that is to go
    // failed, as on a full disk, which leaves the journal for no one to roll back.
    void removeJournal();

private:
    QByteArray m_name;
    const char *m_previousName;
    int m_previousDescriptor;
    std::optional<FileIdentity> m_journal;
    std::optional<FileIdentity> *m_previousJournal;
};

// Whether `name` is the name of the file handed to the engine on this thread.
bool isHandedFile(const QString &name);

// Closes a descriptor the program opened of a file that SQLite connections of this
// process may hold locked (a database looked at, checked, handed to the engine, or a
// copy that takes a back-end's place). Closing any descriptor of a file ends every
// POSIX lock the process holds on that file, SQLite's included: while SQLite has a
// descriptor of the file open, as long as one of its connections may hold a lock
// there, this one is kept open, and it is closed with SQLite's last
// (makeJournalsLikeTheirDatabases counts them). Any thread.
void closeKeepingLocks(int descriptor);

// Opens `path` as ::open does, or takes back a descriptor closeKeepingLocks keeps of
// the file the name names (a link there followed unless `flags` say O_NOFOLLOW),
// opened for the same access (O_RDONLY, O_RDWR): a file opened again and again beside
// a connection that stays open (a report's connection beside the session's) keeps no
// more descriptors open than are in use at once. Closed with closeKeepingLocks.
int openKeepingLocks(const char *path, int flags, mode_t mode = 0);

// From the first call on, every journal that SQLite makes beside a database (its
// rollback journal, or in the write-ahead log mode the log and the log's index) has
// the database's group and mode (as giveFileAttributes gives them) before its first
// byte. SQLite itself gives it only the mode, and the group only when it runs as
// root: a journal holds pages of the database, users' passwords among them. Every
// connection opened from then on can also hand its database's bytes to
// copyOpenDatabase through the file it holds, and every descriptor SQLite opens of a
// file is counted until it closes it (closeKeepingLocks).
void makeJournalsLikeTheirDatabases();

// The side file by whose lock the program's connections to an SQLite database know of
// each other. It is named after the file itself, its links resolved: sessions that
// reach one file by different names (a symbolic link, a linked folder) share it.
QString lockFilePath(const QString &databasePath);

// Removes the lock file of an SQLite database while no connection uses it: after a
// command that opened the database only for itself, which leaves nothing beside it.
void removeUnusedLockFile(const QString &databasePath);

}
