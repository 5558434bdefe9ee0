#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The workstation's mail client: a message is built as MIME and handed to the local
// mail system through the sendmail interface ("sendmail -t -i": the recipients are
// read from the message's own To and Cc headers), which every Debian MTA and msmtp
// provide. Every failure is thrown as a db::Error numbered in the mail client's range
// 32000 to 32058, so the windows' hint about the mail program stays true whatever
// went wrong.
namespace mail {

namespace err {
constexpr long Failure = 32002;               // the mail program failed or could not take the message
constexpr long LoginFailure = 32003;          // no mail program, or one that is not set up
constexpr long AttachmentNotFound = 32011;
constexpr long AttachmentOpenFailure = 32012;
constexpr long UnknownRecipient = 32014;
constexpr long InvalidMessage = 32017;
}

struct Message {
    QString to;      // one address
    QString cc;      // one address, or empty for none
    QString subject;
    QString noteText; // the body, lines ending in CR LF or LF
    QStringList attachments; // full paths of files sent as they are
};

// The message as the mail system receives it: To, Cc (when given), Subject and Date
// headers, a UTF-8 text part and one part per attachment, named after its file.
// Throws db::Error (32011 or 32012 for an attachment that is missing or cannot be
// read, 32014 when To or a given cc is not one address "local@domain": a list, a
// bare name, a text with blanks or line breaks, letters beyond ASCII before the @ or
// a domain with no ASCII form; 32017 when the message cannot be built). A domain with
// letters beyond ASCII is sent in its ASCII form.
QByteArray buildMessage(const Message &message);

// The command a message is handed to: the environment variable CORVANE_SENDMAIL when
// set and not empty (for example "msmtp -C /etc/corvane-msmtprc -t -i"; an argument
// with blanks stands in double quotes), otherwise "sendmail -t -i".
QString sendmailCommand();

class MailClient {
public:
    explicit MailClient(QString command = sendmailCommand());

    // Builds the message and hands it to the command on its standard input; returns
    // when the command has taken it. Throws db::Error in the 32000 range: 32003 when
    // the command cannot be started or reports that it is not set up, 32014 when it
    // refuses a recipient, 32002 for any other failure, with the command's own message
    // in the description.
    void send(const Message &message) const;

    const QString &command() const { return m_command; }

private:
    QString m_command;
};

}
