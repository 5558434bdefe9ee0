/*
 * Edits one ComputerDisk row in a modal dialog that opens over the computer window. ShowMe looks
 * up that window, points the data control at the drive selected there, and either keeps that row
 * for editing or starts a new one. Bindings made in the constructor carry values between the
 * controls and the pending row. Add and the close button both commit pending edits, insist on a
 * letter, turn blanks into Null and update the row; the close button also works out change lines
 * and passes them to the computer window. Closing goes through done, which cancels whatever the
 * recordset still holds pending.
 */
#include "frm_ComputerDiskDetail.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "data_control.h"
#include "drop_down.h"
#include "error.h"
#include "frm_compDetail.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "record_window.h"
#include "waiting.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using bas_cvFunctions::fixQuotes;

namespace hardware {

namespace {

// Starting caption of the close button and its caption in edit mode; ShowMe replaces it with
// "Add/Close" when a drive is added.
const QString ChangeClose = QStringLiteral("Change/Close");
// Ends each change line, as the computer window's pending history expects of the lines queued in
// it.
const QString CrLf = QStringLiteral("\r\n");

// A text field counts as changed when the text differs from the value read, letter
// case included, or when nothing was read and the text is not empty.
bool textChanged(const QVariant &was, const QString &now)
{
    // Null followed by an empty box is no change, "NTFS" followed by "ntfs" is one, and so is
    // "NTFS" followed by an empty box.
    return db::isNull(was) ? !now.isEmpty() : was.toString() != now;
}

// A number field compares the number read with the one the box holds, an empty box
// counting as 0, so that emptying a stored 0 is no change.
bool numberChanged(const QVariant &was, const QString &now)
{
    // With 500 stored, an emptied box counts as 0 and is a change. With Null stored, a typed 0 is
    // a change as well, because then only the presence of text matters.
    return db::isNull(was) ? !now.isEmpty() : was.toDouble() != bas_cvFunctions::numOrZero(now);
}

// The drive type and file system lists only suggest: what is typed is stored as
// typed, letter case included, even where it matches a value of the list.
class TypedText final : public ctl::BoundEditor {
public:
    explicit TypedText(ctl::DropDown &combo) : m_combo(combo) {}
    QWidget *editorWidget() const override { return m_combo.editorWidget(); }
    void showValue(const QVariant &value) override { m_combo.setText(value); }
    QVariant enteredValue() const override
    {
        // A drop-down whose text is Null gives back a null value and not an empty string, so the
        // two stay distinct on the way to the row.
        return m_combo.isTextNull() ? QVariant() : QVariant(m_combo.currentText());
    }

private:
    // Not owned: the drop-down is a child of the group box and has to outlive this editor.
    ctl::DropDown &m_combo;
};

}

// The fields and buttons, bound to the row and seeing every key before their
// controls, as in every record window.
class frm_ComputerDiskDetail::Body : public ctl::RecordWindow {
public:
    Body(frm_control &session, frm_ComputerDiskDetail &dialog)
        : ctl::RecordWindow(session.sharedConnections(), QStringLiteral("ado_computerDisk"), &dialog), m_dialog(dialog)
    {
    }

protected:
    // The code is passed on by reference, so a key that keyPress sets to 0 is seen as 0 by the
    // base class too.
    void previewKeyPress(int &keyAscii, const QKeyEvent &) override { m_dialog.keyPress(keyAscii); }

private:
    // Stored while the dialog is still being constructed, and used only later, when a key arrives.
    frm_ComputerDiskDetail &m_dialog;
};

// The order inside matters: the controls are made first, then bound to their columns, and the
// number checks come last because they ask the binding for its field.
frm_ComputerDiskDetail::frm_ComputerDiskDetail(frm_control &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session), m_body(new Body(session, *this))
{
    setObjectName(QStringLiteral("frm_ComputerDiskDetail"));
    setWindowTitle(QStringLiteral("Computer Disk Details"));
    // A shortcut to the data control that belongs to the body; the dialog does not own it.
    ado_computerDisk = &m_body->dataControl();
    const auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };

