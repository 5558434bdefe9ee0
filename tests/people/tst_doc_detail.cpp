#include "drop_down.h"
#include "frm_docDetail.h"
#include "frm_docList.h"
#include "list_control.h"
#include "list_fixture.h"
#include "people_windows.h"
#include "window_registry.h"

#include <QApplication>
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
using people::frm_docDetail;
using people::frm_docList;

namespace {

const QString Header = QStringLiteral("TIME STAMP: [^\r\n]+ -- Modified by guest\r\n");
const QString SaveQuestion = QStringLiteral("\n\nDo you wish to cancel this update and close the form?");
const QString StampColumns = QStringLiteral("docCheckedOutTo, docCheckedOutBy, docCheckedOutDate");

// The session logged in as guest, the windows registered, the contact card answered
// by a stand-in that notes whose card was asked for.
struct Opened {
    explicit Opened(StartUp &s) : s(s)
    {
        logInAsGuest(s);
        people::registerWindows(*s.session);
        s.session->setWindowOpener(QStringLiteral("frm_userSnapshot"), [this](const QStringList &args) { cards << args; });
    }

    // A window a failed check left open goes before the session it works on.
    ~Opened()
    {
        if (QWidget *w = ctl::findForm(QStringLiteral("frm_docDetail")))
            w->close();
    }

    frm_docList &list(const QString &current = QString())
    {
        s.session->openWindow(QStringLiteral("frm_docList"), {});
        auto &w = *static_cast<frm_docList *>(ctl::findForm(QStringLiteral("frm_docList")));
        w.ctList1->setSelectedRow(w.ctList1->findRow(current, -1, 1, false));
        return w;
    }

    frm_docDetail &detail(const QString &mode)
    {
        s.session->openWindow(QStringLiteral("frm_docDetail"), {mode});
        auto *w = qobject_cast<frm_docDetail *>(ctl::findForm(QStringLiteral("frm_docDetail")));
        if (!w)
            qFatal("the documentation window did not open");
        return *w;
    }

    frm_docDetail &edit(const QString &tag)
    {
        list(tag);
        return detail(QStringLiteral("EditMode"));
    }

    QStringList row(const QString &tag, const QString &columns)
    {
        const auto rows = db::textRows(s.backEndConnection(), QStringLiteral("SELECT ") + columns
                                                                  + QStringLiteral(" FROM Documentation WHERE docTag = '")
                                                                  + QString(tag).replace(u'\'', QStringLiteral("''")) + u'\'');
        return rows.empty() ? QStringList() : rows.front();
    }

    QString history(const QString &tag) { return row(tag, QStringLiteral("docHistory")).value(0); }

    StartUp &s;
    QStringList cards;
};

void pick(ctl::DropDown *combo, const QString &entry)
{
    combo->setCurrentIndex(combo->findRow(entry));
}

// The focus leaves the control, as Tab or a click elsewhere in the window makes it.
void leave(QWidget *control)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(control, &out);
}

// The history is what was there before and one block of exactly these lines.
void verifyBlock(const QString &history, const QString &before, const QString &lines)
{
    const QRegularExpression block(QStringLiteral("^") + QRegularExpression::escape(before) + Header
                                   + QRegularExpression::escape(lines) + u'$');
    QVERIFY2(block.match(history).hasMatch(), qPrintable(history));
}

// The captions of the lines of the one block of a history, in order.
QStringList blockCaptions(const QString &history)
{
    QStringList captions;
    for (const QString &line : history.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("TIME STAMP: ")))
            captions << line.section(QStringLiteral(": "), 0, 0);
    return captions;
}

}

class TestDocDetail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void opensInItsModes_data();
    void opensInItsModes();
    void addAndAddClose_data() { testdb::addEngineRows(); }
    void addAndAddClose();
    void requiredTag_data();
    void requiredTag();
    void addWithATagInUseKeepsTheEntry_data() { testdb::addEngineRows(); }
    void addWithATagInUseKeepsTheEntry();
    void suggest_data();
    void suggest();
    void changeWritesOneBlock_data() { testdb::addEngineRows(); }
    void changeWritesOneBlock();
    void failedSaveRetriedWritesOneBlock_data() { testdb::addEngineRows(); }
    void failedSaveRetriedWritesOneBlock();
    void checkOutStamp_data();
    void checkOutStamp();
    void contactCardOfTheBorrower_data() { testdb::addEngineRows(); }
    void contactCardOfTheBorrower();
    void closeBoxAsksBeforeDroppingAChange_data() { testdb::addEngineRows(); }
    void closeBoxAsksBeforeDroppingAChange();
};

