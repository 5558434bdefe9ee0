/*
 * Drives the graph list, the graph editor and the chart window through their own widgets, then
 * compares the texts of the message boxes, the rows stored in the database and the points drawn.
 * Each test starts up a session, builds a GraphSession on it, opens the list and from there the
 * editor or chart. The answer to a message box is queued with expect before the click or pick that
 * raises it, in the order the boxes come up. What a save or a refusal did is read back from the
 * back-end and not from the window. Each data function yields rows for the database engines, so a
 * test repeats its whole course for every row.
 */
#include "graph_fixture.h"
#include "pending_events.h"

#include <QApplication>
#include <QCheckBox>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

using ctl::MsgAnswer;
using reporting::frm_graphDetail;
using reporting::frm_graphList;

namespace {

// The order matters, since the tests compare whole lists with it: it is the list's own default
// order by title. A graph stored by a test has to be inserted at its place in that order.
const QString InventoryStock[] = {
    QStringLiteral("Computer Value by Location"), QStringLiteral("Computers by Location"),
    QStringLiteral("Computers by Manufacturer"),  QStringLiteral("Computers by Operating System"),
    QStringLiteral("Computers per User"),         QStringLiteral("Peripherals by Class"),
    QStringLiteral("Software Licenses by Product"),
};

// The caller has to choose a row first when design is true, and has to queue an answer first if
// the click will raise a question. The reference lasts no longer than the window, so it must not
// be used once the editor has closed.
frm_graphDetail &openEditor(frm_graphList &list, bool design)
{
    (design ? list.cmd_edit : list.cmd_add)->click();
    frm_graphDetail *w = GraphSession::editor();
    // QVERIFY returns without a value and so can't be used in a function that returns a reference.
    // qFatal ends the whole test program instead.
    if (!w)
        qFatal("the graph editor did not open");
    return *w;
}

// A graph of the guest's own, drawn as bars of the computers' count by location.
StoredGraph ownGraph(const QString &title)
{
    // Only title and owner differ from the defaults of StoredGraph. Tests lean on those defaults:
    // pendingChangeIsAskedAbout expects the stored chart type to be Bar, and
    // listByCategoryAndOwner expects the graph under Inventory.
    StoredGraph g;
    g.title = title;
    g.owner = QStringLiteral("guest");
    return g;
}

}

// Qt Test finds the private slots by name: a slot ending in _data runs before its namesake and
// fills the table, then the namesake runs once for each row. A renamed test needs its data slot
// renamed too, or it runs without its rows.
class TestGraphEditor : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests. Numbers and dates formatted through the default locale
    // then come out alike on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void newGraphIsListedAndDrawn_data() { testdb::addEngineRows(); }
    void newGraphIsListedAndDrawn();
    void sourceChangeResetsTheFields_data() { testdb::addEngineRows(); }
    void sourceChangeResetsTheFields();
    void builtInGraphAsksFirst_data();
    void builtInGraphAsksFirst();
    void saveChecks_data();
    void saveChecks();
    void pendingChangeIsAskedAbout_data();
    void pendingChangeIsAskedAbout();
    void listByCategoryAndOwner_data();
    void listByCategoryAndOwner();
    void deleteRefusesBuiltInGraphs_data() { testdb::addEngineRows(); }
    void deleteRefusesBuiltInGraphs();
    void viewOpensOneChartAtATime_data() { testdb::addEngineRows(); }
    void viewOpensOneChartAtATime();
    void ownersFitTheOwnerColumn_data() { testdb::addEngineRows(); }
    void ownersFitTheOwnerColumn();
};

