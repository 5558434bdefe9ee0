/*
 * Plays a technician's session in the main window, from toolbar button to list to record window to
 * its E-mail button, and checks the outcome in the message boxes, the received mail and, for a
 * ticket, the stored history. Each test prepares the fixture, grants the role, registers the
 * windows and logs in before it touches the toolbar. The script for the mail window is queued
 * before the E-mail click, because the window opens and is worked within that click.
 */
#include "detail_window.h"
#include "frm_email.h"
#include "frm_emailKB.h"
#include "frm_helpDeskDetail.h"
#include "frm_helpDeskList.h"
#include "frm_kbDetail.h"
#include "frm_kbList.h"
#include "helpdesk_windows.h"
#include "list_control.h"
#include "list_window.h"
#include "recordset.h"
#include "mail_sink.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using helpdesk::frm_emailKB;
using helpdesk::frm_kbDetail;
using helpdesk::frm_kbList;

class TestEmailMainWindow : public QObject {
    Q_OBJECT

private slots:
    void articleMailedFromTheMainWindow_data() { testdb::addEngineRows(); }
    void articleMailedFromTheMainWindow();
    void ticketMailedFromTheMainWindow_data() { testdb::addEngineRows(); }
    void ticketMailedFromTheMainWindow();
    void mailWindowWithoutAddresses_data();
    void mailWindowWithoutAddresses();
};

// In the shipped program a technician opens the knowledge base from the toolbar, edits
// an article, and its E-mail button mails the article as its window shows it.
void TestEmailMainWindow::articleMailedFromTheMainWindow()
{
    CV_OPEN_MAIL_SINK(sink);
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("jsmith"), {QStringLiteral("technician")});
    helpdesk::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    toolbarButton(*m.mdi, QStringLiteral("Knowledge Base"))->trigger();
    auto *list = qobject_cast<frm_kbList *>(ctl::findForm(QStringLiteral("frm_kbList")));
    QVERIFY(list);
    // Edit acts on the selected row; the checks below expect the first one to be KB-1000.
    list->ctList1->setSelectedRow(0);
    list->cmd_edit->click();
    auto *article = qobject_cast<frm_kbDetail *>(ctl::findForm(QStringLiteral("frm_kbDetail")));
    QVERIFY(article && article->isVisible());
    const QString to = mailsink::Sink::uniqueAddress(QStringLiteral("reader"));

    m.s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    // Runs inside the click on cmd_sendEmail below, so the references it captures are still valid;
    // the result is read after Send has set it.
    m.s.ctx.modals.expect([&](QDialog &shown) {
        auto &w = static_cast<frm_emailKB &>(shown);
        w.cmb_to->setEditText(to);
        w.txt_body->setPlainText(QStringLiteral("FYI"));
        w.cmd_send->click();
        return shown.result();
    });
    article->cmd_sendEmail->click();
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    QCOMPARE(m.s.ctx.messages.texts(),
             QStringList{QStringLiteral("Message was successfully delivered to your E-Mail program's Outbox.")});

    const std::optional<mailsink::ReceivedMail> mail = sink.waitFor(to);
    QVERIFY(mail);
    QCOMPARE(mail->subject, QStringLiteral("Corvane KB article KB-1000"));
    // The date is taken from the box rather than written out, as the mail must repeat what the
    // window shows. Only the start and the end of the text are compared here, not the title and
    // problem blocks between them.
    QVERIFY2(mail->text.startsWith(QStringLiteral("FYI\r\n\r\nArticle ID: KB-1000\r\n\r\nArticle Date: ")
                                   + article->txt_kbDate->text() + QStringLiteral("\r\n\r\n")),
             qPrintable(mail->text));
    QVERIFY2(mail->text.endsWith(QStringLiteral("Solution: Check the power supply's fuse; replace the power supply if it "
                                                "is blown.\r\n\r\n")),
             qPrintable(mail->text));
    // Comes last because the comparison above still reads txt_kbDate from this window.
    article->cmd_cancel->click();
}

