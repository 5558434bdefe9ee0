#include "frm_reportDetail.h"
#include "frm_vsPrint.h"

#include "dialect.h"
#include "drop_down.h"
#include "list_control.h"
#include "list_model.h"
#include "preview.h"
#include "reporting_fixture.h"
#include "reporting_windows.h"
#include "window_registry.h"
#include "pending_events.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;
using reporting::frm_reportDetail;

namespace {

const QString Crlf = QStringLiteral("\r\n");

struct EditorWindowsGuard {
    ~EditorWindowsGuard()
    {
        for (const char *name : {"frm_reportDetail", "frm_vsPrint", "frm_reportList"})
            delete ctl::findForm(QLatin1String(name));
    }
};

// A session logged in as guest (every right) with the stock reports and the report
// windows, and the report list open on the Help Desk category; the editor opens from
// the list's Add and Design.
struct EditorSession {
    explicit EditorSession(StartUp &s) : s(s)
    {
        logInWithStockReports(s);
        reporting::registerWindows(*s.session);
        s.session->openWindow(QStringLiteral("frm_reportList"));
        list = qobject_cast<lists::ListWindow *>(ctl::findForm(QStringLiteral("frm_reportList")));
        if (!list)
            qFatal("the report list did not open");
        choose("opt_helpDesk");
    }

    // A category option of the list, clicked.
    void choose(const char *option) { list->findChild<QRadioButton *>(QLatin1String(option))->click(); }

    // Add, or Design on the report of that title.
    frm_reportDetail &open(const QString &title = QString())
    {
        if (!title.isEmpty())
            list->ctList1->setSelectedRow(list->ctList1->findRow(title, -1, 1, false, true));
        (title.isEmpty() ? list->cmd_add : list->cmd_edit)->click();
        frm_reportDetail *w = editor();
        if (!w)
            qFatal("the report editor did not open");
        return *w;
    }

    static frm_reportDetail *editor()
    {
        return qobject_cast<frm_reportDetail *>(ctl::findForm(QStringLiteral("frm_reportDetail")));
    }

    QVariantList report(const QString &title, const QString &columns)
    {
        return storedRow(s.backEndConnection(), QStringLiteral("tbl_report"), QStringLiteral("repTitle"), title, columns);
    }

    // The bands of the report of that title as the preview renders it, each band's
    // texts in order; the title and the page header and footer (the time printed)
    // are left out.
    QStringList rendered(const QString &title)
    {
        s.session->openWindow(QStringLiteral("frm_vsPrint"), {title});
        frm_vsPrint *preview = nullptr;
        for (QWidget *w : QApplication::allWidgets()) {
            if (auto *open = qobject_cast<frm_vsPrint *>(w); open && open->isVisible())
                preview = open;
        }
        QStringList bands;
        if (!preview || !preview->vsr.document())
            return bands;
        for (const rpt::Band &band : preview->vsr.document()->bands) {
            if (band.kind == rpt::Band::ReportHeader || band.kind == rpt::Band::PageHeader
                || band.kind == rpt::Band::PageFooter)
                continue;
            QStringList texts;
            for (const rpt::Placed &item : band.items)
                texts << item.text();
            bands << QString::number(band.kind) + QLatin1Char(':') + texts.join(QLatin1Char('|'));
        }
        return bands;
    }