// A new graph takes the list's category and the new-graph defaults; the first base
// table fills the field lists without a question; a Currency field offers every
// calculation with Sum chosen; the save builds the query and stores the row, the list
// shows it and View draws it.
void TestGraphEditor::newGraphIsListedAndDrawn()
{
    // The fixture on the next line is built on s, so start-up has to come first.
    CV_START_UP(s);
    GraphSession g(s);
    frm_graphList &list = g.list();
    // The new graph copies its category from the list, so the Inventory expected in the editor
    // further down rests on this option.
    QVERIFY(list.opt_Inventory->isChecked());
    frm_graphDetail &w = openEditor(list, false);
    QCOMPARE(w.windowTitle(), QStringLiteral("Graph Details"));
    QCOMPARE(w.cmd_close->text(), QStringLiteral("Add/Close"));
    QVERIFY(w.opt_single->isChecked());
    QVERIFY(w.chk_graphColorEach->isChecked());
    QVERIFY(!w.chk_graphPrompt->isChecked());
    QVERIFY(w.cmb_graphBaseTable->isEnabled() && !w.cmb_graphJoinString->isEnabled());
    QCOMPARE(w.cmb_graphCategory->currentText(), QStringLiteral("Inventory"));
    QCOMPARE(entries(w.cmb_graphCategory), (QStringList{"Inventory", "Purchasing", "Help Desk"}));
    QCOMPARE(entries(w.cmb_graphChartType), (QStringList{"Pie", "Bar", "Line", "Point", "Pyramid", "Radar"}));
    // The blank first entry stands for no owner. It is left chosen here, which is why graphOwner
    // is expected to be null in the stored row.
    QCOMPARE(entries(w.cmb_graphOwner).value(0), QString());
    QVERIFY(entries(w.cmb_graphOwner).contains("guest"));
    QCOMPARE(w.lbl_graphTitle->text(), QStringLiteral("Graph Title"));
    QCOMPARE(entries(w.cmb_graphBaseTable).size(), 17);
    QCOMPARE(entries(w.cmb_graphJoinString).size(), 30);

    w.txt_graphTitle->setText(QStringLiteral("Value by Floor"));
    // No answer is queued: the first source replaces nothing, so nothing may be asked. The empty
    // message list after the save confirms it.
    QVERIFY(pick(w.cmb_graphBaseTable, "Computer"));
    const QStringList fields = entries(w.cmb_graphGroupBy);
    // The 45 entries are one blank and 44 fields. The blank is skipped with mid(1) before the
    // order is checked.
    QCOMPARE(fields.size(), 45);
    QCOMPARE(fields.value(0), QString());
    QVERIFY(fields.contains("Computer.Location"));
    QStringList sorted = fields.mid(1);
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(fields.mid(1), sorted);
    QVERIFY(pick(w.cmb_graphChartType, "Pie"));
    QVERIFY(pick(w.cmb_graphGroupBy, "Computer.Location"));
    QVERIFY(pick(w.cmb_graphCalculatedOn, "Computer.Value"));
    QCOMPARE(entries(w.cmb_graphCalculation), (QStringList{"Avg", "Count", "Sum", "Max", "Min", "StDev", "Var"}));
    // Sum is checked but never picked, so finding it in the stored row shows that the preselected
    // calculation is saved as well.
    QCOMPARE(w.cmb_graphCalculation->currentText(), QStringLiteral("Sum"));
    w.cmd_close->click();

    QCOMPARE(s.ctx.messages.texts(), QStringList{});
    QVERIFY(!GraphSession::editor());
    // The order of the names in this text fixes the indexes of row below; a column added in the
    // middle shifts all that follow.
    const QVariantList row = g.graph("Value by Floor", "graphBuildString, graphType, graphBaseTable, graphJoinString, "
                                                       "graphCategory, graphOwner, graphColorEach, graphPrompt, "
                                                       "graphEditWarning, graphChartType, graphGroupBy, graphCalculation");
    QCOMPARE(row.size(), 12);
    // The boxes show captions such as Computer.Location, while the query and the stored fields use
    // column names such as Computer.compLocation. The grouping field comes first and the
    // calculated one second, under the alias CALCULATION.
    QCOMPARE(row[0].toString(), QStringLiteral("SELECT Computer.compLocation, Sum(Computer.compValue) AS CALCULATION "
                                               "FROM Computer GROUP BY Computer.compLocation"));
    QCOMPARE(row[1].toString(), QStringLiteral("SINGLE"));
    QCOMPARE(row[2].toString(), QStringLiteral("Computer"));
    QVERIFY(db::isNull(row[3]));
    QCOMPARE(row[4].toString(), QStringLiteral("Inventory"));
    QVERIFY(db::isNull(row[5]));
    QVERIFY(row[6].toBool());
    // A null variant also converts to false, so null is ruled out separately: both flags must be
    // stored as an explicit false.
    QVERIFY(!db::isNull(row[7]) && !row[7].toBool());
    QVERIFY(!db::isNull(row[8]) && !row[8].toBool());
    QCOMPARE(row[9].toString(), QStringLiteral("Pie"));
    QCOMPARE(row[10].toString(), QStringLiteral("Computer.compLocation"));
    QCOMPARE(row[11].toString(), QStringLiteral("Sum"));

    QVERIFY(shownKeys(list).contains("Value by Floor"));
    GraphSession::select(list, QStringLiteral("Value by Floor"));
    list.cmd_view->click();
    reporting::frm_teeChart *chart = GraphSession::chart();
    QVERIFY(chart && chart->isVisible());
    QCOMPARE(chart->TChart1->seriesKind(), chart::SeriesKind::Pie);
    // Each point is the sum of the values at one location, for example 4200 for Server Room. The
    // map is keyed by label, so the order in which the points are drawn plays no part.
    QCOMPARE(drawnPoints(*chart->TChart1),
             (QMap<QString, double>{{"HQ 1st Floor", 899}, {"HQ 2nd Floor", 2398}, {"Server Room", 4200}}));
    QCOMPARE(chart->TChart1->valueFormat(), QStringLiteral("#,##0.00"));
}

