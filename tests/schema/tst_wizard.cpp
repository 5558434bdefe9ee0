/*
 * Drives the connection wizard through its pages as a user would and checks the pages shown, the
 * messages, the files made and the row saved in tbl_local. Each test builds a Fixture, queues a
 * handler for each modal page and an answer for each message or file dialog, and then calls
 * showFirstPage(), so the whole script must be in place before that call. The handlers run while
 * the page is up, and a click on Next or Finish brings up the next page from inside the click.
 * Values the handlers note in local variables are compared after the wizard has returned.
 * Replacements for chmod and fchmod also record the modes a new back-end file is given.
 */
#include "backend_builder.h"
#include "connection_wizard.h"
#include "data_control.h"
#include "db_fixtures.h"
#include "folder_watch.h"
#include "foreign_files.h"
#include "frm_wiz4.h"
#include "frm_wiz5.h"
#include "recordset.h"
#include "schema.h"
#include "secret_values.h"
#include "test_context.h"
#include "umask_scope.h"

#include <QAbstractButton>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using ctl::MsgAnswer;
using ctl::MsgIcon;

namespace {

// A failed connection test gives two messages: the error number and text ending in AdjustText, and
// then UnableText by itself. The tests therefore queue two Ok answers for each failure they cause.
const QString AdjustText = QStringLiteral("\nAdjust the settings and try testing the connection again.");
const QString UnableText = QStringLiteral("Unable to establish a database connection");

// The session as the wizard sees it: a fresh cv_ini.mdb in a temporary folder, its
// connection registered as a shared one, and a restart that does what the start-up
// does with the wizard (it closes page 4 itself) and records what it found.
class TestHost final : public schema::WizardHost {
public:
    // The file has to exist with its tables before it is opened, and the connection is registered
    // once it is open, so that the wizard can find it among the shared ones.
    // firstSetUpThroughPage2 checks that page 4 does use it.
    explicit TestHost(const QString &folder) : path(QDir(folder).filePath(QStringLiteral("cv_ini.mdb")))
    {
        schema::createLocalFile(path);
        local.open(QStringLiteral("provider=SQLite;Data Source=") + path);
        registry.add(local);
    }
    // The registry must not keep a connection that is about to go, so it is taken out here, before
    // the members are destroyed.
    ~TestHost() override { registry.remove(local); }

    db::Connection &localConnection() override { return local; }
    const db::ConnectionRegistry &sharedConnections() override { return registry; }
    bool isMainWindowLoaded() override { return mainWindowLoaded; }
    bool isSessionOpen() override { return sessionOpen; }
    // Runs inside the Finish handler of page 4 or 5. Whether a settings page is still loaded is
    // noted first, because page 4 is unloaded right after. The hook comes last, so what it sees is
    // the state after that unloading. Needs the wizard pointer, which Fixture sets.
    void restartStartUp() override
    {
        ++restarts;
        settingsPageLoaded = wizard->isPageLoaded(4) || wizard->isPageLoaded(5);
        if (wizard->isPageLoaded(4))
            wizard->unloadPage(4);
        if (duringRestart)
            duringRestart();
    }

    QString path;
    db::Connection local;
    db::ConnectionRegistry registry;
    // Not owned. Fixture sets it once the wizard exists, because the wizard is built after the
    // host that it takes as an argument.
    schema::ConnectionWizard *wizard = nullptr;
    bool mainWindowLoaded = false;
    // Whether a user is logged in to the session the main window serves.
    bool sessionOpen = true;
    // Counts the start-ups that Finish has run: 0 shows that a Finish was refused, 1 that it went
    // through exactly once.
    int restarts = 0;
    bool settingsPageLoaded = false;
    // Optional hook for what a test wants to do or look at in the middle of the restart. Left
    // empty, it is skipped.
    std::function<void()> duringRestart;
};

// The permission bits alone, without the file type. A file that cannot be examined also gives 0,
// so a check that some bits are absent proves something only together with one that the file
// exists.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// The modes given to files named CorvanBE.mdb, by their name or through a descriptor,
// while a test records them: every mode a new back-end passes through, however
// briefly. This program's calls and Qt's go through these two.
std::atomic<bool> recordingModes{false};
// Guards the list while it is added to, since a mode change could come from another thread than
// the test's.
std::mutex givenModesMutex;
QList<mode_t> givenModes;

// The slash in the ending makes the whole file name count: "/x/CorvanBE.mdb" is recorded,
// "/x/MyCorvanBE.mdb" is not. The mask 07777 keeps the set-ID and sticky bits as well, so that
// these would be noticed too.
void recordMode(const QByteArray &path, mode_t mode)
{
    if (!recordingModes || !path.endsWith("/CorvanBE.mdb"))
        return;
    const std::lock_guard lock(givenModesMutex);
    givenModes << (mode & 07777);
}

}

// Defined in the program itself, this takes the place of the C library's chmod, for calls from the
// shared Qt libraries too. It has to go straight to the system call, because calling ::chmod here
// would call itself without end. syscall() sets errno and returns -1 on failure, so callers see
// the usual result.
extern "C" int chmod(const char *path, mode_t mode)
{
    recordMode(QByteArray(path), mode);
    return int(::syscall(SYS_fchmodat, AT_FDCWD, path, mode, 0));
}

// Takes the place of the C library's fchmod in the same way. A descriptor carries no name, so the
// path is read from its link under /proc/self/fd. If that fails, the mode is still set and just
// not recorded.
extern "C" int fchmod(int descriptor, mode_t mode)
{
    char path[4096] = {};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    // readlink does not end the text with a zero byte, so the length it returns decides how much
    // of the buffer is used.
    if (const ssize_t n = ::readlink(link.constData(), path, sizeof path - 1); n > 0)
        recordMode(QByteArray(path, int(n)), mode);
    return int(::syscall(SYS_fchmod, descriptor, mode));
}

namespace {

// Everything one test needs, built afresh for each so that no test sees another's files or
// settings. The order of the members matters: the host needs the folder, and the wizard needs the
// context and the host. They are destroyed in reverse, so the wizard goes before its host, and the
// folder is removed last, after the connection to the file in it is gone.
struct Fixture {
    Fixture() { host.wizard = &wizard; }
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    TestContext ctx;
    TestHost host{dir.path()};
    schema::ConnectionWizard wizard{ctx.app, host};
};

// Looks through all descendants of the page, not just its direct children. A missing or
// differently typed widget fails the test, but qFail() does not leave the calling function, so the
// helpers below still have to check for null. The message names the page and the widget, since the
// line reported is the one in here.
template <typename Widget>
Widget *child(QWidget &page, const QString &name)
{
    auto *w = page.findChild<Widget *>(name);
    if (!w)
        QTest::qFail(qPrintable(QStringLiteral("%1 has no %2").arg(page.objectName(), name)), __FILE__, __LINE__);
    return w;
}

// Returns only when the button's handler has returned. For Next and Finish that includes the pages
// they bring up, so code after the click runs when those pages are already over.
void click(QWidget &page, const QString &name)
{
    if (auto *b = child<QAbstractButton>(page, name))
        b->click();
}

// False for a missing button too, though child() has then failed the test already.
bool isChecked(QWidget &page, const QString &name)
{
    auto *option = child<QRadioButton>(page, name);
    return option && option->isChecked();
}

// The name of the page's option button that is set, or "".
QString checkedOption(QWidget &page)
{
    for (QRadioButton *option : page.findChildren<QRadioButton *>())
        if (option->isChecked())
            return option->objectName();
    return QString();
}

void setText(QWidget &page, const QString &name, const QString &text)
{
    if (auto *box = child<QLineEdit>(page, name))
        box->setText(text);
}

// Gives an empty text for a missing box as well as for an empty one; child() tells them apart by
// failing the test.
QString text(QWidget &page, const QString &name)
{
    auto *box = child<QLineEdit>(page, name);
    return box ? box->text() : QString();
}

// A box is "greyed" when disabled with the light grey background, "white" when
// enabled with the white one.
QString look(QWidget &page, const QString &name)
{
    auto *box = child<QWidget>(page, name);
    if (!box)
        return QString();
    // A widget's palette follows its state, so for a disabled box this is the base colour of the
    // disabled group.
    const QColor base = box->palette().color(QPalette::Base);
    if (box->isEnabled() && base == QColor(255, 255, 255))
        return QStringLiteral("white");
    if (!box->isEnabled() && base == QColor(192, 192, 192))
        return QStringLiteral("greyed");
    // State and colour disagree, for instance a disabled box that is still white. Tests compare
    // with "white" or "greyed", so this makes them fail with a readable word.
    return QStringLiteral("mixed");
}

// Stores a row directly, as if an earlier run of the wizard had left it. The keys are column
// names, columns not in the map are not assigned, and nothing reaches the table before update().
void addLocalRow(db::Connection &local, const QVariantMap &values)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM tbl_local"), local, db::adOpenKeyset, db::adLockOptimistic);
    rs.addNew();
    for (auto it = values.begin(); it != values.end(); ++it)
        rs.field(it.key()).setValue(it.value());
    rs.update();
}

