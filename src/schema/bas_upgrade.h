#pragma once

#include "connection.h"
#include "frm_progress.h"
#include "schema_editor.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace db {
class Error;
}

namespace schema {

class UpgradeHost;

// The schema upgrade: the steps that bring an older back-end to the current
// version, what they share (prompts, exclusive use, the progress window, the
// version written last, their error boxes) and the routines they call.
//
// One object lives as long as the session; its upgrade error flag and text gather
// the keys that could not be made over the whole run and are never reset.
//
// Each step changes the back-end inside one transaction on its own exclusive
// connection, both engines changing their tables transactionally: a step that fails
// or is abandoned part-way leaves the back-end exactly as it was, at its old
// version, so the next start offers the same step again.
class bas_upgrade {
public:
    explicit bas_upgrade(UpgradeHost &host);
    ~bas_upgrade();
    bas_upgrade(const bas_upgrade &) = delete;
    bas_upgrade &operator=(const bas_upgrade &) = delete;

    // 1.x to 2.00, 2.00 to 2.02, 2.02 to 3.00 and 3.00 to 4.00: the file back-end at
    // the given path, changed through a connection of the step's own. On the server
    // back-end the message of stopIfUpsizedEarly ends the program. True after a
    // complete step; false after a refusal of the question (2.00 to 3.00) or after
    // the step's error box, with the file exactly as it was. The 4.00 step ends the
    // program on a refusal, on the boxes that say so and when keys cannot be made
    // (after writing the error file); errors of its last phases reach the caller.
    bool upgradeDb200(QString &dataPath);
    bool upgradeDb202(QString &dataPath);
    bool upgradeDb300(QString &dataPath);
    bool upgradeDb400(QString &dataPath);

    // 4.00 to 5.00 and 5.00 to 5.02, on either engine. True after a complete
    // upgrade; every refusal and every failure ends the program inside the step.
    bool upgradeDb500();
    bool upgradeDb502();

    // On a server back-end: the message that the file must be upgraded before it is
    // moved to the server, then the end of the program. Returns on a file back-end.
    void stopIfUpsizedEarly();

    // The progress window's step text and meter, then the half-second pause.
    void showUpgradeStep(int percentage, const QString &text);

    // A foreign key that cascades as the rules say (1 = cascade, 0 = none), on the
    // upgrade connection when the mode is 5, else on a connection of its own opened
    // with the connection string. A key that cannot be made is recorded in the
    // upgrade error flag and text; no error reaches the caller.
    void createForeignKey(const QString &connectionString, const QString &table, const QString &column,
                          const QString &keyName, const QString &parentTable, const QString &parentColumn,
                          int updateRule, int deleteRule, int mode);
    // The server's cascade between a parent key and a child column: a foreign key
    // on the upgrade connection that carries renames and deletions, named as a new
    // back-end names it. Failures are recorded under the given base name.
    void createCascadeTriggers(const QString &parentTable, const QString &parentColumn, const QString &name,
                               const QString &childTable, const QString &childColumn);
    // A relation that cascades renames (and deletions when asked) on an open
    // database; its errors reach the caller.
    void createDaoRelation(const QString &foreignTable, const QString &foreignField, const QString &relationName,
                           const QString &primaryTable, const QString &primaryField, db::Connection &database,
                           bool cascadeDelete);
    // Column defaults, validation rules, zero-length permission and compression
    // were properties of the old file format's columns. No column of either engine
    // carries any of them (the schema gives none), so these leave the database as
    // it is; setUnicodeCompression still closes the database it is handed.
    void clearFieldDefaults(db::Connection &database);
    void setUnicodeCompression(const QString &connectionString, db::Connection &database);
    void clearColumnProperties();

    // The file steps' handler (2.00, 2.02, 3.00): whether the error number means
    // that the change is already in place and the next statement runs.
    static bool isPassedOverInFileSteps(long number, bool upgradeTo300);
    // Their boxes for every other error; the step then returns false.
    void showFileStepError(const db::Error &e, bool relationsCanBeMissing);
    // The 4.00 step's handler: true when the user asks to try the statement again;
    // false after the general box (the step then returns false). Cancel and the
    // "can't be upgraded" box end the program, the step's work rolled back and its
    // file let go first.
    bool handleStep400Error(const db::Error &e, const QString &backupPath);
    // The error file upgrade_err.txt in the program folder, listing the keys that
    // could not be made; returns its path.
    QString writeUpgradeErrorFile(const QString &backupPath);

    bool upgradeErrorFlag() const { return m_upgradeErrorFlag; }
    const QString &upgradeErrorText() const { return m_upgradeErrorText; }
    db::Connection &upgradeConn() { return m_upgradeConn; }
    frm_progress *progressWindow() const { return m_progress; }

private:
    // The file steps' way out after their error box: the step returns false.
    struct StepFailed {};
    enum class FileStep { To200, To202, To300 };
    // Runs one statement of a file step (2.00 to 3.00) under its handler: an error
    // that means the change is already in place is passed over; any other shows the
    // step's box and throws StepFailed.
    void fileStatement(FileStep step, const std::function<void()> &statement);
    // The file steps' question (Yes/No, No the default); true for Yes.
    bool askFileStep(const QStringList &paragraphs);
    void showFileStepDone(const QString &version);

    // Hides the splash window, closes the connections, asks the step's question
    // (%DATABASE% in it stands for the database's name) and shows the progress
    // window; a refusal ends the program.
    void enterStep(const QStringList &prompt, bool closeUpgradeConn);
    void refuse();
    // Rolls the step's work back, lets go of the file and ends the program.
    void abandon();
    void openUpgradeConn();
    void finishStep(const QString &version);
    // Runs a statement under the steps' handler: the Retry/Cancel box while another
    // user holds the database, otherwise the "can't be upgraded" box and the end.
    void attempt(const std::function<void()> &statement);
    // Runs a statement whose errors are passed over.
    void ignoring(const std::function<void()> &statement);
    void exec(const QString &sql);
    void importDefaultCaptions();
    void reseedListColumns();
    void recordKeyError(const QString &kind, const QString &name, const QString &table, const QString &column,
                        const QString &parentTable, const QString &parentColumn);
    SchemaEditor &editor();
    QString programFile(const QString &relative) const;

    // The parts of the 4.00 step, on the file opened exclusively.
    struct Step400;
    void removeRelations400(Step400 &step);
    void upgradeAssetTables400(Step400 &step);
    void upgradeProgramTables400(Step400 &step);
    void upgradeOrders400(Step400 &step);
    void addShipTo400(Step400 &step);
    void upgradeLookups400(Step400 &step);
    void importDefinitions400(Step400 &step);
    void checkUsers400(Step400 &step);
    void createKeys400(Step400 &step);
    bool finish400(Step400 &step);

    // The parts of the 5.00 step.
    void removeOldCascades();
    void upgradeKeysAndWidths();
    void migrateSoftwareProducts();
    void cleanOldTables();
    void addKnowledgeBase();
    void addDropDownTables();
    void upgradeSettings();
    void importStockReports();
    void createCascades();

    UpgradeHost &m_host;
    db::Connection m_upgradeConn;
    std::unique_ptr<SchemaEditor> m_editor;
    QPointer<frm_progress> m_progress;
    bool m_upgradeErrorFlag = false;
    QString m_upgradeErrorText;
};

}
