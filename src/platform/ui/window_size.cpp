#include "window_size.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ctl {

namespace {

// The design font's dialog units on a 96 dpi screen, and the twips in a pixel there.
constexpr double DesignUnitWidth = 6.0;
constexpr double DesignUnitHeight = 13.0;
constexpr double TwipsPerDesignPixel = 15.0;

constexpr const char *DesignTwipsProperty = "corvaneDesignTwips";
constexpr const char *MinimumTwipsProperty = "corvaneMinimumTwips";
constexpr const char *DesignPositionProperty = "corvaneDesignPosition";
constexpr const char *SizedOnItsOwnProperty = "corvaneSizedOnItsOwn";

// The main window's share of the screen at its first start.
constexpr double MainWindowShare = 0.9;

double unitWidth(const QFont &font)
{
    // As the window system measures a dialog font: the mean advance of the 52 letters.
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
}

double unitHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

QSize twipsProperty(const QWidget &window, const char *name)
{
    return window.property(name).toSize();
}

bool laidOutAtFixedSize(const QWidget &window)
{
    return window.layout() && window.layout()->sizeConstraint() == QLayout::SetFixedSize;
}

// A fixed border, a size the window fixed itself, or one its layout fixes.
bool keepsItsSize(const QWidget &window)
{
    return hasFixedBorder(window) || window.minimumSize() == window.maximumSize() || laidOutAtFixedSize(window);
}

// The width of the window's title bar that shows its whole title: the title in the
// bold face title bars use, beside the icon and the three buttons.
int titleBarWidth(const QWidget &window)
{
    if (window.windowTitle().isEmpty())
        return 0;
    QFont bold = window.font();
    bold.setBold(true);
    const int button = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + 4 * button;
}

// What the window's layout and its title need, and the smallest size its design allows.
QSize smallestSize(const QWidget &window)
{
    QSize smallest = window.minimumSizeHint().expandedTo(QSize(titleBarWidth(window), 0));
    // A fixed border keeps the design size; only a sizable window snaps back to a minimum.
    const QSize twips = twipsProperty(window, MinimumTwipsProperty);
    if (twips.isValid() && !hasFixedBorder(window))
        smallest = smallest.expandedTo(twipsToPixels(window.font(), twips));
    return smallest;
}

}

int twipsToPixelsX(const QFont &font, int twips)
{
    return int(std::lround(twips / TwipsPerDesignPixel * unitWidth(font) / DesignUnitWidth));
}

int twipsToPixelsY(const QFont &font, int twips)
{
    return int(std::lround(twips / TwipsPerDesignPixel * unitHeight(font) / DesignUnitHeight));
}

QSize twipsToPixels(const QFont &font, QSize twips)
{
    return {twipsToPixelsX(font, twips.width()), twipsToPixelsY(font, twips.height())};
}

void setDesignSize(QWidget &window, QSize twips)
{
    window.setProperty(DesignTwipsProperty, twips);
}

void setFixedDesignSize(QWidget &window, QSize twips)
{
    setDesignSize(window, twips);
    window.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
}

void setMinimumTwips(QWidget &window, QSize twips)
{
    window.setProperty(MinimumTwipsProperty, twips);
}

