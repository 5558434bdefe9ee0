#include "../hardware/comp_detail_fixture.h"
#include "bas_cvSQL.h"
#include "comp_detail_lists.h"
#include "frm_ComputerDiskDetail.h"
#include "frm_allocateSft.h"
#include "frm_listFilter.h"
#include "software_windows.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>

using ctl::MsgAnswer;
using ctl::MsgIcon;
using software::frm_allocateSft;

namespace {

QStringList allocatedTo(StartUp &s, const QString &compTag)
{
    return firstColumn(s.backEndConnection(),
                       QStringLiteral("SELECT spiTagA FROM spiAllocated WHERE compTagA = %1 ORDER BY spiTagA").arg(lit(compTag)));
}

QStringList keys(const ctl::ListControl &list)
{
    QStringList k;
    for (int r = 0; r < list.rowCount(); ++r)
        k << list.cellText(r, 1);
    return k;
}

// Selects exactly these rows, the first as the current one.
void select(ctl::ListControl &list, const QList<int> &rows)
{
    list.setSelectedRow(rows.isEmpty() ? -1 : rows.first());
    for (const int r : rows)
        list.setRowSelected(r, true);
}

// The computer open in the computer window on its software page, showing the software
// allocated to it; the page's Allocate button opens the dialog, which `work` then uses.
struct SoftwarePage {
    SoftwarePage(StartUp &s, const QString &tag) : s(s), list(s)
    {
        software::registerWindows(*s.session);
        w = editComputer(s, list, tag);
        if (!w)
            return;
        w->tab_compDetail->setCurrentIndex(2);
        w->lists().opt_sftAllocated->click();
    }
    QStringList shown() const { return keys(*w->lists().lst_compSoftware); }
    // Presses Allocate on the software page; `work` uses the dialog while it is shown.
    void allocate(std::function<void(frm_allocateSft &)> work)
    {
        s.ctx.modals.expect([work](QDialog &d) {
            auto *dialog = qobject_cast<frm_allocateSft *>(&d);
            if (!dialog) {
                QTest::qFail("not the allocation dialog", __FILE__, __LINE__);
                return int(QDialog::Rejected);
            }
            work(*dialog);
            return dialog->result();
        });
        w->lists().cmd_sftAdd->click();
    }

    StartUp &s;
    CompList list;
    QPointer<frm_compDetail> w;
};

}

class TestAllocateSft : public QObject {
    Q_OBJECT

private slots:
    void allocatesTheSelectedItems_data() { testdb::addEngineRows(); }
    void allocatesTheSelectedItems();
    void closingWithoutAllocating_data();
    void closingWithoutAllocating();
    void aRefusalKeepsTheDialogOpen_data() { testdb::addEngineRows(); }
    void aRefusalKeepsTheDialogOpen();
    void filtersAndSorts_data() { testdb::addEngineRows(); }
    void filtersAndSorts();
    void refusedWithoutAComputer_data() { testdb::addEngineRows(); }
    void refusedWithoutAComputer();
    void customFieldTypedLastIsSavedWithTheRest_data() { testdb::addEngineRows(); }
    void customFieldTypedLastIsSavedWithTheRest();
};

// Three items selected, the second already allocated to the computer: the first and
// the third are allocated without a word, tags with apostrophes as typed, and the
// computer's software list shows all three when the dialog has closed.
void TestAllocateSft::allocatesTheSelectedItems()
{
    CV_COMPUTER_SESSION(s);
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-O''5')"));
    s.backEnd(QStringLiteral("INSERT INTO SftProductItem (spiTag, spiProduct) VALUES ('SW-''3', 'Tailspin Notes')"));
    s.backEnd(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('SW-0001', 'PC-O''5')"));
    SoftwarePage page(s, QStringLiteral("PC-O'5"));
    QVERIFY(page.w);
    QCOMPARE(page.shown(), QStringList{"SW-0001"});

    bool stillShown = false;
    page.allocate([&](frm_allocateSft &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral(" Allocate Software"));
        QCOMPARE(d.lbl_listInfo->text(), QStringLiteral("3 record(s)"));
        QCOMPARE(keys(*d.ctList1), (QStringList{"SW-'3", "SW-0001", "SW-0002"}));
        QVERIFY(!d.cmd_removeFilters->isEnabled());
        select(*d.ctList1, {0, 1, 2});
        d.cmd_allocate->click();
        stillShown = d.isVisible();
    });

    QVERIFY(!stillShown);
    QCOMPARE(s.ctx.modals.shown().last(), QStringLiteral("frm_allocateSft"));
    QCOMPARE(allocatedTo(s, QStringLiteral("PC-O'5")), (QStringList{"SW-'3", "SW-0001", "SW-0002"}));
    QCOMPARE(page.shown(), (QStringList{"SW-'3", "SW-0001", "SW-0002"}));
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

void TestAllocateSft::closingWithoutAllocating_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("refreshed");
    for (const QString &engine : testdb::engines()) {
        const QByteArray e = engine.toLatin1();
        QTest::newRow(e + ": allocate without a selection")
            << engine << "cmd_allocate" << QStringList{"No selection was made."} << true;
        QTest::newRow(e + ": cancel") << engine << "cmd_cancel" << QStringList{} << false;
    }
}

