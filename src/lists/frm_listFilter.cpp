/*
 * Edits a list's filter as rows of field, operator and value, and hands them as encoded text to
 * the window that owns the filter. ShowMe fills the rows for a table and owner key, applies the
 * defaults and encodes them; it does not itself open the dialog. OK checks the rows, encodes them
 * into the hidden txt_filt boxes, closes and has the owner refill; filterRows returns those texts.
 * Checks, calendar buttons and encoding rely on resolve, which turns a row's caption back into
 * field and type. m_building silences the combo handlers while code fills the combos.
 */
#include "frm_listFilter.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_filter.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bindings.h"
#include "calendar_popup.h"
#include "error.h"
#include "filter_owner.h"
#include "frm_control.h"
#include "message_service.h"
#include "pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The order matters: "*" must stay first, because a row without a known operator falls back to
// index 0 and remove_filters uses that index to undo a null test. Other code recognises "Between"
// and the two null tests by their text.
const char *const Operators[] = {"*", "=", "<", ">", "<>", "Between", "Is Null", "Is Not Null"};

bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The owners by key: the caption the dialog gives the owner's window, and whether OK
// refills the owner only while it is shown (a report or graph preview, whose dialog
// also serves as the prompt before it opens and runs its own query then).
struct OwnerKey {
    // Compared without regard to case with the owner key passed to ShowMe.
    const char *key;
    const char *ownerCaption;
    bool refillOnlyWhenShown;
};

const OwnerKey OwnerKeys[] = {
    {"compList", "Computer List", false},
    {"periphList", "Peripheral List", false},
    {"spiList", "Software Asset List", false},
    {"dsList", "Detectable Software List", false},
    {"docList", "Documentation List", false},
    {"userList", "User List", false},
    {"eventList", "Help Desk List", false},
    {"poList", "Purchase Order List", false},
    {"vendorList", "Vendor/Manufacturer List", false},
    {"costCenterList", "Cost Center List", false},
    {"allocateList", " Allocate Software", false},
    {"vsPrint", "Corvane Report Preview", true},
    {"teeChart", "Corvane Graph", true},
    {"kbList", "Knowledge Base List", false},
};

// Returns null for a key that is not in the table; such an owner gets neither a caption nor a
// refill.
const OwnerKey *ownerKey(const QString &key)
{
    for (const OwnerKey &k : OwnerKeys)
        if (same(key, k.key))
            return &k;
    return nullptr;
}

// An owner missing here, such as vendorList, keeps the general caption "List Filter".
const std::pair<const char *, const char *> DialogCaptions[] = {
    {"compList", "Computer Filter"},
    {"periphList", "Peripheral Filter"},
    {"allocateList", "Software Filter"},
    {"spiList", "Software Item Filter"},
    {"dsList", "Detectable Software Filter"},
    {"docList", "Documentation Filter"},
    {"userList", "User Filter"},
    {"eventList", "Help Desk Filter"},
    {"poList", "Purchase Order Filter"},
    {"vsPrint", "Report Filter"},
    {"teeChart", "Graph Filter"},
    {"costCenterList", "Cost Center Filter"},
    {"kbList", "Knowledge Base Filter"},
};

// The default rows of a base table. `keys` narrows a set to some owners: "list" the
// list windows (every key but the previews), "preview" the report and graph previews,
// any other text that one key; empty for every owner. The first set that applies is
// taken.
struct DefaultRow {
    // Null marks an unused row. Sets with fewer entries than RowCount leave their remaining rows
    // this way, and setDefaultFilters skips them.
    const char *field = nullptr;
    const char *op = nullptr;
    bool userValue = false; // the value is the logged-in user's id
};

struct DefaultSet {
    const char *table;
    const char *keys;
    DefaultRow rows[frm_listFilter::RowCount];
};