// Counts what is stored. A new row that a settings page is still editing is not in the table yet
// and does not count.
int localRowCount(db::Connection &local)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT count(*) AS n FROM tbl_local"), local);
    return rs.value(QStringLiteral("n")).toInt();
}

// The first row of tbl_local, column by column; empty when there is none.
QVariantMap localRow(db::Connection &local)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM tbl_local"), local);
    QVariantMap row;
    if (!rs.eof())
        for (int i = 0; i < rs.fieldCount(); ++i)
            row.insert(rs.field(i).name(), rs.field(i).value());
    return row;
}

// A workstation already set up for a file back-end. The paths under /srv are just values to
// recognise again, and the old date can be told from the default a new row gets, which is 15 days
// before today.
QVariantMap fileWorkstation()
{
    return {
        {QStringLiteral("CVdataPath"), QStringLiteral("/srv/old/CorvanBE.mdb")},
        {QStringLiteral("CVauditPath"), QStringLiteral("/srv/audit")},
        {QStringLiteral("cvAccess"), true},
        {QStringLiteral("cvSQL"), false},
        {QStringLiteral("CVuseAccessDefault"), true},
        {QStringLiteral("CVaccessProvider"), QStringLiteral("SQLite")},
        {QStringLiteral("cvUseSQLDefault"), true},
        {QStringLiteral("CVsqlDriver"), QStringLiteral("{PostgreSQL}")},
        {QStringLiteral("CVlastUpdate"), QDateTime(QDate(2003, 5, 1), QTime(0, 0))},
        {QStringLiteral("CVlastLoginID"), QStringLiteral("admin")},
    };
}

// The same for a server back-end, with cvAccess and cvSQL the other way round. CVdataPath stays
// filled in, so the file option on page 3 cannot have come from an empty path or from the lack of
// one.
QVariantMap serverWorkstation()
{
    return {
        {QStringLiteral("CVdataPath"), QStringLiteral("/srv/old/CorvanBE.mdb")},
        {QStringLiteral("CVauditPath"), QStringLiteral("/srv/audit")},
        {QStringLiteral("cvAccess"), false},
        {QStringLiteral("cvSQL"), true},
        {QStringLiteral("CVuseAccessDefault"), true},
        {QStringLiteral("CVaccessProvider"), QStringLiteral("SQLite")},
        {QStringLiteral("cvUseSQLDefault"), true},
        {QStringLiteral("CVsqlDriver"), QStringLiteral("{PostgreSQL}")},
        {QStringLiteral("CVsqlServer"), QStringLiteral("dbhost")},
        {QStringLiteral("CVsqlDatabase"), QStringLiteral("corvane")},
        {QStringLiteral("CVsqlUID"), QStringLiteral("cv")},
    };
}

// A file that cannot be read gives the same empty result as an empty file, so callers that compare
// two files first check that one of them has content.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A back-end file made from the installed empty template, as page 2 would make it.
QString copyOfTemplate(const Fixture &f, const QString &folder)
{
    QDir().mkpath(f.file(folder));
    const QString path = f.file(folder + QStringLiteral("/CorvanBE.mdb"));
    // QFile::copy does not replace an existing file, so each call within a test needs a folder of
    // its own.
    QFile::copy(QDir(f.ctx.app.programFolder).filePath(QStringLiteral("newdb2000")), path);
    return path;
}

// One icon for each message, in the order shown. File dialogs are among the prompts too and are
// left out, so that the list lines up with messages.texts().
QList<MsgIcon> icons(const ScriptedMessageService &messages)
{
    QList<MsgIcon> out;
    for (const ctl::Prompt &p : messages.prompts())
        if (p.kind == ctl::PromptKind::Message)
            out << p.icon;
    return out;
}

// The libpq parameters of the test server for a workstation, by name.
QMap<QString, QString> serverParameters()
{
    QMap<QString, QString> out;
    for (const QString &pair : testdb::workstationParameters().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return out;
}

void enterServerFields(QWidget &page, const QString &database)
{
    const QMap<QString, QString> server = serverParameters();
    setText(page, QStringLiteral("txt_CVsqlServer"),
            server.value(QStringLiteral("host"), QStringLiteral("127.0.0.1")) + QLatin1Char(':')
                + server.value(QStringLiteral("port"), QStringLiteral("5432")));
    setText(page, QStringLiteral("txt_CVsqlUID"), server.value(QStringLiteral("user"), QStringLiteral("corvane")));
    setText(page, QStringLiteral("txt_CVsqlPWD"), server.value(QStringLiteral("password")));
    setText(page, QStringLiteral("txt_CVsqlDatabase"), database);
}

}

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data first
// supplies the rows for the slot of the same name. The tests do not depend on that order, since
// each has its own Fixture.
class TestWizard : public QObject {
    Q_OBJECT

private slots:
    // Next and Back between pages 1, 2 and 3, by option and by the keyboard (Enter
    // presses the default button, Esc the cancel button); Help on every page.
    void pageFlow_data();
    void pageFlow();
    // Exit ends the program at start-up, and only closes the wizard over the main window.
    void exitOnFirstPage_data();
    void exitOnFirstPage();
    void exitOverAClosedSessionEndsTheProgram_data();
    void exitOverAClosedSessionEndsTheProgram();
    // When tbl_local cannot be reached at all, the wizard reports the file and ends the program
    // without showing a page. A damaged file that is there is treated differently, as the next
    // test shows.
    void unreadableLocalFile_data();
    void unreadableLocalFile();

    void damagedLocalFileIsReplacedAtFinish_data();
    void damagedLocalFileIsReplacedAtFinish();
    void createDatabase_data();
    void createDatabase();
    // Looks at the permissions during the copy; createDatabase looks at them when it is done.
    void aNewBackEndIsPrivateFromItsFirstByte();
    void createDatabaseRefused_data();
    void createDatabaseRefused();

    // Page 3's option from tbl_local and from the page left; pages 1 to 5 never write
    // the row before Finish.
    void connectPagePreselection_data();
    void connectPagePreselection();

    // Finish tests the connection first, and a failure leaves the page open with nothing saved and
    // no restart.
    void finishWithFailingTest();
    void firstSetUpThroughPage2();
    // Finish on an existing row changes which back-end is used and leaves the rest of the row
    // alone.
    void finishKeepsStoredSettings();
    void customConnectionString();

    void testConnection_data();
    void testConnection();
    // Another program's SQLite database chosen on page 3 is refused by page 4's test
    // as no Corvane database, written to by nothing and with nothing made beside it.
    void anotherProgramsDatabaseIsLeftAsItIs();
    void testConnectionHidesAPasswordInsideAValue_data();
    void testConnectionHidesAPasswordInsideAValue();
    void serverSettingsFinish_data();
    void serverSettingsFinish();

    // The start-up that Finish runs may show the wizard again; the pages still inside
    // their handlers survive it.
    void restartShowsWizardAgain();
};

// "shown" is the complete list of modal pages in order. An empty choice means that the handler
// clicks no option, so the third row gets to page 3 by the preselection alone and the last row
// gets a message and stays on page 1.
void TestWizard::pageFlow_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("message");
    const QString wiz1 = QStringLiteral("frm_wiz1");
    QTest::newRow("first start, create") << false << "opt_createDB" << QStringList{wiz1, "frm_wiz2", wiz1} << "";
    QTest::newRow("first start, connect") << false << "opt_connectDB" << QStringList{wiz1, "frm_wiz3", wiz1} << "";
    QTest::newRow("configured, connect preselected") << true << "" << QStringList{wiz1, "frm_wiz3", wiz1} << "";
    QTest::newRow("first start, nothing chosen") << false << "" << QStringList{wiz1} << "No selection was made";
}

