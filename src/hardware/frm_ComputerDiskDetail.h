#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frm_compDetail;
class frm_control;
namespace ctl {
class DropDown;
}
namespace db {
class DataControl;
class Error;
}

namespace hardware {

// One disk drive of the computer open in the computer window, added or changed as a
// row of ComputerDisk. The dialog stores the row itself, at once; what the save
// changed becomes change lines in the computer's pending history, which the
// computer's next save writes into its history block. Every store refills the
// computer window's drive list. A drive entered here starts protected, so that
// audit imports leave it as the user entered it.
//
// A save the back-end refuses (a letter the computer has already, another
// workstation's change of the drive since it was read) is reported as every failed
// save is; the dialog then hands over no line and, unless the user chooses to drop
// the edit, stays open with the values entered.
//
// Each opening is a freshly made dialog, modal over the computer window.
class frm_ComputerDiskDetail : public QDialog {
    Q_OBJECT

public:
    explicit frm_ComputerDiskDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_ComputerDiskDetail() override;

    // "EditMode" opens the drive of the current row of the computer window's drive
    // list; any other word adds a drive. Returns when the dialog has closed; an error
    // while opening is shown and the dialog is not shown. Without a computer window
    // nothing opens.
    void ShowMe(const QString &myOpenArgs);
    // The drive types and file systems already stored, offered by the drop-downs.
    void fill_combos();

    QGroupBox *frm_computerDisk;
    QLabel *lbl_cdLetter;
    QLineEdit *txt_cdLetter;
    QLabel *lbl_cdDriveType;
    ctl::DropDown *cmb_cdDriveType;
    QLabel *lbl_cdFS;
    ctl::DropDown *cmb_cdFS;
    QLabel *lbl_cdSpace;
    QLineEdit *txt_cdSpace;
    QLabel *lbl_cdFree;
    QLineEdit *txt_cdFree;
    QCheckBox *chk_cdProtect;
    QLineEdit *txt_cdCompTag; // never shown
    QPushButton *cmd_add;
    QPushButton *cmd_close; // "Add/Close" or "Change/Close"
    QPushButton *cmd_cancel;
    db::DataControl *ado_computerDisk;

    void cmd_add_Click();
    void cmd_close_Click();
    void cmd_cancel_Click();

    void done(int result) override;
    // Closing by the title bar is Cancel.
    void reject() override;

private:
    class Body;
    void keyPress(int &keyAscii);
    void setDiskCaptions();
    // Says so and gives true when neither the box nor the row holds a letter.
    bool letterMissing();
    void startNewRow();
    // One line per field the save changes, against the row as it was read.
    QString changeLines();
    void refillDrives();
    void showError(const db::Error &e);
    void showSaveError(const db::Error &e);

    frm_control &m_session;
    Body *m_body;
    QPointer<frm_compDetail> m_computer;
    bool m_unloaded = false;
};

}
