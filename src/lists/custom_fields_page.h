#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class frm_control;
namespace ctl {
class DropDown;
class RecordWindow;
}

namespace lists {

// The "Custom Fields" page of a record window: the user-definable columns of one
// column prefix ("periph" → `periphUserDrop1` …), each a label named "lbl_" plus the
// column and a control named after the column: the two drop-downs `cmb_…UserDrop1/2`
// and the four texts `txt_…UserTxt1..4` (at most 50 characters) in the left column,
// the two numbers `txt_…UserNum1/2` and the two dates `txt_…UserDate1/2`, each date
// with its calendar button, in the right. The controls are made row by row, the left
// column before the right, so that Tab goes down the left column, then down the
// right one, in every window.
class CustomFieldsPage : public QWidget {
    Q_OBJECT

public:
    // The calendar buttons are named `calendarNames`, or "cmd_<column>Cal" without them.
    explicit CustomFieldsPage(const QString &prefix, const QStringList &calendarNames = {}, QWidget *parent = nullptr);

    // Binds every control to its column of the window's row: the texts select their
    // whole text on focus, the numbers and dates are checked as they are left and
    // stepped with "+" and "-", the calendar buttons open the window's pop-up above the
    // control (position 2), and the drop-downs keep 50 characters, offer a value not
    // in their list to the lookup table of their column's name and pass the focus on
    // while the page is not shown. The page is on `tabs` by now.
    void wire(frm_control &session, ctl::RecordWindow &window, QTabWidget &tabs);

    // Fills the drop-downs afresh with the active values of their lookup tables, in
    // order. Throws the db::Error of a query, the lists left as far as they were filled.
    void fillDropDowns(frm_control &session);

    QLabel *lbl_userDrop[2];
    ctl::DropDown *cmb_userDrop[2];
    QLabel *lbl_userTxt[4];
    QLineEdit *txt_userTxt[4];
    QLabel *lbl_userNum[2];
    QLineEdit *txt_userNum[2];
    QLabel *lbl_userDate[2];
    QLineEdit *txt_userDate[2];
    QToolButton *cmd_userDateCal[2];

private:
    // The column "<prefix>User<kind><i + 1>".
    QString column(const char *kind, int i) const;

    const QString m_prefix;
};

}