void TestWizard::pageFlow()
{
    QFETCH(bool, configured);
    QFETCH(QString, choice);
    QFETCH(QStringList, shown);
    QFETCH(QString, message);
    Fixture f;
    if (configured)
        CV_CHECK(addLocalRow(f.host.local, fileWorkstation()));
    // With the main window loaded and a session open, the final Exit just closes the wizard.
    // Without this it would throw ProgramEnded out of showFirstPage().
    f.host.mainWindowLoaded = true;

    QString preselected;
    bool stayed = false, firstDiscarded = false;
    f.ctx.modals.expect([&](QDialog &page) {
        preselected = checkedOption(page);
        if (!choice.isEmpty())
            click(page, choice);
        click(page, QStringLiteral("cmd_help"));
        // Enter returns after the pages that follow have been dealt with. If page 2 or 3 came up,
        // this page has been replaced by then and "stayed" is false; if the choice was refused, it
        // is still page 1 and has to be left with Exit.
        QTest::keyClick(&page, Qt::Key_Return);
        stayed = f.wizard.page(1) == &page;
        if (stayed)
            click(page, QStringLiteral("cmd_exit"));
        return 0;
    });
    if (shown.size() > 1) {
        f.ctx.modals.expect([&](QDialog &page) {
            // Read while page 2 or 3 is up, which shows that Next unloads the page it leaves
            // rather than just hiding it.
            firstDiscarded = !f.wizard.isPageLoaded(1);
            click(page, QStringLiteral("cmd_help"));
            QTest::keyClick(&page, Qt::Key_Escape);
            return 0;
        });
        // Esc went back to a new page 1. This handler does not press Help, which matters for the
        // count of topics below.
        f.ctx.modals.expect([&](QDialog &page) {
            click(page, QStringLiteral("cmd_exit"));
            return 0;
        });
    }
    if (!message.isEmpty())
        f.ctx.messages.expect(MsgAnswer::Ok);

    f.wizard.showFirstPage(true);

    QCOMPARE(f.ctx.modals.shown(), shown);
    QCOMPARE(preselected, configured ? QStringLiteral("opt_connectDB") : QString());
    QCOMPARE(f.ctx.messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(icons(f.ctx.messages), QList<MsgIcon>{MsgIcon::Information});
        QVERIFY(stayed);
    } else {
        QVERIFY(firstDiscarded);
    }
    // Help is pressed on page 1 and on the page after it, each time giving topic 1008. With three
    // pages shown that makes two entries, with one page it makes one.
    QCOMPARE(f.ctx.help.topics, QList<int>(qMin(shown.size(), 2), 1008));
    for (int n = 1; n <= 5; ++n)
        QVERIFY(!f.wizard.isPageLoaded(n));
    // The exit code is an optional: having none means that the program was not ended, which is
    // different from ending with code 0.
    QVERIFY(!f.ctx.programExit.exitCode());
}

void TestWizard::exitOnFirstPage_data()
{
    QTest::addColumn<bool>("mainWindowLoaded");
    QTest::newRow("at start-up") << false;
    QTest::newRow("over the main window") << true;
}

void TestWizard::exitOnFirstPage()
{
    QFETCH(bool, mainWindowLoaded);
    Fixture f;
    f.host.mainWindowLoaded = mainWindowLoaded;
    // At start-up the page is shown without being modal and the start-up returns.
    f.wizard.showFirstPage(false);
    QWidget *first = f.wizard.page(1);
    // The page must be up and visible without having gone through the modal list, since
    // showFirstPage(false) returns at once.
    QVERIFY(first && first->isVisible());
    QVERIFY(f.ctx.modals.shown().isEmpty());

    if (mainWindowLoaded) {
        click(*first, QStringLiteral("cmd_exit"));
        QVERIFY(!f.ctx.programExit.exitCode());
    } else {
        // In the tests, ending the program is an exception that passes through the click, so
        // nothing after the Exit handler's call is run.
        QVERIFY_THROWS_EXCEPTION(ctl::ProgramEnded, click(*first, QStringLiteral("cmd_exit")));
        QCOMPARE(f.ctx.programExit.exitCode(), std::optional<int>(0));
    }
    // Over the main window Exit unloads the page. At start-up the exception leaves the handler
    // before any unloading, so the page is still loaded.
    QCOMPARE(f.wizard.isPageLoaded(1), !mainWindowLoaded);
    QVERIFY(f.ctx.messages.prompts().isEmpty());
}

// The two ways the wizard comes up after a restart: not modal, or modal. Exit has to end the
// program from both.
void TestWizard::exitOverAClosedSessionEndsTheProgram_data()
{
    QTest::addColumn<bool>("modal");
    QTest::newRow("restart with Shift held") << false;
    QTest::newRow("restart that could not open the back-end") << true;
}

// The main window stays up through a restart, whose start-up hands over to the wizard
// before anyone logs in again: Exit ends the program there, as at start-up.
void TestWizard::exitOverAClosedSessionEndsTheProgram()
{
    QFETCH(bool, modal);
    Fixture f;
    f.host.mainWindowLoaded = true;
    // This sets the case apart from exitOnFirstPage, where the main window is loaded too but its
    // session is open and Exit merely closes the wizard.
    f.host.sessionOpen = false;
    QWidget *first = nullptr;
    if (modal) {
        f.ctx.modals.expect([&](QDialog &page) {
            first = &page;
            click(page, QStringLiteral("cmd_exit"));
            // Not reached when Exit ends the program: the exception goes through this handler and
            // on out of showFirstPage().
            return page.result();
        });
        QVERIFY_THROWS_EXCEPTION(ctl::ProgramEnded, f.wizard.showFirstPage(true));
        QVERIFY(first);
    } else {
        f.wizard.showFirstPage(false);
        first = f.wizard.page(1);
        QVERIFY(first && first->isVisible());
        QVERIFY_THROWS_EXCEPTION(ctl::ProgramEnded, click(*first, QStringLiteral("cmd_exit")));
    }
    QCOMPARE(f.ctx.programExit.exitCode(), std::optional<int>(0));
    // Ending the program must not run the start-up again on its way out.
    QCOMPARE(f.host.restarts, 0);
    QVERIFY(f.ctx.messages.prompts().isEmpty());
}

void TestWizard::unreadableLocalFile_data()
{
    QTest::addColumn<bool>("fileMissing");
    QTest::newRow("local file not open") << false;
    QTest::newRow("local file missing") << true;
}

void TestWizard::unreadableLocalFile()
{
    QFETCH(bool, fileMissing);
    Fixture f;
    // The file the message has to name. In the second row it differs from host.path, which shows
    // that the wizard takes the name from the connection it was given.
    QString source = f.host.path;
    f.host.local.close();
    if (fileMissing) {
        source = f.file(QStringLiteral("gone.mdb"));
        f.host.local.setConnectionString(QStringLiteral("provider=SQLite;Data Source=") + source);
        // The open has to fail with the provider error rather than make a new, empty file, since
        // the case depends on the file being missing.
        CV_EXPECT_ERROR(f.host.local.open(), db::err::Provider);
    }
    f.host.mainWindowLoaded = true; // the program ends even over the main window
    f.ctx.messages.expect(MsgAnswer::Ok);

    QVERIFY_THROWS_EXCEPTION(ctl::ProgramEnded, f.wizard.showFirstPage(true));

    QCOMPARE(f.ctx.messages.texts(), QStringList{QStringLiteral("Corvane could not access ") + source});
    QCOMPARE(icons(f.ctx.messages), QList<MsgIcon>{MsgIcon::Critical});
    // No page was shown: the check comes before page 1.
    QVERIFY(f.ctx.modals.shown().isEmpty());
}

// In each row newMode is siteMode without the bits for other accounts: 0644 becomes 0640, and 0600
// is not widened. The row with 0660 shows that the umask does not decide it, because 022 would
// have turned 0660 into 0640.
void TestWizard::damagedLocalFileIsReplacedAtFinish_data()
{
    QTest::addColumn<QByteArray>("damage"); // "empty", "garbage" or "truncated"
    // The mode the site gave the damaged file, and the new one's: the same, never
    // for other accounts, whatever the umask (022 here).
    QTest::addColumn<int>("siteMode");
    QTest::addColumn<int>("newMode");
    QTest::newRow("empty file") << QByteArray("empty") << 0660 << 0660;
    QTest::newRow("not a database") << QByteArray("garbage") << 0600 << 0600;
    QTest::newRow("cut short") << QByteArray("truncated") << 0644 << 0640;
}