    StartUp &s;
    EditorWindowsGuard closeAfter;
    lists::ListWindow *list = nullptr;
};

// Stored values as texts, Null as "<Null>".
QStringList shown(const QVariantList &values)
{
    QStringList texts;
    for (const QVariant &v : values)
        texts << (db::isNull(v) ? QStringLiteral("<Null>") : v.toString());
    return texts;
}

// The row of a field list showing that text; -1 when none does.
int rowOf(const ctl::ListControl *list, const QString &text)
{
    return list->findRow(text, -1, 1, false, true);
}

// A point of the list below its last row.
QPoint belowLastRow(const ctl::ListControl *list)
{
    const int last = list->rowCount() - 1;
    return last < 0 ? QPoint(4, 4) : QPoint(4, list->visualRect(list->model()->index(last, 0)).bottom() + 4);
}

// Drags the field from Available Fields and drops it below the last report field.
bool addReportField(frm_reportDetail &w, const QString &text)
{
    const int row = rowOf(w.ctList2, text);
    if (row < 0)
        return false;
    w.ctList2->setSelectedRow(row);
    return w.ctList1->dropAt(w.ctList2, belowLastRow(w.ctList1));
}

// A click on the check cell of a report field, as the list reports it.
void clickAggregate(frm_reportDetail &w, int row, int code)
{
    ctl::ListModel *model = w.ctList1->listModel();
    const QModelIndex cell = model->index(row, code - 1);
    const bool ticked = model->data(cell, Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(cell, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QStringList reportFields(const frm_reportDetail &w)
{
    QStringList fields;
    for (int row = 0; row < w.ctList1->rowCount(); ++row) {
        QString ticks;
        for (int code = 2; code <= 8; ++code)
            ticks += w.ctList1->cellChecked(row, code) ? QLatin1Char('1') : QLatin1Char('0');
        fields << w.ctList1->cellText(row, 1) + QLatin1Char('=') + w.ctList1->rowTag(row) + QLatin1Char(' ') + ticks;
    }
    return fields;
}

bool pickValue(ctl::DropDown *box, const QString &value)
{
    const int index = box->findRow(value);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

// Leaves the SQL box for the title, as a click elsewhere does.
void leaveSqlBox(frm_reportDetail &w)
{
    w.activateWindow();
    QApplication::setActiveWindow(w.window());
    w.txt_repSql->setFocus(Qt::MouseFocusReason);
    w.txt_repTitle->setFocus(Qt::MouseFocusReason);
}

}

class TestReportEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void designedReportRunsAsItsDefinition_data();
    void designedReportRunsAsItsDefinition();
    void saveChecks_data();
    void saveChecks();
    void failedQueryWriterStopsTheSave_data();
    void failedQueryWriterStopsTheSave();
    void sourceChangeAsksOnceFieldsAreChosen_data() { testdb::addEngineRows(); }
    void sourceChangeAsksOnceFieldsAreChosen();
    void customSqlGuardAndTest_data();
    void customSqlGuardAndTest();
    void builtInDocumentOffersPageSetupOnly_data();
    void builtInDocumentOffersPageSetupOnly();
    void pendingChangeIsAskedAbout_data();
    void pendingChangeIsAskedAbout();
    void ownersFitTheOwnerColumn_data() { testdb::addEngineRows(); }
    void ownersFitTheOwnerColumn();
};

void TestReportEditor::designedReportRunsAsItsDefinition_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("joined");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, single table", qPrintable(e)) << e << false;
        QTest::addRow("%s, joined, grouped", qPrintable(e)) << e << true;
    }
}

// A report designed in the editor is stored as its definition says: the query of
// its fields in their order with the one aggregate ticked, the group-by and sort-by
// fields, the new-report defaults and the hidden preview's page setup. Reopened, it
// shows the same choices; run, it prints what the same definition written by hand
// prints.
void TestReportEditor::designedReportRunsAsItsDefinition()
{
    CV_START_UP(s);
    QFETCH(bool, joined);
    EditorSession e(s);
    const QString title = joined ? QStringLiteral("Values by Department") : QStringLiteral("Values by Location");
    frm_reportDetail &w = e.open();
    QCOMPARE(w.windowTitle(), QStringLiteral("Report Details"));
    QCOMPARE(w.cmd_close->text(), QStringLiteral("Add/Close"));
    QVERIFY(w.opt_single->isChecked());
    QCOMPARE(w.loadedRepType(), QStringLiteral("SINGLE"));
    QCOMPARE(w.cmb_repCategory->currentText(), QStringLiteral("Help Desk"));
    QCOMPARE(entries(w.cmb_repCategory), (QStringList{"Inventory", "Purchasing", "Help Desk"}));
    QCOMPARE(entries(w.cmb_repBaseTable).size(), 17);
    QCOMPARE(entries(w.cmb_repJoinString).size(), 30);
    QCOMPARE(w.lbl_repTitle->text(), QStringLiteral("Report Title"));
    QVERIFY(w.chk_repShowCalcHeads->isChecked() && w.chk_repGroupByFirst->isChecked() && !w.chk_repPrompt->isChecked());
    QVERIFY(!w.tab_reportDetail->isTabVisible(2));
    QCOMPARE(w.ctList1->rowCount() + w.ctList2->rowCount(), 0);

    w.txt_repTitle->setText(title);
    QString expected;
    if (joined) {
        w.opt_join->click();
        QVERIFY(!w.tab_reportDetail->isTabVisible(2) && w.chk_repGroupByFirst->isEnabled());
        QVERIFY(pick(w.cmb_repJoinString, "Computers by User"));
        QCOMPARE(w.cmb_repJoinType->currentText(), QStringLiteral("INNER JOIN"));
        // Group on the master table's fields, sort by the joined table's.
        QVERIFY(w.cmb_repGroupBy->findRow("userDept") > 0 && w.cmb_repGroupBy->findRow("compTag") < 0);
        QVERIFY(w.cmb_repSortBy->findRow("Computer.compTag") > 0 && w.cmb_repSortBy->findRow("tbl_user.userDept") < 0);
        for (const char *field : {"tbl_user.Department", "tbl_user.User ID", "Computer.Computer Tag", "Computer.Value"})
            QVERIFY2(addReportField(w, QLatin1String(field)), field);
        QVERIFY(!w.opt_single->isEnabled() && !w.opt_SQL->isEnabled() && w.opt_join->isEnabled());
        clickAggregate(w, 3, 4);
        QVERIFY(pickValue(w.cmb_repGroupBy, "userDept"));
        expected = QStringLiteral("SELECT tbl_user.userDept, tbl_user.userID, Computer.compTag, Computer.compValue FROM "
                                  "tbl_user INNER JOIN Computer ON tbl_user.UserID=Computer.compUserID"
                                  "::Computer.compValue||4");
    } else {
        QVERIFY(pick(w.cmb_repBaseTable, "Computer"));
        QCOMPARE(w.ctList2->cellText(0, 1).section('.', 0, 0), QStringLiteral("Computer"));
        // Value first, its aggregate ticked, then moved to the end: the tick goes with it.
        QVERIFY(addReportField(w, "Computer.Value"));
        clickAggregate(w, 0, 2);
        clickAggregate(w, 0, 4);
        QVERIFY(addReportField(w, "Computer.Location"));
        QVERIFY(addReportField(w, "Computer.Computer Tag"));
        QVERIFY(!w.opt_join->isEnabled() && !w.opt_SQL->isEnabled() && w.opt_single->isEnabled());
        w.ctList1->setSelectedRow(0);
        w.cmd_down->click();
        w.cmd_down->click();
        w.cmd_down->click(); // the last row stays where it is
        QVERIFY(pickValue(w.cmb_repGroupBy, "compLocation"));
        expected = QStringLiteral("SELECT Computer.compLocation, Computer.compTag, Computer.compValue FROM "
                                  "Computer::Computer.compValue||4");
    }
    const QStringList chosen = reportFields(w);
    QCOMPARE(chosen.size(), joined ? 4 : 3);
    QCOMPARE(chosen.last(), QStringLiteral("Computer.Value=Computer.compValue 0010000"));
    QVERIFY(rowOf(w.ctList2, "Computer.Value") < 0);
    QVERIFY(pickValue(w.cmb_repSortBy, "Computer.compTag"));
    w.cmd_close->click();

    QCOMPARE(s.ctx.messages.texts(), QStringList{});
    QVERIFY(!EditorSession::editor());
    const QVariantList row =
        e.report(title, "repBuildString, repType, repCategory, repGroupBy, repSortBy, repPrompt, repEditWarning, "
                        "repShowCalcHeads, repGroupByFirst, repOwner, repMarginLeft, repOrientation, repPaperSize, "
                        "repJoinType, repBaseTable, repJoinString");
    QCOMPARE(row.size(), 16);
    QCOMPARE(row[0].toString(), expected);
    QCOMPARE(row[1].toString(), joined ? QStringLiteral("JOIN") : QStringLiteral("SINGLE"));
    QCOMPARE(row[2].toString(), QStringLiteral("Help Desk"));
    QCOMPARE(row[3].toString(), joined ? QStringLiteral("userDept") : QStringLiteral("compLocation"));
    QCOMPARE(row[4].toString(), QStringLiteral("Computer.compTag"));
    QVERIFY(!db::isNull(row[5]) && !row[5].toBool());
    QVERIFY(!db::isNull(row[6]) && !row[6].toBool());
    QVERIFY(row[7].toBool() && row[8].toBool());
    QVERIFY(db::isNull(row[9]));
    QCOMPARE(row[10].toDouble(), 1440.0);
    QCOMPARE(row[11].toInt(), 1);
    QCOMPARE(row[12].toInt(), 1);
    QCOMPARE(row[13].toString(), joined ? QStringLiteral("INNER JOIN") : QString());
    QCOMPARE(db::isNull(row[14]), joined);
    QCOMPARE(db::isNull(row[15]), !joined);
    // Closing refilled the report list.
    QVERIFY(shownKeys(*e.list).contains(title));

    // Reopened: the same fields, ticks and choices, the source kept.
    frm_reportDetail &again = e.open(title);
    QCOMPARE(again.cmd_close->text(), QStringLiteral("Change/Close"));
    QCOMPARE(reportFields(again), chosen);
    QCOMPARE(again.opt_join->isChecked(), joined);
    QVERIFY(!again.opt_SQL->isEnabled());
    QCOMPARE(again.opt_single->isEnabled(), !joined);
    QCOMPARE(again.cmb_repGroupBy->currentText(), row[3].toString());
    QCOMPARE(again.cmb_repSortBy->currentText(), QStringLiteral("Computer.compTag"));
    QVERIFY(rowOf(again.ctList2, "Computer.Value") < 0 && rowOf(again.ctList2, "Computer.Computer Name") >= 0);
    again.close();
    QVERIFY(!EditorSession::editor());
    QCOMPARE(s.ctx.messages.texts(), QStringList{});

    // Run, it prints what its definition written by hand prints.
    s.backEnd(QStringLiteral("INSERT INTO tbl_report (repTitle, repType, repBuildString, repGroupBy, repSortBy, "
                             "repGroupByFirst, repShowCalcHeads, repMarginLeft, repMarginRight, repMarginTop, "
                             "repMarginBottom, repOrientation, repPaperSize) VALUES ('By Hand', %1, %2, %3, "
                             "'Computer.compTag', 1, 1, 1440, 1440, 1440, 1440, 1, 1)")
                  .arg(db::Dialect::textLiteral(row[1].toString()), db::Dialect::textLiteral(expected),
                       db::Dialect::textLiteral(row[3].toString())));
    const QStringList designed = e.rendered(title);
    QVERIFY(designed.size() > 3);
    QCOMPARE(designed, e.rendered(QStringLiteral("By Hand")));
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

void TestReportEditor::saveChecks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("fields");  // added to the report
    QTest::addColumn<QString>("groupBy");
    QTest::addColumn<QStringList>("answers"); // "Ok", "Yes", "No", one per box
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("tab");             // shown afterwards; -1 when the window closed
    QTest::addColumn<QVariantList>("stored"); // repBuildString, repGroupBy; empty when nothing is written
    const QString groupBox =
        QStringLiteral("If you want to Group by the selected field, you must add it to the list of fields in the report.")
        + Crlf + Crlf
        + QStringLiteral("You can either select an item that is included in your report fields, or clear the selection.");
    const QString incomplete = QStringLiteral("The Report is not complete.  The Report will be saved, but it will not "
                                              "work until you finish creating it.");
    const QString inUse = QStringLiteral("Computers by User");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, group-by not among the fields", qPrintable(e))
            << e << "Mine" << QStringList{"Computer.Computer Tag"} << "compLocation" << QStringList{"Ok"}
            << QStringList{groupBox} << 1 << QVariantList{};
        QTest::addRow("%s, group-by with no field", qPrintable(e))
            << e << "Mine" << QStringList{} << "compLocation" << QStringList{"Ok"} << QStringList{groupBox} << 1
            << QVariantList{};
        QTest::addRow("%s, no title", qPrintable(e))
            << e << "" << QStringList{"Computer.Computer Tag"} << "" << QStringList{"Ok"}
            << QStringList{"Report Title is a required field."} << 0 << QVariantList{};
        QTest::addRow("%s, a title of blanks passes", qPrintable(e))
            << e << "  " << QStringList{"Computer.Computer Tag"} << "" << QStringList{} << QStringList{} << -1
            << QVariantList{"SELECT Computer.compTag FROM Computer", QVariant()};
        QTest::addRow("%s, no field", qPrintable(e))
            << e << "Mine" << QStringList{} << "" << QStringList{"Ok"} << QStringList{incomplete} << -1
            << QVariantList{QVariant(), QVariant()};
        QTest::addRow("%s, grouped on its only field", qPrintable(e))
            << e << "Mine" << QStringList{"Computer.Location"} << "COMPLOCATION" << QStringList{} << QStringList{}
            << -1 << QVariantList{"SELECT Computer.compLocation FROM Computer", QVariant()};
        QTest::addRow("%s, grouped, letter case aside", qPrintable(e))
            << e << "Mine" << QStringList{"Computer.Location", "Computer.Computer Tag"} << "COMPLOCATION"
            << QStringList{} << QStringList{} << -1
            << QVariantList{"SELECT Computer.compLocation, Computer.compTag FROM Computer", "COMPLOCATION"};
        QTest::addRow("%s, a title in use, No", qPrintable(e))
            << e << inUse << QStringList{"Computer.Computer Tag"} << "" << QStringList{"No"}
            << QStringList{"\n\nDo you wish to cancel this update and close the form?"} << 0 << QVariantList{};
        QTest::addRow("%s, a title in use, Yes", qPrintable(e))
            << e << inUse << QStringList{"Computer.Computer Tag"} << "" << QStringList{"Yes"}
            << QStringList{"\n\nDo you wish to cancel this update and close the form?"} << -1 << QVariantList{};
    }
}

