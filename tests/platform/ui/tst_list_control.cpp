#include "list_control.h"
#include "list_model.h"
#include "pending_events.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTest>

#include <memory>

namespace {

const QChar Macron(0x00AF);

QString joined(const QStringList &cells)
{
    return cells.join(Macron);
}

// Writes down every event of a list in the order it comes, in a form a test can
// compare as a whole.
struct EventLog {
    QStringList entries;

    explicit EventLog(ctl::ListControl &list)
    {
        QObject::connect(&list, &ctl::ListControl::listClicked, [this] { entries << QStringLiteral("click"); });
        QObject::connect(&list, &ctl::ListControl::keyTyped,
                         [this](int key, int shift) { entries << QStringLiteral("typed %1 %2").arg(key).arg(shift); });
        QObject::connect(&list, &ctl::ListControl::keyDown,
                         [this](int key, int shift) { entries << QStringLiteral("down %1 %2").arg(key).arg(shift); });
        QObject::connect(&list, &ctl::ListControl::selectionMoved,
                         [this](int row) { entries << QStringLiteral("moved %1").arg(row); });
        QObject::connect(&list, &ctl::ListControl::headerClicked,
                         [this](int column) { entries << QStringLiteral("header %1").arg(column); });
        QObject::connect(&list, &ctl::ListControl::rowDoubleClicked,
                         [this](int row) { entries << QStringLiteral("double %1").arg(row); });
        QObject::connect(&list, &ctl::ListControl::columnResized, [this](int column, int width) {
            entries << QStringLiteral("resized %1 %2").arg(column).arg(width);
        });
    }
};

// The shape the list loader gives a list: its columns, then an empty closing
// column 5 wide, the macron as separator.
void defineColumns(ctl::ListControl &list, const QStringList &titles, int width = 80)
{
    list.removeAllColumns();
    list.setSeparator(Macron);
    int number = 1;
    for (const QString &title : titles)
        list.addColumn(title, width, number++);
    list.addColumn(QString(), 5, number);
}

void fillNumbered(ctl::ListControl &list, int rows)
{
    list.beginUpdate();
    for (int r = 0; r < rows; ++r)
        list.addRow(joined({QStringLiteral("PC-%1").arg(r, 4, 10, QLatin1Char('0')), QStringLiteral("name %1").arg(r)}));
    list.endUpdate();
}

void showList(ctl::ListControl &list)
{
    list.resize(400, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
}

QPoint rowPoint(const ctl::ListControl &list, int row, int column = 0)
{
    return list.visualRect(list.model()->index(row, column)).center();
}

}

class TestListControl : public QObject {
    Q_OBJECT

private slots:
    void columnsInTheirOrderWithStoredWidths();
    void cellsAreCutAtTheSeparator_data();
    void cellsAreCutAtTheSeparator();
    void theViewShowsTheSameCells();
    void refillingColumnsOverOldRows();
    void rowsTagsAndColours();
    void rewritingRowsKeepsEveryText();
    void rowsWrittenInPlace();
    void rowsAcrossTheStoresBlocks_data();
    void rowsAcrossTheStoresBlocks();
    void rowsTakenOverFromAText();
    void emptyRowsKeptWhenTheStoreIsPacked();
    void aSeparatorOfAnyScript();
    void bulkAppendAnnouncesTheRowsOnce();
    void modelStaysConsistentThroughEveryChange();
    void selectedCurrentAndTopRow();
    void programChangesRaiseNoEvent();
    void removingTheSelectedRowSelectsNothing();
    void findRow_data();
    void findRow();
    void keysRaiseDownThenTyped_data();
    void keysRaiseDownThenTyped();
    void arrowKeysMoveTheRow();
    void selectingTheRowTheFocusPutTheCursorOnIsReported_data();
    void selectingTheRowTheFocusPutTheCursorOnIsReported();
    void typingDoesNotMoveTheRowItself();
    void mouseClicksAndDoubleClicks();
    void headerClickReportsTheColumnAndDoesNotSort();
    void draggingAColumnEdgeReportsTheNewWidthOnce();
    void multiSelect();
    void checkCellsFollowTheirRows();
    void rowsDropOnlyFromAcceptedSources();
    void rowsAddedAfterAPaintAreShown_data();
    void rowsAddedAfterAPaintAreShown();
    void cellsArePaintedAsTheStyleDrawsThem_data();
    void cellsArePaintedAsTheStyleDrawsThem();
    void destroyedWhileShown();
};

void TestListControl::columnsInTheirOrderWithStoredWidths()
{
    ctl::ListControl list;
    list.removeAllColumns();
    list.addColumn(QStringLiteral("Product"), 400, 1);
    // The closing column of a one-column list carries the number 1 again; it still
    // comes last.
    list.addColumn(QString(), 5, 1);

    QCOMPARE(list.columnCount(), 2);
    QCOMPARE(list.columnTitle(1), QStringLiteral("Product"));
    QCOMPARE(list.columnTitle(2), QString());
    QCOMPARE(list.columnTitle(3), QString());
    QCOMPARE(list.storedColumnWidth(1), 400);
    QCOMPARE(list.storedColumnWidth(2), 5);
    QCOMPARE(list.header()->sectionSize(0), ctl::ListControl::toPixels(400));
    QCOMPARE(list.header()->sectionSize(1), ctl::ListControl::toPixels(5));

    list.setStoredColumnWidth(1, 120);
    QCOMPARE(list.storedColumnWidth(1), 120);
    // A width read as a negative 16-bit number draws the column collapsed.
    list.setStoredColumnWidth(1, -20);
    QCOMPARE(list.storedColumnWidth(1), 0);
}

void TestListControl::cellsAreCutAtTheSeparator_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");

