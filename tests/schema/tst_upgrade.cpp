/*
 * Runs the upgrade of old back-end databases, mostly by starting a whole session with scripted
 * answers and comparing the database before and after. Such a test copies a 4.00 or 5.00 back-end,
 * queues the answers and the handling of the progress windows, and then loads the session through
 * ended(), which lets the version gate run its steps. The queue must be complete and in the order
 * of the prompts before loading, and the test's own connection must be closed, because a step
 * wants the database to itself. Other tests call the routines of bas_upgrade directly, with
 * TestHost standing in for the session.
 */
#include "bas_upgrade.h"
#include "dialect.h"
#include "frm_progress.h"
#include "old_backends.h"
#include "program_services.h"
#include "recordset.h"
#include "seed.h"
#include "startup_fixture.h"
#include "upgrade_host.h"
#include "window_registry.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>

using ctl::MsgAnswer;

namespace {

// Shown after a step's question is answered No, as the last thing before the program ends.
const char *const Refusal = "Database was not upgraded.\n\nTo try another connection, hold down the 'shift' key while starting Corvane.";
const char *const Congratulations = "Congratulations! Your database was successfully upgraded.";
// The two beginnings are enough to tell which step is asking. Their full texts, which contain the
// database's name, are compared in the tests of the two upgrades.
const char *const Prompt500Start = "!!!!! PLEASE READ CAREFULLY BEFORE PROCEEDING !!!!!\n\nA Corvane 2002 database has been detected.";
const char *const Prompt502Start = "!!!!! PLEASE READ CAREFULLY BEFORE PROCEEDING !!!!!\n\nCorvane needs to upgrade the backend database "
                                   "from 5.0 to 5.02 To perform this operation";

// Loads the session and tells whether the program ended while doing so. Ending arrives as the
// exception ProgramEnded; any other exception passes through and fails the test.
bool ended(frm_control &session)
{
    try {
        session.load();
    } catch (const ctl::ProgramEnded &) {
        return true;
    }
    return false;
}

// The database as the steps' prompts name it.
QString promptName(db::Connection &c)
{
    // The server is named by database and host, the file by its data source. The result is built
    // from the connection's properties, and the tests ask for it before they close the connection.
    if (c.dialect().kind() == db::Dialect::Kind::Postgres)
        return QStringLiteral("(SQL Server database '%1' ON '%2').")
            .arg(c.defaultDatabase(), c.property(QStringLiteral("Server Name")).toString());
    return QLatin1Char('(') + c.property(QStringLiteral("Data Source Name")).toString() + QStringLiteral(").");
}

// Returns the first field of the first row as text, so a count is compared with "0" and a flag
// with "true" or "false". Further rows are ignored.
QString value(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    // Having no row and having a Null in the row give different texts, so a failed comparison
    // shows which of the two it was.
    if (rs.eof())
        return QStringLiteral("<none>");
    const QVariant v = rs.field(0).value();
    return db::isNull(v) ? QStringLiteral("<null>") : v.toString();
}

// Yes to a step's question and, on the server, to the question on administrative rights.
void answerYes(StartUp &s)
{
    s.ctx.messages.expect(MsgAnswer::Yes);
    // The answers are used up in the order of the questions, and the one on administrative rights
    // comes second, as upgrade400ThroughGate checks.
    if (s.isPostgres())
        s.ctx.messages.expect(MsgAnswer::Yes);
}

// The look of the progress window, copied out because the window is closed by the time the test
// can compare anything.
struct FinalState {
    bool closeShown = false;
    QString step;
    int meter = 0;
};

// Closes the progress window a step shows modally at its end, noting how it looked.
void closeProgressWindow(StartUp &s, QList<FinalState> &states)
{
    // This only registers what to do with the next modal window, so it is called before the
    // session loads and once per step. The list is held by reference and has to outlive the load.
    s.ctx.modals.expect([&states](QDialog &d) {
        // The cast is unchecked, so the next modal window has to be the progress window; a dialog
        // of another kind must not come in between.
        auto &p = static_cast<frm_progress &>(d);
        // The state is noted before the click, since the click closes the window.
        states.append({p.cmd_close->isVisible(), p.lbl_step->text(), p.ctMeter1->value()});
        p.cmd_close->click();
        return d.result();
    });
}

// A 5.00 back-end as the 5.02 step finds it: two articles, captions and list
// columns of the retired field lineNo, a caption a user changed and one the file
// brings back, an administrator, an inventory user lacking three list columns, and
// a contact.
void content500(db::Connection &c, const QString &programFolder)
{
    // The dialect supplies the flag literals, so the same statements serve both engines.
    const db::Dialect &d = c.dialect();
    const QString yes = d.flagLiteral(true);
    const QString no = d.flagLiteral(false);
    // One article is public and the other is not, yet upgrade502 expects kbDisplay to be true for
    // both: the new flag does not follow the old one.
    c.execute(QStringLiteral("INSERT INTO KnowledgeBase (kbID, kbTitle, kbPublic) VALUES ('KB1', 'Printer jams', %1)").arg(no));
    c.execute(QStringLiteral("INSERT INTO KnowledgeBase (kbID, kbTitle, kbPublic) VALUES ('KB2', 'Mapping drives', %1)").arg(yes));
    // The retired field has a caption under two tables, so a step that cleans up only one of them
    // is found out.
    c.execute(QStringLiteral("INSERT INTO tbl_translation (ttTable, ttField, ttTranslation, ttType) VALUES ('POLine', 'lineNo', 'Line No', 'Long')"));
    c.execute(QStringLiteral("INSERT INTO tbl_translation (ttTable, ttField, ttTranslation, ttType) VALUES ('PO', 'lineNo', 'Line', 'Long')"));
    // The changed caption must outlast the upgrade, while the one deleted next has to return from
    // tt.txt.
    c.execute(QStringLiteral("UPDATE tbl_translation SET ttTranslation = 'Asset Tag' WHERE ttTable = 'Computer' AND ttField = 'compTag'"));
    c.execute(QStringLiteral("DELETE FROM tbl_translation WHERE ttTable = 'Peripheral' AND ttField = 'periphSN'"));
    // The second marker is used three times, so administrator, purchaser and technician share one
    // value. ADMIN gets yes for all of them, INV only for the inventory, CONTACT for none, and all
    // three users are active.
    for (const auto &[id, admin, inventory] : {std::tuple{"ADMIN", true, true}, std::tuple{"INV", false, true},
                                               std::tuple{"CONTACT", false, false}})
        c.execute(QStringLiteral("INSERT INTO tbl_user (userID, userAdministrator, userInventory, userPurchaser, userTech, userActive) "
                                 "VALUES ('%1', %2, %3, %2, %2, %4)")
                      .arg(QLatin1String(id), admin ? yes : no, inventory ? yes : no, yes));
    for (const QStringList &r : schema::readDefaultColumnsFile(QDir(programFolder).filePath(QStringLiteral("tt.txt")))) {
        // Shorter lines have no width at r[4] and are not list columns.
        if (r.size() < 5)
            continue;
        const QString key = r[0] + QLatin1Char('.') + r[1];
        // These three are left out for INV, so that the step has something to add.
        if (key == QLatin1String("Computer.compModel") || key == QLatin1String("Computer.compSN")
            || key == QLatin1String("Peripheral.periphModel"))
            continue;
        // A width unlike the others shows whether the step overwrites a column the user already
        // has.
        const QString width = key == QLatin1String("Computer.compTag") ? QStringLiteral("777") : r[4];
        c.execute(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) VALUES (%1, %2, 'INV', %3, %4)")
                      .arg(db::Dialect::textLiteral(r[0]), db::Dialect::textLiteral(r[1]), r[3], width));
    }
    // INV and CONTACT each hold a column of the retired field. It is the contact's only one, so
    // after the upgrade that user should have none.
    c.execute(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) VALUES ('POLine', 'lineNo', 'INV', 3, 100)"));
    c.execute(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) VALUES ('PO', 'lineNo', 'CONTACT', 1, 100)"));
}

