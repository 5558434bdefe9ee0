#pragma once

#include "comp_detail_lists.h"
#include "list_control.h"

#include <QStringList>
#include <QWidget>

// The computer window as far as the peripheral windows need it: its tag, its pending
// history lines, its list of attached peripherals, and a count of that list's refills.
class CompDetailStandIn final : public QWidget, public hardware::CompDetailHost {
public:
    explicit CompDetailStandIn(const QString &tag = QString()) : tag(tag)
    {
        setObjectName(QStringLiteral("frm_compDetail"));
        lst_allocatedPeripherals = new ctl::ListControl(this);
        lst_allocatedPeripherals->setObjectName(QStringLiteral("lst_allocatedPeripherals"));
        lst_allocatedPeripherals->addColumn(QStringLiteral("Peripheral Tag"), 100, 1);
    }

    QString compTag() const override { return tag; }
    void appendPendingHistory(const QString &line) override { newHist += line; }
    bool storeBeforeChildWindow() override { return true; }
    void focusTag() override {}
    int currentPage() const override { return 3; }
    void refillPeripherals() override { ++peripheralRefills; }

    QString tag;
    QString newHist;
    int peripheralRefills = 0;
    ctl::ListControl *lst_allocatedPeripherals;
};
