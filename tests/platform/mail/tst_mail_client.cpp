#include "error.h"
#include "mail_client.h"
#include "mail_sink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

}

class TestMailClient : public QObject {
    Q_OBJECT

private slots:
    void deliversThroughTheSendmailInterface_data();
    void deliversThroughTheSendmailInterface();
    void failuresGiveMailClientNumbers_data();
    void failuresGiveMailClientNumbers();
    void recipientsBeyondAscii_data();
    void recipientsBeyondAscii();
    void commandComesFromTheEnvironment();
};

void TestMailClient::deliversThroughTheSendmailInterface_data()
{
    QTest::addColumn<bool>("withCc");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("attachmentName");
    QTest::newRow("plain, no cc, no attachment") << false << "Corvane Ticket 1000" << "Ticket Details...\r\n\r\nNo: 1000"
                                                 << QString();
    QTest::newRow("cc and a binary attachment") << true << "Open Tickets" << "see attached" << "Open Tickets_export.pdf";
    QTest::newRow("UTF-8 subject, body and file name")
        << true << QStringLiteral("Störung – Drucker €") << QStringLiteral("Grüße\r\n\r\nBeschreibung: Papierstau ½")
        << QStringLiteral("Bericht ä.txt");
    // A line of a single dot ends an SMTP message unless it is stuffed on the way.
    QTest::newRow("a line of a single dot") << false << "dots" << "before\r\n.\r\nafter" << QString();
    // Subjects long enough to be folded arrive as typed: every blank kept, none added at
    // a fold, including blanks at the ends and several in a row.
    QTest::newRow("long ASCII subject with quotes")
        << false
        << "Corvane Ticket 1000: the printer on the third floor says \"paper jam\" although the tray is empty and the "
           "door is closed"
        << "text" << QString();
    QTest::newRow("long subject, letters beyond ASCII at the fold")
        << false << QStringLiteral("Corvane Ticket 1000 about the printer with \"quotes\" réunion de la direction générale")
        << "text" << QString();
    QTest::newRow("blanks at the ends, letters beyond ASCII") << false << QStringLiteral("  Störung im Netz  ") << "text"
                                                              << QString();
    QTest::newRow("blanks at the ends, ASCII") << false << "  padded ASCII subject  " << "text" << QString();
    QTest::newRow("several blanks in a row at the fold, ASCII")
        << false << "Ticket 1000 for the printer in room B2017890:   three   blanks and     five  kept as typed, then more words"
        << "text" << QString();
    QTest::newRow("several blanks in a row, letters beyond ASCII")
        << false
        << QStringLiteral("Druckerstörung im zweiten Stock:   drei   Leerzeichen und     fünf  zwischen Wörtern, absichtlich so")
        << "text" << QString();
}

// The message reaches the mail system with its subject, its text as written, the cc
// address as a copy recipient (a Cc header and a recipient of the envelope, never a
// second To) and the attachment byte for byte under its file name.
void TestMailClient::deliversThroughTheSendmailInterface()
{
    QFETCH(bool, withCc);
    QFETCH(QString, subject);
    QFETCH(QString, note);
    QFETCH(QString, attachmentName);
    CV_OPEN_MAIL_SINK(sink);
    QTemporaryDir dir;
    mail::Message message{mailsink::Sink::uniqueAddress(QStringLiteral("to")),
                          withCc ? mailsink::Sink::uniqueAddress(QStringLiteral("cc")) : QString(), subject, note, {}};
    if (!attachmentName.isEmpty())
        message.attachments << writeFile(dir, attachmentName, mailsink::everyByte());

    try {
        mail::MailClient().send(message);
    } catch (const db::Error &e) {
        QFAIL(qPrintable(QStringLiteral("%1 %2").arg(e.number()).arg(e.description())));
    }

    const std::optional<mailsink::ReceivedMail> received = sink.waitFor(message.to);
    QVERIFY(received);
    QCOMPARE(received->subject, subject);
    QVERIFY2(mailsink::sameText(received->text, note), qPrintable(received->text));
    QCOMPARE(received->to, message.to);
    QCOMPARE(received->hasCc, withCc);
    QStringList envelope{message.to};
    if (withCc) {
        QCOMPARE(received->cc, message.cc);
        envelope << message.cc;
    }
    QCOMPARE(received->envelopeRecipients, envelope);
    if (attachmentName.isEmpty()) {
        QVERIFY(received->attachments.isEmpty());
    } else {
        QCOMPARE(received->attachments.size(), 1);
        QCOMPARE(received->attachments.at(0).fileName, attachmentName);
        QCOMPARE(received->attachments.at(0).bytes, mailsink::everyByte());
    }
}

void TestMailClient::failuresGiveMailClientNumbers_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("missingAttachment");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("described");
    const QString to = QStringLiteral("someone@example.com");
    QTest::newRow("no command") << "" << to << false << 32003 << "No mail program";
    QTest::newRow("no such program") << "/nonexistent/sendmail -t -i" << to << false << 32003 << "could not be started";
    QTest::newRow("not set up (exit 78)") << "sh -c \"cat >/dev/null; echo no configuration >&2; exit 78\"" << to << false
                                          << 32003 << "no configuration";
    QTest::newRow("recipient refused (exit 67)") << "sh -c \"cat >/dev/null; exit 67\"" << to << false << 32014
                                                 << "exit code 67";
    QTest::newRow("other failure") << "sh -c \"cat >/dev/null; echo relay down >&2; exit 75\"" << to << false << 32002
                                   << "relay down";
    // It ends before it has read the message: the program must not die of the
    // broken pipe.
    QTest::newRow("ends without reading") << "sh -c \"exit 1\"" << to << false << 32002 << "exit code 1";
    QTest::newRow("missing attachment") << "cat" << to << true << 32011 << "was not found";
    QTest::newRow("address with a line break") << "cat" << "a@example.com\nBcc: b@example.com" << false << 32014
                                               << "not a valid e-mail address";
    // To holds one address: the mail system would send a list to its first address
    // only and complete a bare name with its own domain.
    QTest::newRow("two addresses") << "cat" << "a@b.c, x@y.z" << false << 32014 << "not a valid e-mail address";
    QTest::newRow("a bare name") << "cat" << "nobody" << false << 32014 << "not a valid e-mail address";
    QTest::newRow("an option word") << "cat" << "-Xlogfile" << false << 32014 << "not a valid e-mail address";
    QTest::newRow("a display name") << "cat" << "Jo Smith <jo@example.com>" << false << 32014
                                    << "not a valid e-mail address";
    QTest::newRow("no domain after @") << "cat" << "jo@" << false << 32014 << "not a valid e-mail address";
}

