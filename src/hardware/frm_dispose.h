#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class frm_control;

namespace hardware {

// Takes the computers selected in the computer list, or the peripherals selected in
// the peripheral list, out of the inventory. Each item is disposed of in one
// transaction of its own: its tickets (and a computer's attached peripherals) lose
// their reference to it, it is deleted (a computer's drives, detected software and
// software allocations go with it by the schema's cascades), and a row of Disposed
// records the tag, the day, the sale amount, the user, the item's serial number,
// model and vendor and the notes. An item that fails leaves everything as it was; an
// item another workstation deleted meanwhile is skipped and named afterwards. A
// complete run refills the list and closes the dialog.
class frm_dispose : public QDialog {
    Q_OBJECT

public:
    explicit frm_dispose(frm_control &session, QWidget *parent = nullptr);
    ~frm_dispose() override;

    // myOpenArgs "Computer" or "Peripheral" (any case) names the kind and so the list
    // worked on; with another word the dialog disposes of nothing. Returns when the
    // dialog has closed.
    void ShowMe(const QString &myOpenArgs);

    QLabel *lbl_dispDate;
    QLineEdit *txt_dispDate;
    QLabel *lbl_dispSaleAmount;
    QLineEdit *txt_dispSaleAmount;
    QLabel *lbl_dispNotes;
    QPlainTextEdit *txt_dispNotes;
    QPushButton *cmd_spell;
    QPushButton *cmd_dispose;
    QPushButton *cmd_cancel;

    void cmd_dispose_Click();
    void cmd_cancel_Click();
    void cmd_spell_Click();

    // Closing the dialog by its title bar or Esc is Cancel, with its question.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kind;
    struct Disposal;
    static const Kind *kindOf(const QString &myOpenArgs);
    // Disposes of one item in its own transaction; false when the item is no longer
    // there, in which case nothing was changed. Throws db::Error, with nothing changed.
    bool disposeOf(const Kind &kind, const QString &tag, const Disposal &disposal);

    frm_control &m_session;
    const Kind *m_kind = nullptr; // the kind ShowMe was given; none for a word it does not know
    QDate m_dispDate;
};

}
