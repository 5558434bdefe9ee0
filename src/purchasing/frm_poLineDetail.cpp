/*
 * Edits one line of a purchase order in a modal dialog opened from the order window's grid. ShowMe
 * turns the grid's current row into a line position, then loads the stored line or starts a new
 * one with defaults, and its bindings tie the controls to that pending row. Leaving the quantity
 * or price box recomputes the extension in the row. The close button commits the boxes, builds the
 * change history, stores the row and only then updates the order window's cost center, history and
 * totals. Every way out ends in unload, which cancels whatever was not stored, so nothing half
 * edited outlives the dialog.
 */
#include "frm_poLineDetail.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bindings.h"
#include "data_control.h"
#include "dialect.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "frm_poDetail.h"
#include "list_control.h"
#include "message_service.h"
#include "po_totals.h"
#include "record_window.h"
#include "regional.h"
#include "waiting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

namespace {

// Ends each history line; the order's newHist expects its lines to be closed this way, so the
// blocks can simply be appended to one another.
const QString CrLf = QStringLiteral("\r\n");
const QString Table = QStringLiteral("poline");

// The "standard" and "currency" forms of the editable numbers: two decimals with
// group separators, and more where the value has them (a price of four decimals, a
// quantity of eight), so that the box reads back as the number the line holds.
QString numberText(const QVariant &value)
{
    // A null gives an empty box rather than 0.00; extendLine and the required-field check both
    // test for empty text, so the difference matters.
    if (db::isNull(value))
        return {};
    // The default QLocale decides the separators. In an English locale 1234.5 is first written as
    // 1,234.50000000.
    const QLocale locale;
    QString text = locale.toString(value.toDouble(), 'f', 8);
    const QString zero = locale.zeroDigit();
    const qsizetype point = text.indexOf(locale.decimalPoint());
    // Cuts trailing zeros but stops once two decimals are left: 1,234.50000000 becomes 1,234.50,
    // 0.12340000 becomes 0.1234, and 7.00000000 becomes 7.00.
    while (text.size() > point + 3 && text.endsWith(zero))
        text.chop(zero.size());
    return text;
}

// A value of the row as a number, for comparing what the line held with what it holds.
std::optional<double> numberOf(const QVariant &value)
{
    // Null becomes nullopt, so two nulls compare equal and a null differs from a real zero. Row
    // values are read with the C locale because they are data, not text typed in the user's
    // format.
    return db::isNull(value) ? std::nullopt : bas_cvFunctions::toNumber(value, QLocale::c());
}

QString errorText(const db::Error &e)
{
    return QString::number(e.number()) + QStringLiteral("\n\n") + e.description();
}

}

// The bound part of the dialog: the data control, the bindings and the preview of
// every key, which gives Enter and Esc their record-window meaning.
class frm_poLineDetail::Record : public ctl::RecordWindow {
public:
    // The dialog is handed on as the parent, and both references must outlive this object. The
    // constructor only stores them, which matters because the dialog is still under construction
    // at that time.
    Record(frm_control &session, frm_poLineDetail &dialog)
        : ctl::RecordWindow(session.sharedConnections(), QStringLiteral("ado_poLineDetail"), &dialog), m_session(session),
          m_dialog(dialog)
    {
    }

protected:
    void previewKeyPress(int &keyAscii, const QKeyEvent &) override
    {
        // The shared handler gets the data control along with the key. Its answer "close" is the
        // only one acted on here; any other leaves the key as the handler left it.
        if (bas_cvFunctions::detailKeyPress(m_session, keyAscii, &dataControl()) == QLatin1String("close")) {
            // The key is cleared before the dialog closes, so it is not processed further as
            // ordinary input.
            keyAscii = 0;
            m_dialog.cmd_cancel_Click();
        }
    }

private:
    frm_control &m_session;
    frm_poLineDetail &m_dialog;
};

