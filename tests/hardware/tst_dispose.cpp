/*
 * Checks the disposal dialog for computers and peripherals by clicking through it and then reading
 * the database. Each test starts its own program through CV_START_UP, logs in as guest, opens a
 * list through DisposalList and selects rows in it. The test then hands DisposalList::dispose a
 * function that plays the user while the modal dialog is up. An answer to a message box has to be
 * queued before the click that raises the box. Results are compared as plain strings built by
 * rows, disposedRows and traces, so a missing row, a Null and an emptied reference each show in
 * the text.
 */
#include "correction_dialog.h"
#include "frm_compList.h"
#include "frm_dispose.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "list_fixture.h"
#include "window_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

using ctl::MsgAnswer;
using hardware::frm_dispose;

namespace {

// Expected for text that does not read as a number: "ten", "12A" and a single blank in
// amountIsCheckedFirst.
const QString NotANumber = QStringLiteral("Please insert a numeric value in this field.");

// The rows a query gives, each as its values joined by "|", Null shown as "Null", a
// date as its day.
QStringList rows(StartUp &s, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, s.backEndConnection());
    QStringList rows;
    // A query without rows gives an empty list, which the tests compare with QStringList().
    for (; !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.field(i).value();
            // Null is tested before the type, so a Null reads "Null" in a date column too, and
            // stays distinct from an empty string, which gives "".
            if (db::isNull(v))
                values << QStringLiteral("Null");
            else if (v.typeId() == QMetaType::QDateTime)
                values << v.toDate().toString(Qt::ISODate);
            else
                values << v.toString();
        }
        // Values keep the order of the SELECT, so expected strings must list them the same way, as
        // in "1003|PC-0001|Null" for EventNo, eventCompTag and eventPeriphTag.
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The current day in the form rows() gives to date columns, so it can be joined straight into an
// expected row.
QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// Sorted by tag, so the expected rows do not depend on the order in which the items were disposed
// of.
QStringList disposedRows(StartUp &s)
{
    return rows(s, QStringLiteral("SELECT DispTagNumber, dispDate, dispSaleAmount, DispUserID, DispSN, DispModel, DispVendor, "
                                  "DispNotes FROM Disposed ORDER BY DispTagNumber"));
}

// Everything the database holds of or about an item: its row, its drives, detected
// software and allocations (computers), what refers to it, and its disposal rows.
QStringList traces(StartUp &s, const QString &kind, const QString &tag)
{
    // The queries below hold %1 without quotes, so this has to be a complete SQL literal, with the
    // apostrophe of a tag such as O'HARA-01 escaped.
    const QString t = db::Dialect::textLiteral(tag);
    // Both branches keep the Disposed query last, because failureLeavesTheItemWhole reads it with
    // last(). The lookups of referring peripherals and tickets are sorted so that two snapshots
    // can be compared as text.
    const QStringList queries =
        kind == QLatin1String("Computer")
            ? QStringList{QStringLiteral("SELECT compTag, compSN, compModel FROM Computer WHERE compTag = %1"),
                          QStringLiteral("SELECT cdLetter, cdFS FROM ComputerDisk WHERE cdCompTag = %1"),
                          QStringLiteral("SELECT sftProduct FROM SftLicense WHERE compTag = %1"),
                          QStringLiteral("SELECT spiTagA FROM spiAllocated WHERE compTagA = %1"),
                          QStringLiteral("SELECT periphTag FROM Peripheral WHERE periphCompTag = %1 ORDER BY periphTag"),
                          QStringLiteral("SELECT EventNo FROM Event WHERE eventCompTag = %1 ORDER BY EventNo"),
                          QStringLiteral("SELECT DispTagNumber FROM Disposed WHERE DispTagNumber = %1")}
            : QStringList{QStringLiteral("SELECT periphTag, periphCompTag, periphSN FROM Peripheral WHERE periphTag = %1"),
                          QStringLiteral("SELECT EventNo FROM Event WHERE eventPeriphTag = %1 ORDER BY EventNo"),
                          QStringLiteral("SELECT DispTagNumber FROM Disposed WHERE DispTagNumber = %1")};
    QStringList found;
    // The label is the first word after " FROM ": "SELECT cdLetter, cdFS FROM ComputerDisk WHERE
    // ..." gives "ComputerDisk: ". The entry stays when the query finds nothing, so a computer
    // gives seven entries and a peripheral three, whatever is left of them.
    for (const QString &q : queries)
        found << q.section(QStringLiteral(" FROM "), 1).section(QLatin1Char(' '), 0, 0) + QStringLiteral(": ")
                     + rows(s, q.arg(t)).join(QLatin1Char(','));
    return found;
}

// The list the dialog works on, as the program has it: the computer list itself, or a
// list window under the peripheral list's name over Peripheral, which opens the
// dialog by name as the peripheral list does.
class DisposalList {
public:
    // Log in and insert the rows the list should show before constructing this, as the list is
    // opened here. The StartUp is kept by reference and must outlive the object.
    DisposalList(StartUp &s, const QString &kind) : m_s(s), m_kind(kind)
    {
        // Windows are opened by name here and in dispose(), so registration comes first for both
        // kinds.
        hardware::registerWindows(*s.session);
        if (kind == QLatin1String("Computer")) {
            // The window is opened through the session and then looked up by its name; this object
            // only points to it and does not own it.
            s.session->openWindow(QStringLiteral("frm_compList"), {QString()});
            m_window = qobject_cast<lists::ListWindow *>(ctl::findForm(QStringLiteral("frm_compList")));
        } else {
            lists::ListDefinition d;
            d.windowName = QStringLiteral("frm_periphList");
            d.caption = QStringLiteral("Peripheral List");
            d.table = QStringLiteral("Peripheral");
            d.defaultSort = QStringLiteral(" ORDER BY periphTag");
            d.recordKind = QStringLiteral("Peripheral");
            // The tests for failing and missing items select three rows at once, which needs a
            // list that allows it.
            d.features |= lists::ListDefinition::MultiSelect;
            m_periphList = std::make_unique<TestListWindow>(*s.session, d);
            m_periphList->ShowMe();
            m_window = m_periphList.get();
        }
        // A QVERIFY here would only return from the constructor and let the test go on. Stopping
        // the program means the other methods can use m_window without checking it.
        if (!m_window)
            qFatal("the list did not open");
    }

