#include "comp_detail_lists.h"
#include "list_control.h"
#include "list_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

using ctl::MsgAnswer;
using ctl::MsgIcon;

namespace {

// The computer window as the lists see it: a tag, the pending history lines, and
// whether the computer row may be stored before another window opens.
class TestHost final : public hardware::CompDetailHost {
public:
    QString compTag() const override { return tag; }
    void appendPendingHistory(const QString &line) override { pending += line; }
    bool storeBeforeChildWindow() override
    {
        ++stores;
        return storeAllowed;
    }
    void focusTag() override { ++tagFocused; }
    int currentPage() const override { return page; }
    void refillPeripherals() override {}

    QString tag;
    QString pending;
    bool storeAllowed = true;
    int stores = 0;
    int tagFocused = 0;
    int page = 3;
};

// The lists of one computer in a window of their own, logged in as guest on the
// sample back-end, with the windows of later work replaced by openers that record
// how they were asked to open.
class Fixture {
public:
    explicit Fixture(StartUp &s, const QString &tag) : m_s(s)
    {
        logInAsGuest(s);
        host.tag = tag;
        lists = new hardware::CompDetailLists(*s.session, host, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(lists->drivesAndPeripheralsPane());
        layout->addWidget(lists->softwarePane());
        layout->addWidget(lists->ticketsPane());
        for (const char *name : {"frm_ComputerDiskDetail", "frm_periphList", "frm_periphDetail", "frm_allocateSft",
                                 "frm_helpDeskDetail"}) {
            const QString window = QLatin1String(name);
            s.session->setWindowOpener(window, [this, window](const QStringList &args) {
                opened << (QStringList{window} + args).join(QLatin1Char(' '));
                if (whileOpen)
                    whileOpen();
            });
        }
    }

    void fillAll()
    {
        lists->fill_list_compDrives();
        lists->fill_list_compPeripherals();
        lists->fill_list_compSoftware();
        lists->fill_list_compTickets();
    }

    // Selects exactly these rows, the first as the current one.
    static void select(ctl::ListControl *list, const QList<int> &rows)
    {
        list->setSelectedRow(rows.isEmpty() ? -1 : rows.first());
        for (const int r : rows)
            list->setRowSelected(r, true);
    }

    QStringList rows(const QString &sql) { return firstColumn(m_s.backEndConnection(), sql); }

    TestHost host;
    QStringList opened;
    std::function<void()> whileOpen;
    QWidget window;
    hardware::CompDetailLists *lists = nullptr; // a child of the window

private:
    StartUp &m_s;
};

QStringList keys(const ctl::ListControl *list)
{
    QStringList k;
    for (int r = 0; r < list->rowCount(); ++r)
        k << list->cellText(r, 1);
    return k;
}

QString day(StartUp &s, int y, int m, int d)
{
    return s.backEndConnection().dialect().dateLiteral(QDate(y, m, d));
}

// More rows for PC-0001 than the sample holds, so that every list shows its order.
void addRowsOfPc1(StartUp &s)
{
    s.backEnd(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES ('PC-0001', 'D:')"));
    s.backEnd(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES ('PC-0001', 'A:')"));
    s.backEnd(QStringLiteral("INSERT INTO Peripheral (PeriphTag, periphCompTag) VALUES ('KB-0001', 'PC-0001')"));
    s.backEnd(QStringLiteral("INSERT INTO SftLicense (compTag, sftProduct, sftEXE) VALUES ('PC-0001', 'Alpha Tool', 'ALPHA.EXE')"));
    s.backEnd(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('SW-0002', 'PC-0001')"));
    s.backEnd(QStringLiteral("INSERT INTO Event (EventNo, EventDate, eventCompTag) VALUES (1003, %1, 'PC-0001')").arg(day(s, 2004, 5, 1)));
    s.backEnd(QStringLiteral("INSERT INTO Event (EventNo, EventDate, eventCompTag) VALUES (1004, %1, 'PC-0001')").arg(day(s, 2004, 7, 1)));
}

const QRegularExpression errorBox(QStringLiteral("^-?\\d+\\n\\n\\S"));

}

class TestCompDetailLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void fillsShowTheComputersRowsInTheirOrder_data();
    void fillsShowTheComputersRowsInTheirOrder();
    void softwareViewsAndTheirButtons_data() { testdb::addEngineRows(); }
    void softwareViewsAndTheirButtons();
    void flaggedSoftwareIsColoured_data();
    void flaggedSoftwareIsColoured();
    void deletingDrivesQueuesALinePerDriveDeleted_data() { testdb::addEngineRows(); }
    void deletingDrivesQueuesALinePerDriveDeleted();
    void aFailureStopsTheDeletionAtThatRow_data() { testdb::addEngineRows(); }
    void aFailureStopsTheDeletionAtThatRow();
    void removingPeripheralsDetachesAndLogsThem_data() { testdb::addEngineRows(); }
    void removingPeripheralsDetachesAndLogsThem();
    void noSelectionChangesNothing_data();
    void noSelectionChangesNothing();
    void commandsOpenTheirWindows_data();
    void commandsOpenTheirWindows();
    void addingPeripheralsReopensThePicker_data() { testdb::addEngineRows(); }
    void addingPeripheralsReopensThePicker();
    void listEventsOfTheUser_data() { testdb::addEngineRows(); }
    void listEventsOfTheUser();
    void headerClickSortsTheTickets_data() { testdb::addEngineRows(); }
    void headerClickSortsTheTickets();
};

void TestCompDetailLists::fillsShowTheComputersRowsInTheirOrder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("expected");
    const struct {
        const char *view;
        QStringList expected;
    } cases[] = {
        {"drives", {"A:", "C:", "D:"}},
        {"peripherals", {"KB-0001", "MN-0001"}},
        {"detected", {"Alpha Tool", "Contoso Office Writer"}},
        {"allocated", {"SW-0001", "SW-0002"}},
        // Newest first.
        {"tickets", {"1004", "1000", "1003"}},
    };
    for (const QString &engine : testdb::engines())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.view))) << engine << QString::fromLatin1(c.view)
                                                                                        << c.expected;
}

