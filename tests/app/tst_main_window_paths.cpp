#include "bindings.h"
#include "data_control.h"
#include "frm_MDI.h"
#include "frm_helpDeskList.h"
#include "list_control.h"
#include "list_window.h"
#include "program.h"
#include "record_window.h"
#include "recordset.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// Who works in the main window: the user, exactly the rights named, and SQL run on the
// back-end before the login (none when empty).
struct Login {
    QString user = {};
    QStringList rights = {};
    QString setUp = {};
    bool operator==(const Login &) const = default;
};

// One way of the main window to a list and on to its record window: the toolbar
// button and the Data menu command that open the list, what the list shows, and the
// record window its Add and Edit open.
struct Path {
    Login login = {};
    QString button = {}; // the toolbar button's caption; none when empty
    QString menu = {};   // the menu command's object name
    QString list = {};
    QString caption = {};
    QStringList keys = {};                               // column 1 of every row shown, in order
    QString countLabel = QStringLiteral("lbl_listInfo"); // the label that counts them as "n record(s)"
    bool fixed = false;  // a frame of fixed size, without minimize and maximize
    QString option = {}; // the option button chosen at opening; none when empty
    QString record = {};
    QString recordCaption = {};
    QString add = QStringLiteral("cmd_add"); // the list's buttons that open the record window, and their captions
    QString addCaption = QStringLiteral("&Add");
    QString edit = QStringLiteral("cmd_edit");
    QString editCaption = QStringLiteral("Edi&t");
    QString keyBox = {};      // the record window's box of the key
    QString newKey = {};      // what the key box shows on a new record
    QString editKey = {};     // the row Edit opens
    QString editPrompt = {};  // the question Edit asks first, answered Yes; none when empty
    QString viewer = {};      // the window a double click on a row opens; the record window when empty
};

// The sample back-end with the stock reports and graphs the program installs, and the
// login's user logged in to the real main window with every window of the program
// registered.
void logIn(MainWindowStartUp &m, const Login &login)
{
    m.prepare();
    addStockDefinitions(m.s.backEndConnection());
    m.grant(login.user, login.rights);
    // The datasheet is kept to administrators.
    m.s.backEnd(QStringLiteral("UPDATE CVInit SET CVAllowDataSheet = 0"));
    if (!login.setUp.isEmpty())
        m.s.backEnd(login.setUp);
    app::registerWindows(*m.s.session, *m.mdi);
    m.login(login.user);
}

QStringList shownKeys(const ctl::ListControl &list)
{
    QStringList keys;
    for (int row = 0; row < list.rowCount(); ++row)
        keys << list.cellText(row, 1);
    return keys;
}

QWidget *activeWindow(const QMdiArea &area)
{
    QMdiSubWindow *active = area.activeSubWindow();
    return active ? active->widget() : nullptr;
}

// The frames of the workspace the user sees.
int shownFrames(const QMdiArea &area)
{
    const QList<QMdiSubWindow *> frames = area.subWindowList();
    return int(std::count_if(frames.begin(), frames.end(), [](const QMdiSubWindow *f) { return f->isVisible(); }));
}

// The class of a window is the window's own: its name, in its subsystem's namespace.
bool ofItsOwnClass(const QWidget &w, const QString &name)
{
    const QString cls = QLatin1String(w.metaObject()->className());
    return cls == name || cls.endsWith(QStringLiteral("::") + name);
}

// The workspace's windows as the user sees them, in the order they were opened: the
// title of each frame, marked where the frame is hidden or shows no window.
QStringList workspaceWindows(const QMdiArea &area)
{
    QStringList seen;
    for (const QMdiSubWindow *frame : area.subWindowList()) {
        QString title = frame->windowTitle();
        if (!frame->isVisible())
            title += QStringLiteral(" (hidden)");
        else if (!frame->widget() || !frame->widget()->isVisible())
            title += QStringLiteral(" (empty)");
        seen << title;
    }
    return seen;
}

// Fails the test unless exactly the windows of those titles are open: the Window
// menu's list of open windows names them, and choosing one there makes it the active
// window; the workspace holds them and nothing else, each shown in its frame.
void checkOpenWindows(frm_MDI &mdi, const QStringList &titles)
{
    QMdiArea &area = *mdi.mdiArea();
    const QString all = titles.join(QStringLiteral(", "));
    Q_EMIT mdi.mnu_Window->aboutToShow();
    const bool listShown = mdi.mnu_WindowWindowList->menuAction()->isEnabled();
    QList<QAction *> entries;
    if (listShown) {
        Q_EMIT mdi.mnu_WindowWindowList->aboutToShow();
        entries = mdi.mnu_WindowWindowList->actions();
    }
    QStringList listed;
    for (const QAction *entry : entries)
        listed << entry->text();
    QCOMPARE(listed.join(QStringLiteral(", ")), all);
    QCOMPARE(listShown, !titles.isEmpty());
    for (QAction *entry : entries) {
        entry->trigger();
        const QMdiSubWindow *active = area.activeSubWindow();
        QVERIFY2(active && active->isVisible() && active->widget() && active->widget()->isVisible(),
                 qPrintable(entry->text()));
        QCOMPARE(active->windowTitle(), entry->text());
    }
    // What a closed frame leaves is settled once the event loop has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(workspaceWindows(area).join(QStringLiteral(", ")), all);
}

#define CHECK_OPEN_WINDOWS(mdi, ...)                                                                           \
    do {                                                                                                       \
        checkOpenWindows(mdi, __VA_ARGS__);                                                                    \
        if (QTest::currentTestFailed())                                                                        \
            return;                                                                                            \
    } while (0)

// The case's main window (see mainWindow) as `var`; the case fails or is skipped as
// its fixture says.
#define MAIN_WINDOW(var, ...)                                                                                  \
    MainWindowStartUp &var = *mainWindow(__VA_ARGS__);                                                         \
    if (!var.s.failReason().isEmpty())                                                                         \
        QFAIL(qPrintable(var.s.failReason()));                                                                 \
    if (!var.s.ready())                                                                                        \
        QSKIP(qPrintable(var.s.skipReason()))

// A record window left open by a failed check goes before the session it works in.
struct RecordWindowGuard {
    QString name;
    ~RecordWindowGuard() { delete ctl::findForm(name); }
};

}

Q_DECLARE_METATYPE(Path)

