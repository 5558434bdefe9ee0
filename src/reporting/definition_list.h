#pragma once

#include "list_window.h"

class QRadioButton;

namespace reporting {

// What tells the report list and the graph list apart; everything else they do alike.
struct DefinitionListKind {
    const char *windowName;     // "frm_reportList"
    const char *caption;        // "Report List"
    const char *table;          // "tbl_report", listed and deleted from
    const char *columnPrefix;   // "rep": repTitle, repCategory, repOwner, repEditWarning
    const char *deleteQuestion; // "Are you sure you wish to delete the selected report(s)?"
    const char *builtInRefusal; // "You can't delete a built-in report."
    const char *editor;         // "frm_reportDetail", opened by Add and Design
    // Button captions: View, Add, Delete, Design, Close.
    const char *viewCaption;
    const char *addCaption;
    const char *deleteCaption;
    const char *designCaption;
    const char *closeCaption;
};

// A list of the report or graph definitions of one category that belong to the
// logged-in user or to nobody. The categories are enabled by the user's rights; View
// shows the selected definition in its viewer (closing one left open for another
// definition), Add and Design open the definition editor, Delete removes the selected
// definitions one statement each, refusing the built-in ones. Enter and a double
// click view.
class DefinitionList : public lists::ListWindow {
    Q_OBJECT

public:
    ~DefinitionList() override;

    void ShowMe(const QString &myOpenArgs = QString()) override;

    // The category a new definition gets: the chosen option's.
    QString chosenCategory() const;
    // Column 1 of the selected row, the title the editor opens in "EditMode"; empty
    // without a selected row.
    QString selectedTitle() const;

    QRadioButton *opt_Inventory;
    QRadioButton *opt_helpDesk;
    QRadioButton *opt_purchasing;
    QPushButton *cmd_view;

    void cmd_view_Click();
    void cmd_delete_Click();

protected:
    DefinitionList(frm_control &session, const DefinitionListKind &kind, QWidget *parent);

    // Shows the definition of that title in the viewer, the one left open closed first.
    virtual void view(const QString &title) = 0;

    QString whereClause(const QStringList &rows) override;
    void editSelected() override;
    void deleteSelected() override { cmd_delete_Click(); }

private:
    static lists::ListDefinition listDefinition(const DefinitionListKind &kind);

    const DefinitionListKind &m_kind;
};

}
