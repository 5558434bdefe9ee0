#include "window_size.h"
#include "dialect.h"
#include "frm_reportList.h"
#include "frm_vsPrint.h"
#include "list_control.h"
#include "preview.h"
#include "reporting_fixture.h"
#include "reporting_windows.h"
#include "window_registry.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

using ctl::MsgAnswer;
using reporting::frm_reportList;

namespace {

// A report copied from the stock "Computers by Location" under another title, category,
// owner (empty for none) and built-in flag ("0", "1" or "NULL").
void storeReport(StartUp &s, const QString &title, const QString &category, const QString &owner,
                 const QString &builtIn = QStringLiteral("0"))
{
    static const QString copied = QStringLiteral(
        "repType, repBaseTable, repJoinString, repJoinType, repBuildString, repSQL, repPrompt, repGroupBy, "
        "repGroupByFirst, repShowCalcHeads, repSortBy, repDevice, repMarginLeft, repMarginRight, repMarginTop, "
        "repMarginBottom, repOrientation, repPaperSize, repPaperBin, repTrueType, repPrintQuality, repDuplex, "
        "repColorMode");
    s.backEnd(QStringLiteral("INSERT INTO tbl_report (repTitle, repCategory, repOwner, repEditWarning, %1) "
                             "SELECT %2, %3, %4, %5, %1 FROM tbl_report WHERE repTitle = 'Computers by Location'")
                  .arg(copied, db::Dialect::textLiteral(title), db::Dialect::textLiteral(category),
                       owner.isEmpty() ? QStringLiteral("NULL") : db::Dialect::textLiteral(owner), builtIn));
}

// The guest's session with the stock reports and the reporting windows.
void openSession(StartUp &s)
{
    logInWithStockReports(s);
    reporting::registerWindows(*s.session);
}

frm_reportList &openList(StartUp &s)
{
    s.session->openWindow(QStringLiteral("frm_reportList"));
    auto *w = qobject_cast<frm_reportList *>(ctl::findForm(QStringLiteral("frm_reportList")));
    if (!w)
        qFatal("the report list did not open");
    return *w;
}

int rowOf(const frm_reportList &list, const QString &title)
{
    return list.ctList1->findRow(title, -1, 1, false, true);
}

frm_vsPrint *preview()
{
    return qobject_cast<frm_vsPrint *>(ctl::findForm(QStringLiteral("frm_vsPrint")));
}

QString shownTitle(frm_vsPrint *w)
{
    const rpt::Field *title = w ? w->vsr.field(QStringLiteral("fTitle")) : nullptr;
    return title ? title->value() : QString();
}

// The report list with a count of its fills.
class CountedReportList final : public frm_reportList {
public:
    using frm_reportList::frm_reportList;
    void ListBoxSource() override
    {
        ++fills;
        frm_reportList::ListBoxSource();
    }
    int fills = 0;
};

}

class TestReportList : public QObject {
    Q_OBJECT

private slots:
    void listByRightsAndOwner_data();
    void listByRightsAndOwner();
    void viewRunsTheSelectedReport_data();
    void viewRunsTheSelectedReport();
    void deleteRefusesEveryBuiltInRow_data() { testdb::addEngineRows(); }
    void deleteRefusesEveryBuiltInRow();
    void addAndDesignOpenTheEditor_data() { testdb::addEngineRows(); }
    void addAndDesignOpenTheEditor();
};

void TestReportList::listByRightsAndOwner_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("rights"); // of the logged-in guest
    QTest::addColumn<QString>("chosen");     // the option chosen at opening
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("category");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, purchaser", qPrintable(e))
            << e << QStringList{"purchaser"} << "opt_purchasing" << QStringList{"opt_purchasing"} << "Purchasing";
        QTest::addRow("%s, administrator", qPrintable(e))
            << e << QStringList{"admin"} << "opt_Inventory"
            << QStringList{"opt_Inventory", "opt_helpDesk", "opt_purchasing"} << "Inventory";
    }
}

