/*
 * Shows the report or graph definitions of one category in a list window and carries out View and
 * Delete on the selection. A DefinitionListKind supplies the table, the column prefix and the
 * wording, and a subclass supplies view(). The checked category button and the logged-in user's id
 * feed whereClause, and ListBoxSource() refills the list whenever the category changes or rows
 * were deleted. The list passes a double click on to the View button, so both take the same path.
 */
#include "definition_list.h"

#include "bas_cvFunctions.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "waiting.h"
#include "window_size.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace reporting {

// Static, because the constructor needs the result for its base class before this object is built.
// The prefix "rep" gives the sort " ORDER BY repTitle", with a leading space so that it can follow
// other SQL text.
lists::ListDefinition DefinitionList::listDefinition(const DefinitionListKind &kind)
{
    lists::ListDefinition d;
    d.windowName = QLatin1String(kind.windowName);
    d.caption = QLatin1String(kind.caption);
    d.table = QLatin1String(kind.table);
    d.defaultSort = QStringLiteral(" ORDER BY ") + QLatin1String(kind.columnPrefix) + QStringLiteral("Title");
    // No filter dialog: the category and the owner choose the rows.
    d.features = lists::ListDefinition::Features(lists::ListDefinition::RecordCount | lists::ListDefinition::HeaderSort
                                                 | lists::ListDefinition::StoreWidths
                                                 | lists::ListDefinition::RecordCommands
                                                 | lists::ListDefinition::HelpButton
                                                 | lists::ListDefinition::MultiSelect);
    d.recordWindow = QLatin1String(kind.editor);
    d.helpContext = 1007;
    d.designTwips = QSize(8760, 5220);
    d.minimumTwips = QSize(5460, 2400);
    return d;
}

// `kind` is kept by reference, not copied, so it must outlive the window.
DefinitionList::DefinitionList(frm_control &session, const DefinitionListKind &kind, QWidget *parent)
    : lists::ListWindow(session, listDefinition(kind), parent), m_kind(kind)
{
    ctl::setDesignPosition(*this, QPoint(60, 345));
    const auto option = [this](const char *name, const QString &caption) {
        auto *button = new QRadioButton(caption, this);
        button->setObjectName(QLatin1String(name));
        // Each option starts disabled and is enabled by ShowMe when the user holds the right for
        // it.
        button->setEnabled(false);
        buttonBar()->addWidget(button);
        // `clicked` comes from a user's click and not from setChecked, so ShowMe can choose an
        // option without refilling the list as a side effect.
        connect(button, &QRadioButton::clicked, this, [this] { ListBoxSource(); });
        return button;
    };
    opt_Inventory = option("opt_Inventory", QStringLiteral("Inventory"));
    opt_helpDesk = option("opt_helpDesk", QStringLiteral("Help Desk"));
    opt_purchasing = option("opt_purchasing", QStringLiteral("Purchasing"));
    cmd_view = lists::buttons::commandButton(this, "cmd_view", QLatin1String(kind.viewCaption));
    bottomBar()->addWidget(cmd_view);
    cmd_add->setText(QLatin1String(kind.addCaption));
    cmd_delete->setText(QLatin1String(kind.deleteCaption));
    cmd_edit->setText(QLatin1String(kind.designCaption));
    cmd_close->setText(QLatin1String(kind.closeCaption));
    connect(cmd_view, &QPushButton::clicked, this, &DefinitionList::cmd_view_Click);
}

DefinitionList::~DefinitionList() = default;

void DefinitionList::ShowMe(const QString &myOpenArgs)
{
    // Read before the base class's ShowMe below, after which the window would count as loaded in
    // any case.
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
    // Inventory comes first, then Help Desk, then Purchasing. A user with the help desk and
    // purchasing rights starts on Help Desk. With none of the rights the choice falls on
    // Purchasing, whose button stays disabled.
    QRadioButton *first = opt_Inventory->isEnabled() ? opt_Inventory
                          : opt_helpDesk->isEnabled() ? opt_helpDesk
                                                      : opt_purchasing;
    // Opening the window again goes back to the first enabled category. As setChecked sends no
    // click, a list that was already loaded with another category is refilled by hand at the end.
    const bool changed = !first->isChecked();
    first->setChecked(true);
    lists::ListWindow::ShowMe(myOpenArgs);
    if (wasLoaded && changed)
        ListBoxSource();
}

