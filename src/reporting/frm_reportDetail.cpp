/*
 * Edits one row of the report table: its general data, its source, its chosen fields or custom
 * SQL, and its page setup. Opening a report resets the window, fills the pick lists, hands the
 * stored page setup to a hidden preview and parses the stored query into the list of chosen
 * fields. Bound boxes write to the row as they are edited, while the chosen fields stay in their
 * list until the window is closed with a save. Closing checks the grouping and the title, builds
 * the query from the list, updates the row and unloads; a failed check leaves the window open.
 */
#include "frm_reportDetail.h"

#include "definition_list.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "bas_reports.h"
#include "window_size.h"
#include "custom_sql.h"
#include "definition_editor.h"
#include "definition_list.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "preview.h"
#include "record_controls.h"
#include "report_definition.h"
#include "waiting.h"
#include "window_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace reporting {

namespace {

const QString Table = QStringLiteral("tbl_report");
const QString ListWindowName = QStringLiteral("frm_reportList");
// The cells of a field list's row given as one text are divided by this character.
const QChar CellSeparator(175);
// The aggregate columns of ctList1 carry the same numbers as the aggregate codes of FieldMatrix,
// so a column number goes to hasAggregate and setAggregate unchanged. They run from 2 to 8, after
// column 1 with the field's text.
constexpr int FirstAggregate = 2;
constexpr int LastAggregate = 8;
const QString crlf = QStringLiteral("\r\n");

using ctl::named;
using definition_editor::captionLabel;

bool sameText(const QString &a, const char *b)
{
    // Stored type words and the opening argument may come in any case, so "single" matches
    // "SINGLE".
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QLabel *noteLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(text, parent), QLatin1String(name));
    label->setWordWrap(true);
    QPalette colour = label->palette();
    colour.setColor(QPalette::WindowText, QColor(0, 0, 192));
    label->setPalette(colour);
    return label;
}

// Makes the pick-only boxes for grouping and sorting. Their items are added later as one text, the
// field and its caption with a semicolon between them.
ctl::DropDown *twoColumnList(QWidget *parent, const char *name)
{
    ctl::DropDown *box = ctl::dropDown(parent, QLatin1String(name));
    box->setPickOnly(true);
    return box;
}

// A Null page-setup value cannot be given to the preview.
double number(const QVariant &value)
{
    if (db::isNull(value))
        throw db::Error(db::err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    return value.toDouble();
}

// Runs `step`, skipping it without a word when it fails: a page-setup value that
// cannot be read or stored is left as it was.
void skipOnError(const std::function<void()> &step)
{
    // Only db::Error is swallowed; any other exception still leaves here. The step has finished
    // when the call returns, so callers may capture their locals by reference.
    try {
        step();
    } catch (const db::Error &) {
    }
}

// A stored query that cannot be read or written fails as an invalid call would.
db::Error invalidCall(const BuildStringError &e)
{
    // Loading and saving handle db::Error, so a BuildStringError is turned into one and takes the
    // same way out as a failing recordset.
    return db::Error(5, QString::fromStdString(e.what()));
}

}

frm_reportDetail &frm_reportDetail::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_reportDetail>(QLatin1String(WindowName), session);
}