// The save checks the group-by field and the title before it writes anything, and
// says what is missing on the tab where it is; an incomplete report is saved
// without its query; the back-end's refusal of a title in use keeps the report
// pending or drops it.
void TestReportEditor::saveChecks()
{
    CV_START_UP(s);
    QFETCH(QString, title);
    QFETCH(QStringList, fields);
    QFETCH(QString, groupBy);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, boxes);
    QFETCH(int, tab);
    QFETCH(QVariantList, stored);
    EditorSession e(s);
    const QVariantList stockBefore = e.report("Computers by User", "repBuildString, repType");
    frm_reportDetail &w = e.open();
    QVERIFY(pick(w.cmb_repBaseTable, "Computer"));
    for (const QString &field : fields)
        QVERIFY(addReportField(w, field));
    if (!groupBy.isEmpty()) {
        // What the box holds, whatever its letter case.
        w.ado_reportDetail->recordset().field(QStringLiteral("repGroupBy")).setValue(groupBy);
    }
    w.txt_repTitle->setText(title);
    w.tab_reportDetail->setCurrentIndex(tab == 1 ? 0 : 1);
    for (const QString &answer : answers)
        s.ctx.messages.expect(answer == "Ok" ? MsgAnswer::Ok : answer == "Yes" ? MsgAnswer::Yes : MsgAnswer::No);
    w.cmd_close->click();
    testsupport::runPendingEvents();

    const QStringList texts = s.ctx.messages.texts();
    QCOMPARE(texts.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i)
        QVERIFY2(texts[i].endsWith(boxes[i]), qPrintable(texts[i]));
    QCOMPARE(EditorSession::editor() != nullptr, tab >= 0);
    if (tab >= 0) {
        QCOMPARE(w.tab_reportDetail->currentIndex(), tab);
        QCOMPARE(w.txt_repTitle->text(), title);
    }
    if (title != QLatin1String("Computers by User"))
        QCOMPARE(shown(e.report(title, "repBuildString, repGroupBy")), shown(stored));
    QCOMPARE(e.report("Computers by User", "repBuildString, repType"), stockBefore);
}

