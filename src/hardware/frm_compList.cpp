#include "frm_compList.h"

#include "allocated_list_owner.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "waiting.h"
#include "window_registry.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace hardware {

namespace {

const QString EditCaption = QStringLiteral("Edi&t");
const QString AssignCaption = QStringLiteral("&Assign");

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Enter belongs to the list, where it edits (or assigns) the current row.
    b->setAutoDefault(false);
    return b;
}

QRadioButton *option(QWidget *parent, const char *name, const QString &caption)
{
    auto *o = new QRadioButton(caption, parent);
    o->setObjectName(QLatin1String(name));
    return o;
}

}

lists::ListDefinition frm_compList::definitionOf()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_compList");
    d.caption = QStringLiteral("Computer List");
    d.table = QStringLiteral("Computer");
    d.defaultSort = QStringLiteral(" ORDER BY compTag");
    d.filterTable = QStringLiteral("computer");
    d.filterKey = QStringLiteral("compList");
    d.recordKind = QStringLiteral("Computer");
    return d;
}

frm_compList::frm_compList(frm_control &session, QWidget *parent)
    : lists::ListWindow(session, definitionOf(), parent)
{
    opt_all = option(this, "opt_all", QStringLiteral("All"));
    opt_allocated = option(this, "opt_allocated", QStringLiteral("Allocated"));
    opt_notAllocated = option(this, "opt_notAllocated", QStringLiteral("Not Allocated"));
    cmd_help = new QToolButton(this);
    cmd_help->setObjectName(QStringLiteral("cmd_help"));
    cmd_help->setToolTip(QStringLiteral("Help"));
    cmd_help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    cmd_help->setAutoRaise(true);
    cmd_add = button(this, "cmd_add", QStringLiteral("&Add"));
    cmd_dispose = button(this, "cmd_dispose", QStringLiteral("Dis&pose"));
    cmd_edit = button(this, "cmd_edit", EditCaption);
    cmd_close = button(this, "cmd_close", QStringLiteral("&Close"));
    ctList1->setMultiSelect(true);

    buttonBar()->addWidget(opt_all);
    buttonBar()->addWidget(opt_allocated);
    buttonBar()->addWidget(opt_notAllocated);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cmd_help);
    bottom->addStretch();
    for (QPushButton *b : {cmd_add, cmd_dispose, cmd_edit, cmd_close})
        bottom->addWidget(b);
    windowLayout()->addLayout(bottom);
    // 8205 by 4575 twips when no layout was saved; never smaller than 6050 by 2400.
    resize(547, 305);
    setMinimumSize(403, 160);
    resetControls();

    for (QRadioButton *o : {opt_all, opt_allocated, opt_notAllocated})
        connect(o, &QRadioButton::clicked, this, [this] { ListBoxSource(); });
    connect(cmd_help, &QToolButton::clicked, this, &frm_compList::cmd_help_Click);
    connect(cmd_add, &QPushButton::clicked, this, &frm_compList::cmd_add_Click);
    connect(cmd_dispose, &QPushButton::clicked, this, &frm_compList::cmd_dispose_Click);
    connect(cmd_edit, &QPushButton::clicked, this, &frm_compList::cmd_edit_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_compList::cmd_close_Click);
    // Close is the window's cancel button.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
            &QShortcut::activated, cmd_close, &QPushButton::click);
}

frm_compList::~frm_compList() = default;

QList<QWidget *> frm_compList::ordinaryButtons() const
{
    return {cmd_help, cmd_exportList, cmd_datasheetView, cmd_configureList, cmd_duplicateRecord, cmd_add, cmd_dispose};
}

void frm_compList::resetControls()
{
    opt_all->setChecked(true);
    cmd_edit->setText(EditCaption);
    for (QWidget *w : ordinaryButtons())
        w->setVisible(true);
}

void frm_compList::ShowMe(const QString &myOpenArgs)
{
    // A window loaded anew starts from its design state; one still loaded keeps its
    // mode, so a picker stays a picker until it is closed.
    if (!isLoaded())
        resetControls();
    if (myOpenArgs == QLatin1String("SPI")) {
        for (QWidget *w : ordinaryButtons())
            w->setVisible(false);
        cmd_edit->setText(AssignCaption);
    }
    lists::ListWindow::ShowMe(myOpenArgs);
}

