/*
 * Runs the purchasing windows inside the whole main window, signed in as a purchaser, on each
 * database engine. Both tests take the same road: prepare the data, grant the group, register the
 * window openers, log in, then open the order list from the menu and an order from the list. One
 * goes on to the line dialog, the other compares the controls Tab reaches with those it should
 * reach. Both end by cancelling the order and checking that it is gone.
 */
#include "frm_poDetail.h"
#include "frm_poLineDetail.h"
#include "frm_poList.h"
#include "list_control.h"
#include "pending_events.h"
#include "purchasing_windows.h"
#include "shell_fixture.h"
#include "tab_walk.h"
#include "window_registry.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

class TestPurchasingMainWindow : public QObject {
    Q_OBJECT

private slots:
    void theOrderOpensItsLines_data() { testdb::addEngineRows(); }
    void theOrderOpensItsLines();
    void tabWalksTheOrderToItsButtons_data();
    void tabWalksTheOrderToItsButtons();
};

// The order opened from the order list in the main window: its Edit Item opens the
// line dialog on the grid's current row.
void TestPurchasingMainWindow::theOrderOpensItsLines()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("purchaser")});
    // With no WHERE clause, this makes the user who logs in below the writer of every order.
    m.s.backEnd(QStringLiteral("UPDATE PO SET poWriter = 'mjones'"));
    purchasing::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    m.mdi->mnu_dataPurchaseOrders->trigger();
    auto *list = qobject_cast<frm_poList *>(ctl::findForm(QStringLiteral("frm_poList")));
    QVERIFY(list);

    list->ctList1->setCurrentRow(0);
    list->cmd_edit->click();
    frm_poDetail *order = frm_poDetail::loaded();
    QVERIFY(order);
    QCOMPARE(order->txt_poNumber->text(), QStringLiteral("1000"));

    QString lineCaption;
    order->ctList1->setCurrentRow(0);
    // The expectation must stand before the click that opens the dialog. The caption is copied out
    // by reference because it is compared only after Cancel has closed the dialog.
    m.s.ctx.modals.expect([&lineCaption](QDialog &dialog) {
        auto &line = static_cast<frm_poLineDetail &>(dialog);
        lineCaption = line.cmd_close->text();
        line.cmd_cancel->click();
        return dialog.result();
    });
    order->cmd_editLine->click();
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    QCOMPARE(lineCaption, QStringLiteral("Change/Close"));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
    order->cmd_cancel->click();
    QVERIFY(!frm_poDetail::loaded());
}

void TestPurchasingMainWindow::tabWalksTheOrderToItsButtons_data()
{
    // Each engine gives two rows: an engine X yields "X, Add" with true and "X, Edit" with false.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("adding");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, Add", qPrintable(e)) << e << true;
        QTest::addRow("%s, Edit", qPrintable(e)) << e << false;
    }
}

// At the keyboard, Tab walks every control of the order's first page from the order
// number, the notes box included, on to the buttons, and types no tab into the notes.
void TestPurchasingMainWindow::tabWalksTheOrderToItsButtons()
{
    CV_MAIN_WINDOW(m);
    QFETCH(bool, adding);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("purchaser")});
    m.s.backEnd(QStringLiteral("UPDATE PO SET poWriter = 'mjones'"));
    purchasing::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    // QApplication::focusWidget() reports focus in the active window only, so the focus checks
    // below need the main window active first.
    m.mdi->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m.mdi.get()));
    m.mdi->mnu_dataPurchaseOrders->trigger();
    auto *list = qobject_cast<frm_poList *>(ctl::findForm(QStringLiteral("frm_poList")));
    QVERIFY(list);
    if (adding) {
        QTest::mouseClick(list->cmd_add, Qt::LeftButton);
    } else {
        list->ctList1->setCurrentRow(0);
        QTest::mouseClick(list->cmd_edit, Qt::LeftButton);
    }
    QTRY_VERIFY(frm_poDetail::loaded());
    // A guarded pointer, so that the end of the test can see the window's deletion.
    QPointer<frm_poDetail> order = frm_poDetail::loaded();
    // The number box has the focus, and keeps it through whatever the window and the
    // workspace still had to do once it was shown.
    QTRY_COMPARE(QApplication::focusWidget(), order->txt_poNumber);
    testsupport::runPendingEvents();
    QCOMPARE(QApplication::focusWidget(), order->txt_poNumber);

    const QList<QWidget *> expected = tabwalk::reachable(*order);
    const QList<QWidget *> road = tabwalk::walk(*order);
    // The check runs one way: every expected control must be on the road, while extra stops on the
    // road are allowed. A failure names the control missed and the whole road walked.
    for (QWidget *control : expected)
        QVERIFY2(road.contains(control), qPrintable(control->objectName() + QStringLiteral(" is never reached: ")
                                                    + tabwalk::names(road).join(QLatin1Char(' '))));
    QVERIFY(road.contains(order->txt_poNotes));
    // This also fails when Close was never reached: indexOf() then gives -1, and a notes box at
    // position 7 is not below that.
    QVERIFY(road.indexOf(order->txt_poNotes) < road.indexOf(order->cmd_close));
    QVERIFY(road.contains(order->cmd_cancel));
    // A QPlainTextEdit takes Tab as text unless told to pass the focus on, so a tab character here
    // would mean the walk had typed into the notes.
    QVERIFY(!order->txt_poNotes->toPlainText().contains(QLatin1Char('\t')));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
    order->cmd_cancel->click();
    // Polls with the event loop running, since the window may be deleted only after the click has
    // returned.
    QTRY_VERIFY(!order);
}

QTEST_MAIN(TestPurchasingMainWindow)
#include "tst_main_window.moc"
