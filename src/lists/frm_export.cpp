/*
 * Lets the user choose filter, fields and format for a list, then writes the list's rows to a
 * file. The list window fills the four public strings before ShowMe; exportQuery joins them
 * according to the radio buttons, and cmd_export_Click passes the statement to the writer with the
 * path chosen. Closing runs through done, which saves the layout and empties the strings, so they
 * have to be set again before the next showing.
 */
#include "frm_export.h"

#include "bas_cvSQL.h"
#include "bas_listBox.h"
#include "error.h"
#include "frm_control.h"
#include "message_service.h"
#include "pictures.h"
#include "waiting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// The group box must already have a layout, so it has to come from frame(). Radio buttons with the
// same parent exclude each other, which keeps the three groups of choices independent.
QRadioButton *option(QGroupBox *frame, const char *name, const QString &caption, bool chosen = false)
{
    auto *o = new QRadioButton(caption, frame);
    o->setObjectName(QLatin1String(name));
    o->setChecked(chosen);
    frame->layout()->addWidget(o);
    return o;
}

QGroupBox *frame(QWidget *parent, const QString &caption)
{
    auto *f = new QGroupBox(caption, parent);
    // A layout built with a widget as parent installs itself on that widget and belongs to it, so
    // the pointer need not be kept.
    new QVBoxLayout(f);
    return f;
}

}

frm_export::frm_export(frm_control &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_session(session), m_opener(lists::openWithDesktop)
{
    setObjectName(QStringLiteral("frm_export"));
    setWindowTitle(QStringLiteral("Export List"));
    QGroupBox *filters = frame(this, QStringLiteral("Filter Options"));
    opt_appliedFilters = option(filters, "opt_appliedFilters", QStringLiteral("Show list with &applied filters"), true);
    opt_noFilters = option(filters, "opt_noFilters", QStringLiteral("Show list with &no filters"));
    QGroupBox *fields = frame(this, QStringLiteral("Field Options"));
    opt_listFields = option(fields, "opt_listFields", QStringLiteral("Show fields in &list"), true);
    opt_allFields = option(fields, "opt_allFields", QStringLiteral("Show all fields for &underlying table"));
    QGroupBox *formats = frame(this, QStringLiteral("Format Options"));
    opt_HTML = option(formats, "opt_HTML", QStringLiteral("&HTML"), true);
    opt_XLS = option(formats, "opt_XLS", QStringLiteral("Microsoft E&xcel"));
    opt_TXT = option(formats, "opt_TXT", QStringLiteral("Delimited &Text"));
    chk_openFile = new QCheckBox(QStringLiteral("Open file after export is complete"), formats);
    chk_openFile->setObjectName(QStringLiteral("chk_openFile"));
    chk_openFile->setChecked(true);
    formats->layout()->addWidget(chk_openFile);

    cmd_export = new QPushButton(QStringLiteral("E&xport"), this);
    cmd_export->setObjectName(QStringLiteral("cmd_export"));
    cmd_export->setDefault(true);
    cmd_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    cmd_cancel->setAutoDefault(false);
    cmd_help = new QPushButton(this);
    cmd_help->setObjectName(QStringLiteral("cmd_help"));
    cmd_help->setToolTip(QStringLiteral("Help"));
    cmd_help->setIcon(ctl::helpIcon());
    cmd_help->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(filters, 0, 0);
    grid->addWidget(fields, 1, 0);
    grid->addWidget(formats, 0, 1, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    buttons->addWidget(cmd_export);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Holds the dialog at the size its contents ask for, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmd_export, &QPushButton::clicked, this, &frm_export::cmd_export_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_export::cmd_cancel_Click);
    connect(cmd_help, &QPushButton::clicked, this, &frm_export::cmd_help_Click);
}

frm_export::~frm_export() = default;

void frm_export::ShowMe()
{
    // Arms the clean-up in done again, so the same dialog object can be shown more than once.
    m_unloaded = false;
    bas_cvSQL::loadFormLayout(m_session, *this);
    m_session.ctx.modals.runModal(*this);
}

QString frm_export::exportQuery() const
{
    // sWhere follows either SELECT with nothing put between them, so it must bring its own leading
    // blank. With sTable "Computer", all fields and no filters, the result is "SELECT * FROM
    // Computer " followed by the sort.
    const QString select = opt_allFields->isChecked() ? QStringLiteral("SELECT * FROM ") + sTable : sSelect;
    const QString where = opt_appliedFilters->isChecked() ? sWhere : QString();
    // The list's sort holds whatever is exported, written as the list's own query
    // writes it, so both engines put the rows in the list's order.
    return select + where + QLatin1Char(' ') + bas_listBox::orderForEngine(m_session, sSort);
}

void frm_export::cmd_export_Click()
{
    // HTML is the starting value and stays unless one of the other two is checked. For table
    // "Computer" the proposed names are ComputerList.html, ComputerList.xls and ComputerList.txt.
    lists::ExportFormat format = lists::ExportFormat::Html;
    QString filter = QStringLiteral("HTML File (*.html)|*.html");
    QString name = sTable + QStringLiteral("List.html");
    if (opt_XLS->isChecked()) {
        format = lists::ExportFormat::Excel;
        filter = QStringLiteral("Microsoft Excel File (*.xls)|*.xls");
        name = sTable + QStringLiteral("List.xls");
    } else if (opt_TXT->isChecked()) {
        format = lists::ExportFormat::Text;
        filter = QStringLiteral("Delimited Text File (*.txt)|*.txt");
        name = sTable + QStringLiteral("List.txt");
    }
    const std::optional<QString> path =
        m_session.ctx.messages.saveFile(QStringLiteral("Save Export File As"), filter, name, true);
    // Without a path nothing is written, and the dialog stays open with its choices.
    if (!path)
        return;
    try {
        // Lives only inside the try block, so the cursor is back to normal before the handler
        // shows its message.
        ctl::WaitCursor wait;
        lists::writeListExport(m_session, sTable, exportQuery(), format, *path);
    } catch (const db::Error &e) {
        m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description());
        // The dialog stays open and its strings stay filled, so the export can be tried again with
        // another file or format.
        return;
    }
    lists::showExportedFile(m_session.ctx.messages, m_opener, chk_openFile->isChecked(), *path);
    // Comes last because done clears the strings that the query and the file name are built from.
    done(QDialog::Accepted);
}

void frm_export::cmd_cancel_Click()
{
    done(QDialog::Rejected);
}

void frm_export::cmd_help_Click()
{
    m_session.ctx.help.showTopic(1002);
}

void frm_export::done(int result)
{
    // Export, Cancel, Esc and the title bar's close button all arrive here, as QDialog's reject
    // calls done. The flag makes the clean-up run once per showing; a second call would otherwise
    // save the layout again.
    if (!m_unloaded) {
        m_unloaded = true;
        bas_cvSQL::saveFormLayout(m_session, *this);
        sTable.clear();
        sSelect.clear();
        sWhere.clear();
        sSort.clear();
    }
    QDialog::done(result);
}
