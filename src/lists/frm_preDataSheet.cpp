/*
 * Collects the choice of rows, columns and edit mode for a list's raw grid, joins them into one
 * SELECT and hands that to a new grid window. A list window calls open, fills the four public
 * strings and then calls ShowMe; the strings must be complete by the time View is pressed, because
 * dataSheetQuery joins them as they stand. The first ShowMe of a loaded window names it, places it
 * and loads its layout, and later calls just show it again. View hides the window with strings and
 * choices intact, while closing it saves the layout and clears the strings.
 */
#include "frm_preDataSheet.h"

#include "bas_cvSQL.h"
#include "bas_listBox.h"
#include "error.h"
#include "frm_control.h"
#include "frm_dataSheet.h"
#include "message_service.h"
#include "pictures.h"
#include "waiting.h"
#include "window_keys.h"
#include "window_registry.h"
#include "workspace.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The object name open searches for. ShowMe sets it and closeEvent clears it, so it marks a window
// that is loaded.
const QString WindowName = QStringLiteral("frm_preDataSheet");

// The box gets its layout here because option adds buttons through frame->layout(), which would be
// null otherwise.
QGroupBox *frame(QWidget *parent, const QString &caption)
{
    auto *f = new QGroupBox(caption, parent);
    new QVBoxLayout(f);
    return f;
}

// Qt makes radio buttons with the same parent exclusive, so parenting each one to its group box
// keeps the three choices independent of each other.
QRadioButton *option(QGroupBox *frame, const char *name, const QString &caption, bool chosen = false)
{
    auto *o = new QRadioButton(caption, frame);
    o->setObjectName(QLatin1String(name));
    o->setChecked(chosen);
    frame->layout()->addWidget(o);
    return o;
}

}

frm_preDataSheet::frm_preDataSheet(frm_control &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Datasheet Options"));
    // CustomizeWindowHint switches off the default title bar hints, so just the title and close
    // button named here appear.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    lbl_caution = new QLabel(QStringLiteral("Take caution when editing data through the datasheet.  Unlike the forms, this "
                                            "method doesn't validate nor format the data.  Usually, you would only want to "
                                            "use this mode to quickly update the values of a single field."),
                             this);
    lbl_caution->setObjectName(QStringLiteral("lbl_caution"));
    lbl_caution->setWordWrap(true);
    lbl_caution->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));

    QGroupBox *filters = frame(this, QStringLiteral("Filter Options"));
    opt_appliedFilters = option(filters, "opt_appliedFilters", QStringLiteral("Show list with &applied filters"), true);
    opt_noFilters = option(filters, "opt_noFilters", QStringLiteral("Show list with &no filters"));
    QGroupBox *fields = frame(this, QStringLiteral("Field Options"));
    opt_listFields = option(fields, "opt_listFields", QStringLiteral("Show fields in &list"), true);
    opt_allFields = option(fields, "opt_allFields", QStringLiteral("Show all fields for &underlying table"));
    QGroupBox *view = frame(this, QStringLiteral("View Options"));
    opt_EditMode = option(view, "opt_EditMode", QStringLiteral("Edit"), true);
    opt_ReadOnly = option(view, "opt_ReadOnly", QStringLiteral("Read Only"));
    opt_EditAdd = option(view, "opt_EditAdd", QStringLiteral("Edit/Add"));

    cmd_View = new QPushButton(QStringLiteral("&View"), this);
    cmd_View->setObjectName(QStringLiteral("cmd_View"));
    cmd_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    cmd_help = new QPushButton(this);
    cmd_help->setObjectName(QStringLiteral("cmd_help"));
    cmd_help->setToolTip(QStringLiteral("Help"));
    cmd_help->setIcon(ctl::helpIcon());

    auto *grid = new QGridLayout;
    grid->addWidget(filters, 0, 0);
    grid->addWidget(fields, 1, 0);
    grid->addWidget(view, 0, 1, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    buttons->addWidget(cmd_View);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl_caution);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ctl::setDefaultButton(*this, cmd_View);
    ctl::setCancelButton(*this, cmd_cancel);

    connect(cmd_View, &QPushButton::clicked, this, &frm_preDataSheet::cmd_View_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_preDataSheet::cmd_cancel_Click);
    connect(cmd_help, &QPushButton::clicked, this, &frm_preDataSheet::cmd_help_Click);
}

