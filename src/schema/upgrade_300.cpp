/*
 * Takes an older Access back-end file to schema version 3.00 by running a fixed list of SQL
 * statements and relation changes in one transaction. Two helpers build statement lists for
 * columns that change type, and the upgrade method runs these lists between its own statements,
 * each through fileStatement, which leaves by StepFailed when the step has to end. The order
 * matters: relations and indexes go before the columns they rest on, data is copied before its old
 * column is dropped, and indexes and relations are made again once the values are back. The
 * version number is written last, just before the commit.
 */
#include "bas_upgrade.h"

#include "dao_database.h"
#include "dialect.h"
#include "error.h"
#include "recordset.h"

#include <optional>

namespace schema {

namespace {

// Several columns of one table given a new type together: all the temporary
// columns, one copy, all the drops, all the new columns, one copy back.
QStringList retypeTogether(const QString &table, const QStringList &columns, const QString &type)
{
    // For n columns the list holds 4n + 2 statements: the four PO columns below give 18, of which
    // only two are updates that pass over the rows. The column list must not be empty, since the
    // updates would then have nothing after SET.
    QStringList statements;
    QStringList toTmp;
    QStringList back;
    for (const QString &c : columns) {
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2_tmp %3").arg(table, c, type);
        // Both places of %1 take the same name, so LineItemPrice gives "LineItemPrice_tmp =
        // LineItemPrice" here and the reverse assignment in the list for the way back.
        toTmp << QStringLiteral("%1_tmp = %1").arg(c);
        back << QStringLiteral("%1 = %1_tmp").arg(c);
    }
    statements << QStringLiteral("UPDATE %1 SET %2").arg(table, toTmp.join(QLatin1String(", ")));
    // The old columns may go only now that the temporary ones hold their values; the new columns
    // reuse the old names, so they cannot be added before this.
    for (const QString &c : columns)
        statements << QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, c);
    for (const QString &c : columns)
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, c, type);
    statements << QStringLiteral("UPDATE %1 SET %2").arg(table, back.join(QLatin1String(", ")));
    for (const QString &c : columns)
        statements << QStringLiteral("ALTER TABLE %1 DROP COLUMN %2_tmp").arg(table, c);
    return statements;
}

// A key column widened: its primary index goes before the column is dropped and is
// made again at the end.
QStringList retypeKey(const QString &table, const QString &column, const QString &type, const QString &oldIndex,
                      const QString &newIndex)
{
    // Jet refuses to drop a column that an index still covers, so this has to be the first
    // statement of the list.
    QStringList statements{QStringLiteral("DROP INDEX %1 ON %2").arg(oldIndex, table)};
    // The type is given twice, for the temporary column and for the new one, so no value is
    // narrowed on the way.
    statements << retypeStatements(table, column, type, type);
    // A primary index takes neither Null nor repeated values, and the new column is Null in every
    // row until the copy back, so the index can only come last. As the old one is gone by then,
    // newIndex may be the same name as oldIndex.
    statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3) WITH PRIMARY").arg(newIndex, table, column);
    return statements;
}

}