bool hasFixedBorder(const QWidget &window)
{
    return window.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

void setDesignPosition(QWidget &window, QPoint twips)
{
    window.setProperty(DesignPositionProperty, twips);
}

QSize openingSize(const QWidget &window, QSize room)
{
    if (laidOutAtFixedSize(window))
        return window.sizeHint();
    const QSize twips = twipsProperty(window, DesignTwipsProperty);
    const QSize wanted = twips.isValid() ? twipsToPixels(window.font(), twips) : window.sizeHint();
    // A room smaller than the layout needs leaves the window that size: the workspace
    // scrolls to it.
    return (room.isValid() ? wanted.boundedTo(room) : wanted).expandedTo(smallestSize(window));
}

namespace {

// The workspace a window's frame stands in, once the workspace is shown: before that
// it has no size of its own.
const QMdiArea *shownWorkspaceOf(const QWidget &frame)
{
    const auto *sub = qobject_cast<const QMdiSubWindow *>(&frame);
    const QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    return area && area->isVisible() ? area : nullptr;
}

// The frame the window system draws around a window on its own, as far as it is known.
QMargins frameMarginsOf(const QWidget &window)
{
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The least size of a window, or of its frame in the workspace: what the window's
// layout needs, or the least size it was given where that is more.
QSize leastSize(const QWidget &outer)
{
    const auto *frame = qobject_cast<const QMdiSubWindow *>(&outer);
    const QWidget *window = frame ? frame->widget() : &outer;
    if (!window)
        return outer.minimumSize();
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
    return frame ? least.grownBy(frame->contentsMargins()) : least;
}

}

QSize roomFor(const QWidget &window, QSize decoration)
{
    const QWidget *near = window.parentWidget() ? window.parentWidget() : &window;
    QSize room;
    if (const QMdiArea *area = shownWorkspaceOf(*near))
        room = area->viewport()->size();
    else if (QScreen *screen = near->screen())
        room = screen->availableGeometry().size();
    else
        return {};
    return (room - decoration).expandedTo(QSize(0, 0));
}

namespace {

// What a scroll bar of the workspace takes off the room where it shows.
int scrollBarExtent(const QMdiArea &area, Qt::Orientation orientation)
{
    const QScrollBar *bar = orientation == Qt::Vertical ? area.verticalScrollBar() : area.horizontalScrollBar();
    const QSize hint = bar->sizeHint();
    int extent = orientation == Qt::Vertical ? hint.width() : hint.height();
    if (area.style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, &area))
        extent += area.style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, &area);
    return std::max(0, extent - area.style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, bar));
}

// Whether a frame of the workspace other than the one being placed is kept inside the
// room with it: a frame shown in its normal state that lies wholly inside the
// workspace's area. A frame its user put partly outside stays there, and the workspace
// scrolls to it.
bool keptInsideWithOthers(const QMdiSubWindow &other, const QSize &whole)
{
    return other.isVisible() && !(other.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
           && QRect(QPoint(0, 0), whole).contains(other.geometry());
}

// The room the workspace shows the frame in once its scroll bars are as the frame,
// held to that room but never below `least`, brings them: a frame taller than the
// room, or another window reaching past it, shows the vertical bar, which takes its
// width off the room; one wider shows the horizontal bar, which takes its height;
// each bar may bring the other. Measured before the bars appear, the room would let
// the frame stand under the bar its own height brings, its right edge and close
// button covered. The other windows inside the workspace are kept inside the room as
// the frame is (keepInside), so only what they need at the least brings a bar.
QRect workspaceRoom(const QMdiArea &area, const QWidget &frame, QSize least)
{
    const QSize whole = area.maximumViewportSize();
    QRect outside;
    QSize othersLeast(0, 0);
    for (const QMdiSubWindow *w : area.subWindowList()) {
        if (w == &frame || !w->isVisible())
            continue;
        if (keptInsideWithOthers(*w, whole))
            othersLeast = othersLeast.expandedTo(leastSize(*w));
        else
            outside |= w->geometry();
    }
    const auto needed = [&](Qt::Orientation o, QSize room) {
        const Qt::ScrollBarPolicy policy =
            o == Qt::Vertical ? area.verticalScrollBarPolicy() : area.horizontalScrollBarPolicy();
        if (policy != Qt::ScrollBarAsNeeded) // one always shown is outside the whole room already
            return false;
        const QSize size = frame.size().boundedTo(room).expandedTo(least).expandedTo(othersLeast);
        if (o == Qt::Vertical)
            return size.height() > room.height() || (outside.isValid() && (outside.top() < 0 || outside.bottom() >= room.height()));
        return size.width() > room.width() || (outside.isValid() && (outside.left() < 0 || outside.right() >= room.width()));
    };
    QSize room = whole;
    bool vertical = false, horizontal = false;
    // A bar once needed stays, so the room only narrows: two rounds settle both bars.
    for (int round = 0; round < 2; ++round) {
        vertical = vertical || needed(Qt::Vertical, room);
        if (vertical)
            room.setWidth(whole.width() - scrollBarExtent(area, Qt::Vertical));
        horizontal = horizontal || needed(Qt::Horizontal, room);
        if (horizontal)
            room.setHeight(whole.height() - scrollBarExtent(area, Qt::Horizontal));
    }
    return QRect(QPoint(0, 0), room.expandedTo(QSize(0, 0)));
}

// Holds `outer` to the room where it is larger, but never below what its layout needs,
// and moves it inside.
void holdInside(QWidget &outer, const QRect &room)
{
    // The frame a window system draws around a window on its own counts with it.
    const QSize frameMargins = outer.frameGeometry().size() - outer.size();
    // Held to the room, but never below what its layout needs: a window larger than
    // its room keeps its size, and the workspace scrolls to the rest of it.
    const QSize held = outer.frameGeometry().size().boundedTo(room.size()).expandedTo(leastSize(outer) + frameMargins);
    if (held != outer.frameGeometry().size())
        outer.resize(held - frameMargins);
    // A window larger than its room shows its top left edges.
    const QRect at = outer.frameGeometry();
    const QPoint inside(std::max(room.left(), std::min(at.left(), room.x() + room.width() - at.width())),
                        std::max(room.top(), std::min(at.top(), room.y() + room.height() - at.height())));
    if (inside != at.topLeft())
        outer.move(inside);
}

}