void TestDocDetail::opensInItsModes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("save");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, edit", qPrintable(e)) << e << "EditMode" << "DOC-0002" << "Change/Close";
        QTest::addRow("%s, add", qPrintable(e)) << e << "AddMode" << "" << "Add/Close";
        QTest::addRow("%s, edit word in other case adds", qPrintable(e)) << e << "editmode" << "" << "Add/Close";
    }
}

// Each mode opens its row; the save button, Add and Suggest follow the mode; the
// captions come from the translations and the drop-downs from the active lookup
// values, the borrower's led by an empty entry.
void TestDocDetail::opensInItsModes()
{
    CV_START_UP(s);
    QFETCH(QString, mode);
    QFETCH(QString, tag);
    QFETCH(QString, save);
    Opened o(s);
    s.backEnd(QStringLiteral("UPDATE tbl_user SET userActive = 0 WHERE userID = 'mjones'"));
    o.list(QStringLiteral("DOC-0002"));

    frm_docDetail &w = o.detail(mode);
    QCOMPARE(w.windowTitle(), QStringLiteral("Documentation Details"));
    QCOMPARE(w.txt_docTag->text(), tag);
    QCOMPARE(w.cmd_close->text(), save);
    const bool adding = save == QLatin1String("Add/Close");
    QCOMPARE(w.cmd_add->isVisibleTo(&w), adding);
    QCOMPARE(w.cmd_suggest->isEnabled(), adding);
    QCOMPARE(w.tab_docDetail->currentIndex(), 0);
    QCOMPARE(w.lbl_docTag->text(), QStringLiteral("Document Tag"));
    QCOMPARE(w.lbl_docCheckedOutTo->text(), QStringLiteral("Checked Out To"));
    QCOMPARE(w.customFields->lbl_userDrop[0]->text(), QStringLiteral("Document Drop-down 1"));
    QCOMPARE(w.cmb_docCheckedOutTo->currentText(), adding ? QString() : QStringLiteral("aobrien"));
    QCOMPARE(w.txt_docCheckedOutBy->text(), adding ? QString() : QStringLiteral("jsmith"));
    QCOMPARE(w.txt_docCheckedOutDate->text(), adding ? QString() : QStringLiteral("6/1/2004"));
    QVERIFY(!w.txt_docCheckedOutBy->isEnabled());
    QCOMPARE(w.cmb_docCheckedOutTo->columnText(0, 0), QString());
    QVERIFY(w.cmb_docCheckedOutTo->findRow(QStringLiteral("guest")) > 0);
    QCOMPARE(w.cmb_docCheckedOutTo->findRow(QStringLiteral("mjones")), -1);
    QCOMPARE(w.cmb_docType->columnText(0, 0), QStringLiteral("Book"));
    QVERIFY(w.cmb_docPublisher->findRow(QStringLiteral("Contoso Software")) >= 0);

    w.cmd_cancel->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_docDetail")));
    QCOMPARE(o.row(QStringLiteral("DOC-0002"), StampColumns + QStringLiteral(", docHistory")),
             (QStringList{"aobrien", "jsmith", o.row(QStringLiteral("DOC-0002"), QStringLiteral("docCheckedOutDate")).value(0), ""}));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// Add stores an item without history and starts the next; "Add/Close" stores the last
// one with a block that lists every column given a value. The open list shows each
// item stored.
void TestDocDetail::addAndAddClose()
{
    CV_START_UP(s);
    Opened o(s);
    frm_docList &list = o.list();
    frm_docDetail &w = o.detail(QStringLiteral("AddMode"));
    w.txt_docTag->setText(QStringLiteral("DOC-0010"));
    w.txt_docISBN->setText(QStringLiteral("0-7356-1234-5"));
    w.cmd_suggest->click();
    w.txt_docTag->setText(QStringLiteral("DOC-0010"));
    w.cmd_add->click();
    QVERIFY(shownKeys(list).contains(QStringLiteral("DOC-0010")));
    QCOMPARE(w.txt_docTag->text(), QString());
    QCOMPARE(w.txt_docISBN->text(), QString());
    QVERIFY(w.cmd_suggest->isEnabled());
    QVERIFY(w.cmd_add->isVisibleTo(&w));

    w.txt_docTag->setText(QStringLiteral("DOC-0011"));
    pick(w.cmb_docType, QStringLiteral("Manual"));
    w.customFields->txt_userNum[0]->setText(QStringLiteral("3"));
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_docDetail")));
    QCOMPARE(shownKeys(list), (QStringList{"DOC-0001", "DOC-0002", "DOC-0010", "DOC-0011"}));

    QCOMPARE(o.row(QStringLiteral("DOC-0010"), QStringLiteral("docISBN, docHistory")), (QStringList{"0-7356-1234-5", ""}));
    verifyBlock(o.history(QStringLiteral("DOC-0011")), QString(),
                QStringLiteral("Document Tag:  --> DOC-0011\r\n"
                               "Document Type:  --> Manual\r\n"
                               "Document Number 1:  --> 3\r\n"));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

void TestDocDetail::requiredTag_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    for (const QString &e : testdb::engines())
        for (const char *button : {"cmd_add", "cmd_close"})
            QTest::addRow("%s, %s", qPrintable(e), button) << e << button;
}

// A new item without its tag stores nothing, names the field by its caption and
// keeps the window open on what was entered.
void TestDocDetail::requiredTag()
{
    CV_START_UP(s);
    QFETCH(QString, button);
    Opened o(s);
    frm_docDetail &w = o.detail(QStringLiteral("AddMode"));
    w.txt_docISBN->setText(QStringLiteral("0-7356-1234-5"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.findChild<QPushButton *>(button)->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"Document Tag is a required field."});
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Information);
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_docDetail")));
    QCOMPARE(w.txt_docISBN->text(), QStringLiteral("0-7356-1234-5"));
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT COUNT(*) FROM Documentation")), QStringList{"2"});
    w.cmd_cancel->click();
}

