#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class frm_control;

// The maintenance of the back-end file: backup, restore and compaction. Each command
// needs the file to itself: it closes every window but the main window, unloads the
// session (which closes the program's own connections), holds the file in exclusive
// use while it works (another running copy of the program on the file refuses it),
// and restarts the session, login included. Holding it, each command first removes
// what a killed run left beside it under the names its copies are written under
// (db::partialPath of the back-end and of its second copy). When a window refuses to
// close (its change kept), the command stops there with nothing done and the session
// as it was. A server back-end has no file; the main window offers these commands
// only for the file back-end.
namespace bas_maintenance {

// The commands of the Tools menu.
void backupDatabase(frm_control &session);
void restoreDatabase(frm_control &session);
void compactRepairDataFiles(frm_control &session);

// The back-end file's path as this workstation's settings hold it.
QString backEndPath(frm_control &session);

// "CorvanBE_" + the date as mm_dd_yyyy + ".mdb".
QString proposedBackupName(const QDate &today);
// The back-end path less its four-character extension, followed by "_wrk.mdb".
QString workFilePath(const QString &backEndPath);
// The back-end path followed by "_lgbe".
QString secondCopyPath(const QString &backEndPath);

// The steps of the compaction's file work, in their order.
enum class CompactStep { Exclusive, Compact, SecondCopy, Replace };

// Compacts the back-end file in place: in exclusive use, the engine copies it
// compacted into the work file, the work file is copied to the second copy, and then
// takes the back-end's place in one rename. The work file is held from the moment it
// is made until it has the back-end's name: the second copy is read through it, and
// it replaces the back-end only while its name still names it; a work file swapped
// for anything else meanwhile is refused with what was found there, and the back-end
// stays as it was. Every file it makes has the back-end's
// mode, and its owner and group as far as the process may set them, before anything
// is written into it; where the work file could not be given the back-end's group
// and mode (db::whyNotInPlaceOf), the compaction is refused before the engine writes
// it, and the back-end stays shared as it was. The second copy is written as a db::PartialFile: no name beside
// the back-end is followed as a link, and a link under the second copy's name is
// replaced, never written through. A path that is a symbolic link compacts the file
// the link names, the work file and second copy beside that file; the link stays. The
// back-end is replaced only by a complete compacted copy; every failure leaves it as
// it was, and names the work file in its description when that file is involved, but
// one: where the file system cannot swap two names, a file put under the work file's
// name in the moment before the replace takes the back-end's name, and the failure
// says what that name names then and that the data are in the second copy. An existing work file (left by
// a failed run) is refused by the engine and left alone.
// `beforeStep` is called before each step; tests throw from it to fail that step.
void compactFile(const QString &backEndPath, const std::function<void(CompactStep)> &beforeStep = {});

// Copies the back-end, held in exclusive use and read through the file that use holds
// (whatever its name names meanwhile), to a backup file as a db::PartialFile (a link
// under the chosen name is replaced, never written through); the backup is for the accounts that
// share the back-end and grants no one more, whatever the umask, the mode of a file
// it replaces or the group of the account that makes it (db::madeFrom).
void backupFile(const QString &backEndPath, const QString &target);

// Restores a backup over the back-end, held in exclusive use: the chosen file is
// opened once, only to read it (a link chosen is followed this once), and copied
// through the file opened, whatever its name names meanwhile. The copy is written as
// a db::PartialFile beside the back-end and replaces it only once it is complete, so
// a failed copy leaves it as it was; it takes the mode, owner and group of the file
// held, whatever the back-end's name names meanwhile, and is refused before anything
// replaces the back-end where it could not be given them (db::whyNotInPlaceOf). A
// back-end named through a symbolic link stays a link to the file written. Failures
// are thrown as db::Error with the runtime's file error numbers, naming both files.
void restoreFile(const QString &backEndPath, const QString &chosen);

}
