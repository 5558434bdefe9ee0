#include "audit_import.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "connection.h"
#include "dialect.h"
#include "error.h"
#include "frm_control.h"
#include "message_service.h"
#include "recordset.h"
#include "savepoint.h"
#include "text_case.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <optional>

namespace software {

using bas_cvFunctions::fixQuotes;

const QString AuditImport::Added = QStringLiteral("Added");
const QString AuditImport::Updated = QStringLiteral("Updated");
const QString AuditImport::Failed = QStringLiteral("failed");

namespace {

constexpr int MaxCustSlots = 6;
// The longest a transaction of several files stays open.
constexpr qint64 BatchMs = 200;
// The rows whose refusals are passed over wait to be sent together, up to this many.
constexpr qsizetype MaxQuietRows = 500;
// The computers and users of this many files are looked up at once, each file's taken
// from its first lines.
constexpr qsizetype ReadAheadFiles = 100;
// The back-end is asked about as many files as the last commit held, and at least this many.
constexpr qsizetype MinKnownFiles = 16;
constexpr int ReadAheadLines = 50;

// The value that a key left out of the file writes into compUpdated.
const QDateTime ZeroDate(QDate(1899, 12, 30), QTime(0, 0));

// Runs a step whose failures the import passes over: the statement has no effect and
// the next one runs.
template <typename Step>
void quietly(Step step)
{
    try {
        step();
    } catch (const db::Error &) {
    } catch (const AuditError &) {
    }
}

// A text cut to the width of its column as the open row reports it.
QString fitted(db::Field field, const QString &text)
{
    const long width = field.definedSize();
    return width > 0 && text.size() > width ? text.left(width) : text;
}

bool isBlank(const QVariant &value)
{
    return db::isNull(value) || value.toString().trimmed().isEmpty();
}

std::optional<bool> truthValue(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<double> n = bas_cvFunctions::toNumber(value))
        return *n != 0;
    return std::nullopt;
}

}

// What one file has read so far; nothing of it outlives the file.
struct AuditImport::FileState {
    bool allocateUsers = false;
    bool isNew = false;    // the name matched no computer
    QString name;          // the first 15 characters of COMPUTERNAME
    QString currentTag;    // the tag drives and software are written under
    QString matchedTag;    // the tag of the matched row
    QHash<AuditKey, QString> texts;
    qint32 cpuCount = 0;
    qint32 mhz = 0;
    qint32 ram = 0;
    QDate biosDate;
    QDateTime auditTime = ZeroDate;
    QString userId;
    std::vector<Slot> custSlots;
    QString result;
    bool written = false; // a RAM line has written the computer record, or is to
};

AuditImport::AuditImport(frm_control &session) : m_session(session)
{
    db::Recordset &rs = session.detectableSoftwareRs;
    db::FilterGuard unfiltered(rs);
    for (rs.setFilter(QString()); !rs.eof(); rs.moveNext()) {
        const QVariant ignore = rs.value(QStringLiteral("dsIgnore"));
        // A signature that does not say False is one to ignore.
        m_signatures.insert(rs.value(QStringLiteral("dsEXE")).toString().toCaseFolded(),
                            Signature{rs.value(QStringLiteral("dsProduct")).toString(),
                                      db::isNull(ignore) || ignore.toBool(),
                                      rs.value(QStringLiteral("dsOverride")).toBool()});
    }
}

// One run's open transaction and the files it holds, not yet reported.
struct AuditImport::Run {
    bool deleteAfter;
    bool allocateUsers;
    const Progress &progress;
    std::optional<db::Transaction> transaction{};
    QElapsedTimer age{}; // since the transaction began
    std::vector<Done> pending{};
    // The computer's name and the user that the first lines of the files from
    // aheadFrom on give (readAhead), empty where none; the back-end's answers for them
    // are known for the files before knownUpTo, as many as the last commit held.
    qsizetype aheadFrom = 0;
    QStringList aheadNames{}, aheadUsers{};
    qsizetype knownUpTo = 0;
    qsizetype lastCommitted = 0;
};