class TestMainWindowPaths : public QObject {
    Q_OBJECT

private slots:
    void listsAndTheirRecordWindows_data();
    void listsAndTheirRecordWindows();
    void doubleClickOpensTheRecordInFront_data();
    void doubleClickOpensTheRecordInFront();
    void ticketListRefreshesItself_data() { testdb::addEngineRows(); }
    void ticketListRefreshesItself();
    void closedWindowsLeaveTheWorkspace_data();
    void closedWindowsLeaveTheWorkspace();
    void fixedSizeWindowsKeepTheirFrame_data();
    void fixedSizeWindowsKeepTheirFrame();
    void ownCloseButtonGivesTheFocusBack_data();
    void ownCloseButtonGivesTheFocusBack();
    void datasheetReturnsToItsLayout_data() { testdb::addEngineRows(); }
    void datasheetReturnsToItsLayout();
    void closingAllWindowsAsksAboutEveryChange_data();
    void closingAllWindowsAsksAboutEveryChange();
    void aRefusedCloseLeavesNothingPending_data();
    void aRefusedCloseLeavesNothingPending();
    void theFirstWindowKeepingItsChangeEndsTheAsking_data();
    void theFirstWindowKeepingItsChangeEndsTheAsking();
    // A case that failed may leave windows open: the next starts afresh.
    void cleanup()
    {
        if (QTest::currentTestFailed())
            m_main.reset();
    }
    void cleanupTestCase() { m_main.reset(); }

private:
    MainWindowStartUp *mainWindow(const QString &engine, const Login &login);

    // The main window of the cases before, kept while the engine and the login stay
    // the same, as one user opens one list after another.
    std::unique_ptr<MainWindowStartUp> m_main;
    QString m_engine;
    Login m_login;
};

// The main window on the engine with the login's user logged in; a failure or skip of
// the fixture is the caller's to report.
MainWindowStartUp *TestMainWindowPaths::mainWindow(const QString &engine, const Login &login)
{
    if (m_main && m_engine == engine && m_login == login)
        return m_main.get();
    m_main.reset();
    m_main = std::make_unique<MainWindowStartUp>(engine);
    m_engine = engine;
    m_login = login;
    if (m_main->s.ready())
        logIn(*m_main, login);
    return m_main.get();
}

namespace {

// Every list of the Data menu and the record window it opens, in the order of their
// logins, so that one main window serves each login's lists.
QList<std::pair<const char *, Path>> dataMenuPaths()
{
    const Login inventory{.user = "mjones", .rights = {"inventory"}};
    const Login administrator{.user = "mjones",
                              .rights = {"administrator"},
                              .setUp = "UPDATE tbl_user SET userActive = 0 WHERE userID = 'aobrien'"};
    const Login technician{.user = "jsmith", .rights = {"technician"}};
    const Login purchaser{.user = "mjones", .rights = {"purchaser"}, .setUp = "UPDATE PO SET poWriter = 'mjones'"};
    const auto builtIn = [](const QString &title, const QString &word) {
        return QLatin1Char('\'') + title + QStringLiteral("' is a built-in Corvane ") + word
               + QStringLiteral(".  Any changes made to this ") + word
               + QStringLiteral(" will be permanent.\r\n\r\nAre you sure you want to edit this ") + word + QLatin1Char('?');
    };
    return {
        {"computers",
         {.login = inventory, .button = "Computers", .menu = "mnu_dataComputers", .list = "frm_compList",
          .caption = "Computer List", .keys = {"PC-0001", "PC-0002", "PC-0003", "SRV-0001"},
          .record = "frm_compDetail", .recordCaption = "Computer Details", .keyBox = "txt_compTag",
          .editKey = "PC-0002"}},
        {"peripherals",
         {.login = inventory, .button = "Peripherals", .menu = "mnu_dataPeripherals", .list = "frm_periphList",
          .caption = "Peripheral List", .keys = {"MN-0001", "MN-0002", "PR-0001"}, .record = "frm_periphDetail",
          .recordCaption = "Peripheral Details", .keyBox = "txt_periphTag", .editKey = "PR-0001"}},
        {"software assets",
         {.login = inventory, .button = "Software Assets", .menu = "mnu_dataSoftwareAssets",
          .list = "frm_softwareList", .caption = "Software Asset List", .keys = {"SW-0001", "SW-0002"},
          .countLabel = "lbl_spiListInfo", .record = "frm_spiDetail",
          .recordCaption = "Software Product Item Details", .add = "cmd_spiAdd", .edit = "cmd_spiEdit",
          .keyBox = "txt_spiTag", .editKey = "SW-0002"}},
        {"software signatures",
         {.login = inventory, .menu = "mnu_dataDetectableSoftware", .list = "frm_dsList",
          .caption = "Detectable Software List", .keys = {"GAMES.EXE", "WINWORD.EXE"}, .record = "frm_dsDetail",
          .recordCaption = "Software Signature Details", .keyBox = "txt_dsEXE", .editKey = "WINWORD.EXE"}},
        {"documentation",
         {.login = inventory, .button = "Documentation", .menu = "mnu_dataDocumentation", .list = "frm_docList",
          .caption = "Documentation List", .keys = {"DOC-0001", "DOC-0002"}, .record = "frm_docDetail",
          .recordCaption = "Documentation Details", .keyBox = "txt_docTag", .editKey = "DOC-0002"}},
        {"reports",
         {.login = inventory, .button = "Reports", .menu = "mnu_dataReports", .list = "frm_reportList",
          .caption = "Report List",
          .keys = {"Computer Disk Space", "Computer Value by Manufacturer", "Computer Warranties",
                   "Computers by Location", "Computers by User", "Disposed Items", "Documentation Checked Out",
                   "Leased Computers", "Peripherals by Class", "Peripherals by Computer", "Software Asset Allocation",
                   "Software Asset Report (by Software Product)", "Software Detected by Computer"},
          .option = "opt_Inventory", .record = "frm_reportDetail", .recordCaption = "Report Details",
          .addCaption = "Add", .editCaption = "Design", .keyBox = "txt_repTitle", .editKey = "Computers by Location",
          .editPrompt = builtIn("Computers by Location", "report"),
          .viewer = "frm_vsPrint"}},
        {"graphs, inventory",
         {.login = inventory, .button = "Graphs", .menu = "mnu_dataGraphs", .list = "frm_graphList",
          .caption = "Graph List",
          .keys = {"Computer Value by Location", "Computers by Location", "Computers by Manufacturer",
                   "Computers by Operating System", "Computers per User", "Peripherals by Class",
                   "Software Licenses by Product"},
          .option = "opt_Inventory", .record = "frm_graphDetail", .recordCaption = "Graph Details",
          .editCaption = "Desig&n", .keyBox = "txt_graphTitle", .editKey = "Computers by Location",
          .editPrompt = builtIn("Computers by Location", "graph"),
          .viewer = "frm_teeChart"}},
        {"users",
         {.login = administrator, .button = "Users", .menu = "mnu_dataUsers", .list = "frm_userList",
          .caption = "User List", .keys = {"guest", "jsmith", "mjones"}, .record = "frm_userDetail",
          .recordCaption = "User Details", .keyBox = "txt_userID", .editKey = "jsmith"}},
        {"help desk",
         {.login = technician, .button = "Help Desk", .menu = "mnu_dataHelpDesk", .list = "frm_helpDeskList",
          .caption = "Help Desk List (Filtered)", .keys = {"1001"}, .record = "frm_helpDeskDetail",
          .recordCaption = "Ticket Details", .keyBox = "txt_eventNo", .newKey = "1003", .editKey = "1001"}},
        {"knowledge base",
         {.login = technician, .button = "Knowledge Base", .menu = "mnu_dataKnowledgeBase", .list = "frm_kbList",
          .caption = "Knowledge Base List", .keys = {"KB-1000"}, .record = "frm_kbDetail",
          .recordCaption = "Knowledge Base Details", .keyBox = "txt_kbID", .editKey = "KB-1000"}},
        {"graphs, technician",
         {.login = technician, .button = "Graphs", .menu = "mnu_dataGraphs", .list = "frm_graphList",
          .caption = "Graph List",
          .keys = {"Technician Hours by Ticket Type", "Tickets by Priority", "Tickets by Technician",
                   "Tickets by Type"},
          .option = "opt_helpDesk", .record = "frm_graphDetail", .recordCaption = "Graph Details",
          .editCaption = "Desig&n", .keyBox = "txt_graphTitle", .editKey = "Tickets by Type",
          .editPrompt = builtIn("Tickets by Type", "graph"),
          .viewer = "frm_teeChart"}},
        {"ticket priorities",
         {.login = technician, .menu = "mnu_dataGenEventPriority", .list = "frm_eventPriorityList",
          .caption = "Ticket Priorities", .keys = {"High", "Medium", "Low"}, .fixed = true,
          .record = "frm_eventPriorityDetail", .recordCaption = "Ticket Priority Details",
          .keyBox = "txt_eventPriority", .editKey = "Medium"}},
        {"ticket types",
         {.login = technician, .menu = "mnu_dataGenEventType", .list = "frm_eventTypeList",
          .caption = "Ticket Type List", .keys = {"Account", "Hardware", "Network", "Software"}, .fixed = true,
          .record = "frm_eventTypeDetail", .recordCaption = "Ticket Type Details", .keyBox = "txt_eventType",
          .editKey = "Hardware"}},
        {"purchase orders",
         {.login = purchaser, .button = "Purchase Orders", .menu = "mnu_dataPurchaseOrders", .list = "frm_poList",
          .caption = "Purchase Order List (Filtered)", .keys = {"1000"}, .record = "frm_poDetail",
          .recordCaption = "Purchase Order Details", .keyBox = "txt_poNumber", .newKey = "1001",
          .editKey = "1000"}},
        {"vendors",
         {.login = purchaser, .menu = "mnu_dataGenVendors", .list = "frm_vendorList",
          .caption = "Vendor/Manufacturer List",
          .keys = {"Contoso Software", "Fabrikam Printers", "Northwind Computers"}, .record = "frm_vendorDetail",
          .recordCaption = "Vendor & Manufacturer Details", .keyBox = "txt_vendor", .editKey = "Contoso Software"}},
        {"ship-to addresses",
         {.login = purchaser, .menu = "mnu_dataGenShipToAddresses", .list = "frm_shipToList",
          .caption = " Ship to List", .keys = {"Head Office"}, .fixed = true, .record = "frm_shipToDetail",
          .recordCaption = "Ship to Details", .addCaption = "Add", .editCaption = "Edit",
          .keyBox = "txt_shipID", .editKey = "Head Office"}},
        {"cost centers",
         {.login = purchaser, .menu = "mnu_dataGenCostCenters", .list = "frm_costCenterList",
          .caption = "Cost Center List", .keys = {"IT-100"}, .record = "frm_costCenterDetail",
          .recordCaption = "Cost Center Details", .keyBox = "txt_costCenter", .editKey = "IT-100"}},
    };
}

void addPathRows()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<Path>("path");
    for (const QString &e : testdb::engines())
        for (const auto &[name, path] : dataMenuPaths())
            QTest::addRow("%s, %s", qPrintable(e), name) << e << path;
}

}