// Add with the tag of another item shows the store's refusal and keeps the entry, so
// that a corrected tag stores it.
void TestDocDetail::addWithATagInUseKeepsTheEntry()
{
    CV_START_UP(s);
    Opened o(s);
    frm_docDetail &w = o.detail(QStringLiteral("AddMode"));
    w.txt_docTag->setText(QStringLiteral("doc-0001"));
    w.txt_docISBN->setText(QStringLiteral("0-7356-1234-5"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_add->click();
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Exclamation);
    QVERIFY2(s.ctx.messages.texts().at(0).startsWith(QStringLiteral("3022\n\n")), qPrintable(s.ctx.messages.texts().at(0)));
    QCOMPARE(w.txt_docTag->text(), QStringLiteral("doc-0001"));
    QCOMPARE(w.txt_docISBN->text(), QStringLiteral("0-7356-1234-5"));
    QCOMPARE(o.row(QStringLiteral("DOC-0001"), QStringLiteral("docISBN")), QStringList{""});

    w.txt_docTag->setText(QStringLiteral("DOC-0012"));
    w.cmd_add->click();
    QCOMPARE(o.row(QStringLiteral("DOC-0012"), QStringLiteral("docISBN")), QStringList{"0-7356-1234-5"});
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    w.cmd_cancel->click();
}

void TestDocDetail::suggest_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("emptyTable");
    QTest::addColumn<QString>("suggested");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, after the greatest tag", qPrintable(e)) << e << false << "DOC-3";
        QTest::addRow("%s, empty register", qPrintable(e)) << e << true << "1000";
    }
}

// Suggest writes the next free tag into the new item once, and is offered again for
// the next item after Add.
void TestDocDetail::suggest()
{
    CV_START_UP(s);
    QFETCH(bool, emptyTable);
    QFETCH(QString, suggested);
    Opened o(s);
    if (emptyTable)
        s.backEnd(QStringLiteral("DELETE FROM Documentation"));
    frm_docDetail &w = o.detail(QStringLiteral("AddMode"));
    w.cmd_suggest->click();
    QCOMPARE(w.txt_docTag->text(), suggested);
    QVERIFY(!w.cmd_suggest->isEnabled());
    w.cmd_add->click();
    QCOMPARE(o.row(suggested, QStringLiteral("docTag")), QStringList{suggested});
    QVERIFY(w.cmd_suggest->isEnabled());
    QVERIFY(s.ctx.messages.prompts().isEmpty());
    w.cmd_cancel->click();
}

