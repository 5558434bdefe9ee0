// Loaded with LD_PRELOAD into a test's child process, this library stands in for a
// file system and a moment the tests cannot otherwise choose:
//   CORVANE_TEST_NO_TMPFILE=1      opening with O_TMPFILE fails with EOPNOTSUPP, as on
//                                  network and FUSE shares that make no unnamed files;
//   CORVANE_TEST_FILE_LOG=<path>   each file opened with O_CREAT is written down with
//                                  the mode it has right then ("made 0600 /path"), and
//                                  each mode given afterwards ("mode 0640 /path");
//   CORVANE_TEST_KILL_AT_WRITE=<n> the process is killed at its n-th write into a
//                                  regular file, before the write;
//   CORVANE_TEST_NO_RENAME_FLAGS=1 renameat2 with any flag (RENAME_NOREPLACE,
//                                  RENAME_EXCHANGE) fails with EINVAL, as on file
//                                  systems that know none of them;
//   CORVANE_TEST_NO_LINK=1         link and linkat fail with EPERM, as on file systems
//                                  that give a file one name only;
//   CORVANE_TEST_SWAP_AT_RENAME=<n>, CORVANE_TEST_SWAP_NAME=<path>,
//   CORVANE_TEST_SWAP_LINK=<target> right before the process's n-th rename (rename,
//                                  renameat, renameat2), <path> is moved away to
//                                  <path>.moved and a symbolic link to <target> put
//                                  in its place, as another account of the folder
//                                  would at that moment (a renameat2 refused for
//                                  its flags counts too: the moment before the
//                                  rename that takes its place);
//   CORVANE_TEST_SWAP_FILE=<file>  the file <file> is moved under <path> in place of
//                                  the link: another file, not a link, takes the name;
//   CORVANE_TEST_SWAP_RENAME_TO=<p> only renames onto the name <p> are counted;
//   CORVANE_TEST_SWAP_AT_OPEN=<n>  right after the process's n-th open of the name
//                                  CORVANE_TEST_SWAP_OPEN_OF=<p> (of <path> where none
//                                  is given), <path> is swapped for the link as above;
//   CORVANE_TEST_STOP_AFTER_RENAME_OF=<p> right after the process renamed the name <p>
//                                  away, it stops itself (SIGSTOP): the test chooses
//                                  what happens in the moment that follows, and then
//                                  lets it go on (SIGCONT) or kills it;
//   CORVANE_TEST_STOP_BEFORE_OPEN_OF=<p> right before the process's first open of the
//                                  name <p>, it stops itself (SIGSTOP) in the same way.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using OpenAt = int (*)(int, const char *, int, ...);
using Write = ssize_t (*)(int, const void *, size_t);
using ChangeMode = int (*)(int, mode_t);
using ChangePathMode = int (*)(const char *, mode_t);
using Rename = int (*)(const char *, const char *);
using RenameAt = int (*)(int, const char *, int, const char *);
using RenameAt2 = int (*)(int, const char *, int, const char *, unsigned int);
using Link = int (*)(const char *, const char *);
using LinkAt = int (*)(int, const char *, int, const char *, int);

bool switchedOn(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

// Moves the chosen name away and puts the link, or the chosen file, in its place.
void swapName()
{
    const char *name = std::getenv("CORVANE_TEST_SWAP_NAME");
    const char *target = std::getenv("CORVANE_TEST_SWAP_LINK");
    const char *file = std::getenv("CORVANE_TEST_SWAP_FILE");
    const bool moveFile = file && *file;
    if (!name || (!target && !moveFile))
        return;
    static const Rename realRename = real<Rename>("rename");
    char moved[4200];
    std::snprintf(moved, sizeof moved, "%s.moved", name);
    const int saved = errno;
    realRename(name, moved);
    if (moveFile)
        realRename(file, name);
    else
        ::symlink(target, name);
    errno = saved;
}

// Counts the renames and swaps the chosen name for a link before the chosen one. The
// settings are read at each rename: a process may choose them for itself.
void beforeRename(const char *to)
{
    const char *value = std::getenv("CORVANE_TEST_SWAP_AT_RENAME");
    const long chosen = value && *value ? std::atol(value) : 0L;
    if (chosen <= 0)
        return;
    const char *counted = std::getenv("CORVANE_TEST_SWAP_RENAME_TO");
    if (counted && *counted && std::strcmp(counted, to) != 0)
        return;
    static long seen = 0;
    if (++seen == chosen)
        swapName();
}

// Stops the process once it has renamed the chosen name away.
int afterRename(const char *from, int result)
{
    const char *chosen = std::getenv("CORVANE_TEST_STOP_AFTER_RENAME_OF");
    if (result == 0 && chosen && *chosen && std::strcmp(chosen, from) == 0) {
        const int saved = errno;
        ::raise(SIGSTOP);
        errno = saved;
    }
    return result;
}

// Counts the opens of the chosen name and swaps the swap name for a link right after
// the chosen one.
void afterOpen(const char *path)
{
    const char *value = std::getenv("CORVANE_TEST_SWAP_AT_OPEN");
    const long chosen = value && *value ? std::atol(value) : 0L;
    if (chosen <= 0)
        return;
    const char *counted = std::getenv("CORVANE_TEST_SWAP_OPEN_OF");
    if (!counted || !*counted)
        counted = std::getenv("CORVANE_TEST_SWAP_NAME");
    if (!counted || std::strcmp(counted, path) != 0)
        return;
    static long seen = 0;
    if (++seen == chosen)
        swapName();
}

// Stops the process before its first open of the chosen name.
void beforeOpen(const char *path)
{
    const char *chosen = std::getenv("CORVANE_TEST_STOP_BEFORE_OPEN_OF");
    static bool stopped = false;
    if (stopped || !chosen || !*chosen || std::strcmp(chosen, path) != 0)
        return;
    stopped = true;
    const int saved = errno;
    ::raise(SIGSTOP);
    errno = saved;
}

bool refuseTmpFile()
{
    const char *value = std::getenv("CORVANE_TEST_NO_TMPFILE");
    return value && *value && std::strcmp(value, "0") != 0;
}

void writeDown(const char *what, mode_t mode, const char *path)
{
    const char *log = std::getenv("CORVANE_TEST_FILE_LOG");
    if (!log || !*log)
        return;
    static const OpenAt openAt = real<OpenAt>("openat");
    static const Write write = real<Write>("write");
    char line[4200];
    const int length = std::snprintf(line, sizeof line, "%s %04o %s\n", what, unsigned(mode & 07777), path);
    if (length <= 0)
        return;
    const int saved = errno;
    const int fd = openAt(AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        write(fd, line, size_t(length) < sizeof line ? size_t(length) : sizeof line - 1);
        ::close(fd);
    }
    errno = saved;
}

void writeDownMode(const char *what, int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return;
    path[n] = '\0';
    writeDown(what, status.st_mode, path);
}

int openFile(int directory, const char *path, int flags, mode_t mode)
{
    static const OpenAt openAt = real<OpenAt>("openat");
    if ((flags & O_TMPFILE) == O_TMPFILE && refuseTmpFile()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    beforeOpen(path);
    const int fd = openAt(directory, path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT))
        writeDownMode("made", fd);
    if (fd >= 0)
        afterOpen(path);
    return fd;
}

mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

}

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(AT_FDCWD, path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(directory, path, flags, mode);
}

