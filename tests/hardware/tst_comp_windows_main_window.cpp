#include "bas_changeHistory.h"
#include "bas_cvSQL.h"
#include "drop_down.h"
#include "frm_compDetail.h"
#include "frm_compList.h"
#include "frm_poDetail.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "pending_events.h"
#include "purchasing_windows.h"
#include "recordset.h"
#include "shell_fixture.h"
#include "tab_walk.h"
#include "window_registry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using hardware::frm_compList;

namespace {

// One value of the back-end, Null as "<Null>".
QString value(MainWindowStartUp &m, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, m.s.backEndConnection());
    if (rs.eof())
        return QStringLiteral("<no row>");
    const QVariant v = rs.field(0).value();
    return db::isNull(v) ? QStringLiteral("<Null>") : v.toString();
}

// The shipped program's windows, the user's rights, the login, and the computer list
// opened from the toolbar.
frm_compList *openComputerList(MainWindowStartUp &m, const QStringList &rights)
{
    m.prepare();
    m.grant(QStringLiteral("mjones"), rights);
    hardware::registerWindows(*m.s.session);
    purchasing::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    QAction *button = toolbarButton(*m.mdi, QStringLiteral("Computers"));
    if (!button)
        return nullptr;
    button->trigger();
    return qobject_cast<frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
}

frm_compDetail *computerWindow()
{
    return qobject_cast<frm_compDetail *>(ctl::findForm(QLatin1String(frm_compDetail::WindowName)));
}

// Opens the computer window on the list's row of the tag, as the user does.
QPointer<frm_compDetail> editFromList(frm_compList &list, const QString &tag, const QString &way)
{
    const int row = list.ctList1->findRow(tag, -1, 1, false, true);
    if (row < 0)
        return nullptr;
    list.ctList1->setSelectedRow(row);
    if (way == QLatin1String("Edit button")) {
        list.cmd_edit->click();
    } else if (way == QLatin1String("double click")) {
        const QRect cell = list.ctList1->visualRect(list.ctList1->model()->index(row, 0));
        QTest::mouseDClick(list.ctList1->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        QTest::keyClick(list.ctList1, Qt::Key_Return);
    }
    // The list presses its Edit button once its own event is over.
    return QTest::qWaitFor([] { return computerWindow() != nullptr; }) ? computerWindow() : nullptr;
}

QString caption(MainWindowStartUp &m, const QString &field)
{
    return bas_cvSQL::getFieldCaption(m.s.session->translationRs, QStringLiteral("computer"), field);
}

}

class TestCompWindowsMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Dates typed and logged as a workstation in the United States types and reads them.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void addAndEditAComputer_data();
    void addAndEditAComputer();
    void keyboardRoadThroughTheWindow_data();
    void keyboardRoadThroughTheWindow();
    void purchaseOrderButton_data();
    void purchaseOrderButton();
    void windowsNotBuiltYetSaySo_data();
    void windowsNotBuiltYetSaySo();
};

void TestCompWindowsMainWindow::addAndEditAComputer_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("way");
    for (const QString &e : testdb::engines())
        for (const char *way : {"Edit button", "double click", "Enter"})
            QTest::addRow("%s, %s", qPrintable(e), way) << e << way;
}

