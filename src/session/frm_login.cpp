/*
 * The constructor builds the window and ends in loadWindow, which looks for an administrator and
 * records the answer in the session's chk_adminExists. okClicked reads that flag to choose between
 * checking an existing user and writing the first administrator. Both branches then meet: the id
 * goes into the session, missing list columns are seeded, the session recordsets open and the main
 * window is built. User rows come from the back-end connection, while the last id and the
 * remembered password live in tbl_local on the local connection.
 */
#include "frm_login.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "bas_cvcrypt.h"
#include "frm_control.h"
#include "main_window_host.h"
#include "program_services.h"
#include "waiting.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using bas_cvFunctions::fixQuotes;

namespace {

// Both password boxes are made here, so they share the masked display and the limit of 15
// characters, the same as the user id's.
QLineEdit *passwordBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(15);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

// Gives a stored right the text form that SessionState::flag reads. QVariant::toBool takes 1 and
// -1 alike as true and a null variant as false.
QString flagText(const QVariant &v)
{
    return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
}

}

// The window hints keep the title bar but leave out its close button.
frm_login::frm_login(frm_control &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_session(session)
{
    setObjectName(QStringLiteral("frm_login"));
    setWindowTitle(QStringLiteral("Corvane 2003 Login"));

    lbl_pleaseType = new QLabel(QStringLiteral("Enter your User ID and Password."), this);
    lbl_pleaseType->setObjectName(QStringLiteral("lbl_pleaseType"));
    txt_UserID = new QLineEdit(this);
    txt_UserID->setObjectName(QStringLiteral("txt_UserID"));
    txt_UserID->setMaxLength(15);
    txt_password = passwordBox(this, "txt_password");
    lbl_password2 = new QLabel(QStringLiteral("Confirm  Password:"), this);
    lbl_password2->setObjectName(QStringLiteral("lbl_password2"));
    txt_password2 = passwordBox(this, "txt_password2");
    chk_rememberPass = new QCheckBox(this);
    chk_rememberPass->setObjectName(QStringLiteral("chk_rememberPass"));
    lbl_rememberPassword = new QLabel(QStringLiteral("Remember password for next login"), this);
    lbl_rememberPassword->setObjectName(QStringLiteral("lbl_rememberPassword"));
    lbl_rememberPassword->setBuddy(chk_rememberPass);
    cmd_OK = new QPushButton(QStringLiteral("OK"), this);
    cmd_OK->setObjectName(QStringLiteral("cmd_OK"));
    cmd_OK->setDefault(true);
    cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("User ID:"), this), 0, 0);
    grid->addWidget(txt_UserID, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Password:"), this), 1, 0);
    grid->addWidget(txt_password, 1, 1);
    grid->addWidget(lbl_password2, 2, 0);
    grid->addWidget(txt_password2, 2, 1);
    auto *remember = new QHBoxLayout;
    remember->addWidget(chk_rememberPass);
    remember->addWidget(lbl_rememberPassword, 1);
    grid->addLayout(remember, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmd_OK);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    // Fixed at what the rows shown need, measured again whenever the first-administrator
    // rows appear or the window takes on its final font and style.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(lbl_pleaseType);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    lbl_password2->hide();
    txt_password2->hide();

    for (QLineEdit *box : {txt_UserID, txt_password, txt_password2})
        box->installEventFilter(this);
    connect(cmd_OK, &QPushButton::clicked, this, &frm_login::okClicked);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_login::reject);

    // Has to come last, because it fills, shows and hides the widgets made above. Its message
    // boxes appear while the window is still being constructed, before it is shown.
    loadWindow();
}