frm_preDataSheet::~frm_preDataSheet() = default;

frm_preDataSheet &frm_preDataSheet::open(frm_control &session)
{
    // The window is found by its object name, which ShowMe assigns, so call ShowMe after open and
    // before the next open.
    if (auto *loaded = qobject_cast<frm_preDataSheet *>(ctl::findForm(WindowName)))
        return *loaded;
    auto *window = new frm_preDataSheet(session);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return *window;
}

void frm_preDataSheet::ShowMe()
{
    // Runs once per load. closeEvent resets the flag, which pairs each layout load with one save.
    if (!m_loaded) {
        m_loaded = true;
        setObjectName(WindowName);
        lists::placeInWorkspace(m_session, *this, m_frame, true);
        bas_cvSQL::loadFormLayout(m_session, *this);
    }
    lists::showInWorkspace(m_session, *this, m_frame, true);
}

// sWhere follows the select text with no space added, so it must bring its own leading space:
// sTable "Parts" and sWhere " WHERE Qty > 5" give "SELECT * FROM Parts WHERE Qty > 5", then a
// space and the order clause. With no filters chosen the WHERE part is simply empty.
QString frm_preDataSheet::dataSheetQuery() const
{
    const QString select = opt_allFields->isChecked() ? QStringLiteral("SELECT * FROM ") + sTable : sSelect;
    const QString where = opt_appliedFilters->isChecked() ? sWhere : QString();
    // The list's order in every case, written as the list's own query writes it.
    return select + where + QLatin1Char(' ') + bas_listBox::orderForEngine(m_session, sSort);
}

void frm_preDataSheet::cmd_View_Click()
{
    // Each View its own window, with its own query and mode.
    auto *grid = new frm_dataSheet(m_session);
    // The grid has no parent, so closing it is what frees it once it has been shown.
    grid->setAttribute(Qt::WA_DeleteOnClose);
    try {
        // Scoped to the try block, so the wait cursor object is destroyed before the catch block
        // opens its message box.
        ctl::WaitCursor wait;
        grid->openQuery(m_session.dbConn.connectionString(), dataSheetQuery());
    } catch (const db::Error &e) {
        // The grid was never shown, so no close will free it. The options window stays up with its
        // choices, ready for another attempt.
        delete grid;
        m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        return;
    }
    // Set after the query has opened and before the grid is shown. Edit is the remaining case when
    // neither of the other two buttons is checked.
    grid->sDataMode = opt_ReadOnly->isChecked() ? QStringLiteral("ReadOnly")
                      : opt_EditAdd->isChecked() ? QStringLiteral("AllowAdd")
                                                 : QStringLiteral("EditMode");
    // Held in a QPointer, so it turns null by itself when the user closes that grid.
    m_lastDataSheet = grid;
    grid->ShowMe();
    // Kept loaded with its choices for the next list.
    lists::hideFromWorkspace(*this, m_frame);
}

void frm_preDataSheet::cmd_cancel_Click()
{
    lists::closeInWorkspace(*this, m_frame);
}

void frm_preDataSheet::cmd_help_Click()
{
    m_session.ctx.help.showTopic(1001);
}

void frm_preDataSheet::closeEvent(QCloseEvent *event)
{
    // A window that was never shown, or was already unloaded, skips this block and so saves no
    // layout. The layout is saved while the object name is still set. The name is then cleared
    // because Qt defers the deletion, and open must not pick up a window that is about to go.
    if (m_loaded) {
        m_loaded = false;
        bas_cvSQL::saveFormLayout(m_session, *this);
        sTable.clear();
        sSelect.clear();
        sWhere.clear();
        sSort.clear();
        setObjectName(QString());
    }
    event->accept();
}
