#include "bas_changeHistory.h"
#include "drop_down.h"
#include "frm_email.h"
#include "frm_emailTemplate.h"
#include "mail_fixture.h"
#include "mail_sink.h"
#include "window_registry.h"

#include <QComboBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>

using ctl::MsgAnswer;
using helpdesk::frm_email;
using helpdesk::frm_emailTemplate;

namespace {

// The field text of ticket 1000 under the template the back-end is created with.
const QString StockFields = QStringLiteral(
    "Ticket Number: 1000\r\n\r\nTechnician: jsmith\r\n\r\nResolved: True\r\n\r\nTicket Type: Hardware\r\n\r\n"
    "Priority: High\r\n\r\nDescription: The computer does not start after the power cut.\r\n\r\n"
    "Resolution: 06/07/2004 jsmith: replaced the power supply.\r\n\r\n");

// Opens the ticket e-mail window as the ticket window does and works it while it is shown.
void withEmailWindow(StartUp &s, const std::function<void(frm_email &)> &work)
{
    s.ctx.modals.expect([&](QDialog &shown) {
        work(static_cast<frm_email &>(shown));
        return shown.result();
    });
    s.session->openWindow(QStringLiteral("frm_email"));
}

QVariant ticketHistory(StartUp &s)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT eventHistory FROM Event WHERE EventNo = 1000"), s.backEndConnection());
    return rs.value(QStringLiteral("eventHistory"));
}

// The template's ten slots set to these columns, every other slot Null.
QString templateSlots(const QMap<int, QString> &columns)
{
    QStringList sets;
    for (int slot = 1; slot <= 10; ++slot) {
        const QString value = columns.contains(slot) ? db::Dialect::textLiteral(columns.value(slot)) : QStringLiteral("NULL");
        sets << QStringLiteral("MAPIf%1 = %2").arg(slot).arg(value);
    }
    return QStringLiteral("UPDATE tbl_MAPIMessage SET ") + sets.join(QStringLiteral(", "));
}

}

class TestEmail : public QObject {
    Q_OBJECT

private slots:
    void ticketMailFollowsTemplate_data();
    void ticketMailFollowsTemplate();
    void failedSendKeepsWindowAndHistory_data();
    void failedSendKeepsWindowAndHistory();
    void recipientsResolvedBeforeSending_data();
    void recipientsResolvedBeforeSending();
    void loadAndSuggestedRecipients_data() { testdb::addEngineRows(); }
    void loadAndSuggestedRecipients();
    void templateEditor_data();
    void templateEditor();
    void escapeCancels_data() { testdb::addEngineRows(); }
    void escapeCancels();
};

void TestEmail::ticketMailFollowsTemplate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("withCc");
    QTest::addColumn<QString>("slotChange");
    QTest::addColumn<QString>("fieldText");
    for (const QString &e : testdb::engines()) {
        const auto row = [&](const char *name) { return &QTest::newRow(qPrintable(e + QLatin1String(": ") + QLatin1String(name))); };
        *row("stock template, no cc") << e << false << QString() << StockFields;
        *row("stock template, cc") << e << true << QString() << StockFields;
        // The tenth block ends with its value; a Null value leaves its caption alone.
        *row("slots out of order, the tenth last")
            << e << true
            << templateSlots({{2, "EventPriority"}, {5, "eventPeriphTag"}, {10, "EventUserID"}})
            << QStringLiteral("Priority: High\r\n\r\nLinked Peripheral: \r\n\r\nRequester: mjones");
        *row("no slots") << e << false << templateSlots({}) << QString();
    }
}

