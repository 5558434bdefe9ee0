#include "comp_detail_lists.h"
#include "frm_ImportAudits.h"
#include "frm_allocateSft.h"
#include "frm_compDetail.h"
#include "frm_compList.h"
#include "frm_softwareList.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "shell_fixture.h"
#include "software_windows.h"
#include "window_registry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using software::frm_ImportAudits;
using software::frm_softwareList;

namespace {

// With the hardware and software windows registered, mjones logs in and opens the
// computer list from the Data menu.
hardware::frm_compList *openComputerList(MainWindowStartUp &m)
{
    hardware::registerWindows(*m.s.session);
    software::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    m.mdi->mnu_dataComputers->trigger();
    return qobject_cast<hardware::frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
}

}

class TestSoftwareMainWindow : public QObject {
    Q_OBJECT

private slots:
    void importAuditsFromTheToolsMenu_data() { testdb::addEngineRows(); }
    void importAuditsFromTheToolsMenu();
    void typedFolderIsImported_data() { testdb::addEngineRows(); }
    void typedFolderIsImported();
    void enterAndEscPressClose_data();
    void enterAndEscPressClose();
    void softwareListAssignsThroughTheComputerPicker_data() { testdb::addEngineRows(); }
    void softwareListAssignsThroughTheComputerPicker();
    void computerWindowAllocatesSoftware_data() { testdb::addEngineRows(); }
    void computerWindowAllocatesSoftware();
};

// An inventory user opens the import window from Tools, Import Audits: the options
// come from the site's defaults and the folder from the workstation's settings; a
// finished run refreshes the open computer list, and a second opening finds the same
// window.
void TestSoftwareMainWindow::importAuditsFromTheToolsMenu()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    m.s.backEnd(QStringLiteral("UPDATE CVInit SET CVauditAllocate = 0, CVauditDelete = 1"));
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("lab.aud")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("COMPUTERNAME::LAB01\r\nOS::Windows XP\r\nRAM::256\r\n");
    file.close();
    m.s.setLocal(QStringLiteral("CVauditPath = '") + folder.path() + QStringLiteral("'"));
    auto *list = openComputerList(m);
    QVERIFY(list);
    frm_MDI &mdi = *m.mdi;
    QCOMPARE(list->ctList1->rowCount(), 4);

    QVERIFY(mdi.mnu_ToolsImportAudits->isVisible() && mdi.mnu_ToolsImportAudits->isEnabled());
    mdi.mnu_ToolsImportAudits->trigger();
    auto *w = qobject_cast<frm_ImportAudits *>(ctl::findForm(QStringLiteral("frm_ImportAudits")));
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(mdi.findChild<QMdiArea *>()->activeSubWindow()->widget(), w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Import Audits"));
    QCOMPARE(w->txt_path->text(), folder.path() + QLatin1Char('/'));
    QCOMPARE(w->lbl_auditFilesFoundVal->text(), QStringLiteral("1"));
    QVERIFY(!w->chk_createUsers->isChecked());
    QVERIFY(w->chk_kill->isChecked());

    w->cmd_import->click();
    QCOMPARE(w->lbl_addedVal->text(), QStringLiteral("1"));
    QCOMPARE(w->lbl_currentAuditFile->text(), QStringLiteral("Finished !!"));
    QVERIFY(!file.exists());
    QCOMPARE(list->ctList1->rowCount(), 5);

    mdi.mnu_ToolsImportAudits->trigger();
    QCOMPARE(ctl::findForm(QStringLiteral("frm_ImportAudits")), w);
    w->cmd_close->click();
    QTRY_VERIFY(!ctl::isFormLoaded(QStringLiteral("frm_ImportAudits")));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

// A folder typed into the path box after clicking it replaces the proposed one key by
// key, and Import takes its files from there and keeps it for the next time.
void TestSoftwareMainWindow::typedFolderIsImported()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    QTemporaryDir proposed;
    QTemporaryDir typed;
    // The run goes ahead on the count taken when the window opened, of the proposed
    // folder; its files come from the folder typed.
    for (const auto &[dir, tag] : {std::pair{&proposed, "PROPOSED01"}, std::pair{&typed, "TYPED01"}}) {
        QFile file(dir->filePath(QStringLiteral("lab.aud")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("COMPUTERNAME::") + tag + "\r\nOS::Windows XP\r\nRAM::256\r\n");
    }
    m.s.setLocal(QStringLiteral("CVauditPath = '") + proposed.path() + QStringLiteral("'"));
    auto *list = openComputerList(m);
    QVERIFY(list);
    m.mdi->mnu_ToolsImportAudits->trigger();
    auto *w = qobject_cast<frm_ImportAudits *>(ctl::findForm(QStringLiteral("frm_ImportAudits")));
    QVERIFY(w);

    QTest::mouseClick(w->txt_path, Qt::LeftButton);
    QTRY_COMPARE(w->txt_path->selectedText(), proposed.path() + QLatin1Char('/'));
    QTest::keyClicks(w->txt_path, typed.path());
    QCOMPARE(w->txt_path->text(), typed.path());
    w->cmd_import->click();

    QCOMPARE(w->lbl_addedVal->text(), QStringLiteral("1"));
    QCOMPARE(list->ctList1->rowCount(), 5);
    QVERIFY(QFile::exists(proposed.filePath(QStringLiteral("lab.aud"))));
    QCOMPARE(w->txt_path->text(), typed.path() + QLatin1Char('/'));
    db::Recordset local;
    local.open(QStringLiteral("SELECT CVauditPath FROM tbl_local"), m.s.session->localConn);
    QCOMPARE(local.value(QStringLiteral("CVauditPath")).toString(), typed.path() + QLatin1Char('/'));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

void TestSoftwareMainWindow::enterAndEscPressClose_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    for (const char *control : {"txt_path", "chk_kill", "chk_createUsers"}) {
        QTest::addRow("Enter in %s", control) << QString::fromLatin1(control) << int(Qt::Key_Return);
        QTest::addRow("Esc in %s", control) << QString::fromLatin1(control) << int(Qt::Key_Escape);
    }
}

// Close is the import window's default and cancel button: Enter and Esc close the
// window from any of its controls, and nothing else runs.
void TestSoftwareMainWindow::enterAndEscPressClose()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    QTemporaryDir folder;
    m.s.setLocal(QStringLiteral("CVauditPath = '") + folder.path() + QStringLiteral("'"));
    software::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    m.mdi->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m.mdi.get()));
    m.mdi->mnu_ToolsImportAudits->trigger();
    QPointer<frm_ImportAudits> w = qobject_cast<frm_ImportAudits *>(ctl::findForm(QStringLiteral("frm_ImportAudits")));
    QVERIFY(w && w->isVisible());
    auto *target = w->findChild<QWidget *>(control);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);
    int closings = 0;
    connect(w->cmd_close, &QPushButton::clicked, w, [&closings] { ++closings; });

    QTest::keyClick(target, Qt::Key(key));
    QTRY_VERIFY(!ctl::isFormLoaded(QStringLiteral("frm_ImportAudits")));
    QCOMPARE(closings, 1);
    QTRY_COMPARE(m.mdi->mdiArea()->subWindowList().size(), 0);
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

