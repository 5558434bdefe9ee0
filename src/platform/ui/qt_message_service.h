#pragma once

#include "message_service.h"

#include <QPointer>
#include <QWidget>

namespace ctl {

// Shows the prompts with Qt's own dialogs, each centred on the window the user sees
// at that moment (dialogParent).
class QtMessageService final : public MessageService {
public:
    explicit QtMessageService(QWidget *parent = nullptr);
    // The program's main window: the prompts' parent once it is shown and no other
    // window is in front.
    void setParentWidget(QWidget *parent);

    // The window a prompt is centred on: the modal window in front (a wizard page, the
    // login), else the active window, else the main window when it is shown, else
    // another shown window of the program (the splash during the start-up); none
    // when nothing is shown, which centres the prompt on the screen.
    QWidget *dialogParent() const;

protected:
    MsgAnswer showMessage(const Prompt &prompt) override;
    QString showInput(const Prompt &prompt) override;
    std::optional<QString> showFileDialog(const Prompt &prompt) override;

private:
    QPointer<QWidget> m_parent;
};

}
