/*
 * Edits one row of tbl_graph: where a graph takes its data, how it groups and calculates, and how
 * it is drawn. The bindings write each pick into the row, and the handlers read the row rather
 * than the controls. The choices build on each other: the source decides which fields are offered,
 * and the calculated field decides the calculations. Captions and field names come from the
 * session's translation recordset, which other windows share, so its sort order is put back after
 * use. Closing turns the choices into a query text and saves it with the row.
 */
#include "frm_graphDetail.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "bas_reports.h"
#include "window_size.h"
#include "definition_editor.h"
#include "error.h"
#include "frm_control.h"
#include "definition_list.h"
#include "frm_graphList.h"
#include "graph_definition.h"
#include "list_control.h"
#include "message_service.h"
#include "record_controls.h"
#include "waiting.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace reporting {

namespace {

// Used here to look up captions; the base class makes the same table name from the noun "Graph"
// when it binds the row.
const QString Table = QStringLiteral("tbl_graph");
// Handed to the base class, which finds the graph list by this name to ask for the selected title
// and the chosen category.
const QString ListWindowName = QLatin1String(frm_graphList::WindowName);

using ctl::named;
using definition_editor::captionLabel;
using definition_editor::fillOneColumn;
using definition_editor::pickList;

}

frm_graphDetail &frm_graphDetail::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_graphDetail>(QLatin1String(WindowName), session);
}