    const QString row = joined({"PC-1", "", "Building 3", "Model 9"});
    QTest::newRow("first cell") << row << 1 << "PC-1";
    QTest::newRow("empty cell keeps its place") << row << 2 << "";
    QTest::newRow("after an empty cell") << row << 3 << "Building 3";
    QTest::newRow("last cell") << row << 4 << "Model 9";
    QTest::newRow("past the last cell") << row << 5 << "";
    QTest::newRow("column 0 does not exist") << row << 0 << "";
    QTest::newRow("one cell, no separator") << "Only" << 1 << "Only";
    QTest::newRow("trailing separator gives an empty last cell") << joined({"A", ""}) << 2 << "";
    QTest::newRow("a value holding the separator splits")
        << joined({"Tag", QStringLiteral("Caf%1e").arg(Macron), "Next"}) << 3 << "e";
    // Letters of one, two, three and four bytes in UTF-8 on either side of a cut.
    const QString mixed = joined({"Łódź", QStringLiteral("€ 12,50"), QString::fromUtf8("\xF0\x9F\x96\xA5 Ψ"), "Ø"});
    QTest::newRow("accented letters before") << mixed << 1 << "Łódź";
    QTest::newRow("a three-byte letter") << mixed << 2 << "€ 12,50";
    QTest::newRow("a letter outside the basic plane") << mixed << 3 << QString::fromUtf8("\xF0\x9F\x96\xA5 Ψ");
    QTest::newRow("last after them") << mixed << 4 << "Ø";
}

// A separator that is not Latin-1 cuts rows as the macron does, and a macron is then
// a letter like any other.
void TestListControl::aSeparatorOfAnyScript()
{
    const QChar dash(u'\u2013');
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name", "Place"});
    list.setSeparator(dash);
    const QString row = QStringLiteral("PC-1") + dash + QStringLiteral("Caf%1e").arg(Macron) + dash + QStringLiteral("Łódź");
    list.addRow(row);
    QCOMPARE(list.cellText(0, 2), QStringLiteral("Caf%1e").arg(Macron));
    QCOMPARE(list.cellText(0, 3), QStringLiteral("Łódź"));
    QCOMPARE(list.rowText(0), row);
    QCOMPARE(list.findRow(QStringLiteral("łó"), -1, 3, true, false), 0);
    // The separator changed back: the stored row is cut anew.
    list.setSeparator(Macron);
    QCOMPARE(list.cellText(0, 1), QStringLiteral("PC-1") + dash + QStringLiteral("Caf"));
    QCOMPARE(list.cellText(0, 2), QStringLiteral("e") + dash + QStringLiteral("Łódź"));
}

void TestListControl::cellsAreCutAtTheSeparator()
{
    QFETCH(QString, row);
    QFETCH(int, column);
    QFETCH(QString, expected);

    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name", "Location", "Model"});
    list.addRow(row);
    QCOMPARE(list.cellText(0, column), expected);
    QCOMPARE(list.rowText(0), row);
    QCOMPARE(list.cellText(1, 1), QString());
    QCOMPARE(list.cellText(-1, 1), QString());
}

void TestListControl::theViewShowsTheSameCells()
{
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    list.addRow(joined({"PC-1", "First"}));
    list.addRow(QStringLiteral("PC-2\tSecond"));
    const QAbstractItemModel *model = list.model();
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Tag"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("First"));
    QCOMPARE(model->index(0, 2).data().toString(), QString());
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("PC-2\tSecond"));

    // Another separator cuts the same stored rows again, and the view is told.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    list.setSeparator(QLatin1Char('\t'));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Second"));
    QCOMPARE(list.cellText(0, 1), joined({"PC-1", "First"}));
}

void TestListControl::refillingColumnsOverOldRows()
{
    // The loader redefines the columns while the last load's rows are still shown,
    // and only then empties the rows.
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name", "User"});
    fillNumbered(list, 30);
    showList(list);

    defineColumns(list, {"Number"}, 150);
    QCOMPARE(list.columnCount(), 2);
    QCOMPARE(list.model()->columnCount(), 2);
    QCOMPARE(list.columnTitle(1), QStringLiteral("Number"));
    QCOMPARE(list.storedColumnWidth(1), 150);
    QCOMPARE(list.rowCount(), 30);

    // The header and the scroll bars are placed for the new columns by the time the
    // list is painted again.
    defineColumns(list, {"Tag", "Name", "User"}, 300);
    testsupport::runPendingEvents();
    QCOMPARE(list.header()->geometry().bottom() + 1, list.viewport()->geometry().top());
    QCOMPARE(list.header()->height(), list.header()->sizeHint().height());
    QCOMPARE(list.horizontalScrollBar()->maximum(), list.header()->length() - list.viewport()->width());
    defineColumns(list, {"Number"}, 150);

    list.removeAllRows();
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(list.model()->rowCount(), 0);
    list.addRow(QStringLiteral("1000"));
    QCOMPARE(list.cellText(0, 1), QStringLiteral("1000"));

    // A list whose columns were never defined still shows its rows.
    ctl::ListControl bare;
    bare.addRow(QStringLiteral("Asset Tag (compTag)"));
    QCOMPARE(bare.columnCount(), 0);
    QCOMPARE(bare.model()->index(0, 0).data().toString(), QStringLiteral("Asset Tag (compTag)"));
}

void TestListControl::rowsTagsAndColours()
{
    ctl::ListControl list;
    defineColumns(list, {"Number"});
    QCOMPARE(list.addRow(QStringLiteral("A")), 0);
    QCOMPARE(list.addRow(QStringLiteral("B")), 1);
    QCOMPARE(list.addRow(QStringLiteral("C")), 2);
    list.setRowTag(0, QStringLiteral("True"));
    list.setRowTag(1, QStringLiteral("False"));
    list.setRowTag(2, QStringLiteral("True"));
    list.setRowColour(1, 9999871);

    // Tags and colours travel with their rows.
    list.removeRow(0);
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.cellText(0, 1), QStringLiteral("B"));
    QCOMPARE(list.rowTag(0), QStringLiteral("False"));
    QCOMPARE(list.rowTag(1), QStringLiteral("True"));
    QCOMPARE(list.rowColour(0), 9999871L);
    QCOMPARE(list.rowColour(1), -1L);
    list.insertRow(1, QStringLiteral("X"));
    QCOMPARE(list.cellText(1, 1), QStringLiteral("X"));
    QCOMPARE(list.rowTag(1), QString());
    QCOMPARE(list.rowTag(2), QStringLiteral("True"));

    // Windows colour numbers hold red in the low byte.
    list.setRowColour(2, 0x0000FF);
    QCOMPARE(list.model()->index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    list.setRowColour(2, 0xFF0000);
    QCOMPARE(list.model()->index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 0, 255));
    QCOMPARE(list.rowColour(2), 0xFF0000L);
    // A system colour number gives the row the list's own background.
    list.setRowColour(2, long(0x80000005));
    QCOMPARE(list.rowColour(2), -1L);
    QVERIFY(!list.model()->index(2, 0).data(Qt::BackgroundRole).isValid());

    list.setRowText(0, QStringLiteral("B2"));
    QCOMPARE(list.cellText(0, 1), QStringLiteral("B2"));
    QCOMPARE(list.model()->index(0, 0).data().toString(), QStringLiteral("B2"));

    // Rows that do not exist read empty and ignore writes.
    list.setRowTag(7, QStringLiteral("x"));
    list.setRowText(-1, QStringLiteral("x"));
    list.setRowColour(7, 255);
    list.removeRow(7);
    QCOMPARE(list.rowTag(7), QString());
    QCOMPARE(list.rowColour(-1), -1L);
    QCOMPARE(list.rowCount(), 3);
}

