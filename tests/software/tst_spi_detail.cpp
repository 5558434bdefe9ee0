#include "drop_down.h"
#include "frm_spiDetail.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "list_fixture.h"
#include "software_windows.h"
#include "window_openers.h"
#include "window_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;
using software::frm_spiDetail;

namespace {

const QString Header = QStringLiteral("TIME STAMP: [^\r\n]+ -- Modified by guest\r\n");
const QString SaveQuestion = QStringLiteral("\n\nDo you wish to cancel this update and close the form?");

// The software list as the item window sees it: a list window of that name over the
// items, whose current row names the item to open.
class SoftwareList final : public lists::ListWindow {
public:
    explicit SoftwareList(frm_control &session) : lists::ListWindow(session, definition()) {}

    static lists::ListDefinition definition()
    {
        lists::ListDefinition d;
        d.windowName = QStringLiteral("frm_softwareList");
        d.caption = QStringLiteral("Software List");
        d.table = QStringLiteral("SftProductItem");
        d.defaultSort = QStringLiteral(" ORDER BY spiTag");
        d.recordKind = QStringLiteral("Software");
        return d;
    }
};

// The session logged in, the windows registered and the software list open.
struct Opened {
    explicit Opened(StartUp &s) : s(s)
    {
        logInAsGuest(s);
        hardware::registerWindows(*s.session);
        software::registerWindows(*s.session);
        lists::registerKeptWindow<SoftwareList>(*s.session, QStringLiteral("frm_softwareList"));
    }

    SoftwareList &list(const QString &current = QString())
    {
        s.session->openWindow(QStringLiteral("frm_softwareList"), {QStringLiteral("toolBar")});
        auto &w = *static_cast<SoftwareList *>(ctl::findForm(QStringLiteral("frm_softwareList")));
        w.ListBoxSource();
        w.ctList1->setSelectedRow(w.ctList1->findRow(current, -1, 1, false));
        return w;
    }

    frm_spiDetail &detail(const QString &mode)
    {
        s.session->openWindow(QStringLiteral("frm_spiDetail"), {mode});
        auto *w = qobject_cast<frm_spiDetail *>(ctl::findForm(QStringLiteral("frm_spiDetail")));
        if (!w)
            qFatal("the software item window did not open");
        return *w;
    }

    frm_spiDetail &edit(const QString &tag)
    {
        list(tag);
        return detail(QStringLiteral("EditMode"));
    }

    QStringList row(const QString &tag, const QString &columns)
    {
        QString quoted = tag;
        quoted.replace(u'\'', QStringLiteral("''"));
        const auto rows = db::textRows(s.backEndConnection(), QStringLiteral("SELECT ") + columns
                                                                  + QStringLiteral(" FROM SftProductItem WHERE spiTag = '")
                                                                  + quoted + u'\'');
        return rows.empty() ? QStringList() : rows.front();
    }

    QString history(const QString &tag) { return row(tag, QStringLiteral("spiHistory")).value(0); }

    // The computers the item is allocated to, as stored.
    QStringList allocations(const QString &tag)
    {
        QString quoted = tag;
        quoted.replace(u'\'', QStringLiteral("''"));
        return firstColumn(s.backEndConnection(), QStringLiteral("SELECT compTagA FROM spiAllocated WHERE spiTagA = '")
                                                      + quoted + QStringLiteral("' ORDER BY compTagA"));
    }

    StartUp &s;
};

const QStringList ThreeComputers{"PC-0001", "PC-0002", "PC-0003"};

void pick(ctl::DropDown *combo, const QString &entry)
{
    combo->setCurrentIndex(combo->findRow(entry));
}

// The focus leaves the control, as a click elsewhere in the window makes it.
void leave(QWidget *control)
{
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(control, &out);
}

// The history is what was there before and one block of exactly these lines.
void verifyBlock(const QString &history, const QString &before, const QString &lines)
{
    const QRegularExpression block(QStringLiteral("^") + QRegularExpression::escape(before) + Header
                                   + QRegularExpression::escape(lines) + u'$');
    QVERIFY2(block.match(history).hasMatch(), qPrintable(history));
}

}