// The mail reaches the mail system with the template's subject and the ticket number,
// the opening text and the template's fields in slot order, and the cc as a copy
// recipient; the window closes before the success message, and the ticket's history
// gains one line naming To and cc.
void TestEmail::ticketMailFollowsTemplate()
{
    QFETCH(bool, withCc);
    QFETCH(QString, slotChange);
    QFETCH(QString, fieldText);
    CV_OPEN_MAIL_SINK(sink);
    CV_START_UP(s);
    logInWithMailWindows(s);
    const QString to = mailsink::Sink::uniqueAddress(QStringLiteral("requester"));
    const QString cc = withCc ? mailsink::Sink::uniqueAddress(QStringLiteral("copy")) : QString();
    if (withCc)
        s.backEnd(QStringLiteral("UPDATE tbl_MAPIMessage SET MAPIcc = '%1'").arg(cc));
    if (!slotChange.isEmpty())
        s.backEnd(slotChange);
    TicketStandIn ticket(*s.session, QStringLiteral("1000"));
    ticket.txt_userEmail->setText(to);

    bool shownAtSuccess = true;
    s.ctx.messages.onPrompt([&](const ctl::Prompt &p) {
        if (p.text == Delivered)
            shownAtSuccess = ctl::findForm(QStringLiteral("frm_email")) && ctl::findForm(QStringLiteral("frm_email"))->isVisible();
    });
    s.ctx.messages.expect(MsgAnswer::Ok);
    QDateTime before;
    withEmailWindow(s, [&](frm_email &w) {
        QCOMPARE(w.cmb_to->currentText(), to);
        QCOMPARE(w.txt_cc->text(), cc);
        QCOMPARE(w.txt_subject->text(), QStringLiteral("Corvane Ticket 1000"));
        QCOMPARE(w.txt_body->toPlainText(), QStringLiteral("Ticket Details..."));
        before = QDateTime::currentDateTime();
        w.cmd_send->click();
    });
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(), QStringList{Delivered});
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Information);
    QVERIFY(!shownAtSuccess);

    const std::optional<mailsink::ReceivedMail> mail = sink.waitFor(to);
    QVERIFY(mail);
    QCOMPARE(mail->subject, QStringLiteral("Corvane Ticket 1000"));
    QVERIFY2(mailsink::sameText(mail->text, QStringLiteral("Ticket Details...\r\n\r\n") + fieldText), qPrintable(mail->text));
    QCOMPARE(mail->to, to);
    QCOMPARE(mail->hasCc, withCc);
    QCOMPARE(mail->cc, cc);

    const QString history = ticketHistory(s).toString();
    const QString start = QStringLiteral("guest Sent Email to ") + to + QStringLiteral(", ") + cc + QStringLiteral(" at ");
    QVERIFY2(history.startsWith(start) && history.endsWith(QStringLiteral("\r\n")), qPrintable(history));
    const QString moment = history.mid(start.size()).chopped(2);
    QVERIFY2(moment == bas_changeHistory::momentText(before) || moment == bas_changeHistory::momentText(after),
             qPrintable(moment));
}

void TestEmail::failedSendKeepsWindowAndHistory_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("templateChange");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("hint");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QLatin1String(": no sendmail command")))
            << e << "/nonexistent/sendmail -t -i" << QString() << "32003\n\nThe mail program '/nonexistent/sendmail -t -i'"
            << true;
        // Found before anything reaches the mail program.
        QTest::newRow(qPrintable(e + QLatin1String(": a slot naming no column of the ticket")))
            << e << "/nonexistent/sendmail -t -i" << "UPDATE tbl_MAPIMessage SET MAPIf3 = 'eventNoSuchField'"
            << QString::number(db::err::ItemNotFound) + QStringLiteral("\n\n") << false;
    }
}