// The rights enable the categories and the first enabled is chosen; the category lists
// its reports without an owner and the user's own, never another user's. A click on
// the title's header sorts descending, the next ascending again. The window is never
// smaller than its least size.
void TestReportList::listByRightsAndOwner()
{
    CV_START_UP(s);
    QFETCH(QStringList, rights);
    QFETCH(QString, chosen);
    QFETCH(QStringList, enabled);
    QFETCH(QString, category);
    openSession(s);
    storeReport(s, QStringLiteral("Mine"), category, QStringLiteral("guest"));
    storeReport(s, QStringLiteral("Theirs"), category, QStringLiteral("jsmith"));
    storeReport(s, QStringLiteral("Nobody's"), category, QString());
    SessionState &state = s.session->state;
    state.chk_admin = rights.contains("admin") ? "True" : "False";
    state.chk_inventory = rights.contains("inventory") ? "True" : "False";
    state.chk_purchaser = rights.contains("purchaser") ? "True" : "False";
    state.chk_tech = rights.contains("tech") ? "True" : "False";

    frm_reportList &list = openList(s);
    QCOMPARE(list.windowTitle(), QStringLiteral("Report List"));
    QVERIFY(list.findChild<QRadioButton *>(chosen)->isChecked());
    for (const char *name : {"opt_Inventory", "opt_helpDesk", "opt_purchasing"})
        QCOMPARE(list.findChild<QRadioButton *>(name)->isEnabled(), enabled.contains(QLatin1String(name)));
    QCOMPARE(list.chosenCategory(), category);

    QStringList expected = firstColumn(s.backEndConnection(),
                                       QStringLiteral("SELECT repTitle FROM tbl_report WHERE repCategory = '%1' AND "
                                                      "repTitle <> 'Theirs'")
                                           .arg(category));
    const QStringList ascending = shownKeys(list);
    QStringList shown = ascending;
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
    QVERIFY(expected.contains("Mine") && expected.contains("Nobody's"));
    QCOMPARE(list.lbl_listInfo->text(), QString::number(expected.size()) + QStringLiteral(" record(s)"));

    int titleColumn = -1;
    for (int c = 0; c <= list.ctList1->columnCount(); ++c)
        if (list.ctList1->columnTitle(c) == QLatin1String("Report Title"))
            titleColumn = c;
    QVERIFY(titleColumn >= 0);
    emit list.ctList1->headerClicked(titleColumn);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(shownKeys(list), descending);
    emit list.ctList1->headerClicked(titleColumn);
    QCOMPARE(shownKeys(list), ascending);

    // Never smaller than 5460 by 2400 twips at its font, nor than its controls need.
    list.resize(10, 10);
    QCOMPARE(list.size(), list.minimumSize());
    QVERIFY(list.width() >= ctl::twipsToPixelsX(list.font(), 5460));
    QVERIFY(list.height() >= ctl::twipsToPixelsY(list.font(), 2400));
    QVERIFY(list.width() >= list.minimumSizeHint().width() && list.height() >= list.minimumSizeHint().height());
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

void TestReportList::viewRunsTheSelectedReport_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    for (const QString &e : testdb::engines())
        for (const char *command : {"View", "Enter", "double click"})
            QTest::addRow("%s, %s", qPrintable(e), command) << e << command;
}

