/*
 * Works the column settings window from an open computer list and compares what it shows with what
 * it stores. Its ctList1 holds the hidden columns and ctList2 the displayed ones in order; buttons
 * and double clicks move entries between them. The tests log in, open a list, open the settings
 * from it and then save or cancel. Checks of a save read the rows of tbl_listColumns from the
 * back-end, where 999 marks a hidden column.
 */
#include "frm_listBoxSettings.h"
#include "list_control.h"
#include "list_fixture.h"
#include "window_registry.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using ctl::MsgAnswer;

namespace {

QStringList entries(const ctl::ListControl &list)
{
    QStringList e;
    for (int r = 0; r < list.rowCount(); ++r)
        e << list.rowText(r);
    return e;
}

// Starts at column 1, because column 0 shows no field: seven displayed fields make eight columns.
QStringList titles(const ctl::ListControl &list)
{
    QStringList t;
    for (int c = 1; c < list.columnCount(); ++c)
        t << list.columnTitle(c);
    return t;
}

// The user's settings of the computer list as "field order width", by field.
QStringList stored(StartUp &s)
{
    // Sorted by field and not by order, so that snapshots from before and after a save line up row
    // by row. A row reads, for example, "compRAM 6 77".
    return firstColumn(s.backEndConnection(),
                       QStringLiteral("SELECT lcField || ' ' || CAST(lcOrder AS VARCHAR(10)) || ' ' || "
                                      "CAST(lcWidth AS VARCHAR(10)) FROM tbl_listColumns "
                                      "WHERE lcUserID = 'guest' AND lcTable = 'Computer' ORDER BY lcField"));
}

// Looks the window up by name after the click. The cast gives null when no such window is open, so
// callers check the result before using it.
frm_listBoxSettings *openSettings(TestListWindow &w)
{
    w.cmd_configureList->click();
    return qobject_cast<frm_listBoxSettings *>(ctl::findForm(QStringLiteral("frm_listBoxSettings")));
}

// The row must exist, because the buttons clicked next act on the selection. A failed check marks
// the test as failed but returns only from this helper.
void select(ctl::ListControl *list, const QString &entry)
{
    const int row = list->findRow(entry, -1, 1, false);
    QVERIFY2(row >= 0, qPrintable(entry));
    list->setSelectedRow(row);
}

// Guest's displayed columns at the start, in list order. The tests rely on the positions: row 0 is
// the key, row 3 is Model and row 6 is the last.
const QStringList Shown{"Computer Tag (compTag)",     "Computer Name (compName)", "Assigned User (compUserID)",
                        "Model (compModel)",          "Manufacturer (compManufacturer)", "Location (compLocation)",
                        "Operating System (compOS)"};

}

// Qt Test pairs each test with the slot of the same name ending in _data, and runs it once for
// each engine row added there. A new test needs such a slot too.
class TestColumnSettings : public QObject {
    Q_OBJECT

private slots:
    // A window left open by a failed test would outlive its session.
    void cleanup() { delete ctl::findForm(QStringLiteral("frm_listBoxSettings")); }

    void showsTheUsersColumnsInTwoLists_data() { testdb::addEngineRows(); }
    void showsTheUsersColumnsInTwoLists();
    void firstDisplayedColumnNeverMoves_data() { testdb::addEngineRows(); }
    void firstDisplayedColumnNeverMoves();
    void saveWritesTheOrderAndTheListFollows_data() { testdb::addEngineRows(); }
    void saveWritesTheOrderAndTheListFollows();
    void cancelWritesNothing_data() { testdb::addEngineRows(); }
    void cancelWritesNothing();
    void failedSaveWritesNothing_data() { testdb::addEngineRows(); }
    void failedSaveWritesNothing();
    void columnWithoutCaptionKeepsItsOrder_data() { testdb::addEngineRows(); }
    void columnWithoutCaptionKeepsItsOrder();
};

