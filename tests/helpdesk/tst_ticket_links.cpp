#include "bas_cvFunctions.h"
#include "dialect.h"
#include "frm_compDetail.h"
#include "frm_periphDetail.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "list_fixture.h"
#include "record_window.h"
#include "recordset.h"
#include "ticket_links.h"
#include "window_registry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using ctl::MsgAnswer;
using helpdesk::TicketLinks;

namespace {

// The ticket window as the links see it: a record window on one Event row of the
// sample back-end, its third page holding the links' frame, and the requester as
// the test sets it.
class TicketHost final : public ctl::RecordWindow, public helpdesk::TicketLinksHost {
public:
    TicketHost(frm_control &session, int ticket)
        : ctl::RecordWindow(session.sharedConnections(), QStringLiteral("ado_eventDetail"))
    {
        setObjectName(QStringLiteral("frm_helpDeskDetail"));
        tabs = new QTabWidget(this);
        for (const char *page : {"Ticket Info", "Work Info", "User Info"})
            tabs->addTab(new QWidget, QLatin1String(page));
        auto *frame = new QWidget(tabs->widget(2));
        frame->setObjectName(QStringLiteral("fra_links"));
        (new QVBoxLayout(tabs->widget(2)))->addWidget(frame);
        (new QVBoxLayout(this))->addWidget(tabs);
        tabs->setCurrentIndex(2);
        dataControl().setConnectionString(session.dbConn.connectionString());
        dataControl().setRecordSource(QStringLiteral("SELECT * FROM Event WHERE EventNo = %1").arg(ticket));
        dataControl().refresh();
        links = new TicketLinks(session, *this, *frame);
    }

    QString requesterID() const override { return requester; }
    QString link(const QString &column) const override
    {
        return const_cast<TicketHost *>(this)->dataControl().recordset().field(column).value().toString();
    }
    void setLink(const QString &column, const QString &value) override
    {
        dataControl().recordset().field(column).setValue(value);
    }
    int currentPage() const override { return tabs->currentIndex(); }

    // The ticket window's save of the links: empty texts become Null.
    void save()
    {
        db::Recordset &row = dataControl().recordset();
        bas_cvFunctions::blanksToNull(row);
        row.update();
    }

    QString requester;
    QTabWidget *tabs;
    TicketLinks *links;
};

QStringList keys(const TicketLinks &l)
{
    QStringList shown;
    for (int r = 0; r < l.lst_eventRemember->rowCount(); ++r)
        shown << l.lst_eventRemember->cellText(r, 1);
    return shown;
}

// The rows painted, each as its key followed by " red" or " white".
QStringList painted(const TicketLinks &l)
{
    QStringList rows;
    for (int r = 0; r < l.lst_eventRemember->rowCount(); ++r) {
        const long colour = l.lst_eventRemember->rowColour(r);
        if (colour != -1)
            rows << l.lst_eventRemember->cellText(r, 1)
                        + (colour == TicketLinks::LinkedColour ? QStringLiteral(" red")
                           : colour == TicketLinks::OtherColour ? QStringLiteral(" white")
                                                                 : QString::number(colour));
    }
    return rows;
}

void selectKey(TicketLinks &l, const QString &key)
{
    const int row = l.lst_eventRemember->findRow(key, -1, 1, false, true);
    QVERIFY2(row >= 0, qPrintable(key));
    // As the user moves there.
    l.lst_eventRemember->setCurrentRow(row);
    emit l.lst_eventRemember->selectionMoved(row);
}

QString stored(StartUp &s, const QString &column, int ticket)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT %1 FROM Event WHERE EventNo = %2").arg(column).arg(ticket), s.backEndConnection());
    const QVariant v = rs.field(0).value();
    return db::isNull(v) ? QStringLiteral("<Null>") : v.toString();
}

// The window View opens for an option's rows, and the tag it shows.
struct AssetWindow {
    explicit AssetWindow(const QString &option) : computer(option == QLatin1String("opt_computers")) {}
    QString name() const { return computer ? QStringLiteral("frm_compDetail") : QStringLiteral("frm_periphDetail"); }
    QString shownTag() const
    {
        QWidget *w = ctl::findForm(name());
        if (!w)
            return QStringLiteral("<not loaded>");
        return w->findChild<QLineEdit *>(computer ? QStringLiteral("txt_compTag") : QStringLiteral("txt_periphTag"))->text();
    }
    bool computer;
};

