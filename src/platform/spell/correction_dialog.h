#pragma once

#include "spell_checker.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace ctl {
class ModalRunner;
}

namespace spell {

// The spelling dialog: the unknown word in its place in the text, the dictionary's
// suggestions, and the user's choices for the word.
class CorrectionDialog : public QDialog {
    Q_OBJECT

public:
    explicit CorrectionDialog(QWidget *parent = nullptr);

    // Shows the next word; the first suggestion, or the word itself, is offered as
    // the change.
    void showWord(const QString &word, const QStringList &suggestions, const QString &text, int position);
    // The choice made with the last button pressed; Cancel when the dialog was closed
    // without one.
    Decision decision() const { return m_decision; }
    // The word shown.
    const QString &word() const { return m_word; }

    QLabel *lbl_notInDictionary;
    QTextEdit *txt_context;
    QLineEdit *txt_changeTo;
    QListWidget *lst_suggestions;
    QPushButton *cmd_ignore;
    QPushButton *cmd_ignoreAll;
    QPushButton *cmd_add;
    QPushButton *cmd_change;
    QPushButton *cmd_changeAll;
    QPushButton *cmd_cancel;

private:
    void decide(Decision::Action action);

    Decision m_decision;
    QString m_word;
};

// Puts each word to the user in the spelling dialog, shown modally through the
// program's modal runner.
class DialogPrompt final : public CorrectionPrompt {
public:
    DialogPrompt(ctl::ModalRunner &modals, QWidget *parent = nullptr);
    ~DialogPrompt() override;
    Decision ask(const QString &word, const QStringList &suggestions, const QString &text, int position) override;

private:
    ctl::ModalRunner &m_modals;
    QPointer<CorrectionDialog> m_dialog;
};

}
