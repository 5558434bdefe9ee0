#include "frm_export.h"
#include "frm_listFilter.h"
#include "frm_preDataSheet.h"
#include "list_control.h"
#include "list_fixture.h"
#include "window_size.h"
#include "window_registry.h"
#include "pending_events.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <string_view>

using ctl::MsgAnswer;

namespace {

// Computers enough to scroll: AB-0000 … AB-0059, named backwards, with every tenth
// without a name.
void addComputers(StartUp &s, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString name = i % 10 == 0 ? QStringLiteral("NULL") : QStringLiteral("'N%1'").arg(count - i, 3, 10, QLatin1Char('0'));
        s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES ('AB-%1', %2)")
                      .arg(i, 4, 10, QLatin1Char('0'))
                      .arg(name));
    }
}

// A list window of the whole family (record commands, help, several rows), with the
// framework's own Edit and two option buttons over the computers' lease flag.
class FamilyListWindow final : public lists::ListWindow {
public:
    explicit FamilyListWindow(frm_control &session) : lists::ListWindow(session, family())
    {
        opt_owned = addOption(QStringLiteral("opt_owned"), QStringLiteral("Owned"), QStringLiteral("compLease::Bool::=::false"));
        opt_any = addOption(QStringLiteral("opt_any"), QStringLiteral("All"), QString());
    }
    static lists::ListDefinition family()
    {
        lists::ListDefinition d = TestListWindow::computers();
        d.features = lists::ListDefinition::Features(lists::ListDefinition::FullFamily);
        d.recordWindow = QStringLiteral("frm_testDetail");
        d.helpContext = 1007;
        d.minimumTwips = QSize(6500, 2400);
        return d;
    }
    QStringList keys() const { return shownKeys(*this); }
    QRadioButton *opt_owned;
    QRadioButton *opt_any;
    int deletes = 0;

protected:
    void deleteSelected() override { ++deletes; }
};

}

class TestListWindow_ : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void showMeFillsFromTheUsersColumns_data() { testdb::addEngineRows(); }
    void showMeFillsFromTheUsersColumns();
    void headerClickSortsByANewQuery_data() { testdb::addEngineRows(); }
    void headerClickSortsByANewQuery();
    void rememberedRowIsKeptAfterEveryRefill_data() { testdb::addEngineRows(); }
    void rememberedRowIsKeptAfterEveryRefill();
    void typedKeySearchesTheKeysOnceAround_data() { testdb::addEngineRows(); }
    void typedKeySearchesTheKeysOnceAround();
    void enterDeleteAndDoubleClickNeedARow_data() { testdb::addEngineRows(); }
    void enterDeleteAndDoubleClickNeedARow();
    void draggedWidthIsStoredAtOnce_data() { testdb::addEngineRows(); }
    void draggedWidthIsStoredAtOnce();
    void optionRowsFilterWithTheDialogsRows_data() { testdb::addEngineRows(); }
    void optionRowsFilterWithTheDialogsRows();
    void toolButtonsHandOverTheLastFill_data() { testdb::addEngineRows(); }
    void toolButtonsHandOverTheLastFill();
    void closingUnloadsButKeepsTheState_data() { testdb::addEngineRows(); }
    void closingUnloadsButKeepsTheState();
    void listOfferingOnlyTheHeaderSort_data() { testdb::addEngineRows(); }
    void listOfferingOnlyTheHeaderSort();
    void recordCommandsOpenTheRecordWindow_data() { testdb::addEngineRows(); }
    void recordCommandsOpenTheRecordWindow();
    void optionButtonsRefillAndComeBackToTheFirst_data() { testdb::addEngineRows(); }
    void optionButtonsRefillAndComeBackToTheFirst();
    void datasheetStaysDisabledWhileLoaded_data() { testdb::addEngineRows(); }
    void datasheetStaysDisabledWhileLoaded();
    void everyFillPaintsTheListAsOftenAsItMust_data();
    void everyFillPaintsTheListAsOftenAsItMust();
};

