#include "frm_wiz1.h"

#include "connection.h"
#include "error.h"
#include "recordset.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

frm_wiz1::frm_wiz1(schema::ConnectionWizard &wizard)
    : WizardPage(wizard, 1, QStringLiteral("frm_wiz1"), QStringLiteral("Welcome to Corvane Client 2003"))
{
    opt_createDB = addOption(QStringLiteral("opt_createDB"), QStringLiteral("Create a New Database"));
    opt_connectDB = addOption(QStringLiteral("opt_connectDB"), QStringLiteral("Connect to an Existing Database "));
    cmd_exit = addButton(QStringLiteral("cmd_exit"), QStringLiteral("E&xit"));
    cmd_next = addButton(QStringLiteral("cmd_next"), QStringLiteral("&Next >>"));
    setCancelButton(cmd_exit);
    setDefaultButton(cmd_next);

    onClicked(cmd_next, [this] { nextClicked(); });
    onClicked(cmd_exit, [this] { exitClicked(); });
}

void frm_wiz1::formLoad()
{
    wizard().unloadPage(2);
    wizard().unloadPage(3);
    QCoreApplication::processEvents();

    db::Connection &local = host().localConnection();
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM tbl_local"), local, db::adOpenForwardOnly, db::adLockReadOnly);
        // A configured workstation most likely wants its back-end again.
        if (!rs.eof())
            opt_connectDB->setChecked(true);
        rs.close();
    } catch (const db::Error &) {
        // A damaged file holds no settings: the wizard goes on as on a new workstation,
        // and its Finish starts a new file.
        if (localFileDamaged())
            return;
        // Without its local settings file the program cannot run at all.
        QString source;
        try {
            source = local.property(QStringLiteral("Data Source Name")).toString();
        } catch (const db::Error &) {
            // A connection that never opened has no properties: name the file it was
            // given.
            try {
                source = db::parseConnectionString(local.connectionString()).path;
            } catch (const db::Error &) {
                source = db::maskPassword(local.connectionString());
            }
        }
        ctx().messages.msgBox(QStringLiteral("Corvane could not access ") + source, ctl::MsgButtons::OkOnly,
                              ctl::MsgIcon::Critical);
        ctx().programExit.endNow(0);
    }
}

void frm_wiz1::nextClicked()
{
    int next = 0;
    if (opt_connectDB->isChecked())
        next = 3;
    else if (opt_createDB->isChecked())
        next = 2;
    if (!next) {
        ctx().messages.msgBox(QStringLiteral("No selection was made"), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    try {
        wizard().showPage(*this, next);
    } catch (const db::Error &e) {
        showError(e.number(), e.description(), int(ctl::MsgIcon::Critical));
    }
}

void frm_wiz1::exitClicked()
{
    // Opened from the main window, the program goes on with its connection and
    // settings unchanged. At start-up there is nothing to go back to, nor in a restart
    // whose session is closed: the main window shown then takes no command until a
    // login the wizard's Exit never reaches.
    if (!host().isMainWindowLoaded() || !host().isSessionOpen())
        ctx().programExit.endNow(0);
    wizard().unloadIfCurrent(*this);
}