void TestWizard::damagedLocalFileIsReplacedAtFinish()
{
    QFETCH(QByteArray, damage);
    QFETCH(int, siteMode);
    QFETCH(int, newMode);
    Fixture f;
    CV_CHECK(addLocalRow(f.host.local, fileWorkstation()));
    f.host.local.close();
    // The content is read while the file is still whole. After the damage it also serves as the
    // text that the file set aside must still have.
    QByteArray bytes;
    {
        QFile file(f.host.path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        bytes = file.readAll();
    }
    // The three kinds differ in how far an open gets: no content at all, content that is no
    // database, and the first half of a real one, which still begins like a database.
    if (damage == "empty")
        bytes.clear();
    else if (damage == "garbage")
        bytes = QByteArray(8192, 'x');
    else
        bytes.truncate(bytes.size() / 2);
    {
        QFile file(f.host.path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The mode is set last, after the file has been rewritten, and before the umask that must not
    // influence the result.
    QCOMPARE(::chmod(QFile::encodeName(f.host.path).constData(), mode_t(siteMode)), 0);
    const UmaskScope umask(022);
    // The start-up opens it as far as it can, and hands over to the wizard.
    try {
        // Whether the open itself fails depends on the damage, so either outcome is accepted. The
        // wizard has to cope with a connection that is open on a damaged file as well as with a
        // closed one.
        f.host.local.open();
    } catch (const db::Error &) {
    }
    const QString backEnd = copyOfTemplate(f, QStringLiteral("existing"));
    // Lists the folder anew at each call, so it can be used before and after Finish. The end of
    // the name varies, hence the pattern.
    auto asideFiles = [&] {
        return QDir(f.dir.path()).entryList({QStringLiteral("cv_ini.mdb.damaged-*")}, QDir::Files);
    };

    // Leaving the wizard changes nothing.
    f.host.mainWindowLoaded = true;
    // Starts with a text no option has. An empty result then means that the page was read and had
    // nothing selected, not that the handler never ran.
    QString optionOnFirstPage = QStringLiteral("unread");
    f.ctx.modals.expect([&](QDialog &page) {
        optionOnFirstPage = checkedOption(page);
        click(page, QStringLiteral("cmd_exit"));
        return 0;
    });
    f.wizard.showFirstPage(true);
    // The row stored before the damage is not used: the wizard treats the workstation as one that
    // was never set up, with nothing preselected.
    QCOMPARE(optionOnFirstPage, QString());
    QVERIFY(f.ctx.messages.texts().isEmpty());
    QVERIFY(asideFiles().isEmpty());

    // Finish starts a new local file and keeps the damaged one beside it.
    QString optionOnPage3 = QStringLiteral("unread");
    // The same wizard is started a second time. Nothing is preselected on pages 1 and 3, so both
    // options have to be clicked.
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        optionOnPage3 = checkedOption(page);
        click(page, QStringLiteral("opt_connectAccess"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("cmd_finish"));
        return 0;
    });
    // The file dialog comes up from Next on page 3. The one message expected is the note about the
    // file that was set aside.
    f.ctx.messages.answerFile(backEnd);
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.wizard.showFirstPage(true);

    QCOMPARE(optionOnPage3, QString());
    QCOMPARE(f.host.restarts, 1);
    const QStringList aside = asideFiles();
    QCOMPARE(aside.size(), 1);
    const QString asidePath = f.file(aside.first());
    // Kept as it was (an empty file gets a database header when it is opened).
    if (damage != "empty") {
        QFile kept(asidePath);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
    }
    // The file set aside still counts as damaged, so it cannot have been repaired or swapped with
    // the new one.
    QVERIFY(schema::isDamagedLocalFile(asidePath));
    // Set aside, it is no more for other accounts than the file that takes its place.
    QCOMPARE(modeOf(asidePath), mode_t(newMode));
    QCOMPARE(f.ctx.messages.texts(),
             QStringList{QStringLiteral("The local settings file ") + f.host.path + QStringLiteral(" could not be read. It was kept as ")
                         + asidePath + QStringLiteral(", and a new local settings file now holds these settings.")});
    QCOMPARE(icons(f.ctx.messages), QList<MsgIcon>{MsgIcon::Information});
    // The new file holds the settings of a new workstation pointing at the back-end.
    db::Connection local;
    // A connection of its own reads what is on disk at the usual path, independent of the one the
    // wizard has been using.
    CV_CHECK(local.open(QStringLiteral("provider=SQLite;Data Source=") + f.host.path));
    QCOMPARE(localRowCount(local), 1);
    const QVariantMap row = localRow(local);
    QCOMPARE(row.value("CVdataPath").toString(), backEnd);
    QCOMPARE(row.value("CVaccessProvider").toString(), QStringLiteral("SQLite"));
    QCOMPARE(row.value("cvAccess").toBool(), true);
    // The stored row had a date in 2003. The default of a new workstation, 15 days before today,
    // shows that the row was made anew.
    QCOMPARE(row.value("CVlastUpdate").toDate(), QDate::currentDate().addDays(-15));
    QCOMPARE(modeOf(f.host.path), mode_t(newMode));
}

void TestWizard::createDatabase_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("templateName");
    QTest::newRow("empty") << "opt_createAccessDB" << "newdb2000";
    QTest::newRow("sample data") << "opt_createAccessDBsam" << "samdb2000";
}

void TestWizard::createDatabase()
{
    QFETCH(QString, option);
    QFETCH(QString, templateName);
    // The sample database brings a second message, about the guest account, so the number of
    // answers to queue depends on it.
    const bool sample = templateName == QLatin1String("samdb2000");
    Fixture f;
    QVERIFY(QDir().mkpath(f.file(QStringLiteral("data"))));
    const QString target = f.file(QStringLiteral("data/CorvanBE.mdb"));

    bool samplePreselected = false, page2Discarded = false;
    QString pathShown, cameFrom;
    // Starts at -1 because 0 is the expected count, and a handler that never ran must not look
    // like success.
    int rowsWhileOnPage4 = -1;
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_createDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        // Read before the option is clicked, because afterwards the answer would depend on the row
        // of the test.
        samplePreselected = isChecked(page, QStringLiteral("opt_createAccessDBsam"));
        click(page, option);
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    // Page 4 is just looked at and then left by returning, without Finish. The cast relies on this
    // being the third page shown, which the list of pages below confirms.
    f.ctx.modals.expect([&](QDialog &page) {
        pathShown = text(page, QStringLiteral("txt_CVDataPath"));
        cameFrom = static_cast<frm_wiz4 &>(page).cameFrom();
        page2Discarded = !f.wizard.isPageLoaded(2);
        rowsWhileOnPage4 = localRowCount(f.host.local);
        return 0;
    });
    f.ctx.messages.answerFile(target);
    f.ctx.messages.expect(MsgAnswer::Ok);
    if (sample)
        f.ctx.messages.expect(MsgAnswer::Ok);

    f.wizard.showFirstPage(true);

    QCOMPARE(f.ctx.modals.shown(), (QStringList{"frm_wiz1", "frm_wiz2", "frm_wiz4"}));
    QVERIFY(samplePreselected);
    const ctl::Prompt &dialog = f.ctx.messages.prompts().first();
    QCOMPARE(dialog.kind, ctl::PromptKind::SaveFile);
    QCOMPARE(dialog.filter, QStringLiteral("Corvane Data File (CorvanBE.mdb)|CorvanBE.mdb"));
    QCOMPARE(dialog.defaultText, QStringLiteral("CorvanBE.mdb"));
    // The dialog does not ask about overwriting, because the wizard itself refuses an existing
    // file, as createDatabaseRefused checks.
    QVERIFY(!dialog.promptOverwrite);

    QStringList expected{target + QStringLiteral(" was created successfully.")};
    if (sample)
        expected << QStringLiteral("!!!!!IMPORTANT!!!!!\n\nUse 'guest' as the username for logging on to the sample "
                                   "database.\n\nThere is not a password for this account.");
    QCOMPARE(f.ctx.messages.texts(), expected);
    QCOMPARE(icons(f.ctx.messages), QList<MsgIcon>(expected.size(), MsgIcon::Information));

    const QByteArray original = contents(QDir(f.ctx.app.programFolder).filePath(templateName));
    // Two files that cannot be read would compare as equal, both being empty, so the template must
    // have content first.
    QVERIFY(!original.isEmpty());
    QVERIFY(contents(target) == original);
    QVERIFY(QFileInfo(target).isWritable());
    // The installed template is for every account, the new back-end only for its
    // owner and group.
    QVERIFY((modeOf(QDir(f.ctx.app.programFolder).filePath(templateName)) & 04) != 0);
    // The last octal digit is for other accounts and must be 0, whereas the template has at least
    // read (04) there.
    QCOMPARE(modeOf(target) & 07, mode_t(0));

    QCOMPARE(pathShown, target);
    QCOMPARE(cameFrom, QStringLiteral("frm_wiz2"));
    QVERIFY(page2Discarded);
    // Page 4 shows the settings of a new row, yet the table stays empty until Finish.
    QCOMPARE(rowsWhileOnPage4, 0);
}

// The new back-end, watched from the moment it appears and at every mode it is
// given, never grants more than it ends with, though the installed template is for
// every account. A large template keeps the copy under way long after the watch has
// looked at the new file.
void TestWizard::aNewBackEndIsPrivateFromItsFirstByte()
{
    Fixture f;
    QTemporaryDir program;
    const QString installed = QDir(program.path()).filePath(QStringLiteral("newdb2000"));
    {
        QFile file(installed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        // 16 blocks of 1 MiB, 16,777,216 bytes in all. The content is no database, which does not
        // matter here because nothing opens the new file.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(file.write(block), qint64(block.size()));
    }
    QCOMPARE(::chmod(QFile::encodeName(installed).constData(), 0644), 0);
    // Has to point at the large template before page 2 copies it.
    f.ctx.app.programFolder = program.path();
    const QString folder = f.file(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("CorvanBE.mdb"));

    // With this umask a file created the ordinary way with 0666 would get 0644 and be readable by
    // everyone, so the umask cannot be what keeps the new file private.
    const UmaskScope umask(022);
    // Started while the folder is still empty, so that the file's first appearance is seen. The
    // watch looks at the file itself, and the recorded calls add the modes that lasted too short a
    // time for it to notice.
    FolderWatch watch(folder, 0640);
    QVERIFY(watch.watching());
    // The list outlives a single test, so it is emptied before recording is turned on.
    givenModes.clear();
    recordingModes = true;
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_createDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_createAccessDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &) { return 0; });
    f.ctx.messages.answerFile(target);
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.wizard.showFirstPage(true);
    recordingModes = false;
    // One last look at the finished file before the watch ends and hands over what it found too
    // wide.
    watch.lookAtAll();
    QStringList wider = watch.stop();
    // Picks out the bits beyond 0640: 0644 leaves 04 and is reported as "given 0644", while 0600
    // leaves nothing and passes. Narrower modes along the way are fine.
    for (const mode_t mode : std::as_const(givenModes))
        if (mode & ~mode_t(0640))
            wider << QStringLiteral("given %1").arg(mode, 4, 8, QLatin1Char('0'));

    QCOMPARE(f.ctx.messages.texts().value(0), target + QStringLiteral(" was created successfully."));
    QVERIFY2(wider.isEmpty(), qPrintable(wider.join(QStringLiteral(", "))));
    QCOMPARE(modeOf(target), mode_t(0640));
    // The size shows that the whole template was copied, so the modes were watched over a complete
    // copy.
    QCOMPARE(QFileInfo(target).size(), qint64(16) << 20);
}