// The back-ends the upgrades start from, each built once per test program and engine
// from the installed program files (the same files installProgramFiles copies) and
// copied for each test: a 5.00 one with its rows of content500, a 4.00 one with fill400's.
void make500Copy(StartUp &s)
{
    // The builder captures nothing and works from the program folder alone, which is what allows
    // one build to serve several tests. A row added to content500 therefore turns up in every test
    // that starts from 5.00.
    s.makeBackEnd(QStringLiteral("5.00"), [](db::Connection &c) {
        oldbackend::make500(c, ctl::programFolder());
        content500(c, ctl::programFolder());
    });
}

void make400Copy(StartUp &s)
{
    // Works as make500Copy does, with the older shape and the rows of fill400.
    s.makeBackEnd(QStringLiteral("4.00"), [](db::Connection &c) {
        oldbackend::make400(c, ctl::programFolder());
        oldbackend::fill400(c);
    });
}

// The list columns tt.txt gives a user, as "table|field|order|width".
QStringList defaultListColumns(const QString &programFolder)
{
    // The caption r[2] is left out, since list columns do not carry it. A line of
    // "Computer::compTag::Tag::1::1200::Text" would give "Computer|compTag|1|1200".
    QStringList rows;
    for (const QStringList &r : schema::readDefaultColumnsFile(QDir(programFolder).filePath(QStringLiteral("tt.txt"))))
        if (r.size() >= 5)
            rows << QStringList{r[0], r[1], r[3], r[4]}.join(QLatin1Char('|'));
    // The list is compared with rows read from the database position by position, so its order has
    // to be fixed.
    rows.sort();
    return rows;
}

// Forwards the prompts to the scripted service, first letting the test act on one.
class HookedMessages final : public ctl::MessageService {
public:
    // The inner service is held by reference and must outlive this object.
    explicit HookedMessages(ctl::MessageService &inner) : m_inner(inner) {}
    // Called with each message box before it is answered, and may stay empty. Input boxes and file
    // dialogs do not go through it.
    std::function<void(const ctl::Prompt &)> beforeAnswer;

protected:
    MsgAnswer showMessage(const ctl::Prompt &p) override
    {
        if (beforeAnswer)
            beforeAnswer(p);
        // Asking the inner service anew makes it record the prompt and use its queued answer, so a
        // test reads the prompts from there as usual.
        return m_inner.msgBox(p.text, p.buttons, p.icon, p.defaultButton, p.title);
    }
    QString showInput(const ctl::Prompt &p) override { return m_inner.inputBox(p.text, p.title, p.defaultText); }
    std::optional<QString> showFileDialog(const ctl::Prompt &p) override
    {
        // Any kind other than opening a file is passed on as saving; the question about
        // overwriting has a meaning only there.
        return p.kind == ctl::PromptKind::OpenFile ? m_inner.openFile(p.title, p.filter, p.defaultText)
                                                    : m_inner.saveFile(p.title, p.filter, p.defaultText, p.promptOverwrite);
    }

private:
    ctl::MessageService &m_inner;
};

// The upgrade's host without a session, for its routines.
class TestHost final : public schema::UpgradeHost {
public:
    // Supplies the scripted services, so answers are queued and texts read through it as in the
    // tests with a session.
    TestContext ctx;
    db::Connection backEnd;
    // A test sets this to pose as a server; no connection has to be open for it.
    bool server = false;
    ctl::AppContext &appContext() override { return ctx.app; }
    db::Connection &backEndConnection() override { return backEnd; }
    bool backEndIsServer() const override { return server; }
    QString backEndPath() const override { return {}; }
    void setSplashVisible(bool) override {}
    // Reports success without writing anything, so the routines under test go on as if the columns
    // had been seeded.
    bool seedListColumns(const QString &, db::Connection &) override { return true; }
};

}

