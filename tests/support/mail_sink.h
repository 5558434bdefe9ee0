#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// The SMTP sink the test command starts (tests/support/smtp_sink.py): its address in
// CORVANE_TEST_SMTP ("127.0.0.1:port") and its spool folder in CORVANE_TEST_SMTP_SPOOL.
namespace mailsink {

struct Attachment {
    QString fileName;
    QByteArray bytes;
};

// A message as the sink received it, decoded.
struct ReceivedMail {
    QStringList envelopeRecipients; // RCPT TO, in order
    QString to;                      // the To and Cc headers' addresses, comma-separated
    QString cc;
    bool hasCc = false;
    QString subject;
    QString text;                    // the text part, lines ending in CR LF as sent
    QList<Attachment> attachments;
};

ReceivedMail parse(const QByteArray &raw);

// Every byte value a few times over: an attachment altered on its way (line ends, a
// high bit) shows.
QByteArray everyByte();

// Whether a received text is the text sent. SMTP carries lines: a message whose last
// line had no line break arrives with one, so a sent text that ended without one may
// come back with a CR LF added, and with nothing else changed.
bool sameText(const QString &received, const QString &sent);

// Points the program's sendmail command (CORVANE_SENDMAIL) at msmtp with a
// configuration of its own that relays to the sink, for as long as it lives.
class Sink {
public:
    Sink();
    ~Sink();
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;

    bool ready() const { return m_ready; }
    const QString &skipReason() const { return m_skipReason; }
    const QString &failReason() const { return m_failReason; }

    // An address no other message of this or any other test program is sent to.
    static QString uniqueAddress(const QString &name);
    // The message whose envelope names the recipient, once the sink has stored it.
    std::optional<ReceivedMail> waitFor(const QString &recipient, int timeoutMs = 20000) const;
    // Whether any message names the recipient now.
    bool received(const QString &recipient) const;

private:
    std::optional<ReceivedMail> find(const QString &recipient) const;

    QTemporaryDir m_dir;
    QString m_spool;
    QByteArray m_oldCommand;
    bool m_ready = false;
    QString m_skipReason;
    QString m_failReason;
};

}

// Opens the sink as `var`, failing the test when the run started one that cannot be
// used and skipping it when the run started none.
#define CV_OPEN_MAIL_SINK(var)                                                                                 \
    mailsink::Sink var;                                                                                        \
    if (!var.failReason().isEmpty())                                                                           \
        QFAIL(qPrintable(var.failReason()));                                                                   \
    if (!var.ready())                                                                                          \
    QSKIP(qPrintable(var.skipReason()))
