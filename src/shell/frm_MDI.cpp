#include "frm_MDI.h"

#include "bas_cvSQL.h"
#include "frm_changePassword.h"
#include "frm_control.h"
#include "program_services.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

frm_MDI::frm_MDI(frm_control &session, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frm_MDI"));
    setWindowTitle(ctl::appTitle());
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdiArea);
    // The design size and place, before a layout is saved (in twips: 10395 by 7200 at 1065, 1635).
    setGeometry(71, 109, 693, 480);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    mnu_FileChangePassword = file->addAction(QStringLiteral("Change &Password"));
    mnu_FileChangePassword->setObjectName(QStringLiteral("mnu_FileChangePassword"));
    file->addSeparator();
    mnu_FileExit = file->addAction(QStringLiteral("E&xit"));
    mnu_FileExit->setObjectName(QStringLiteral("mnu_FileExit"));
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    mnu_HelpCorvaneHelp = help->addAction(QStringLiteral("Corvane &Help"));
    mnu_HelpCorvaneHelp->setObjectName(QStringLiteral("mnu_HelpCorvaneHelp"));

    connect(mnu_FileChangePassword, &QAction::triggered, this, [this] {
        frm_changePassword dialog(m_session, this);
        dialog.ShowMe(m_session.state.txt_userID, QString());
    });
    // Exit ends at once: no layout is saved and nothing is closed first.
    connect(mnu_FileExit, &QAction::triggered, this, [this] { m_session.ctx.programExit.endNow(0); });
    connect(mnu_HelpCorvaneHelp, &QAction::triggered, this, &frm_MDI::showHelpContents);
}

QMdiArea *frm_MDI::mdiArea() const
{
    return m_mdiArea;
}

void frm_MDI::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void frm_MDI::showHelpContents()
{
    m_session.ctx.help.showContents();
}

void frm_MDI::MDIForm_LoadMe()
{
    // The first login of the run restores the user's layout; later ones keep the
    // window where it is.
    if (!isVisible())
        bas_cvSQL::loadFormLayout(m_session, *this);
    show();
    if (SessionState::flag(m_session.state.chk_firstLoad)) {
        m_session.ctx.messages.msgBox(
            QStringLiteral("Congratulations, you have successfully connected to a Corvane 2003 database.\r\n\r\n"
                           "If this is your first time using Corvane 2003, view the 'Getting Started' topic in the help file.  "
                           "To view the help file in future loads, choose 'Corvane Help' from the Help Menu.\r\n\r\n"
                           "Thanks for choosing Corvane!"),
            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        showHelpContents();
    }
}

void frm_MDI::closeEvent(QCloseEvent *event)
{
    bas_cvSQL::saveFormLayout(m_session, *this);
    for (QMdiSubWindow *w : m_mdiArea->subWindowList())
        w->close();
    m_session.unload();
    event->accept();
    m_session.ctx.programExit.endNow(0);
}
