/*
 * Builds a page of labelled controls for the user-definable columns of one prefix and ties them to
 * a record window. The constructor makes the controls, wire binds them to the window's row, and
 * fillDropDowns loads the choices and can be run again at any time. Labels, bindings and lookup
 * queries all take their column name from column(), so an array index here always stands for the
 * column numbered one higher.
 */
#include "custom_fields_page.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "record_controls.h"
#include "record_window.h"

#include <QTabWidget>

namespace lists {

CustomFieldsPage::CustomFieldsPage(const QString &prefix, const QStringList &calendarNames, QWidget *parent)
    : QWidget(parent), m_prefix(prefix)
{
    // One row: the control of the column, its label, and the button beside it.
    const auto row = [this](QFormLayout *form, const char *kind, int i, QWidget *control, QWidget *beside = nullptr) {
        QLabel *label = ctl::columnLabel(this, column(kind, i));
        ctl::addRow(form, label, control, beside);
        return label;
    };
    auto *left = new QFormLayout;
    for (int i = 0; i < 2; ++i) {
        cmb_userDrop[i] = ctl::dropDown(this, QStringLiteral("cmb_") + column("Drop", i));
        lbl_userDrop[i] = row(left, "Drop", i, cmb_userDrop[i]);
    }
    for (int i = 0; i < 4; ++i) {
        txt_userTxt[i] = ctl::textBox(this, QStringLiteral("txt_") + column("Txt", i), 50);
        lbl_userTxt[i] = row(left, "Txt", i, txt_userTxt[i]);
    }
    auto *right = new QFormLayout;
    for (int i = 0; i < 2; ++i) {
        txt_userNum[i] = ctl::textBox(this, QStringLiteral("txt_") + column("Num", i));
        lbl_userNum[i] = row(right, "Num", i, txt_userNum[i]);
    }
    for (int i = 0; i < 2; ++i) {
        txt_userDate[i] = ctl::textBox(this, QStringLiteral("txt_") + column("Date", i));
        // The fallback works per index: with a single name given, the second button of prefix
        // "periph" is still called "cmd_periphUserDate2Cal".
        cmd_userDateCal[i] = ctl::calendarPictureButton(
            this, calendarNames.value(i, QStringLiteral("cmd_") + column("Date", i) + QStringLiteral("Cal")));
        lbl_userDate[i] = row(right, "Date", i, txt_userDate[i], cmd_userDateCal[i]);
    }
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);
}

QString CustomFieldsPage::column(const char *kind, int i) const
{
    return m_prefix + QStringLiteral("User") + QLatin1String(kind) + QString::number(i + 1);
}

void CustomFieldsPage::wire(frm_control &session, ctl::RecordWindow &window, QTabWidget &tabs)
{
    ctl::Bindings &b = window.bindings();
    // indexOf gives -1 for a page not yet added to the tabs, so wire has to run after the page was
    // added.
    const int page = tabs.indexOf(this);
    for (int i = 0; i < 2; ++i) {
        b.bind(*cmb_userDrop[i], column("Drop", i));
        bas_cvFunctions::lookupDropDown(session, *cmb_userDrop[i], 50, column("Drop", i), lbl_userDrop[i], &tabs, page);
    }
    for (int i = 0; i < 4; ++i) {
        b.bindText(txt_userTxt[i], column("Txt", i));
        window.selectAllOnFocus(txt_userTxt[i]);
    }
    for (int i = 0; i < 2; ++i) {
        // The cast is not checked at run time: it relies on bindNumber creating a NumberBoxEditor,
        // which is what offers setFormatter.
        auto &number = static_cast<ctl::NumberBoxEditor &>(b.bindNumber(txt_userNum[i], column("Num", i)).editor());
        number.setFormatter([](const QVariant &v) { return bas_cvFunctions::standardNumberText(v); });
        bas_cvFunctions::dateOrNumberField(session, window, *txt_userNum[i], column("Num", i), QStringLiteral("number"));
        b.bindDate(txt_userDate[i], column("Date", i));
        bas_cvFunctions::dateOrNumberField(session, window, *txt_userDate[i], column("Date", i), QStringLiteral("date"));
        bas_cvFunctions::calendarButton(session, window, *cmd_userDateCal[i], *txt_userDate[i], column("Date", i), 2);
    }
}

void CustomFieldsPage::fillDropDowns(frm_control &session)
{
    // Both lists are emptied before the first query runs, so an error in either query cannot leave
    // old choices behind in the other list.
    for (ctl::DropDown *combo : cmb_userDrop)
        combo->clear();
    for (int i = 0; i < 2; ++i) {
        ctl::DropDown *combo = cmb_userDrop[i];
        // The lookup table and its value column share one name, and arg() replaces every %1: index
        // 0 of prefix "periph" reads periphUserDrop1 from periphUserDrop1 where
        // periphUserDrop1Active is 1 or -1, so either way of storing a true flag counts as active.
        bas_cvFunctions::fillFromQuery(
            session, QStringLiteral("SELECT DISTINCT %1 FROM %1 WHERE (%1Active IN(1,-1)) ORDER BY %1").arg(column("Drop", i)),
            [combo](const QString &value) { combo->addItem(value); });
    }
}

}