// The name has to match exactly, including upper and lower case and the extension. Messages are
// compared by their beginning, as the text after it is not fixed for the missing template. The
// icon of the cancelled dialog is not looked at, because there is no message.
void TestWizard::createDatabaseRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("withoutTemplates");
    QTest::addColumn<QString>("message");
    QTest::addColumn<MsgIcon>("icon");
    const QString wrongName = QStringLiteral("File must be named CorvanBE.mdb");
    QTest::newRow("lower case") << "corvanbe.mdb" << false << false << wrongName << MsgIcon::Exclamation;
    QTest::newRow("longer name") << "MyCorvanBE.mdb" << false << false << wrongName << MsgIcon::Exclamation;
    QTest::newRow("no extension") << "CorvanBE" << false << false << wrongName << MsgIcon::Exclamation;
    QTest::newRow("already there") << "CorvanBE.mdb" << true << false
                                   << "CorvanBE.mdb already exists in this directory!" << MsgIcon::Critical;
    QTest::newRow("template missing") << "CorvanBE.mdb" << false << true << "53\n\n" << MsgIcon::Critical;
    QTest::newRow("dialog cancelled") << "" << false << false << "" << MsgIcon::None;
}

void TestWizard::createDatabaseRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QFETCH(bool, withoutTemplates);
    QFETCH(QString, message);
    QFETCH(MsgIcon, icon);
    Fixture f;
    QTemporaryDir emptyFolder;
    // An empty program folder stands for an installation without templates. It must outlive the
    // wizard run, so it is declared at the level of the function.
    if (withoutTemplates)
        f.ctx.app.programFolder = emptyFolder.path();
    const QString target = f.file(name);
    if (existing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the back-end in use");
    }

    bool stayed = false;
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_createDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_createAccessDB"));
        click(page, QStringLiteral("cmd_next"));
        // After a refusal the user has to be able to try again: the same page 2 is still loaded
        // and page 4 was not brought up.
        stayed = f.wizard.page(2) == &page && !f.wizard.isPageLoaded(4);
        return 0;
    });
    // No path at all stands for Cancel. This has to go by the name, because the target built from
    // an empty name would still be a path.
    f.ctx.messages.answerFile(name.isEmpty() ? std::nullopt : std::optional<QString>(target));
    if (!message.isEmpty())
        f.ctx.messages.expect(MsgAnswer::Ok);

    f.wizard.showFirstPage(true);

    QVERIFY(stayed);
    QCOMPARE(f.ctx.modals.shown(), (QStringList{"frm_wiz1", "frm_wiz2"}));
    const QStringList texts = f.ctx.messages.texts();
    if (message.isEmpty()) {
        QVERIFY(texts.isEmpty());
    } else {
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().startsWith(message), qPrintable(texts.first()));
        QCOMPARE(icons(f.ctx.messages), QList<MsgIcon>{icon});
    }
    // Nothing was written: no new file, the old one untouched.
    QCOMPARE(QDir(f.dir.path()).entryList(QStringList{QStringLiteral("*orvan*")}, QDir::Files),
             existing ? QStringList{name} : QStringList());
    if (existing)
        QCOMPARE(contents(target), QByteArray("the back-end in use"));
}

// The page just left outweighs the stored row: coming back from page 4 gives the file option even
// on a server workstation. Coming from page 1, the row decides, and without a row nothing is
// selected.
void TestWizard::connectPagePreselection_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("leftPage");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first start") << "none" << 1 << "";
    QTest::newRow("file workstation") << "file" << 1 << "opt_connectAccess";
    QTest::newRow("server workstation") << "server" << 1 << "opt_connectSQL";
    QTest::newRow("back from page 4 on a server workstation") << "server" << 4 << "opt_connectAccess";
    QTest::newRow("back from page 4 at first start") << "none" << 4 << "opt_connectAccess";
    QTest::newRow("back from page 5 on a file workstation") << "file" << 5 << "opt_connectSQL";
    QTest::newRow("back from page 5 at first start") << "none" << 5 << "opt_connectSQL";
}