void TestListControl::rewritingRowsKeepsEveryText()
{
    // The column settings window exchanges row texts over and over; the space of
    // old texts is given back now and then, which must not move any row's text.
    ctl::ListControl list;
    defineColumns(list, {"Entry"});
    for (int r = 0; r < 20; ++r)
        list.addRow(QStringLiteral("Caption %1 (field%1)").arg(r));
    list.setRowTag(7, QStringLiteral("field7"));
    list.setRowColour(0, 0x969696);
    for (int round = 0; round < 300; ++round) {
        const int a = round % 20, b = (round * 7 + 3) % 20;
        const QString ta = list.rowText(a);
        list.setRowText(a, list.rowText(b));
        list.setRowText(b, ta);
        if (round % 50 == 0) {
            const QString last = list.rowText(19);
            list.removeRow(19);
            list.addRow(last);
        }
    }
    QStringList texts;
    for (int r = 0; r < list.rowCount(); ++r)
        texts << list.rowText(r);
    texts.sort();
    QStringList expected;
    for (int r = 0; r < 20; ++r)
        expected << QStringLiteral("Caption %1 (field%1)").arg(r);
    expected.sort();
    QCOMPARE(texts, expected);
    QCOMPARE(list.rowTag(7), QStringLiteral("field7"));
    QCOMPARE(list.rowColour(0), 0x969696L);
    for (int r = 0; r < list.rowCount(); ++r)
        QCOMPARE(list.model()->index(r, 0).data().toString(), list.rowText(r));
}

// A row written in place is added when closed and gone when taken back; taking
// back a row when none is open, as a failure may, leaves every row as it was.
void TestListControl::rowsWrittenInPlace()
{
    const auto text = [](const char *tag, const char *name) { return QLatin1String(tag) + Macron + QLatin1String(name); };
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    list.addRow(text("PC-1", "first"));
    list.openRowText() += text("PC-2", "second");
    QCOMPARE(list.closeRowText(), 1);
    list.openRowText() += text("PC-3", "dropped");
    list.dropRowText();
    list.dropRowText();
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.rowText(0), text("PC-1", "first"));
    QCOMPARE(list.cellText(1, 2), QStringLiteral("second"));
    list.openRowText() += text("PC-4", "last");
    QCOMPARE(list.closeRowText(), 2);
    QCOMPARE(list.rowText(2), text("PC-4", "last"));
}

void TestListControl::rowsAcrossTheStoresBlocks_data()
{
    // Rows are stored end to end in blocks; a row never spans two. Lengths around a
    // large block's size, so that rows fill a block, pass its end, and outgrow one.
    QTest::addColumn<QList<qsizetype>>("lengths");
    constexpr qsizetype Block = qsizetype(ctl::TextStore::LargeBlock);
    QTest::newRow("many short rows") << QList<qsizetype>(3000, 200);
    QTest::newRow("a block filled exactly") << QList<qsizetype>{Block / 2, Block / 2, 10, Block - 10, 1};
    QTest::newRow("one character past a block") << QList<qsizetype>{Block - 1, 2, Block, 1};
    QTest::newRow("rows longer than a block") << QList<qsizetype>{5, Block * 2 + 3, 7, Block + 1, 0};
    QTest::newRow("empty rows between") << QList<qsizetype>{0, 0, Block, 0, 3, 0};
    // The rows' own entries outgrow the heap and go on large pages.
    QTest::newRow("more rows than a large page of entries") << QList<qsizetype>(80000, 4);
}

void TestListControl::rowsAcrossTheStoresBlocks()
{
    QFETCH(QList<qsizetype>, lengths);
    // Each row: its number, the separator, then text of mixed scripts (a letter
    // outside the basic plane too) up to its length; odd rows written in place.
    const QString pattern = QStringLiteral("Zürich Łódź Ψ ") + QString::fromUtf8("\xF0\x9F\x96\xA5") + QStringLiteral(" ");
    const auto rowText = [&](int r, qsizetype length) {
        QString t = QString::number(r) + Macron;
        while (t.size() < length)
            t += pattern;
        return length < t.size() ? t : t.left(length);
    };
    ctl::ListControl list;
    defineColumns(list, {"No", "Text"});
    const auto fill = [&] {
        for (int r = 0; r < lengths.size(); ++r) {
            if (r % 2) {
                list.openRowText() += rowText(r, lengths[r]);
                list.closeRowText();
            } else {
                list.addRow(rowText(r, lengths[r]));
            }
        }
    };
    const auto check = [&](const char *when) {
        QCOMPARE(list.rowCount(), int(lengths.size()));
        for (int r = 0; r < lengths.size(); ++r) {
            if (list.rowText(r) != rowText(r, lengths[r]))
                QFAIL(qPrintable(QStringLiteral("%1: row %2 differs").arg(QLatin1String(when)).arg(r)));
            QCOMPARE(list.cellText(r, 1), QString::number(r));
        }
    };
    fill();
    check("first fill");
    // A refill reuses the blocks the first left.
    list.removeAllRows();
    fill();
    check("refill");
    // Rewriting every row many times over leaves old texts behind until the store
    // packs the live ones; every row keeps its text and tag.
    list.setRowTag(int(lengths.size()) - 1, QStringLiteral("last"));
    for (int round = 0; round < 4; ++round)
        for (int r = 0; r < lengths.size(); ++r)
            list.setRowText(r, rowText(r, lengths[r]));
    check("rewritten");
    QCOMPARE(list.rowTag(int(lengths.size()) - 1), QStringLiteral("last"));
    QCOMPARE(list.rowTag(0), QString());
    QCOMPARE(list.model()->index(int(lengths.size()) - 1, 0).data().toString(), QString::number(lengths.size() - 1));
}

