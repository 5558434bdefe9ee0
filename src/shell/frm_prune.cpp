/*
 * Offers maintenance jobs on the shared database: deleting old records from three tables, clearing
 * one user's saved list columns and form layout, and repairing referential integrity. Callers get
 * the single window from open() and then call ShowMe(), which fills it and puts it on screen.
 * Pruning and repair follow the same pattern: count, ask, change inside a transaction, and commit
 * only if the affected rows match the count, otherwise count and ask again. The date boxes share
 * one calendar popup, and the session remembers which box it serves. Resetting the logged-in
 * user's own settings also closes the other windows and restarts the start-up sequence.
 */
#include "frm_prune.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_integrity.h"
#include "bindings.h"
#include "calendar_popup.h"
#include "connection.h"
#include "error.h"
#include "frm_control.h"
#include "message_service.h"
#include "pictures.h"
#include "recordset.h"
#include "record_window.h"
#include "shell_workspace.h"
#include "waiting.h"
#include "window_registry.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <numeric>

namespace {

const QString WindowName = QStringLiteral("frm_prune");
const QString LineBreak = QStringLiteral("\r\n");

// The object name is set from the same text as the member name, and the button is parented at
// once, so Qt deletes it with its group box.
QToolButton *pictureButton(QWidget *parent, const char *name, const QIcon &picture, const QString &tooltip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(picture);
    button->setToolTip(tooltip);
    button->setAutoRaise(false);
    return button;
}

// Takes the icon from the parent's current style, so the calendar and execute buttons follow the
// look of the platform; the help button passes its own icon to the overload above.
QToolButton *pictureButton(QWidget *parent, const char *name, QStyle::StandardPixmap picture, const QString &tooltip)
{
    return pictureButton(parent, name, parent->style()->standardIcon(picture), tooltip);
}

QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLineEdit *dateBoxControl(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaximumWidth(110);
    return box;
}

// Every date this window writes into a box goes through here. The format has to stay one that
// bas_cvFunctions::toDate can read back, because pruning and the plus and minus keys parse the box
// text again.
QString shortDate(const QDate &date)
{
    return QLocale().toString(date, ctl::DateBoxEditor::shortDateFormat(QLocale()));
}

// The one number a SELECT COUNT(*) gives.
long long countOf(db::Connection &conn, const QString &sql)
{
    // A forward-only, read-only recordset is enough for a single value that is read once. The
    // result is 64 bits wide; callers that need a smaller type check the range themselves.
    db::Recordset rs;
    rs.open(sql, conn, db::adOpenForwardOnly, db::adLockReadOnly);
    return rs.field(0).value().toLongLong();
}

// The number-and-description box of the window's handlers.
QString errorText(const db::Error &e)
{
    return QString::number(e.number()) + LineBreak + LineBreak + e.description();
}

}