void TestWizard::connectPagePreselection()
{
    QFETCH(QString, stored);
    QFETCH(int, leftPage);
    QFETCH(QString, expected);
    Fixture f;
    if (stored == QLatin1String("file"))
        CV_CHECK(addLocalRow(f.host.local, fileWorkstation()));
    else if (stored == QLatin1String("server"))
        CV_CHECK(addLocalRow(f.host.local, serverWorkstation()));
    // An empty map when no row is stored, so the comparison at the end also catches a row that was
    // added where there was none.
    const QVariantMap before = localRow(f.host.local);

    QString preselected;
    f.ctx.modals.expect([&](QDialog &page) {
        // Clicked in each case, because at first start page 1 has nothing preselected.
        click(page, QStringLiteral("opt_connectDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    if (leftPage == 1) {
        f.ctx.modals.expect([&](QDialog &page) {
            preselected = checkedOption(page);
            return 0;
        });
    } else {
        f.ctx.modals.expect([&](QDialog &page) {
            click(page, leftPage == 4 ? QStringLiteral("opt_connectAccess") : QStringLiteral("opt_connectSQL"));
            click(page, QStringLiteral("cmd_next"));
            return 0;
        });
        // Back leaves the settings page without saving what its loading changed.
        f.ctx.modals.expect([&](QDialog &page) {
            click(page, QStringLiteral("cmd_back"));
            return 0;
        });
        f.ctx.modals.expect([&](QDialog &page) {
            preselected = checkedOption(page);
            return 0;
        });
        // Next on page 3 asks for the file with the file option alone. The path does not have to
        // exist, since Back leaves page 4 without a connection test.
        if (leftPage == 4)
            f.ctx.messages.answerFile(f.file(QStringLiteral("CorvanBE.mdb")));
    }

    f.wizard.showFirstPage(true);

    QCOMPARE(preselected, expected);
    QCOMPARE(f.wizard.isPageLoaded(leftPage), false);
    QCOMPARE(localRow(f.host.local), before);
}

void TestWizard::finishWithFailingTest()
{
    Fixture f;
    const QString missing = f.file(QStringLiteral("nowhere/CorvanBE.mdb"));
    bool stayed = false;
    // Starts with a value other than the expected adEditAdd, so a handler that did not run makes
    // the test fail.
    db::EditMode editMode = db::adEditNone;
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectAccess"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        QTest::keyClick(&page, Qt::Key_Return); // Finish
        auto &wiz4 = static_cast<frm_wiz4 &>(page);
        // During Finish the title changes to "Connecting to Database..."; after a failure it has
        // to be back to the normal one on the page that is still loaded.
        stayed = f.wizard.page(4) == &page && wiz4.titleLabel()->text() == QLatin1String("MS Access Database Connection Settings");
        editMode = wiz4.dataControl().editMode();
        return 0;
    });
    f.ctx.messages.answerFile(missing);
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.ctx.messages.expect(MsgAnswer::Ok);

    f.wizard.showFirstPage(true);

    const QStringList texts = f.ctx.messages.texts();
    QCOMPARE(texts.size(), 2);
    // The first message begins with the error number and an empty line. The wording after that
    // comes from the database side and is not compared.
    QVERIFY2(texts[0].startsWith(QString::number(db::err::Provider) + QStringLiteral("\n\n")), qPrintable(texts[0]));
    QVERIFY2(texts[0].endsWith(AdjustText), qPrintable(texts[0]));
    QCOMPARE(texts[1], UnableText);
    QCOMPARE(icons(f.ctx.messages), (QList<MsgIcon>{MsgIcon::Exclamation, MsgIcon::Exclamation}));
    QVERIFY(stayed);
    QCOMPARE(editMode, db::adEditAdd); // the new row is still pending, unsaved
    QCOMPARE(localRowCount(f.host.local), 0);
    QCOMPARE(f.host.restarts, 0);
    QVERIFY(!QFile::exists(missing));
}

void TestWizard::firstSetUpThroughPage2()
{
    Fixture f;
    const QString target = f.file(QStringLiteral("CorvanBE.mdb"));
    bool shared = false;
    QString titleAtRestart;
    QVariantMap rowAtRestart;
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_createDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("cmd_next")); // with sample data, as preselected
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        auto &wiz4 = static_cast<frm_wiz4 &>(page);
        // Page 4 works through the host's registered connection, so what it saves can be seen at
        // once by localRow() on the same connection.
        shared = wiz4.dataControl().usesSharedConnection();
        // Runs after the host has unloaded page 4, and still reads its label. That works because
        // an unloaded page is destroyed later, once its handlers have returned. The label is kept
        // as a pointer of its own, while the results go to variables of the test function, which
        // outlive this handler.
        f.host.duringRestart = [&, label = wiz4.titleLabel()] {
            rowAtRestart = localRow(f.host.local);
            titleAtRestart = label->text();
        };
        click(page, QStringLiteral("cmd_finish"));
        return 0;
    });
    f.ctx.messages.answerFile(target);
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.ctx.messages.expect(MsgAnswer::Ok);

    f.wizard.showFirstPage(true);

    QVERIFY(shared);
    QCOMPARE(f.host.restarts, 1);
    QVERIFY(f.host.settingsPageLoaded);
    QCOMPARE(titleAtRestart, QStringLiteral("Connecting to Database..."));
    // The pauser notes the lengths it is asked for, so the test can look for the 5000 afterwards.
    QVERIFY(f.ctx.pauser.pauses().contains(5000));
    QCOMPARE(f.ctx.messages.texts().size(), 2); // created, guest note; Finish says nothing more
    for (int n = 1; n <= 5; ++n)
        QVERIFY(!f.wizard.isPageLoaded(n));

    // Saved before the start-up ran again, with the defaults of a new workstation.
    const QVariantMap row = localRow(f.host.local);
    // Read once during the restart and once after it. Being equal, and equal to the expected
    // values below, they show that the start-up already found the finished row.
    QCOMPARE(rowAtRestart, row);
    QCOMPARE(localRowCount(f.host.local), 1);
    QCOMPARE(row.value("CVdataPath").toString(), target);
    // The folder where the sample audit files are installed.
    QCOMPARE(row.value("CVauditPath").toString(), f.ctx.app.programFolder + QStringLiteral("/cvdata"));
    QCOMPARE(row.value("cvAccess").toBool(), true);
    QCOMPARE(row.value("cvSQL").toBool(), false);
    QCOMPARE(row.value("CVuseAccessDefault").toBool(), true);
    QCOMPARE(row.value("CVaccessProvider").toString(), QStringLiteral("SQLite"));
    QCOMPARE(row.value("CVsqlDriver").toString(), QStringLiteral("{PostgreSQL}"));
    QCOMPARE(row.value("CVsqlDatabase").toString(), QStringLiteral("corvane"));
    QCOMPARE(row.value("CVsqlUID").toString(), QStringLiteral("sa"));
    QCOMPARE(row.value("cvUseSQLDefault").toBool(), true);
    QCOMPARE(row.value("CVlastUpdate").toDate(), QDate::currentDate().addDays(-15));
    // Empty boxes are stored as Null, not as empty texts.
    QVERIFY(db::isNull(row.value("CVaccessCustomStr")));
    QVERIFY(db::isNull(row.value("CVsqlServer")));
}

void TestWizard::finishKeepsStoredSettings()
{
    Fixture f;
    QVariantMap stored = serverWorkstation();
    // serverWorkstation() has neither a date nor a login name. They are added so that the test can
    // see them survive.
    stored.insert(QStringLiteral("CVlastUpdate"), QDateTime(QDate(2003, 5, 1), QTime(0, 0)));
    stored.insert(QStringLiteral("CVlastLoginID"), QStringLiteral("admin"));
    CV_CHECK(addLocalRow(f.host.local, stored));
    const QString backEnd = copyOfTemplate(f, QStringLiteral("existing"));

    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("cmd_next")); // connect, preselected
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectAccess"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("cmd_finish"));
        return 0;
    });
    // No message is queued: with a connection that works, Finish says nothing.
    f.ctx.messages.answerFile(backEnd);

    f.wizard.showFirstPage(true);

    QCOMPARE(f.host.restarts, 1);
    QCOMPARE(localRowCount(f.host.local), 1);
    const QVariantMap row = localRow(f.host.local);
    QCOMPARE(row.value("CVdataPath").toString(), backEnd);
    QCOMPARE(row.value("cvAccess").toBool(), true);
    QCOMPARE(row.value("cvSQL").toBool(), false);
    // The 15 days before today are for a new row; an existing one keeps its date.
    QCOMPARE(row.value("CVlastUpdate").toDate(), QDate(2003, 5, 1));
    for (const char *kept : {"CVauditPath", "CVsqlServer", "CVsqlDatabase", "CVsqlUID", "CVlastLoginID"})
        QCOMPARE(row.value(kept).toString(), stored.value(kept).toString());
}

