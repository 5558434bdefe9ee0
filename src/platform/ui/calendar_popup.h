#pragma once

#include <QDate>
#include <QFrame>

class QCalendarWidget;

namespace ctl {

// The date pop-up of the windows with date boxes: the frame `frame_cal`, hidden until
// a calendar button opens it, holding the calendar `msCal1`. It is a child of the
// window, outside the window's layout, and opens over the controls beside the button.
class CalendarPopup : public QFrame {
    Q_OBJECT

public:
    explicit CalendarPopup(QWidget *window);

    QCalendarWidget *calendar() const { return m_calendar; }

    // The program's sizes are in twips, 15 to a pixel of a 96 dpi screen.
    static int twipsToPixels(int twips);

    // Sizes and places a pop-up frame and its calendar beside a control of the same
    // window: 3000 by 2500 twips with the calendar at 75, 150 (larger when the calendar
    // needs more room to show a month), its right edge 100 twips left of the control.
    // Position 1 opens downwards from the control's top, position 2 upwards, ending
    // 450 twips below the control's top, for the boxes near the window's lower edge;
    // any other position keeps the top where it was. The frame stays inside the window.
    static void place(QFrame &frame, QCalendarWidget &calendar, const QWidget *control, int position);

signals:
    // A day was clicked, or chosen with Enter or Space on the calendar.
    void picked(const QDate &date);

private:
    QCalendarWidget *m_calendar;
};

}