// Each list shows the open computer's rows only, in its default order, and keeps that
// order as its sort.
void TestCompDetailLists::fillsShowTheComputersRowsInTheirOrder()
{
    CV_START_UP(s);
    QFETCH(QString, view);
    QFETCH(QStringList, expected);
    Fixture f(s, QStringLiteral("PC-0001"));
    addRowsOfPc1(s);
    hardware::CompDetailLists &l = *f.lists;
    const QHash<QString, std::pair<ctl::ListControl *, const hardware::CompDetailLists::View *>> views = {
        {"drives", {l.lst_compDrives, &l.drivesView()}},
        {"peripherals", {l.lst_allocatedPeripherals, &l.peripheralsView()}},
        {"detected", {l.lst_compSoftware, &l.detectedView()}},
        {"allocated", {l.lst_compSoftware, &l.allocatedView()}},
        {"tickets", {l.lst_problemHistory, &l.ticketsView()}},
    };
    if (view == QLatin1String("allocated"))
        l.opt_sftAllocated->setChecked(true);
    f.fillAll();
    const auto [list, kept] = views.value(view);
    QCOMPARE(keys(list), expected);
    QCOMPARE(kept->sort, kept->defaultSort);

    // Another computer's rows are not this one's.
    f.host.tag = QStringLiteral("SRV-0001");
    f.fillAll();
    QVERIFY(!keys(list).contains(expected.first()));
}

