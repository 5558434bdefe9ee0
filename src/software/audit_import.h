#pragma once

#include "audit_file.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <array>

class frm_control;
namespace db {
class Error;
class Recordset;
}

namespace software {

// Applies audit files to the database: the computer added or updated, its drives and
// detected software replaced, its user created or reactivated on request, and new
// locations and vendors added to their lookup tables.
//
// One file is one transaction: a file the user gives up on leaves the database as it
// was before that file. A fault asks the error question; Yes goes on by the rule of the
// step that failed:
// - a value a key needs is missing, or a whole number overflows: the key keeps its
//   earlier value (RAM then still writes the computer record with it);
// - the computer record cannot be written (look-up, deletions, tag, save): that write
//   is left out and not counted, and the file goes on with its next line;
// - any other step: the rest of its line is left out; what earlier lines did is kept;
// - the file is not an audit file, or cannot be read: the file is left as it is,
//   nothing of it written, and the run goes on with the next file;
// - the imported file cannot be deleted: its import stays.
// No gives up on the file ("failed"), with nothing of it written.
class AuditImport {
public:
    // The signatures are read once, from the session's detectable-software recordset,
    // which the caller has opened; edits reach a new AuditImport.
    explicit AuditImport(frm_control &session);

    // The file's result: "Added", "Updated", "failed", or the empty text when no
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
    struct GiveUp {};

    void applyLine(FileState &file, const AuditLine &line);
    void lookUpComputer(FileState &file, const QString &name);
    void lookUpUser(const QString &userId);
    void writeComputer(FileState &file);
    void writeColumns(FileState &file, db::Recordset &row, bool isNew);
    void addLookupValues(db::Recordset &row);
    QString uniqueTag(const QString &tag);
    void addDrive(const FileState &file, const AuditLine &line);
    void addSoftware(const FileState &file, const AuditLine &line);
    const Signature *signature(const QString &key) const;

    // The error question; Yes returns, No throws GiveUp.
    void ask(long number, const QString &description, const QString &line);
    void ask(const AuditError &e, const QString &line) { ask(e.number, e.description, line); }
    void ask(const db::Error &e, const QString &line);

    frm_control &m_session;
    QHash<QString, Signature> m_signatures; // by the case-folded key
};

}
