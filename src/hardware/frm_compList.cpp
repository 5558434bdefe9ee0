#include "frm_compList.h"

#include "allocated_list_owner.h"
#include "bas_cvFunctions.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "waiting.h"
#include "window_registry.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QSize>

#include <optional>

namespace hardware {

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
    d.features = lists::ListDefinition::Features(lists::ListDefinition::FullFamily);
    d.recordWindow = QStringLiteral("frm_compDetail");
    d.helpContext = 1007;
    d.designTwips = QSize(8205, 4575);
    d.minimumTwips = QSize(6050, 2400);
    return d;
}

frm_compList::frm_compList(frm_control &session, QWidget *parent)
    : AssetListWindow(session, definitionOf(), QStringLiteral("CompUserID"), QStringLiteral("Computer"), parent)
{
    resetControls();
}

frm_compList::~frm_compList() = default;

void frm_compList::ShowMe(const QString &myOpenArgs)
{
    if (!isLoaded())
        resetControls();
    if (myOpenArgs == QLatin1String("SPI"))
        startPicking(QStringLiteral("&Assign"), {cmd_help, cmd_exportList, cmd_datasheetView, cmd_configureList,
                                                 cmd_duplicateRecord, cmd_add, cmd_dispose});
    lists::ListWindow::ShowMe(myOpenArgs);
}

// One allocation per selected computer for the software list's current item, each
// insert on its own. A computer that has the item already keeps it and is passed
// over; any other refusal (a computer or item deleted meanwhile on another
// workstation, a lost connection) is reported and ends the run, leaving the
// allocations made so far and the window open, so that nothing the user chose is
// lost silently. Without a current item nothing is inserted: an allocation to an
// empty tag means nothing.
void frm_compList::pickSelected()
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