// Every row of the option, as the user chooses them.
void showAll(TicketHost &host, const QString &option)
{
    host.links->showComputers();
    host.links->pushFilter->click();
    host.findChild<QRadioButton *>(option)->click();
}

// The record windows the links open go before the session, however a test ends.
struct AssetWindowGuard {
    ~AssetWindowGuard()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget> &w : windows)
            if (qobject_cast<frm_compDetail *>(w.data()) || qobject_cast<hardware::frm_periphDetail *>(w.data()))
                delete w.data();
    }
};

}

class TestTicketLinks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void listShowsTheRequestersItems_data();
    void listShowsTheRequestersItems();
    void linksOfEachKindAreKeptApart_data() { testdb::addEngineRows(); }
    void linksOfEachKindAreKeptApart();
    void eachOptionKeepsItsSortAndPlace_data() { testdb::addEngineRows(); }
    void eachOptionKeepsItsSortAndPlace();
    void viewOpensTheRowInItsWindow_data();
    void viewOpensTheRowInItsWindow();
    void viewAsksBeforeDroppingAnEdit_data();
    void viewAsksBeforeDroppingAnEdit();
};

void TestTicketLinks::listShowsTheRequestersItems_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("requester");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("allRecords");
    QTest::addColumn<QStringList>("rows");
    const QStringList products{"Contoso Image Studio", "Contoso Office Writer"};
    for (const QString &engine : testdb::engines()) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s/%s", qPrintable(engine), name) << engine; };
        // A new ticket has no requester yet: nobody's computers.
        row("no requester") << "" << "opt_computers" << false << QStringList();
        row("requester's computers") << "mjones" << "opt_computers" << false << QStringList{"PC-0001"};
        row("all computers") << "mjones" << "opt_computers" << true
                             << QStringList{"PC-0001", "PC-0002", "PC-0003", "PC-O'1", "SRV-0001"};
        // The peripherals attached to the requester's computers.
        row("requester's peripherals") << "jsmith" << "opt_peripherals" << false << QStringList{"MN-0002"};
        row("computer without peripherals") << "aobrien" << "opt_peripherals" << false << QStringList();
        row("requester without computers") << "guest" << "opt_peripherals" << false << QStringList();
        // Every peripheral, those attached to no computer first.
        row("all peripherals") << "guest" << "opt_peripherals" << true
                               << QStringList{"PR-0001", "MN-0001", "MN-0002", "MN-O'1"};
        row("apostrophes") << "o'neil" << "opt_computers" << false << QStringList{"PC-O'1"};
        row("apostrophes, peripherals") << "o'neil" << "opt_peripherals" << false << QStringList{"MN-O'1"};
        // The register's products, whatever the toggle says.
        row("products") << "mjones" << "opt_software" << false << products;
        row("all products") << "mjones" << "opt_software" << true << products;
    }
}

// The link list shows the requester's computers, the peripherals attached to them or
// every product; the toggle shows every computer or peripheral. View is offered to
// an inventory user, never on products.
void TestTicketLinks::listShowsTheRequestersItems()
{
    QFETCH(QString, requester);
    QFETCH(QString, option);
    QFETCH(bool, allRecords);
    QFETCH(QStringList, rows);
    CV_START_UP(s);
    logInAsGuest(s);
    s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID) VALUES ('o''neil')"));
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compUserID) VALUES ('PC-O''1', 'o''neil')"));
    s.backEnd(QStringLiteral("INSERT INTO Peripheral (periphTag, periphCompTag) VALUES ('MN-O''1', 'PC-O''1')"));
    TicketHost host(*s.session, 1002);
    host.requester = requester;
    TicketLinks &l = *host.links;
    QCOMPARE(l.pushFilter->text(), QStringLiteral("Showing Records for Ticket Requester"));
    QCOMPARE(l.pushFilter->toolTip(), QStringLiteral("Click to Toggle Filter State"));

    l.showComputers();
    if (allRecords)
        l.pushFilter->click();
    QCOMPARE(l.pushFilter->text(), allRecords ? QStringLiteral("Showing All Records")
                                              : QStringLiteral("Showing Records for Ticket Requester"));
    host.findChild<QRadioButton *>(option)->click();
    QCOMPARE(keys(l), rows);
    QCOMPARE(l.cmd_View->isEnabled(), option != QLatin1String("opt_software"));
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

