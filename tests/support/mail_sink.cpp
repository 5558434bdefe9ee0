/*
 * Routes the program's mail through msmtp into a local SMTP sink and reads it back from the sink's
 * spool folder, decoded with VMime. Constructing a Sink writes the msmtp configuration and changes
 * the process environment, so it has to exist before the program sends. Waiting for a message
 * polls the spool: an envelope file is matched by recipient, then the message file of the same
 * base name is parsed. The spool may hold mail from other tests, which is why lookups go by unique
 * recipient address.
 */
#include "mail_sink.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <vmime/vmime.hpp>

namespace mailsink {

namespace {

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

// VMime undoes the transfer encoding while extracting; the resulting bytes are then read as UTF-8,
// whatever charset the part declares.
QString extracted(const vmime::shared_ptr<const vmime::contentHandler> &content)
{
    std::string out;
    vmime::utility::outputStreamStringAdapter stream(out);
    content->extract(stream);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

// Kept apart from the text variant because a lone byte such as 0x80 is not valid UTF-8 and would
// not survive a QString.
QByteArray extractedBytes(const vmime::shared_ptr<const vmime::contentHandler> &content)
{
    std::string out;
    vmime::utility::outputStreamStringAdapter stream(out);
    content->extract(stream);
    return QByteArray(out.data(), qsizetype(out.size()));
}

QString addresses(const vmime::shared_ptr<vmime::headerField> &field)
{
    QStringList result;
    const auto list = field->getValue<vmime::addressList>();
    for (size_t i = 0; i < list->getAddressCount(); ++i) {
        // An entry that is a group rather than a mailbox fails the cast and is left out; display
        // names are dropped too.
        auto mailbox = vmime::dynamicCast<vmime::mailbox>(list->getAddressAt(i));
        if (mailbox)
            result << fromStd(mailbox->getEmail().toString());
    }
    return result.join(QLatin1Char(','));
}

}

ReceivedMail parse(const QByteArray &raw)
{
    ReceivedMail mail;
    auto message = vmime::make_shared<vmime::message>();
    message->parse(std::string(raw.constData(), size_t(raw.size())));
    auto header = message->getHeader();
    if (header->hasField(vmime::fields::TO))
        mail.to = addresses(header->findField(vmime::fields::TO));
    // Tells a message without a Cc header from one whose Cc lists no mailbox, as `cc` is empty in
    // both cases.
    mail.hasCc = header->hasField(vmime::fields::CC);
    if (mail.hasCc)
        mail.cc = addresses(header->findField(vmime::fields::CC));
    if (header->hasField(vmime::fields::SUBJECT))
        mail.subject = fromStd(header->Subject()->getValue<vmime::text>()->getConvertedText(vmime::charsets::UTF_8));
    vmime::messageParser parser(message);
    // Just the first text part is kept; an alternative version of the body is ignored.
    if (parser.getTextPartCount() > 0)
        mail.text = extracted(parser.getTextPartAt(0)->getText());
    for (const auto &attachment : parser.getAttachmentList())
        mail.attachments << Attachment{fromStd(attachment->getName().getConvertedText(vmime::charsets::UTF_8)),
                                       extractedBytes(attachment->getData())};
    return mail;
}

QByteArray everyByte()
{
    QByteArray bytes;
    // Three rounds of 256 give 768 bytes, with bare CR, bare LF and zero bytes among them.
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    return bytes;
}

bool sameText(const QString &received, const QString &sent)
{
    // Sent "Hi" matches "Hi" and "Hi\r\n"; sent "Hi\r\n" matches nothing but itself.
    return received == sent || (!sent.endsWith(QLatin1String("\r\n")) && received == sent + QLatin1String("\r\n"));
}

Sink::Sink()
{
    const QString address = qEnvironmentVariable("CORVANE_TEST_SMTP");
    m_spool = qEnvironmentVariable("CORVANE_TEST_SMTP_SPOOL");
    // No sink is a reason to skip, whereas the later returns are failures; each leaves m_ready
    // false, so the destructor then leaves the environment alone.
    if (address.isEmpty() || m_spool.isEmpty()) {
        m_skipReason = QStringLiteral("The test run started no SMTP sink (CORVANE_TEST_SMTP).");
        return;
    }
    const QString msmtp = QStandardPaths::findExecutable(QStringLiteral("msmtp"));
    if (msmtp.isEmpty()) {
        m_failReason = QStringLiteral("msmtp is not installed (scripts/install-deps.sh installs it).");
        return;
    }
    const QString host = address.section(QLatin1Char(':'), 0, 0);
    const QString port = address.section(QLatin1Char(':'), 1);
    const QString config = m_dir.filePath(QStringLiteral("msmtprc"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_failReason = QStringLiteral("Cannot write %1").arg(config);
        return;
    }
    file.write(QStringLiteral("account default\nhost %1\nport %2\nauth off\ntls off\nfrom corvane@example.com\n")
                   .arg(host, port)
                   .toUtf8());
    file.close();
    // msmtp refuses a configuration that others may read.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Saved before the overwrite; a null array records that the variable was unset, which differs
    // from set but empty.
    m_oldCommand = qgetenv("CORVANE_SENDMAIL");
    // With -t msmtp takes the recipients from the message headers, and with -i a line holding a
    // single dot does not end the message.
    qputenv("CORVANE_SENDMAIL", (msmtp + QStringLiteral(" -C ") + config + QStringLiteral(" -t -i")).toUtf8());
    m_ready = true;
}

// Runs before m_dir is destroyed, so the command no longer names the configuration by the time its
// folder is removed.
Sink::~Sink()
{
    if (!m_ready)
        return;
    if (m_oldCommand.isNull())
        qunsetenv("CORVANE_SENDMAIL");
    else
        qputenv("CORVANE_SENDMAIL", m_oldCommand);
}

QString Sink::uniqueAddress(const QString &name)
{
    static QAtomicInt counter;
    return QStringLiteral("%1-%2-%3@example.com")
        .arg(name)
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1));
}

std::optional<ReceivedMail> Sink::find(const QString &recipient) const
{
    const QDir spool(m_spool);
    for (const QString &name : spool.entryList({QStringLiteral("*.env")}, QDir::Files)) {
        QFile env(spool.filePath(name));
        if (!env.open(QIODevice::ReadOnly))
            continue;
        // The first non-empty line of the envelope file is not a recipient and is dropped; the
        // remaining lines are one address each.
        const QStringList recipients =
            QString::fromUtf8(env.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
        if (!recipients.contains(recipient, Qt::CaseInsensitive))
            continue;
        // "m1.env" loses its last four characters and becomes "m1.eml". If that file cannot be
        // opened, the message counts as not found and a waiting caller tries again.
        QFile eml(spool.filePath(name.chopped(4) + QStringLiteral(".eml")));
        if (!eml.open(QIODevice::ReadOnly))
            continue;
        ReceivedMail mail = parse(eml.readAll());
        // Filled in here because the envelope is not part of the raw message: a recipient named in
        // neither To nor Cc shows up in this list alone.
        mail.envelopeRecipients = recipients;
        return mail;
    }
    return std::nullopt;
}

bool Sink::received(const QString &recipient) const
{
    return find(recipient).has_value();
}

std::optional<ReceivedMail> Sink::waitFor(const QString &recipient, int timeoutMs) const
{
    std::optional<ReceivedMail> mail;
    // qWaitFor keeps processing events between tries, so work driven by this thread's event loop
    // can go on. The lambda stores what it found, which saves a second parse after success.
    if (!QTest::qWaitFor([&] { return (mail = find(recipient)).has_value(); }, timeoutMs))
        return std::nullopt;
    return mail;
}

}