// Builds and connects the controls once and loads no report; ShowMe fills the window at each
// opening. Labels and check boxes made here without a text get it from setReportCaptions.
frm_reportDetail::frm_reportDetail(frm_control &session, QWidget *parent)
    : DefinitionEditor(session, QStringLiteral("ado_reportDetail"), ListWindowName, parent)
{
    setWindowTitle(QStringLiteral("Report Details"));
    // A second name for the base class's data control, not another control: both reach the same
    // row.
    ado_reportDetail = &dataControl();

    txt_editableProperties = named(
        new QLabel(QStringLiteral("The only editable properties for this report can be accessed by clicking the "
                                  "'Page Setup' command."),
                   this),
        QStringLiteral("txt_editableProperties"));
    txt_editableProperties->setWordWrap(true);
    txt_editableProperties->setAlignment(Qt::AlignCenter);
    tab_reportDetail = named(new QTabWidget(this), QStringLiteral("tab_reportDetail"));

    // The helper makes the controls of the first tab, and the members take over its pointers so
    // that the rest of the class can reach them. The third source option is added afterwards to
    // the grid the helper returns, in row 2 across both columns.
    const definition_editor::GeneralTab general =
        definition_editor::addGeneralTab(*tab_reportDetail, QStringLiteral("rep"), QStringLiteral("Report"), QColor(0, 0, 192));
    lbl_repTitle = general.lbl_title;
    txt_repTitle = general.txt_title;
    lbl_repCategory = general.lbl_category;
    cmb_repCategory = general.cmb_category;
    lbl_repOwner = general.lbl_ownerColumn;
    cmb_repOwner = general.cmb_owner;
    lbl_owner = general.lbl_owner;
    opt_single = general.opt_single;
    frame_single = general.frame_single;
    lbl_repBaseTable = general.lbl_baseTable;
    cmb_repBaseTable = general.cmb_baseTable;
    opt_join = general.opt_join;
    frame_join = general.frame_join;
    lbl_repJoinString = general.lbl_joinString;
    cmb_repJoinString = general.cmb_joinString;
    lbl_repJoinType = general.lbl_joinType;
    cmb_repJoinType = general.cmb_joinType;
    // Qt makes radio buttons exclude each other among the children of one parent, so this option
    // is given the parent of opt_single. Under another parent it could be checked at the same time
    // as a table source.
    opt_SQL = named(new QRadioButton(QStringLiteral("Create Report Using a Custom SQL String"), opt_single->parentWidget()),
                    QStringLiteral("opt_SQL"));
    general.sources->addWidget(opt_SQL, 2, 0, 1, 2);

    auto *fields = new QWidget(tab_reportDetail);
    ctList2 = named(new ctl::ListControl(fields), QStringLiteral("ctList2"));
    // Both lists keep the field's text in column 1; moving a row from one to the other relies on
    // this when it copies that cell.
    ctList2->addColumn(QStringLiteral("Available Fields"), 220, 1);
    ctList1 = named(new ctl::ListControl(fields), QStringLiteral("ctList1"));
    ctList1->addColumn(QStringLiteral("Field"), 200, 1);
    const char *const aggregateCaptions[] = {"Avg", "Count", "Sum", "Max", "Min", "StdDev", "Var"};
    QList<int> checkColumns;
    for (int column = FirstAggregate; column <= LastAggregate; ++column) {
        // The captions count from 0 and the columns from 2: column 2 takes "Avg", column 4 "Sum"
        // and column 8 "Var". The captions and LastAggregate must change together, or the index
        // runs past the array.
        ctList1->addColumn(QLatin1String(aggregateCaptions[column - FirstAggregate]), 48, column);
        checkColumns << column;
    }
    ctList1->setCheckColumns(checkColumns);
    for (ctl::ListControl *list : {ctList1, ctList2}) {
        list->setSeparator(CellSeparator);
        list->setRowDragDrop(true);
    }
    lbl_dragDrop = noteLabel(QStringLiteral("Drag & drop report fields between lists or double click items to move "
                                            "them between the lists"),
                             fields, "lbl_dragDrop");
    cmd_up = ctl::pictureButton(fields, QStringLiteral("cmd_up"), QStringLiteral("Move Up"), QStyle::SP_ArrowUp);
    cmd_down = ctl::pictureButton(fields, QStringLiteral("cmd_down"), QStringLiteral("Move Down"), QStyle::SP_ArrowDown);
    lbl_repSortBy = captionLabel(fields, "repSortBy");
    cmb_repSortBy = twoColumnList(fields, "cmb_repSortBy");
    lbl_repGroupBy = captionLabel(fields, "repGroupBy");
    cmb_repGroupBy = twoColumnList(fields, "cmb_repGroupBy");
    chk_repGroupByFirst = named(new QCheckBox(fields), QStringLiteral("chk_repGroupByFirst"));
    chk_repShowCalcHeads = named(new QCheckBox(fields), QStringLiteral("chk_repShowCalcHeads"));
    chk_repPrompt = named(new QCheckBox(fields), QStringLiteral("chk_repPrompt"));
    auto *choices = new QFormLayout;
    choices->addRow(lbl_repSortBy, cmb_repSortBy);
    choices->addRow(lbl_repGroupBy, cmb_repGroupBy);
    choices->addRow(chk_repGroupByFirst);
    choices->addRow(chk_repShowCalcHeads);
    choices->addRow(chk_repPrompt);
    auto *upper = new QHBoxLayout;
    upper->addWidget(ctList2, 1);
    upper->addLayout(choices, 1);
    auto *moves = new QVBoxLayout;
    moves->addWidget(cmd_up);
    moves->addWidget(cmd_down);
    moves->addStretch();
    auto *lower = new QHBoxLayout;
    lower->addWidget(ctList1, 1);
    lower->addLayout(moves);
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->addLayout(upper, 1);
    fieldsLayout->addWidget(lbl_dragDrop);
    fieldsLayout->addLayout(lower, 1);
    // The order in which the tabs are added fixes the numbers used by the rest of the class: 0 for
    // the general tab, 1 for the fields, 2 for the SQL text. A tab put in between would make
    // applyReportType hide the wrong one.
    tab_reportDetail->addTab(fields, QStringLiteral("Fields"));

    auto *sql = new QWidget(tab_reportDetail);
    lbl_sqlWarning = noteLabel(
        QStringLiteral("The SQL string may contain a maximum of one Joined table.  Also, the Test SQL Syntax command "
                       "ensures that the SQL statement is valid.  However, it does not ensure that the statement is "
                       "compatible with the Corvane reporting engine.  You may want to use this option if you'd like "
                       "to have a report with predefined criteria ('WHERE' clause) or to have aggregate calculations "
                       "appear in the detail section.  This section has been provided for advanced users who are "
                       "familiar with SQL syntax.  Corvane support does not provide help for this feature."),
        sql, "lbl_sqlWarning");
    lbl_repSQL = captionLabel(sql, "repSQL");
    txt_repSql = named(new QPlainTextEdit(sql), QStringLiteral("txt_repSql"));
    cmd_testSQL = ctl::button(sql, QStringLiteral("cmd_testSQL"), QStringLiteral("Test SQL Syntax"));
    auto *sqlLayout = new QVBoxLayout(sql);
    sqlLayout->addWidget(lbl_sqlWarning);
    sqlLayout->addWidget(lbl_repSQL);
    sqlLayout->addWidget(txt_repSql, 1);
    sqlLayout->addWidget(cmd_testSQL, 0, Qt::AlignRight);
    tab_reportDetail->addTab(sql, QStringLiteral("SQL"));

    cmd_help = ctl::pictureButton(this, QStringLiteral("cmd_help"), QStringLiteral("Help"), QStyle::SP_DialogHelpButton);
    cmd_pageSetup = ctl::button(this, QStringLiteral("cmd_pageSetup"), QStringLiteral("Page Setup"));
    cmd_close = ctl::button(this, QStringLiteral("cmd_close"), QStringLiteral("autoDetect"));
    cmd_cancel = ctl::button(this, QStringLiteral("cmd_cancel"), QStringLiteral("Cancel"));
    vp = named(new rpt::Preview(this), QStringLiteral("vp"));
    vp->setFixedSize(ctl::twipsToPixels(font(), QSize(420, 420)));
    // The preview stays hidden here: it holds the page-setup values, supplies those of a new
    // report and runs the page-setup dialog.
    vp->hide();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cmd_help);
    bottom->addWidget(cmd_pageSetup);
    bottom->addStretch();
    bottom->addWidget(cmd_close);
    bottom->addWidget(cmd_cancel);
    // The note lies behind the tab control and shows only while the tabs are hidden.
    auto *body = new QGridLayout;
    body->addWidget(txt_editableProperties, 0, 0);
    body->addWidget(tab_reportDetail, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    ctl::setFixedDesignSize(*this, QSize(7635, 6375));

    ctl::Bindings &b = bindings();
    b.bindText(txt_repTitle, QStringLiteral("repTitle"));
    const std::pair<QComboBox *, const char *> bound[] = {
        {cmb_repCategory, "repCategory"},     {cmb_repOwner, "repOwner"},       {cmb_repBaseTable, "repBaseTable"},
        {cmb_repJoinString, "repJoinString"}, {cmb_repJoinType, "repJoinType"},
    };
    for (const auto &[box, column] : bound)
        b.bindDropDown(box, QLatin1String(column));
    b.bind(*cmb_repGroupBy, QStringLiteral("repGroupBy"));
    b.bind(*cmb_repSortBy, QStringLiteral("repSortBy"));
    b.bindCheck(chk_repGroupByFirst, QStringLiteral("repGroupByFirst"));
    b.bindCheck(chk_repShowCalcHeads, QStringLiteral("repShowCalcHeads"));
    b.bindCheck(chk_repPrompt, QStringLiteral("repPrompt"));
    b.bindNote(txt_repSql, QStringLiteral("repSQL"));
    selectAllOnFocus(txt_repTitle);
    selectAllOnFocus(txt_repSql);
    // The guard runs as the focus leaves the box, before its binding writes it.
    txt_repSql->installEventFilter(this);
    setCausesValidation(cmd_cancel, false);

    // The bindings, connected first, have written a pick into the row before these run.
    connect(cmb_repBaseTable, &QComboBox::activated, this, [this] { sourcePicked(true); });
    // activated is sent for a user's pick and not for a change made by code, so loading a report
    // or putting back a refused pick does not bring up the reset question again.
    connect(cmb_repJoinString, &QComboBox::activated, this, [this] { sourcePicked(false); });
    // clicked is not sent by setChecked, so code that checks an option has to call applyReportType
    // itself, as loadReportDefinition does.
    for (QRadioButton *option : {opt_single, opt_join, opt_SQL})
        connect(option, &QRadioButton::clicked, this, &frm_reportDetail::applyReportType);
    connect(txt_repSql, &QPlainTextEdit::textChanged, this, &frm_reportDetail::sqlChanged);
    connect(ctList1, &ctl::ListControl::rowDoubleClicked, this, [this] { moveByDoubleClick(ctList1, ctList2); });
    connect(ctList2, &ctl::ListControl::rowDoubleClicked, this, [this] { moveByDoubleClick(ctList2, ctList1); });
    connect(ctList1, &ctl::ListControl::checkCellClicked, this, &frm_reportDetail::keepOneAggregate);
    // The handlers outlive this loop, so they capture the list and its partner by value; a
    // reference to either loop variable would dangle.
    for (auto [list, other] : {std::pair{ctList1, ctList2}, std::pair{ctList2, ctList1}}) {
        connect(list, &ctl::ListControl::beginDrag, list, &ctl::ListControl::dragSelectedRow);
        // A list takes rows from the other list only: its own rows are not reordered by dragging.
        connect(list, &ctl::ListControl::dragOver, this,
                [other](QObject *source, bool &accept) { accept = source == other; });
        connect(list, &ctl::ListControl::dropPosition, this, [this, list](QObject *, int row) { dropped(list, row); });
    }
    connect(cmd_up, &QToolButton::clicked, this, &frm_reportDetail::cmd_up_Click);
    connect(cmd_down, &QToolButton::clicked, this, &frm_reportDetail::cmd_down_Click);
    connect(cmd_testSQL, &QPushButton::clicked, this, &frm_reportDetail::cmd_testSQL_Click);
    connect(cmd_pageSetup, &QPushButton::clicked, this, &frm_reportDetail::cmd_pageSetup_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_reportDetail::cmd_close_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_reportDetail::cmd_cancel_Click);
    connect(cmd_help, &QToolButton::clicked, this, [this] { m_session.ctx.help.showTopic(1017); });
}

