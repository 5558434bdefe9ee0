/*
 * Asks the user what to do with one unknown word at a time and returns the answer as a Decision.
 * DialogPrompt keeps a single CorrectionDialog for all words: each ask loads the word, runs the
 * dialog modally and then reads the decision back. Every button ends in decide, which stores the
 * choice before it closes the dialog. The outcome travels in the stored decision, not in the
 * result of the modal run.
 */
#include "correction_dialog.h"

#include "platform_services.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace spell {

CorrectionDialog::CorrectionDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_spellCheck"));
    setWindowTitle(QStringLiteral("Spelling"));
    setModal(true);

    lbl_notInDictionary = new QLabel(QStringLiteral("Not in Dictionary:"), this);
    txt_context = new QTextEdit(this);
    txt_context->setObjectName(QStringLiteral("txt_context"));
    txt_context->setReadOnly(true);
    txt_context->setMaximumHeight(80);
    auto *lbl_changeTo = new QLabel(QStringLiteral("Change &To:"), this);
    txt_changeTo = new QLineEdit(this);
    txt_changeTo->setObjectName(QStringLiteral("txt_changeTo"));
    lbl_changeTo->setBuddy(txt_changeTo);
    auto *lbl_suggestions = new QLabel(QStringLiteral("Suggestio&ns:"), this);
    lst_suggestions = new QListWidget(this);
    lst_suggestions->setObjectName(QStringLiteral("lst_suggestions"));
    lbl_suggestions->setBuddy(lst_suggestions);

    cmd_ignore = new QPushButton(QStringLiteral("&Ignore"), this);
    cmd_ignoreAll = new QPushButton(QStringLiteral("I&gnore All"), this);
    cmd_add = new QPushButton(QStringLiteral("&Add"), this);
    cmd_change = new QPushButton(QStringLiteral("&Change"), this);
    cmd_changeAll = new QPushButton(QStringLiteral("Change A&ll"), this);
    cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmd_ignore->setObjectName(QStringLiteral("cmd_ignore"));
    cmd_ignoreAll->setObjectName(QStringLiteral("cmd_ignoreAll"));
    cmd_add->setObjectName(QStringLiteral("cmd_add"));
    cmd_change->setObjectName(QStringLiteral("cmd_change"));
    cmd_changeAll->setObjectName(QStringLiteral("cmd_changeAll"));
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    // Enter in the dialog thus accepts the proposed change.
    cmd_change->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lbl_notInDictionary, 0, 0);
    grid->addWidget(txt_context, 1, 0);
    grid->addWidget(lbl_changeTo, 2, 0);
    grid->addWidget(txt_changeTo, 3, 0);
    grid->addWidget(lbl_suggestions, 4, 0);
    grid->addWidget(lst_suggestions, 5, 0);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {cmd_ignore, cmd_ignoreAll, cmd_add, cmd_change, cmd_changeAll, cmd_cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 6, 1);

    // Choosing a suggestion copies it into the edit field, which is the one place decide reads the
    // replacement from.
    connect(lst_suggestions, &QListWidget::currentTextChanged, txt_changeTo, &QLineEdit::setText);
    // The first click of the double click has already made the item current, so its text is in the
    // edit field by now.
    connect(lst_suggestions, &QListWidget::itemDoubleClicked, this, [this] { decide(Decision::Change); });
    connect(cmd_ignore, &QPushButton::clicked, this, [this] { decide(Decision::Ignore); });
    connect(cmd_ignoreAll, &QPushButton::clicked, this, [this] { decide(Decision::IgnoreAll); });
    connect(cmd_add, &QPushButton::clicked, this, [this] { decide(Decision::Add); });
    connect(cmd_change, &QPushButton::clicked, this, [this] { decide(Decision::Change); });
    connect(cmd_changeAll, &QPushButton::clicked, this, [this] { decide(Decision::ChangeAll); });
    connect(cmd_cancel, &QPushButton::clicked, this, [this] { decide(Decision::Cancel); });
}

void CorrectionDialog::showWord(const QString &word, const QStringList &suggestions, const QString &text, int position)
{
    // Closing the window or pressing Escape does not go through decide. Without this reset,
    // decision() would then repeat the answer given for the previous word.
    m_decision = Decision{Decision::Cancel, {}};
    m_word = word;
    // The position counts characters from 0. For the text "a teh b" with "teh" at 2, this takes "a
    // " and the rest starts at 2 + 3 = 5, giving " b". All three pieces are escaped because they
    // go into HTML, where a "<" in the text would be read as markup.
    const QString before = text.left(position).toHtmlEscaped();
    const QString after = text.mid(position + word.size()).toHtmlEscaped();
    // The pre-wrap style keeps the text's line breaks and runs of spaces. The three pieces go into
    // one arg call, which replaces the markers in a single pass; chained calls would also replace
    // a "%2" that occurs in the user's text.
    txt_context->setHtml(QStringLiteral("<p style=\"white-space:pre-wrap\">%1<span style=\"color:red\"><b>%2</b></span>%3</p>")
                             .arg(before, word.toHtmlEscaped(), after));
    txt_context->moveCursor(QTextCursor::Start);
    lst_suggestions->clear();
    lst_suggestions->addItems(suggestions);
    if (!suggestions.isEmpty())
        lst_suggestions->setCurrentRow(0);
    // Comes after the list has been refilled, so it overrides whatever the list's signals wrote
    // into the field. It also covers an empty list, where the word itself is offered for editing.
    txt_changeTo->setText(suggestions.isEmpty() ? word : suggestions.first());
    cmd_change->setEnabled(true);
    txt_changeTo->setFocus();
    // With everything selected, typing replaces the proposal at once.
    txt_changeTo->selectAll();
}

// The edit field's text is stored with every action, Ignore and Cancel included, so the action
// decides whether it means anything.
void CorrectionDialog::decide(Decision::Action action)
{
    m_decision = Decision{action, txt_changeTo->text()};
    if (action == Decision::Cancel)
        reject();
    else
        accept();
}

// The modal runner is held by reference and must outlive every call to ask.
DialogPrompt::DialogPrompt(ctl::ModalRunner &modals, QWidget *parent)
    : m_modals(modals), m_dialog(new CorrectionDialog(parent))
{
}

DialogPrompt::~DialogPrompt()
{
    // A parent widget may have deleted the dialog already. The QPointer is then null and the
    // delete does nothing.
    delete m_dialog;
}

Decision DialogPrompt::ask(const QString &word, const QStringList &suggestions, const QString &text, int position)
{
    // Once the dialog is gone with its parent there is nobody to ask, and the word is answered
    // with Cancel.
    if (!m_dialog)
        return Decision{Decision::Cancel, {}};
    m_dialog->showWord(word, suggestions, text, position);
    m_modals.runModal(*m_dialog);
    return m_dialog->decision();
}

}
