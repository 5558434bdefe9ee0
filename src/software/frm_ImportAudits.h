#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QProgressBar;
class QPushButton;
class QToolButton;
class frm_control;

namespace software {

// "Import Audits": imports every audit file of one folder, counting the computers
// added and updated, and stops at the first file that fails. The folder is kept for
// the workstation after a finished run; the two options start from the site's defaults.
class frm_ImportAudits : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_ImportAudits";

    explicit frm_ImportAudits(frm_control &session, QWidget *parent = nullptr);

    // The one window of the program: the loaded one, or a new one, deleted when closed.
    static frm_ImportAudits &open(frm_control &session);
    // Prepares the window as its load does and shows it, not modally.
    void ShowMe();

    QLineEdit *txt_path;
    QPushButton *cmd_browse;
    QLabel *lbl_currentAuditFile;
    QProgressBar *ctMeter1;
    QLabel *lbl_auditFilesFoundVal;
    QLabel *lbl_processedVal;
    QLabel *lbl_updatedVal;
    QLabel *lbl_addedVal;
    QCheckBox *chk_kill;
    QCheckBox *chk_createUsers;
    QPushButton *cmd_import;
    QPushButton *cmd_close;
    QToolButton *cmd_help;

    void cmd_browse_Click();
    void cmd_import_Click();

    bool isRunning() const { return m_running; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadMe();
    void countAuditFiles();
    // The folder text, given its trailing separator when it lacks one.
    QString folder();
    // Imports the folder's files; true when every file was imported.
    bool importFolder(const QString &folder);
    void endRun(bool finished, const QString &folder);
    static void raise(QLabel *counter);
    void showError(long number, const QString &description);

    frm_control &m_session;
    QPointer<QMdiSubWindow> m_frame;
    bool m_running = false;
};

}