// Once a source is taken, another asks first: No puts the box back and keeps the
// fields, Yes empties the field choices and lists the new source's. A join title
// lists the fields of its two tables and sets the join type; the base table stays.
void TestGraphEditor::sourceChangeResetsTheFields()
{
    CV_START_UP(s);
    GraphSession g(s);
    frm_graphDetail &w = openEditor(g.list(), false);
    w.txt_graphTitle->setText(QStringLiteral("Sources"));
    QVERIFY(pick(w.cmb_graphBaseTable, "Computer"));
    QVERIFY(pick(w.cmb_graphGroupBy, "Computer.Location"));

    const QString question = QStringLiteral("Changing the Base Table will reset the the graph fields.\r\n\r\n"
                                            "Are you sure you want to continue?");
    s.ctx.messages.expect(MsgAnswer::No);
    // The question is asked and answered inside pick. It returns true here even though the No puts
    // Computer back, so its result doesn't tell whether the choice stood; the box has to be read
    // again.
    QVERIFY(pick(w.cmb_graphBaseTable, "Peripheral"));
    QCOMPARE(s.ctx.messages.prompts().last().text, question);
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Question);
    QCOMPARE(w.cmb_graphBaseTable->currentText(), QStringLiteral("Computer"));
    QCOMPARE(w.cmb_graphGroupBy->currentText(), QStringLiteral("Computer.Location"));

    s.ctx.messages.expect(MsgAnswer::Yes);
    QVERIFY(pick(w.cmb_graphBaseTable, "Peripheral"));
    QCOMPARE(w.cmb_graphGroupBy->currentText(), QString());
    // Every entry after the blank must begin with the new table's name, which shows that no
    // Computer field was left behind.
    QVERIFY(entries(w.cmb_graphGroupBy).mid(1).filter(QRegularExpression("^Peripheral\\.")).size()
            == entries(w.cmb_graphGroupBy).size() - 1);

    // Switching to a join only swaps which box is enabled and asks nothing. The question comes
    // when a join title is taken, so the Yes is queued after this click.
    w.opt_join->click();
    QVERIFY(!w.cmb_graphBaseTable->isEnabled() && w.cmb_graphJoinString->isEnabled());
    s.ctx.messages.expect(MsgAnswer::Yes);
    QVERIFY(pick(w.cmb_graphJoinString, "Documentation by Publisher"));
    const QStringList fields = entries(w.cmb_graphCalculatedOn).mid(1);
    QVERIFY(!fields.isEmpty());
    QVERIFY(fields.first().startsWith(QLatin1String("Documentation.")));
    QVERIFY(fields.last().startsWith(QLatin1String("vendor."), Qt::CaseInsensitive));
    // Filtering by the two table names must give back the same list, so no field of a third table
    // has slipped in. The case is ignored because table names are not written alike throughout.
    QCOMPARE(fields.filter(QRegularExpression("^(Documentation|vendor)\\.", QRegularExpression::CaseInsensitiveOption)),
             fields);
    QCOMPARE(w.cmb_graphJoinType->currentText(), QStringLiteral("INNER JOIN"));
    // A date field is only counted.
    const QString dateField = fields.filter(QRegularExpression("^Documentation\\..*Date")).value(0);
    // value(0) gives an empty string when no field matches, and this line then stops the test
    // before an empty name is picked.
    QVERIFY(!dateField.isEmpty());
    QVERIFY(pick(w.cmb_graphCalculatedOn, dateField));
    QCOMPARE(entries(w.cmb_graphCalculation), QStringList{"Count"});
    // The last field belongs to vendor and the date field to Documentation, so the query draws on
    // both sides of the join.
    QVERIFY(pick(w.cmb_graphGroupBy, fields.last()));
    w.cmd_close->click();

    const QVariantList row = g.graph("Sources", "graphType, graphBaseTable, graphJoinString, graphJoinType, graphBuildString");
    QCOMPARE(row.size(), 5);
    QCOMPARE(row[0].toString(), QStringLiteral("JOIN"));
    // The type is JOIN, yet the base table chosen earlier is still stored next to the join title.
    QCOMPARE(row[1].toString(), QStringLiteral("Peripheral"));
    QCOMPARE(row[2].toString(), QStringLiteral("Documentation by Publisher"));
    QCOMPARE(row[3].toString(), QStringLiteral("INNER JOIN"));
    // Only the part from FROM to GROUP BY is compared, as the fields around it were taken from the
    // list by position and have no fixed names here.
    QVERIFY(row[4].toString().contains(
        QLatin1String(" FROM vendor INNER JOIN Documentation ON vendor.vendor=documentation.docPublisher GROUP BY ")));
}