// A send that fails shows one box (with the hint about the mail program for the mail
// client's numbers), leaves the window open with what was typed, and writes no history.
void TestEmail::failedSendKeepsWindowAndHistory()
{
    QFETCH(QString, command);
    QFETCH(QString, templateChange);
    QFETCH(QString, start);
    QFETCH(bool, hint);
    CV_START_UP(s);
    logInWithMailWindows(s);
    if (!templateChange.isEmpty())
        s.backEnd(templateChange);
    TicketStandIn ticket(*s.session, QStringLiteral("1000"));
    const QByteArray old = qgetenv("CORVANE_SENDMAIL");
    qputenv("CORVANE_SENDMAIL", command.toUtf8());
    s.ctx.messages.expect(MsgAnswer::Ok);
    withEmailWindow(s, [&](frm_email &w) {
        w.cmb_to->setEditText(QStringLiteral("someone@example.com"));
        w.txt_body->setPlainText(QStringLiteral("typed"));
        w.cmd_send->click();
        QVERIFY(w.isVisible());
        QCOMPARE(w.txt_body->toPlainText(), QStringLiteral("typed"));
        w.cmd_cancel->click();
    });
    qputenv("CORVANE_SENDMAIL", old);
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    const ctl::Prompt box = s.ctx.messages.prompts().at(0);
    QVERIFY2(box.text.startsWith(start), qPrintable(box.text));
    QCOMPARE(box.text.endsWith(MailProgramHint), hint);
    QCOMPARE(box.icon, ctl::MsgIcon::Exclamation);
    QVERIFY(db::isNull(ticketHistory(s)));
}

void TestEmail::recipientsResolvedBeforeSending_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("to"); // "two": two addresses joined by ", "
    QTest::addColumn<QString>("refusal"); // %1: the To text
    const QString invalid = QStringLiteral("The address '%1' is not a valid e-mail address.");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QLatin1String(": two addresses"))) << e << "two" << invalid;
        QTest::newRow(qPrintable(e + QLatin1String(": a bare name"))) << e << "nobody" << invalid;
        QTest::newRow(qPrintable(e + QLatin1String(": letters beyond ASCII before @")))
            << e << QStringLiteral("jürgen.x@example.com")
            << "The address '%1' cannot be sent to: the mail system cannot carry letters beyond ASCII in the part "
               "before @.";
    }
}

