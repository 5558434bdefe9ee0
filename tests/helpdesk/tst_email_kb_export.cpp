/*
 * Mails knowledge-base articles and exported reports through the program's mail windows and
 * compares what a mail sink receives with what was on screen or on disk. Each test opens the sink,
 * starts a session and logs in, then queues its message box answers and its dialog scripts before
 * it opens a window, because the scripts run while that opening call is still in progress. A
 * script fills in the address and presses Send; afterwards the test checks the boxes shown and
 * asks the sink for the mail by its recipient.
 */
#include "frm_emailKB.h"
#include "frm_exportEmail.h"
#include "frm_exportVSR.h"
#include "mail_fixture.h"
#include "mail_sink.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using ctl::MsgAnswer;
using helpdesk::frm_emailKB;
using helpdesk::frm_exportEmail;

namespace {

// The report of the preview, writing every byte value as the exported file.
class ExportingReport final : public lists::ReportRenderer {
public:
    void setDoEvents(bool) override {}
    void renderToFile(const QString &path, int) override
    {
        // The file is closed, and so fully written, when f leaves scope, which is before
        // renderToFile returns. WriteOnly without Text keeps a line feed byte from being turned
        // into CR LF on Windows.
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(mailsink::everyByte());
    }
};

// Turns a script for one window class into the handler that the modal queue takes. The cast is
// unchecked, so scripts must be queued in the order their dialogs open.
template <typename Window>
std::function<int(QDialog &)> working(const std::function<void(Window &)> &work)
{
    return [work](QDialog &shown) {
        // A failed QCOMPARE or QVERIFY returns from the script alone, skipping its remaining
        // steps; the handler still goes on to report the dialog's result.
        work(static_cast<Window &>(shown));
        return shown.result();
    };
}

}

class TestEmailKbExport : public QObject {
    Q_OBJECT

private slots:
    void articleMail_data();
    void articleMail();
    void exportedReportMail_data();
    void exportedReportMail();
};

void TestEmailKbExport::articleMail_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("idCaption");
    QTest::addColumn<bool>("withCc");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QLatin1String(": a message and a cc"))) << e << "Please read this.\nThanks" << true << true;
        // The note then begins with the line breaks, and the ID block with ": ".
        QTest::newRow(qPrintable(e + QLatin1String(": no message, an ID label without caption")))
            << e << QString() << false << false;
    }
}

// The article mail: the message, then the article window's five labels and boxes as
// it shows them, each block ending in CR LF, CR LF; the subject names the article.
void TestEmailKbExport::articleMail()
{
    QFETCH(QString, message);
    QFETCH(bool, idCaption);
    QFETCH(bool, withCc);
    CV_OPEN_MAIL_SINK(sink);
    CV_START_UP(s);
    logInWithMailWindows(s);
    const std::vector<QStringList> article = db::textRows(
        s.backEndConnection(), QStringLiteral("SELECT kbID, kbTitle, kbDesc, kbResolution FROM KnowledgeBase WHERE kbID = 'KB-1000'"));
    QCOMPARE(article.size(), size_t(1));
    ArticleStandIn window;
    window.setLabel("lbl_kbID", idCaption ? QStringLiteral("Article ID") : QString());
    window.setLabel("lbl_kbDate", QStringLiteral("Article Date"));
    window.setLabel("lbl_kbTitle", QStringLiteral("Title"));
    window.setLabel("lbl_kbDesc", QStringLiteral("Problem"));
    window.setLabel("lbl_kbResolution", QStringLiteral("Solution"));
    window.setBox("txt_kbID", article[0][0]);
    window.setBox("txt_kbDate", QStringLiteral("6/7/2004"));
    window.setBox("txt_kbTitle", article[0][1]);
    // Shown, not saved: the mail takes what the window shows.
    window.setBox("txt_kbDesc", article[0][2] + QStringLiteral("\nSeen on two floors."));
    window.setBox("txt_kbResolution", article[0][3]);
    // The sink is asked for the mail by this address, so a fresh one keeps another row's mail from
    // being taken for this one.
    const QString to = mailsink::Sink::uniqueAddress(QStringLiteral("reader"));
    const QString cc = withCc ? mailsink::Sink::uniqueAddress(QStringLiteral("copy")) : QString();

    s.ctx.messages.expect(MsgAnswer::Ok);
    // The script may capture by reference because it runs inside openWindow below, while the
    // locals are alive.
    s.ctx.modals.expect(working<frm_emailKB>([&](frm_emailKB &w) {
        QCOMPARE(w.txt_subject->text(), QStringLiteral("Corvane KB article KB-1000"));
        QCOMPARE(w.txt_ticketDetails->text(), QStringLiteral("(recipient will see the knowledge base article here)"));
        QVERIFY(w.cmb_to->currentText().isEmpty());
        QVERIFY(w.cmb_to->findText(QStringLiteral("jsmith@example.com")) >= 0);
        w.cmb_to->setEditText(to);
        w.txt_cc->setText(cc);
        w.txt_body->setPlainText(message);
        w.cmd_send->click();
        QVERIFY(!w.isVisible());
    }));
    s.session->openWindow(QStringLiteral("frm_emailKB"));
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(), QStringList{Delivered});

    const std::optional<mailsink::ReceivedMail> mail = sink.waitFor(to);
    QVERIFY(mail);
    QCOMPARE(mail->subject, QStringLiteral("Corvane KB article KB-1000"));
    // The copy leaves message unchanged, since replace works in place. With no message and no ID
    // caption the text begins with CR LF, CR LF, then ": KB-1000"; the line feed added to the
    // description is expected as CR LF too.
    const QString expected = QString(message).replace(QLatin1Char('\n'), QLatin1String("\r\n")) + QStringLiteral("\r\n\r\n")
                             + (idCaption ? QStringLiteral("Article ID") : QString()) + QStringLiteral(": KB-1000\r\n\r\n")
                             + QStringLiteral("Article Date: 6/7/2004\r\n\r\nTitle: ") + article[0][1]
                             + QStringLiteral("\r\n\r\nProblem: ") + article[0][2] + QStringLiteral("\r\nSeen on two floors.")
                             + QStringLiteral("\r\n\r\nSolution: ") + article[0][3] + QStringLiteral("\r\n\r\n");
    QCOMPARE(mail->text, expected);
    // Without a copy address the mail must have no Cc at all, which an empty cc alone would not
    // show.
    QCOMPARE(mail->hasCc, withCc);
    QCOMPARE(mail->cc, cc);
}

