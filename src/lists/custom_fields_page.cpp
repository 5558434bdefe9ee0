#include "custom_fields_page.h"

#include "bas_cvFunctions_record.h"
#include "record_controls.h"
#include "record_window.h"

#include <QTabWidget>

namespace lists {

namespace {

QLabel *label(QWidget *page, const QString &column)
{
    return ctl::named(new QLabel(page), QStringLiteral("lbl_") + column);
}

}

CustomFieldsPage::CustomFieldsPage(const QString &prefix, const QStringList &calendarNames, QWidget *parent)
    : QWidget(parent), m_prefix(prefix)
{
    auto *left = new QFormLayout;
    for (int i = 0; i < 2; ++i) {
        lbl_userDrop[i] = label(this, column("Drop", i));
        cmb_userDrop[i] = ctl::dropDown(this, QStringLiteral("cmb_") + column("Drop", i));
        ctl::addRow(left, lbl_userDrop[i], cmb_userDrop[i]);
    }
    for (int i = 0; i < 4; ++i) {
        lbl_userTxt[i] = label(this, column("Txt", i));
        txt_userTxt[i] = ctl::textBox(this, QStringLiteral("txt_") + column("Txt", i), 50);
        ctl::addRow(left, lbl_userTxt[i], txt_userTxt[i]);
    }
    auto *right = new QFormLayout;
    for (int i = 0; i < 2; ++i) {
        lbl_userNum[i] = label(this, column("Num", i));
        txt_userNum[i] = ctl::textBox(this, QStringLiteral("txt_") + column("Num", i));
        ctl::addRow(right, lbl_userNum[i], txt_userNum[i]);
    }
    for (int i = 0; i < 2; ++i) {
        lbl_userDate[i] = label(this, column("Date", i));
        txt_userDate[i] = ctl::textBox(this, QStringLiteral("txt_") + column("Date", i));
        const QString calendarName = calendarNames.value(i, QStringLiteral("cmd_") + column("Date", i) + QStringLiteral("Cal"));
        cmd_userDateCal[i] = ctl::pictureButton(this, calendarName, QStringLiteral("Calendar Control"),
                                                QStyle::SP_FileDialogDetailedView);
        ctl::addRow(right, lbl_userDate[i], txt_userDate[i], cmd_userDateCal[i]);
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
        b.bindNumber(txt_userNum[i], column("Num", i));
        bas_cvFunctions::dateOrNumberField(session, window, *txt_userNum[i], column("Num", i), QStringLiteral("number"));
        b.bindDate(txt_userDate[i], column("Date", i));
        bas_cvFunctions::dateOrNumberField(session, window, *txt_userDate[i], column("Date", i), QStringLiteral("date"));
        bas_cvFunctions::calendarButton(session, window, *cmd_userDateCal[i], *txt_userDate[i], column("Date", i), 2);
    }
}

void CustomFieldsPage::fillDropDowns(frm_control &session)
{
    for (ctl::DropDown *combo : cmb_userDrop)
        combo->clear();
    for (int i = 0; i < 2; ++i) {
        ctl::DropDown *combo = cmb_userDrop[i];
        bas_cvFunctions::fillFromQuery(
            session, QStringLiteral("SELECT DISTINCT %1 FROM %1 WHERE (%1Active IN(1,-1)) ORDER BY %1").arg(column("Drop", i)),
            [combo](const QString &value) { combo->addItem(value); });
    }
}

}