// To holds one address the mail system can carry: a list, a bare name or letters
// beyond ASCII before the @ are refused as a recipient that cannot be resolved, with
// the mail program hint, before anything is sent; neither To nor the cc receives a
// message, and the ticket's history stays as it was.
void TestEmail::recipientsResolvedBeforeSending()
{
    QFETCH(QString, to);
    QFETCH(QString, refusal);
    CV_OPEN_MAIL_SINK(sink);
    CV_START_UP(s);
    logInWithMailWindows(s);
    const QString first = mailsink::Sink::uniqueAddress(QStringLiteral("first"));
    const QString second = mailsink::Sink::uniqueAddress(QStringLiteral("second"));
    const QString cc = mailsink::Sink::uniqueAddress(QStringLiteral("copy"));
    if (to == QLatin1String("two"))
        to = first + QStringLiteral(", ") + second;
    TicketStandIn ticket(*s.session, QStringLiteral("1000"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    withEmailWindow(s, [&](frm_email &w) {
        w.cmb_to->setEditText(to);
        w.txt_cc->setText(cc);
        w.cmd_send->click();
        QVERIFY(w.isVisible());
        w.cmd_cancel->click();
    });
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(),
             QStringList{QStringLiteral("32014\n\n") + refusal.arg(to) + MailProgramHint});
    for (const QString &address : {first, second, cc})
        QVERIFY2(!sink.received(address), qPrintable(address));
    QVERIFY(db::isNull(ticketHistory(s)));
}

// The window starts from the template and the ticket window: To is the requester's
// address, the suggestion buttons carry the ticket window's captions, the To list has
// every active user's address once. The buttons put the requester's or technician's
// address into To or say there is none; To is required; only administrators may edit
// the template.
void TestEmail::loadAndSuggestedRecipients()
{
    CV_START_UP(s);
    logInWithMailWindows(s);
    s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID, userEmail, userActive) VALUES ('former', 'former@example.com', 0)"));
    s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID, userEmail, userActive) VALUES ('jsmith2', 'jsmith@example.com', 1)"));
    TicketStandIn ticket(*s.session, QStringLiteral("1000"));
    ticket.lbl_eventUserID->setText(QStringLiteral("Asked by"));
    ticket.lbl_eventTech->setText(QStringLiteral("Worked by"));

    s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.messages.expect(MsgAnswer::Ok);
    withEmailWindow(s, [&](frm_email &w) {
        QCOMPARE(w.windowTitle(), QStringLiteral("Edit E-mail Information"));
        QCOMPARE(w.cmd_requester->text(), QStringLiteral("Asked by"));
        QCOMPARE(w.cmd_technician->text(), QStringLiteral("Worked by"));
        QVERIFY(w.cmd_EditTemplate->isEnabled());
        QVERIFY(w.cmb_to->currentText().isEmpty());
        QStringList listed;
        for (int i = 0; i < w.cmb_to->count(); ++i)
            listed << w.cmb_to->itemText(i);
        listed.sort();
        QCOMPARE(listed, (QStringList{"aobrien@example.com", "guest@example.com", "jsmith@example.com", "mjones@example.com"}));

        w.cmd_send->click(); // To empty
        w.cmd_requester->click(); // mjones's address is the requester box's, which is empty
        QVERIFY(w.cmb_to->currentText().isEmpty());
        w.cmd_technician->click();
        QCOMPARE(w.cmb_to->currentText(), QStringLiteral("jsmith@example.com"));
        ticket.cmb_eventTech->setEditText(QStringLiteral("o'neil"));
        w.cmd_technician->click();
        QCOMPARE(w.cmb_to->currentText(), QStringLiteral("jsmith@example.com"));
        ticket.txt_userEmail->setText(QStringLiteral("mjones@example.com"));
        w.cmd_requester->click();
        QCOMPARE(w.cmb_to->currentText(), QStringLiteral("mjones@example.com"));
        w.cmd_cancel->click();
    });
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(), (QStringList{"'To' is a required field",
                                                  "There is not an E-Mail address for 'mjones' in the user table.",
                                                  "There is not an E-Mail address for 'o'neil' in the user table."}));
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Information);
    QCOMPARE(s.ctx.messages.prompts().at(2).icon, ctl::MsgIcon::Exclamation);

    s.session->state.chk_admin = QStringLiteral("False");
    withEmailWindow(s, [&](frm_email &w) {
        QVERIFY(!w.cmd_EditTemplate->isEnabled());
        w.cmd_cancel->click();
    });
}

void TestEmail::templateEditor_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("save");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QLatin1String(": Save/Close"))) << e << true;
        QTest::newRow(qPrintable(e + QLatin1String(": Cancel"))) << e << false;
    }
}