// In the shipped program a technician opens the help desk from the toolbar, edits a
// ticket, and its E-mail button mails the ticket by the template; the ticket's history
// records the message.
void TestEmailMainWindow::ticketMailedFromTheMainWindow()
{
    CV_OPEN_MAIL_SINK(sink);
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("jsmith"), {QStringLiteral("technician")});
    helpdesk::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    toolbarButton(*m.mdi, QStringLiteral("Help Desk"))->trigger();
    auto *list = qobject_cast<helpdesk::frm_helpDeskList *>(ctl::findForm(QStringLiteral("frm_helpDeskList")));
    QVERIFY(list);
    QVERIFY(list->ctList1->rowCount() > 0);
    list->ctList1->setSelectedRow(0);
    list->cmd_edit->click();
    auto *ticket = qobject_cast<helpdesk::frm_helpDeskDetail *>(ctl::findForm(QStringLiteral("frm_helpDeskDetail")));
    QVERIFY(ticket && ticket->isVisible());
    // Reading the number from the window ties the subject and the history query to whichever
    // ticket is in the first row.
    const QString number = ticket->txt_eventNo->text();
    QVERIFY(!number.isEmpty());
    const QString to = mailsink::Sink::uniqueAddress(QStringLiteral("requester"));

    m.s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    m.s.ctx.modals.expect([&](QDialog &shown) {
        auto &w = static_cast<helpdesk::frm_email &>(shown);
        w.cmb_to->setEditText(to);
        w.cmd_send->click();
        return shown.result();
    });
    ticket->cmd_sendEmail->click();
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    QCOMPARE(m.s.ctx.messages.texts(),
             QStringList{QStringLiteral("Message was successfully delivered to your E-Mail program's Outbox.")});
    const std::optional<mailsink::ReceivedMail> mail = sink.waitFor(to);
    QVERIFY(mail);
    QCOMPARE(mail->subject, QStringLiteral("Corvane Ticket ") + number);

    // Read from the back end while the ticket window is still open, so the history entry must have
    // been stored by the mailing itself and not by a later save of the ticket.
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT eventHistory FROM Event WHERE EventNo = ") + number, m.s.backEndConnection());
    const QString history = rs.field(0).value().toString();
    // The history may hold other entries, so this looks for one with the unique address; what
    // follows the comma is left open.
    QVERIFY2(history.contains(QStringLiteral("jsmith Sent Email to ") + to + QStringLiteral(", ")), qPrintable(history));
    ticket->cmd_cancel->click();
}

void TestEmailMainWindow::mailWindowWithoutAddresses_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("list");   // the toolbar button of the list
    QTest::addColumn<QString>("record"); // the record window whose E-mail command is used
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QLatin1String(": ticket"))) << e << "Help Desk" << "frm_helpDeskDetail";
        QTest::newRow(qPrintable(e + QLatin1String(": article"))) << e << "Knowledge Base" << "frm_kbDetail";
    }
}

// Where no user has an e-mail address there is nothing to offer in To's list, and
// nothing is wrong: the e-mail command opens its window, filled as usual, without an
// error box.
void TestEmailMainWindow::mailWindowWithoutAddresses()
{
    QFETCH(QString, list);
    QFETCH(QString, record);
    CV_MAIN_WINDOW(m);
    m.prepare();
    // Clears the addresses before login and before a window opens, so To's list finds none to
    // offer.
    m.s.backEnd(QStringLiteral("UPDATE tbl_user SET userEmail = NULL"));
    m.grant(QStringLiteral("jsmith"), {QStringLiteral("technician")});
    helpdesk::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    toolbarButton(*m.mdi, list)->trigger();
    // The two rows open different classes, so the test works through their common base:
    // "frm_kbDetail" leads to "frm_kbList", and the other record to "frm_helpDeskList".
    auto *listWindow = qobject_cast<lists::ListWindow *>(ctl::findForm(
        record == QLatin1String("frm_kbDetail") ? QStringLiteral("frm_kbList") : QStringLiteral("frm_helpDeskList")));
    QVERIFY(listWindow);
    QVERIFY(listWindow->ctList1->rowCount() > 0);
    listWindow->ctList1->setSelectedRow(0);
    listWindow->cmd_edit->click();
    auto *recordWindow = qobject_cast<lists::DetailWindow *>(ctl::findForm(record));
    QVERIFY(recordWindow && recordWindow->isVisible());

    // Stays false if the script does not run, and becomes true only if the window is visible while
    // it does.
    bool shown = false;
    m.s.ctx.modals.expect([&](QDialog &w) {
        shown = w.isVisible();
        // The mail window differs between ticket and article, so its controls are found by object
        // name.
        auto *to = w.findChild<QComboBox *>(QStringLiteral("cmb_to"));
        // The check macros return without a value on failure, which this handler, returning an
        // int, cannot do. The inner lambda takes that return, and the Cancel click after it still
        // closes the window.
        [&] {
            QVERIFY(to);
            QCOMPARE(to->count(), 0);
            QVERIFY(to->currentText().isEmpty());
            QVERIFY(!w.findChild<QLineEdit *>(QStringLiteral("txt_subject"))->text().isEmpty());
        }();
        w.findChild<QPushButton *>(QStringLiteral("cmd_cancel"))->click();
        return w.result();
    });
    recordWindow->findChild<QToolButton *>(QStringLiteral("cmd_sendEmail"))->click();
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    QVERIFY(shown);
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
    recordWindow->cmd_cancel->click();
}

QTEST_MAIN(TestEmailMainWindow)
#include "tst_email_main_window.moc"