    lists::ListWindow &window() { return *m_window; }
    QStringList keys() const
    {
        // Rows are read from top to bottom, so the position of a tag in the result is also its row
        // number; select() depends on that.
        QStringList keys;
        for (int r = 0; r < m_window->ctList1->rowCount(); ++r)
            keys << m_window->ctList1->cellText(r, 1);
        return keys;
    }
    QStringList selectedKeys() const
    {
        // Gives the tags in the order selectedRows() reports the rows, taken from the same column
        // as keys().
        QStringList keys;
        for (int r : m_window->ctList1->selectedRows())
            keys << m_window->ctList1->cellText(r, 1);
        return keys;
    }
    // Replaces the selection with the given tags. Each tag must be in the list, since indexOf
    // gives -1 for one that is not.
    void select(const QStringList &tags)
    {
        ctl::ListControl &list = *m_window->ctList1;
        // Starts from no selected row, so rows selected earlier do not join the new ones.
        list.setSelectedRow(-1);
        for (const QString &tag : tags)
            list.setRowSelected(int(keys().indexOf(tag)), true);
    }
    // Dispose of the list, with `work` as the user of the dialog it opens.
    void dispose(const std::function<void(frm_dispose &)> &work)
    {
        // Queued before the dialog is opened, because the opening call does not come back until
        // the dialog ends. By the time dispose() returns, `work` has run and the database can be
        // checked. `work` is captured by copy, so the stored handler does not depend on the
        // parameter.
        m_s.ctx.modals.expect([work](QDialog &d) {
            auto *dialog = qobject_cast<frm_dispose *>(&d);
            if (!dialog) {
                // qFail only records the failure and does not leave the function, so the handler
                // still has to return a result to end the unexpected dialog.
                QTest::qFail("the dialog shown is not the disposal dialog", __FILE__, __LINE__);
                return int(QDialog::Rejected);
            }
            work(*dialog);
            // The result is whatever the clicks made in `work` left in the dialog.
            return d.result();
        });
        // Computers go through the list's own button; the cast holds because the constructor
        // opened frm_compList for this kind. Peripherals open the dialog by name, with the kind as
        // its argument.
        if (m_kind == QLatin1String("Computer"))
            static_cast<hardware::frm_compList &>(*m_window).cmd_dispose->click();
        else
            m_s.session->openWindow(QStringLiteral("frm_dispose"), {QStringLiteral("Peripheral")});
    }

private:
    StartUp &m_s;
    QString m_kind;
    std::unique_ptr<TestListWindow> m_periphList;
    // Not owned: points either to m_periphList or to the computer list opened through the session.
    // Not null once the constructor is done.
    lists::ListWindow *m_window = nullptr;
};

}