// A save without a change writes nothing; changed fields give one block after the
// history there was, one line each in the table's column order (the notes whole,
// old and new), and an emptied field is stored as Null.
void TestDocDetail::changeWritesOneBlock()
{
    CV_START_UP(s);
    Opened o(s);
    s.backEnd(QStringLiteral("UPDATE Documentation SET docHistory = 'first', docNotes = 'Shelf 3' WHERE docTag = 'DOC-0001'"));

    frm_docDetail &unchanged = o.edit(QStringLiteral("DOC-0001"));
    unchanged.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_docDetail")));
    QCOMPARE(o.history(QStringLiteral("DOC-0001")), QStringLiteral("first"));

    frm_docDetail &w = o.edit(QStringLiteral("DOC-0001"));
    pick(w.cmb_docLocation, QStringLiteral("Warehouse"));
    w.txt_docDescription->setText(QString());
    w.txt_docNotes->setPlainText(QStringLiteral("Shelf 3\nsecond copy lent out"));
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_docDetail")));
    verifyBlock(o.history(QStringLiteral("DOC-0001")), QStringLiteral("first\r\n"),
                QStringLiteral("Description: RackServ 2 Installation Guide --> \r\n"
                               "Location: Server Room --> Warehouse\r\n"
                               "Notes: Shelf 3 --> Shelf 3\r\nsecond copy lent out\r\n"));
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT COUNT(*) FROM Documentation WHERE docTag = "
                                                               "'DOC-0001' AND docDescription IS NULL")),
             QStringList{"1"});
}

// The tag of another item is refused by the store: nothing is stored and No keeps
// the window open. Saved again under a free tag, the edit gets one block that lists
// each change once.
void TestDocDetail::failedSaveRetriedWritesOneBlock()
{
    CV_START_UP(s);
    Opened o(s);
    frm_docDetail &w = o.edit(QStringLiteral("DOC-0001"));
    w.txt_docTag->setText(QStringLiteral("DOC-0002"));
    w.txt_docISBN->setText(QStringLiteral("0-7356-1234-5"));
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_close->click();

    const ctl::Prompt &box = s.ctx.messages.prompts().at(0);
    QVERIFY2(box.text.startsWith(QStringLiteral("3022\n\n")) && box.text.endsWith(SaveQuestion), qPrintable(box.text));
    QCOMPARE(box.buttons, ctl::MsgButtons::YesNo);
    QCOMPARE(box.defaultButton, ctl::MsgDefault::Button2);
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_docDetail")));
    QCOMPARE(w.tab_docDetail->currentIndex(), 0);
    QCOMPARE(o.row(QStringLiteral("DOC-0001"), QStringLiteral("docISBN, docHistory")), (QStringList{"", ""}));
    QCOMPARE(o.row(QStringLiteral("DOC-0002"), QStringLiteral("docISBN, docHistory")), (QStringList{"", ""}));

    w.txt_docTag->setText(QStringLiteral("DOC-0300"));
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_docDetail")));
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    verifyBlock(o.history(QStringLiteral("DOC-0300")), QString(),
                QStringLiteral("Document Tag: DOC-0001 --> DOC-0300\r\n"
                               "ISBN:  --> 0-7356-1234-5\r\n"));
    QVERIFY(o.row(QStringLiteral("DOC-0001"), QStringLiteral("docTag")).isEmpty());
}