void TestListWindow_::showMeFillsFromTheUsersColumns()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    QAbstractItemModelTester tester(w.ctList1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_testList")));
    w.ShowMe();
    QVERIFY(w.isVisible());
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_testList")));
    QCOMPARE(w.keys(), (QStringList{"PC-0001", "PC-0002", "PC-0003", "SRV-0001"}));
    QCOMPARE(w.lbl_listInfo->text(), QStringLiteral("4 record(s)"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Computer List"));
    QVERIFY(!w.cmd_removeFilters->isEnabled());
    // guest is an administrator: the datasheet is offered.
    QVERIFY(w.cmd_datasheetView->isEnabled());
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compTag"));
    QCOMPARE(w.listWhere, QString());
    QCOMPARE(w.listSelect, QStringLiteral("SELECT compTag, compName, compUserID, compModel, compManufacturer, compLocation, "
                                          "compOS FROM Computer "));
    QVERIFY(w.listSql.startsWith(w.listSelect.chopped(10)));
    QVERIFY(w.listSql.contains(QLatin1String(" FROM  Computer  ORDER BY compTag")));
    // The first row is selected at the first opening.
    QCOMPARE(w.ctList1->selectedRow(), 0);
    QCOMPARE(w.filterDialog()->windowTitle(), QStringLiteral("Computer Filter"));

    // Shown again while filled, it is only brought forward: no query.
    s.backEnd(QStringLiteral("DELETE FROM Computer WHERE compTag = 'PC-0001'"));
    w.ShowMe();
    QCOMPARE(w.ctList1->rowCount(), 4);
    w.close();

    // Without the right and the site's permission, no datasheet.
    s.session->state.chk_admin = QStringLiteral("False");
    s.session->state.chk_CVAllowDataSheet = QStringLiteral("0");
    w.ShowMe();
    QVERIFY(!w.cmd_datasheetView->isEnabled());
    QCOMPARE(w.ctList1->rowCount(), 3);
}

// A click on a header sorts by that column with a new ORDER BY: ascending, then
// descending, then ascending again; the closing column brings back the default.
void TestListWindow_::headerClickSortsByANewQuery()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    const auto click = [&w](int column) { emit w.ctList1->headerClicked(column); };

    click(2);
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compName"));
    QCOMPARE(w.keys(), (QStringList{"PC-0001", "SRV-0001", "PC-0003", "PC-0002"}));
    click(2);
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compName DESC"));
    QCOMPARE(w.keys(), (QStringList{"PC-0002", "PC-0003", "SRV-0001", "PC-0001"}));
    click(2);
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compName"));
    click(3);
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compUserID"));
    // Nulls come first in ascending order on both engines, as the lists always showed them.
    QCOMPARE(w.keys().first(), QStringLiteral("SRV-0001"));
    click(3);
    QCOMPARE(w.keys().last(), QStringLiteral("SRV-0001"));
    click(w.ctList1->columnCount());
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compTag"));
    QCOMPARE(w.keys(), (QStringList{"PC-0001", "PC-0002", "PC-0003", "SRV-0001"}));
    QVERIFY(w.listSql.contains(QLatin1String("ORDER BY compTag")));

    // Texts order without regard to case, as they compare.
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES ('AA-0001', 'acct00')"));
    click(2);
    QCOMPARE(w.keys(), (QStringList{"AA-0001", "PC-0001", "SRV-0001", "PC-0003", "PC-0002"}));
    click(2);
    QCOMPARE(w.keys(), (QStringList{"PC-0002", "PC-0003", "SRV-0001", "PC-0001", "AA-0001"}));
}

// The remembered row (the user's last selection) is selected again after every fill
// at the remembered top row; a header click starts again from the top.
void TestListWindow_::rememberedRowIsKeptAfterEveryRefill()
{
    CV_START_UP(s);
    logInAsGuest(s);
    addComputers(s, 60);
    TestListWindow w(*s.session);
    w.resize(600, 300);
    w.ShowMe();
    QCOMPARE(w.ctList1->rowCount(), 64);

    // The user moves down to row 41.
    w.ctList1->setCurrentRow(40);
    QTest::keyClick(w.ctList1, Qt::Key_Down);
    QCOMPARE(w.lastListIndex, 41);
    QVERIFY(w.lastTopIndex > 0);
    const int top = w.lastTopIndex;

    w.ListBoxSource();
    QCOMPARE(w.ctList1->selectedRow(), 41);
    QCOMPARE(w.ctList1->topRow(), top);
    const QString key = w.ctList1->cellText(41, 1);

    // A new row above it: the index is kept, not the record.
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('AA-0000')"));
    w.ListBoxSource();
    QCOMPARE(w.ctList1->selectedRow(), 41);
    QCOMPARE(w.ctList1->cellText(42, 1), key);

    emit w.ctList1->headerClicked(1);
    QCOMPARE(w.lastTopIndex, 0);
    QCOMPARE(w.ctList1->topRow(), 0);
    QCOMPARE(w.ctList1->selectedRow(), 41);

    // A remembered row past the end selects nothing and shows no error.
    s.backEnd(QStringLiteral("DELETE FROM Computer WHERE compTag LIKE 'AB-%'"));
    w.ListBoxSource();
    QCOMPARE(w.ctList1->rowCount(), 5);
    QCOMPARE(w.ctList1->selectedRow(), -1);
}

// A typed character moves to the next key that begins with it, from the current row,
// once more from the top when nothing follows; without a match nothing changes.
void TestListWindow_::typedKeySearchesTheKeysOnceAround()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    QCOMPARE(w.ctList1->currentRow(), 0);
    QTest::keyClick(w.ctList1, Qt::Key_S);
    QCOMPARE(w.ctList1->currentRow(), 3);
    QCOMPARE(w.lastListIndex, 3);
    QCOMPARE(w.lastTopIndex, w.ctList1->topRow());
    QTest::keyClick(w.ctList1, Qt::Key_P);
    QCOMPARE(w.ctList1->currentRow(), 0);
    QCOMPARE(w.lastListIndex, 0);
    QTest::keyClick(w.ctList1, Qt::Key_P);
    QCOMPARE(w.ctList1->currentRow(), 1);
    QTest::keyClick(w.ctList1, Qt::Key_Z);
    QCOMPARE(w.ctList1->currentRow(), 1);
    QCOMPARE(w.lastListIndex, 1);
}

