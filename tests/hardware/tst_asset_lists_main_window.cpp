/*
 * Runs two flows of the asset lists through the shipped main window instead of a bare session:
 * disposing of a selected computer, and adding a drive from the computer window. Both tests start
 * with openComputerList, which logs a user in, triggers the toolbar and hands back the list with
 * one row selected. Each test then queues a handler for the modal dialog before the click that
 * shows it, and afterwards checks the dialog's name, the back-end rows and that no prompt came up.
 */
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
#include <QTest>
#include <QPushButton>
#include <QTabWidget>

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
    // Set only at the very end: a failed check above returns from this helper alone, so the
    // caller's own null check is what stops the test.
    list = found;
}

}

class TestAssetListsMainWindow : public QObject {
    Q_OBJECT

private slots:
    void disposeFromTheList_data() { testdb::addEngineRows(); }
    void disposeFromTheList();
    void addDriveFromTheComputerWindow_data() { testdb::addEngineRows(); }
    void addDriveFromTheComputerWindow();
};

// In the shipped program the list's Dispose opens the disposal dialog over the
// selected computer, which the user then takes out of the inventory.
void TestAssetListsMainWindow::disposeFromTheList()
{
    CV_MAIN_WINDOW(m);
    frm_compList *list = nullptr;
    openComputerList(m, list);
    QVERIFY(list);

    // Queued before the click below, because the dialog is shown and answered inside that click.
    m.s.ctx.modals.expect([](QDialog &d) {
        auto *dialog = qobject_cast<hardware::frm_dispose *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        // QCOMPARE leaves its function with a plain return, which a lambda returning int cannot
        // hold. The inner lambda takes that return, so the button below is still clicked after a
        // failed comparison.
        [&] {
            QCOMPARE(ctl::findForm(QStringLiteral("frm_dispose")), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Dispose of Computer(s)"));
        }();
        dialog->cmd_dispose->click();
        return d.result();
    });
    list->cmd_dispose->click();

    QCOMPARE(m.s.ctx.modals.shown().last(), QStringLiteral("frm_dispose"));
    // SRV-0001 was row 3 counted from 0, so the list held at least four rows before; three records
    // show that it was refilled.
    QCOMPARE(list->lbl_listInfo->text(), QStringLiteral("3 record(s)"));
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT DispTagNumber, DispUserID FROM Disposed"), m.s.backEndConnection());
    QVERIFY(!rs.eof());
    QCOMPARE(rs.value(QStringLiteral("DispTagNumber")).toString() + u'|' + rs.value(QStringLiteral("DispUserID")).toString(),
             QStringLiteral("SRV-0001|mjones"));
    // A second row would mean that more than the selected computer was disposed of.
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
    // D: belongs to the sample computer already, E: is the drive just added.
    QCOMPARE(letters, (QStringList{"D:", "E:"}));
    // The drive is stored by now, but its history line only waits in the window. Nothing stands
    // before the arrow because a new drive has no old letter.
    QCOMPARE(computer->newHist, QStringLiteral("Drive Letter:  --> E:\r\n"));
    computer->cmd_cancel->click();
}

QTEST_MAIN(TestAssetListsMainWindow)
#include "tst_asset_lists_main_window.moc"
