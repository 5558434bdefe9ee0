/*
 * Asks for a sale amount and notes, then removes the items selected in an open list window and
 * records each one in the Disposed table. The opening word picks a Kind, a set of table and column
 * names, so one code path serves computers and peripherals. Pressing Dispose gathers the dialog's
 * values into one Disposal and hands it, tag by tag, to disposeOf, which works in a transaction
 * per item. Its outcome steers the run: done, gone already, or failed, which stops it. ShowMe must
 * come first, because it sets the kind and the date that the run uses.
 */
#include "frm_dispose.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bindings.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "list_window.h"
#include "message_service.h"
#include "record_window.h"
#include "recordset.h"
#include "waiting.h"
#include "window_registry.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

using bas_cvFunctions::fixQuotes;

namespace hardware {

// What differs between disposing of a computer and of a peripheral.
struct frm_dispose::Kind {
    // Object name under which findForm looks up the open list; its selection is what gets disposed
    // of.
    const char *listWindow;
    const char *table;
    const char *keyColumn;
    const char *eventColumn; // the ticket's reference to the item
    const char *snColumn;
    const char *modelColumn;
    const char *vendorColumn;
    // True when rows of Peripheral may point at the item through PeriphCompTag and must let go of
    // it first.
    bool detachesPeripherals;
};

// What the dialog writes for every item besides the item's own values.
struct frm_dispose::Disposal {
    QDate date;
    double saleAmount;
    QString userID;
    QString notes; // lines ending in CR LF, as the program stores them
};

namespace {

// DispNotes holds this many characters.
constexpr int NotesLength = 255;

// Turns a null column into an empty string, which setUnlessEmpty then skips, so a computer without
// a model gives a Disposed row whose DispModel is never assigned.
QString itemText(db::Recordset &item, const char *column)
{
    const QVariant value = item.value(QLatin1String(column));
    return db::isNull(value) ? QString() : value.toString();
}

void setUnlessEmpty(db::Recordset &row, const char *column, const QString &value)
{
    if (!value.isEmpty())
        row.field(QLatin1String(column)).setValue(value);
}

}

const frm_dispose::Kind *frm_dispose::kindOf(const QString &myOpenArgs)
{
    // The values are matched to Kind's fields by position alone, and most are strings, so
    // reordering the fields without these lines would compile and build wrong SQL. Being static,
    // both outlive the pointer handed back and kept in m_kind.
    static const Kind Computer{"frm_compList", "Computer", "CompTag", "eventCompTag",
                               "CompSN", "CompModel", "CompVendor", true};
    static const Kind Peripheral{"frm_periphList", "Peripheral", "PeriphTag", "eventPeriphTag",
                                 "PeriphSN", "PeriphModel", "PeriphVendor", false};
    if (myOpenArgs.compare(QLatin1String("Computer"), Qt::CaseInsensitive) == 0)
        return &Computer;
    if (myOpenArgs.compare(QLatin1String("Peripheral"), Qt::CaseInsensitive) == 0)
        return &Peripheral;
    // An unknown word gives no kind, and cmd_dispose_Click then closes the dialog without touching
    // a table.
    return nullptr;
}

frm_dispose::frm_dispose(frm_control &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session)
{
    setObjectName(QStringLiteral("frm_dispose"));
    const auto named = [this](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    lbl_dispDate = named(new QLabel(this), "lbl_dispDate");
    txt_dispDate = named(new QLineEdit(this), "txt_dispDate");
    txt_dispDate->setEnabled(false);
    lbl_dispSaleAmount = named(new QLabel(this), "lbl_dispSaleAmount");
    txt_dispSaleAmount = named(new QLineEdit(this), "txt_dispSaleAmount");
    lbl_dispNotes = named(new QLabel(this), "lbl_dispNotes");
    txt_dispNotes = named(new QPlainTextEdit(this), "txt_dispNotes");
    txt_dispNotes->setTabChangesFocus(true);
    cmd_spell = named(new QPushButton(QStringLiteral("S&pell Check"), this), "cmd_spell");
    cmd_dispose = named(new QPushButton(QStringLiteral("Dispose"), this), "cmd_dispose");
    cmd_cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmd_cancel");
    // Cancel may be pressed with an amount that is no number.
    cmd_cancel->setProperty("causesValidation", false);

    auto *fields = new QGridLayout;
    fields->addWidget(lbl_dispDate, 0, 0);
    fields->addWidget(txt_dispDate, 0, 1);
    fields->addWidget(lbl_dispSaleAmount, 1, 0);
    fields->addWidget(txt_dispSaleAmount, 1, 1);
    fields->addWidget(lbl_dispNotes, 2, 0, Qt::AlignTop);
    fields->addWidget(txt_dispNotes, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_spell);
    buttons->addStretch();
    buttons->addWidget(cmd_dispose);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // The dialog sees every key before its controls do.
    installEventFilter(this);
    // Key events go to the control with the focus, so the filter has to sit on each control that
    // can have it; the date box is disabled and needs none.
    for (QWidget *control : std::initializer_list<QWidget *>{txt_dispSaleAmount, txt_dispNotes, cmd_spell, cmd_dispose, cmd_cancel})
        control->installEventFilter(this);
    bas_cvFunctions::checkFieldOnLeave(session, *txt_dispSaleAmount, QStringLiteral("number"));

    ctl::limitNoteLength(*txt_dispNotes, NotesLength);
    connect(cmd_spell, &QPushButton::clicked, this, &frm_dispose::cmd_spell_Click);
    connect(cmd_dispose, &QPushButton::clicked, this, &frm_dispose::cmd_dispose_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_dispose::cmd_cancel_Click);
}

frm_dispose::~frm_dispose() = default;

void frm_dispose::ShowMe(const QString &myOpenArgs)
{
    // Taken once, so the date shown and the date stored agree even if the dialog stays open past
    // midnight.
    m_dispDate = QDate::currentDate();
    txt_dispDate->setText(QLocale().toString(m_dispDate, ctl::DateBoxEditor::shortDateFormat(QLocale())));
    txt_dispSaleAmount->setText(QStringLiteral("0"));
    txt_dispNotes->clear();
    for (auto [label, field] : {std::pair{lbl_dispDate, "dispDate"}, std::pair{lbl_dispSaleAmount, "dispSaleAmount"},
                                std::pair{lbl_dispNotes, "dispNotes"}})
        label->setText(bas_cvSQL::getFieldCaption(m_session.translationRs, QStringLiteral("Disposed"), QLatin1String(field)));
    m_kind = kindOf(myOpenArgs);
    setWindowTitle(myOpenArgs.compare(QLatin1String("Computer"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("Dispose of Computer(s)")
                       : QStringLiteral("Dispose of Peripheral(s)"));
    txt_dispSaleAmount->setFocus(Qt::OtherFocusReason);
    m_session.ctx.modals.runModal(*this);
}

void frm_dispose::cmd_dispose_Click()
{
    ctl::MessageService &messages = m_session.ctx.messages;
    // The amount is checked before any item is touched; an empty box is no sale.
    bool refused = false;
    // The check made on leaving the box is repeated, since the button can be pressed while the box
    // still has the focus.
    bas_cvFunctions::validateField(m_session, *txt_dispSaleAmount, QStringLiteral("number"), refused);
    if (refused) {
        txt_dispSaleAmount->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString notes = txt_dispNotes->toPlainText();
    notes.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // Built once before the loop, so all items of the run share the date, amount, user and notes;
    // an amount of 100 with three items is recorded as 100 in each row, not split.
    const Disposal disposal{m_dispDate, bas_cvFunctions::numOrZero(txt_dispSaleAmount->text()), m_session.state.txt_userID,
                            notes};

    // Held in an optional so that the wait cursor can be ended before a message box appears.
    std::optional<ctl::WaitCursor> wait(std::in_place);
    // No kind, no such window or one no longer loaded all end alike: the dialog closes and nothing
    // is disposed of.
    auto *list = m_kind ? qobject_cast<lists::ListWindow *>(ctl::findForm(QLatin1String(m_kind->listWindow))) : nullptr;
    if (!list || !list->isLoaded()) {
        wait.reset();
        accept();
        return;
    }

    QStringList missing;
    bool failed = false;
    const QStringList tags = list->selectedKeys();
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (tags.at(i).isEmpty())
            continue;
        try {
            if (!disposeOf(*m_kind, tags.at(i), disposal))
                missing << tags.at(i);
        } catch (const db::Error &e) {
            wait.reset();
            messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description());
            // The dialog stays open for another try on the item that failed and the
            // ones after it: those done or skipped already leave the selection.
            const QStringList handled = tags.first(i);
            // With A, B and C selected and an error at B, i is 1 and handled holds A alone: A is
            // deselected, B and C stay selected for the next press. An error at the first item
            // deselects nothing.
            for (int row : list->ctList1->selectedRows())
                if (handled.contains(list->ctList1->cellText(row, 1)))
                    list->ctList1->setRowSelected(row, false);
            failed = true;
            break;
        }
    }
    // After a failure the refill is left out, as the selection still marks what remains to be
    // done.
    if (!failed)
        list->ListBoxSource();
    wait.reset();
    if (!missing.isEmpty())
        messages.msgBox(QStringLiteral("These items were not disposed of because they are no longer in the database; "
                                       "another workstation may have disposed of or deleted them:\n\n")
                            + missing.join(QLatin1Char('\n')),
                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    if (!failed)
        accept();
}

bool frm_dispose::disposeOf(const Kind &kind, const QString &tag, const Disposal &disposal)
{
    db::Connection &conn = m_session.dbConn;
    const QString t = fixQuotes(tag);
    const QString table = QLatin1String(kind.table);
    const QString whereItem = QStringLiteral(" WHERE (") + QLatin1String(kind.keyColumn) + QStringLiteral(" = '") + t
                              + QStringLiteral("')");
    // Returns and exceptions before the commit leave the transaction uncommitted, which is what
    // undoes the item's earlier statements; a new step therefore belongs above commit.
    db::Transaction transaction(conn);

    db::Recordset item;
    bas_cvFunctions::setCacheSize(item);
    item.open(QStringLiteral("SELECT * FROM ") + table + whereItem, conn, db::adOpenStatic, db::adLockReadOnly);
    if (item.eof())
        return false;
    // Read before the delete, because the Disposed row is filled from these values when the item
    // no longer exists.
    const QString sn = itemText(item, kind.snColumn);
    const QString model = itemText(item, kind.modelColumn);
    const QString vendor = itemText(item, kind.vendorColumn);
    item.close();

    const QString eventColumn = QLatin1String(kind.eventColumn);
    conn.execute(QStringLiteral("UPDATE Event SET ") + eventColumn + QStringLiteral("=Null WHERE(") + eventColumn
                 + QStringLiteral("='") + t + QStringLiteral("')"));
    if (kind.detachesPeripherals)
        conn.execute(QStringLiteral("UPDATE Peripheral SET PeriphCompTag= Null WHERE (PeriphCompTag='") + t
                     + QStringLiteral("')"));
    long long deleted = 0;
    conn.execute(QStringLiteral("DELETE FROM ") + table + whereItem, &deleted);
    // Deleted on another workstation since it was read: nothing of this item stays.
    if (deleted == 0)
        return false;

    // The record of the disposal belongs to the same transaction, so an item is
    // never gone without it.
    db::Recordset row;
    bas_cvFunctions::setCacheSize(row);
    // Opened to append: rows found under the same tag are left as they are, and addNew starts
    // another.
    row.open(QStringLiteral("SELECT * FROM Disposed WHERE (DispTagNumber = '") + t + QStringLiteral("')"), conn,
             db::adOpenDynamic, db::adLockOptimistic);
    row.addNew();
    // The plain tag, not t, which is prepared for SQL text and could differ when the tag has a
    // quote.
    row.field(QStringLiteral("DispTagNumber")).setValue(tag);
    row.field(QStringLiteral("dispDate")).setValue(QDateTime(disposal.date, QTime(0, 0)));
    row.field(QStringLiteral("dispSaleAmount")).setValue(disposal.saleAmount);
    row.field(QStringLiteral("dispUserID")).setValue(disposal.userID);
    setUnlessEmpty(row, "DispSN", sn);
    setUnlessEmpty(row, "DispModel", model);
    setUnlessEmpty(row, "DispVendor", vendor);
    setUnlessEmpty(row, "DispNotes", disposal.notes);
    row.update();
    row.close();

    transaction.commit();
    return true;
}

void frm_dispose::cmd_cancel_Click()
{
    // Calls the base class by name: the override of reject leads back here, so a plain call would
    // ask again after each Yes.
    if (m_session.ctx.messages.msgBox(QStringLiteral("Are you sure you want to cancel?"), ctl::MsgButtons::YesNo,
                                      ctl::MsgIcon::Question)
        == ctl::MsgAnswer::Yes)
        QDialog::reject();
}

void frm_dispose::reject()
{
    cmd_cancel_Click();
}

void frm_dispose::cmd_spell_Click()
{
    if (const std::optional<QString> corrected = bas_cvFunctions::spellCheckText(m_session, *txt_dispNotes))
        txt_dispNotes->setPlainText(*corrected);
}

bool frm_dispose::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == txt_dispSaleAmount || watched == txt_dispNotes)) {
        // Put off until the event loop runs again, because a mouse press that gives the focus also
        // places the cursor afterwards and would clear the selection. With watched as context the
        // call is dropped if the control is destroyed first.
        QTimer::singleShot(0, watched, [watched] {
            if (auto *line = qobject_cast<QLineEdit *>(watched))
                line->selectAll();
            else if (auto *note = qobject_cast<QPlainTextEdit *>(watched))
                note->selectAll();
        });
    } else if (event->type() == QEvent::KeyPress) {
        // A key a control leaves alone travels on to the dialog: it was seen already.
        if (watched == this && focusWidget())
            return false;
        int keyAscii = ctl::RecordWindow::keyAscii(static_cast<const QKeyEvent &>(*event));
        if (keyAscii == 0)
            return false;
        // detailKeyPress may turn the key into 0 to swallow it, or answer close, which is treated
        // as a press of Cancel.
        if (bas_cvFunctions::detailKeyPress(m_session, keyAscii, nullptr) == QLatin1String("close")) {
            cmd_cancel_Click();
            return true;
        }
        return keyAscii == 0;
    }
    return QDialog::eventFilter(watched, event);
}

}