// The detected view offers no command; the allocated view offers Allocate and Delete,
// and Delete removes the selected allocations of this computer at once, with no line
// for its history. The view starts as "detected" again for the next computer.
void TestCompDetailLists::softwareViewsAndTheirButtons()
{
    CV_START_UP(s);
    Fixture f(s, QStringLiteral("PC-0001"));
    addRowsOfPc1(s);
    hardware::CompDetailLists &l = *f.lists;
    f.fillAll();
    QVERIFY(l.opt_sftDetected->isChecked());
    QVERIFY(!l.cmd_sftAdd->isEnabled());
    QVERIFY(!l.cmd_sftDelete->isEnabled());
    // The Delete key does nothing here: no question is asked.
    l.lst_compSoftware->setSelectedRow(0);
    emit l.lst_compSoftware->keyDown(46, 0);

    l.opt_sftAllocated->click();
    QCOMPARE(keys(l.lst_compSoftware), (QStringList{"SW-0001", "SW-0002"}));
    QVERIFY(l.cmd_sftAdd->isEnabled());
    QVERIFY(l.cmd_sftDelete->isEnabled());

    // The Delete key asks first; No keeps everything.
    l.lst_compSoftware->setSelectedRow(0);
    s.ctx.messages.expect(MsgAnswer::No);
    emit l.lst_compSoftware->keyDown(46, 0);
    QCOMPARE(s.ctx.messages.prompts().last().text, QStringLiteral("Are you sure you wish to remove the selected item(s)?"));
    QCOMPARE(s.ctx.messages.prompts().last().icon, MsgIcon::Question);
    QCOMPARE(s.ctx.messages.prompts().last().defaultButton, ctl::MsgDefault::Button1);
    QCOMPARE(f.rows(QStringLiteral("SELECT spiTagA FROM spiAllocated WHERE compTagA = 'PC-0001' ORDER BY spiTagA")),
             (QStringList{"SW-0001", "SW-0002"}));

    Fixture::select(l.lst_compSoftware, {0, 1});
    s.ctx.messages.expect(MsgAnswer::Yes);
    l.cmd_sftDelete->click();
    QCOMPARE(f.rows(QStringLiteral("SELECT spiTagA FROM spiAllocated WHERE compTagA = 'PC-0001'")), QStringList());
    QCOMPARE(f.rows(QStringLiteral("SELECT compTagA FROM spiAllocated ORDER BY compTagA")),
             (QStringList{"PC-0002", "PC-0003"}));
    QCOMPARE(l.lst_compSoftware->rowCount(), 0);
    QCOMPARE(f.host.pending, QString());

    l.opt_sftDetected->click();
    QCOMPARE(keys(l.lst_compSoftware), (QStringList{"Alpha Tool", "Contoso Office Writer"}));
    QVERIFY(!l.cmd_sftDelete->isEnabled());
    l.opt_sftAllocated->setChecked(true);
    l.resetSoftwareView();
    QVERIFY(l.opt_sftDetected->isChecked());
}

void TestCompDetailLists::flaggedSoftwareIsColoured_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<bool>("coloured");
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(" product, exe"))) << engine << QStringList{"sftProduct", "sftEXE"} << true;
        QTest::newRow(qPrintable(engine + QStringLiteral(" exe first"))) << engine << QStringList{"sftEXE", "sftProduct"} << true;
        // Without the column there is no signature key to look up, and no error.
        QTest::newRow(qPrintable(engine + QStringLiteral(" exe hidden"))) << engine << QStringList{"sftProduct"} << false;
    }
}