void TestReportEditor::failedQueryWriterStopsTheSave_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("giveUp");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, No", qPrintable(e)) << e << false;
        QTest::addRow("%s, Yes", qPrintable(e)) << e << true;
    }
}

// A joined report whose stored join title is no longer in the catalogue cannot have
// its query written: the save stops with the save error box and stores nothing, so
// the stored query never goes stale against the fields shown.
void TestReportEditor::failedQueryWriterStopsTheSave()
{
    CV_START_UP(s);
    QFETCH(bool, giveUp);
    EditorSession e(s);
    const QString stored = QStringLiteral("SELECT Computer.compTag FROM tbl_user INNER JOIN Computer ON "
                                          "tbl_user.UserID=Computer.compUserID");
    s.backEnd(QStringLiteral("INSERT INTO tbl_report (repTitle, repCategory, repType, repJoinString, repJoinType, "
                             "repBuildString, repMarginLeft, repMarginRight, repMarginTop, repMarginBottom, "
                             "repOrientation) VALUES ('Retired', 'Help Desk', 'JOIN', 'Computers by Old User', "
                             "'INNER JOIN', %1, 720, 720, 720, 720, 1)")
                  .arg(db::Dialect::textLiteral(stored)));
    e.list->ListBoxSource();
    frm_reportDetail &w = e.open(QStringLiteral("Retired"));
    QCOMPARE(reportFields(w), QStringList{"Computer.Computer Tag=Computer.compTag 0000000"});
    QVERIFY(w.opt_join->isChecked());
    QVERIFY(addReportField(w, "tbl_user.Department"));
    s.ctx.messages.expect(giveUp ? MsgAnswer::Yes : MsgAnswer::No);
    w.cmd_close->click();
    testsupport::runPendingEvents();
    QCOMPARE(s.ctx.messages.texts(),
             QStringList{"5\n\nThe report has no source table.\n\nDo you wish to cancel this update and close the form?"});
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(EditorSession::editor() != nullptr, !giveUp);
    if (!giveUp) {
        QCOMPARE(w.tab_reportDetail->currentIndex(), 0);
        QCOMPARE(w.ctList1->rowCount(), 2);
    }
    QCOMPARE(e.report("Retired", "repBuildString"), QVariantList{stored});
}