void TestListWindow_::enterDeleteAndDoubleClickNeedARow()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    w.ctList1->setSelectedRow(-1);
    QTest::keyClick(w.ctList1, Qt::Key_Return);
    QTest::keyClick(w.ctList1, Qt::Key_Delete);
    emit w.ctList1->rowDoubleClicked(-1);
    QCOMPARE(w.edits, 0);
    QCOMPARE(w.deletes, 0);

    w.ctList1->setSelectedRow(2);
    QTest::keyClick(w.ctList1, Qt::Key_Return);
    QCOMPARE(w.edits, 1);
    QTest::keyClick(w.ctList1, Qt::Key_Delete);
    QCOMPARE(w.deletes, 1);
    emit w.ctList1->rowDoubleClicked(2);
    QCOMPARE(w.edits, 2);
    QCOMPARE(w.selectedKey(), QStringLiteral("PC-0003"));
}

// A dragged column edge is written to the user's settings at once, and the next fill
// of the list uses it.
void TestListWindow_::draggedWidthIsStoredAtOnce()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    emit w.ctList1->columnResized(2, 150);
    QCOMPARE(firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT lcWidth FROM tbl_listColumns WHERE lcUserID = 'guest' AND "
                                        "lcTable = 'Computer' AND lcField = 'compName'")),
             QStringList{"150"});
    QVERIFY(s.session->listColumnsRs.filter().isEmpty());
    w.ctList1->setStoredColumnWidth(2, 40);
    w.ListBoxSource();
    QCOMPARE(w.ctList1->storedColumnWidth(2), 150);

    // The closing column has no field to store its width in.
    s.ctx.messages.expect(MsgAnswer::Ok);
    emit w.ctList1->columnResized(w.ctList1->columnCount(), 20);
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(s.ctx.messages.prompts().first().icon, ctl::MsgIcon::Exclamation);
}

// A window's own row (an option button's) filters together with the dialog's rows;
// a window may write the clause itself.
void TestListWindow_::optionRowsFilterWithTheDialogsRows()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.options = QStringList{QStringLiteral("compLease::Bool::=::true")};
    w.ShowMe();
    QCOMPARE(w.keys(), QStringList{"PC-0002"});
    QCOMPARE(w.listWhere, QStringLiteral(" WHERE (compLease IN(1,-1))"));
    w.options = QStringList{QStringLiteral("compLease::Bool::=::false")};
    w.filterDialog()->txt_val[1]->setText(QStringLiteral("jsmith"));
    w.filterDialog()->cmd_OK->click();
    QCOMPARE(w.keys(), QStringList{"PC-0003"});
    QCOMPARE(w.listWhere, QStringLiteral(" WHERE (compUserID like '%jsmith%' AND compLease IN(0))"));
    QCOMPARE(w.listSelect.left(15), QStringLiteral("SELECT compTag,"));
}