    frm_computerDisk = named(new QGroupBox(QStringLiteral("Computer Disk Details"), m_body), "frm_computerDisk");
    QFont bold = frm_computerDisk->font();
    bold.setBold(true);
    frm_computerDisk->setFont(bold);
    // The fields inside keep the ordinary font.
    const auto field = [this, named](auto *widget, const char *name) {
        widget->setParent(frm_computerDisk);
        widget->setFont(font());
        return named(widget, name);
    };
    lbl_cdLetter = field(new QLabel, "lbl_cdLetter");
    lbl_cdLetter->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0)"));
    txt_cdLetter = field(new QLineEdit, "txt_cdLetter");
    txt_cdLetter->setMaxLength(2);
    lbl_cdDriveType = field(new QLabel, "lbl_cdDriveType");
    cmb_cdDriveType = field(new ctl::DropDown, "cmb_cdDriveType");
    lbl_cdFS = field(new QLabel, "lbl_cdFS");
    cmb_cdFS = field(new ctl::DropDown, "cmb_cdFS");
    lbl_cdSpace = field(new QLabel, "lbl_cdSpace");
    txt_cdSpace = field(new QLineEdit, "txt_cdSpace");
    txt_cdSpace->setMaxLength(8);
    lbl_cdFree = field(new QLabel, "lbl_cdFree");
    txt_cdFree = field(new QLineEdit, "txt_cdFree");
    txt_cdFree->setMaxLength(8);
    chk_cdProtect = field(new QCheckBox, "chk_cdProtect");
    // Bound to cdCompTag like the visible fields, although the user never types here: startNewRow
    // puts the tag into the row.
    txt_cdCompTag = field(new QLineEdit, "txt_cdCompTag");
    txt_cdCompTag->hide();
    // The lists only suggest: any other text is stored as typed, without a question.
    for (ctl::DropDown *combo : {cmb_cdDriveType, cmb_cdFS})
        combo->setLimitToList(false);

    auto *fields = new QFormLayout(frm_computerDisk);
    fields->addRow(lbl_cdLetter, txt_cdLetter);
    fields->addRow(lbl_cdDriveType, cmb_cdDriveType);
    fields->addRow(lbl_cdFS, cmb_cdFS);
    fields->addRow(lbl_cdSpace, txt_cdSpace);
    fields->addRow(lbl_cdFree, txt_cdFree);
    fields->addRow(chk_cdProtect);

    cmd_add = named(new QPushButton(QStringLiteral("Add"), m_body), "cmd_add");
    cmd_close = named(new QPushButton(ChangeClose, m_body), "cmd_close");
    cmd_cancel = named(new QPushButton(QStringLiteral("Cancel"), m_body), "cmd_cancel");
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmd_add, cmd_close, cmd_cancel}) {
        // Push buttons in a QDialog are auto-default, so Enter in a field could press one of them
        // and store or drop the row by accident.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *bodyLayout = new QVBoxLayout(m_body);
    // The dialog's own layout already puts margins around the body; a second set would double
    // them.
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(frm_computerDisk);
    bodyLayout->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_body);
    // The dialog keeps to its size hint, so the user cannot resize it and it adapts when
    // setDiskCaptions puts in longer captions.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The commands check and store the row, not the controls, so a control without a binding here
    // would never reach the database.
    ctl::Bindings &b = m_body->bindings();
    b.bindText(txt_cdLetter, QStringLiteral("cdLetter"));
    b.bind(std::make_unique<TypedText>(*cmb_cdDriveType), QStringLiteral("cdDriveType"));
    b.bind(std::make_unique<TypedText>(*cmb_cdFS), QStringLiteral("cdFS"));
    b.bindNumber(txt_cdSpace, QStringLiteral("cdSpace"));
    b.bindNumber(txt_cdFree, QStringLiteral("cdFree"));
    b.bindCheck(chk_cdProtect, QStringLiteral("cdProtect"));
    b.bindText(txt_cdCompTag, QStringLiteral("cdCompTag"));

    m_body->selectAllOnFocus(txt_cdLetter);
    // Has to follow bindNumber for both boxes: bindingOf(box) is dereferenced at once.
    for (QLineEdit *box : {txt_cdSpace, txt_cdFree})
        bas_cvFunctions::dateOrNumberField(session, *m_body, *box, b.bindingOf(box)->field(), QStringLiteral("number"),
                                           false);
    bas_cvFunctions::lookupDropDown(session, *cmb_cdDriveType, 10, QString(), nullptr);
    bas_cvFunctions::lookupDropDown(session, *cmb_cdFS, 15, QString(), nullptr);
    // Cancel may be pressed with a size that is no number.
    m_body->setCausesValidation(cmd_cancel, false);

    connect(cmd_add, &QPushButton::clicked, this, &frm_ComputerDiskDetail::cmd_add_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_ComputerDiskDetail::cmd_close_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_ComputerDiskDetail::cmd_cancel_Click);
}

