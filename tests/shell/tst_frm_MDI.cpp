/*
 * Tests the main window from login to program end: which menu items and toolbar buttons a user's
 * rights show, how the window is placed, what its commands open, and how it closes, exits or
 * restarts. Tests that need a database take the window and session from CV_MAIN_WINDOW, prepare
 * them and log in; the rest build a TestContext, a session and a window by hand, in that order.
 * Prompts are answered from a script, windows not under test are replaced by openers that record
 * their arguments, and the end of the program arrives as a ProgramEnded exception. Expected menus
 * are lists of object names in menu order.
 */
#include "bas_cvSQL.h"
#include "frm_MDI.h"
#include "frm_control.h"
#include "frm_fldTranslations.h"
#include "frm_listBoxSettings.h"
#include "frm_preDataSheet.h"
#include "recordset.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using ctl::MsgAnswer;

namespace {

const QString NotAvailable = QStringLiteral("This window is not available yet.");

// A child window that notes that its own unload handler ran.
class ChildWindow : public QWidget {
public:
    // The counter belongs to the caller and must live as long as the window can be closed. The
    // object name is what distinguishes these windows from one another.
    explicit ChildWindow(const QString &name, int *closed)
        : m_closed(closed)
    {
        setObjectName(name);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Counts close events, so a test can tell a window that was really closed from one that
        // was merely hidden or destroyed.
        ++*m_closed;
        event->accept();
    }

private:
    int *m_closed;
};

// Reads the buttons by position, so a button that the rights leave out makes the list shorter
// instead of leaving a gap in it.
QStringList toolbarCaptions(const frm_MDI &mdi)
{
    QStringList captions;
    for (int i = 0; i < mdi.toolBarButtonCount(); ++i)
        captions << mdi.toolBarButtonCaption(i);
    return captions;
}

// Goes through the same positions as toolbarCaptions(), so entry n of both lists belongs to the
// same button.
QList<int> toolbarPictures(const frm_MDI &mdi)
{
    QList<int> pictures;
    for (int i = 0; i < mdi.toolBarButtonCount(); ++i)
        pictures << mdi.toolBarButtonPicture(i);
    return pictures;
}

// Counts the saved layouts of a form through the session's own local connection, which therefore
// has to be open. After an unload a test must open a connection of its own.
int layoutRows(frm_control &session, const QString &form)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM tbl_formLayout WHERE formName = '%1'").arg(form), session.localConn);
    return int(rs.recordCount());
}

// Records which window was asked for, with what.
struct OpenedWindows {
    // The openers keep a pointer to this object, so it must neither move nor go away while
    // commands can still be triggered. A window opened without arguments is noted as
    // "frm_compList|", one with arguments as "frm_periphList|toolBar".
    void registerOn(frm_MDI &mdi, const QStringList &names)
    {
        for (const QString &name : names)
            mdi.setWindowOpener(name, [this, name](const QStringList &args) { opened << name + QLatin1Char('|') + args.join(QLatin1Char('|')); });
    }
    QStringList opened;
};

// These lists are joined in the order of the menu and compared as a whole, so the order inside
// each of them counts as much as the names.
const QStringList CommonData{QStringLiteral("mnu_DataSpace1"), QStringLiteral("mnu_DataSupplementalTables"),
                             QStringLiteral("mnu_DataSpace2"), QStringLiteral("mnu_dataReports"),
                             QStringLiteral("mnu_dataGraphs")};
const QStringList AccessTools{QStringLiteral("mnu_ToolsBackupDatabase"), QStringLiteral("mnu_ToolsRestoreDatabase"),
                              QStringLiteral("mnu_ToolsCompactRepairDataFiles")};
const QStringList AdminTools{QStringLiteral("mnu_ToolsPruneTables"), QStringLiteral("mnu_ToolsConfigureCorvane"),
                             QStringLiteral("mnu_ToolsFieldTranslations")};
// In the expected Tools menu these stand after the file and administrator commands and before the
// inventory ones.
const QStringList EveryoneTools{QStringLiteral("mnu_ToolsSpace1"), QStringLiteral("mnu_ToolsChangePassword")};
const QStringList InventoryTools{QStringLiteral("mnu_ToolsSpace2"), QStringLiteral("mnu_ToolsImportAudits")};

}

// The tests that use CV_MAIN_WINDOW each have a data function that supplies the database engine.
// The four without one set the session's state directly and run once.
class TestFrmMDI : public QObject {
    Q_OBJECT

private slots:
    void menusAndToolbarFollowTheRights_data();
    void menusAndToolbarFollowTheRights();
    void laterLoginShowsOnlyTheNewUsersItems();
    // The body of such a test has no other data, so the shared helper is enough to supply its
    // rows.
    void layoutIsRestoredAtTheFirstLoginOnly_data() { testdb::addEngineRows(); }
    void layoutIsRestoredAtTheFirstLoginOnly();
    void withoutLayoutTheWholeToolbarShows_data() { testdb::addEngineRows(); }
    void withoutLayoutTheWholeToolbarShows();
    void firstLoadWelcomesThenHelpThenReminder_data() { testdb::addEngineRows(); }
    void firstLoadWelcomesThenHelpThenReminder();
    void commandsOpenTheirWindowsWithTheirArguments_data() { testdb::addEngineRows(); }
    void commandsOpenTheirWindowsWithTheirArguments();
    void commandsWithoutTheirWindowSaySo();
    void connectionSettingsClosesTheOtherWindowsFirst();
    void closingSavesLayoutUnloadsAndEnds_data() { testdb::addEngineRows(); }
    void closingSavesLayoutUnloadsAndEnds();
    void exitEndsAtOnceWithoutSavingAnything_data() { testdb::addEngineRows(); }
    void exitEndsAtOnceWithoutSavingAnything();
    void windowMenuArrangesAndListsChildren();
    void closeButtonsRemoveTheirFrame_data();
    void closeButtonsRemoveTheirFrame();
    void noCommandRunsWhileTheSessionRestarts_data();
    void noCommandRunsWhileTheSessionRestarts();
};

