#include "frm_dataSheet.h"

#include "bas_cvSQL.h"
#include "data_control.h"
#include "datasheet_model.h"
#include "frm_control.h"
#include "message_service.h"
#include "window_keys.h"
#include "window_size.h"
#include "workspace.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// 6600 by 4515 twips at first, never below 5100 by 1500 twips.
const QSize DesignTwips(6600, 4515);
const QSize SmallestTwips(5100, 1500);

}

frm_dataSheet::frm_dataSheet(frm_control &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("frm_dataSheet"));
    setWindowTitle(QStringLiteral("Datasheet View"));
    // Its own connection: edits in the grid are the grid's, apart from the session's work.
    Ado_dataSheet = new db::DataControl(this);
    Ado_dataSheet->setObjectName(QStringLiteral("Ado_dataSheet"));
    dg_dataSheet = new lists::DataSheetView(this);
    dg_dataSheet->setObjectName(QStringLiteral("dg_dataSheet"));
    cmd_close = new QPushButton(QStringLiteral("Close"), this);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    lbl_cancelUpdate = new QLabel(QStringLiteral("To cancel an update on a field, press Escape.  To cancel an update for a "
                                                 "record, press Escape twice."),
                                  this);
    lbl_cancelUpdate->setObjectName(QStringLiteral("lbl_cancelUpdate"));
    lbl_cancelUpdate->setStyleSheet(QStringLiteral("color: rgb(0, 0, 192);"));
    lbl_cancelUpdate->setWordWrap(true);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbl_cancelUpdate, 1);
    bottom->addWidget(cmd_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dg_dataSheet, 1);
    layout->addLayout(bottom);
    ctl::setDesignSize(*this, DesignTwips);
    ctl::setMinimumTwips(*this, SmallestTwips);
    ctl::setDefaultButton(*this, cmd_close);

    connect(cmd_close, &QPushButton::clicked, this, &frm_dataSheet::cmd_close_Click);
}

frm_dataSheet::~frm_dataSheet() = default;

void frm_dataSheet::openQuery(const QString &connectionString, const QString &query)
{
    Ado_dataSheet->setConnectionString(connectionString);
    Ado_dataSheet->setCursorType(db::adOpenKeyset);
    Ado_dataSheet->setLockType(db::adLockOptimistic);
    Ado_dataSheet->setRecordSource(query);
    Ado_dataSheet->refresh();
    m_model = new lists::DataSheetModel(Ado_dataSheet->recordset(), this);
    dg_dataSheet->setDataSheet(m_model);
    connect(m_model, &lists::DataSheetModel::rowRefused, this, [this](long number, const QString &description) {
        m_session.ctx.messages.msgBox(QString::number(number) + QStringLiteral("\n\n") + description,
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    });
}

void frm_dataSheet::ShowMe()
{
    m_loaded = true;
    lists::placeInWorkspace(m_session, *this, m_frame, true);
    if (m_frame) {
        connect(m_frame, &QMdiSubWindow::aboutToActivate, this, &frm_dataSheet::Form_Activate);
    }
    lists::showInWorkspace(m_session, *this, m_frame, true);
    Form_Activate();
}

void frm_dataSheet::Form_Activate()
{
    // Every grid window of the user returns to the one saved layout when activated.
    bas_cvSQL::loadFormLayout(m_session, *this);
    const bool readOnly = sDataMode == QLatin1String("ReadOnly");
    if (m_model)
        m_model->setPermissions(!readOnly, !readOnly && sDataMode == QLatin1String("AllowAdd"));
    lbl_cancelUpdate->setVisible(!readOnly);
    dg_dataSheet->setFocus(Qt::OtherFocusReason);
}

bool frm_dataSheet::event(QEvent *event)
{
    // On its own (outside the workspace) the window hears of its activation itself.
    if (event->type() == QEvent::WindowActivate && !m_frame && m_loaded)
        Form_Activate();
    return QWidget::event(event);
}

void frm_dataSheet::cmd_close_Click()
{
    // A row the back-end refuses keeps the window open, its error shown, to be
    // corrected or cancelled with Escape.
    dg_dataSheet->finishEditing();
    if (m_model && !m_model->commitRow())
        return;
    close();
}

void frm_dataSheet::closeEvent(QCloseEvent *event)
{
    if (m_loaded) {
        // A row still being edited is written as the grid is left. When the back-end
        // refuses it, its error is shown; the window closes all the same, since the
        // main window closes every window before it restarts the session or ends.
        // A cell still being typed into belongs to the row.
        dg_dataSheet->finishEditing();
        if (m_model)
            m_model->commitRow();
        m_loaded = false;
        bas_cvSQL::saveFormLayout(m_session, *this);
    }
    event->accept();
}
