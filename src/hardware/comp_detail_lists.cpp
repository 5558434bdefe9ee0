#include "comp_detail_lists.h"

#include <QWidget>

namespace hardware {

CompDetailLists::CompDetailLists(frm_control &session, CompDetailHost &host, QWidget *window)
    : QObject(window)
    , m_session(session)
    , m_host(host)
    , m_softwarePane(new QWidget(window))
    , m_drivesAndPeripheralsPane(new QWidget(window))
    , m_ticketsPane(new QWidget(window))
{
}

CompDetailLists::~CompDetailLists() = default;

void CompDetailLists::fill_list_compDrives() {}
void CompDetailLists::fill_list_compPeripherals() {}
void CompDetailLists::fill_list_compSoftware() {}
void CompDetailLists::fill_list_compTickets() {}
void CompDetailLists::resetSoftwareView() {}

}
