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
#include "workspace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace software {

namespace {

const QString Table = QStringLiteral("DetectableSoftware");

template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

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
    : ctl::RecordWindow(session.sharedConnections(), QStringLiteral("ado_dsDetail"), parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Software Signature Details"));
    setListWindowName(QLatin1String(frm_dsList::WindowName));

    auto *frame = new QGroupBox(this);
    lbl_dsEXE = named(new QLabel(frame), "lbl_dsEXE");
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

    cmd_help = named(new QToolButton(this), "cmd_help");
    cmd_help->setToolTip(QStringLiteral("Help"));
    cmd_help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    cmd_add = named(new QPushButton(QStringLiteral("Add"), this), "cmd_add");
    cmd_close = named(new QPushButton(QStringLiteral("Change/Close"), this), "cmd_close");
    cmd_cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmd_cancel");
    setCausesValidation(cmd_cancel, false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    for (QPushButton *b : {cmd_add, cmd_close, cmd_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // A fixed border: the window takes the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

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
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_dsDetail::cmd_cancel_Click);
    connect(cmd_help, &QToolButton::clicked, this, [this] { m_session.ctx.help.showTopic(1011); });
}

frm_dsDetail::~frm_dsDetail() = default;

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

void frm_dsDetail::ShowMe(const QString &myOpenArgs)
{
    const bool editing = myOpenArgs == QLatin1String("EditMode");
    {
        ctl::WaitCursor wait;
        try {
            // Opened again on another signature: the caller has asked about the change.
            if (dataControl().editMode() != db::adEditNone)
                dataControl().recordset().cancelUpdate();
            setObjectName(QLatin1String(WindowName));
            m_unloading = false;
            lists::placeInWorkspace(m_session, *this, m_frame, true);
            bas_cvSQL::loadFormLayout(m_session, *this);
            setSignatureCaptions();
            QString key;
            if (frm_dsList *list = loadedList())
                key = list->ctList1->cellText(list->ctList1->currentRow(), 1);
            dataControl().setConnectionString(m_session.dbConn.connectionString());
            dataControl().setRecordSource(QStringLiteral("SELECT * FROM DetectableSoftware WHERE dsEXE = '")
                                          + bas_cvFunctions::fixQuotes(key) + QLatin1Char('\''));
            dataControl().refresh();
            cmd_close->setText(editing ? QStringLiteral("Change/Close") : QStringLiteral("Add/Close"));
            cmd_add->setVisible(!editing);
            if (!editing)
                startNewSignature();
        } catch (const db::Error &e) {
            showError(e);
            // The window is not shown: it goes, with the frame made for it.
            m_unloading = true;
            setObjectName(QString());
            if (m_frame)
                m_frame->deleteLater();
            else
                deleteLater();
            return;
        }
    }
    lists::showInWorkspace(m_session, *this, m_frame, true);
    txt_dsEXE->setFocus(Qt::OtherFocusReason);
}

void frm_dsDetail::startNewSignature()
{
    // A signature entered by hand is protected: the next signature file keeps it.
    db::Recordset &rs = dataControl().recordset();
    rs.addNew();
    rs.field(QStringLiteral("dsOverride")).setValue(false);
    rs.field(QStringLiteral("dsProtect")).setValue(true);
    rs.field(QStringLiteral("dsFlag")).setValue(false);
    rs.field(QStringLiteral("dsIgnore")).setValue(false);
}

bool frm_dsDetail::saveSignature()
{
    commitPendingEdits();
    db::Recordset &rs = dataControl().recordset();
    const QVariant key = rs.value(QStringLiteral("dsEXE"));
    if (db::isNull(key) || key.toString().isEmpty() || txt_dsEXE->text().isEmpty()) {
        m_session.ctx.messages.msgBox(lbl_dsEXE->text() + QStringLiteral(" is a required field."), ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Information);
        txt_dsEXE->setFocus(Qt::OtherFocusReason);
        return false;
    }
    bas_cvFunctions::blanksToNull(rs);
    rs.update();
    markListForRequery();
    return true;
}

void frm_dsDetail::markListForRequery()
{
    if (frm_dsList *list = loadedList())
        list->pubNeedRequery = true;
}

void frm_dsDetail::cmd_add_Click()
{
    try {
        if (!saveSignature())
            return;
    } catch (const db::Error &e) {
        // The typed row stays, to be corrected (a key that exists already) or cancelled.
        showError(e);
        txt_dsEXE->setFocus(Qt::OtherFocusReason);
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
    txt_dsEXE->setFocus(Qt::OtherFocusReason);
}

void frm_dsDetail::cmd_close_Click()
{
    try {
        if (!saveSignature())
            return;
    } catch (const db::Error &e) {
        const ctl::MsgAnswer answer = m_session.ctx.messages.msgBox(
            QString::number(e.number()) + QStringLiteral("\n\n") + e.description()
                + QStringLiteral("\n\nDo you wish to cancel this update and close the form?"),
            ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2);
        if (answer == ctl::MsgAnswer::Yes)
            cmd_cancel_Click();
        else
            txt_dsEXE->setFocus(Qt::OtherFocusReason);
        return;
    }
    unload();
}

void frm_dsDetail::cmd_cancel_Click()
{
    try {
        if (dataControl().editMode() != db::adEditNone)
            dataControl().recordset().cancelUpdate();
    } catch (const db::Error &) {
        // Nothing is written; the window goes either way.
    }
    unload();
}

void frm_dsDetail::unload()
{
    m_unloading = true;
    lists::closeInWorkspace(*this, m_frame);
}

void frm_dsDetail::closeEvent(QCloseEvent *event)
{
    if (!m_unloading) {
        // The window's own close box asks as Esc does while the signature has changes.
        int key = 27;
        if (bas_cvFunctions::detailKeyPress(m_session, key, &dataControl()) != QLatin1String("close")) {
            event->ignore();
            return;
        }
        try {
            if (dataControl().editMode() != db::adEditNone)
                dataControl().recordset().cancelUpdate();
        } catch (const db::Error &) {
        }
    }
    m_unloading = true;
    bas_cvSQL::saveFormLayout(m_session, *this);
    // Unloaded: the window answers to its name no more.
    setObjectName(QString());
    ctl::RecordWindow::closeEvent(event);
}

void frm_dsDetail::previewKeyPress(int &keyAscii, const QKeyEvent &)
{
    if (bas_cvFunctions::detailKeyPress(m_session, keyAscii, &dataControl()) == QLatin1String("close")) {
        keyAscii = 0;
        cmd_cancel_Click();
    }
}

void frm_dsDetail::showError(const db::Error &e)
{
    m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

}
