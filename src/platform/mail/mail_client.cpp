#include "mail_client.h"

#include "error.h"
#include "mime_builder.h"
#include "program_module.h"

#include <QProcess>
#include <QProcessEnvironment>


namespace mail {

namespace {

// A mail program that takes longer than this to accept one message is taken to hang.
constexpr int SendTimeoutMs = 120000;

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
    using Build = void (*)(const Message &, MimeResult &);
    // vmime and the TLS libraries it brings are loaded with the first message only.
    static QString failure;
    static const auto build = reinterpret_cast<Build>(ctl::moduleEntry(QStringLiteral("mime"), "corvane_build_mime", &failure));
    if (!build)
        throw db::Error(err::InvalidMessage, QStringLiteral("The message could not be built: ") + failure);
    MimeResult result;
    build(message, result);
    if (result.number != 0)
        throw db::Error(result.number, result.description);
    return result.message;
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
