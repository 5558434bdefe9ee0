#include "file_attributes.h"

#include "connection.h"
#include "error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

FileAttributes attributesOf(const struct stat &status)
{
    return FileAttributes{mode_t(status.st_mode & 07777), status.st_uid, status.st_gid};
}

// The journal SQLite's last call to open made, and the mode it was given: SQLite sets
// a new journal's mode to its database's right after opening it, which would give
// back the group bits of a group the journal could not have.
thread_local int madeJournal = -1;
thread_local mode_t madeJournalMode = 0;

// The file a compaction made (compactInto), handed to SQLite when it opens that file's
// name: the engine writes into the file made there, whatever another account of the
// folder puts under the name meanwhile. While it is handed SQLite makes no other
// database file, so a name it resolved through a link put there is refused.
thread_local const char *handedPath = nullptr;
thread_local int handedDescriptor = -1;

constexpr std::string_view JournalEnding("-journal");

// SQLite's open. A journal it makes is made here for this account alone and given
// its database's attributes before SQLite writes into it.
int openForSqlite(const char *path, int flags, int mode)
{
    madeJournal = -1;
    const std::string_view name(path);
    if (handedPath) {
        const std::string_view handed(handedPath);
        if (name == handed)
            return ::fcntl(handedDescriptor, F_DUPFD_CLOEXEC, 3);
        const bool handedsJournal = name.size() == handed.size() + JournalEnding.size() && name.starts_with(handed)
                                    && name.ends_with(JournalEnding);
        if ((flags & O_CREAT) && !(flags & O_EXCL) && !handedsJournal) {
            errno = EACCES;
            return -1;
        }
    }
    const std::string database(name.size() > JournalEnding.size() && name.ends_with(JournalEnding)
                                   ? name.substr(0, name.size() - JournalEnding.size())
                                   : std::string_view());
    struct stat status {};
    if (!(flags & O_CREAT) || database.empty() || ::stat(database.c_str(), &status) != 0)
        return ::open(path, flags, mode);
    const int descriptor = ::open(path, flags | O_EXCL, 0600);
    if (descriptor < 0)
        return errno == EEXIST ? ::open(path, flags, mode) : descriptor;
    FileAttributes attributes = attributesOf(status);
    attributes.mode &= 0666;
    giveFileAttributes(descriptor, attributes);
    if (const std::optional<FileAttributes> given = fileAttributes(descriptor)) {
        madeJournal = descriptor;
        madeJournalMode = given->mode;
    }
    return descriptor;
}

int changeModeForSqlite(int descriptor, mode_t mode)
{
    if (descriptor == madeJournal)
        mode &= madeJournalMode;
    return ::fchmod(descriptor, mode);
}

}

void makeJournalsLikeTheirDatabases()
{
    static std::once_flag made;
    std::call_once(made, [] {
        sqlite3_vfs *files = sqlite3_vfs_find(nullptr);
        if (!files || files->iVersion < 3 || !files->xSetSystemCall)
            return;
        files->xSetSystemCall(files, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openForSqlite));
        files->xSetSystemCall(files, "fchmod", reinterpret_cast<sqlite3_syscall_ptr>(&changeModeForSqlite));
    });
}

std::optional<FileAttributes> fileAttributes(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return attributesOf(status);
}

std::optional<FileAttributes> fileAttributes(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return attributesOf(status);
}

int giveFileAttributes(int descriptor, const FileAttributes &attributes)
{
    if (::fchown(descriptor, attributes.owner, attributes.group) != 0)
        ::fchown(descriptor, uid_t(-1), attributes.group);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return errno;
    mode_t mode = attributes.mode;
    if (attributes.group != gid_t(-1) && status.st_gid != attributes.group)
        mode &= ~mode_t(S_ISGID | S_IRWXG);
    return ::fchmod(descriptor, mode) == 0 ? 0 : errno;
}

int giveFileAttributes(const QString &path, const FileAttributes &attributes)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const int error = giveFileAttributes(descriptor, attributes);
    ::close(descriptor);
    return error;
}

FileAttributes madeFrom(const FileAttributes &database, mode_t mode)
{
    return FileAttributes{mode_t(mode & database.mode), uid_t(-1), database.group};
}

mode_t newFileMode()
{
    // Read where the system shows it rather than set and set back: another thread may
    // make a file in between.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    bool read = false;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                mask = mode_t(line.mid(6).trimmed().toUInt(&read, 8));
    if (!read) {
        mask = ::umask(022);
        ::umask(mask);
    }
    return 0666 & ~mask;
}

QString partialPath(const QString &target)
{
    return target + QStringLiteral(".partial");
}

PartialFile::PartialFile(const QString &target)
    : m_target(QFile::encodeName(target)), m_partial(QFile::encodeName(partialPath(target)))
{
}

PartialFile::~PartialFile()
{
    if (m_descriptor < 0)
        return;
    if (!m_published && stillMine())
        ::unlink(m_partial.constData());
    ::close(m_descriptor);
}

