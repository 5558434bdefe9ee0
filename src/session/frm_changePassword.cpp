/*
 * Takes a new password typed twice and puts its scrambled form in one of two places: the row the
 * user window is showing, or straight into tbl_user. ShowMe records the user and the destination
 * and then runs the window modally; okClicked works from those fields, so the window has to be
 * opened through ShowMe. A refused or failed attempt leaves it open for another try, and only a
 * completed write closes it as accepted.
 */
#include "frm_changePassword.h"

#include "bas_cvFunctions.h"
#include "bas_cvcrypt.h"
#include "data_control.h"
#include "frm_control.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frm_changePassword::frm_changePassword(frm_control &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session)
{
    setObjectName(QStringLiteral("frm_changePassword"));
    auto box = [this](const char *name) {
        auto *b = new QLineEdit(this);
        b->setObjectName(QLatin1String(name));
        // With three digits for each character and three for the offset, 15 characters make a
        // stored form of at most 48 digits.
        b->setMaxLength(15);
        b->setEchoMode(QLineEdit::Password);
        return b;
    };
    txt_password = box("txt_password");
    txt_confirmPassword = box("txt_confirmPassword");
    cmd_ok = new QPushButton(QStringLiteral("OK"), this);
    cmd_ok->setObjectName(QStringLiteral("cmd_ok"));
    cmd_ok->setDefault(true);
    cmd_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("New Password:"), txt_password);
    form->addRow(QStringLiteral("Confirm New Password:"), txt_confirmPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmd_ok);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Comes after the layouts are filled, because the size hint is worked out from their contents.
    setFixedSize(sizeHint());

    connect(cmd_ok, &QPushButton::clicked, this, &frm_changePassword::okClicked);
    connect(cmd_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frm_changePassword::ShowMe(const QString &myUserID, const QString &whoOpened, db::DataControl *userRow)
{
    setWindowTitle(QStringLiteral("Change password for ") + myUserID);
    // A window shown a second time must not still hold the password typed before.
    txt_password->clear();
    txt_confirmPassword->clear();
    m_myUserID = myUserID;
    m_whoOpened = whoOpened;
    // Kept as a bare pointer, so the caller's row has to outlive the modal run below.
    m_userRow = userRow;
    m_session.ctx.modals.runModal(*this);
}

void frm_changePassword::okClicked()
{
    // The comparison is exact: "Abc" and "abc" are refused here, although the login ignores letter
    // case. Two empty boxes match and leave the user without a password.
    if (txt_password->text() != txt_confirmPassword->text()) {
        m_session.ctx.messages.msgBox(QStringLiteral("Passwords do not match!"), ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Exclamation);
        return;
    }
    // Tested before scrambling, which would throw a general error 5 for such a character instead
    // of naming it.
    if (const std::optional<QString> character = bas_cvcrypt::unstorableCharacter(txt_password->text())) {
        m_session.ctx.messages.msgBox(bas_cvcrypt::unstorableCharacterMessage(*character), ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Exclamation);
        txt_password->setFocus();
        return;
    }
    try {
        // For example, "A" (code 65) with a drawn offset of 10 becomes "075010".
        const QVariant scrambled = bas_cvcrypt::scramblePassword(txt_password->text());
        const QString stored = db::isNull(scrambled) ? QStringLiteral("") : scrambled.toString();
        // Without a row the password goes to the database, even when the user window is the
        // opener.
        if (m_whoOpened == QLatin1String("frm_userDetail") && m_userRow) {
            // Only the field's value is set here; no statement is run against tbl_user.
            m_userRow->recordset()[QStringLiteral("userPassword")].setValue(stored);
        } else {
            long long changed = 0;
            m_session.dbConn.execute(QStringLiteral("UPDATE tbl_user SET UserPassword = '%1' WHERE (UserID = '%2')")
                                         .arg(bas_cvFunctions::fixQuotes(stored), bas_cvFunctions::fixQuotes(m_myUserID)),
                                     &changed);
            // A user that is no longer there had nothing changed: say so, not "changed".
            if (changed != 1)
                throw db::Error(db::err::RowNotLocated,
                                QStringLiteral("The user '%1' was not found; the password was not changed.").arg(m_myUserID));
        }
    } catch (const db::Error &e) {
        // Also reports the error thrown above for a user not found, since that throw lies inside
        // the same try.
        m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        return;
    }
    m_session.ctx.messages.msgBox(QStringLiteral("Password has been changed."), ctl::MsgButtons::OkOnly,
                                  ctl::MsgIcon::Information);
    accept();
}
