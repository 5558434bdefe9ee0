#include "datasheet_model.h"
#include "error.h"
#include "frm_dataSheet.h"
#include "frm_preDataSheet.h"
#include "list_control.h"
#include "list_fixture.h"
#include "recordset.h"
#include "window_registry.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using ctl::MsgAnswer;

namespace {

const QStringList ListFields{"compTag", "compName", "compUserID", "compModel", "compManufacturer", "compLocation",
                             "compOS"};

frm_preDataSheet *optionsWindow()
{
    return qobject_cast<frm_preDataSheet *>(ctl::findForm(QStringLiteral("frm_preDataSheet")));
}

// Closes every datasheet window left open and lets them go, before the session they
// refer to goes.
void closeDatasheets()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<frm_dataSheet *>(w) || qobject_cast<frm_preDataSheet *>(w))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct CloseDatasheets {
    ~CloseDatasheets() { closeDatasheets(); }
};

QStringList headers(const QAbstractItemModel &m)
{
    QStringList names;
    for (int c = 0; c < m.columnCount(); ++c)
        names << m.headerData(c, Qt::Horizontal).toString();
    return names;
}

QStringList column(const QAbstractItemModel &m, int c, int rows)
{
    QStringList values;
    for (int r = 0; r < rows; ++r)
        values << m.index(r, c).data().toString();
    return values;
}

QString stored(StartUp &s, const QString &sql)
{
    return firstColumn(s.backEndConnection(), sql).value(0);
}

// The editor the grid opens on a cell, as a double click opens it; none when the
// grid takes no typing there.
QLineEdit *openEditor(lists::DataSheetView &grid, const QModelIndex &at)
{
    grid.edit(at);
    // An editor closed before is only hidden until it is deleted.
    for (QLineEdit *e : grid.viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Types a text into a cell of the grid the way a user does: the editor opens on the
// cell, takes the text and is closed with Enter. False when the grid opens no editor.
bool typeInto(lists::DataSheetView &grid, int row, int column, const QString &text)
{
    const QModelIndex at = grid.model()->index(row, column);
    grid.setCurrentIndex(at);
    QLineEdit *editor = openEditor(grid, at);
    if (!editor)
        return false;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
}

// Moves the grid to another row, which commits the row left once the move has ended.
void moveTo(lists::DataSheetView &grid, int row)
{
    grid.setCurrentIndex(grid.model()->index(row, 0));
    QCoreApplication::processEvents();
}

// A list window over the computers, sorted by tag descending, filtered to the PCs.
std::unique_ptr<TestListWindow> pcList(StartUp &s)
{
    auto w = std::make_unique<TestListWindow>(*s.session);
    w->options = QStringList{QStringLiteral("compTag::Text::*::PC-")};
    w->ShowMe();
    emit w->ctList1->headerClicked(1);
    return w;
}

// Opens a grid from the list's Datasheet View button with the chosen view option.
frm_dataSheet *viewFrom(TestListWindow &w, QRadioButton *frm_preDataSheet::*mode)
{
    w.cmd_datasheetView->click();
    frm_preDataSheet *options = optionsWindow();
    if (!options)
        return nullptr;
    (options->*mode)->setChecked(true);
    options->cmd_View->click();
    return options->lastDataSheet();
}

}

class TestDataSheet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The grid hands every typed text over exactly once, through an editor still open.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(
            QStringLiteral("QAbstractItemView::(commitData|closeEditor) called with an editor that does not belong")));
    }

    void rightsOfferTheDatasheet_data();
    void rightsOfferTheDatasheet();
    void optionsChooseRowsAndFields_data();
    void optionsChooseRowsAndFields();
    void optionsWindowLivesAcrossViews_data() { testdb::addEngineRows(); }
    void optionsWindowLivesAcrossViews();
    void modeDecidesWhatTheGridAllows_data();
    void modeDecidesWhatTheGridAllows();
    void refusedEditIsReportedAndKept_data() { testdb::addEngineRows(); }
    void refusedEditIsReportedAndKept();
    void typedTextsReadAsTheyShow_data() { testdb::addEngineRows(); }
    void typedTextsReadAsTheyShow();
    void aCellStillBeingTypedIsSavedOnClose_data();
    void aCellStillBeingTypedIsSavedOnClose();
};