// These texts are compared with the category column, so they must stay the same as the ones the
// editors offer in fillDefinitionLists. With no option checked the answer is Purchasing.
QString DefinitionList::chosenCategory() const
{
    if (opt_helpDesk->isChecked())
        return QStringLiteral("Help Desk");
    if (opt_Inventory->isChecked())
        return QStringLiteral("Inventory");
    return QStringLiteral("Purchasing");
}

QString DefinitionList::selectedTitle() const
{
    return ctList1->cellText(ctList1->selectedRow(), 1);
}

QString DefinitionList::whereClause(const QStringList &)
{
    const QString prefix = QLatin1String(m_kind.columnPrefix);
    // For the prefix "rep", Help Desk and the user "user1" this gives WHERE (repCategory='Help
    // Desk' AND (repOwner = 'user1' OR repOwner Is Null)). The inner brackets matter: without them
    // the OR would let in rows without an owner from the other categories. The trailing space
    // separates the clause from what follows it.
    return QStringLiteral("WHERE (") + prefix + QStringLiteral("Category='") + chosenCategory()
           + QStringLiteral("' AND (") + prefix + QStringLiteral("Owner = '")
           + bas_cvFunctions::fixQuotes(session().state.txt_userID) + QStringLiteral("' OR ") + prefix
           + QStringLiteral("Owner Is Null)) ");
}

void DefinitionList::editSelected()
{
    // As the View button's access key would, once the list's own event is over.
    QTimer::singleShot(0, cmd_view, [this] { cmd_view->click(); });
}

void DefinitionList::cmd_view_Click()
{
    // A click that selected a row is seen before the row is read.
    QApplication::processEvents();
    const QString title = selectedKey();
    if (title.isEmpty())
        return;
    ctl::WaitCursor wait;
    view(title);
}

void DefinitionList::cmd_delete_Click()
{
    if (selectedKey().isEmpty())
        return;
    ctl::MessageService &messages = session().ctx.messages;
    // No is the default button, so pressing Enter at once deletes nothing.
    if (messages.msgBox(QLatin1String(m_kind.deleteQuestion), ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation,
                        ctl::MsgDefault::Button2)
        != ctl::MsgAnswer::Yes)
        return;
    const QString prefix = QLatin1String(m_kind.columnPrefix);
    try {
        ctl::WaitCursor wait;
        // Each statement stands alone; a built-in definition is left and the others
        // go. A Null built-in flag is not "IN(0)": such a row is refused too.
        for (const QString &title : selectedKeys()) {
            long long deleted = 0;
            // The built-in flag is tested in the DELETE itself, so no separate query is needed: a
            // count of 0 afterwards is taken as the sign of a built-in definition, and the loop
            // goes on with the next title.
            session().dbConn.execute(QStringLiteral("DELETE FROM ") + QLatin1String(m_kind.table)
                                         + QStringLiteral(" WHERE (") + prefix + QStringLiteral("Title = '")
                                         + bas_cvFunctions::fixQuotes(title) + QStringLiteral("' and ") + prefix
                                         + QStringLiteral("EditWarning IN(0))"),
                                     &deleted);
            if (deleted == 0)
                messages.msgBox(QLatin1String(m_kind.builtInRefusal), ctl::MsgButtons::OkOnly,
                                ctl::MsgIcon::Exclamation);
        }
        // Comes after the loop, so the list is refilled once however many titles were selected.
        ListBoxSource();
    } catch (const db::Error &e) {
        messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(), ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Exclamation);
        cmd_delete->setFocus(Qt::OtherFocusReason);
    }
}

}
