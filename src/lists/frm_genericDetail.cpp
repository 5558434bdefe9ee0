/*
 * Adds or edits one row of a lookup table whose name is known only at run time. ShowMe points the
 * data control at the table, and the bindings tie the text box to the column named like the table
 * and the check box to that name with "Active" appended. The Add and Change/Close buttons push
 * pending input into the recordset, check it and save it; a changed value in edit mode also has
 * its old occurrences rewritten. Closing goes through done(), which drops what is unsaved and
 * refills the list window.
 */
#include "frm_genericDetail.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bindings.h"
#include "data_control.h"
#include "error.h"
#include "frm_control.h"
#include "frm_genericList.h"
#include "key_preview.h"
#include "list_control.h"
#include "lookup_tables.h"
#include "message_service.h"
#include "record_window.h"
#include "text_case.h"
#include "waiting.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

// The list window is kept by reference and must outlive this dialog: ShowMe reads its current row
// and length limit, and saving and closing call its ListBoxSource.
frm_genericDetail::frm_genericDetail(frm_control &session, frm_genericList &list, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session), m_list(list)
{
    setObjectName(QStringLiteral("frm_genericDetail"));
    ado_genericDetail = new db::DataControl(session.sharedConnections(), this);
    ado_genericDetail->setObjectName(QStringLiteral("ado_genericDetail"));
    m_bindings = new ctl::Bindings(*ado_genericDetail, this);

    frame_generic = new QGroupBox(this);
    frame_generic->setObjectName(QStringLiteral("frame_generic"));
    txt_generic = new QLineEdit(frame_generic);
    txt_generic->setObjectName(QStringLiteral("txt_generic"));
    txt_generic->setMinimumWidth(300);
    txt_generic->installEventFilter(this);
    chk_genericActive = new QCheckBox(frame_generic);
    chk_genericActive->setObjectName(QStringLiteral("chk_genericActive"));
    auto *frameLayout = new QVBoxLayout(frame_generic);
    frameLayout->addWidget(txt_generic);
    frameLayout->addWidget(chk_genericActive);

    cmd_add = new QPushButton(QStringLiteral("Add"), this);
    cmd_add->setObjectName(QStringLiteral("cmd_add"));
    cmd_close = new QPushButton(QStringLiteral("Change/Close"), this);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press one
    // of them. With this off, Enter triggers no button by itself.
    for (QPushButton *b : {cmd_add, cmd_close, cmd_cancel})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmd_add);
    buttons->addWidget(cmd_close);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame_generic);
    layout->addLayout(buttons);

    connect(cmd_add, &QPushButton::clicked, this, &frm_genericDetail::cmd_add_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_genericDetail::cmd_close_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_genericDetail::cmd_cancel_Click);

    // The window sees every key before its controls, as the record windows do.
    new ctl::WindowKeyPreview(*this, [this](int &ascii) {
        // Once done() has begun, keys are passed over here, so a late key press cannot start a
        // second cancel.
        if (m_unloaded)
            return false;
        // The answer "close" ends the window just as Cancel does. Otherwise a key code of 0 after
        // the call is reported as handled, and other keys go on to the control.
        if (bas_cvFunctions::detailKeyPress(m_session, ascii, ado_genericDetail) == QLatin1String("close")) {
            cmd_cancel_Click();
            return true;
        }
        return ascii == 0;
    });
}

frm_genericDetail::~frm_genericDetail() = default;

// Both captions are looked up under the table's own name: for shipVia the frame takes the caption
// of field shipVia and the check box that of shipViaActive. m_table must be set first, and ShowMe
// then builds the window title from the frame's.
void frm_genericDetail::setGenericCaptions()
{
    frame_generic->setTitle(bas_cvSQL::getFieldCaption(m_session.translationRs, m_table, m_table));
    chk_genericActive->setText(
        bas_cvSQL::getFieldCaption(m_session.translationRs, m_table, m_table + QStringLiteral("Active")));
}

// The table name is stored first because the captions, bindings and query are all built from it. A
// pubLength of 0 or less leaves the text box at the limit it already has.
void frm_genericDetail::ShowMe(const QString &myEditMode, const QString &myOpenArgs, const QString &myCaption)
{
    Q_UNUSED(myCaption)
    const bool editMode = myEditMode.compare(QLatin1String("EditMode"), Qt::CaseInsensitive) == 0;
    m_table = myOpenArgs;
    m_unloaded = false;
    {
        // The enclosing block ends the wait cursor before the modal loop starts; otherwise it
        // would stay on while the user types.
        ctl::WaitCursor wait;
        setGenericCaptions();
        setWindowTitle(frame_generic->title() + QStringLiteral(" Details"));
        if (m_list.pubLength > 0)
            txt_generic->setMaxLength(m_list.pubLength);
        m_bindings->bindText(txt_generic, m_table);
        m_bindings->bindCheck(chk_genericActive, m_table + QStringLiteral("Active"));
        try {
            const QString value = m_list.ctList1->cellText(m_list.ctList1->currentRow(), 1);
            // The data control names the back-end connection, so it works on that
            // connection itself and a rename's save joins the rename's transaction.
            ado_genericDetail->setConnectionString(m_session.dbConn.connectionString());
            // The value column bears the table's name, so table shipVia and value "Courier" give
            // SELECT * FROM shipVia WHERE shipVia = 'Courier'. Add mode runs the query too, since
            // startNewRow needs an open recordset; which row it finds does not matter there.
            ado_genericDetail->setRecordSource(QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE ") + m_table
                                               + QStringLiteral(" = '") + bas_cvFunctions::fixQuotes(value)
                                               + QLatin1Char('\''));
            ado_genericDetail->refresh();
            if (editMode) {
                // This text is more than a label: cmd_close_Click compares it to tell editing from
                // adding, so both places must change together.
                cmd_close->setText(QStringLiteral("Change/Close"));
                cmd_add->hide();
                // Kept apart because the bound field takes on the typed value. cmd_close_Click
                // needs the old one to detect a rename and to find the records that hold it.
                m_storedValue = ado_genericDetail->recordset().field(m_table).value();
            } else {
                cmd_close->setText(QStringLiteral("Add/Close"));
                cmd_add->show();
                startNewRow();
            }
        } catch (const db::Error &e) {
            // With the window marked as unloaded, a later done() leaves the recordset and the list
            // window alone.
            m_unloaded = true;
            showError(e.number(), e.description());
            return;
        }
    }
    txt_generic->setFocus(Qt::OtherFocusReason);
    m_session.ctx.modals.runModal(*this);
}

