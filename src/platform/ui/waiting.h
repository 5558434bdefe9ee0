#pragma once

class QWidget;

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

// Puts a window just shown on the screen before long work on this thread begins,
// which would otherwise leave it unpainted until the work ends: waits (a fifth of a
// second at most) until the windowing system has exposed it, handling nothing the
// user does meanwhile, and paints it.
void paintNow(QWidget &window);

}