// Builds the three group boxes and the button row, then connects them. No data is read here; the
// user list and the default dates are filled in by ShowMe().
frm_prune::frm_prune(frm_control &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(WindowName);
    setWindowTitle(QStringLiteral("Prune Records"));
    // CustomizeWindowHint turns off the default title bar buttons, so only the title and the close
    // button listed here remain, with no minimize or maximize.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    frm_format = new QGroupBox(QStringLiteral("Prune Tables"), this);
    frm_format->setObjectName(QStringLiteral("frm_format"));
    lbl_disposed = label(frm_format, "lbl_disposed", QStringLiteral("Delete disposed equipment records older than"));
    txt_dateDisposed = dateBoxControl(frm_format, "txt_dateDisposed");
    cmd_dateDisposedCal = pictureButton(frm_format, "cmd_dateDisposedCal", QStyle::SP_FileDialogDetailedView,
                                        QStringLiteral("Calendar Control"));
    ctPush_disposed = pictureButton(frm_format, "ctPush_disposed", QStyle::SP_MediaPlay, QStringLiteral("Execute"));
    lbl_event = label(frm_format, "lbl_event", QStringLiteral("Delete closed help desk tickets older than"));
    txt_dateTicket = dateBoxControl(frm_format, "txt_dateTicket");
    cmd_dateTicketCal = pictureButton(frm_format, "cmd_dateTicketCal", QStyle::SP_FileDialogDetailedView,
                                      QStringLiteral("Calendar Control"));
    ctPush_Ticket = pictureButton(frm_format, "ctPush_Ticket", QStyle::SP_MediaPlay, QStringLiteral("Execute"));
    lbl_PO = label(frm_format, "lbl_PO", QStringLiteral("Delete closed purchase orders older than"));
    txt_datePO = dateBoxControl(frm_format, "txt_datePO");
    cmd_datePOcal = pictureButton(frm_format, "cmd_datePOcal", QStyle::SP_FileDialogDetailedView,
                                  QStringLiteral("Calendar Control"));
    ctPush_PO = pictureButton(frm_format, "ctPush_PO", QStyle::SP_MediaPlay, QStringLiteral("Execute"));
    auto *prune = new QGridLayout(frm_format);
    int row = 0;
    // Each tuple is one grid row: caption, date box, calendar button, execute button. A further
    // prune job needs its own tuple here, a branch in dateBox() and one in pruneRecords().
    for (auto [l, box, cal, push] : {std::tuple{lbl_disposed, txt_dateDisposed, cmd_dateDisposedCal, ctPush_disposed},
                                     std::tuple{lbl_event, txt_dateTicket, cmd_dateTicketCal, ctPush_Ticket},
                                     std::tuple{lbl_PO, txt_datePO, cmd_datePOcal, ctPush_PO}}) {
        prune->addWidget(l, row, 0);
        prune->addWidget(box, row, 1);
        prune->addWidget(cal, row, 2);
        prune->addWidget(push, row, 3);
        ++row;
    }

    fram_listColumn = new QGroupBox(QStringLiteral("User List Column Settings"), this);
    fram_listColumn->setObjectName(QStringLiteral("fram_listColumn"));
    lbl_LC = label(fram_listColumn, "lbl_LC", QStringLiteral("Reset list column settings for user"));
    cmb_LC = new QComboBox(fram_listColumn);
    cmb_LC->setObjectName(QStringLiteral("cmb_LC"));
    cmb_LC->setEditable(false);
    cmb_LC->setMinimumWidth(150);
    ctPush_LC = pictureButton(fram_listColumn, "ctPush_LC", QStyle::SP_MediaPlay, QStringLiteral("Execute"));
    auto *reset = new QHBoxLayout(fram_listColumn);
    reset->addWidget(lbl_LC);
    reset->addWidget(cmb_LC);
    reset->addWidget(ctPush_LC);

    frame_dbMaintenance = new QGroupBox(QStringLiteral("Database Maintenance"), this);
    frame_dbMaintenance->setObjectName(QStringLiteral("frame_dbMaintenance"));
    lbl_integrity = label(frame_dbMaintenance, "lbl_integrity", QStringLiteral("Fix Database Referential Integrity Discrepancies"));
    ctPush_integrity = pictureButton(frame_dbMaintenance, "ctPush_integrity", QStyle::SP_MediaPlay, QStringLiteral("Execute"));
    ctMeter1 = new QProgressBar(frame_dbMaintenance);
    ctMeter1->setObjectName(QStringLiteral("ctMeter1"));
    ctMeter1->setRange(0, 100);
    ctMeter1->setTextVisible(false);
    ctMeter1->setMaximumHeight(8);
    // The meter stays hidden except while fixIntegrity() runs.
    ctMeter1->hide();
    auto *maintenance = new QGridLayout(frame_dbMaintenance);
    maintenance->addWidget(lbl_integrity, 0, 0);
    maintenance->addWidget(ctPush_integrity, 0, 1);
    maintenance->addWidget(ctMeter1, 1, 0, 1, 2);

    cmd_help = pictureButton(this, "cmd_help", ctl::helpIcon(), QStringLiteral("Help"));
    cmd_close = new QPushButton(QStringLiteral("&Close"), this);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    // Leaving a date box for Close does not check the box.
    cmd_close->setProperty("causesValidation", false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    buttons->addWidget(cmd_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frm_format);
    layout->addWidget(fram_listColumn);
    layout->addWidget(frame_dbMaintenance);
    layout->addLayout(buttons);
    // The layout holds the window at its size hint. A hidden widget takes no space, so the window
    // grows by the meter's height when it is shown and shrinks again afterwards.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The popup is deliberately not added to a layout, so it floats over the other controls. It is
    // created after them, which places it on top in the stacking order.
    frame_cal = new ctl::CalendarPopup(this);
    frame_cal->hide();

    // The event filter gives the boxes their select-all on focus and the plus and minus keys; the
    // leave check tests the text as a date when the box is left.
    for (QLineEdit *box : {txt_dateDisposed, txt_dateTicket, txt_datePO}) {
        box->installEventFilter(this);
        bas_cvFunctions::checkFieldOnLeave(m_session, *box, QStringLiteral("date"));
    }
    // The strings passed here are the keys dateBox() recognises. One it does not know makes
    // pruneRecords() return without any message.
    connect(ctPush_disposed, &QToolButton::clicked, this, [this] { pruneRecords(QStringLiteral("Disposed")); });
    connect(ctPush_Ticket, &QToolButton::clicked, this, [this] { pruneRecords(QStringLiteral("Event")); });
    connect(ctPush_PO, &QToolButton::clicked, this, [this] { pruneRecords(QStringLiteral("PO")); });
    connect(ctPush_LC, &QToolButton::clicked, this, &frm_prune::ctPush_LC_Click);
    connect(ctPush_integrity, &QToolButton::clicked, this, &frm_prune::fixIntegrity);
    connect(cmd_dateDisposedCal, &QToolButton::clicked, this, [this] { showCalendarFor(txt_dateDisposed, cmd_dateDisposedCal); });
    connect(cmd_dateTicketCal, &QToolButton::clicked, this, [this] { showCalendarFor(txt_dateTicket, cmd_dateTicketCal); });
    connect(cmd_datePOcal, &QToolButton::clicked, this, [this] { showCalendarFor(txt_datePO, cmd_datePOcal); });
    connect(frame_cal, &ctl::CalendarPopup::picked, this, &frm_prune::calendarPicked);
    connect(cmd_help, &QToolButton::clicked, this, [this] { m_session.ctx.help.showTopic(1009); });
    connect(cmd_close, &QPushButton::clicked, this, &frm_prune::unloadMe);
}

frm_prune::~frm_prune() = default;

// Finds a loaded window by its object name, so at most one is reused at a time. A new one lives on
// the heap and is deleted when closed, so a caller must not keep the reference beyond that.
frm_prune &frm_prune::open(frm_control &session)
{
    if (auto *loaded = qobject_cast<frm_prune *>(ctl::findForm(WindowName)))
        return *loaded;
    auto *window = new frm_prune(session);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return *window;
}

// Places the window, restores its layout, fills the controls and shows it last, so a failed query
// closes it before that final step. Calling it on a window already open refills the user list and
// sets the three dates back to their defaults.
void frm_prune::ShowMe()
{
    shell_workspace::place(m_session, *this, m_frame);
    bas_cvSQL::loadFormLayout(m_session, *this);
    try {
        cmb_LC->clear();
        db::Recordset rs;
        // DISTINCT lists a user once however many column rows are stored. A user without rows in
        // tbl_listColumns does not appear, even if a form layout is stored for that user.
        rs.open(QStringLiteral("SELECT DISTINCT lcUserID FROM tbl_listColumns ORDER BY lcUserID"), m_session.dbConn,
                db::adOpenForwardOnly, db::adLockReadOnly);
        for (; !rs.eof(); rs.moveNext())
            cmb_LC->addItem(rs.value(QStringLiteral("lcUserID")).toString());
        // Nobody is chosen until the user picks someone.
        cmb_LC->setCurrentIndex(-1);
    } catch (const db::Error &e) {
        m_session.ctx.messages.msgBox(errorText(e));
        unloadMe();
        return;
    }
    // addYears keeps the date valid: on 29 February 2024 the boxes start with 28 February 2022.
    const QString twoYearsAgo = shortDate(QDate::currentDate().addYears(-2));
    txt_dateDisposed->setText(twoYearsAgo);
    txt_dateTicket->setText(twoYearsAgo);
    txt_datePO->setText(twoYearsAgo);
    shell_workspace::show(m_session, *this, m_frame);
}

// Maps a job key to its date box, ignoring case. pruneRecords() then picks the table by comparing
// the returned pointer, so the two must be changed together.
QLineEdit *frm_prune::dateBox(const QString &kind) const
{
    if (kind.compare(QLatin1String("Disposed"), Qt::CaseInsensitive) == 0)
        return txt_dateDisposed;
    if (kind.compare(QLatin1String("Event"), Qt::CaseInsensitive) == 0)
        return txt_dateTicket;
    if (kind.compare(QLatin1String("PO"), Qt::CaseInsensitive) == 0)
        return txt_datePO;
    return nullptr;
}

// Deletes the rows of one table dated before the cut-off. It returns without deleting when the key
// is unknown, the date is unreadable, nothing matches or the user declines.
void frm_prune::pruneRecords(const QString &kind)
{
    QLineEdit *box = dateBox(kind);
    if (!box)
        return;
    // The cut-off is read as the user's regional settings write dates and reaches the
    // statement as the engine's own date literal; a text that is no date deletes nothing.
    const std::optional<QDateTime> cutOff = bas_cvFunctions::toDate(box->text());
    // This check is needed besides the one made on leaving the box: clicking a QToolButton does
    // not take the keyboard focus by default, so the box may never have been left.
    if (!cutOff) {
        m_session.ctx.messages.msgBox(QStringLiteral("Please enter a valid date in this field."));
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return;
    }
    db::Connection &conn = m_session.dbConn;
    ctl::MessageService &messages = m_session.ctx.messages;
    try {
        const QString date = conn.dialect().dateLiteral(cutOff->date());
        QString table, where;
        // The comparison is strictly less than, so with a cut-off of 1 May 2022 a record dated 30
        // April goes and one dated 1 May stays. For tickets and orders the flag must also be 1 or
        // -1, both of which count as closed; disposed records depend on the date alone.
        if (box == txt_dateTicket) {
            table = QStringLiteral("Event");
            where = QStringLiteral("(EventDate < %1 AND EventComplete IN(1,-1))").arg(date);
        } else if (box == txt_datePO) {
            table = QStringLiteral("PO");
            where = QStringLiteral("(PODate < %1 AND POClosed IN(1,-1))").arg(date);
        } else {
            table = QStringLiteral("Disposed");
            where = QStringLiteral("(DispDate < %1)").arg(date);
        }
        // No transaction is open while the question waits: on the file back-end a
        // transaction holding a large deletion locks every other workstation out of
        // the database, start-up included, for as long as the user takes to answer.
        // The rows are counted, the user is asked, and the deletion then runs in one
        // short transaction that is kept only when it deleted exactly the rows the
        // user agreed to; when another workstation changed their number meanwhile,
        // the user is told and asked again.
        for (;;) {
            // Count and deletion use the same table and condition text. That is what makes the two
            // numbers comparable, so a change to the condition must reach both.
            const long long counted = countOf(conn, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where));
            if (counted <= 0) {
                messages.msgBox(QStringLiteral("No records fall into this range!"), ctl::MsgButtons::OkOnly,
                                ctl::MsgIcon::Information);
                return;
            }
            const ctl::MsgAnswer answer = messages.msgBox(
                QStringLiteral("This transaction will delete %1 records!").arg(counted) + LineBreak + LineBreak
                    + QStringLiteral("Do you wish to proceed?"),
                ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button1);
            if (answer != ctl::MsgAnswer::Yes)
                return;
            long long deleted = 0;
            {
                // The inner block ends the transaction and the wait cursor before any message box
                // opens. If 120 rows were counted and 121 are deleted, the block is left without a
                // commit, and the next pass asks about the new count.
                const ctl::WaitCursor wait;
                db::Transaction transaction(conn);
                conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where), &deleted);
                if (deleted == counted)
                    transaction.commit();
            }
            if (deleted == counted) {
                messages.msgBox(QStringLiteral("Successfully Removed %1 Records.").arg(deleted), ctl::MsgButtons::OkOnly,
                                ctl::MsgIcon::Information);
                return;
            }
            messages.msgBox(QStringLiteral("While you were asked, another workstation changed the records in this range: "
                                           "there are now %1 instead of %2. Nothing was deleted.")
                                .arg(deleted)
                                .arg(counted),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        }
    } catch (const db::Error &e) {
        messages.msgBox(errorText(e));
    }
}