bool AuditImport::importFiles(const QStringList &paths, bool deleteAfter, bool allocateUsers, const Progress &progress)
{
    Run run{deleteAfter, allocateUsers, progress};
    forgetKnown(run);
    try {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString &path = paths[i];
            if (i >= run.aheadFrom + run.aheadNames.size())
                readAhead(run, paths, i);
            if (i >= run.knownUpTo)
                lookUpAhead(run, i);
            if (progress.starting)
                progress.starting(path);
            run.pending.push_back(importOne(run, path));
            if (run.pending.back().result == Failed || run.age.elapsed() >= BatchMs) {
                if (!commitBatch(run))
                    return false;
            }
        }
        return commitBatch(run);
    } catch (const Stop &) {
        return false;
    }
}

QString AuditImport::importAuditFile(const QString &path, bool deleteAfter, bool allocateUsers)
{
    QString result;
    Progress progress;
    progress.done = [&result](const QString &, const QString &r) { result = r; };
    importFiles({path}, deleteAfter, allocateUsers, progress);
    return result;
}

AuditImport::Done AuditImport::importOne(Run &run, const QString &path)
{
    db::Connection &conn = m_session.dbConn;
    m_answered.clear();
    for (;;) {
        if (!run.transaction) {
            run.transaction.emplace(conn);
            // A run may grow the tables from next to nothing: the back-end's checks of
            // the drives' and programs' computers are planned for them as they are now.
            db::renewPlans(conn);
            run.age.start();
        }
        db::Savepoint savepoint(conn);
        m_asked = 0;
        auto undo = [&] {
            savepoint.rollback();
            m_pending.clear();
            m_quietRows = 0;
            forgetKnown(run);
        };
        try {
            FileState file;
            file.allocateUsers = run.allocateUsers;
            std::optional<AuditReader> reader;
            AuditLine line;
            auto next = [&] {
                for (;;) {
                    try {
                        if (!reader)
                            reader.emplace(path);
                        return reader->next(line);
                    } catch (const AuditLineError &e) {
                        // A line too long to read is asked about by its start; Yes leaves it out.
                        ask(e, e.line);
                    } catch (const AuditError &e) {
                        // The writes of the lines read before come first, and so do their questions.
                        sendPending();
                        throw Unreadable{e};
                    }
                }
            };
            while (next())
                applyLine(file, line);
            reader.reset();
            sendPending();
            savepoint.release();
            return {path, file.result, true};
        } catch (const GiveUp &) {
            undo();
            return {path, Failed, false};
        } catch (const Unreadable &u) {
            undo();
            if (!askOutside(run, {u.error.number, u.error.description, path}))
                return {path, Failed, false};
            return {path, QString(), false};
        } catch (const Question &q) {
            undo();
            if (!askOutside(run, q))
                return {path, Failed, false};
            // Read the file again, this answer given.
            m_answered.resize(m_asked);
            m_answered.push_back(q);
        }
    }
}

bool AuditImport::commitBatch(Run &run)
{
    if (run.transaction) {
        run.transaction->commit();
        run.transaction.reset();
    }
    forgetKnown(run);
    const std::vector<Done> done = std::move(run.pending);
    run.pending.clear();
    run.lastCommitted = qsizetype(done.size());
    bool finished = true;
    for (const Done &d : done) {
        QString result = d.result;
        // A refused deletion the user will not pass over ends the run; the files after
        // it are imported all the same, and left in the folder.
        if (finished && run.deleteAfter && d.applied && !QFile::remove(d.path)
            && !question(auditError::PathFileAccess, QStringLiteral("Path/File access error"), d.path))
            result = Failed;
        if (result == Failed)
            finished = false;
        if (run.progress.done)
            run.progress.done(d.path, result);
    }
    if (run.progress.idle)
        run.progress.idle();
    return finished;
}

void AuditImport::forgetKnown(Run &run)
{
    m_knownComputers.clear();
    m_knownTags.clear();
    m_knownUsers.clear();
    m_knownRows.close();
    m_newRows.close();
    run.knownUpTo = 0;
}