// The values of a row are streamed in the order of the columns added here, and a value left out or
// swapped would end up in the wrong column. The row helper writes the engine, so each row supplies
// the remaining six.
void TestFrmMDI::menusAndToolbarFollowTheRights_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<QStringList>("toolbar");
    QTest::addColumn<QList<int>>("pictures");
    QTest::addColumn<QStringList>("data");
    QTest::addColumn<QStringList>("misc");
    QTest::addColumn<QStringList>("tools");

    const QStringList allToolbar{QStringLiteral("Computers"), QStringLiteral("Peripherals"), QStringLiteral("Software Assets"),
                                 QStringLiteral("Documentation"), QStringLiteral("Users"), QStringLiteral("Knowledge Base"),
                                 QStringLiteral("Help Desk"), QStringLiteral("Purchase Orders"), QStringLiteral("Reports"),
                                 QStringLiteral("Graphs")};
    const QStringList allData = QStringList{QStringLiteral("mnu_dataComputers"), QStringLiteral("mnu_dataPeripherals"),
                                            QStringLiteral("mnu_dataSoftwareAssets"), QStringLiteral("mnu_dataDetectableSoftware"),
                                            QStringLiteral("mnu_dataUsers"), QStringLiteral("mnu_dataHelpDesk"),
                                            QStringLiteral("mnu_dataKnowledgeBase"), QStringLiteral("mnu_dataPurchaseOrders"),
                                            QStringLiteral("mnu_dataDocumentation")}
                                + CommonData;
    // The full list has 17 entries: the two at the start and 15 tables. The four rights name 5, 2,
    // 4 and 7 tables, 18 in all, but locations occurs in each of the four and is listed once,
    // which leaves 15.
    const QStringList allMisc{
        QStringLiteral("mnu_DataSupplementalTablesUserDef"), QStringLiteral("mnu_miscSpace1"), QStringLiteral("mnu_dataGenCostCenters"),
        QStringLiteral("mnu_dataGenDepartments"), QStringLiteral("mnu_dataGenDocType"), QStringLiteral("mnu_dataGenKBType"),
        QStringLiteral("mnu_dataGenLocations"), QStringLiteral("mnu_dataGenMsgVendor"), QStringLiteral("mnu_dataGenPeriphClass"),
        QStringLiteral("mnu_dataGenPOTerms"), QStringLiteral("mnu_dataGenEventPriority"), QStringLiteral("mnu_dataGenEventType"),
        QStringLiteral("mnu_dataGenShipToAddresses"), QStringLiteral("mnu_dataGenShipVia"), QStringLiteral("mnu_dataGenMediaType"),
        QStringLiteral("mnu_dataGenSftCategory"), QStringLiteral("mnu_dataGenVendors")};
    // These two entries are expected whatever the right, so the rows add just the tables of their
    // own right to them.
    const QStringList miscStart{QStringLiteral("mnu_DataSupplementalTablesUserDef"), QStringLiteral("mnu_miscSpace1")};

    for (const QString &engine : testdb::engines()) {
        // Backup, restore and compaction are for the back-end file only.
        const QStringList fileTools = engine == QLatin1String("sqlite") ? AccessTools : QStringList();
        // Names the row after engine and right, and writes the first column. It returns the row by
        // reference so that the caller can go on streaming values into it.
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s/%s", qPrintable(engine), name) << engine; };

        // A picture number is the button's place in the full toolbar and does not change when
        // buttons are left out. Documentation keeps 4 and Reports keeps 9, although they stand
        // next to each other here.
        row("inventory") << QStringList{QStringLiteral("inventory")}
                         << QStringList{QStringLiteral("Computers"), QStringLiteral("Peripherals"), QStringLiteral("Software Assets"),
                                        QStringLiteral("Documentation"), QStringLiteral("Reports"), QStringLiteral("Graphs")}
                         << QList<int>{1, 2, 3, 4, 9, 10}
                         << QStringList{QStringLiteral("mnu_dataComputers"), QStringLiteral("mnu_dataPeripherals"),
                                        QStringLiteral("mnu_dataSoftwareAssets"), QStringLiteral("mnu_dataDetectableSoftware"),
                                        QStringLiteral("mnu_dataDocumentation")}
                                + CommonData
                         << miscStart
                                + QStringList{QStringLiteral("mnu_dataGenDocType"), QStringLiteral("mnu_dataGenLocations"),
                                              QStringLiteral("mnu_dataGenPeriphClass"), QStringLiteral("mnu_dataGenMediaType"),
                                              QStringLiteral("mnu_dataGenSftCategory")}
                         << EveryoneTools + InventoryTools;
        // With the sqlite engine the Tools menu has eight entries, three for the file, three for
        // the administrator and two for everyone; with another engine fileTools is empty and five
        // remain.
        row("administrator") << QStringList{QStringLiteral("administrator")}
                             << QStringList{QStringLiteral("Users"), QStringLiteral("Reports"), QStringLiteral("Graphs")}
                             << QList<int>{5, 9, 10} << QStringList{QStringLiteral("mnu_dataUsers")} + CommonData
                             << miscStart + QStringList{QStringLiteral("mnu_dataGenDepartments"), QStringLiteral("mnu_dataGenLocations")}
                             << fileTools + AdminTools + EveryoneTools;
        row("technician") << QStringList{QStringLiteral("technician")}
                          << QStringList{QStringLiteral("Knowledge Base"), QStringLiteral("Help Desk"), QStringLiteral("Reports"),
                                         QStringLiteral("Graphs")}
                          << QList<int>{6, 7, 9, 10}
                          << QStringList{QStringLiteral("mnu_dataHelpDesk"), QStringLiteral("mnu_dataKnowledgeBase")} + CommonData
                          << miscStart
                                 + QStringList{QStringLiteral("mnu_dataGenKBType"), QStringLiteral("mnu_dataGenLocations"),
                                               QStringLiteral("mnu_dataGenEventPriority"), QStringLiteral("mnu_dataGenEventType")}
                          << EveryoneTools;
        row("purchaser") << QStringList{QStringLiteral("purchaser")}
                         << QStringList{QStringLiteral("Purchase Orders"), QStringLiteral("Reports"), QStringLiteral("Graphs")}
                         << QList<int>{8, 9, 10} << QStringList{QStringLiteral("mnu_dataPurchaseOrders")} + CommonData
                         << miscStart
                                + QStringList{QStringLiteral("mnu_dataGenCostCenters"), QStringLiteral("mnu_dataGenLocations"),
                                              QStringLiteral("mnu_dataGenMsgVendor"), QStringLiteral("mnu_dataGenPOTerms"),
                                              QStringLiteral("mnu_dataGenShipToAddresses"), QStringLiteral("mnu_dataGenShipVia"),
                                              QStringLiteral("mnu_dataGenVendors")}
                         << EveryoneTools;
        // Checks that the rights add up: an item granted by several of them must appear once, and
        // the items must keep the menu's order rather than the order of the rights.
        row("all four") << QStringList{QStringLiteral("inventory"), QStringLiteral("administrator"), QStringLiteral("technician"),
                                       QStringLiteral("purchaser")}
                        << allToolbar << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << allData << allMisc
                        << fileTools + AdminTools + EveryoneTools + InventoryTools;
    }
}

