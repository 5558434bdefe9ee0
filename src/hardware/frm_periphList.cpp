#include "frm_periphList.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "comp_detail_lists.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "waiting.h"
#include "window_registry.h"

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
#include <QToolButton>

#include <optional>

namespace hardware {

namespace {

const QString AllocateMode = QStringLiteral("allocate");

}

lists::ListDefinition frm_periphList::definitionOf()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_periphList");
    d.caption = QStringLiteral("Peripheral List");
    d.table = QStringLiteral("Peripheral");
    d.defaultSort = QStringLiteral(" ORDER BY periphTag");
    d.filterTable = QStringLiteral("peripheral");
    d.filterKey = QStringLiteral("periphList");
    d.recordKind = QStringLiteral("Peripheral");
    d.features = lists::ListDefinition::Features(lists::ListDefinition::FullFamily);
    d.recordWindow = QStringLiteral("frm_periphDetail");
    d.helpContext = 1007;
    d.minimumTwips = QSize(6050, 2400);
    return d;
}

frm_periphList::frm_periphList(frm_control &session, QWidget *parent)
    : AssetListWindow(session, definitionOf(), QStringLiteral("PeriphCompTag"), QStringLiteral("Peripheral"), parent)
{
    resetControls();
}

frm_periphList::~frm_periphList() = default;

void frm_periphList::resetControls()
{
    AssetListWindow::resetControls();
    listMode.clear();
}

void frm_periphList::ShowMe(const QString &myOpenArgs)
{
    if (!isLoaded())
        resetControls();
    if (myOpenArgs == AllocateMode) {
        listMode = AllocateMode;
        startPicking(QStringLiteral("Alloca&te"), {cmd_exportList, cmd_datasheetView, cmd_duplicateRecord,
                                                   cmd_configureList, cmd_add, cmd_dispose});
    }
    lists::ListWindow::ShowMe(myOpenArgs);
    // A picker starts on the peripherals that no computer has.
    if (myOpenArgs == AllocateMode && !opt_notAllocated->isChecked()) {
        opt_notAllocated->setChecked(true);
        ListBoxSource();
    }
}

// Each selected peripheral is attached to the open computer and logged on both
// sides, each statement on its own: the computer's line waits in its window for the
// computer's next save, the peripheral's block is written at once. Without an open
// computer that has a tag nothing is written: an empty tag would attach the
// peripherals to no computer and log an attachment that did not happen. A refusal
// ends the run with the peripherals done so far attached and the window open.
void frm_periphList::pickSelected()
{
    ctl::MessageService &messages = session().ctx.messages;
    QPointer<QWidget> window = ctl::findForm(QStringLiteral("frm_compDetail"));
    auto *computer = dynamic_cast<CompDetailHost *>(window.data());
    const QString compTag = computer ? computer->compTag() : QString();
    if (compTag.isEmpty()) {
        messages.msgBox(QStringLiteral("There is no computer to allocate the peripherals to. Open the computer in its "
                                       "window and give it a tag, then allocate again."),
                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        return;
    }

    std::optional<ctl::WaitCursor> wait(std::in_place);
    db::Connection &db = session().dbConn;
    for (int row : ctList1->selectedRows()) {
        const QString periphTag = ctList1->cellText(row, 1);
        const QString where = QStringLiteral(" WHERE (PeriphTag = '") + bas_cvFunctions::fixQuotes(periphTag)
                              + QStringLiteral("')");
        try {
            long long attached = 0;
            db.execute(QStringLiteral("UPDATE Peripheral SET PeriphCompTag = '") + bas_cvFunctions::fixQuotes(compTag)
                           + QLatin1Char('\'') + where + QLatin1Char(';'),
                       &attached);
            if (attached > 0 && window)
                computer->appendPendingHistory(QStringLiteral("Manually allocated peripheral tagged ") + periphTag
                                               + QStringLiteral("\r\n"));
            const QString block = bas_changeHistory::block(QStringLiteral("Peripheral Allocated to Computer Tagged ")
                                                               + compTag + QStringLiteral("\r\n"),
                                                           QDateTime::currentDateTime(), session().state.txt_userID);
            // Added right after the history there is, without a line between; a
            // history that is still Null takes the block as its whole text.
            db.execute(QStringLiteral("UPDATE Peripheral SET PeriphHistory = COALESCE(PeriphHistory, '') || '")
                       + bas_cvFunctions::fixQuotes(block) + QLatin1Char('\'') + where);
        } catch (const db::Error &e) {
            wait.reset();
            messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
            return;
        }
    }
    if (window)
        computer->refillPeripherals();
    wait.reset();
    closeWindow();
}

void frm_periphList::closeEvent(QCloseEvent *event)
{
    listMode.clear();
    lists::ListWindow::closeEvent(event);
}

}