void TestDocDetail::checkOutStamp_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("tag");
    // Each text in turn is put into the borrower drop-down, which is then left.
    QTest::addColumn<QStringList>("borrowers");
    // Borrower, checked out by, checked out date ("today" for the day of the test).
    QTest::addColumn<QStringList>("stored");
    // The captions of the lines of the block written; none: no block.
    QTest::addColumn<QStringList>("changes");
    const QStringList stamp{"Checked Out To", "Checked Out By", "Checked Out Date"};
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, first borrower", qPrintable(e))
            << e << "DOC-0001" << QStringList{"mjones"} << QStringList{"mjones", "guest", "today"} << stamp;
        QTest::addRow("%s, another borrower", qPrintable(e))
            << e << "DOC-0002" << QStringList{"mjones"} << QStringList{"mjones", "guest", "today"} << stamp;
        QTest::addRow("%s, tabbed through", qPrintable(e))
            << e << "DOC-0002" << QStringList{"aobrien", "aobrien"} << QStringList{"aobrien", "jsmith", "2004-06-01"}
            << QStringList{};
        QTest::addRow("%s, same borrower in other letters", qPrintable(e))
            << e << "DOC-0002" << QStringList{"AOBRIEN"} << QStringList{"aobrien", "jsmith", "2004-06-01"}
            << QStringList{};
        QTest::addRow("%s, changed and changed back", qPrintable(e))
            << e << "DOC-0002" << QStringList{"mjones", "aobrien"} << QStringList{"aobrien", "jsmith", "2004-06-01"}
            << QStringList{};
        QTest::addRow("%s, returned", qPrintable(e))
            << e << "DOC-0002" << QStringList{""} << QStringList{"", "", ""} << stamp;
        QTest::addRow("%s, returned and lent again", qPrintable(e))
            << e << "DOC-0002" << QStringList{"", "mjones"} << QStringList{"mjones", "guest", "today"} << stamp;
        QTest::addRow("%s, nobody left nobody", qPrintable(e))
            << e << "DOC-0001" << QStringList{""} << QStringList{"", "", ""} << QStringList{};
    }
}

// Leaving the borrower drop-down stamps the check-out (today, the logged-in user) only
// when it holds another borrower than before; no borrower clears the stamp, and the
// borrower as stored brings its stored stamp back. The save stores the stamp and
// lists what changed.
void TestDocDetail::checkOutStamp()
{
    CV_START_UP(s);
    QFETCH(QString, tag);
    QFETCH(QStringList, borrowers);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, changes);
    Opened o(s);
    frm_docDetail &w = o.edit(tag);
    for (const QString &borrower : borrowers) {
        const int entry = w.cmb_docCheckedOutTo->findRow(borrower);
        if (entry >= 0 && w.cmb_docCheckedOutTo->columnText(entry, 0) == borrower)
            w.cmb_docCheckedOutTo->setCurrentIndex(entry);
        else
            w.cmb_docCheckedOutTo->setEditText(borrower);
        leave(w.cmb_docCheckedOutTo);
    }
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_docDetail")));
    QVERIFY(s.ctx.messages.prompts().isEmpty());

    QStringList row = o.row(tag, StampColumns);
    // The date alone: no time of day is stored with it.
    QVERIFY2(!row[2].contains(QRegularExpression(QStringLiteral("[1-9]:|:[0-9]*[1-9]"))), qPrintable(row[2]));
    row[2] = row[2].left(10);
    if (stored[2] == QLatin1String("today"))
        stored[2] = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(row, stored);
    QCOMPARE(blockCaptions(o.history(tag)), changes);
}

// The contact card is the borrower's, not the user's who checked the item out;
// without a borrower the window says so by the field's caption.
void TestDocDetail::contactCardOfTheBorrower()
{
    CV_START_UP(s);
    Opened o(s);
    frm_docDetail &w = o.edit(QStringLiteral("DOC-0002"));
    w.cmd_userInfo->click();
    QCOMPARE(o.cards, QStringList{"aobrien"});

    pick(w.cmb_docCheckedOutTo, QString());
    leave(w.cmb_docCheckedOutTo);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_userInfo->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No Checked Out To was selected!"});
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Information);
    QCOMPARE(o.cards, QStringList{"aobrien"});
    w.cmd_cancel->click();
}

// The close box drops a typed change only after asking, as Esc does; nothing is stored.
void TestDocDetail::closeBoxAsksBeforeDroppingAChange()
{
    CV_START_UP(s);
    Opened o(s);
    frm_docDetail &w = o.edit(QStringLiteral("DOC-0001"));
    closeBoxAsksAboutTheChange(s, w, *w.txt_docISBN, QStringLiteral("0-7356-1234-5"));
    QCOMPARE(o.row(QStringLiteral("DOC-0001"), QStringLiteral("docISBN, docHistory")), (QStringList{"", ""}));
}

QTEST_MAIN(TestDocDetail)
#include "tst_doc_detail.moc"
