#pragma once

#include "list_control.h"
#include "list_fixture.h"
#include "window_registry.h"

#include <QStringList>

// A list window of the hardware part as the program opens it: by name through the
// session, in a mode word.
template <typename Window>
Window &openList(StartUp &s, const QString &name, const QString &mode)
{
    s.session->openWindow(name, {mode});
    auto *window = qobject_cast<Window *>(ctl::findForm(name));
    if (!window)
        qFatal("%s did not open", qPrintable(name));
    return *window;
}

// The keys of the rows shown, in order.
inline QStringList keys(const lists::ListWindow &w)
{
    QStringList keys;
    for (int r = 0; r < w.ctList1->rowCount(); ++r)
        keys << w.ctList1->cellText(r, 1);
    return keys;
}

// Exactly these rows selected; the current row is the last one.
inline void selectRows(ctl::ListControl &list, const QList<int> &rows)
{
    list.setSelectedRow(-1);
    for (int r : rows)
        list.setRowSelected(r, true);
}
