/*
 * Takes the back-end from 5.0 to 5.02 over the upgrade connection, once the warning has been put.
 * The lineNo rows go first, then two flag columns are added and filled, and last the captions and
 * the users' list columns are topped up from the defaults. Those last two calls only add, so they
 * follow the deletes.
 */
#include "bas_upgrade.h"

#include "dialect.h"
#include "schema.h"

namespace schema {

bool bas_upgrade::upgradeDb502()
{
    enterStep({QStringLiteral("!!!!! PLEASE READ CAREFULLY BEFORE PROCEEDING !!!!!"),
               QStringLiteral("Corvane needs to upgrade the backend database from 5.0 to 5.02 To perform this operation, you "
                              "must have EXCLUSIVE access to the database %DATABASE%"),
               QStringLiteral("Make sure all users have exited Corvane!"),
               QStringLiteral("MAKE SURE YOU HAVE A BACKUP COPY BEFORE YOU PROCEED!!"),
               QStringLiteral("Do you wish to proceed?")},
              true);

    showUpgradeStep(10, QStringLiteral("Preparing Upgrade"));
    openUpgradeConn();

    showUpgradeStep(20, QStringLiteral("Upgrading Translations"));
    exec(QStringLiteral("DELETE FROM tbl_translation WHERE (ttField='lineNo')"));
    exec(QStringLiteral("DELETE FROM tbl_listColumns WHERE (lcField='lineNo')"));

    // The new columns are built from the definitions in backEndTables(), so both tables and the
    // columns looked up below have to stay described there.
    const Table *kb = findTable(backEndTables(), QStringLiteral("KnowledgeBase"));
    const Table *settings = findTable(backEndTables(), QStringLiteral("CVInit"));
    const db::Dialect &d = m_upgradeConn.dialect();

    showUpgradeStep(40, QStringLiteral("Upgrading Tables (Knowledge Base)"));
    attempt([&] { editor().addColumn(QStringLiteral("KnowledgeBase"), *kb->column(QStringLiteral("kbDisplay"))); });
    // Has to follow addColumn(), since it names the new column. With no WHERE it sets every row:
    // kbDisplay starts on, CVallowEventEdit below starts off.
    exec(QStringLiteral("UPDATE KnowledgeBase SET kbDisplay = ") + d.flagLiteral(true));

    showUpgradeStep(60, QStringLiteral("Upgrading Tables (CVinit)"));
    attempt([&] { editor().addColumn(QStringLiteral("CVInit"), *settings->column(QStringLiteral("CVallowEventEdit"))); });
    exec(QStringLiteral("UPDATE CVInit SET CVallowEventEdit=") + d.flagLiteral(false));

    showUpgradeStep(70, QStringLiteral("Importing tbl_translation data"));
    importDefaultCaptions();
    showUpgradeStep(80, QStringLiteral("Updating User Settings"));
    reseedListColumns();

    finishStep(QStringLiteral("5.02"));
    return true;
}

}
