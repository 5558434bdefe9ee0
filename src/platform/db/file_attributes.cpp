#include "file_attributes.h"

#include "connection.h"
#include "error.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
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

// SQLite's open. A journal it makes is made here for this account alone and given
// its database's attributes before SQLite writes into it.
int openForSqlite(const char *path, int flags, int mode)
{
    madeJournal = -1;
    constexpr std::string_view ending("-journal");
    const std::string_view name(path);
    const std::string database(name.size() > ending.size() && name.ends_with(ending) ? name.substr(0, name.size() - ending.size())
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

int copyToNewFile(const QString &source, const QString &target, const FileAttributes &attributes)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // Made for this account alone, and given its attributes before anything is in it.
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = giveFileAttributes(out, attributes);
    char buffer[1 << 16];
    while (!error) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        for (ssize_t done = 0; !error && done < n;) {
            const ssize_t written = ::write(out, buffer + done, size_t(n - done));
            if (written >= 0)
                done += written;
            else if (errno != EINTR)
                error = errno;
        }
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        QFile::remove(target);
    return error;
}

void compactInto(Connection &connection, const QString &target)
{
    const std::optional<FileAttributes> database =
        fileAttributes(parseConnectionString(connection.connectionString()).path);
    const int made = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0)
        throw Error(err::Provider, QStringLiteral("Could not create '%1': %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    const int error = database ? giveFileAttributes(made, *database) : 0;
    ::close(made);
    if (error) {
        QFile::remove(target);
        throw Error(err::Provider, QStringLiteral("Could not set the permissions of '%1': %2").arg(target, QString::fromLocal8Bit(std::strerror(error))));
    }
    // The engine writes into an empty file that is there as it would into a new one.
    // What it could not finish goes again: the file was made here.
    try {
        connection.execute(QStringLiteral("VACUUM INTO ") + Dialect::textLiteral(target));
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

QString lockFilePath(const QString &databasePath)
{
    const QString file = QFileInfo(databasePath).canonicalFilePath();
    return (file.isEmpty() ? databasePath : file) + QStringLiteral(".lck");
}

}