// Sets are tried from top to bottom, so a table's narrow set must stand before its general one:
// "event" with eventList takes the first event set, and any other owner of that table the second.
// The field names are raw column names, which are translated to captions before they are selected.
const DefaultSet DefaultSets[] = {
    {"computer", "list", {{"compTag", "="}, {"compUserID", "*"}, {"compName", "*"}, {"compOS", "*"}, {"compManufacturer", "*"}}},
    {"computer", "preview", {{"compTag", "="}, {"compUserID", "*"}, {"compName", "*"}, {"compOS", "*"}, {"compCpuSpeed", ">"}}},
    {"peripheral", "", {{"periphTag", "="}, {"periphManufacturer", "*"}, {"periphCompTag", "*"}, {"periphLocation", "*"}, {"periphModel", "*"}}},
    {"sftLicense", "", {{"sftProduct", "*"}, {"sftExe", "*"}}},
    {"sftProductItem", "", {{"spiTag", "="}, {"spiProduct", "*"}, {"spiMediaType", "*"}, {"spiLocation", "*"}, {"spiLicenses", ">"}}},
    {"detectableSoftware", "", {{"dsEXE", "*"}, {"dsProduct", "*"}, {"dsFlag", "="}, {"dsProtect", "="}}},
    {"documentation", "", {{"docTag", "*"}, {"docPublisher", "*"}, {"docDescription", "*"}, {"docISBN", "*"}, {"docCheckedOutDate", "Between"}}},
    {"tbl_user", "list", {{"userID", "*"}, {"userFname", "*"}, {"userLname", "*"}, {"userDept", "*"}}},
    {"tbl_user", "preview", {{"userID", "*"}, {"userFname", "*"}, {"userLname", "*"}, {"userDept", "*"}, {"userActive", "="}}},
    {"event", "eventList", {{"eventNo", "="}, {"eventUserID", "*"}, {"eventTech", "=", true}, {"eventDesc", "*"}, {"eventResolution", "*"}}},
    {"event", "", {{"eventComplete", "="}, {"eventUserID", "*"}, {"eventTech", "="}, {"eventPriority", "*"}, {"eventDueDate", "Between"}}},
    {"po", "poList", {{"poNumber", "*"}, {"poWriter", "=", true}, {"poVendor", "*"}, {"poCostCenter", "*"}, {"poDate", "Between"}}},
    {"po", "", {{"poTotal", ">"}, {"poWriter", "="}, {"poVendor", "*"}, {"poCostCenter", "*"}, {"poDate", "Between"}}},
    {"vendor", "", {{"vendor", "*"}, {"vendContact", "*"}, {"vendOfficePhone", "*"}, {"vendAccountNo", "*"}}},
    {"tbl_shipTo", "", {{"shipID", "*"}, {"shipCompany", "*"}, {"shipAttention", "*"}}},
    {"costCenter", "", {{"costCenter", "*"}}},
    {"poLine", "", {{"lineItemDesc", "*"}, {"lineItemCostCenter", "*"}}},
    {"computerDisk", "", {{"cdLetter", "*"}, {"cdDriveType", "*"}, {"cdFS", "*"}, {"cdSpace", ">"}, {"cdFree", ">"}}},
    {"Disposed", "", {{"dispDate", "Between"}}},
    {"KnowledgeBase", "", {{"kbID", "="}, {"kbDate", "Between"}, {"kbTitle", "*"}, {"kbDesc", "*"}, {"kbResolution", "*"}}},
};

// Tells whether a default set is meant for this owner. For compList the "list" sets apply and the
// "preview" sets do not; for vsPrint and teeChart it is the other way round. Any other text must
// equal the owner key.
bool keyApplies(const char *keys, const QString &sourceForm)
{
    const bool preview = same(sourceForm, "vsPrint") || same(sourceForm, "teeChart");
    if (!*keys)
        return true;
    if (same(QLatin1String(keys), "list"))
        return !preview;
    if (same(QLatin1String(keys), "preview"))
        return preview;
    return same(sourceForm, keys);
}

QString plainCurrency(double amount)
{
    // The amount as the back-end keeps it, to four decimals, written without
    // grouping in the user's decimal form: 1,000.50 becomes 1000.5.
    QLocale locale;
    // Without group separators the trailing-zero pattern meets one separator at most. Four
    // decimals are always written, so the zeros of a whole amount are protected: 1000.0000 loses
    // ".0000" and stays 1000, while 1000.5000 loses only "000".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(std::round(amount * 10000.0) / 10000.0, 'f', 4).remove(QRegularExpression(QStringLiteral("[.,]?0+$")));
}

}