// Picking a source rebuilds the field choices without a question while no field is
// chosen; once fields are, No keeps the source and both lists, Yes empties them. A
// join title offers its two tables' fields and takes the join type INNER JOIN when
// none is set; the other source is cleared either way.
void TestReportEditor::sourceChangeAsksOnceFieldsAreChosen()
{
    CV_START_UP(s);
    EditorSession e(s);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM tbl_report");
    const QStringList reports = firstColumn(s.backEndConnection(), count);
    frm_reportDetail &w = e.open();
    QVERIFY(pick(w.cmb_repBaseTable, "Peripheral"));
    QVERIFY(pick(w.cmb_repBaseTable, "Computer"));
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
    const int available = w.ctList2->rowCount();
    QVERIFY(addReportField(w, "Computer.Computer Tag"));
    // A double click moves a field back and forth but leaves the options alone.
    w.ctList1->setSelectedRow(0);
    emit w.ctList1->rowDoubleClicked(0);
    QCOMPARE(w.ctList1->rowCount(), 0);
    QCOMPARE(w.ctList2->rowCount(), available);
    QVERIFY(!w.opt_join->isEnabled());
    w.ctList2->setSelectedRow(rowOf(w.ctList2, "Computer.Computer Tag"));
    emit w.ctList2->rowDoubleClicked(0);
    QCOMPARE(reportFields(w), QStringList{"Computer.Computer Tag=Computer.compTag 0000000"});
    // Dragged back, the last field frees every source; a list takes no rows of its own.
    w.ctList1->setSelectedRow(0);
    QVERIFY(!w.ctList1->dropAt(w.ctList1, QPoint(2, 2)));
    QVERIFY(w.ctList2->dropAt(w.ctList1, belowLastRow(w.ctList2)));
    QCOMPARE(w.ctList2->cellText(0, 1), QStringLiteral("Computer.Computer Tag"));
    QVERIFY(w.opt_join->isEnabled() && w.opt_SQL->isEnabled());
    QVERIFY(addReportField(w, "Computer.Computer Tag"));

    const QString question = QStringLiteral("Changing the Base Table will reset the the report fields.") + Crlf + Crlf
                             + QStringLiteral("Are you sure you want to continue?");
    s.ctx.messages.expect(MsgAnswer::No);
    QVERIFY(pick(w.cmb_repBaseTable, "Peripheral"));
    QCOMPARE(s.ctx.messages.texts(), QStringList{question});
    QCOMPARE(w.cmb_repBaseTable->currentText(), QStringLiteral("Computer"));
    QCOMPARE(w.ctList1->rowCount(), 1);
    s.ctx.messages.expect(MsgAnswer::Yes);
    QVERIFY(pick(w.cmb_repBaseTable, "Peripheral"));
    QCOMPARE(w.ctList1->rowCount(), 0);
    QVERIFY(w.ctList2->rowCount() > 0);
    QCOMPARE(w.ctList2->cellText(0, 1).section('.', 0, 0), QStringLiteral("Peripheral"));

    w.opt_join->click();
    QVERIFY(!w.cmb_repBaseTable->isEnabled() && w.cmb_repJoinString->isEnabled());
    QVERIFY(pick(w.cmb_repJoinType, "LEFT JOIN"));
    QVERIFY(pick(w.cmb_repJoinString, "Documentation by Publisher"));
    QCOMPARE(w.cmb_repJoinType->currentText(), QStringLiteral("LEFT JOIN"));
    QCOMPARE(w.cmb_repBaseTable->currentText(), QString());
    QVERIFY(w.ctList2->findRow("vendor.", -1, 1, true, false) >= 0);
    QVERIFY(w.ctList2->findRow("Documentation.", -1, 1, true, false) >= 0);
    QCOMPARE(w.cmb_repGroupBy->currentText(), QString());
    QCOMPARE(w.cmb_repGroupBy->columnText(0, 0), QString());
    QVERIFY(w.cmb_repGroupBy->findRow("vendor") > 0);
    QVERIFY(w.cmb_repSortBy->findRow("Documentation.docPublisher") > 0);
    QCOMPARE(s.ctx.messages.texts().size(), 2);
    w.cmd_cancel->click();
    QVERIFY(!EditorSession::editor());
    QCOMPARE(firstColumn(s.backEndConnection(), count), reports);
}

