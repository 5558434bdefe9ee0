#pragma once

#include <QString>

class QWidget;

namespace ctl {

// The program's loaded windows are the widgets that are windows (or children of
// the main window's workspace) and carry a window name as their object name;
// hidden ones count as loaded. Names compare without regard to case.
QWidget *findForm(const QString &name);
bool isFormLoaded(const QString &name);

}