// The body is not deleted here; it is a child widget, and Qt deletes it with the dialog.
frm_ComputerDiskDetail::~frm_ComputerDiskDetail() = default;

// Everything up to the focus runs inside an inner block, so the wait cursor is gone before the
// modal loop starts. An error on the way returns before that loop.
void frm_ComputerDiskDetail::ShowMe(const QString &myOpenArgs)
{
    // Held in a QPointer, which turns null if the computer window is destroyed while this dialog
    // is open; later uses test it first.
    m_computer = qobject_cast<frm_compDetail *>(ctl::findForm(QLatin1String(frm_compDetail::WindowName)));
    if (!m_computer)
        return;
    const bool editing = myOpenArgs == QLatin1String("EditMode");
    {
        ctl::WaitCursor wait;
        setDiskCaptions();
        fill_combos();
        try {
            const ctl::ListControl &drives = *m_computer->lists().lst_compDrives;
            const QString letter = drives.cellText(drives.selectedRow(), 1);
            ado_computerDisk->setConnectionString(m_session.dbConn.connectionString());
            // The tag comes from the window's text box, so a rename not yet stored would look for
            // drives under a tag the table does not hold; storeBeforeChildWindow exists to store
            // it beforehand. Adding runs the same query, because the recordset must be open before
            // startNewRow can call addNew.
            ado_computerDisk->setRecordSource(QStringLiteral("SELECT * FROM ComputerDisk WHERE (cdCompTag='")
                                              + fixQuotes(m_computer->compTag()) + QStringLiteral("' AND cdLetter='")
                                              + fixQuotes(letter) + QStringLiteral("')"));
            ado_computerDisk->refresh();
            if (editing) {
                cmd_close->setText(ChangeClose);
                // With Add hidden, an edited drive is stored through cmd_close_Click, the command
                // that makes change lines.
                cmd_add->hide();
            } else {
                cmd_close->setText(QStringLiteral("Add/Close"));
                startNewRow();
            }
        } catch (const db::Error &e) {
            // Marks the dialog as finished, so a later done leaves alone a recordset that may
            // never have opened.
            m_unloaded = true;
            showError(e);
            return;
        }
    }
    // Set before runModal, which does not return until the dialog has closed.
    txt_cdLetter->setFocus(Qt::OtherFocusReason);
    m_session.ctx.modals.runModal(*this);
}

// These texts do more than label the fields: changeLines uses them to name the changed field, and
// letterMissing puts one in its message.
void frm_ComputerDiskDetail::setDiskCaptions()
{
    const auto caption = [this](const char *field) {
        return bas_cvSQL::getFieldCaption(m_session.translationRs, QStringLiteral("ComputerDisk"), QLatin1String(field));
    };
    lbl_cdLetter->setText(caption("cdLetter"));
    lbl_cdDriveType->setText(caption("cdDriveType"));
    lbl_cdFS->setText(caption("cdFS"));
    lbl_cdSpace->setText(caption("cdSpace"));
    lbl_cdFree->setText(caption("cdFree"));
    chk_cdProtect->setText(caption("cdProtect"));
}