frm_reportDetail::~frm_reportDetail() = default;

// Hands openDefinition the steps that belong to reports: readying the window, naming the report
// selected in the list, and loading the row. "EditMode", in any case, asks for that selected
// report. When openDefinition returns false the method ends without touching the tab or the focus.
void frm_reportDetail::ShowMe(const QString &myOpenArgs)
{
    if (!openDefinition(
            WindowName, sameText(myOpenArgs, "EditMode"), QStringLiteral("rep"), QStringLiteral("Report"), *cmb_repOwner,
            [this] {
                returnToFirstOpening();
                setReportCaptions();
                fillReportLists();
            },
            [this] {
                const DefinitionList *list = listWindow();
                // The list window may be closed; the title is then empty.
                return list ? list->selectedTitle() : QString();
            },
            [this](bool newRow) { loadReportDefinition(newRow); }))
        return;
    tab_reportDetail->setCurrentIndex(0);
    // A built-in document has its tabs hidden, so no box is named to take the focus. The question
    // can be asked only now, since loadReportDefinition sets the type it depends on.
    showOpened(pageSetupOnly() ? nullptr : txt_repTitle);
}

// Undoes what an earlier report left behind, as the same window can be opened on another one. It
// has to run before the lists are filled, or it would empty them again.
void frm_reportDetail::returnToFirstOpening()
{
    for (ctl::ListControl *list : {ctList1, ctList2})
        list->removeAllRows();
    for (QComboBox *box : std::initializer_list<QComboBox *>{cmb_repCategory, cmb_repOwner, cmb_repBaseTable,
                                                              cmb_repJoinString, cmb_repJoinType, cmb_repGroupBy,
                                                              cmb_repSortBy})
        box->clear();
    // A built-in document hides the whole tab control and applyReportType hides one of its tabs,
    // so both kinds of hiding are taken back here.
    tab_reportDetail->show();
    for (int tab = 0; tab < tab_reportDetail->count(); ++tab)
        tab_reportDetail->setTabVisible(tab, true);
    // The search goes through the whole tree, so boxes inside the source frames and on the tabs
    // are enabled too. The load then disables again what the report's type does not allow.
    for (QWidget *w : findChildren<QWidget *>())
        w->setEnabled(true);
    m_appliedBaseTable.clear();
    m_appliedJoinString.clear();
    // pageSetupOnly answers false for an empty type, so a load that fails before it has read the
    // type still leaves the focus to the title box.
    m_loadedRepType.clear();
}

