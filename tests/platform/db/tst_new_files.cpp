#include "connection.h"
#include "error.h"
#include "file_attributes.h"
#include "file_system_stand_in.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include <sqlite3.h>

#include <sys/stat.h>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Writes each file with its bytes.
bool writeFiles(std::initializer_list<std::pair<QString, QByteArray>> files)
{
    for (const auto &[path, content] : files) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return false;
    }
    return true;
}

// The copy of the child process: the source's attributes, as the copy before an
// upgrade takes them. Exits with the system's error number.
int copyInChild(const char *source, const char *target)
{
    const std::optional<db::FileAttributes> attributes = db::fileAttributes(QFile::decodeName(source));
    if (!attributes)
        return 255;
    return db::copyToNewFile(QFile::decodeName(source), QFile::decodeName(target), *attributes);
}

// The restore's replace in the child process: a new file with `bytes` takes the name
// `target` in place of the file that name names now, only while it names that file.
// Says when it found another file there; exits with the system's error number.
int replaceInChild(const char *target, const char *bytes)
{
    struct stat held {};
    if (::lstat(target, &held) != 0)
        return 255;
    db::PartialFile out(QFile::decodeName(target));
    int error = out.open({0600, uid_t(-1), gid_t(-1)});
    if (!error)
        error = out.write(bytes, std::strlen(bytes));
    if (!error)
        error = out.publish(true, db::FileIdentity{held.st_dev, held.st_ino});
    if (out.foundOtherTarget())
        std::puts("found another file");
    return error;
}

// SQLite's reads from files, seen as the system calls they are: the first read of a
// whole chunk of the copy of an open database (64 KiB at once, more than any page)
// has another connection, outside the program, try to commit a change to it.
sqlite3_syscall_ptr realRead = nullptr;
sqlite3_syscall_ptr realPread = nullptr;
sqlite3_syscall_ptr realPread64 = nullptr;
QByteArray writtenMidCopy;     // the database the other connection writes
int writerResult = -1;         // what its commit returned; -1: it never tried

void writeMidCopy(size_t size)
{
    if (size < (1u << 16) || writtenMidCopy.isEmpty())
        return;
    const QByteArray path = std::exchange(writtenMidCopy, QByteArray());
    sqlite3 *writer = nullptr;
    if (sqlite3_open_v2(path.constData(), &writer, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(writer, 0);
        writerResult = sqlite3_exec(writer, "UPDATE t SET x = 'changed mid-copy'", nullptr, nullptr, nullptr);
    }
    sqlite3_close(writer);
}

ssize_t readWatched(int fd, void *buffer, size_t size)
{
    writeMidCopy(size);
    return reinterpret_cast<ssize_t (*)(int, void *, size_t)>(realRead)(fd, buffer, size);
}

ssize_t preadWatched(int fd, void *buffer, size_t size, off_t at)
{
    writeMidCopy(size);
    return reinterpret_cast<ssize_t (*)(int, void *, size_t, off_t)>(realPread)(fd, buffer, size, at);
}

ssize_t pread64Watched(int fd, void *buffer, size_t size, off64_t at)
{
    writeMidCopy(size);
    return reinterpret_cast<ssize_t (*)(int, void *, size_t, off64_t)>(realPread64)(fd, buffer, size, at);
}

}

class TestNewFiles : public QObject {
    Q_OBJECT

private slots:
    void aCopyKilledAtAnyWriteIsWholeOrAbsent_data();
    void aCopyKilledAtAnyWriteIsWholeOrAbsent();
    void aCopyNeverTakesTheNameOfAnotherFile_data();
    void aCopyNeverTakesTheNameOfAnotherFile();
    void aJournalThatIsALinkIsNeverWrittenThrough();
    void withOneNameOnlyACopyIsMadeOnce();
    void withOneNameOnlyANameLeftByAKilledCopyIsTakenAgain_data();
    void withOneNameOnlyANameLeftByAKilledCopyIsTakenAgain();
    void aCopyOfAnOpenDatabaseLetsNoWriterCommitMidCopy();
    void aReplaceReplacesOnlyTheFileItWasToReplace_data();
    void aReplaceReplacesOnlyTheFileItWasToReplace();
};

void TestNewFiles::aCopyKilledAtAnyWriteIsWholeOrAbsent_data()
{
    QTest::addColumn<bool>("noTmpFile");
    QTest::addColumn<bool>("oneNameOnly"); // neither RENAME_NOREPLACE nor link
    QTest::newRow("a local disk") << false << false;
    QTest::newRow("a share without unnamed files") << true << false;
    QTest::newRow("a share without unnamed files, RENAME_NOREPLACE or link") << true << true;
}

