/*
 * Follows one technician's path through the knowledge base windows, starting from the main
 * window's command and ending with the list closed and opened again. The same steps run for the
 * toolbar button and for the menu command, since both are reduced to one QAction that is
 * triggered. Windows are looked up by form name after each step, which shows both that they opened
 * and that they were unloaded. The steps build on each other, so their order matters.
 */
#include "frm_kbDetail.h"
#include "frm_kbList.h"
#include "helpdesk_windows.h"
#include "list_control.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using helpdesk::frm_kbDetail;
using helpdesk::frm_kbList;

class TestKbMainWindow : public QObject {
    Q_OBJECT

private slots:
    void knowledgeBaseFromTheMainWindow_data();
    void knowledgeBaseFromTheMainWindow();
};

void TestKbMainWindow::knowledgeBaseFromTheMainWindow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command"); // the toolbar button, or the menu command's name
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, toolbar", qPrintable(e)) << e << "toolbar";
        QTest::addRow("%s, menu", qPrintable(e)) << e << "mnu_dataKnowledgeBase";
    }
}

// A technician opens the article list from the toolbar's "Knowledge Base" and from
// Data, Knowledge Base, in the workspace; a second command brings the same list
// forward; Add and Edit open the article window on a new article and on the selected
// one, and closing the list unloads it until the command opens it again.
void TestKbMainWindow::knowledgeBaseFromTheMainWindow()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, command);
    m.prepare();
    m.grant(QStringLiteral("jsmith"), {QStringLiteral("technician")});
    helpdesk::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    frm_MDI &mdi = *m.mdi;
    // The toolbar button is found by its caption, the menu command by its object name; a null from
    // either fails the check that follows, before anything is triggered.
    QAction *open = command == QLatin1String("toolbar") ? toolbarButton(mdi, QStringLiteral("Knowledge Base"))
                                                        : mdi.findChild<QAction *>(command);
    QVERIFY(open && open->isVisible() && open->isEnabled());

    open->trigger();
    auto *list = qobject_cast<frm_kbList *>(ctl::findForm(QStringLiteral("frm_kbList")));
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QCOMPARE(mdi.mdiArea()->activeSubWindow()->widget(), list);
    QCOMPARE(list->windowTitle(), QStringLiteral("Knowledge Base List"));
    QCOMPARE(list->lbl_listInfo->text(), QStringLiteral("1 record(s)"));
    QCOMPARE(list->ctList1->cellText(0, 1), QStringLiteral("KB-1000"));
    // The list is already open, so this must add no second subwindow to the workspace.
    open->trigger();
    QCOMPARE(mdi.mdiArea()->subWindowList().size(), 1);

    list->cmd_add->click();
    auto *article = qobject_cast<frm_kbDetail *>(ctl::findForm(QStringLiteral("frm_kbDetail")));
    QVERIFY(article && article->isVisible());
    QCOMPARE(mdi.mdiArea()->activeSubWindow()->widget(), article);
    QCOMPARE(article->cmd_close->text(), QStringLiteral("Add/Close"));
    // An empty id, together with the Add/Close caption, tells a new article from an edited one.
    QCOMPARE(article->txt_kbID->text(), QString());
    article->cmd_cancel->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));

    list->ctList1->setSelectedRow(0);
    list->cmd_edit->click();
    // Looked up again, because the window from Add was unloaded and the old pointer must not be
    // reused.
    article = qobject_cast<frm_kbDetail *>(ctl::findForm(QStringLiteral("frm_kbDetail")));
    QVERIFY(article && article->isVisible());
    QCOMPARE(article->cmd_close->text(), QStringLiteral("Change/Close"));
    QCOMPARE(article->txt_kbID->text(), QStringLiteral("KB-1000"));
    article->cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));

    list->cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_kbList")));
    open->trigger();
    // Compares pointers: closing the list unloads the form, yet the command must bring back the
    // same object, so the pointer taken at the start is still used here.
    QCOMPARE(ctl::findForm(QStringLiteral("frm_kbList")), list);
    QCOMPARE(list->lbl_listInfo->text(), QStringLiteral("1 record(s)"));
    // Covers the whole run, so closing the unchanged article with Change/Close must not have
    // raised a prompt either.
    QVERIFY(m.s.ctx.messages.prompts().isEmpty());
}

QTEST_MAIN(TestKbMainWindow)
#include "tst_kb_main_window.moc"
