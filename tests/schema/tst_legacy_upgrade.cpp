/*
 * Runs old back-end files through the schema upgrade and checks what comes out, from single steps
 * up to whole start-ups that reach 5.02. A test copies a prepared file of an old version, changes
 * it if its row says so, notes its contents and closes the connection. It then queues the answers
 * to the coming message boxes and progress windows, since the upgrade runs to its end inside one
 * call. That call is either one step through FileHost or a session's load() through ended().
 * Afterwards the file is reopened and its shape, rows, bytes or neighbouring files are compared
 * with what was noted. Some rows run again in a child process, and files the program opens in the
 * desktop are caught by a handler shared by the whole class.
 */
#include "bas_upgrade.h"
#include "dao_database.h"
#include "dialect.h"
#include "file_attributes.h"
#include "file_system_stand_in.h"
#include "frm_progress.h"
#include "legacy_backends.h"
#include "old_backends.h"
#include "other_account.h"
#include "outside_writer.h"
#include "planted_names.h"
#include "recordset.h"
#include "seed.h"
#include "startup_fixture.h"
#include "umask_scope.h"
#include "upgrade_host.h"
#include "window_registry.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <optional>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using ctl::MsgAnswer;
using oldbackend::Legacy;

namespace {

// A file back-end of an old version as makeLegacy makes it, which takes about a
// second: each version is built once per test program and copied for each test.
QString legacyTemplate(Legacy version)
{
    // The key is built from the enumerator's number, so both copyLegacy overloads name a version
    // alike. Whatever a test changes must be changed in its own copy after copyLegacy, because
    // nothing but the version goes into the key.
    return QStringLiteral("version %1").arg(int(version));
}

// For tests that run one step on a bare file. The lambda holds the version by value and makes the
// file's contents when the template has to be built. There is no result to test, so callers wrap
// the call in CV_CHECK instead of QVERIFY.
void copyLegacy(testdb::TestDatabase &t, Legacy version)
{
    t.copyTemplate(legacyTemplate(version), [version](db::Connection &c) { oldbackend::makeLegacy(c, version); });
}

// For tests that start the whole program. The file becomes the back-end of the StartUp, and the
// callers follow one order: installProgramFiles, this copy, any changes to the data, then
// configure() and closing the connection before the session loads.
void copyLegacy(StartUp &s, Legacy version)
{
    s.makeBackEnd(legacyTemplate(version), [version](db::Connection &c) { oldbackend::makeLegacy(c, version); });
}

// Gives the database file at `path` the older format of the files before 4.00: the
// schema format number in its header (its low byte at offset 47) set to 1.
bool putInOlderFormat(const QString &path)
{
    // ReadWrite opens the file without emptying it, so one byte is overwritten in place. The
    // format number is four bytes, high byte first, at offsets 44 to 47, so changing the last one
    // turns 4 into 1. Callers close their connection first, as this writes behind SQLite's back.
    // False comes back as soon as opening, seeking or writing does not succeed.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(47) && f.write(QByteArray(1, '\1')) == 1;
}

// Compared whole with the label in closeProgressWindow and with the last recorded step in
// upgrade400TakesCareOfTheFile, so it has to match the window's text to the letter.
const char *const Congratulations = "Congratulations! Your database was successfully upgraded.";

QString value(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    if (rs.eof())
        return QStringLiteral("<none>");
    const QVariant v = rs.field(0).value();
    return db::isNull(v) ? QStringLiteral("<null>") : v.toString();
}

// Everything in a folder, hidden names included.
QStringList namesOf(const QString &folder)
{
    // Dot files and special entries count too, because the caller uses the list to prove that
    // nothing but its own link stands in the folder.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Takes everything after the first "Data Source=", so "provider=SQLite;Data Source=/tmp/a.mdb"
// gives "/tmp/a.mdb". The data source has to be the last part of the string, since anything behind
// it would become part of the path. Without that marker the result is empty.
QString filePath(const QString &connectionString)
{
    return connectionString.section(QStringLiteral("Data Source="), 1);
}

// Loads the session, which runs the version check, the upgrade steps and the login in one go, so
// all answers must be queued before. True means the program asked to end, which the tests turn
// into a ProgramEnded exception; false means load() returned and the session goes on. Other
// exceptions pass through to the caller.
bool ended(frm_control &session)
{
    try {
        session.load();
    } catch (const ctl::ProgramEnded &) {
        return true;
    }
    return false;
}

// Closes the progress window a step shows modally at its end, noting whether it
// showed its Close button and the congratulation at 100 per cent.
void closeProgressWindow(StartUp &s, QList<bool> &finished)
{
    // Queues a handler for one coming modal window. It takes that window to be frm_progress, so it
    // must be queued in the order in which the windows appear. The handler keeps a reference to
    // the list, which therefore has to live until the session has run. One entry is added for each
    // window, so comparing with {true, true, true} checks the number of windows as well as their
    // state.
    s.ctx.modals.expect([&finished](QDialog &d) {
        auto &p = static_cast<frm_progress &>(d);
        finished << (p.cmd_close->isVisible() && p.lbl_step->text() == QLatin1String(Congratulations) && p.ctMeter1->value() == 100);
        p.cmd_close->click();
        return d.result();
    });
}

// Only the rows of these tables' counts.
QStringList countsOf(const QStringList &counts, const QStringList &tables)
{
    // Entries look like "po|2", and the part before the bar is compared exactly, letter case
    // included. The order of the input is kept. A table that is not in the database gives no
    // entry, so a comparison with the expected list then fails on its length.
    QStringList out;
    for (const QString &c : counts)
        if (tables.contains(c.section(QLatin1Char('|'), 0, 0)))
            out << c;
    return out;
}

QStringList tablesOf(const QStringList &counts)
{
    // Turns an expected list into the filter for countsOf: "po|2" becomes "po". The same list thus
    // says which tables are looked at and what they must hold, and tables it does not name are
    // left out of the comparison.
    QStringList out;
    for (const QString &c : counts)
        out << c.section(QLatin1Char('|'), 0, 0);
    return out;
}

// Whether this process is the child a row runs again in (runRowInChild).
bool inChild()
{
    // Keeps a row that has already been moved to a child from starting another one: the tests ask
    // this before they call runRowInChild.
    return qEnvironmentVariableIsSet("CORVANE_TEST_CONVERSION_CHILD");
}

// Runs the current row of `function` again in a child process of this test program,
// under the file-system stand-in's environment `env`, and checks that it passed there.
void runRowInChild(QProcessEnvironment env, const char *function)
{
    // The environment is a copy, so the marker does not reach the caller's. QtTest takes
    // "function:row tag" as an argument and runs just that row. The child's output goes to this
    // program's own channels, and the wait has no time limit. The exit status is checked before
    // the code, because the code means something only after a normal exit; QtTest returns the
    // number of failures there. A failed check leaves this helper alone, so callers must return
    // right after it.
    env.insert(QStringLiteral("CORVANE_TEST_CONVERSION_CHILD"), QStringLiteral("1"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QLatin1String(function) + QLatin1Char(':') + QLatin1String(QTest::currentDataTag())});
    QVERIFY(run.waitForFinished(-1));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
}

// Records the progress window's step text at every pause.
class RecordingPauser final : public ctl::Pauser {
public:
    // Does not wait, whatever length is asked for, which keeps the tests quick. Equal texts are
    // recorded again at each pause, so a phase with four pauses gives four equal entries. With no
    // progress window open nothing is recorded. The text is added before onStep is called, so a
    // callback can count the entries to learn which pause it is in.
    void pause(int) override
    {
        if (QWidget *w = ctl::findForm(QStringLiteral("frm_progress"))) {
            steps << w->findChild<QLabel *>(QStringLiteral("lbl_step"))->text();
            if (onStep)
                onStep(steps.last());
        }
    }
    QStringList steps;
    // May be left empty. It runs inside the program's own pause, in the middle of a step, and this
    // is how tests change files while a conversion is under way.
    std::function<void(const QString &)> onStep; // called with each step's text
};

// The upgrade's host without a session, for running one step on a file.
class FileHost final : public schema::UpgradeHost {
public:
    // Supplies the message and window doubles the step talks to. Tests queue their answers here
    // before they call the step and read the shown texts from it afterwards.
    TestContext ctx;
    // Stays unopened in these tests: the steps to 2.00, 2.02 and 3.00 are given the path of the
    // file they work on.
    db::Connection backEnd;
    ctl::AppContext &appContext() override { return ctx.app; }
    db::Connection &backEndConnection() override { return backEnd; }
    bool backEndIsServer() const override { return false; }
    QString backEndPath() const override { return {}; }
    void setSplashVisible(bool) override {}
    // Reports success without writing anything, so a shape compared after a step on this host
    // holds nothing seeded through it.
    bool seedListColumns(const QString &, db::Connection &) override { return true; }
};

}

// Receives the files the program would open in the desktop's editor.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Grows over the whole test program, as one object serves all tests. A test that looks at it
    // has to clear it before it runs the session.
    QStringList files;
public slots:
    // Found by its name as a string in initTestCase, so renaming it or changing its parameter
    // breaks the link without a compile error.
    void open(const QUrl &url) { files << url.toLocalFile(); }
};