class TestSpiDetail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void opensInItsModes_data();
    void opensInItsModes();
    void addAndAddClose_data() { testdb::addEngineRows(); }
    void addAndAddClose();
    void requiredFields_data();
    void requiredFields();
    void changeWritesOneBlock_data() { testdb::addEngineRows(); }
    void changeWritesOneBlock();
    void renameCarriesTheAllocations_data();
    void renameCarriesTheAllocations();
    void renameOntoATagInUseThenRetry_data() { testdb::addEngineRows(); }
    void renameOntoATagInUseThenRetry();
    void otherWorkstationChangedTheField_data() { testdb::addEngineRows(); }
    void otherWorkstationChangedTheField();
    void checkOutStampsDateAndUser_data() { testdb::addEngineRows(); }
    void checkOutStampsDateAndUser();
    void closeBoxAsksBeforeDroppingAChange_data() { testdb::addEngineRows(); }
    void closeBoxAsksBeforeDroppingAChange();
};

void TestSpiDetail::opensInItsModes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("save");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, edit", qPrintable(e)) << e << "EditMode" << "SW-0001" << "Change/Close";
        QTest::addRow("%s, add", qPrintable(e)) << e << "AddMode" << "" << "Add/Close";
        QTest::addRow("%s, edit word in other case adds", qPrintable(e)) << e << "editmode" << "" << "Add/Close";
    }
}