// Rows formatted elsewhere join the list in their order, between rows added one by
// one, and read like them; the store they were written in is the writer's again at
// once; the list is emptied and filled again as usual.
void TestListControl::rowsTakenOverFromAText()
{
    const auto row = [](const char *tag, const QString &name) { return QLatin1String(tag) + Macron + name; };
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    ctl::TextStore texts;
    for (int round = 0; round < 2; ++round) {
        list.removeAllRows();
        list.addRow(row("PC-1", QStringLiteral("first")));
        std::vector<ctl::TextStore::Place> places;
        for (const QString &name : {QStringLiteral("Łódź"), QString(), QStringLiteral("Zürich")})
            places.push_back(texts.add(row("PC-x", name)));
        list.addRowTexts(texts, places);
        texts.clear();
        texts.add(row("PC-y", QStringLiteral("overwritten")));
        list.addRow(row("PC-5", QStringLiteral("last")));
        list.addRowTexts(ctl::TextStore(), {});
        QCOMPARE(list.rowCount(), 5);
        QCOMPARE(list.cellText(1, 2), QStringLiteral("Łódź"));
        QCOMPARE(list.cellText(2, 2), QString());
        QCOMPARE(list.rowText(3), row("PC-x", QStringLiteral("Zürich")));
        QCOMPARE(list.rowText(4), row("PC-5", QStringLiteral("last")));
        QCOMPARE(list.model()->rowCount(), 5);
        QCOMPARE(list.model()->index(3, 1).data().toString(), QStringLiteral("Zürich"));
    }
}

// Empty rows between others, rewritten until the store packs its live texts
// together: an empty text is carried over as empty, and every other row keeps its
// text.
void TestListControl::emptyRowsKeptWhenTheStoreIsPacked()
{
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    const auto rowText = [](int r) { return r % 3 ? joined({QStringLiteral("PC-%1").arg(r), QStringLiteral("name")}) : QString(); };
    for (int r = 0; r < 30; ++r)
        list.addRow(rowText(r));
    for (int round = 0; round < 100; ++round)
        for (int r = 1; r < 30; r += 3)
            list.setRowText(r, rowText(r));
    for (int r = 0; r < 30; ++r) {
        QCOMPARE(list.rowText(r), rowText(r));
        QCOMPARE(list.model()->index(r, 0).data().toString(), list.cellText(r, 1));
    }
}

void TestListControl::bulkAppendAnnouncesTheRowsOnce()
{
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    list.addRow(joined({"old", "row"}));
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(list.model(), &QAbstractItemModel::modelReset);

    list.beginUpdate();
    list.beginUpdate();
    for (int r = 0; r < 1000; ++r) {
        list.addRow(joined({QString::number(r), QStringLiteral("x")}));
        list.setRowTag(r + 1, QString::number(r));
    }
    list.endUpdate();
    // Everything that reads rows sees them during the load; the view waits.
    QCOMPARE(list.rowCount(), 1001);
    QCOMPARE(list.cellText(1000, 1), QStringLiteral("999"));
    QCOMPARE(list.rowTag(1000), QStringLiteral("999"));
    QCOMPARE(list.findRow(QStringLiteral("999"), -1, 1), 1000);
    QCOMPARE(list.model()->rowCount(), 1);
    QCOMPARE(inserted.count(), 0);
    list.endUpdate();

    QCOMPARE(list.model()->rowCount(), 1001);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 1000);
    QCOMPARE(reset.count(), 0);

    // Selecting a row during a load shows the rows loaded so far.
    list.beginUpdate();
    list.addRow(QStringLiteral("late"));
    list.setSelectedRow(1001);
    QCOMPARE(list.model()->rowCount(), 1002);
    QCOMPARE(list.selectedRow(), 1001);
    list.addRow(QStringLiteral("later"));
    list.endUpdate();
    QCOMPARE(list.model()->rowCount(), 1003);
    QCOMPARE(inserted.count(), 3);
}

void TestListControl::modelStaysConsistentThroughEveryChange()
{
    ctl::ListControl list;
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    showList(list);

    list.addRow(QStringLiteral("before any column"));
    defineColumns(list, {"Tag", "Name", "User"});
    fillNumbered(list, 500);
    list.setSelectedRow(10);
    list.setRowColour(3, 255);
    list.setRowText(4, joined({"A", "B", "C"}));
    list.insertRow(0, QStringLiteral("first"));
    list.removeRow(250);
    list.setSeparator(QLatin1Char(';'));
    list.setSeparator(Macron);
    list.setTopRow(100);
    defineColumns(list, {"Only"});
    list.removeAllRows();
    list.beginUpdate();
    list.addRow(QStringLiteral("one"));
    list.endUpdate();
    list.removeAllColumns();
    list.removeAllRows();
    QCOMPARE(list.rowCount(), 0);
}

