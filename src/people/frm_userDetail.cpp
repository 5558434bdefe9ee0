/*
 * Builds and runs the form on which one tbl_user row is added or changed, with rules for access
 * rights and for renaming. ShowMe binds the row, notes whether it is the logged-on user's own and
 * sets up the rights, which activeRule then keeps in step with the active box. Both save buttons
 * check the user id and meet in saveUser, which stores a new user directly and sends a changed one
 * past the administrator rules to saveUserWithRename. There the copies of the id, the row and its
 * history share one transaction, and only after the commit do the session and the main window
 * follow a changed id.
 */
#include "frm_userDetail.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_numbers.h"
#include "calendar_popup.h"
#include "drop_down.h"
#include "error.h"
#include "frm_changePassword.h"
#include "frm_control.h"
#include "list_window.h"
#include "main_window_host.h"
#include "message_service.h"
#include "program_services.h"
#include "record_controls.h"
#include "waiting.h"
#include "user_ids.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace people {

namespace {

// More than a caption: saveUser compares the text of cmd_close with it to tell a new user from a
// changed one. It has to match, letter for letter, what the button shows while adding.
const QString AddClose = QStringLiteral("Add/Close");
// Serves both as the table word for captions and as one of the names given to the history block.
const QString TableWord = QStringLiteral("tbl_user");
const QString ListWindowName = QStringLiteral("frm_userList");

using ctl::addRow;
using ctl::button;
using ctl::named;
using ctl::textBox;


}

frm_userDetail &frm_userDetail::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_userDetail>(QLatin1String(WindowName), session);
}