// View, Enter and a double click on a row run the selected report (its title with an
// apostrophe) in a new preview: the one left open for another report closes first.
void TestReportList::viewRunsTheSelectedReport()
{
    CV_START_UP(s);
    QFETCH(QString, command);
    WindowGuard<frm_vsPrint> closeAfter;
    openSession(s);
    storeReport(s, QStringLiteral("O'Neil's Computers"), QStringLiteral("Inventory"), QStringLiteral("guest"));
    frm_reportList &list = openList(s);

    // A double click below the rows views nothing.
    emit list.ctList1->rowDoubleClicked(-1);
    QCoreApplication::processEvents();
    QVERIFY(!preview());

    list.ctList1->setSelectedRow(rowOf(list, QStringLiteral("Computers by Location")));
    list.cmd_view->click();
    const QPointer<frm_vsPrint> first = preview();
    QVERIFY(first && first->isVisible());
    QCOMPARE(shownTitle(first), QStringLiteral("Computers by Location"));

    const int row = rowOf(list, QStringLiteral("O'Neil's Computers"));
    list.ctList1->setSelectedRow(row);
    if (command == QLatin1String("View"))
        list.cmd_view->click();
    else if (command == QLatin1String("Enter"))
        emit list.ctList1->keyDown(13, 0);
    else
        emit list.ctList1->rowDoubleClicked(row);
    QTRY_VERIFY(preview() && preview() != first.data());
    QCOMPARE(shownTitle(preview()), QStringLiteral("O'Neil's Computers"));
    QVERIFY(preview()->vp->pageCount() >= 1);
    QTRY_VERIFY(!first);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

// Delete removes each selected report of the user, one statement each, and refuses
// every built-in one, the stock report and the one whose flag is Null alike; the list
// is refilled once, at the end.
void TestReportList::deleteRefusesEveryBuiltInRow()
{
    CV_START_UP(s);
    openSession(s);
    storeReport(s, QStringLiteral("Mine"), QStringLiteral("Inventory"), QStringLiteral("guest"));
    storeReport(s, QStringLiteral("O'Neil's"), QStringLiteral("Inventory"), QStringLiteral("guest"));
    storeReport(s, QStringLiteral("Unflagged"), QStringLiteral("Inventory"), QStringLiteral("guest"),
                QStringLiteral("NULL"));
    CountedReportList list(*s.session);
    list.ShowMe();
    const QStringList chosen{"Computer Warranties", "Mine", "O'Neil's", "Unflagged"};
    list.ctList1->setSelectedRow(-1);
    for (const QString &title : chosen)
        list.ctList1->setRowSelected(rowOf(list, title), true);
    list.fills = 0;
    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.messages.expect(MsgAnswer::Ok);
    list.cmd_delete->click();

    QCOMPARE(s.ctx.messages.texts(),
             (QStringList{"Are you sure you wish to delete the selected report(s)?", "You can't delete a built-in report.",
                          "You can't delete a built-in report."}));
    const auto &prompts = s.ctx.messages.prompts();
    QCOMPARE(prompts.at(0).defaultButton, ctl::MsgDefault::Button2);
    for (const auto &prompt : prompts)
        QCOMPARE(prompt.icon, ctl::MsgIcon::Exclamation);
    QStringList left = firstColumn(s.backEndConnection(),
                                   QStringLiteral("SELECT repTitle FROM tbl_report WHERE repTitle IN "
                                                  "('Computer Warranties', 'Mine', 'O''Neil''s', 'Unflagged')"));
    left.sort();
    QCOMPARE(left, (QStringList{"Computer Warranties", "Unflagged"}));
    QCOMPARE(list.fills, 1);
    QVERIFY(!shownKeys(list).contains("Mine") && !shownKeys(list).contains("O'Neil's"));
    QVERIFY(shownKeys(list).contains("Unflagged"));
}

// Add opens the report editor on a new report, Design on the selected one, by name;
// the editor reads the chosen category and the selected title from the list.
void TestReportList::addAndDesignOpenTheEditor()
{
    CV_START_UP(s);
    openSession(s);
    frm_reportList &list = openList(s);
    QStringList opened;
    s.session->setWindowOpener(QStringLiteral("frm_reportDetail"), [&](const QStringList &args) {
        opened << args.value(0) + QLatin1Char('|') + list.chosenCategory() + QLatin1Char('|') + list.selectedTitle();
    });
    list.opt_purchasing->click();
    list.ctList1->setSelectedRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    list.cmd_edit->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No selection was made."});

    list.cmd_add->click();
    list.ctList1->setSelectedRow(rowOf(list, QStringLiteral("Vendor Contacts")));
    list.cmd_edit->click();
    QCOMPARE(opened, (QStringList{"AddMode|Purchasing|", "EditMode|Purchasing|Vendor Contacts"}));
    QCOMPARE(list.cmd_edit->text(), QStringLiteral("Design"));
}

QTEST_MAIN(TestReportList)
#include "tst_report_list.moc"