void TestReportEditor::customSqlGuardAndTest_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");    // what the box holds after leaving it
    QTest::addColumn<QString>("refusal"); // the guard's box; empty when it passes
    QTest::addColumn<QString>("test");    // how the Test SQL box begins, %n the number of computers
    const QString sorry = Crlf + Crlf + QStringLiteral("Sorry, no can do");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, a select", qPrintable(e))
            << e << "SELECT compTag FROM Computer WHERE compTag = 'none'" << "SELECT compTag FROM Computer WHERE compTag = 'none'"
            << "" << QStringLiteral("SQL syntax is OK.") + Crlf + Crlf + QStringLiteral("This statement returned 0 row(s)");
        QTest::addRow("%s, a select of every computer", qPrintable(e))
            << e << "SELECT compTag FROM Computer" << "SELECT compTag FROM Computer" << ""
            << QStringLiteral("SQL syntax is OK.") + Crlf + Crlf + QStringLiteral("This statement returned %n row(s)");
        QTest::addRow("%s, one semicolon and the spaces cut", qPrintable(e))
            << e << "SELECT compTag FROM Computer;;  " << "SELECT compTag FROM Computer;" << "" << "";
        QTest::addRow("%s, a delete", qPrintable(e))
            << e << "  delete FROM Computer" << "" << QStringLiteral("A delete query for a report :)") + sorry
            << "No SQL statement to evaluate";
        QTest::addRow("%s, an update", qPrintable(e))
            << e << "Update Computer SET compName = 'x'" << "" << QStringLiteral("An update query for a report :)") + sorry
            << "No SQL statement to evaluate";
        QTest::addRow("%s, an alter", qPrintable(e))
            << e << "ALTER TABLE Computer ADD x int" << "" << QStringLiteral("An Alter Table query for a report :)") + sorry
            << "No SQL statement to evaluate";
        QTest::addRow("%s, not a statement", qPrintable(e))
            << e << "SELECT FROM WHERE" << "SELECT FROM WHERE" << "" << "SQL syntax is invalid.";
    }
}

