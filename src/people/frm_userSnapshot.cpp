/*
 * Builds a dialog of read-only boxes and fills it from one row of tbl_user. The constructor
 * creates the labels and boxes under object names made from a prefix and a field name; ShowMe
 * later finds them again by those names, guided by one table of fields. Captions, title and values
 * are set before the dialog runs, so a database error ends the call with a message and no card.
 */
#include "frm_userSnapshot.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "error.h"
#include "frm_control.h"
#include "message_service.h"
#include "recordset.h"
#include "record_controls.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace people {

namespace {

// Each box with the column it shows and the name its caption is asked for by.
struct CardField {
    // The column read from the record, whose letter case can differ from the caption name, as in
    // userFname and userFName.
    const char *column;
    // Also the tail of the object names: userDept leads to lbl_userDept and txt_userDept. Object
    // names are matched with letter case, and the lookups use the result unchecked, so an entry
    // here needs a label and a box of exactly that name in the constructor.
    const char *captionName;
};
const CardField CardFields[] = {
    {"userFname", "userFName"},         {"userLname", "userLName"},
    {"userPhone", "userPhone"},         {"userExt", "userExt"},
    {"userPagerNumber", "userPagerNumber"}, {"userCellularNumber", "userCellularNumber"},
    {"userEmail", "userEmail"},         {"userDept", "userDept"},
    {"userNotes", "userNotes"},
};

}

frm_userSnapshot::frm_userSnapshot(frm_control &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session)
{
    setObjectName(QStringLiteral("frm_userSnapshot"));
    setWindowTitle(QStringLiteral("User Snapshot"));
    auto *frame = new QGroupBox(this);
    auto *form = new QFormLayout(frame);
    // Takes the member pointers by reference, so one call creates the label and box, stores both
    // in the class and adds them as a form row.
    const auto line = [frame, form](QLabel *&label, QLineEdit *&box, const char *name) {
        label = ctl::named(new QLabel(frame), QStringLiteral("lbl_") + QLatin1String(name));
        box = ctl::textBox(frame, QStringLiteral("txt_") + QLatin1String(name));
        box->setReadOnly(true);
        form->addRow(label, box);
    };
    line(lbl_userFName, txt_userFName, "userFName");
    line(lbl_userLName, txt_userLName, "userLName");
    line(lbl_userPhone, txt_userPhone, "userPhone");
    line(lbl_userExt, txt_userExt, "userExt");
    line(lbl_userPagerNumber, txt_userPagerNumber, "userPagerNumber");
    line(lbl_userCellularNumber, txt_userCellularNumber, "userCellularNumber");
    line(lbl_userEmail, txt_userEmail, "userEmail");
    line(lbl_userDept, txt_userDept, "userDept");
    lbl_userNotes = ctl::named(new QLabel(frame), QStringLiteral("lbl_userNotes"));
    txt_userNotes = ctl::named(new QPlainTextEdit(frame), QStringLiteral("txt_userNotes"));
    txt_userNotes->setReadOnly(true);
    txt_userNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Caption and notes box are added as separate rows, so each spans the full width of the form.
    form->addRow(lbl_userNotes);
    form->addRow(txt_userNotes);

    // Enter and Esc both press Close.
    cmd_close = ctl::named(new QPushButton(QStringLiteral("&Close"), this), QStringLiteral("cmd_close"));
    cmd_close->setDefault(true);
    connect(cmd_close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmd_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // Keeps the dialog at the size its layout asks for; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Expects the constructor to have named a label for each entry of CardFields.
void frm_userSnapshot::setSnapshotCaptions()
{
    for (const CardField &f : CardFields)
        findChild<QLabel *>(QStringLiteral("lbl_") + QLatin1String(f.captionName))
            ->setText(bas_cvSQL::getFieldCaption(m_session.translationRs, QStringLiteral("tbl_user"),
                                                 QLatin1String(f.captionName)));
}

void frm_userSnapshot::ShowMe(const QString &openArgs)
{
    try {
        setSnapshotCaptions();
        setWindowTitle(QStringLiteral("Snapshot of ")
                       + bas_cvSQL::getFieldCaption(m_session.translationRs, QStringLiteral("tbl_user"),
                                                    QStringLiteral("userID"))
                       + QStringLiteral(": ") + openArgs);
        // Read only: the card never writes.
        db::Recordset rs;
        // The row is read once from front to back, so a forward-only, read-only cursor is enough.
        rs.open(QStringLiteral("SELECT * FROM tbl_user WHERE userID = '") + bas_cvFunctions::fixQuotes(openArgs)
                    + QLatin1Char('\''),
                m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        for (const CardField &f : CardFields) {
            // With no matching row each box is still written, with empty text.
            const QString text = rs.eof() ? QString() : rs.value(QLatin1String(f.column)).toString();
            const QString box = QStringLiteral("txt_") + QLatin1String(f.captionName);
            // The type decides the branch: txt_userNotes is a QPlainTextEdit, so this search gives
            // null for it and the else branch fills it.
            if (auto *line = findChild<QLineEdit *>(box))
                line->setText(text);
            else
                // Notes are stored with CR LF line ends and shown as lines.
                findChild<QPlainTextEdit *>(box)->setPlainText(QString(text).replace(QStringLiteral("\r\n"),
                                                                                     QStringLiteral("\n")));
        }
    } catch (const db::Error &e) {
        m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        return;
    }
    // The recordset went out of scope with the try block, so it is not held while the card waits
    // to be closed.
    m_session.ctx.modals.runModal(*this);
}

}
