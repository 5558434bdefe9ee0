/*
 * Runs the window that imports a folder of audit files. open gives the single window and loadMe
 * fills it from the stored settings; Browse changes the folder and counts its files. Import hands
 * the folder's files to AuditImport in importFolder, whose callbacks move the counters and the
 * meter, and endRun shows the outcome and stores the folder after a run without failures. The
 * counts live in the label texts themselves and are read back from there, so the found label
 * decides whether a run starts and how far the meter moves per file. m_running spans the run,
 * because events are processed between transactions and could otherwise start a second import or
 * close the window.
 */
#include "frm_ImportAudits.h"

#include "audit_import.h"
#include "bas_cvSQL.h"
#include "error.h"
#include "frm_control.h"
#include "key_preview.h"
#include "message_service.h"
#include "pictures.h"
#include "recordset.h"
#include "session_state.h"
#include "waiting.h"
#include "window_keys.h"
#include "window_registry.h"
#include "workspace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace software {

namespace {

// QDir matches name filters without regard to case, so PC1.AUD is found as well.
const QString Pattern = QStringLiteral("*.aud");
const QChar Separator = QDir::separator();

// The label's text is the counter's only storage: raise and importFolder convert it back to a
// number, so it must stay a plain number, starting at "0".
QLabel *counter(QWidget *parent, const char *name)
{
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The audit files of a folder, in the order the directory lists them.
QStringList auditFiles(const QString &folder)
{
    // The entries are bare names, so the caller has to put the folder in front. Hidden and system
    // files are included, subfolders are not searched.
    return QDir(folder).entryList({Pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
}

}

frm_ImportAudits::frm_ImportAudits(frm_control &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QLatin1String(WindowName));
    setWindowTitle(QStringLiteral("Import Audits"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    auto *pathLabel = new QLabel(QStringLiteral("Path to Audit Files"), this);
    txt_path = new QLineEdit(this);
    txt_path->setObjectName(QStringLiteral("txt_path"));
    txt_path->setMinimumWidth(320);
    pathLabel->setBuddy(txt_path);
    cmd_browse = new QPushButton(QStringLiteral("Browse..."), this);
    cmd_browse->setObjectName(QStringLiteral("cmd_browse"));
    cmd_browse->setAutoDefault(false);

    lbl_currentAuditFile = new QLabel(this);
    lbl_currentAuditFile->setObjectName(QStringLiteral("lbl_currentAuditFile"));
    lbl_currentAuditFile->setAlignment(Qt::AlignCenter);
    ctMeter1 = new QProgressBar(this);
    ctMeter1->setObjectName(QStringLiteral("ctMeter1"));
    ctMeter1->setRange(0, 100);
    ctMeter1->setValue(0);

    lbl_auditFilesFoundVal = counter(this, "lbl_auditFilesFoundVal");
    lbl_processedVal = counter(this, "lbl_processedVal");
    lbl_updatedVal = counter(this, "lbl_updatedVal");
    lbl_addedVal = counter(this, "lbl_addedVal");
    auto *counters = new QGridLayout;
    int row = 0;
    for (auto [caption, value] : {std::pair{"Audit Files Found:", lbl_auditFilesFoundVal},
                                  std::pair{"Processed:", lbl_processedVal}, std::pair{"Updated:", lbl_updatedVal},
                                  std::pair{"Added:", lbl_addedVal}}) {
        counters->addWidget(new QLabel(QLatin1String(caption), this), row, 0);
        // The row moves on only here, after the caption was placed, so that a caption and its
        // value share one row.
        counters->addWidget(value, row++, 1);
    }

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    chk_kill = new QCheckBox(QStringLiteral("Delete Audit Files After Importing"), options);
    chk_kill->setObjectName(QStringLiteral("chk_kill"));
    chk_createUsers = new QCheckBox(QStringLiteral("Allocate Computers to Detected User Logon"), options);
    chk_createUsers->setObjectName(QStringLiteral("chk_createUsers"));
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(chk_kill);
    optionsLayout->addWidget(chk_createUsers);

    cmd_import = new QPushButton(QStringLiteral("Import"), this);
    cmd_import->setObjectName(QStringLiteral("cmd_import"));
    cmd_import->setAutoDefault(false);
    cmd_close = new QPushButton(QStringLiteral("Close"), this);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    cmd_help = new QToolButton(this);
    cmd_help->setObjectName(QStringLiteral("cmd_help"));
    cmd_help->setIcon(ctl::helpIcon());
    cmd_help->setToolTip(QStringLiteral("Help"));

    auto *path = new QHBoxLayout;
    path->addWidget(txt_path);
    path->addWidget(cmd_browse);
    auto *middle = new QHBoxLayout;
    middle->addLayout(counters);
    middle->addWidget(options);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    buttons->addWidget(cmd_import);
    buttons->addWidget(cmd_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pathLabel);
    layout->addLayout(path);
    layout->addWidget(lbl_currentAuditFile);
    layout->addWidget(ctMeter1);
    layout->addLayout(middle);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Close is both the default and the cancel button: Enter (in the folder box too)
    // and Esc close the window.
    ctl::setDefaultButton(*this, cmd_close);
    ctl::setCancelButton(*this, cmd_close);

    // The whole folder text is selected when the box receives the focus, so typing
    // replaces it; while a folder is being typed, each key adds to it.
    ctl::selectAllOnFocus(txt_path);
    connect(cmd_browse, &QPushButton::clicked, this, &frm_ImportAudits::cmd_browse_Click);
    connect(cmd_import, &QPushButton::clicked, this, &frm_ImportAudits::cmd_import_Click);
    connect(cmd_close, &QPushButton::clicked, this, [this] { lists::closeInWorkspace(*this, m_frame); });
    connect(cmd_help, &QToolButton::clicked, this, [this] { m_session.ctx.help.showTopic(1005); });
}

// A window already open is returned as it stands, without loadMe, so its folder, counters and
// check boxes are kept. The reference holds only until the window closes, since closing deletes
// it.
frm_ImportAudits &frm_ImportAudits::open(frm_control &session)
{
    if (auto *loaded = qobject_cast<frm_ImportAudits *>(ctl::findForm(QLatin1String(WindowName))))
        return *loaded;
    auto *window = new frm_ImportAudits(session);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The window keeps a reference to the session and so goes with it. Being the context object of
    // the connection, a window closed earlier drops the connection and is not deleted twice.
    QObject::connect(&session, &QObject::destroyed, window, [window] { delete window; });
    window->loadMe();
    return *window;
}

void frm_ImportAudits::ShowMe()
{
    lists::showInWorkspace(m_session, *this, m_frame, true);
}

void frm_ImportAudits::loadMe()
{
    lists::placeInWorkspace(m_session, *this, m_frame, true);
    bas_cvSQL::loadFormLayout(m_session, *this);
    // These two settings stand if the read below throws; otherwise the session's flags replace
    // them at the end of the try block.
    chk_kill->setChecked(false);
    chk_createUsers->setChecked(true);
    try {
        db::Recordset local;
        local.open(QStringLiteral("SELECT * FROM tbl_local"), m_session.localConn, db::adOpenForwardOnly,
                   db::adLockReadOnly);
        // An empty table is treated like a null column: both lead to the cvdata folder below the
        // program folder.
        const QVariant stored = local.eof() ? QVariant() : local.value(QStringLiteral("CVauditPath"));
        local.close();
        txt_path->setText(db::isNull(stored) ? m_session.ctx.programFolder + Separator + QStringLiteral("cvdata")
                                                   + Separator
                                             : stored.toString());
        // Called for its side effect: it completes the text in the box with a trailing separator
        // before the files are counted.
        folder();
        countAuditFiles();
        chk_createUsers->setChecked(SessionState::flag(m_session.state.chk_CVauditAllocate));
        chk_kill->setChecked(SessionState::flag(m_session.state.chk_CVauditDelete));
    } catch (const db::Error &e) {
        showError(e.number(), e.description());
    }
}

// Gives the folder with a trailing separator, so that a file name can be appended directly, and
// writes the completed text back to the box. On Windows, C:\audits becomes C:\audits\, while a
// text that already ends so is left alone.
QString frm_ImportAudits::folder()
{
    QString text = txt_path->text();
    if (!text.endsWith(Separator)) {
        text += Separator;
        txt_path->setText(text);
    }
    return text;
}

void frm_ImportAudits::countAuditFiles()
{
    lbl_auditFilesFoundVal->setText(QString::number(auditFiles(txt_path->text()).size()));
}

void frm_ImportAudits::cmd_browse_Click()
{
    // The user picks a file, but just its folder is used; the import takes the audit files of that
    // folder, not the picked one alone. Cancelling leaves folder and count as they were.
    const std::optional<QString> chosen = m_session.ctx.messages.openFile(
        QString(), QStringLiteral("Corvane Audit Files (*.aud)|*.aud"), txt_path->text());
    if (!chosen)
        return;
    txt_path->setText(QDir::toNativeSeparators(QFileInfo(*chosen).absolutePath()) + Separator);
    countAuditFiles();
}

void frm_ImportAudits::cmd_import_Click()
{
    // A click can arrive here during a run, through the events that the idle callback processes.
    if (m_running)
        return;
    const QString dir = folder();
    const int found = lbl_auditFilesFoundVal->text().toInt();
    // Besides giving the message, this keeps importFolder from dividing 100 by a count of zero.
    if (found <= 0) {
        m_session.ctx.messages.msgBox(QStringLiteral("No audit Files were found at ") + dir, ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Information);
        return;
    }
    // While a run lets events through, neither a second run nor closing the window
    // may start.
    m_running = true;
    cmd_import->setEnabled(false);
    cmd_close->setEnabled(false);
    // Stays false when a database error ends the run, so endRun then reports failure and does not
    // store the folder.
    bool finished = false;
    try {
        finished = importFolder(dir);
    } catch (const db::Error &e) {
        showError(e.number(), e.description());
    }
    endRun(finished, dir);
    cmd_import->setEnabled(true);
    cmd_close->setEnabled(true);
    m_running = false;
}

bool frm_ImportAudits::importFolder(const QString &dir)
{
    // The meter moves by 100 / files rounded to the nearest whole number, halves to
    // the even one: from 200 files on it stays still until the end.
    const int step = int(std::nearbyint(100.0 / lbl_auditFilesFoundVal->text().toInt()));
    ctl::WaitCursor wait;
    // Must come before the AuditImport is built, as its constructor reads the signatures from this
    // recordset. Both happen on each run, so edited signatures count from the next run on.
    openDetectableSoftware(m_session);
    AuditImport import(m_session);
    ctMeter1->setValue(0);
    QStringList paths;
    for (const QString &name : auditFiles(dir))
        paths << dir + name;
    AuditImport::Progress progress;
    // The repaint draws the path at once; a mere update would wait for the event loop, which does
    // not run while a file is being imported.
    progress.starting = [this](const QString &path) {
        lbl_currentAuditFile->setText(path);
        lbl_currentAuditFile->repaint();
    };
    // A file is counted once what it wrote is committed.
    progress.done = [this, step](const QString &, const QString &result) {
        // A failed file, or one with an empty result, raises neither counter but still moves the
        // meter, so Processed is the sum of Updated and Added.
        if (result.compare(AuditImport::Added, Qt::CaseInsensitive) == 0) {
            raise(lbl_addedVal);
            raise(lbl_processedVal);
        } else if (result.compare(AuditImport::Updated, Qt::CaseInsensitive) == 0) {
            raise(lbl_updatedVal);
            raise(lbl_processedVal);
        }
        // Rounding makes the steps miss 100: 8 files give 12 each and end at 96, which endRun
        // lifts to 100. With 150 files the step is 1, so the meter is full after 100 files and the
        // cap holds it there for the rest.
        ctMeter1->setValue(std::min(100, ctMeter1->value() + step));
    };
    // Events run only while no transaction is open: another window's work must not
    // land in the import's transaction.
    progress.idle = [this] {
        repaint();
        QCoreApplication::processEvents();
    };
    // The check boxes are read once, here, so changing them during the run does not affect it.
    return import.importFiles(paths, chk_kill->isChecked(), chk_createUsers->isChecked(), progress);
}

void frm_ImportAudits::endRun(bool finished, const QString &dir)
{
    ctMeter1->setValue(100);
    lbl_currentAuditFile->setText(finished ? QStringLiteral("Finished !!") : QStringLiteral("Some Imports Failed !!"));
    lbl_currentAuditFile->setStyleSheet(finished ? QStringLiteral("font-weight: bold; color: rgb(0, 200, 0);")
                                                 : QStringLiteral("font-weight: bold; color: rgb(100, 100, 100);"));
    // With the count at 0, another Import stops at the message that no files were found until the
    // folder is counted again, as Browse does.
    lbl_auditFilesFoundVal->setText(QStringLiteral("0"));
    if (!finished)
        return;
    try {
        db::Recordset local;
        // Opened for writing, unlike in loadMe, which reads this same column back as the starting
        // folder of the next window.
        local.open(QStringLiteral("SELECT * FROM tbl_local"), m_session.localConn, db::adOpenDynamic,
                   db::adLockOptimistic);
        local.field(QStringLiteral("CVauditPath")).setValue(dir);
        local.update();
        local.close();
        // The computer list is refreshed just when it is open. The method is looked up by its name
        // at run time, so renaming it there would still compile but end the refresh.
        if (QWidget *list = ctl::findForm(QStringLiteral("frm_compList")))
            QMetaObject::invokeMethod(list, "ListBoxSource");
    } catch (const db::Error &e) {
        showError(e.number(), e.description());
    }
}

// Nothing sets these counters back when a run starts, so they add up over the runs made while the
// window stays open.
void frm_ImportAudits::raise(QLabel *counter)
{
    counter->setText(QString::number(counter->text().toLongLong() + 1));
}

void frm_ImportAudits::showError(long number, const QString &description)
{
    m_session.ctx.messages.msgBox(QString::number(number) + QStringLiteral("\n\n") + description,
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

void frm_ImportAudits::closeEvent(QCloseEvent *event)
{
    // Disabling the Close button does not cover the title bar's close button or other close
    // requests. Letting one through would delete the window while importFolder and its callbacks
    // still use it.
    if (m_running) {
        event->ignore();
        return;
    }
    // Reached only for a close that goes ahead, while the window still has the layout that loadMe
    // will restore next time.
    bas_cvSQL::saveFormLayout(m_session, *this);
    QWidget::closeEvent(event);
}

}
