#pragma once

#include "connection_wizard.h"

class QLineEdit;
class QPlainTextEdit;

// The server back-end's connection settings, bound to the row of tbl_local: driver,
// server, database, login and password, or a custom connection string.
class frm_wiz5 : public schema::WizardSettingsPage {
    Q_OBJECT

public:
    explicit frm_wiz5(schema::ConnectionWizard &wizard);

    void formLoad() override;

    void enableSqlFields();
    bool testSqlConnection() { return testConnection(); }
    QString connectionString() const override;

protected:
    QString testSource() const override { return QStringLiteral("SELECT compTag FROM Computer"); }
    QString defaultFlagColumn() const override { return QStringLiteral("cvUseSQLDefault"); }
    void enableFields() override { enableSqlFields(); }
    void goBack() override;

private:
    QLineEdit *txt_CVsqlDriver;
    QLineEdit *txt_CVsqlServer;
    QLineEdit *txt_CVsqlDatabase;
    QLineEdit *txt_CVsqlUID;
    QLineEdit *txt_CVsqlPWD;
    QPlainTextEdit *txt_CVsqlCustomStr;
};