void TestDataSheet::rightsOfferTheDatasheet_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QString>("allowDataSheet");
    QTest::addColumn<bool>("offered");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        row("administrator, site forbids") << engine << "True" << "False" << true;
        // The configuration dialog writes its flags as "1" and "0".
        row("other user, site allows") << engine << "False" << "1" << true;
        row("other user, site forbids") << engine << "False" << "0" << false;
    }
}

// The Datasheet View button is offered to administrators, and to everybody while the
// site setting allows it.
void TestDataSheet::rightsOfferTheDatasheet()
{
    CV_START_UP(s);
    QFETCH(QString, admin);
    QFETCH(QString, allowDataSheet);
    QFETCH(bool, offered);
    logInAsGuest(s);
    s.session->state.chk_admin = admin;
    s.session->state.chk_CVAllowDataSheet = allowDataSheet;
    TestListWindow w(*s.session);
    w.ShowMe();
    QCOMPARE(w.cmd_datasheetView->isEnabled(), offered);
}

void TestDataSheet::optionsChooseRowsAndFields_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("appliedFilters");
    QTest::addColumn<bool>("allFields");
    QTest::addColumn<QStringList>("keys");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        const QStringList pcs{"PC-0003", "PC-0002", "PC-0001"};
        const QStringList all{"SRV-0001", "PC-0003", "PC-0002", "PC-0001"};
        row("applied filters, list fields") << engine << true << false << pcs;
        row("no filters, list fields") << engine << false << false << all;
        row("applied filters, all fields") << engine << true << true << pcs;
        row("no filters, all fields") << engine << false << true << all;
    }
}

// The grid shows the list's rows with its filter or without, its fields or every field
// of its table, and always in the list's sort order (here by tag, descending).
void TestDataSheet::optionsChooseRowsAndFields()
{
    CV_START_UP(s);
    QFETCH(bool, appliedFilters);
    QFETCH(bool, allFields);
    QFETCH(QStringList, keys);
    logInAsGuest(s);
    CloseDatasheets closing;
    auto w = pcList(s);
    QCOMPARE(w->listSort, QStringLiteral(" ORDER BY compTag DESC"));

    w->cmd_datasheetView->click();
    frm_preDataSheet *options = optionsWindow();
    QVERIFY(options);
    QVERIFY(options->isVisible());
    (appliedFilters ? options->opt_appliedFilters : options->opt_noFilters)->setChecked(true);
    (allFields ? options->opt_allFields : options->opt_listFields)->setChecked(true);
    options->cmd_View->click();
    QVERIFY(s.ctx.messages.verifyAllUsed());
    frm_dataSheet *grid = options->lastDataSheet();
    QVERIFY(grid);
    QVERIFY(grid->isVisible());
    QVERIFY(!options->isVisible());
    QCOMPARE(grid->windowTitle(), QStringLiteral("Datasheet View"));
    QCOMPARE(grid->sDataMode, QStringLiteral("EditMode"));

    lists::DataSheetModel *model = grid->model();
    QVERIFY(model);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), int(keys.size()));
    QCOMPARE(column(*model, 0, model->rowCount()), keys);
    if (allFields) {
        db::Recordset every;
        every.open(QStringLiteral("SELECT * FROM Computer"), s.backEndConnection());
        QCOMPARE(model->columnCount(), every.fieldCount());
        QCOMPARE(headers(*model).first().toLower(), QStringLiteral("comptag"));
        QVERIFY(headers(*model).contains(QStringLiteral("compNotes"), Qt::CaseInsensitive));
    } else {
        // The field names as the engine reports them: PostgreSQL in lower case.
        QCOMPARE(headers(*model).join(QLatin1Char(',')).toLower(), ListFields.join(QLatin1Char(',')).toLower());
    }
}