void frm_ComputerDiskDetail::fill_combos()
{
    // The column name replaces all three %1 marks. Items are appended without clearing the list,
    // so calling fill_combos twice on one dialog would offer the values twice.
    const auto fill = [this](ctl::DropDown &combo, const QString &column) {
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        rs.open(QStringLiteral("SELECT DISTINCT %1 FROM ComputerDisk WHERE (%1 Is Not Null) ORDER BY %1").arg(column),
                m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        for (; !rs.eof(); rs.moveNext())
            combo.addItem(rs.field(0).value().toString());
    };
    try {
        fill(*cmb_cdDriveType, QStringLiteral("cdDriveType"));
        fill(*cmb_cdFS, QStringLiteral("cdFS"));
    } catch (const db::Error &e) {
        // The dialog opens with the lists as far as they were filled.
        showError(e);
    }
}

// Used for the first new row by ShowMe and for the following ones by cmd_add_Click. A db::Error is
// left to the caller, and both catch it.
void frm_ComputerDiskDetail::startNewRow()
{
    db::Recordset &rs = ado_computerDisk->recordset();
    rs.addNew();
    rs.field(QStringLiteral("cdCompTag")).setValue(m_computer ? m_computer->compTag() : QString());
    rs.field(QStringLiteral("cdProtect")).setValue(true);
}

// Passes only when the box and the row both hold a letter; either one empty brings the message.
// Call it after commitPendingEdits, or the row may lag behind the box.
bool frm_ComputerDiskDetail::letterMissing()
{
    const QVariant letter = ado_computerDisk->recordset().value(QStringLiteral("cdLetter"));
    if (!txt_cdLetter->text().isEmpty() && !db::isNull(letter) && !letter.toString().isEmpty())
        return false;
    m_session.ctx.messages.msgBox(lbl_cdLetter->text() + QStringLiteral(" is a required field."));
    txt_cdLetter->setFocus(Qt::OtherFocusReason);
    return true;
}

// Sets the original column values against what the controls show. With a caption "Space", drive C
// going from 500 to 600 gives "Drive C Space: 500 --> 600" and a line end. On a new row the
// original values are Null, so each text or number box that is filled in gives a line.
QString frm_ComputerDiskDetail::changeLines()
{
    db::Recordset &rs = ado_computerDisk->recordset();
    const auto was = [&rs](const char *column) { return rs.field(QLatin1String(column)).originalValue(); };
    const QString letter = txt_cdLetter->text();
    // The lines after the letter's name the drive by its new letter.
    const QString drive = QStringLiteral("Drive ") + letter + QLatin1Char(' ');
    QString lines;
    const auto add = [&lines](const QString &caption, const QVariant &old, const QString &now) {
        lines += caption + QStringLiteral(": ") + bas_changeHistory::valueText(old) + QStringLiteral(" --> ") + now + CrLf;
    };
    if (textChanged(was("cdLetter"), letter))
        add(lbl_cdLetter->text(), was("cdLetter"), letter);
    if (textChanged(was("cdDriveType"), cmb_cdDriveType->currentText()))
        add(drive + lbl_cdDriveType->text(), was("cdDriveType"), cmb_cdDriveType->currentText());
    if (textChanged(was("cdFS"), cmb_cdFS->currentText()))
        add(drive + lbl_cdFS->text(), was("cdFS"), cmb_cdFS->currentText());
    if (numberChanged(was("cdSpace"), txt_cdSpace->text()))
        add(drive + lbl_cdSpace->text(), was("cdSpace"), txt_cdSpace->text());
    if (numberChanged(was("cdFree"), txt_cdFree->text()))
        add(drive + lbl_cdFree->text(), was("cdFree"), txt_cdFree->text());
    // A new row held no flag, so the flag it starts with makes no line.
    const QVariant wasProtected = was("cdProtect");
    const QVariant isProtected = chk_cdProtect->isChecked();
    // Compared as booleans, so a flag stored as 1 or as -1 equals a ticked box.
    if (!db::isNull(wasProtected) && wasProtected.toBool() != isProtected.toBool())
        add(drive + chk_cdProtect->text(), wasProtected, bas_changeHistory::valueText(isProtected));
    return lines;
}

void frm_ComputerDiskDetail::cmd_add_Click()
{
    db::Recordset &rs = ado_computerDisk->recordset();
    try {
        // The box being typed in may hold text the row does not have yet; the checks and the
        // update below work on the row.
        m_body->commitPendingEdits();
        if (letterMissing())
            return;
        bas_cvFunctions::blanksToNull(rs);
        // The row entered is stored before the next one starts; a drive stored by Add
        // makes no change line.
        rs.update();
    } catch (const db::Error &e) {
        // The row stays pending, to be corrected or cancelled.
        showError(e);
        txt_cdLetter->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Outside the try above: the drive is stored by now, and trouble with the list must not look
    // like a failed store.
    refillDrives();
    try {
        startNewRow();
    } catch (const db::Error &e) {
        showError(e);
    }
    txt_cdLetter->setFocus(Qt::OtherFocusReason);
}

// The lines are handed over only once the row is stored: a refused store leaves the
// computer's pending history as it was.
void frm_ComputerDiskDetail::cmd_close_Click()
{
    db::Recordset &rs = ado_computerDisk->recordset();
    // Declared outside the try because the lines are needed after the update has succeeded.
    QString cdHist;
    try {
        m_body->commitPendingEdits();
        if (letterMissing())
            return;
        bas_cvFunctions::blanksToNull(rs);
        // Must come before update(), while the original values are still those that were read.
        cdHist = changeLines();
        // Ends with the try block, so the wait cursor is gone before showSaveError asks its
        // question.
        ctl::WaitCursor wait;
        rs.update();
    } catch (const db::Error &e) {
        showSaveError(e);
        return;
    }
    if (!cdHist.isEmpty() && m_computer)
        m_computer->appendPendingHistory(cdHist);
    refillDrives();
    // After a successful update there is no pending edit left, so done finds nothing to cancel.
    done(QDialog::Accepted);
}

void frm_ComputerDiskDetail::cmd_cancel_Click()
{
    done(QDialog::Rejected);
}

// QDialog also sends Esc here when the key reaches it.
void frm_ComputerDiskDetail::reject()
{
    cmd_cancel_Click();
}

void frm_ComputerDiskDetail::done(int result)
{
    if (!m_unloaded) {
        // Raised first, so a further call goes straight to QDialog::done and does not touch the
        // recordset again.
        m_unloaded = true;
        // What is still pending is dropped, errors and all; drives stored by Add stay.
        try {
            db::Recordset &rs = ado_computerDisk->recordset();
            if (rs.isOpen() && rs.editMode() != db::adEditNone)
                rs.cancelUpdate();
        } catch (const db::Error &) {
        }
    }
    QDialog::done(result);
}

void frm_ComputerDiskDetail::keyPress(int &keyAscii)
{
    if (bas_cvFunctions::detailKeyPress(m_session, keyAscii, ado_computerDisk) == QLatin1String("close")) {
        // Cleared before the dialog closes, so the key does not travel on with its old code.
        keyAscii = 0;
        cmd_cancel_Click();
    }
}

// Catches its own errors and does not throw them: the row is already stored, and both callers
// still have steps to finish.
void frm_ComputerDiskDetail::refillDrives()
{
    if (!m_computer)
        return;
    try {
        m_computer->fill_list_compDrives();
    } catch (const db::Error &e) {
        showError(e);
    }
}

void frm_ComputerDiskDetail::showError(const db::Error &e)
{
    m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

void frm_ComputerDiskDetail::showSaveError(const db::Error &e)
{
    // The default is the second button, No, so a quick Enter keeps the edit. Yes goes through
    // cmd_cancel_Click to done, which cancels the pending row.
    const ctl::MsgAnswer answer = m_session.ctx.messages.msgBox(
        QString::number(e.number()) + QStringLiteral("\n\n") + e.description()
            + QStringLiteral("\n\nDo you wish to cancel this update and close the form?"),
        ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2);
    if (answer == ctl::MsgAnswer::Yes)
        cmd_cancel_Click();
    else
        txt_cdLetter->setFocus(Qt::OtherFocusReason);
}

}
