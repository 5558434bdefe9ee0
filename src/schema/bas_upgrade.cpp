/*
 * Runs the common frame of a back-end upgrade step: get the user's consent, take the database
 * exclusively, change it in one transaction, record the new version and hand the ordinary
 * connection back. enterStep comes first, because it closes the host's connection before
 * openUpgradeConn asks for exclusive use. Statements then go through attempt or exec, which offer
 * a retry for some errors and otherwise give the step up through abandon. finishStep commits and
 * reopens the host's connection. The upgrade connection, its schema editor and the progress window
 * are shared by these methods, so whichever ends a step must let go of all three.
 */
#include "bas_upgrade.h"

#include "app_context.h"
#include "error.h"
#include "frm_progress.h"
#include "schema.h"
#include "upgrade_host.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace schema {

namespace {

const char *const ShiftHint = "To try another connection, hold down the 'shift' key while starting Corvane.";

// Puts a blank line between the paragraphs of a message: {"A", "B"} becomes "A", an empty line,
// then "B".
QString paragraphs(const QStringList &list)
{
    return list.join(QStringLiteral("\n\n"));
}

}

bas_upgrade::bas_upgrade(UpgradeHost &host) : m_host(host) {}

// The progress window is made without a parent, so no other widget deletes it.
bas_upgrade::~bas_upgrade()
{
    delete m_progress;
}

// Resolved against the program folder, not the working directory; an absolute path comes back
// unchanged.
QString bas_upgrade::programFile(const QString &relative) const
{
    return QDir(m_host.appContext().programFolder).filePath(relative);
}

// Made on first use and kept until the connection is closed or replaced. Those places reset it, so
// that the next call chooses an editor for the connection as it is then.
SchemaEditor &bas_upgrade::editor()
{
    if (!m_editor)
        m_editor = SchemaEditor::forConnection(m_upgradeConn);
    return *m_editor;
}

// ---- entry, exclusive use and the end of a step ----

void bas_upgrade::enterStep(const QStringList &prompt, bool closeUpgradeConn)
{
    ctl::AppContext &ctx = m_host.appContext();
    m_host.setSplashVisible(false);
    db::Connection &dbConn = m_host.backEndConnection();

    // The database's name for the prompt, from the connection still open.
    QString name;
    // The name must be read while the connection is open, as its properties come from there. It
    // carries its own brackets and full stop, so a prompt puts %DATABASE% at the end of a
    // sentence.
    attempt([&] {
        name = m_host.backEndIsServer()
                   ? QStringLiteral("(SQL Server database '") + dbConn.defaultDatabase() + QStringLiteral("' ON '")
                         + dbConn.property(QStringLiteral("Server Name")).toString() + QStringLiteral("').")
                   : QLatin1Char('(') + dbConn.property(QStringLiteral("Data Source Name")).toString() + QStringLiteral(").");
    });
    // Closed before the question, so that even a refusal leaves it closed.
    if (dbConn.isOpen())
        dbConn.close();
    // Left open unless the caller asks, so a caller that still needs the upgrade connection passes
    // false.
    if (closeUpgradeConn && m_upgradeConn.isOpen())
        m_upgradeConn.close();

    QStringList text = prompt;
    for (QString &p : text)
        p.replace(QLatin1String("%DATABASE%"), name);
    // No is the default button, so pressing Enter by reflex does not start an upgrade.
    if (ctx.messages.msgBox(paragraphs(text), ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2)
        != ctl::MsgAnswer::Yes)
        refuse();
    if (m_host.backEndIsServer()
        && ctx.messages.msgBox(QStringLiteral("Before proceeding be sure the SQL Server Account you are using has full "
                                              "administrative access to your SQL Server database.\n\nDo you wish to continue?"),
                               ctl::MsgButtons::YesNo, ctl::MsgIcon::Question, ctl::MsgDefault::Button1)
               != ctl::MsgAnswer::Yes)
        refuse();

    delete m_progress;
    m_progress = new frm_progress;
    m_progress->show();
}