// The computer's name and the user of the next files, from the first lines of each:
// a hint of what to ask the back-end, which a file read in full then finds known or,
// should the hint have missed it, asks the back-end for alone.
void AuditImport::readAhead(Run &run, const QStringList &paths, qsizetype from)
{
    run.aheadFrom = from;
    run.aheadNames.clear();
    run.aheadUsers.clear();
    run.knownUpTo = 0;
    for (qsizetype i = from; i < std::min(paths.size(), from + ReadAheadFiles); ++i) {
        QString name, user;
        try {
            AuditReader reader(paths[i]);
            AuditLine line;
            for (int n = 0; n < ReadAheadLines && (name.isEmpty() || (run.allocateUsers && user.isEmpty()))
                            && reader.next(line);
                 ++n) {
                if (line.key == AuditKey::ComputerName && line.hasValue(1))
                    name = line.pieces[1].left(ComputerNameLength);
                else if (line.key == AuditKey::UserId && run.allocateUsers && line.hasValue(1))
                    user = line.pieces[1].trimmed();
            }
        } catch (const AuditError &) {
            // Left for the import of the file to report.
        }
        run.aheadNames << name;
        run.aheadUsers << user;
    }
}

// What the back-end holds of the computers, their names as tags, and the users of the
// next files read ahead, about as many as the transaction will hold: one query of each
// kind.
void AuditImport::lookUpAhead(Run &run, qsizetype from)
{
    const qsizetype upTo =
        std::min(run.aheadFrom + run.aheadNames.size(), from + std::max(run.lastCommitted, MinKnownFiles));
    try {
        askAhead(run, from, upTo);
    } catch (const db::Error &) {
        // Each file then asks for itself, and meets the failure where it can be asked about.
        forgetKnown(run);
    }
    run.knownUpTo = upTo;
}

