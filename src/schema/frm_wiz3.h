#pragma once

#include "connection_wizard.h"

class QPushButton;
class QRadioButton;

// Connects to an existing back-end: a CorvanBE.mdb file (on to page 4) or a server
// database (on to page 5).
class frm_wiz3 : public schema::WizardPage {
    Q_OBJECT

public:
    explicit frm_wiz3(schema::ConnectionWizard &wizard);

    void formLoad() override;
    // The file name of the page's open dialog: the path last chosen in it.
    const QString &chosenPath() const { return m_chosenPath; }

private:
    void nextClicked();
    void backClicked();

    QRadioButton *opt_connectAccess;
    QRadioButton *opt_connectSQL;
    QPushButton *cmd_back;
    QPushButton *cmd_next;
    QString m_chosenPath;
};