void TestListWindow_::toolButtonsHandOverTheLastFill()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    const lists::ListWindow::HandOver h = w.handOver();
    QCOMPARE(h.sTable, QStringLiteral("Computer"));
    QCOMPARE(h.sSelect, w.listSelect);
    QCOMPARE(h.sWhere, w.listWhere);
    QCOMPARE(h.sSort, QStringLiteral(" ORDER BY compTag"));

    // The datasheet options take the list's query; the export dialog runs modally with it.
    w.cmd_datasheetView->click();
    auto *options = qobject_cast<frm_preDataSheet *>(ctl::findForm(QStringLiteral("frm_preDataSheet")));
    QVERIFY(options);
    QCOMPARE(options->sTable, h.sTable);
    QCOMPARE(options->sWhere, h.sWhere);
    options->cmd_cancel->click();
    QString exportedSelect;
    s.ctx.modals.expect([&](QDialog &d) {
        exportedSelect = static_cast<frm_export &>(d).sSelect;
        return int(QDialog::Rejected);
    });
    w.cmd_exportList->click();
    QCOMPARE(exportedSelect, h.sSelect);

    w.ctList1->setSelectedRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_duplicateRecord->click();
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("No selection was made."));
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::None);
    w.ctList1->setSelectedRow(1);
    s.ctx.modals.expect([](QDialog &d) {
        return d.objectName() == QLatin1String("frm_duplicate") ? int(QDialog::Rejected) : -1;
    });
    w.cmd_duplicateRecord->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
}

// Closing unloads the window and empties its list; its sort, remembered row and
// filter stay for the run, and opening it again fills it with them.
void TestListWindow_::closingUnloadsButKeepsTheState()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    emit w.ctList1->headerClicked(2);
    w.filterDialog()->txt_val[1]->setText(QStringLiteral("o"));
    w.filterDialog()->cmd_OK->click();
    QCOMPARE(w.keys(), (QStringList{"PC-0001", "PC-0002"}));
    w.ctList1->setCurrentRow(1);
    QTest::keyClick(w.ctList1, Qt::Key_Up);
    QVERIFY(w.close());
    QVERIFY(!w.isLoaded());
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_testList")));
    QCOMPARE(w.ctList1->rowCount(), 0);
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compName"));

    w.ShowMe();
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_testList")));
    QCOMPARE(w.keys(), (QStringList{"PC-0001", "PC-0002"}));
    QCOMPARE(w.windowTitle(), QStringLiteral("Computer List (Filtered)"));
    QVERIFY(w.cmd_removeFilters->isEnabled());
    QCOMPARE(w.ctList1->selectedRow(), 0);
    // The dialog was prepared again without doubling its entries.
    QCOMPARE(w.filterDialog()->cmb_op[0]->count(), 8);
    QCOMPARE(w.filterDialog()->cmb_field[0]->findText(QStringLiteral("Computer.Computer Tag")),
             w.filterDialog()->cmb_field[0]->findText(QStringLiteral("Computer.Computer Tag"), Qt::MatchFixedString));
    QCOMPARE(w.filterDialog()->cmb_field[0]->count(),
             1 + firstColumn(s.backEndConnection(), QStringLiteral("SELECT ttField FROM tbl_translation WHERE ttTable = 'Computer'")).size());

    // The window's layout was kept for the user.
    QCOMPARE(firstColumn(s.session->localConn,
                         QStringLiteral("SELECT formName FROM tbl_formLayout WHERE formUserID = 'guest'")),
             QStringList{"frm_testList"});
}