// QtTest calls each private slot as a test and takes a slot with the same name and the ending
// _data as the table of its rows. The names initTestCase, cleanupTestCase and cleanup are special
// too, so a renamed slot silently changes its role.
class TestLegacyUpgrade : public QObject {
    Q_OBJECT

private slots:
    // From here on a file URL opened through QDesktopServices goes to m_opened, so no editor
    // starts on the machine that runs the tests and the paths can be compared.
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open"); }
    // The handler is global to the process and points at a member of this object, so it is taken
    // away before the object goes.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Each of the steps to 2.00, 2.02 and 3.00 gives a file the shape of the next
    // version: tables, columns, keys, relations with their rules and indexes.
    void stepGivesTheNextShape_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Whole texts of the boxes in the order shown: the question first, then those answered
        // with OK. The number of entries also sets how many OK answers are queued, so 1.x with
        // three texts gets two and the other rows get one.
        QTest::addColumn<QStringList>("texts");
        // Shared by the three questions. The texts are compared whole, so spelling, double spaces
        // and line breaks are part of the expected value.
        const QString tail = QStringLiteral("To perform this operation, you must have EXCLUSIVE access to the corvanbe.mdb "
                                            "database.  Make sure all users have exited Corvane!\n\nALSO, MAKE SURE YOU HAVE A "
                                            "BACKUP COPY OF YOUR CORVANBE.MDB DATABASE\n\nDo you wish to proceed?");
        QTest::newRow("1.x to 2.00")
            << int(Legacy::V1) << int(Legacy::V200)
            << QStringList{QStringLiteral("You just received the previous error message because an older database version has "
                                          "been detected.\n\nCorvane needs to upgrade the database to version 2.0.  ")
                               + tail
                               + QStringLiteral("\n\nAlso I want to thank you for your continuing to use Corvane as your asset "
                                                "tracking & help desk solution.\n\nCorvane Support\nDevloper of Corvane"),
                           QStringLiteral("IMPORTANT!!!!\n\nThe following user IDs are valid logons to version 2002.\n\nADMIN\n"
                                          "TECH\nBUYER\n\nPasswords for all user IDs are intitially blank.\n\nMake sure you "
                                          "copy down these userID's before you press OK!"),
                           QStringLiteral("Data Structure has been successfully upgraded to Corvane version 2.0")};
        QTest::newRow("2.00 to 2.02") << int(Legacy::V200) << int(Legacy::V202)
                                      << QStringList{QStringLiteral("An older database version has been detected.\n\nCorvane needs "
                                                                    "to upgrade the database to version 2.02.  ")
                                                         + tail,
                                                     QStringLiteral("Data Structure has been successfully upgraded to Corvane "
                                                                    "version 2.02")};
        QTest::newRow("2.02 to 3.00") << int(Legacy::V202) << int(Legacy::V300)
                                      << QStringList{QStringLiteral("An older database version has been detected.\n\nCorvane needs "
                                                                    "to upgrade the database to version 3.0.  ")
                                                         + tail,
                                                     QStringLiteral("Data Structure has been successfully upgraded to Corvane "
                                                                    "version 3.00")};
    }
    void stepGivesTheNextShape()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, texts);
        testdb::TestDatabase old(QStringLiteral("sqlite"));
        // Made directly at the target version and not upgraded, it is the pattern the upgraded
        // file must equal in shape.
        testdb::TestDatabase next(QStringLiteral("sqlite"));
        QVERIFY(old.ready() && next.ready());
        CV_CHECK(copyLegacy(old, Legacy(from)));
        CV_CHECK(copyLegacy(next, Legacy(to)));
        // The step asks for exclusive access and opens the file by its path, so the test's own
        // connection must not be holding it.
        old.connection().close();

        FileHost host;
        host.ctx.messages.expect(MsgAnswer::Yes);
        // Starts at 1 because the first text is the question, which has had its Yes queued just
        // before.
        for (int i = 1; i < texts.size(); ++i)
            host.ctx.messages.expect(MsgAnswer::Ok);
        schema::bas_upgrade upgrade(host);
        QString path = filePath(old.connectionString());
        // Each row runs one step, picked by the version it starts from; whatever is neither 1.x
        // nor 2.00 is 2.02 here.
        const bool done = Legacy(from) == Legacy::V1    ? upgrade.upgradeDb200(path)
                          : Legacy(from) == Legacy::V200 ? upgrade.upgradeDb202(path)
                                                         : upgrade.upgradeDb300(path);
        QVERIFY(done);
        QCOMPARE(host.ctx.messages.texts(), texts);
        const ctl::Prompt question = host.ctx.messages.prompts().value(0);
        QCOMPARE(question.buttons, ctl::MsgButtons::YesNo);
        QCOMPARE(question.icon, ctl::MsgIcon::Exclamation);
        // The second button of a Yes/No box is No, so pressing Enter without reading does not
        // start the upgrade.
        QCOMPARE(question.defaultButton, ctl::MsgDefault::Button2);
        QCOMPARE(host.ctx.messages.prompts().last().icon, ctl::MsgIcon::None);

        CV_CHECK(old.connection().open());
        // Compares the shape and not the rows, as the two files hold the data of different
        // versions.
        QCOMPARE(oldbackend::describeShape(old.connection()), oldbackend::describeShape(next.connection()));
    }

    // The steps to 2.00, 2.02 and 3.00 on their own: a file that cannot be opened, a
    // refusal and a relation that is not there end the step with the file as it was;
    // a table or column the step adds that is already there is passed over.
    void fileStepOutcomes_data()
    {
        QTest::addColumn<int>("from");
        // Either "no file", "no", "relation" with the name of a relation to delete beforehand, or
        // an SQL statement that is run on the old file first. The test body tells them apart by
        // how they begin.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<QStringList>("texts"); // the start of every box shown, in order
        // The start of the one box shown when the file is not there. No question comes first in
        // these rows.
        const QString missing = QStringLiteral("-2147467259 ");
        // All three boxes of the step to 2.00. The row with the answer No takes just the first,
        // since a refusal ends the step without a further box.
        const QStringList v1 = {"You just received the previous error message", "IMPORTANT!!!!",
                                "Data Structure has been successfully upgraded to Corvane version 2.0"};
        const QString asked202 = QStringLiteral("An older database version has been detected.\n\nCorvane needs to upgrade the database "
                                                "to version 2.02.");
        const QString asked300 = QStringLiteral("An older database version has been detected.\n\nCorvane needs to upgrade the database "
                                                "to version 3.0.");
        QTest::newRow("2.00: no file there") << int(Legacy::V1) << "no file" << false << QStringList{missing};
        QTest::newRow("2.02: no file there") << int(Legacy::V200) << "no file" << false << QStringList{missing};
        QTest::newRow("3.00: no file there") << int(Legacy::V202) << "no file" << false << QStringList{missing};
        QTest::newRow("2.00: No") << int(Legacy::V1) << "no" << false << v1.mid(0, 1);
        QTest::newRow("2.02: No") << int(Legacy::V200) << "no" << false << QStringList{asked202};
        QTest::newRow("2.02: its relation is not there")
            << int(Legacy::V200) << "relation PeriphCompTag_FK" << false
            << QStringList{asked202, "Error 3265.  Relationship doesn't exist.  Contact Corvane suppport to resolve this issue."};
        // The rows that complete do part of the step's work in advance: they add a table or column
        // it would add, or drop a column or index it would drop. The step must still finish and
        // reach the same shape as without that.
        QTest::newRow("2.00: a new table already there")
            << int(Legacy::V1) << "CREATE TABLE docType (docType TEXT(25) CONSTRAINT docType PRIMARY KEY)" << true << v1;
        QTest::newRow("2.00: a new column already there")
            << int(Legacy::V1) << "ALTER TABLE Vendor ADD COLUMN VendSupportEmail TEXT(40)" << true << v1;
        QTest::newRow("2.00: a column to drop already gone")
            << int(Legacy::V1) << "ALTER TABLE Computer DROP COLUMN CompPad2" << true << v1;
        QTest::newRow("3.00: a new column already there")
            << int(Legacy::V202) << "ALTER TABLE Computer ADD COLUMN CompOS TEXT (50)" << true
            << QStringList{asked300, "Data Structure has been successfully upgraded to Corvane version 3.00"};
        QTest::newRow("3.00: an index to drop already gone")
            << int(Legacy::V202) << "DROP INDEX POTaxPaid ON PO" << true
            << QStringList{asked300, "Data Structure has been successfully upgraded to Corvane version 3.00"};
    }
    void fileStepOutcomes()
    {
        QFETCH(int, from);
        QFETCH(QString, situation);
        QFETCH(bool, completes);
        QFETCH(QStringList, texts);
        testdb::TestDatabase old(QStringLiteral("sqlite"));
        testdb::TestDatabase next(QStringLiteral("sqlite"));
        QVERIFY(old.ready() && next.ready());
        db::Connection &c = old.connection();
        CV_CHECK(copyLegacy(old, Legacy(from)));
        // Counts on the enumerators of neighbouring versions having neighbouring numbers, from V1
        // over V200 and V202 to V300. A value put between them would make this copy the wrong
        // pattern.
        CV_CHECK(copyLegacy(next, Legacy(from + 1)));
        // For "relation PeriphCompTag_FK" the part after the first blank, PeriphCompTag_FK, is the
        // relation deleted. The situations "no" and "no file" match neither branch and leave the
        // file alone.
        if (situation.startsWith(QLatin1String("relation "))) {
            schema::DaoDatabase file(c);
            CV_CHECK(file.deleteRelation(situation.section(QLatin1Char(' '), 1)));
        } else if (situation.startsWith(QLatin1String("CREATE")) || situation.startsWith(QLatin1String("ALTER"))
                   || situation.startsWith(QLatin1String("DROP"))) {
            // Made as the step itself would make it.
            schema::DaoDatabase file(c);
            CV_CHECK(file.execute(situation));
        }
        // Taken after the preparation, so a step that does not complete has to leave the prepared
        // change in place as well.
        const QStringList before = oldbackend::describeDatabase(c);
        c.close();

        FileHost host;
        // With no file there is no question, so no Yes or No is queued; an answer left over would
        // make verifyAllUsed fail below. A refusal has one text and gets a single No. The missing
        // relation has two and gets Yes and OK.
        if (situation != QLatin1String("no file"))
            host.ctx.messages.expect(situation == QLatin1String("no") ? MsgAnswer::No : MsgAnswer::Yes);
        for (int i = 1; i < texts.size(); ++i)
            host.ctx.messages.expect(MsgAnswer::Ok);
        // The loop above adds nothing for a list of one text, so the OK for the box about the file
        // that cannot be opened is queued here.
        if (situation == QLatin1String("no file"))
            host.ctx.messages.expect(MsgAnswer::Ok);
        schema::bas_upgrade upgrade(host);
        // The old file itself stays where it is; the step gets a name beside it that nothing has
        // created.
        QString path = situation == QLatin1String("no file") ? filePath(old.connectionString()) + QStringLiteral(".gone")
                                                              : filePath(old.connectionString());
        const QString given = path;
        const bool done = Legacy(from) == Legacy::V1    ? upgrade.upgradeDb200(path)
                          : Legacy(from) == Legacy::V200 ? upgrade.upgradeDb202(path)
                                                         : upgrade.upgradeDb300(path);
        QCOMPARE(done, completes);
        // The step has to leave the caller's path as it was given, whether or not it completes.
        QCOMPARE(path, given);
        QVERIFY(host.ctx.messages.verifyAllUsed());
        const QStringList shown = host.ctx.messages.texts();
        QCOMPARE(shown.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY2(shown[i].startsWith(texts[i]), qPrintable(shown[i]));
        // A refusal is the user's own choice and shows no error box. The other rows that do not
        // complete must end with a critical box that has just an OK button.
        if (!completes && situation != QLatin1String("no")) {
            QCOMPARE(host.ctx.messages.prompts().last().icon, ctl::MsgIcon::Critical);
            QCOMPARE(host.ctx.messages.prompts().last().buttons, ctl::MsgButtons::OkOnly);
        }
        // SQLite creates a missing file when it is opened in the usual way. This makes sure the
        // step did not leave an empty database under the name it was given.
        QVERIFY(!QFileInfo::exists(filePath(old.connectionString()) + QStringLiteral(".gone")));

        CV_CHECK(c.open());
        // A completed step must reach the next version's shape even where part of it was there
        // before. One that did not complete must leave structure and rows exactly as noted.
        if (completes)
            QCOMPARE(oldbackend::describeShape(c), oldbackend::describeShape(next.connection()));
        else
            QCOMPARE(oldbackend::describeDatabase(c), before);
    }

    // A back-end of each old version reaches 5.02 through the version gate in one
    // start-up, with every row accounted for.
    void chainReachesCurrentVersion_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QStringList>("prompts"); // the start of each question, in order
        // All six questions from 1.x to 5.02. A later start skips the ones already behind it, so
        // 2.00 sees five, 2.02 four and 3.00 three. The last three begin with exclamation marks,
        // which the test uses to know which steps show a progress window.
        const QStringList all{"You just received", "An older database version has been detected.\n\nCorvane needs to upgrade the database to version 2.02",
                              "An older database version has been detected.\n\nCorvane needs to upgrade the database to version 3.0",
                              "!!!!! PLEASE READ CAREFULLY BEFORE PROCEEDING !!!!!\n\nAn older database version",
                              "!!!!! PLEASE READ CAREFULLY BEFORE PROCEEDING !!!!!\n\nA Corvane 2002 database",
                              "!!!!! PLEASE READ CAREFULLY BEFORE PROCEEDING !!!!!\n\nCorvane needs to upgrade the backend"};
        QTest::newRow("1.x") << int(Legacy::V1) << all;
        QTest::newRow("2.00") << int(Legacy::V200) << all.mid(1);
        QTest::newRow("2.02") << int(Legacy::V202) << all.mid(2);
        QTest::newRow("3.00") << int(Legacy::V300) << all.mid(3);
    }
    // QtTest runs this after every row of every test. It takes back the German locale set for the
    // 3.00 row below, which would otherwise stay the default for the tests that follow.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void chainReachesCurrentVersion()
    {
        QFETCH(int, from);
        QFETCH(QStringList, prompts);
        const Legacy version = Legacy(from);
        // Amounts go into SQL the same whatever the workstation writes as a decimal point.
        if (version == Legacy::V300)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(copyLegacy(s, version));
        s.configure();
        const bool from1x = version == Legacy::V1;
        // The opposite of from1x: true for 2.00 and for both later versions.
        const bool from200 = version != Legacy::V1;

        // What the old file holds.
        QStringList before{"computer|3", "peripheral|2", "sftproduct|2", "sftlicense|3", "disposed|1", "event|5", "po|2",
                           "poline|5", "department|3", "location|2", "periphclass|2", "eventtype|2", "shipvia|2",
                           "costcenter|2", "vendor|3", "cvinit|1", "user|4"};
        // The 1.x file has its categories and priorities under other table names than the later
        // ones, and it has none of the tables for items, documentation or terms.
        if (from1x)
            before << QStringList{"sftcatagory|2", "priority|3"};
        else
            before << QStringList{"sftproductitem|1", "documentation|2", "cvaudittrail|1", "mediatype|1", "doctype|1",
                                  "msgvendor|1", "poterms|1", "sftcategory|2", "eventpriority|3"};
        // Up to 2.02 there is a table of CPU types; the 3.00 file has a table of disks and one of
        // detectable software in its place.
        if (version == Legacy::V300)
            before << QStringList{"computerdisk|3", "detectablesoftware|1"};
        else
            before << QStringLiteral("cputype|2");
        // The counts are compared as one list, so the expected entries have to be in the sorted
        // order in which rowCounts gives them. This check comes before the upgrade, so a changed
        // source file is noticed here and not mistaken for a lost row.
        before.sort();
        QCOMPARE(countsOf(oldbackend::rowCounts(c), tablesOf(before)), before);
        c.close();

        QList<bool> finished;
        // Queues the answers for each question in the order the boxes come. The step to 2.00 takes
        // Yes and two OKs, those to 2.02 and 3.00 Yes and one OK, the one to 4.00 Yes, one OK and
        // a window, and the last two Yes and a window. A start at 1.x thus uses eleven answers and
        // three windows.
        for (int i = 0; i < prompts.size(); ++i) {
            s.ctx.messages.expect(MsgAnswer::Yes);
            if (prompts[i].startsWith(QLatin1String("You just received")))
                s.ctx.messages.expect(MsgAnswer::Ok); // the logons
            if (!prompts[i].startsWith(QLatin1String("!!!!!")))
                s.ctx.messages.expect(MsgAnswer::Ok); // done
            if (prompts[i].contains(QLatin1String("An older database version")) && prompts[i].startsWith(QLatin1String("!!!!!")))
                s.ctx.messages.expect(MsgAnswer::Ok); // the addresses not carried over
            if (prompts[i].startsWith(QLatin1String("!!!!!")))
                closeProgressWindow(s, finished);
        }
        // Set before load(), because the login follows the upgrade within the same call.
        s.loginWith(QStringLiteral("ADMIN"), QString());
        QVERIFY(!ended(*s.session));
        QCOMPARE(s.main.loads, 1);
        QVERIFY(s.ctx.modals.verifyAllUsed());
        // Three windows whatever the starting version, since each row passes through the last
        // three steps.
        QCOMPARE(finished, (QList<bool>{true, true, true}));
        // Picks the questions out of all boxes shown by their Yes/No buttons. Their number must
        // match as well, so no step may ask twice or be left out.
        QStringList asked;
        for (const ctl::Prompt &p : s.ctx.messages.prompts())
            if (p.buttons == ctl::MsgButtons::YesNo)
                asked << p.text;
        QCOMPARE(asked.size(), prompts.size());
        for (int i = 0; i < prompts.size(); ++i)
            QVERIFY2(asked[i].startsWith(prompts[i]), qPrintable(asked[i]));
        // Looked up anywhere in the list, because the number of boxes before it depends on the
        // version the file started from.
        QVERIFY(s.ctx.messages.texts().contains(
            QStringLiteral("These addresses could not be made ship-to addresses and must be entered again:\n\n"
                           "Sales, 200 Market St, San Francisco Bay Area, CA  94105-1234 (a value is longer than the ship-to "
                           "address can hold)\nExample Corp, 9 Side Street, Springfield, IL  62702 (the name is already a ship-to "
                           "address)")));

        CV_CHECK(c.open());
        QCOMPARE(value(c, QStringLiteral("SELECT CVdbVersion FROM CVInit")), QStringLiteral("5.02"));
        {
            // A new database made from the program's own table definitions. An upgraded back-end
            // must not differ from it in the program's tables, so a change to those definitions
            // also has to be reached by the upgrade.
            testdb::TestDatabase fresh(QStringLiteral("sqlite"));
            CV_CHECK(schema::createTables(fresh.connection(), schema::backEndTables()));
            QCOMPARE(oldbackend::describeProgramTables(c), oldbackend::describeProgramTables(fresh.connection()));
        }

        // Every row is there, in the table that took it over.
        QStringList after{"computer|3", "peripheral|2", "sftlicense|3", "disposed|1", "event|5", "eventno|1", "po|2",
                          // the lines of P100 and P200 and the shipping line of P100; the line of no order is gone
                          "poline|5", "department|3", "location|2", "periphclass|2", "eventtype|2", "shipvia|2",
                          "costcenter|2", "vendor|3", "cvinit|1", "sftcategory|2", "eventpriority|3", "msgvendor|1",
                          "poterms|1", "tbl_mapimessage|1", "spiallocated|0",
                          // the company's address and the department IT
                          "tbl_shipto|2"};
        // A 3.00 file brings its three disk rows along. An older one ends with two, the rows for
        // drive C of PC-1 and PC-3 that are checked further down.
        after << QStringLiteral("computerdisk|%1").arg(version == Legacy::V300 ? 3 : 2)
              << QStringLiteral("detectablesoftware|%1").arg(version == Legacy::V300 ? 1 : 0)
              // each product became an item at 5.00; a 1.x file's stock became items at 2.00
              << QStringLiteral("sftproductitem|%1").arg(from1x ? 4 : 3)
              << QStringLiteral("documentation|%1").arg(from200 ? 2 : 0)
              // the users, and the one named by documentation only
              << QStringLiteral("tbl_user|%1").arg(from200 ? 5 : 4) << QStringLiteral("mediatype|%1").arg(from200 ? 1 : 0)
              << QStringLiteral("doctype|%1").arg(from200 ? 1 : 0);
        // Sorted for the same reason as the list taken before the upgrade.
        after.sort();
        QCOMPARE(countsOf(oldbackend::rowCounts(c), tablesOf(after)), after);
        // Reading a table that is gone has to raise the error for a missing object. An empty table
        // left behind would answer with 0 and fail the check.
        for (const char *gone : {"user", "sftproduct", "cputype", "sftcatagory", "priority", "cvaudittrail"})
            CV_EXPECT_ERROR(value(c, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(gone))), db::err::NoSuchObject);

        // Computers: long CPU types and repeated names kept, the maker taken from the
        // lease vendor (from 2.00 on), else from the vendor.
        const QString lessor = from200 ? QStringLiteral("Microsoft") : QStringLiteral("Dell");
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("Computer"),
                                       {"compTag", "compName", "compCPUType", "compManufacturer", "compWarrantyLength", "compUserID"}),
                 (QStringList{QStringLiteral("PC-1|WS-ONE|Pentium III Coppermine 933MHz|%1|36|ADMIN").arg(lessor),
                              "PC-2|SHARED|486DX2|Dell|<null>|TECH", "PC-3|SHARED|486DX2|Microsoft|12|CONTACT"}));
        // The 1.x file has no such value to carry over, so the field stays null there. The later
        // ones keep the fraction, also in the row that runs under the German locale.
        QCOMPARE(value(c, QStringLiteral("SELECT compValue FROM Computer WHERE compTag = 'PC-1'")),
                 from200 ? QStringLiteral("1200.5") : QStringLiteral("<null>"));
        // The condition is passed along with the table's name, so just the rows for drive C are
        // listed.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("ComputerDisk WHERE cdLetter = 'C'"), {"cdCompTag", "cdSpace"}),
                 (QStringList{"PC-1|20", "PC-3|40.5"}));
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("Peripheral"), {"PeriphTag", "periphCompTag", "periphManufacturer", "periphNotes"}),
                 (QStringList{QStringLiteral("PR-1|PC-1|%1|Second floor").arg(lessor), "PR-2|<null>|Microsoft|<null>"}));

        // Orders: shipping as a line, lines numbered within their order, fractions kept.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("POLine"),
                                       {"linePONumber", "poLineNo", "lineItemDesc", "lineItemQty", "lineItemPrice", "lineItemExtended",
                                        "lineItemTaxable", "lineItemReceived", "lineItemCostCenter"}),
                 (QStringList{"P100|1|Mouse|2.5|9.5|23.75|true|false|IT", "P100|3|Keyboard|2|20.25|40.5|true|false|IT",
                              "P100|4|shipping|1|12.5|12.5|false|true|IT", "P200|1|Monitor|1|150|150|true|false|OLD",
                              "p100|2|Cable|1|3|3|true|false|IT"}));
        // P100 keeps the time of day in its stamp, 10:30, while its order date has none. P200 has
        // the same midnight value in both fields.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("PO"),
                                       {"poNumber", "poDate", "poDateStamp", "poVendShipDate", "poTaxNumber", "poVendContact",
                                        "poVendAddr1", "poCardType", "poTerms", "poTotal"}),
                 (QStringList{"P100|2002-03-04T00:00:00Z|2002-03-04T10:30:00Z|2002-03-10T00:00:00Z|TX-123|Bill|1 Microsoft Way|"
                              "VISA|Net 30|109.3",
                              "P200|2002-04-01T00:00:00Z|2002-04-01T00:00:00Z|<null>|TX-123|Mike|1 Dell Way|<null>|<null>|150"}));
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("CostCenter"), {"CostCenter", "costCenterActive"}),
                 (QStringList{"IT|true", "OLD|false"}));

        // Users: the data line kept as the first user text, captioned as before.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("tbl_user"),
                                       {"userID", "userAdministrator", "userInventory", "userActive", "userUserTxt1", "userEmail"}),
                 (from200 ? QStringList{"ADMIN|true|true|true|555-0101|ada@example.com", "BUYER|true|true|true|<null>|<null>",
                                        "CONTACT|false|false|true|<null>|<null>", "GUEST|<null>|<null>|false|<null>|<null>",
                                        "TECH|true|true|true|<null>|<null>"}
                          : QStringList{"ADMIN|true|true|true|555-0101|ada@example.com", "BUYER|true|true|true|<null>|<null>",
                                        "CONTACT|<null>|<null>|true|<null>|<null>", "TECH|true|true|true|<null>|<null>"}));
        QCOMPARE(value(c, QStringLiteral("SELECT ttTranslation FROM tbl_translation WHERE ttTable = 'tbl_user' AND ttField = 'userUserTxt1'")),
                 QStringLiteral("Data Line"));

        // Tickets: links from the old pertains-to fields, those that point nowhere cleared.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("Event"), {"EventNo", "eventCompTag", "eventPeriphTag", "eventSftProduct", "EventDesc"}),
                 (QStringList{"1001|PC-2|<null>|<null>|Printer jams", "1002|<null>|<null>|Office|Office crashes",
                              "1003|<null>|PR-1|<null>|Toner", "1004|<null>|<null>|<null>|Old product",
                              "1500|PC-3|<null>|<null>|Slow"}));
        // The number for the next event is one above the highest in use: 1500 + 1.
        QCOMPARE(value(c, QStringLiteral("SELECT EventNo FROM EventNo")), QStringLiteral("1501"));
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("EventPriority"), {"EventPriority", "EventPriorityRank", "EventPriorityActive"}),
                 (QStringList{"High|1|true", "Low|2|true", "Normal|3|true"}));

        // Departments: a lookup, and ship-to addresses where the table could hold them.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("department"), {"department", "departmentActive"}),
                 (QStringList{"Example Corp|true", "IT|true", "Sales|true"}));
        // Two departments have no address of their own here. The one for Sales is longer than the
        // table allows and the name Example Corp is taken by the company's address; both were
        // listed in the message checked above.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("tbl_shipTo"), {"ShipID", "ShipCompany", "ShipAdd1", "ShipAdd2", "ShipActive"}),
                 (QStringList{"Example Corp|Example Corp|1 Main Street|Springfield, IL  62701|true",
                              "IT|Example Corp|1 Main Street|Springfield, IL  62701|true"}));

        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("Vendor"), {"Vendor", "vendAddr1", "vendWebAddress", "vendActive"}),
                 (QStringList{"Dell|1 Dell Way|<null>|true", "Microsoft|1 Microsoft Way|http://www.example.com/ms|true",
                              "O'Reilly|1005 Gravenstein|<null>|true"}));
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("CVInit"), {"POCompanyName", "POTaxExemptNo", "CVeventWarnColor", "CVsftFlagColor"}),
                 (QStringList{"Example Corp|TX-123|8454143|9699219"}));
        if (from1x) {
            // The items made from a 1.x file's stock get generated tags that begin with "upgr_"
            // and a running number. Licence counts, key and location come along with them.
            QCOMPARE(oldbackend::tableRows(c, QStringLiteral("SftProductItem WHERE spiTag LIKE 'upgr%'"),
                                           {"spiTag", "spiProduct", "spiInstallKey", "spiLicenses", "spiLocation"}),
                     (QStringList{"upgr_ 1|Office|KEY-1|5|HQ", "upgr_ 2|O'Reilly Suite|<null>|2|Branch"}));
        } else {
            // The two borrowers keep the letters they were written in, GUEST and guest, though the
            // user table got a single row for both.
            QCOMPARE(oldbackend::tableRows(c, QStringLiteral("Documentation"), {"docTag", "docPublisher", "docNotes", "docCheckedOutTo"}),
                     (QStringList{"DOC-1|O'Reilly|Chapter 3 missing|GUEST", "DOC-2|<null>|<null>|guest"}));
            QCOMPARE(oldbackend::tableRows(c, QStringLiteral("SftProductItem WHERE spiTag = 'OFF-1'"),
                                           {"spiProduct", "spiNotes", "spiValue", "spiCheckedOutTo", "spiCheckedOutBy"}),
                     (QStringList{"Office|Boxed copy|299.99|TECH|ADMIN"}));
        }
    }

    // The computer names are all kept through 3.00; they are unique from then on
    // only where they already were.
    void computerNamesThrough300_data()
    {
        QTest::addColumn<QString>("third");
        // Whether the upgraded file is to have the index on the computer name. It cannot where a
        // name occurs twice, and "SHARED" and "shared" count as the same name.
        QTest::addColumn<bool>("indexed");
        QTest::newRow("a name twice") << "SHARED" << false;
        QTest::newRow("a name twice, in other letters") << "shared" << false;
        QTest::newRow("every name once") << "WS-THREE" << true;
    }
    void computerNamesThrough300()
    {
        QFETCH(QString, third);
        QFETCH(bool, indexed);
        testdb::TestDatabase t(QStringLiteral("sqlite"));
        QVERIFY(t.ready());
        CV_CHECK(copyLegacy(t, Legacy::V202));
        // PC-2 is already called SHARED, so the name given to PC-3 decides whether there is a
        // repeated one.
        CV_CHECK(t.exec(QStringLiteral("UPDATE Computer SET CompName = %1 WHERE CompTag = 'PC-3'").arg(db::Dialect::textLiteral(third))));
        t.connection().close();
        FileHost host;
        host.ctx.messages.expect(MsgAnswer::Yes);
        host.ctx.messages.expect(MsgAnswer::Ok);
        schema::bas_upgrade upgrade(host);
        QString path = filePath(t.connectionString());
        QVERIFY(upgrade.upgradeDb300(path));
        CV_CHECK(t.connection().open());
        QCOMPARE(oldbackend::tableRows(t.connection(), QStringLiteral("Computer"), {"CompTag", "CompName"}),
                 (QStringList{"PC-1|WS-ONE", "PC-2|SHARED", QStringLiteral("PC-3|") + third}));
        // Looks for this one line in the description of the shape. The names were compared before
        // it, so leaving out the index must not be paid for with a changed name.
        QCOMPARE(oldbackend::describeShape(t.connection()).contains(QStringLiteral("index|computer|compname|1|compname")), indexed);
    }

    // A step that does not complete leaves the file as it was before that step.
    void failedStepLeavesFileAsItWas_data()
    {
        QTest::addColumn<int>("from");
        // An SQL statement run on the file beforehand, or one of the words "no", "remove tt.txt"
        // and "relation ...", which the test body handles itself.
        QTest::addColumn<QString>("change");  // what makes the step fail
        // Counted from the end, so the question and the list of logons at 2.00 need not be given
        // here.
        QTest::addColumn<QStringList>("boxes"); // the start of the last boxes shown
        QTest::newRow("2.00: a computer's user is not there")
            << int(Legacy::V1) << "UPDATE Computer SET CompUserID = 'NOBODY' WHERE CompTag = 'PC-2'"
            << QStringList{"-2147467259 The relationship 'CompUserID_FK' cannot be made",
                           "Error upgrading database to version 2.0.  Contact Corvane Support if this error persists"};
        QTest::newRow("2.02: a peripheral's computer is gone")
            << int(Legacy::V200) << "UPDATE Peripheral SET PeriphCompTag = 'GONE' WHERE PeriphTag = 'PR-1'"
            << QStringList{"-2147467259 The relationship 'PeriphCompTag_FK' cannot be made",
                           "Error upgrading database to version 2.02.  Contact Corvane Support if this error persists"};
        QTest::newRow("3.00: a licence's computer is gone")
            << int(Legacy::V202) << "INSERT INTO SftLicense (SftProduct, CompTag) VALUES ('Office', 'GONE')"
            << QStringList{"-2147467259 The relationship 'CompTag_FK' cannot be made",
                           "Error upgrading database to version 3.0.  Contact Corvane Support if this error persists"};
        QTest::newRow("3.00: a relation to delete is missing")
            << int(Legacy::V202) << "relation SftProduct_FK"
            << QStringList{"Error 3265.  Relationship doesn't exist.  Contact Corvane suppport to resolve this issue.",
                           "Error upgrading database to version 3.0.  Contact Corvane Support if this error persists"};
        // The fixed part has 23 characters, and 260 more make 283, which is over the 255 the new
        // column holds.
        QTest::newRow("4.00: a web address too long for its new column")
            << int(Legacy::V300) << "UPDATE Vendor SET VendWebAddress = 'http://www.example.com/" + QString(260, QLatin1Char('x')) + "'"
            << QStringList{"-2147217887\n\nThe text is too long for the field 'vendWebAddress' of the table 'Vendor', which "
                           "holds at most 255 characters.",
                           "Error upgrading database to version 2002.  Contact Corvane Support if this error persists"};
        // The trigger lets other lines in and stops the one the step adds for shipping. The
        // failure thus comes from the engine while the step is already writing, and the trigger's
        // own text must reach the user.
        QTest::newRow("4.00: a shipping line the line items refuse")
            << int(Legacy::V300)
            << "CREATE TRIGGER no_shipping BEFORE INSERT ON POLine WHEN NEW.LineItemNo = 'shipping' BEGIN "
               "SELECT RAISE(ABORT, 'no shipping lines here'); END"
            << QStringList{"-2147467259\n\nno shipping lines here",
                           "Error upgrading database to version 2002.  Contact Corvane Support if this error persists"};
        QTest::newRow("4.00: tt.txt missing")
            << int(Legacy::V300) << "remove tt.txt"
            << QStringList{"53:File not found", "Error upgrading database to version 2002.  Contact Corvane Support if this error persists"};
        QTest::newRow("4.00: a line of an order that is gone")
            << int(Legacy::V300) << "INSERT INTO POLine (LinePONumber, LineItemDesc) VALUES ('GONE', 'Stray line')"
            << QStringList{"Critical errors occurred during the upgrade!\n\nNotepad will now launch the file "};
        // A refused step to 4.00 says that the file was not upgraded and how to choose another
        // connection; a refused step to 3.00, in the next row, shows the same general error as a
        // failure.
        QTest::newRow("4.00: No to the question")
            << int(Legacy::V300) << "no"
            << QStringList{"CorvanBE.mdb was not upgraded.\n\nTo try another connection, hold down the 'shift' key while starting Corvane."};
        QTest::newRow("3.00: No to the question")
            << int(Legacy::V202) << "no"
            << QStringList{"Error upgrading database to version 3.0.  Contact Corvane Support if this error persists"};
    }
    void failedStepLeavesFileAsItWas()
    {
        QFETCH(int, from);
        QFETCH(QString, change);
        QFETCH(QStringList, boxes);
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(copyLegacy(s, Legacy(from)));
        if (change == QLatin1String("remove tt.txt")) {
            QVERIFY(QFile::remove(QDir(s.folder()).filePath(QStringLiteral("tt.txt"))));
        } else if (change.startsWith(QLatin1String("relation "))) {
            // The row's text serves only to choose this branch. The key that is dropped is the one
            // written out here, so another relation in the table of rows would need a change here
            // too.
            CV_CHECK(schema::SchemaEditor::forConnection(c)->dropForeignKey(
                {QStringLiteral("SftProduct_FK"), QStringLiteral("SftLicense"), QStringLiteral("SftProduct"),
                 QStringLiteral("SftProduct"), QStringLiteral("SftProduct")}));
        } else if (change != QLatin1String("no")) {
            // SQLite would otherwise refuse rows that point to a missing parent, which several of
            // the changes are about. The setting belongs to the connection and is not stored in
            // the file.
            CV_CHECK(c.execute(QStringLiteral("PRAGMA foreign_keys=OFF")));
            CV_CHECK(c.execute(change));
        }
        s.configure();
        // Includes the change just made, so the comparison at the end asks for the prepared file
        // and not for the original template.
        const QStringList before = oldbackend::describeDatabase(c);
        c.close();

        s.ctx.messages.expect(change == QLatin1String("no") ? MsgAnswer::No : MsgAnswer::Yes);
        // The list of logons comes after the question of the step to 2.00 and before anything can
        // fail, so the row that starts at 1.x needs one OK more. Its answers are Yes and three
        // times OK.
        if (Legacy(from) == Legacy::V1 && change != QLatin1String("no"))
            s.ctx.messages.expect(MsgAnswer::Ok); // the logons
        for (int i = 0; i < boxes.size(); ++i)
            s.ctx.messages.expect(MsgAnswer::Ok);
        // Left from earlier rows otherwise, as the list is shared by all tests of the class.
        m_opened.files.clear();
        QVERIFY(ended(*s.session));
        QStringList texts = s.ctx.messages.texts();
        QVERIFY(texts.size() >= boxes.size());
        // Keeps the last boxes: for the row at 2.00 there are four texts, and the two error boxes
        // are compared. The size check above keeps the start of mid() from going below zero.
        texts = texts.mid(texts.size() - boxes.size());
        for (int i = 0; i < boxes.size(); ++i)
            QVERIFY2(texts[i].startsWith(boxes[i]), qPrintable(texts[i]));
        // The program ended in the middle of a step, and its progress window must not stay behind.
        QVERIFY(!ctl::findForm(QStringLiteral("frm_progress")));
        CV_CHECK(c.open());
        QCOMPARE(oldbackend::describeDatabase(c), before);

        // Just the row with the stray order line writes an error file. It must be the one file
        // handed to the desktop, and the last box must end with its path as the platform writes
        // it.
        if (change.contains(QLatin1String("'GONE', 'Stray line'"))) {
            const QString errorFile = QDir(s.folder()).filePath(QStringLiteral("upgrade_err.txt"));
            QCOMPARE(m_opened.files, QStringList{errorFile});
            QVERIFY(texts.last().endsWith(QDir::toNativeSeparators(errorFile)));
            QFile file(errorFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            // The list of errors closes the file, with Windows line ends, and names both the
            // relation and the two fields that do not match.
            QVERIFY2(text.endsWith(QLatin1String("ERRORS:\r\nError Creating Relationship: LinePONumber_FK\r\nThe field 'LinePONumber' "
                                                 "in table 'POLine' contains values not found in the 'PONumber' field of the 'PO' "
                                                 "table.\r\n\r\n")),
                     qPrintable(text));
            // The file also has to tell the user which copy to rename to get the old database
            // back, with its full path beside the back-end.
            const QString backup = QDir(QFileInfo(filePath(c.connectionString())).path()).filePath(QStringLiteral("CorvanBE_before_upg.cv"));
            QVERIFY2(text.contains(QLatin1String("and renaming ") + backup + QLatin1String(" to corvanbe.mdb.\r\n\r\n")), qPrintable(text));
        }
    }

    // A step to 4.00 that ends the program, refused or failed, has let go of the file
    // by then: the program ends at once (nothing is unwound after it), so a
    // transaction still open would leave its journal beside the back-end.
    void endedStepLeavesNoJournal_data()
    {
        // Each of these makes the step to 4.00 end in a different way: turned away with one box,
        // failed with two, or stopped with the list of errors.
        QTest::addColumn<QString>("change"); // what makes the step end
        QTest::addColumn<QStringList>("boxes"); // the start of the boxes after the question
        QTest::newRow("a column the step adds is there already")
            << "ALTER TABLE Computer ADD COLUMN CompOSsn varchar(50)" << QStringList{"This database can't be upgraded."};
        QTest::newRow("a web address too long for its new column")
            << "UPDATE Vendor SET VendWebAddress = 'http://www.example.com/" + QString(260, QLatin1Char('x')) + "'"
            << QStringList{"-2147217887\n\n", "Error upgrading database to version 2002."};
        QTest::newRow("a line of an order that is gone")
            << "INSERT INTO POLine (LinePONumber, LineItemDesc) VALUES ('GONE', 'Stray line')"
            << QStringList{"Critical errors occurred during the upgrade!"};
    }
    void endedStepLeavesNoJournal()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, boxes);
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(copyLegacy(s, Legacy::V300));
        // Needed for the stray order line, which has no order to point to; the other changes do
        // not depend on it.
        CV_CHECK(c.execute(QStringLiteral("PRAGMA foreign_keys=OFF")));
        CV_CHECK(c.execute(change));
        s.configure();
        const QStringList before = oldbackend::describeDatabase(c);
        c.close();
        const QString path = filePath(c.connectionString());

        // The files beside the back-end at the moment the program ends.
        struct Watching final : ctl::ProgramExit {
            QString folder;
            // Stays without a value when endNow is not called, which is different from a folder
            // found empty.
            std::optional<QStringList> left;
            [[noreturn]] void endNow(int exitCode) override
            {
                // The list has to be taken before the exception is thrown. Unwinding destroys the
                // step's objects and could close a connection on the way, and SQLite removes its
                // journal then, so a later look would not show one that was still there.
                left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
                throw ctl::ProgramEnded{exitCode};
            }
        } exit;
        exit.folder = QFileInfo(path).path();
        // Uses the parts of the StartUp except for the exit, and a session of its own on top of
        // them, because s.session is tied to the other exit. The members are given by position, so
        // their order matters.
        ctl::AppContext app{s.ctx.messages, exit, s.ctx.keys, s.ctx.modals, s.ctx.pauser, s.ctx.help, s.ctx.updates, s.folder()};
        frm_control session(app);
        session.setWizard(&s.wizard);
        session.setMainWindow(&s.main);
        s.ctx.messages.expect(MsgAnswer::Yes);
        for (int i = 0; i < boxes.size(); ++i)
            s.ctx.messages.expect(MsgAnswer::Ok);
        m_opened.files.clear();
        QVERIFY(ended(session));
        // Leaves out the question, so the rest lines up with the boxes of the row.
        const QStringList texts = s.ctx.messages.texts().mid(1);
        QCOMPARE(texts.size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i)
            QVERIFY2(texts[i].startsWith(boxes[i]), qPrintable(texts[i]));

        QVERIFY(exit.left);
        const QString name = QFileInfo(path).fileName();
        // Shows that the right folder was listed; without it, an empty or wrong list would pass
        // the checks for journals.
        QVERIFY2(exit.left->contains(name), qPrintable(exit.left->join(QLatin1String(", "))));
        // The two endings are the names SQLite gives its rollback journal and its write-ahead log.
        for (const QString &file : *exit.left)
            QVERIFY2(!file.endsWith(QLatin1String("-journal")) && !file.endsWith(QLatin1String("-wal")),
                     qPrintable(exit.left->join(QLatin1String(", "))));
        CV_CHECK(c.open());
        QCOMPARE(oldbackend::describeDatabase(c), before);
    }

    // The 4.00 step's own care for the file: nobody else may have it open, the first
    // backup copy stays, and a file of an older format is written in the current one.
    void upgrade400TakesCareOfTheFile_data()
    {
        // The body compares these words and their beginnings: "held, retry" and "held, cancel"
        // share the part up to the comma, which decides whether another connection is opened.
        QTest::addColumn<QString>("situation");
        QTest::newRow("held by another, retry after it left") << "held, retry";
        QTest::newRow("held by another, cancel") << "held, cancel";
        QTest::newRow("a backup copy of an earlier attempt") << "backup there";
        QTest::newRow("a file of an older format") << "older format";
        QTest::newRow("a work file left over") << "work file there";
        QTest::newRow("a link under the backup copy's name") << "link as backup";
        QTest::newRow("another account's empty file under the backup copy's name") << "empty backup";
    }
    void upgrade400TakesCareOfTheFile()
    {
        QFETCH(QString, situation);
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(copyLegacy(s, Legacy::V300));
        s.configure();
        // The counts are for the backup copy, whose rows are compared after a completed step; the
        // full description is for the rows where the back-end must not change at all.
        const QStringList rowsBefore = oldbackend::rowCounts(c);
        const QStringList before = oldbackend::describeDatabase(c);
        c.close();
        const QString path = filePath(c.connectionString());
        const QString work = QDir(QFileInfo(path).path()).filePath(QStringLiteral("CorvanBE_wrk.mdb"));
        auto writeFile = [](const QString &name, const QByteArray &bytes) {
            QFile f(name);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        const QString backupPath = QDir(QFileInfo(path).path()).filePath(QStringLiteral("CorvanBE_before_upg.cv"));
        if (situation == QLatin1String("backup there"))
            QVERIFY(writeFile(backupPath, "the first attempt's copy"));
        if (situation == QLatin1String("work file there"))
            QVERIFY(writeFile(work, "left over"));
        // Another account of the folder's group points the copy's name at a file of
        // this account's own.
        QTemporaryDir own;
        const QString linked = own.filePath(QStringLiteral("private"));
        if (situation == QLatin1String("link as backup")) {
            QVERIFY(writeFile(linked, "this account's own"));
            QVERIFY(QFile::link(linked, backupPath));
        }
        // A placeholder another account left there (killed as it took the name), or
        // one whose owner and mode the file system forced: where this process may,
        // the other account's.
        if (situation == QLatin1String("empty backup")) {
            // Mode 0 takes all access away. Changing the owner needs root, so without it the file
            // still belongs to this account and the row tests the mode alone.
            QVERIFY(writeFile(backupPath, QByteArray()));
            QCOMPARE(::chmod(QFile::encodeName(backupPath).constData(), 0), 0);
            if (::geteuid() == 0)
                QCOMPARE(::chown(QFile::encodeName(backupPath).constData(), 65533, 4302), 0);
        }
        // A left-over work file matters just where the file has to be converted, so that row gets
        // the older format as well.
        if (situation == QLatin1String("older format") || situation == QLatin1String("work file there"))
            QVERIFY(putInOlderFormat(path));

        // A file a group shares stays theirs, whatever the umask of whoever upgrades it,
        // and so does its copy: where this process may, the file is another account's
        // and in a group this account is not in.
        const gid_t sharedGroup = ::geteuid() == 0 ? gid_t(4302) : ::getegid();
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, sharedGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        // With this umask a newly made file would lose the group's write bit: 0660 becomes 0640.
        // The 0660 checked at the end therefore has to be set by the step itself. The setting
        // lasts until the test returns.
        const UmaskScope umask(022);

        // Stays open while the session runs and stands for another user. With "retry" the message
        // hook closes it, with "cancel" it is closed after the program has ended.
        db::Connection other;
        if (situation.startsWith(QLatin1String("held")))
            CV_CHECK(other.open(c.connectionString()));
        RecordingPauser pauser;
        struct Hooked final : ctl::MessageService {
            // A wrapper around the fixture's service, which still records the boxes and gives the
            // queued answers. The function is called before the answer is fetched, so a test can
            // change the situation while the box is, as it were, on the screen.
            ctl::MessageService &inner;
            std::function<void(const ctl::Prompt &)> before;
            explicit Hooked(ctl::MessageService &m) : inner(m) {}
            MsgAnswer showMessage(const ctl::Prompt &p) override
            {
                if (before)
                    before(p);
                return inner.msgBox(p.text, p.buttons, p.icon, p.defaultButton, p.title);
            }
            QString showInput(const ctl::Prompt &p) override { return inner.inputBox(p.text, p.title, p.defaultText); }
            std::optional<QString> showFileDialog(const ctl::Prompt &) override { return std::nullopt; }
        } messages(s.ctx.messages);
        // Lets go of the file when the box with Retry appears, so the second attempt finds it
        // free.
        messages.before = [&](const ctl::Prompt &p) {
            if (p.buttons == ctl::MsgButtons::RetryCancel && situation == QLatin1String("held, retry"))
                other.close();
        };
        ctl::AppContext app{messages, s.ctx.programExit, s.ctx.keys, s.ctx.modals, pauser, s.ctx.help, s.ctx.updates, s.folder()};
        frm_control session(app);
        session.setWizard(&s.wizard);
        session.setMainWindow(&s.main);

        s.ctx.messages.expect(MsgAnswer::Yes);
        if (situation.startsWith(QLatin1String("held")))
            s.ctx.messages.expect(situation.endsWith(QLatin1String("retry")) ? MsgAnswer::Retry : MsgAnswer::Cancel);
        // In these three rows the step meets a file it must not use and gives up with two boxes.
        // The other two outcomes are the cancelled one and the completed ones.
        const bool refused = situation == QLatin1String("work file there") || situation == QLatin1String("link as backup")
                             || situation == QLatin1String("empty backup");
        const bool completes = situation != QLatin1String("held, cancel") && !refused;
        QList<bool> finished;
        // After the step to 4.00 the next question gets No. The program then ends with the file
        // still at 4.00, which lets the checks below look at the result of this step alone.
        if (completes) {
            s.ctx.messages.expect(MsgAnswer::Ok); // the addresses not carried over
            closeProgressWindow(s, finished);
            s.ctx.messages.expect(MsgAnswer::No); // the question of 5.00
            s.ctx.messages.expect(MsgAnswer::Ok);
        } else if (refused) {
            s.ctx.messages.expect(MsgAnswer::Ok);
            s.ctx.messages.expect(MsgAnswer::Ok);
        }
        QVERIFY(ended(session));
        other.close();
        const QStringList texts = s.ctx.messages.texts();
        QCOMPARE(texts.value(0),
                 QStringLiteral("!!!!! PLEASE READ CAREFULLY BEFORE PROCEEDING !!!!!\n\nAn older database version has been detected."
                                "\n\nCorvane needs to upgrade the database to version 2002.  To perform this operation, you must "
                                "have EXCLUSIVE access to the corvanbe.mdb database.  Make sure all users have exited Corvane!\n\n"
                                "After the upgrade, users who are running an older version of Corvane will no longer be able to "
                                "access the database.\n\nCorvane 2002 does not support the Microsoft Access 97 Database Format "
                                "(Jet 3.5).  If you were using an Access 97 database, the database tables will be upgraded to Jet "
                                "4.0 (Access 2000, Access XP) format.  Corvane 2002 no longer requires a copy of Microsoft Access "
                                "on your system.\n\nFinally, make sure you remember your user name and password.\n\nDo you wish "
                                "to proceed?"));
        QCOMPARE(s.ctx.messages.prompts().value(0).defaultButton, ctl::MsgDefault::Button2);

        if (situation.startsWith(QLatin1String("held"))) {
            QCOMPARE(texts.value(1), QStringLiteral("9000\n\nCorvane could not obtain exclusive Access to the corvanbe.mdb "
                                                    "database\n\nMake sure all users have exited Corvane."));
            QCOMPARE(s.ctx.messages.prompts().value(1).icon, ctl::MsgIcon::Question);
        }
        // No copy may have been made yet: exclusive access is asked for before the step writes
        // anything beside the back-end.
        if (situation == QLatin1String("held, cancel")) {
            QCOMPARE(texts.size(), 2);
            QVERIFY(!QFile::exists(backupPath));
        } else if (situation == QLatin1String("work file there")) {
            // The work file left by someone else is neither reused nor removed, and the step ends
            // with an error.
            QVERIFY2(texts.value(1).startsWith(QLatin1String("-2147467259\n\n")), qPrintable(texts.value(1)));
            QCOMPARE(texts.value(2), QStringLiteral("Error upgrading database to version 2002.  Contact Corvane Support if this error persists"));
            QVERIFY(QFile::exists(work));
        } else if (situation == QLatin1String("link as backup")) {
            QCOMPARE(texts.value(1), QStringLiteral("75\n\nPath/File access error: ") + backupPath);
            QCOMPARE(texts.value(2), QStringLiteral("Error upgrading database to version 2002.  Contact Corvane Support if this error persists"));
            // The link is still a link and the file behind it has its old contents, so the copy
            // was not written through it.
            QVERIFY(QFileInfo(backupPath).isSymLink());
            QFile kept(linked);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("this account's own"));
        } else if (situation == QLatin1String("empty backup")) {
            // An empty file is not taken for the copy of an earlier attempt, and the box tells the
            // user to remove it. The file with some text in it, in the row "backup there", is kept
            // as a copy.
            QCOMPARE(texts.value(1), QStringLiteral("75\n\nPath/File access error: ") + backupPath
                                         + QStringLiteral(" (the empty file there is no copy of the database: remove it)"));
            QCOMPARE(texts.value(2), QStringLiteral("Error upgrading database to version 2002.  Contact Corvane Support if this error persists"));
            QCOMPARE(QFileInfo(backupPath).size(), 0);
        } else {
            QVERIFY(texts.last().startsWith(QLatin1String("Database was not upgraded.")));
        }
        // What follows looks at an upgraded file and its copy, so the rows that did not complete
        // end here, once the back-end is found unchanged.
        if (!completes) {
            CV_CHECK(c.open());
            QCOMPARE(oldbackend::describeDatabase(c), before);
            return;
        }

        // The first copy of the file stays; a new one is the file as it was, for the
        // group that shares the file and no one else.
        if (situation != QLatin1String("backup there")) {
            struct stat copied {};
            QCOMPARE(::stat(QFile::encodeName(backupPath).constData(), &copied), 0);
            // Masks out reading and writing for owner and group; nothing may be left over. Mode
            // 0640 passes, while 0644 leaves 0004 and fails.
            QCOMPARE(copied.st_mode & 0777 & ~mode_t(0660), mode_t(0));
            // Either the copy is in the group that shares the back-end, or its group bits are all
            // off. A copy in some other group that could read it would open the data to people who
            // had no access before.
            QVERIFY2(copied.st_gid == sharedGroup || (copied.st_mode & 070) == 0,
                     qPrintable(QStringLiteral("mode %1, group %2").arg(copied.st_mode & 0777, 0, 8).arg(copied.st_gid)));
        }
        QFile copy(backupPath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        if (situation == QLatin1String("backup there")) {
            QCOMPARE(copy.readAll(), QByteArray("the first attempt's copy"));
        } else {
            db::Connection saved;
            copy.close();
            // The rows are read from a second copy in the program folder, so the check does not
            // open the backup file itself as a database.
            const QString look = QDir(s.folder()).filePath(QStringLiteral("look.mdb"));
            QVERIFY(QFile::copy(backupPath, look));
            CV_CHECK(saved.open(QStringLiteral("provider=SQLite;Data Source=") + look));
            QCOMPARE(oldbackend::rowCounts(saved), rowsBefore);
        }
        const QString converting = QStringLiteral("Converting Database Tables to Access 2000/XP Format");
        const QString checking = QStringLiteral("Checking CorvanBE.mdb Access Database Version ");
        // Each conversion pauses four times with the same text, and a file already in the current
        // format gets three pauses of checking instead. The relationships come directly after, so
        // neither list may be longer.
        const QStringList firstSteps = situation == QLatin1String("older format") ? QStringList{converting, converting, converting, converting}
                                                                                 : QStringList{checking, checking, checking};
        QCOMPARE(pauser.steps.mid(0, firstSteps.size()), firstSteps);
        QCOMPARE(pauser.steps.value(firstSteps.size()), QStringLiteral("Removing Relationships"));
        QCOMPARE(pauser.steps.last(), QLatin1String(Congratulations));
        QCOMPARE(finished, QList<bool>{true});
        QVERIFY(!QFile::exists(work));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // The group can still write to the back-end, although the umask of this run would have
        // taken that away from a new file.
        QCOMPARE(status.st_mode & 0777, mode_t(0660));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the first 48 bytes and looks at the last of them, the low byte of the schema
        // format number. It is 4 after each completed row, whether the file was converted or had
        // that format already.
        QCOMPARE(file.read(48).at(47), '\4');
        CV_CHECK(c.open());
        QCOMPARE(value(c, QStringLiteral("SELECT CVdbVersion FROM CVInit")), QStringLiteral("4.00"));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM Computer")), QStringLiteral("3"));
    }

    // While a file of an older format is converted, another account of the folder's
    // group swaps the work file for a link to a file only the upgrading account may
    // read: right after the engine wrote it, or (the file-system stand-in, in a child
    // run of this test) inside the rename that gives it the back-end's name. Nothing
    // of that file is copied into the folder, the back-end never becomes a link and
    // stays as it was, and the step says what was found, never that it upgraded. Where
    // the file system cannot swap two names, the work file swapped in that rename takes
    // the back-end's name: the step says what that name names then, and where the
    // database as it was is, never that it was not changed.
    void aWorkFileSwappedDuringTheConversionIsRefused_data()
    {
        QTest::addColumn<QString>("moment");
        // Runs the program as an account other than root, because root can read files whatever
        // their mode and so may take another path through the step.
        QTest::addColumn<bool>("asWorker");
        QTest::newRow("right after the engine wrote it, run as root") << "written" << false;
        QTest::newRow("in the rename that replaces, run as root") << "rename" << false;
        QTest::newRow("right after the engine wrote it, run as another account") << "written" << true;
        QTest::newRow("in the rename that replaces, run as another account") << "rename" << true;
        QTest::newRow("in the rename that replaces, without RENAME_EXCHANGE") << "rename without exchange" << false;
    }
    void aWorkFileSwappedDuringTheConversionIsRefused()
    {
        QFETCH(QString, moment);
        QFETCH(bool, asWorker);
        const bool root = ::geteuid() == 0;
        // Skipped before a child is started, so the row shows up as skipped in this process.
        if (asWorker && !root)
            QSKIP("working as another account needs root");
        const bool renamed = moment.startsWith(QLatin1String("rename"));
        // Where the file system cannot swap two names, the work file swapped takes the
        // back-end's name: the step says what that name names then.
        const bool noExchange = moment == QLatin1String("rename without exchange");
        // The swap inside a rename needs the environment that FileSystemStandIn prepares for a new
        // process. The parent therefore hands the whole row over and returns, and the child goes
        // past this block. Whether names can be exchanged is set before the environment is taken.
        if (renamed && !inChild()) {
            FileSystemStandIn standIn;
            standIn.noRenameFlags = noExchange;
            runRowInChild(standIn.environment(), "aWorkFileSwappedDuringTheConversionIsRefused");
            return;
        }
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(copyLegacy(s, Legacy::V300));
        s.configure();
        const QStringList before = oldbackend::describeDatabase(c);
        c.close();
        const QString path = filePath(c.connectionString());
        const QString folder = QFileInfo(path).path();
        const QString work = QDir(folder).filePath(QStringLiteral("CorvanBE_wrk.mdb"));
        QVERIFY(putInOlderFormat(path));
        // Read after the format byte was changed, so the final comparison asks for the older file
        // byte for byte. If the file cannot be opened the result is empty and the comparison
        // fails.
        const QByteArray bytesBefore = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The folder is the group's; the private file is the upgrading account's alone.
        constexpr gid_t SharedGroup = 4302;
        constexpr gid_t WorkersGroup = 4303;
        constexpr uid_t Worker = 65534;
        if (root) {
            // The owner -1 leaves the owner as it is. With the set-group-ID bit in 02770, files
            // made in the folder belong to its group, so the other account can work there like a
            // real colleague would.
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), uid_t(-1), SharedGroup), 0);
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
        }
        if (asWorker) {
            // The worker runs the program: its own program folder, the back-end its group's.
            for (const QString &lock : QDir(folder).entryList({QStringLiteral("*.lck")}, QDir::Files))
                QVERIFY(QFile::remove(QDir(folder).filePath(lock)));
            // The set-up ran as root and so did the lock files it made. They are removed here and
            // in the back-end's folder, so the worker does not meet ones that belong to someone
            // else.
            for (const QString &lock : QDir(s.folder()).entryList({QStringLiteral("*.lck")}, QDir::Files))
                QVERIFY(QFile::remove(QDir(s.folder()).filePath(lock)));
            // The worker does not own the back-end and reaches it through the shared group alone,
            // which OtherAccount gives it as an extra group.
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, SharedGroup), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0660), 0);
            for (const QString &name : QDir(s.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                QCOMPARE(::chown(QFile::encodeName(QDir(s.folder()).filePath(name)).constData(), Worker, WorkersGroup), 0);
            QCOMPARE(::chown(QFile::encodeName(s.folder()).constData(), Worker, WorkersGroup), 0);
        }
        // A recognisable piece of text: afterwards the folder is searched for it, so any copy of
        // the private file would be found, whatever its name.
        const QByteArray secret = "the upgrading account's own secret, which no one else may read";
        QTemporaryDir own;
        QCOMPARE(::chmod(QFile::encodeName(own.path()).constData(), 0700), 0);
        const QString victim = own.filePath(QStringLiteral("private"));
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(secret);
        }
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        // The private file must be readable for the account that runs the upgrade. Otherwise the
        // step could not read it through the link, and the search for the secret would prove
        // nothing.
        if (asWorker) {
            QCOMPARE(::chown(QFile::encodeName(own.path()).constData(), Worker, WorkersGroup), 0);
            QCOMPARE(::chown(QFile::encodeName(victim).constData(), Worker, WorkersGroup), 0);
        }

        RecordingPauser pauser;
        bool swapped = false;
        const QString converting = QStringLiteral("Converting Database Tables to Access 2000/XP Format");
        if (renamed) {
            // These tell the child's file-system calls which name to replace, by a link to what,
            // and at the rename to which target. The last one switches the swap on, so it is set
            // after the others and removed as soon as the session has ended.
            qputenv("CORVANE_TEST_SWAP_NAME", QFile::encodeName(work));
            qputenv("CORVANE_TEST_SWAP_LINK", QFile::encodeName(victim));
            qputenv("CORVANE_TEST_SWAP_RENAME_TO", QFile::encodeName(path));
            qputenv("CORVANE_TEST_SWAP_AT_RENAME", "1");
        } else {
            // The second step of the conversion comes once the work file is written.
            pauser.onStep = [&](const QString &text) {
                // The recorder adds the text before it calls this, so a count of 2 means the
                // second pause. The swap is done under a third account that has just the folder's
                // group, so it succeeds by the folder's permissions and not by root's.
                if (text == converting && pauser.steps.count(converting) == 2)
                    swapped = actAsAnotherAccount(65533, SharedGroup, {SharedGroup}, [&] { return swapForLink(work, victim); });
            };
        }
        ctl::AppContext app{s.ctx.messages, s.ctx.programExit, s.ctx.keys, s.ctx.modals, pauser, s.ctx.help, s.ctx.updates, s.folder()};
        frm_control session(app);
        session.setWizard(&s.wizard);
        session.setMainWindow(&s.main);
        // Three boxes are expected: the question, the box about the file that was found changed,
        // and the general error.
        s.ctx.messages.expect(MsgAnswer::Yes);
        s.ctx.messages.expect(MsgAnswer::Ok);
        s.ctx.messages.expect(MsgAnswer::Ok);
        {
            // The change of account lasts for this block. The checks after it run as the original
            // account again, which can look into all the folders.
            std::optional<OtherAccount> worker;
            if (asWorker) {
                worker.emplace(Worker, WorkersGroup, std::vector<gid_t>{SharedGroup});
                QVERIFY(worker->ready());
            }
            QVERIFY(ended(session));
        }
        qunsetenv("CORVANE_TEST_SWAP_AT_RENAME");
        // Inside a rename the test gets no direct answer, so it looks for the traces: the work
        // file's name is a link, or the file moved aside is there. Without a swap the rest would
        // pass without having tested anything.
        if (renamed)
            swapped = QFileInfo(work).isSymLink() || QFileInfo::exists(work + QStringLiteral(".moved"));
        QVERIFY2(swapped, "the work file was not swapped");

        // Done before the back-end is opened again, while the folder is still as the step left it.
        QCOMPARE(filesHolding(folder, secret), QStringList());
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), secret);
        }
        const QStringList texts = s.ctx.messages.texts();
        // Without an exchange the rename has already put the link under the back-end's name, so
        // the checks for an unchanged file do not apply. The box has to name the link and its
        // target and point to the copy, and must not claim that nothing changed.
        if (noExchange) {
            QVERIFY(QFileInfo(path).isSymLink());
            const QString told = texts.value(1);
            QVERIFY2(told.startsWith(QStringLiteral("75\n\nPath/File access error: ") + path)
                         && told.contains(QStringLiteral("'%1' now names a link to '%2'").arg(path, victim))
                         && told.contains(QStringLiteral("_before_upg.cv")) && !told.contains(QLatin1String("not changed")),
                     qPrintable(told));
            QCOMPARE(texts.value(2), QStringLiteral("Error upgrading database to version 2002.  Contact Corvane Support if this error persists"));
            return;
        }
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY2(texts.value(1).startsWith(QStringLiteral("75\n\nPath/File access error: ") + path)
                     && texts.value(1).contains(QLatin1String("link")),
                 qPrintable(texts.join(QLatin1String(" | "))));
        QCOMPARE(texts.value(2), QStringLiteral("Error upgrading database to version 2002.  Contact Corvane Support if this error persists"));
        for (const QString &text : texts)
            QVERIFY2(!text.contains(QLatin1String("successfully")), qPrintable(text));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // Byte for byte, and before the connection is opened below, so nothing but the step can
        // have touched the file.
        QCOMPARE(after.readAll(), bytesBefore);
        after.close();
        CV_CHECK(c.open());
        QCOMPARE(oldbackend::describeDatabase(c), before);
    }

    // Once the step holds a back-end of an older format, another account of the
    // folder's group swaps the back-end's name for a link to a private database of the
    // upgrading account: as the conversion begins, or (the file-system stand-in, in a
    // child run of this test) before the file's format is read, in the rename that
    // gives the copy before 4.00 its name. The file held is read and converted and
    // takes the back-end's name; the private database is neither read nor written,
    // and nothing of it comes into the folder.
    void theConversionConvertsTheFileItHolds_data()
    {
        QTest::addColumn<QString>("moment");
        // The two moments lie on either side of the format check. With "converting" the format has
        // been read already, with "copy" it has not.
        QTest::newRow("as the conversion begins") << "converting";
        QTest::newRow("before the format is read") << "copy";
    }
    void theConversionConvertsTheFileItHolds()
    {
        QFETCH(QString, moment);
        // Only the row that swaps inside a rename needs a child; the other makes its swap from the
        // pauser in this process.
        if (moment == QLatin1String("copy") && !inChild()) {
            runRowInChild(FileSystemStandIn().environment(), "theConversionConvertsTheFileItHolds");
            return;
        }
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(copyLegacy(s, Legacy::V300));
        s.configure();
        c.close();
        const QString path = filePath(c.connectionString());
        const QString folder = QFileInfo(path).path();
        // The private database: a back-end of the current format with a secret of
        // the upgrading account's, in a folder only that account may enter.
        const QByteArray secret = "the upgrading account keeps this secret to itself";
        QTemporaryDir own;
        QCOMPARE(::chmod(QFile::encodeName(own.path()).constData(), 0700), 0);
        const QString victim = own.filePath(QStringLiteral("private.mdb"));
        // Copied before the back-end is put in the older format, so the two differ. If the step
        // read this file through the link it would find the current format and convert nothing,
        // and the four converting steps checked below would be missing.
        QVERIFY(QFile::copy(path, victim));
        {
            // The connection is closed at the end of this block, before the lock file is removed
            // and the bytes are read for the comparison.
            db::Connection p;
            CV_CHECK(p.open(QStringLiteral("provider=SQLite;Data Source=") + victim));
            CV_CHECK(p.execute(QStringLiteral("CREATE TABLE private_notes (note TEXT)")));
            CV_CHECK(p.execute(QStringLiteral("INSERT INTO private_notes VALUES ('%1')").arg(QLatin1String(secret))));
        }
        db::removeUnusedLockFile(victim);
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        const QByteArray victimBefore = [&] {
            QFile f(victim);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The secret must stand in the file as plain bytes, or the search for it in the folder
        // afterwards could not find a copy.
        QVERIFY(victimBefore.contains(secret));
        // The back-end, of the older format, in a folder its group shares.
        QVERIFY(putInOlderFormat(path));
        constexpr gid_t SharedGroup = 4302;
        if (::geteuid() == 0) {
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), uid_t(-1), SharedGroup), 0);
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
        }

        RecordingPauser pauser;
        bool swapped = false;
        const QString converting = QStringLiteral("Converting Database Tables to Access 2000/XP Format");
        const QString backupPath = QDir(folder).filePath(QStringLiteral("CorvanBE_before_upg.cv"));
        if (moment == QLatin1String("copy")) {
            qputenv("CORVANE_TEST_SWAP_NAME", QFile::encodeName(path));
            qputenv("CORVANE_TEST_SWAP_LINK", QFile::encodeName(victim));
            // The swap comes with the rename that gives the copy before 4.00 its name, and it
            // replaces the back-end's own name, not the copy's.
            qputenv("CORVANE_TEST_SWAP_RENAME_TO", QFile::encodeName(backupPath));
            qputenv("CORVANE_TEST_SWAP_AT_RENAME", "1");
        } else {
            pauser.onStep = [&](const QString &text) {
                // The first pause of the conversion. The file's format has been read by then, but
                // its contents have not been converted.
                if (text == converting && pauser.steps.count(converting) == 1)
                    swapped = actAsAnotherAccount(65533, SharedGroup, {SharedGroup}, [&] { return swapForLink(path, victim); });
            };
        }
        ctl::AppContext app{s.ctx.messages, s.ctx.programExit, s.ctx.keys, s.ctx.modals, pauser, s.ctx.help, s.ctx.updates, s.folder()};
        frm_control session(app);
        session.setWizard(&s.wizard);
        session.setMainWindow(&s.main);
        s.ctx.messages.expect(MsgAnswer::Yes);
        s.ctx.messages.expect(MsgAnswer::Ok); // the addresses not carried over
        QList<bool> finished;
        closeProgressWindow(s, finished);
        s.ctx.messages.expect(MsgAnswer::No); // the question of 5.00
        s.ctx.messages.expect(MsgAnswer::Ok);
        // Kept for later, so that the switch for the swap is removed before a check can leave the
        // function.
        const bool hasEnded = ended(session);
        qunsetenv("CORVANE_TEST_SWAP_AT_RENAME");
        // The original back-end was moved to this name when the link took its place, which shows
        // that the swap took place.
        if (moment == QLatin1String("copy"))
            swapped = QFileInfo::exists(path + QStringLiteral(".moved"));
        QVERIFY2(swapped, "the back-end's name was not swapped");
        QVERIFY(hasEnded);

        QFile victimAfter(victim);
        QVERIFY(victimAfter.open(QIODevice::ReadOnly));
        QVERIFY2(victimAfter.readAll() == victimBefore, "the private database was written");
        QCOMPARE(filesHolding(folder, secret), QStringList());
        QVERIFY(!QFileInfo(path).isSymLink());
        // Four converting steps prove that the format was read from the file the step was holding
        // and not from what its name had come to mean.
        QCOMPARE(pauser.steps.mid(0, 4), QStringList({converting, converting, converting, converting}));
        QCOMPARE(finished, QList<bool>{true});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(48).at(47), '\4');
        CV_CHECK(c.open());
        QCOMPARE(value(c, QStringLiteral("SELECT CVdbVersion FROM CVInit")), QStringLiteral("4.00"));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM Computer")), QStringLiteral("3"));
        c.close();
    }

    // A workstation names the back-end, a file of the older format at 3.00, through a
    // symbolic link in a folder of its own (as the README allows) and runs the steps.
    // The file the link names is converted beside itself, its copy before 4.00 beside
    // it, the link stays a link to it and nothing is written in the link's folder; a
    // workstation that names the file itself then finds it at the current version and
    // is offered no step.
    void theStepThroughALinkConvertsTheFileItNames()
    {
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(copyLegacy(s, Legacy::V300));
        s.configure();
        c.close();
        // The path without any links in it. The link's target is compared with it below, and a
        // temporary folder that is itself reached through a link would otherwise give two
        // spellings of one file.
        const QString path = QFileInfo(filePath(c.connectionString())).canonicalFilePath();
        const QString folder = QFileInfo(path).path();
        QVERIFY(putInOlderFormat(path));
        QTemporaryDir linkFolder;
        const QString link = QDir(linkFolder.path()).filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(QFile::link(path, link));
        // Replaces the path that configure() set, so this workstation knows the back-end by the
        // link alone.
        s.setLocal(QStringLiteral("CVdataPath = ") + db::Dialect::textLiteral(link));

        // The steps from 3.00 to the current version, each asked and shown.
        QList<bool> finished;
        s.ctx.messages.expect(MsgAnswer::Yes);
        s.ctx.messages.expect(MsgAnswer::Ok); // the addresses not carried over
        closeProgressWindow(s, finished);
        // The steps to 5.00 and 5.02 each take a Yes and a progress window. Together with the step
        // to 4.00 that makes three windows and, with the box about the addresses, four answers.
        for (int step = 0; step < 2; ++step) {
            s.ctx.messages.expect(MsgAnswer::Yes);
            closeProgressWindow(s, finished);
        }
        s.loginWith(QStringLiteral("ADMIN"), QString());
        const bool hasEnded = ended(*s.session);

        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), path);
        // The link is the one entry, hidden names included: neither a copy, a work file nor a lock
        // file was made beside it, though the session is still loaded.
        QCOMPARE(namesOf(linkFolder.path()), QStringList({QStringLiteral("CorvanBE.mdb")}));
        QVERIFY(QFileInfo(QDir(folder).filePath(QStringLiteral("CorvanBE_before_upg.cv"))).isFile());
        QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("CorvanBE_wrk.mdb"))));
        QVERIFY(!hasEnded);
        QCOMPARE(finished, (QList<bool>{true, true, true}));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.read(48).at(47), '\4');
        }

        // A workstation naming the file itself.
        s.session->unload();
        s.setLocal(QStringLiteral("CVdataPath = ") + db::Dialect::textLiteral(path));
        // The number of boxes so far. It has to be the same after the second start, which shows
        // that the file was not offered another step.
        const qsizetype shown = s.ctx.messages.prompts().size();
        s.loginWith(QStringLiteral("ADMIN"), QString());
        QVERIFY(!ended(*s.session));
        QCOMPARE(s.ctx.messages.prompts().size(), shown);
        // Counts both starts: the main window was loaded once through the link and once through
        // the file's own name.
        QCOMPARE(s.main.loads, 2);
        QVERIFY(s.ctx.modals.verifyAllUsed());
        s.session->unload();
        CV_CHECK(c.open());
        QCOMPARE(value(c, QStringLiteral("SELECT CVdbVersion FROM CVInit")), QStringLiteral("5.02"));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM Computer")), QStringLiteral("3"));
        c.close();
    }

    // A writer outside the program (the sqlite3 shell, a site's script: SQLite alone,
    // without the program's lock file) commits while the conversion of a file of an
    // older format has written the converted copy and not yet put it in the file's
    // place: its commit is in the upgraded back-end, or it was told the file is busy;
    // it is never lost.
    void aCommitDuringTheConversionIsNeverLost()
    {
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(copyLegacy(s, Legacy::V300));
        s.configure();
        c.close();
        const QString path = filePath(c.connectionString());
        QVERIFY(putInOlderFormat(path));
        RecordingPauser pauser;
        const QString converting = QStringLiteral("Converting Database Tables to Access 2000/XP Format");
        // Neither of the two results accepted below, so the test fails if the commit was not tried
        // at all.
        int told = -1;
        QString message;
        // The second step of the conversion comes once the converted copy is written.
        pauser.onStep = [&](const QString &text) {
            if (text == converting && pauser.steps.count(converting) == 2)
                told = commitOutside(path, QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-OUTSIDE')"), &message);
        };
        ctl::AppContext app{s.ctx.messages, s.ctx.programExit, s.ctx.keys, s.ctx.modals, pauser, s.ctx.help, s.ctx.updates, s.folder()};
        frm_control session(app);
        session.setWizard(&s.wizard);
        session.setMainWindow(&s.main);
        s.ctx.messages.expect(MsgAnswer::Yes);
        s.ctx.messages.expect(MsgAnswer::Ok); // the addresses not carried over
        QList<bool> finished;
        closeProgressWindow(s, finished);
        s.ctx.messages.expect(MsgAnswer::No); // the question of 5.00
        s.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY(ended(session));
        // Both outcomes are allowed, depending on how the step locks the file. What is not allowed
        // is a commit reported as done that is then missing, and the next checks follow from this
        // value.
        QVERIFY2(told == SQLITE_OK || told == SQLITE_BUSY, qPrintable(QStringLiteral("%1: %2").arg(told).arg(message)));
        QCOMPARE(finished, QList<bool>{true});
        QCOMPARE(integrityOf(path), QStringLiteral("ok"));
        CV_CHECK(c.open());
        QCOMPARE(value(c, QStringLiteral("SELECT CVdbVersion FROM CVInit")), QStringLiteral("4.00"));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM Computer WHERE compTag = 'PC-OUTSIDE'")),
                 told == SQLITE_OK ? QStringLiteral("1") : QStringLiteral("0"));
        // The file starts with three computers, so there are four if the outside commit went
        // through and three if it was told to wait.
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM Computer")), told == SQLITE_OK ? QStringLiteral("4") : QStringLiteral("3"));
        c.close();
    }

    // A site switched the back-end to SQLite's write-ahead log mode, and a writer
    // outside the program committed there: its commits stand only in the log beside
    // the file, which a reader outside the program still has open as the step begins.
    // The log cannot be taken into the file meanwhile: the step asks, Retry once the
    // reader has gone. The copy before 4.00 then holds the log's commits, and so does
    // the upgraded back-end, which SQLite reads whole, with no log left beside it: also
    // where a file of an older format is converted and the converted file takes its
    // place.
    void aBackEndInTheLogsModeIsUpgradedWithEveryCommit_data()
    {
        QTest::addColumn<bool>("olderFormat");
        QTest::newRow("a file of the current format") << false;
        QTest::newRow("a file of an older format") << true;
    }
    void aBackEndInTheLogsModeIsUpgradedWithEveryCommit()
    {
        QFETCH(bool, olderFormat);
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(copyLegacy(s, Legacy::V300));
        s.configure();
        // Counted before the log exists; the 50 logged rows are added to it at the end.
        const QString before = value(c, QStringLiteral("SELECT count(*) FROM Computer"));
        c.close();
        const QString path = filePath(c.connectionString());
        if (olderFormat)
            QVERIFY(putInOlderFormat(path));
        QStringList inserts;
        for (int i = 1; i <= 50; ++i)
            inserts << QStringLiteral("INSERT INTO Computer (compTag) VALUES ('LOG-%1')").arg(i);
        // The writer commits while the step asks, once the start-up has closed its own
        // connection, which would otherwise take the log into the file as it closes;
        // the reader keeps it from being taken in by the step's first look at the file.
        struct Hooked final : ctl::MessageService {
            ctl::MessageService &inner;
            std::function<void(const ctl::Prompt &)> before;
            explicit Hooked(ctl::MessageService &m) : inner(m) {}
            MsgAnswer showMessage(const ctl::Prompt &p) override
            {
                if (before)
                    before(p);
                return inner.msgBox(p.text, p.buttons, p.icon, p.defaultButton, p.title);
            }
            QString showInput(const ctl::Prompt &p) override { return inner.inputBox(p.text, p.title, p.defaultText); }
            std::optional<QString> showFileDialog(const ctl::Prompt &) override { return std::nullopt; }
        } messages(s.ctx.messages);
        // commitInLogOnly is expected to return an empty text when it worked. This starting text
        // makes the check fail with a reason if the question was not shown.
        QString logged = QStringLiteral("the step did not ask");
        bool logThere = false;
        sqlite3 *reader = nullptr;
        // Closes the reader when a check leaves the test early. After the hook has closed it the
        // pointer is null, which sqlite3_close accepts without doing anything.
        const auto closeReader = qScopeGuard([&] { sqlite3_close(reader); });
        QString refusal;
        messages.before = [&](const ctl::Prompt &p) {
            // The question of the step to 5.00 begins with the same words. The flag keeps the
            // writer from committing and the reader from being opened a second time there.
            if (p.text.startsWith(QLatin1String("!!!!! PLEASE READ CAREFULLY")) && !logThere) {
                logged = commitInLogOnly(path, inserts);
                logThere = QFile::exists(path + QStringLiteral("-wal"));
                // Opening alone does not touch the file in SQLite. The query makes the reader
                // really use the log, and while its connection stays open the log cannot be taken
                // in and removed.
                if (sqlite3_open_v2(QFile::encodeName(path).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
                    || sqlite3_exec(reader, "SELECT count(*) FROM Computer", nullptr, nullptr, nullptr) != SQLITE_OK)
                    logged = QStringLiteral("the reader could not read");
            }
            // The reader goes before the answer Retry is given, so the next attempt can take the
            // log into the file. The text is kept for the check below.
            if (p.buttons == ctl::MsgButtons::RetryCancel) {
                refusal = p.text;
                sqlite3_close(reader);
                reader = nullptr;
            }
        };

        RecordingPauser pauser;
        ctl::AppContext app{messages, s.ctx.programExit, s.ctx.keys, s.ctx.modals, pauser, s.ctx.help, s.ctx.updates, s.folder()};
        frm_control session(app);
        session.setWizard(&s.wizard);
        session.setMainWindow(&s.main);
        s.ctx.messages.expect(MsgAnswer::Yes);
        s.ctx.messages.expect(MsgAnswer::Retry);
        s.ctx.messages.expect(MsgAnswer::Ok); // the addresses not carried over
        QList<bool> finished;
        closeProgressWindow(s, finished);
        s.ctx.messages.expect(MsgAnswer::No); // the question of 5.00
        s.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY(ended(session));
        QCOMPARE(logged, QString());
        QVERIFY(logThere);
        // The box has to say that the write-ahead log is the reason, since the file looks free to
        // someone who only checks for other users of the program.
        QVERIFY2(refusal.startsWith(QLatin1String("3356\n\n")) && refusal.contains(QLatin1String("write-ahead log"))
                     && refusal.endsWith(QLatin1String("\n\nMake sure all users have exited Corvane.")),
                 qPrintable(refusal));
        QCOMPARE(finished, QList<bool>{true});
        const QString converting = QStringLiteral("Converting Database Tables to Access 2000/XP Format");
        // A file of the older format must begin with the conversion and one of the current format
        // must not, so one comparison covers both rows.
        QCOMPARE(pauser.steps.value(0) == converting, olderFormat);

        const QString backupPath = QDir(QFileInfo(path).path()).filePath(QStringLiteral("CorvanBE_before_upg.cv"));
        const QString look = QDir(s.folder()).filePath(QStringLiteral("look.mdb"));
        // Just the copy's own file is taken, without anything beside it. Finding all 50 rows in it
        // shows that they stand in the file itself and no longer in a log.
        QVERIFY(QFile::copy(backupPath, look));
        QCOMPARE(integrityOf(look), QStringLiteral("ok"));
        {
            db::Connection saved;
            CV_CHECK(saved.open(QStringLiteral("provider=SQLite;Data Source=") + look));
            QCOMPARE(value(saved, QStringLiteral("SELECT count(*) FROM Computer WHERE compTag LIKE 'LOG-%'")), QStringLiteral("50"));
        }
        // Looked at before anything opens the back-end again, which would take a log
        // left beside it for its own.
        QCOMPARE(logFilesBeside(path), QStringList());
        QCOMPARE(integrityOf(path), QStringLiteral("ok"));
        CV_CHECK(c.open());
        QCOMPARE(value(c, QStringLiteral("SELECT CVdbVersion FROM CVInit")), QStringLiteral("4.00"));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM Computer WHERE compTag LIKE 'LOG-%'")), QStringLiteral("50"));
        // The rows from the log and the ones from before must both be there, so nothing was
        // replaced or counted twice.
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM Computer")), QString::number(before.toInt() + 50));
        c.close();
    }

private:
    // The target of the file URL handler for the whole run. It has to live as long as the handler
    // is set, which is why it is a member and not local to a test.
    OpenedFiles m_opened;
};

// Makes the main function with the application object the windows need, and passes on the command
// line, through which runRowInChild picks its row. The generated file is included below because
// the classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(TestLegacyUpgrade)
#include "tst_legacy_upgrade.moc"