// Every way the hand-over can fail is an error of the mail client's range, with what
// the mail program said in the description.
void TestMailClient::failuresGiveMailClientNumbers()
{
    QFETCH(QString, command);
    QFETCH(QString, to);
    QFETCH(bool, missingAttachment);
    QFETCH(int, number);
    QFETCH(QString, described);
    QTemporaryDir dir;
    mail::Message message{to, QString(), QStringLiteral("subject"), QStringLiteral("text"), {}};
    if (missingAttachment)
        message.attachments << dir.filePath(QStringLiteral("gone.pdf"));
    long thrown = 0;
    QString description;
    try {
        mail::MailClient(command).send(message);
    } catch (const db::Error &e) {
        thrown = e.number();
        description = e.description();
    }
    QCOMPARE(thrown, long(number));
    QVERIFY2(description.contains(described), qPrintable(description));
}

void TestMailClient::recipientsBeyondAscii_data()
{
    QTest::addColumn<bool>("asCc");
    QTest::addColumn<QString>("local"); // empty: an address of the sink's own
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("asciiDomain"); // empty: the address is refused
    QTest::newRow("To: letters beyond ASCII before @") << false << QStringLiteral("jürgen.x") << "example.com" << "";
    QTest::newRow("cc: letters beyond ASCII before @") << true << QStringLiteral("jürgen.x") << "example.com" << "";
    QTest::newRow("To: letters beyond ASCII in the domain") << false << "" << QStringLiteral("exämple.com")
                                                             << "xn--exmple-cua.com";
    QTest::newRow("cc: letters beyond ASCII in the domain") << true << "" << QStringLiteral("bücher.example")
                                                             << "xn--bcher-kva.example";
    // Longer than a domain's label may be once written in ASCII.
    QTest::newRow("To: a domain with no ASCII form") << false << "" << QString(70, QChar(0xE4)) + QStringLiteral(".com")
                                                      << "";
}

// The mail system carries addresses in ASCII only. A domain with letters beyond ASCII
// goes in its ASCII form, in the header and the envelope alike; an address whose part
// before @ has such letters, or whose domain has no ASCII form, is refused as a
// recipient that cannot be resolved before anything is sent, never sent garbled.
void TestMailClient::recipientsBeyondAscii()
{
    QFETCH(bool, asCc);
    QFETCH(QString, local);
    QFETCH(QString, domain);
    QFETCH(QString, asciiDomain);
    CV_OPEN_MAIL_SINK(sink);
    const QString own = mailsink::Sink::uniqueAddress(QStringLiteral("idn"));
    const QString typed = (local.isEmpty() ? own.section(QLatin1Char('@'), 0, 0) : local) + QLatin1Char('@') + domain;
    const QString other = mailsink::Sink::uniqueAddress(QStringLiteral("other"));
    mail::Message message{asCc ? other : typed, asCc ? typed : QString(), QStringLiteral("subject"),
                          QStringLiteral("text"), {}};
    long thrown = 0;
    QString description;
    try {
        mail::MailClient().send(message);
    } catch (const db::Error &e) {
        thrown = e.number();
        description = e.description();
    }

    if (asciiDomain.isEmpty()) {
        QCOMPARE(thrown, long(mail::err::UnknownRecipient));
        QVERIFY2(description.contains(typed), qPrintable(description));
        if (!local.isEmpty())
            QVERIFY2(description.contains(QStringLiteral("beyond ASCII")), qPrintable(description));
        if (asCc)
            QVERIFY(!sink.received(other));
        return;
    }
    QVERIFY2(thrown == 0, qPrintable(description));
    const QString sent = own.section(QLatin1Char('@'), 0, 0) + QLatin1Char('@') + asciiDomain;
    const std::optional<mailsink::ReceivedMail> received = sink.waitFor(sent);
    QVERIFY(received);
    QCOMPARE(asCc ? received->cc : received->to, sent);
    QCOMPARE(received->envelopeRecipients, asCc ? (QStringList{other, sent}) : QStringList{sent});
}

void TestMailClient::commandComesFromTheEnvironment()
{
    const QByteArray old = qgetenv("CORVANE_SENDMAIL");
    qunsetenv("CORVANE_SENDMAIL");
    QCOMPARE(mail::sendmailCommand(), QStringLiteral("sendmail -t -i"));
    qputenv("CORVANE_SENDMAIL", "msmtp -C /etc/corvane-msmtprc -t -i");
    QCOMPARE(mail::sendmailCommand(), QStringLiteral("msmtp -C /etc/corvane-msmtprc -t -i"));
    if (old.isNull())
        qunsetenv("CORVANE_SENDMAIL");
    else
        qputenv("CORVANE_SENDMAIL", old);
}

QTEST_GUILESS_MAIN(TestMailClient)
#include "tst_mail_client.moc"