// The class has no fields, so no test depends on what another left behind. Each test slot has a
// _data slot with the same name, which supplies the engine and any further columns that the test
// fetches.
class TestDispose : public QObject {
    Q_OBJECT

private slots:
    // The expected date in M/d/yyyy and amounts such as 1,250.75 are written the United States
    // way; without this the outcome could follow the locale of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void disposesEverySelectedComputer_data() { testdb::addEngineRows(); }
    void disposesEverySelectedComputer();
    void disposesAPeripheral_data() { testdb::addEngineRows(); }
    void disposesAPeripheral();
    void failureLeavesTheItemWhole_data();
    void failureLeavesTheItemWhole();
    void missingItemIsSkippedAndNamed_data();
    void missingItemIsSkippedAndNamed();
    void amountIsCheckedFirst_data();
    void amountIsCheckedFirst();
    void amountBeyondTheCurrencyRangeIsRefused_data();
    void amountBeyondTheCurrencyRangeIsRefused();
    void cancelAsksFirst_data();
    void cancelAsksFirst();
    void notesKeepWithinTheirColumn_data() { testdb::addEngineRows(); }
    void notesKeepWithinTheirColumn();
    void spellCheckCorrectsTheNotes_data() { testdb::addEngineRows(); }
    void spellCheckCorrectsTheNotes();
};