void TestListControl::selectedCurrentAndTopRow()
{
    ctl::ListControl list;
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(list.currentRow(), -1);
    QCOMPARE(list.topRow(), -1);

    defineColumns(list, {"Tag", "Name"});
    fillNumbered(list, 200);
    showList(list);
    QCOMPARE(list.topRow(), 0);
    QCOMPARE(list.selectedRow(), -1);

    list.setSelectedRow(5);
    QCOMPARE(list.selectedRow(), 5);
    QCOMPARE(list.currentRow(), 5);
    QVERIFY(list.isRowSelected(5));

    // An index equal to the row count names no row: nothing changes.
    list.setSelectedRow(200);
    QCOMPARE(list.selectedRow(), 5);

    list.setTopRow(50);
    QCOMPARE(list.topRow(), 50);
    QCOMPARE(list.selectedRow(), 5);
    QCOMPARE(list.indexAt(QPoint(2, 2)).row(), 50);

    // The key search makes the found row current.
    list.setCurrentRow(120);
    QCOMPARE(list.currentRow(), 120);
    QCOMPARE(list.selectedRow(), 120);
    QCOMPARE(list.selectedRows(), QList<int>{120});

    // No current row (the ticket window's link list after a link).
    list.setCurrentRow(-1);
    QCOMPARE(list.currentRow(), -1);
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(list.cellText(list.currentRow(), 1), QString());

    list.setSelectedRow(7);
    list.setSelectedRow(-1);
    QCOMPARE(list.selectedRow(), -1);

    // A refill forgets the selection; the window restores it itself.
    list.setSelectedRow(9);
    list.removeAllRows();
    fillNumbered(list, 200);
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(list.topRow(), 0);
}

void TestListControl::programChangesRaiseNoEvent()
{
    ctl::ListControl list;
    EventLog log(list);
    defineColumns(list, {"Tag", "Name"});
    fillNumbered(list, 100);
    showList(list);

    list.setSelectedRow(3);
    list.setCurrentRow(4);
    list.setTopRow(20);
    list.setStoredColumnWidth(1, 200);
    list.removeRow(4);
    list.setMultiSelect(true);
    list.setRowSelected(8, true);
    list.removeAllRows();
    defineColumns(list, {"Other"});
    QCOMPARE(log.entries, QStringList());
}

void TestListControl::removingTheSelectedRowSelectsNothing()
{
    // Moving an entry from one list to the other removes it and selects the same
    // index again: the entry that moved up, or none after the last entry.
    ctl::ListControl list;
    defineColumns(list, {"Entry"});
    for (const char *entry : {"A", "B", "C", "D"})
        list.addRow(QString::fromLatin1(entry));
    showList(list);

    list.setSelectedRow(1);
    list.removeRow(1);
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(list.currentRow(), -1);
    list.setSelectedRow(1);
    QCOMPARE(list.cellText(list.selectedRow(), 1), QStringLiteral("C"));

    list.setSelectedRow(2);
    list.removeRow(2);
    list.setSelectedRow(2);
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(list.selectedRows(), QList<int>());

    // Removing another row leaves the selection on its row.
    list.setSelectedRow(1);
    list.removeRow(0);
    QCOMPARE(list.selectedRow(), 0);
    QCOMPARE(list.cellText(0, 1), QStringLiteral("C"));

    // With several rows selected, the others stay selected.
    list.addRow(QStringLiteral("E"));
    list.addRow(QStringLiteral("F"));
    list.setMultiSelect(true);
    list.setSelectedRow(0);
    list.setRowSelected(2, true);
    list.setSelectedRow(2);
    list.setRowSelected(0, true);
    list.removeRow(2);
    QCOMPARE(list.currentRow(), -1);
    QCOMPARE(list.selectedRows(), QList<int>{0});
}

void TestListControl::findRow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("found");

    // Rows: 0 apple, 1 Banana, 2 berry, 3 cherry, 4 banana split, 5 (empty), 6 éclair
    QTest::newRow("from the top") << "b" << -1 << 1 << true << false << 1;
    QTest::newRow("after the start row, not at it") << "b" << 1 << 1 << true << false << 2;
    QTest::newRow("next after that") << "b" << 2 << 1 << true << false << 4;
    QTest::newRow("does not wrap to the top") << "b" << 4 << 1 << true << false << -1;
    QTest::newRow("letter case ignored") << "B" << -1 << 1 << true << false << 1;
    QTest::newRow("letter case counts") << "b" << -1 << 1 << true << true << 2;
    QTest::newRow("whole text only") << "banana" << -1 << 1 << false << false << 1;
    QTest::newRow("whole text, not a prefix") << "ban" << -1 << 1 << false << false << -1;
    QTest::newRow("no match") << "z" << -1 << 1 << true << false << -1;
    QTest::newRow("second column") << "red" << -1 << 2 << true << false << 2;
    QTest::newRow("column past the cells") << "" << -1 << 3 << false << false << 0;
    QTest::newRow("column 0") << "a" << -1 << 0 << true << false << -1;
    QTest::newRow("empty cell, whole text") << "" << 0 << 1 << false << false << 5;
    QTest::newRow("start past the last row") << "a" << 9 << 1 << true << false << -1;
    QTest::newRow("start below -1 counts as the top") << "a" << -5 << 1 << true << false << 0;
    QTest::newRow("accented letter, case ignored") << "ÉCL" << -1 << 1 << true << false << 6;
    QTest::newRow("accented letter, case counts") << "ÉCL" << -1 << 1 << true << true << -1;
    QTest::newRow("accented whole text") << "éclair" << -1 << 1 << false << true << 6;
}

void TestListControl::findRow()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, column);
    QFETCH(bool, prefix);
    QFETCH(bool, caseSensitive);
    QFETCH(int, found);

    ctl::ListControl list;
    defineColumns(list, {"Fruit", "Colour"});
    for (const QStringList &row : {QStringList{"apple", "green"}, {"Banana", "yellow"}, {"berry", "red"},
                                   {"cherry", "red"}, {"banana split", "mixed"}, {"", "none"}, {"éclair", "brown"}})
        list.addRow(joined(row));
    QCOMPARE(list.findRow(text, start, column, prefix, caseSensitive), found);
}

