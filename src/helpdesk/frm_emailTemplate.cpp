/*
 * Edits the 'HD' row of tbl_MAPImessage through a data control and bindings that tie its columns
 * to the boxes. ShowMe fills the pickers, loads the row and then runs the window modally. Saving
 * commits pending input, turns blanks into Null, updates the row and has an open mail window
 * reload; cancelling drops the edit. Both ways out end in done(), while a failed save keeps the
 * window open unless the error is answered with a cancel.
 */
#include "frm_emailTemplate.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bindings.h"
#include "data_control.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "frm_email.h"
#include "recordset.h"
#include "waiting.h"
#include "window_registry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <optional>

namespace helpdesk {

// The bindings are set up while the data control still has no connection string or record source;
// ShowMe supplies both before the first refresh.
frm_emailTemplate::frm_emailTemplate(frm_control &session, QWidget *parent)
    : DetailDialog(session, QLatin1String(WindowName), parent)
{
    setWindowTitle(QStringLiteral("Edit E-mail Template"));
    ado_MAPImessage = new db::DataControl(session.sharedConnections(), this);
    ado_MAPImessage->setObjectName(QStringLiteral("ado_MAPImessage"));
    m_bindings = new ctl::Bindings(*ado_MAPImessage, this);

    // Names a widget and hands back the same pointer with its own type, so creating, naming and
    // assigning fit in one statement.
    const auto named = [](auto *widget, const QString &objectName) {
        widget->setObjectName(objectName);
        return widget;
    };
    txt_cc = named(new QLineEdit(this), QStringLiteral("txt_cc"));
    txt_subject = named(new QLineEdit(this), QStringLiteral("txt_subject"));
    txt_body = named(new QPlainTextEdit(this), QStringLiteral("txt_body"));
    // Tab moves on to the next control instead of putting a tab character into the text.
    txt_body->setTabChangesFocus(true);
    for (QWidget *box : std::initializer_list<QWidget *>{txt_cc, txt_subject, txt_body})
        selectAllOnFocus(box);
    m_bindings->bindText(txt_cc, QStringLiteral("MAPIcc"));
    m_bindings->bindText(txt_subject, QStringLiteral("MAPIsubject"));
    m_bindings->bindNote(txt_body, QStringLiteral("MAPIText"));

    frm_bodyDetails = named(new QGroupBox(QStringLiteral("Ticket Display Fields"), this), QStringLiteral("frm_bodyDetails"));
    auto *pickers = new QGridLayout(frm_bodyDetails);
    static const char *const ordinals[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th"};
    // The count comes from the array, so ordinals needs an entry for each picker. The bound
    // columns count from 1: picker 0 is tied to MAPIf1 and picker 9 to MAPIf10.
    for (int k = 0; k < int(cmb_f1.size()); ++k) {
        auto *picker = named(new ctl::DropDown(frm_bodyDetails), QStringLiteral("cmb_f1_%1").arg(k));
        picker->setPickOnly(true);
        picker->setMaxVisibleItems(8);
        picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_bindings->bind(*picker, QStringLiteral("MAPIf") + QString::number(k + 1));
        cmb_f1[size_t(k)] = picker;
        // Two columns of five.
        pickers->addWidget(new QLabel(QLatin1String(ordinals[k]), frm_bodyDetails), k % 5, (k / 5) * 2);
        // Each group of five takes one grid column for labels and one for pickers. Picker 7 lands
        // in row 2, with its label in column 2 and itself in column 3.
        pickers->addWidget(picker, k % 5, (k / 5) * 2 + 1);
    }

    cmd_spell = named(new QPushButton(QStringLiteral("S&pell Check"), this), QStringLiteral("cmd_spell"));
    cmd_help = named(new QPushButton(this), QStringLiteral("cmd_help"));
    cmd_help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    cmd_help->setToolTip(QStringLiteral("Help"));
    cmd_cancel = named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("cmd_cancel"));
    cmd_saveClose = named(new QPushButton(QStringLiteral("Save/Close"), this), QStringLiteral("cmd_saveClose"));
    // Keeps Enter in the cc or subject box from pressing one of these buttons.
    for (QPushButton *b : {cmd_spell, cmd_help, cmd_cancel, cmd_saveClose})
        b->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("cc:"), this), 0, 0);
    fields->addWidget(txt_cc, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Subject:"), this), 1, 0);
    fields->addWidget(txt_subject, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Ticket number will be appended to the subject"), this), 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("Prebody Text"), this), 3, 0, 1, 2);
    fields->addWidget(txt_body, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_spell);
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    buttons->addWidget(cmd_cancel);
    buttons->addWidget(cmd_saveClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(frm_bodyDetails);
    layout->addLayout(buttons);

    connect(cmd_saveClose, &QPushButton::clicked, this, &frm_emailTemplate::cmd_saveClose_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_emailTemplate::cmd_cancel_Click);
    connect(cmd_spell, &QPushButton::clicked, this, &frm_emailTemplate::cmd_spell_Click);
    connect(cmd_help, &QPushButton::clicked, this, &frm_emailTemplate::cmd_help_Click);
}

void frm_emailTemplate::ShowMe()
{
    restoreLayout();
    // Done before the refresh below, so the pickers already have their entries when the row's
    // values arrive.
    fillTemplateFieldCombos();
    try {
        ado_MAPImessage->setConnectionString(m_session.dbConn.connectionString());
        // The same condition as in the mail window, so both work on the same template row.
        ado_MAPImessage->setRecordSource(QStringLiteral("SELECT * FROM tbl_MAPImessage WHERE (MAPItype = 'HD')"));
        ado_MAPImessage->refresh();
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    m_session.ctx.modals.runModal(*this);
}

void frm_emailTemplate::fillTemplateFieldCombos()
{
    // Emptied first, since a repeated opening would otherwise list the fields twice.
    for (ctl::DropDown *picker : cmb_f1)
        picker->clear();
    db::Recordset &translations = m_session.translationRs;
    try {
        // The translation recordset belongs to the session, and the mail window takes its captions
        // from it as well. The guard lives only inside this try block, so it is released on an
        // error too.
        db::FilterGuard unfiltered(translations);
        translations.setFilter(QStringLiteral("ttTable = 'event'"));
        translations.setSort(QStringLiteral("ttTranslation"));
        for (ctl::DropDown *picker : cmb_f1)
            picker->addItem(QString());
        // One pass over the translations feeds all the pickers. A row with the field eventStatus
        // and the translation Status becomes the entry "eventStatus;Status".
        for (translations.moveFirst(); !translations.eof(); translations.moveNext()) {
            const QString item = translations.value(QStringLiteral("ttField")).toString() + QLatin1Char(';')
                                 + translations.value(QStringLiteral("ttTranslation")).toString();
            for (ctl::DropDown *picker : cmb_f1)
                picker->addItem(item);
        }
    } catch (const db::Error &e) {
        // The pickers keep what they were given so far.
        showError(e);
    }
    // A picker's layout would squeeze it below its longest column name: each keeps
    // the width that shows any name it offers whole.
    for (ctl::DropDown *picker : cmb_f1)
        picker->setMinimumWidth(picker->sizeHint().width());
}

void frm_emailTemplate::cmd_saveClose_Click()
{
    // Held in an optional so that the wait cursor can be ended early, before a message appears or
    // the window closes.
    std::optional<ctl::WaitCursor> wait(std::in_place);
    try {
        // Has to come first: the steps below look at the row, not at the boxes.
        m_bindings->commitPending();
        db::Recordset &rs = ado_MAPImessage->recordset();
        // A picker left on its empty entry empties its slot.
        bas_cvFunctions::blanksToNull(rs);
        // An unchanged row is not written, yet the window still closes and an open mail window
        // still reloads.
        if (rs.editMode() != db::adEditNone)
            rs.update();
    } catch (const db::Error &e) {
        wait.reset();
        // A true result drops the edit and closes the window; a false one leaves it open with the
        // edits in place for another try.
        if (bas_cvFunctions::cancelAfterSaveError(m_session, e))
            cmd_cancel_Click();
        return;
    }
    // Reached only after the row is stored, so the mail window reads the new template. With no
    // mail window open the cast gives null and nothing is reloaded.
    if (auto *email = qobject_cast<frm_email *>(ctl::findForm(QLatin1String(frm_email::WindowName))))
        email->UpdateMe();
    wait.reset();
    done(QDialog::Accepted);
}

// Runs for the Cancel button, for the cancel() override and after a failed save that is to be
// abandoned.
void frm_emailTemplate::cmd_cancel_Click()
{
    try {
        db::Recordset &rs = ado_MAPImessage->recordset();
        // The edit mode is asked only of an open recordset, and an edit is cancelled only if one
        // is in progress.
        if (rs.isOpen() && rs.editMode() != db::adEditNone)
            rs.cancelUpdate();
    } catch (const db::Error &) {
        // Nothing was written; there is nothing to undo.
    }
    done(QDialog::Rejected);
}

void frm_emailTemplate::cmd_spell_Click()
{
    try {
        // Gets both the box and the column bound to it, the same pair that the constructor ties
        // together with bindNote.
        bas_cvFunctions::spellCheckField(m_session, *txt_body, ado_MAPImessage->recordset().field(QStringLiteral("MAPIText")));
    } catch (const db::Error &e) {
        showError(e);
    }
}

void frm_emailTemplate::cmd_help_Click()
{
    m_session.ctx.help.showTopic(1004);
}

}