// The flag edit serves twice: it picks the answer given to the question and says whether the
// editor is expected to open.
void TestGraphEditor::builtInGraphAsksFirst_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("edit");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, No", qPrintable(e)) << e << false;
        QTest::addRow("%s, Yes", qPrintable(e)) << e << true;
    }
}

// Design on a built-in graph asks first: No leaves the window closed; Yes opens it,
// and a save without a change stores the same query.
void TestGraphEditor::builtInGraphAsksFirst()
{
    CV_START_UP(s);
    QFETCH(bool, edit);
    GraphSession g(s);
    const QString title = QStringLiteral("Computer Value by Location");
    const QVariantList before = g.graph(title, "graphBuildString, graphCalculation, graphChartType");
    frm_graphList &list = g.list(title);
    s.ctx.messages.expect(edit ? MsgAnswer::Yes : MsgAnswer::No);
    // The button is clicked directly because openEditor would end the program in the rows that
    // answer No, where no editor appears.
    list.cmd_edit->click();
    testsupport::runPendingEvents();
    // value(0) yields a default prompt if nothing was asked, so the comparison below fails in the
    // ordinary way instead of reading past the end.
    const ctl::Prompt asked = s.ctx.messages.prompts().value(0);
    QCOMPARE(asked.text, QStringLiteral("'Computer Value by Location' is a built-in Corvane graph.  Any changes made to "
                                        "this graph will be permanent.\r\n\r\nAre you sure you want to edit this graph?"));
    QCOMPARE(asked.defaultButton, ctl::MsgDefault::Button2);
    frm_graphDetail *w = GraphSession::editor();
    QCOMPARE(w != nullptr, edit);
    if (edit) {
        QCOMPARE(w->cmd_close->text(), QStringLiteral("Change/Close"));
        QVERIFY(w->opt_single->isChecked());
        QCOMPARE(w->cmb_graphCalculation->currentText(), QStringLiteral("Sum"));
        QCOMPARE(w->cmb_graphGroupBy->currentText(), QStringLiteral("Computer.Location"));
        w->cmd_close->click();
        QVERIFY(!GraphSession::editor());
    }
    // Checked for both answers: No must leave the row alone, and Yes followed by a save must
    // rebuild exactly the same query.
    QCOMPARE(g.graph(title, "graphBuildString, graphCalculation, graphChartType"), before);
    // One prompt in total means that saving the unchanged graph raised no further question.
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
}