void AuditImport::askAhead(const Run &run, qsizetype from, qsizetype upTo)
{
    auto listed = [&](const QStringList &values) {
        QString list;
        for (qsizetype i = from - run.aheadFrom; i < upTo - run.aheadFrom; ++i)
            if (!values[i].isEmpty())
                list += (list.isEmpty() ? QStringLiteral("'") : QStringLiteral(",'")) + fixQuotes(values[i])
                    + QLatin1Char('\'');
        return list;
    };
    auto eachRow = [this](const QString &sql, const auto &each) {
        db::Recordset rs;
        rs.open(sql, m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        for (; !rs.eof(); rs.moveNext())
            each(rs);
    };
    if (const QString names = listed(run.aheadNames); !names.isEmpty()) {
        for (qsizetype i = from - run.aheadFrom; i < upTo - run.aheadFrom; ++i) {
            if (!run.aheadNames[i].isEmpty()) {
                m_knownComputers.insert(db::lowerText(run.aheadNames[i]), {false, {}});
                m_knownTags.insert(db::lowerText(run.aheadNames[i]), false);
            }
        }
        // The rows read for the files before go; their computers' rows are read alone.
        for (KnownComputer &k : m_knownComputers)
            k.row = 0;
        // The first row of a name, as a look-up of that name alone reads it, kept whole
        // for the re-audit to write.
        m_knownRows.close();
        m_knownRows.open(QStringLiteral("SELECT * FROM Computer WHERE CompName IN (") + names + QLatin1Char(')'),
                         m_session.dbConn, db::adOpenKeyset, db::adLockOptimistic);
        long position = 1;
        for (; !m_knownRows.eof(); m_knownRows.moveNext(), ++position) {
            KnownComputer &k = m_knownComputers[db::lowerText(m_knownRows.value(QStringLiteral("CompName")).toString())];
            if (!k.recorded)
                k = {true, m_knownRows.value(QStringLiteral("compTag")).toString(), position};
        }
        eachRow(QStringLiteral("SELECT compTag FROM Computer WHERE compTag IN (") + names + QLatin1Char(')'),
                [this](db::Recordset &rs) {
                    m_knownTags.insert(db::lowerText(rs.value(QStringLiteral("compTag")).toString()), true);
                });
    }
    if (const QString users = listed(run.aheadUsers); !users.isEmpty()) {
        for (qsizetype i = from - run.aheadFrom; i < upTo - run.aheadFrom; ++i)
            if (!run.aheadUsers[i].isEmpty())
                m_knownUsers.insert(db::lowerText(run.aheadUsers[i]), KnownUser::None);
        eachRow(QStringLiteral("SELECT UserID, UserActive FROM tbl_user WHERE UserID IN (") + users + QLatin1Char(')'),
                [this](db::Recordset &rs) {
                    m_knownUsers.insert(db::lowerText(rs.value(QStringLiteral("UserID")).toString()),
                                        rs.value(QStringLiteral("UserActive")).toBool() ? KnownUser::Active
                                                                                         : KnownUser::Inactive);
                });
    }
}

bool AuditImport::askOutside(Run &run, const Question &q)
{
    if (!commitBatch(run))
        throw Stop{};
    return question(q.number, q.description, q.line);
}

void AuditImport::applyLine(FileState &file, const AuditLine &line)
{
    auto text = [&](auto form) {
        try {
            file.texts[line.key] = form(line.value(1));
        } catch (const AuditError &e) {
            ask(e, line.text);
        }
    };
    auto number = [&](qint32 &target) {
        try {
            if (const std::optional<qint32> n = wholeNumber(line.value(1)))
                target = *n;
        } catch (const AuditError &e) {
            ask(e, line.text);
        }
    };
    const auto trimmed = [](const QString &v) { return v.trimmed(); };

    try {
        switch (line.key) {
        case AuditKey::Cust:
            if (int(file.custSlots.size()) >= MaxCustSlots)
                throw AuditError{auditError::SubscriptOutOfRange, QStringLiteral("Subscript out of range")};
            file.custSlots.push_back(
                {line.value(1), line.value(2).trimmed().isEmpty() ? QVariant() : QVariant(line.value(2))});
            break;
        case AuditKey::AuditDate:
            file.auditTime = QDateTime::currentDateTime();
            break;
        case AuditKey::ComputerName:
            // An unnamed computer gives the file up at once, without a question (once
            // the writes of the lines before have been asked about).
            if (line.value(1).isEmpty()) {
                sendPending();
                throw GiveUp{};
            }
            lookUpComputer(file, line.value(1).left(ComputerNameLength));
            break;
        case AuditKey::MacAddr:
            text(firstMacAddress);
            break;
        case AuditKey::Os:
            text(osText);
            break;
        case AuditKey::Mouse:
        case AuditKey::Display:
            text(firstDevice);
            break;
        case AuditKey::Ip:
        case AuditKey::Cpu:
        case AuditKey::OsSerialNo:
        case AuditKey::Nic:
        case AuditKey::BiosManufacturer:
        case AuditKey::BiosVersion:
        case AuditKey::Keyboard:
        case AuditKey::Modem:
            text(trimmed);
            break;
        case AuditKey::CpuCount:
            number(file.cpuCount);
            break;
        case AuditKey::Mhz:
            number(file.mhz);
            break;
        case AuditKey::BiosDate:
            if (line.hasValue(1))
                if (const std::optional<QDate> date = auditDate(line.pieces[1]))
                    file.biosDate = *date;
            break;
        case AuditKey::UserId:
            file.userId = line.value(1).trimmed();
            if (file.allocateUsers && !file.userId.isEmpty())
                lookUpUser(file.userId);
            break;
        case AuditKey::Ram:
            number(file.ram);
            try {
                writeComputer(file, line.text);
            } catch (const db::Error &e) {
                ask(e, line.text);
            } catch (const AuditError &e) {
                ask(e, line.text);
            }
            break;
        case AuditKey::Disk:
            addDrive(file, line);
            break;
        case AuditKey::SwExe:
            addSoftware(file, line);
            break;
        case AuditKey::Other:
            break;
        }
    } catch (const db::Error &e) {
        ask(e, line.text);
    } catch (const AuditError &e) {
        ask(e, line.text);
    }
}

// Each run of quiet rows for one table goes in one statement, which skips a row whose
// key is taken already (the first row of a key wins, as when each row is inserted
// alone). Should that statement be refused for another reason (a value too wide, a
// computer that is not recorded), its rows are inserted again one by one, each refusal
// passed over alone. A step's write that is refused is asked about with its line, as
// when it ran alone; Yes leaves out the rest of that step.
void AuditImport::sendPending()
{
    if (m_pending.empty())
        return;
    const std::vector<PendingWrite> pending = std::move(m_pending);
    m_pending.clear();
    m_quietRows = 0;
    std::vector<db::Write> writes;
    writes.reserve(pending.size());
    for (const PendingWrite &p : pending)
        writes.push_back(p.rows.isEmpty() ? p.write
                                          : db::Write{p.insert + p.rows.join(QLatin1Char(','))
                                                      + QStringLiteral(" ON CONFLICT DO NOTHING")});
    db::Connection &conn = m_session.dbConn;
    size_t from = 0;
    while (from < writes.size()) {
        const std::optional<db::WriteFailure> failure =
            db::executeUntilFailure(conn, std::span<const db::Write>(writes).subspan(from));
        const size_t failed = failure ? from + failure->index : writes.size();
        for (size_t i = from; i < failed; ++i)
            if (pending[i].done)
                pending[i].done();
        if (!failure)
            break;
        const PendingWrite &p = pending[failed];
        from = failed + 1;
        if (!p.rows.isEmpty()) {
            if (p.rows.size() > 1) {
                QStringList alone;
                for (const QString &row : p.rows)
                    alone << p.insert + row;
                db::executeEach(conn, alone);
            }
            if (p.done)
                p.done();
        } else {
            ask(failure->error, p.line);
            while (from < writes.size() && pending[from].step == p.step)
                ++from;
        }
    }
}

void AuditImport::runQuietly(const QString &insert, const QString &row)
{
    if (m_pending.empty() || m_pending.back().rows.isEmpty() || m_pending.back().insert != insert
        || m_pending.back().step != m_step)
        m_pending.push_back({{}, insert, {}, m_step, m_stepLine, {}});
    m_pending.back().rows << row;
    // A step is sent whole, so that its writes stand together.
    if (++m_quietRows >= MaxQuietRows && m_step == 0)
        sendPending();
}

void AuditImport::writeInStep(db::Write write, std::function<void()> done)
{
    m_pending.push_back({std::move(write), {}, {}, m_step, m_stepLine, std::move(done)});
}

void AuditImport::lookUpComputer(FileState &file, const QString &name)
{
    // A computer written by a line before is known once that write is in.
    sendPending();
    const QString key = db::lowerText(name);
    auto known = m_knownComputers.constFind(key);
    if (known == m_knownComputers.constEnd()) {
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        rs.open(QStringLiteral("SELECT CompName, compTag FROM Computer WHERE CompName='") + fixQuotes(name)
                    + QLatin1Char('\''),
                m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        known = m_knownComputers.insert(key, {!rs.eof(), rs.eof() ? QString() : rs.value(QStringLiteral("compTag")).toString()});
    }
    file.name = name;
    file.isNew = !known->recorded;
    file.matchedTag = file.isNew ? name : known->tag;
    file.currentTag = file.matchedTag;
}

bool AuditImport::tagTaken(const QString &tag)
{
    const QString key = db::lowerText(tag);
    auto known = m_knownTags.constFind(key);
    if (known == m_knownTags.constEnd()) {
        sendPending();
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT compTag FROM Computer WHERE compTag='") + fixQuotes(tag) + QLatin1Char('\''),
                m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        known = m_knownTags.insert(key, !rs.eof());
    }
    return *known;
}

void AuditImport::lookUpUser(const QString &userId)
{
    const QString key = db::lowerText(userId);
    if (m_knownUsers.value(key) == KnownUser::Active)
        return; // nothing to write
    m_knownUsers.remove(key);
    sendPending();
    db::Recordset rs;
    bas_cvFunctions::setCacheSize(rs);
    rs.open(QStringLiteral("SELECT UserID, UserActive FROM tbl_user WHERE (UserID = '") + fixQuotes(userId)
                + QStringLiteral("')"),
            m_session.dbConn, db::adOpenKeyset, db::adLockOptimistic);
    quietly([&] {
        if (rs.eof()) {
            rs.addNew();
            rs.field(QStringLiteral("UserID")).setValue(userId);
            rs.field(QStringLiteral("UserActive")).setValue(true);
            rs.update();
        } else if (!rs.value(QStringLiteral("UserActive")).toBool()) {
            rs.field(QStringLiteral("UserActive")).setValue(true);
            rs.update();
        }
        m_knownUsers.insert(key, KnownUser::Active);
    });
}

// The computer's writes wait with the file's others (sendPending): the record is
// written and counted once they are in.
void AuditImport::writeComputer(FileState &file, const QString &line)
{
    db::Connection &conn = m_session.dbConn;
    // A further RAM line writes the row the first one wrote, once that is in.
    if (file.written)
        sendPending();
    file.written = true;
    m_step = ++m_lastStep;
    m_stepLine = line;
    const auto stepEnds = qScopeGuard([this] {
        m_step = 0;
        m_stepLine.clear();
    });
    std::optional<db::Write> write;
    std::function<void()> done;
    if (file.isNew) {
        if (!m_newRows.isOpen())
            m_newRows.open(QStringLiteral("SELECT * FROM Computer WHERE(compTag Is Null)"), conn, db::adOpenKeyset,
                           db::adLockOptimistic);
        else if (m_newRows.editMode() != db::adEditNone)
            m_newRows.cancelUpdate(); // left by a write given up on: addNew would save it
        db::Recordset &row = m_newRows;
        row.addNew();
        writeColumns(file, row, true);
        db::Field tag = row.field(QStringLiteral("compTag"));
        const QString unique = uniqueTag(tag.value().toString());
        if (unique != tag.value().toString())
            tag.setValue(unique);
        file.currentTag = unique;
        bas_cvFunctions::blanksToNull(row);
        write = row.updateLater();
        done = [this, &file, unique] {
            m_knownTags.insert(db::lowerText(unique), true);
            KnownComputer &known = m_knownComputers[db::lowerText(file.name)];
            if (!known.recorded)
                known = {true, unique};
            file.result = Added;
            // One file, one computer: a further RAM line writes the row this one wrote,
            // as for a computer already recorded.
            file.isNew = false;
            file.matchedTag = unique;
        };
    } else {
        const QString matched = QLatin1Char('\'') + fixQuotes(file.matchedTag) + QLatin1Char('\'');
        // The row as read with the other files' look-ups, else read now. The row is
        // found by the tag it matched by: names need not be unique.
        db::Recordset alone;
        db::Recordset *row = &m_knownRows;
        const auto known = m_knownComputers.find(db::lowerText(file.name));
        const bool read = known != m_knownComputers.end() && known->row > 0 && known->tag == file.matchedTag;
        if (read) {
            if (m_knownRows.editMode() != db::adEditNone)
                m_knownRows.cancelUpdate(); // left by a write given up on: moving would save it
            m_knownRows.setAbsolutePosition(known->row);
            known->row = 0;
        }
        if (!read || m_knownRows.value(QStringLiteral("compTag")).toString() != file.matchedTag) {
            sendPending();
            alone.open(QStringLiteral("SELECT * FROM Computer WHERE(compTag = ") + matched + QLatin1Char(')'), conn,
                       db::adOpenKeyset, db::adLockOptimistic);
            if (alone.eof())
                throw db::Error(db::err::BofOrEof, QStringLiteral("No computer is recorded under the tag \"%1\".")
                                                       .arg(file.matchedTag));
            row = &alone;
        }
        // With the tag as a value, the text of each is the same for every file, so the
        // file back-end prepares them once.
        const QString mark = conn.dialect().placeholder(1);
        writeInStep({QStringLiteral("DELETE FROM ComputerDisk WHERE (cdCompTag = %1 AND cdProtect IN(0))").arg(mark),
                     {file.matchedTag}});
        writeInStep({QStringLiteral("DELETE FROM SftLicense WHERE (compTag = %1)").arg(mark), {file.matchedTag}});
        const QVariant storedTag = row->value(QStringLiteral("compTag"));
        writeColumns(file, *row, false);
        // No CUST line changes the tag of a recorded computer.
        row->field(QStringLiteral("compTag")).setValue(storedTag);
        file.currentTag = storedTag.toString();
        bas_cvFunctions::blanksToNull(*row);
        write = row->updateLater();
        done = [&file] {
            if (file.result != Added)
                file.result = Updated;
            file.matchedTag = file.currentTag;
        };
    }
    if (write)
        writeInStep(std::move(*write), std::move(done));
    else // nothing changed: counted once the step's other writes are in
        m_pending.back().done = std::move(done);
}

void AuditImport::writeColumns(FileState &file, db::Recordset &row, bool isNew)
{
    // CUST values first, so that the columns the import itself writes win.
    for (const Slot &slot : file.custSlots) {
        quietly([&] {
            if (!row.hasField(slot.column))
                return;
            db::Field field = row.field(slot.column);
            const QString type = bas_cvSQL::getFieldType(m_session.translationRs, QStringLiteral("computer"), slot.column);
            if (type.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0) {
                field.setValue(db::isNull(slot.value) ? QVariant() : QVariant(fitted(field, slot.value.toString())));
            } else if (db::isNull(slot.value)) {
                return;
            } else if (type.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
                if (const auto date = bas_cvFunctions::toDate(slot.value))
                    field.setValue(*date);
            } else if (type.compare(QLatin1String("Long"), Qt::CaseInsensitive) == 0) {
                if (const auto n = bas_cvFunctions::toNumber(slot.value))
                    field.setValue(*n);
            } else if (type.compare(QLatin1String("Bool"), Qt::CaseInsensitive) == 0) {
                if (const auto truth = truthValue(slot.value))
                    field.setValue(*truth);
            }
        });
    }
    auto put = [&row](const char *column, const QVariant &value) {
        quietly([&] {
            db::Field field = row.field(QLatin1String(column));
            field.setValue(value.typeId() == QMetaType::QString ? QVariant(fitted(field, value.toString())) : value);
        });
    };
    if (isNew) {
        if (isBlank(row.value(QStringLiteral("compTag"))))
            put("compTag", file.name);
        put("compName", file.name);
    }
    put("compIPAddr", file.texts.value(AuditKey::Ip));
    put("compCPUType", file.texts.value(AuditKey::Cpu));
    put("compCPUSpeed", file.mhz);
    put("compNoCPUs", file.cpuCount);
    put("compOS", file.texts.value(AuditKey::Os));
    put("compRAM", file.ram);
    put("compUpdated", file.auditTime);
    put("compOSsn", file.texts.value(AuditKey::OsSerialNo));
    put("compMACAddr", file.texts.value(AuditKey::MacAddr));
    put("compNIC", file.texts.value(AuditKey::Nic));
    put("compBIOSManufacturer", file.texts.value(AuditKey::BiosManufacturer));
    put("compBIOSDate", file.biosDate.isValid() && file.biosDate.year() > 1990
                            ? QVariant(QDateTime(file.biosDate, QTime(0, 0)))
                            : QVariant());
    put("compBIOSVersion", file.texts.value(AuditKey::BiosVersion));
    put("compKeyboard", file.texts.value(AuditKey::Keyboard));
    put("compModem", file.texts.value(AuditKey::Modem));
    put("compMouse", file.texts.value(AuditKey::Mouse));
    put("compDispAdapter", file.texts.value(AuditKey::Display));
    if (file.allocateUsers)
        put("compUserID", file.userId.isEmpty() ? QVariant() : QVariant(file.userId));
    addLookupValues(row);
}

void AuditImport::addLookupValues(db::Recordset &row)
{
    // A value already in its table refuses the insert, which leaves that row, active
    // or not, as it is.
    auto add = [&](const char *column, const QString &insert) {
        quietly([&] {
            const QVariant value = row.value(QLatin1String(column));
            if (!isBlank(value))
                runQuietly(insert, QStringLiteral("('") + fixQuotes(value.toString()) + QStringLiteral("',1)"));
        });
    };
    add("compLocation", QStringLiteral("INSERT INTO Location (location, locationActive) VALUES "));
    add("compVendor", QStringLiteral("INSERT INTO Vendor (vendor, vendActive) VALUES "));
    add("compManufacturer", QStringLiteral("INSERT INTO Vendor (vendor, vendActive) VALUES "));
}

// A tag no other computer has: the tag itself, else its first 12 characters followed
// by "_" and a number, each candidate made from the one before; the 99th is taken
// whether it is free or not, and then its save fails like any other.
QString AuditImport::uniqueTag(const QString &tag)
{
    QString candidate = tag;
    for (int n = 1; n <= 99 && tagTaken(candidate); ++n)
        candidate = candidate.left(12) + QLatin1Char('_') + QString::number(n);
    return candidate;
}

void AuditImport::addDrive(const FileState &file, const AuditLine &line)
{
    // A line that lacks a value, does not fit its columns or names a letter the
    // computer already has is dropped: a drive entered by hand wins over the audit.
    if (!line.hasValue(2))
        return;
    const QString head = QStringLiteral("('") + fixQuotes(file.currentTag) + QStringLiteral("','")
        + fixQuotes(line.pieces[1]) + QStringLiteral("','") + fixQuotes(line.pieces[2]) + QLatin1Char('\'');
    // Every drive names every column (none has a default), so that a file's drives
    // go in one statement whatever their types.
    const QString insert = QStringLiteral(
        "INSERT INTO ComputerDisk (cdCompTag,cdLetter,cdDriveType,cdSpace,cdFree,cdFS,cdProtect) VALUES ");
    if (line.pieces[2].compare(QLatin1String("Fixed"), Qt::CaseInsensitive) == 0) {
        if (!line.hasValue(5))
            return;
        const std::optional<double> space = bas_cvFunctions::toNumber(line.pieces[3]);
        const std::optional<double> free = bas_cvFunctions::toNumber(line.pieces[4]);
        if (!space || !free)
            return;
        runQuietly(insert, head + QLatin1Char(',') + db::Dialect::numberLiteral(*space) + QLatin1Char(',')
                               + db::Dialect::numberLiteral(*free) + QStringLiteral(",'") + fixQuotes(line.pieces[5])
                               + QStringLiteral("',0)"));
    } else {
        runQuietly(insert, head + QStringLiteral(",NULL,NULL,NULL,0)"));
    }
}

void AuditImport::addSoftware(const FileState &file, const AuditLine &line)
{
    const QString &exe = line.value(1);
    QString key = exe + QLatin1Char('_') + line.value(2);
    const Signature *found = signature(key);
    if (!found) {
        key = exe;
        found = signature(key);
    }
    if (!found || found->ignore)
        return;
    QString product;
    if (isUnnamedProduct(line) || found->override)
        product = found->product.isEmpty() ? exe : found->product;
    else
        product = line.pieces[4];
    // The key of SftLicense is the computer and the product: the first line of each
    // product wins.
    runQuietly(QStringLiteral("INSERT INTO SftLicense (sftProduct,sftEXE,compTag) VALUES "),
               QStringLiteral("('") + fixQuotes(product) + QStringLiteral("','") + fixQuotes(key) + QStringLiteral("','") + fixQuotes(file.currentTag)
               + QStringLiteral("')"));
}

const AuditImport::Signature *AuditImport::signature(const QString &key) const
{
    const auto it = m_signatures.constFind(key.toCaseFolded());
    return it == m_signatures.constEnd() ? nullptr : &*it;
}

void AuditImport::ask(long number, const QString &description, const QString &line)
{
    // The writes of the lines before are in first: their questions come first, as when
    // each line's writes ran as it was read.
    sendPending();
    if (m_asked < m_answered.size() && m_answered[m_asked].number == number && m_answered[m_asked].line == line) {
        ++m_asked;
        return;
    }
    throw Question{number, description, line};
}

bool AuditImport::question(long number, const QString &description, const QString &line)
{
    return m_session.ctx.messages.msgBox(
               QStringLiteral("Unexpected Error ") + QString::number(number) + QStringLiteral("\n\n") + description
                   + QStringLiteral("\n\nCurrent Import Line: ") + line
                   + QStringLiteral("\n\nWould you like to continue this process?"),
               ctl::MsgButtons::YesNo, ctl::MsgIcon::Critical)
        == ctl::MsgAnswer::Yes;
}

void AuditImport::ask(const db::Error &e, const QString &line)
{
    ask(e.number(), e.description(), line);
}

}