// A detected program whose signature is flagged takes the site's flag colour; one
// flagged False, or without a signature, keeps the list's own.
void TestCompDetailLists::flaggedSoftwareIsColoured()
{
    CV_START_UP(s);
    QFETCH(QStringList, columns);
    QFETCH(bool, coloured);
    Fixture f(s, QStringLiteral("PC-0001"));
    showColumns(s, QStringLiteral("SftLicense"), columns);
    s.backEnd(QStringLiteral("INSERT INTO SftLicense (compTag, sftProduct, sftEXE) VALUES ('PC-0001', 'Games', 'GAMES.EXE')"));
    s.backEnd(QStringLiteral("INSERT INTO SftLicense (compTag, sftProduct, sftEXE) VALUES ('PC-0001', 'Tool', 'TOOL.EXE')"));
    s.backEnd(QStringLiteral("INSERT INTO SftLicense (compTag, sftProduct, sftEXE) VALUES ('PC-0001', 'Quoted', 'O''NEIL.EXE')"));
    s.backEnd(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag) "
                             "VALUES ('O''NEIL.EXE', 'Quoted', 0, 0, 0, 1)"));
    s.session->state.txt_sftFlag = QStringLiteral("9699219");
    QVERIFY(!s.session->detectableSoftwareRs.isOpen());

    f.lists->fill_list_compSoftware();
    const ctl::ListControl *list = f.lists->lst_compSoftware;
    QCOMPARE(list->rowCount(), 4);
    // In product order: Contoso Office Writer, Games, Quoted, Tool.
    const long flag = coloured ? 9699219 : -1;
    QCOMPARE((QList<long>{list->rowColour(0), list->rowColour(1), list->rowColour(2), list->rowColour(3)}),
             (QList<long>{-1, flag, flag, -1}));
    QCOMPARE(s.session->detectableSoftwareRs.isOpen(), coloured);
    // The shared recordsets are left unfiltered for their next reader.
    QCOMPARE(s.session->listColumnsRs.filter(), QString());
    if (coloured)
        QCOMPARE(s.session->detectableSoftwareRs.filter(), QString());
}

// Deleting drives asks first, deletes each selected drive of this computer and queues
// one line for each drive it deleted; a drive another workstation deleted meanwhile
// queues nothing.
void TestCompDetailLists::deletingDrivesQueuesALinePerDriveDeleted()
{
    CV_START_UP(s);
    Fixture f(s, QStringLiteral("PC-0001"));
    addRowsOfPc1(s);
    hardware::CompDetailLists &l = *f.lists;
    l.fill_list_compDrives();

    Fixture::select(l.lst_compDrives, {1, 2});
    s.ctx.messages.expect(MsgAnswer::No);
    l.cmd_deleteDrive->click();
    QCOMPARE(s.ctx.messages.prompts().last().text, QStringLiteral("Are you sure you wish to delete the selected item(s)?"));
    QCOMPARE(f.rows(QStringLiteral("SELECT cdLetter FROM ComputerDisk WHERE cdCompTag = 'PC-0001'")).size(), 3);

    s.ctx.messages.expect(MsgAnswer::Yes);
    l.cmd_deleteDrive->click();
    QCOMPARE(f.host.pending, QStringLiteral("Removed Computer Disk Drive C:\r\nRemoved Computer Disk Drive D:\r\n"));
    QCOMPARE(f.rows(QStringLiteral("SELECT cdLetter FROM ComputerDisk WHERE cdCompTag = 'PC-0001'")), QStringList{"A:"});
    QCOMPARE(keys(l.lst_compDrives), QStringList{"A:"});
    // The other computers keep their C: drives.
    QCOMPARE(f.rows(QStringLiteral("SELECT cdCompTag FROM ComputerDisk WHERE cdLetter = 'C:' ORDER BY cdCompTag")),
             (QStringList{"PC-0002", "PC-0003"}));

    s.backEnd(QStringLiteral("DELETE FROM ComputerDisk WHERE cdCompTag = 'PC-0001'"));
    l.lst_compDrives->setSelectedRow(0);
    s.ctx.messages.expect(MsgAnswer::Yes);
    l.cmd_deleteDrive->click();
    QCOMPARE(f.host.pending, QStringLiteral("Removed Computer Disk Drive C:\r\nRemoved Computer Disk Drive D:\r\n"));
    QCOMPARE(l.lst_compDrives->rowCount(), 0);
}

