/*
 * Shows each Prompt in a modal Qt dialog and turns what the user did back into a MsgAnswer, a text
 * or a path. The parent is looked up afresh for every prompt, so it follows the windows as they
 * open and close. While exec() runs its event loop, other code can destroy that parent and the
 * dialog with it, so message and input boxes are held in a QPointer and checked afterwards.
 */
#include "qt_message_service.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace ctl {

namespace {

// Each answer has a button of its own, which lets showMessage() find the answer again from the
// button clicked.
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

QWidget *QtMessageService::dialogParent() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (m_parent && m_parent->isVisible())
        return m_parent;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // Pop-ups and tool tips are visible top-level widgets too, but they come and go by
        // themselves, so a prompt is not tied to one.
        if (w->isVisible() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
            return w;
    }
    return nullptr;
}

MsgAnswer QtMessageService::showMessage(const Prompt &prompt)
{
    // Made on the heap and watched: the window it is centred on may go while it is
    // open (the splash is closed by the start-up), taking the box with it.
    QPointer<QMessageBox> box =
        new QMessageBox(messageIcon(prompt.icon), prompt.title, prompt.text, QMessageBox::NoButton, dialogParent());
    // Messages often quote user data; a "<" in it must not turn the text into markup.
    box->setTextFormat(Qt::PlainText);
    const QList<MsgAnswer> answers = buttonAnswers(prompt.buttons);
    for (MsgAnswer answer : answers)
        box->addButton(standardButton(answer));
    // Comes after the loop because setDefaultButton() has an effect only for a button already in
    // the box.
    box->setDefaultButton(standardButton(defaultAnswer(prompt.buttons, prompt.defaultButton)));
    box->exec();
    // Closed without a button: the box answers as its last button, Cancel or No
    // where the set has one.
    MsgAnswer chosen = answers.last();
    if (box) {
        // When no button was clicked this is NoButton, which matches no answer, so the last one
        // stays chosen.
        const auto clicked = box->standardButton(box->clickedButton());
        for (MsgAnswer answer : answers) {
            if (standardButton(answer) == clicked)
                chosen = answer;
        }
        // exec() only hides the box on closing; without this it would live on as a child of its
        // parent.
        delete box;
    }
    return chosen;
}

QString QtMessageService::showInput(const Prompt &prompt)
{
    QPointer<QInputDialog> dialog = new QInputDialog(dialogParent());
    dialog->setWindowTitle(prompt.title);
    dialog->setLabelText(prompt.text);
    dialog->setTextValue(prompt.defaultText);
    // exec() returns Rejected when the dialog is destroyed while open, so the text then stays
    // empty as it does for Cancel.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    QString text;
    if (dialog) {
        if (accepted)
            text = dialog->textValue();
        delete dialog;
    }
    return text;
}

std::optional<QString> QtMessageService::showFileDialog(const Prompt &prompt)
{
    const QString filter = qtFileFilter(prompt.filter);
    QString path;
    if (prompt.kind == PromptKind::SaveFile) {
        const QFileDialog::Options options = prompt.promptOverwrite ? QFileDialog::Options()
                                                                    : QFileDialog::DontConfirmOverwrite;
        path = QFileDialog::getSaveFileName(dialogParent(), prompt.title, prompt.defaultText, filter, nullptr, options);
    } else {
        path = QFileDialog::getOpenFileName(dialogParent(), prompt.title, prompt.defaultText, filter);
    }
    // Both calls report a cancelled dialog as an empty path, which becomes nullopt here so that
    // callers need not test the text.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

}
