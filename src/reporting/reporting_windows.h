#pragma once

class frm_control;

namespace reporting {

// Registers the windows of the reports and graphs with the session's window openers,
// so that the main window's toolbar and menus and the windows of the other parts
// open them by name.
void registerWindows(frm_control &session);

}