void TestWizard::customConnectionString()
{
    Fixture f;
    const QString backEnd = copyOfTemplate(f, QStringLiteral("custom"));
    QVariantMap stored = fileWorkstation();
    // The stored row uses the custom string, which names a real back-end, while the file chosen on
    // page 3 does not exist. The outcome of each test thus tells which of the two was used.
    stored.insert(QStringLiteral("CVuseAccessDefault"), false);
    stored.insert(QStringLiteral("CVaccessCustomStr"), QStringLiteral("provider=SQLite;Data Source=") + backEnd);
    CV_CHECK(addLocalRow(f.host.local, stored));

    QString customOpening, looksOpening, looksAfterClick;
    QVariant flagAfterClick;
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("cmd_next")); // the file option, from tbl_local
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        customOpening = checkedOption(page);
        looksOpening = look(page, "txt_CVaccessCustomStr") + ',' + look(page, "txt_CVaccessProvider") + ','
                       + look(page, "txt_CVDataPath");
        // The custom string works although the chosen path names no file.
        click(page, QStringLiteral("cmd_testCon"));
        click(page, QStringLiteral("opt_useDefault"));
        looksAfterClick = look(page, "txt_CVaccessCustomStr") + ',' + look(page, "txt_CVaccessProvider") + ','
                          + look(page, "txt_CVDataPath");
        // Taken from the page's recordset, where the click takes effect at once. The table still
        // has the old value, as the last check shows.
        flagAfterClick = static_cast<frm_wiz4 &>(page).dataControl().recordset().value(QStringLiteral("CVuseAccessDefault"));
        click(page, QStringLiteral("cmd_testCon"));
        return 0;
    });
    f.ctx.messages.answerFile(f.file(QStringLiteral("nowhere/CorvanBE.mdb")));
    // Three messages for two tests: one for the success with the custom string, and two for the
    // failure with the missing path.
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.ctx.messages.expect(MsgAnswer::Ok);

    f.wizard.showFirstPage(true);

    QCOMPARE(customOpening, QStringLiteral("opt_useCustom"));
    QCOMPARE(looksOpening, QStringLiteral("white,greyed,greyed"));
    QCOMPARE(looksAfterClick, QStringLiteral("greyed,white,white"));
    QCOMPARE(flagAfterClick.toBool(), true);
    const QStringList texts = f.ctx.messages.texts();
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts[0], QStringLiteral("Connection Successful"));
    QVERIFY(texts[1].endsWith(AdjustText));
    QCOMPARE(texts[2], UnableText);
    QCOMPARE(icons(f.ctx.messages), (QList<MsgIcon>{MsgIcon::Information, MsgIcon::Exclamation, MsgIcon::Exclamation}));
    // Test Connection saves nothing.
    QCOMPARE(localRow(f.host.local).value("CVuseAccessDefault").toBool(), false);
}

// One row for each database engine, so the same steps go through page 4 for a file and page 5 for
// a server.
void TestWizard::testConnection_data()
{
    testdb::addEngineRows();
}

void TestWizard::testConnection()
{
    CV_OPEN_TEST_DB(t);
    // The wizard's test refuses a database that is not a Corvane one, so the back-end tables are
    // created before it is tried.
    CV_CHECK(schema::createTables(t.connection(), schema::backEndTables()));
    Fixture f;
    const bool server = t.isPostgres();

    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, server ? QStringLiteral("opt_connectSQL") : QStringLiteral("opt_connectAccess"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        if (server)
            enterServerFields(page, t.connection().defaultDatabase());
        click(page, QStringLiteral("cmd_testCon"));
        // A wrong database name, or a path to a file that does not exist.
        if (server)
            setText(page, QStringLiteral("txt_CVsqlDatabase"), QStringLiteral("cv_no_such_database"));
        else
            setText(page, QStringLiteral("txt_CVDataPath"), f.file(QStringLiteral("CorvanBE.mdb")));
        click(page, QStringLiteral("cmd_testCon"));
        return 0;
    });
    if (!server)
        f.ctx.messages.answerFile(db::parseConnectionString(t.connectionString()).path);
    // One Ok for the success, and two for the failure that follows on the same page.
    for (int i = 0; i < 3; ++i)
        f.ctx.messages.expect(MsgAnswer::Ok);

    f.wizard.showFirstPage(true);

    QCOMPARE(f.ctx.modals.shown().last(), server ? QStringLiteral("frm_wiz5") : QStringLiteral("frm_wiz4"));
    const QStringList texts = f.ctx.messages.texts();
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts[0], QStringLiteral("Connection Successful"));
    QVERIFY2(texts[1].startsWith(QString::number(db::err::Provider) + QStringLiteral("\n\n")), qPrintable(texts[1]));
    QVERIFY2(texts[1].endsWith(AdjustText), qPrintable(texts[1]));
    QCOMPARE(texts[2], UnableText);
    // Two tests of a connection, one of them successful, leave no row behind.
    QCOMPARE(localRowCount(f.host.local), 0);
}

void TestWizard::anotherProgramsDatabaseIsLeftAsItIs()
{
    Fixture f;
    // A folder apart from the fixture's, so that its listing contains just the chosen database and
    // anything that opening it might have made beside it.
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("corvanbe.mdb"));
    QVERIFY(foreign::makeDatabase(chosen));
    // Content and names are taken before the wizard runs. SQLite can write to a file or put a
    // journal next to it on opening, and these two would show either.
    const QByteArray bytes = foreign::bytesOf(chosen);
    const QStringList names = foreign::namesIn(elsewhere.path());

    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectAccess"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("cmd_testCon"));
        return 0;
    });
    f.ctx.messages.answerFile(chosen);
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.ctx.messages.expect(MsgAnswer::Ok);

    f.wizard.showFirstPage(true);

    const QStringList texts = f.ctx.messages.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[0].startsWith(QString::number(db::err::Provider) + QStringLiteral("\n\n'") + chosen
                                 + QStringLiteral("' is not a Corvane database")),
             qPrintable(texts[0]));
    QCOMPARE(texts[1], UnableText);
    QVERIFY(foreign::bytesOf(chosen) == bytes);
    QCOMPARE(foreign::namesIn(elsewhere.path()), names);
}

// A password inside another value, in each shape the client library cuts, quotes or
// names on in its messages, typed as the connection text or in the server box: the
// message of the failed test holds no word of it, and shows the value before it.
void TestWizard::testConnectionHidesAPasswordInsideAValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QStringList>("secrets");
    QTest::addColumn<QString>("shown");
    // "text" goes into the custom string box and "server" into the server box; a case with an
    // empty "server" uses the first. "secrets" are the words that must not appear, "shown" is what
    // must still be there.
    for (const testsecrets::SecretCase &c : testsecrets::secretCases())
        QTest::newRow(qPrintable(c.name)) << c.text << c.server << c.variable << c.secrets << c.shown;
}

void TestWizard::testConnectionHidesAPasswordInsideAValue()
{
    QFETCH(QString, text);
    QFETCH(QString, server);
    QFETCH(QString, variable);
    QFETCH(QStringList, secrets);
    QFETCH(QString, shown);
    // Cases with "@server" in the text need a server that is running. Without one the row is
    // skipped, unless the run was meant to have one, in which case it fails so that the gap is not
    // overlooked.
    if (text.contains(QLatin1String("@server"))) {
        if (testdb::serverParameters().isEmpty()) {
            if (testdb::serverRequired())
                QFAIL("the test run started PostgreSQL but gave no address");
            QSKIP("no PostgreSQL server was started for this run");
        }
        text = testsecrets::withServer(text, testdb::serverParameters());
    }
    // Declared before the fixture, so it stays in place until the wizard and its connections have
    // been destroyed.
    const testsecrets::VariableScope scope(variable);
    Fixture f;
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectSQL"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        if (server.isEmpty()) {
            click(page, QStringLiteral("opt_useCustom"));
            if (auto *box = child<QPlainTextEdit>(page, QStringLiteral("txt_CVsqlCustomStr")))
                box->setPlainText(text);
        } else {
            setText(page, QStringLiteral("txt_CVsqlServer"), server);
            setText(page, QStringLiteral("txt_CVsqlUID"), QStringLiteral("u"));
            setText(page, QStringLiteral("txt_CVsqlDatabase"), QStringLiteral("d"));
        }
        click(page, QStringLiteral("cmd_testCon"));
        return 0;
    });
    // Each case is one where the connection fails, so the usual pair of messages is expected.
    for (int i = 0; i < 2; ++i)
        f.ctx.messages.expect(MsgAnswer::Ok);

    f.wizard.showFirstPage(true);

    const QStringList texts = f.ctx.messages.texts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[1], UnableText);
    // Printed only once it is known to hold no word of the password.
    for (const QString &secret : std::as_const(secrets))
        QVERIFY2(!texts[0].contains(secret), qPrintable(QStringLiteral("the message shows %1").arg(secret)));
    // Hiding must not go too far: the part before the password has to remain, so that the user can
    // see which value was wrong.
    QVERIFY2(texts[0].contains(shown), qPrintable(texts[0]));
}

