#include "frm_MDI.h"
#include "list_control.h"
#include "program.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// The sample back-end, the guest with every right logged in to the real main window
// with every window registered, the main window the active one.
bool logIn(MainWindowStartUp &m)
{
    m.prepare();
    m.grant(QStringLiteral("guest"), {QStringLiteral("inventory"), QStringLiteral("administrator"),
                                      QStringLiteral("technician"), QStringLiteral("purchaser")});
    app::registerWindows(*m.s.session, *m.mdi);
    m.login(QStringLiteral("guest"));
    m.mdi->activateWindow();
    return QTest::qWaitForWindowActive(m.mdi.get());
}

QWidget *activeWindow(frm_MDI &mdi)
{
    QMdiSubWindow *frame = mdi.mdiArea()->activeSubWindow();
    return frame ? frame->widget() : nullptr;
}

// Alt and a letter, pressed where the focus is.
void pressAlt(Qt::Key letter)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, letter, Qt::AltModifier);
}

// A list window opened from the Data menu with its first row selected and the focus
// in the list.
QWidget *listWithARow(QAction *command, const QString &name)
{
    command->trigger();
    QWidget *list = ctl::findForm(name);
    if (!list)
        return nullptr;
    auto *rows = list->findChild<ctl::ListControl *>(QStringLiteral("ctList1"));
    if (rows->rowCount() == 0) {
        if (auto *remove = list->findChild<QAbstractButton *>(QStringLiteral("cmd_removeFilters")); remove->isEnabled())
            remove->click();
    }
    if (rows->rowCount() == 0)
        return nullptr;
    rows->setSelectedRow(0);
    rows->setFocus(Qt::MouseFocusReason);
    return list;
}

bool anyMenuShown(const frm_MDI &mdi)
{
    for (const QMenu *menu : mdi.findChildren<QMenu *>())
        if (menu->isVisible())
            return true;
    return false;
}

}

class TestWindowKeys : public QObject {
    Q_OBJECT

private slots:
    void editOfTheTicketListComesBeforeTheToolsMenu();
    void deleteOfTheArticleListComesBeforeTheDataMenu();
    void menuKeysTheWindowLacksOpenTheirMenu();
    void enterPressesTheDatasheetsClose();
    void computerWindowOpensItsTicketByItsAccessKey();
};

// In the ticket list, Alt+T is the Edit button's key ("Edi&t") and the Tools menu's
// ("&Tools"): the window's button wins, every time, and opens the selected ticket.
void TestWindowKeys::editOfTheTicketListComesBeforeTheToolsMenu()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    QVERIFY(logIn(m));
    frm_MDI &mdi = *m.mdi;
    QWidget *list = listWithARow(mdi.mnu_dataHelpDesk, QStringLiteral("frm_helpDeskList"));
    QVERIFY(list);
    for (int time = 1; time <= 2; ++time) {
        pressAlt(Qt::Key_T);
        QTRY_VERIFY2(ctl::findForm(QStringLiteral("frm_helpDeskDetail")), qPrintable(QString::number(time)));
        QPointer<QWidget> ticket = ctl::findForm(QStringLiteral("frm_helpDeskDetail"));
        QCOMPARE(activeWindow(mdi), ticket.data());
        QVERIFY(!mdi.mnu_Tools->isVisible());
        ticket->findChild<QAbstractButton *>(QStringLiteral("cmd_cancel"))->click();
        QTRY_VERIFY(!ctl::isFormLoaded(QStringLiteral("frm_helpDeskDetail")));
        QTRY_COMPARE(activeWindow(mdi), list);
    }
    QVERIFY(!anyMenuShown(mdi));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

// In the knowledge-base list, Alt+D is the Delete button's key ("&Delete") and the
// Data menu's ("&Data"): Delete asks about the selected article.
void TestWindowKeys::deleteOfTheArticleListComesBeforeTheDataMenu()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    QVERIFY(logIn(m));
    frm_MDI &mdi = *m.mdi;
    QWidget *list = listWithARow(mdi.mnu_dataKnowledgeBase, QStringLiteral("frm_kbList"));
    QVERIFY(list);
    m.s.ctx.messages.expect(ctl::MsgAnswer::No);
    pressAlt(Qt::Key_D);
    QTRY_COMPARE(m.s.ctx.messages.texts(), QStringList{QStringLiteral("Are you sure you want to delete the selected item(s)?")});
    QVERIFY(!anyMenuShown(mdi));
    QCOMPARE(activeWindow(mdi), list);
}