void TestMainWindowPaths::listsAndTheirRecordWindows_data()
{
    addPathRows();
}

void TestMainWindowPaths::doubleClickOpensTheRecordInFront_data()
{
    addPathRows();
}

// The way of every list of the Data menu: its toolbar button (where it has one) and
// its menu command, each visible and enabled for a user of the right, open the list in
// the main window's workspace, active, on the rows the user may see; a second command
// brings the same window forward; closed, it unloads, and the next command opens the
// same window again. Add opens the record window in the workspace on a new record,
// whose Cancel takes the window away and gives the list back the keyboard; Edit opens
// it on the selected row, after the question a built-in definition asks, and
// Change/Close with nothing changed closes it without a word.
void TestMainWindowPaths::listsAndTheirRecordWindows()
{
    QFETCH(QString, engine);
    QFETCH(Path, path);
    MAIN_WINDOW(m, engine, path.login);
    frm_MDI &mdi = *m.mdi;
    QMdiArea &area = *mdi.mdiArea();
    RecordWindowGuard closeAfter{path.record};
    const qsizetype promptsBefore = m.s.ctx.messages.prompts().size();

    QList<QAction *> commands;
    if (!path.button.isEmpty())
        commands << toolbarButton(mdi, path.button);
    commands << mdi.findChild<QAction *>(path.menu);
    // The first command once more, after the list was closed.
    commands << commands.first();

    lists::ListWindow *list = nullptr;
    for (int i = 0; i < commands.size(); ++i) {
        QAction *command = commands.at(i);
        QVERIFY2(command, qPrintable(i == 0 && !path.button.isEmpty() ? path.button : path.menu));
        QVERIFY2(command->isVisible() && command->isEnabled(), qPrintable(command->text()));
        command->trigger();
        auto *opened = qobject_cast<lists::ListWindow *>(ctl::findForm(path.list));
        QVERIFY2(opened, qPrintable(command->text()));
        if (list)
            QCOMPARE(opened, list);
        list = opened;
        QVERIFY(ofItsOwnClass(*list, path.list));
        QVERIFY(list->isVisible());
        QMdiSubWindow *frame = area.activeSubWindow();
        QVERIFY(frame);
        QCOMPARE(frame->widget(), list);
        QCOMPARE(shownFrames(area), 1);
        QCOMPARE(list->windowTitle(), path.caption);
        QCOMPARE(frame->minimumSize() == frame->maximumSize(), path.fixed);
        QCOMPARE(!(frame->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)), path.fixed);
        QCOMPARE(shownKeys(*list->ctList1), path.keys);
        auto *count = list->findChild<QLabel *>(path.countLabel);
        QVERIFY2(count, qPrintable(path.countLabel));
        QCOMPARE(count->text(), QString::number(path.keys.size()) + QStringLiteral(" record(s)"));
        if (!path.option.isEmpty()) {
            auto *option = list->findChild<QRadioButton *>(path.option);
            QVERIFY2(option && option->isChecked(), qPrintable(path.option));
        }
        if (list->definition().features & lists::ListDefinition::DatasheetView)
            QCOMPARE(list->cmd_datasheetView->isEnabled(), path.login.rights.contains(QLatin1String("administrator")));
        if (i == 0) {
            command->trigger();
            QCOMPARE(shownFrames(area), 1);
            QCOMPARE(activeWindow(area), list);
        }
        if (i < commands.size() - 1) {
            list->cmd_close->click();
            QVERIFY(!ctl::isFormLoaded(path.list));
            QVERIFY(!list->isVisible());
        }
    }

    for (const QString &button : {path.add, path.edit}) {
        const bool adding = button == path.add;
        auto *open = list->findChild<QPushButton *>(button);
        QVERIFY2(open && open->isVisible() && open->isEnabled(), qPrintable(button));
        // Opened from the main window, no list is a picker whose Edit assigns.
        QCOMPARE(open->text(), adding ? path.addCaption : path.editCaption);
        if (!adding) {
            list->ctList1->setSelectedRow(list->ctList1->findRow(path.editKey, -1, 1, false, true));
            if (!path.editPrompt.isEmpty())
                m.s.ctx.messages.expect(ctl::MsgAnswer::Yes);
        }
        open->click();
        QWidget *record = ctl::findForm(path.record);
        QVERIFY2(record, qPrintable(button));
        QVERIFY(ofItsOwnClass(*record, path.record));
        QVERIFY(record->isVisible());
        QPointer<QMdiSubWindow> frame = area.activeSubWindow();
        QVERIFY(frame);
        QCOMPARE(frame->widget(), record);
        QCOMPARE(shownFrames(area), 2);
        QCOMPARE(record->windowTitle(), path.recordCaption);
        auto *close = record->findChild<QPushButton *>(QStringLiteral("cmd_close"));
        QVERIFY(close);
        QCOMPARE(close->text(), adding ? QStringLiteral("Add/Close") : QStringLiteral("Change/Close"));
        auto *key = record->findChild<QLineEdit *>(path.keyBox);
        QVERIFY2(key, qPrintable(path.keyBox));
        QCOMPARE(key->text(), adding ? path.newKey : path.editKey);
        QCOMPARE(m.s.ctx.messages.texts().mid(promptsBefore),
                 adding || path.editPrompt.isEmpty() ? QStringList{} : QStringList{path.editPrompt});

        (adding ? record->findChild<QPushButton *>(QStringLiteral("cmd_cancel")) : close)->click();
        QTRY_VERIFY(!ctl::isFormLoaded(path.record));
        QVERIFY(!record->isVisible());
        // Its frame goes, also where the window is kept for its next opening.
        QTRY_VERIFY(!frame);
        QCOMPARE(shownFrames(area), 1);
        QCOMPARE(activeWindow(area), list);
    }
    QCOMPARE(m.s.ctx.messages.prompts().size() - promptsBefore, path.editPrompt.isEmpty() ? 0 : 1);
    list->cmd_close->click();
    QCOMPARE(shownFrames(area), 0);
}