// Checks the contents of both lists first, then what a repeated ShowMe does to a window that is
// already open.
void TestColumnSettings::showsTheUsersColumnsInTwoLists()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    frm_listBoxSettings *settings = openSettings(w);
    QVERIFY(settings);
    QCOMPARE(settings->windowTitle(), QStringLiteral("Computer List Settings"));
    QVERIFY(settings->isVisible());
    QCOMPARE(entries(*settings->ctList2), Shown);
    QCOMPARE(settings->ctList2->rowTag(0), QStringLiteral("compTag"));
    // The grey has 150 in each of its three bytes, 9868950 as one number. Only the fixed first row
    // has it; -1 is the value of a row without a colour of its own.
    QCOMPARE(settings->ctList2->rowColour(0), 150L | (150L << 8) | (150L << 16));
    QCOMPARE(settings->ctList2->rowColour(1), -1L);
    // The hidden columns, by caption.
    const QStringList available = entries(*settings->ctList1);
    // Seven of the 44 computer columns are displayed, which leaves 37 here.
    QCOMPARE(available.size(), 44 - 7);
    QCOMPARE(available.first(), QStringLiteral("BIOS Date (compBiosDate)"));
    QCOMPARE(available.last(), QStringLiteral("Warranty (Months) (compWarrantyLength)"));

    // Asked again for the same table it only comes forward; for another it shows that.
    settings->cmd_moveIn->click();
    // The test had selected no row for the click before this, so the count stays at seven. The
    // lower-case name still means the table already shown.
    settings->ShowMe(QStringLiteral("computer"));
    QCOMPARE(settings->ctList2->rowCount(), 7);
    select(settings->ctList1, QStringLiteral("BIOS Date (compBiosDate)"));
    settings->cmd_moveIn->click();
    settings->ShowMe(QStringLiteral("computer"));
    // Seven and the one moved in. A reload by the repeated ShowMe would have dropped the unsaved
    // move and brought back seven.
    QCOMPARE(settings->ctList2->rowCount(), 8);
    settings->ShowMe(QStringLiteral("Peripheral"));
    QCOMPARE(settings->windowTitle(), QStringLiteral("Peripheral List Settings"));
    QCOMPARE(settings->ctList2->rowTag(0).toLower(), QStringLiteral("periphtag"));
    QVERIFY(settings->ctList1->findRow(QStringLiteral("BIOS Date (compBiosDate)"), -1, 1, false) < 0);

    settings->cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1006});
    settings->cmd_cancel->click();
}

// The first displayed column is the record's key: it cannot be moved out, moved
// down or passed by a row moving up.
void TestColumnSettings::firstDisplayedColumnNeverMoves()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    frm_listBoxSettings *settings = openSettings(w);
    QVERIFY(settings);
    ctl::ListControl *shown = settings->ctList2;

    shown->setSelectedRow(0);
    settings->cmd_moveOut->click();
    settings->cmd_down->click();
    settings->cmd_up->click();
    // The signal is emitted directly, in place of a mouse double click on the key's row.
    emit shown->rowDoubleClicked(0);
    // Row 1 moving up would push the key down to second place, so this is refused as well.
    shown->setSelectedRow(1);
    settings->cmd_up->click();
    QCOMPARE(entries(*shown), Shown);

    // Row 2, compUserID, changes places with compName in row 1, and the selection goes along with
    // the moved entry.
    shown->setSelectedRow(2);
    settings->cmd_up->click();
    QCOMPARE(shown->selectedRow(), 1);
    QCOMPARE(shown->rowTag(1), QStringLiteral("compUserID"));
    QCOMPARE(shown->rowTag(2), QStringLiteral("compName"));
    // The grey stays with the first row.
    QCOMPARE(shown->rowColour(1), -1L);
    // Row 6 is the last of seven, so Down has nowhere to move it.
    shown->setSelectedRow(6);
    settings->cmd_down->click();
    QCOMPARE(shown->selectedRow(), 6);
    QCOMPARE(shown->rowTag(6), QStringLiteral("compOS"));

    // A double click below the rows moves nothing.
    emit settings->ctList1->rowDoubleClicked(-1);
    emit shown->rowDoubleClicked(-1);
    QCOMPARE(shown->rowCount(), 7);
    settings->cmd_cancel->click();
}

