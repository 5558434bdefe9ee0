#include "mail_client.h"

#include "error.h"
#include "mime_builder.h"
#include "program_module.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUrl>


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

// Each recipient is resolved before anything is built or sent: To and cc hold one
// address each, "local@domain". A list would reach its first address only, and a
// bare name would be completed with the mail system's own domain, so both are refused
// as a recipient that cannot be resolved; blanks, commas, brackets and line breaks
// are not allowed. The mail system carries addresses in ASCII only: a domain with
// letters beyond ASCII goes in its ASCII (IDNA) form, and letters beyond ASCII before
// the @ are refused, since no form of them would reach the mailbox typed. Returns the
// address as it is sent.
QString resolve(const QString &address)
{
    static const QString beyondAscii = QStringLiteral("\\x{80}-\\x{10FFFF}");
    static const QRegularExpression oneAddress = [] {
        const QString atom = QStringLiteral("[A-Za-z0-9!#$%&'*+/=?^_`{|}~%1-]+").arg(beyondAscii);
        const QString letterOrDigit = QStringLiteral("[A-Za-z0-9%1]").arg(beyondAscii);
        const QString label = QStringLiteral("%1([A-Za-z0-9%2-]*%1)?").arg(letterOrDigit, beyondAscii);
        return QRegularExpression(QRegularExpression::anchoredPattern(
            QStringLiteral("(%1(\\.%1)*)@(%2(\\.%2)*)").arg(atom, label)));
    }();
    static const QRegularExpression anyBeyondAscii(QStringLiteral("[%1]").arg(beyondAscii));
    const QRegularExpressionMatch parts = oneAddress.match(address.trimmed());
    if (!parts.hasMatch())
        throw db::Error(err::UnknownRecipient, QStringLiteral("The address '%1' is not a valid e-mail address.").arg(address));
    const QString local = parts.captured(1);
    if (local.contains(anyBeyondAscii))
        throw db::Error(err::UnknownRecipient,
                        QStringLiteral("The address '%1' cannot be sent to: the mail system cannot carry letters beyond "
                                       "ASCII in the part before @.")
                            .arg(address));
    QString domain = parts.captured(3);
    if (domain.contains(anyBeyondAscii)) {
        domain = QString::fromLatin1(QUrl::toAce(domain));
        if (domain.isEmpty())
            throw db::Error(err::UnknownRecipient,
                            QStringLiteral("The address '%1' is not a valid e-mail address.").arg(address));
    }
    return local + QLatin1Char('@') + domain;
}

}

QByteArray buildMessage(const Message &message)
{
    Message resolved = message;
    resolved.to = resolve(message.to);
    if (!message.cc.trimmed().isEmpty())
        resolved.cc = resolve(message.cc);
    using Build = void (*)(const Message &, MimeResult &);
    // vmime and the TLS libraries it brings are loaded with the first message only.
    static QString failure;
    static const auto build = reinterpret_cast<Build>(ctl::moduleEntry(QStringLiteral("mime"), "corvane_build_mime", &failure));
    if (!build)
        throw db::Error(err::InvalidMessage, QStringLiteral("The message could not be built: ") + failure);
    MimeResult result;
    build(resolved, result);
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