void keepInside(QWidget &outer)
{
    if (outer.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (qobject_cast<const QMdiSubWindow *>(&outer)) {
        const QMdiArea *area = shownWorkspaceOf(outer);
        if (!area)
            return;
        const QRect room = workspaceRoom(*area, outer, leastSize(outer));
        holdInside(outer, room);
        // A scroll bar the frame brings covers no other window: those inside the
        // workspace stay inside the room it leaves.
        const QSize whole = area->maximumViewportSize();
        for (QMdiSubWindow *other : area->subWindowList())
            if (other != &outer && keptInsideWithOthers(*other, whole))
                holdInside(*other, room);
        return;
    }
    if (!outer.isWindow() || (!outer.isVisible() && !outer.testAttribute(Qt::WA_Moved)))
        return;
    // A place stored on a screen that is gone counts on the window's own screen.
    QScreen *screen = QGuiApplication::screenAt(outer.frameGeometry().center());
    holdInside(outer, (screen ? screen : outer.screen())->availableGeometry());
}

QSize sizeForOpening(QWidget &window, QSize decoration)
{
    if (laidOutAtFixedSize(window))
        return window.sizeHint();
    const bool designed = twipsProperty(window, DesignTwipsProperty).isValid();
    if (!designed && (window.minimumSize() == window.maximumSize() || window.testAttribute(Qt::WA_Resized))) {
        // Sized by its own code: it only grows when its texts need more.
        growToContent(window);
        return window.size();
    }
    const QSize room = roomFor(window, decoration);
    const QSize size = openingSize(window, room);
    if (hasFixedBorder(window)) {
        window.setFixedSize(size);
    } else {
        window.setMinimumSize(smallestSize(window));
        window.resize(size);
    }
    return size;
}

bool growToContent(QWidget &window)
{
    // Texts changed since the last layout pass count now; a window laid out at a fixed
    // size takes its new size from this.
    if (window.layout())
        window.layout()->activate();
    if (laidOutAtFixedSize(window))
        return false;
    const QSize needed = smallestSize(window);
    const QSize grown = window.size().expandedTo(needed);
    if (grown == window.size())
        return false;
    if (keepsItsSize(window)) {
        window.setFixedSize(grown);
    } else {
        window.setMinimumSize(needed);
        window.resize(grown);
    }
    return true;
}

namespace {

QSize decorationOf(const QMdiSubWindow &frame)
{
    const QMargins m = frame.contentsMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

// The frame around the window's size: exactly, or only ever larger.
void fitFrame(QMdiSubWindow &frame, const QWidget &window, bool exactly)
{
    if (frame.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    const QSize wanted = window.size().grownBy(frame.contentsMargins());
    frame.resize(exactly ? wanted : frame.size().expandedTo(wanted));
}

}

namespace {

// Keeps a window at least as large as its layout needs while it is open: captions,
// a record's values or buttons set after it opened make it grow, never get cut. A
// window on its own is kept inside its screen once shown, when the frame the window
// system draws around it counts too, and again once the window system has framed it:
// only then are its title bar and borders known, which may reach past the screen.
class GrowWithContent final : public QObject {
public:
    GrowWithContent(QWidget &window, QMdiSubWindow *frame) : QObject(&window), m_window(window), m_frame(frame)
    {
        setObjectName(QLatin1String(Name));
    }
    static constexpr const char *Name = "corvaneGrowWithContent";

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_window)
            return false;
        if (event->type() == QEvent::LayoutRequest && !m_growing) {
            m_growing = true;
            growBeforeShowing(m_window, m_frame);
            m_growing = false;
        } else if (m_window.isWindow()) {
            switch (event->type()) {
            case QEvent::Show:
                placeWithFrame();
                break;
            // The window system reports its frame with a move, a resize or the
            // window's activation.
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowActivate:
                if (m_window.isVisible() && frameMargins() != m_placedWith)
                    placeWithFrame();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    QMargins frameMargins() const { return frameMarginsOf(m_window); }

    void placeWithFrame()
    {
        m_placedWith = frameMargins();
        keepInside(m_window);
    }

    QWidget &m_window;
    QPointer<QMdiSubWindow> m_frame;
    bool m_growing = false;
    QMargins m_placedWith;
};

void keepGrowingWithContent(QWidget &window, QMdiSubWindow *frame)
{
    delete window.findChild<QObject *>(QLatin1String(GrowWithContent::Name), Qt::FindDirectChildrenOnly);
    window.installEventFilter(new GrowWithContent(window, frame));
}

}

namespace {

// The frame goes with its window, whichever of the two is closed: a window closed by
// its own command (Close, OK, Cancel) takes its frame along, as closing the frame
// closes the window, so that no empty frame stays in the workspace, shown but no
// longer listed among the open windows. As the frame goes, the window that was active
// before it becomes the active one again, not the window the workspace's focus chain
// happens to reach next.
class FrameFollowsWindow final : public QObject {
public:
    FrameFollowsWindow(QMdiSubWindow &frame, QWidget &window)
        : QObject(&frame), m_frame(frame), m_frameWidget(&frame), m_window(&window)
    {
        frame.installEventFilter(this);
        window.installEventFilter(this);
    }

    // The frame has gone from the workspace's view and the focus has moved on: the
    // window active before it becomes the active one again.
    void frameGone()
    {
        if (m_before && m_before->isVisible() && m_before->mdiArea())
            m_before->mdiArea()->setActiveSubWindow(m_before);
        m_before = nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Compared as plain widgets: events still come while the frame is being
        // destroyed, when it is no longer a frame.
        if (watched == m_frameWidget)
            frameEvent(event->type());
        else if (watched == m_window && m_window->parentWidget() == m_frameWidget)
            windowEvent(event->type());
        return false;
    }

private:
    void frameEvent(QEvent::Type type)
    {
        if (type == QEvent::Close) {
            // The frame asks its window to close; a window already closing, or gone from
            // the frame, is not asked, and the frame goes on its own. A window asked
            // before the frame (a window kept loaded leaves its frame first) has found
            // the window active before it already.
            m_frameAsks = m_window && m_frame.widget() == m_window && m_window->isVisible();
            if (!m_frameAsks && !m_before)
                m_before = activeBefore();
        } else if (type == QEvent::HideToParent) {
            // Sent once the frame is hidden and the focus has moved on.
            frameGone();
        }
    }

    void windowEvent(QEvent::Type type)
    {
        if (type == QEvent::Close) {
            // Asked while its frame is still the active one: the focus moves on only
            // once the window is hidden.
            m_before = activeBefore();
            m_windowCloses = !m_frameAsks;
            m_frameAsks = false;
        } else if (type == QEvent::Show) {
            m_windowCloses = false;
        } else if (type == QEvent::Hide) {
            // An accepted close hides the window at once; a refused one hides nothing,
            // so the mark lasts only until this hide, whatever hides the window. The
            // hide of a minimized frame is no close: minimizing the window after it
            // refused to close neither asks it again nor closes it.
            const bool closed = std::exchange(m_windowCloses, false) && !m_frame.isMinimized();
            // The window is closing, so the frame's close does not ask it again.
            if (closed && m_frame.isVisible())
                m_frame.close();
        }
    }

    // The window that was active before the frame: the last one activated before it
    // that is still shown, or the active one where the frame was not.
    QMdiSubWindow *activeBefore() const
    {
        QMdiArea *area = m_frame.mdiArea();
        if (!area)
            return nullptr;
        if (area->activeSubWindow() != &m_frame)
            return area->activeSubWindow();
        const QList<QMdiSubWindow *> frames = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = frames.crbegin(); it != frames.crend(); ++it)
            if (*it != &m_frame && (*it)->isVisible() && (*it)->widget() && (*it)->widget()->isVisible())
                return *it;
        return nullptr;
    }

    QMdiSubWindow &m_frame;
    QWidget *const m_frameWidget;
    QPointer<QWidget> m_window;
    QPointer<QMdiSubWindow> m_before;
    bool m_frameAsks = false;
    bool m_windowCloses = false;
};

// A frame of the workspace. One closed while hidden (never shown, as a window whose
// opening was refused, or hidden already) sends no hide as it goes, while the
// workspace, letting go of it, activates a window of its own choosing; the window
// active before it becomes the active one again all the same, once the close is done.
class WorkspaceFrame final : public QMdiSubWindow {
public:
    WorkspaceFrame(QWidget *parent, Qt::WindowFlags flags) : QMdiSubWindow(parent, flags) {}
    QPointer<FrameFollowsWindow> follows;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        const bool hidden = isHidden();
        QMdiSubWindow::closeEvent(event);
        if (event->isAccepted() && hidden && follows)
            follows->frameGone();
    }
};

// The frame's title bar: a window with a fixed border can be neither minimized nor
// maximized, one of a fixed size only minimized, any other has all three buttons.
Qt::WindowFlags frameFlags(const QWidget &window)
{
    const Qt::WindowFlags fixed = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (hasFixedBorder(window))
        return fixed | Qt::MSWindowsFixedSizeDialogHint;
    if (keepsItsSize(window))
        return fixed | Qt::WindowMinimizeButtonHint;
    return {};
}

}

QMdiSubWindow *addToWorkspace(QMdiArea &area, QWidget &window)
{
    const bool fixedBorder = hasFixedBorder(window);
    // The frame is sized in the workspace's area before the workspace takes it in, so
    // that the workspace places it by its opening size: placed by a smaller size and
    // grown afterwards, it would reach past the workspace's edges.
    auto *frame = new WorkspaceFrame(area.viewport(), frameFlags(window));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // The workspace maximizes the window it activates while another one is maximized
    // (the other is restored first). A window of fixed size cannot fill the workspace:
    // maximized, it would stand at the top left without its title bar. It stays in its
    // frame instead, beside the other window, now restored too.
    if (keepsItsSize(window)) {
        QObject::connect(frame, &QMdiSubWindow::windowStateChanged, frame,
                         [frame](Qt::WindowStates, Qt::WindowStates now) {
                             if (now & Qt::WindowMaximized)
                                 frame->showNormal();
                         });
    }
    frame->setWidget(&window);
    if (fixedBorder && frame->layout())
        frame->layout()->setSizeConstraint(QLayout::SetFixedSize);
    frame->ensurePolished();
    sizeForOpening(window, decorationOf(*frame));
    fitFrame(*frame, window, true);
    area.addSubWindow(frame);
    if (const QVariant twips = window.property(DesignPositionProperty); twips.isValid())
        frame->move(twipsToPixelsX(window.font(), twips.toPoint().x()), twipsToPixelsY(window.font(), twips.toPoint().y()));
    keepInside(*frame);
    keepGrowingWithContent(window, frame);
    frame->follows = new FrameFollowsWindow(*frame, window);
    return frame;
}

namespace {

// The frame the window system will draw around a window on its own.
QMargins windowSystemFrame(const QWidget &window)
{
    // Its own frame, once the window system has framed it.
    if (window.isVisible()) {
        const QMargins own = frameMarginsOf(window);
        if (!own.isNull())
            return own;
    }
    // The frame of the program's other windows that the window system has framed: it
    // draws the same around each; the largest where they differ (a dialog's borders
    // may be thinner than a window's). A maximised window's frame lacks its borders.
    QMargins largest;
    bool found = false;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible()
            || (other->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
            || (other->windowType() != Qt::Window && other->windowType() != Qt::Dialog))
            continue;
        const QMargins m = frameMarginsOf(*other);
        if (m.isNull())
            continue;
        found = true;
        largest = QMargins(std::max(largest.left(), m.left()), std::max(largest.top(), m.top()),
                           std::max(largest.right(), m.right()), std::max(largest.bottom(), m.bottom()));
    }
    if (found)
        return largest;
    // None yet (the program's first window): a frame as the style draws one in the
    // workspace, its borders and its title bar.
    const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {border, border + title, border, border};
}

}

void sizeOnItsOwn(QWidget &window)
{
    // Once: opened again, it keeps the size and place it was left at.
    if (window.property(SizedOnItsOwnProperty).toBool())
        return;
    window.setProperty(SizedOnItsOwnProperty, true);
    // The window system frames the window only once it is shown, and may put the frame
    // around the place it was shown at without moving or telling it: the window is
    // sized and placed with room for that frame, its title bar and borders on the
    // screen, as a window in the workspace is with its frame there.
    const QMargins frame = windowSystemFrame(window);
    sizeForOpening(window, QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    // A window the window system would place as it likes, partly off the screen when
    // the screen is full, opens in the middle of its screen instead; a dialog is put
    // over its owner by Qt, a window with a place of its own stays there. The inside is
    // placed, within the frame centred.
    if (!window.testAttribute(Qt::WA_Moved) && !qobject_cast<QDialog *>(&window)) {
        if (const QScreen *screen = window.screen()) {
            const QRect outer = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size().grownBy(frame),
                                                    screen->availableGeometry());
            window.setGeometry(outer.marginsRemoved(frame));
        }
    }
    keepGrowingWithContent(window, nullptr);
}

void growBeforeShowing(QWidget &window, QMdiSubWindow *frame)
{
    QWidget &outer = frame ? static_cast<QWidget &>(*frame) : window;
    const QSize before = outer.size();
    // A sizable window takes the inside of its frame, as the frame gives it once shown:
    // a frame sized while hidden (a restored layout) is not grown back to the size the
    // window had before.
    if (frame && !keepsItsSize(window) && !(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        window.resize(frame->size().shrunkBy(frame->contentsMargins()));
    growToContent(window);
    // A window of fixed size has its frame fit it exactly; a sizable one keeps the
    // larger size its user gave it.
    if (frame)
        fitFrame(*frame, window, keepsItsSize(window));
    // Grown from where it stands, it may now reach past its room's edges.
    if (outer.size() != before)
        keepInside(outer);
}

QRect mainWindowGeometry(QSize minimum, const QRect &available)
{
    const QSize share(int(available.width() * MainWindowShare), int(available.height() * MainWindowShare));
    const QSize size = share.expandedTo(minimum).boundedTo(available.size());
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available);
}

}
