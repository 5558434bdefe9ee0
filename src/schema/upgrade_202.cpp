/*
 * Brings an Access back-end file from 2.00 to 2.02 by remaking one child column and the relation
 * that rests on it. The relation is removed, the column retyped, the relation made again and the
 * version stamped, in that order and in one transaction. Refusal by the user or a failed step
 * gives false.
 */
#include "bas_upgrade.h"

#include "dao_database.h"
#include "error.h"

#include <optional>

namespace schema {

bool bas_upgrade::upgradeDb202(QString &dataPath)
{
    db::Connection connection;
    DaoDatabase dao(connection);
    auto run = [&](const std::function<void()> &statement) { fileStatement(FileStep::To202, statement); };
    auto exec = [&](const QString &sql) { run([&] { dao.execute(sql); }); };

    try {
        // This step opens the file before it looks at the back-end's kind.
        run([&] { dao.open(dataPath, false); });
        // Inside the try block here, so a StepFailed thrown by this check would end in false.
        stopIfUpsizedEarly();
        if (!askFileStep({QStringLiteral("An older database version has been detected."),
                          QStringLiteral("Corvane needs to upgrade the database to version 2.02.  To perform this operation, "
                                         "you must have EXCLUSIVE access to the corvanbe.mdb database.  Make sure all users "
                                         "have exited Corvane!"),
                          QStringLiteral("ALSO, MAKE SURE YOU HAVE A BACKUP COPY OF YOUR CORVANBE.MDB DATABASE"),
                          QStringLiteral("Do you wish to proceed?")}))
            return false;
        std::optional<DaoTransaction> work;
        run([&] { work.emplace(dao); });

        // A peripheral's computer tag takes the width of the computer key.
        run([&] { dao.deleteRelation(QStringLiteral("PeriphCompTag_FK")); });
        // The statements depend on one another and must run in the order given.
        for (const QString &sql : retypeStatements(QStringLiteral("Peripheral"), QStringLiteral("periphCompTag"),
                                                   QStringLiteral("TEXT(10)"), QStringLiteral("TEXT(10)")))
            exec(sql);
        // Restores the relation under its old name, with no cascading deletion: removing a
        // computer does not remove its peripherals.
        run([&] {
            createDaoRelation(QStringLiteral("Peripheral"), QStringLiteral("PeriphCompTag"), QStringLiteral("PeriphCompTag_FK"),
                              QStringLiteral("Computer"), QStringLiteral("CompTag"), connection, false);
        });
        exec(QStringLiteral("UPDATE CVinit SET CVdbVersion = '2.02'"));
        // Reached only when the relation could be made again, so the new version number is never
        // committed without it.
        run([&] { work->commit(); });
    } catch (const StepFailed &) {
        return false;
    }
    showFileStepDone(QStringLiteral("2.02"));
    return true;
}

}