// Each kind of link goes to its own column of the ticket row: linking one keeps the
// others, linking another of the same kind replaces it and moves the red row, Clear
// Link empties the kind shown; the save writes them, a cleared one as Null.
void TestTicketLinks::linksOfEachKindAreKeptApart()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // Ticket 1001 is aobrien's, linked to her PC-0002.
    TicketHost host(*s.session, 1001);
    host.requester = QStringLiteral("aobrien");
    TicketLinks &l = *host.links;
    l.showComputers();
    QCOMPARE(painted(l), QStringList{"PC-0002 red"});

    l.lst_eventRemember->setCurrentRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    l.cmd_linkTicket->click();
    s.ctx.messages.expect(MsgAnswer::Ok);
    l.cmd_clearLink->click();
    QCOMPARE(s.ctx.messages.texts(), (QStringList{"No selection was made.", "No selection was made."}));
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::None);
    QCOMPARE(host.link(QStringLiteral("eventCompTag")), QStringLiteral("PC-0002"));

    l.pushFilter->click();
    l.opt_peripherals->click();
    selectKey(l, QStringLiteral("MN-0001"));
    l.cmd_linkTicket->click();
    QCOMPARE(painted(l), (QStringList{"PR-0001 white", "MN-0001 red", "MN-0002 white"}));
    QCOMPARE(l.lst_eventRemember->currentRow(), -1);
    l.opt_software->click();
    selectKey(l, QStringLiteral("Contoso Office Writer"));
    l.cmd_linkTicket->click();
    l.opt_computers->click();
    QCOMPARE(painted(l), QStringList{"PC-0002 red"});
    selectKey(l, QStringLiteral("PC-0003"));
    l.cmd_linkTicket->click();
    QCOMPARE(painted(l), (QStringList{"PC-0001 white", "PC-0002 white", "PC-0003 red", "SRV-0001 white"}));
    // A link that the requester's rows do not hold paints nothing.
    l.pushFilter->click();
    QCOMPARE(keys(l), QStringList{"PC-0002"});
    QCOMPARE(painted(l), QStringList());

    l.opt_peripherals->click();
    QCOMPARE(keys(l), QStringList());
    l.pushFilter->click();
    selectKey(l, QStringLiteral("MN-0002"));
    l.cmd_clearLink->click();
    QCOMPARE(painted(l), (QStringList{"PR-0001 white", "MN-0001 white", "MN-0002 white"}));
    QCOMPARE(l.lst_eventRemember->currentRow(), -1);

    QCOMPARE(stored(s, QStringLiteral("eventCompTag"), 1001), QStringLiteral("PC-0002"));
    host.save();
    QCOMPARE(stored(s, QStringLiteral("eventCompTag"), 1001), QStringLiteral("PC-0003"));
    QCOMPARE(stored(s, QStringLiteral("eventPeriphTag"), 1001), QStringLiteral("<Null>"));
    QCOMPARE(stored(s, QStringLiteral("eventSftProduct"), 1001), QStringLiteral("Contoso Office Writer"));
    QCOMPARE(s.ctx.messages.texts().size(), 2);
}

// A header click sorts the option's rows by that column, descending after ascending;
// switching to another option and back finds the sort and the row as they were.
void TestTicketLinks::eachOptionKeepsItsSortAndPlace()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TicketHost host(*s.session, 1002);
    TicketLinks &l = *host.links;
    l.showComputers();
    l.pushFilter->click();
    emit l.lst_eventRemember->headerClicked(1);
    const QStringList descending{"SRV-0001", "PC-0003", "PC-0002", "PC-0001"};
    QCOMPARE(keys(l), descending);
    selectKey(l, QStringLiteral("PC-0002"));

    l.opt_software->click();
    QCOMPARE(keys(l), (QStringList{"Contoso Image Studio", "Contoso Office Writer"}));
    emit l.lst_eventRemember->headerClicked(1);
    QCOMPARE(keys(l), (QStringList{"Contoso Office Writer", "Contoso Image Studio"}));
    emit l.lst_eventRemember->headerClicked(1);
    QCOMPARE(keys(l), (QStringList{"Contoso Image Studio", "Contoso Office Writer"}));

    l.opt_computers->click();
    QCOMPARE(keys(l), descending);
    QCOMPARE(l.lst_eventRemember->currentRow(), 2);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