// A double click on a row, as the mouse gives it (press, release, double click,
// release), opens the row in its record window (a report or graph in its viewer),
// which is the active window and lies on top of the workspace: the release that ends
// the double click leaves the list behind it.
void TestMainWindowPaths::doubleClickOpensTheRecordInFront()
{
    QFETCH(QString, engine);
    QFETCH(Path, path);
    MainWindowStartUp &m = *mainWindow(engine, path.login);
    if (!m.s.failReason().isEmpty())
        QFAIL(qPrintable(m.s.failReason()));
    if (!m.s.ready())
        QSKIP(qPrintable(m.s.skipReason()));
    QMdiArea &area = *m.mdi->mdiArea();
    const bool viewing = !path.viewer.isEmpty();
    const QString opens = viewing ? path.viewer : path.record;
    RecordWindowGuard closeAfter{opens};

    QAction *command = m.mdi->findChild<QAction *>(path.menu);
    QVERIFY2(command, qPrintable(path.menu));
    command->trigger();
    auto *list = qobject_cast<lists::ListWindow *>(ctl::findForm(path.list));
    QVERIFY(list && list->isVisible());
    ctl::ListControl &rows = *list->ctList1;
    const int row = rows.findRow(path.editKey, -1, 1, false, true);
    QVERIFY2(row >= 0, qPrintable(path.editKey));
    const QPoint at = rows.visualRect(rows.model()->index(row, 0)).center();
    if (!viewing && !path.editPrompt.isEmpty())
        m.s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    // A graph that asks for its filter first is shown without one.
    m.s.ctx.modals.answerEveryDialog([](QDialog &) { return int(QDialog::Rejected); });
    QTest::mousePress(rows.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(rows.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(rows.viewport(), Qt::LeftButton, {}, at);

    QTRY_VERIFY2(ctl::findForm(opens) && ctl::findForm(opens)->isVisible(), qPrintable(opens));
    m.s.ctx.modals.answerEveryDialog({});
    QWidget *opened = ctl::findForm(opens);
    if (!viewing) {
        auto *key = opened->findChild<QLineEdit *>(path.keyBox);
        QVERIFY2(key, qPrintable(path.keyBox));
        QCOMPARE(key->text(), path.editKey);
    }
    QCoreApplication::processEvents();
    QVERIFY(area.activeSubWindow());
    QCOMPARE(area.activeSubWindow()->widget(), opened);
    QList<QMdiSubWindow *> stacked = area.subWindowList(QMdiArea::StackingOrder);
    stacked.removeIf([](const QMdiSubWindow *frame) { return !frame->isVisible(); });
    QCOMPARE(stacked.size(), 2);
    QCOMPARE(stacked.last()->widget(), opened);
    QCOMPARE(stacked.first()->widget(), list);

    if (viewing)
        stacked.last()->close();
    else
        opened->findChild<QPushButton *>(QStringLiteral("cmd_close"))->click();
    QTRY_VERIFY(!ctl::isFormLoaded(opens));
    list->cmd_close->click();
    QCOMPARE(shownFrames(area), 0);
}

// The ticket list refreshes itself, however the main window opens it.
void TestMainWindowPaths::ticketListRefreshesItself()
{
    QFETCH(QString, engine);
    MAIN_WINDOW(m, engine, {.user = "jsmith", .rights = {"technician"}});
    const qsizetype promptsBefore = m.s.ctx.messages.prompts().size();
    for (QAction *command : {toolbarButton(*m.mdi, QStringLiteral("Help Desk")), m.mdi->mnu_dataHelpDesk}) {
        QVERIFY(command);
        command->trigger();
        auto *list = qobject_cast<helpdesk::frm_helpDeskList *>(ctl::findForm(QStringLiteral("frm_helpDeskList")));
        QVERIFY(list);
        QVERIFY(list->autoRefreshOn());
        list->cmd_close->click();
    }
    QCOMPARE(m.s.ctx.messages.prompts().size(), promptsBefore);
}

namespace {

// One who keeps the inventory and runs the program.
const Login Keeper{.user = "mjones", .rights = {"inventory", "administrator"}};

}

void TestMainWindowPaths::closedWindowsLeaveTheWorkspace_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    for (const QString &e : testdb::engines()) {
        // Backup copies the back-end's file; a server has none.
        if (e == QLatin1String("sqlite"))
            QTest::addRow("%s, backup cancelled", qPrintable(e)) << e << "mnu_ToolsBackupDatabase";
        QTest::addRow("%s, connection wizard left", qPrintable(e)) << e << "mnu_FileDatabaseConnectionSettings";
    }
}

// A closed window is gone from the workspace, though it is kept for its next opening:
// after lists and their record windows were opened and closed, the Window menu lists
// only the windows open, choosing one activates it, and no frame stands empty, not when
// a maximized window closes, nor after a maintenance command that closes every window
// and is then cancelled.
void TestMainWindowPaths::closedWindowsLeaveTheWorkspace()
{
    QFETCH(QString, engine);
    QFETCH(QString, command);
    MAIN_WINDOW(m, engine, Keeper);
    frm_MDI &mdi = *m.mdi;
    QMdiArea &area = *mdi.mdiArea();
    const auto open = [&](const char *menu, const char *name) {
        mdi.findChild<QAction *>(QLatin1String(menu))->trigger();
        return qobject_cast<lists::ListWindow *>(ctl::findForm(QLatin1String(name)));
    };

    // A while of work: lists opened and closed, each after a record window of its own
    // (kept for the next opening, or made anew).
    const std::pair<const char *, const char *> shownLists[] = {{"mnu_dataComputers", "frm_compList"},
                                                                {"mnu_dataPeripherals", "frm_periphList"},
                                                                {"mnu_dataUsers", "frm_userList"},
                                                                {"mnu_dataReports", "frm_reportList"}};
    for (int round = 1; round <= 2; ++round) {
        for (const auto &[menu, name] : shownLists) {
            lists::ListWindow *list = open(menu, name);
            QVERIFY2(list, name);
            list->findChild<QPushButton *>(QStringLiteral("cmd_add"))->click();
            QWidget *record = activeWindow(area);
            QVERIFY2(record && record != list, name);
            record->findChild<QPushButton *>(QStringLiteral("cmd_cancel"))->click();
            list->cmd_close->click();
        }
    }
    CHECK_OPEN_WINDOWS(mdi, {});

    // The datasheet's options stay loaded with their choices while the grid they
    // opened is shown, but no longer as a window of the workspace.
    lists::ListWindow *computers = open("mnu_dataComputers", "frm_compList");
    QVERIFY(computers);
    computers->cmd_datasheetView->click();
    QWidget *options = activeWindow(area);
    QVERIFY(options && options->objectName() == QLatin1String("frm_preDataSheet"));
    options->findChild<QPushButton *>(QStringLiteral("cmd_View"))->click();
    CHECK_OPEN_WINDOWS(mdi, {"Computer List", "Datasheet View"});
    area.activeSubWindow()->close();
    computers->cmd_datasheetView->click();
    QCOMPARE(activeWindow(area), options);
    CHECK_OPEN_WINDOWS(mdi, {"Computer List", "Datasheet Options"});
    options->findChild<QPushButton *>(QStringLiteral("cmd_cancel"))->click();
    computers->cmd_close->click();
    CHECK_OPEN_WINDOWS(mdi, {});

    // A maximized record window closed over two lists.
    QVERIFY(open("mnu_dataComputers", "frm_compList"));
    lists::ListWindow *peripherals = open("mnu_dataPeripherals", "frm_periphList");
    QVERIFY(peripherals);
    CHECK_OPEN_WINDOWS(mdi, {"Computer List", "Peripheral List"});
    peripherals->findChild<QPushButton *>(QStringLiteral("cmd_add"))->click();
    QMdiSubWindow *record = area.activeSubWindow();
    QVERIFY(record && record->widget() != peripherals);
    CHECK_OPEN_WINDOWS(mdi, {"Computer List", "Peripheral List", "Peripheral Details"});
    area.setActiveSubWindow(record);
    record->showMaximized();
    record->widget()->findChild<QPushButton *>(QStringLiteral("cmd_cancel"))->click();
    CHECK_OPEN_WINDOWS(mdi, {"Computer List", "Peripheral List"});

    // The command closes every window and is cancelled: backup at its file dialog (the
    // session restarts with a login), the connection wizard at its first page.
    m.s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    if (command == QLatin1String("mnu_ToolsBackupDatabase")) {
        // Backup needs the file to itself: the fixture lets go of it.
        m.s.backEndConnection().close();
        m.s.ctx.messages.answerFile(std::nullopt);
        m.s.loginWith(Keeper.user, QString());
    }
    mdi.findChild<QAction *>(command)->trigger();
    CHECK_OPEN_WINDOWS(mdi, {});

    QVERIFY(open("mnu_dataComputers", "frm_compList"));
    CHECK_OPEN_WINDOWS(mdi, {"Computer List"});
    qobject_cast<lists::ListWindow *>(activeWindow(area))->cmd_close->click();
    CHECK_OPEN_WINDOWS(mdi, {});
}

void TestMainWindowPaths::fixedSizeWindowsKeepTheirFrame_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("listMenu"); // opens the list that is maximized
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("opener"); // the list's button or the main window's command that opens the window
    QTest::addColumn<QString>("window");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, report details", qPrintable(e))
            << e << "mnu_dataReports" << "frm_reportList" << "cmd_add" << "frm_reportDetail";
        QTest::addRow("%s, configuration", qPrintable(e))
            << e << "mnu_dataComputers" << "frm_compList" << "mnu_ToolsConfigureCorvane" << "frm_configureCorvane";
        QTest::addRow("%s, column settings", qPrintable(e))
            << e << "mnu_dataComputers" << "frm_compList" << "cmd_configureList" << "frm_listBoxSettings";
        // Of a size its layout fixes, without a fixed border.
        QTest::addRow("%s, user details", qPrintable(e))
            << e << "mnu_dataUsers" << "frm_userList" << "cmd_add" << "frm_userDetail";
    }
}