int openat64(int directory, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(directory, path, flags, mode);
}

// The checked forms the compiler calls where it can see the arguments.
int __open_2(const char *path, int flags)
{
    return openFile(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char *path, int flags)
{
    return openFile(AT_FDCWD, path, flags, 0);
}

int __openat_2(int directory, const char *path, int flags)
{
    return openFile(directory, path, flags, 0);
}

int __openat64_2(int directory, const char *path, int flags)
{
    return openFile(directory, path, flags, 0);
}

int creat(const char *path, mode_t mode)
{
    return openFile(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int creat64(const char *path, mode_t mode)
{
    return openFile(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

ssize_t write(int fd, const void *bytes, size_t size)
{
    static const Write realWrite = real<Write>("write");
    static long left = [] {
        const char *value = std::getenv("CORVANE_TEST_KILL_AT_WRITE");
        return value && *value ? std::atol(value) : 0L;
    }();
    if (left > 0) {
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && --left == 0)
            ::kill(::getpid(), SIGKILL);
    }
    return realWrite(fd, bytes, size);
}

int fchmod(int fd, mode_t mode)
{
    static const ChangeMode realChangeMode = real<ChangeMode>("fchmod");
    const int result = realChangeMode(fd, mode);
    if (result == 0)
        writeDownMode("mode", fd);
    return result;
}

int chmod(const char *path, mode_t mode)
{
    static const ChangePathMode realChangeMode = real<ChangePathMode>("chmod");
    const int result = realChangeMode(path, mode);
    if (result == 0) {
        struct stat status {};
        if (::stat(path, &status) == 0 && S_ISREG(status.st_mode))
            writeDown("mode", status.st_mode, path);
    }
    return result;
}

int rename(const char *from, const char *to)
{
    static const Rename realRename = real<Rename>("rename");
    beforeRename(to);
    return afterRename(from, realRename(from, to));
}

int renameat(int fromDirectory, const char *from, int toDirectory, const char *to)
{
    static const RenameAt realRename = real<RenameAt>("renameat");
    beforeRename(to);
    return afterRename(from, realRename(fromDirectory, from, toDirectory, to));
}

int renameat2(int fromDirectory, const char *from, int toDirectory, const char *to, unsigned int flags)
{
    static const RenameAt2 realRename = real<RenameAt2>("renameat2");
    beforeRename(to);
    if (flags != 0 && switchedOn("CORVANE_TEST_NO_RENAME_FLAGS")) {
        errno = EINVAL;
        return -1;
    }
    return afterRename(from, realRename(fromDirectory, from, toDirectory, to, flags));
}

int link(const char *from, const char *to)
{
    static const Link realLink = real<Link>("link");
    if (switchedOn("CORVANE_TEST_NO_LINK")) {
        errno = EPERM;
        return -1;
    }
    return realLink(from, to);
}

int linkat(int fromDirectory, const char *from, int toDirectory, const char *to, int flags)
{
    static const LinkAt realLink = real<LinkAt>("linkat");
    if (switchedOn("CORVANE_TEST_NO_LINK")) {
        errno = EPERM;
        return -1;
    }
    return realLink(fromDirectory, from, toDirectory, to, flags);
}
}
