#pragma once

#include "connection_wizard.h"

class QPushButton;
class QRadioButton;

// The wizard's first page: create a new database or connect to an existing one.
class frm_wiz1 : public schema::WizardPage {
    Q_OBJECT

public:
    explicit frm_wiz1(schema::ConnectionWizard &wizard);

    void formLoad() override;

private:
    void nextClicked();
    void exitClicked();

    QRadioButton *opt_createDB;
    QRadioButton *opt_connectDB;
    QPushButton *cmd_exit;
    QPushButton *cmd_next;
};