void TestFrmMDI::menusAndToolbarFollowTheRights()
{
    QFETCH(QStringList, rights);
    QFETCH(QStringList, toolbar);
    QFETCH(QList<int>, pictures);
    QFETCH(QStringList, data);
    QFETCH(QStringList, misc);
    QFETCH(QStringList, tools);
    CV_MAIN_WINDOW(m);
    m.prepare();
    // The rights are granted before the login, so what the window shows afterwards is the outcome
    // of this login.
    m.grant(QStringLiteral("mjones"), rights);
    m.login(QStringLiteral("mjones"));

    frm_MDI &mdi = *m.mdi;
    QVERIFY(mdi.isVisible());
    QCOMPARE(mdi.windowTitle(), QStringLiteral("Corvane 2003 (mjones)"));
    QCOMPARE(toolbarCaptions(mdi), toolbar);
    QCOMPARE(toolbarPictures(mdi), pictures);
    QVERIFY(mdi.ctToolBar1->isEnabled());
    QVERIFY(mdi.mnu_Data->menuAction()->isEnabled());
    QVERIFY(mdi.mnu_Tools->menuAction()->isEnabled());
    QCOMPARE(visibleItems(mdi.mnu_Data), data);
    QCOMPARE(visibleItems(mdi.mnu_DataSupplementalTables), misc);
    // The submenu of user-defined tables has the same 14 entries in each row, since it does not
    // depend on the right.
    QCOMPARE(visibleItems(mdi.mnu_DataSupplementalTablesUserDef).size(), 14);
    QCOMPARE(visibleItems(mdi.mnu_Tools), tools);
    // Menus of everyone are never touched.
    QCOMPARE(visibleItems(mdi.mnu_File).size(), 3);
    QCOMPARE(visibleItems(mdi.mnu_Edit).size(), 7);
    QCOMPARE(visibleItems(mdi.mnu_Window).size(), 5);
    QCOMPARE(visibleItems(mdi.mnu_Help).size(), 5);
    // Tooltips belong to their buttons whichever buttons precede them.
    QCOMPARE(mdi.ctToolBar1->actions().last()->toolTip(), QStringLiteral("Open Graph List"));
    QVERIFY(m.s.ctx.messages.prompts().isEmpty());
}