// Begins a row that is active by default and is stored only by a later update(). cmd_add_Click
// calls this after each save, so an unsaved row is normally pending when the user stops adding,
// and done() cancels it.
void frm_genericDetail::startNewRow()
{
    db::Recordset &rs = ado_genericDetail->recordset();
    rs.addNew();
    rs.field(m_table + QStringLiteral("Active")).setValue(true);
}

// Call this after commitPending, which carries the typed text to the field; both the field and the
// text box must hold something. When it returns true the message has been shown and the focus is
// back in the text box, so the caller only has to return.
bool frm_genericDetail::valueMissing()
{
    const QVariant value = ado_genericDetail->recordset().field(m_table).value();
    if (db::isNull(value) || txt_generic->text().isEmpty() || value.toString().isEmpty()) {
        m_session.ctx.messages.msgBox(frame_generic->title() + QStringLiteral(" is a required field."),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        txt_generic->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

// Saves the row and goes straight on to the next one, with the window left open. The list is
// refilled between the save and the new row, so it shows the value just added.
void frm_genericDetail::cmd_add_Click()
{
    try {
        m_bindings->commitPending();
        if (valueMissing())
            return;
        ado_genericDetail->recordset().update();
        m_list.ListBoxSource();
        startNewRow();
        txt_generic->setFocus(Qt::OtherFocusReason);
    } catch (const db::Error &e) {
        // The unsaved row stays pending, to be corrected or cancelled.
        showError(e.number(), e.description());
        txt_generic->setFocus(Qt::OtherFocusReason);
    }
}

// In add mode this stores the new row; in edit mode it also carries a changed value into the
// records that use it. A missing value returns early and leaves the window open.
void frm_genericDetail::cmd_close_Click()
{
    db::Recordset &rs = ado_genericDetail->recordset();
    try {
        m_bindings->commitPending();
        if (valueMissing())
            return;
        if (cmd_close->text() != QLatin1String("Change/Close")) {
            rs.update();
        } else {
            const QString newValue = rs.field(m_table).value().toString();
            const QString oldValue = m_storedValue.toString();
            // Compared as the back-end compares keys: a change of letter case alone
            // leaves the records on a value that still matches the saved one.
            if (!db::sameText(newValue, oldValue)) {
                // The records follow the value, and the value is saved, together or not at all.
                db::Transaction transaction(m_session.dbConn);
                // Changing "Red" to "Crimson" runs these statements and then saves the row;
                // changing "Red" to "RED" skips them and saves the row alone. If a statement or
                // the update throws, commit() is not reached.
                for (const QString &statement : lists::renameStatements(m_table, newValue, oldValue))
                    m_session.dbConn.execute(statement);
                rs.update();
                transaction.commit();
            } else {
                rs.update();
            }
        }
    } catch (const db::Error &e) {
        // The helper's answer decides what follows a failed save: true closes the window as
        // cancelled, false leaves it open with the focus in the text box for a correction.
        if (bas_cvFunctions::cancelAfterSaveError(m_session, e))
            done(QDialog::Rejected);
        else
            txt_generic->setFocus(Qt::OtherFocusReason);
        return;
    }
    done(QDialog::Accepted);
}

void frm_genericDetail::cmd_cancel_Click()
{
    done(QDialog::Rejected);
}

// QDialog calls reject() for Esc and for the close box, so these take the same path as the Cancel
// button.
void frm_genericDetail::reject()
{
    cmd_cancel_Click();
}

// The flag is set before the clean-up, so a repeated call only passes the result on. The pending
// edit is cancelled first and the list refilled last, so the list is read when this window has
// nothing left unsaved.
void frm_genericDetail::done(int result)
{
    if (!m_unloaded) {
        m_unloaded = true;
        // Whatever is still pending is discarded, errors and all.
        try {
            db::Recordset &rs = ado_genericDetail->recordset();
            if (rs.isOpen() && rs.editMode() != db::adEditNone)
                rs.cancelUpdate();
        } catch (const db::Error &) {
        }
        QDialog::done(result);
        m_list.ListBoxSource();
        return;
    }
    QDialog::done(result);
}

void frm_genericDetail::showError(long number, const QString &description)
{
    m_session.ctx.messages.msgBox(QString::number(number) + QStringLiteral("\n\n") + description, ctl::MsgButtons::OkOnly,
                                  ctl::MsgIcon::Exclamation);
}

// Selects the whole value when the text box gets the focus, so that typing replaces it. The zero
// timer delays this until the current event is done: a mouse press that brings the focus also
// places the cursor, which would undo a selection made at once.
bool frm_genericDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txt_generic && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txt_generic, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}
