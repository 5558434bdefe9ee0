#pragma once

#include "main_window_host.h"

#include <QMainWindow>

class QAction;
class QMdiArea;
class frm_control;

// The main window: every other window of the program opens inside its MDI area.
// The login builds it for the logged-in user through MDIForm_LoadMe.
class frm_MDI : public QMainWindow, public MainWindowHost {
    Q_OBJECT

public:
    explicit frm_MDI(frm_control &session, QWidget *parent = nullptr);

    QMdiArea *mdiArea() const;

    // MainWindowHost
    void MDIForm_LoadMe() override;
    void setCaption(const QString &caption) override;

    QAction *mnu_FileChangePassword;
    QAction *mnu_FileExit;
    QAction *mnu_HelpCorvaneHelp;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showHelpContents();

    frm_control &m_session;
    QMdiArea *m_mdiArea;
};
