/*
 * Answers the upgrade's questions from the session window's live state, so a changed connection,
 * path or server flag is seen at the next call.
 */
#include "program_upgrade_steps.h"

#include "bas_cvSQL.h"
#include "frm_control.h"
#include "window_registry.h"

#include <QWidget>

ProgramUpgradeSteps::ProgramUpgradeSteps(frm_control &session) : m_session(session), m_upgrade(*this) {}

ctl::AppContext &ProgramUpgradeSteps::appContext()
{
    return m_session.ctx;
}

db::Connection &ProgramUpgradeSteps::backEndConnection()
{
    return m_session.dbConn;
}

bool ProgramUpgradeSteps::backEndIsServer() const
{
    return SessionState::flag(m_session.state.chk_SQL);
}

QString ProgramUpgradeSteps::backEndPath() const
{
    return m_session.dataPath;
}

void ProgramUpgradeSteps::setSplashVisible(bool visible)
{
    // Does nothing when no splash window is found.
    if (QWidget *splash = ctl::findForm(QStringLiteral("frm_Splash")))
        splash->setVisible(visible);
}

bool ProgramUpgradeSteps::seedListColumns(const QString &userID, db::Connection &connection)
{
    // The login passes itself as the third argument; here there is no window to pass.
    return bas_cvSQL::seedListColumns(m_session, userID, nullptr, connection);
}