// A window of fixed size opens in its frame, title bar and all, while another window is
// maximized, and stays so when it is chosen from the Window menu after the other was
// maximized once more; its frame offers no maximize.
void TestMainWindowPaths::fixedSizeWindowsKeepTheirFrame()
{
    QFETCH(QString, engine);
    QFETCH(QString, listMenu);
    QFETCH(QString, list);
    QFETCH(QString, opener);
    QFETCH(QString, window);
    MAIN_WINDOW(m, engine, Keeper);
    frm_MDI &mdi = *m.mdi;
    QMdiArea &area = *mdi.mdiArea();
    RecordWindowGuard closeAfter{window};
    const qsizetype promptsBefore = m.s.ctx.messages.prompts().size();

    mdi.findChild<QAction *>(listMenu)->trigger();
    auto *shown = qobject_cast<lists::ListWindow *>(ctl::findForm(list));
    QVERIFY(shown);
    QPointer<QMdiSubWindow> listFrame = area.activeSubWindow();
    QVERIFY(listFrame && listFrame->widget() == shown);
    listFrame->showMaximized();
    QVERIFY(listFrame->isMaximized());

    if (opener.startsWith(QLatin1String("mnu_")))
        mdi.findChild<QAction *>(opener)->trigger();
    else
        shown->findChild<QAbstractButton *>(opener)->click();
    QWidget *fixed = ctl::findForm(window);
    QVERIFY(fixed);
    for (int opening = 1; opening <= 2; ++opening) {
        QVERIFY(fixed->isVisible());
        const QMdiSubWindow *frame = area.activeSubWindow();
        QVERIFY(frame);
        QCOMPARE(frame->widget(), fixed);
        QVERIFY(!frame->isMaximized());
        QVERIFY(!(frame->windowState() & Qt::WindowMaximized));
        QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Its title bar stands above it, inside the frame.
        QVERIFY2(fixed->y() >= frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame),
                 qPrintable(QString::number(fixed->y())));
        QVERIFY(frame->rect().contains(fixed->geometry()));
        if (opening == 1) {
            area.setActiveSubWindow(listFrame);
            listFrame->showMaximized();
            QVERIFY(listFrame->isMaximized());
            Q_EMIT mdi.mnu_WindowWindowList->aboutToShow();
            const QList<QAction *> entries = mdi.mnu_WindowWindowList->actions();
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&](const QAction *a) { return a->text() == fixed->windowTitle(); });
            QVERIFY(entry != entries.end());
            (*entry)->trigger();
        }
    }

    fixed->findChild<QPushButton *>(QStringLiteral("cmd_cancel"))->click();
    QTRY_VERIFY(!ctl::isFormLoaded(window));
    shown->cmd_close->click();
    QCOMPARE(m.s.ctx.messages.prompts().size(), promptsBefore);
}