// Reached before the step has opened its exclusive connection or changed anything, so there is
// nothing to roll back, unlike in abandon.
void bas_upgrade::refuse()
{
    m_host.appContext().messages.msgBox(QStringLiteral("Database was not upgraded.\n\n") + QLatin1String(ShiftHint),
                                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
    m_host.appContext().programExit.endNow(0);
}

void bas_upgrade::abandon()
{
    // Nothing of the step stays: its transaction goes, and with it every change.
    // The program ends at once, unwinding nothing, so the step lets go of the file
    // here: a transaction left open would leave its journal beside the back-end, and
    // the exclusive connection its hold. The progress window goes too.
    try {
        // attempt can give up before beginTrans has run, for instance when the exclusive open is
        // refused, so there may be no transaction to roll back.
        if (m_upgradeConn.inTransaction())
            m_upgradeConn.rollbackTrans();
    } catch (const db::Error &) {
        // The connection is broken; the engine discards the transaction with it.
    }
    m_upgradeConn.close();
    m_editor.reset();
    delete m_progress;
    m_host.appContext().programExit.endNow(0);
}

void bas_upgrade::openUpgradeConn()
{
    db::Connection &dbConn = m_host.backEndConnection();
    // Starts from a fresh connection, so no setting of an earlier step carries over. The cursor
    // location, mode and name spellings are set before the open that is to use them.
    m_upgradeConn = db::Connection();
    m_editor.reset();
    m_upgradeConn.setCursorLocation(db::adUseServer);
    m_upgradeConn.setMode(db::adModeShareExclusive);
    m_upgradeConn.setNameSpellings(nameSpellings());
    // The host's connection is closed by now but still supplies its connection string. If another
    // user holds the database, attempt lets the user retry once that user has left.
    attempt([&] { m_upgradeConn.open(dbConn.connectionString()); });
    // Everything the step changes is one transaction, made after the engine has
    // been readied for changing tables.
    attempt([&] {
        // Both calls share one attempt, so a retry after a failed beginTrans runs prepare again as
        // well.
        editor().prepare();
        m_upgradeConn.beginTrans();
    });
}

void bas_upgrade::finishStep(const QString &version)
{
    ctl::AppContext &ctx = m_host.appContext();
    // Written inside the step's transaction, so the version and the changes it stands for are
    // committed together; after a rollback the old version still stands.
    exec(QStringLiteral("UPDATE CVinit SET CVdbVersion = '%1'").arg(version));
    attempt([&] { m_upgradeConn.commitTrans(); });
    showUpgradeStep(100, QStringLiteral("Congratulations! Your database was successfully upgraded."));

    // The window waits, with its Close button, until the user has read it.
    m_progress->hide();
    m_progress->cmd_close->show();
    QApplication::beep();
    // Shown again as a modal window, this holds the step here until the user closes it; only then
    // are the connections exchanged.
    ctx.modals.runModal(*m_progress);
    delete m_progress;

    // The exclusive hold has to go before the host's connection is reopened, or it would shut that
    // connection out.
    m_upgradeConn.close();
    m_editor.reset();
    db::Connection &dbConn = m_host.backEndConnection();
    // The upgrade is already committed here, so giving up on the reopening ends the program but
    // does not undo the upgrade.
    attempt([&] { dbConn.open(); });
}

// ---- the steps' error handling ----

void bas_upgrade::attempt(const std::function<void()> &statement)
{
    // The statement may run several times, so it must be fit to repeat from its start. Exceptions
    // other than db::Error pass through to the caller.
    ctl::AppContext &ctx = m_host.appContext();
    for (;;) {
        try {
            statement();
            return;
        } catch (const db::Error &e) {
            // Only these two errors offer a retry, as they can clear up when other users leave.
            // Any other number shows the restore message and abandons the step at once.
            if (e.number() == db::err::Provider || e.number() == db::err::ExclusiveRefused) {
                const ctl::MsgAnswer answer = ctx.messages.msgBox(
                    QString::number(e.number()) + QStringLiteral("\n\n") + e.description()
                        + QStringLiteral("\n\nMake sure all users have exited Corvane."),
                    ctl::MsgButtons::RetryCancel, ctl::MsgIcon::Question);
                if (answer == ctl::MsgAnswer::Retry)
                    continue;
                abandon();
                return;
            }
            ctx.messages.msgBox(paragraphs({QStringLiteral("This database can't be upgraded."),
                                            QStringLiteral("You need to restore a backup copy of your database to try the "
                                                           "upgrade process again.  Contact DORNHALT support for further direction."),
                                            QStringLiteral("To connect to another database, hold down the 'shift' key while "
                                                           "starting Corvane."),
                                            QString::number(e.number()) + QStringLiteral(": ") + e.description()}),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
            abandon();
            return;
        }
    }
}

// Drops every db::Error, whatever its number, with no message or retry. Use it only where the step
// can go on without the change.
void bas_upgrade::ignoring(const std::function<void()> &statement)
{
    try {
        statement();
    } catch (const db::Error &) {
        // The change is already in place, or not needed on this back-end.
    }
}

// Runs on the upgrade connection, so between openUpgradeConn and finishStep the change belongs to
// the step's transaction.
void bas_upgrade::exec(const QString &sql)
{
    attempt([&] { m_upgradeConn.execute(sql); });
}

// Tells whether an error means only that an object is already there or already gone, so that the
// step can go on.
bool bas_upgrade::isPassedOverInFileSteps(long number, bool upgradeTo300)
{
    switch (number) {
    case db::err::TableExists:
    case db::err::DuplicateKey:
    case db::err::NoSuchIndex:
    case db::err::RelationExists:
    case db::err::FieldExists:
    case db::err::NoSuchField:
        return true;
    // Passed over only when upgradeTo300 is set; in other steps 3290 counts as a real error.
    case 3290:
        return upgradeTo300;
    default:
        return false;
    }
}

// Only shows the error: nothing is rolled back or ended here, so the caller decides how to go on.
// With relationsCanBeMissing, ItemNotFound gets a fixed text instead of the error's own.
void bas_upgrade::showFileStepError(const db::Error &e, bool relationsCanBeMissing)
{
    ctl::MessageService &messages = m_host.appContext().messages;
    if (relationsCanBeMissing && e.number() == db::err::ItemNotFound) {
        messages.msgBox(QStringLiteral("Error 3265.  Relationship doesn't exist.  Contact Corvane suppport to resolve this issue."),
                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
        return;
    }
    // The number as the old runtime printed it: a blank where a minus sign would stand.
    messages.msgBox((e.number() >= 0 ? QStringLiteral(" ") : QString()) + QString::number(e.number()) + QLatin1Char(' ')
                        + e.description(),
                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
}

// Returns true when the user chose Retry and the caller should run the failed work again, and
// false once any other error has been shown.
bool bas_upgrade::handleStep400Error(const db::Error &e, const QString &backupPath)
{
    ctl::AppContext &ctx = m_host.appContext();
    // Number 9000 gets a fixed sentence in place of its description; ExclusiveRefused shows its
    // own.
    if (e.number() == db::err::ExclusiveRefused || e.number() == 9000) {
        const QString middle = e.number() == 9000
                                   ? QStringLiteral("Corvane could not obtain exclusive Access to the corvanbe.mdb database")
                                   : e.description();
        if (ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + middle
                                    + QStringLiteral("\n\nMake sure all users have exited Corvane."),
                                ctl::MsgButtons::RetryCancel, ctl::MsgIcon::Question)
            == ctl::MsgAnswer::Retry)
            return true;
        abandon();
    }
    // Here an existing field ends the step, although isPassedOverInFileSteps lets the same error
    // pass. The message names the backup copy to go back to.
    if (e.number() == db::err::FieldExists) {
        ctx.messages.msgBox(paragraphs({QStringLiteral("This database can't be upgraded."),
                                        QStringLiteral("You need to restore a backup copy of your database to try the "
                                                       "upgraded process again."),
                                        QLatin1Char('\'') + backupPath
                                            + QStringLiteral("' was automatically created as a backup copy.  This file can "
                                                             "be renamed to corvanbe.mdb if you wish to try the upgrade again.")}),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        abandon();
    }
    ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(), ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Critical);
    return false;
}

// Writes the errors gathered in m_upgradeErrorText below the restore instructions and returns the
// file's path. An earlier file is overwritten; one that cannot be opened raises error 75.
QString bas_upgrade::writeUpgradeErrorFile(const QString &backupPath)
{
    const QString path = programFile(QStringLiteral("upgrade_err.txt"));
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    text += QStringLiteral("The following critical errors occurred while trying to upgrade the corvanbe.mdb database.") + crlf;
    text += QStringLiteral("These errors are usually caused by someone making modifications directly to the corvanbe.mdb file.") + crlf;
    text += QStringLiteral("You must restore your old database.  Fix the errors, then try the upgrade again.") + crlf;
    text += QStringLiteral("You can quickly restore the backup copy of your database by deleting the file") + crlf;
    text += QStringLiteral("and renaming ") + backupPath + QStringLiteral(" to corvanbe.mdb.") + crlf + crlf;
    text += QStringLiteral("If you do not feel comfortable fixing these errors, contact DORNHALT support") + crlf;
    text += QStringLiteral("at the number given with your copy of Corvane.  Support can convert the database to the new format "
                           "for a flat fee.") + crlf + crlf;
    text += QStringLiteral("ERRORS:") + crlf + m_upgradeErrorText;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw db::Error(75, QStringLiteral("Path/File access error: %1").arg(path));
    // The file is opened without text translation, so the CR LF line ends reach it exactly as
    // built above.
    file.write(text.toUtf8());
    return path;
}

// Does nothing for a file back-end. On a server it explains the way back to the file and ends the
// program, with no choice to continue.
void bas_upgrade::stopIfUpsizedEarly()
{
    if (!m_host.backEndIsServer())
        return;
    m_host.appContext().messages.msgBox(
        paragraphs({QStringLiteral("You upsized your database to SQL Server before Corvane could convert your database to "
                                   "Corvane 2002 format."),
                    QStringLiteral("Delete the upsized database from SQL Server and then use Corvane to upgrade your "
                                   "CorvanBE.mdb file to Corvane 2002 format."),
                    QStringLiteral("After Corvane upgrades your database, follow the instructions on page 10 of the user "
                                   "manual to upsize your database to SQL Server 2000."),
                    QLatin1String(ShiftHint)}),
        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
    m_host.appContext().programExit.endNow(0);
}

// ---- the progress window ----

void bas_upgrade::showUpgradeStep(int percentage, const QString &text)
{
    // Without a window only the pause remains.
    if (m_progress) {
        m_progress->lbl_step->setText(text);
        m_progress->ctMeter1->setValue(percentage);
        // Painted at once, because the step keeps the thread busy and an ordinary update would
        // wait for the event loop.
        m_progress->pic_progress->repaint();
    }
    m_host.appContext().pauser.pause(500);
}

}