// Looks up each caption by its column name in the session's translations. The texts are used
// beyond the labels: sourcePicked builds its question from a label, and the message about a
// missing title is made from lbl_repTitle.
void frm_reportDetail::setReportCaptions()
{
    const auto caption = [this](const char *column) {
        return bas_cvSQL::getFieldCaption(m_session.translationRs, Table, QLatin1String(column));
    };
    lbl_repTitle->setText(caption("repTitle"));
    lbl_repCategory->setText(caption("repCategory"));
    lbl_repOwner->setText(caption("repOwner"));
    chk_repPrompt->setText(caption("repPrompt"));
    lbl_repJoinString->setText(caption("repJoinString"));
    lbl_repBaseTable->setText(caption("repBaseTable"));
    lbl_repJoinType->setText(caption("repJoinType"));
    lbl_repGroupBy->setText(caption("repGroupBy"));
    lbl_repSortBy->setText(caption("repSortBy"));
    lbl_repSQL->setText(caption("repSQL"));
    chk_repGroupByFirst->setText(caption("repGroupByFirst"));
    chk_repShowCalcHeads->setText(caption("repShowCalcHeads"));
}

// The owner box is not among these; ShowMe hands it to openDefinition.
void frm_reportDetail::fillReportLists()
{
    fillDefinitionLists(*cmb_repCategory, *cmb_repJoinType, *cmb_repBaseTable, *cmb_repJoinString);
}

// Brings the window in line with the row: a new row gets its starting values, an existing one has
// its page setup and fields loaded, and then the type decides which controls are open. Chosen
// fields, or an SQL text, lock the options for the other sources so that the content keeps
// matching the source it came from.
void frm_reportDetail::loadReportDefinition(bool newRow)
{
    try {
        if (newRow) {
            setField("repPrompt", false);
            opt_single->setChecked(true);
            // Called by hand because setChecked sends no click. It also writes "SINGLE" to
            // repType, which is the type read back below.
            applyReportType();
            setField("repEditWarning", false);
            setField("repShowCalcHeads", true);
            setField("repGroupByFirst", true);
            if (const DefinitionList *list = listWindow())
                setField("repCategory", list->chosenCategory());
            // A new report takes the preview's present settings into the row; an existing report
            // goes the other way and sends its stored settings to the preview.
            copyPageSetupToRow();
        } else {
            passPageSetupToPreview();
            loadReportFields();
        }
        m_loadedRepType = rowText("repType");
        // A row without a type is treated as a report on one table, and applyReportType then
        // writes "SINGLE" into it.
        if (m_loadedRepType.isEmpty())
            m_loadedRepType = QStringLiteral("SINGLE");
        // The fields must be loaded before they are counted. With three fields chosen in a
        // "SINGLE" report, for example, the join and SQL options are both disabled; with none, all
        // three stay open.
        const bool hasFields = ctList1->rowCount() > 0;
        if (sameText(m_loadedRepType, "SINGLE")) {
            opt_single->setChecked(true);
            applyReportType();
            opt_SQL->setEnabled(!hasFields);
            opt_join->setEnabled(!hasFields);
        } else if (sameText(m_loadedRepType, "JOIN")) {
            opt_join->setChecked(true);
            applyReportType();
            opt_SQL->setEnabled(!hasFields);
            opt_single->setEnabled(!hasFields);
        } else if (sameText(m_loadedRepType, "SQL")) {
            opt_SQL->setChecked(true);
            applyReportType();
            // A custom SQL report is locked by its text instead of by chosen fields, the same rule
            // that sqlChanged keeps while the text is edited.
            const bool hasSql = !txt_repSql->toPlainText().isEmpty();
            opt_join->setEnabled(!hasSql);
            opt_single->setEnabled(!hasSql);
        } else {
            // The built-in documents: their page setup is all the window offers.
            tab_reportDetail->hide();
        }
        // Kept for sourcePicked: when it runs, the box and the row already hold the new pick, and
        // only these copies still know the source to go back to.
        m_appliedBaseTable = cmb_repBaseTable->currentText();
        m_appliedJoinString = cmb_repJoinString->currentText();
    } catch (const db::Error &e) {
        showError(e);
    }
}

void frm_reportDetail::copyPageSetupToRow()
{
    // Each value is read inside a function, not in the table itself, so that a failing read
    // happens within skipOnError and costs one column. Read directly, the first failure would end
    // the whole copy.
    const std::pair<const char *, std::function<QVariant()>> settings[] = {
        {"repMarginLeft", [this] { return QVariant(vp->marginLeft); }},
        {"repMarginRight", [this] { return QVariant(vp->marginRight); }},
        {"repMarginTop", [this] { return QVariant(vp->marginTop); }},
        {"repMarginBottom", [this] { return QVariant(vp->marginBottom); }},
        {"repOrientation", [this] { return QVariant(vp->orientation()); }},
        {"repDevice", [this] { return QVariant(vp->device()); }},
        {"repPaperSize", [this] { return QVariant(vp->paperSize()); }},
        {"repPaperBin", [this] { return QVariant(vp->paperBin); }},
        {"repTrueType", [this] { return QVariant(vp->trueType); }},
        {"repPrintQuality", [this] { return QVariant(vp->printQuality); }},
        {"repDuplex", [this] { return QVariant(vp->duplex); }},
        {"repColorMode", [this] { return QVariant(vp->colorMode); }},
    };
    for (const auto &[column, value] : settings)
        skipOnError([&] { ado_reportDetail->recordset().field(QLatin1String(column)).setValue(value()); });
}