// Each mode opens its row; the save button, Add and Suggest follow the mode; the
// captions come from the translations, the drop-downs from the lookup tables, the
// tickets from the item's product.
void TestSpiDetail::opensInItsModes()
{
    CV_START_UP(s);
    QFETCH(QString, mode);
    QFETCH(QString, tag);
    QFETCH(QString, save);
    Opened o(s);
    s.backEnd(QStringLiteral("UPDATE Event SET eventSftProduct = 'Contoso Office Writer' WHERE EventNo IN (1000, 1002)"));
    o.list(QStringLiteral("SW-0001"));

    frm_spiDetail &w = o.detail(mode);
    QCOMPARE(w.windowTitle(), QStringLiteral("Software Product Item Details"));
    QCOMPARE(w.txt_spiTag->text(), tag);
    QCOMPARE(w.cmd_close->text(), save);
    const bool adding = save == QLatin1String("Add/Close");
    QCOMPARE(w.cmd_add->isVisibleTo(&w), adding);
    QCOMPARE(w.cmd_suggest->isEnabled(), adding);
    QCOMPARE(w.tab_spiDetail->currentIndex(), 0);
    QCOMPARE(w.lbl_spiTag->text(), QStringLiteral("Software Asset Tag"));
    QCOMPARE(w.lbl_spiCheckedOutTo->text(), QStringLiteral("Checked Out To"));
    QCOMPARE(w.cmb_spiProduct->currentText(), adding ? QString() : QStringLiteral("Contoso Office Writer"));
    QCOMPARE(w.cmb_spiLocation->currentText(), adding ? QString() : QStringLiteral("Server Room"));
    QCOMPARE(w.lst_problemHistory->rowCount(), adding ? 0 : 2);
    // Only the checked-out drop-down starts with an empty entry.
    QCOMPARE(w.cmb_spiCheckedOutTo->columnText(0, 0), QString());
    QCOMPARE(w.cmb_spiMediaType->columnText(0, 0), QStringLiteral("CD-ROM"));
    QVERIFY(w.cmb_spiProduct->findRow(QStringLiteral("Contoso Image Studio")) >= 0);
    // The hint of the licences box stands on an icon beside it, on the same line.
    const QString hint = QStringLiteral("Press + or - to quickly adjust this field.");
    QCOMPARE(w.txt_spiLicenses->toolTip(), QString());
    const QLabel *icon = nullptr;
    for (const QLabel *label : w.findChildren<QLabel *>())
        if (label->toolTip() == hint)
            icon = label;
    QVERIFY(icon && icon->isVisible() && !icon->pixmap().isNull());
    const QRect box(w.txt_spiLicenses->mapTo(&w, QPoint(0, 0)), w.txt_spiLicenses->size());
    const QRect beside(icon->mapTo(&w, QPoint(0, 0)), icon->size());
    QVERIFY(beside.left() >= box.right() && beside.top() < box.bottom() && beside.bottom() > box.top());

    w.cmd_cancel->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_spiDetail")));
    QCOMPARE(o.row(QStringLiteral("SW-0001"), QStringLiteral("spiLocation, spiHistory")),
             (QStringList{"Server Room", ""}));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// Add stores an item without history and starts the next, which Suggest numbers;
// "Add/Close" stores the last one with a block that lists every column given a value.
// The open list shows each item stored.
void TestSpiDetail::addAndAddClose()
{
    CV_START_UP(s);
    Opened o(s);
    SoftwareList &list = o.list();
    frm_spiDetail &w = o.detail(QStringLiteral("AddMode"));
    w.txt_spiTag->setText(QStringLiteral("SW-0010"));
    w.cmb_spiProduct->setText(QStringLiteral("Fabrikam Backup"));
    w.cmd_add->click();
    QVERIFY(shownKeys(list).contains(QStringLiteral("SW-0010")));
    QCOMPARE(w.txt_spiTag->text(), QString());
    QVERIFY(w.cmd_suggest->isEnabled());

    w.cmd_suggest->click();
    QVERIFY(!w.cmd_suggest->isEnabled());
    const QString suggested = w.txt_spiTag->text();
    QVERIFY(!suggested.isEmpty());
    w.cmb_spiProduct->setText(QStringLiteral("Fabrikam Backup"));
    w.txt_spiLicenses->setText(QStringLiteral("3"));
    pick(w.cmb_spiLocation, QStringLiteral("Warehouse"));
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_spiDetail")));
    QVERIFY(shownKeys(list).contains(suggested));

    QCOMPARE(o.history(QStringLiteral("SW-0010")), QString());
    verifyBlock(o.history(suggested), QString(),
                QStringLiteral("Software Asset Tag:  --> ") + suggested
                    + QStringLiteral("\r\nSoftware Product:  --> Fabrikam Backup\r\n"
                                     "Licenses:  --> 3\r\n"
                                     "Location:  --> Warehouse\r\n"));
}

void TestSpiDetail::requiredFields_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("message");
    for (const QString &e : testdb::engines()) {
        for (const char *button : {"cmd_add", "cmd_close"}) {
            QTest::addRow("%s, %s, no tag", qPrintable(e), button)
                << e << button << "" << "Fabrikam Backup" << "Software Asset Tag is a required field.";
            QTest::addRow("%s, %s, no product", qPrintable(e), button)
                << e << button << "SW-0011" << "" << "Software Product is a required field.";
        }
    }
}

// A new item without its tag or product stores nothing, names the missing field and
// keeps the window open.
void TestSpiDetail::requiredFields()
{
    CV_START_UP(s);
    QFETCH(QString, button);
    QFETCH(QString, tag);
    QFETCH(QString, product);
    QFETCH(QString, message);
    Opened o(s);
    frm_spiDetail &w = o.detail(QStringLiteral("AddMode"));
    w.txt_spiTag->setText(tag);
    w.cmb_spiProduct->setText(product);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.findChild<QPushButton *>(button)->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{message});
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_spiDetail")));
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT COUNT(*) FROM SftProductItem")), QStringList{"2"});
    w.cmd_cancel->click();
}

