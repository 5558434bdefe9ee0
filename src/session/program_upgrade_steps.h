#pragma once

#include "bas_upgrade.h"
#include "upgrade_host.h"
#include "upgrade_steps.h"

class frm_control;

// The version gate's steps as the program runs them, with the session window as
// the upgrade's host. The steps to 2.00, 2.02, 3.00 and 4.00 are not built yet: they
// report that they did not complete, so such a back-end is refused with the step's
// failure message.
class ProgramUpgradeSteps final : public UpgradeSteps, public schema::UpgradeHost {
public:
    explicit ProgramUpgradeSteps(frm_control &session);

    bool upgradeDb200(QString &) override { return false; }
    bool upgradeDb202(QString &) override { return false; }
    bool upgradeDb300(QString &) override { return false; }
    bool upgradeDb400(QString &) override { return false; }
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
    schema::bas_upgrade m_upgrade;
};