// Uses one window for several users in turn, because items hidden for one user must come back for
// the next and items shown must disappear. The session's flags are set by hand and the load
// routine is called directly, so no database is needed.
void TestFrmMDI::laterLoginShowsOnlyTheNewUsersItems()
{
    TestContext ctx;
    frm_control session(ctx.app);
    frm_MDI mdi(session);
    session.setMainWindow(&mdi);
    // Sets all five flags each time, so nothing is left over from the previous user, and then
    // loads the window as a login would.
    auto loginAs = [&](bool inventory, bool admin, bool tech, bool purchaser, bool server) {
        auto text = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
        session.state.chk_inventory = text(inventory);
        session.state.chk_admin = text(admin);
        session.state.chk_tech = text(tech);
        session.state.chk_purchaser = text(purchaser);
        session.state.chk_SQL = text(server);
        mdi.MDIForm_LoadMe();
    };

    loginAs(true, true, true, true, false);
    QCOMPARE(mdi.toolBarButtonCount(), 10);
    QVERIFY(mdi.mnu_ToolsBackupDatabase->isVisible());
    // Taken after the first load, which may place the window; the later loads must leave it alone.
    const QRect place = mdi.geometry();

    // A restart on a server back-end, by a technician: the window stays where it is.
    loginAs(false, false, true, false, true);
    QCOMPARE(mdi.geometry(), place);
    QCOMPARE(toolbarCaptions(mdi), (QStringList{QStringLiteral("Knowledge Base"), QStringLiteral("Help Desk"),
                                                QStringLiteral("Reports"), QStringLiteral("Graphs")}));
    QCOMPARE(visibleItems(mdi.mnu_Tools), EveryoneTools);

    // Then an administrator on the server: the file commands stay hidden.
    loginAs(false, true, false, false, true);
    QCOMPARE(visibleItems(mdi.mnu_Tools), AdminTools + EveryoneTools);
    // Flags written by the configuration dialog ("1"/"0") count the same.
    session.state.chk_purchaser = QStringLiteral("1");
    session.state.chk_admin = QStringLiteral("0");
    mdi.MDIForm_LoadMe();
    QCOMPARE(toolbarCaptions(mdi),
             (QStringList{QStringLiteral("Purchase Orders"), QStringLiteral("Reports"), QStringLiteral("Graphs")}));
    QVERIFY(!mdi.mnu_dataUsers->isVisible());
    QVERIFY(mdi.mnu_dataPurchaseOrders->isVisible());
}

// Saved places count 15 units to the pixel: 12000 by 7500 becomes 800 by 500, and left 4500 with
// top 3000 becomes the point (300, 200).
void TestFrmMDI::layoutIsRestoredAtTheFirstLoginOnly()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    {
        db::Connection local;
        local.open(m.s.session->localConnectionString());
        local.execute(QStringLiteral("INSERT INTO tbl_formLayout (formName, formUserID, formState, formWidth, formHeight, "
                                     "formTop, formLeft) VALUES ('frm_MDI', 'guest', 0, 12000, 7500, 3000, 4500)"));
    }
    m.login(QStringLiteral("guest"));
    QCOMPARE(m.mdi->size(), QSize(800, 500));
    QCOMPARE(m.mdi->pos(), QPoint(300, 200));

    // A later login in the same run (after a restart) leaves the window where it is.
    m.mdi->setGeometry(40, 50, 640, 480);
    // Unloading the session and logging in again on the same window stands for a restart within
    // one run.
    m.s.session->unload();
    m.login(QStringLiteral("guest"));
    QCOMPARE(m.mdi->geometry(), QRect(40, 50, 640, 480));
}

// A user without a saved layout gets a main window that shows every button of the
// toolbar, none behind the extension arrow, centred on a screen large enough for it
// (the test's screen is 1400 by 1000), and within the screen's work area.
void TestFrmMDI::withoutLayoutTheWholeToolbarShows()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.login(QStringLiteral("guest"));
    frm_MDI &mdi = *m.mdi;
    // Geometry and visibility of the buttons are meaningful once the window is really on the
    // screen, so the test waits for that.
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    QCOMPARE(mdi.toolBarButtonCount(), 10);
    const QRect available = mdi.screen()->availableGeometry();
    // On a smaller screen the toolbar could not fit, so the test fails here with a plain reason
    // instead of at the first hidden button.
    QVERIFY2(available.width() >= 1400, "the test's screen is too small to show the whole toolbar");
    for (QAction *button : mdi.ctToolBar1->actions()) {
        // The action is not a widget itself; the toolbar makes one for it. It must be visible and
        // lie wholly within the toolbar's rectangle, as a button can be cut off and still count as
        // visible.
        QWidget *shown = mdi.ctToolBar1->widgetForAction(button);
        QVERIFY2(shown && shown->isVisible(), qPrintable(button->text()));
        QVERIFY2(mdi.ctToolBar1->rect().contains(shown->geometry()), qPrintable(button->text()));
    }
    // The name QToolBar gives to the arrow that holds the buttons without room. It may be missing
    // or hidden; both mean that nothing was pushed out.
    const auto *extension = mdi.ctToolBar1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!extension || !extension->isVisible());
    QVERIFY(available.contains(mdi.geometry()));
    QVERIFY(mdi.width() >= 693 && mdi.height() >= 480);
    // QRect computes its centre in whole pixels, so odd and even sizes may differ by one. On a
    // screen 1400 wide the centre is 699, while a window 701 wide placed at 350 has its centre at
    // 700.
    QVERIFY(qAbs(mdi.geometry().center().x() - available.center().x()) <= 1);
    QVERIFY(qAbs(mdi.geometry().center().y() - available.center().y()) <= 1);
}

// Notes how many prompts had been shown whenever the help opens.
class OrderedHelp final : public ctl::HelpService {
public:
    // Keeps a reference to the message service, which must therefore outlive this object.
    explicit OrderedHelp(ScriptedMessageService &messages) : m_messages(messages) {}
    void showTopic(int context) override { opened << QStringLiteral("topic %1 after %2").arg(context).arg(m_messages.prompts().size()); }
    // The number of prompts is read at the moment of the call, so the noted text fixes the order:
    // "contents after 1" means that one prompt came before the help and any others after it.
    void showContents() override { opened << QStringLiteral("contents after %1").arg(m_messages.prompts().size()); }
    QStringList opened;

private:
    ScriptedMessageService &m_messages;
};