// The selection waits for the next turn of the event loop: made at once, it would be cleared by
// the mouse press that gave the focus, which places the cursor afterwards. With the box as the
// timer's context, the call is dropped if the box is destroyed first.
bool frm_login::eventFilter(QObject *watched, QEvent *event)
{
    // Entering a box selects its whole text.
    if (event->type() == QEvent::FocusIn)
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

// Cancel, Escape and a close request from the window system all arrive here, since QDialog routes
// the last two to reject(). The base version is not called.
void frm_login::reject()
{
    // Leaving the login ends the program.
    m_session.ctx.programExit.endNow(0);
}

// Yes returns to loadWindow, which goes on with its next step; any other answer ends the program.
void frm_login::loadError(const QString &description, long number)
{
    const ctl::MsgAnswer answer = m_session.ctx.messages.msgBox(
        description + QStringLiteral("\n\n") + QString::number(number) + QStringLiteral("(frm_login.load)")
            + QStringLiteral("\n\nDo you wish to continue?"),
        ctl::MsgButtons::YesNo, ctl::MsgIcon::Critical);
    if (answer != ctl::MsgAnswer::Yes)
        m_session.ctx.programExit.endNow(0);
}

void frm_login::loadWindow()
{
    SessionState &state = m_session.state;
    // Set afresh at each login, because the session state outlives a restart of the session. It
    // turns True below only when CVlastLoginID is Null.
    state.chk_firstLoad = QStringLiteral("False");
    db::Recordset admins, local;
    // Each step is guarded on its own, so one failure does not skip the rest: if the remembered
    // password cannot be read, the user id filled in before it stays.
    auto attempt = [this](auto &&step) {
        try {
            step();
        } catch (const db::Error &e) {
            loadError(e.description(), e.number());
        }
    };
    attempt([&] {
        bas_cvFunctions::setCacheSize(admins);
        // Both 1 and -1 are matched because SQL Server bit columns hold true as 1 and Access
        // yes/no columns as -1.
        admins.open(QStringLiteral("SELECT userID FROM tbl_user WHERE (UserAdministrator IN (1,-1))"), m_session.dbConn);
    });
    attempt([&] { local.open(QStringLiteral("SELECT * FROM tbl_local"), m_session.localConn); });
    bool noAdministrator = true;
    attempt([&] { noAdministrator = admins.eof(); });
    if (noAdministrator) {
        // The confirmation row takes the place of the remember row, since the password typed here
        // will be set, not checked, and that branch of okClicked stores nothing in tbl_local.
        chk_rememberPass->hide();
        lbl_rememberPassword->hide();
        lbl_password2->show();
        txt_password2->show();
        state.chk_adminExists = QStringLiteral("False");
        attempt([&] {
            if (local.field(QStringLiteral("CVlastLoginID")).isNull())
                state.chk_firstLoad = QStringLiteral("True");
        });
        m_session.ctx.messages.msgBox(
            QStringLiteral("There are no administrators for this database.\n\nThe Corvane userID that you enter on the "
                           "following screen will have full permissions to the database."),
            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
    } else {
        attempt([&] {
            if (local.field(QStringLiteral("CVlastLoginID")).isNull()) {
                state.chk_firstLoad = QStringLiteral("True");
                // With no last id to offer, the first row's id is suggested. The query has no
                // ORDER BY, so which administrator that is depends on the database.
                txt_UserID->setText(admins.value(QStringLiteral("userID")).toString());
            } else {
                txt_UserID->setText(local.value(QStringLiteral("CVlastLoginID")).toString());
            }
        });
        attempt([&] {
            if (local.value(QStringLiteral("CVrememberPassword")).toBool()) {
                // When unscramblePassword gives no value the box is left empty, yet the check box
                // is still ticked.
                txt_password->setText(bas_cvcrypt::unscramblePassword(local.value(QStringLiteral("CVrememberPasswordTxt")))
                                          .value_or(QString()));
                chk_rememberPass->setChecked(true);
            }
        });
        state.chk_adminExists = QStringLiteral("True");
    }
    // Measured after the rows have been shown or hidden, because hidden widgets take no room in
    // the size hint.
    setFixedSize(sizeHint());
}

// The count is raised before it is tested: refusals 1 and 2 return the user to the id box, and the
// third (3 > 2) ends the program. The message is the same for an unknown id and a wrong password.
void frm_login::refuse()
{
    ++m_failedLogins;
    m_session.ctx.messages.msgBox(QStringLiteral("Invalid User Name or Password"), ctl::MsgButtons::OkOnly,
                                  ctl::MsgIcon::Exclamation);
    if (m_failedLogins > 2)
        m_session.ctx.programExit.endNow(0);
    txt_UserID->setFocus();
}

// Each early return leaves the dialog open for another try; accept() at the end is what closes it.
void frm_login::okClicked()
{
    // A password the stored form cannot hold is refused before anything is looked up
    // or written; the window stays open and the refusal counts as no failed login.
    if (const std::optional<QString> character = bas_cvcrypt::unstorableCharacter(txt_password->text())) {
        m_session.ctx.messages.msgBox(bas_cvcrypt::unstorableCharacterMessage(*character), ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Exclamation);
        txt_password->setFocus();
        return;
    }
    SessionState &state = m_session.state;
    const QString id = txt_UserID->text();
    // Held in an optional so that it can be ended before a message box waits for the user, not
    // only when the function returns.
    std::optional<ctl::WaitCursor> wait(std::in_place);
    try {
        if (SessionState::flag(state.chk_adminExists)) {
            db::Recordset user;
            // An id that has none of the four rights finds no row and is refused just like an
            // unknown one. The id passes through fixQuotes because it lands inside a quoted SQL
            // literal.
            user.open(QStringLiteral("SELECT * FROM tbl_user Where (UserID = '%1' And (UserAdministrator IN (1,-1) Or "
                                     "UserTech IN (1,-1) Or UserPurchaser IN (1,-1) Or UserInventory IN(1,-1)))")
                          .arg(fixQuotes(id)),
                      m_session.dbConn);
            bool accepted = false;
            if (!user.eof()) {
                state.chk_admin = flagText(user.value(QStringLiteral("userAdministrator")));
                state.chk_tech = flagText(user.value(QStringLiteral("userTech")));
                state.chk_purchaser = flagText(user.value(QStringLiteral("userPurchaser")));
                state.chk_inventory = flagText(user.value(QStringLiteral("userInventory")));
                accepted = bas_cvcrypt::passwordMatches(txt_password->text(), user.value(QStringLiteral("userPassword")));
            }
            // Closed before refuse(), so that the recordset is not held open while the message box
            // waits.
            user.close();
            if (!accepted) {
                wait.reset();
                refuse();
                return;
            }
            db::Recordset local;
            // Opened for updating, as the row is changed in place. loadWindow offers these values
            // at the next login; with the box unticked, Null replaces a password remembered
            // earlier.
            local.open(QStringLiteral("SELECT * FROM tbl_local"), m_session.localConn, db::adOpenDynamic, db::adLockOptimistic);
            local[QStringLiteral("CVlastLoginID")].setValue(id);
            local[QStringLiteral("CVrememberPassword")].setValue(chk_rememberPass->isChecked());
            // The password is kept only when the user asked for it to be remembered.
            local[QStringLiteral("CVrememberPasswordTxt")].setValue(
                chk_rememberPass->isChecked() ? bas_cvcrypt::scramblePassword(txt_password->text()) : QVariant());
            local.update();
        } else {
            // The id box already stops at 15 characters, so in practice this catches an empty id.
            if (id.isEmpty() || id.size() > 15) {
                wait.reset();
                m_session.ctx.messages.msgBox(QStringLiteral("User ID must be between 1 and 15 characters long"),
                                              ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
                txt_UserID->setFocus();
                return;
            }
            if (txt_password2->text().compare(txt_password->text(), Qt::CaseInsensitive) != 0) {
                wait.reset();
                m_session.ctx.messages.msgBox(QStringLiteral("Passwords do not match"), ctl::MsgButtons::OkOnly,
                                              ctl::MsgIcon::Exclamation);
                txt_password->setFocus();
                return;
            }
            db::Recordset user;
            // The lookup ignores rights, so an existing user without them is found and updated
            // instead of getting a second row under the same id.
            user.open(QStringLiteral("SELECT * FROM tbl_user WHERE (UserID = '%1')").arg(fixQuotes(id)), m_session.dbConn,
                      db::adOpenDynamic, db::adLockOptimistic);
            if (user.eof())
                user.addNew();
            user[QStringLiteral("userID")].setValue(id);
            user[QStringLiteral("userPassword")].setValue(bas_cvcrypt::scramblePassword(txt_password->text()));
            for (const char *right : {"userAdministrator", "userInventory", "userPurchaser", "userTech", "userActive"})
                user[QLatin1String(right)].setValue(true);
            user.update();
            state.chk_admin = state.chk_inventory = state.chk_purchaser = state.chk_tech = QStringLiteral("True");
        }

        // Must be set before openSessionRecordsets, because openListColumns selects its rows by
        // this field.
        state.txt_userID = id;
        {
            db::Recordset probe;
            probe.open(QStringLiteral("SELECT * FROM tbl_listColumns WHERE (lcUserID = '%1')").arg(fixQuotes(id)),
                       m_session.dbConn);
            // Seeding runs only when the user has no rows yet, so columns already stored are left
            // as they are.
            if (probe.eof() && !bas_cvSQL::seedListColumns(m_session, id, this, m_session.dbConn)) {
                m_session.ctx.messages.msgBox(QStringLiteral("Unexpected Error logging into Corvane (error adding user settings)"),
                                              ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
                m_session.ctx.programExit.endNow(0);
            }
        }
        openSessionRecordsets();
    } catch (const db::Error &e) {
        // An unexpected database error at login: reported, and the program ends.
        wait.reset();
        m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
        // Exit code 1 marks this end as a failure; the other exits in this window use 0.
        m_session.ctx.programExit.endNow(1);
    }
    wait.reset();
    hide();
    if (MainWindowHost *main = m_session.mainWindow()) {
        // Captioned first: the welcome of a first load is shown over it.
        main->setCaption(ctl::appTitle() + QStringLiteral(" (") + id + QLatin1Char(')'));
        main->MDIForm_LoadMe();
    }
    m_failedLogins = 0;
    // Reached after MDIForm_LoadMe has returned, so the dialog's Accepted result comes once the
    // main window is built.
    accept();
}

void frm_login::openSessionRecordsets()
{
    // Also runs when a restarted session logs in again, hence the close before the reopen. The
    // cursor location is chosen while the recordset is closed, since it takes effect at opening. A
    // static client-side cursor keeps the rows in memory and shows no later changes to the table
    // until it is requeried.
    openListColumns(m_session);
    m_session.translationRs.close();
    bas_cvFunctions::setCacheSize(m_session.translationRs);
    m_session.translationRs.setCursorLocation(db::adUseClient);
    m_session.translationRs.open(QStringLiteral("SELECT * FROM tbl_translation"), m_session.dbConn, db::adOpenStatic,
                                 db::adLockReadOnly);
}
