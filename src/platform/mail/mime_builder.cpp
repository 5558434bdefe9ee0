// The program module that builds MIME messages with libvmime (see mime_builder.h).

#include "mime_builder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

// The address is one the mail client has resolved, all in ASCII (buildMessage).
vmime::shared_ptr<vmime::mailbox> mailbox(const QString &address)
{
    return vmime::make_shared<vmime::mailbox>(vmime::emailAddress(utf8(address.trimmed())));
}

// The subject as one word. Split into words, as vmime splits a text it is given, a
// subject folded after a plain word and before an encoded one keeps the blank before
// the fold as well as the fold's own, and readers see two. As one word it is folded
// between its own encoded pieces, or at a single blank when it is plain. It is
// encoded whole unless its plain form comes back exactly: printable ASCII with single
// blanks between words and none at the ends, since readers drop blanks at the ends
// and some lose blanks of a run that is folded.
class Subject final : public vmime::text {
public:
    explicit Subject(const QString &subject)
    {
        static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[!-~]+( [!-~]+)*")));
        appendWord(vmime::make_shared<vmime::word>(utf8(subject), vmime::charsets::UTF_8));
        if (!subject.isEmpty() && !plain.match(subject).hasMatch())
            m_flags = FORCE_ENCODING;
    }

protected:
    void generateImpl(const vmime::generationContext &ctx, vmime::utility::outputStream &os, const size_t curLinePos,
                      size_t *newLinePos) const override
    {
        encodeAndFold(ctx, os, curLinePos, newLinePos, m_flags);
    }

private:
    int m_flags = 0;
};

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
        QString note = message.noteText;
        note.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        note.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        builder.getTextPart()->setCharset(vmime::charsets::UTF_8);
        builder.getTextPart()->setText(vmime::make_shared<vmime::stringContentHandler>(utf8(note)));
        for (const QString &path : message.attachments)
            builder.appendAttachment(attachment(path));
        const vmime::shared_ptr<vmime::message> built = builder.construct();
        built->getHeader()->Subject()->setValue(vmime::make_shared<Subject>(message.subject));
        const std::string generated = built->generate();
        result.message = QByteArray(generated.data(), qsizetype(generated.size()));
    } catch (const Failure &failure) {
        result.number = failure.number;
        result.description = failure.description;
    } catch (const std::exception &e) {
        result.number = err::InvalidMessage;
        result.description = QStringLiteral("The message could not be built: ") + QString::fromUtf8(e.what());
    }
}