frm_graphDetail::frm_graphDetail(frm_control &session, QWidget *parent)
    : DefinitionEditor(session, QStringLiteral("ado_graphDetail"), ListWindowName, parent)
{
    setWindowTitle(QStringLiteral("Graph Details"));
    ado_graphDetail = &dataControl();

    tab_graphDetail = named(new QTabWidget(this), QStringLiteral("tab_graphDetail"));
    // The widgets belong to the page they were built on. Their pointers are copied into members
    // named after the columns, which the rest of the class uses.
    const definition_editor::GeneralTab general =
        definition_editor::addGeneralTab(*tab_graphDetail, QStringLiteral("graph"), QStringLiteral("Graph"), QColor(0, 0, 255));
    lbl_graphTitle = general.lbl_title;
    txt_graphTitle = general.txt_title;
    lbl_graphCategory = general.lbl_category;
    cmb_graphCategory = general.cmb_category;
    lbl_graphOwner = general.lbl_ownerColumn;
    cmb_graphOwner = general.cmb_owner;
    lbl_owner = general.lbl_owner;
    opt_single = general.opt_single;
    frame_single = general.frame_single;
    lbl_graphBaseTable = general.lbl_baseTable;
    cmb_graphBaseTable = general.cmb_baseTable;
    opt_join = general.opt_join;
    frame_join = general.frame_join;
    lbl_graphJoinString = general.lbl_joinString;
    cmb_graphJoinString = general.cmb_joinString;
    lbl_graphJoinType = general.lbl_joinType;
    cmb_graphJoinType = general.cmb_joinType;

    auto *fields = new QWidget(tab_graphDetail);
    lbl_graphChartType = captionLabel(fields, "graphChartType");
    cmb_graphChartType = pickList(fields, "cmb_graphChartType");
    lbl_graphGroupBy = captionLabel(fields, "graphGroupBy");
    cmb_graphGroupBy = pickList(fields, "cmb_graphGroupBy");
    lbl_graphCalculatedOn = captionLabel(fields, "graphCalculatedOn");
    cmb_graphCalculatedOn = pickList(fields, "cmb_graphCalculatedOn");
    lbl_graphCalculation = captionLabel(fields, "graphCalculation");
    cmb_graphCalculation = pickList(fields, "cmb_graphCalculation");
    chk_graphColorEach = named(new QCheckBox(fields), QStringLiteral("chk_graphColorEach"));
    chk_graphPrompt = named(new QCheckBox(fields), QStringLiteral("chk_graphPrompt"));
    auto *fieldsForm = new QFormLayout(fields);
    fieldsForm->addRow(lbl_graphChartType, cmb_graphChartType);
    fieldsForm->addRow(lbl_graphGroupBy, cmb_graphGroupBy);
    fieldsForm->addRow(lbl_graphCalculatedOn, cmb_graphCalculatedOn);
    fieldsForm->addRow(lbl_graphCalculation, cmb_graphCalculation);
    fieldsForm->addRow(chk_graphColorEach);
    fieldsForm->addRow(chk_graphPrompt);
    tab_graphDetail->addTab(fields, QStringLiteral("Fields"));

    cmd_help = ctl::pictureButton(this, QStringLiteral("cmd_help"), QStringLiteral("Help"), QStyle::SP_DialogHelpButton);
    cmd_close = ctl::button(this, QStringLiteral("cmd_close"), QStringLiteral("Add/Close"));
    cmd_cancel = ctl::button(this, QStringLiteral("cmd_cancel"), QStringLiteral("Cancel"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cmd_help);
    bottom->addStretch();
    bottom->addWidget(cmd_close);
    bottom->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tab_graphDetail, 1);
    layout->addLayout(bottom);
    ctl::setFixedDesignSize(*this, QSize(7035, 5430));

    ctl::Bindings &b = bindings();
    b.bindText(txt_graphTitle, QStringLiteral("graphTitle"));
    const std::pair<QComboBox *, const char *> bound[] = {
        {cmb_graphCategory, "graphCategory"},     {cmb_graphOwner, "graphOwner"},
        {cmb_graphBaseTable, "graphBaseTable"},   {cmb_graphJoinString, "graphJoinString"},
        {cmb_graphJoinType, "graphJoinType"},     {cmb_graphChartType, "graphChartType"},
        {cmb_graphGroupBy, "graphGroupBy"},       {cmb_graphCalculatedOn, "graphCalculatedOn"},
        {cmb_graphCalculation, "graphCalculation"},
    };
    // Each box is tied to the column of the same name. resetGraphFieldChoices and fillCalculations
    // use the bindings of their boxes without a null check, so those boxes must stay in this
    // table.
    for (const auto &[box, column] : bound)
        b.bindDropDown(box, QLatin1String(column));
    b.bindCheck(chk_graphColorEach, QStringLiteral("graphColorEach"));
    b.bindCheck(chk_graphPrompt, QStringLiteral("graphPrompt"));
    selectAllOnFocus(txt_graphTitle);
    // Cancel can be clicked without the field being left having to pass its validation first.
    setCausesValidation(cmd_cancel, false);

    // The bindings, connected first, have written a pick into the row before these run.
    connect(cmb_graphBaseTable, &QComboBox::activated, this,
            [this] { sourcePicked(cmb_graphBaseTable, lbl_graphBaseTable, "graphBaseTable"); });
    connect(cmb_graphJoinString, &QComboBox::activated, this,
            [this] { sourcePicked(cmb_graphJoinString, lbl_graphJoinString, "graphJoinString"); });
    // A newly picked field may be of another type, so the calculation is chosen afresh; loading a
    // stored graph passes false and keeps its own.
    connect(cmb_graphCalculatedOn, &QComboBox::activated, this, [this] { fillCalculations(true); });
    // `clicked` is not sent by setChecked, so code that sets an option itself, as
    // loadGraphDefinition does, must call applyGraphType afterwards.
    connect(opt_single, &QRadioButton::clicked, this, &frm_graphDetail::applyGraphType);
    connect(opt_join, &QRadioButton::clicked, this, &frm_graphDetail::applyGraphType);
    connect(cmd_close, &QPushButton::clicked, this, &frm_graphDetail::cmd_close_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_graphDetail::cmd_cancel_Click);
    connect(cmd_help, &QToolButton::clicked, this, [this] { m_session.ctx.help.showTopic(1013); });
}

frm_graphDetail::~frm_graphDetail() = default;

void frm_graphDetail::ShowMe(const QString &myOpenArgs)
{
    // Only "EditMode", in any case of letters, opens the selected graph; any other argument starts
    // a new one.
    if (!openDefinition(
            WindowName, myOpenArgs.compare(QLatin1String("EditMode"), Qt::CaseInsensitive) == 0,
            QStringLiteral("graph"), QStringLiteral("Graph"), *cmb_graphOwner,
            [this] {
                // This step runs before the row is bound. The window can be opened again on
                // another graph, and the sources remembered from the last one must not lead to a
                // question about this one.
                m_acceptedBaseTable.clear();
                m_acceptedJoinTitle.clear();
                setGraphCaptions();
                fillGraphLists();
            },
            [this] {
                // The list may not be loaded; the title is then empty.
                const DefinitionList *list = listWindow();
                return list ? list->selectedTitle() : QString();
            },
            [this](bool newRow) { loadGraphDefinition(newRow); }))
        return;
    // The title box is on the first page, and a widget on a hidden page cannot take the focus, so
    // the page is chosen before the box is passed on.
    tab_graphDetail->setCurrentIndex(0);
    showOpened(txt_graphTitle);
}