void TestTicketLinks::viewOpensTheRowInItsWindow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("key");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s/computer", qPrintable(engine)) << engine << "opt_computers" << "PC-0002";
        QTest::addRow("%s/peripheral", qPrintable(engine)) << engine << "opt_peripherals" << "MN-0001";
    }
}

// View, and a double click on a row, open the current row's computer or peripheral
// in its own window for editing; without a current row View says so. A user without
// the inventory right is offered neither.
void TestTicketLinks::viewOpensTheRowInItsWindow()
{
    QFETCH(QString, option);
    QFETCH(QString, key);
    CV_START_UP(s);
    AssetWindowGuard guard;
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    TicketHost host(*s.session, 1001);
    host.requester = QStringLiteral("aobrien");
    TicketLinks &l = *host.links;
    showAll(host, option);
    const AssetWindow asset(option);
    const QString window = asset.name();
    auto shownTag = [&asset] { return asset.shownTag(); };

    l.lst_eventRemember->setCurrentRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    l.cmd_View->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No selection was made"});
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Information);
    QCOMPARE(shownTag(), QStringLiteral("<not loaded>"));

    selectKey(l, key);
    l.cmd_View->click();
    QCOMPARE(shownTag(), key);
    QCOMPARE(ctl::findForm(window)->findChild<QPushButton *>(QStringLiteral("cmd_close"))->text(),
             QStringLiteral("Change/Close"));
    delete ctl::findForm(window);

    emit l.lst_eventRemember->rowDoubleClicked(l.lst_eventRemember->currentRow());
    QCOMPARE(shownTag(), key);
    delete ctl::findForm(window);

    s.session->state.chk_inventory = QStringLiteral("False");
    l.fill_list_eventRemember();
    QVERIFY(!l.cmd_View->isEnabled());
    selectKey(l, key);
    emit l.lst_eventRemember->rowDoubleClicked(l.lst_eventRemember->currentRow());
    QCOMPARE(shownTag(), QStringLiteral("<not loaded>"));
    QCOMPARE(s.ctx.messages.texts().size(), 1);
}

void TestTicketLinks::viewAsksBeforeDroppingAnEdit_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("answer");
    for (const QString &engine : testdb::engines()) {
        for (const char *option : {"opt_computers", "opt_peripherals"}) {
            QTest::addRow("%s/%s keep the edit", qPrintable(engine), option) << engine << option << int(MsgAnswer::No);
            QTest::addRow("%s/%s drop the edit", qPrintable(engine), option) << engine << option << int(MsgAnswer::Yes);
        }
    }
}

// With an edit pending in the computer or peripheral window, View asks once whether
// to drop it: No keeps the window on its record with the edit, Yes opens the row.
void TestTicketLinks::viewAsksBeforeDroppingAnEdit()
{
    QFETCH(QString, option);
    QFETCH(int, answer);
    CV_START_UP(s);
    AssetWindowGuard guard;
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    TicketHost host(*s.session, 1001);
    TicketLinks &l = *host.links;
    showAll(host, option);
    const AssetWindow asset(option);
    const bool computer = asset.computer;
    const QString first = computer ? QStringLiteral("PC-0001") : QStringLiteral("MN-0001");
    const QString second = computer ? QStringLiteral("PC-0003") : QStringLiteral("MN-0002");
    const QString question = computer ? QStringLiteral("You are currently editing a record in the Computer List.")
                                      : QStringLiteral("You are currently editing a record in the Peripheral List .");

    selectKey(l, first);
    l.cmd_View->click();
    auto *record = qobject_cast<ctl::RecordWindow *>(ctl::findForm(asset.name()));
    QVERIFY(record);
    record->dataControl().recordset().field(computer ? QStringLiteral("compName") : QStringLiteral("periphModel"))
        .setValue(QStringLiteral("PENDING"));

    selectKey(l, second);
    s.ctx.messages.expect(MsgAnswer(answer));
    l.cmd_View->click();
    QCOMPARE(s.ctx.messages.texts(),
             QStringList{question + QStringLiteral("\n\nDo you wish to cancel these changes and open the new record?")});
    const bool dropped = MsgAnswer(answer) == MsgAnswer::Yes;
    QCOMPARE(asset.shownTag(), dropped ? second : first);
    QCOMPARE(record->dataControl().editMode() != db::adEditNone, !dropped);
}

QTEST_MAIN(TestTicketLinks)
#include "tst_ticket_links.moc"