// An empty title goes with an empty answer, since that case stops before the back-end is tried.
// The other two rows differ only in the answer to the save error.
void TestGraphEditor::saveChecks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("answer"); // to the save error box; "" none asked
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, no title", qPrintable(e)) << e << "" << "";
        QTest::addRow("%s, a title in use, No", qPrintable(e)) << e << "Computers by Location" << "No";
        QTest::addRow("%s, a title in use, Yes", qPrintable(e)) << e << "Computers by Location" << "Yes";
    }
}

// A missing title is asked for on the General tab and nothing is written; a title in
// use is refused by the back-end: No keeps the window with what was typed, Yes closes
// it without writing.
void TestGraphEditor::saveChecks()
{
    CV_START_UP(s);
    QFETCH(QString, title);
    QFETCH(QString, answer);
    GraphSession g(s);
    // Taken before the editor opens and compared at the end, so a row written by any of the cases
    // would show up as a difference.
    const int graphsBefore = firstColumn(s.backEndConnection(), "SELECT graphTitle FROM tbl_graph").size();
    frm_graphDetail &w = openEditor(g.list(), false);
    QVERIFY(pick(w.cmb_graphBaseTable, "Computer"));
    // Leaves the first tab on purpose: only then does index 0 after the refusal show that the
    // window turned back to it.
    w.tab_graphDetail->setCurrentIndex(1);
    w.txt_graphTitle->setText(title);
    if (title.isEmpty()) {
        s.ctx.messages.expect(MsgAnswer::Ok);
    } else {
        // The definition has no fields yet: it is saved without its query.
        s.ctx.messages.expect(MsgAnswer::Ok);
        // Answers are used in the order they were queued: first Ok for the incomplete definition,
        // then Yes or No for the save error that follows it.
        s.ctx.messages.expect(answer == QLatin1String("Yes") ? MsgAnswer::Yes : MsgAnswer::No);
    }
    w.cmd_close->click();
    testsupport::runPendingEvents();
    const QStringList texts = s.ctx.messages.texts();
    if (title.isEmpty()) {
        QCOMPARE(texts, QStringList{"Graph Title is a required field."});
        QCOMPARE(w.tab_graphDetail->currentIndex(), 0);
        QVERIFY(GraphSession::editor());
    } else {
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], QStringLiteral("The graph definition is not complete.  The graph will be saved, but it will "
                                          "not work until you finish creating it."));
        // Only the ending is compared, so the text in front of it may differ from one engine to
        // another.
        QVERIFY(texts[1].endsWith(QLatin1String("\n\nDo you wish to cancel this update and close the form?")));
        // After a Yes the window is gone, so w is read only in the branch for No.
        QCOMPARE(GraphSession::editor() != nullptr, answer == QLatin1String("No"));
        if (answer == QLatin1String("No")) {
            QCOMPARE(w.txt_graphTitle->text(), title);
            QCOMPARE(w.tab_graphDetail->currentIndex(), 0);
        }
    }
    QCOMPARE(firstColumn(s.backEndConnection(), "SELECT graphTitle FROM tbl_graph").size(), graphsBefore);
    // The refused save must also leave the graph that already holds the title in place.
    QVERIFY(!g.graph("Computers by Location", "graphBaseTable").isEmpty());
}

// Two routes times two answers give four rows for each engine.
void TestGraphEditor::pendingChangeIsAskedAbout_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("route"); // "reopen": the list's Add; "close box"
    QTest::addColumn<bool>("drop");     // the answer gives the change up
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, reopened, keep", qPrintable(e)) << e << "reopen" << false;
        QTest::addRow("%s, reopened, drop", qPrintable(e)) << e << "reopen" << true;
        QTest::addRow("%s, close box, keep", qPrintable(e)) << e << "close box" << false;
        QTest::addRow("%s, close box, drop", qPrintable(e)) << e << "close box" << true;
    }
}