void TestFrmMDI::firstLoadWelcomesThenHelpThenReminder()
{
    CV_MAIN_WINDOW(m);
    // A workstation where nobody has logged in yet, whose last update check is long past.
    m.s.makeBackEnd(StartUp::BackEnd::Sample);
    m.s.configure();
    m.s.setLocal(QStringLiteral("CVlastUpdate = '2001-01-01 00:00:00'"));
    OrderedHelp help(m.s.ctx.messages);
    // Takes the services of the fixture's context over unchanged, apart from the help. The values
    // are matched by position, so their order must be that of the structure.
    ctl::AppContext app{m.s.ctx.messages, m.s.ctx.programExit, m.s.ctx.keys, m.s.ctx.modals,
                        m.s.ctx.pauser,   help,                m.s.ctx.updates, m.s.ctx.app.programFolder};
    // The window refers to the session, so it goes first, before the session is replaced below.
    m.mdi.reset();
    // The session refers to this test's context, so it goes before the context does.
    const auto release = qScopeGuard([&m] {
        m.mdi.reset();
        m.s.session.reset();
    });
    m.s.session = std::make_unique<frm_control>(app);
    m.s.session->setWizard(&m.s.wizard);
    m.mdi = std::make_unique<frm_MDI>(*m.s.session);
    m.s.session->setMainWindow(m.mdi.get());

    // The welcome is shown over the main window already captioned for the user.
    QStringList captions;
    // Runs while a prompt is being shown, the one moment at which the caption behind the prompt
    // can be read.
    m.s.ctx.messages.onPrompt([&m, &captions](const ctl::Prompt &) { captions << m.mdi->windowTitle(); });
    // Answers are used in the order in which they are queued: Ok for the welcome, No for the
    // update reminder.
    m.s.ctx.messages.expect(MsgAnswer::Ok);
    m.s.ctx.messages.expect(MsgAnswer::No);
    m.login(QStringLiteral("guest"));
    // value() gives an empty string if no prompt came at all, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(captions.value(0), QStringLiteral("Corvane 2003 (guest)"));

    const QStringList texts = m.s.ctx.messages.texts();
    // A failed comparison leaves the test at once, so the at() calls below are reached with both
    // texts present.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0),
             QStringLiteral("Congratulations, you have successfully connected to a Corvane 2003 database.\r\n\r\n"
                            "If this is your first time using Corvane 2003, view the 'Getting Started' topic in the help file.  "
                            "To view the help file in future loads, choose 'Corvane Help' from the Help Menu.\r\n\r\n"
                            "Thanks for choosing Corvane!"));
    QCOMPARE(m.s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Information);
    QCOMPARE(texts.at(1), QStringLiteral("Would you like Corvane to check for program udpates now?"));
    // The contents opened after the welcome and before the reminder.
    QCOMPARE(help.opened, QStringList{QStringLiteral("contents after 1")});
    QVERIFY(m.mdi->isVisible());
}

// Triggers commands by toolbar, by menu and by direct call, and compares the record as one list at
// the end, so a missing, doubled or misplaced opening would show.
void TestFrmMDI::commandsOpenTheirWindowsWithTheirArguments()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.login(QStringLiteral("guest"));
    frm_MDI &mdi = *m.mdi;
    OpenedWindows windows;
    // Each window opened below is registered here; a command whose window has no opener would show
    // a message, which the last check rules out.
    windows.registerOn(mdi, {QStringLiteral("frm_compList"), QStringLiteral("frm_periphList"), QStringLiteral("frm_genericList"),
                             QStringLiteral("frm_vendorList"), QStringLiteral("frm_ImportAudits"), QStringLiteral("frm_graphList")});

    // Positions 0 and 1 are Computers and Peripherals, which holds as long as the guest's toolbar
    // is complete.
    mdi.ctToolBar1->actions().at(0)->trigger();
    mdi.ctToolBar1->actions().at(1)->trigger();
    // The menu command passes the same argument as the toolbar button, so "frm_periphList|toolBar"
    // is expected twice in a row.
    mdi.mnu_dataPeripherals->trigger();
    mdi.mnu_dataGenDepartments_Click(0);
    mdi.mnu_dataGenKBType->trigger();
    // Found by its object name. Its opener receives three arguments, as the other generic lists
    // do: the table compUserDrop1, the title Computer Drop-down 1 and the number 50.
    mdi.findChild<QAction *>(QStringLiteral("mnu_compDrop1"))->trigger();
    mdi.mnu_dataGenVendors_Click(0);
    mdi.mnu_ToolsImportAudits->trigger();
    // Toolbar captions are matched without regard to case.
    mdi.ctToolBar1->actions().last()->setText(QStringLiteral("GRAPHS"));
    // Called with the position of the last button; the window is then chosen by the caption found
    // there, which is why changing the caption changes the outcome.
    mdi.ctToolBar1_ButtonClick(mdi.toolBarButtonCount() - 1);
    // A caption that matches no window does nothing.
    mdi.ctToolBar1->actions().last()->setText(QStringLiteral("Charts"));
    mdi.ctToolBar1_ButtonClick(mdi.toolBarButtonCount() - 1);

    QCOMPARE(windows.opened, (QStringList{
                                 QStringLiteral("frm_compList|"),
                                 QStringLiteral("frm_periphList|toolBar"),
                                 QStringLiteral("frm_periphList|toolBar"),
                                 QStringLiteral("frm_genericList|department|Department|30"),
                                 QStringLiteral("frm_genericList|kbType|Article Type|20"),
                                 QStringLiteral("frm_genericList|compUserDrop1|Computer Drop-down 1|50"),
                                 QStringLiteral("frm_vendorList|"),
                                 QStringLiteral("frm_ImportAudits|"),
                                 QStringLiteral("frm_graphList|"),
                             }));
    QVERIFY(m.s.ctx.messages.prompts().isEmpty());
}

