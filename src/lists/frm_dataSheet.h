#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QMdiSubWindow;
class QPushButton;
class frm_control;
namespace db {
class DataControl;
}
namespace lists {
class DataSheetModel;
class DataSheetView;
}

// "Datasheet View": the rows of one query in a grid bound to the back-end table
// through a data control with a connection of its own. sDataMode decides what the
// grid allows: "ReadOnly" nothing, "EditMode" changes to the rows shown, "AllowAdd"
// changes and new rows. Neither validated nor formatted beyond reading a typed date
// or number; what the back-end refuses is reported and the row stays for correction
// (Esc takes back a cell, Esc again the row). Each View opens another grid window.
class frm_dataSheet : public QWidget {
    Q_OBJECT

public:
    explicit frm_dataSheet(frm_control &session, QWidget *parent = nullptr);
    ~frm_dataSheet() override;

    QString sDataMode;

    // Opens the data control on its own connection with the connection string and
    // runs the query into the grid. Throws db::Error.
    void openQuery(const QString &connectionString, const QString &query);
    // Shows the window (in the main window's workspace), not modally.
    void ShowMe();
    // Each activation: the saved layout, then the mode.
    void Form_Activate();

    db::DataControl *Ado_dataSheet;
    lists::DataSheetView *dg_dataSheet;
    lists::DataSheetModel *model() const { return m_model; }
    QPushButton *cmd_close;
    QLabel *lbl_cancelUpdate;

    void cmd_close_Click();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    frm_control &m_session;
    lists::DataSheetModel *m_model = nullptr;
    QPointer<QMdiSubWindow> m_frame;
    bool m_loaded = false;
};
