/*
 * Builds a hidden raised panel around a calendar, merges mouse and keyboard picks into one signal,
 * and fits such a panel beside a control. Placement sizes the frame first, since its position
 * depends on the final size. Without a control or a parent the frame is sized but not moved.
 * Showing it is left to the caller.
 */
#include "calendar_popup.h"

#include <QCalendarWidget>

#include <algorithm>
#include <cmath>

namespace ctl {

namespace {

constexpr int frameWidthTwips = 3000;
constexpr int frameHeightTwips = 2500;
constexpr int calendarLeftTwips = 75;
constexpr int calendarTopTwips = 150;
constexpr int calendarWidthTwips = 2865;
constexpr int calendarHeightTwips = 2265;
constexpr int leftOfControlTwips = 3100;
constexpr int upwardsTwips = 2050;

}

CalendarPopup::CalendarPopup(QWidget *window) : QFrame(window), m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("frame_cal"));
    m_calendar->setObjectName(QStringLiteral("msCal1"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    m_calendar->setAutoFillBackground(true);
    hide();
    connect(m_calendar, &QCalendarWidget::clicked, this, &CalendarPopup::picked);
    connect(m_calendar, &QCalendarWidget::activated, this, &CalendarPopup::picked);
}

int CalendarPopup::twipsToPixels(int twips)
{
    return int(std::lround(twips / 15.0));
}

void CalendarPopup::place(QFrame &frame, QCalendarWidget &calendar, const QWidget *control, int position)
{
    const QSize needed = calendar.sizeHint();
    const int calendarWidth = std::max(twipsToPixels(calendarWidthTwips), needed.width());
    const int calendarHeight = std::max(twipsToPixels(calendarHeightTwips), needed.height());
    // The margins around the calendar stay fixed: one needing 251 pixels instead of 191 widens the
    // frame from 200 to 260.
    const int frameWidth = twipsToPixels(frameWidthTwips) + calendarWidth - twipsToPixels(calendarWidthTwips);
    const int frameHeight = twipsToPixels(frameHeightTwips) + calendarHeight - twipsToPixels(calendarHeightTwips);
    frame.resize(frameWidth, frameHeight);
    calendar.setGeometry(twipsToPixels(calendarLeftTwips), twipsToPixels(calendarTopTwips), calendarWidth,
                         calendarHeight);

    QWidget *parent = frame.parentWidget();
    if (!control || !parent)
        return;
    // Goes through screen coordinates because the control may sit in nested containers.
    const QPoint at = parent->mapFromGlobal(control->mapToGlobal(QPoint(0, 0)));
    int left = at.x() - frameWidth - twipsToPixels(leftOfControlTwips - frameWidthTwips);
    int top = frame.y();
    // For position 2, a 167-pixel frame and a control at y 400 give 400 + 30 - 167 = 263, so the
    // bottom lands at 430.
    if (position == 1)
        top = at.y();
    else if (position == 2)
        top = at.y() + twipsToPixels(frameHeightTwips - upwardsTwips) - frameHeight;
    // The inner max keeps the upper bound from falling below 0, as std::clamp requires; an
    // oversized frame sits at 0.
    left = std::clamp(left, 0, std::max(0, parent->width() - frameWidth));
    top = std::clamp(top, 0, std::max(0, parent->height() - frameHeight));
    frame.move(left, top);
}

}