// A copy killed at its n-th write, for every n until one that is not killed: after
// each, the copy's name holds either nothing or the whole copy, and no moment gave
// any account but its owner a look at it. The copy that ends whole leaves nothing
// else behind.
void TestNewFiles::aCopyKilledAtAnyWriteIsWholeOrAbsent()
{
    QFETCH(bool, noTmpFile);
    QFETCH(bool, oneNameOnly);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("CorvanBE.mdb"));
    const QString target = dir.filePath(QStringLiteral("CorvanBE_before_upg.cv"));
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    QRandomGenerator generator(72);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / int(sizeof(quint32)));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    QCOMPARE(::chmod(QFile::encodeName(source).constData(), 0600), 0);
    QTemporaryDir logDir;
    FileSystemStandIn standIn;
    standIn.noTmpFile = noTmpFile;
    standIn.noRenameFlags = oneNameOnly;
    standIn.noLink = oneNameOnly;
    standIn.log = logDir.filePath(QStringLiteral("files.log"));

    int killed = 0;
    bool whole = false;
    for (int write = 1; !whole && write < 1000; ++write) {
        standIn.killAtWrite = write;
        QProcess child;
        child.setProcessEnvironment(standIn.environment());
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy-to-new-file"), source, target});
        QVERIFY(child.waitForFinished(-1));
        if (child.exitStatus() == QProcess::CrashExit) {
            ++killed;
            QVERIFY2(!QFileInfo::exists(target) || bytesOf(target) == bytes,
                     qPrintable(QStringLiteral("killed at write %1: a copy of %2 bytes").arg(write).arg(QFileInfo(target).size())));
        } else {
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(bytesOf(target), bytes);
            whole = true;
        }
        QFile::remove(target);
    }
    QVERIFY(whole);
    QVERIFY2(killed > 4, "the copy was not killed while it wrote");
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("CorvanBE.mdb")});
    const QStringList logged = standIn.logged(dir.path());
    QVERIFY(!logged.isEmpty());
    for (const QString &line : logged)
        QVERIFY2((line.section(QLatin1Char(' '), 1, 1).toUInt(nullptr, 8) & 077) == 0, qPrintable(line));
}

void TestNewFiles::aCopyNeverTakesTheNameOfAnotherFile_data()
{
    QTest::addColumn<QString>("there");
    QTest::newRow("a file") << "file";
    QTest::newRow("a link to a file") << "link";
    QTest::newRow("a link to no file") << "dangling";
}

// The copy is made only where no name is: one that is there, a link among them, is
// neither followed nor replaced.
void TestNewFiles::aCopyNeverTakesTheNameOfAnotherFile()
{
    QFETCH(QString, there);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString source = dir.filePath(QStringLiteral("CorvanBE.mdb"));
    const QString target = dir.filePath(QStringLiteral("CorvanBE_before_upg.cv"));
    const QString victim = elsewhere.filePath(QStringLiteral("private"));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the back-end");
    }
    if (there != QLatin1String("dangling")) {
        QFile f(there == QLatin1String("file") ? target : victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("someone's own");
    }
    if (there != QLatin1String("file"))
        QVERIFY(QFile::link(victim, target));

    QCOMPARE(db::copyToNewFile(source, target, {0600, uid_t(-1), gid_t(-1)}), EEXIST);
    QCOMPARE(QFileInfo(target).isSymLink(), there != QLatin1String("file"));
    if (there == QLatin1String("dangling"))
        QVERIFY(!QFileInfo::exists(victim));
    else
        QCOMPARE(bytesOf(there == QLatin1String("file") ? target : victim), QByteArray("someone's own"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("CorvanBE.mdb"), QStringLiteral("CorvanBE_before_upg.cv")}));
}