// The SQL tab: typing locks the other sources, leaving the box cuts a final
// semicolon and refuses DELETE, UPDATE and ALTER with their boxes, and Test SQL
// pressed straight from the box checks it first, then reports the statement valid
// with its row count, invalid, or missing. A saved SQL report keeps its text and
// writes no query.
void TestReportEditor::customSqlGuardAndTest()
{
    CV_START_UP(s);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, refusal);
    QFETCH(QString, test);
    EditorSession e(s);
    const QStringList computers = firstColumn(s.backEndConnection(), "SELECT compTag FROM Computer ORDER BY compTag");
    frm_reportDetail &w = e.open();
    w.opt_SQL->click();
    QVERIFY(w.tab_reportDetail->isTabVisible(2) && !w.tab_reportDetail->isTabVisible(1));
    QVERIFY(!w.chk_repPrompt->isEnabled() && !w.cmb_repBaseTable->isEnabled());
    w.tab_reportDetail->setCurrentIndex(2);
    w.txt_repSql->setPlainText(typed);
    QVERIFY(!w.opt_join->isEnabled() && !w.opt_single->isEnabled());

    if (!refusal.isEmpty())
        s.ctx.messages.expect(MsgAnswer::Ok);
    leaveSqlBox(w);
    QCOMPARE(s.ctx.messages.texts(), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    QCOMPARE(w.txt_repSql->toPlainText(), kept);
    QCOMPARE(w.opt_join->isEnabled(), kept.isEmpty());

    // Typed again and tested from the box.
    if (test.isEmpty())
        return;
    w.txt_repSql->setPlainText(typed);
    w.txt_repSql->setFocus(Qt::MouseFocusReason);
    QVERIFY(w.txt_repSql->hasFocus());
    if (!refusal.isEmpty())
        s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_testSQL->click();
    test.replace(QStringLiteral("%n"), QString::number(computers.size()));
    QVERIFY2(s.ctx.messages.texts().last().startsWith(test), qPrintable(s.ctx.messages.texts().last()));
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Information);
    QCOMPARE(firstColumn(s.backEndConnection(), "SELECT compTag FROM Computer ORDER BY compTag"), computers);

    w.txt_repTitle->setText(QStringLiteral("Custom"));
    w.cmd_close->click();
    QVERIFY(!EditorSession::editor());
    const QVariantList row = e.report("Custom", "repType, repSQL, repBuildString");
    QCOMPARE(row.size(), 3);
    QCOMPARE(row[0].toString(), QStringLiteral("SQL"));
    QCOMPARE(db::isNull(row[1]) ? QString() : row[1].toString(), kept);
    QVERIFY(db::isNull(row[2]));
}

void TestReportEditor::builtInDocumentOffersPageSetupOnly_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("confirm"); // the page setup dialog
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, order, confirmed", qPrintable(e)) << e << "Purchase Order" << true;
        QTest::addRow("%s, ticket, cancelled", qPrintable(e)) << e << "Help Desk Ticket" << false;
    }
}

// The built-in documents ask before they are edited and offer their page setup
// alone: the tabs hidden behind the note, the title not focused. A confirmed page
// setup is stored with the save, the stored query left as it was; a cancelled one
// changes nothing.
void TestReportEditor::builtInDocumentOffersPageSetupOnly()
{
    CV_START_UP(s);
    QFETCH(QString, title);
    QFETCH(bool, confirm);
    EditorSession e(s);
    e.choose(title == QLatin1String("Purchase Order") ? "opt_purchasing" : "opt_helpDesk");
    s.backEnd(QStringLiteral("UPDATE tbl_report SET repEditWarning = 1, repBuildString = 'SELECT PO.PONumber FROM PO' WHERE repTitle = ")
              + db::Dialect::textLiteral(title));
    const QString columns = QStringLiteral("repMarginLeft, repMarginTop, repOrientation, repPaperSize, repBuildString");
    const QVariantList before = e.report(title, columns);
    e.list->ListBoxSource();
    s.ctx.messages.expect(MsgAnswer::Yes);
    frm_reportDetail &w = e.open(title);
    QCOMPARE(s.ctx.messages.texts(),
             QStringList{QLatin1Char('\'') + title
                         + QStringLiteral("' is a built-in Corvane report.  Any changes made to this report will be "
                                          "permanent.")
                         + Crlf + Crlf + QStringLiteral("Are you sure you want to edit this report?")});
    QVERIFY(w.tab_reportDetail->isHidden());
    QVERIFY(w.txt_editableProperties->isVisible());
    QVERIFY(!w.txt_repTitle->hasFocus());
    QVERIFY(w.cmd_pageSetup->isVisible() && w.cmd_close->isVisible() && w.cmd_cancel->isVisible());

    w.vp->setDialogRunner([confirm](QDialog &d) {
        QPrinter *p = dynamic_cast<QPageSetupDialog &>(d).printer();
        p->setPageSize(QPageSize(QPageSize::A4));
        p->setPageOrientation(QPageLayout::Landscape);
        p->setPageMargins(QMarginsF(36, 18, 36, 72), QPageLayout::Point);
        return int(confirm ? QDialog::Accepted : QDialog::Rejected);
    });
    w.cmd_pageSetup->click();
    w.cmd_close->click();
    QCOMPARE(s.ctx.messages.texts().size(), 1);
    QVERIFY(!EditorSession::editor());
    const QVariantList after = e.report(title, columns);
    if (confirm)
        QCOMPARE(shown(after), (QStringList{"720", "360", "2", "9", "SELECT PO.PONumber FROM PO"}));
    else
        QCOMPARE(shown(after), shown(before));
}