// One options window serves every list: View hides it with the choices kept and
// opens a new grid window each time; Cancel unloads it, so the next one starts from
// the initial choices. A query the back-end refuses is reported and the options stay.
void TestDataSheet::optionsWindowLivesAcrossViews()
{
    CV_START_UP(s);
    logInAsGuest(s);
    CloseDatasheets closing;
    auto w = pcList(s);

    w->cmd_datasheetView->click();
    QPointer<frm_preDataSheet> options = optionsWindow();
    QVERIFY(options);
    QCOMPARE(options->windowTitle(), QStringLiteral("Datasheet Options"));
    QVERIFY(options->opt_appliedFilters->isChecked());
    QVERIFY(options->opt_listFields->isChecked());
    QVERIFY(options->opt_EditMode->isChecked());
    QCOMPARE(options->sTable, QStringLiteral("Computer"));
    QCOMPARE(options->sWhere, w->listWhere);
    QCOMPARE(options->sSort, QStringLiteral(" ORDER BY compTag DESC"));
    options->cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1001});

    options->opt_noFilters->setChecked(true);
    options->opt_ReadOnly->setChecked(true);
    options->cmd_View->click();
    QPointer<frm_dataSheet> first = options->lastDataSheet();
    QVERIFY(first);

    // The same window again, with the choices last made.
    w->cmd_datasheetView->click();
    QCOMPARE(optionsWindow(), options.data());
    QVERIFY(options->isVisible());
    QVERIFY(options->opt_noFilters->isChecked());
    QVERIFY(options->opt_ReadOnly->isChecked());
    options->opt_EditAdd->setChecked(true);
    options->cmd_View->click();
    QPointer<frm_dataSheet> second = options->lastDataSheet();
    QVERIFY(second && second != first);
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->sDataMode, QStringLiteral("ReadOnly"));
    QCOMPARE(second->sDataMode, QStringLiteral("AllowAdd"));

    // SQL the back-end refuses: number and description, and no grid.
    w->cmd_datasheetView->click();
    options->sWhere = QStringLiteral(" WHERE noSuchColumn = 1");
    options->opt_appliedFilters->setChecked(true);
    s.ctx.messages.expect(MsgAnswer::Ok);
    options->cmd_View->click();
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QVERIFY(s.ctx.messages.texts().last().contains(QLatin1String("\n\n")));
    QVERIFY(s.ctx.messages.texts().last().section(QLatin1String("\n\n"), 0, 0).toLong() != 0);
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QVERIFY(options->isVisible());
    QCOMPARE(options->lastDataSheet(), second.data());

    // Cancel unloads it and lets go of the list's query.
    options->cmd_cancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!options);
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_preDataSheet")));
    w->cmd_datasheetView->click();
    options = optionsWindow();
    QVERIFY(options);
    QVERIFY(options->opt_appliedFilters->isChecked());
    QVERIFY(options->opt_EditMode->isChecked());
    QVERIFY(first && second);

    // Enter presses View, Esc presses Cancel.
    QTest::keyClick(options, Qt::Key_Return);
    QVERIFY(options->lastDataSheet());
    QVERIFY(!options->isVisible());
    w->cmd_datasheetView->click();
    QTest::keyClick(options, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!options);
}

void TestDataSheet::modeDecidesWhatTheGridAllows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("edits");
    QTest::addColumn<bool>("adds");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        row("Read Only") << engine << "opt_ReadOnly" << "ReadOnly" << false << false;
        row("Edit") << engine << "opt_EditMode" << "EditMode" << true << false;
        row("Edit/Add") << engine << "opt_EditAdd" << "AllowAdd" << true << true;
    }
}

