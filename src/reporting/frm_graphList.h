#pragma once

#include "list_window.h"

class QRadioButton;

namespace reporting {

// "Graph List": the graph definitions of one category that belong to the logged-in
// user or to nobody. The categories are enabled by the user's rights; View draws the
// selected graph in the chart window (closing one left open for another graph), Add
// and Design open the graph editor, Delete removes the selected definitions one
// statement each, refusing the built-in ones. Enter and a double click view.
class frm_graphList : public lists::ListWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_graphList";

    explicit frm_graphList(frm_control &session, QWidget *parent = nullptr);
    ~frm_graphList() override;

    static lists::ListDefinition graphListDefinition();

    void ShowMe(const QString &myOpenArgs = QString()) override;

    // The category a new graph gets: the chosen option's.
    QString chosenCategory() const;

    QRadioButton *opt_Inventory;
    QRadioButton *opt_helpDesk;
    QRadioButton *opt_purchasing;
    QPushButton *cmd_view;

    void cmd_view_Click();
    void cmd_delete_Click();

protected:
    QString whereClause(const QStringList &rows) override;
    void editSelected() override;
    void deleteSelected() override { cmd_delete_Click(); }
};

}