// Clears the list columns on the shared connection and the form layout on the local one. It
// reports a database error itself and returns false, so callers only add the success message.
bool frm_prune::resetUserSettings(const QString &user)
{
    try {
        const QString quoted = bas_cvFunctions::fixQuotes(user);
        m_session.dbConn.execute(QStringLiteral("DELETE FROM tbl_listColumns WHERE (lcUserID = '%1')").arg(quoted));
        m_session.localConn.execute(QStringLiteral("DELETE FROM tbl_formLayout WHERE (formUserID = '%1')").arg(quoted));
        return true;
    } catch (const db::Error &e) {
        m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral(": ") + e.description());
        return false;
    }
}

void frm_prune::ctPush_LC_Click()
{
    ctl::MessageService &messages = m_session.ctx.messages;
    try {
        const QString user = cmb_LC->currentText();
        // ShowMe() leaves the list without a current entry, so an untouched list gives an empty
        // text here.
        if (user.isEmpty()) {
            messages.msgBox(QStringLiteral("No selection was made."), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
            return;
        }
        if (messages.msgBox(QStringLiteral("This will reset the list column fields for '") + user + QLatin1Char('\'') + LineBreak
                                + LineBreak + QStringLiteral("Do you want to continue?"),
                            ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2)
            != ctl::MsgAnswer::Yes)
            return;
        const QString done = QStringLiteral("Setting were reset for '") + user + QLatin1Char('\'');
        // Another user's settings can be deleted straight away. For the logged-in user, compared
        // without regard to case, the running program has to be restarted too, which takes the
        // longer path below.
        if (user.compare(m_session.state.txt_userID, Qt::CaseInsensitive) != 0) {
            if (resetUserSettings(user))
                messages.msgBox(done, ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
            return;
        }
        if (messages.msgBox(QStringLiteral("If you proceed with this operation, Corvane will need to restart") + LineBreak
                                + LineBreak + QStringLiteral("Do you wish to close the open forms and continue?"),
                            ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button1)
            != ctl::MsgAnswer::Yes)
            return;
        // A window that keeps its change stops the reset before anything is deleted.
        if (!ctl::unloadForms({QStringLiteral("frm_control"), QStringLiteral("frm_MDI"), WindowName}))
            return;
        if (resetUserSettings(user))
            messages.msgBox(done, ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        // The restart runs whether or not the reset succeeded; the user's columns come
        // from the defaults at the login that ends it.
        m_session.unload();
        // The window is only hidden during the restart. Closing it would schedule its deletion,
        // and the code after restartStartUp() still uses its members, so unloadMe() comes last.
        if (m_frame)
            m_frame->hide();
        hide();
        m_session.restartStartUp();
        unloadMe();
    } catch (const db::Error &e) {
        messages.msgBox(errorText(e), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    }
}

// Adds one line to the report shown in the question. The column appears under its translated
// caption, not its database name.
void frm_prune::addDiscrepancyLine(qint32 count, const QString &table, const QString &column)
{
    m_report += QString::number(count) + QStringLiteral(" record(s) in ") + table + QStringLiteral(" table with invalid ")
                + bas_cvSQL::getFieldCaption(m_session.translationRs, table, column) + LineBreak;
}

// The meter moves two points per step and stops at its maximum. repaint() draws at once, because
// the counting loop does not return to the event loop in between.
void frm_prune::stepMeter()
{
    ctMeter1->setValue(qMin(ctMeter1->maximum(), ctMeter1->value() + 2));
    repaint();
}

// Runs the count, question and repair cycle until nothing is found, the user declines, the repair
// is committed or a database error occurs. Each of these ends at the bottom, where the meter is
// hidden.
void frm_prune::fixIntegrity()
{
    ctl::MessageService &messages = m_session.ctx.messages;
    db::Connection &conn = m_session.dbConn;
    ctMeter1->show();
    try {
        // As with pruning, nothing is changed while the question waits: the findings
        // are counted, and Yes repairs them in one short transaction that is kept only
        // when every check changed exactly the rows it reported. When other
        // workstations changed them meanwhile, the user is told and asked again.
        for (;;) {
            const std::vector<qint32> counts = countDiscrepancies();
            // A 32-bit sum is sufficient because countDiscrepancies() throws before the total
            // could exceed that range.
            const qint32 total = std::accumulate(counts.begin(), counts.end(), qint32(0));
            if (total == 0) {
                messages.msgBox(QStringLiteral("No discrepancies found in the database."), ctl::MsgButtons::OkOnly,
                                ctl::MsgIcon::Information);
                break;
            }
            const ctl::MsgAnswer answer = messages.msgBox(
                QStringLiteral("The following %1 discrepancies were found in the database.").arg(total) + LineBreak + LineBreak
                    + m_report + LineBreak + QStringLiteral("Would you like Corvane to fix these now?"),
                ctl::MsgButtons::YesNo, ctl::MsgIcon::Question, ctl::MsgDefault::Button1);
            if (answer != ctl::MsgAnswer::Yes) {
                messages.msgBox(QStringLiteral("Discrepancies were not fixed."), ctl::MsgButtons::OkOnly,
                                ctl::MsgIcon::Information);
                break;
            }
            if (repairDiscrepancies(counts)) {
                messages.msgBox(QStringLiteral("Discrepancies fixed."), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
                break;
            }
            messages.msgBox(QStringLiteral("While you were asked, another workstation changed the records concerned. "
                                           "Nothing was fixed; the database is checked again."),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        }
    } catch (const db::Error &e) {
        // countDiscrepancies() restores the cursor location and the mouse pointer only when it
        // finishes normally. An exception skips those lines, so they are repeated here.
        conn.setCursorLocation(db::adUseServer);
        unsetCursor();
        messages.msgBox(errorText(e));
    }
    ctMeter1->hide();
}

// Returns one count per integrity check, in the order of bas_integrity::checks(), and rebuilds
// m_report from scratch, so a second pass does not repeat old lines.
std::vector<qint32> frm_prune::countDiscrepancies()
{
    db::Connection &conn = m_session.dbConn;
    ctMeter1->setValue(0);
    setCursor(Qt::WaitCursor);
    m_report.clear();
    conn.setCursorLocation(db::adUseClient);
    const std::vector<bas_integrity::Check> &checks = bas_integrity::checks();
    std::vector<qint32> counts;
    qint64 total = 0;
    for (size_t i = 0; i < checks.size(); ++i) {
        if (i > 0)
            stepMeter();
        const bas_integrity::Check &check = checks[i];
        const long long count = countOf(conn, bas_integrity::countStatement(check));
        total += count;
        // The sum is kept in 64 bits and tested before any narrowing, so neither a single count
        // nor the total can wrap around in the 32-bit values used from here on.
        if (count > std::numeric_limits<qint32>::max() || total > std::numeric_limits<qint32>::max())
            throw db::Error(6, QStringLiteral("Overflow"));
        if (count > 0)
            addDiscrepancyLine(qint32(count), QLatin1String(check.table), QLatin1String(check.column));
        // Zero counts are stored as well, to keep positions aligned: with results 0, 3, 0 the
        // second entry still belongs to the second check.
        counts.push_back(qint32(count));
    }
    stepMeter();
    conn.setCursorLocation(db::adUseServer);
    unsetCursor();
    // The steps alone rarely reach the end: five checks move the meter to 10, and this line fills
    // it.
    ctMeter1->setValue(100);
    return counts;
}

// Expects the vector from countDiscrepancies(), with an entry for each check. True means all
// repairs were committed; false means the numbers differed and the transaction was left without a
// commit.
bool frm_prune::repairDiscrepancies(const std::vector<qint32> &counts)
{
    db::Connection &conn = m_session.dbConn;
    const ctl::WaitCursor wait;
    const std::vector<bas_integrity::Check> &checks = bas_integrity::checks();
    db::Transaction transaction(conn);
    for (size_t i = 0; i < checks.size(); ++i) {
        long long changed = 0;
        conn.execute(bas_integrity::repairStatement(checks[i]), &changed);
        // Checks that reported zero are run and compared too, so a single row changed where none
        // was reported also stops the repair.
        if (changed != counts[i])
            return false;
    }
    transaction.commit();
    return true;
}

// Handles plus (43) and minus (45) and sets keyAscii to 0 to tell the caller the key is used up.
// An empty box gets today's date for either key; otherwise the date moves one day, so minus on 1
// March 2024 gives 29 February. Text that is no date stays unchanged, but the key is still
// consumed.
void frm_prune::dateKeyStep(int &keyAscii, QLineEdit &box)
{
    if (keyAscii != 43 && keyAscii != 45)
        return;
    const bool plus = keyAscii == 43;
    keyAscii = 0;
    if (box.text().isEmpty()) {
        box.setText(shortDate(QDate::currentDate()));
        return;
    }
    if (const std::optional<QDateTime> date = bas_cvFunctions::toDate(box.text()))
        box.setText(shortDate(date->date().addDays(plus ? 1 : -1)));
}

// Records the target box in the session before the popup opens, because calendarPicked() receives
// only the date and looks the box up there.
void frm_prune::showCalendarFor(QLineEdit *box, QToolButton *button)
{
    m_session.currentDateBox = box;
    m_session.currentDateField.clear();
    bas_cvFunctions::showCalendar(m_session, *this, 1, button);
}

// The popup is hidden first, then the box gets the date and the focus, so the user can go on
// adjusting it with the plus and minus keys.
void frm_prune::calendarPicked(const QDate &date)
{
    frame_cal->hide();
    if (QLineEdit *box = m_session.currentDateBox) {
        box->setText(shortDate(date));
        box->setFocus(Qt::OtherFocusReason);
    }
}

bool frm_prune::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && (box == txt_dateDisposed || box == txt_dateTicket || box == txt_datePO)) {
        if (event->type() == QEvent::FocusIn) {
            // Selection waits for the next turn of the event loop, since the mouse press that
            // brought the focus would otherwise clear it again. Passing the box as context cancels
            // the call if the box is deleted first.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        } else if (event->type() == QEvent::KeyPress) {
            int key = ctl::RecordWindow::keyAscii(*static_cast<QKeyEvent *>(event));
            // Zero before the call means there is no character to handle; zero after it means
            // dateKeyStep() used the key, and returning true keeps the character out of the box.
            if (key != 0) {
                dateKeyStep(key, *box);
                if (key == 0)
                    return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Escape works in two stages: it hides an open calendar first, and closes the window only when no
// calendar is showing.
void frm_prune::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (frame_cal->isVisible())
            frame_cal->hide();
        else
            unloadMe();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Presses that the child controls do not handle arrive here, so clicking an empty area dismisses
// the calendar.
void frm_prune::mousePressEvent(QMouseEvent *event)
{
    if (frame_cal->isVisible())
        frame_cal->hide();
    QWidget::mousePressEvent(event);
}

// Inside the workspace the surrounding frame must be closed, which in turn closes this widget;
// closing only the widget is for the case without a frame.
void frm_prune::unloadMe()
{
    if (m_frame)
        m_frame->close();
    else
        close();
}

// Runs for every way of closing. The layout is saved while the window still has its object name;
// clearing the name afterwards makes open() create a new window instead of returning this one.
void frm_prune::closeEvent(QCloseEvent *event)
{
    bas_cvSQL::saveFormLayout(m_session, *this);
    // Unloaded: no longer found by its name while it waits to be deleted.
    setObjectName(QString());
    event->accept();
}