// A save without a change writes nothing; three fields changed give one block after
// the history there was, one line each in the table's column order, and a cleared
// serial number is stored as Null.
void TestSpiDetail::changeWritesOneBlock()
{
    CV_START_UP(s);
    Opened o(s);
    s.backEnd(QStringLiteral("UPDATE SftProductItem SET spiHistory = 'first' WHERE spiTag = 'SW-0001'"));

    frm_spiDetail &unchanged = o.edit(QStringLiteral("SW-0001"));
    unchanged.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_spiDetail")));
    QCOMPARE(o.history(QStringLiteral("SW-0001")), QStringLiteral("first"));

    frm_spiDetail &w = o.edit(QStringLiteral("SW-0001"));
    pick(w.cmb_spiLocation, QStringLiteral("HQ 1st Floor"));
    w.txt_spiSN->setText(QString());
    w.txt_spiLicenses->setText(QStringLiteral("7"));
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_spiDetail")));
    verifyBlock(o.history(QStringLiteral("SW-0001")), QStringLiteral("first\r\n"),
                QStringLiteral("Licenses: 5 --> 7\r\n"
                               "Serial Number: CW-5512-AX --> \r\n"
                               "Location: Server Room --> HQ 1st Floor\r\n"));
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT COUNT(*) FROM SftProductItem WHERE spiTag = "
                                                               "'SW-0001' AND spiSN IS NULL AND spiLicenses = 7")),
             QStringList{"1"});
}

void TestSpiDetail::renameCarriesTheAllocations_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("newTag");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, another tag", qPrintable(e)) << e << "SW-0100";
        QTest::addRow("%s, letter case only", qPrintable(e)) << e << "sw-0001";
        QTest::addRow("%s, apostrophe", qPrintable(e)) << e << "SW'0001";
    }
}

// A new tag is stored with the row; the allocations follow it through the schema,
// and the history records it.
void TestSpiDetail::renameCarriesTheAllocations()
{
    CV_START_UP(s);
    QFETCH(QString, newTag);
    Opened o(s);
    frm_spiDetail &w = o.edit(QStringLiteral("SW-0001"));
    w.txt_spiTag->setText(newTag);
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_spiDetail")));

    QCOMPARE(o.row(newTag, QStringLiteral("spiTag")), QStringList{newTag});
    QCOMPARE(o.allocations(newTag), ThreeComputers);
    // Keys compare without regard to case: after a change of case alone the file
    // back-end keeps the allocations' spelling, which still names the item.
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT COUNT(*) FROM spiAllocated WHERE spiTagA <> '")
                                                    + QString(newTag).replace(u'\'', QStringLiteral("''")) + u'\''),
             QStringList{"0"});
    verifyBlock(o.history(newTag), QString(), QStringLiteral("Software Asset Tag: SW-0001 --> ") + newTag + "\r\n");
}

// The tag of another item is refused by the store: nothing is stored, the allocations
// stay, and No keeps the window open. Saved again under a free tag, the edit gets one
// block that lists it once, and the allocations follow.
void TestSpiDetail::renameOntoATagInUseThenRetry()
{
    CV_START_UP(s);
    Opened o(s);
    frm_spiDetail &w = o.edit(QStringLiteral("SW-0001"));
    w.txt_spiTag->setText(QStringLiteral("SW-0002"));
    w.txt_spiYear->setText(QStringLiteral("2005"));
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_close->click();

    const ctl::Prompt &box = s.ctx.messages.prompts().at(0);
    QVERIFY2(box.text.endsWith(SaveQuestion), qPrintable(box.text));
    QCOMPARE(box.buttons, ctl::MsgButtons::YesNo);
    QCOMPARE(box.defaultButton, ctl::MsgDefault::Button2);
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_spiDetail")));
    QCOMPARE(o.row(QStringLiteral("SW-0001"), QStringLiteral("spiYear, spiHistory")), (QStringList{"2003", ""}));
    QCOMPARE(o.row(QStringLiteral("SW-0002"), QStringLiteral("spiProduct, spiHistory")),
             (QStringList{"Contoso Image Studio", ""}));
    QCOMPARE(o.allocations(QStringLiteral("SW-0001")), ThreeComputers);

    w.txt_spiTag->setText(QStringLiteral("SW-0300"));
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_spiDetail")));
    verifyBlock(o.history(QStringLiteral("SW-0300")), QString(),
                QStringLiteral("Software Asset Tag: SW-0001 --> SW-0300\r\n"
                               "Product Year: 2003 --> 2005\r\n"));
    QCOMPARE(o.allocations(QStringLiteral("SW-0300")), ThreeComputers);
    QVERIFY(o.allocations(QStringLiteral("SW-0001")).isEmpty());
}