void TestReportEditor::pendingChangeIsAskedAbout_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("route");  // "reopen": the list's Add; "close box"; "Esc"
    QTest::addColumn<QString>("change"); // "order": a field moved; "owner": a choice of the row
    QTest::addColumn<bool>("drop");      // the answer gives the change up
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, reopened, order kept", qPrintable(e)) << e << "reopen" << "order" << false;
        QTest::addRow("%s, reopened, order dropped", qPrintable(e)) << e << "reopen" << "order" << true;
        QTest::addRow("%s, close box, owner kept", qPrintable(e)) << e << "close box" << "owner" << false;
        QTest::addRow("%s, close box, order dropped", qPrintable(e)) << e << "close box" << "order" << true;
        QTest::addRow("%s, Esc, order kept", qPrintable(e)) << e << "Esc" << "order" << false;
    }
}

// A change still pending, a field moved as much as a choice made, is never lost
// unasked: the list's Add asks before the editor takes another report, the close box
// and Esc ask before the window goes. Kept, the window stays with the change; given
// up, nothing is written, and Add opens an empty new report with every source free.
// A report opened and closed without a change asks nothing.
void TestReportEditor::pendingChangeIsAskedAbout()
{
    CV_START_UP(s);
    QFETCH(QString, route);
    QFETCH(QString, change);
    QFETCH(bool, drop);
    EditorSession e(s);
    s.backEnd(QStringLiteral("INSERT INTO tbl_report (repTitle, repCategory, repType, repBaseTable, repBuildString, "
                             "repMarginLeft, repMarginRight, repMarginTop, repMarginBottom, repOrientation) VALUES "
                             "('Mine', 'Help Desk', 'SINGLE', 'Computer', "
                             "'SELECT Computer.compTag, Computer.compName FROM Computer', 720, 720, 720, 720, 1)"));
    e.list->ListBoxSource();
    frm_reportDetail *w = &e.open(QStringLiteral("Mine"));
    w->cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1017});
    w->close();
    QVERIFY(!EditorSession::editor());
    QCOMPARE(s.ctx.messages.texts(), QStringList{});

    w = &e.open(QStringLiteral("Mine"));
    if (change == QLatin1String("order")) {
        w->ctList1->setSelectedRow(1);
        w->cmd_up->click();
        QCOMPARE(w->ctList1->cellText(0, 1), QStringLiteral("Computer.Computer Name"));
    } else {
        QVERIFY(pick(w->cmb_repOwner, "guest"));
    }
    s.ctx.messages.expect(drop ? MsgAnswer::Yes : MsgAnswer::No);
    if (route == QLatin1String("reopen")) {
        e.list->cmd_add->click();
        QCOMPARE(s.ctx.messages.texts(), QStringList{"You are currently editing a report in the Report List.\n\n"
                                                     "Do you wish to cancel these changes and open the new record?"});
        QCOMPARE(EditorSession::editor(), w);
        QCOMPARE(w->cmd_close->text(), drop ? QStringLiteral("Add/Close") : QStringLiteral("Change/Close"));
        QCOMPARE(w->ctList1->rowCount(), drop ? 0 : 2);
        QCOMPARE(w->opt_join->isEnabled(), drop);
    } else {
        if (route == QLatin1String("Esc"))
            QTest::keyClick(w->txt_repTitle, Qt::Key_Escape);
        else
            w->close();
        QCOMPARE(s.ctx.messages.texts(), QStringList{"Are you sure you want to cancel this update and close the form?"});
        QCOMPARE(EditorSession::editor() != nullptr, !drop);
    }
    if (!drop && route != QLatin1String("reopen"))
        QCOMPARE(w->ctList1->cellText(0, 1),
                 change == QLatin1String("order") ? QStringLiteral("Computer.Computer Name") : QStringLiteral("Computer.Computer Tag"));
    QCOMPARE(shown(e.report("Mine", "repBuildString, repOwner")),
             (QStringList{"SELECT Computer.compTag, Computer.compName FROM Computer", "<Null>"}));
}

// Only the ids the owner column holds (15 characters) are offered as owners: a
// longer one would be refused at the save, and the new report with it. One that fits
// is stored as the owner.
void TestReportEditor::ownersFitTheOwnerColumn()
{
    CV_START_UP(s);
    EditorSession e(s);
    const QString fits(15, QLatin1Char('f')), tooLong(16, QLatin1Char('t')), longest(25, QLatin1Char('l'));
    for (const QString &id : {fits, tooLong, longest})
        s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID, userTech) VALUES ('%1', 1)").arg(id));
    frm_reportDetail &w = e.open();
    const QStringList owners = entries(w.cmb_repOwner);
    QCOMPARE(owners.value(0), QString());
    QVERIFY(owners.contains(QStringLiteral("guest")));
    QVERIFY(owners.contains(fits));
    QVERIFY(!owners.contains(tooLong));
    QVERIFY(!owners.contains(longest));
}

QTEST_MAIN(TestReportEditor)
#include "tst_report_editor.moc"