// A list that offers none of the framework's buttons (a lookup list): it fills and
// sorts by its headers, but keeps no widths and has no filter.
void TestListWindow_::listOfferingOnlyTheHeaderSort()
{
    CV_START_UP(s);
    logInAsGuest(s);
    lists::ListDefinition d = TestListWindow::computers();
    d.filterKey.clear();
    d.features = lists::ListDefinition::HeaderSort;
    TestListWindow w(*s.session, d);
    w.ShowMe();
    QVERIFY(!w.filterDialog());
    QCOMPARE(w.keys().size(), 4);
    for (QWidget *b : std::initializer_list<QWidget *>{w.cmd_configureList, w.cmd_addFilters, w.cmd_removeFilters,
                                                       w.cmd_datasheetView, w.cmd_exportList, w.cmd_duplicateRecord,
                                                       w.lbl_listInfo})
        QVERIFY(b->isHidden());
    emit w.ctList1->headerClicked(1);
    QCOMPARE(w.keys().first(), QStringLiteral("SRV-0001"));
    const QStringList widths = firstColumn(s.backEndConnection(),
                                           QStringLiteral("SELECT lcWidth FROM tbl_listColumns WHERE lcUserID = 'guest' "
                                                          "AND lcTable = 'Computer' ORDER BY lcField"));
    emit w.ctList1->columnResized(1, 333);
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT lcWidth FROM tbl_listColumns WHERE lcUserID = "
                                                                "'guest' AND lcTable = 'Computer' ORDER BY lcField")),
             widths);
}

// Add and Edit open the record window by name with their mode words; Edit, Enter and a
// double click need a row; Delete runs the window's delete; Help shows the list's
// topic; Close and Esc unload the window. Windows that do not ask for these commands
// show none of them.
void TestListWindow_::recordCommandsOpenTheRecordWindow()
{
    CV_START_UP(s);
    logInAsGuest(s);
    QStringList opened;
    s.session->setWindowOpener(QStringLiteral("frm_testDetail"), [&opened](const QStringList &args) { opened << args; });
    FamilyListWindow w(*s.session);
    w.ShowMe();
    QVERIFY(w.ctList1->multiSelect());
    QVERIFY(w.minimumSize().width() >= ctl::twipsToPixelsX(w.font(), 6500));
    QVERIFY(w.minimumSize().height() >= ctl::twipsToPixelsY(w.font(), 2400));

    w.cmd_add->click();
    QCOMPARE(opened, QStringList{"AddMode"});
    w.ctList1->setSelectedRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_edit->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No selection was made."});
    QTest::keyClick(w.ctList1, Qt::Key_Return);
    emit w.ctList1->rowDoubleClicked(-1);
    QCOMPARE(opened, QStringList{"AddMode"});

    w.ctList1->setSelectedRow(1);
    w.cmd_edit->click();
    QTest::keyClick(w.ctList1, Qt::Key_Return);
    emit w.ctList1->rowDoubleClicked(1);
    QCOMPARE(opened, (QStringList{"AddMode", "EditMode", "EditMode", "EditMode"}));
    w.cmd_delete->click();
    QTest::keyClick(w.ctList1, Qt::Key_Delete);
    QCOMPARE(w.deletes, 2);
    w.cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1007});
    QCOMPARE(s.ctx.messages.texts().size(), 1);

    w.cmd_close->click();
    QVERIFY(!w.isLoaded());
    w.ShowMe();
    QTest::keyClick(w.ctList1, Qt::Key_Escape);
    QVERIFY(!w.isLoaded());

    TestListWindow plain(*s.session);
    plain.ShowMe();
    for (QWidget *b : std::initializer_list<QWidget *>{plain.cmd_add, plain.cmd_edit, plain.cmd_delete, plain.cmd_close,
                                                       plain.cmd_help})
        QVERIFY(b->isHidden());
    QVERIFY(!plain.ctList1->multiSelect());
    QTest::keyClick(plain.ctList1, Qt::Key_Escape);
    QVERIFY(plain.isLoaded());
}

// An option button refills the list with its own row; the first comes back chosen
// when the window is loaded again.
void TestListWindow_::optionButtonsRefillAndComeBackToTheFirst()
{
    CV_START_UP(s);
    logInAsGuest(s);
    FamilyListWindow w(*s.session);
    w.ShowMe();
    QVERIFY(w.opt_owned->isChecked());
    QCOMPARE(w.listWhere, QStringLiteral(" WHERE (compLease IN(0))"));
    QVERIFY(!w.keys().contains(QStringLiteral("PC-0002")));
    w.opt_any->click();
    QCOMPARE(w.listWhere, QString());
    QVERIFY(w.keys().contains(QStringLiteral("PC-0002")));
    QVERIFY(w.close());
    w.ShowMe();
    QVERIFY(w.opt_owned->isChecked());
    QCOMPARE(w.listWhere, QStringLiteral(" WHERE (compLease IN(0))"));
}