void TestFrmMDI::commandsWithoutTheirWindowSaySo()
{
    TestContext ctx;
    frm_control session(ctx.app);
    frm_MDI mdi(session);
    // All rights are set so that the full toolbar of ten buttons is there to be tried. No opener
    // is registered in this test.
    session.state.chk_inventory = session.state.chk_admin = session.state.chk_tech = session.state.chk_purchaser =
        QStringLiteral("True");
    session.state.chk_SQL = QStringLiteral("False");
    mdi.MDIForm_LoadMe();

    QList<QAction *> commands{mdi.mnu_dataComputers, mdi.mnu_dataDetectableSoftware, mdi.mnu_dataGenLocations,
                              mdi.mnu_dataGenShipVia, mdi.mnu_ToolsFieldTranslations, mdi.mnu_dataReports};
    for (int i = 0; i < mdi.toolBarButtonCount(); ++i)
        commands << mdi.ctToolBar1->actions().at(i);
    for (QAction *command : commands) {
        // One answer is queued for one command, so each command is expected to show a single
        // message before the next one runs.
        ctx.messages.expect(MsgAnswer::Ok);
        command->trigger();
    }
    // Six menu commands and ten toolbar buttons make 16 commands, and the same text is expected 16
    // times.
    QCOMPARE(ctx.messages.texts(), QStringList(commands.size(), NotAvailable));
    QVERIFY(mdi.isVisible());
    // An empty exit code shows that a command without its window does not end the program.
    QVERIFY(!ctx.programExit.exitCode());
}

// Three windows are open besides the main one: a child inside the workspace and two that stand
// alone. The two alone differ just in their object name, so frm_wiz1 can stay open through its
// name and nothing else.
void TestFrmMDI::connectionSettingsClosesTheOtherWindowsFirst()
{
    TestContext ctx;
    frm_control session(ctx.app);
    TestWizard wizard;
    session.setWizard(&wizard);
    frm_MDI mdi(session);
    mdi.show();
    int closed = 0;
    mdi.mdiArea()->addSubWindow(new ChildWindow(QStringLiteral("frm_compList"), &closed))->show();
    // Lives on the stack, so closing it must not delete it; the visibility checks below still use
    // the object.
    ChildWindow prune(QStringLiteral("frm_prune"), &closed);
    prune.show();
    ChildWindow firstPage(QStringLiteral("frm_wiz1"), &closed);
    firstPage.show();

    // No: nothing happens.
    ctx.messages.expect(MsgAnswer::No);
    mdi.mnu_FileDatabaseConnectionSettings->trigger();
    const ctl::Prompt asked = ctx.messages.prompts().constLast();
    QCOMPARE(asked.text, QStringLiteral("To change the datbase connection settings, all forms must first be closed. \r\n\r\n"
                                        "Do you wish to close the open forms and continue?"));
    QCOMPARE(asked.buttons, ctl::MsgButtons::YesNo);
    QCOMPARE(asked.icon, ctl::MsgIcon::Question);
    // The second button of a Yes/No prompt is No, so pressing Enter by habit does not close the
    // open windows.
    QCOMPARE(asked.defaultButton, ctl::MsgDefault::Button2);
    QCOMPARE(closed, 0);
    QCOMPARE(mdi.mdiArea()->subWindowList().size(), 1);
    QCOMPARE(wizard.shownModal, 0);

    // Yes: every window but the main window and the wizard's first page is unloaded,
    // then the wizard's first page is shown modally.
    ctx.messages.expect(MsgAnswer::Yes);
    mdi.mnu_FileDatabaseConnectionSettings->trigger();
    // Two closings, the child and frm_prune. A third would mean that the wizard's first page had
    // been closed as well.
    QCOMPARE(closed, 2);
    // The subwindow may leave the workspace later, when events are processed, so the check is
    // repeated until it holds or times out.
    QTRY_VERIFY(mdi.mdiArea()->subWindowList().isEmpty());
    QVERIFY(!prune.isVisible());
    QVERIFY(firstPage.isVisible());
    QCOMPARE(wizard.shownModal, 1);
    QCOMPARE(wizard.shownModeless, 0);
    QVERIFY(mdi.isVisible());
}

void TestFrmMDI::closingSavesLayoutUnloadsAndEnds()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.login(QStringLiteral("guest"));
    frm_MDI &mdi = *m.mdi;
    int closed = 0;
    mdi.mdiArea()->addSubWindow(new ChildWindow(QStringLiteral("frm_compList"), &closed))->show();
    mdi.setGeometry(120, 140, 700, 500);
    // No layout is saved yet, so the row found at the end must come from the unload.
    QCOMPARE(layoutRows(*m.s.session, QStringLiteral("frm_MDI")), 0);

    // Starts with a value that the unload must replace, so the 0 checked below was really written.
    int cancel = -1;
    bool ended = false;
    // The program exit of the tests throws instead of ending the process, so the unload does not
    // return normally and the exception must be caught here.
    try {
        mdi.MDIForm_Unload(cancel);
    } catch (const ctl::ProgramEnded &) {
        ended = true;
    }
    QVERIFY(ended);
    QCOMPARE(cancel, 0);
    QCOMPARE(closed, 1);
    // The session closed its connections.
    QVERIFY(!m.s.session->dbConn.isOpen());
    QVERIFY(!m.s.session->localConn.isOpen());
    // The session's connections are closed by now, so the saved row is read through a fresh one.
    db::Connection local;
    local.open(m.s.session->localConnectionString());
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM tbl_formLayout WHERE formName = 'frm_MDI' AND formUserID = 'guest'"), local);
    QVERIFY(!rs.eof());
    // The place is the frame's, where the window is moved back to.
    QCOMPARE(rs.value(QStringLiteral("formLeft")).toDouble(), mdi.frameGeometry().left() * 15.0);
    QCOMPARE(rs.value(QStringLiteral("formWidth")).toDouble(), 700 * 15.0);
}