void TestListControl::keysRaiseDownThenTyped_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("letter") << int(Qt::Key_B) << "b" << int(Qt::NoModifier) << QStringList{"down 66 0", "typed 98 0"};
    QTest::newRow("capital letter")
        << int(Qt::Key_B) << "B" << int(Qt::ShiftModifier) << QStringList{"down 16 1", "down 66 1", "typed 66 1"};
    QTest::newRow("digit") << int(Qt::Key_7) << "7" << int(Qt::NoModifier) << QStringList{"down 55 0", "typed 55 0"};
    QTest::newRow("symbol over a digit")
        << int(Qt::Key_Exclam) << "!" << int(Qt::ShiftModifier) << QStringList{"down 16 1", "down 49 1", "typed 33 1"};
    QTest::newRow("Enter") << int(Qt::Key_Return) << "\r" << int(Qt::NoModifier) << QStringList{"down 13 0", "typed 13 0"};
    QTest::newRow("Delete types nothing")
        << int(Qt::Key_Delete) << "\x7f" << int(Qt::NoModifier) << QStringList{"down 46 0"};
    QTest::newRow("function key") << int(Qt::Key_F2) << "" << int(Qt::NoModifier) << QStringList{"down 113 0"};
    QTest::newRow("Ctrl and Alt")
        << int(Qt::Key_Delete) << "" << int(Qt::ControlModifier | Qt::AltModifier)
        << QStringList{"down 17 2", "down 18 6", "down 46 6"};
}

void TestListControl::keysRaiseDownThenTyped()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(QStringList, events);

    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    fillNumbered(list, 10);
    showList(list);
    list.setFocus();
    list.setSelectedRow(2);
    EventLog log(list);
    QTest::sendKeyEvent(QTest::Click, &list, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(log.entries, events);
    QCOMPARE(list.selectedRow(), 2);
}

void TestListControl::arrowKeysMoveTheRow()
{
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    fillNumbered(list, 10);
    showList(list);
    list.setFocus();
    list.setSelectedRow(2);
    EventLog log(list);

    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(log.entries, (QStringList{"down 40 0", "moved 3", "down 40 0", "moved 4", "down 38 0", "moved 3"}));
    QCOMPARE(list.selectedRow(), 3);
    QCOMPARE(list.currentRow(), 3);
}

void TestListControl::selectingTheRowTheFocusPutTheCursorOnIsReported_data()
{
    QTest::addColumn<bool>("multiSelect");
    QTest::addColumn<QString>("way");
    for (bool multi : {false, true})
        for (const char *way : {"click", "Space"})
            QTest::addRow("%s/%s", multi ? "several rows" : "one row", way) << multi << QString::fromLatin1(way);
}

// Gaining the focus puts the cursor on the first row without a word to the window;
// the user then selecting that very row moves no cursor, yet it is reported, so the
// row the user selects is the one the window knows as current.
void TestListControl::selectingTheRowTheFocusPutTheCursorOnIsReported()
{
    QFETCH(bool, multiSelect);
    QFETCH(QString, way);
    ctl::ListControl list;
    list.setMultiSelect(multiSelect);
    defineColumns(list, {"Tag", "Name"});
    fillNumbered(list, 3);
    showList(list);
    EventLog log(list);
    list.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list.hasFocus());
    QCOMPARE(list.currentRow(), 0);
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(log.entries, QStringList());

    if (way == QLatin1String("click"))
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 0));
    else
        QTest::keyClick(&list, Qt::Key_Space);
    QCOMPARE(list.selectedRow(), 0);
    QVERIFY2(log.entries.contains(QStringLiteral("moved 0")), qPrintable(log.entries.join(QLatin1Char('|'))));

    // Reported once: selecting it again, or another row and back, reports as ever.
    log.entries.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 0));
    QVERIFY(!log.entries.contains(QStringLiteral("moved 0")));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 0));
    QCOMPARE(log.entries.filter(QStringLiteral("moved")), (QStringList{"moved 2", "moved 0"}));
}

void TestListControl::typingDoesNotMoveTheRowItself()
{
    // The windows search on the typed character themselves; a second search by
    // the view would move the row past the one they find.
    ctl::ListControl list;
    defineColumns(list, {"Tag"});
    for (const char *tag : {"alpha", "bravo", "beta", "charlie"})
        list.addRow(QString::fromLatin1(tag));
    showList(list);
    list.setFocus();
    list.setSelectedRow(0);
    EventLog log(list);
    QObject::connect(&list, &ctl::ListControl::keyTyped, &list, [&list](int key, int) {
        const QString text = QChar(key);
        int found = list.findRow(text, list.currentRow(), 1);
        if (found < 0 && list.currentRow() != -1)
            found = list.findRow(text, -1, 1);
        if (found >= 0) {
            list.setCurrentRow(found);
            list.setTopRow(found);
        }
    });

    QTest::keyClick(&list, Qt::Key_B);
    QCOMPARE(list.currentRow(), 1);
    QTest::keyClick(&list, Qt::Key_B);
    QCOMPARE(list.currentRow(), 2);
    QTest::keyClick(&list, Qt::Key_B);
    QCOMPARE(list.currentRow(), 1);
    QVERIFY(!log.entries.join(u',').contains(QStringLiteral("moved")));
}

void TestListControl::mouseClicksAndDoubleClicks()
{
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    fillNumbered(list, 5);
    showList(list);
    EventLog log(list);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 3));
    QCOMPARE(log.entries, (QStringList{"moved 3", "click"}));
    QCOMPARE(list.selectedRow(), 3);
    QVERIFY(list.hasFocus());

    // A click on the row that is already current moves nothing.
    log.entries.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 3, 1));
    QCOMPARE(log.entries, QStringList{"click"});

    log.entries.clear();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 1));
    QVERIFY2(log.entries.contains(QStringLiteral("double 1")), qPrintable(log.entries.join(u',')));
    QCOMPARE(log.entries.count(QStringLiteral("double 1")), 1);

    // Below the last row there is no row to report.
    log.entries.clear();
    const QPoint below(10, list.visualRect(list.model()->index(4, 0)).bottom() + 40);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, below);
    QVERIFY2(log.entries.contains(QStringLiteral("double -1")), qPrintable(log.entries.join(u',')));

    // The right button is no click.
    log.entries.clear();
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, rowPoint(list, 2));
    QVERIFY(!log.entries.contains(QStringLiteral("click")));

    // A double click as the mouse gives it: press, release, double click, release. The
    // first release is the click; the release that ends the double click raises none,
    // so it never takes the focus back from a window the double click opened.
    log.entries.clear();
    const QPoint at = rowPoint(list, 0);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(log.entries, (QStringList{"moved 0", "click", "double 0"}));

    // A double click whose release went elsewhere leaves the next click a click.
    log.entries.clear();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 4));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 4));
    QCOMPARE(log.entries, (QStringList{"moved 4", "double 4", "click"}));
}