// Without the right the datasheet button is disabled, and stays so while the window is
// loaded even when the site setting then allows datasheets; reloaded, it follows it.
void TestListWindow_::datasheetStaysDisabledWhileLoaded()
{
    CV_START_UP(s);
    logInAsGuest(s);
    s.session->state.chk_admin = QStringLiteral("False");
    s.session->state.chk_CVAllowDataSheet = QStringLiteral("0");
    TestListWindow w(*s.session);
    w.ShowMe();
    QVERIFY(!w.cmd_datasheetView->isEnabled());
    s.session->state.chk_CVAllowDataSheet = QStringLiteral("1");
    w.ShowMe();
    QVERIFY(!w.cmd_datasheetView->isEnabled());
    QVERIFY(w.close());
    w.ShowMe();
    QVERIFY(w.cmd_datasheetView->isEnabled());
}


void TestListWindow_::everyFillPaintsTheListAsOftenAsItMust_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("computers");
    QTest::addColumn<int>("paintsDuring");
    QTest::addColumn<bool>("wholeAfter");
    // During the step: a window opened is on the screen before its fill; the filter
    // dialog's OK repaints the window that its display left inactive, with the label
    // saying "updating list..."; the loader paints after the 40th row. After it, the
    // row selected again is painted; all that is shown only where the rows were not
    // painted during the fill, or where the window's first fill brought its scroll bar.
    struct Step {
        const char *name;
        int before;
    };
    for (const QString &engine : testdb::engines()) {
        for (const Step step : {Step{"first open", 1}, Step{"refill", 0}, Step{"header sort", 0}, Step{"filter OK", 1}}) {
            const bool opened = step.name == std::string_view("first open");
            QTest::addRow("%s %s, 60 rows", qPrintable(engine), step.name)
                << engine << QString::fromLatin1(step.name) << 60 << step.before + 1 << opened;
            QTest::addRow("%s %s, 20 rows", qPrintable(engine), step.name)
                << engine << QString::fromLatin1(step.name) << 20 << step.before << true;
        }
    }
}

// However a fill starts, the list is painted during it no more often than the steps
// ask, and once when the program is back in its event loop: the whole list only when
// its rows were not painted during the fill, otherwise only the row selected again.
// Neither the new columns' widths nor the rows added after the 40th, out of view, ask
// for any other paint.
void TestListWindow_::everyFillPaintsTheListAsOftenAsItMust()
{
    QFETCH(QString, step);
    QFETCH(int, computers);
    QFETCH(int, paintsDuring);
    QFETCH(bool, wholeAfter);
    CV_START_UP(s);
    logInAsGuest(s);
    s.backEnd(QStringLiteral("DELETE FROM Computer"));
    addComputers(s, computers);
    TestListWindow w(*s.session);
    w.resize(700, 400);
    struct PaintCounter : QObject {
        int paints = 0;
        QRegion last;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                ++paints;
                last = static_cast<QPaintEvent *>(event)->region();
            }
            return false;
        }
    } counter;
    // The event loop runs until nothing is left to do, timers of 0 ms included.
    const auto settle = [] { testsupport::runPendingEvents(); };
    if (step != QLatin1String("first open")) {
        w.ShowMe();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        settle();
    }
    w.ctList1->viewport()->installEventFilter(&counter);
    if (step == QLatin1String("first open")) {
        w.ShowMe();
    } else if (step == QLatin1String("refill")) {
        w.ListBoxSource();
    } else if (step == QLatin1String("header sort")) {
        emit w.ctList1->headerClicked(2);
    } else {
        s.ctx.modals.expect([](QDialog &d) {
            auto &f = static_cast<frm_listFilter &>(d);
            f.cmb_op[0]->setCurrentIndex(f.cmb_op[0]->findText(QStringLiteral("*")));
            f.txt_val[0]->setText(QStringLiteral("AB-"));
            f.cmd_OK->click();
            return d.result();
        });
        w.cmd_addFilters->click();
    }
    QCOMPARE(w.ctList1->rowCount(), computers);
    QCOMPARE(counter.paints, paintsDuring);
    QTRY_VERIFY(counter.paints > paintsDuring);
    settle();
    QCOMPARE(counter.paints, paintsDuring + 1);
    const QRect selected = w.ctList1->visualRect(w.ctList1->model()->index(w.ctList1->selectedRow(), 0));
    QCOMPARE(counter.last.boundingRect().height(), wholeAfter ? w.ctList1->viewport()->height() : selected.height());
}

QTEST_MAIN(TestListWindow_)
#include "tst_list_window.moc"