// A statement refused in the middle of a deletion stops it there: the drives before
// stay deleted with their lines, the rest stay, the list is not refilled, and the
// error is shown with the focus back on the button.
void TestCompDetailLists::aFailureStopsTheDeletionAtThatRow()
{
    CV_START_UP(s);
    Fixture f(s, QStringLiteral("PC-0001"));
    addRowsOfPc1(s);
    if (s.isPostgres()) {
        s.backEnd(QStringLiteral("CREATE FUNCTION keep_c() RETURNS trigger AS $$ BEGIN IF OLD.cdLetter = 'C:' THEN "
                                 "RAISE EXCEPTION 'drive C: is kept'; END IF; RETURN OLD; END $$ LANGUAGE plpgsql"));
        s.backEnd(QStringLiteral("CREATE TRIGGER keep_c BEFORE DELETE ON ComputerDisk FOR EACH ROW EXECUTE FUNCTION keep_c()"));
    } else {
        s.backEnd(QStringLiteral("CREATE TRIGGER keep_c BEFORE DELETE ON ComputerDisk WHEN old.cdLetter = 'C:' "
                                 "BEGIN SELECT RAISE(ABORT, 'drive C: is kept'); END"));
    }
    hardware::CompDetailLists &l = *f.lists;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    l.fill_list_compDrives();
    Fixture::select(l.lst_compDrives, {0, 1, 2});
    l.lst_compDrives->setFocus();

    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    l.cmd_deleteDrive->click();
    const ctl::Prompt box = s.ctx.messages.prompts().last();
    QVERIFY2(errorBox.match(box.text).hasMatch(), qPrintable(box.text));
    QCOMPARE(box.icon, MsgIcon::Exclamation);
    QCOMPARE(f.host.pending, QStringLiteral("Removed Computer Disk Drive A:\r\n"));
    QCOMPARE(f.rows(QStringLiteral("SELECT cdLetter FROM ComputerDisk WHERE cdCompTag = 'PC-0001' ORDER BY cdLetter")),
             (QStringList{"C:", "D:"}));
    QCOMPARE(keys(l.lst_compDrives), (QStringList{"A:", "C:", "D:"}));
    QVERIFY(l.cmd_deleteDrive->hasFocus());
}

