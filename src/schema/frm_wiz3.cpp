/*
 * Offers two kinds of existing back-end and leads to the settings page for the one chosen. On
 * loading, the stored row proposes an option, then the pages still loaded may override it, because
 * they tell which way the user came. Those pages are unloaded last. For a file back-end the chosen
 * path stays in this page until page 4 reads it.
 */
#include "frm_wiz3.h"

#include "connection.h"
#include "error.h"
#include "recordset.h"

#include <QPushButton>
#include <QRadioButton>

frm_wiz3::frm_wiz3(schema::ConnectionWizard &wizard)
    : WizardPage(wizard, 3, QStringLiteral("frm_wiz3"), QStringLiteral("Connect to Database"))
{
    opt_connectAccess = addOption(QStringLiteral("opt_connectAccess"), QStringLiteral("Connect to MS Access CorvanBe.mdb Database"));
    addNote(QStringLiteral("Also choose this option if you will be using a SQL Server database but need to upgrade your "
                           "current CorvanBE.mdb file to Corvane 2003 format."));
    opt_connectSQL = addOption(QStringLiteral("opt_connectSQL"), QStringLiteral("Connect to MS SQL Server Database"));
    addNote(QStringLiteral("Only choose this option if you have already upsized a CorvanBE.mdb database to SQL Server."));
    cmd_back = addButton(QStringLiteral("cmd_back"), QStringLiteral("<< &Back"));
    cmd_next = addButton(QStringLiteral("cmd_next"), QStringLiteral("&Next >>"));
    setCancelButton(cmd_back);
    setDefaultButton(cmd_next);

    onClicked(cmd_next, [this] { nextClicked(); });
    onClicked(cmd_back, [this] { backClicked(); });
}

void frm_wiz3::formLoad()
{
    // The kind of back-end the workstation uses now; a damaged local file tells none.
    // This page writes nothing.
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM tbl_local"), host().localConnection(), db::adOpenForwardOnly,
                db::adLockReadOnly);
        // cvAccess is tested first, so a row with both flags set selects Access. No row, or
        // neither flag set, selects nothing here.
        if (!rs.eof()) {
            if (rs.value(QStringLiteral("cvAccess")).toBool())
                opt_connectAccess->setChecked(true);
            else if (rs.value(QStringLiteral("cvSQL")).toBool())
                opt_connectSQL->setChecked(true);
        }
        rs.close();
    } catch (const db::Error &) {
        // A damaged file is passed over and the page checks below still run; any other database
        // error goes on to the caller.
        if (!localFileDamaged())
            throw;
    }

    // Back from a settings page: the option of the page left.
    if (wizard().isPageLoaded(5)) {
        opt_connectSQL->setChecked(true);
        wizard().unloadPage(5);
    } else if (!wizard().isPageLoaded(1)) {
        // With neither page 5 nor page 1 loaded, the user came back from page 4. If page 1 is
        // loaded, the option taken from the row stands.
        opt_connectAccess->setChecked(true);
    }
    // Must follow the checks above: with page 1 already gone, a first visit would look like a
    // return from page 4.
    wizard().unloadPage(1);
    wizard().unloadPage(4);
}

void frm_wiz3::nextClicked()
{
    if (opt_connectAccess->isChecked()) {
        // The file is taken as chosen; page 4's connection test finds a wrong one.
        const std::optional<QString> chosen =
            ctx().messages.openFile(QString(), QStringLiteral("Corvane Data File (corvanbe.mdb)|corvanbe.mdb"));
        if (!chosen)
            return;
        // Set before page 4 is shown, since its formLoad reads the path through chosenPath(). A
        // cancelled dialog keeps the earlier path.
        m_chosenPath = *chosen;
        try {
            wizard().showPage(*this, 4);
        } catch (const db::Error &e) {
            showError(e.number(), e.description(), int(ctl::MsgIcon::Critical));
        }
    } else if (opt_connectSQL->isChecked()) {
        try {
            wizard().showPage(*this, 5);
        } catch (const db::Error &e) {
            showError(e.number(), e.description(), int(ctl::MsgIcon::Critical));
        }
    } else {
        ctx().messages.msgBox(QStringLiteral("No selection was made"), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
    }
}

void frm_wiz3::backClicked()
{
    try {
        // Page 1 unloads this page in its own formLoad, so nothing is unloaded here.
        wizard().showPage(*this, 1);
    } catch (const db::Error &e) {
        showError(e.number(), e.description(), int(ctl::MsgIcon::Critical));
    }
}