// Save/Close numbers the displayed columns 1, 2, 3 … in their list order and the
// others 999, leaves the widths alone, closes, and the open list shows the new
// columns with their stored widths.
void TestColumnSettings::saveWritesTheOrderAndTheListFollows()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    // Spreads the numbers, so that 1, 2, 3 become 3, 6, 9. The order stays the same, but the save
    // now has to renumber from the list positions to give 1, 2, 3 again. Hidden columns are left
    // out to keep their 999.
    s.backEnd(QStringLiteral("UPDATE tbl_listColumns SET lcOrder = lcOrder * 3 WHERE lcUserID = 'guest' AND "
                             "lcTable = 'Computer' AND lcOrder < 999"));
    // A recognisable width on a column that is still hidden, to be found again once the list
    // displays it.
    s.backEnd(QStringLiteral("UPDATE tbl_listColumns SET lcWidth = 77 WHERE lcUserID = 'guest' AND lcField = 'compRAM'"));
    // Taken after both updates, so that any difference later comes from the settings window.
    const QStringList before = stored(s);
    frm_listBoxSettings *settings = openSettings(w);
    QVERIFY(settings);

    // Memory joins at the end as row 7. Taking Model out of row 3 moves it to row 6, behind
    // Operating System in row 5, and one step up swaps these two. The save should therefore number
    // Memory 6 and Operating System 7.
    select(settings->ctList1, QStringLiteral("Memory (RAM) (compRAM)"));
    emit settings->ctList1->rowDoubleClicked(settings->ctList1->selectedRow());
    QCOMPARE(settings->ctList2->rowText(7), QStringLiteral("Memory (RAM) (compRAM)"));
    select(settings->ctList2, QStringLiteral("Model (compModel)"));
    settings->cmd_moveOut->click();
    // An entry moved out goes to the end of the hidden list and is not sorted in by caption.
    QCOMPARE(settings->ctList1->rowText(settings->ctList1->rowCount() - 1), QStringLiteral("Model (compModel)"));
    select(settings->ctList2, QStringLiteral("Memory (RAM) (compRAM)"));
    settings->cmd_up->click();

    settings->cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_listBoxSettings")));

    const QStringList after = stored(s);
    QCOMPARE(after.size(), before.size());
    const QStringList expected{"compTag 1", "compName 2", "compUserID 3", "compManufacturer 4", "compLocation 5",
                               "compRAM 6", "compOS 7"};
    // Each stored row must either be one of the expected pairs or be hidden with 999.
    for (const QString &row : after) {
        const QStringList parts = row.split(QLatin1Char(' '));
        const QString fieldOrder = parts.at(0) + QLatin1Char(' ') + parts.at(1);
        QVERIFY2(expected.contains(fieldOrder) || parts.at(1) == QLatin1String("999"), qPrintable(row));
    }
    // The loop above would let an expected column pass with 999, so each pair must also be found
    // exactly once. The space after the number keeps "compTag 1" from matching an order such as
    // 12.
    for (const QString &e : expected)
        QVERIFY2(after.filter(QRegularExpression(QStringLiteral("^%1 ").arg(e))).size() == 1, qPrintable(e));
    // Widths are the list's business, not this window's.
    QStringList widthsBefore, widthsAfter;
    // Keeps field and width and drops the order: "compRAM 999 77" and "compRAM 6 77" both become
    // "compRAM 77".
    for (const QString &row : before)
        widthsBefore << row.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + row.section(QLatin1Char(' '), 2, 2);
    for (const QString &row : after)
        widthsAfter << row.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + row.section(QLatin1Char(' '), 2, 2);
    QCOMPARE(widthsAfter, widthsBefore);

    QCOMPARE(titles(*w.ctList1), (QStringList{"Computer Tag", "Computer Name", "Assigned User", "Manufacturer",
                                              "Location", "Memory (RAM)", "Operating System"}));
    // The stored width, widened to the title it could not show whole.
    QCOMPARE(w.ctList1->storedColumnWidth(6), std::max(77, w.ctList1->titleWidth(6)));
    // Column 6 is the sixth displayed field, compRAM. A value in it shows that the open list
    // fetched the data of the new column and not just its title.
    QCOMPARE(w.ctList1->cellText(0, 6), QStringLiteral("512"));
}

