#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frm_control;

// The login: checks the typed id and password against the users, or, while the
// database has no administrator, makes the typed id its first administrator.
// A successful OK writes the session's user and rights, opens the session
// recordsets and builds the main window.
class frm_login : public QDialog {
    Q_OBJECT

public:
    explicit frm_login(frm_control &session, QWidget *parent = nullptr);

    QLabel *lbl_pleaseType;
    QLineEdit *txt_UserID;
    QLineEdit *txt_password;
    QLabel *lbl_password2;
    QLineEdit *txt_password2;
    QCheckBox *chk_rememberPass;
    QLabel *lbl_rememberPassword;
    QPushButton *cmd_OK;
    QPushButton *cmd_cancel;

    int failedLogins() const { return m_failedLogins; }

protected:
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadWindow();
    void okClicked();
    void refuse();
    void openSessionRecordsets();
    void loadError(const class QString &description, long number);

    frm_control &m_session;
    int m_failedLogins = 0;
};