// The counterpart of the test above: the child receives no close event, the local connection stays
// open and no layout row is written.
void TestFrmMDI::exitEndsAtOnceWithoutSavingAnything()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.login(QStringLiteral("guest"));
    frm_MDI &mdi = *m.mdi;
    int closed = 0;
    mdi.mdiArea()->addSubWindow(new ChildWindow(QStringLiteral("frm_compList"), &closed))->show();

    bool ended = false;
    try {
        mdi.mnu_FileExit->trigger();
    } catch (const ctl::ProgramEnded &) {
        ended = true;
    }
    QVERIFY(ended);
    QCOMPARE(closed, 0);
    // Also a condition for the next line, since layoutRows() reads through this connection.
    QVERIFY(m.s.session->localConn.isOpen());
    QCOMPARE(layoutRows(*m.s.session, QStringLiteral("frm_MDI")), 0);
}

void TestFrmMDI::windowMenuArrangesAndListsChildren()
{
    TestContext ctx;
    frm_control session(ctx.app);
    frm_MDI mdi(session);
    mdi.resize(900, 700);
    mdi.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    int closed = 0;
    QList<QMdiSubWindow *> children;
    for (const char *name : {"frm_compList", "frm_periphList", "frm_poList"}) {
        QMdiSubWindow *sub = mdi.mdiArea()->addSubWindow(new ChildWindow(QLatin1String(name), &closed));
        // The window list shows titles, so each frame is given the name that is looked for below.
        sub->setWindowTitle(QLatin1String(name));
        sub->show();
        children << sub;
    }
    // Tiling fills the visible part of the workspace, without the main window's menus and toolbar,
    // so the sizes are measured against the viewport.
    const QRect area = mdi.mdiArea()->viewport()->rect();

    mdi.mnu_WindowTileHorizontally->trigger();
    for (QMdiSubWindow *sub : children) {
        QCOMPARE(sub->width(), area.width());
        // Whole-number division: a height of 601 gives three windows of 200, the last one at 400,
        // and leaves one pixel over.
        QCOMPARE(sub->height(), area.height() / 3);
    }
    QCOMPARE(children.at(2)->y(), 2 * (area.height() / 3));

    mdi.mnu_WindowTileVertically->trigger();
    for (QMdiSubWindow *sub : children) {
        QCOMPARE(sub->height(), area.height());
        QCOMPARE(sub->width(), area.width() / 3);
    }
    QCOMPARE(children.at(1)->x(), area.width() / 3);

    mdi.mnu_WindowCascade->trigger();
    // The exact offset is left open; it is enough that the windows no longer lie at the same
    // point.
    QVERIFY(children.at(1)->pos() != children.at(0)->pos());

    // The window list names every child; choosing one activates it.
    Q_EMIT mdi.mnu_WindowWindowList->aboutToShow();
    QStringList listed;
    for (QAction *entry : mdi.mnu_WindowWindowList->actions())
        listed << entry->text();
    QCOMPARE(listed, (QStringList{QStringLiteral("frm_compList"), QStringLiteral("frm_periphList"), QStringLiteral("frm_poList")}));
    mdi.mnu_WindowWindowList->actions().at(0)->trigger();
    QCOMPARE(mdi.mdiArea()->activeSubWindow(), children.at(0));
}

// Window and button are object names that the test looks up, so they must match the forms exactly.
// The column settings window has two rows, as it can be closed by either of two buttons.
void TestFrmMDI::closeButtonsRemoveTheirFrame_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&](const char *name) -> QTestData & {
            // The text passed on is temporary; newRow() copies it for the row's name.
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        row("field translations, Close") << engine << "frm_fldTranslations" << "cmd_close" << "Database Field Translations";
        row("column settings, Save/Close") << engine << "frm_listBoxSettings" << "cmd_close" << "Computer List Settings";
        row("column settings, Cancel") << engine << "frm_listBoxSettings" << "cmd_cancel" << "Computer List Settings";
        row("datasheet options, Cancel") << engine << "frm_preDataSheet" << "cmd_cancel" << "Datasheet Options";
    }
}

// A tool window of the workspace closed with its own button takes its frame with it,
// so that neither the workspace nor the Window menu keeps an empty one; opening it
// again makes one frame again. Field translations open from the Tools menu, column
// settings from a list.
void TestFrmMDI::closeButtonsRemoveTheirFrame()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    m.prepare();
    frm_control &session = *m.s.session;
    // The field translations window needs an opener because its row goes through the Tools menu;
    // the other two are opened directly in the loop.
    m.mdi->setWindowOpener(QStringLiteral("frm_fldTranslations"),
                           [&session](const QStringList &) { frm_fldTranslations::open(session).ShowMe(); });
    m.login(QStringLiteral("guest"));
    QMdiArea *area = m.mdi->mdiArea();
    // The second round repeats opening and closing, so a form that kept pointing to its removed
    // frame would fail there.
    for (int round = 1; round <= 2; ++round) {
        if (window == QLatin1String("frm_fldTranslations"))
            m.mdi->mnu_ToolsFieldTranslations->trigger();
        else if (window == QLatin1String("frm_preDataSheet"))
            frm_preDataSheet::open(session).ShowMe();
        else
            frm_listBoxSettings::open(session).ShowMe(QStringLiteral("Computer"));
        QCOMPARE(area->subWindowList().size(), 1);
        QMdiSubWindow *frame = area->subWindowList().constFirst();
        QCOMPARE(frame->windowTitle(), caption);
        QVERIFY(frame->widget());
        QCOMPARE(frame->widget()->objectName(), window);
        auto *pressed = frame->widget()->findChild<QPushButton *>(button);
        // Guards the click, as the search gives a null pointer when the form has no button of that
        // name.
        QVERIFY(pressed);
        pressed->click();
        // The frame may be removed after the click has returned, hence the repeated check. The
        // pointers to frame and button must not be used from here on.
        QTRY_VERIFY(area->subWindowList().isEmpty());
        Q_EMIT m.mdi->mnu_WindowWindowList->aboutToShow();
        QVERIFY(m.mdi->mnu_WindowWindowList->actions().isEmpty());
    }
    QVERIFY(m.s.ctx.messages.prompts().isEmpty());
}

