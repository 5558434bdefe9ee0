/*
 * Turns each request for a message, an input or a file name into a Prompt and passes it to the
 * virtual show functions, whose result goes back to the caller unchanged. Message and input
 * prompts get their caption settled here, while file prompts keep the title they were given. The
 * free functions work on plain values, with no window involved, so an implementation can ask them
 * for its buttons, default answer and file filter.
 */
#include "message_service.h"

#include "program_services.h"

#include <QRegularExpression>

namespace ctl {

namespace {

QString captionOrAppTitle(const QString &title)
{
    return title.isEmpty() ? appTitle() : title;
}

QStringList splitPatterns(const QString &patterns)
{
    // A run of separators counts as one, so "*.bmp; *.jpg" gives two patterns, and a separator at
    // either end adds no empty one.
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    return patterns.split(separators, Qt::SkipEmptyParts);
}

}

MsgAnswer MessageService::msgBox(const QString &text, MsgButtons buttons, MsgIcon icon, MsgDefault defaultButton,
                                 const QString &title)
{
    Prompt prompt;
    prompt.kind = PromptKind::Message;
    prompt.text = text;
    prompt.title = captionOrAppTitle(title);
    prompt.buttons = buttons;
    prompt.icon = icon;
    prompt.defaultButton = defaultButton;
    return showMessage(prompt);
}

QString MessageService::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    Prompt p;
    p.kind = PromptKind::Input;
    p.text = prompt;
    p.title = captionOrAppTitle(title);
    p.defaultText = defaultText;
    return showInput(p);
}

std::optional<QString> MessageService::openFile(const QString &title, const QString &filter,
                                                const QString &initialName)
{
    Prompt prompt;
    prompt.kind = PromptKind::OpenFile;
    prompt.title = title;
    prompt.filter = filter;
    prompt.defaultText = initialName;
    return showFileDialog(prompt);
}

std::optional<QString> MessageService::saveFile(const QString &title, const QString &filter,
                                                const QString &initialName, bool promptOverwrite)
{
    Prompt prompt;
    prompt.kind = PromptKind::SaveFile;
    prompt.title = title;
    prompt.filter = filter;
    prompt.defaultText = initialName;
    prompt.promptOverwrite = promptOverwrite;
    return showFileDialog(prompt);
}

QList<MsgAnswer> buttonAnswers(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OkOnly:
        return {MsgAnswer::Ok};
    case MsgButtons::OkCancel:
        return {MsgAnswer::Ok, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore:
        return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    case MsgButtons::YesNoCancel:
        return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::YesNo:
        return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::RetryCancel:
        return {MsgAnswer::Retry, MsgAnswer::Cancel};
    }
    // Reached only by a number outside the enumerators; the list still holds an answer, which
    // defaultAnswer() needs for its first().
    return {MsgAnswer::Ok};
}

MsgAnswer defaultAnswer(MsgButtons buttons, MsgDefault defaultButton)
{
    const QList<MsgAnswer> answers = buttonAnswers(buttons);
    // The enumerators are multiples of 256: 0, 256 and 512 give the indexes 0, 1 and 2. Button3
    // with YesNo gives 2, which is not below the size of 2, so the answer is Yes.
    const qsizetype index = static_cast<int>(defaultButton) / static_cast<int>(MsgDefault::Button2);
    return index < answers.size() ? answers.at(index) : answers.first();
}

QString qtFileFilter(const QString &filter)
{
    // An empty filter splits into one empty part, so the loop is never entered and the result is
    // empty.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // A trailing description without a pattern is ignored, as the common dialog did.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        const QStringList patterns = splitPatterns(parts.at(i + 1));
        if (patterns.isEmpty())
            continue;

        // Qt reads the patterns from the last parentheses of an entry and splits them
        // on spaces only, so a description that already lists its patterns, perhaps
        // separated by semicolons, has that list replaced rather than repeated.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (description.endsWith(QLatin1Char(')')) && open >= 0) {
            // For "Pictures (*.bmp;*.jpg)" open is 9 and the size 22, so 11 characters from index
            // 10 are taken, without either parenthesis.
            const QStringList shown = splitPatterns(description.mid(open + 1, description.size() - open - 2));
            // The lists are compared before "*.*" becomes "*", so "All Files (*.*)" loses its list
            // here and ends as "All Files (*)". Parentheses that hold something else, as in "Scans
            // (old)", stay, and the patterns follow in a pair of their own.
            if (shown.join(QLatin1Char(' ')).compare(patterns.join(QLatin1Char(' ')), Qt::CaseInsensitive) == 0)
                description = description.left(open).trimmed();
        }

        // "*.*" meant every file; here it would leave out names without a dot.
        QStringList qtPatterns;
        for (const QString &pattern : patterns)
            qtPatterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);

        const QString list = qtPatterns.join(QLatin1Char(' '));
        entries << (description.isEmpty() ? list : description + QStringLiteral(" (") + list + QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

}