// Leaves with Escape after a move, so there is an unsaved change to drop; the stored rows and the
// open list must both stay as they were.
void TestColumnSettings::cancelWritesNothing()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    const QStringList before = stored(s);
    frm_listBoxSettings *settings = openSettings(w);
    QVERIFY(settings);
    select(settings->ctList2, QStringLiteral("Model (compModel)"));
    settings->cmd_moveOut->click();
    QTest::keyClick(settings, Qt::Key_Escape);
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_listBoxSettings")));
    QCOMPARE(stored(s), before);
    // Column 0 and the seven fields, with Model still among them.
    QCOMPARE(w.ctList1->columnCount(), 8);
}

// A save that fails writes nothing: the error is shown and the window closes.
void TestColumnSettings::failedSaveWritesNothing()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    const QStringList before = stored(s);
    frm_listBoxSettings *settings = openSettings(w);
    QVERIFY(settings);
    // Hiding Model is a valid change. If part of the failed save were kept, its order could show
    // up in the comparison at the end.
    select(settings->ctList2, QStringLiteral("Model (compModel)"));
    settings->cmd_moveOut->click();
    // An entry that names no column of the user's.
    settings->ctList2->setRowTag(3, QStringLiteral("noSuchField"));
    // Set before the click, because the error message appears while the click is being handled.
    s.ctx.messages.expect(MsgAnswer::Ok);
    settings->cmd_close->click();
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(s.ctx.messages.prompts().first().icon, ctl::MsgIcon::Exclamation);
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_listBoxSettings")));
    QCOMPARE(stored(s), before);
}

// A shown column whose field has no caption is neither listed nor rewritten: it
// keeps its order, even where that now equals a listed column's.
void TestColumnSettings::columnWithoutCaptionKeepsItsOrder()
{
    CV_START_UP(s);
    logInAsGuest(s);
    s.backEnd(QStringLiteral("DELETE FROM tbl_translation WHERE ttTable = 'Computer' AND ttField = 'compModel'"));
    // The session holds the captions in this record set, so it has to read them again before the
    // windows open.
    s.session->translationRs.requery();
    TestListWindow w(*s.session);
    w.ShowMe();
    frm_listBoxSettings *settings = openSettings(w);
    QVERIFY(settings);
    QStringList listed = Shown;
    listed.removeAll(QStringLiteral("Model (compModel)"));
    QCOMPARE(entries(*settings->ctList2), listed);
    settings->cmd_close->click();
    const QStringList orders = firstColumn(
        s.backEndConnection(), QStringLiteral("SELECT lcField || ' ' || CAST(lcOrder AS VARCHAR(10)) FROM tbl_listColumns "
                                              "WHERE lcUserID = 'guest' AND lcTable = 'Computer' AND lcOrder < 999 "
                                              "ORDER BY lcOrder, lcField"));
    // The six listed columns are numbered 1 to 6 without a gap for Model, so Manufacturer moves
    // from fifth place to 4. Model keeps its old 4, and the query's second sort key, the field
    // name, puts compManufacturer first.
    QCOMPARE(orders, (QStringList{"compTag 1", "compName 2", "compUserID 3", "compManufacturer 4", "compModel 4",
                                  "compLocation 5", "compOS 6"}));
}

QTEST_MAIN(TestColumnSettings)
#include "tst_column_settings.moc"
