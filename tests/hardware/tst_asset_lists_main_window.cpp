#include "frm_ComputerDiskDetail.h"
#include "frm_compDetail.h"
#include "frm_compList.h"
#include "frm_dispose.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "list_window.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

using hardware::frm_compList;

namespace {

// The shipped program logged in as a user with the inventory right, its computer list
// opened by the toolbar's "Computers" with SRV-0001 selected; none when it did not open.
void openComputerList(MainWindowStartUp &m, frm_compList *&list)
{
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    hardware::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    toolbarButton(*m.mdi, QStringLiteral("Computers"))->trigger();
    auto *found = qobject_cast<frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
    QVERIFY(found);
    found->ctList1->setSelectedRow(3);
    QCOMPARE(found->ctList1->cellText(3, 1), QStringLiteral("SRV-0001"));
    list = found;
}

}

class TestAssetListsMainWindow : public QObject {
    Q_OBJECT

private slots:
    void openedFromTheMainWindow_data();
    void openedFromTheMainWindow();
    void disposeFromTheList_data() { testdb::addEngineRows(); }
    void disposeFromTheList();
    void addDriveFromTheComputerWindow_data() { testdb::addEngineRows(); }
    void addDriveFromTheComputerWindow();
};

void TestAssetListsMainWindow::openedFromTheMainWindow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("detail"); // the record window its Edit opens, when checked here
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, computers, toolbar", qPrintable(e)) << e << "toolbar" << "Computers" << "frm_compList" << 4 << "";
        QTest::addRow("%s, computers, menu", qPrintable(e)) << e << "mnu_dataComputers" << "Computers" << "frm_compList" << 4 << "";
        QTest::addRow("%s, peripherals, toolbar", qPrintable(e))
            << e << "toolbar" << "Peripherals" << "frm_periphList" << 3 << "frm_periphDetail";
        QTest::addRow("%s, peripherals, menu", qPrintable(e))
            << e << "mnu_dataPeripherals" << "Peripherals" << "frm_periphList" << 3 << "frm_periphDetail";
    }
}

// A user with the inventory right opens the computer and peripheral lists from the
// toolbar's "Computers" and "Peripherals" and from their commands of the Data menu, in
// the main window's workspace; a second opening brings the same window forward.
void TestAssetListsMainWindow::openedFromTheMainWindow()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, command);
    QFETCH(QString, caption);
    QFETCH(QString, window);
    QFETCH(int, rows);
    QFETCH(QString, detail);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    m.s.backEnd(QStringLiteral("UPDATE CVInit SET CVAllowDataSheet = 0"));
    hardware::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    frm_MDI &mdi = *m.mdi;
    QAction *open = command == QLatin1String("toolbar") ? toolbarButton(mdi, caption)
                                                        : mdi.findChild<QAction *>(command);
    QVERIFY(open && open->isVisible() && open->isEnabled());

    open->trigger();
    auto *list = qobject_cast<lists::ListWindow *>(ctl::findForm(window));
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QCOMPARE(mdi.mdiArea()->activeSubWindow()->widget(), list);
    QCOMPARE(list->ctList1->rowCount(), rows);
    QCOMPARE(list->lbl_listInfo->text(), QString::number(rows) + QStringLiteral(" record(s)"));
    QCOMPARE(list->cmd_edit->text(), QStringLiteral("Edi&t")); // not a picker
    // Not an administrator, and the site keeps the datasheet to administrators.
    QVERIFY(!list->cmd_datasheetView->isEnabled());

    open->trigger();
    QCOMPARE(mdi.mdiArea()->subWindowList().size(), 1);
    if (!detail.isEmpty()) {
        list->ctList1->setSelectedRow(0);
        list->cmd_edit->click();
        QWidget *record = ctl::findForm(detail);
        QVERIFY(record && record->isVisible());
        QCOMPARE(mdi.mdiArea()->activeSubWindow()->widget(), record);
        record->findChild<QPushButton *>(QStringLiteral("cmd_cancel"))->click();
        QVERIFY(!ctl::isFormLoaded(detail));
        QVERIFY(!record->isVisible());
    }
    list->cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(window));
    open->trigger();
    QCOMPARE(ctl::findForm(window), list);
    QVERIFY(m.s.ctx.messages.prompts().isEmpty());
}

// In the shipped program the list's Dispose opens the disposal dialog over the
// selected computer, which the user then takes out of the inventory.
void TestAssetListsMainWindow::disposeFromTheList()
{
    CV_MAIN_WINDOW(m);
    frm_compList *list = nullptr;
    openComputerList(m, list);
    QVERIFY(list);

    m.s.ctx.modals.expect([](QDialog &d) {
        auto *dialog = qobject_cast<hardware::frm_dispose *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        [&] {
            QCOMPARE(ctl::findForm(QStringLiteral("frm_dispose")), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Dispose of Computer(s)"));
        }();
        dialog->cmd_dispose->click();
        return d.result();
    });
    list->cmd_dispose->click();

    QCOMPARE(m.s.ctx.modals.shown().last(), QStringLiteral("frm_dispose"));
    QCOMPARE(list->lbl_listInfo->text(), QStringLiteral("3 record(s)"));
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT DispTagNumber, DispUserID FROM Disposed"), m.s.backEndConnection());
    QVERIFY(!rs.eof());
    QCOMPARE(rs.value(QStringLiteral("DispTagNumber")).toString() + u'|' + rs.value(QStringLiteral("DispUserID")).toString(),
             QStringLiteral("SRV-0001|mjones"));
    rs.moveNext();
    QVERIFY(rs.eof());
    QVERIFY(m.s.ctx.messages.prompts().isEmpty());
}

// In the shipped program the computer window, opened from the computer list, adds a
// drive through the drive dialog from the page of its drives.
void TestAssetListsMainWindow::addDriveFromTheComputerWindow()
{
    CV_MAIN_WINDOW(m);
    frm_compList *list = nullptr;
    openComputerList(m, list);
    QVERIFY(list);
    list->cmd_edit->click();
    auto *computer = qobject_cast<frm_compDetail *>(ctl::findForm(QStringLiteral("frm_compDetail")));
    QVERIFY(computer && computer->isVisible());
    computer->tab_compDetail->setCurrentIndex(3);

    m.s.ctx.modals.expect([computer](QDialog &d) {
        auto *dialog = qobject_cast<hardware::frm_ComputerDiskDetail *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        [&] {
            QCOMPARE(dialog->parentWidget(), computer);
            QCOMPARE(dialog->cmd_close->text(), QStringLiteral("Add/Close"));
        }();
        dialog->txt_cdLetter->setText(QStringLiteral("E:"));
        dialog->cmd_close->click();
        return d.result();
    });
    computer->lists().cmd_addDrive->click();

    QCOMPARE(m.s.ctx.modals.shown().last(), QStringLiteral("frm_ComputerDiskDetail"));
    QVERIFY(m.s.ctx.messages.prompts().isEmpty());
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT cdLetter FROM ComputerDisk WHERE cdCompTag = 'SRV-0001' ORDER BY cdLetter"),
            m.s.backEndConnection());
    QStringList letters;
    for (; !rs.eof(); rs.moveNext())
        letters << rs.value(QStringLiteral("cdLetter")).toString();
    QCOMPARE(letters, (QStringList{"D:", "E:"}));
    QCOMPARE(computer->newHist, QStringLiteral("Drive Letter:  --> E:\r\n"));
    computer->cmd_cancel->click();
}

QTEST_MAIN(TestAssetListsMainWindow)
#include "tst_asset_lists_main_window.moc"