void TestListControl::headerClickReportsTheColumnAndDoesNotSort()
{
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    list.addRow(joined({"zulu", "1"}));
    list.addRow(joined({"alpha", "2"}));
    showList(list);
    EventLog log(list);

    QHeaderView *header = list.header();
    const QPoint second(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(log.entries, QStringList{"header 2"});
    QCOMPARE(list.cellText(0, 1), QStringLiteral("zulu"));
    QCOMPARE(list.model()->index(0, 0).data().toString(), QStringLiteral("zulu"));
}

void TestListControl::draggingAColumnEdgeReportsTheNewWidthOnce()
{
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"}, 100);
    fillNumbered(list, 5);
    showList(list);
    EventLog log(list);

    QHeaderView *header = list.header();
    QWidget *target = header->viewport();
    const int y = header->height() / 2;
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(edge, y));
    for (int dx = 5; dx <= 30; dx += 5)
        QTest::mouseMove(target, QPoint(edge + dx, y));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(edge + 30, y));

    QCOMPARE(list.storedColumnWidth(1), 130);
    QCOMPARE(log.entries, QStringList{"resized 1 130"});
    QCOMPARE(list.storedColumnWidth(2), 100);
}

void TestListControl::multiSelect()
{
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    fillNumbered(list, 10);
    showList(list);
    QVERIFY(!list.multiSelect());

    // One row at a time until multi-select is on.
    list.setRowSelected(1, true);
    list.setRowSelected(3, true);
    QCOMPARE(list.selectedRows(), QList<int>{3});
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(list, 5));
    QCOMPARE(list.selectedRows().size(), 1);

    list.setMultiSelect(true);
    QVERIFY(list.multiSelect());
    list.setSelectedRow(1);
    list.setRowSelected(3, true);
    QCOMPARE(list.selectedRows(), (QList<int>{1, 3}));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(list, 6));
    QCOMPARE(list.selectedRows(), (QList<int>{1, 3, 6}));
    QVERIFY(list.isRowSelected(6));
    QVERIFY(!list.isRowSelected(2));
    QCOMPARE(list.selectedRow(), 6);

    list.setRowSelected(3, false);
    QCOMPARE(list.selectedRows(), (QList<int>{1, 6}));
    // The current row left out of the selection: the first selected row counts.
    list.setRowSelected(6, false);
    QCOMPARE(list.currentRow(), 6);
    QCOMPARE(list.selectedRow(), 1);

    // A plain click selects that row alone; Shift adds the rows up to the next.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 2));
    QCOMPARE(list.selectedRows(), QList<int>{2});
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(list, 4));
    QCOMPARE(list.selectedRows(), (QList<int>{2, 3, 4}));
    QCOMPARE(list.currentRow(), 4);
}