void TestWizard::serverSettingsFinish_data()
{
    QTest::addColumn<bool>("fileWorkstation");
    QTest::newRow("first set-up, default settings") << false;
    QTest::newRow("file workstation switched, custom string") << true;
}

void TestWizard::serverSettingsFinish()
{
    QFETCH(bool, fileWorkstation);
    // Needs a PostgreSQL server. A reason for failure is looked at first, so that a set-up that
    // went wrong is not passed over as a skip.
    testdb::TestDatabase t(QStringLiteral("postgres"));
    if (!t.failReason().isEmpty())
        QFAIL(qPrintable(t.failReason()));
    if (!t.ready())
        QSKIP(qPrintable(t.skipReason()));
    CV_CHECK(schema::createTables(t.connection(), schema::backEndTables()));
    const QString database = t.connection().defaultDatabase();
    Fixture f;
    // The test's bool of the same name hides the helper function here, hence the leading colons.
    const QVariantMap stored = ::fileWorkstation();
    if (fileWorkstation)
        CV_CHECK(addLocalRow(f.host.local, stored));
    // A quote and a space are characters that would show a mistake in quoting when the value is
    // stored and read back.
    const QString password = QStringLiteral("Se'cret 1");
    const QString custom = testdb::workstationParameters() + QStringLiteral(" dbname=") + database;

    QStringList shownAtLoad;
    bool masked = false;
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectDB"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectSQL"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        // Read before anything is typed or clicked, so these are the values the page came up with.
        shownAtLoad << checkedOption(page) << text(page, "txt_CVsqlDriver") << text(page, "txt_CVsqlDatabase")
                    << text(page, "txt_CVsqlUID");
        auto *pwd = child<QLineEdit>(page, QStringLiteral("txt_CVsqlPWD"));
        // Both are needed: the echo mode hides the text, and the style hint decides which
        // character stands for it.
        masked = pwd && pwd->echoMode() == QLineEdit::Password
                 && pwd->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, pwd) == '*';
        if (fileWorkstation) {
            // The password box keeps what was typed even while the custom string is used.
            click(page, QStringLiteral("opt_useCustom"));
            if (auto *box = child<QPlainTextEdit>(page, QStringLiteral("txt_CVsqlCustomStr")))
                box->setPlainText(custom);
            setText(page, QStringLiteral("txt_CVsqlPWD"), password);
        } else {
            enterServerFields(page, database);
        }
        click(page, QStringLiteral("cmd_finish"));
        return 0;
    });

    f.wizard.showFirstPage(true);

    // No message was queued either, so the connection has to succeed at the first attempt.
    QVERIFY(f.ctx.messages.texts().isEmpty());
    QCOMPARE(f.host.restarts, 1);
    QVERIFY(f.host.settingsPageLoaded);
    QVERIFY(!f.wizard.isPageLoaded(5));
    QVERIFY(masked);
    const QVariantMap row = localRow(f.host.local);
    QCOMPARE(row.value("cvSQL").toBool(), true);
    QCOMPARE(row.value("cvAccess").toBool(), false);
    if (fileWorkstation) {
        // The stored row has no database or user name, and the boxes stay empty. The defaults
        // "corvane" and "sa" are filled in for a new row, as in the other case below.
        QCOMPARE(shownAtLoad, (QStringList{"opt_useDefault", "{PostgreSQL}", "", ""}));
        QCOMPARE(row.value("cvUseSQLDefault").toBool(), false);
        QCOMPARE(row.value("CVsqlCustomStr").toString(), custom);
        QCOMPARE(row.value("CVsqlPWD").toString(), password);
        // The file back-end's settings stay as they were.
        for (const char *kept : {"CVdataPath", "CVauditPath", "CVaccessProvider", "CVlastLoginID"})
            QCOMPARE(row.value(kept).toString(), stored.value(kept).toString());
        QCOMPARE(row.value("CVuseAccessDefault").toBool(), true);
        QCOMPARE(row.value("CVlastUpdate").toDate(), QDate(2003, 5, 1));
    } else {
        QCOMPARE(shownAtLoad, (QStringList{"opt_useDefault", "{PostgreSQL}", "corvane", "sa"}));
        QCOMPARE(row.value("cvUseSQLDefault").toBool(), true);
        QCOMPARE(row.value("CVsqlDatabase").toString(), database);
        QCOMPARE(row.value("CVauditPath").toString(), f.ctx.app.programFolder + QStringLiteral("/cvdata"));
        QCOMPARE(row.value("CVuseAccessDefault").toBool(), true);
        QCOMPARE(row.value("CVaccessProvider").toString(), QStringLiteral("SQLite"));
        // A first set-up on a server never asked for a file, so the path stays Null and not an
        // empty text.
        QVERIFY(db::isNull(row.value("CVdataPath")));
        QCOMPARE(row.value("CVlastUpdate").toDate(), QDate::currentDate().addDays(-15));
    }
}

void TestWizard::restartShowsWizardAgain()
{
    Fixture f;
    f.host.mainWindowLoaded = true;
    const QString backEnd = copyOfTemplate(f, QStringLiteral("existing"));
    // The new start-up cannot connect and shows page 1 modally, as the start-up does
    // after a failed connection; its pauses let pending events run meanwhile.
    f.host.duringRestart = [&] {
        f.ctx.pauser.pause(1000);
        f.wizard.showFirstPage(true);
        f.ctx.pauser.pause(1000);
    };
    // The queue starts with page 3, because page 1 is not modal the first time and is operated
    // directly below. The two handlers here belong to the first round, the three after them to the
    // wizard shown by the restart.
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("opt_connectAccess"));
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("cmd_finish"));
        return 0;
    });
    // Filled by pages 1 and 3 of the second round. Nothing is clicked there before Next, so they
    // depend on the row that the first round saved.
    QStringList preselected;
    f.ctx.modals.expect([&](QDialog &page) {
        preselected << checkedOption(page);
        click(page, QStringLiteral("cmd_next"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        preselected << checkedOption(page);
        click(page, QStringLiteral("cmd_back"));
        return 0;
    });
    f.ctx.modals.expect([&](QDialog &page) {
        click(page, QStringLiteral("cmd_exit"));
        return 0;
    });
    // One answer is enough: in the second round page 3 is left with Back, which opens no file
    // dialog.
    f.ctx.messages.answerFile(backEnd);

    // At start-up page 1 is not modal: the pages that follow run from its Next.
    f.wizard.showFirstPage(false);
    // A QPointer turns null when its widget is destroyed, which makes the moment of destruction
    // visible.
    QPointer<QWidget> first = f.wizard.page(1);
    QVERIFY(first);
    click(*first, QStringLiteral("opt_connectDB"));
    click(*first, QStringLiteral("cmd_next")); // page 3 comes up
    // Page 1 was discarded long ago, but it goes only after its handler has returned.
    QVERIFY(first);
    // Lets pending events run, among them the postponed destruction of the page.
    f.ctx.pauser.pause(0);
    QVERIFY(!first);

    QCOMPARE(f.ctx.modals.shown(), (QStringList{"frm_wiz3", "frm_wiz4", "frm_wiz1", "frm_wiz3", "frm_wiz1"}));
    // The restart found a configured workstation: connecting is preselected on page 1 and the file
    // option on page 3.
    QCOMPARE(preselected, (QStringList{"opt_connectDB", "opt_connectAccess"}));
    QCOMPARE(f.host.restarts, 1);
    for (int n = 1; n <= 5; ++n)
        QVERIFY(!f.wizard.isPageLoaded(n));
    // The nested wizard, left with Exit, did not undo what Finish had saved.
    QCOMPARE(localRow(f.host.local).value("CVdataPath").toString(), backEnd);
}

// Makes a main() with a QApplication, which the wizard's widgets need. The test class is declared
// in this source, so the moc output has to be included here, after the class.
QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
