#include "qt_message_service.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace ctl {

namespace {

QMessageBox::StandardButton standardButton(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Ok:
        return QMessageBox::Ok;
    case MsgAnswer::Cancel:
        return QMessageBox::Cancel;
    case MsgAnswer::Abort:
        return QMessageBox::Abort;
    case MsgAnswer::Retry:
        return QMessageBox::Retry;
    case MsgAnswer::Ignore:
        return QMessageBox::Ignore;
    case MsgAnswer::Yes:
        return QMessageBox::Yes;
    case MsgAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon messageIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

}

QtMessageService::QtMessageService(QWidget *parent)
    : m_parent(parent)
{
}

void QtMessageService::setParentWidget(QWidget *parent)
{
    m_parent = parent;
}

MsgAnswer QtMessageService::showMessage(const Prompt &prompt)
{
    QMessageBox box(messageIcon(prompt.icon), prompt.title, prompt.text, QMessageBox::NoButton, m_parent);
    // Messages often quote user data; a "<" in it must not turn the text into markup.
    box.setTextFormat(Qt::PlainText);
    const QList<MsgAnswer> answers = buttonAnswers(prompt.buttons);
    for (MsgAnswer answer : answers)
        box.addButton(standardButton(answer));
    box.setDefaultButton(standardButton(defaultAnswer(prompt.buttons, prompt.defaultButton)));
    box.exec();

    const auto clicked = box.standardButton(box.clickedButton());
    for (MsgAnswer answer : answers) {
        if (standardButton(answer) == clicked)
            return answer;
    }
    // Closed without a button: the box answers as its last button, Cancel or No
    // where the set has one.
    return answers.last();
}

QString QtMessageService::showInput(const Prompt &prompt)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(prompt.title);
    dialog.setLabelText(prompt.text);
    dialog.setTextValue(prompt.defaultText);
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

std::optional<QString> QtMessageService::showFileDialog(const Prompt &prompt)
{
    const QString filter = qtFileFilter(prompt.filter);
    QString path;
    if (prompt.kind == PromptKind::SaveFile) {
        const QFileDialog::Options options = prompt.promptOverwrite ? QFileDialog::Options()
                                                                    : QFileDialog::DontConfirmOverwrite;
        path = QFileDialog::getSaveFileName(m_parent, prompt.title, prompt.defaultText, filter, nullptr, options);
    } else {
        path = QFileDialog::getOpenFileName(m_parent, prompt.title, prompt.defaultText, filter);
    }
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

}
