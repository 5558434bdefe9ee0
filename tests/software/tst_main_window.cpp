#include "frm_ImportAudits.h"
#include "frm_compList.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "shell_fixture.h"
#include "software_windows.h"
#include "window_registry.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using software::frm_ImportAudits;

class TestSoftwareMainWindow : public QObject {
    Q_OBJECT

private slots:
    void importAuditsFromTheToolsMenu_data() { testdb::addEngineRows(); }
    void importAuditsFromTheToolsMenu();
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
    hardware::registerWindows(*m.s.session);
    software::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    frm_MDI &mdi = *m.mdi;

    mdi.mnu_dataComputers->trigger();
    auto *list = qobject_cast<hardware::frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
    QVERIFY(list);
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

QTEST_MAIN(TestSoftwareMainWindow)
#include "tst_main_window.moc"