// Allocate with no current row says so and Cancel says nothing; neither writes a
// row, both close the dialog, and only Allocate refreshes the computer's list (here
// it then shows what another workstation allocated meanwhile).
void TestAllocateSft::closingWithoutAllocating()
{
    QFETCH(QString, button);
    QFETCH(QStringList, texts);
    QFETCH(bool, refreshed);
    CV_COMPUTER_SESSION(s);
    SoftwarePage page(s, QStringLiteral("PC-0001"));
    QVERIFY(page.w);
    const QStringList before = allocatedTo(s, QStringLiteral("PC-0001"));
    if (!texts.isEmpty())
        s.ctx.messages.expect(MsgAnswer::Ok);

    bool stillShown = true;
    page.allocate([&](frm_allocateSft &d) {
        s.backEnd(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('SW-0002', 'PC-0001')"));
        d.ctList1->setSelectedRow(-1);
        d.findChild<QPushButton *>(button)->click();
        stillShown = d.isVisible();
    });

    QVERIFY(!stillShown);
    QCOMPARE(s.ctx.messages.texts(), texts);
    QCOMPARE(allocatedTo(s, QStringLiteral("PC-0001")), (QStringList{"SW-0001", "SW-0002"}));
    QCOMPARE(page.shown(), (refreshed ? QStringList{"SW-0001", "SW-0002"} : before));
}

// An item another workstation deleted after the list was filled is refused: the box
// shows the back-end's description with the exclamation icon, the items before it
// stay allocated, the dialog stays open and the computer's list is not refreshed.
// Cancel then closes the dialog.
void TestAllocateSft::aRefusalKeepsTheDialogOpen()
{
    CV_COMPUTER_SESSION(s);
    s.backEnd(QStringLiteral("INSERT INTO SftProductItem (spiTag) VALUES ('SW-0003')"));
    SoftwarePage page(s, QStringLiteral("PC-0001"));
    QVERIFY(page.w);
    s.ctx.messages.expect(MsgAnswer::Ok);

    bool stillShown = false;
    page.allocate([&](frm_allocateSft &d) {
        QCOMPARE(keys(*d.ctList1), (QStringList{"SW-0001", "SW-0002", "SW-0003"}));
        s.backEnd(QStringLiteral("DELETE FROM SftProductItem WHERE spiTag = 'SW-0003'"));
        select(*d.ctList1, {1, 2});
        d.cmd_allocate->click();
        stillShown = d.isVisible();
        d.cmd_cancel->click();
    });

    QVERIFY(stillShown);
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    const ctl::Prompt &box = s.ctx.messages.prompts().first();
    QCOMPARE(box.icon, MsgIcon::Exclamation);
    QVERIFY2(box.text.endsWith(QLatin1String("\n\n")) && box.text.size() > 2, qPrintable(box.text));
    QCOMPARE(allocatedTo(s, QStringLiteral("PC-0001")), (QStringList{"SW-0001", "SW-0002"}));
    QCOMPARE(page.shown(), QStringList{"SW-0001"});
}

// The dialog's own filter narrows the items and says so in the caption, a filter that
// matches nothing leaves "0 record(s)", Remove Filters brings every item back; a
// header clicked twice sorts by that column ascending, then descending.
void TestAllocateSft::filtersAndSorts()
{
    CV_COMPUTER_SESSION(s);
    SoftwarePage page(s, QStringLiteral("PC-0002"));
    QVERIFY(page.w);

    const auto filterOn = [&](const QString &product) {
        s.ctx.modals.expect([product](QDialog &d) {
            auto &f = static_cast<frm_listFilter &>(d);
            const int at = f.cmb_field[0]->findText(QStringLiteral("sftProductItem.Software Product"), Qt::MatchFixedString);
            if (at < 0)
                QTest::qFail("no product field", __FILE__, __LINE__);
            f.cmb_field[0]->setCurrentIndex(at);
            f.cmb_op[0]->setCurrentIndex(f.cmb_op[0]->findText(QStringLiteral("=")));
            f.txt_val[0]->setText(product);
            f.cmd_OK->click();
            return int(QDialog::Accepted);
        });
    };
    page.allocate([&](frm_allocateSft &d) {
        filterOn(QStringLiteral("Contoso Image Studio"));
        d.cmd_addFilters->click();
        QCOMPARE(keys(*d.ctList1), QStringList{"SW-0002"});
        QCOMPARE(d.lbl_listInfo->text(), QStringLiteral("1 record(s)"));
        QVERIFY(d.windowTitle().endsWith(QLatin1String(" (Filtered)")));
        QVERIFY(d.cmd_removeFilters->isEnabled());

        filterOn(QStringLiteral("Nothing Of That Name"));
        d.cmd_addFilters->click();
        QCOMPARE(d.lbl_listInfo->text(), QStringLiteral("0 record(s)"));

        d.cmd_removeFilters->click();
        QCOMPARE(keys(*d.ctList1), (QStringList{"SW-0001", "SW-0002"}));
        QVERIFY(!d.cmd_removeFilters->isEnabled());

        // The products: "Contoso Image Studio" for SW-0002, "Contoso Office Writer" for SW-0001.
        int product = 0;
        while (product < d.ctList1->columnCount() && d.ctList1->columnTitle(product) != QLatin1String("Software Product"))
            ++product;
        emit d.ctList1->headerClicked(product);
        QCOMPARE(d.listSort, QStringLiteral(" ORDER BY spiProduct"));
        QCOMPARE(keys(*d.ctList1), (QStringList{"SW-0002", "SW-0001"}));
        emit d.ctList1->headerClicked(product);
        QCOMPARE(d.listSort, QStringLiteral(" ORDER BY spiProduct DESC"));
        QCOMPARE(keys(*d.ctList1), (QStringList{"SW-0001", "SW-0002"}));
        d.cmd_cancel->click();
    });
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

// Opened by name with no computer window, the dialog says plainly why it cannot
// allocate and does not show.
void TestAllocateSft::refusedWithoutAComputer()
{
    CV_COMPUTER_SESSION(s);
    software::registerWindows(*s.session);
    s.ctx.messages.expect(MsgAnswer::Ok);
    const QStringList dialogsBefore = s.ctx.modals.shown();
    s.session->openWindow(QStringLiteral("frm_allocateSft"));
    QCOMPARE(s.ctx.messages.texts(), QStringList{QStringLiteral("There is no computer to allocate the software to. Open the "
                                                                "computer in its window and give it a tag, then allocate again.")});
    QCOMPARE(s.ctx.modals.shown(), dialogsBefore);
}

// One window's road: a drive added, a peripheral attached through the peripheral
// list and software allocated through the dialog, then a value typed into Text 1 of
// the custom fields, Tab and Change/Close at once. The value is stored and the
// history holds its line after the queued peripheral line.
void TestAllocateSft::customFieldTypedLastIsSavedWithTheRest()
{
    CV_COMPUTER_SESSION(s);
    s.backEnd(QStringLiteral("UPDATE Computer SET compHistory = NULL WHERE compTag = 'PC-0001'"));
    SoftwarePage page(s, QStringLiteral("PC-0001"));
    QVERIFY(page.w);
    frm_compDetail &w = *page.w;
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    w.tab_compDetail->setCurrentIndex(3);
    s.ctx.modals.expect([](QDialog &d) {
        auto *drive = qobject_cast<hardware::frm_ComputerDiskDetail *>(&d);
        if (!drive) {
            QTest::qFail("not the drive dialog", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        drive->txt_cdLetter->setText(QStringLiteral("E:"));
        drive->cmd_close->click();
        return d.result();
    });
    w.lists().cmd_addDrive->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());

    w.lists().cmd_addPeripheral->click();
    auto *picker = qobject_cast<lists::ListWindow *>(ctl::findForm(QStringLiteral("frm_periphList")));
    QVERIFY(picker);
    picker->ctList1->setSelectedRow(picker->ctList1->findRow(QStringLiteral("PR-0001"), -1, 1, false, true));
    picker->cmd_edit->click();
    QCoreApplication::processEvents();
    QVERIFY(w.newHist.contains(QStringLiteral("Manually allocated peripheral tagged PR-0001\r\n")));

    w.tab_compDetail->setCurrentIndex(2);
    page.allocate([&](frm_allocateSft &d) {
        select(*d.ctList1, {d.ctList1->findRow(QStringLiteral("SW-0002"), -1, 1, false, true)});
        d.cmd_allocate->click();
    });
    QVERIFY(allocatedTo(s, QStringLiteral("PC-0001")).contains(QStringLiteral("SW-0002")));

    w.tab_compDetail->setCurrentIndex(4);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *text1 = w.findChild<QLineEdit *>(QStringLiteral("txt_compUserTxt1"));
    QTest::mouseClick(text1, Qt::LeftButton);
    QVERIFY(text1->hasFocus());
    QTest::keyClicks(text1, QStringLiteral("Rack 7"));
    QTest::keyClick(text1, Qt::Key_Tab);
    QTest::mouseClick(w.cmd_close, Qt::LeftButton);
    QTRY_VERIFY(!page.w);

    QCOMPARE(s.ctx.messages.texts(), QStringList{});
    QCOMPARE(value(s, QStringLiteral("SELECT compUserTxt1 FROM Computer WHERE compTag = 'PC-0001'")), QStringLiteral("Rack 7"));
    const QString written = history(s, QStringLiteral("PC-0001"));
    const QString caption = bas_cvSQL::getFieldCaption(s.session->translationRs, QStringLiteral("computer"),
                                                       QStringLiteral("compUserTxt1"));
    QVERIFY2(written.endsWith(QStringLiteral("Manually allocated peripheral tagged PR-0001\r\n") + caption
                              + QStringLiteral(":  --> Rack 7\r\n")),
             qPrintable(written));
}

QTEST_MAIN(TestAllocateSft)
#include "tst_allocate_sft.moc"