// buildPages already binds the text boxes it makes in its loop; wireEvents binds the other
// controls and connects the buttons, so it needs every control to exist.
frm_userDetail::frm_userDetail(frm_control &session, QWidget *parent)
    : lists::DetailWindow(session, QStringLiteral("ado_userDetail"), false, parent)
{
    setWindowTitle(QStringLiteral("User Details"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    ado_userDetail = &dataControl();
    buildPages();
    wireEvents();
}

frm_userDetail::~frm_userDetail() = default;

void frm_userDetail::buildPages()
{
    tab_userDetail = named(new QTabWidget(this), QStringLiteral("tab_userDetail"));
    // The object name is the prefix chk_ and the column. setUserCaptions relies on that form when
    // it gets the column back from the name.
    const auto check = [](QWidget *parent, const QString &column) {
        return named(new QCheckBox(parent), QStringLiteral("chk_") + column);
    };

    auto *info = new QWidget;
    auto *left = new QFormLayout;
    // The text boxes of the first page, bound to their columns, in tab order.
    const struct {
        // References to the members themselves, so that the loop below can set them: assigning to
        // t.label sets lbl_userID in the first round. That the array is const does not hinder
        // this, since only the references are fixed, not what they refer to.
        QLabel *&label;
        QLineEdit *&box;
        const char *column;
        int maxLength;
    } texts[] = {
        {lbl_userID, txt_userID, "userID", 25},
        {lbl_userFname, txt_userFname, "userFname", 15},
        {lbl_userLname, txt_userLname, "userLname", 15},
        {lbl_userPhone, txt_userPhone, "userPhone", 15},
        {lbl_userExt, txt_userExt, "userExt", 8},
        {lbl_userPagerNumber, txt_userPagerNumber, "userPagerNumber", 15},
        {lbl_userCellularNumber, txt_userCellularNumber, "userCellularNumber", 15},
        {lbl_userEmail, txt_userEmail, "userEmail", 100},
    };
    // Makes, binds and lays out one box in each round. The entry userExt gives the label
    // lbl_userExt and the box txt_userExt with the length 8, bound to the column userExt. The
    // order of the entries is the order of the form's rows.
    for (const auto &t : texts) {
        const QString column = QLatin1String(t.column);
        t.label = ctl::columnLabel(info, column);
        t.box = textBox(info, QStringLiteral("txt_") + column, t.maxLength);
        bindings().bindText(t.box, column);
        selectAllOnFocus(t.box);
        addRow(left, t.label, t.box);
    }
    // Not possible before the loop, which is where lbl_userID gets its label.
    lbl_userID->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0)"));
    lbl_userDept = ctl::columnLabel(info, QStringLiteral("userDept"));
    cmb_userDept = ctl::dropDown(info, QStringLiteral("cmb_userDept"));
    lbl_userNotes = ctl::columnLabel(info, QStringLiteral("userNotes"));
    txt_userNotes = named(new QPlainTextEdit(info), QStringLiteral("txt_userNotes"));
    cmd_spell = button(info, QStringLiteral("cmd_spell"), QStringLiteral("S&pell Check"));
    chk_userActive = check(info, QStringLiteral("userActive"));
    frame_cvAccess = named(new QGroupBox(QStringLiteral("Corvane Access"), info), QStringLiteral("frame_cvAccess"));
    chk_userAdministrator = check(frame_cvAccess, QStringLiteral("userAdministrator"));
    chk_userInventory = check(frame_cvAccess, QStringLiteral("userInventory"));
    chk_userPurchaser = check(frame_cvAccess, QStringLiteral("userPurchaser"));
    chk_userTech = check(frame_cvAccess, QStringLiteral("userTech"));
    cmd_changePassword = button(frame_cvAccess, QStringLiteral("cmd_changePassword"), QStringLiteral("Change Password"));
    auto *access = new QVBoxLayout(frame_cvAccess);
    // The list type is spelled out because check boxes and a push button have different pointer
    // types, from which the compiler could not deduce a common one.
    for (QWidget *w : std::initializer_list<QWidget *>{chk_userAdministrator, chk_userInventory, chk_userPurchaser,
                                                       chk_userTech, cmd_changePassword})
        access->addWidget(w);

    addRow(left, lbl_userDept, cmb_userDept);
    left->addRow(lbl_userNotes);
    left->addRow(txt_userNotes);
    left->addRow(cmd_spell);
    auto *right = new QVBoxLayout;
    right->addWidget(chk_userActive);
    right->addWidget(frame_cvAccess);
    right->addStretch();
    auto *infoLayout = new QHBoxLayout(info);
    infoLayout->addLayout(left, 1);
    infoLayout->addLayout(right);
    // Has to stay the first page: backToKey selects index 0, and the department's lookup is given
    // the same number.
    tab_userDetail->addTab(info, QStringLiteral("User Info"));

    customFields = new lists::CustomFieldsPage(QStringLiteral("user"));
    tab_userDetail->addTab(customFields, QStringLiteral("Custom Fields"));

    auto *history = new QWidget;
    lbl_userHistory = ctl::columnLabel(history, QStringLiteral("userHistory"));
    txt_userHistory = named(new QPlainTextEdit(history), QStringLiteral("txt_userHistory"));
    // The text can be read and copied but not typed into; saveUserWithRename names this column to
    // storeWithBlock, which goes with a save of a changed user.
    txt_userHistory->setReadOnly(true);
    // Read only: drawn on the colour of an inactive border.
    QPalette inactive = txt_userHistory->palette();
    inactive.setColor(QPalette::Base, palette().color(QPalette::Inactive, QPalette::Window));
    txt_userHistory->setPalette(inactive);
    auto *historyLayout = new QVBoxLayout(history);
    historyLayout->addWidget(lbl_userHistory);
    historyLayout->addWidget(txt_userHistory, 1);
    tab_userDetail->addTab(history, QStringLiteral("History"));

    QHBoxLayout *bottom = makeButtonRow(1019, QStringLiteral("autoDetect"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tab_userDetail, 1);
    layout->addLayout(bottom);
    // A window of fixed size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    frame_cal = new ctl::CalendarPopup(this);
    frame_cal->setObjectName(QStringLiteral("frame_cal"));
    setCalendarPopup(frame_cal, frame_cal->calendar());
}

// Completes the bindings begun in buildPages and connects the signals. It runs once, from the
// constructor, as a second connection would run each handler twice.
void frm_userDetail::wireEvents()
{
    ctl::Bindings &b = bindings();
    b.bind(*cmb_userDept, QStringLiteral("userDept"));
    b.bindNote(txt_userNotes, QStringLiteral("userNotes"));
    selectAllOnFocus(txt_userNotes);
    b.bindCheck(chk_userActive, QStringLiteral("userActive"));
    b.bindCheck(chk_userAdministrator, QStringLiteral("userAdministrator"));
    b.bindCheck(chk_userInventory, QStringLiteral("userInventory"));
    b.bindCheck(chk_userPurchaser, QStringLiteral("userPurchaser"));
    b.bindCheck(chk_userTech, QStringLiteral("userTech"));
    b.bindNote(txt_userHistory, QStringLiteral("userHistory"));
    customFields->wire(m_session, *this, *tab_userDetail);

    using bas_cvFunctions::lookupDropDown;
    lookupDropDown(m_session, *cmb_userDept, 30, QStringLiteral("department"), lbl_userDept, tab_userDetail, 0);

    // Closing the window, saved or not, refills the user list.
    setListWindowName(ListWindowName);

    // The rule runs whenever the box's value changes, by a click or by the row shown.
    connect(chk_userActive, &QCheckBox::toggled, this, &frm_userDetail::activeRule);
    connect(cmd_add, &QPushButton::clicked, this, &frm_userDetail::cmd_add_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_userDetail::cmd_close_Click);
    connect(cmd_changePassword, &QPushButton::clicked, this, &frm_userDetail::cmd_changePassword_Click);
    connect(cmd_spell, &QPushButton::clicked, this, &frm_userDetail::cmd_spell_Click);
}

void frm_userDetail::ShowMe(const QString &myOpenArgs)
{
    // The mode word is compared exactly: any other word, "editmode" too, adds.
    const bool editing = myOpenArgs == QLatin1String("EditMode");
    // Captions and lists come first, then the row, then the mode. The rights come last, because
    // they are written into the row that is current by then: the selected user's, or the blank one
    // from addNew.
    const bool opened = openRow(QLatin1String(WindowName), [&] {
        setUserCaptions();
        fillUserCombos();
        // Both modes read the list's row; a new row does not use it.
        bindRow(QStringLiteral("SELECT * FROM tbl_user WHERE userID = '")
                + bas_cvFunctions::fixQuotes(lists::selectedKeyOf(ListWindowName)) + QLatin1Char('\''));
        setEditing(editing);
        // Decided while the box still shows the id as stored. If ANN is logged on and later types
        // ANNA over her own id, the flag stays true, and saving can tell that the session has to
        // follow.
        m_editingSelf = editing && isLoggedOnUser(m_session, txt_userID->text());
        if (!editing)
            ado_userDetail->recordset().addNew();
        initUserRights(!editing);
        return true;
    });
    if (opened)
        showOpened(txt_userID);
}

void frm_userDetail::setUserCaptions()
{
    bas_cvFunctions::captionColumnLabels(m_session, *this, QStringLiteral("user"), TableWord);
    // Cutting four characters takes off the prefix: chk_userTech becomes userTech, the column
    // whose caption is looked up.
    for (QCheckBox *box : findChildren<QCheckBox *>())
        box->setText(bas_cvSQL::getFieldCaption(m_session.translationRs, TableWord, box->objectName().mid(4)));
}

void frm_userDetail::fillUserCombos()
{
    // A window given another user starts its lists afresh.
    cmb_userDept->clear();
    // Both fillings share one try: if the departments cannot be read, the custom fields' lists are
    // not filled either.
    try {
        bas_cvFunctions::fillFromQuery(m_session,
                                       QStringLiteral("SELECT DISTINCT Department FROM Department WHERE "
                                                      "(DepartmentActive IN(1,-1)) ORDER BY Department"),
                                       [this](const QString &value) { cmb_userDept->addItem(value); });
        customFields->fillDropDowns(m_session);
    } catch (const db::Error &e) {
        // The window opens with the lists as far as they were filled.
        showError(e);
    }
}

// Sets the starting state of a row, for ShowMe in both modes and for saveUser after each added
// user. An error from the writes is not caught here but goes to the caller.
void frm_userDetail::initUserRights(bool addMode)
{
    if (addMode) {
        db::Recordset &rs = ado_userDetail->recordset();
        // A new user starts active and without any right. The values are written out as false
        // rather than left null, and into the row rather than the boxes.
        for (const char *right : {"userAdministrator", "userInventory", "userPurchaser", "userTech"})
            rs.field(QLatin1String(right)).setValue(false);
        rs.field(QStringLiteral("userActive")).setValue(true);
    }
    // Opened on an inactive user the rights show disabled, and any right stored on
    // that user is taken away in the window (stored so only if the user saves).
    activeRule();
    backToKey();
}

// Runs on each change of the active box and once from initUserRights, as a box that already has
// the right state sends no signal. Clearing the box takes the held rights away; ticking it again
// only enables their boxes and does not bring the rights back.
void frm_userDetail::activeRule()
{
    const bool active = chk_userActive->isChecked();
    for (QCheckBox *box : {chk_userAdministrator, chk_userInventory, chk_userPurchaser, chk_userTech})
        box->setEnabled(active);
    // The box can change while no row is current, for instance before the first binding. Then the
    // boxes are enabled or disabled, and there is nothing to write.
    db::Recordset &rs = ado_userDetail->recordset();
    if (active || !rs.isOpen() || rs.eof() || rs.bof())
        return;
    try {
        // Only a right that is held is written, so that opening an inactive user
        // without rights leaves the row unedited.
        for (const char *right : {"userAdministrator", "userTech", "userInventory", "userPurchaser"}) {
            db::Field field = rs.field(QLatin1String(right));
            // A null right counts as not held. For an inactive user with userAdministrator true,
            // userTech null and the other two false, only userAdministrator is written.
            if (!db::isNull(field.value()) && field.value().toBool())
                field.setValue(false);
        }
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Commits the typing first, then tests the text in the box. The message comes from the caller,
// since the two buttons word it differently.
bool frm_userDetail::userIDGiven(const QString &missing)
{
    commitPendingEdits();
    return fieldGiven(QStringLiteral("userID"), txt_userID->text(), *txt_userID, missing);
}

void frm_userDetail::cmd_add_Click()
{
    // Guards the check alone, where committing the typing may throw; saveUser deals with its own
    // errors.
    try {
        if (!userIDGiven(requiredMessage(*lbl_userID)))
            return;
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    saveUser(false);
}

void frm_userDetail::cmd_close_Click()
{
    try {
        if (!userIDGiven(QStringLiteral("UserID is a required field.")))
            return;
    } catch (const db::Error &e) {
        saveRefused(e);
        return;
    }
    // Reached only with an id given. The argument makes a newly stored user end in unload instead
    // of the next blank row.
    saveUser(true);
}

// Takes one of two roads by the caption of cmd_close. The argument matters only for a new user; a
// changed one is always stored by saveUserWithRename, which unloads the window itself.
void frm_userDetail::saveUser(bool closeAfterSave)
{
    db::Recordset &rs = ado_userDetail->recordset();
    if (cmd_close->text() == AddClose) {
        // A new user is stored plainly, without history: its row is its first state.
        try {
            bas_cvFunctions::blanksToNull(rs);
            rs.update();
        } catch (const db::Error &e) {
            // The error goes to the handler that fits the button pressed. Either way the function
            // ends here, so the window is not unloaded and no next row is begun.
            if (closeAfterSave)
                saveRefused(e);
            else
                addRefused(e);
            return;
        }
        if (closeAfterSave) {
            unload();
            return;
        }
        // Without a next row there is nothing for initUserRights to write the starting rights
        // into.
        if (!startNextRow())
            return;
        try {
            initUserRights(true);
        } catch (const db::Error &e) {
            showError(e);
        }
        return;
    }

    try {
        const db::Field id = rs.field(QStringLiteral("userID"));
        // Compared exactly, as saveUserWithRename does when it works the same thing out again, so
        // the rule below and the update of the copies agree on what a rename is.
        const bool renamed = id.value().toString() != id.originalValue().toString();
        // The right as stored, beside the right about to be stored. Only going from held to not
        // held calls for the question below; a null on the new side counts as not held, and a null
        // on the stored side asks nothing.
        const QVariant wasAdmin = rs.field(QStringLiteral("userAdministrator")).originalValue();
        const QVariant isAdmin = rs.value(QStringLiteral("userAdministrator"));
        // Tested before the question about the only administrator, so renaming one's own id never
        // leads there: the right is set again and the save goes on.
        if (m_editingSelf && renamed) {
            // Whoever renames their own id keeps the administrator right, whatever its
            // box shows: the session goes on under the new id.
            rs.field(QStringLiteral("userAdministrator")).setValue(true);
        } else if (!db::isNull(wasAdmin) && wasAdmin.toBool() && (db::isNull(isAdmin) || !isAdmin.toBool())
                   && bas_cvSQL::countLoginUsers(m_session, true) == 1) {
            // Upper case in the message only; the row keeps the id as typed.
            const QString shown = txt_userID->text().toUpper();
            // The second button, No, is the default, so that pressing Enter by habit does not
            // remove the last administrator.
            const ctl::MsgAnswer answer = m_session.ctx.messages.msgBox(
                QStringLiteral("'") + shown + QStringLiteral("' is the only administrator defined for Corvane.\r\n\r\n")
                    + QStringLiteral("After removing administrative Access for '") + shown
                    + QStringLiteral("', Corvane will close.  The next time you start Corvane, you will prompted for a "
                                     "new User ID that will have full Access to Corvane.\r\n\r\n"
                                     "Do you wish to continue to make these changes and close Corvane"),
                ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2);
            // Any other answer stores nothing. The window stays open with the changes still in its
            // row, and the next save asks again.
            if (answer != ctl::MsgAnswer::Yes)
                return;
            // The administrator right is already off in the row, so with these three the user is
            // stored without any of the four rights.
            for (const char *right : {"userTech", "userPurchaser", "userInventory"})
                rs.field(QLatin1String(right)).setValue(false);
            // The program ends only after a committed save. If it was refused, the error has been
            // reported and the session goes on.
            if (saveUserWithRename())
                m_session.ctx.programExit.endNow(0);
            return;
        }
    } catch (const db::Error &e) {
        saveRefused(e);
        return;
    }
    saveUserWithRename();
}

// Stores a changed user, renamed or not. True means committed and unloaded; false means that
// nothing was stored, the refusal was reported and the session still has its old id.
bool frm_userDetail::saveUserWithRename()
{
    db::Recordset &rs = ado_userDetail->recordset();
    // Declared outside the try because the session needs both after the commit.
    QString newID;
    bool renamed = false;
    try {
        ctl::WaitCursor wait;
        const db::Field id = rs.field(QStringLiteral("userID"));
        // The id as read from the table, which is what the copies still hold and what the updates
        // must search for.
        const QString oldID = id.originalValue().toString();
        newID = id.value().toString();
        // A change of letter case alone is a rename too: the copies take the new spelling.
        renamed = newID != oldID;
        // The copies, the row and its history block go in together or not at all;
        // leaving this block without the commit rolls every statement back. The block
        // is made after the rights rules, so that it lists what is stored.
        db::Transaction transaction(m_session.dbConn);
        if (renamed) {
            // Each pair names a table and a column that holds user ids. Renaming ANN to ANNA runs,
            // for each pair, an UPDATE that sets the column to 'ANNA' where it equals 'ANN'.
            for (const auto &[table, column] : UserIDCopies) {
                const QString c = QLatin1String(column);
                m_session.dbConn.execute(QStringLiteral("UPDATE ") + QLatin1String(table) + QStringLiteral(" SET ") + c
                                         + QStringLiteral("='") + bas_cvFunctions::fixQuotes(newID)
                                         + QStringLiteral("' WHERE(") + c + QStringLiteral("='")
                                         + bas_cvFunctions::fixQuotes(oldID) + QStringLiteral("')"));
            }
        }
        // The session's id passed here is still the old one, even while that very id is being
        // renamed; it changes only after the commit.
        bas_changeHistory::storeWithBlock(m_session.dbConn, rs, m_session.translationRs,
                                          {QStringLiteral("tbl_user"), TableWord, QStringLiteral("userID"),
                                           QStringLiteral("userHistory")},
                                          m_session.state.txt_userID, QStringLiteral("userPassword"));
        transaction.commit();
    } catch (const db::Error &e) {
        saveRefused(e);
        return false;
    }
    // Only a committed rename moves the session to the new id: a refused one leaves it
    // on the id that still exists.
    if (m_editingSelf && renamed) {
        m_session.state.txt_userID = newID;
        // A session without a main window has no caption to bring up to date.
        if (MainWindowHost *main = m_session.mainWindow())
            main->setCaption(ctl::appTitle() + QStringLiteral(" (") + newID + QLatin1Char(')'));
        // The session's list columns were read under the old id.
        try {
            openListColumns(m_session);
        } catch (const db::Error &e) {
            // Shown and nothing more: the rename is already committed, so a failure to read the
            // columns must not report the save as refused, and the window still unloads.
            showError(e);
        }
    }
    // Comes after the session has taken the new id, so that whatever the closing sets off, such as
    // refilling the user list, already finds it.
    unload();
    return true;
}

void frm_userDetail::cmd_changePassword_Click()
{
    // The dialog is handed the id from the box, so an empty one is turned back here, with the
    // focus put where it has to be typed.
    if (txt_userID->text().isEmpty()) {
        m_session.ctx.messages.msgBox(QStringLiteral("You have not entered a userID"), ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Information);
        txt_userID->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The new password goes into this window's row, stored only when the window saves.
    frm_changePassword dialog(m_session, this);
    // The dialog gets this window's data control, not a copy of the row. It is a local object and
    // is gone when the handler returns.
    dialog.ShowMe(txt_userID->text(), QLatin1String(WindowName), ado_userDetail);
}

void frm_userDetail::cmd_spell_Click()
{
    spellCheckNote(*txt_userNotes, QStringLiteral("userNotes"));
}

// While the window is still hidden only the page is chosen; ShowMe passes the id box to showOpened
// for the focus.
void frm_userDetail::backToKey()
{
    tab_userDetail->setCurrentIndex(0);
    if (isVisible())
        txt_userID->setFocus(Qt::OtherFocusReason);
}

// The flag holds for one opening only. Clearing it keeps the rules for one's own id from reaching
// the next user shown in this window.
void frm_userDetail::unloaded()
{
    m_editingSelf = false;
}

}