// A key of the main menu that the active window does not use opens its menu.
void TestWindowKeys::menuKeysTheWindowLacksOpenTheirMenu()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    QVERIFY(logIn(m));
    frm_MDI &mdi = *m.mdi;
    QVERIFY(listWithARow(mdi.mnu_dataHelpDesk, QStringLiteral("frm_helpDeskList")));
    pressAlt(Qt::Key_F);
    QTRY_VERIFY(mdi.mnu_File->isVisible());
    mdi.mnu_File->hide();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_helpDeskDetail")));
}

// Close is the datasheet's default button: Enter in the grid presses it.
void TestWindowKeys::enterPressesTheDatasheetsClose()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    QVERIFY(logIn(m));
    frm_MDI &mdi = *m.mdi;
    QWidget *list = listWithARow(mdi.mnu_dataComputers, QStringLiteral("frm_compList"));
    QVERIFY(list);
    list->findChild<QAbstractButton *>(QStringLiteral("cmd_datasheetView"))->click();
    QWidget *options = ctl::findForm(QStringLiteral("frm_preDataSheet"));
    QVERIFY(options);
    options->findChild<QAbstractButton *>(QStringLiteral("cmd_View"))->click();
    QPointer<QWidget> sheet = activeWindow(mdi);
    QVERIFY(sheet && sheet->objectName() == QLatin1String("frm_dataSheet"));
    auto *grid = sheet->findChild<QTableView *>(QStringLiteral("dg_dataSheet"));
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    grid->setCurrentIndex(grid->model()->index(1, 1));
    QTest::keyClick(grid, Qt::Key_Return);
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
    delete ctl::findForm(QStringLiteral("frm_preDataSheet"));
}

// The computer window's ticket command is run by its key Alt+M (and a double click on
// the tickets); no control of the window shows its name for a caption.
void TestWindowKeys::computerWindowOpensItsTicketByItsAccessKey()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    QVERIFY(logIn(m));
    frm_MDI &mdi = *m.mdi;
    QWidget *list = listWithARow(mdi.mnu_dataComputers, QStringLiteral("frm_compList"));
    QVERIFY(list);
    auto *rows = list->findChild<ctl::ListControl *>(QStringLiteral("ctList1"));
    rows->setSelectedRow(rows->findRow(QStringLiteral("PC-0001"), -1, 1, false, true));
    list->findChild<QAbstractButton *>(QStringLiteral("cmd_edit"))->click();
    QTRY_VERIFY(ctl::findForm(QStringLiteral("frm_compDetail")));
    QWidget *computer = ctl::findForm(QStringLiteral("frm_compDetail"));
    auto *pages = computer->findChild<QTabWidget *>(QStringLiteral("tab_compDetail"));
    static const QRegularExpression controlName(QStringLiteral("^(cmd|txt|lbl|cmb|chk|opt|lst)_"));
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        for (const QAbstractButton *button : computer->findChildren<QAbstractButton *>())
            if (button->isVisible())
                QVERIFY2(!button->text().remove(QLatin1Char('&')).contains(controlName),
                         qPrintable(button->objectName() + QStringLiteral(": ") + button->text()));
    }
    pages->setCurrentIndex(5);
    auto *tickets = computer->findChild<ctl::ListControl *>(QStringLiteral("lst_problemHistory"));
    QCOMPARE(tickets->rowCount(), 1);
    tickets->setSelectedRow(0);
    tickets->setFocus(Qt::MouseFocusReason);
    pressAlt(Qt::Key_M);
    QTRY_VERIFY(ctl::findForm(QStringLiteral("frm_helpDeskDetail")));
    QCOMPARE(activeWindow(mdi), ctl::findForm(QStringLiteral("frm_helpDeskDetail")));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

QTEST_MAIN(TestWindowKeys)
#include "tst_window_keys.moc"