// Three computers, one with drives, detected and allocated software, an attached
// peripheral and a ticket, one with an apostrophe in its tag and no serial number,
// model or vendor: each goes with its drives, software and allocations, its
// peripheral and ticket stay without the reference, and each gets exactly one
// Disposed row. The list is refilled and the dialog closes, without a message.
void TestDispose::disposesEverySelectedComputer()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // Two apostrophes in an SQL text stand for one, so the tag is O'HARA-01. The columns left out
    // are the ones expected as Null in its Disposed row.
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compUserID) VALUES ('O''HARA-01', 'ohara')"));
    // Gives this tag a child row too, so the removal of drives is also tried with an apostrophe in
    // the key.
    s.backEnd(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES ('O''HARA-01', 'C:')"));
    DisposalList list(s, QStringLiteral("Computer"));
    list.select({"O'HARA-01", "PC-0001", "PC-0003"});

    list.dispose([&](frm_dispose &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Dispose of Computer(s)"));
        QCOMPARE(d.lbl_dispDate->text(), QStringLiteral("Disposal Date"));
        QCOMPARE(d.lbl_dispSaleAmount->text(), QStringLiteral("Sale Amount"));
        QCOMPARE(d.lbl_dispNotes->text(), QStringLiteral("Notes"));
        QCOMPARE(d.txt_dispDate->text(), QDate::currentDate().toString(QStringLiteral("M/d/yyyy")));
        QVERIFY(!d.txt_dispDate->isEnabled());
        QCOMPARE(d.txt_dispSaleAmount->text(), QStringLiteral("0"));
        QCOMPARE(d.txt_dispNotes->toPlainText(), QString());
        // Typed with a trailing zero that is not part of the number: it reads back as 125.5 below.
        d.txt_dispSaleAmount->setText(QStringLiteral("125.50"));
        d.txt_dispNotes->setPlainText(QStringLiteral("Sold to staff\nwith keyboard"));
        d.cmd_dispose->click();
    });

    // Shows that the dialog did open; otherwise the checks inside the function above would have
    // been passed over unnoticed.
    QVERIFY(s.ctx.modals.verifyAllUsed());
    // The box uses a bare line feed, the column stores carriage return and line feed.
    const QString notes = QStringLiteral("Sold to staff\r\nwith keyboard");
    QCOMPARE(disposedRows(s), (QStringList{
                                  "O'HARA-01|" + today() + "|125.5|guest|Null|Null|Null|" + notes,
                                  "PC-0001|" + today() + "|125.5|guest|SN7781|OptiDesk 7|Northwind Computers|" + notes,
                                  "PC-0003|" + today() + "|125.5|guest|NB5512|ProBook 12|Northwind Computers|" + notes,
                              }));
    for (const QString tag : {"O'HARA-01", "PC-0001", "PC-0003"})
        QCOMPARE(traces(s, QStringLiteral("Computer"), tag),
                 (QStringList{"Computer: ", "ComputerDisk: ", "SftLicense: ", "spiAllocated: ", "Peripheral: ", "Event: ",
                              "Disposed: " + tag}));
    // The empty "Peripheral: " entries above would look the same if the peripherals had been
    // deleted, so their rows are read here by their own tags.
    QCOMPARE(rows(s, QStringLiteral("SELECT periphTag, periphCompTag FROM Peripheral WHERE periphTag IN ('MN-0001', 'MN-0002') "
                                    "ORDER BY periphTag")),
             (QStringList{"MN-0001|Null", "MN-0002|Null"}));
    // The same proof for the ticket: it still exists, and only its computer is Null.
    QCOMPARE(rows(s, QStringLiteral("SELECT EventNo, eventCompTag FROM Event WHERE EventNo = 1000")), QStringList{"1000|Null"});
    // The others are as they were.
    QCOMPARE(rows(s, QStringLiteral("SELECT cdCompTag FROM ComputerDisk ORDER BY cdCompTag")),
             (QStringList{"PC-0002", "SRV-0001"}));
    QCOMPARE(list.keys(), (QStringList{"PC-0002", "SRV-0001"}));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// A peripheral goes; its ticket stays without the reference; its computer keeps
// everything; its Disposed row carries its own serial number, model and vendor. An
// empty amount is no sale, and empty notes are none.
void TestDispose::disposesAPeripheral()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // This ticket refers to both a computer and the peripheral, so the test can show that only the
    // peripheral reference is cleared.
    s.backEnd(QStringLiteral("INSERT INTO Event (EventNo, eventCompTag, eventPeriphTag) VALUES (1003, 'PC-0001', 'MN-0001')"));
    // Taken after the ticket is added and before the disposal, so 1003 is in its Event entry.
    const QStringList computer = traces(s, QStringLiteral("Computer"), QStringLiteral("PC-0001"));
    DisposalList list(s, QStringLiteral("Peripheral"));
    list.select({"MN-0001"});

    list.dispose([&](frm_dispose &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Dispose of Peripheral(s)"));
        // Clears the "0" the dialog starts with, so the stored 0 comes from an empty box.
        d.txt_dispSaleAmount->clear();
        d.cmd_dispose->click();
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(disposedRows(s), QStringList{"MN-0001|" + today() + "|0|guest|V17-118|View 17|Northwind Computers|Null"});
    QCOMPARE(traces(s, QStringLiteral("Peripheral"), QStringLiteral("MN-0001")),
             (QStringList{"Peripheral: ", "Event: ", "Disposed: MN-0001"}));
    QCOMPARE(rows(s, QStringLiteral("SELECT EventNo, eventCompTag, eventPeriphTag FROM Event WHERE EventNo = 1003")),
             QStringList{"1003|PC-0001|Null"});
    // Expected is the snapshot with MN-0001 taken out of its Peripheral entry. The other six
    // entries have to match unchanged, ticket 1003 among them.
    QCOMPARE(traces(s, QStringLiteral("Computer"), QStringLiteral("PC-0001")),
             QStringList(computer).replaceInStrings(QStringLiteral("Peripheral: MN-0001"), QStringLiteral("Peripheral: ")));
    QCOMPARE(list.keys(), (QStringList{"MN-0002", "PR-0001"}));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

void TestDispose::failureLeavesTheItemWhole_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    for (const QString &e : testdb::engines()) {
        // Starts a data row with the engine already filled in, and returns it so that each call
        // below appends the other four values in column order.
        const auto row = [&e](const char *name) -> QTestData & { return QTest::addRow("%s, %s", qPrintable(e), name) << e; };
        // The condition picks the row whose change is refused: OLD is the row before an UPDATE or
        // DELETE, NEW the one an INSERT brings. Each condition names the second of the three
        // selected tags.
        row("computer's tickets") << "Computer" << "UPDATE" << "Event" << "OLD.eventCompTag = 'PC-0002'";
        row("computer's peripherals") << "Computer" << "UPDATE" << "Peripheral" << "OLD.periphCompTag = 'PC-0002'";
        row("computer") << "Computer" << "DELETE" << "Computer" << "OLD.compTag = 'PC-0002'";
        row("computer's drives") << "Computer" << "DELETE" << "ComputerDisk" << "OLD.cdCompTag = 'PC-0002'";
        row("computer's allocations") << "Computer" << "DELETE" << "spiAllocated" << "OLD.compTagA = 'PC-0002'";
        row("computer's disposal") << "Computer" << "INSERT" << "Disposed" << "NEW.DispTagNumber = 'PC-0002'";
        row("peripheral's tickets") << "Peripheral" << "UPDATE" << "Event" << "OLD.eventPeriphTag = 'MN-0002'";
        row("peripheral") << "Peripheral" << "DELETE" << "Peripheral" << "OLD.periphTag = 'MN-0002'";
        row("peripheral's disposal") << "Peripheral" << "INSERT" << "Disposed" << "NEW.DispTagNumber = 'MN-0002'";
    }
}

// Of three selected items the second is refused at one of its statements: the first
// stays disposed, the second is wholly as it was (row, children, references, no
// Disposed row), the third is not touched. The refusal is shown; the dialog stays
// open with the items not yet disposed still selected, and a second Dispose, once
// the cause is gone, disposes of exactly those.
void TestDispose::failureLeavesTheItemWhole()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    QFETCH(QString, statement);
    QFETCH(QString, table);
    QFETCH(QString, condition);
    logInAsGuest(s);
    const bool computers = kind == QLatin1String("Computer");
    const QStringList tags = computers ? QStringList{"PC-0001", "PC-0002", "PC-0003"}
                                       : QStringList{"MN-0001", "MN-0002", "PR-0001"};
    // Every statement of the second item has a row to change.
    s.backEnd(QStringLiteral("UPDATE Peripheral SET periphCompTag = 'PC-0002' WHERE periphTag = 'PR-0001'"));
    s.backEnd(QStringLiteral("INSERT INTO Event (EventNo, eventPeriphTag) VALUES (1003, 'MN-0001')"));
    // The refusal on Event for MN-0002 depends on a row holding that tag; without this ticket
    // there would be nothing to refuse.
    s.backEnd(QStringLiteral("INSERT INTO Event (EventNo, eventPeriphTag) VALUES (1004, 'MN-0002')"));
    QList<QStringList> before;
    for (const QString &tag : tags)
        before << traces(s, kind, tag);
    // Set after the preparing statements and the snapshots, so that it meets only the work of the
    // dialog.
    refuse(s, statement, table, condition);
    DisposalList list(s, kind);
    list.select(tags);

    list.dispose([&](frm_dispose &d) {
        s.ctx.messages.expect(MsgAnswer::Ok);
        d.cmd_dispose->click();
        // A failed QCOMPARE returns from the function it stands in. In a function of their own,
        // these checks can fail and the lines after them still run, so the refusal is lifted and
        // the dialog gets its second click.
        [&] {
            const QList<ctl::Prompt> &shown = s.ctx.messages.prompts();
            QCOMPARE(shown.size(), 1);
            // The box starts with an error number, then a blank line, then the text. Any number is
            // accepted, and only the refusal text is fixed.
            QVERIFY2(shown.at(0).text.contains(QRegularExpression(QStringLiteral("^-?\\d+\n\n.*") + RefusedForTest)),
                     qPrintable(shown.at(0).text));
            QCOMPARE(shown.at(0).icon, ctl::MsgIcon::None);
            QCOMPARE(d.result(), 0);
            // last() is the Disposed entry. The first item is already stored, so each item is
            // settled separately and a later failure does not undo it.
            QCOMPARE(traces(s, kind, tags.at(0)).last(), QStringLiteral("Disposed: ") + tags.at(0));
            QCOMPARE(traces(s, kind, tags.at(1)), before.at(1));
            QCOMPARE(traces(s, kind, tags.at(2)), before.at(2));
            QCOMPARE(list.selectedKeys(), tags.mid(1));
        }();
        // Must come before the second click, for which no message is expected.
        stopRefusing(s, table);
        d.cmd_dispose->click();
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
    // Each tag appears exactly once, so the second click did not dispose of the first item again.
    QCOMPARE(rows(s, QStringLiteral("SELECT DispTagNumber FROM Disposed ORDER BY DispTagNumber")), tags);
    for (const QString &tag : tags)
        QVERIFY(!list.keys().contains(tag));
}

void TestDispose::missingItemIsSkippedAndNamed_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, computer", qPrintable(e)) << e << "Computer";
        QTest::addRow("%s, peripheral", qPrintable(e)) << e << "Peripheral";
    }
}

// An item deleted on another workstation after the list was filled is passed over,
// with no Disposed row, and named when the others are done.
void TestDispose::missingItemIsSkippedAndNamed()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    logInAsGuest(s);
    const bool computers = kind == QLatin1String("Computer");
    const QStringList tags = computers ? QStringList{"PC-0001", "PC-0002", "PC-0003"}
                                       : QStringList{"MN-0001", "MN-0002", "PR-0001"};
    DisposalList list(s, kind);
    list.select(tags);
    // Runs after the list was filled and the rows selected, so the dialog is given a tag whose row
    // is already gone.
    s.backEnd(QStringLiteral("DELETE FROM %1 WHERE %2 = '%3'")
                  .arg(kind, computers ? QStringLiteral("compTag") : QStringLiteral("periphTag"), tags.at(1)));

    list.dispose([&](frm_dispose &d) {
        s.ctx.messages.expect(MsgAnswer::Ok);
        d.cmd_dispose->click();
    });

    // The third item is disposed of although the second was missing: unlike a refused statement, a
    // missing item does not stop the run.
    QCOMPARE(rows(s, QStringLiteral("SELECT DispTagNumber FROM Disposed ORDER BY DispTagNumber")),
             (QStringList{tags.at(0), tags.at(2)}));
    QCOMPARE(s.ctx.messages.texts(),
             QStringList{QStringLiteral("These items were not disposed of because they are no longer in the database; "
                                        "another workstation may have disposed of or deleted them:\n\n")
                         + tags.at(1)});
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Exclamation);
    // The missing tag is gone from the list as well, because the list is filled again from the
    // database.
    for (const QString &tag : tags)
        QVERIFY(!list.keys().contains(tag));
}