// Works in three stages of strictness. A Null margin or orientation is passed to the caller as an
// error, a missing or refused printer ends the method quietly, and the settings after it may each
// fail alone without stopping the next.
void frm_reportDetail::passPageSetupToPreview()
{
    db::Recordset &row = ado_reportDetail->recordset();
    const auto value = [&row](const char *column) { return row.value(QLatin1String(column)); };
    // The margins and the orientation must be there; an error here ends the loading.
    vp->marginLeft = number(value("repMarginLeft"));
    vp->marginRight = number(value("repMarginRight"));
    vp->marginTop = number(value("repMarginTop"));
    vp->marginBottom = number(value("repMarginBottom"));
    vp->setOrientation(int(number(value("repOrientation"))));
    try {
        // A Null printer is made into an error so that it takes the same way out as a printer that
        // cannot be set.
        if (db::isNull(value("repDevice")))
            throw db::Error(db::err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
        vp->setDevice(value("repDevice").toString());
    } catch (const db::Error &) {
        // Without the stored printer its paper settings mean nothing: the preview
        // keeps its own.
        return;
    }
    skipOnError([&] { vp->setPaperSize(int(number(value("repPaperSize")))); });
    skipOnError([&] { vp->paperBin = int(number(value("repPaperBin"))); });
    skipOnError([&] { vp->trueType = int(number(value("repTrueType"))); });
    skipOnError([&] { vp->printQuality = int(number(value("repPrintQuality"))); });
    skipOnError([&] { vp->duplex = int(number(value("repDuplex"))); });
    skipOnError([&] { vp->colorMode = int(number(value("repColorMode"))); });
}

// Fills the lists from the stored query: its columns become the chosen fields with their
// aggregates, and the remaining translated fields of its tables become the available ones. A Null
// query means that no fields were stored, and the lists stay empty.
void frm_reportDetail::loadReportFields()
{
    try {
        const QVariant stored = ado_reportDetail->recordset().value(QStringLiteral("repBuildString"));
        if (db::isNull(stored))
            return;
        ParsedBuildString parsed;
        try {
            parsed = parseBuildString(stored.toString());
        } catch (const BuildStringError &e) {
            throw invalidCall(e);
        }
        db::Recordset &translations = m_session.translationRs;
        const FieldMatrix &matrix = parsed.fieldMatrix;
        for (int column = 0; column < matrix.columnCount(); ++column) {
            const QString reference = matrix.field(column);
            // A reference reads table.field, so "tbl_a.fld" gives "tbl_a" and "fld". Without a
            // point the index is -1: left(-1) returns the whole text as the table, and the field
            // is left empty.
            const qsizetype point = reference.indexOf(QLatin1Char('.'));
            const QString table = reference.left(point);
            const QString field = point < 0 ? QString() : reference.mid(point + 1);
            // The list row and the matrix column share one number, so the order on screen is the
            // order in the query. buildReportString writes the fields back with the same
            // numbering.
            addField(ctList1, column, table + QLatin1Char('.') + bas_cvSQL::getFieldCaption(translations, table, field),
                     reference);
            for (int code = FirstAggregate; code <= LastAggregate; ++code)
                ctList1->setCellChecked(column, code, matrix.hasAggregate(column, code));
        }
        // The empty first item lets the user take back a choice of grouping or sorting.
        cmb_repGroupBy->addItem(QString());
        cmb_repSortBy->addItem(QString());
        const QString sort = translations.sort();
        db::FilterGuard unfiltered(translations);
        // The table names come from the parsed query and not from the row's source columns, so the
        // available fields belong to the same tables as the chosen ones.
        translations.setFilter(QStringLiteral("ttTable = '") + parsed.baseTable + QStringLiteral("' or ttTable = '")
                               + parsed.joinedTable + QLatin1Char('\''));
        translations.setSort(QStringLiteral("ttTable, ttTranslation"));
        // Both ends at once mean an empty result, which has no first row to move to; the loop then
        // ends before its first pass.
        if (!translations.bof() || !translations.eof())
            translations.moveFirst();
        for (; !translations.eof(); translations.moveNext()) {
            const QString table = translations.value(QStringLiteral("ttTable")).toString();
            const QString field = translations.value(QStringLiteral("ttField")).toString();
            const QString caption = translations.value(QStringLiteral("ttTranslation")).toString();
            const QString text = table + QLatin1Char('.') + caption;
            // A field that is already chosen is not offered a second time. The search goes by the
            // shown text, so both lists must build it in the same form, table, point and caption.
            if (ctList1->findRow(text, -1, 1, false, false) < 0)
                addField(ctList2, ctList2->rowCount(), text, table + QLatin1Char('.') + field);
            // Grouping is offered on the base table, by the bare field name; sorting is offered on
            // every row, with the table in front. A field of the base table therefore gives
            // "fld;Caption" here and "tbl_a.fld;Caption" in the sort list.
            if (table.compare(parsed.baseTable, Qt::CaseInsensitive) == 0)
                cmb_repGroupBy->addItem(field + QLatin1Char(';') + caption);
            cmb_repSortBy->addItem(table + QLatin1Char('.') + field + QLatin1Char(';') + caption);
        }
        // The session's recordset keeps the order the rest of the program reads it in.
        translations.setSort(sort);
        // The items were added after the row was opened, so the bindings are told to show the
        // stored grouping and sorting again.
        for (QWidget *box : std::initializer_list<QWidget *>{cmb_repGroupBy, cmb_repSortBy})
            bindings().bindingOf(box)->refresh();
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Follows the checked option: enables the controls of that source, swaps the fields tab with the
// SQL tab and stores the type in the row. It leaves the field lists alone; emptying and refilling
// them is the work of resetFieldChoices.
void frm_reportDetail::applyReportType()
{
    try {
        const bool sql = opt_SQL->isChecked();
        const bool single = opt_single->isChecked();
        const bool join = opt_join->isChecked();
        // With no option checked there is no type to apply. Going on would store "JOIN", which is
        // what the choice at the end falls to when neither of the others is checked.
        if (!sql && !single && !join)
            return;
        chk_repPrompt->setEnabled(!sql);
        // For SQL this box keeps its state, since it lies on the fields tab, which is hidden then.
        // Otherwise it is open to joined reports only.
        if (!sql)
            chk_repGroupByFirst->setEnabled(join);
        for (QWidget *w : std::initializer_list<QWidget *>{frame_single, lbl_repBaseTable, cmb_repBaseTable})
            w->setEnabled(single);
        for (QWidget *w : std::initializer_list<QWidget *>{frame_join, lbl_repJoinString, lbl_repJoinType,
                                                           cmb_repJoinString, cmb_repJoinType})
            w->setEnabled(join);
        tab_reportDetail->setTabVisible(1, !sql);
        tab_reportDetail->setTabVisible(2, sql);
        QPalette colour = opt_SQL->palette();
        // The grey marks the option as not chosen, which is not the same as disabled: it can still
        // be clicked while it is enabled.
        colour.setColor(QPalette::WindowText, sql ? QColor(0, 0, 0) : QColor(128, 128, 128));
        opt_SQL->setPalette(colour);
        setField("repType", sql ? QStringLiteral("SQL") : single ? QStringLiteral("SINGLE") : QStringLiteral("JOIN"));
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Drops the chosen fields, the grouping and the sorting, and offers the fields of the present
// source. That source is read from the row and not from the boxes, so a new pick must have been
// written to the row before this is called.
void frm_reportDetail::resetFieldChoices()
{
    ctl::WaitCursor wait;
    setWindowTitle(QStringLiteral("Report Details (Please wait while updating field choices...)"));
    try {
        cmb_repGroupBy->clear();
        cmb_repGroupBy->addItem(QString());
        // The row's value is emptied together with the list; otherwise the row would keep grouping
        // on a field of the source just left.
        setField("repGroupBy", QString());
        cmb_repSortBy->clear();
        cmb_repSortBy->addItem(QString());
        setField("repSortBy", QString());
        ctList1->removeAllRows();
        ctList2->removeAllRows();
        // No field is chosen any more: every source may be taken again, as when the
        // last field is dragged back.
        for (QRadioButton *option : {opt_single, opt_join, opt_SQL})
            option->setEnabled(true);

        QString filter;
        QString leftTable;
        if (opt_single->isChecked()) {
            filter = QStringLiteral("ttTable = '") + rowText("repBaseTable") + QLatin1Char('\'');
        } else if (opt_join->isChecked()) {
            const QString clause = bas_reports::getJoinClause(rowText("repJoinString"));
            // Without a point the clause yields no table names. The filter then stays empty, as it
            // does for custom SQL, and no fields are offered.
            if (clause.contains(QLatin1Char('.'))) {
                leftTable = bas_reports::leftTable(clause);
                filter = QStringLiteral("ttTable = '") + bas_reports::joinedTable(clause)
                         + QStringLiteral("' OR ttTable = '") + leftTable + QLatin1Char('\'');
            }
        }
        if (!filter.isEmpty()) {
            db::Recordset &translations = m_session.translationRs;
            const QString sort = translations.sort();
            db::FilterGuard unfiltered(translations);
            translations.setFilter(filter);
            translations.setSort(QStringLiteral("ttTable, ttTranslation"));
            if (!translations.bof() || !translations.eof())
                translations.moveFirst();
            const bool single = opt_single->isChecked();
            for (; !translations.eof(); translations.moveNext()) {
                const QString table = translations.value(QStringLiteral("ttTable")).toString();
                const QString field = translations.value(QStringLiteral("ttField")).toString();
                const QString caption = translations.value(QStringLiteral("ttTranslation")).toString();
                const QString reference = table + QLatin1Char('.') + field;
                addField(ctList2, ctList2->rowCount(), table + QLatin1Char('.') + caption, reference);
                // A joined report groups on its master (left) table and sorts by the joined one.
                const bool master = single || table.compare(leftTable, Qt::CaseInsensitive) == 0;
                // In a join of left table tbl_a with tbl_b, a field of tbl_a goes to the group
                // list only and a field of tbl_b to the sort list only. With a single table each
                // field goes to both.
                if (master)
                    cmb_repGroupBy->addItem(field + QLatin1Char(';') + caption);
                if (single || !master)
                    cmb_repSortBy->addItem(reference + QLatin1Char(';') + caption);
            }
            translations.setSort(sort);
            // A join type chosen earlier is kept; only an empty one gets this default.
            if (opt_join->isChecked() && rowText("repJoinType").isEmpty())
                setField("repJoinType", QStringLiteral("INNER JOIN"));
        }
        for (QWidget *box : std::initializer_list<QWidget *>{cmb_repGroupBy, cmb_repSortBy})
            bindings().bindingOf(box)->refresh();
        // The source just applied becomes the one that a later refused pick returns to.
        m_appliedBaseTable = cmb_repBaseTable->currentText();
        m_appliedJoinString = cmb_repJoinString->currentText();
    } catch (const db::Error &e) {
        showError(e);
    }
    // Placed after the handler, so the wait text also goes away when the update has failed with a
    // database error.
    setWindowTitle(QStringLiteral("Report Details"));
}

// Handles a pick in either source box. The binding has already stored the pick, so a refusal has
// to write the former source back; doing nothing would keep the new one. The question is asked
// only while fields are chosen, since otherwise there is nothing to lose.
void frm_reportDetail::sourcePicked(bool baseTable)
{
    QComboBox *box = baseTable ? cmb_repBaseTable : cmb_repJoinString;
    const QLabel *label = baseTable ? lbl_repBaseTable : lbl_repJoinString;
    const char *column = baseTable ? "repBaseTable" : "repJoinString";
    box->hidePopup();
    try {
        if (ctList1->rowCount() > 0
            && m_session.ctx.messages.msgBox(QStringLiteral("Changing the ") + label->text()
                                                 + QStringLiteral(" will reset the the report fields.") + crlf + crlf
                                                 + QStringLiteral("Are you sure you want to continue?"),
                                             ctl::MsgButtons::YesNo, ctl::MsgIcon::Question)
                   == ctl::MsgAnswer::No) {
            const QString applied = baseTable ? m_appliedBaseTable : m_appliedJoinString;
            // A report that had no source before goes back to Null, not to an empty text.
            setField(column, applied.isEmpty() ? QVariant() : QVariant(applied));
        } else {
            resetFieldChoices();
        }
        // Also covers the cases in which resetFieldChoices set no join type: a refused pick, and a
        // clause that names no tables.
        if (!baseTable && cmb_repJoinType->currentText().isEmpty())
            setField("repJoinType", QStringLiteral("INNER JOIN"));
        // A report has one source: picking one clears the other.
        setField(baseTable ? "repJoinString" : "repBaseTable", QVariant());
    } catch (const db::Error &e) {
        showError(e);
    }
}

// The text is what the user sees and the tag is the real table.field reference. Both must travel
// with a row, because the query and the check on the grouping are made from the tags, while
// duplicates are found by the text.
void frm_reportDetail::addField(ctl::ListControl *list, int row, const QString &text, const QString &reference)
{
    list->insertRow(row, text);
    list->setRowTag(row, reference);
}

void frm_reportDetail::fieldsChanged()
{
    // The chosen fields stay in the lists until the save writes the stored query; the
    // row is marked as being edited meanwhile, so that Esc, the close box and the
    // opening of another report ask before the change is lost.
    try {
        db::Field query = ado_reportDetail->recordset().field(QStringLiteral("repBuildString"));
        // The field gets the value it already holds, so the stored query itself stays as it was
        // until buildReportString replaces it.
        query.setValue(query.value());
    } catch (const db::Error &e) {
        showError(e);
    }
}

void frm_reportDetail::moveByDoubleClick(ctl::ListControl *from, ctl::ListControl *to)
{
    const int row = from->selectedRow();
    // A negative number means that no row is selected.
    if (row < 0)
        return;
    // Added before the removal, because the text and the tag are read from the row that is about
    // to go. Aggregate ticks are not copied.
    addField(to, to->rowCount(), from->cellText(row, 1), from->rowTag(row));
    from->removeRow(row);
    from->setFocus(Qt::OtherFocusReason);
    from->setSelectedRow(row);
    fieldsChanged();
}

// The drop names only the receiving list. The source must be the other one, as the drag-over
// handlers accept nothing else, and the moved row is the one selected there, since a drag carries
// the selected row.
void frm_reportDetail::dropped(ctl::ListControl *onto, int row)
{
    ctl::ListControl *from = onto == ctList1 ? ctList2 : ctList1;
    const int moved = from->selectedRow();
    if (moved < 0)
        return;
    // A negative row means the drop gave no position. With three fields chosen, the new one then
    // becomes row 3, at the end; a field going back to the available list is put at the top.
    if (row < 0)
        row = onto == ctList1 ? ctList1->rowCount() : 0;
    addField(onto, row, from->cellText(moved, 1), from->rowTag(moved));
    from->removeRow(moved);
    fieldsChanged();
    if (onto == ctList1) {
        // Fields taken: the report keeps the kind of source they came from.
        if (opt_join->isChecked())
            opt_single->setEnabled(false);
        else if (opt_single->isChecked())
            opt_join->setEnabled(false);
        opt_SQL->setEnabled(false);
    } else if (ctList1->rowCount() == 0) {
        // With the last chosen field gone, nothing ties the report to a kind of source any more.
        for (QRadioButton *option : {opt_single, opt_join, opt_SQL})
            option->setEnabled(true);
    }
}

// Exchanges two rows by content. The text and tag of the first are saved before the second
// overwrites them, and the ticks are exchanged column by column so that an aggregate stays with
// its field. The selection follows the field to its new row, so pressing the same button again
// moves it on.
void frm_reportDetail::swapReportFields(int a, int b)
{
    const QString text = ctList1->cellText(a, 1);
    const QString reference = ctList1->rowTag(a);
    ctList1->setRowText(a, ctList1->cellText(b, 1));
    ctList1->setRowTag(a, ctList1->rowTag(b));
    ctList1->setRowText(b, text);
    ctList1->setRowTag(b, reference);
    for (int code = FirstAggregate; code <= LastAggregate; ++code) {
        const bool ticked = ctList1->cellChecked(a, code);
        ctList1->setCellChecked(a, code, ctList1->cellChecked(b, code));
        ctList1->setCellChecked(b, code, ticked);
    }
    ctList1->setSelectedRow(b);
    fieldsChanged();
}

void frm_reportDetail::cmd_up_Click()
{
    const int selected = ctList1->selectedRow();
    // Row 0 has nowhere to go, and -1 stands for no selection; both fail this test.
    if (selected >= 1)
        swapReportFields(selected, selected - 1);
}

void frm_reportDetail::cmd_down_Click()
{
    const int selected = ctList1->selectedRow();
    // Both tests are needed. In a list of three, row 2 stays because 2 + 1 is not below 3; with no
    // selection, -1 + 1 would be below 3 and let row -1 through.
    if (selected >= 0 && selected + 1 < ctList1->rowCount())
        swapReportFields(selected, selected + 1);
}

// Allows a field one aggregate at most. A click in column 4 clears columns 2, 3 and 5 to 8 and
// leaves column 4 as it stands, so a field may also end up with none.
void frm_reportDetail::keepOneAggregate(int row, int column)
{
    for (int code = FirstAggregate; code <= LastAggregate; ++code) {
        if (code != column)
            ctList1->setCellChecked(row, code, false);
    }
    fieldsChanged();
}

// An SQL text closes the two table sources, and emptying the box opens them again. textChanged
// also comes when code fills the box, so this runs while a row is being shown as well.
void frm_reportDetail::sqlChanged()
{
    const bool empty = txt_repSql->toPlainText().isEmpty();
    opt_join->setEnabled(empty);
    opt_single->setEnabled(empty);
}

// Puts the typed SQL through guardCustomSql and stores the text that it gives back. This happens
// with or without a refusal, so after the message the row holds the guard's text and not
// necessarily what was typed.
void frm_reportDetail::guardSql()
{
    try {
        // What was typed reaches the row first; the guard then changes the row, which
        // the box shows.
        bindings().bindingOf(txt_repSql)->commit();
        const QVariant typed = ado_reportDetail->recordset().value(QStringLiteral("repSQL"));
        const CustomSqlGuard guard = guardCustomSql(db::isNull(typed) ? QString() : typed.toString());
        if (!guard.refusal.isEmpty())
            m_session.ctx.messages.msgBox(guard.refusal, ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        setField("repSQL", guard.stored);
    } catch (const db::Error &e) {
        showError(e);
    }
}

bool frm_reportDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txt_repSql && event->type() == QEvent::FocusOut) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        // Qt has already moved the focus when this event arrives, so this is the widget that gains
        // it, or null when none does. A null widget, or one without the property, gives an invalid
        // variant and the guard runs; only a property set to false holds it back.
        QWidget *next = QApplication::focusWidget();
        const QVariant causes = next ? next->property("causesValidation") : QVariant();
        // Cancel leaves the box unchecked, and so does a pop-up or another window.
        if (focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason
            && !(causes.isValid() && !causes.toBool()))
            guardSql();
    }
    return ctl::RecordWindow::eventFilter(watched, event);
}

void frm_reportDetail::cmd_testSQL_Click()
{
    // Pressed without leaving the box (a key, or from code): the box is checked first.
    if (QApplication::focusWidget() == txt_repSql)
        guardSql();
    // Tests the text now in the box, which guardSql may just have replaced. When the test fails
    // the focus goes to the box, so that the text can be corrected.
    if (!testCustomSql(m_session.dbConn, txt_repSql->toPlainText(), m_session.ctx.messages))
        txt_repSql->setFocus(Qt::OtherFocusReason);
}

// The dialog works on the preview, and its values reach the row only after the dialog has been
// accepted. Each column is stored by itself, and one that refuses its value is passed over. The
// row is changed but not yet saved; cmd_close_Click does that.
void frm_reportDetail::cmd_pageSetup_Click()
{
    if (!vp->pageSetupDialog())
        return;
    db::Recordset &row = ado_reportDetail->recordset();
    const auto store = [&row](const char *column, const QVariant &value) {
        skipOnError([&] { row.field(QLatin1String(column)).setValue(value); });
    };
    store("repMarginLeft", vp->marginLeft);
    store("repMarginRight", vp->marginRight);
    store("repMarginTop", vp->marginTop);
    store("repMarginBottom", vp->marginBottom);
    store("repOrientation", vp->orientation());
    store("repDevice", vp->device());
    store("repPaperSize", vp->paperSize());
    store("repPaperBin", vp->paperBin);
    store("repTrueType", vp->trueType);
    store("repPrintQuality", vp->printQuality);
    store("repDuplex", vp->duplex);
    store("repColorMode", vp->colorMode);
}

// Turns the chosen fields, their ticks and the source into the text of repBuildString. It runs
// late in the save, after the checks on grouping and title and just before the row is updated.
void frm_reportDetail::buildReportString()
{
    // These reports are not made from chosen fields, so their column is left as it is. "Event" and
    // "PO" have no radio button of their own and are known by the loaded type.
    if (opt_SQL->isChecked() || sameText(m_loadedRepType, "Event") || sameText(m_loadedRepType, "PO"))
        return;
    if (ctList1->rowCount() == 0) {
        m_session.ctx.messages.msgBox(QStringLiteral("The Report is not complete.  The Report will be saved, but it "
                                                     "will not work until you finish creating it."),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        // The Null replaces any earlier query; loadReportFields takes it as a report without
        // fields at the next opening.
        setField("repBuildString", QVariant());
        return;
    }
    // The source is the bare table name for one table, or the text that joinedFrom makes of the
    // join's title and type.
    const QString from = opt_single->isChecked()
                             ? rowText("repBaseTable")
                             : bas_reports::joinedFrom(rowText("repJoinString"), rowText("repJoinType"));
    FieldMatrix fields;
    for (int row = 0; row < ctList1->rowCount(); ++row) {
        // Each row adds one field, in order, so the row number is also the field's number in the
        // matrix and can be given to setAggregate. Skipping a row here would put the ticks on the
        // wrong fields.
        fields.addField(ctList1->rowTag(row));
        for (int code = FirstAggregate; code <= LastAggregate; ++code) {
            if (ctList1->cellChecked(row, code))
                fields.setAggregate(row, code);
        }
    }
    try {
        setField("repBuildString", writeBuildString(fields, from));
    } catch (const BuildStringError &e) {
        throw invalidCall(e);
    }
}

// Saves the row and closes the window. The grouping is checked first, then the title, then the
// query is built; the first to fail returns with the window still open. Errors from the recordset
// or the query go to saveRefused, which also leaves the window open.
void frm_reportDetail::cmd_close_Click()
{
    try {
        // Edits still waiting in a box must reach the row first, because the checks below read the
        // row.
        commitPendingEdits();
        const QString groupBy = rowText("repGroupBy");
        if (!groupBy.isEmpty()) {
            bool chosen = false;
            for (int row = 0; row < ctList1->rowCount() && !chosen; ++row) {
                const QString reference = ctList1->rowTag(row);
                // repGroupBy holds a bare field name, so the table is cut off before comparing: in
                // "tbl_a.fld" the point is at 5 and mid(6) gives "fld". Without a point the index
                // is -1 and mid(0) takes the whole reference.
                chosen = reference.mid(reference.indexOf(QLatin1Char('.')) + 1).compare(groupBy, Qt::CaseInsensitive) == 0;
            }
            if (!chosen) {
                // The box lies on the fields tab, which must be in front before the box can take
                // the focus and open its list.
                tab_reportDetail->setCurrentIndex(1);
                cmb_repGroupBy->setFocus(Qt::OtherFocusReason);
                m_session.ctx.messages.msgBox(
                    QStringLiteral("If you want to Group by the selected field, you must add it to the list of fields "
                                   "in the report.")
                        + crlf + crlf
                        + QStringLiteral("You can either select an item that is included in your report fields, or "
                                         "clear the selection."),
                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
                // Opened after the message has been answered, so the user sees the available
                // choices at once.
                static_cast<QComboBox *>(cmb_repGroupBy)->showPopup();
                return;
            }
            // A report of one field grouped on it would print each value as a group alone.
            if (ctList1->rowCount() == 1)
                setField("repGroupBy", QVariant());
        }
        if (rowText("repTitle").isEmpty() || txt_repTitle->text().isEmpty()) {
            m_session.ctx.messages.msgBox(requiredMessage(*lbl_repTitle), ctl::MsgButtons::OkOnly,
                                          ctl::MsgIcon::Information);
            // Brings the title box to the front, as the user may have pressed the button from
            // another tab.
            backToKey();
            return;
        }
        // A query that cannot be written stops the save: the row never keeps a stored
        // query that no longer matches its fields.
        buildReportString();
        db::Recordset &rs = ado_reportDetail->recordset();
        // Comes after the last change to the row, so it covers the rebuilt query and a cleared
        // grouping as well.
        bas_cvFunctions::blanksToNull(rs);
        rs.update();
    } catch (const db::Error &e) {
        saveRefused(e);
        return;
    }
    // Reached only after a successful update; each failed check and each refused save has returned
    // above.
    unload();
}

void frm_reportDetail::backToKey()
{
    // The tab is switched first, because a box on a tab that is not shown cannot take the focus.
    tab_reportDetail->setCurrentIndex(0);
    txt_repTitle->setFocus(Qt::OtherFocusReason);
}

// Forgets the source and type of the closed report, so that none of them is taken for those of the
// next one.
void frm_reportDetail::unloaded()
{
    m_appliedBaseTable.clear();
    m_appliedJoinString.clear();
    m_loadedRepType.clear();
}

// True for a loaded type other than the three that the window can edit, such as "Event" or "PO".
// An empty type gives false. The answer depends on the type as loaded, so it holds only after
// loadReportDefinition has run.
bool frm_reportDetail::pageSetupOnly() const
{
    return !sameText(m_loadedRepType, "SINGLE") && !sameText(m_loadedRepType, "JOIN")
           && !sameText(m_loadedRepType, "SQL") && !m_loadedRepType.isEmpty();
}

}