// Another workstation stores the same field after the window read it: the save is
// refused with the locking error in the save box, writes neither the row nor a block,
// and Yes on a second attempt closes the window with the other value kept.
void TestSpiDetail::otherWorkstationChangedTheField()
{
    CV_START_UP(s);
    Opened o(s);
    frm_spiDetail &w = o.edit(QStringLiteral("SW-0001"));
    s.backEnd(QStringLiteral("UPDATE SftProductItem SET spiLocation = 'HQ 2nd Floor' WHERE spiTag = 'SW-0001'"));
    pick(w.cmb_spiLocation, QStringLiteral("Warehouse"));
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_close->click();
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    const QString text = s.ctx.messages.texts().at(0);
    QVERIFY2(text.startsWith(QStringLiteral("-2147217864\n\n")) && text.endsWith(SaveQuestion), qPrintable(text));
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_spiDetail")));
    QCOMPARE(o.row(QStringLiteral("SW-0001"), QStringLiteral("spiLocation, spiHistory")), (QStringList{"HQ 2nd Floor", ""}));

    s.ctx.messages.expect(MsgAnswer::Yes);
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_spiDetail")));
    QCOMPARE(o.row(QStringLiteral("SW-0001"), QStringLiteral("spiLocation, spiHistory")), (QStringList{"HQ 2nd Floor", ""}));
}

// Leaving the checked-out drop-down with a user stamps today and the logged-in user;
// leaving it empty clears both. The contact card opens for the user shown.
void TestSpiDetail::checkOutStampsDateAndUser()
{
    CV_START_UP(s);
    Opened o(s);
    QStringList cards;
    s.session->setWindowOpener(QStringLiteral("frm_userSnapshot"), [&cards](const QStringList &args) { cards << args; });
    frm_spiDetail &w = o.edit(QStringLiteral("SW-0002"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_userInfo->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No Checked Out To was selected!"});

    pick(w.cmb_spiCheckedOutTo, QStringLiteral("mjones"));
    leave(w.cmb_spiCheckedOutTo);
    QCOMPARE(w.txt_spiCheckedOutBy->text(), QStringLiteral("guest"));
    QVERIFY(!w.txt_spiCheckedDate->text().isEmpty());
    w.cmd_userInfo->click();
    QCOMPARE(cards, QStringList{"mjones"});
    w.cmd_close->click();
    const QStringList stored = o.row(QStringLiteral("SW-0002"), QStringLiteral("spiCheckedOutTo, spiCheckedOutBy, spiCheckedDate"));
    QCOMPARE(stored.mid(0, 2), (QStringList{"mjones", "guest"}));
    QVERIFY2(stored.value(2).startsWith(QDate::currentDate().toString(Qt::ISODate)), qPrintable(stored.value(2)));
    QVERIFY2(!stored.value(2).contains(QRegularExpression(QStringLiteral("[1-9]:|:[0-9]*[1-9]"))), qPrintable(stored.value(2)));

    frm_spiDetail &again = o.edit(QStringLiteral("SW-0002"));
    pick(again.cmb_spiCheckedOutTo, QString());
    leave(again.cmb_spiCheckedOutTo);
    again.cmd_close->click();
    QCOMPARE(o.row(QStringLiteral("SW-0002"), QStringLiteral("spiCheckedOutTo, spiCheckedOutBy, spiCheckedDate")),
             (QStringList{"", "", ""}));
}

// The close box drops a typed change only after asking, as Esc does; nothing is stored.
void TestSpiDetail::closeBoxAsksBeforeDroppingAChange()
{
    CV_START_UP(s);
    Opened o(s);
    const QStringList stored = o.row(QStringLiteral("SW-0001"), QStringLiteral("spiSN, spiHistory"));
    frm_spiDetail &w = o.edit(QStringLiteral("SW-0001"));
    closeBoxAsksAboutTheChange(s, w, *w.txt_spiSN, QStringLiteral("SN-CHANGED"));
    QCOMPARE(o.row(QStringLiteral("SW-0001"), QStringLiteral("spiSN, spiHistory")), stored);
}

QTEST_MAIN(TestSpiDetail)
#include "tst_spi_detail.moc"
