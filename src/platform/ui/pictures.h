#pragma once

#include <QIcon>

// The pictures every window shares, drawn in code so that the program needs no image
// files.
namespace ctl {

// The program's icon, which every window shows (set on the application at start).
QIcon programIcon();
// The picture of every Help button: a blue disc with a white question mark.
QIcon helpIcon();

}