// The captions are read again at each opening. They also appear in messages: sourcePicked quotes
// the label of the source and cmd_close_Click the label of the title.
void frm_graphDetail::setGraphCaptions()
{
    const auto caption = [this](const char *column) {
        return bas_cvSQL::getFieldCaption(m_session.translationRs, Table, QLatin1String(column));
    };
    lbl_graphTitle->setText(caption("graphTitle"));
    lbl_graphCategory->setText(caption("graphCategory"));
    lbl_graphOwner->setText(caption("graphOwner"));
    chk_graphColorEach->setText(caption("graphColorEach"));
    chk_graphPrompt->setText(caption("graphPrompt"));
    lbl_graphJoinString->setText(caption("graphJoinString"));
    lbl_graphBaseTable->setText(caption("graphBaseTable"));
    lbl_graphJoinType->setText(caption("graphJoinType"));
    lbl_graphChartType->setText(caption("graphChartType"));
    lbl_graphGroupBy->setText(caption("graphGroupBy"));
    lbl_graphCalculatedOn->setText(caption("graphCalculatedOn"));
    lbl_graphCalculation->setText(caption("graphCalculation"));
}

// Fills the lists that do not depend on the graph's source. The field and calculation lists do
// depend on it and are left to resetGraphFieldChoices and fillCalculations.
void frm_graphDetail::fillGraphLists()
{
    fillDefinitionLists(*cmb_graphCategory, *cmb_graphJoinType, *cmb_graphBaseTable, *cmb_graphJoinString);
    fillOneColumn(*cmb_graphChartType, {QStringLiteral("Pie"), QStringLiteral("Bar"), QStringLiteral("Line"),
                                        QStringLiteral("Point"), QStringLiteral("Pyramid"), QStringLiteral("Radar")});
}

