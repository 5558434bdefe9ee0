#include "purchasing_windows.h"

#include "frm_control.h"
#include "frm_costCenterDetail.h"
#include "frm_costCenterList.h"
#include "frm_poDetail.h"
#include "frm_poLineDetail.h"
#include "frm_poList.h"
#include "frm_shipToDetail.h"
#include "frm_shipToList.h"
#include "frm_vendorDetail.h"
#include "frm_vendorList.h"

#include <QPointer>

#include <memory>

namespace purchasing {

namespace {

// Opens the window's one instance, made on first use and kept for the run: closing it
// unloads it, and opening it again finds its sort, remembered row and filter as they
// were. The main window's workspace takes it over when it shows it; without one it
// goes with the session.
template <typename Window>
void registerKeptWindow(frm_control &session, const QString &name)
{
    auto instance = std::make_shared<QPointer<Window>>();
    session.setWindowOpener(name, [&session, instance](const QStringList &args) {
        if (!*instance) {
            auto *window = new Window(session);
            QObject::connect(&session, &QObject::destroyed, window, [window] { delete window; });
            *instance = window;
        }
        (*instance)->ShowMe(args.value(0));
    });
}

// A register's record window, opened by its list with "AddMode" or "EditMode".
template <typename Window>
void registerRegisterWindow(frm_control &session)
{
    session.setWindowOpener(QLatin1String(Window::WindowName), [&session](const QStringList &args) {
        RegisterWindow::open<Window>(session).ShowMe(args.value(0));
    });
}

}

void registerWindows(frm_control &session)
{
    registerKeptWindow<frm_poList>(session, QStringLiteral("frm_poList"));
    registerKeptWindow<frm_vendorList>(session, QStringLiteral("frm_vendorList"));
    registerKeptWindow<frm_shipToList>(session, QStringLiteral("frm_shipToList"));
    registerKeptWindow<frm_costCenterList>(session, QStringLiteral("frm_costCenterList"));
    session.setWindowOpener(QLatin1String(frm_poDetail::WindowName),
                            [&session](const QStringList &args) { frm_poDetail::open(session).ShowMe(args.value(0)); });
    // The line dialog edits a line of the order shown in the order window's one instance.
    session.setWindowOpener(QLatin1String(frm_poLineDetail::WindowName), [&session](const QStringList &args) {
        if (frm_poDetail *order = frm_poDetail::loaded()) {
            frm_poLineDetail dialog(session, *order);
            dialog.ShowMe(args.value(0));
        }
    });
    registerRegisterWindow<frm_vendorDetail>(session);
    registerRegisterWindow<frm_shipToDetail>(session);
    registerRegisterWindow<frm_costCenterDetail>(session);
}

}