// Removing peripherals detaches each selected one from this computer, queues a line
// for each it detached, and appends to each its own history block, joined straight to
// what it holds; tags with apostrophes are quoted wherever they stand. One that
// another workstation detached, or moved to another computer, meanwhile stays where
// it is, queues no line and keeps its own history as it was.
void TestCompDetailLists::removingPeripheralsDetachesAndLogsThem()
{
    CV_START_UP(s);
    Fixture f(s, QStringLiteral("O'PC-1"));
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('O''PC-1')"));
    for (const char *tag : {"MN-9", "PR-9", "SC-9"})
        s.backEnd(QStringLiteral("INSERT INTO Peripheral (PeriphTag, periphCompTag, periphHistory) VALUES ('%1', 'O''PC-1', 'kept')")
                      .arg(QLatin1String(tag)));
    s.backEnd(QStringLiteral("INSERT INTO Peripheral (PeriphTag, periphCompTag, periphHistory) VALUES ('K''B-1', 'O''PC-1', 'bought')"));
    hardware::CompDetailLists &l = *f.lists;
    l.fill_list_compPeripherals();
    QCOMPARE(keys(l.lst_allocatedPeripherals), (QStringList{"K'B-1", "MN-9", "PR-9", "SC-9"}));

    s.backEnd(QStringLiteral("UPDATE Peripheral SET periphCompTag = NULL WHERE PeriphTag = 'MN-9'"));
    s.backEnd(QStringLiteral("UPDATE Peripheral SET periphCompTag = 'PC-0002' WHERE PeriphTag = 'PR-9'"));
    Fixture::select(l.lst_allocatedPeripherals, {0, 1, 2});
    s.ctx.messages.expect(MsgAnswer::Yes);
    l.cmd_removePeripheral->click();
    QCOMPARE(s.ctx.messages.prompts().last().text, QStringLiteral("Are you sure you wish to remove the selected item(s)?"));
    QCOMPARE(f.host.pending, QStringLiteral("Removed Peripheral Tagged K'B-1\r\n"));
    QCOMPARE(f.rows(QStringLiteral("SELECT PeriphTag FROM Peripheral WHERE periphCompTag = 'O''PC-1'")), QStringList{"SC-9"});
    QCOMPARE(f.rows(QStringLiteral("SELECT periphCompTag FROM Peripheral WHERE PeriphTag = 'PR-9'")), QStringList{"PC-0002"});
    QCOMPARE(keys(l.lst_allocatedPeripherals), QStringList{"SC-9"});

    const QRegularExpression block(QStringLiteral("^TIME STAMP: \\d+/\\d+/\\d{4} \\d+:\\d\\d:\\d\\d [AP]M -- Modified by "
                                                  "guest\\r\\nPeripheral Removed from Computer Tagged O'PC-1\\r\\n$"));
    const QString history = QStringLiteral("SELECT periphHistory FROM Peripheral WHERE PeriphTag = '%1'");
    const QString kb = f.rows(history.arg(QLatin1String("K''B-1"))).value(0);
    QVERIFY2(kb.startsWith(QLatin1String("boughtTIME STAMP: ")), qPrintable(kb));
    QVERIFY2(block.match(kb.mid(6)).hasMatch(), qPrintable(kb));
    for (const char *tag : {"MN-9", "PR-9", "SC-9"})
        QCOMPARE(f.rows(history.arg(QLatin1String(tag))), QStringList{"kept"});
}

void TestCompDetailLists::noSelectionChangesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("icon");
    const struct {
        const char *command;
        MsgIcon icon;
    } cases[] = {
        {"cmd_editDrive", MsgIcon::Information},   {"cmd_deleteDrive", MsgIcon::None},
        {"cmd_editPeripheral", MsgIcon::Information}, {"cmd_removePeripheral", MsgIcon::None},
        {"cmd_sftDelete", MsgIcon::None},          {"cmd_editTicket", MsgIcon::None},
    };
    for (const QString &engine : testdb::engines())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.command)))
                << engine << QString::fromLatin1(c.command) << int(c.icon);
}

// A command on rows with no row selected says so and does nothing else: no question,
// no store of the computer, no window.
void TestCompDetailLists::noSelectionChangesNothing()
{
    CV_START_UP(s);
    QFETCH(QString, command);
    QFETCH(int, icon);
    Fixture f(s, QStringLiteral("PC-0001"));
    f.lists->opt_sftAllocated->setChecked(true);
    f.fillAll();
    for (auto *list : f.window.findChildren<ctl::ListControl *>())
        list->setSelectedRow(-1);

    s.ctx.messages.expect(MsgAnswer::Ok);
    f.window.findChild<QPushButton *>(command)->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No selection was made."});
    QCOMPARE(int(s.ctx.messages.prompts().last().icon), icon);
    QCOMPARE(f.host.stores, 0);
    QCOMPARE(f.opened, QStringList());
    QCOMPARE(f.host.pending, QString());
    QCOMPARE(f.rows(QStringLiteral("SELECT cdLetter FROM ComputerDisk WHERE cdCompTag = 'PC-0001'")), QStringList{"C:"});
    QCOMPARE(f.rows(QStringLiteral("SELECT PeriphTag FROM Peripheral WHERE periphCompTag = 'PC-0001'")), QStringList{"MN-0001"});
    QCOMPARE(f.rows(QStringLiteral("SELECT spiTagA FROM spiAllocated WHERE compTagA = 'PC-0001'")), QStringList{"SW-0001"});
}

