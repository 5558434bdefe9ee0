#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QMdiSubWindow;
class QPushButton;
class frm_control;
namespace ctl {
class DropDown;
class ListControl;
}

// "Database Field Translations": the captions of one main table's fields, each
// renamed straight into tbl_translation (at most 25 characters, unique within the
// table without regard to case). Renaming a field's caption renames it for every
// table that has a field of that name, and the five fields that store a lookup value
// carry the lookup table's caption along. The session's translations, and with them
// every caption the other windows show, are read again when the window is closed
// with its Close button.
class frm_fldTranslations : public QWidget {
    Q_OBJECT

public:
    explicit frm_fldTranslations(frm_control &session, QWidget *parent = nullptr);
    ~frm_fldTranslations() override;

    // The one window of the program: the loaded one, or a new one, which is deleted
    // when it is closed.
    static frm_fldTranslations &open(frm_control &session);

    // Loads the window on "Computer" (or brings the loaded window forward).
    void ShowMe();
    // The table name of the chosen entry.
    QString chosenTable() const;
    // Fills the list with the chosen table's captions from the session's translations.
    void fillList();

    QLabel *lbl_selectTable;
    ctl::DropDown *cmb_table;
    ctl::ListControl *ctList1; // Translation, Field, Table
    QPushButton *cmd_edit;
    QPushButton *cmd_close;
    QPushButton *cmd_help;

    void cmd_edit_Click();
    void cmd_close_Click();
    void cmd_help_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showError(long number, const QString &description);

    frm_control &m_session;
    QPointer<QMdiSubWindow> m_frame;
    bool m_loaded = false;
};