// Another account of a shared folder puts a link to an empty file of this account's
// own where SQLite makes the database's journal: the write that needs the journal
// fails, and the linked file stays empty.
void TestNewFiles::aJournalThatIsALinkIsNeverWrittenThrough()
{
    QTemporaryDir dir;
    QTemporaryDir own;
    const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
    const QString victim = own.filePath(QStringLiteral("private"));
    for (const QString &empty : {path, victim}) {
        QFile f(empty);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    db::Connection c;
    c.open(QStringLiteral("provider=SQLite;Data Source=") + path);
    c.execute(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    QVERIFY(QFile::link(victim, path + QStringLiteral("-journal")));
    bool refused = false;
    try {
        c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    } catch (const db::Error &) {
        refused = true;
    }
    QCOMPARE(bytesOf(victim), QByteArray());
    QVERIFY(refused);
}

// On a file system that can neither rename without replacing nor give a file a
// second name (the stand-in refusing both), the copy before an upgrade is made whole;
// a second attempt is refused and leaves the first copy as it was.
void TestNewFiles::withOneNameOnlyACopyIsMadeOnce()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("CorvanBE.mdb"));
    const QString later = dir.filePath(QStringLiteral("CorvanBE_later.mdb"));
    const QString target = dir.filePath(QStringLiteral("CorvanBE_before_upg.cv"));
    QByteArray bytes(300000, Qt::Uninitialized);
    QRandomGenerator generator(77);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / int(sizeof(quint32)));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
        QFile g(later);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("the database changed since");
    }
    QCOMPARE(::chmod(QFile::encodeName(source).constData(), 0640), 0);
    FileSystemStandIn standIn;
    standIn.noTmpFile = true;
    standIn.noRenameFlags = true;
    standIn.noLink = true;
    const auto copy = [&](const QString &from) {
        QProcess child;
        child.setProcessEnvironment(standIn.environment());
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy-to-new-file"), from, target});
        return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    };
    QCOMPARE(copy(source), 0);
    QCOMPARE(bytesOf(target), bytes);
    struct stat made {};
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &made), 0);
    QVERIFY(S_ISREG(made.st_mode));
    QCOMPARE(made.st_mode & 0777, mode_t(0640));
    QCOMPARE(copy(later), EEXIST);
    QCOMPARE(bytesOf(target), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("CorvanBE.mdb"), QStringLiteral("CorvanBE_before_upg.cv"),
                          QStringLiteral("CorvanBE_later.mdb")}));
}

// The copy of an open database (a backup) is read under SQLite's read lock: a writer
// outside the program (the sqlite3 shell, a script), trying to commit once the copy
// has begun, is kept waiting, and the copy is the database as it was, whole.
void TestNewFiles::aCopyOfAnOpenDatabaseLetsNoWriterCommitMidCopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
    const QString backup = dir.filePath(QStringLiteral("monday.mdb"));
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    db::Connection held;
    held.open(QStringLiteral("provider=SQLite;Data Source=") + path);
    held.execute(QStringLiteral("CREATE TABLE t (x TEXT)"));
    for (int i = 0; i < 64; ++i)
        held.execute(QStringLiteral("INSERT INTO t VALUES ('%1')").arg(QString(4000, QLatin1Char('a' + i % 26))));
    const QByteArray before = bytesOf(path);
    QVERIFY(before.size() > 3 * (1 << 16));

    sqlite3_vfs *files = sqlite3_vfs_find(nullptr);
    QVERIFY(files && files->iVersion >= 3 && files->xSetSystemCall);
    realRead = files->xGetSystemCall(files, "read");
    realPread = files->xGetSystemCall(files, "pread");
    realPread64 = files->xGetSystemCall(files, "pread64");
    files->xSetSystemCall(files, "read", reinterpret_cast<sqlite3_syscall_ptr>(&readWatched));
    files->xSetSystemCall(files, "pread", reinterpret_cast<sqlite3_syscall_ptr>(&preadWatched));
    files->xSetSystemCall(files, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(&pread64Watched));
    writtenMidCopy = QFile::encodeName(path);
    writerResult = -1;
    int error = -1;
    try {
        error = db::copyOpenDatabase(held, backup, {0600, uid_t(-1), gid_t(-1)}, false);
    } catch (const db::Error &e) {
        QWARN(qPrintable(e.description()));
    }
    files->xSetSystemCall(files, "read", realRead);
    files->xSetSystemCall(files, "pread", realPread);
    files->xSetSystemCall(files, "pread64", realPread64);
    writtenMidCopy.clear();
    QCOMPARE(error, 0);
    QVERIFY2(writerResult != -1, "no writer tried to commit during the copy");
    QCOMPARE(writerResult, SQLITE_BUSY);
    QCOMPARE(bytesOf(path), before);
    QCOMPARE(bytesOf(backup), before);
}

void TestNewFiles::withOneNameOnlyANameLeftByAKilledCopyIsTakenAgain_data()
{
    QTest::addColumn<QByteArray>("there");  // the bytes under the copy's name before it
    QTest::addColumn<int>("mode");          // and their mode
    QTest::addColumn<bool>("taken");
    // Where a copy was killed after it took the name and before the rename, an empty
    // file without mode bits holds the name.
    QTest::newRow("the name held by a killed copy") << QByteArray() << 0 << true;
    QTest::newRow("an empty file of the user's") << QByteArray() << 0600 << false;
    QTest::newRow("a file without mode bits that is not empty") << QByteArray("an old copy") << 0 << false;
}