void TestMainWindowPaths::ownCloseButtonGivesTheFocusBack_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("listMenu");
    QTest::addColumn<QString>("listCaption");
    QTest::addColumn<QStringList>("buttons"); // clicked in turn, each in the window then active
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("closeButton");
    for (const QString &e : testdb::engines()) {
        const auto computers = [&](const char *what) -> QTestData & {
            return QTest::addRow("%s, %s", qPrintable(e), what) << e << "mnu_dataComputers" << "Computer List";
        };
        computers("datasheet options") << QStringList{"cmd_datasheetView"} << "frm_preDataSheet" << "cmd_cancel";
        computers("datasheet view") << QStringList{"cmd_datasheetView", "cmd_View"} << "frm_dataSheet" << "cmd_close";
        computers("column settings") << QStringList{"cmd_configureList"} << "frm_listBoxSettings" << "cmd_cancel";
        QTest::addRow("%s, user details", qPrintable(e))
            << e << "mnu_dataUsers" << "User List" << QStringList{"cmd_add"} << "frm_userDetail" << "cmd_cancel";
    }
}

// A window opened from a list and closed by its own button leaves no frame behind, and
// the list that opened it is the active window again, not another window open beside
// it (the report list, opened first).
void TestMainWindowPaths::ownCloseButtonGivesTheFocusBack()
{
    QFETCH(QString, engine);
    QFETCH(QString, listMenu);
    QFETCH(QString, listCaption);
    QFETCH(QStringList, buttons);
    QFETCH(QString, window);
    QFETCH(QString, closeButton);
    MAIN_WINDOW(m, engine, Keeper);
    frm_MDI &mdi = *m.mdi;
    QMdiArea &area = *mdi.mdiArea();
    RecordWindowGuard closeAfter{window};
    // The datasheet's options stay loaded after View; they go with the case.
    RecordWindowGuard optionsAfter{QStringLiteral("frm_preDataSheet")};

    mdi.findChild<QAction *>(QStringLiteral("mnu_dataReports"))->trigger();
    auto *reports = qobject_cast<lists::ListWindow *>(ctl::findForm(QStringLiteral("frm_reportList")));
    QVERIFY(reports);
    mdi.findChild<QAction *>(listMenu)->trigger();
    auto *list = qobject_cast<lists::ListWindow *>(activeWindow(area));
    QVERIFY(list && list != reports);
    for (const QString &button : buttons) {
        auto *clicked = activeWindow(area)->findChild<QAbstractButton *>(button);
        QVERIFY2(clicked, qPrintable(button));
        clicked->click();
    }
    QWidget *opened = activeWindow(area);
    QVERIFY(opened);
    QCOMPARE(opened->objectName(), window);

    opened->findChild<QAbstractButton *>(closeButton)->click();
    // Whatever the workspace does once its closed frame is gone counts too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QWidget *active = activeWindow(area);
    QVERIFY2(active == list, qPrintable(active ? active->windowTitle() : QStringLiteral("no window")));
    CHECK_OPEN_WINDOWS(mdi, {"Report List", listCaption});
    list->cmd_close->click();
    reports->cmd_close->click();
    CHECK_OPEN_WINDOWS(mdi, {});
}

