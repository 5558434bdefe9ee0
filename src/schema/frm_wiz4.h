#pragma once

#include "connection_wizard.h"

class QLineEdit;

// The file back-end's connection settings, bound to the row of tbl_local: the
// provider and the path of CorvanBE.mdb, or a custom connection string.
class frm_wiz4 : public schema::WizardSettingsPage {
    Q_OBJECT

public:
    explicit frm_wiz4(schema::ConnectionWizard &wizard);

    void formLoad() override;
    // "frm_wiz2" or "frm_wiz3": the page whose dialog gave the back-end path.
    const QString &cameFrom() const { return m_cameFrom; }

    void enableAccessFields();
    bool testAccessConnection() { return testConnection(); }
    QString connectionString() const override;

protected:
    QString testSource() const override { return QStringLiteral("SELECT * FROM Computer"); }
    QString defaultFlagColumn() const override { return QStringLiteral("CVuseAccessDefault"); }
    void enableFields() override { enableAccessFields(); }
    void goBack() override;

private:
    QLineEdit *txt_CVaccessProvider;
    QLineEdit *txt_CVDataPath;
    QLineEdit *txt_CVaccessCustomStr;
    QString m_cameFrom;
};