// "Read Only" takes no typing and hides the hint; "Edit" saves a changed cell to the
// back-end when the grid moves to another row; "Edit/Add" also offers the new row at
// the end, whose values become a record.
void TestDataSheet::modeDecidesWhatTheGridAllows()
{
    CV_START_UP(s);
    QFETCH(QString, option);
    QFETCH(QString, mode);
    QFETCH(bool, edits);
    QFETCH(bool, adds);
    logInAsGuest(s);
    CloseDatasheets closing;
    auto w = pcList(s);
    w->cmd_datasheetView->click();
    frm_preDataSheet *options = optionsWindow();
    QVERIFY(options);
    options->findChild<QRadioButton *>(option)->setChecked(true);
    options->cmd_View->click();
    frm_dataSheet *grid = options->lastDataSheet();
    QVERIFY(grid);
    QCOMPARE(grid->sDataMode, mode);
    lists::DataSheetModel *model = grid->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    lists::DataSheetView &view = *grid->dg_dataSheet;

    QCOMPARE(grid->lbl_cancelUpdate->isVisibleTo(grid), edits);
    QCOMPARE(grid->lbl_cancelUpdate->text(), QStringLiteral("To cancel an update on a field, press Escape.  To cancel an "
                                                            "update for a record, press Escape twice."));
    QCOMPARE(model->recordCount(), 3);
    QCOMPARE(model->rowCount(), adds ? 4 : 3);
    if (adds)
        QCOMPARE(model->headerData(3, Qt::Vertical).toString(), QStringLiteral("*"));

    // PC-0003 is the first row; its name goes "Renamed, 'x'".
    const QString nameOf3 = stored(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'PC-0003'"));
    QCOMPARE(typeInto(view, 0, 1, QStringLiteral("Renamed, 'x'")), edits);
    QCOMPARE(model->setData(model->index(0, 1), QStringLiteral("Renamed, 'x'")), edits);
    moveTo(view, 1);
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(model->pendingRow(), -1);
    QCOMPARE(stored(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'PC-0003'")),
             edits ? QStringLiteral("Renamed, 'x'") : nameOf3);
    QCOMPARE(model->index(0, 1).data().toString(), edits ? QStringLiteral("Renamed, 'x'") : nameOf3);

    // An emptied cell is Null.
    if (edits) {
        QVERIFY(typeInto(view, 1, 3, QString()));
        moveTo(view, 2);
        QCOMPARE(firstColumn(s.backEndConnection(),
                             QStringLiteral("SELECT compTag FROM Computer WHERE compModel IS NULL AND compTag = 'PC-0002'")),
                 QStringList{"PC-0002"});
    }

    if (adds) {
        // Opening and leaving an empty cell of the new row adds nothing.
        QVERIFY(typeInto(view, 3, 2, QString()));
        QCOMPARE(model->pendingRow(), -1);
        QVERIFY(typeInto(view, 3, 0, QStringLiteral("NEW-0001")));
        QVERIFY(typeInto(view, 3, 1, QStringLiteral("Added")));
        QCOMPARE(model->pendingRow(), 3);
        moveTo(view, 0);
        QVERIFY(s.ctx.messages.verifyAllUsed());
        QCOMPARE(stored(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'NEW-0001'")),
                 QStringLiteral("Added"));
        QCOMPARE(model->recordCount(), 4);
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("NEW-0001"));
        QCOMPARE(model->index(4, 0).data().toString(), QString());
    } else {
        QCOMPARE(model->setData(model->index(model->rowCount() - 1, 0), QStringLiteral("x")), edits);
        model->cancelRow();
    }
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT compTag FROM Computer")).size(), adds ? 5 : 4);

    // The list that opened the view is not refreshed by it.
    QCOMPARE(w->ctList1->rowCount(), 3);
    grid->cmd_close->click();
    QVERIFY(!grid->isVisible());
}

// What the back-end refuses (a text wider than its column, a key already used) is
// reported with its number and description and stays in the grid, shown and pending,
// with the focus back on it; Close does not leave it behind. Escape in a cell being
// edited takes back that cell, Escape once more the whole row.
void TestDataSheet::refusedEditIsReportedAndKept()
{
    CV_START_UP(s);
    logInAsGuest(s);
    CloseDatasheets closing;
    auto w = pcList(s);
    QPointer<frm_dataSheet> grid = viewFrom(*w, &frm_preDataSheet::opt_EditAdd);
    QVERIFY(grid);
    lists::DataSheetModel *model = grid->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    lists::DataSheetView &view = *grid->dg_dataSheet;
    const QString name = stored(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'PC-0003'"));
    const QString tooWide = QStringLiteral("Sixteen chars!!!");
    QCOMPARE(tooWide.size(), 16); // compName holds 15

    QVERIFY(typeInto(view, 0, 3, QStringLiteral("Model Z")));
    QVERIFY(typeInto(view, 0, 1, tooWide));
    s.ctx.messages.expect(MsgAnswer::Ok);
    moveTo(view, 2);
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QVERIFY(s.ctx.messages.texts().last().startsWith(QString::number(db::err::MultipleStep) + QStringLiteral("\n\n")));
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(model->pendingRow(), 0);
    QCOMPARE(view.currentIndex().row(), 0);
    QCOMPARE(model->index(0, 1).data().toString(), tooWide);
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Model Z"));
    // Neither the over-wide name nor the model that came with it reached the row.
    QCOMPARE(stored(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'PC-0003'")), name);
    QCOMPARE(stored(s, QStringLiteral("SELECT compModel FROM Computer WHERE compTag = 'PC-0003'")) == QLatin1String("Model Z"),
             false);

    // Close with the refused row: reported again, the window stays.
    s.ctx.messages.expect(MsgAnswer::Ok);
    grid->cmd_close->click();
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QVERIFY(grid && grid->isVisible());

    // Esc in the editor takes back the cell being typed; Esc again the row.
    const QModelIndex model3 = model->index(0, 3);
    view.setCurrentIndex(model3);
    QLineEdit *editor = openEditor(view, model3);
    QVERIFY(editor);
    editor->setText(QStringLiteral("typed, then taken back"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Model Z"));
    QCOMPARE(model->pendingRow(), 0);
    QTest::keyClick(&view, Qt::Key_Escape);
    QCOMPARE(model->pendingRow(), -1);
    QCOMPARE(model->index(0, 1).data().toString(), name);

    // A key already used, typed into the new row.
    QVERIFY(typeInto(view, 3, 0, QStringLiteral("PC-0001")));
    s.ctx.messages.expect(MsgAnswer::Ok);
    moveTo(view, 1);
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(model->pendingRow(), 3);
    QCOMPARE(model->recordCount(), 3);
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT compTag FROM Computer")).size(), 4);
    // Corrected, it is added.
    QVERIFY(typeInto(view, 3, 0, QStringLiteral("PC-0004")));
    moveTo(view, 1);
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(model->pendingRow(), -1);
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT compTag FROM Computer WHERE compTag = 'PC-0004'")),
             QStringList{"PC-0004"});

    grid->cmd_close->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!grid);
}

// Dates, numbers and flags show as the regional settings write them and are typed
// the same way; what does not read as the column's type is refused by the back-end
// and reported. A window dragged smaller than its least size springs back.
void TestDataSheet::typedTextsReadAsTheyShow()
{
    CV_START_UP(s);
    logInAsGuest(s);
    CloseDatasheets closing;
    auto w = pcList(s);
    w->cmd_datasheetView->click();
    frm_preDataSheet *options = optionsWindow();
    QVERIFY(options);
    options->opt_allFields->setChecked(true);
    options->cmd_View->click();
    frm_dataSheet *grid = options->lastDataSheet();
    QVERIFY(grid);
    lists::DataSheetModel *model = grid->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    lists::DataSheetView &view = *grid->dg_dataSheet;
    const auto columnOf = [&](const QString &field) {
        const QStringList names = headers(*model);
        for (int c = 0; c < names.size(); ++c)
            if (names.at(c).compare(field, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    const int mfgDate = columnOf(QStringLiteral("compMfgDate"));
    const int ram = columnOf(QStringLiteral("compRAM"));
    const int lease = columnOf(QStringLiteral("compLease"));
    const int value = columnOf(QStringLiteral("compValue"));
    QVERIFY(mfgDate >= 0 && ram >= 0 && lease >= 0 && value >= 0);

    QVERIFY(typeInto(view, 0, mfgDate, QStringLiteral("4/5/2003")));
    QVERIFY(typeInto(view, 0, ram, QStringLiteral("1024")));
    QVERIFY(typeInto(view, 0, lease, QStringLiteral("True")));
    QVERIFY(typeInto(view, 0, value, QStringLiteral("1234.5")));
    moveTo(view, 1);
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(model->pendingRow(), -1);
    QCOMPARE(firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT compTag FROM Computer WHERE compRAM = 1024 AND compLease IN (1, -1) AND "
                                        "compValue = 1234.5 AND compMfgDate >= '2003-04-05 00:00:00' AND "
                                        "compMfgDate < '2003-04-06 00:00:00'")),
             QStringList{"PC-0003"});
    QCOMPARE(model->index(0, mfgDate).data().toString(), QStringLiteral("4/5/2003"));
    QCOMPARE(model->index(0, lease).data().toString(), QStringLiteral("True"));
    QCOMPARE(model->index(0, value).data().toString(), QStringLiteral("1234.5"));

    QVERIFY(typeInto(view, 1, mfgDate, QStringLiteral("not a date")));
    s.ctx.messages.expect(MsgAnswer::Ok);
    moveTo(view, 2);
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(model->pendingRow(), 1);
    QCOMPARE(model->index(1, mfgDate).data().toString(), QStringLiteral("not a date"));
    QTest::keyClick(&view, Qt::Key_Escape);
    QCOMPARE(model->pendingRow(), -1);

    // 5100 by 1500 twips at least.
    grid->resize(50, 20);
    QVERIFY(grid->width() >= 5100 / 15 && grid->height() >= 1500 / 15);
}

void TestDataSheet::aCellStillBeingTypedIsSavedOnClose_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("byButton");
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral("/Close button"))) << engine << true;
        QTest::newRow(qPrintable(engine + QStringLiteral("/window closed"))) << engine << false;
    }
}

// Text typed into a cell whose editor is still open when the window closes (its close
// box, or Close pressed without the editor losing the focus) is saved with its row.
void TestDataSheet::aCellStillBeingTypedIsSavedOnClose()
{
    QFETCH(bool, byButton);
    CV_START_UP(s);
    logInAsGuest(s);
    CloseDatasheets closing;
    auto w = pcList(s);
    QPointer<frm_dataSheet> grid = viewFrom(*w, &frm_preDataSheet::opt_EditMode);
    QVERIFY(grid);
    lists::DataSheetView &view = *grid->dg_dataSheet;
    QVERIFY(typeInto(view, 0, 3, QStringLiteral("Model Y")));
    const QModelIndex name = grid->model()->index(0, 1);
    view.setCurrentIndex(name);
    QLineEdit *editor = openEditor(view, name);
    QVERIFY(editor);
    editor->setText(QStringLiteral("Still typing"));
    if (byButton)
        grid->cmd_close->click();
    else
        grid->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!grid);
    QCOMPARE(stored(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'PC-0003'")),
             QStringLiteral("Still typing"));
    QCOMPARE(stored(s, QStringLiteral("SELECT compModel FROM Computer WHERE compTag = 'PC-0003'")),
             QStringLiteral("Model Y"));
}

QTEST_MAIN(TestDataSheet)
#include "tst_datasheet.moc"