bool frm_compList::isAssignMode() const
{
    return cmd_edit->text() == AssignCaption;
}

QStringList frm_compList::optionRows() const
{
    // "Allocated" means the computer has a user. The value repeats the operator: the
    // WHERE builder skips a row without a value.
    if (opt_allocated->isChecked())
        return {QStringLiteral("CompUserID::Text::Is Not Null::Is Not Null")};
    if (opt_notAllocated->isChecked())
        return {QStringLiteral("CompUserID::Text::Is Null::Is Null")};
    return {QString()};
}

void frm_compList::editSelected()
{
    // Pressed as the button once the list's own event is over: Assign closes the
    // window, which must not happen inside the list's handling of the click or key.
    QTimer::singleShot(0, cmd_edit, &QPushButton::click);
}

void frm_compList::deleteSelected()
{
    if (!isAssignMode())
        cmd_dispose_Click();
}

void frm_compList::openCompDetail(const QString &mode)
{
    ctl::WaitCursor wait;
    if (bas_cvFunctions::show_form_ok(session(), QStringLiteral("frm_compDetail")))
        session().openWindow(QStringLiteral("frm_compDetail"), {mode});
}

void frm_compList::cmd_add_Click()
{
    openCompDetail(QStringLiteral("AddMode"));
}

void frm_compList::cmd_edit_Click()
{
    if (selectedKey().isEmpty())
        return;
    if (isAssignMode())
        assignSoftwareItem();
    else
        openCompDetail(QStringLiteral("EditMode")); // the computer window reads the tag of the current row
}

void frm_compList::cmd_dispose_Click()
{
    // The disposal dialog acts on the selected rows and refills the list.
    if (!selectedKey().isEmpty())
        session().openWindow(QStringLiteral("frm_dispose"), {QStringLiteral("Computer")});
}

void frm_compList::cmd_close_Click()
{
    closeWindow();
}

void frm_compList::cmd_help_Click()
{
    session().ctx.help.showTopic(1007);
}

// One allocation per selected computer for the software list's current item, each
// insert on its own. A computer that has the item already keeps it and is passed
// over; any other refusal (a computer or item deleted meanwhile on another
// workstation, a lost connection) is reported and ends the run, leaving the
// allocations made so far and the window open, so that nothing the user chose is
// lost silently. Without a current item nothing is inserted: an allocation to an
// empty tag means nothing.
void frm_compList::assignSoftwareItem()
{
    ctl::MessageService &messages = session().ctx.messages;
    QPointer<lists::ListWindow> software = qobject_cast<lists::ListWindow *>(ctl::findForm(QStringLiteral("frm_softwareList")));
    const QString item = software && software->isLoaded()
                             ? software->ctList1->cellText(software->ctList1->selectedRow(), 1)
                             : QString();
    if (item.isEmpty()) {
        messages.msgBox(QStringLiteral("No software item is selected in the Software List. Select there the item to "
                                       "assign, then assign it again."),
                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        return;
    }

    std::optional<ctl::WaitCursor> wait(std::in_place);
    bool allStored = true;
    for (int row : ctList1->selectedRows()) {
        try {
            session().dbConn.execute(QStringLiteral("INSERT INTO spiAllocated (compTagA, spiTagA) VALUES ('")
                                     + bas_cvFunctions::fixQuotes(ctList1->cellText(row, 1)) + QStringLiteral("','")
                                     + bas_cvFunctions::fixQuotes(item) + QStringLiteral("')"));
        } catch (const db::Error &e) {
            if (e.number() == db::err::DuplicateKey)
                continue;
            wait.reset();
            messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
            allStored = false;
            break;
        }
    }
    if (software && software->isLoaded())
        if (auto *owner = dynamic_cast<AllocatedListOwner *>(software.data()))
            owner->allocatedListBoxSource();
    wait.reset();
    if (allStored)
        closeWindow();
}

}