bool PartialFile::stillMine() const
{
    struct stat named {};
    struct stat made {};
    return ::lstat(m_partial.constData(), &named) == 0 && ::fstat(m_descriptor, &made) == 0 && named.st_dev == made.st_dev
           && named.st_ino == made.st_ino;
}

int PartialFile::open(const FileAttributes &attributes)
{
    if (m_descriptor >= 0)
        return EBUSY;
    if (::unlink(m_partial.constData()) != 0 && errno != ENOENT)
        return errno;
    // O_EXCL refuses any name made there since, a link included, and follows none.
    m_descriptor = ::open(m_partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_descriptor < 0)
        return errno;
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return EINVAL;
    return giveFileAttributes(m_descriptor, attributes);
}

int PartialFile::write(const char *bytes, size_t size)
{
    if (m_descriptor < 0)
        return EBADF;
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(m_descriptor, bytes + done, size - done);
        if (written >= 0)
            done += size_t(written);
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

int PartialFile::publish(bool replace)
{
    if (m_descriptor < 0)
        return EBADF;
    if (::fsync(m_descriptor) != 0)
        return errno;
    // Another account of the folder may have put something else under the partial
    // name meanwhile: that is never given the target's name.
    if (!stillMine())
        return ENOENT;
    int result = 0;
    if (replace) {
        result = ::rename(m_partial.constData(), m_target.constData());
    } else {
        result = ::renameat2(AT_FDCWD, m_partial.constData(), AT_FDCWD, m_target.constData(), RENAME_NOREPLACE);
        // A file system that cannot rename without replacing: a second name, which
        // is refused where a name is, then the partial one goes.
        if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            result = ::link(m_partial.constData(), m_target.constData());
            if (result == 0)
                ::unlink(m_partial.constData());
        }
    }
    if (result != 0)
        return errno;
    m_published = true;
    // The new name is on the disk too.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).absolutePath());
    if (const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return 0;
}

int copyToNewFile(const QString &source, const QString &target, const FileAttributes &attributes)
{
    // A name already there is refused before anything is copied, as it would be at the end.
    struct stat existing {};
    if (::lstat(QFile::encodeName(target).constData(), &existing) == 0)
        return EEXIST;
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    PartialFile out(target);
    int error = out.open(attributes);
    char buffer[1 << 16];
    while (!error) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n > 0)
            error = out.write(buffer, size_t(n));
        else if (errno != EINTR)
            error = errno;
    }
    ::close(in);
    return error ? error : out.publish(false);
}

void compactInto(Connection &connection, const QString &target)
{
    makeJournalsLikeTheirDatabases();
    const std::optional<FileAttributes> database =
        fileAttributes(parseConnectionString(connection.connectionString()).path);
    const QByteArray name = QFile::encodeName(target);
    const int made = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0)
        throw Error(err::Provider, QStringLiteral("Could not create '%1': %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    // Only the file made here goes again, never what another account put under its name.
    const auto mine = [&] {
        struct stat named {};
        struct stat opened {};
        return ::lstat(name.constData(), &named) == 0 && ::fstat(made, &opened) == 0 && named.st_dev == opened.st_dev
               && named.st_ino == opened.st_ino;
    };
    const auto giveUp = [&] {
        if (mine())
            ::unlink(name.constData());
        ::close(made);
    };
    if (const int error = database ? giveFileAttributes(made, *database) : 0) {
        giveUp();
        throw Error(err::Provider, QStringLiteral("Could not set the permissions of '%1': %2").arg(target, QString::fromLocal8Bit(std::strerror(error))));
    }
    // The engine writes into an empty file that is there as it would into a new one.
    // It opens the name as it stands, its folder's links resolved.
    const QFileInfo info(target);
    const QByteArray looked = QFile::encodeName(QDir(info.absolutePath()).canonicalPath() + QLatin1Char('/') + info.fileName());
    struct Handed {
        Handed(const char *path, int descriptor) { handedPath = path, handedDescriptor = descriptor; }
        ~Handed() { handedPath = nullptr, handedDescriptor = -1; }
    };
    try {
        const Handed handed(looked.constData(), made);
        connection.execute(QStringLiteral("VACUUM INTO ") + Dialect::textLiteral(target));
    } catch (...) {
        giveUp();
        throw;
    }
    struct stat written {};
    const bool whole = mine() && ::fstat(made, &written) == 0 && written.st_size > 0;
    if (!whole) {
        giveUp();
        throw Error(err::Provider, QStringLiteral("The work file '%1' was replaced by another file while it was written").arg(target));
    }
    ::close(made);
}

QString lockFilePath(const QString &databasePath)
{
    const QString file = QFileInfo(databasePath).canonicalFilePath();
    return (file.isEmpty() ? databasePath : file) + QStringLiteral(".lck");
}

}