frm_listFilter::frm_listFilter(frm_control &session, lists::FilterOwner *owner, QWidget *parent)
    : QDialog(parent), m_session(session), m_owner(owner)
{
    setObjectName(QStringLiteral("frm_listFilter"));
    setWindowTitle(QStringLiteral("List Filter"));
    // With customised hints and only a title asked for, the title bar has no close button; the
    // dialog is left through OK, Cancel or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Field"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Comparison"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Value"), this), 0, 2);
    for (int i = 0; i < RowCount; ++i) {
        const QString index = QStringLiteral("(%1)").arg(i);
        cmb_field[i] = new QComboBox(this);
        cmb_field[i]->setObjectName(QStringLiteral("cmb_field") + index);
        cmb_field[i]->setMinimumWidth(220);
        cmb_op[i] = new QComboBox(this);
        cmb_op[i]->setObjectName(QStringLiteral("cmb_op") + index);
        txt_val[i] = new QLineEdit(this);
        txt_val[i]->setObjectName(QStringLiteral("txt_val") + index);
        txt_val[i]->setMinimumWidth(200);
        // Lets eventFilter see focus entering and leaving the value box, which is how text gets
        // selected and checked.
        txt_val[i]->installEventFilter(this);
        cmd_cal[i] = new QToolButton(this);
        cmd_cal[i]->setObjectName(QStringLiteral("cmd_cal") + index);
        cmd_cal[i]->setToolTip(QStringLiteral("Calendar Control"));
        cmd_cal[i]->setText(QStringLiteral("..."));
        // Enabled by cmb_field_Click once the row holds a date field and its value box accepts
        // input.
        cmd_cal[i]->setEnabled(false);
        // Never shown and not part of the grid: it holds the row's encoded filter, written by
        // encodeFilters and read by filterRows.
        txt_filt[i] = new QLineEdit(this);
        txt_filt[i]->setObjectName(QStringLiteral("txt_filt") + index);
        txt_filt[i]->hide();
        grid->addWidget(cmb_field[i], i + 1, 0);
        grid->addWidget(cmb_op[i], i + 1, 1);
        grid->addWidget(txt_val[i], i + 1, 2);
        grid->addWidget(cmd_cal[i], i + 1, 3);
    }

    cmd_help = new QPushButton(ctl::helpIcon(), QString(), this);
    cmd_help->setObjectName(QStringLiteral("cmd_help"));
    cmd_help->setToolTip(QStringLiteral("Help"));
    // Push buttons in a dialog are auto-default, so a focused Help or Cancel would take the Enter
    // key; switching that off leaves Enter to OK.
    cmd_help->setAutoDefault(false);
    cmd_OK = new QPushButton(QStringLiteral("OK"), this);
    cmd_OK->setObjectName(QStringLiteral("cmd_OK"));
    cmd_OK->setDefault(true);
    cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    cmd_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    buttons->addWidget(cmd_OK);
    buttons->addWidget(cmd_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The pop-up lies over the rows, outside the layout.
    frame_cal = new ctl::CalendarPopup(this);

    // The index is captured by value, so each handler keeps the number of its own row.
    for (int i = 0; i < RowCount; ++i) {
        connect(cmb_field[i], &QComboBox::currentIndexChanged, this, [this, i] { cmb_field_Click(i); });
        connect(cmb_op[i], &QComboBox::currentIndexChanged, this, [this, i] { cmb_op_Click(i); });
        connect(cmd_cal[i], &QToolButton::clicked, this, [this, i] { cmd_cal_Click(i); });
    }
    connect(frame_cal, &ctl::CalendarPopup::picked, this, &frm_listFilter::msCal1_Click);
    connect(cmd_OK, &QPushButton::clicked, this, &frm_listFilter::cmd_OK_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_listFilter::cmd_cancel_Click);
    connect(cmd_help, &QPushButton::clicked, this, &frm_listFilter::cmd_help_Click);
}

frm_listFilter::~frm_listFilter() = default;

// Returns one text per row in row order, with an empty text for a row that filters nothing, so the
// list has RowCount entries. It reflects the last encoding, not edits made since.
QStringList frm_listFilter::filterRows() const
{
    QStringList rows;
    for (const QLineEdit *filt : txt_filt)
        rows << filt->text();
    return rows;
}

void frm_listFilter::ShowMe(const QString &baseTable, const QString &sourceForm, const QString &joinTable)
{
    // Must be worked out before the members below take the new names. After unloadDialog the
    // stored names are empty, so the next call with a real table counts as a new owner.
    const bool sameOwner = baseTable.compare(myBaseTable, Qt::CaseInsensitive) == 0
                           && sourceForm.compare(mySourceForm, Qt::CaseInsensitive) == 0
                           && joinTable.compare(myJoinTable, Qt::CaseInsensitive) == 0;
    myBaseTable = baseTable;
    mySourceForm = sourceForm;
    myJoinTable = joinTable;
    try {
        // What the rows hold stays for the same owner; the defaults go over it. Rows
        // of another table or owner would filter it on values meant for the last one.
        std::array<QString, RowCount> entries, operators;
        for (int i = 0; i < RowCount; ++i) {
            // Read before fillLists, which empties the combo boxes and with them the current
            // choice.
            entries[i] = sameOwner ? cmb_field[i]->currentText() : QString();
            operators[i] = sameOwner ? cmb_op[i]->currentText() : QStringLiteral("*");
            if (!sameOwner)
                txt_val[i]->clear();
        }
        fillLists();
        m_building = true;
        for (int i = 0; i < RowCount; ++i) {
            // findText gives -1 for an entry that is no longer offered; it becomes 0, the blank
            // field or the "*" operator.
            cmb_field[i]->setCurrentIndex(std::max(0, cmb_field[i]->findText(entries[i], Qt::MatchFixedString)));
            cmb_op[i]->setCurrentIndex(std::max(0, cmb_op[i]->findText(operators[i], Qt::MatchFixedString)));
        }
        m_building = false;
        // The handlers were silent while the combos were set, so they are run once here to bring
        // value boxes and calendar buttons into line with the operators. This must come after
        // m_building is cleared, since they return at once while it is set.
        for (int i = 0; i < RowCount; ++i)
            cmb_op_Click(i);
        setFilterCaption();
        setDefaultFilters();
        encodeFilters();
    } catch (const db::Error &e) {
        // An error leaves encodeFilters unrun, so the encoded rows and the owner's caption stay as
        // they were.
        m_building = false;
        m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    }
}

// Offers every translated field of the base and join tables in each row. The combos lose their
// selection here, so the caller has to save and restore it.
void frm_listFilter::fillLists()
{
    m_building = true;
    // Clears the flag however the function ends; left set by an error, it would keep the combo
    // handlers dead.
    const auto done = qScopeGuard([this] { m_building = false; });
    for (int i = 0; i < RowCount; ++i) {
        cmb_field[i]->clear();
        // The blank first entry means that the row has no field and so filters nothing.
        cmb_field[i]->addItem(QString());
        cmb_op[i]->clear();
        for (const char *op : Operators)
            cmb_op[i]->addItem(QLatin1String(op));
    }
    // The translation recordset belongs to the session and is shared, so its sort is put back and
    // its filter lifted on every way out. Errors in the guard are swallowed, because an exception
    // escaping from it would end the program.
    db::Recordset &tr = m_session.translationRs;
    const QString oldSort = tr.sort();
    const auto restore = qScopeGuard([&tr, &oldSort] {
        try {
            tr.setFilter(QString());
            tr.setSort(oldSort);
        } catch (const db::Error &) {
        }
    });
    tr.setSort(QStringLiteral("ttTable, ttTranslation"));
    tr.setFilter(QStringLiteral("ttTable = '") + bas_cvFunctions::fixQuotes(myBaseTable) + QStringLiteral("' OR ttTable = '")
                 + bas_cvFunctions::fixQuotes(myJoinTable) + QLatin1Char('\''));
    QStringList entries;
    // Entries read table, dot, caption. The part before the dot lets resolve know which table was
    // meant; the sort groups the entries by table.
    for (; !tr.eof(); tr.moveNext())
        entries << tr.value(QStringLiteral("ttTable")).toString() + QLatin1Char('.')
                       + tr.value(QStringLiteral("ttTranslation")).toString();
    for (QComboBox *field : cmb_field)
        field->addItems(entries);
}

void frm_listFilter::setFilterCaption()
{
    QString caption = QStringLiteral("List Filter");
    for (const auto &[key, text] : DialogCaptions)
        if (same(mySourceForm, key))
            caption = QLatin1String(text);
    setWindowTitle(caption);
}

// Selects the default fields and operators of the first set that fits the table and owner. Rows
// without a default keep what they hold, and a table without any set changes nothing.
void frm_listFilter::setDefaultFilters()
{
    const DefaultSet *set = nullptr;
    for (const DefaultSet &s : DefaultSets) {
        if (same(myBaseTable, s.table) && keyApplies(s.keys, mySourceForm)) {
            set = &s;
            break;
        }
    }
    if (!set)
        return;
    for (int i = 0; i < RowCount; ++i) {
        const DefaultRow &row = set->rows[i];
        if (!row.field)
            continue;
        // Must be put together exactly as fillLists builds its entries, or findText would not find
        // it; only upper and lower case may differ.
        const QString entry = myBaseTable + QLatin1Char('.')
                              + bas_cvSQL::getFieldCaption(m_session.translationRs, myBaseTable, QLatin1String(row.field));
        const int at = cmb_field[i]->findText(entry, Qt::MatchFixedString);
        // A default field without a caption has no entry to select.
        if (at < 0)
            throw db::Error(380, QStringLiteral("Invalid property value"));
        cmb_field[i]->setCurrentIndex(at);
        cmb_op[i]->setCurrentIndex(cmb_op[i]->findText(QLatin1String(row.op)));
        // A combo signals only when its index really changes, so both handlers are also called
        // directly to cover a row that already stood on its default.
        cmb_field_Click(i);
        cmb_op_Click(i);
        // Set on two defaults, eventTech for eventList and poWriter for poList, so these lists
        // start with the user's own records.
        if (row.userValue)
            txt_val[i]->setText(m_session.state.txt_userID);
    }
}

// Turns a row's entry back into field name and type through the translations. A blank entry or an
// unknown caption gives an empty result, which callers treat as a field of no particular type.
frm_listFilter::Resolved frm_listFilter::resolve(int index) const
{
    const QString entry = cmb_field[index]->currentText();
    const qsizetype dot = entry.indexOf(QLatin1Char('.'));
    if (entry.isEmpty() || dot < 0)
        return {};
    // The entry names its table: a caption that the base and the join table share
    // still filters the table the user picked it from.
    const QString table = entry.left(dot);
    // Only the first dot separates the parts, so a caption may contain dots itself.
    const QString caption = entry.mid(dot + 1);
    QStringList tables;
    // The table named in the entry is searched first and the other one serves as fallback. The
    // test for an empty join table keeps it from matching an empty name.
    if (table.compare(myJoinTable, Qt::CaseInsensitive) == 0 && !myJoinTable.isEmpty())
        tables << myJoinTable << myBaseTable;
    else
        tables << myBaseTable << myJoinTable;
    for (const QString &t : tables) {
        if (t.isEmpty())
            continue;
        const QString field = bas_cvSQL::getCaptionField(m_session.translationRs, t, caption);
        if (!field.isEmpty())
            return {field, bas_cvSQL::getCaptionType(m_session.translationRs, t, caption)};
    }
    return {};
}

// Such a row needs no value: its box is disabled, it is skipped by the check on OK, and
// encodeFilters accepts it with an empty box.
bool frm_listFilter::isNullTest(int index) const
{
    const QString op = cmb_op[index]->currentText();
    return same(op, "Is Null") || same(op, "Is Not Null");
}

void frm_listFilter::cmb_field_Click(int index)
{
    if (m_building)
        return;
    // The calendar is offered only for a date field, and only while a value can be typed;
    // cmb_op_Click calls this after it has enabled or disabled the box.
    const bool date = same(resolve(index).type, "Date");
    cmd_cal[index]->setEnabled(date && txt_val[index]->isEnabled());
}

void frm_listFilter::cmb_op_Click(int index)
{
    if (m_building)
        return;
    QLineEdit *box = txt_val[index];
    const bool nullTest = isNullTest(index);
    box->setEnabled(!nullTest);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, nullTest ? QApplication::palette().color(QPalette::Disabled, QPalette::Text) : QColor(Qt::white));
    box->setPalette(p);
    // The calendar button depends on whether the box is enabled, so it is refreshed after that has
    // been settled.
    cmb_field_Click(index);
    // A date widened with "Between" becomes a one-week range.
    if (same(cmb_op[index]->currentText(), "Between")) {
        // Whether to widen depends on the text reading as a date. With a day and month form, 1
        // March becomes "1 March and 8 March", in the short date format of the user's locale.
        if (const std::optional<QDateTime> d = bas_cvFunctions::readFilterDate(box->text())) {
            const QLocale locale;
            const QString format = ctl::DateBoxEditor::shortDateFormat(locale);
            box->setText(box->text() + QStringLiteral(" and ") + locale.toString(d->date().addDays(7), format));
        }
    }
}

