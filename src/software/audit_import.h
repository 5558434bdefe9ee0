#pragma once

#include "audit_file.h"
#include "recordset.h"
#include "savepoint.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <vector>

class frm_control;

namespace software {

// Applies audit files to the database: the computer added or updated, its drives and
// detected software replaced, its user created or reactivated on request, and new
// locations and vendors added to their lookup tables. A file is read line by line as
// it is applied, so that its size does not matter.
//
// Each file is all or nothing: it runs under a savepoint that is undone when the user
// gives up on it. Several files share one transaction, committed at least every fifth
// of a second, after the last file, and before any question is asked: no question
// waits with a transaction open. A question met inside a file undoes that file, commits
// the files before it, asks, and on Yes reads the file again from its start, the
// answers given so far standing for the same questions. Yes goes on by the rule of the
// step that failed:
// - a value a key needs is missing, or a whole number overflows: the key keeps its
//   earlier value (RAM then still writes the computer record with it);
// - the computer record cannot be written (look-up, deletions, tag, save): that write
//   is left out and not counted, and the file goes on with its next line;
// - any other step: the rest of its line is left out; what earlier lines did is kept;
// - a line too long to read (asked about with its start): the line is left out;
// - the file is not an audit file, or cannot be read: the file is left as it is,
//   nothing of it written, and the run goes on with the next file;
// - the imported file cannot be deleted: its import stays.
// No gives up on the file ("failed"), with nothing of it written.
//
// A file is reported done, and deleted when asked, only once its transaction is
// committed; a file whose data was committed but that a crash kept from being deleted
// is imported again by the next run, which changes nothing.
class AuditImport {
public:
    // The signatures are read once, from the session's detectable-software recordset,
    // which the caller has opened; edits reach a new AuditImport.
    explicit AuditImport(frm_control &session);

    // What a run tells its caller, each optional.
    struct Progress {
        // A file is about to be read.
        std::function<void(const QString &path)> starting;
        // A file's result, once what it wrote is committed and the file deleted when
        // asked; in the order of the files.
        std::function<void(const QString &path, const QString &result)> done;
        // Nothing is open on the back-end: pending user-interface events may run.
        std::function<void()> idle;
    };

    // Imports the files in their order and stops after the first that fails; true
    // when none failed.
    bool importFiles(const QStringList &paths, bool deleteAfter, bool allocateUsers, const Progress &progress = {});

    // One file's result: "Added", "Updated", "failed", or the empty text when no
    // computer record was written (no RAM line, or a file left out with Yes).
    QString importAuditFile(const QString &path, bool deleteAfter, bool allocateUsers);

    static const QString Added;
    static const QString Updated;
    static const QString Failed;

private:
    struct Signature {
        QString product; // empty: the signature names no product
        bool ignore;
        bool override;
    };
    struct Slot {
        QString column;
        QVariant value;
    };
    struct FileState;
    struct Run;
    struct Done {
        QString path;
        QString result;
        bool applied; // read to its end: deleted when asked
    };
    // A file given up on without a question (an empty computer name).
    struct GiveUp {};
    // A question not answered yet for this reading of the file.
    struct Question {
        long number;
        QString description;
        QString line;
    };
    // The file could not be read to its end: it is left out whole.
    struct Unreadable {
        AuditError error;
    };
    // The run ends at once (an imported file the user would not leave undeleted).
    struct Stop {};

    Done importOne(Run &run, const QString &path);
    void readAhead(Run &run, const QStringList &paths, qsizetype from);
    void lookUpAhead(Run &run, qsizetype from);
    void askAhead(const Run &run, qsizetype from, qsizetype upTo);
    void forgetKnown(Run &run);
    bool commitBatch(Run &run);
    // Commits what is pending, then asks; true for Yes.
    bool askOutside(Run &run, const Question &question);
    bool question(long number, const QString &description, const QString &line);

    // The writes of a file wait, in order, until a statement whose answer matters to
    // what follows runs, a question is to be asked, or the file ends: sent together
    // they cost the server back-end one round trip, and each table's run of rows whose
    // refusals the import passes over (a drive, a program, a lookup value) one
    // statement. insert is that statement's text up to VALUES, row the row's values in
    // brackets.
    void runQuietly(const QString &insert, const QString &row);
    // Queues a write of the step being built, asked about with the step's line should
    // it fail; done runs once it has succeeded.
    void writeInStep(db::Write write, std::function<void()> done = {});
    // Sends the writes waiting: a refusal of a step's write is asked about (Yes leaves
    // out the rest of that step), a refused run of quiet rows is sent again row by row.
    void sendPending();

    void applyLine(FileState &file, const AuditLine &line);
    void lookUpComputer(FileState &file, const QString &name);
    bool tagTaken(const QString &tag);
    void lookUpUser(const QString &userId);
    void writeComputer(FileState &file, const QString &line);
    void writeColumns(FileState &file, db::Recordset &row, bool isNew);
    void addLookupValues(db::Recordset &row);
    QString uniqueTag(const QString &tag);
    void addDrive(const FileState &file, const AuditLine &line);
    void addSoftware(const FileState &file, const AuditLine &line);
    const Signature *signature(const QString &key) const;

    // The error question met while a file is read: answered Yes already on an earlier
    // reading of the file, it returns; otherwise it throws the Question.
    void ask(long number, const QString &description, const QString &line);
    void ask(const AuditError &e, const QString &line) { ask(e.number, e.description, line); }
    void ask(const db::Error &e, const QString &line);

    frm_control &m_session;
    QHash<QString, Signature> m_signatures; // by the case-folded key
    std::vector<Question> m_answered; // the questions of the file being read answered Yes, in order
    size_t m_asked = 0;               // of them, those met again on this reading
    struct PendingWrite {
        db::Write write; // empty for a run of quiet rows
        QString insert;  // a run of quiet rows: the statement up to VALUES, and the rows
        QStringList rows;
        int step = 0;    // of the step whose writes these are; 0 for none
        QString line;    // the step's line, asked about when its write fails
        std::function<void()> done;
    };
    std::vector<PendingWrite> m_pending;
    qsizetype m_quietRows = 0;
    int m_step = 0;      // the step being built (writeComputer); 0 for none
    int m_lastStep = 0;
    QString m_stepLine;  // its line

    // What the back-end holds of the computers, tags and users that the files name,
    // read for many files with one query of each kind (lookUpAhead) rather than for each
    // file, and kept in step with what the import writes. All by the lowered text, as
    // the back-end compares. Forgotten at every commit, as another workstation may
    // write meanwhile, and when a file is undone.
    struct KnownComputer {
        bool recorded;
        QString tag;  // of the first row of the name
        long row = 0; // its position in m_knownRows; 0 once written or when not read
    };
    enum class KnownUser { None, Inactive, Active };
    QHash<QString, KnownComputer> m_knownComputers;
    QHash<QString, bool> m_knownTags; // taken
    QHash<QString, KnownUser> m_knownUsers;
    // The rows of m_knownComputers, read with them: a re-audit writes its row without
    // reading it again. Each row serves one write; a second write of a computer before
    // the next commit reads its row alone.
    db::Recordset m_knownRows;
    // An empty view of Computer that new computers are added through.
    db::Recordset m_newRows;
};

}