// A datasheet the user resized and closed opens again at that size, the active window,
// and comes back to it whenever it is activated: every row of the computer list shown.
void TestMainWindowPaths::datasheetReturnsToItsLayout()
{
    QFETCH(QString, engine);
    MAIN_WINDOW(m, engine, Keeper);
    frm_MDI &mdi = *m.mdi;
    QMdiArea &area = *mdi.mdiArea();
    RecordWindowGuard closeAfter{QStringLiteral("frm_dataSheet")};
    RecordWindowGuard optionsAfter{QStringLiteral("frm_preDataSheet")};
    mdi.mnu_dataComputers->trigger();
    auto *computers = qobject_cast<lists::ListWindow *>(activeWindow(area));
    QVERIFY(computers);
    const auto openSheet = [&] {
        computers->cmd_datasheetView->click();
        activeWindow(area)->findChild<QPushButton *>(QStringLiteral("cmd_View"))->click();
        QWidget *sheet = activeWindow(area);
        return sheet && sheet->objectName() == QLatin1String("frm_dataSheet") ? sheet : nullptr;
    };

    QWidget *sheet = openSheet();
    QVERIFY(sheet);
    // Moved to the workspace's corner and made larger, within the workspace.
    const QRect left(QPoint(0, 0), (sheet->parentWidget()->size() + QSize(60, 40)).boundedTo(area.viewport()->size()));
    sheet->parentWidget()->setGeometry(left);
    sheet->findChild<QPushButton *>(QStringLiteral("cmd_close"))->click();

    sheet = openSheet();
    QVERIFY(sheet);
    QWidget *frame = sheet->parentWidget();
    QCOMPARE(frame->geometry(), left);
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(computers->parentWidget()));
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(frame));
    QCOMPARE(activeWindow(area), sheet);
    QCOMPARE(frame->geometry(), left);
    auto *grid = sheet->findChild<QTableView *>(QStringLiteral("dg_dataSheet"));
    QCOMPARE(grid->model()->rowCount(), 4);
    QVERIFY(grid->rowViewportPosition(3) + grid->rowHeight(3) <= grid->viewport()->height());
    sheet->findChild<QPushButton *>(QStringLiteral("cmd_close"))->click();
    computers->cmd_close->click();
}

namespace {

const QString KeepChange = QStringLiteral("Are you sure you want to cancel this update and close the form?");
const QString Typed = QStringLiteral("Zq");

// The path's record window, opened by its list's Edit on the path's row, the list
// opened by its Data menu command; none when either did not open.
ctl::RecordWindow *openForEdit(MainWindowStartUp &m, const Path &path)
{
    m.mdi->findChild<QAction *>(path.menu)->trigger();
    auto *list = qobject_cast<lists::ListWindow *>(ctl::findForm(path.list));
    if (!list)
        return nullptr;
    list->ctList1->setSelectedRow(list->ctList1->findRow(path.editKey, -1, 1, false, true));
    if (!path.editPrompt.isEmpty())
        m.s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    list->findChild<QPushButton *>(path.edit)->click();
    return qobject_cast<ctl::RecordWindow *>(ctl::findForm(path.record));
}

// What a text box or a multi-line box of a record window shows.
QString textOf(const QWidget &box)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(&box))
        return line->text();
    return static_cast<const QPlainTextEdit &>(box).toPlainText();
}

// The first box the record window shows for a text or note field of its row, its key
// only where it has no other: where the user types.
QWidget *textBox(ctl::RecordWindow &record, const Path &path)
{
    QWidget *key = nullptr;
    for (QWidget *box : record.findChildren<QWidget *>()) {
        const auto *line = qobject_cast<QLineEdit *>(box);
        const auto *note = qobject_cast<QPlainTextEdit *>(box);
        if ((!line && !note) || !box->isVisible() || !box->isEnabled() || (line ? line->isReadOnly() : note->isReadOnly()))
            continue;
        const ctl::FieldBinding *binding = record.bindings().bindingOf(box);
        if (!binding
            || !(dynamic_cast<const ctl::TextBoxEditor *>(&binding->editor())
                 || dynamic_cast<const ctl::NoteBoxEditor *>(&binding->editor())))
            continue;
        if (box->objectName() != path.keyBox)
            return box;
        key = box;
    }
    return key;
}

// Types the text into the box in place of what it holds, and leaves it for the next
// control when `leave`: the row is then being edited, else the box holds an entry not
// yet written.
void typeInto(QWidget &mainWindow, ctl::RecordWindow &record, QWidget &box, const QString &text, bool leave)
{
    mainWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    box.setFocus(Qt::OtherFocusReason);
    if (auto *line = qobject_cast<QLineEdit *>(&box))
        line->selectAll();
    else
        static_cast<QPlainTextEdit &>(box).selectAll();
    QTest::keyClicks(&box, text);
    QCOMPARE(textOf(box), text);
    if (leave)
        QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(record.dataControl().editMode() != db::adEditNone, leave);
    QCOMPARE(record.bindings().hasPending(), !leave);
}

// The main window closed as its close box closes it; whether it stayed open.
bool mainWindowKept(frm_MDI &mdi)
{
    QCloseEvent close;
    try {
        QCoreApplication::sendEvent(&mdi, &close);
    } catch (const ctl::ProgramEnded &) {
        return false;
    }
    return !close.isAccepted();
}

// The record window's Cancel, which asks nothing, and the list it was opened from closed.
void closeUnsaved(const Path &path)
{
    if (QWidget *record = ctl::findForm(path.record))
        record->findChild<QPushButton *>(QStringLiteral("cmd_cancel"))->click();
    QTRY_VERIFY(!ctl::isFormLoaded(path.record));
    if (auto *list = qobject_cast<lists::ListWindow *>(ctl::findForm(path.list)))
        list->cmd_close->click();
}

}

void TestMainWindowPaths::closingAllWindowsAsksAboutEveryChange_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<Path>("path");
    QTest::addColumn<bool>("left");
    for (const QString &e : testdb::engines())
        for (const auto &[name, path] : dataMenuPaths()) {
            QTest::addRow("%s, %s, edited and left", qPrintable(e), name) << e << path << true;
            QTest::addRow("%s, %s, being typed", qPrintable(e), name) << e << path << false;
        }
}

// Every record window holding a change, a field edited and left or an entry still
// being typed, is asked about it when the main window closes, and No keeps the
// window, with what was typed, and the program open.
void TestMainWindowPaths::closingAllWindowsAsksAboutEveryChange()
{
    QFETCH(QString, engine);
    QFETCH(Path, path);
    QFETCH(bool, left);
    MAIN_WINDOW(m, engine, path.login);
    RecordWindowGuard closeAfter{path.record};
    ctl::RecordWindow *record = openForEdit(m, path);
    QVERIFY2(record, qPrintable(path.record));
    QWidget *box = textBox(*record, path);
    QVERIFY(box);
    typeInto(*m.mdi, *record, *box, Typed, left);
    if (QTest::currentTestFailed())
        return;
    ScriptedMessageService &messages = m.s.ctx.messages;
    const qsizetype asked = messages.texts().size();

    messages.expect(ctl::MsgAnswer::No);
    QVERIFY(mainWindowKept(*m.mdi));
    QVERIFY(messages.verifyAllUsed());
    QCOMPARE(messages.texts().mid(asked), QStringList{KeepChange});
    QCOMPARE(ctl::findForm(path.record), record);
    QVERIFY(ctl::isOpen(*record));
    QCOMPARE(textOf(*box), Typed);
    closeUnsaved(path);
    QCOMPARE(messages.texts().size(), asked + 1);
}