// The road of a computer through the real program: Add on the list opens the
// computer window to add one, Add/Close stores it and the list shows it; the row
// opens again for editing, and Change/Close of three fields writes one history block
// under the user's name and refills the list once.
void TestCompWindowsMainWindow::addAndEditAComputer()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, way);
    frm_compList *list = openComputerList(m, {QStringLiteral("inventory")});
    QVERIFY(list);

    list->cmd_add->click();
    QPointer<frm_compDetail> w = computerWindow();
    QVERIFY(w && w->isVisible());
    QCOMPARE(m.mdi->mdiArea()->activeSubWindow()->widget(), w.data());
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Add/Close"));
    QCOMPARE(w->txt_compTag->text(), QString());
    w->txt_compTag->setText(QStringLiteral("WS-0100"));
    w->txt_compName->setText(QStringLiteral("NEWBOX"));
    w->txt_compRAM->setText(QStringLiteral("512"));
    w->cmd_close->click();
    QTRY_VERIFY(!w);
    QCOMPARE(value(m, QStringLiteral("SELECT compRAM FROM Computer WHERE compTag = 'WS-0100'")), QStringLiteral("512"));
    QCOMPARE(value(m, QStringLiteral("SELECT compHistory FROM Computer WHERE compTag = 'WS-0100'")), QStringLiteral("<Null>"));
    QCOMPARE(list->lbl_listInfo->text(), QStringLiteral("5 record(s)"));
    QVERIFY(list->ctList1->findRow(QStringLiteral("WS-0100"), -1, 1, false, true) >= 0);

    w = editFromList(*list, QStringLiteral("WS-0100"), way);
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Change/Close"));
    QCOMPARE(w->txt_compTag->text(), QStringLiteral("WS-0100"));
    QCOMPARE(w->txt_compName->text(), QStringLiteral("NEWBOX"));
    w->txt_compName->setText(QStringLiteral("DESK"));
    w->txt_compRAM->setText(QStringLiteral("1024"));
    w->txt_compMfgDate->setText(QStringLiteral("1/31/2003"));

    // What one fill of the list costs its model, to count the fills of the save.
    QSignalSpy fills(list->ctList1->model(), &QAbstractItemModel::modelReset);
    list->ListBoxSource();
    const qsizetype perFill = fills.size();
    QVERIFY(perFill > 0);
    fills.clear();
    const QDateTime from = QDateTime::currentDateTime();
    w->cmd_close->click();
    const QDateTime to = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    QCOMPARE(fills.size(), perFill);

    const QString history = value(m, QStringLiteral("SELECT compHistory FROM Computer WHERE compTag = 'WS-0100'"));
    static const QRegularExpression header(QStringLiteral("^TIME STAMP: (.*) -- Modified by mjones\r\n"));
    const QRegularExpressionMatch stamp = header.match(history);
    QVERIFY2(stamp.hasMatch(), qPrintable(history));
    QVERIFY2((QStringList{bas_changeHistory::momentText(from), bas_changeHistory::momentText(to)}).contains(stamp.captured(1)),
             qPrintable(history));
    QCOMPARE(history.mid(stamp.capturedLength()),
             caption(m, QStringLiteral("compName")) + QStringLiteral(": NEWBOX --> DESK\r\n")
                 + caption(m, QStringLiteral("compRAM")) + QStringLiteral(": 512 --> 1024\r\n")
                 + caption(m, QStringLiteral("compMfgDate")) + QStringLiteral(":  --> 1/31/2003\r\n"));
    const int row = list->ctList1->findRow(QStringLiteral("WS-0100"), -1, 1, false, true);
    QCOMPARE(list->ctList1->cellText(row, 2), QStringLiteral("DESK"));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

void TestCompWindowsMainWindow::keyboardRoadThroughTheWindow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("adding");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, Add", qPrintable(e)) << e << true;
        QTest::addRow("%s, Edit", qPrintable(e)) << e << false;
    }
}

// As a user at the keyboard meets the window opened from the list: the cursor stands
// in Computer Tag, its whole text selected and nothing selected elsewhere, so the
// first character typed replaces the tag; Tab then walks every control of the page,
// the notes box included, on to the buttons, and types no tab into the notes.
void TestCompWindowsMainWindow::keyboardRoadThroughTheWindow()
{
    CV_MAIN_WINDOW(m);
    QFETCH(bool, adding);
    frm_compList *list = openComputerList(m, {QStringLiteral("inventory")});
    QVERIFY(list);
    m.mdi->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m.mdi.get()));

    if (adding) {
        QTest::mouseClick(list->cmd_add, Qt::LeftButton);
    } else {
        list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("PC-0002"), -1, 1, false, true));
        QTest::mouseClick(list->cmd_edit, Qt::LeftButton);
    }
    QTRY_VERIFY(computerWindow());
    QPointer<frm_compDetail> w = computerWindow();
    // The key box has the focus, and keeps it through whatever the window and the
    // workspace still had to do once it was shown.
    QTRY_COMPARE(QApplication::focusWidget(), w->txt_compTag);
    testsupport::runPendingEvents();
    QCOMPARE(QApplication::focusWidget(), w->txt_compTag);
    auto *serial = w->findChild<QLineEdit *>(QStringLiteral("txt_compSN"));
    QVERIFY(serial);
    QCOMPARE(w->txt_compTag->selectedText(), w->txt_compTag->text());
    QVERIFY(!serial->hasSelectedText());
    const QString serialBefore = serial->text();
    QTest::keyClick(QApplication::focusWidget(), 'W');
    QCOMPARE(w->txt_compTag->text(), QStringLiteral("W"));
    QCOMPARE(serial->text(), serialBefore);

    const QList<QWidget *> expected = tabwalk::reachable(*w);
    const QList<QWidget *> road = tabwalk::walk(*w);
    for (QWidget *control : expected)
        QVERIFY2(road.contains(control), qPrintable(control->objectName() + QStringLiteral(" is never reached: ")
                                                    + tabwalk::names(road).join(QLatin1Char(' '))));
    for (QWidget *button : {static_cast<QWidget *>(w->cmd_close), static_cast<QWidget *>(w->cmd_cancel)})
        QVERIFY2(road.contains(button), qPrintable(tabwalk::names(road).join(QLatin1Char(' '))));
    QVERIFY(road.indexOf(w->txt_compNotes) >= 0);
    QVERIFY(road.indexOf(w->txt_compNotes) < road.indexOf(w->cmd_close));
    QVERIFY(!w->txt_compNotes->toPlainText().contains(QLatin1Char('\t')));

    w->cmd_cancel->click();
    QTRY_VERIFY(!w);
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

