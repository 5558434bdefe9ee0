#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QProgressBar;
class QPushButton;
class QToolButton;
class frm_control;
namespace ctl {
class CalendarPopup;
}

// "Prune Records", the administrators' maintenance window: deletes disposal records,
// closed tickets and closed purchase orders older than a cut-off date (counted first,
// then deleted in one short transaction once the user confirmed the count), resets one user's list
// column settings and window layouts (restarting the session when that user is the one
// logged in), and repairs the references that point at values no longer there.
class frm_prune : public QWidget {
    Q_OBJECT

public:
    explicit frm_prune(frm_control &session, QWidget *parent = nullptr);
    ~frm_prune() override;

    // The one window of the program: the loaded one, or a new one, which is deleted
    // when it is closed.
    static frm_prune &open(frm_control &session);

    // Fills the user list and the cut-off dates (two years before today) and shows
    // the window, not modally.
    void ShowMe();

    QGroupBox *frm_format;
    QLabel *lbl_disposed;
    QLineEdit *txt_dateDisposed;
    QToolButton *cmd_dateDisposedCal;
    QToolButton *ctPush_disposed;
    QLabel *lbl_event;
    QLineEdit *txt_dateTicket;
    QToolButton *cmd_dateTicketCal;
    QToolButton *ctPush_Ticket;
    QLabel *lbl_PO;
    QLineEdit *txt_datePO;
    QToolButton *cmd_datePOcal;
    QToolButton *ctPush_PO;

    QGroupBox *fram_listColumn;
    QLabel *lbl_LC;
    QComboBox *cmb_LC;
    QToolButton *ctPush_LC;

    QGroupBox *frame_dbMaintenance;
    QLabel *lbl_integrity;
    QToolButton *ctPush_integrity;
    QProgressBar *ctMeter1;

    QToolButton *cmd_help;
    QPushButton *cmd_close;
    ctl::CalendarPopup *frame_cal;

    // The handlers of the buttons.
    void pruneRecords(const QString &kind);
    void ctPush_LC_Click();
    void fixIntegrity();

    // The discrepancy report of the last integrity repair.
    const QString &discrepancyReport() const { return m_report; }

    // "+" and "-" in a date box: today in an empty box, a day later or earlier in a box
    // holding a date; swallowed (set to 0) either way. Other keys pass unchanged.
    void dateKeyStep(int &keyAscii, QLineEdit &box);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Closes the window (and its frame in the workspace).
    void unloadMe();
    QLineEdit *dateBox(const QString &kind) const;
    bool resetUserSettings(const QString &user);
    void addDiscrepancyLine(qint32 count, const QString &table, const QString &column);
    // Counts the findings of every check in their order, writing the report and moving
    // the meter; no transaction is open.
    std::vector<qint32> countDiscrepancies();
    // Repairs every check in one transaction, committed only when each check changed
    // exactly the rows counted; false (nothing changed) when one did not.
    bool repairDiscrepancies(const std::vector<qint32> &counts);
    void stepMeter();
    void showCalendarFor(QLineEdit *box, QToolButton *button);
    void calendarPicked(const QDate &date);

    frm_control &m_session;
    QString m_report;
    QPointer<QMdiSubWindow> m_frame;
};