// A change still pending is never lost unasked: the list's Add asks before the editor
// takes another graph, the close box asks before the window goes. Keeping it leaves
// the window with the change; giving it up writes nothing. A graph opened and closed
// without a change asks nothing.
void TestGraphEditor::pendingChangeIsAskedAbout()
{
    CV_START_UP(s);
    QFETCH(QString, route);
    QFETCH(bool, drop);
    GraphSession g(s);
    // The graph has an owner, so opening it raises no built-in question and openEditor can be
    // called without a queued answer.
    g.store(ownGraph(QStringLiteral("Mine")));
    frm_graphList &list = g.list(QStringLiteral("Mine"));
    frm_graphDetail *w = &openEditor(list, true);
    w->close();
    QVERIFY(!GraphSession::editor());
    QCOMPARE(s.ctx.messages.texts(), QStringList{});

    // Closing refilled the list; the row is chosen again.
    GraphSession::select(list, QStringLiteral("Mine"));
    // The pointer is taken afresh because the editor from the first opening has closed.
    w = &openEditor(list, true);
    // This single pick, from Bar to Line, is the pending change that all the checks below look
    // for.
    QVERIFY(pick(w->cmb_graphChartType, "Line"));
    s.ctx.messages.expect(drop ? MsgAnswer::Yes : MsgAnswer::No);
    if (route == QLatin1String("reopen")) {
        list.cmd_add->click();
        QCOMPARE(s.ctx.messages.texts(), QStringList{"You are currently editing a graph in the Graph List.\n\n"
                                                     "Do you wish to cancel these changes and open the new record?"});
        // The same window is used again and not a second one. With the change dropped it turns
        // into an empty new record under Add/Close; with the change kept it still shows Mine and
        // Line.
        QCOMPARE(GraphSession::editor(), w);
        QCOMPARE(w->cmd_close->text(), drop ? QStringLiteral("Add/Close") : QStringLiteral("Change/Close"));
        QCOMPARE(w->txt_graphTitle->text(), drop ? QString() : QStringLiteral("Mine"));
        QCOMPARE(w->cmb_graphChartType->currentText(), drop ? QString() : QStringLiteral("Line"));
    } else {
        w->close();
        QCOMPARE(s.ctx.messages.texts(), QStringList{"Are you sure you want to cancel this update and close the form?"});
        QCOMPARE(GraphSession::editor() != nullptr, !drop);
        if (!drop)
            QCOMPARE(w->cmb_graphChartType->currentText(), QStringLiteral("Line"));
    }
    // Holds in all four rows: a kept change is still only in the window, and a dropped one was
    // never written.
    QCOMPARE(g.graph("Mine", "graphChartType"), QVariantList{"Bar"});
}

// The strings are object names looked up with findChild, so they must match the widgets exactly.
// The order in enabled counts as well: the test clicks its first entry and picks the checks to run
// by it.
void TestGraphEditor::listByCategoryAndOwner_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("rights"); // of the logged-in guest
    QTest::addColumn<QString>("chosen");     // the option chosen at opening
    QTest::addColumn<QStringList>("enabled");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, administrator", qPrintable(e))
            << e << QStringList{"admin"} << "opt_Inventory" << QStringList{"opt_Inventory", "opt_helpDesk", "opt_purchasing"};
        QTest::addRow("%s, purchaser", qPrintable(e)) << e << QStringList{"purchaser"} << "opt_purchasing"
                                                      << QStringList{"opt_purchasing"};
        QTest::addRow("%s, technician and purchaser", qPrintable(e))
            << e << QStringList{"tech", "purchaser"} << "opt_helpDesk" << QStringList{"opt_helpDesk", "opt_purchasing"};
    }
}

