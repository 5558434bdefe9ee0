/*
 * Joins two interfaces in one object: calls from the version gate go down to m_upgrade, which in
 * turn reaches the session through this same object as its host. The session is held by reference
 * and must outlive it.
 */
#pragma once

#include "bas_upgrade.h"
#include "upgrade_host.h"
#include "upgrade_steps.h"

class frm_control;

// The version gate's steps as the program runs them, with the session window as
// the upgrade's host.
class ProgramUpgradeSteps final : public UpgradeSteps, public schema::UpgradeHost {
public:
    explicit ProgramUpgradeSteps(frm_control &session);

    bool upgradeDb200(QString &dataPath) override { return m_upgrade.upgradeDb200(dataPath); }
    bool upgradeDb202(QString &dataPath) override { return m_upgrade.upgradeDb202(dataPath); }
    bool upgradeDb300(QString &dataPath) override { return m_upgrade.upgradeDb300(dataPath); }
    bool upgradeDb400(QString &dataPath) override { return m_upgrade.upgradeDb400(dataPath); }
    bool upgradeDb500() override { return m_upgrade.upgradeDb500(); }
    bool upgradeDb502() override { return m_upgrade.upgradeDb502(); }

    // schema::UpgradeHost
    ctl::AppContext &appContext() override;
    db::Connection &backEndConnection() override;
    bool backEndIsServer() const override;
    QString backEndPath() const override;
    void setSplashVisible(bool visible) override;
    bool seedListColumns(const QString &userID, db::Connection &connection) override;

private:
    frm_control &m_session;
    // Declared after m_session because members are initialised in this order: m_upgrade receives
    // *this, and the host's methods need m_session to be bound already.
    schema::bas_upgrade m_upgrade;
};