void TestNewFiles::withOneNameOnlyANameLeftByAKilledCopyIsTakenAgain()
{
    QFETCH(QByteArray, there);
    QFETCH(int, mode);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("CorvanBE.mdb"));
    const QString target = dir.filePath(QStringLiteral("CorvanBE_before_upg.cv"));
    const QByteArray bytes(70000, 'x');
    QVERIFY(writeFiles({{source, bytes}, {target, there}}));
    QCOMPARE(::chmod(QFile::encodeName(source).constData(), 0640), 0);
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
    FileSystemStandIn standIn;
    standIn.noTmpFile = true;
    standIn.noRenameFlags = true;
    standIn.noLink = true;
    QProcess child;
    child.setProcessEnvironment(standIn.environment());
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy-to-new-file"), source, target});
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    struct stat made {};
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &made), 0);
    if (taken) {
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(bytesOf(target), bytes);
        QCOMPARE(made.st_mode & 0777, mode_t(0640));
    } else {
        QCOMPARE(child.exitCode(), EEXIST);
        QCOMPARE(made.st_mode & 07777, mode_t(mode));
        QCOMPARE(made.st_size, off_t(there.size()));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("CorvanBE.mdb"), QStringLiteral("CorvanBE_before_upg.cv")}));
}

void TestNewFiles::aReplaceReplacesOnlyTheFileItWasToReplace_data()
{
    QTest::addColumn<bool>("noExchange"); // no RENAME_EXCHANGE, as on NFS and SMB shares
    QTest::addColumn<bool>("noLink");     // nor a second name for a file
    QTest::addColumn<bool>("taken");      // another file takes the name in the last moment
    for (const bool taken : {false, true}) {
        const QString moment = taken ? QStringLiteral(", another file taking the name in the last moment") : QString();
        QTest::newRow(qPrintable(QStringLiteral("a local disk") + moment)) << false << false << taken;
        QTest::newRow(qPrintable(QStringLiteral("a share without RENAME_EXCHANGE") + moment)) << true << false << taken;
        QTest::newRow(qPrintable(QStringLiteral("a share without RENAME_EXCHANGE or link") + moment)) << true << true << taken;
    }
}

// The replace of a restore: the new file takes the name of the file it is to replace,
// which goes, and nothing else is left in the folder. Where another file is put under
// that name in the last moment (by the stand-in, as the replace begins), on every file
// system: refused, that file keeps the name and its bytes, and the file to be replaced
// is where the other account moved it.
void TestNewFiles::aReplaceReplacesOnlyTheFileItWasToReplace()
{
    QFETCH(bool, noExchange);
    QFETCH(bool, noLink);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("CorvanBE.mdb"));
    const QString other = dir.filePath(QStringLiteral("other.mdb"));
    QVERIFY(writeFiles({{target, "the back-end held"}, {other, "another program's database"}}));
    FileSystemStandIn standIn;
    standIn.noRenameFlags = noExchange;
    standIn.noLink = noLink;
    if (taken) {
        standIn.swapAtRename = 1;
        standIn.swapName = target;
        standIn.swapFile = other;
        standIn.swapRenameTo = target;
    }
    QProcess child;
    child.setProcessEnvironment(standIn.environment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--replace"), target, QStringLiteral("the restored backup")});
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    const QByteArray told = child.readAllStandardOutput().trimmed();
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (taken) {
        QCOMPARE(child.exitCode(), ESTALE);
        QCOMPARE(told, QByteArray("found another file"));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(bytesOf(target), QByteArray("another program's database"));
        QCOMPARE(bytesOf(target + QStringLiteral(".moved")), QByteArray("the back-end held"));
        QCOMPARE(left, QStringList({QStringLiteral("CorvanBE.mdb"), QStringLiteral("CorvanBE.mdb.moved")}));
    } else {
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(told, QByteArray());
        QCOMPARE(bytesOf(target), QByteArray("the restored backup"));
        QCOMPARE(left, QStringList({QStringLiteral("CorvanBE.mdb"), QStringLiteral("other.mdb")}));
    }
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--copy-to-new-file") == 0)
        return copyInChild(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--replace") == 0)
        return replaceInChild(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TestNewFiles test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_new_files.moc"