void TestCompDetailLists::commandsOpenTheirWindows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("storesFirst");
    const struct {
        const char *command;
        const char *window;
        bool storesFirst;
    } cases[] = {
        {"cmd_addDrive", "frm_ComputerDiskDetail AddMode", true},
        {"cmd_editDrive", "frm_ComputerDiskDetail EditMode", true},
        {"cmd_addPeripheral", "frm_periphList allocate", true},
        {"cmd_editPeripheral", "frm_periphDetail FromCompDetail", true},
        {"cmd_sftAdd", "frm_allocateSft", false},
        {"cmd_editTicket", "frm_helpDeskDetail EditModeComp", false},
    };
    for (const QString &engine : testdb::engines())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.command)))
                << engine << QString::fromLatin1(c.command) << QString::fromLatin1(c.window) << c.storesFirst;
}

// The drive and peripheral commands open their window only once the computer is
// stored; when the computer window refuses, nothing opens and the tag gets the focus.
// A window that fails to open is reported in the error box.
void TestCompDetailLists::commandsOpenTheirWindows()
{
    CV_START_UP(s);
    QFETCH(QString, command);
    QFETCH(QString, window);
    QFETCH(bool, storesFirst);
    Fixture f(s, QStringLiteral("PC-0001"));
    f.lists->opt_sftAllocated->setChecked(true);
    f.fillAll();
    for (auto *list : f.window.findChildren<ctl::ListControl *>())
        list->setSelectedRow(0);
    QPushButton *button = f.window.findChild<QPushButton *>(command);

    button->click();
    QCOMPARE(f.opened, QStringList{window});
    QCOMPARE(f.host.stores, storesFirst ? 1 : 0);

    f.opened.clear();
    f.host.storeAllowed = false;
    button->click();
    QCOMPARE(f.opened, storesFirst ? QStringList() : QStringList{window});
    QCOMPARE(f.host.tagFocused, storesFirst ? 1 : 0);

    f.opened.clear();
    f.host.storeAllowed = true;
    f.whileOpen = [] { throw db::Error(3021, QStringLiteral("No current record.")); };
    s.ctx.messages.expect(MsgAnswer::Ok);
    button->click();
    QCOMPARE(s.ctx.messages.prompts().last().text, QStringLiteral("3021\n\nNo current record."));
    QCOMPARE(s.ctx.messages.prompts().last().icon, MsgIcon::Exclamation);
    QCOMPARE(f.host.tagFocused, storesFirst ? 2 : 0);

    // Tickets are opened from here by technicians only; for others nothing happens.
    if (command == QLatin1String("cmd_editTicket")) {
        f.opened.clear();
        s.session->state.chk_tech = QStringLiteral("False");
        button->click();
        QCOMPARE(f.opened, QStringList());
    }
}

// Attaching peripherals opens the peripheral list anew as a picker, closing one left
// open, and shows what was attached there.
void TestCompDetailLists::addingPeripheralsReopensThePicker()
{
    CV_START_UP(s);
    Fixture f(s, QStringLiteral("PC-0001"));
    QWidget picker;
    picker.setObjectName(QStringLiteral("frm_periphList"));
    picker.show();
    f.whileOpen = [&] {
        QVERIFY(!picker.isVisible());
        s.backEnd(QStringLiteral("UPDATE Peripheral SET periphCompTag = 'PC-0001' WHERE PeriphTag = 'PR-0001'"));
    };
    f.lists->fill_list_compPeripherals();
    f.lists->cmd_addPeripheral->click();
    QCOMPARE(f.opened, QStringList{"frm_periphList allocate"});
    QCOMPARE(keys(f.lists->lst_allocatedPeripherals), (QStringList{"MN-0001", "PR-0001"}));
}

