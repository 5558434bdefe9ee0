// The program module that builds MIME messages with libvmime (see mime_builder.h).

#include "mime_builder.h"

#include <QFile>
#include <QFileInfo>

#include <vmime/vmime.hpp>

#include <exception>
#include <string>

namespace mail {

namespace {

// A refusal of the message, with the mail client's number; it never leaves the module.
struct Failure {
    long number;
    QString description;
};

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The address is one the mail client has resolved (buildMessage).
vmime::shared_ptr<vmime::mailbox> mailbox(const QString &address)
{
    return vmime::make_shared<vmime::mailbox>(vmime::emailAddress(utf8(address.trimmed())));
}

vmime::shared_ptr<vmime::attachment> attachment(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        throw Failure{err::AttachmentNotFound, QStringLiteral("The attachment '%1' was not found.").arg(path)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{err::AttachmentOpenFailure,
                      QStringLiteral("The attachment '%1' could not be read: %2").arg(path, file.errorString())};
    // Read now, so that a file that goes away later cannot fail the message half built.
    const QByteArray bytes = file.readAll();
    auto content = vmime::make_shared<vmime::stringContentHandler>(std::string(bytes.constData(), size_t(bytes.size())));
    return vmime::make_shared<vmime::fileAttachment>(content, vmime::word(utf8(info.fileName()), vmime::charsets::UTF_8),
                                                     vmime::mediaType(vmime::mediaTypes::APPLICATION,
                                                                      vmime::mediaTypes::APPLICATION_OCTET_STREAM));
}

}

}

extern "C" __attribute__((visibility("default"))) void corvane_build_mime(const mail::Message &message, mail::MimeResult &result)
{
    using namespace mail;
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
        result.message = QByteArray(generated.data(), qsizetype(generated.size()));
    } catch (const Failure &failure) {
        result.number = failure.number;
        result.description = failure.description;
    } catch (const std::exception &e) {
        result.number = err::InvalidMessage;
        result.description = QStringLiteral("The message could not be built: ") + QString::fromUtf8(e.what());
    }
}