// Returns true only after the commit. A refusal by the user and a failed statement both return
// false, so the caller cannot tell them apart by the result.
bool bas_upgrade::upgradeDb300(QString &dataPath)
{
    stopIfUpsizedEarly();

    db::Connection connection;
    DaoDatabase dao(connection);
    // Database work goes through this wrapper so that a failure reaches the one catch below as
    // StepFailed. Any other exception type passes through this method uncaught.
    auto run = [&](const std::function<void()> &statement) { fileStatement(FileStep::To300, statement); };
    auto exec = [&](const QString &sql) { run([&] { dao.execute(sql); }); };
    auto execAll = [&](const QStringList &statements) {
        for (const QString &sql : statements)
            exec(sql);
    };

    try {
        run([&] { dao.open(dataPath, false); });
        // Asked after the file has opened but before the transaction begins, so answering no
        // leaves the schema untouched.
        if (!askFileStep({QStringLiteral("An older database version has been detected."),
                          QStringLiteral("Corvane needs to upgrade the database to version 3.0.  To perform this operation, "
                                         "you must have EXCLUSIVE access to the corvanbe.mdb database.  Make sure all users "
                                         "have exited Corvane!"),
                          QStringLiteral("ALSO, MAKE SURE YOU HAVE A BACKUP COPY OF YOUR CORVANBE.MDB DATABASE"),
                          QStringLiteral("Do you wish to proceed?")}))
            return false;
        // Optional, so that the transaction can begin inside run and still outlive that lambda. It
        // is declared after dao and inside the try: when StepFailed is thrown it is destroyed, and
        // uncommitted work rolled back, while dao still exists.
        std::optional<DaoTransaction> work;
        run([&] { work.emplace(dao); });

        // Jet does not drop a table or column that a relation still uses, and CPUType, CompTag and
        // periphCompTag are all dropped below. CompTag_FK and PeriphCompTag_FK are made again at
        // the end.
        for (const char *relation : {"CompTag_FK", "SftProduct_FK", "PeriphCompTag_FK", "CompCPUType_FK"})
            run([&] { dao.deleteRelation(QLatin1String(relation)); });
        exec(QStringLiteral("DROP TABLE CPUType"));
        // The key is the pair of tag and letter: a computer may have many drives, but each letter
        // only once.
        exec(QStringLiteral("CREATE TABLE ComputerDisk (cdCompTag TEXT(15), cdLetter TEXT(2), cdDriveType TEXT(10), "
                            "cdSpace NUMBER, cdFree NUMBER, cdFS TEXT(15), CONSTRAINT ComputerDisk_PK PRIMARY KEY (cdCompTag, cdLetter))"));
        exec(QStringLiteral("CREATE TABLE DetectableSoftware (dsEXE TEXT(25) CONSTRAINT dsEXE PRIMARY KEY, dsProduct TEXT(50), "
                            "dsProtect YESNO, dsIgnore YESNO, dsOverride YESNO)"));

        QStringList compTag = retypeStatements(QStringLiteral("Computer"), QStringLiteral("CompTag"), QStringLiteral("TEXT(15)"),
                                               QStringLiteral("TEXT(15)"));
        // Position 2 makes this the third statement, after the values have been put aside and
        // before the indexed column is dropped.
        compTag.insert(2, QStringLiteral("DROP INDEX CompTag ON Computer"));
        compTag << QStringLiteral("CREATE INDEX CompTag ON Computer (CompTag) WITH PRIMARY");
        execAll(compTag);

        // The names are copied back before any index could refuse one; a computer
        // name is unique from here only where the names already are.
        execAll(retypeStatements(QStringLiteral("Computer"), QStringLiteral("CompName"), QStringLiteral("TEXT(15)"),
                                 QStringLiteral("TEXT(15)")));
        // The query returns one row for each repeated name, so no row means all are unique: names
        // A, B, B return B, and the index is left out while the upgrade goes on. Null names are
        // not counted, but two empty texts would be a repeat.
        bool namesUnique = false;
        run([&] {
            db::Recordset repeated;
            repeated.open(QStringLiteral("SELECT CompName FROM Computer WHERE CompName IS NOT NULL GROUP BY CompName "
                                         "HAVING count(*) > 1"),
                          connection);
            namesUnique = repeated.eof();
        });
        if (namesUnique)
            exec(QStringLiteral("CREATE UNIQUE INDEX CompName ON Computer (CompName)"));

        exec(QStringLiteral("ALTER TABLE Computer ADD COLUMN CompOS TEXT (50)"));
        exec(QStringLiteral("ALTER TABLE Computer ADD COLUMN CompFreeze YESNO"));
        exec(QStringLiteral("ALTER TABLE Computer ADD COLUMN CompUpdated DATETIME"));
        exec(QStringLiteral("ALTER TABLE Event ADD COLUMN EventTime DATETIME"));
        exec(QStringLiteral("ALTER TABLE Event ADD COLUMN EventResolvedDate DATETIME"));
        execAll(retypeStatements(QStringLiteral("Event"), QStringLiteral("EventDesc"), QStringLiteral("LONGTEXT"),
                                 QStringLiteral("LONGTEXT")));
        execAll(retypeStatements(QStringLiteral("Peripheral"), QStringLiteral("PeriphNotes"), QStringLiteral("LONGTEXT"),
                                 QStringLiteral("LONGTEXT")));
        execAll(retypeStatements(QStringLiteral("PO"), QStringLiteral("PONotesNotPrinted"), QStringLiteral("LONGTEXT"),
                                 QStringLiteral("LONGTEXT")));
        // The index has to go before its column does; it is not made again in this step.
        exec(QStringLiteral("DROP INDEX POTaxPaid ON PO"));
        execAll(retypeTogether(QStringLiteral("PO"),
                               {QStringLiteral("POTaxPaid"), QStringLiteral("POShipCosts"), QStringLiteral("POSubTotal"),
                                QStringLiteral("POTotal")},
                               QStringLiteral("CURRENCY")));
        execAll(retypeTogether(QStringLiteral("POLine"), {QStringLiteral("LineItemPrice"), QStringLiteral("LineItemExtended")},
                               QStringLiteral("CURRENCY")));
        // The CPU type passes through a column as wide as its new one, so that no
        // type is cut short on the way.
        execAll(retypeStatements(QStringLiteral("Computer"), QStringLiteral("CompCPUType"), QStringLiteral("TEXT(40)"),
                                 QStringLiteral("TEXT(40)")));

        // Every computer with a disk size gets its drive C of that size.
        {
            // The block closes the recordset before CompHD is dropped, as an open one could keep
            // Computer locked against the change. The tags read here are already in their widened
            // column.
            db::Recordset computers;
            run([&] { computers.open(QStringLiteral("SELECT * FROM Computer"), connection); });
            while (computers.isOpen() && !computers.eof()) {
                const QVariant size = computers.value(QStringLiteral("CompHD"));
                // A Null size gives no row, while a size of 0 does. A computer tagged A1 with
                // CompHD 500 gets the row A1, C, 500, its other disk columns staying Null. Tags
                // are unique, so the key cannot collide.
                if (!db::isNull(size))
                    exec(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter, cdSpace) VALUES (%1, 'C', %2)")
                             .arg(db::Dialect::textLiteral(computers.value(QStringLiteral("compTag")).toString()),
                                  db::Dialect::numberLiteral(size.toDouble())));
                run([&] { computers.moveNext(); });
            }
        }
        exec(QStringLiteral("ALTER TABLE Computer DROP COLUMN CompHD"));

        // As wide as Computer.CompTag, so that a peripheral can refer to any tag a computer can
        // bear.
        execAll(retypeStatements(QStringLiteral("Peripheral"), QStringLiteral("periphCompTag"), QStringLiteral("TEXT(15)"),
                                 QStringLiteral("TEXT(15)")));
        execAll(retypeKey(QStringLiteral("Peripheral"), QStringLiteral("periphTag"), QStringLiteral("TEXT(15)"),
                          QStringLiteral("PeriphTag"), QStringLiteral("periphTag")));
        execAll(retypeStatements(QStringLiteral("Disposed"), QStringLiteral("DispTagNumber"), QStringLiteral("TEXT(15)"),
                                 QStringLiteral("TEXT(15)")));
        execAll(retypeStatements(QStringLiteral("Disposed"), QStringLiteral("DispSN"), QStringLiteral("TEXT(30)"),
                                 QStringLiteral("TEXT(30)")));
        execAll(retypeStatements(QStringLiteral("Disposed"), QStringLiteral("DispModel"), QStringLiteral("TEXT(30)"),
                                 QStringLiteral("TEXT(30)")));
        execAll(retypeKey(QStringLiteral("sftProductItem"), QStringLiteral("spiTag"), QStringLiteral("TEXT(15)"),
                          QStringLiteral("spiTag"), QStringLiteral("spiTag")));
        execAll(retypeKey(QStringLiteral("Documentation"), QStringLiteral("docTag"), QStringLiteral("TEXT(15)"),
                          QStringLiteral("docTag"), QStringLiteral("docTag")));
        exec(QStringLiteral("ALTER TABLE SftLicense ADD COLUMN SftEXE TEXT(20)"));
        // The licences' old primary index bears the name PeriphTag.
        exec(QStringLiteral("DROP INDEX PeriphTag ON SftLicense"));
        execAll(retypeStatements(QStringLiteral("SftLicense"), QStringLiteral("CompTag"), QStringLiteral("TEXT(15)"),
                                 QStringLiteral("TEXT(15)")));
        // One row for each pair of product and computer. Rows that repeat a pair, or lack either
        // half, make this statement fail.
        exec(QStringLiteral("CREATE INDEX sftProduct_CompTag ON SftLicense (SftProduct,CompTag) WITH PRIMARY"));

        // Relations wait until here because Jet needs a unique index on the parent column, which
        // Computer.CompTag regained above, and because the child columns had to be replaced first.
        run([&] {
            createDaoRelation(QStringLiteral("SftLicense"), QStringLiteral("CompTag"), QStringLiteral("CompTag_FK"),
                              QStringLiteral("Computer"), QStringLiteral("CompTag"), connection, true);
        });
        run([&] {
            createDaoRelation(QStringLiteral("Peripheral"), QStringLiteral("PeriphCompTag"), QStringLiteral("PeriphCompTag_FK"),
                              QStringLiteral("Computer"), QStringLiteral("CompTag"), connection, false);
        });
        run([&] {
            createDaoRelation(QStringLiteral("ComputerDisk"), QStringLiteral("cdCompTag"), QStringLiteral("cdCompTag_FK"),
                              QStringLiteral("Computer"), QStringLiteral("CompTag"), connection, true);
        });
        // Written inside the same transaction, so a file never bears version 3.00 without the
        // changes that belong to it.
        exec(QStringLiteral("UPDATE CVinit SET CVdbVersion = '3.00'"));
        run([&] { work->commit(); });
    } catch (const StepFailed &) {
        // The transaction object is already gone when control arrives here, so nothing has to be
        // undone by hand.
        return false;
    }
    showFileStepDone(QStringLiteral("3.00"));
    return true;
}

}
