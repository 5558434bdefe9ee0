#pragma once

#include "filter_owner.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class frm_compDetail;
class frm_control;
class frm_listFilter;
namespace ctl {
class ListControl;
}

namespace software {

// " Allocate Software": the software items of the register, filtered through the
// dialog's own filter dialog, from which the selected items are allocated to the
// computer open in the computer window, one row of spiAllocated each.
//
// Each opening is a freshly made dialog, modal over the computer window. The list
// fills when the dialog becomes active with an empty list. Allocate writes the rows
// one statement at a time, from the first selected row to the last: an item already
// allocated to the computer is passed over; any other refusal is shown, ends the run
// with the rows written so far kept, and leaves the dialog open. After a run, and
// after "No selection was made.", the computer's software list is refilled and the
// dialog closes. Cancel writes nothing and refreshes nothing.
class frm_allocateSft : public QDialog, public lists::FilterOwner {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_allocateSft";

    explicit frm_allocateSft(frm_control &session, QWidget *parent = nullptr);
    ~frm_allocateSft() override;

    // Prepares the filter dialog for the software items, restores the layout and
    // shows the dialog modally; returns when it has closed. Without a computer window
    // holding a tag it says so and shows nothing.
    void ShowMe();
    // Refills the list from the filter rows in the current sort.
    void ListBoxSource();

    // lists::FilterOwner
    QWidget *filterOwnerWindow() override { return this; }
    QAbstractButton *removeFiltersButton() override;
    void refillFromFilter() override { ListBoxSource(); }

    QString listSort; // empty until the first fill, then " ORDER BY spiTag"
    int lastListIndex = 0;
    int lastTopIndex = 0;

    ctl::ListControl *ctList1;
    QLabel *lbl_listInfo;
    QToolButton *cmd_addFilters;
    QToolButton *cmd_removeFilters;
    QPushButton *cmd_allocate;
    QPushButton *cmd_cancel;
    QToolButton *cmd_help;

    void cmd_allocate_Click();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The computer window and its tag; an empty tag, after saying so, when there is
    // no computer to allocate to.
    QString computerTag();
    void fillWhenEmpty();
    void ctList1_HeaderClick(int column);

    frm_control &m_session;
    QPointer<frm_compDetail> m_computer;
    frm_listFilter *m_filter = nullptr;
};

}