// What the user does in the lists: the row moved to is selected again after a fill,
// a typed key finds a row, the Delete key runs the list's delete command, a double
// click on a row presses the list's Edit button once the click is over, and a list on
// a page that is not shown passes its focus on.
void TestCompDetailLists::listEventsOfTheUser()
{
    CV_START_UP(s);
    Fixture f(s, QStringLiteral("PC-0001"));
    addRowsOfPc1(s);
    hardware::CompDetailLists &l = *f.lists;
    f.fillAll();
    ctl::ListControl *drives = l.lst_compDrives;

    drives->setCurrentRow(2);
    emit drives->selectionMoved(2);
    l.fill_list_compDrives();
    QCOMPARE(drives->selectedRow(), 2);
    emit drives->keyTyped('a', 0);
    QCOMPARE(drives->currentRow(), 0);
    QCOMPARE(l.drivesView().listIndex, 0);
    l.fill_list_compDrives();
    QCOMPARE(drives->selectedRow(), 0);

    s.ctx.messages.expect(MsgAnswer::No);
    emit drives->keyDown(46, 0);
    QCOMPARE(s.ctx.messages.texts(), QStringList{"Are you sure you wish to delete the selected item(s)?"});
    s.ctx.messages.expect(MsgAnswer::No);
    emit l.lst_allocatedPeripherals->keyDown(46, 0);
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("Are you sure you wish to remove the selected item(s)?"));

    const struct {
        ctl::ListControl *list;
        QString opens;
    } doubleClicks[] = {
        {drives, QStringLiteral("frm_ComputerDiskDetail EditMode")},
        {l.lst_allocatedPeripherals, QStringLiteral("frm_periphDetail FromCompDetail")},
        {l.lst_problemHistory, QStringLiteral("frm_helpDeskDetail EditModeComp")},
    };
    for (const auto &c : doubleClicks) {
        f.opened.clear();
        c.list->setSelectedRow(0);
        emit c.list->rowDoubleClicked(-1);
        emit c.list->rowDoubleClicked(0);
        QCOMPARE(f.opened, QStringList());
        QCoreApplication::processEvents();
        QCOMPARE(f.opened, QStringList{c.opens});
    }

    f.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.host.page = 3;
    drives->setFocus();
    QCoreApplication::processEvents();
    QVERIFY(drives->hasFocus());
    f.host.page = 0;
    l.cmd_deleteDrive->setFocus();
    drives->setFocus();
    QTRY_VERIFY(!drives->hasFocus());
}

// A header click sorts the tickets by its column, descending on a second click, and
// every later fill keeps that order.
void TestCompDetailLists::headerClickSortsTheTickets()
{
    CV_START_UP(s);
    Fixture f(s, QStringLiteral("PC-0001"));
    addRowsOfPc1(s);
    hardware::CompDetailLists &l = *f.lists;
    ctl::ListControl *tickets = l.lst_problemHistory;
    l.fill_list_compTickets();
    QCOMPARE(keys(tickets), (QStringList{"1004", "1000", "1003"}));
    QCOMPARE(tickets->columnTitle(1), QStringLiteral("Ticket Number"));

    emit tickets->headerClicked(1);
    QCOMPARE(l.ticketsView().sort, QStringLiteral(" ORDER BY EventNo"));
    QCOMPARE(keys(tickets), (QStringList{"1000", "1003", "1004"}));
    emit tickets->headerClicked(1);
    QCOMPARE(l.ticketsView().sort, QStringLiteral(" ORDER BY EventNo DESC"));
    QCOMPARE(keys(tickets), (QStringList{"1004", "1003", "1000"}));
    l.fill_list_compTickets();
    QCOMPARE(keys(tickets), (QStringList{"1004", "1003", "1000"}));
    // A typed key finds a ticket without the list keeping it.
    tickets->setCurrentRow(0);
    emit tickets->keyTyped('1', 0);
    QCOMPARE(tickets->currentRow(), 1);
    QCOMPARE(l.ticketsView().listIndex, 0);
}

QTEST_MAIN(TestCompDetailLists)
#include "tst_comp_detail_lists.moc"
