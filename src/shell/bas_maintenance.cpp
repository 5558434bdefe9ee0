#include "bas_maintenance.h"

#include "bas_blob.h"
#include "connection.h"
#include "error.h"
#include "file_attributes.h"
#include "frm_control.h"
#include "message_service.h"
#include "recordset.h"
#include "waiting.h"
#include "window_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace bas_maintenance {

namespace {

const QString BlankLine = QStringLiteral("\r\n\r\n");
const QString DatabaseFilter = QStringLiteral("Microsoft Database (*.mdb)|*.mdb");
const QStringList SessionWindows{QStringLiteral("frm_control"), QStringLiteral("frm_MDI")};

// The user cancelled a file dialog: the command ends without a message.
struct Cancelled {};

QString fileConnectionString(const QString &path)
{
    return QStringLiteral("provider=SQLite;Data Source=") + path;
}

// The back-end file held for this program alone for as long as the object lives:
// another copy of the program cannot open it meanwhile, and it cannot be had while
// another copy holds it open (err::ExclusiveRefused). Holding it, no other run can be
// writing a copy beside it: what a killed run left under the names the copies are
// written under goes.
// The held file's name (its links resolved), identity and attributes are read as it is
// had: a file that takes its place takes its attributes, whatever its name names
// later, and takes its name only while that name still names it. A back-end a site
// put in SQLite's write-ahead log mode has its log's commits taken into the file as it
// is had, and is back in rollback-journal mode: another program that has it open in
// that mode refuses exclusive use.
class ExclusiveUse {
public:
    explicit ExclusiveUse(const QString &path)
    {
        m_connection.setMode(db::adModeShareExclusive);
        m_connection.open(fileConnectionString(path));
        db::takeLogIntoHeldFile(m_connection);
        m_held = db::heldFile(m_connection);
        m_file = m_held ? m_held->name : db::fileBehind(path);
        // The names themselves: a link there goes, never what it names.
        for (const QString &left : {db::partialPath(m_file), db::partialPath(secondCopyPath(m_file))})
            ::unlink(QFile::encodeName(left).constData());
    }
    db::Connection &connection() { return m_connection; }
    // The held file's mode, owner and group; this account's alone where the
    // back-end's name named another file by the time it was had.
    db::FileAttributes attributes() const
    {
        return m_held ? m_held->attributes : db::FileAttributes{0600, uid_t(-1), gid_t(-1)};
    }
    // The back-end's name as it was had, its links resolved: the name in the
    // back-end's own folder, whatever a link on the way names later.
    const QString &file() const { return m_file; }
    // Which file the held one is; none where the back-end's name named another file
    // by the time it was had.
    std::optional<db::FileIdentity> identity() const
    {
        return m_held ? std::optional<db::FileIdentity>(m_held->identity) : std::nullopt;
    }

private:
    db::Connection m_connection;
    std::optional<db::HeldFile> m_held;
    QString m_file;
};

QString question(const QString &firstSentence)
{
    return firstSentence + BlankLine + QStringLiteral("Make sure all other Corvane users have exited the application")
           + BlankLine + QStringLiteral("Do you wish to close the open forms and continue?");
}

// The error of the file work: the exclusive-access text when the file is in use
// elsewhere (nothing was changed), otherwise number and description.
void reportFileWorkError(frm_control &session, const db::Error &e, const QString &path, ctl::MsgIcon icon)
{
    if (e.number() == db::err::ExclusiveRefused) {
        session.ctx.messages.msgBox(QStringLiteral("Corvane could not obtain exclusive access to '") + path
                                        + QLatin1Char('\'') + BlankLine + e.description(),
                                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    session.ctx.messages.msgBox(QString::number(e.number()) + BlankLine + e.description(), ctl::MsgButtons::OkOnly, icon);
}

[[noreturn]] void fileError(long number, const QString &text, const QString &reason)
{
    throw db::Error(number, reason.isEmpty() ? text : text + QStringLiteral(" (") + reason + QLatin1Char(')'));
}

// Whether a file may be an SQLite database: a plain file that begins as every one
// does, or is empty (which the engine reads as an empty database), or cannot be read
// to tell. A FIFO is none, and is not waited on.
bool isDatabaseFile(const QString &path)
{
    const int descriptor = db::openKeepingLocks(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return true;
    const auto close = qScopeGuard([descriptor] { db::closeKeepingLocks(descriptor); });
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    char start[16] = {};
    const ssize_t read = ::pread(descriptor, start, sizeof start, 0);
    return read <= 0 || (read == sizeof start && std::memcmp(start, "SQLite format 3", sizeof start) == 0);
}

// Opens the file the user chose to restore, only to read it, as one on read-only media
// is: nothing is made beside it, and one kept where this account may not write (an
// archive, a CD) is read too. A link the user chose is followed this once; from then
// on the file is read through what `chosen` holds, whatever its name names.
void openChosen(db::Connection &chosen, const QString &path)
{
    chosen.setMode(db::adModeRead);
    chosen.open(fileConnectionString(path));
}

// The file the user chose to restore must be a back-end, and not the back-end itself:
// copying anything else over the back-end would leave the program nothing to start on.
// It is checked as `probe` opens it, which stays open for the copy.
void verifyRestorable(frm_control &session, const QString &chosen, const QString &backEnd, db::Connection &probe)
{
    const QFileInfo chosenInfo(chosen);
    const QFileInfo backEndInfo(backEnd);
    if (chosenInfo.exists() && backEndInfo.exists() && chosenInfo.canonicalFilePath() == backEndInfo.canonicalFilePath()) {
        session.ctx.messages.msgBox(QLatin1Char('\'') + chosen
                                        + QStringLiteral("' is the current database itself. Choose a backup file to restore."),
                                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        throw Cancelled{};
    }
    QString refusal;
    bool opened = false;
    try {
        probe.setNameSpellings(session.dbConn.nameSpellings());
        openChosen(probe, chosen);
        opened = true;
        db::Recordset settings;
        settings.open(QStringLiteral("SELECT * FROM CVInit"), probe, db::adOpenForwardOnly, db::adLockReadOnly);
        settings.close();
    } catch (const db::Error &e) {
        refusal = e.description();
    }
    if (!refusal.isEmpty()) {
        // A database that could not be opened now (held alone by another program, its
        // lock file unreadable) is not called what it is not.
        const QString what = opened || !isDatabaseFile(chosen) ? QStringLiteral("' is not a Corvane database and was not restored.")
                                                               : QStringLiteral("' could not be read and was not restored.");
        session.ctx.messages.msgBox(QLatin1Char('\'') + chosen + what + BlankLine + refusal, ctl::MsgButtons::OkOnly,
                                    ctl::MsgIcon::Exclamation);
        throw Cancelled{};
    }
}

// The backup chosen (`chosen`, checked as `probe` opened it) as the restore's
// confirmation names it: by its name, and where that name is a link (which another
// account may have put among the backups) by the file it leads to too, the one
// checked and to be restored. A link that by now leads elsewhere than to the file
// opened is refused: what would be restored could not be named.
QString chosenAsConfirmed(frm_control &session, const QString &chosen, db::Connection &probe)
{
    struct stat named {};
    const QString quoted = QLatin1Char('\'') + chosen + QLatin1Char('\'');
    if (::lstat(QFile::encodeName(chosen).constData(), &named) != 0 || !S_ISLNK(named.st_mode))
        return quoted;
    if (const std::optional<db::HeldFile> held = db::heldFile(probe))
        return quoted + QStringLiteral(" (a link to '") + held->name + QStringLiteral("')");
    session.ctx.messages.msgBox(QLatin1Char('\'') + chosen
                                    + QStringLiteral("' is a link that no longer leads to the file that was checked, and was "
                                                     "not restored."),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    throw Cancelled{};
}

// The mode, owner and group of the back-end file, which every file that takes its
// place keeps: the accounts that share the back-end keep sharing it, whoever ran the
// command and whatever that account's umask.
using db::FileAttributes;

// Why a step of a copy failed, for its message: for a copy to `target` refused because
// its partial name was given to another file before it took the target's (ESTALE),
// what stands there now.
QString reasonOf(int error, const QString &target = QString())
{
    if (error == ESTALE && !target.isEmpty())
        return QStringLiteral("'%1' was replaced by %2 before it took its name")
            .arg(db::partialPath(target), db::foundUnder(db::partialPath(target)));
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether a copy stands beside the back-end or takes its place.
enum class CopyRole { Beside, InPlace };

// A copy that was to take the place of the back-end held is refused, as the back-end's
// name `target` names another file now: what it names is said; nothing was replaced.
[[noreturn]] void notTheHeldFile(const QString &sourceName, const QString &target)
{
    throw db::Error(bas_blob::fileErr::PathFileAccess,
                    QStringLiteral("Could not copy '%1' to '%2': that name no longer names the database held for this "
                                   "command; it now names %3. Nothing was replaced.")
                        .arg(sourceName, target, db::foundUnder(target)));
}

// Writes a copy of `sourceName` to `target` as a db::PartialFile: written under its
// partial name, given `attributes` before its first byte, its bytes written by
// `copy`, and put in place of `target` (the name: a link there is replaced, never
// written through) only when it is whole. A copy that is to take the back-end's place
// and could not be given its attributes is refused before a byte is written: the
// accounts that share the back-end would lose it. It replaces only the back-end held
// (`held`), while `target` still names that file itself: a name another account moved
// the back-end from and put anything else under is left as it is.
void writeCopy(const QString &sourceName, const QString &target, const FileAttributes &attributes, CopyRole role,
               const std::function<int(db::PartialFile &)> &copy, const std::optional<db::FileIdentity> &held = std::nullopt)
{
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        fileError(bas_blob::fileErr::PathNotFound, QStringLiteral("Path not found: '%1'.").arg(target), QString());
    if (role == CopyRole::InPlace && !(held && db::namesFile(target, *held)))
        notTheHeldFile(sourceName, target);
    db::PartialFile out(target);
    if (const int error = out.open(attributes))
        fileError(bas_blob::fileErr::PathFileAccess, QStringLiteral("Could not write '%1'.").arg(db::partialPath(target)),
                  reasonOf(error));
    const QString copyFailed = QStringLiteral("Could not copy '%1' to '%2'.").arg(sourceName, target);
    if (role == CopyRole::InPlace)
        if (const QString why = db::whyNotInPlaceOf(out.descriptor(), attributes); !why.isEmpty())
            throw db::Error(bas_blob::fileErr::PathFileAccess,
                            QStringLiteral("Could not copy '%1' to '%2': the copy %3. The database '%2' was not changed.")
                                .arg(sourceName, target, why));
    if (const int error = copy(out))
        fileError(bas_blob::fileErr::DeviceIO, copyFailed, reasonOf(error));
    if (const int error = out.publish(true, role == CopyRole::InPlace ? held : std::nullopt)) {
        // Where two names cannot be swapped, the back-end was moved aside to be
        // replaced, and another file took its name in that moment.
        if (const QString aside = out.setAside(); !aside.isEmpty())
            throw db::Error(bas_blob::fileErr::PathFileAccess,
                            QStringLiteral("Could not copy '%1' to '%2': another file took that name in the moment the "
                                           "database held was moved aside to be replaced; it now names %3. Nothing was "
                                           "replaced: the database is under '%4'. Give it back its name '%2' while no one "
                                           "uses the database.")
                                .arg(sourceName, target, db::foundUnder(target), aside));
        if (out.foundOtherTarget())
            notTheHeldFile(sourceName, target);
        fileError(bas_blob::fileErr::PathFileAccess, copyFailed, reasonOf(error, target));
    }
}

// Copies the file open on `source` (named `sourceName` in messages), from its first
// byte, to `target` beside the back-end, as writeCopy writes.
void copyOpenFile(int source, const QString &sourceName, const QString &target, const FileAttributes &attributes)
{
    writeCopy(sourceName, target, attributes, CopyRole::Beside, [source](db::PartialFile &out) { return out.copyFrom(source); });
}

// Restores the backup open on `chosen` (named `chosenPath`), read through the file
// that connection holds (the file that was checked, whatever its name names by now),
// over the back-end held by `exclusive`, whose attributes it takes: under the name
// the back-end had as it was had, and only while that name still names it. The
// back-end is held alone from before the copy until it is closed, once the copy took
// its place: no other program is amid a commit to it, with a journal beside it, as it
// is replaced.
void restoreHeld(ExclusiveUse &exclusive, db::Connection &chosen, const QString &chosenPath)
{
    db::holdAlone(exclusive.connection());
    writeCopy(
        chosenPath, exclusive.file(), exclusive.attributes(), CopyRole::InPlace,
        [&chosen](db::PartialFile &out) { return db::copyHeldDatabase(chosen, out); }, exclusive.identity());
}

// The backup of the back-end open on `held`, read through the file that connection
// holds: whatever the back-end's name names meanwhile, the copy is the back-end's.
void backupHeld(db::Connection &held, const QString &backEndPath, const QString &target)
{
    // The mode of the file it replaces, or of a new file; of that, only what the
    // back-end grants too.
    struct stat replaced {};
    const mode_t mode = ::lstat(QFile::encodeName(target).constData(), &replaced) == 0 && S_ISREG(replaced.st_mode)
                            ? mode_t(replaced.st_mode & 0777)
                            : db::newFileMode();
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        fileError(bas_blob::fileErr::PathNotFound, QStringLiteral("Path not found: '%1'.").arg(target), QString());
    // Where the back-end's name no longer names the file held, the copy is this
    // account's alone.
    const std::optional<FileAttributes> database = db::fileAttributes(held);
    const int error = db::copyOpenDatabase(
        held, target, database ? db::madeFrom(*database, mode) : FileAttributes{mode_t(mode & 0600), uid_t(-1), gid_t(-1)}, true);
    if (error)
        fileError(bas_blob::fileErr::PathFileAccess, QStringLiteral("Could not copy '%1' to '%2'.").arg(backEndPath, target),
                  reasonOf(error, target));
}

}

QString backEndPath(frm_control &session)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT cvDataPath FROM tbl_local"), session.localConn, db::adOpenForwardOnly, db::adLockReadOnly);
    return rs.value(QStringLiteral("CVdataPath")).toString();
}

QString proposedBackupName(const QDate &today)
{
    return QStringLiteral("CorvanBE_") + today.toString(QStringLiteral("MM_dd_yyyy")) + QStringLiteral(".mdb");
}

QString workFilePath(const QString &backEndPath)
{
    return backEndPath.left(backEndPath.size() - 4) + QStringLiteral("_wrk.mdb");
}

QString secondCopyPath(const QString &backEndPath)
{
    return backEndPath + QStringLiteral("_lgbe");
}

void backupFile(const QString &backEndPath, const QString &target)
{
    ExclusiveUse exclusive(backEndPath);
    backupHeld(exclusive.connection(), backEndPath, target);
}

void restoreFile(const QString &backEndPath, const QString &chosen)
{
    ExclusiveUse exclusive(backEndPath);
    db::Connection backup;
    openChosen(backup, chosen);
    restoreHeld(exclusive, backup, chosen);
}

void compactFile(const QString &path, const std::function<void(CompactStep)> &beforeStep)
{
    auto step = [&](CompactStep s) {
        if (beforeStep)
            beforeStep(s);
    };
    const QString file = db::fileBehind(path);
    const QString work = workFilePath(file);
    step(CompactStep::Exclusive);
    ExclusiveUse exclusive(path);
    const FileAttributes attributes = exclusive.attributes();

    // The work file is held from the moment it is made until it has the back-end's
    // name: the second copy is read from it, and it takes the back-end's place only
    // while its name still names it. A work file that is already there (an earlier
    // run's) is refused and left to the user; one begun and not finished in this run
    // is gone again.
    db::PartialFile compacted(file, work);
    try {
        step(CompactStep::Compact);
        db::compactInto(exclusive.connection(), compacted);
    } catch (const db::Error &e) {
        throw db::Error(e.number(),
                        QStringLiteral("Could not compact '%1' into the work file '%2': %3. The database was not changed.")
                            .arg(file, work, e.description()),
                        e.busy());
    }
    try {
        step(CompactStep::SecondCopy);
        copyOpenFile(compacted.descriptor(), compacted.name(), secondCopyPath(file), attributes);
        step(CompactStep::Replace);
        if (const int error = compacted.publish(true)) {
            // Where two names cannot be swapped, a file put under the work file's name in
            // the moment before the rename took the back-end's name: said as it is now.
            if (error == ESTALE && compacted.replacedTarget())
                throw db::Error(bas_blob::fileErr::PathFileAccess,
                                QStringLiteral("Could not replace '%1' with the work file '%2': another file was put under "
                                               "the work file's name in the moment before the replace, and took the "
                                               "database's place: '%1' now names %3. The database as it was is no longer "
                                               "under its name; its data, compacted, are in the second copy '%4'. Rename "
                                               "that copy to '%1' while no one uses the database.")
                                    .arg(file, work, db::foundUnder(file), secondCopyPath(file)));
            if (error == ESTALE)
                throw db::Error(bas_blob::fileErr::PathFileAccess,
                                QStringLiteral("Could not replace '%1' with the work file '%2': that name was given to %3 "
                                               "meanwhile, which is not the compacted file.")
                                    .arg(file, work, db::foundUnder(work)));
            fileError(bas_blob::fileErr::PathFileAccess, QStringLiteral("Could not replace '%1' with '%2'.").arg(file, work),
                      reasonOf(error));
        }
    } catch (const db::Error &e) {
        if (compacted.replacedTarget())
            throw;
        if (!compacted.stillNamed())
            throw db::Error(e.number(), e.description() + QStringLiteral(" The database '%1' was not changed.").arg(file));
        compacted.keep();
        throw db::Error(e.number(), e.description()
                                        + QStringLiteral(" The database '%1' was not changed; its compacted copy remains in "
                                                         "the work file '%2'.")
                                              .arg(file, work));
    }
}

void backupDatabase(frm_control &session)
{
    ctl::MessageService &messages = session.ctx.messages;
    if (messages.msgBox(question(QStringLiteral("To backup the database, all forms must first be closed. ")),
                        ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button1)
        != ctl::MsgAnswer::Yes)
        return;
    if (!ctl::unloadForms(SessionWindows))
        return;
    QString path;
    try {
        path = backEndPath(session);
        session.unload();
        ExclusiveUse exclusive(path);
        QString target;
        for (;;) {
            const std::optional<QString> chosen = messages.saveFile(QString(), DatabaseFilter,
                                                                    proposedBackupName(QDate::currentDate()), false);
            if (!chosen)
                throw Cancelled{};
            target = *chosen;
            if (!QFileInfo::exists(target))
                break;
            if (messages.msgBox(QStringLiteral("Do you want to replace the existing ") + target, ctl::MsgButtons::YesNo,
                                ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button1)
                == ctl::MsgAnswer::Yes)
                break;
        }
        backupHeld(exclusive.connection(), path, target);
        messages.msgBox(QStringLiteral("Successfully backed up database as ") + target, ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Information);
    } catch (const Cancelled &) {
    } catch (const db::Error &e) {
        reportFileWorkError(session, e, path, ctl::MsgIcon::Critical);
    }
    session.restartStartUp();
}

void restoreDatabase(frm_control &session)
{
    ctl::MessageService &messages = session.ctx.messages;
    if (messages.msgBox(question(QStringLiteral("To restore the database, all forms must first be closed. ")),
                        ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button1)
        != ctl::MsgAnswer::Yes)
        return;
    if (!ctl::unloadForms(SessionWindows))
        return;
    QString path;
    try {
        path = backEndPath(session);
        session.unload();
        ExclusiveUse exclusive(path);
        const std::optional<QString> chosen =
            messages.openFile(QStringLiteral("Select backup file to restore"), DatabaseFilter);
        if (!chosen)
            throw Cancelled{};
        db::Connection backup;
        verifyRestorable(session, *chosen, path, backup);
        if (messages.msgBox(QStringLiteral("Are you sure you want to replace the current database '") + path
                                + QStringLiteral("' with ") + chosenAsConfirmed(session, *chosen, backup)
                                + QStringLiteral(" ?"),
                            ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2)
            == ctl::MsgAnswer::Yes) {
            const QString typed = messages.inputBox(
                QStringLiteral("Proceeding will overwrite the current database.  You must type 'yes' to continue this operation."),
                QStringLiteral("OVERWRITE CONFIRMATION!!!!"), QString());
            if (typed.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) {
                restoreHeld(exclusive, backup, *chosen);
                messages.msgBox(QStringLiteral("Successfully restored ") + QFileInfo(*chosen).fileName(),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
            } else {
                messages.msgBox(QStringLiteral("Restore operation canceled"), ctl::MsgButtons::OkOnly,
                                ctl::MsgIcon::Information);
            }
        }
    } catch (const Cancelled &) {
    } catch (const db::Error &e) {
        reportFileWorkError(session, e, path, ctl::MsgIcon::Critical);
    }
    session.restartStartUp();
}

void compactRepairDataFiles(frm_control &session)
{
    ctl::MessageService &messages = session.ctx.messages;
    QString path;
    try {
        path = backEndPath(session);
    } catch (const db::Error &e) {
        // Nothing has been closed yet: the session goes on as it was.
        messages.msgBox(QString::number(e.number()) + BlankLine + e.description());
        return;
    }
    if (messages.msgBox(question(QStringLiteral("To compact & repair the database, all forms must first be closed. ")),
                        ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2)
        != ctl::MsgAnswer::Yes)
        return;
    if (!ctl::unloadForms(SessionWindows))
        return;
    session.unload();
    try {
        {
            ctl::WaitCursor wait;
            compactFile(path);
        }
        messages.msgBox(QStringLiteral("Compact & Repair was successful"), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
    } catch (const db::Error &e) {
        reportFileWorkError(session, e, path, ctl::MsgIcon::None);
    }
    session.restartStartUp();
}

}