void frm_listFilter::cmd_cal_Click(int index)
{
    // Recorded before the calendar opens, because msCal1_Click learns from it which box receives
    // the picked date.
    m_session.currentDateBox = txt_val[index];
    bas_cvFunctions::showCalendar(m_session, *this, index < 3 ? 1 : 2, cmd_cal[index]);
    // A range opens the calendar on its first day.
    if (!frame_cal->isHidden()) {
        if (const auto bounds = bas_cvFunctions::splitBetween(txt_val[index]->text()))
            if (const auto first = bas_cvFunctions::readFilterDate(bounds->first))
                frame_cal->calendar()->setSelectedDate(first->date());
    }
}

void frm_listFilter::msCal1_Click(const QDate &date)
{
    frame_cal->hide();
    QLineEdit *box = m_session.currentDateBox;
    // The date box is kept in the session, so it may not be one of this dialog's; then rowOf gives
    // -1 and the date is dropped.
    const int index = rowOf(box);
    if (index < 0)
        return;
    const QLocale locale;
    const QString format = ctl::DateBoxEditor::shortDateFormat(locale);
    QString text = locale.toString(date, format);
    // An empty box under "Between" gets the week starting on the picked day, since a single date
    // would be refused for want of an "AND"; a filled box gets the picked day alone.
    if (box->text().isEmpty() && same(cmb_op[index]->currentText(), "Between"))
        text += QStringLiteral(" and ") + locale.toString(date.addDays(7), format);
    box->setText(text);
    box->setFocus(Qt::OtherFocusReason);
}

