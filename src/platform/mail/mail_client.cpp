#include "mail_client.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <vmime/vmime.hpp>

#include <exception>
#include <string>

namespace mail {

namespace {

// A mail program that takes longer than this to accept one message is taken to hang.
constexpr int SendTimeoutMs = 120000;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

vmime::shared_ptr<vmime::mailbox> mailbox(const QString &address)
{
    const QString trimmed = address.trimmed();
    // A line break would end the header and start another one of the user's making.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('\r')) || trimmed.contains(QLatin1Char('\n')))
        throw db::Error(err::UnknownRecipient, QStringLiteral("The address '%1' is not a valid e-mail address.").arg(address));
    return vmime::make_shared<vmime::mailbox>(vmime::emailAddress(utf8(trimmed)));
}

vmime::shared_ptr<vmime::attachment> attachment(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        throw db::Error(err::AttachmentNotFound, QStringLiteral("The attachment '%1' was not found.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(err::AttachmentOpenFailure,
                        QStringLiteral("The attachment '%1' could not be read: %2").arg(path, file.errorString()));
    // Read now, so that a file that goes away later cannot fail the message half built.
    const QByteArray bytes = file.readAll();
    auto content = vmime::make_shared<vmime::stringContentHandler>(std::string(bytes.constData(), size_t(bytes.size())));
    return vmime::make_shared<vmime::fileAttachment>(content, vmime::word(utf8(info.fileName()), vmime::charsets::UTF_8),
                                                     vmime::mediaType(vmime::mediaTypes::APPLICATION,
                                                                      vmime::mediaTypes::APPLICATION_OCTET_STREAM));
}

// What the common exit codes of sendmail programs (sysexits.h) mean to the user.
long numberForExit(int exitCode)
{
    switch (exitCode) {
    case 67: // EX_NOUSER
    case 68: // EX_NOHOST
        return err::UnknownRecipient;
    case 78: // EX_CONFIG: msmtp without a configuration, for one
        return err::LoginFailure;
    default:
        return err::Failure;
    }
}

}

QByteArray buildMessage(const Message &message)
{
    try {
        vmime::messageBuilder builder;
        builder.getRecipients().appendAddress(mailbox(message.to));
        // A copy recipient, not a second primary one.
        if (!message.cc.trimmed().isEmpty())
            builder.getCopyRecipients().appendAddress(mailbox(message.cc));
        builder.setSubject(vmime::text(utf8(message.subject), vmime::charsets::UTF_8));
        QString note = message.noteText;
        note.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        note.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        builder.getTextPart()->setCharset(vmime::charsets::UTF_8);
        builder.getTextPart()->setText(vmime::make_shared<vmime::stringContentHandler>(utf8(note)));
        for (const QString &path : message.attachments)
            builder.appendAttachment(attachment(path));
        const std::string generated = builder.construct()->generate();
        return QByteArray(generated.data(), qsizetype(generated.size()));
    } catch (const db::Error &) {
        throw;
    } catch (const std::exception &e) {
        throw db::Error(err::InvalidMessage, QStringLiteral("The message could not be built: ") + QString::fromUtf8(e.what()));
    }
}

QString sendmailCommand()
{
    const QString configured = QProcessEnvironment::systemEnvironment().value(QStringLiteral("CORVANE_SENDMAIL")).trimmed();
    return configured.isEmpty() ? QStringLiteral("sendmail -t -i") : configured;
}

MailClient::MailClient(QString command) : m_command(std::move(command)) {}

void MailClient::send(const Message &message) const
{
    // Built first: a message that cannot be built never reaches the mail program.
    const QByteArray bytes = buildMessage(message);
    QStringList arguments = QProcess::splitCommand(m_command);
    if (arguments.isEmpty())
        throw db::Error(err::LoginFailure, QStringLiteral("No mail program is configured."));
    const QString program = arguments.takeFirst();

    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw db::Error(err::LoginFailure, QStringLiteral("The mail program '%1' could not be started: %2")
                                               .arg(m_command, process.errorString()));
    process.write(bytes);
    process.closeWriteChannel();
    if (!process.waitForFinished(SendTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw db::Error(err::Failure, QStringLiteral("The mail program '%1' did not take the message in time.").arg(m_command));
    }
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit)
        throw db::Error(err::Failure, QStringLiteral("The mail program '%1' stopped unexpectedly.").arg(m_command));
    if (process.exitCode() != 0)
        throw db::Error(numberForExit(process.exitCode()),
                        QStringLiteral("The mail program '%1' refused the message (exit code %2)%3")
                            .arg(m_command)
                            .arg(process.exitCode())
                            .arg(said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said));
}

}