// The software asset list opened from the main window shows the allocations of its
// current item below; Assign opens the computer list as a picker, whose Assign
// allocates the current item and shows the allocation below.
void TestSoftwareMainWindow::softwareListAssignsThroughTheComputerPicker()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    hardware::registerWindows(*m.s.session);
    software::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    m.mdi->mnu_dataSoftwareAssets->trigger();
    auto *list = qobject_cast<frm_softwareList *>(ctl::findForm(QStringLiteral("frm_softwareList")));
    QVERIFY(list);
    QCOMPARE(list->lbl_listInfo->text(), QStringLiteral("3 record(s)"));
    list->ctList1->setSelectedRow(1);
    emit list->ctList1->selectionMoved(1);
    QCOMPARE(list->lbl_listInfo->text(), QStringLiteral("0 record(s)"));

    list->cmd_add->click();
    auto *picker = qobject_cast<hardware::frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
    QVERIFY(picker && picker->isVisible());
    QCOMPARE(picker->cmd_edit->text(), QStringLiteral("&Assign"));
    picker->ctList1->setSelectedRow(3);
    QCOMPARE(picker->ctList1->cellText(3, 1), QStringLiteral("SRV-0001"));
    picker->cmd_edit->click();
    QTRY_VERIFY(!ctl::isFormLoaded(QStringLiteral("frm_compList")));
    QCOMPARE(list->lbl_listInfo->text(), QStringLiteral("1 record(s)"));
    QCOMPARE(list->ctList2->cellText(0, 1), QStringLiteral("SRV-0001"));
    QVERIFY(m.s.ctx.messages.prompts().isEmpty());
}

// An inventory user opens a computer from the Computers list of the real main window
// and, on its software page, allocates an item through the allocation dialog; the
// page's list of allocated software then shows it.
void TestSoftwareMainWindow::computerWindowAllocatesSoftware()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    auto *list = openComputerList(m);
    QVERIFY(list);
    list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("SRV-0001"), -1, 1, false, true));
    list->cmd_edit->click();
    QPointer<frm_compDetail> computer;
    QTRY_VERIFY((computer = qobject_cast<frm_compDetail *>(ctl::findForm(QStringLiteral("frm_compDetail")))));
    QCOMPARE(computer->txt_compTag->text(), QStringLiteral("SRV-0001"));
    computer->tab_compDetail->setCurrentIndex(2);
    hardware::CompDetailLists &page = computer->lists();
    page.opt_sftAllocated->click();
    QCOMPARE(page.lst_compSoftware->rowCount(), 0);

    QString caption;
    m.s.ctx.modals.expect([&](QDialog &d) {
        auto &dialog = static_cast<software::frm_allocateSft &>(d);
        caption = dialog.windowTitle();
        dialog.ctList1->setSelectedRow(dialog.ctList1->findRow(QStringLiteral("SW-0002"), -1, 1, false, true));
        dialog.cmd_allocate->click();
        return dialog.result();
    });
    page.cmd_sftAdd->click();

    QCOMPARE(m.s.ctx.modals.shown().last(), QStringLiteral("frm_allocateSft"));
    QCOMPARE(caption, QStringLiteral(" Allocate Software"));
    QCOMPARE(page.lst_compSoftware->rowCount(), 1);
    QCOMPARE(page.lst_compSoftware->cellText(0, 1), QStringLiteral("SW-0002"));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
    computer->close();
}

QTEST_MAIN(TestSoftwareMainWindow)
#include "tst_main_window.moc"