// Check cells: set by the program without an event, clicked by the user with one
// (row and column number), kept by their row when rows come and go before it.
void TestListControl::checkCellsFollowTheirRows()
{
    ctl::ListControl list;
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    defineColumns(list, {"Field", "Avg", "Sum"});
    list.setCheckColumns({2, 3});
    list.addRow(QStringLiteral("a"));
    list.addRow(QStringLiteral("b"));
    QSignalSpy clicked(&list, &ctl::ListControl::checkCellClicked);
    list.setCellChecked(0, 3, true);
    list.setCellChecked(0, 1, true); // not a check column
    QVERIFY(list.cellChecked(0, 3) && !list.cellChecked(0, 1) && !list.cellChecked(0, 2));
    QCOMPARE(clicked.count(), 0);
    QVERIFY(list.model()->flags(list.model()->index(0, 1)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(list.model()->flags(list.model()->index(0, 0)) & Qt::ItemIsUserCheckable));

    // What the view does with a click on the box of row 1, column 2.
    QVERIFY(list.model()->setData(list.model()->index(1, 1), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first(), (QVariantList{1, 2}));
    QVERIFY(list.cellChecked(1, 2));

    list.insertRow(0, QStringLiteral("new"));
    QVERIFY(!list.cellChecked(0, 2) && !list.cellChecked(0, 3));
    QVERIFY(list.cellChecked(1, 3) && list.cellChecked(2, 2));
    list.setRowText(1, QStringLiteral("renamed"));
    QVERIFY(list.cellChecked(1, 3));
    list.removeRow(1);
    QVERIFY(list.cellChecked(1, 2) && !list.cellChecked(1, 3));
    QCOMPARE(list.model()->data(list.model()->index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

// A drop is taken only from a source a handler accepts, and reports the row under
// the drop point, -1 below the last row.
void TestListControl::rowsDropOnlyFromAcceptedSources()
{
    ctl::ListControl list;
    ctl::ListControl other;
    defineColumns(list, {"Field"});
    fillNumbered(list, 3);
    list.setRowDragDrop(true);
    showList(list);
    QSignalSpy dropped(&list, &ctl::ListControl::dropPosition);
    QVERIFY(!list.dropAt(&other, rowPoint(list, 1)));
    QCOMPARE(dropped.count(), 0);

    QObject::connect(&list, &ctl::ListControl::dragOver,
                     [&other](QObject *source, bool &accept) { accept = source == &other; });
    QVERIFY(!list.dropAt(&list, rowPoint(list, 1)));
    QVERIFY(list.dropAt(&other, rowPoint(list, 1)));
    const QRect last = list.visualRect(list.model()->index(2, 0));
    QVERIFY(list.dropAt(&other, QPoint(4, last.bottom() + 4)));
    QCOMPARE(dropped.count(), 2);
    QCOMPARE(dropped.at(0).at(1).toInt(), 1);
    QCOMPARE(dropped.at(1).at(1).toInt(), -1);
    QCOMPARE(list.rowCount(), 3); // the rows are the window's to move
}

void TestListControl::rowsAddedAfterAPaintAreShown_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("more");
    QTest::addColumn<int>("topRow");
    QTest::newRow("all in view") << 10 << 15 << 0;
    QTest::newRow("into view, the scroll bar with them") << 30 << 40 << 0;
    QTest::newRow("below the view") << 60 << 40 << 0;
    QTest::newRow("scrolled down") << 60 << 40 << 35;
}

// Rows added in a second stretch after the list painted the first (as the loader
// paints after its 40th row) are on the screen as a full repaint would show them,
// wherever they fall.
void TestListControl::rowsAddedAfterAPaintAreShown()
{
    QFETCH(int, first);
    QFETCH(int, more);
    QFETCH(int, topRow);
    ctl::ListControl list;
    defineColumns(list, {"Tag", "Name"});
    list.resize(300, 700);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const auto onScreen = [&list] {
        testsupport::runPendingEvents();
        return list.screen()->grabWindow(list.winId()).toImage();
    };
    const auto add = [&list](int from, int count) {
        for (int r = from; r < from + count; ++r)
            list.addRow(joined({QStringLiteral("PC-%1").arg(r, 4, 10, QLatin1Char('0')), QStringLiteral("name %1").arg(r)}));
    };
    list.beginUpdate();
    add(0, first);
    list.endUpdate();
    list.setTopRow(topRow);
    list.repaint();
    list.beginUpdate();
    add(first, more);
    list.endUpdate();
    const QImage shown = onScreen();
    QVERIFY(!shown.isNull());
    list.viewport()->update();
    list.verticalScrollBar()->update();
    QCOMPARE(onScreen(), shown);
}

void TestListControl::cellsArePaintedAsTheStyleDrawsThem_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("what");
    for (const char *style : {"fusion", "windows"})
        for (const char *what : {"plain", "elided", "scripts", "selection with focus", "selection inactive",
                                 "colours and checks", "right to left", "large bold font", "two lines", "widths set"})
            QTest::addRow("%s, %s", style, what) << QString::fromLatin1(style) << QString::fromLatin1(what);
}

// The list paints its cells itself; what it shows is exactly what Qt's styles draw
// for the same cells through QStyledItemDelegate, pixel for pixel: texts elided with
// "…" where the column is too narrow, in any script and direction, selected or not,
// with or without the focus, on row colours and beside check boxes. Painted again,
// from the texts it laid out the first time, it shows the same.
void TestListControl::cellsArePaintedAsTheStyleDrawsThem()
{
    QFETCH(QString, style);
    QFETCH(QString, what);
    const std::unique_ptr<QStyle> qtStyle(QStyleFactory::create(style));
    QVERIFY(qtStyle);
    ctl::ListControl list;
    list.setStyle(qtStyle.get());
    list.resize(560, 260);
    defineColumns(list, {"Tag", "Name", "Location", "Price", "Hidden", "Narrow"}, 90);
    list.setStoredColumnWidth(5, 0);
    list.setStoredColumnWidth(6, 9);
    const QStringList texts{
        "PC-0001", "Workstation of the accounts department", "Étage 2, Büro 12", "$1,234.50", "unseen", "x",
        "", "  spaces before", "Salle Ørsted – Dépôt Nord", "0", "", "wider than nine",
        "日本語のテキスト", "Ελληνικά γράμματα", "مرحبا بالعالم", "שלום עולם", "emoji 😀 here", "e\u0301\u0302",
    };
    for (int r = 0; r < 12; ++r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << texts.at((r * 6 + c) % texts.size());
        list.addRowCells(cells);
    }
    if (what == QLatin1String("elided")) {
        for (int c = 1; c <= 4; ++c)
            list.setStoredColumnWidth(c, 14 + 11 * c);
    } else if (what == QLatin1String("scripts")) {
        list.setStoredColumnWidth(2, 200);
        list.setStoredColumnWidth(3, 200);
    } else if (what == QLatin1String("selection with focus") || what == QLatin1String("selection inactive")) {
        list.setMultiSelect(true);
        list.setSelectedRow(2);
        list.setRowSelected(4, true);
        list.setRowSelected(5, true);
    } else if (what == QLatin1String("colours and checks")) {
        list.setCheckColumns({2, 4});
        list.setCellChecked(1, 2, true);
        list.setCellChecked(3, 4, true);
        list.setRowColour(1, 0x00C0FF);
        list.setRowColour(2, 0x404040);
        list.setSelectedRow(3);
    } else if (what == QLatin1String("right to left")) {
        list.setLayoutDirection(Qt::RightToLeft);
        list.setSelectedRow(1);
    } else if (what == QLatin1String("large bold font")) {
        QFont font = list.font();
        font.setPointSize(15);
        font.setBold(true);
        list.setFont(font);
    } else if (what == QLatin1String("two lines")) {
        list.addRowCells({"first line\nsecond line", "a\nb", "ends in a break\n", "\n", "x", "y"});
        list.setSelectedRow(12);
    }
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    if (what == QLatin1String("selection with focus")) {
        list.activateWindow();
        list.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QVERIFY(list.hasFocus());
    }
    const QImage painted = list.grab().toImage();
    const QImage again = list.grab().toImage();
    if (what == QLatin1String("widths set"))
        list.setStoredColumnWidth(2, 30);
    const QImage narrowed = list.grab().toImage();

    list.setItemDelegate(new QStyledItemDelegate(&list));
    if (what == QLatin1String("widths set")) {
        list.setStoredColumnWidth(2, 90);
        QCOMPARE(list.grab().toImage(), painted);
        list.setStoredColumnWidth(2, 30);
        QCOMPARE(list.grab().toImage(), narrowed);
        QVERIFY(narrowed != painted);
    } else {
        const QImage byStyle = list.grab().toImage();
        QCOMPARE(painted, byStyle);
        QCOMPARE(again, byStyle);
    }
}

// A list destroyed while it is shown: its header, hidden on the way out after the
// list's own part is gone, signals what must reach nothing of the list any more.
void TestListControl::destroyedWhileShown()
{
    auto list = std::make_unique<ctl::ListControl>();
    defineColumns(*list, {"Tag", "Name"});
    fillNumbered(*list, 50);
    showList(*list);
    list.reset();
}

QTEST_MAIN(TestListControl)
#include "tst_list_control.moc"
