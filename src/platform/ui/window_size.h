#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QFont;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace ctl {

// The program's windows were drawn in twips for an 8-point dialog font whose dialog
// units are 6 by 13 pixels on a 96 dpi screen (15 twips to the pixel). A design size
// becomes pixels by the units of the font that really draws the window: its average
// letter width and its line height against those of the design font, so that a window
// grows with the texts it holds, whatever the font and the screen's resolution.
int twipsToPixelsX(const QFont &font, int twips);
int twipsToPixelsY(const QFont &font, int twips);
QSize twipsToPixels(const QFont &font, QSize twips);

// What a window says about its size, before it opens: its inside size at design, in
// twips, and whether its border is fixed (it keeps its size: never resized by the
// user, never given a stored size). A window with a fixed border gets a frame without
// minimize and maximize. The smallest size, in twips, is that of a sizable window that
// snaps back when made smaller.
void setDesignSize(QWidget &window, QSize twips);
void setFixedDesignSize(QWidget &window, QSize twips);
void setMinimumTwips(QWidget &window, QSize twips);
bool hasFixedBorder(const QWidget &window);
// Where the window's design puts it in the workspace, in twips: it opens there, not
// where the workspace would place it, unless a stored layout says otherwise.
void setDesignPosition(QWidget &window, QPoint twips);

// The size a window opens at, inside its frame: its design size converted with its
// font (its size hint along each side the design leaves unsaid), held within `room`,
// but never below what its layout needs, whatever the room. A window laid out at a
// fixed size by its layout opens at that size.
QSize openingSize(const QWidget &window, QSize room);

// The room a window has, less what a frame of `decoration` takes around it: in a frame
// of the main window's workspace, the workspace's area; on its own, the available
// geometry of the screen that shows its owner (or itself).
QSize roomFor(const QWidget &window, QSize decoration = {});

// Moves `outer` (a window's frame in the workspace, or a window on its own) inside its
// room: the workspace's area beside the scroll bars its size brings, or its screen's
// available geometry; held to that room first where it is larger, but never below
// what its layout needs: a window that needs more keeps that size, its top left edges
// shown, and the workspace scrolls to the rest. The scroll bars a frame brings cover
// no other window: the others that lie inside the workspace are kept inside the same
// room. A minimized or maximized window, one in a workspace not shown yet, and one on
// its own that the window system has yet to place are left where they are.
void keepInside(QWidget &outer);

// Sizes the window for opening inside a frame that adds `decoration` around it: a
// fixed-border window is fixed at its opening size, a sizable one is resized to it and
// never made smaller than its layout needs. Returns the size it got.
QSize sizeForOpening(QWidget &window, QSize decoration = {});

// Grows a window whose texts were filled in after it was sized (captions, the record's
// values) to what its layout needs now, even beyond its room; a window never shrinks
// here. Returns whether it grew.
bool growToContent(QWidget &window);

// Puts the window into the workspace in a frame of its own, sized for opening and then
// placed by the workspace beside the windows already there (or at its design
// position), wholly inside the workspace: a fixed-border window gets a frame of its
// size without minimize and maximize, any other window of fixed size one without
// maximize. A window of fixed size is never maximized, not even when the workspace
// maximizes the window it activates because another one was maximized: it opens in
// its frame. The frame is deleted when it closes.
QMdiSubWindow *addToWorkspace(QMdiArea &area, QWidget &window);
// Sizes a window that opens on its own, without a workspace, at its first opening, and
// places it in the middle of its screen unless it is a dialog or has a place already.
void sizeOnItsOwn(QWidget &window);
// Just before the window is first shown, in its frame or on its own: grows it (and
// its frame) to what its filled-in texts need, then keeps it inside its room as far
// as that size allows. A window kept growing with its content comes here whenever its
// layout changes.
void growBeforeShowing(QWidget &window, QMdiSubWindow *frame);

// Where the main window opens when its user has no layout yet: a generous share of
// the available geometry, never smaller than what `minimum` needs (bounded by the
// available geometry), centred on it.
QRect mainWindowGeometry(QSize minimum, const QRect &available);

}