// The order is both the parent widget and the source of the row, number and cost center, so it has
// to exist as long as the dialog does. Controls are built before they are bound, since the
// bindings take pointers to finished widgets. No row is loaded here; that waits for ShowMe.
frm_poLineDetail::frm_poLineDetail(frm_control &session, frm_poDetail &order)
    : QDialog(&order, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session), m_order(order), m_record(new Record(session, *this))
{
    setObjectName(QLatin1String(WindowName));
    setWindowTitle(QStringLiteral("Line Item Details"));
    buildControls();
    bindControls();
}

frm_poLineDetail::~frm_poLineDetail() = default;

// The dialog owns no row itself. Loading, extending, saving and cancelling all go through the
// record window's single data control, and so see the same pending edit.
db::DataControl &frm_poLineDetail::dataControl()
{
    return m_record->dataControl();
}

void frm_poLineDetail::buildControls()
{
    // The group box and buttons are children of the record window, not of the dialog, because that
    // is where the bindings, key preview and validation live.
    QWidget *const page = m_record;
    frame_lineDetails = new QGroupBox(page);
    frame_lineDetails->setObjectName(QStringLiteral("frame_lineDetails"));
    frame_lineDetails->setStyleSheet(QStringLiteral("QGroupBox::title { color: red; }"));
    const auto label = [this](const char *name) {
        auto *l = new QLabel(frame_lineDetails);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto box = [this](const char *name) {
        auto *b = new QLineEdit(frame_lineDetails);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    lbl_lineItemNo = label("lbl_lineItemNo");
    lbl_lineItemDesc = label("lbl_lineItemDesc");
    lbl_lineItemCostCenter = label("lbl_lineItemCostCenter");
    lbl_lineItemQty = label("lbl_lineItemQty");
    lbl_lineItemPrice = label("lbl_lineItemPrice");
    lbl_lineItemExtended = label("lbl_lineItemExtended");
    txt_lineItemNo = box("txt_lineItemNo");
    txt_lineItemNo->setMaxLength(15);
    cmb_lineItemDesc = new QComboBox(frame_lineDetails);
    cmb_lineItemDesc->setObjectName(QStringLiteral("cmb_lineItemDesc"));
    cmb_lineItemDesc->setEditable(true);
    // The list only suggests: a description typed is the line's, not a new entry.
    cmb_lineItemDesc->setInsertPolicy(QComboBox::NoInsert);
    cmb_lineItemDesc->setMinimumWidth(260);
    cmb_lineItemCostCenter = new ctl::DropDown(frame_lineDetails);
    cmb_lineItemCostCenter->setObjectName(QStringLiteral("cmb_lineItemCostCenter"));
    txt_lineItemQty = box("txt_lineItemQty");
    txt_lineItemPrice = box("txt_lineItemPrice");
    txt_lineItemExtended = box("txt_lineItemExtended");
    // The extension is computed by extendLine, so the box takes neither typing nor focus. The
    // window color as its background marks it as not editable.
    txt_lineItemExtended->setReadOnly(true);
    txt_lineItemExtended->setFocusPolicy(Qt::NoFocus);
    QPalette inactive = txt_lineItemExtended->palette();
    inactive.setColor(QPalette::Base, palette().color(QPalette::Inactive, QPalette::Window));
    txt_lineItemExtended->setPalette(inactive);
    for (QLineEdit *number : {txt_lineItemQty, txt_lineItemPrice, txt_lineItemExtended})
        number->setAlignment(Qt::AlignRight);
    chk_lineItemReceived = new QCheckBox(frame_lineDetails);
    chk_lineItemReceived->setObjectName(QStringLiteral("chk_lineItemReceived"));
    chk_lineItemTaxable = new QCheckBox(frame_lineDetails);
    chk_lineItemTaxable->setObjectName(QStringLiteral("chk_lineItemTaxable"));

    auto *grid = new QGridLayout(frame_lineDetails);
    grid->addWidget(lbl_lineItemNo, 0, 0);
    grid->addWidget(txt_lineItemNo, 0, 1);
    grid->addWidget(lbl_lineItemDesc, 0, 2);
    grid->addWidget(cmb_lineItemDesc, 0, 3);
    grid->addWidget(lbl_lineItemCostCenter, 1, 0);
    grid->addWidget(cmb_lineItemCostCenter, 1, 1);
    grid->addWidget(lbl_lineItemQty, 1, 2);
    grid->addWidget(txt_lineItemQty, 1, 3);
    grid->addWidget(chk_lineItemReceived, 2, 0, 1, 2);
    grid->addWidget(lbl_lineItemPrice, 2, 2);
    grid->addWidget(txt_lineItemPrice, 2, 3);
    grid->addWidget(chk_lineItemTaxable, 3, 0, 1, 2);
    grid->addWidget(lbl_lineItemExtended, 3, 2);
    grid->addWidget(txt_lineItemExtended, 3, 3);

    cmd_close = new QPushButton(page);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    cmd_cancel = new QPushButton(QStringLiteral("Cancel"), page);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    // Cancel must work while a box holds an invalid entry, so moving to it triggers no validation.
    m_record->setCausesValidation(cmd_cancel, false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {cmd_close, cmd_cancel}) {
        // Push buttons in a QDialog are auto-default, and Enter would click one of them. Turning
        // that off leaves Enter to the key preview.
        b->setAutoDefault(false);
        b->setMinimumWidth(82);
        buttons->addWidget(b);
        // A button pressed while the dialog is not on the screen writes what was
        // typed all the same.
        m_record->commitOnPress(b);
    }
    auto *inner = new QVBoxLayout(page);
    inner->addWidget(frame_lineDetails);
    inner->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_record);
    // Keeps the dialog at the size its layout asks for, so it adapts to translated captions and
    // cannot be resized by the user.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmd_close, &QPushButton::clicked, this, &frm_poLineDetail::cmd_close_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_poLineDetail::cmd_cancel_Click);
}

void frm_poLineDetail::bindControls()
{
    ctl::Bindings &b = m_record->bindings();
    b.bindText(txt_lineItemNo, QStringLiteral("lineItemNo"));
    b.bindDropDown(cmb_lineItemDesc, QStringLiteral("lineItemDesc"));
    b.bind(*cmb_lineItemCostCenter, QStringLiteral("lineItemCostCenter"));
    // Pairs each number box with its display form. Quantity and price keep extra decimals so that
    // nothing is lost on reading back; the extension is shown as currency text, or empty when
    // null.
    const std::pair<QLineEdit *, ctl::ValueFormatter> numbers[] = {
        {txt_lineItemQty, numberText},
        {txt_lineItemPrice, numberText},
        {txt_lineItemExtended,
         [](const QVariant &v) { return db::isNull(v) ? QString() : ctl::currencyText(v.toDouble()); }}};
    for (const auto &[box, formatter] : numbers) {
        // The column name is the object name without its first four characters: txt_lineItemQty
        // gives lineItemQty. Renaming one of these boxes therefore changes the column it is bound
        // to.
        ctl::FieldBinding &binding = b.bindNumber(box, box->objectName().mid(4));
        // The cast relies on bindNumber creating a NumberBoxEditor. The refresh comes after it so
        // that the box is shown in the new form.
        static_cast<ctl::NumberBoxEditor &>(binding.editor()).setFormatter(formatter);
        binding.refresh();
    }
    b.bindCheck(chk_lineItemReceived, QStringLiteral("lineItemReceived"));
    b.bindCheck(chk_lineItemTaxable, QStringLiteral("lineItemTaxable"));

    m_record->selectAllOnFocus(txt_lineItemNo);
    bas_cvFunctions::dateOrNumberField(m_session, *m_record, *txt_lineItemQty, QStringLiteral("lineItemQty"),
                                       QStringLiteral("number"));
    bas_cvFunctions::dateOrNumberField(m_session, *m_record, *txt_lineItemPrice, QStringLiteral("lineItemPrice"),
                                       QStringLiteral("number"), false);
    // Lets eventFilter see these two boxes lose focus, which is what starts the extension. The
    // extension box needs no filter, as it never has the focus.
    for (QLineEdit *number : {txt_lineItemQty, txt_lineItemPrice})
        number->installEventFilter(this);

    // Runs on every change of the text, whether typed, pasted or chosen from the list, so the
    // limit of 255 holds for all of them.
    connect(cmb_lineItemDesc, &QComboBox::editTextChanged, this,
            [this] { bas_cvFunctions::limitComboLength(*cmb_lineItemDesc, 255); });
    bas_cvFunctions::lookupDropDown(m_session, *cmb_lineItemCostCenter, 20, QStringLiteral("costCenter"),
                                    lbl_lineItemCostCenter);
    // Runs after the offer: a cost center it registered is one the order may pick too.
    connect(cmb_lineItemCostCenter, &ctl::DropDown::notInList, this, [this] {
        const QString added = cmb_lineItemCostCenter->text().toString();
        // The entry is passed on only if it is now in this list, so a declined one is not, and
        // only if the order's list lacks it, which avoids a duplicate there.
        if (!added.isEmpty() && cmb_lineItemCostCenter->findRow(added) >= 0 && m_order.cmb_poCostCenter->findRow(added) < 0)
            m_order.cmb_poCostCenter->addItem(added);
    });
}

bool frm_poLineDetail::eventFilter(QObject *watched, QEvent *event)
{
    // Opening a popup such as the context menu, or switching to another window, also takes the
    // focus away, but the user has not finished with the box. Those two reasons are skipped; any
    // other recomputes the extension from the box just left.
    if (event->type() == QEvent::FocusOut && (watched == txt_lineItemQty || watched == txt_lineItemPrice)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            extendLine(*static_cast<QLineEdit *>(watched));
    }
    // The event is passed on in every case, so the box still does its own focus-out handling after
    // the extension.
    return QDialog::eventFilter(watched, event);
}

// ---- opening ----

void frm_poLineDetail::setLineItemCaptions()
{
    // Only labels and check boxes may stand in this table: whatever is not a QLabel is cast to
    // QCheckBox without a test.
    const std::pair<QWidget *, const char *> captions[] = {
        {lbl_lineItemNo, "lineItemNo"},         {lbl_lineItemDesc, "lineItemDesc"},
        {lbl_lineItemCostCenter, "lineItemCostCenter"}, {lbl_lineItemQty, "lineItemQty"},
        {lbl_lineItemPrice, "lineItemPrice"},   {lbl_lineItemExtended, "lineItemExtended"},
        {chk_lineItemReceived, "lineItemReceived"}, {chk_lineItemTaxable, "lineItemTaxable"}};
    for (const auto &[control, field] : captions) {
        const QString caption = bas_cvSQL::getFieldCaption(m_session.translationRs, Table, QLatin1String(field));
        if (auto *l = qobject_cast<QLabel *>(control))
            l->setText(caption);
        else
            static_cast<QCheckBox *>(control)->setText(caption);
    }
}

void frm_poLineDetail::fillLineItemCombos()
{
    // Emptied first, so opening the dialog again does not list the entries twice.
    cmb_lineItemDesc->clear();
    cmb_lineItemCostCenter->clear();
    try {
        // Descriptions of recent orders only; an order without a date is never recent.
        const int days = int(std::lround(SessionState::number(m_session.state.txt_CVLineItemDropDownDays).value_or(0.0)));
        // The comparison in the query is strictly later than this date. With a setting of 90 days,
        // an order dated 89 days ago still supplies descriptions; without a usable number the
        // setting counts as 0 and the cut-off is today.
        const QString cutOff = m_session.dbConn.dialect().dateLiteral(QDate::currentDate().addDays(-days));
        const std::pair<QString, std::function<void(const QString &)>> sources[] = {
            {QStringLiteral("SELECT DISTINCT POLine.lineItemDesc FROM PO INNER JOIN poLine ON PO.PONumber = "
                            "POLine.LinePONumber WHERE (POLine.LineItemDesc Is Not Null And PO.PODate >")
                 + cutOff + QStringLiteral(") ORDER BY LineItemDesc"),
             [this](const QString &text) { cmb_lineItemDesc->addItem(text); }},
            {QStringLiteral("SELECT DISTINCT CostCenter FROM CostCenter WHERE (CostCenterActive IN(1,-1)) ORDER BY CostCenter"),
             [this](const QString &text) { cmb_lineItemCostCenter->addItem(text); }},
        };
        // One loop reads both lists, and the function paired with each statement decides which
        // control gets the text. An error in the first query also skips the second.
        for (const auto &[sql, add] : sources) {
            db::Recordset rs;
            bas_cvFunctions::setCacheSize(rs);
            // Each result is read once from start to end and never changed, so a forward-only,
            // read-only cursor is enough.
            rs.open(sql, m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
            for (; !rs.eof(); rs.moveNext())
                add(rs.field(0).value().toString());
            rs.close();
        }
    } catch (const db::Error &e) {
        // The dialog opens with the lists as far as they were filled.
        showError(e);
    }
}

void frm_poLineDetail::ShowMe(const QString &myOpenArgs)
{
    Q_UNUSED(myOpenArgs)
    m_unloaded = false;
    {
        // The wait cursor lives only in this inner block, so it is gone before the dialog runs.
        ctl::WaitCursor wait;
        try {
            // Captions and lists come before the row is loaded. Adding the first item to an empty
            // QComboBox makes it current, so filling the list later could replace the line's own
            // description.
            setLineItemCaptions();
            fillLineItemCombos();
            const ctl::ListControl &grid = *m_order.ctList1;
            const int row = grid.currentRow();
            // The position is the line number the row stands for; a row that has
            // none stands for its own place, row i for position i + 1.
            const int position = m_order.linePosition(row);
            // With row 4 current, a line number of 7 gives position 7, while a result of 0 gives
            // position 5.
            m_position = position > 0 ? position : row + 1;
            db::DataControl &data = dataControl();
            data.setConnectionString(m_session.dbConn.connectionString());
            // Position and order number together identify a line. The number stands inside a
            // quoted literal, so its quotes go through fixQuotes first.
            data.setRecordSource(QStringLiteral("SELECT * FROM poLine WHERE (poLineNo = ")
                                 + db::Dialect::numberLiteral(qint64(m_position)) + QStringLiteral(" AND linePoNumber = '")
                                 + bas_cvFunctions::fixQuotes(m_order.txt_poNumber->text()) + QStringLiteral("')"));
            data.refresh();
            db::Recordset &line = data.recordset();
            // No stored line at this position means a new one. The button caption tells the user
            // which case applies.
            if (line.eof()) {
                cmd_close->setText(QStringLiteral("Add/Close"));
                line.addNew();
                // These are the two values the query above searches by, so once the line is saved,
                // opening the same position finds it instead of adding another.
                line.field(QStringLiteral("poLineNo")).setValue(m_position);
                line.field(QStringLiteral("linePOnumber")).setValue(m_order.txt_poNumber->text());
                // A new line starts from the order's cost center. If that is empty,
                // adoptCostCenter may later carry the line's choice the other way.
                line.field(QStringLiteral("lineItemCostCenter")).setValue(m_order.cmb_poCostCenter->text());
                line.field(QStringLiteral("lineItemTaxable")).setValue(true);
                line.field(QStringLiteral("lineItemReceived")).setValue(false);
                line.field(QStringLiteral("lineItemQty")).setValue(1);
                line.field(QStringLiteral("lineItemPrice")).setValue(0);
                line.field(QStringLiteral("lineItemNo")).setValue(QString::number(m_position));
            } else {
                cmd_close->setText(QStringLiteral("Change/Close"));
            }
            frame_lineDetails->setTitle(
                bas_cvSQL::getFieldCaption(m_session.translationRs, QStringLiteral("poLine"), QStringLiteral("poLineNo"))
                + QLatin1Char(' ') + QString::number(m_position));
        } catch (const db::Error &e) {
            // After a failure the dialog is never shown, because there may be no row behind its
            // controls.
            showError(e);
            return;
        }
    }
    txt_lineItemNo->setFocus(Qt::OtherFocusReason);
    // Blocks until the dialog is closed. The unload that follows does nothing if a button has
    // already unloaded the dialog, so an accepted result is kept.
    m_session.ctx.modals.runModal(*this);
    // However the dialog was closed, a line not saved is not kept pending.
    unload(QDialog::Rejected);
}

// ---- the extension ----

void frm_poLineDetail::extendLine(QLineEdit &left)
{
    ctl::FieldBinding *binding = m_record->bindings().bindingOf(&left);
    // The row holds the numbers: an entry it refuses (a text that is no number, on
    // the way to Cancel, which checks nothing) leaves the extension as it was.
    if (!binding || !binding->tryCommit())
        return;
    try {
        db::Recordset &line = dataControl().recordset();
        // A line being added may stand at the end of the recordset, so that position is refused
        // only when no addition is in progress.
        if (!line.isOpen() || (line.eof() && line.editMode() != db::adEditAdd))
            return;
        if (left.text().isEmpty())
            line.field(binding->field()).setValue(0);
        db::Field extended = line.field(QStringLiteral("lineItemExtended"));
        // Without a price there is nothing to extend: the extension becomes null rather than zero,
        // and the default quantity below is not applied.
        if (txt_lineItemPrice->text().isEmpty()) {
            extended.setValue(QVariant());
            return;
        }
        db::Field quantity = line.field(QStringLiteral("lineItemQty"));
        // A quantity box that is still empty here counts as one, and the row gets that value too,
        // so the stored quantity agrees with the extension.
        if (txt_lineItemQty->text().isEmpty())
            quantity.setValue(1);
        // Both factors come from the row and not from the boxes, so group separators and local
        // decimal signs play no part. The result goes through moneyValue before it is stored.
        extended.setValue(purchasing::moneyValue(purchasing::lineExtension(
            quantity.value().toDouble(), purchasing::moneyOf(line.field(QStringLiteral("lineItemPrice")).value()))));
    } catch (const db::Error &e) {
        showError(e);
    }
}

// ---- saving ----

QString frm_poLineDetail::fieldLines()
{
    db::Recordset &line = dataControl().recordset();
    // The last member selects the comparison. Numbers are compared by value, so an original 5
    // shown as 5.00 is no change; the other columns are compared as text with what the control
    // shows.
    const std::tuple<QLabel *, const char *, QString, bool> fields[] = {
        {lbl_lineItemNo, "lineItemNo", txt_lineItemNo->text(), false},
        {lbl_lineItemDesc, "lineItemDesc", cmb_lineItemDesc->currentText(), false},
        {lbl_lineItemCostCenter, "lineItemCostCenter", cmb_lineItemCostCenter->currentText(), false},
        {lbl_lineItemQty, "lineItemQty", txt_lineItemQty->text(), true},
        {lbl_lineItemPrice, "lineItemPrice", txt_lineItemPrice->text(), true},
    };
    QString lines;
    for (const auto &[caption, column, shown, numeric] : fields) {
        // Against the line as it was read; a new line was never read, so every field
        // filled is new. The row holds what the box shows, to the last decimal.
        db::Field field = line.field(QLatin1String(column));
        const QVariant old = field.originalValue();
        bool due;
        if (db::isNull(old))
            due = !shown.isEmpty();
        else if (numeric)
            due = numberOf(old) != numberOf(field.value());
        else
            due = old.toString() != shown;
        // The caption comes from the translated label, and the new side is the text as the user
        // sees it.
        if (due)
            lines += caption->text() + QStringLiteral(": ") + bas_changeHistory::valueText(old) + QStringLiteral(" --> ") + shown
                     + CrLf;
    }
    return lines;
}

QString frm_poLineDetail::checkBoxLines()
{
    db::Recordset &line = dataControl().recordset();
    const auto flagText = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
    QString lines;
    for (const auto &[box, column] : {std::pair{chk_lineItemReceived, "lineItemReceived"},
                                      std::pair{chk_lineItemTaxable, "lineItemTaxable"}}) {
        // A line never stored has no old state to compare with.
        const QVariant old = line.field(QLatin1String(column)).originalValue();
        if (db::isNull(old))
            continue;
        // Anything but unchecked counts as ticked, including a partial state.
        const bool ticked = box->checkState() != Qt::Unchecked;
        if (ticked != old.toBool())
            lines += txt_lineItemNo->text() + QLatin1Char(' ') + box->text() + QStringLiteral(": ") + flagText(old.toBool())
                     + QStringLiteral(" --> ") + flagText(ticked) + CrLf;
    }
    return lines;
}

// The order of steps matters: commit, check, blanks to null, history, update, and only then the
// order window. A failure up to and including the update leaves the order window untouched and the
// dialog open for saveFailed.
void frm_poLineDetail::cmd_close_Click()
{
    db::Recordset &line = dataControl().recordset();
    try {
        // Brings what is still only in the boxes into the row; the comparisons and the update
        // below would otherwise miss the last entry.
        m_record->commitPendingEdits();
        // Refused only when number, description and price are all empty; any one of them is
        // enough. A new line starts with a number and a price of 0, so this takes deliberate
        // clearing.
        if (txt_lineItemNo->text().isEmpty() && cmb_lineItemDesc->currentText().isEmpty()
            && txt_lineItemPrice->text().isEmpty()) {
            m_session.ctx.messages.msgBox(QStringLiteral("A required field is missing"), ctl::MsgButtons::OkOnly,
                                          ctl::MsgIcon::Information);
            return;
        }
        // Empty texts become null before the history compares values and before the row is stored.
        bas_cvFunctions::blanksToNull(line);
        // Built afresh at every attempt, so a save repeated after a refusal lists the
        // changes once, as they are then.
        lineHist = fieldLines() + checkBoxLines();
        line.update();
    } catch (const db::Error &e) {
        saveFailed(e);
        return;
    }
    // The line is stored: only now does the order learn of it.
    adoptCostCenter();
    m_order.newHist += lineHist;
    // Must follow the update, because the grid and totals are rebuilt from the stored lines and
    // not from this dialog's row.
    m_order.update_line_items();
    unload(QDialog::Accepted);
}

void frm_poLineDetail::adoptCostCenter()
{
    try {
        const QVariant lineCenter = dataControl().recordset().field(QStringLiteral("lineItemCostCenter")).value();
        db::Field orderCenter = m_order.dataControl().recordset().field(QStringLiteral("poCostCenter"));
        // Acts only when the line has a cost center and the order has none; an order's existing
        // choice is never replaced by a line's.
        if (db::isNull(lineCenter) || !orderCenter.isNull())
            return;
        // The field is set before the pick handler is called, so the handler finds the new cost
        // center already in the order's row.
        orderCenter.setValue(lineCenter);
        m_order.cmb_poCostCenter_Close();
    } catch (const db::Error &e) {
        // The line is stored all the same; the order keeps its cost center.
        showError(e);
    }
}

void frm_poLineDetail::saveFailed(const db::Error &e)
{
    // If the shared handler says to cancel, the pending line is discarded and the dialog closes.
    // Otherwise the dialog stays open with the entries in place, ready for correction and another
    // attempt.
    if (bas_cvFunctions::cancelAfterSaveError(m_session, e))
        cmd_cancel_Click();
    else
        txt_lineItemNo->setFocus(Qt::OtherFocusReason);
}

// ---- cancel and unload ----

void frm_poLineDetail::cmd_cancel_Click()
{
    unload(QDialog::Rejected);
}

// QDialog calls this for Esc and for the title bar's close button. Sending it through the cancel
// path ensures the pending row is dropped, which the base version would not do.
void frm_poLineDetail::reject()
{
    cmd_cancel_Click();
}

void frm_poLineDetail::unload(int result)
{
    // The first call decides the result; later ones return here, such as the one ShowMe makes
    // after the modal run.
    if (m_unloaded)
        return;
    // Set before any of the work below, so a call that arrives while the dialog is closing does
    // nothing.
    m_unloaded = true;
    // Whatever is still pending is discarded, errors and all.
    try {
        // After a successful save no edit is open and nothing is cancelled. For a new line the
        // cancel drops the added row, for an existing one the changed values.
        if (dataControl().editMode() != db::adEditNone)
            dataControl().recordset().cancelUpdate();
    } catch (const db::Error &) {
    }
    // The base class's done sets the result and hides the dialog, which ends the modal run.
    QDialog::done(result);
}

void frm_poLineDetail::showError(const db::Error &e)
{
    m_session.ctx.messages.msgBox(errorText(e), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}