void frm_graphDetail::loadGraphDefinition(bool newRow)
{
    try {
        // Gives a new row its defaults: a single table, no prompt, not built in, coloured
        // elements, and the category chosen in the list when that is open. applyGraphType writes
        // "SINGLE" into the row, so the test of the type below finds a value here too.
        if (newRow) {
            setField("graphPrompt", false);
            opt_single->setChecked(true);
            applyGraphType();
            setField("graphEditWarning", false);
            setField("graphColorEach", true);
            if (const DefinitionList *list = listWindow())
                setField("graphCategory", list->chosenCategory());
        }
        const QString type = rowText("graphType");
        if (type.compare(QLatin1String("SINGLE"), Qt::CaseInsensitive) == 0) {
            opt_single->setChecked(true);
            applyGraphType();
        } else if (type.compare(QLatin1String("JOIN"), Qt::CaseInsensitive) == 0) {
            opt_join->setChecked(true);
            applyGraphType();
        }
        // Comes after the type has set the option buttons, because resetGraphFieldChoices looks at
        // them to pick the tables. Passing false twice fills the lists but keeps the stored fields
        // and calculation.
        if (!newRow) {
            resetGraphFieldChoices(false);
            fillCalculations(false);
        }
        // The stored sources count as accepted, so changing one asks first. On a new row both are
        // empty and the first pick goes through without a question.
        m_acceptedBaseTable = rowText("graphBaseTable");
        m_acceptedJoinTitle = rowText("graphJoinString");
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Refills the Group By and Calculated On lists with the fields of the current source.
// `clearChoices` also empties both columns of the row, as fields of the former tables no longer
// fit the new source.
void frm_graphDetail::resetGraphFieldChoices(bool clearChoices)
{
    ctl::WaitCursor wait;
    try {
        fillOneColumn(*cmb_graphGroupBy, {QString()});
        fillOneColumn(*cmb_graphCalculatedOn, {QString()});
        if (clearChoices) {
            setField("graphGroupBy", QString());
            setField("graphCalculatedOn", QString());
        }
        QString filter;
        // The clause "Computer ON tbl_user.UserID=Computer.compUserID" gives the filter ttTable =
        // 'Computer' OR ttTable = 'tbl_user', so the fields of both tables are offered. An unknown
        // join title has an empty clause; the filter then stays empty and the lists keep just
        // their blank entry.
        if (opt_single->isChecked()) {
            filter = QStringLiteral("ttTable = '") + rowText("graphBaseTable") + QLatin1Char('\'');
        } else if (opt_join->isChecked()) {
            const QString clause = bas_reports::getJoinClause(rowText("graphJoinString"));
            if (clause.contains(QLatin1Char('.')))
                filter = QStringLiteral("ttTable = '") + bas_reports::joinedTable(clause)
                         + QStringLiteral("' OR ttTable = '") + bas_reports::leftTable(clause) + QLatin1Char('\'');
        }
        if (!filter.isEmpty()) {
            db::Recordset &translations = m_session.translationRs;
            // The sort order is remembered here and set back after the loop; the filter is left to
            // the guard declared next.
            const QString sort = translations.sort();
            db::FilterGuard unfiltered(translations);
            translations.setFilter(filter);
            translations.setSort(QStringLiteral("ttTable, ttTranslation"));
            // An empty recordset is at its beginning and its end at once, and moving within one is
            // an error in ADO, so the move is made only when there are rows.
            if (!translations.bof() || !translations.eof())
                translations.moveFirst();
            for (; !translations.eof(); translations.moveNext()) {
                const QString table = translations.value(QStringLiteral("ttTable")).toString();
                // The user sees the translation while the row keeps the column name. The field
                // UserID of tbl_user, translated as "User ID", is listed as "tbl_user.User ID" and
                // stored as "tbl_user.UserID".
                const QString reference = table + QLatin1Char('.') + translations.value(QStringLiteral("ttField")).toString();
                const QString text = table + QLatin1Char('.') + translations.value(QStringLiteral("ttTranslation")).toString();
                ctl::DropDownEditor::addEntry(*cmb_graphGroupBy, text, reference);
                ctl::DropDownEditor::addEntry(*cmb_graphCalculatedOn, text, reference);
            }
            // The session's recordset keeps the order the rest of the program reads it in.
            translations.setSort(sort);
        }
        // Refilling dropped the selection of both boxes, so they take it from the row again, now
        // that the entry for it can be in the list.
        for (QComboBox *box : {cmb_graphGroupBy, cmb_graphCalculatedOn})
            bindings().bindingOf(box)->refresh();
        // A join needs a type to become a FROM clause, so an empty one is filled in; a type
        // already chosen is left alone.
        if (opt_join->isChecked() && rowText("graphJoinType").isEmpty())
            setField("graphJoinType", QStringLiteral("INNER JOIN"));
        // The source now in the row becomes the one that sourcePicked returns to if the next
        // change is declined.
        m_acceptedBaseTable = rowText("graphBaseTable");
        m_acceptedJoinTitle = rowText("graphJoinString");
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Enables the controls of the chosen source, disables those of the other and records the choice in
// the row. The columns of the source not chosen keep their values, so switching back finds them
// again.
void frm_graphDetail::applyGraphType()
{
    try {
        const bool joined = opt_join->isChecked();
        chk_graphPrompt->setEnabled(true);
        // The list type is spelled out because the pointers are of different widget classes, from
        // which the loop could not deduce a common one.
        for (QWidget *w : std::initializer_list<QWidget *>{frame_single, lbl_graphBaseTable, cmb_graphBaseTable})
            w->setEnabled(!joined);
        for (QWidget *w : std::initializer_list<QWidget *>{frame_join, lbl_graphJoinString, lbl_graphJoinType,
                                                           cmb_graphJoinString, cmb_graphJoinType})
            w->setEnabled(joined);
        setField("graphType", joined ? QStringLiteral("JOIN") : QStringLiteral("SINGLE"));
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Offers the calculations that suit the type of the Calculated On field. With no such field it
// returns early and leaves both the list and the row as they are.
void frm_graphDetail::fillCalculations(bool preselect)
{
    try {
        const QString calculatedOn = rowText("graphCalculatedOn");
        if (calculatedOn.isEmpty())
            return;
        // Splits the stored reference at its first point: in "tbl_user.UserID" that is position 8,
        // which gives the table "tbl_user" and the field "UserID".
        const qsizetype point = calculatedOn.indexOf(QLatin1Char('.'));
        const QString table = calculatedOn.left(point);
        const QString field = calculatedOn.mid(point + 1);
        db::Recordset &translations = m_session.translationRs;
        // The type is looked up by caption, not by column name, so the field is first turned into
        // its caption.
        const QString type =
            bas_cvSQL::getCaptionType(translations, table, bas_cvSQL::getFieldCaption(translations, table, field));
        fillOneColumn(*cmb_graphCalculation, graph::calculationsFor(type));
        // Written to the row before the refresh below, so that the box shows the new calculation;
        // without `preselect` the refresh brings back the stored one.
        if (preselect)
            ado_graphDetail->recordset().field(QStringLiteral("graphCalculation"))
                .setValue(graph::preselectedCalculation(type));
        bindings().bindingOf(cmb_graphCalculation)->refresh();
    } catch (const db::Error &e) {
        showError(e);
    }
}

void frm_graphDetail::sourcePicked(QComboBox *box, const QLabel *label, const char *column)
{
    box->hidePopup();
    // With neither source accepted before, there are no chosen fields to lose, and the question is
    // skipped.
    if (!m_acceptedBaseTable.isEmpty() || !m_acceptedJoinTitle.isEmpty()) {
        if (m_session.ctx.messages.msgBox(QStringLiteral("Changing the ") + label->text()
                                              + QStringLiteral(" will reset the the graph fields.\r\n\r\n"
                                                               "Are you sure you want to continue?"),
                                          ctl::MsgButtons::YesNo, ctl::MsgIcon::Question)
            == ctl::MsgAnswer::No) {
            try {
                // The binding has already put the pick into the row, so No has to write the
                // earlier source back. The fields and their lists were not touched yet and still
                // belong to it.
                const bool baseTable = box == cmb_graphBaseTable;
                setField(column, baseTable ? m_acceptedBaseTable : m_acceptedJoinTitle);
            } catch (const db::Error &e) {
                showError(e);
            }
            return;
        }
    }
    // Reached after Yes or when no question was needed. It clears the two field choices and also
    // records the new pick as the accepted source.
    resetGraphFieldChoices(true);
}

void frm_graphDetail::cmd_close_Click()
{
    try {
        // Text still being typed may not have reached the row yet, and the checks and the query
        // below read the row.
        commitPendingEdits();
        db::Recordset &rs = ado_graphDetail->recordset();
        // Both the row and the box must hold a title, since it is the key by which the list and
        // the editor find the graph. The window stays open when it is missing.
        if (rowText("graphTitle").isEmpty() || txt_graphTitle->text().isEmpty()) {
            m_session.ctx.messages.msgBox(requiredMessage(*lbl_graphTitle), ctl::MsgButtons::OkOnly,
                                          ctl::MsgIcon::Information);
            backToKey();
            return;
        }
        // Taken from the row, where the fields are column references; the drop-downs show
        // translated texts that a query could not use.
        graph::Choices choices;
        choices.joined = opt_join->isChecked();
        choices.baseTable = rowText("graphBaseTable");
        choices.joinTitle = rowText("graphJoinString");
        choices.joinType = rowText("graphJoinType");
        choices.groupBy = rowText("graphGroupBy");
        choices.calculation = rowText("graphCalculation");
        choices.calculatedOn = rowText("graphCalculatedOn");
        const std::optional<QString> query = graph::buildGraphString(choices);
        // No query means that a choice is still missing. This is no reason to refuse saving: the
        // user is told, the build string becomes Null and the graph can be finished later.
        if (!query)
            m_session.ctx.messages.msgBox(
                QStringLiteral("The graph definition is not complete.  The graph will be saved, but it will not work "
                               "until you finish creating it."),
                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        rs.field(QStringLiteral("graphBuildString")).setValue(query ? QVariant(*query) : QVariant());
        // Must come before the update that writes the row. The list finds graphs without an owner
        // by "Is Null", so an owner left blank has to be stored as Null, not as an empty text.
        bas_cvFunctions::blanksToNull(rs);
        rs.update();
    } catch (const db::Error &e) {
        // The method ends here without unloading, so the entries stay in the window and can be
        // corrected.
        saveRefused(e);
        return;
    }
    unload();
}

void frm_graphDetail::backToKey()
{
    // The user may have closed from the Fields page, so the page with the title is brought to the
    // front before its box gets the focus.
    tab_graphDetail->setCurrentIndex(0);
    txt_graphTitle->setFocus(Qt::OtherFocusReason);
}

// Forgets the accepted sources once the window is closed, so that they do not outlast the graph
// they belong to.
void frm_graphDetail::unloaded()
{
    m_acceptedBaseTable.clear();
    m_acceptedJoinTitle.clear();
}

}