// The words in the second column select the branch in the test, so both places must be changed
// together. "access keys" is matched by no comparison and takes the remaining branch.
void TestFrmMDI::noCommandRunsWhileTheSessionRestarts_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("way");
    for (const QString &e : testdb::engines())
        for (const char *way : {"Tools menu", "access keys", "toolbar"})
            QTest::addRow("%s, %s", qPrintable(e), way) << e << QString::fromLatin1(way);
}

// The program restarts, as backup, restore, compaction and the reset of the user's list
// settings restart it, and in the splash window's pause, which lets the windows paint,
// the user chooses Tools, Prune Tables with the mouse or with the access keys, or
// presses a toolbar button: nothing runs on the closed session and nothing is said.
// Once the login has opened the new session, the same command works.
void TestFrmMDI::noCommandRunsWhileTheSessionRestarts()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, way);
    m.prepare();
    // Inventory brings the Computers button and administrator the Prune Tables command, so each
    // way has something to press.
    m.grant(QStringLiteral("guest"), {QStringLiteral("inventory"), QStringLiteral("administrator")});
    OpenedWindows opened;
    opened.registerOn(*m.mdi, {QStringLiteral("frm_compList")});
    m.login(QStringLiteral("guest"));
    frm_MDI &mdi = *m.mdi;
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));

    // The command as the user gives it, the main window clicked first.
    const auto give = [&] {
        mdi.activateWindow();
        // Clicks and keys depend on the main window being active. The failure is recorded here,
        // but the lambda goes on, since qFail() does not leave it.
        if (!QTest::qWaitForWindowActive(&mdi))
            QTest::qFail("the main window is not active", __FILE__, __LINE__);
        if (way == QLatin1String("toolbar")) {
            QTest::mouseClick(mdi.ctToolBar1->widgetForAction(toolbarButton(mdi, QStringLiteral("Computers"))),
                              Qt::LeftButton);
            return;
        }
        QMenuBar *bar = mdi.menuBar();
        if (way == QLatin1String("Tools menu"))
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(mdi.mnu_Tools->menuAction()).center());
        else
            QTest::keyClick(&mdi, Qt::Key_T, Qt::AltModifier);
        // Without an open menu there is nothing to choose, so the attempt ends here and ran()
        // tells whether anything happened.
        if (!mdi.mnu_Tools->isVisible())
            return;
        if (way == QLatin1String("Tools menu"))
            QTest::mouseClick(mdi.mnu_Tools, Qt::LeftButton, {},
                              mdi.mnu_Tools->actionGeometry(mdi.mnu_ToolsPruneTables).center());
        else
            QTest::keyClick(mdi.mnu_Tools, Qt::Key_U);
        // Closes a menu that may still be open, so that it cannot take the input of the next
        // attempt.
        mdi.mnu_Tools->close();
    };
    // The toolbar way is noticed through the recorded opener and the two menu ways through the
    // real frm_prune window, so both are asked.
    const auto ran = [&] { return !opened.opened.isEmpty() || ctl::isFormLoaded(QStringLiteral("frm_prune")); };

    bool given = false, sessionWasClosed = false;
    // This hook is the way into the restart, which otherwise runs from start to end within a
    // single call.
    m.s.ctx.pauser.whilePausing = [&](int milliseconds) {
        if (milliseconds != 1000 || given) // the splash window's second
            return;
        // Set before the command is given, because giving it processes events, and a further pause
        // during that time must not start it again.
        given = true;
        sessionWasClosed = !m.s.session->dbConn.isOpen();
        give();
    };
    // Prepared before the restart, because the login takes place inside restartStartUp() and the
    // session is open again when that call returns.
    m.s.loginWith(QStringLiteral("guest"), QString());
    m.s.session->restartStartUp();
    // The hook refers to local variables of this test, so it is removed as soon as the restart is
    // over.
    m.s.ctx.pauser.whilePausing = {};
    // Without this the test could pass for the wrong reason: the command never given, or given
    // while the session was still open.
    QVERIFY(given && sessionWasClosed);
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
    QVERIFY2(!ran(), qPrintable(opened.opened.join(u',')));
    QVERIFY(m.s.session->dbConn.isOpen());

    // The same steps must now succeed, which shows that the earlier silence came from the closed
    // session and not from a click that missed.
    give();
    QVERIFY(ran());
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
    // The window is searched for by name among the loaded forms, so one left open here would make
    // ran() true too early in the next row.
    if (QWidget *prune = ctl::findForm(QStringLiteral("frm_prune")))
        prune->close();
}

QTEST_MAIN(TestFrmMDI)
#include "tst_frm_MDI.moc"
