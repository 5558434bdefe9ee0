#pragma once

namespace ctl {

// Shows the hourglass for as long as the guard lives. Guards nest: the cursor comes
// back only when the outermost one ends, whichever way the scope is left.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Waits the given time while windows keep repainting and timers keep firing.
void pause(int milliseconds);

}