void TestDispose::amountIsCheckedFirst_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    for (const QString &e : testdb::engines()) {
        // An empty box counts as 0, while the single blank of the next row is refused as no
        // number. Accepted amounts are compared as read back, so "1,250.75" becomes 1250.75, and a
        // negative amount is allowed.
        QTest::addRow("%s, empty", qPrintable(e)) << e << "" << "0";
        QTest::addRow("%s, blank", qPrintable(e)) << e << " " << "";
        QTest::addRow("%s, decimals", qPrintable(e)) << e << "12.5" << "12.5";
        QTest::addRow("%s, thousands", qPrintable(e)) << e << "1,250.75" << "1250.75";
        QTest::addRow("%s, negative", qPrintable(e)) << e << "-25" << "-25";
        QTest::addRow("%s, word", qPrintable(e)) << e << "ten" << "";
        QTest::addRow("%s, trailing letter", qPrintable(e)) << e << "12A" << "";
    }
}

// The amount is checked before any item is touched: a text that is no number is
// refused with nothing disposed and the dialog open with the text selected; an empty
// box is no sale.
void TestDispose::amountIsCheckedFirst()
{
    CV_START_UP(s);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    logInAsGuest(s);
    DisposalList list(s, QStringLiteral("Computer"));
    list.select({"PC-0001"});
    const QStringList before = traces(s, QStringLiteral("Computer"), QStringLiteral("PC-0001"));

    list.dispose([&](frm_dispose &d) {
        d.txt_dispSaleAmount->setText(typed);
        // The message is expected only for refused texts; accepted ones must go through without
        // one.
        if (stored.isEmpty())
            s.ctx.messages.expect(MsgAnswer::Ok);
        d.cmd_dispose->click();
        if (stored.isEmpty()) {
            [&] {
                QCOMPARE(s.ctx.messages.texts(), QStringList{NotANumber});
                QCOMPARE(d.result(), 0);
                // With the whole text selected, the next key typed replaces it.
                QCOMPARE(d.txt_dispSaleAmount->selectedText(), typed);
                QCOMPARE(traces(s, QStringLiteral("Computer"), QStringLiteral("PC-0001")), before);
            }();
            // A refusal leaves the dialog open, so it is ended through Cancel, which asks its own
            // question and needs a Yes.
            s.ctx.messages.expect(MsgAnswer::Yes);
            d.cmd_cancel->click();
        }
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(rows(s, QStringLiteral("SELECT dispSaleAmount FROM Disposed")),
             stored.isEmpty() ? QStringList() : QStringList{stored});
}

void TestDispose::amountBeyondTheCurrencyRangeIsRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    for (const QString &e : testdb::engines()) {
        // 1e16 is a valid number and so passes the numeric check, but it lies beyond the limit of
        // about 9.22e14. The refusal therefore has a different text from the one for "ten".
        QTest::addRow("%s, 1e16", qPrintable(e)) << e << "1e16";
        QTest::addRow("%s, -1e16", qPrintable(e)) << e << "-1e16";
    }
}

// An amount the money column cannot hold is refused the same way on both engines:
// one error box, the item wholly in place, no Disposed row, the dialog open.
void TestDispose::amountBeyondTheCurrencyRangeIsRefused()
{
    CV_START_UP(s);
    QFETCH(QString, typed);
    logInAsGuest(s);
    DisposalList list(s, QStringLiteral("Computer"));
    list.select({"PC-0001"});
    const QStringList before = traces(s, QStringLiteral("Computer"), QStringLiteral("PC-0001"));

    list.dispose([&](frm_dispose &d) {
        d.txt_dispSaleAmount->setText(typed);
        s.ctx.messages.expect(MsgAnswer::Ok);
        d.cmd_dispose->click();
        [&] {
            // The same text is expected for both signs and on each engine.
            QCOMPARE(s.ctx.messages.texts(),
                     QStringList{"-2147217887\n\nMultiple-step operation generated errors: an amount is outside "
                                 "the currency range (-922,337,203,685,477.5807 to 922,337,203,685,477.5807)."});
            QCOMPARE(d.result(), 0);
            QCOMPARE(traces(s, QStringLiteral("Computer"), QStringLiteral("PC-0001")), before);
        }();
        s.ctx.messages.expect(MsgAnswer::Yes);
        d.cmd_cancel->click();
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(rows(s, QStringLiteral("SELECT DispTagNumber FROM Disposed")), QStringList());
}

void TestDispose::cancelAsksFirst_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("sure");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, Cancel, No", qPrintable(e)) << e << "cmd_cancel" << false;
        QTest::addRow("%s, Cancel, Yes", qPrintable(e)) << e << "cmd_cancel" << true;
        QTest::addRow("%s, Esc in the notes, Yes", qPrintable(e)) << e << "Esc" << true;
        QTest::addRow("%s, closing the window, No", qPrintable(e)) << e << "close" << false;
    }
}

// Cancel, Esc and closing the window ask first; Yes closes with nothing changed, No
// keeps the dialog with what was typed.
void TestDispose::cancelAsksFirst()
{
    CV_START_UP(s);
    QFETCH(QString, how);
    QFETCH(bool, sure);
    logInAsGuest(s);
    DisposalList list(s, QStringLiteral("Computer"));
    list.select({"PC-0001"});

    list.dispose([&](frm_dispose &d) {
        d.txt_dispSaleAmount->setText(QStringLiteral("40"));
        d.txt_dispNotes->setPlainText(QStringLiteral("to the school"));
        // The answer is queued first because each of the three ways out raises the question at
        // once.
        s.ctx.messages.expect(sure ? MsgAnswer::Yes : MsgAnswer::No);
        if (how == QLatin1String("Esc"))
            QTest::keyClick(d.txt_dispNotes, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            d.close();
        else
            d.cmd_cancel->click();
        [&] {
            QCOMPARE(s.ctx.messages.texts(), QStringList{"Are you sure you want to cancel?"});
            QCOMPARE(s.ctx.messages.prompts().at(0).buttons, ctl::MsgButtons::YesNo);
            QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Question);
            QCOMPARE(d.result(), sure ? int(QDialog::Rejected) : 0);
            QCOMPARE(d.txt_dispSaleAmount->text(), QStringLiteral("40"));
            QCOMPARE(d.txt_dispNotes->toPlainText(), QStringLiteral("to the school"));
        }();
        // After a No the dialog is still up, and dispose() cannot return until it ends, so it is
        // cancelled again with a Yes.
        if (!sure) {
            s.ctx.messages.expect(MsgAnswer::Yes);
            d.cmd_cancel->click();
        }
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(rows(s, QStringLiteral("SELECT compTag FROM Computer WHERE compTag = 'PC-0001'")), QStringList{"PC-0001"});
    QVERIFY(disposedRows(s).isEmpty());
}

// DispNotes holds 255 characters, a line break stored as two: what is typed or
// pasted beyond them is taken back where it went in, so the row always takes the
// notes.
void TestDispose::notesKeepWithinTheirColumn()
{
    CV_START_UP(s);
    logInAsGuest(s);
    DisposalList list(s, QStringLiteral("Computer"));
    list.select({"PC-0001"});
    const QString lines = QStringLiteral("line\n").repeated(40); // 240 characters stored
    QString kept;

    list.dispose([&](frm_dispose &d) {
        d.txt_dispNotes->setPlainText(lines);
        d.txt_dispNotes->setFocus();
        // Typing at the start rather than the end shows which characters give way: the new ones,
        // not the tail of the existing notes.
        d.txt_dispNotes->moveCursor(QTextCursor::Start);
        QTest::keyClicks(d.txt_dispNotes, QStringLiteral("0123456789abcdefghij"));
        kept = d.txt_dispNotes->toPlainText();
        d.cmd_dispose->click();
    });

    // 40 lines of 4 letters and a two-character break take 240 of the 255 places, leaving 15. Of
    // the 20 characters typed, "0123456789abcde" stays and "fghij" is taken back.
    QCOMPARE(kept, QStringLiteral("0123456789abcde") + lines);
    // What is stored is longer than what the box shows: each of the 40 breaks gains a character,
    // which makes exactly 255.
    QString stored = kept;
    stored.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QCOMPARE(rows(s, QStringLiteral("SELECT DispNotes FROM Disposed")), QStringList{stored});
}

// The notes go through the session's spell checker; its corrections replace them.
void TestDispose::spellCheckCorrectsTheNotes()
{
    CV_START_UP(s);
    logInAsGuest(s);
    DisposalList list(s, QStringLiteral("Computer"));
    list.select({"PC-0001"});

    list.dispose([&](frm_dispose &d) {
        d.txt_dispNotes->setPlainText(QStringLiteral("Teh monitor\ngoes with it"));
        // This second dialog opens while the disposal dialog is still running, so its handler is
        // queued from inside the first one, before the click on cmd_spell. It corrects the one
        // word the checker is expected to stop at, "Teh".
        s.ctx.modals.expect([](QDialog &spelling) {
            auto *dialog = qobject_cast<spell::CorrectionDialog *>(&spelling);
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->txt_changeTo->setText(QStringLiteral("The"));
            dialog->cmd_change->click();
            return spelling.result();
        });
        // Answers the closing "Spell Check Complete" box, which also comes up during the click.
        s.ctx.messages.expect(MsgAnswer::Ok);
        d.cmd_spell->click();
        [&] {
            // The line break has to survive when the corrected text is put back.
            QCOMPARE(d.txt_dispNotes->toPlainText(), QStringLiteral("The monitor\ngoes with it"));
            QCOMPARE(s.ctx.messages.texts(), QStringList{"Spell Check Complete"});
        }();
        d.cmd_dispose->click();
    });

    // Covers both dialogs, so it fails too if the correction dialog did not appear.
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(rows(s, QStringLiteral("SELECT DispNotes FROM Disposed")), QStringList{"The monitor\r\ngoes with it"});
}

// Supplies main() with the QApplication that widgets need. The moc include follows because a class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestDispose)
#include "tst_dispose.moc"
