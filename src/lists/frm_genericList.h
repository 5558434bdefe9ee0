#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QRadioButton;
class frm_control;
namespace ctl {
class ListControl;
}

// The one window that keeps every simple lookup table (departments, locations, the
// user drop-downs ...): the active or the inactive values of one table, Add and Edit
// through the lookup value window, and Delete, which either removes the selected
// values everywhere they are used (each in a transaction of its own: the storing
// columns set to Null, then the value deleted) or only deactivates them. Shown
// modally; one table is open at a time.
class frm_genericList : public QDialog {
    Q_OBJECT

public:
    explicit frm_genericList(frm_control &session, QWidget *parent = nullptr);
    ~frm_genericList() override;

    // Opens the window on a table (its name as the main window passes it), captioned
    // with the caption followed by " List"; myLength is the longest value the table
    // takes. Returns when the window closes.
    void ShowMe(const QString &myOpenArgs, const QString &myCaption, int myLength);
    // Refills the list from the table, the Active/Inactive choice and the sort.
    void ListBoxSource();

    const QString &table() const { return m_table; }
    const QString &caption() const { return m_caption; }
    frm_control &session() const { return m_session; }

    // The longest value of the table; the value window limits its text box to it.
    int pubLength = 0;
    QString listSort;
    int lastListIndex = 0;
    int lastTopIndex = 0;

    QRadioButton *opt_active;
    QRadioButton *Option1; // "Inactive"
    ctl::ListControl *ctList1;
    QPushButton *cmd_add;
    QPushButton *cmd_edit;
    QPushButton *cmd_delete;
    QPushButton *cmd_close;

    void cmd_add_Click();
    void cmd_edit_Click();
    void cmd_delete_Click();
    void cmd_close_Click();

    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The lookup's one value column fills the list's width.
    void widenValueColumn();

    void openGenericDetail(const QString &mode);
    bool deleteValues(const QList<int> &rows);
    bool deactivateValues(const QList<int> &rows);
    void showError(long number, const QString &description);

    frm_control &m_session;
    QString m_table;
    QString m_caption;
    bool m_unloaded = false;
};
