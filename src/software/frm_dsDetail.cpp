/*
 * Edits one DetectableSoftware row through widgets bound to the base window's data control. ShowMe
 * opens the recordset and, for a new signature, adds a row with default flags. Both commands then
 * go through saveSignature: Add refills the list and starts another row, Close unloads the window.
 * The signature list is looked up by name at each use, and when none is loaded the marking and
 * refilling are simply left out.
 */
#include "frm_dsDetail.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "error.h"
#include "frm_control.h"
#include "frm_dsList.h"
#include "list_control.h"
#include "message_service.h"
#include "waiting.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace software {

namespace {

const QString Table = QStringLiteral("DetectableSoftware");

// Returns the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Gives null when no list is loaded or the window found has another type. Callers ask each time
// instead of keeping a pointer to a window that may close.
frm_dsList *loadedList()
{
    return qobject_cast<frm_dsList *>(ctl::findForm(QLatin1String(frm_dsList::WindowName)));
}

}

frm_dsDetail &frm_dsDetail::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_dsDetail>(QLatin1String(WindowName), session);
}

frm_dsDetail::frm_dsDetail(frm_control &session, QWidget *parent)
    : lists::DetailWindow(session, QStringLiteral("ado_dsDetail"), true, parent)
{
    setWindowTitle(QStringLiteral("Software Signature Details"));
    setListWindowName(QLatin1String(frm_dsList::WindowName));

    auto *frame = new QGroupBox(this);
    lbl_dsEXE = named(new QLabel(frame), "lbl_dsEXE");
    // The palette is copied, changed and set back, so only this label turns red; it marks the key,
    // without which saveSignature writes nothing.
    QPalette keyColour = lbl_dsEXE->palette();
    keyColour.setColor(QPalette::WindowText, QColor(192, 0, 0));
    lbl_dsEXE->setPalette(keyColour);
    txt_dsEXE = named(new QLineEdit(frame), "txt_dsEXE");
    txt_dsEXE->setMaxLength(30);
    lbl_dsProduct = named(new QLabel(frame), "lbl_dsProduct");
    txt_dsProduct = named(new QLineEdit(frame), "txt_dsProduct");
    txt_dsProduct->setMaxLength(70);
    txt_dsProduct->setMinimumWidth(320);
    chk_dsProtect = named(new QCheckBox(frame), "chk_dsProtect");
    chk_dsOverride = named(new QCheckBox(frame), "chk_dsOverride");
    chk_dsIgnore = named(new QCheckBox(frame), "chk_dsIgnore");
    chk_dsFlag = named(new QCheckBox(frame), "chk_dsFlag");
    auto *grid = new QGridLayout(frame);
    grid->addWidget(lbl_dsEXE, 0, 0);
    grid->addWidget(txt_dsEXE, 0, 1, 1, 2);
    grid->addWidget(lbl_dsProduct, 1, 0);
    grid->addWidget(txt_dsProduct, 1, 1, 1, 2);
    grid->addWidget(chk_dsProtect, 2, 1);
    grid->addWidget(chk_dsOverride, 2, 2);
    grid->addWidget(chk_dsIgnore, 3, 1);
    grid->addWidget(chk_dsFlag, 3, 2);

    QHBoxLayout *buttons = makeButtonRow(1011, QStringLiteral("Change/Close"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // A fixed border: the window takes the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // These calls only tie widgets to column names. The row comes later, from bindRow in ShowMe,
    // so the bindings are in place before there is data.
    bindings().bindText(txt_dsEXE, QStringLiteral("dsEXE"));
    bindings().bindText(txt_dsProduct, QStringLiteral("dsProduct"));
    bindings().bindCheck(chk_dsProtect, QStringLiteral("dsProtect"));
    bindings().bindCheck(chk_dsOverride, QStringLiteral("dsOverride"));
    bindings().bindCheck(chk_dsIgnore, QStringLiteral("dsIgnore"));
    bindings().bindCheck(chk_dsFlag, QStringLiteral("dsFlag"));
    selectAllOnFocus(txt_dsEXE);
    selectAllOnFocus(txt_dsProduct);

    connect(cmd_add, &QPushButton::clicked, this, &frm_dsDetail::cmd_add_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_dsDetail::cmd_close_Click);
}

frm_dsDetail::~frm_dsDetail() = default;

// Called at each opening rather than from the constructor, so the captions follow the session's
// translation recordset as it is then.
void frm_dsDetail::setSignatureCaptions()
{
    const auto caption = [this](const char *column) {
        return bas_cvSQL::getFieldCaption(m_session.translationRs, Table, QLatin1String(column));
    };
    lbl_dsEXE->setText(caption("dsEXE"));
    lbl_dsProduct->setText(caption("dsProduct"));
    chk_dsIgnore->setText(caption("dsIgnore"));
    chk_dsProtect->setText(caption("dsProtect"));
    chk_dsOverride->setText(caption("dsOverride"));
    chk_dsFlag->setText(caption("dsFlag"));
}

// The preparation runs inside the callback given to openRow, and the window is shown only if that
// reports success. The word is compared with its case: "EditMode" edits, while "editmode" starts a
// new signature.
void frm_dsDetail::ShowMe(const QString &myOpenArgs)
{
    const bool editing = myOpenArgs == QLatin1String("EditMode");
    const bool opened = openRow(QLatin1String(WindowName), [&] {
        setSignatureCaptions();
        QString key;
        if (frm_dsList *list = loadedList())
            key = list->ctList1->cellText(list->ctList1->currentRow(), 1);
        // The query runs in add mode as well, because startNewSignature needs an open recordset to
        // add its row to, whatever row the key finds.
        bindRow(QStringLiteral("SELECT * FROM DetectableSoftware WHERE dsEXE = '") + bas_cvFunctions::fixQuotes(key)
                + QLatin1Char('\''));
        setEditing(editing);
        if (!editing)
            startNewSignature();
        return true;
    });
    if (opened)
        showOpened(txt_dsEXE);
}

void frm_dsDetail::startNewSignature()
{
    // A signature entered by hand is protected: the next signature file keeps it.
    db::Recordset &rs = dataControl().recordset();
    // This must come first: it moves to a new row, and the values below go into that row. Set
    // before it, they would change the row the query found. All four flags get a value, so no
    // check box starts from a Null.
    rs.addNew();
    rs.field(QStringLiteral("dsOverride")).setValue(false);
    rs.field(QStringLiteral("dsProtect")).setValue(true);
    rs.field(QStringLiteral("dsFlag")).setValue(false);
    rs.field(QStringLiteral("dsIgnore")).setValue(false);
}

// The order matters. Typed text has to reach the row before the key is tested, and blanks have to
// become Null before update writes them. A refused update throws past markListForRequery, so the
// list is marked only for a change that was stored.
bool frm_dsDetail::saveSignature()
{
    commitPendingEdits();
    if (!fieldGiven(QStringLiteral("dsEXE"), *txt_dsEXE, *lbl_dsEXE))
        return false;
    db::Recordset &rs = dataControl().recordset();
    bas_cvFunctions::blanksToNull(rs);
    rs.update();
    markListForRequery();
    return true;
}

// The flag does not refill the list; it makes that window requery the session's signature
// recordset when it closes.
void frm_dsDetail::markListForRequery()
{
    if (frm_dsList *list = loadedList())
        list->pubNeedRequery = true;
}

void frm_dsDetail::cmd_add_Click()
{
    // Three separate try blocks, since each failure has its own outcome: a refused save ends the
    // command, a failed refill is passed over because the signature is already stored, and a
    // failed start of the next row is shown.
    try {
        if (!saveSignature())
            return;
    } catch (const db::Error &e) {
        // A key that exists already, to be corrected.
        addRefused(e);
        return;
    }
    if (frm_dsList *list = loadedList()) {
        try {
            list->ListBoxSource();
        } catch (const db::Error &) {
            // The list shows the new signature at its next fill.
        }
    }
    try {
        startNewSignature();
    } catch (const db::Error &e) {
        showError(e);
    }
    // Reached even when the next row could not be started, so the cursor returns to the key either
    // way.
    txt_dsEXE->setFocus(Qt::OtherFocusReason);
}

// Saves before closing. With the key emptied, saveSignature gives false and the window stays open;
// a refusal by the back-end keeps it open too.
void frm_dsDetail::cmd_close_Click()
{
    try {
        if (!saveSignature())
            return;
    } catch (const db::Error &e) {
        saveRefused(e);
        return;
    }
    unload();
}

// Tells the base window which field holds the key, something it cannot know for itself.
void frm_dsDetail::backToKey()
{
    txt_dsEXE->setFocus(Qt::OtherFocusReason);
}

}
