/*
 * Helpers that the upgrade steps call to add foreign keys, import default captions and give users
 * their missing list columns. Two of the key helpers catch database errors and collect them in
 * m_upgradeErrorFlag and m_upgradeErrorText, so a key that fails does not stop the step. Captions
 * and list columns are written through m_upgradeConn, which has to be open by then.
 */
#include "bas_upgrade.h"

#include "app_context.h"
#include "dialect.h"
#include "error.h"
#include "frm_progress.h"
#include "recordset.h"
#include "schema.h"
#include "seed.h"
#include "upgrade_host.h"

#include <QFileInfo>
#include <QLabel>

namespace schema {

namespace {

// Caption texts come from a file and are joined into the SQL text, so each one has to pass through
// here to become a literal.
QString q(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

}

// ---- keys and cascades ----

void bas_upgrade::recordKeyError(const QString &kind, const QString &name, const QString &table, const QString &column,
                                 const QString &parentTable, const QString &parentColumn)
{
    // The flag is only set here and the text only grows, so the failures of several keys add up to
    // one report, with a blank line after each entry.
    m_upgradeErrorFlag = true;
    m_upgradeErrorText += QStringLiteral("Error Creating ") + kind + QStringLiteral(": ") + name + QStringLiteral("\r\n")
                          + QStringLiteral("The field '") + column + QStringLiteral("' in table '") + table + QStringLiteral("' ")
                          + QStringLiteral("contains values not found in the '") + parentColumn + QStringLiteral("' field ")
                          + QStringLiteral("of the '") + parentTable + QStringLiteral("' table.") + QStringLiteral("\r\n\r\n");
}

// A database error, whether from opening the connection or from adding the key, is recorded and
// not passed on, so the caller learns of it only through the error flag and text.
void bas_upgrade::createForeignKey(const QString &connectionString, const QString &table, const QString &column,
                                   const QString &keyName, const QString &parentTable, const QString &parentColumn,
                                   int updateRule, int deleteRule, int mode)
{
    try {
        // Declared outside the branch so that the connection lives until the key is added. Mode 5
        // works on m_upgradeConn and leaves connectionString unused; any other mode opens a
        // connection of its own.
        db::Connection own;
        db::Connection *connection = &m_upgradeConn;
        if (mode != 5) {
            own.setNameSpellings(nameSpellings());
            own.open(connectionString);
            connection = &own;
        }
        std::unique_ptr<SchemaEditor> keys = SchemaEditor::forConnection(*connection);
        // Only a rule of 1 turns a cascade on; with updateRule 1 and deleteRule 0 the key cascades
        // updates but not deletes.
        keys->addForeignKey(table, {keyName, column, parentTable, parentColumn}, updateRule == 1, deleteRule == 1);
    } catch (const db::Error &) {
        recordKeyError(QStringLiteral("Relationship"), keyName, table, column, parentTable, parentColumn);
    }
}

void bas_upgrade::createCascadeTriggers(const QString &parentTable, const QString &parentColumn, const QString &name,
                                        const QString &childTable, const QString &childColumn)
{
    // Cascades are foreign keys on both engines; the key takes the name a new
    // back-end gives the same reference.
    QString keyName = name;
    if (const Table *child = findTable(backEndTables(), childTable)) {
        // Matches on child column and parent table, ignoring case; the parent column is not
        // compared, and the last match wins. Without a match the key keeps the name passed in.
        for (const ForeignKey &fk : child->foreignKeys)
            if (fk.column.compare(childColumn, Qt::CaseInsensitive) == 0
                && fk.parentTable.compare(parentTable, Qt::CaseInsensitive) == 0)
                keyName = fk.name;
    }
    try {
        editor().addForeignKey(childTable, {keyName, childColumn, parentTable, parentColumn}, true, true);
    } catch (const db::Error &) {
        // Reports the caller's name, which can differ from the keyName that was tried.
        recordKeyError(QStringLiteral("Trigger"), name, childTable, childColumn, parentTable, parentColumn);
    }
}

void bas_upgrade::createDaoRelation(const QString &foreignTable, const QString &foreignField, const QString &relationName,
                                    const QString &primaryTable, const QString &primaryField, db::Connection &database,
                                    bool cascadeDelete)
{
    // There is no catch here, unlike in the two methods above: a database error reaches the
    // caller. Updates always cascade, deletes only on request.
    SchemaEditor::forConnection(database)->addForeignKey(
        foreignTable, {relationName, foreignField, primaryTable, primaryField}, true, cascadeDelete);
}

void bas_upgrade::clearFieldDefaults(db::Connection &)
{
}

void bas_upgrade::setUnicodeCompression(const QString &, db::Connection &database)
{
    // The caller goes on through connections of its own, as it always has.
    database.close();
}

void bas_upgrade::clearColumnProperties()
{
}

// ---- captions and list columns ----

void bas_upgrade::importDefaultCaptions()
{
    const QString path = programFile(QStringLiteral("tt.txt"));
    std::vector<QStringList> records;
    attempt([&] {
        // A file that exists but is empty is turned into error 62 here; a missing file goes on to
        // readDefaultColumnsFile().
        QFileInfo info(path);
        if (info.exists() && info.size() == 0)
            throw db::Error(62, QStringLiteral("Input past end of file: %1").arg(path));
        records = readDefaultColumnsFile(path);
    });
    // Each line adds the caption of a table and field that the database does not
    // know yet; a pair that is there keeps its caption and type, which a user may
    // have changed. A part the line lacks stays unset.
    for (const QStringList &r : records) {
        QStringList columns{QStringLiteral("ttTable")};
        QStringList values{q(r.value(0))};
        // Entry i - 1 names the column for part i of a record, and nullptr skips that part. A
        // record of six parts fills ttTable from part 0, ttField and ttTranslation from 1 and 2,
        // and ttType from 5; one of three parts leaves ttType out of the statement.
        const char *const names[] = {"ttField", "ttTranslation", nullptr, nullptr, "ttType"};
        for (int i = 1; i <= 5; ++i) {
            if (names[i - 1] && i < r.size()) {
                columns << QLatin1String(names[i - 1]);
                values << q(r[i]);
            }
        }
        ignoring([&] {
            // Both texts go into one arg() call, which fills the places in a single pass, so a
            // caption that itself contains %2 stays as it is.
            m_upgradeConn.execute(QStringLiteral("INSERT INTO tbl_translation (%1) VALUES (%2)")
                                      .arg(columns.join(QLatin1String(", ")), values.join(QLatin1String(", "))));
        });
    }
}

void bas_upgrade::reseedListColumns()
{
    db::Recordset users;
    // The user rows are held on the client, while the loop below hands the same connection to
    // seedListColumns().
    users.setCursorLocation(db::adUseClient);
    attempt([&] {
        // A set flag can be stored as 1 or as -1, so both count as a right.
        users.open(QStringLiteral("SELECT userID FROM tbl_user WHERE userAdministrator IN(1,-1) OR userInventory IN(1,-1) "
                                  "OR userPurchaser IN(1,-1) or userTech IN(1,-1)"),
                   m_upgradeConn, db::adOpenDynamic, db::adLockOptimistic);
    });
    // Users without a right get no list columns; the others keep theirs and gain
    // the columns of the file that they lack.
    while (!users.eof()) {
        const QString userID = users.value(QStringLiteral("userID")).toString();
        if (m_progress) {
            m_progress->lbl_step->setText(QStringLiteral("Updating User Settings (") + userID + QLatin1Char(')'));
            // Repaints at once, since the loop does not go back to the event loop between users.
            m_progress->pic_progress->repaint();
        }
        // The result is not used: the host reports its own errors, and a failure for one user must
        // not keep the next from being served.
        m_host.seedListColumns(userID, m_upgradeConn);
        attempt([&] { users.moveNext(); });
    }
    users.close();
}

}