// The editor lists the ticket fields by caption after one empty entry in every picker;
// Save/Close stores the row (an emptied picker as Null) and has the open e-mail
// window load the template again, over what was typed there; Cancel changes neither.
void TestEmail::templateEditor()
{
    QFETCH(bool, save);
    CV_START_UP(s);
    logInWithMailWindows(s);
    TicketStandIn ticket(*s.session, QStringLiteral("1000"));
    const QStringList captions = firstColumn(s.backEndConnection(),
                                             QStringLiteral("SELECT ttTranslation FROM tbl_translation WHERE ttTable = 'Event'"));

    const auto editTemplate = [&](frm_emailTemplate &t) {
        QCOMPARE(t.windowTitle(), QStringLiteral("Edit E-mail Template"));
        QCOMPARE(t.txt_subject->text(), QStringLiteral("Corvane Ticket"));
        for (ctl::DropDown *picker : t.cmb_f1) {
            QCOMPARE(picker->listCount(), captions.size() + 1);
            QCOMPARE(picker->columnText(0, 0), QString());
        }
        QStringList listed;
        for (int i = 1; i < t.cmb_f1[0]->listCount(); ++i)
            listed << t.cmb_f1[0]->columnText(i, 1);
        QVERIFY(std::is_sorted(listed.begin(), listed.end(),
                               [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(captions.begin(), captions.end()));
        QCOMPARE(t.cmb_f1[0]->currentText(), QStringLiteral("EventNo"));
        QVERIFY(s.session->translationRs.filter().isEmpty());
        QCOMPARE(s.session->translationRs.sort(), QStringLiteral("ttTranslation"));

        t.txt_subject->setText(QStringLiteral("Changed Subject"));
        t.cmb_f1[0]->setCurrentIndex(0);
        t.cmb_f1[9]->setCurrentIndex(t.cmb_f1[9]->findRow(QStringLiteral("EventUserID")));
        (save ? t.cmd_saveClose : t.cmd_cancel)->click();
    };
    withEmailWindow(s, [&](frm_email &w) {
        w.txt_subject->setText(QStringLiteral("typed"));
        s.ctx.modals.expect([&](QDialog &shown) {
            editTemplate(static_cast<frm_emailTemplate &>(shown));
            return shown.result();
        });
        w.cmd_EditTemplate->click();
        QCOMPARE(w.txt_subject->text(), save ? QStringLiteral("Changed Subject 1000") : QStringLiteral("typed"));
        w.cmd_cancel->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(s.ctx.modals.shown().sliced(s.ctx.modals.shown().size() - 2), (QStringList{"frm_email", "frm_emailTemplate"}));
    const std::vector<QStringList> row =
        db::textRows(s.backEndConnection(), QStringLiteral("SELECT MAPIsubject, MAPIf1, MAPIf10 FROM tbl_MAPIMessage"));
    QCOMPARE(row.size(), size_t(1));
    QCOMPARE(row.at(0), save ? (QStringList{"Changed Subject", "", "EventUserID"})
                             : (QStringList{"Corvane Ticket", "EventNo", ""}));
    if (save) {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT MAPIf1 FROM tbl_MAPIMessage"), s.backEndConnection());
        QVERIFY(db::isNull(rs.value(QStringLiteral("MAPIf1"))));
    }
}

// Esc is Cancel in both windows: the e-mail window closes at once, the template editor
// asks first when its row holds an edit, and No keeps it open with the edit.
void TestEmail::escapeCancels()
{
    CV_START_UP(s);
    logInWithMailWindows(s);
    TicketStandIn ticket(*s.session, QStringLiteral("1000"));
    const QString question = QStringLiteral("Are you sure you want to cancel this update and close the form?");
    s.ctx.messages.expect(MsgAnswer::No);
    s.ctx.messages.expect(MsgAnswer::Yes);
    const auto editTemplate = [&](frm_emailTemplate &t) {
        // A box shows its text from the start; the words are added at its end.
        QTest::keyClick(t.txt_subject, Qt::Key_End);
        QTest::keyClicks(t.txt_subject, QStringLiteral(" edited"));
        QTest::keyClick(t.txt_subject, Qt::Key_Escape);
        QVERIFY(t.isVisible());
        QCOMPARE(t.txt_subject->text(), QStringLiteral("Corvane Ticket edited"));
        QTest::keyClick(t.txt_subject, Qt::Key_Escape);
        QVERIFY(!t.isVisible());
    };
    withEmailWindow(s, [&](frm_email &w) {
        s.ctx.modals.expect([&](QDialog &shown) {
            editTemplate(static_cast<frm_emailTemplate &>(shown));
            return shown.result();
        });
        w.cmd_EditTemplate->click();
        QTest::keyClick(w.txt_subject, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    });
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(), (QStringList{question, question}));
    QCOMPARE(db::textRows(s.backEndConnection(), QStringLiteral("SELECT MAPIsubject FROM tbl_MAPIMessage")).at(0),
             QStringList{QStringLiteral("Corvane Ticket")});
}

QTEST_MAIN(TestEmail)
#include "tst_email.moc"
