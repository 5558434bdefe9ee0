#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace ctl {

// The enumerators carry the numbers the program's MsgBox calls have always used,
// so a style or a returned answer can still be compared or logged by number.
enum class MsgButtons { OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgDefault { Button1 = 0, Button2 = 256, Button3 = 512 };
enum class MsgAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

enum class PromptKind { Message, Input, OpenFile, SaveFile };

// One prompt as the user sees it. Message and input prompts carry the caption
// actually shown: the application title when the caller gave none.
struct Prompt {
    PromptKind kind = PromptKind::Message;
    QString text;        // message text, input prompt
    QString title;
    MsgButtons buttons = MsgButtons::OkOnly;
    MsgIcon icon = MsgIcon::None;
    MsgDefault defaultButton = MsgDefault::Button1;
    QString defaultText; // input box default text, file dialog initial name
    QString filter;      // file dialogs, as "Description|pattern|Description|pattern"
    bool promptOverwrite = true;
};

// Every message box, input box and file dialog of the program goes through this
// service, so windows stay testable headless and every text shown can be read back.
// The public calls fill in a Prompt (resolving the caption once, here) and hand it
// to the implementation.
class MessageService {
public:
    virtual ~MessageService() = default;

    MsgAnswer msgBox(const QString &text, MsgButtons buttons = MsgButtons::OkOnly, MsgIcon icon = MsgIcon::None,
                     MsgDefault defaultButton = MsgDefault::Button1, const QString &title = {});
    // Returns the text typed; Cancel returns an empty text, as an input box always has.
    QString inputBox(const QString &prompt, const QString &title = {}, const QString &defaultText = {});
    // Return the chosen path, or nothing when the user cancelled.
    std::optional<QString> openFile(const QString &title, const QString &filter, const QString &initialName = {});
    std::optional<QString> saveFile(const QString &title, const QString &filter, const QString &initialName = {},
                                    bool promptOverwrite = true);

protected:
    virtual MsgAnswer showMessage(const Prompt &prompt) = 0;
    virtual QString showInput(const Prompt &prompt) = 0;
    virtual std::optional<QString> showFileDialog(const Prompt &prompt) = 0;
};

// The answers a button set offers, in the order its buttons are shown.
QList<MsgAnswer> buttonAnswers(MsgButtons buttons);
// The answer of the default button; a default beyond the last button falls back to the first.
MsgAnswer defaultAnswer(MsgButtons buttons, MsgDefault defaultButton);

// Converts a filter in the "Bitmap (*.bmp)|*.bmp|All Files (*.*)|*.*" form to Qt's
// "Bitmap (*.bmp);;All Files (*)" form.
QString qtFileFilter(const QString &filter);

}
