#include "calendar_popup.h"
#include "custom_fields_page.h"
#include "drop_down.h"
#include "list_fixture.h"
#include "record_window.h"
#include "recordset.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using lists::CustomFieldsPage;

namespace {

// The controls Tab reaches on the page, in the order it reaches them.
QStringList tabOrder(CustomFieldsPage &page)
{
    QStringList names;
    QWidget *w = &page;
    while ((w = w->nextInFocusChain()) != &page) {
        if (w->parentWidget() == &page && (w->focusPolicy() & Qt::TabFocus))
            names << w->objectName();
    }
    return names;
}

// A record window over one peripheral with the custom fields on its second page.
class Window final : public ctl::RecordWindow {
public:
    Window(frm_control &session, const QString &tag)
        : ctl::RecordWindow(session.sharedConnections(), QStringLiteral("ado_test"))
    {
        tabs = new QTabWidget(this);
        tabs->addTab(new QWidget, QStringLiteral("Info"));
        page = new CustomFieldsPage(QStringLiteral("periph"));
        tabs->addTab(page, QStringLiteral("Custom Fields"));
        auto *calendar = new ctl::CalendarPopup(this);
        setCalendarPopup(calendar, calendar->calendar());
        page->wire(session, *this, *tabs);
        db::DataControl &data = dataControl();
        data.setConnectionString(session.dbConn.connectionString());
        data.setRecordSource(QStringLiteral("SELECT * FROM Peripheral WHERE periphTag = '") + tag + QLatin1Char('\''));
        data.refresh();
    }

    QTabWidget *tabs;
    CustomFieldsPage *page;
};

}

class TestCustomFieldsPage : public QObject {
    Q_OBJECT

private slots:
    void namedAndTabbedColumnByColumn_data();
    void namedAndTabbedColumnByColumn();
    void listsAndBindsTheColumns_data() { testdb::addEngineRows(); }
    void listsAndBindsTheColumns();
};

// Every window's page is made the same way: the controls carry the names of their
// columns, and Tab goes down the left column, then down the right one, each calendar
// button right after its date.
void TestCustomFieldsPage::namedAndTabbedColumnByColumn_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("calendarNames");
    QTest::addColumn<QStringList>("order");
    const auto order = [](const QString &p, const QString &calendar1, const QString &calendar2) {
        return QStringList{"cmb_" + p + "UserDrop1", "cmb_" + p + "UserDrop2", "txt_" + p + "UserTxt1",
                           "txt_" + p + "UserTxt2",  "txt_" + p + "UserTxt3",  "txt_" + p + "UserTxt4",
                           "txt_" + p + "UserNum1",  "txt_" + p + "UserNum2",  "txt_" + p + "UserDate1",
                           calendar1,                "txt_" + p + "UserDate2", calendar2};
    };
    QTest::newRow("default calendar names")
        << "periph" << QStringList() << order("periph", "cmd_periphUserDate1Cal", "cmd_periphUserDate2Cal");
    QTest::newRow("calendar names given")
        << "spi" << QStringList{"cmd_spiUserDate1Cal", "cmd_spiUserDate2"}
        << order("spi", "cmd_spiUserDate1Cal", "cmd_spiUserDate2");
}

void TestCustomFieldsPage::namedAndTabbedColumnByColumn()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, calendarNames);
    QFETCH(QStringList, order);
    CustomFieldsPage page(prefix, calendarNames);
    QCOMPARE(tabOrder(page), order);

    // Each control has its label, named after the same column, beside it.
    for (const QString &name : order) {
        if (name.startsWith(QLatin1String("cmd_")))
            continue;
        const QString column = name.mid(4);
        QVERIFY2(page.findChild<QLabel *>(QStringLiteral("lbl_") + column), qPrintable(column));
    }
    for (QLineEdit *box : page.txt_userTxt)
        QCOMPARE(box->maxLength(), 50);
    QCOMPARE(page.cmd_userDateCal[1]->toolTip(), QStringLiteral("Calendar Control"));

    // The left column is the drop-downs and texts, the right one the numbers and dates.
    page.resize(600, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.txt_userTxt[3]->x() < page.txt_userNum[0]->x());
    QVERIFY(page.cmb_userDrop[0]->y() < page.txt_userTxt[0]->y());
    QVERIFY(page.txt_userNum[1]->y() < page.txt_userDate[0]->y());
}

// The drop-downs list the active values of their lookup tables, once each however
// often they are filled; every control shows and takes its own column, a number in
// the standard number format; "+" steps a
// number as a number and a date as a date, and a calendar button aims the pop-up at
// its own date.
void TestCustomFieldsPage::listsAndBindsTheColumns()
{
    CV_START_UP(s);
    logInAsGuest(s);
    s.backEnd(QStringLiteral("INSERT INTO periphUserDrop2 (periphUserDrop2, periphUserDrop2Active) "
                             "VALUES ('Shelf', 1), ('Rack', -1), ('Attic', 0)"));
    s.backEnd(QStringLiteral("INSERT INTO Peripheral (periphTag, periphUserTxt3, periphUserNum2) "
                             "VALUES ('CF-1', 'Blue', 2.5)"));
    frm_control &session = *s.session;
    Window w(session, QStringLiteral("CF-1"));
    CustomFieldsPage &page = *w.page;

    page.fillDropDowns(session);
    page.fillDropDowns(session);
    QCOMPARE(page.cmb_userDrop[0]->count(), 0);
    QStringList listed;
    for (int i = 0; i < page.cmb_userDrop[1]->count(); ++i)
        listed << page.cmb_userDrop[1]->itemText(i);
    QCOMPARE(listed, (QStringList{"Rack", "Shelf"}));

    QCOMPARE(page.txt_userTxt[2]->text(), QStringLiteral("Blue"));
    QCOMPARE(page.txt_userNum[1]->text(), QStringLiteral("2.50")); // the "standard" number format
    QVERIFY(page.txt_userTxt[0]->text().isEmpty());

    page.txt_userTxt[0]->setText(QStringLiteral("Left"));
    page.cmb_userDrop[1]->setText(QStringLiteral("Shelf"));
    QTest::keyClick(page.txt_userNum[0], '+');
    QTest::keyClick(page.txt_userDate[1], '+');
    w.commitPendingEdits();
    w.dataControl().recordset().update();
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT periphUserTxt1, periphUserDrop2, periphUserNum1, periphUserDate1, periphUserDate2 "
                           "FROM Peripheral WHERE periphTag = 'CF-1'"),
            s.backEndConnection());
    QCOMPARE(rs.field(0).value().toString(), QStringLiteral("Left"));
    QCOMPARE(rs.field(1).value().toString(), QStringLiteral("Shelf"));
    QCOMPARE(rs.field(2).value().toDouble(), 1.0);
    QVERIFY(db::isNull(rs.field(3).value()));
    QCOMPARE(rs.field(4).value().toDateTime().date(), QDate::currentDate());

    page.cmd_userDateCal[1]->click();
    QCOMPARE(session.currentDateField, QStringLiteral("periphUserDate2"));
    QCOMPARE(session.currentDateBox.data(), page.txt_userDate[1]);
}

QTEST_MAIN(TestCustomFieldsPage)
#include "tst_custom_fields_page.moc"