void TestCompWindowsMainWindow::purchaseOrderButton_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("opens");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, an order", qPrintable(e)) << e << "1000" << true;
        QTest::addRow("%s, no such order", qPrintable(e)) << e << "9999" << false;
    }
}

// For a purchaser, the computer window's purchase-order button opens the order
// window on the computer's order, beside it in the workspace; a number that no order
// has leaves the button disabled.
void TestCompWindowsMainWindow::purchaseOrderButton()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, number);
    QFETCH(bool, opens);
    frm_compList *list = openComputerList(m, {QStringLiteral("inventory"), QStringLiteral("purchaser")});
    QVERIFY(list);
    m.s.backEnd(QStringLiteral("UPDATE Computer SET compPONumber = '%1' WHERE compTag = 'PC-0002'").arg(number));
    QPointer<frm_compDetail> w = editFromList(*list, QStringLiteral("PC-0002"), QStringLiteral("Edit button"));
    QVERIFY(w);
    QCOMPARE(w->cmb_compPONumber->currentText(), number);
    QCOMPARE(w->cmd_gotoPO->isEnabled(), opens);
    if (!opens)
        return;

    w->cmd_gotoPO->click();
    auto *order = qobject_cast<frm_poDetail *>(ctl::findForm(QStringLiteral("frm_poDetail")));
    QVERIFY(order && order->isVisible());
    QCOMPARE(order->txt_poNumber->text(), number);
    QCOMPARE(m.mdi->mdiArea()->activeSubWindow()->widget(), order);
    QVERIFY(w && w->isVisible());
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

void TestCompWindowsMainWindow::windowsNotBuiltYetSaySo_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, user details", qPrintable(e)) << e << "user details";
        QTest::addRow("%s, ticket", qPrintable(e)) << e << "ticket";
    }
}

// The computer window's commands for windows that come later say so plainly and open
// nothing: the contact card of the computer's user, and a ticket of its history (for
// a technician).
void TestCompWindowsMainWindow::windowsNotBuiltYetSaySo()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, command);
    frm_compList *list = openComputerList(m, {QStringLiteral("inventory"), QStringLiteral("technician")});
    QVERIFY(list);
    QPointer<frm_compDetail> w = editFromList(*list, QStringLiteral("PC-0001"), QStringLiteral("Edit button"));
    QVERIFY(w);
    const int windows = m.mdi->mdiArea()->subWindowList().size();

    m.s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    if (command == QLatin1String("user details")) {
        QCOMPARE(w->cmb_compUserID->currentText(), QStringLiteral("mjones"));
        w->cmd_userInfo->click();
    } else {
        w->tab_compDetail->setCurrentIndex(5);
        ctl::ListControl *tickets = w->lists().lst_problemHistory;
        QCOMPARE(tickets->rowCount(), 1);
        tickets->setSelectedRow(0);
        w->lists().cmd_editTicket->click();
    }
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{QStringLiteral("This window is not available yet.")});
    QCOMPARE(m.mdi->mdiArea()->subWindowList().size(), windows);
    QVERIFY(w && w->isVisible());
}

QTEST_MAIN(TestCompWindowsMainWindow)
#include "tst_comp_windows_main_window.moc"
