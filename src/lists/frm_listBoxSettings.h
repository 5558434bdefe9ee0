#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QMdiSubWindow;
class QPushButton;
class QToolButton;
class frm_control;
namespace ctl {
class ListControl;
}

// The column settings of one list for the logged-in user: "Available Fields" and
// "Displayed in List", moved between and up and down; Save/Close stores the order
// (1, 2, 3 ... for the displayed columns, 999 for the others), reloads the session's
// column settings and refills the open list window of the table. The first displayed
// column is the record's key and never moves. Widths are not changed here.
class frm_listBoxSettings : public QWidget {
    Q_OBJECT

public:
    explicit frm_listBoxSettings(frm_control &session, QWidget *parent = nullptr);
    ~frm_listBoxSettings() override;

    // The one window of the program: the loaded one, or a new one, which is deleted
    // when it is closed.
    static frm_listBoxSettings &open(frm_control &session);

    // Shows the settings of the table (the raw table name, as the list windows pass
    // it). Called again for the table it shows, it only comes forward, keeping the
    // moves made so far; for another table it shows that one afresh.
    void ShowMe(const QString &myOpenArgs);

    const QString &table() const { return m_table; }

    ctl::ListControl *ctList1; // Available Fields
    ctl::ListControl *ctList2; // Displayed in List
    QLabel *lbl_available;
    QLabel *lbl_displayed;
    QToolButton *cmd_moveIn;
    QToolButton *cmd_moveOut;
    QToolButton *cmd_up;
    QToolButton *cmd_down;
    QPushButton *cmd_close;
    QPushButton *cmd_cancel;
    QPushButton *cmd_help;

    void cmd_moveIn_Click();
    void cmd_moveOut_Click();
    void cmd_up_Click();
    void cmd_down_Click();
    void cmd_close_Click();
    void cmd_cancel_Click();
    void cmd_help_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fill();
    void exchange(int row, int other);
    void refillListWindow();

    frm_control &m_session;
    QString m_table;
    QPointer<QMdiSubWindow> m_frame;
};
