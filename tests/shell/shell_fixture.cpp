/*
 * Builds a start-up whose login opens the real main window, and offers helpers that fill the
 * report and graph tables and look into toolbars and menus. The constructor hands the window to
 * the session. After that, prepare makes the back-end, grant changes a user row in it, and login
 * goes through the start-up as that user.
 */
#include "shell_fixture.h"

#include "program_services.h"
#include "recordset.h"
#include "stock_definitions.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QToolBar>

MainWindowStartUp::MainWindowStartUp(const QString &engine)
    : s(engine)
{
    // An engine that is not ready leaves mdi null; CV_MAIN_WINDOW fails or skips the test before
    // the window is touched.
    if (!s.ready())
        return;
    mdi = std::make_unique<frm_MDI>(*s.session);
    s.session->setMainWindow(mdi.get());
}

void MainWindowStartUp::prepare()
{
    s.makeBackEnd(StartUp::BackEnd::Sample);
    s.configure();
    s.setLocal(QStringLiteral("CVlastLoginID = 'guest'"));
}

void MainWindowStartUp::grant(const QString &user, const QStringList &rights)
{
    const db::Dialect &d = s.backEndConnection().dialect();
    // A right missing from the list is written as false, so a second grant replaces the first
    // instead of adding to it.
    auto flag = [&](const char *right) { return d.flagLiteral(rights.contains(QLatin1String(right))); };
    s.backEnd(QStringLiteral("UPDATE tbl_user SET userInventory = %1, userAdministrator = %2, userTech = %3, "
                             "userPurchaser = %4 WHERE userID = %5")
                  .arg(flag("inventory"), flag("administrator"), flag("technician"), flag("purchaser"),
                       db::Dialect::textLiteral(user)));
}

void MainWindowStartUp::login(const QString &user)
{
    s.loginWith(user, QString());
    s.session->load();
}

void addStockDefinitions(db::Connection &backEnd)
{
    // In one transaction: SQLite would otherwise write each row to the disk on its own.
    db::Transaction transaction(backEnd);
    for (const char *table : {"tbl_report", "tbl_graph"}) {
        db::Recordset rows;
        // The impossible condition opens the table's columns without its rows, which is enough for
        // adding new ones.
        rows.open(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1String(table)), backEnd, db::adOpenDynamic,
                  db::adLockOptimistic);
        schema::importStockDefinitions(
            rows, QDir(ctl::programFolder()).filePath(QStringLiteral("reports/%1.txt").arg(QLatin1String(table))));
    }
    transaction.commit();
}

QAction *toolbarButton(const frm_MDI &mdi, const QString &caption)
{
    for (QAction *a : mdi.ctToolBar1->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

QStringList visibleItems(const QMenu *menu)
{
    QStringList names;
    for (const QAction *a : menu->actions())
        if (a->isVisible())
            names << a->objectName();
    return names;
}
