#pragma once

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class frm_control;

// The about box: the program's title and version, what the back-end in use is
// (database product and version, data provider, database name with its schema
// version, and for a PostgreSQL server the server), a notice, and the system
// information tool. It reads the session and changes nothing. Loading it fills it;
// the caller shows it modally.
class frm_about : public QDialog {
    Q_OBJECT

public:
    explicit frm_about(frm_control &session, QWidget *parent = nullptr);

    // Starts the desktop's system-information tool: the first of systemInfoTools()
    // found on the PATH. Without one, or when it cannot be started, says "System
    // Information Is Unavailable At This Time".
    void StartSysInfo();

    // The tools looked for, in order of preference.
    static QStringList defaultSystemInfoTools();
    void setSystemInfoTools(const QStringList &tools) { m_tools = tools; }

    QLabel *Image1;
    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblMaker;
    QLabel *ctHyperLink1;
    QGroupBox *Frame1;
    QLabel *lbl_platform;
    QLabel *lbl_version;
    QLabel *lbl_provider;
    QPlainTextEdit *txt_disclaimer;
    QToolButton *cmd_help;
    QPushButton *cmdSysInfo;
    QPushButton *cmdOK;

private:
    void formLoad();

    frm_control &m_session;
    QStringList m_tools;
};