// The slots named for whole upgrades go through CV_START_UP and a session. The later ones open a
// bare database, or none, and check one routine or window at a time.
class TestUpgrade : public QObject {
    Q_OBJECT

private slots:
    // 5.00 to 5.02 through the version gate, answered Yes or No.
    void upgrade502_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("yes");
        for (const QString &e : testdb::engines()) {
            QTest::newRow(qPrintable(e + QLatin1String(": yes"))) << e << true;
            QTest::newRow(qPrintable(e + QLatin1String(": no"))) << e << false;
        }
    }
    // Both answers start from the same 5.00 copy. No must leave the database untouched and end the
    // program; Yes must lead through the step and the login to the main window.
    void upgrade502()
    {
        CV_START_UP(s);
        QFETCH(bool, yes);
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(make500Copy(s));
        s.configure();
        // The description is taken before the start, as the state the answer No has to preserve.
        const QStringList before = oldbackend::describeDatabase(c);
        const QString prompt = QStringLiteral("!!!!! PLEASE READ CAREFULLY BEFORE PROCEEDING !!!!!\n\nCorvane needs to upgrade the "
                                              "backend database from 5.0 to 5.02 To perform this operation, you must have "
                                              "EXCLUSIVE access to the database ")
                               + promptName(c)
                               + QStringLiteral("\n\nMake sure all users have exited Corvane!\n\nMAKE SURE YOU HAVE A BACKUP COPY "
                                                "BEFORE YOU PROCEED!!\n\nDo you wish to proceed?");
        // An open connection would count as another user and keep the step from getting exclusive
        // access.
        c.close();

        if (!yes) {
            s.ctx.messages.expect(MsgAnswer::No);
            s.ctx.messages.expect(MsgAnswer::Ok);
            QVERIFY(ended(*s.session));
            QCOMPARE(s.ctx.messages.texts(), (QStringList{prompt, QLatin1String(Refusal)}));
            QCOMPARE(s.ctx.messages.prompts().value(1).icon, ctl::MsgIcon::Information);
            // The session must not keep its connection either, or the reopened database would not
            // be free.
            QVERIFY(!s.session->dbConn.isOpen());
            CV_CHECK(c.open());
            QCOMPARE(oldbackend::describeDatabase(c), before);
            return;
        }

        // The whole start runs inside ended(), so the answers, the closing of the window and the
        // login are all prepared here.
        QList<FinalState> finals;
        answerYes(s);
        closeProgressWindow(s, finals);
        s.loginWith(QStringLiteral("ADMIN"), QString());
        // The program has to go on after the step and not merely survive it: the main window is
        // loaded once, in the same start.
        QVERIFY(!ended(*s.session));
        QCOMPARE(s.main.loads, 1);
        QCOMPARE(s.ctx.messages.texts().value(0), prompt);
        const ctl::Prompt question = s.ctx.messages.prompts().value(0);
        QCOMPARE(question.buttons, ctl::MsgButtons::YesNo);
        QCOMPARE(question.icon, ctl::MsgIcon::Exclamation);
        // The second button is No, so pressing Enter without reading does not begin the upgrade.
        QCOMPARE(question.defaultButton, ctl::MsgDefault::Button2);
        QCOMPARE(s.ctx.messages.texts().size(), s.isPostgres() ? 2 : 1);
        QCOMPARE(finals.size(), 1);
        // The Close button is visible and the meter full by the time the window is shown modally,
        // which is what lets the user leave it.
        QVERIFY(finals[0].closeShown);
        QCOMPARE(finals[0].step, QLatin1String(Congratulations));
        QCOMPARE(finals[0].meter, 100);
        // The pauses requested of the pauser are counted, so adding or dropping one of 500 in the
        // step means changing this number.
        QCOMPARE(s.ctx.pauser.pauses().count(500), 7);
        QVERIFY(s.session->dbConn.isOpen());

        CV_CHECK(c.open());
        QCOMPARE(value(c, QStringLiteral("SELECT CVdbVersion FROM CVInit")), QStringLiteral("5.02"));
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("KnowledgeBase"), {"kbID", "kbDisplay"}),
                 (QStringList{"KB1|true", "KB2|true"}));
        QCOMPARE(value(c, QStringLiteral("SELECT CVallowEventEdit FROM CVInit")), QStringLiteral("false"));
        // The count covers both tables that had a caption for the field.
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM tbl_translation WHERE ttField = 'lineNo'")), QStringLiteral("0"));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM tbl_listColumns WHERE lcField = 'lineNo'")), QStringLiteral("0"));
        QCOMPARE(value(c, QStringLiteral("SELECT ttTranslation FROM tbl_translation WHERE ttTable = 'Computer' AND ttField = 'compTag'")),
                 QStringLiteral("Asset Tag"));
        QCOMPARE(value(c, QStringLiteral("SELECT ttTranslation FROM tbl_translation WHERE ttTable = 'Peripheral' AND ttField = 'periphSN'")),
                 QStringLiteral("Serial Number"));
        // The inventory user keeps every column and width and gains exactly the three
        // it lacked; the contact gets none.
        QStringList expected = defaultListColumns(s.folder());
        // Replaces the width of one expected row and keeps the rest: "Computer|compTag|1|1200"
        // would become "Computer|compTag|1|777", the width content500 gave it.
        expected.replaceInStrings(QRegularExpression(QStringLiteral("^(Computer\\|compTag\\|\\d+)\\|\\d+$")), QStringLiteral("\\1|777"));
        // The condition travels in the argument for the table, as tableRows is handed the text
        // that follows FROM. Comparing the entire list shows missing, extra and altered rows
        // alike.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("tbl_listColumns WHERE lcUserID = 'INV'"), {"lcTable", "lcField", "lcOrder", "lcWidth"}),
                 expected);
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM tbl_listColumns WHERE lcUserID = 'CONTACT'")), QStringLiteral("0"));
    }

    // 4.00 to 5.02 through the gate: the back-end reaches the shape of a new one,
    // with every row kept and the old products turned into software items.
    void upgrade400ThroughGate_data() { testdb::addEngineRows(); }
    // Two steps run in a single start, 4.00 to 5.00 and then on to 5.02. The rows are read out
    // before it and looked for afterwards, and the shape is compared with that of a newly created
    // database.
    void upgrade400ThroughGate()
    {
        CV_START_UP(s);
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(make400Copy(s));
        // These objects must survive the upgrade. They have to be ones describeProgramTables
        // leaves out, or the comparison with a fresh database below could not come out equal.
        CV_CHECK(oldbackend::addSiteObjects(c));
        s.configure();
        QHash<QString, QStringList> columns;
        QHash<QString, QStringList> before;
        // SftProduct is dropped and tbl_report refilled by the upgrade, so their rows are checked
        // separately further down.
        for (const schema::Table &t : oldbackend::tablesAt400(s.isPostgres())) {
            if (t.name == QLatin1String("SftProduct") || t.name == QLatin1String("tbl_report"))
                continue;
            QStringList names;
            // The column SftProtect goes away and CVdbVersion changes, so neither can be part of a
            // row that should stay the same.
            for (const schema::Column &col : t.columns)
                if (col.name != QLatin1String("SftProtect") && col.name != QLatin1String("CVdbVersion"))
                    names << col.name;
            columns.insert(t.name, names);
            before.insert(t.name, oldbackend::tableRows(c, t.name, names));
            // An empty table would prove nothing about keeping rows, so fill400 has to give each
            // of these tables at least one.
            QVERIFY2(!before.value(t.name).isEmpty(), qPrintable(t.name));
        }
        // Taken now because the connection is closed before the prompts can be compared.
        const QString name = promptName(c);
        c.close();

        // The question and the window of the first step are queued ahead of those of the second,
        // in the order they will appear.
        QList<FinalState> finals;
        answerYes(s);
        closeProgressWindow(s, finals);
        answerYes(s);
        closeProgressWindow(s, finals);
        s.loginWith(QStringLiteral("ADMIN"), QString());
        QVERIFY(!ended(*s.session));
        QCOMPARE(s.main.loads, 1);
        const QStringList texts = s.ctx.messages.texts();
        // Each step asks one question on the file and two on the server.
        QCOMPARE(texts.size(), s.isPostgres() ? 4 : 2);
        QCOMPARE(texts[0], QLatin1String(Prompt500Start)
                               + QStringLiteral("\n\nCorvane needs to upgrade the database to version 2003.  To perform this "
                                                "operation, you must have EXCLUSIVE access to the database ")
                               + name
                               + QStringLiteral("\n\nMake sure all users have exited Corvane!\n\nAfter the upgrade, users who "
                                                "are running an older version of Corvane will no longer be able to access the "
                                                "database.\n\nMAKE SURE YOU HAVE A BACKUP COPY BEFORE YOU PROCEED!!\n\nFinally, "
                                                "make sure you remember your user name and password.\n\nDo you wish to proceed?"));
        // On the server the second step's question has index 2, after the question on rights; on
        // the file it follows directly at index 1.
        QVERIFY(texts[s.isPostgres() ? 2 : 1].startsWith(QLatin1String(Prompt502Start)));
        if (s.isPostgres())
            QCOMPARE(texts[1], QStringLiteral("Before proceeding be sure the SQL Server Account you are using has full administrative "
                                              "access to your SQL Server database.\n\nDo you wish to continue?"));
        QCOMPARE(finals.size(), 2);
        QCOMPARE(finals[0].step, QLatin1String(Congratulations));

        CV_CHECK(c.open());
        QCOMPARE(value(c, QStringLiteral("SELECT CVdbVersion FROM CVInit")), QStringLiteral("5.02"));
        {
            // A new database on the same engine serves as the model. The block ends its life as
            // soon as the shapes have been compared.
            testdb::TestDatabase fresh(s.isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"));
            CV_CHECK(schema::createTables(fresh.connection(), schema::backEndTables()));
            QCOMPARE(oldbackend::describeProgramTables(c), oldbackend::describeProgramTables(fresh.connection()));
        }
        QVERIFY(oldbackend::siteObjectsPresent(c));

        // Every row is still there.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // Only the columns remembered from before are read, so columns added by the upgrade do
            // not disturb the comparison. The rows must be contained and need not be equal in
            // number, because the upgrade also adds some.
            const QStringList after = oldbackend::tableRows(c, it.key(), columns.value(it.key()));
            for (const QString &row : it.value()) {
                // Captions of the dropped table and field disappear, and the two misspelled ones
                // are replaced by corrected texts, so these rows are not expected to be found
                // again.
                if (it.key() == QLatin1String("tbl_translation")
                    && (row.startsWith(QLatin1String("SftProduct|")) || row.startsWith(QLatin1String("SftLicense|SftProtect|"))
                        || row.contains(QLatin1String("|Extention|")) || row.contains(QLatin1String("|attnetnion|"))))
                    continue;
                QVERIFY2(after.contains(row), qPrintable(it.key() + QLatin1String(": ") + row));
            }
        }

        // The products became items, their protected licences allocations.
        const QString note = QStringLiteral("This record was created during the upgrade from Corvane 2002 to Corvane 2003 -- "
                                            "Corvane 2003 no longer uses the table 'SftProduct'");
        // Two of the items come from the old products and carry the note with 0 licences. The
        // third, with 5 licences and no note, is the one tagged OFF-1, which the query below sets
        // aside.
        QStringList items = oldbackend::tableRows(c, QStringLiteral("SftProductItem"),
                                                  {"spiProduct", "spiManufacturer", "spiCategory", "spiYear", "spiLicenses", "spiNotes"});
        QCOMPARE(items, (QStringList{QStringLiteral("O'Reilly Suite|O'Reilly|Books|2001|0|") + note,
                                     QStringLiteral("Office|Microsoft|Office|2002|0|") + note,
                                     QStringLiteral("Office|Microsoft|Office|2002|5|<null>")}));
        const QString officeTag = value(c, QStringLiteral("SELECT spiTag FROM SftProductItem WHERE spiProduct = 'Office' AND spiTag <> 'OFF-1'"));
        // The doubled quote is SQL's way of writing one apostrophe inside a text.
        const QString bookTag = value(c, QStringLiteral("SELECT spiTag FROM SftProductItem WHERE spiProduct = 'O''Reilly Suite'"));
        // The new tags are numbered as the products are met, and no order is promised for that, so
        // either numbering is accepted.
        QVERIFY(QStringList({officeTag, bookTag}) == QStringList({"1_upg", "2_upg"}) || QStringList({officeTag, bookTag}) == QStringList({"2_upg", "1_upg"}));
        // The tags read above are used here, so the check holds for both numberings. It ties each
        // allocation to the right product and not just to some item.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("spiAllocated"), {"compTagA", "spiTagA"}),
                 (QStringList{QStringLiteral("PC-1|") + officeTag, QStringLiteral("PC-2|") + bookTag}));
        CV_EXPECT_ERROR(value(c, QStringLiteral("SELECT * FROM SftProduct")), db::err::NoSuchObject);

        // Reports: the stock set anew, the users' own kept, those of the old table gone.
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM tbl_report WHERE repTitle IN ('My Products', 'Software Product List', 'Computer List')")),
                 QStringLiteral("0"));
        QCOMPARE(value(c, QStringLiteral("SELECT repEditWarning FROM tbl_report WHERE repTitle = 'Software Asset Report (by Software Product)'")),
                 QStringLiteral("false"));
        QCOMPARE(value(c, QStringLiteral("SELECT repJoinString FROM tbl_report WHERE repTitle = 'My Detected Software'")),
                 QStringLiteral("Software Detected by Computer"));
        QFile stock(QDir(s.folder()).filePath(QStringLiteral("reports/tbl_report.txt")));
        QVERIFY(stock.open(QIODevice::ReadOnly));
        // Splitting a text that ends in a line feed leaves an empty last piece, hence the minus
        // one: three closed lines give four pieces and count as three.
        const int stockRows = int(stock.readAll().split('\n').size()) - 1;
        // One fewer than the stock reports, which agrees with the single report checked above to
        // have the flag off. The list accepts a set flag written as 1 or as -1.
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM tbl_report WHERE repEditWarning IN(1,-1)")), QString::number(stockRows - 1));

        // Captions, settings and lookups.
        QCOMPARE(value(c, QStringLiteral("SELECT ttTranslation FROM tbl_translation WHERE ttTable = 'tbl_user' AND ttField = 'userExt'")),
                 QStringLiteral("Extension"));
        QCOMPARE(value(c, QStringLiteral("SELECT ttTranslation FROM tbl_translation WHERE ttTable = 'PO' AND ttField = 'poShipAttention'")),
                 QStringLiteral("Attention:"));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM tbl_translation WHERE ttTable = 'SftProduct' OR ttField = 'SftProtect'")),
                 QStringLiteral("0"));
        // Exactly one, so the caption is present and was not added a second time.
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM tbl_translation WHERE ttTable = 'Computer' AND ttField = 'compUserDrop1'")),
                 QStringLiteral("1"));
        // The expected values stand in the order of the column names, so a column inserted into
        // the list needs its value at the same place in the text.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("CVInit"),
                                       {"CVauditAllocate", "CVauditDelete", "CVEventWarnDays", "CVEventLateDays", "CVPoWarnDays",
                                        "CVPoLateDays", "CVAllowDataSheet", "CVLineItemDropDownDays", "CVpoXMLFile",
                                        "CVwebSessionLength", "CVwebDueDateAdd", "CVallowEventEdit", "CVcompanyLogo", "CVwebFromEmail"}),
                 (QStringList{"true|false|0|1|0|1|true|720|Portrait|20|1|false|<null>|<null>"}));
        QCOMPARE(value(c, QStringLiteral("SELECT CVwebHDmessage FROM CVInit")),
                 QStringLiteral("<FONT COLOR=RED>Welcome to the self-service web page.  <BR><BR>There is no scheduled maintenace at this time.</FONT>"));
        // The row from before the upgrade has no user of its own to show, so a fixed text stands
        // in that column.
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("Disposed"), {"DispTagNumber", "DispUserID"}), (QStringList{"OLD-1|PRE VERSION 5"}));
        QCOMPARE(oldbackend::tableRows(c, QStringLiteral("kbType"), {"kbType", "kbTypeActive"}),
                 (QStringList{"HOW TO|true", "INFO|true", "PROBLEM|true"}));
        // The number comes from the installed tt.txt, so the inventory user ends up with the full
        // set and with nothing doubled.
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM tbl_listColumns WHERE lcUserID = 'INV'")),
                 QString::number(defaultListColumns(s.folder()).size()));
        QCOMPARE(value(c, QStringLiteral("SELECT lcWidth FROM tbl_listColumns WHERE lcUserID = 'INV' AND lcField = 'compName'")),
                 QStringLiteral("555"));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM tbl_listColumns WHERE lcUserID = 'CONTACT'")), QStringLiteral("0"));

        // The cascades carry a computer's new tag and its deletion.
        CV_CHECK(c.execute(QStringLiteral("UPDATE Computer SET compTag = 'PC-7' WHERE compTag = 'PC-2'")));
        // 'PC-2' had two licences and one allocation, and all three must follow the rename.
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM SftLicense WHERE compTag = 'PC-7'")), QStringLiteral("2"));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM spiAllocated WHERE compTagA = 'PC-7'")), QStringLiteral("1"));
        CV_CHECK(c.execute(QStringLiteral("DELETE FROM Computer WHERE compTag = 'PC-7'")));
        // Both tags are looked for, so rows left under the old name would show up too.
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM SftLicense WHERE compTag IN ('PC-7', 'PC-2')")), QStringLiteral("0"));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM spiAllocated WHERE compTagA IN ('PC-7', 'PC-2')")), QStringLiteral("0"));
    }

    // A step that fails part-way leaves the back-end exactly as it was, and the
    // next start offers the same step again.
    void failureLeavesDatabaseAsItWas_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("failure");
        // These texts name the test rows and also steer the test, which looks for "5.00", "stock
        // reports" and "tt.txt" in them. Rewording one changes which failure is staged.
        for (const QString &e : testdb::engines())
            for (const char *failure : {"5.00 without stock reports", "5.00 with a disk of no computer", "5.02 without tt.txt"})
                QTest::newRow(qPrintable(e + QLatin1String(": ") + QLatin1String(failure))) << e << QString::fromLatin1(failure);
    }
    // Damages the copy or the program files in one of three ways, lets the step fail, and compares
    // the database with its state just before the start. A second session then shows that the same
    // step is offered again.
    void failureLeavesDatabaseAsItWas()
    {
        CV_START_UP(s);
        QFETCH(QString, failure);
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        // Decides which old back-end is copied and, at the end, whose prompt the next start must
        // show.
        const bool step500 = failure.startsWith(QLatin1String("5.00"));
        if (step500) {
            CV_CHECK(make400Copy(s));
        } else {
            CV_CHECK(make500Copy(s));
        }
        QString lastBox;
        if (failure.contains(QLatin1String("stock reports"))) {
            QVERIFY(QFile::remove(QDir(s.folder()).filePath(QStringLiteral("reports/tbl_report.txt"))));
            // The box is compared up to the error number, 53 for a missing file; the description
            // after it is left open.
            lastBox = QStringLiteral("This database can't be upgraded.\n\nYou need to restore a backup copy of your database to try "
                                     "the upgrade process again.  Contact DORNHALT support for further direction.\n\nTo connect to "
                                     "another database, hold down the 'shift' key while starting Corvane.\n\n53: ");
        } else if (failure.contains(QLatin1String("tt.txt"))) {
            QVERIFY(QFile::remove(QDir(s.folder()).filePath(QStringLiteral("tt.txt"))));
            lastBox = QStringLiteral("This database can't be upgraded.");
        } else {
            // A disk row whose computer is gone: its cascade cannot be made.
            if (s.isPostgres()) {
                // With the constraint in place the row without a computer could not be inserted at
                // all.
                CV_CHECK(c.execute(QStringLiteral("ALTER TABLE ComputerDisk DROP CONSTRAINT ComputerDisk_FK00")));
            } else {
                // SQLite keeps this setting per connection, so it ends when the connection is
                // closed below and does not reach the session.
                CV_CHECK(c.execute(QStringLiteral("PRAGMA foreign_keys=OFF")));
            }
            CV_CHECK(c.execute(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES ('GONE', 'C:')")));
            // The step makes its cascades as triggers on the server and as a relationship on the
            // file, so the two boxes name different things for the same orphaned row.
            lastBox = s.isPostgres()
                          ? QStringLiteral("Database was not upgraded!\n\nError Creating Trigger: TR_CompTag_cdCompTag\r\nThe field "
                                           "'cdCompTag' in table 'ComputerDisk' contains values not found in the 'CompTag' field of "
                                           "the 'Computer' table.")
                          : QStringLiteral("Database was not upgraded!\n\nError Creating Relationship: cdCompTag_FK\r\nThe field "
                                           "'cdCompTag' in table 'ComputerDisk' contains values not found in the 'CompTag' field of "
                                           "the 'Computer' table.");
        }
        s.configure();
        // Taken after the damage, so the orphaned row belongs to the state that has to be
        // restored.
        const QStringList before = oldbackend::describeDatabase(c);
        c.close();

        // No progress window is queued to be closed: a failing step never reaches the point of
        // showing it modally.
        answerYes(s);
        s.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY(ended(*s.session));
        const ctl::Prompt box = s.ctx.messages.prompts().last();
        QVERIFY2(box.text.startsWith(lastBox), qPrintable(box.text));
        QCOMPARE(box.icon, ctl::MsgIcon::Critical);
        // The window must be gone from the registry as well, and not stay open behind the error
        // box.
        QVERIFY(!ctl::findForm(QStringLiteral("frm_progress")));
        CV_CHECK(c.open());
        QCOMPARE(oldbackend::describeDatabase(c), before);
        c.close();

        // The next start of the program.
        s.session->unload();
        // A second session on the same context plays the next start. The first one is unloaded
        // beforehand, as both use the same wizard and main window.
        frm_control next(s.ctx.app);
        next.setWizard(&s.wizard);
        next.setMainWindow(&s.main);
        s.ctx.messages.expect(MsgAnswer::No);
        s.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY(ended(next));
        const QStringList texts = s.ctx.messages.texts();
        // The last two texts belong to the second start: the step's question, answered No, and the
        // refusal. The ones before them come from the failed attempt.
        QVERIFY(texts[texts.size() - 2].startsWith(QLatin1String(step500 ? Prompt500Start : Prompt502Start)));
        QCOMPARE(texts.last(), QLatin1String(Refusal));
    }

    // Another program holding the back-end: the step asks to retry until it is free.
    void anotherProgramHoldsTheBackEnd_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("retry");
        for (const QString &e : testdb::engines()) {
            QTest::newRow(qPrintable(e + QLatin1String(": retry after it left"))) << e << true;
            QTest::newRow(qPrintable(e + QLatin1String(": cancel"))) << e << false;
        }
    }
    // Keeps a second connection open while the step starts, which brings up the box for retrying.
    // With Retry the hook closes that connection first and the upgrade goes through; with Cancel
    // it stays open and the program ends with the database unchanged.
    void anotherProgramHoldsTheBackEnd()
    {
        CV_START_UP(s);
        QFETCH(bool, retry);
        oldbackend::installProgramFiles(s.folder());
        db::Connection &c = s.backEndConnection();
        CV_CHECK(make500Copy(s));
        s.configure();
        const QStringList before = oldbackend::describeDatabase(c);
        // Kept for the query on the server's sessions, which runs after the connection is closed.
        const QString database = c.defaultDatabase();
        c.close();

        db::Connection other;
        // Opened only after c has been closed, so this is the one connection standing in the
        // step's way.
        CV_CHECK(other.open(c.connectionString()));
        HookedMessages messages(s.ctx.messages);
        messages.beforeAnswer = [&](const ctl::Prompt &p) {
            // The hook sees every message box, the step's first questions included, so it waits
            // for the one with Retry and Cancel. Checking that the connection is still open makes
            // it act once.
            if (!retry || p.buttons != ctl::MsgButtons::RetryCancel || !other.isOpen())
                return;
            other.close();
            // The server lets a closed session go a moment later.
            if (s.isPostgres()) {
                db::Connection admin;
                admin.open(testdb::serverParameters());
                // Asks the server for up to five seconds until no session is left in the database.
                // The retry follows at once after the hook returns, and would otherwise meet the
                // session that is just going away.
                QVERIFY(QTest::qWaitFor([&] {
                    return value(admin, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1'")
                                            .arg(database))
                           == QLatin1String("0");
                }, 5000));
            }
        };
        // Put together by hand so that the hooked messages take the place of the scripted ones;
        // the remaining services are those of the fixture.
        ctl::AppContext app{messages, s.ctx.programExit, s.ctx.keys, s.ctx.modals, s.ctx.pauser, s.ctx.help, s.ctx.updates, s.folder()};
        frm_control session(app);
        session.setWizard(&s.wizard);
        session.setMainWindow(&s.main);

        QList<FinalState> finals;
        answerYes(s);
        s.ctx.messages.expect(retry ? MsgAnswer::Retry : MsgAnswer::Cancel);
        // After Cancel neither a window nor a login comes, so nothing may be prepared for them.
        if (retry) {
            closeProgressWindow(s, finals);
            s.loginWith(QStringLiteral("ADMIN"), QString());
        }
        QCOMPARE(ended(session), !retry);
        // The box follows the step's own questions, two on the server and one on the file.
        const ctl::Prompt box = s.ctx.messages.prompts().value(s.isPostgres() ? 2 : 1);
        QCOMPARE(box.buttons, ctl::MsgButtons::RetryCancel);
        QCOMPARE(box.icon, ctl::MsgIcon::Question);
        // The number and a blank line lead the text. The middle is the engine's own wording, so
        // only the beginning and the end are checked.
        QVERIFY2(box.text.startsWith(QLatin1String("3356\n\n")), qPrintable(box.text));
        QVERIFY(box.text.endsWith(QLatin1String("\n\nMake sure all users have exited Corvane.")));
        // No prompt beyond these, so one retry was enough, and Cancel is not followed by another
        // box.
        QCOMPARE(s.ctx.messages.prompts().size(), s.isPostgres() ? 3 : 2);
        // After Cancel it is still open and would hold the database; after Retry the hook has
        // closed it already.
        other.close();
        CV_CHECK(c.open());
        if (retry) {
            QCOMPARE(finals.size(), 1);
            QCOMPARE(value(c, QStringLiteral("SELECT CVdbVersion FROM CVInit")), QStringLiteral("5.02"));
        } else {
            QCOMPARE(oldbackend::describeDatabase(c), before);
        }
    }

    // A key over rows without their parent is not made and is recorded, once; the
    // routine returns normally and a later key of the same kind is made.
    void foreignKeyOverOrphans_data() { testdb::addEngineRows(); }
    // Calls the routine twice for the same key, first with an orphaned row in the table and then
    // without. The first call must record an error and make nothing; the second must make a
    // working key.
    void foreignKeyOverOrphans()
    {
        CV_OPEN_TEST_DB(t);
        db::Connection &c = t.connection();
        std::vector<schema::Table> tables;
        for (const char *name : {"Computer", "ComputerDisk"}) {
            // A copy of the definition, so clearing its keys leaves the shared one alone. Without
            // the clearing, the orphaned row could not be inserted.
            schema::Table table = *schema::findTable(schema::backEndTables(), QLatin1String(name));
            table.foreignKeys.clear();
            tables.push_back(table);
        }
        CV_CHECK(schema::createTables(c, tables));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-1')")));
        // Differs from the computer's tag in case alone and must not count as an orphan; 'GONE' in
        // the next statement does.
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES ('pc-1', 'C:')")));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES ('GONE', 'D:')")));
        TestHost host;
        schema::bas_upgrade upgrade(host);
        auto makeKey = [&] {
            upgrade.createForeignKey(t.connectionString(), QStringLiteral("ComputerDisk"), QStringLiteral("cdCompTag"),
                                     QStringLiteral("cdCompTag_FK"), QStringLiteral("Computer"), QStringLiteral("CompTag"), 1, 1, 0);
        };
        makeKey();
        const QString paragraph = QStringLiteral("Error Creating Relationship: cdCompTag_FK\r\nThe field 'cdCompTag' in table "
                                                 "'ComputerDisk' contains values not found in the 'CompTag' field of the "
                                                 "'Computer' table.\r\n\r\n");
        // The failure is reported through the flag and the text and not by an exception, which
        // lets a step collect several of them.
        QVERIFY(upgrade.upgradeErrorFlag());
        QCOMPARE(upgrade.upgradeErrorText(), paragraph);
        // No key was made: a further row without its computer is taken.
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES ('NONE', 'E:')")));

        CV_CHECK(c.execute(QStringLiteral("DELETE FROM ComputerDisk WHERE cdCompTag IN ('GONE', 'NONE')")));
        makeKey();
        // Success neither adds to the text nor clears it: the paragraph still stands there once
        // and the flag stays set.
        QCOMPARE(upgrade.upgradeErrorText(), paragraph);
        QVERIFY(upgrade.upgradeErrorFlag());
        // The key carries renames and deletions, the names compared without regard to case.
        c.close();
        // A fresh connection, so the checks that follow rest on what was stored in the database.
        CV_CHECK(c.open());
        CV_CHECK(c.execute(QStringLiteral("UPDATE Computer SET compTag = 'PC-2' WHERE compTag = 'PC-1'")));
        // The row was written as 'pc-1' and still follows the rename of 'PC-1'.
        QCOMPARE(value(c, QStringLiteral("SELECT cdCompTag FROM ComputerDisk")), QStringLiteral("PC-2"));
        CV_CHECK(c.execute(QStringLiteral("DELETE FROM Computer")));
        QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM ComputerDisk")), QStringLiteral("0"));
        // The same row was accepted before the key existed.
        CV_EXPECT_ERROR(c.execute(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES ('GONE', 'D:')")),
                        db::err::Provider);
    }

    // A relation always carries a new key to the rows that name it; it deletes them
    // with their parent only when asked to, else it refuses the parent's deletion.
    void daoRelationCascades_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("cascadeDelete");
        for (const QString &e : testdb::engines()) {
            QTest::newRow(qPrintable(e + QLatin1String(": updates only"))) << e << false;
            QTest::newRow(qPrintable(e + QLatin1String(": updates and deletions"))) << e << true;
        }
    }
    // Makes one relation over tables created without keys and tries a rename and a deletion of the
    // parent, once with the deletion carried on and once without.
    void daoRelationCascades()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(bool, cascadeDelete);
        db::Connection &c = t.connection();
        std::vector<schema::Table> tables;
        for (const char *name : {"Computer", "Peripheral"}) {
            schema::Table table = *schema::findTable(schema::backEndTables(), QLatin1String(name));
            table.foreignKeys.clear();
            tables.push_back(table);
        }
        CV_CHECK(schema::createTables(c, tables));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-1')")));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Peripheral (periphTag, periphCompTag) VALUES ('PR-1', 'PC-1')")));
        TestHost host;
        schema::bas_upgrade upgrade(host);
        // This routine works on the connection it is given, whereas createForeignKey takes a
        // connection string.
        CV_CHECK(upgrade.createDaoRelation(QStringLiteral("Peripheral"), QStringLiteral("PeriphCompTag"),
                                           QStringLiteral("PeriphCompTag_FK"), QStringLiteral("Computer"), QStringLiteral("CompTag"),
                                           c, cascadeDelete));
        c.close();
        CV_CHECK(c.open());
        CV_CHECK(c.execute(QStringLiteral("UPDATE Computer SET compTag = 'PC-9' WHERE compTag = 'PC-1'")));
        QCOMPARE(value(c, QStringLiteral("SELECT periphCompTag FROM Peripheral")), QStringLiteral("PC-9"));
        if (cascadeDelete) {
            CV_CHECK(c.execute(QStringLiteral("DELETE FROM Computer")));
            QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM Peripheral")), QStringLiteral("0"));
        } else {
            // Without the cascade the peripheral keeps its computer from being deleted, and both
            // rows have to be there afterwards.
            CV_EXPECT_ERROR(c.execute(QStringLiteral("DELETE FROM Computer")), db::err::Provider);
            QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM Computer")), QStringLiteral("1"));
            QCOMPARE(value(c, QStringLiteral("SELECT periphTag FROM Peripheral")), QStringLiteral("PR-1"));
        }
        // A second relation of the same name is refused, with the number the file
        // steps pass over.
        CV_EXPECT_ERROR(upgrade.createDaoRelation(QStringLiteral("Peripheral"), QStringLiteral("PeriphCompTag"),
                                                  QStringLiteral("PeriphCompTag_FK"), QStringLiteral("Computer"),
                                                  QStringLiteral("CompTag"), c, cascadeDelete),
                        db::err::RelationExists);
    }

    // The boxes of the file steps and of the 4.00 step.
    void stepErrorBoxes_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer");   // the answer given, or -1 for none
        QTest::addColumn<QString>("outcome"); // "retry", "failed", "ended"
        // A positive number has a space in front where a negative one has its sign, and the
        // expected texts of these two rows differ in just that way.
        QTest::newRow("file step, positive number") << "file" << 3211L << " 3211 Table is locked." << -1 << "failed";
        QTest::newRow("file step, negative number") << "file" << -2147467259L << "-2147467259 Table is locked." << -1 << "failed";
        // For relations this number gets a text of its own, and the error's description does not
        // appear in it.
        QTest::newRow("file step, relation missing")
            << "relations" << 3265L << "Error 3265.  Relationship doesn't exist.  Contact Corvane suppport to resolve this issue." << -1
            << "failed";
        // The boxes of this step depend on the number: 3356 shows the description and offers a
        // retry, 9000 and 3380 have fixed texts, and any other number is shown plainly with its
        // description.
        QTest::newRow("4.00, held by another, retry")
            << "400" << 3356L << "3356\n\nTable is locked.\n\nMake sure all users have exited Corvane." << int(MsgAnswer::Retry) << "retry";
        QTest::newRow("4.00, lock file, cancel")
            << "400" << 9000L
            << "9000\n\nCorvane could not obtain exclusive Access to the corvanbe.mdb database\n\nMake sure all users have exited Corvane."
            << int(MsgAnswer::Cancel) << "ended";
        QTest::newRow("4.00, column exists")
            << "400" << 3380L
            << "This database can't be upgraded.\n\nYou need to restore a backup copy of your database to try the upgraded process "
               "again.\n\n'/data/CorvanBE_before_upg.cv' was automatically created as a backup copy.  This file can be renamed to "
               "corvanbe.mdb if you wish to try the upgrade again."
            << -1 << "ended";
        QTest::newRow("4.00, any other") << "400" << 3211L << "3211\n\nTable is locked." << -1 << "failed";
    }
    // Feeds one error to the handler of its family and checks the text shown and how the handler
    // finished: returning true means retry, returning false means failed, and ProgramEnded means
    // the program stops.
    void stepErrorBoxes()
    {
        QFETCH(QString, family);
        QFETCH(long, number);
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(QString, outcome);
        TestHost host;
        schema::bas_upgrade upgrade(host);
        // The -1 of the data rows stands for a plain box, which is answered with Ok.
        host.ctx.messages.expect(answer < 0 ? MsgAnswer::Ok : MsgAnswer(answer));
        // The description is the same for all rows, so the differences between the boxes come from
        // the number and the family.
        const db::Error error(number, QStringLiteral("Table is locked."));
        QString got;
        try {
            if (family == QLatin1String("400")) {
                got = upgrade.handleStep400Error(error, QStringLiteral("/data/CorvanBE_before_upg.cv")) ? QStringLiteral("retry")
                                                                                                       : QStringLiteral("failed");
            } else {
                upgrade.showFileStepError(error, family == QLatin1String("relations"));
                // This handler returns no verdict: having shown its box and come back counts as
                // failed.
                got = QStringLiteral("failed");
            }
        } catch (const ctl::ProgramEnded &) {
            got = QStringLiteral("ended");
        }
        QCOMPARE(got, outcome);
        // The list must hold this one text, so a second box would fail the test as well.
        QCOMPARE(host.ctx.messages.texts(), QStringList{text});
    }

    // The progress window cannot be closed while its step runs; once the step shows
    // the Close button, Escape closes it as the button does.
    void progressWindowStaysUntilDone()
    {
        // The key is pressed in both states of one window. Nothing but the visible Close button
        // changes between the two presses, so its visibility is what permits closing.
        frm_progress window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        window.cmd_close->show();
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // The listed numbers are passed over with the second argument false. 3290 is passed over only
    // when it is true, and 3265 is reported even then, matching the special box checked in
    // stepErrorBoxes.
    void passedOverInFileSteps()
    {
        for (long n : {3010L, 3022L, 3372L, 3378L, 3380L, 3381L})
            QVERIFY(schema::bas_upgrade::isPassedOverInFileSteps(n, false));
        QVERIFY(!schema::bas_upgrade::isPassedOverInFileSteps(3290, false));
        QVERIFY(schema::bas_upgrade::isPassedOverInFileSteps(3290, true));
        QVERIFY(!schema::bas_upgrade::isPassedOverInFileSteps(3265, true));
    }

    void upsizedTooEarly()
    {
        TestHost host;
        schema::bas_upgrade upgrade(host);
        // With a file back-end the call must return without a box; no answer is queued yet.
        upgrade.stopIfUpsizedEarly();
        host.server = true;
        host.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY_THROWS_EXCEPTION(ctl::ProgramEnded, upgrade.stopIfUpsizedEarly());
        QCOMPARE(host.ctx.messages.texts().value(0),
                 QStringLiteral("You upsized your database to SQL Server before Corvane could convert your database to Corvane 2002 "
                                "format.\n\nDelete the upsized database from SQL Server and then use Corvane to upgrade your "
                                "CorvanBE.mdb file to Corvane 2002 format.\n\nAfter Corvane upgrades your database, follow the "
                                "instructions on page 10 of the user manual to upsize your database to SQL Server 2000.\n\nTo try "
                                "another connection, hold down the 'shift' key while starting Corvane."));
    }

    // Lets one key fail over an orphaned row and compares the error file line by line.
    void errorFileListsTheFailedKeys()
    {
        QTemporaryDir dir;
        TestHost host;
        // The file is written into the program folder, so this points at a directory that is
        // removed with the test.
        host.ctx.app.programFolder = dir.path();
        testdb::TestDatabase t(QStringLiteral("sqlite"));
        // The tables are made by hand with just the columns the key needs. Computer stays empty,
        // so the one licence row is an orphan.
        CV_CHECK(t.exec(QStringLiteral("CREATE TABLE Computer (compTag VARCHAR(15) PRIMARY KEY)")));
        CV_CHECK(t.exec(QStringLiteral("CREATE TABLE SftLicense (compTag VARCHAR(15))")));
        CV_CHECK(t.exec(QStringLiteral("INSERT INTO SftLicense (compTag) VALUES ('GONE')")));
        schema::bas_upgrade upgrade(host);
        upgrade.createForeignKey(t.connectionString(), QStringLiteral("SftLicense"), QStringLiteral("CompTag"), QStringLiteral("CompTag_FK"),
                                 QStringLiteral("Computer"), QStringLiteral("CompTag"), 1, 1, 0);
        // The path passed in appears only in the text, in the line on renaming the copy; it has no
        // say in where the file goes.
        const QString path = upgrade.writeUpgradeErrorFile(QStringLiteral("C:/Corvane/CorvanBE_before_upg.cv"));
        QCOMPARE(path, dir.filePath(QStringLiteral("upgrade_err.txt")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes are read without text mode, so the carriage returns are kept and can be split
        // on. The two line ends closing the recorded paragraph give the two empty entries at the
        // end of the expected list.
        const QString text = QString::fromUtf8(file.readAll());
        // Every line as the program has always written it, with a support line that
        // names no person or number.
        QCOMPARE(text.split(QStringLiteral("\r\n")),
                 (QStringList{"The following critical errors occurred while trying to upgrade the corvanbe.mdb database.",
                              "These errors are usually caused by someone making modifications directly to the corvanbe.mdb file.",
                              "You must restore your old database.  Fix the errors, then try the upgrade again.",
                              "You can quickly restore the backup copy of your database by deleting the file",
                              "and renaming C:/Corvane/CorvanBE_before_upg.cv to corvanbe.mdb.",
                              "",
                              "If you do not feel comfortable fixing these errors, contact DORNHALT support",
                              "at the number given with your copy of Corvane.  Support can convert the database to the new format "
                              "for a flat fee.",
                              "",
                              "ERRORS:",
                              "Error Creating Relationship: CompTag_FK",
                              "The field 'CompTag' in table 'SftLicense' contains values not found in the 'CompTag' field of the "
                              "'Computer' table.",
                              "",
                              ""}));
    }
};

// The progress window is a widget, so these tests need the full application object.
QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