// The rights enable the categories and the first enabled is chosen; a category lists
// its graphs without an owner and the user's own, never another user's, sorted by
// title until a header click sorts by its column, ascending then descending.
void TestGraphEditor::listByCategoryAndOwner()
{
    CV_START_UP(s);
    QFETCH(QStringList, rights);
    QFETCH(QString, chosen);
    QFETCH(QStringList, enabled);
    GraphSession g(s);
    g.store(ownGraph(QStringLiteral("Mine")));
    // Together with Mine this covers the cases of ownership: the user's own graph, another user's,
    // and one without an owner in a different category.
    StoredGraph theirs = ownGraph(QStringLiteral("Theirs"));
    theirs.owner = QStringLiteral("jsmith");
    g.store(theirs);
    StoredGraph helpDesk = ownGraph(QStringLiteral("O'Neil's Tickets"));
    helpDesk.category = QStringLiteral("Help Desk");
    helpDesk.owner.clear();
    g.store(helpDesk);
    // The rights are set before the list is opened, because the options are enabled and chosen at
    // opening. They are texts, "True" or "False", and not booleans.
    SessionState &state = s.session->state;
    state.chk_admin = rights.contains("admin") ? "True" : "False";
    // No row grants this right, so it is the administrator right alone that enables Inventory
    // here.
    state.chk_inventory = rights.contains("inventory") ? "True" : "False";
    state.chk_purchaser = rights.contains("purchaser") ? "True" : "False";
    state.chk_tech = rights.contains("tech") ? "True" : "False";

    frm_graphList &list = g.list();
    QCOMPARE(list.windowTitle(), QStringLiteral("Graph List"));
    QVERIFY(list.findChild<QRadioButton *>(chosen)->isChecked());
    for (const char *name : {"opt_Inventory", "opt_helpDesk", "opt_purchasing"})
        QCOMPARE(list.findChild<QRadioButton *>(name)->isEnabled(), enabled.contains(QLatin1String(name)));

    list.findChild<QRadioButton *>(enabled.first())->click();
    if (enabled.first() == QLatin1String("opt_Inventory")) {
        QStringList expected(std::begin(InventoryStock), std::end(InventoryStock));
        // Mine sorts after Computers per User at index 4 and before Peripherals by Class, hence
        // index 5. Seven built-in graphs and this one make the 8 records; Theirs is not counted.
        expected.insert(5, QStringLiteral("Mine"));
        QCOMPARE(shownKeys(list), expected);
        QCOMPARE(list.lbl_listInfo->text(), QStringLiteral("8 record(s)"));
        // The title column, sorted by default, sorts descending at the first click.
        int titleColumn = -1;
        // The column is looked up by its caption, so the test doesn't depend on where the title
        // stands among the columns.
        for (int c = 0; c <= list.ctList1->columnCount(); ++c)
            if (list.ctList1->columnTitle(c) == QLatin1String("Graph Title"))
                titleColumn = c;
        // The signal is emitted directly in place of a mouse click. Descending order brings the
        // last title to the top, and the second emit turns the list back to ascending.
        emit list.ctList1->headerClicked(titleColumn);
        QCOMPARE(shownKeys(list).first(), QStringLiteral("Software Licenses by Product"));
        emit list.ctList1->headerClicked(titleColumn);
        QCOMPARE(shownKeys(list).first(), QStringLiteral("Computer Value by Location"));
    }
    if (enabled.contains("opt_helpDesk")) {
        list.opt_helpDesk->click();
        // The stored ticket graph shows up beside the four built-in ones although the guest
        // doesn't own it, because its owner was cleared.
        QCOMPARE(shownKeys(list), (QStringList{"O'Neil's Tickets", "Technician Hours by Ticket Type", "Tickets by Priority",
                                                "Tickets by Technician", "Tickets by Type"}));
    }
    // Purchasing is enabled in every row of the table, so this check needs no condition.
    list.opt_purchasing->click();
    QCOMPARE(shownKeys(list).size(), 3);
    list.cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1007});
}

// Delete removes every selected graph of the user, one statement each, refuses the
// built-in one once, and refills the list once at the end.
void TestGraphEditor::deleteRefusesBuiltInGraphs()
{
    CV_START_UP(s);
    GraphSession g(s);
    g.store(ownGraph(QStringLiteral("Mine")));
    g.store(ownGraph(QStringLiteral("O'Neil's")));
    // The list opens on the built-in graph and the loop adds two more rows to the selection, so a
    // single Delete meets three graphs of both kinds.
    frm_graphList &list = g.list(QStringLiteral("Computers by Location"));
    for (const char *title : {"Mine", "O'Neil's"})
        list.ctList1->setRowSelected(list.ctList1->findRow(QLatin1String(title), -1, 1, false, true), true);
    // Yes confirms the deletion for all selected graphs, and Ok acknowledges the one refusal.
    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    list.cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts(),
             (QStringList{"Are you sure you wish to delete the selected graphs(s)?", "You can't delete a built-in graph."}));
    QCOMPARE(s.ctx.messages.prompts().first().defaultButton, ctl::MsgDefault::Button2);
    QCOMPARE(g.graph("Mine", "graphTitle"), QVariantList{});
    // The apostrophe in this title would end a quoted text early if it went into the statement as
    // it is, so the row disappears only if the title is quoted properly.
    QCOMPARE(g.graph("O'Neil's", "graphTitle"), QVariantList{});
    QCOMPARE(g.graph("Computers by Location", "graphTitle"), QVariantList{"Computers by Location"});
    // Equality with the built-in titles shows both that the list was refilled and that no built-in
    // graph was lost.
    QCOMPARE(shownKeys(list), QStringList(std::begin(InventoryStock), std::end(InventoryStock)));
}

