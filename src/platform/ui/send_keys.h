#pragma once

namespace ctl {

// Presses Tab (or Shift+Tab) for the user, at the control that has the keyboard focus,
// as the program's windows have always moved the focus on for Enter and after a value
// was registered. Waiting, the key is handled before the call returns; otherwise it is
// queued behind the events already waiting, and dropped when another control of the
// window has taken the focus by then. Without a focused control nothing happens.
void sendTab(bool backward = false, bool wait = true);

}
