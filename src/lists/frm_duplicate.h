#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frm_control;

// Copies one record under a new key: a computer, peripheral, document, user,
// purchase order, software asset or knowledge-base article. Every column is copied,
// then the key, the change history and the columns that must not be shared are set
// for the copy (a computer's name, IP and MAC address; a user's rights and password;
// a purchase order's dates). A computer's disks always come along, its software
// allocations and a purchase order's line items when "chk_dupSubs" is ticked. The
// copy and its rows are written in one transaction: a refused row (a key in use, a
// key too long) leaves nothing behind. Afterwards the list of the kind is refilled.
class frm_duplicate : public QDialog {
    Q_OBJECT

public:
    explicit frm_duplicate(frm_control &session, QWidget *parent = nullptr);
    ~frm_duplicate() override;

    // Prepares the dialog for the kind ("Computer", "Purchase Order" ..., any case) and
    // the key of the record to copy, and shows it modally.
    void ShowMe(const QString &recordKind, const QString &key);

    QString myRecType;
    QString myKey;

    QLabel *lbl_dupKey;
    QLineEdit *txt_dupKey;
    QPushButton *cmd_suggest;
    QCheckBox *chk_dupSubs;
    QLabel *lbl_warning;
    QPushButton *cmd_duplicate;
    QPushButton *cmd_cancel;

    void cmd_suggest_Click();
    void cmd_duplicate_Click();
    void cmd_cancel_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kind;
    static const Kind *kindOf(const QString &recordKind);
    void setDuplicateKind();
    void duplicateRecord();
    void refreshList(const Kind &kind);

    frm_control &m_session;
};