// View, Enter and a double click draw the selected graph; a chart left open for
// another graph closes first, so one chart window shows at a time; no selection says so.
void TestGraphEditor::viewOpensOneChartAtATime()
{
    CV_START_UP(s);
    GraphSession g(s);
    frm_graphList &list = g.list();
    // The list was opened without a title, so no row is selected and View has only its message to
    // show.
    s.ctx.messages.expect(MsgAnswer::Ok);
    list.cmd_view->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No selection was made."});
    QVERIFY(!GraphSession::chart());

    GraphSession::select(list, QStringLiteral("Computers by Location"));
    list.cmd_view->click();
    // Kept only to tell the next chart window from this one. Once the second graph is opened the
    // pointer is compared but no longer followed, as its window may be gone.
    reporting::frm_teeChart *first = GraphSession::chart();
    QVERIFY(first);
    QCOMPARE(first->TChart1->headerLines(), QStringList{"Computers by Location"});

    GraphSession::select(list, QStringLiteral("Computers by Manufacturer"));
    emit list.ctList1->rowDoubleClicked(list.ctList1->selectedRow());
    // The change of windows may need some turns of the event loop, so the condition is retried.
    // The null check stands first because there may be no chart for a moment.
    QTRY_VERIFY(GraphSession::chart() && GraphSession::chart() != first
                && GraphSession::chart()->TChart1->headerLines() == QStringList{"Computers by Manufacturer"});
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Only visible windows are counted, since a closed one can stay among the top-level widgets
    // until it is deleted.
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget *w) { return w->objectName() == QLatin1String("frm_teeChart") && w->isVisible(); }),
             1);
}

// Only the ids the owner column holds (15 characters) are offered as owners, for a
// new graph as for a stored one: a longer one would be refused at the save, and the
// new graph with it.
void TestGraphEditor::ownersFitTheOwnerColumn()
{
    CV_START_UP(s);
    GraphSession g(s);
    // The two lengths lie on either side of the limit: 15 characters just fit and 16 are one too
    // many.
    const QString fits(15, QLatin1Char('f')), tooLong(16, QLatin1Char('t'));
    for (const QString &id : {fits, tooLong})
        s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID, userTech) VALUES ('%1', 1)").arg(id));
    g.store(ownGraph(QStringLiteral("Mine")));
    // The first pass adds a graph with nothing selected, the second opens Mine, so the owner box
    // is checked on both ways into the editor.
    for (const bool design : {false, true}) {
        frm_graphList &list = g.list(design ? QStringLiteral("Mine") : QString());
        frm_graphDetail &w = openEditor(list, design);
        const QStringList owners = entries(w.cmb_graphOwner);
        QCOMPARE(owners.value(0), QString());
        QVERIFY(owners.contains(QStringLiteral("guest")));
        QVERIFY(owners.contains(fits));
        QVERIFY(!owners.contains(tooLong));
        if (design)
            QCOMPARE(w.cmb_graphOwner->currentText(), QStringLiteral("guest"));
        // Without this, closing could ask about a pending change, and no answer is queued for
        // that.
        w.discardPendingEdit();
        w.close();
        // The next pass opens an editor of its own, so the old one must be gone first or the
        // lookup in openEditor could find it.
        QTRY_VERIFY(!GraphSession::editor());
    }
}

// Supplies main with the QApplication that the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestGraphEditor)
#include "tst_graph_editor.moc"
