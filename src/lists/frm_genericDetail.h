#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class frm_control;
class frm_genericList;
namespace ctl {
class Bindings;
}
namespace db {
class DataControl;
}

// One value of a lookup table, added or changed: the value (at most the list window's
// pubLength characters) and its Active flag, bound to the table's row. In add mode
// Add saves the value and starts another, Add/Close saves it and closes. In edit mode
// Change/Close saves the row; when the value itself changed (other than in letter
// case), every column that stores the old value is rewritten to the new one and the
// row saved in one transaction on the back-end connection, so a refused save (the
// new value exists already) leaves the records as they were. Every ending refills the
// list window.
class frm_genericDetail : public QDialog {
    Q_OBJECT

public:
    frm_genericDetail(frm_control &session, frm_genericList &list, QWidget *parent = nullptr);
    ~frm_genericDetail() override;

    // myEditMode "EditMode" (any case) edits the value of the list's current row; any
    // other word adds. myCaption is accepted for the callers and not used: the window
    // takes its captions from the field translations. Returns when the window closes;
    // an error while opening is shown and the window is not shown.
    void ShowMe(const QString &myEditMode, const QString &myOpenArgs, const QString &myCaption);

    QGroupBox *frame_generic;
    QLineEdit *txt_generic;
    QCheckBox *chk_genericActive;
    QPushButton *cmd_add;
    QPushButton *cmd_close; // "Add/Close" or "Change/Close"
    QPushButton *cmd_cancel;
    db::DataControl *ado_genericDetail;

    void cmd_add_Click();
    void cmd_close_Click();
    void cmd_cancel_Click();

    void done(int result) override;
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setGenericCaptions();
    bool valueMissing();
    void startNewRow();
    void showError(long number, const QString &description);

    frm_control &m_session;
    frm_genericList &m_list;
    ctl::Bindings *m_bindings;
    QString m_table;
    QVariant m_storedValue; // the value as read when the window opened
    bool m_unloaded = false;
};