// Checks one value against its field's type and operator and may rewrite a currency amount in
// plain form. Returns true when the value can stand; otherwise it reports why, puts the focus back
// with the text selected and returns false. An empty value passes, as it means no filter.
bool frm_listFilter::txt_val_Validate(int index)
{
    QLineEdit *box = txt_val[index];
    const QString value = box->text();
    if (value.isEmpty())
        return true;
    // For a row without a field the type is empty, so no date or number check applies and only the
    // form of a "Between" value is looked at.
    const QString type = resolve(index).type;
    QString refusal;
    const QString dateMessage = QStringLiteral("Please insert a date in this field.");
    const QString numberMessage = QStringLiteral("Please insert a numeric value in this field.");
    if (!same(cmb_op[index]->currentText(), "Between")) {
        if (same(type, "Date")) {
            if (!bas_cvFunctions::readFilterDate(value))
                refusal = dateMessage;
        } else if (same(type, "Long") || same(type, "Currency")) {
            // "abc" in a number field is refused, while an amount typed as 1,000.50 in an English
            // locale passes and is rewritten as 1000.5.
            const std::optional<double> number = bas_cvFunctions::readFilterNumber(value);
            if (!number)
                refusal = numberMessage;
            else if (same(type, "Currency"))
                box->setText(plainCurrency(*number));
        }
    } else if (const auto bounds = bas_cvFunctions::splitBetween(value); !bounds) {
        // This applies to text fields as well: "5" alone is refused under "Between", while "5 and
        // 10" goes on to the checks of the field's type.
        refusal = QStringLiteral("There must be an 'AND' expression for the Between Operator");
    } else if (same(type, "Date")) {
        // Both ends must read as dates; one bad end refuses the whole range. The branches from
        // here on can use bounds because a failed split has already been dealt with above.
        if (!bas_cvFunctions::readFilterDate(bounds->first) || !bas_cvFunctions::readFilterDate(bounds->second))
            refusal = dateMessage;
    } else if (same(type, "Long") || same(type, "Currency")) {
        const std::optional<double> low = bas_cvFunctions::readFilterNumber(bounds->first);
        const std::optional<double> high = bas_cvFunctions::readFilterNumber(bounds->second);
        if (!low || !high)
            refusal = numberMessage;
        else if (same(type, "Currency"))
            box->setText(plainCurrency(*low) + QStringLiteral(" AND ") + plainCurrency(*high));
    }
    if (refusal.isEmpty())
        return true;
    m_session.ctx.messages.msgBox(refusal, ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    return false;
}

// Writes each row as field::type::operator::value into its hidden box, then shows on the owner
// whether any filter is active. It does not check the values, so cmd_OK_Click validates before
// calling it.
void frm_listFilter::encodeFilters()
{
    bool active = false;
    for (int i = 0; i < RowCount; ++i) {
        const QString entry = cmb_field[i]->currentText();
        const QString value = txt_val[i]->text();
        const QString op = cmb_op[i]->currentText();
        QString row;
        if (!entry.isEmpty() && !value.isEmpty()) {
            const Resolved r = resolve(i);
            // For compOS, operator "*" and value "win", a column of type Text gives
            // "compOS::Text::*::win".
            row = r.field + QStringLiteral("::") + r.type + QStringLiteral("::") + op + QStringLiteral("::") + value;
        } else if (!entry.isEmpty() && isNullTest(i)) {
            // Reached when the box is empty. The operator also fills the value part, as in
            // "compOS::Text::Is Null::Is Null", so the row keeps its four parts with none of them
            // blank at the end.
            row = resolve(i).field + QStringLiteral("::Text::") + op + QStringLiteral("::") + op;
        }
        txt_filt[i]->setText(row);
        active = active || !row.isEmpty();
    }
    const OwnerKey *key = ownerKey(mySourceForm);
    // The rows are already stored at this point; only the owner's button and caption are skipped
    // when there is no known owner.
    if (!key || !m_owner)
        return;
    // The owner may have no such button or no window, so each is tested separately.
    if (QAbstractButton *remove = m_owner->removeFiltersButton())
        remove->setEnabled(active);
    if (QWidget *window = m_owner->filterOwnerWindow())
        window->setWindowTitle(QLatin1String(key->ownerCaption) + (active ? QStringLiteral(" (Filtered)") : QString()));
}

// With the argument true, a preview that is not visible is left alone; with false the owner is
// refilled whether or not it is shown. List owners are refilled in both cases.
void frm_listFilter::refillOwner(bool onlyWhenShown)
{
    const OwnerKey *key = ownerKey(mySourceForm);
    if (!key || !m_owner)
        return;
    if (onlyWhenShown && key->refillOnlyWhenShown) {
        QWidget *window = m_owner->filterOwnerWindow();
        if (!window || !window->isVisible())
            return;
    }
    m_owner->refillFromFilter();
}

void frm_listFilter::cmd_OK_Click()
{
    frame_cal->hide();
    // Every value is checked before any row is taken over, so a refused value never
    // reaches the owner's filter, whatever the dialog's focus.
    for (int i = 0; i < RowCount; ++i) {
        // Stops at the first refused row, so the user gets one message and the focus lands on that
        // row. Null tests are skipped because their value box is disabled.
        if (!isNullTest(i) && !txt_val_Validate(i))
            return;
    }
    // The rows must be encoded before the owner refills, as its new filter comes from them. The
    // dialog is closed in between, so it is gone while the owner reloads.
    encodeFilters();
    accept();
    refillOwner(true);
}

// Closes without encoding, so filterRows still returns the rows last taken over, even though the
// boxes keep what was typed.
void frm_listFilter::cmd_cancel_Click()
{
    frame_cal->hide();
    reject();
}

// Empties the values but keeps the chosen fields and operators, ready for the next filter. A null
// test filters without a value, so its operator has to go back to "*" as well.
void frm_listFilter::remove_filters()
{
    for (int i = 0; i < RowCount; ++i) {
        txt_val[i]->clear();
        if (isNullTest(i))
            cmb_op[i]->setCurrentIndex(0);
    }
    encodeFilters();
    // False refills a preview even when it is hidden, unlike OK.
    refillOwner(false);
}

void frm_listFilter::cmd_help_Click()
{
    m_session.ctx.help.showTopic(1022);
}

// Returns the dialog to an empty state. Clearing the three names makes the next ShowMe treat its
// caller as a new owner and start with fresh rows.
void frm_listFilter::unloadDialog()
{
    myBaseTable.clear();
    mySourceForm.clear();
    myJoinTable.clear();
    // Clearing the combos changes their index and would run the handlers on half-emptied rows.
    m_building = true;
    for (int i = 0; i < RowCount; ++i) {
        cmb_field[i]->clear();
        cmb_op[i]->clear();
        txt_val[i]->clear();
        txt_val[i]->setEnabled(true);
        cmd_cal[i]->setEnabled(false);
        txt_filt[i]->clear();
    }
    m_building = false;
    setWindowTitle(QStringLiteral("List Filter"));
    frame_cal->hide();
}

// Gives the row whose value box this is, or -1 for any other object; callers use -1 to leave
// foreign controls alone.
int frm_listFilter::rowOf(const QObject *control) const
{
    for (int i = 0; i < RowCount; ++i)
        if (control == txt_val[i])
            return i;
    return -1;
}

// Escape works in two steps: it first closes an open calendar, and only with none open does it
// empty and leave the dialog. It is handled here because QDialog would reject at once.
void frm_listFilter::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (!frame_cal->isHidden()) {
            frame_cal->hide();
        } else {
            unloadDialog();
            reject();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void frm_listFilter::mousePressEvent(QMouseEvent *event)
{
    // A click beside the rows closes the pop-up.
    frame_cal->hide();
    QDialog::mousePressEvent(event);
}

bool frm_listFilter::eventFilter(QObject *watched, QEvent *event)
{
    const int index = rowOf(watched);
    if (index < 0)
        return QDialog::eventFilter(watched, event);
    // Both checks below are informative only: the function returns false, so the line edit still
    // handles the focus event itself.
    if (event->type() == QEvent::FocusIn) {
        // Entering a value box selects its whole text, however it was entered.
        QPointer<QLineEdit> box = txt_val[index];
        // Deferred until the event has been handled, because the mouse press that brought the
        // focus would otherwise place the cursor and undo the selection. The guarded pointer
        // covers a box deleted meanwhile.
        QTimer::singleShot(0, box, [box] {
            if (box)
                box->selectAll();
        });
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving a value box for another control of the dialog checks its value;
        // Cancel takes nothing over and OK checks every row itself.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        QWidget *next = QApplication::focusWidget();
        // A context menu or another window taking the focus does not count as leaving the box.
        // This also keeps the refusal's own message box from starting a second check.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || !next || next == cmd_cancel
            || next == cmd_OK || !isAncestorOf(next) || isNullTest(index))
            return false;
        QPointer<QLineEdit> box = txt_val[index];
        // The check may open a message box and move the focus, so it waits until the current focus
        // change is finished. By then the dialog may have been closed, hence the visibility test.
        QTimer::singleShot(0, this, [this, box, index] {
            if (box && isVisible())
                txt_val_Validate(index);
        });
    }
    return false;
}
