#include "frm_graphList.h"

#include "bas_cvFunctions.h"
#include "error.h"
#include "frm_control.h"
#include "frm_teeChart.h"
#include "list_control.h"
#include "message_service.h"
#include "waiting.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace reporting {

lists::ListDefinition frm_graphList::graphListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QLatin1String(WindowName);
    d.caption = QStringLiteral("Graph List");
    d.table = QStringLiteral("tbl_graph");
    d.defaultSort = QStringLiteral(" ORDER BY graphTitle");
    // No filter dialog: the category and the owner choose the rows.
    d.features = lists::ListDefinition::Features(lists::ListDefinition::RecordCount | lists::ListDefinition::HeaderSort
                                                 | lists::ListDefinition::StoreWidths
                                                 | lists::ListDefinition::RecordCommands
                                                 | lists::ListDefinition::HelpButton
                                                 | lists::ListDefinition::MultiSelect);
    d.recordWindow = QStringLiteral("frm_graphDetail");
    d.helpContext = 1007;
    d.minimumTwips = QSize(5460, 2400);
    return d;
}

frm_graphList::frm_graphList(frm_control &session, QWidget *parent)
    : lists::ListWindow(session, graphListDefinition(), parent)
{
    const auto option = [this](const char *name, const QString &caption) {
        auto *button = new QRadioButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setEnabled(false);
        buttonBar()->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this] { ListBoxSource(); });
        return button;
    };
    opt_Inventory = option("opt_Inventory", QStringLiteral("Inventory"));
    opt_helpDesk = option("opt_helpDesk", QStringLiteral("Help Desk"));
    opt_purchasing = option("opt_purchasing", QStringLiteral("Purchasing"));
    cmd_view = lists::buttons::commandButton(this, "cmd_view", QStringLiteral("&View Graph"));
    bottomBar()->addWidget(cmd_view);
    cmd_edit->setText(QStringLiteral("Desig&n"));
    connect(cmd_view, &QPushButton::clicked, this, &frm_graphList::cmd_view_Click);
}

frm_graphList::~frm_graphList() = default;

void frm_graphList::ShowMe(const QString &myOpenArgs)
{
    const bool wasLoaded = isLoaded();
    const SessionState &state = session().state;
    const bool admin = SessionState::flag(state.chk_admin);
    // Options are only ever enabled here.
    if (admin || SessionState::flag(state.chk_inventory))
        opt_Inventory->setEnabled(true);
    if (admin || SessionState::flag(state.chk_purchaser))
        opt_purchasing->setEnabled(true);
    if (admin || SessionState::flag(state.chk_tech))
        opt_helpDesk->setEnabled(true);
    QRadioButton *first = opt_Inventory->isEnabled() ? opt_Inventory
                          : opt_helpDesk->isEnabled() ? opt_helpDesk
                                                      : opt_purchasing;
    const bool changed = !first->isChecked();
    first->setChecked(true);
    lists::ListWindow::ShowMe(myOpenArgs);
    if (wasLoaded && changed)
        ListBoxSource();
}

QString frm_graphList::chosenCategory() const
{
    if (opt_helpDesk->isChecked())
        return QStringLiteral("Help Desk");
    if (opt_Inventory->isChecked())
        return QStringLiteral("Inventory");
    return QStringLiteral("Purchasing");
}

QString frm_graphList::whereClause(const QStringList &)
{
    return QStringLiteral("WHERE (graphCategory='") + chosenCategory() + QStringLiteral("' AND (graphOwner = '")
           + bas_cvFunctions::fixQuotes(session().state.txt_userID) + QStringLiteral("' OR graphOwner Is Null)) ");
}

void frm_graphList::editSelected()
{
    // As the View button's access key would, once the list's own event is over.
    QTimer::singleShot(0, cmd_view, [this] { cmd_view->click(); });
}

void frm_graphList::cmd_view_Click()
{
    // A click that selected a row is seen before the row is read.
    QApplication::processEvents();
    const QString title = selectedKey();
    if (title.isEmpty())
        return;
    // One chart window at a time: one left open for another graph goes first.
    frm_teeChart::unloadLoaded();
    ctl::WaitCursor wait;
    session().openWindow(QLatin1String(frm_teeChart::WindowName), {title});
}

void frm_graphList::cmd_delete_Click()
{
    if (selectedKey().isEmpty())
        return;
    ctl::MessageService &messages = session().ctx.messages;
    if (messages.msgBox(QStringLiteral("Are you sure you wish to delete the selected graphs(s)?"), ctl::MsgButtons::YesNo,
                        ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2)
        != ctl::MsgAnswer::Yes)
        return;
    try {
        ctl::WaitCursor wait;
        // Each statement stands alone; a built-in graph is left and the others go.
        for (const QString &title : selectedKeys()) {
            long long deleted = 0;
            session().dbConn.execute(QStringLiteral("DELETE FROM tbl_graph WHERE (graphTitle = '")
                                         + bas_cvFunctions::fixQuotes(title)
                                         + QStringLiteral("' and graphEditWarning IN(0))"),
                                     &deleted);
            if (deleted == 0)
                messages.msgBox(QStringLiteral("You can't delete a built-in graph."), ctl::MsgButtons::OkOnly,
                                ctl::MsgIcon::Exclamation);
        }
        ListBoxSource();
    } catch (const db::Error &e) {
        messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(), ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Exclamation);
        cmd_delete->setFocus(Qt::OtherFocusReason);
    }
}

}