void TestEmailKbExport::exportedReportMail_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("fileGone");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QLatin1String(": titled by the preview"))) << e << true << false;
        QTest::newRow(qPrintable(e + QLatin1String(": no preview, empty subject"))) << e << false << false;
        QTest::newRow(qPrintable(e + QLatin1String(": the file gone before sending"))) << e << true << true;
    }
}

// The report export's e-mail button opens the exported-report mail on the file it
// wrote: the subject is the preview's report title, the message "see attached" and
// the file arrives byte for byte as the attachment. A file that cannot be attached
// fails the send with the mail client's number and the hint, the window staying open.
void TestEmailKbExport::exportedReportMail()
{
    QFETCH(bool, preview);
    QFETCH(bool, fileGone);
    CV_OPEN_MAIL_SINK(sink);
    CV_START_UP(s);
    logInWithMailWindows(s);
    std::unique_ptr<PreviewStandIn> previewWindow;
    if (preview) {
        previewWindow = std::make_unique<PreviewStandIn>();
        previewWindow->fields.insert(QStringLiteral("fTitle"), QStringLiteral("Open Tickets"));
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Open Tickets_export.pdf"));
    const QString to = mailsink::Sink::uniqueAddress(QStringLiteral("manager"));
    const QString cc = mailsink::Sink::uniqueAddress(QStringLiteral("copy"));
    ExportingReport report;
    frm_exportVSR exportDialog(*s.session, report);
    exportDialog.setFileOpener([](const QString &) { return true; });

    s.ctx.messages.answerFile(path);
    s.ctx.messages.expect(MsgAnswer::Ok);
    // Two dialogs follow from one ShowMe: the export dialog first, then the mail window that its
    // e-mail button opens, so their scripts are queued in that order.
    s.ctx.modals.expect(working<frm_exportVSR>([&](frm_exportVSR &d) {
        d.opt_PDF->setChecked(true);
        d.cmd_sendEmail->click();
    }));
    s.ctx.modals.expect(working<frm_exportEmail>([&](frm_exportEmail &w) {
        QCOMPARE(w.windowTitle(), QStringLiteral("E-Mail Exported Attachment"));
        QCOMPARE(w.pubFile, path);
        QCOMPARE(w.txt_subject->text(), preview ? QStringLiteral("Open Tickets") : QString());
        QCOMPARE(w.txt_body->toPlainText(), QStringLiteral("see attached"));
        w.cmb_to->setEditText(to);
        w.txt_cc->setText(cc);
        // Removed only once the window has taken the path and before Send, so that it is the
        // attaching that fails.
        if (fileGone)
            QFile::remove(path);
        w.cmd_send->click();
        // A successful send closes the window and a failed one leaves it open, so visibility
        // equals fileGone; in the failed case the script has to close it through Cancel.
        QCOMPARE(w.isVisible(), fileGone);
        if (fileGone)
            w.cmd_cancel->click();
    }));
    exportDialog.ShowMe(QStringLiteral("Open Tickets"));
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QVERIFY(s.ctx.modals.verifyAllUsed());

    if (fileGone) {
        // value(0) yields an empty string if no box was shown, so the next check fails with a
        // message instead of indexing out of range.
        const QString box = s.ctx.messages.texts().value(0);
        QVERIFY2(box.startsWith(QStringLiteral("32011\n\n")) && box.endsWith(MailProgramHint), qPrintable(box));
        QVERIFY(!sink.received(to));
        return;
    }
    QCOMPARE(s.ctx.messages.texts(), QStringList{Delivered});
    const std::optional<mailsink::ReceivedMail> mail = sink.waitFor(to);
    QVERIFY(mail);
    QCOMPARE(mail->subject, preview ? QStringLiteral("Open Tickets") : QString());
    QVERIFY2(mailsink::sameText(mail->text, QStringLiteral("see attached")), qPrintable(mail->text));
    QCOMPARE(mail->cc, cc);
    QCOMPARE(mail->attachments.size(), 1);
    QCOMPARE(mail->attachments.at(0).fileName, QStringLiteral("Open Tickets_export.pdf"));
    // With every byte value in the file, a change made by encoding or line-end conversion on the
    // way would show here.
    QCOMPARE(mail->attachments.at(0).bytes, mailsink::everyByte());
}

QTEST_MAIN(TestEmailKbExport)
#include "tst_email_kb_export.moc"
