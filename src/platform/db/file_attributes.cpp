#include "file_attributes.h"

#include "connection.h"
#include "error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

FileAttributes attributesOf(const struct stat &status)
{
    return FileAttributes{mode_t(status.st_mode & 07777), status.st_uid, status.st_gid};
}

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
    if (::fchown(descriptor, attributes.owner, attributes.group) != 0
        && ::fchown(descriptor, uid_t(-1), attributes.group) != 0) {
        // A group this account is not in: the file keeps this account's group.
    }
    return ::fchmod(descriptor, attributes.mode) == 0 ? 0 : errno;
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
