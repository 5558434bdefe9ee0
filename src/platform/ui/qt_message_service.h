#pragma once

#include "message_service.h"

#include <QPointer>
#include <QWidget>

namespace ctl {

// Shows the prompts with Qt's own dialogs, modal to the parent widget.
class QtMessageService final : public MessageService {
public:
    explicit QtMessageService(QWidget *parent = nullptr);
    void setParentWidget(QWidget *parent);

protected:
    MsgAnswer showMessage(const Prompt &prompt) override;
    QString showInput(const Prompt &prompt) override;
    std::optional<QString> showFileDialog(const Prompt &prompt) override;

private:
    QPointer<QWidget> m_parent;
};

}
