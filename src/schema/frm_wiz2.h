#pragma once

#include "connection_wizard.h"

class QPushButton;
class QRadioButton;

// Creates a new file back-end: copies an installed template, empty or with sample
// data, to a CorvanBE.mdb in a folder the user chooses, then hands over to page 4.
class frm_wiz2 : public schema::WizardPage {
    Q_OBJECT

public:
    explicit frm_wiz2(schema::ConnectionWizard &wizard);

    void formLoad() override;
    // The file name of the page's save dialog: the path last chosen in it.
    const QString &chosenPath() const { return m_chosenPath; }

private:
    void nextClicked();
    void backClicked();

    QRadioButton *opt_createAccessDB;
    QRadioButton *opt_createAccessDBsam;
    QPushButton *cmd_Back;
    QPushButton *cmd_next;
    QString m_chosenPath;
};