namespace {

// The row of the path's record in its table, and the column of its key.
std::pair<QString, QString> tableOf(const Path &path)
{
    static const QHash<QString, std::pair<QString, QString>> tables{
        {QStringLiteral("frm_userDetail"), {QStringLiteral("tbl_user"), QStringLiteral("userID")}},
        {QStringLiteral("frm_periphDetail"), {QStringLiteral("Peripheral"), QStringLiteral("periphTag")}},
        {QStringLiteral("frm_spiDetail"), {QStringLiteral("SftProductItem"), QStringLiteral("spiTag")}},
        {QStringLiteral("frm_docDetail"), {QStringLiteral("Documentation"), QStringLiteral("docTag")}},
    };
    return tables.value(path.record);
}

QString storedValue(MainWindowStartUp &m, const Path &path, const QString &field)
{
    const auto [table, key] = tableOf(path);
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(field, table, key, db::Dialect::textLiteral(path.editKey)),
            m.s.backEndConnection(), db::adOpenForwardOnly, db::adLockReadOnly);
    return rs.value(field).toString();
}

}

void TestMainWindowPaths::aRefusedCloseLeavesNothingPending_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<Path>("path");
    QTest::addColumn<bool>("closeBox");
    for (const QString &e : testdb::engines())
        for (const auto &[name, path] : dataMenuPaths()) {
            if (tableOf(path).first.isEmpty())
                continue;
            QTest::addRow("%s, %s, close box", qPrintable(e), name) << e << path << true;
            QTest::addRow("%s, %s, main window closed", qPrintable(e), name) << e << path << false;
        }
}

// A window kept loaded for the run (user, peripheral, software item, documentation)
// that keeps its change when its close box or the main window's asks: minimizing,
// restoring and minimizing it again asks nothing and closes nothing, and its change,
// still there, is saved by its Change/Close.
void TestMainWindowPaths::aRefusedCloseLeavesNothingPending()
{
    QFETCH(QString, engine);
    QFETCH(Path, path);
    QFETCH(bool, closeBox);
    MAIN_WINDOW(m, engine, path.login);
    RecordWindowGuard closeAfter{path.record};
    ctl::RecordWindow *record = openForEdit(m, path);
    QVERIFY2(record, qPrintable(path.record));
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow *>(record->parentWidget());
    QVERIFY(frame);
    QWidget *box = textBox(*record, path);
    QVERIFY(box);
    const QString field = record->bindings().bindingOf(box)->field();
    // Each case stores a text of its own in the back-end the cases share.
    const QString typed = closeBox ? QStringLiteral("Zq") : QStringLiteral("Zr");
    QVERIFY(storedValue(m, path, field) != typed);
    typeInto(*m.mdi, *record, *box, typed, false);
    if (QTest::currentTestFailed())
        return;
    ScriptedMessageService &messages = m.s.ctx.messages;
    const qsizetype asked = messages.texts().size();

    messages.expect(ctl::MsgAnswer::No);
    if (closeBox)
        QVERIFY(!frame->close());
    else
        QVERIFY(mainWindowKept(*m.mdi));
    QVERIFY(messages.verifyAllUsed());
    QCOMPARE(messages.texts().mid(asked), QStringList{KeepChange});

    frame->showMinimized();
    QVERIFY(frame && frame->isMinimized());
    frame->showNormal();
    QVERIFY(frame && record->isVisible());
    frame->showMinimized();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(messages.texts().size(), asked + 1);
    QCOMPARE(ctl::findForm(path.record), record);
    QVERIFY(frame);
    QCOMPARE(frame->widget(), record);
    QVERIFY(frame->isVisible() && frame->isMinimized());

    frame->showNormal();
    QCOMPARE(textOf(*box), typed);
    record->findChild<QPushButton *>(QStringLiteral("cmd_close"))->click();
    QTRY_VERIFY(!ctl::isFormLoaded(path.record));
    QCOMPARE(storedValue(m, path, field), typed);
    QCOMPARE(messages.texts().size(), asked + 1);
    closeUnsaved(path);
}

void TestMainWindowPaths::theFirstWindowKeepingItsChangeEndsTheAsking_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    for (const QString &e : testdb::engines()) {
        // Backup copies the back-end's file; a server has none.
        if (e == QLatin1String("sqlite"))
            QTest::addRow("%s, backup", qPrintable(e)) << e << "mnu_ToolsBackupDatabase";
        QTest::addRow("%s, connection settings", qPrintable(e)) << e << "mnu_FileDatabaseConnectionSettings";
    }
}

// A computer and a ticket, each holding a change, when a command must close every
// window: the first window asked keeps its change, and the other is neither asked nor
// closed; the command stops with nothing more asked.
void TestMainWindowPaths::theFirstWindowKeepingItsChangeEndsTheAsking()
{
    QFETCH(QString, engine);
    QFETCH(QString, command);
    const Login technician{.user = "jsmith", .rights = {"inventory", "administrator", "technician"}};
    MAIN_WINDOW(m, engine, technician);
    QList<Path> paths;
    for (const auto &[name, path] : dataMenuPaths())
        if (path.record == QLatin1String("frm_compDetail") || path.record == QLatin1String("frm_helpDeskDetail"))
            paths << path;
    QCOMPARE(paths.size(), 2);
    RecordWindowGuard computerAfter{paths.first().record};
    RecordWindowGuard ticketAfter{paths.last().record};
    QList<QWidget *> boxes;
    for (const Path &path : paths) {
        ctl::RecordWindow *record = openForEdit(m, path);
        QVERIFY2(record, qPrintable(path.record));
        QWidget *box = textBox(*record, path);
        QVERIFY(box);
        typeInto(*m.mdi, *record, *box, Typed, path.record == QLatin1String("frm_compDetail"));
        if (QTest::currentTestFailed())
            return;
        boxes << box;
    }
    ScriptedMessageService &messages = m.s.ctx.messages;
    const qsizetype asked = messages.texts().size();

    messages.expect(ctl::MsgAnswer::Yes);
    messages.expect(ctl::MsgAnswer::No);
    m.mdi->findChild<QAction *>(command)->trigger();
    QVERIFY(messages.verifyAllUsed());
    const QStringList shown = messages.texts().mid(asked);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last(), KeepChange);
    QCOMPARE(m.s.wizard.shownModal + m.s.wizard.shownModeless, 0);
    QVERIFY(m.s.session->dbConn.isOpen());
    for (int i = 0; i < paths.size(); ++i) {
        QWidget *record = ctl::findForm(paths.at(i).record);
        QVERIFY2(record && ctl::isOpen(*record), qPrintable(paths.at(i).record));
        QCOMPARE(textOf(*boxes.at(i)), Typed);
    }
    for (const Path &path : paths)
        closeUnsaved(path);
    QCOMPARE(messages.texts().size(), asked + 2);
}

QTEST_MAIN(TestMainWindowPaths)
#include "tst_main_window_paths.moc"
