/*
 * Edits one KnowledgeBase row in a window that opens on the article list's selection, on an empty
 * article or on a copy of the open ticket. ShowMe sets the captions and types, binds the row and
 * then, for the two adding modes, starts a new record in the same recordset. The bindings tie
 * boxes to columns, so the save works on the recordset and hardly looks at the boxes. Close and
 * Add share saveArticle, which returns false for a missing id and throws when the back-end
 * refuses; they differ in what follows a success.
 */
#include "frm_kbDetail.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bindings.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_numbers.h"
#include "calendar_popup.h"
#include "window_size.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "list_window.h"
#include "message_service.h"
#include "record_controls.h"
#include "waiting.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace helpdesk {

namespace {

const QString Table = QStringLiteral("KnowledgeBase");
const QString ListWindowName = QStringLiteral("frm_kbList");
const QString TicketWindowName = QStringLiteral("frm_helpDeskDetail");
// kbTitle and kbType hold this many characters.
constexpr int TitleLength = 255;
constexpr int TypeLength = 20;

using ctl::addRow;
using ctl::button;
using ctl::named;
using ctl::pictureButton;
using ctl::textBox;

// The article of the article list's selected row; empty without the list or a row,
// so that the record source then finds no row.
QString articleListKey()
{
    // The cast gives null both for a list that is not loaded and for a window of another class, so
    // one test covers the two.
    auto *list = qobject_cast<lists::ListWindow *>(ctl::findForm(ListWindowName));
    return list ? list->ctList1->cellText(list->ctList1->selectedRow(), 1) : QString();
}

// What a box of the open ticket window shows, as the ticket stores it: a multi-line
// box's line breaks as CR LF. Empty when the window or the box is not there.
QString ticketBoxText(const QString &boxName)
{
    // The box is found by object name at any depth, whichever page or frame holds it. A box
    // renamed in the ticket window would yield empty text here without any error.
    QWidget *ticket = ctl::findForm(TicketWindowName);
    QWidget *box = ticket ? ticket->findChild<QWidget *>(boxName) : nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(box))
        return line->text();
    if (auto *note = qobject_cast<QPlainTextEdit *>(box)) {
        QString text = note->toPlainText();
        // Each line break grows by one character, "a" and "b" on two lines going from 3 to 4, so a
        // length limit must be applied after this step, as copyTicket does.
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        return text;
    }
    return QString();
}

// The label is made without text; setKbCaptions fills it at each opening.
QLabel *captionLabel(QWidget *parent, const char *column)
{
    return named(new QLabel(parent), QStringLiteral("lbl_") + QLatin1String(column));
}

QPlainTextEdit *noteBox(QWidget *parent, const char *name)
{
    auto *box = named(new QPlainTextEdit(parent), QLatin1String(name));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

}

frm_kbDetail &frm_kbDetail::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_kbDetail>(QLatin1String(WindowName), session);
}

frm_kbDetail::frm_kbDetail(frm_control &session, QWidget *parent)
    : lists::DetailWindow(session, QStringLiteral("ado_kbDetail"), true, parent)
{
    setWindowTitle(QStringLiteral("Knowledge Base Details"));
    // CustomizeWindowHint drops the default title bar buttons, so just the title and the close
    // button named here remain: no minimize, no maximize.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    // A second name for the base class's data control, not an object of its own.
    ado_kbDetail = &dataControl();

    auto *frame = new QGroupBox(this);
    lbl_kbID = captionLabel(frame, "kbID");
    // The palette is copied, changed and set back, so the red is confined to this label and marks
    // the key.
    QPalette keyColour = lbl_kbID->palette();
    keyColour.setColor(QPalette::WindowText, QColor(192, 0, 0));
    lbl_kbID->setPalette(keyColour);
    txt_kbID = textBox(frame, QStringLiteral("txt_kbID"), 10);
    cmd_suggest = button(frame, QStringLiteral("cmd_suggest"), QStringLiteral("Suggest"));
    // Stays off until ShowMe knows whether the article is new.
    cmd_suggest->setEnabled(false);
    lbl_kbDate = captionLabel(frame, "kbDate");
    txt_kbDate = textBox(frame, QStringLiteral("txt_kbDate"), 25);
    cmd_compLeaseReturnDateCal = pictureButton(frame, QStringLiteral("cmd_compLeaseReturnDateCal"),
                                               QStringLiteral("Calendar Control"), QStyle::SP_FileDialogDetailedView);
    lbl_kbType = captionLabel(frame, "kbType");
    cmb_kbType = ctl::dropDown(frame, QStringLiteral("cmb_kbType"));
    lbl_kbTitle = captionLabel(frame, "kbTitle");
    txt_kbTitle = noteBox(frame, "txt_kbTitle");
    lbl_kbDesc = captionLabel(frame, "kbDesc");
    txt_kbDesc = noteBox(frame, "txt_kbDesc");
    lbl_kbResolution = captionLabel(frame, "kbResolution");
    txt_kbResolution = noteBox(frame, "txt_kbResolution");
    chk_kbPublic = named(new QCheckBox(frame), QStringLiteral("chk_kbPublic"));
    chk_kbDisplay = named(new QCheckBox(frame), QStringLiteral("chk_kbDisplay"));
    cmd_spell = button(frame, QStringLiteral("cmd_spell"), QStringLiteral("S&pell Check"));

    auto *form = new QFormLayout;
    addRow(form, lbl_kbID, txt_kbID, cmd_suggest);
    addRow(form, lbl_kbDate, txt_kbDate, cmd_compLeaseReturnDateCal);
    addRow(form, lbl_kbType, cmb_kbType);
    // Label and box get a row each, so that the note boxes take the full width of the form instead
    // of the field column.
    for (const auto &[label, box] : {std::pair{lbl_kbTitle, txt_kbTitle}, std::pair{lbl_kbDesc, txt_kbDesc},
                                     std::pair{lbl_kbResolution, txt_kbResolution}}) {
        form->addRow(label);
        form->addRow(box);
    }
    auto *flags = new QHBoxLayout;
    flags->addWidget(chk_kbPublic);
    flags->addWidget(chk_kbDisplay);
    flags->addStretch();
    flags->addWidget(cmd_spell);
    form->addRow(flags);
    frame->setLayout(form);

    // The callback puts the mail button into the row while makeButtonRow is building it.
    QHBoxLayout *bottom = makeButtonRow(1020, QStringLiteral("Add/Close"), [this](QHBoxLayout &row) {
        cmd_sendEmail = pictureButton(this, QStringLiteral("cmd_sendEmail"), QStringLiteral("E-mail Knowledge Base Article"),
                                      QStyle::SP_DirIcon);
        row.addWidget(cmd_sendEmail);
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addLayout(bottom);
    ctl::setFixedDesignSize(*this, QSize(6495, 7170));

    frame_cal = new ctl::CalendarPopup(this);
    frame_cal->setObjectName(QStringLiteral("frame_cal"));
    setCalendarPopup(frame_cal, frame_cal->calendar());

    // Each control is tied to the column its name ends in. A new column needs its binding here as
    // well as its control and caption, or its edits never reach the row.
    ctl::Bindings &b = bindings();
    b.bindText(txt_kbID, QStringLiteral("kbID"));
    b.bindDate(txt_kbDate, QStringLiteral("kbDate"));
    b.bind(*cmb_kbType, QStringLiteral("kbType"));
    b.bindNote(txt_kbTitle, QStringLiteral("kbTitle"));
    b.bindNote(txt_kbDesc, QStringLiteral("kbDesc"));
    b.bindNote(txt_kbResolution, QStringLiteral("kbResolution"));
    b.bindCheck(chk_kbPublic, QStringLiteral("kbPublic"));
    b.bindCheck(chk_kbDisplay, QStringLiteral("kbDisplay"));
    // The element type is spelled out because the list mixes line edits and plain text edits, from
    // which no common type can be deduced.
    for (QWidget *box : std::initializer_list<QWidget *>{txt_kbID, txt_kbTitle, txt_kbDesc, txt_kbResolution})
        selectAllOnFocus(box);
    bas_cvFunctions::dateOrNumberField(m_session, *this, *txt_kbDate, QStringLiteral("kbDate"), QStringLiteral("date"));
    bas_cvFunctions::calendarButton(m_session, *this, *cmd_compLeaseReturnDateCal, *txt_kbDate, QStringLiteral("kbDate"),
                                    1);
    bas_cvFunctions::lookupDropDown(m_session, *cmb_kbType, TypeLength, QStringLiteral("kbType"), lbl_kbType);
    // QPlainTextEdit has no maximum length of its own, unlike QLineEdit, so the column's limit has
    // to be imposed from outside.
    ctl::limitNoteLength(*txt_kbTitle, TitleLength);
    setListWindowName(ListWindowName);

    connect(cmd_close, &QPushButton::clicked, this, &frm_kbDetail::cmd_close_Click);
    connect(cmd_add, &QPushButton::clicked, this, &frm_kbDetail::cmd_add_Click);
    connect(cmd_suggest, &QPushButton::clicked, this, &frm_kbDetail::cmd_suggest_Click);
    connect(cmd_spell, &QPushButton::clicked, this, &frm_kbDetail::cmd_spell_Click);
    connect(cmd_sendEmail, &QToolButton::clicked, this, &frm_kbDetail::cmd_sendEmail_Click);
}

frm_kbDetail::~frm_kbDetail() = default;

// Opens the window in one of three modes. The steps inside openRow depend on their order: bindRow
// opens the recordset on which copyTicket and startNewArticle then call addNew. The window is
// shown, with the focus on the id, only when openRow reports success.
void frm_kbDetail::ShowMe(const QString &myOpenArgs)
{
    // Only these two words, exactly, choose their modes; any other word adds.
    const bool editing = myOpenArgs == QLatin1String("EditMode");
    const bool fromTicket = myOpenArgs == QLatin1String("BasedOnTicket");
    const bool opened = openRow(QLatin1String(WindowName), [&] {
        setKbCaptions();
        fillKbTypeCombo();
        // The same statement serves all modes. When adding, the row it may find is not used, since
        // addNew moves on to a new one; the id passes through fixQuotes because it stands between
        // single quotes.
        bindRow(QStringLiteral("SELECT * FROM KnowledgeBase WHERE kbID = '") + bas_cvFunctions::fixQuotes(articleListKey())
                + QLatin1Char('\''));
        setEditing(editing);
        // A stored article already has its id, so a suggestion is offered to new ones only, those
        // copied from a ticket included.
        cmd_suggest->setEnabled(!editing);
        if (fromTicket) {
            // An article copied from a ticket is saved alone: no Add.
            cmd_add->hide();
            copyTicket();
        } else if (!editing) {
            startNewArticle();
        }
        return true;
    });
    if (opened)
        showOpened(txt_kbID);
}

// The captions come from the translation table by column name, and are read at each opening rather
// than once in the constructor.
void frm_kbDetail::setKbCaptions()
{
    const auto caption = [this](const char *column) {
        return bas_cvSQL::getFieldCaption(m_session.translationRs, Table, QLatin1String(column));
    };
    lbl_kbID->setText(caption("kbID"));
    lbl_kbDate->setText(caption("kbDate"));
    lbl_kbType->setText(caption("kbType"));
    lbl_kbTitle->setText(caption("kbTitle"));
    lbl_kbDesc->setText(caption("kbDesc"));
    lbl_kbResolution->setText(caption("kbResolution"));
    chk_kbPublic->setText(caption("kbPublic"));
    chk_kbDisplay->setText(caption("kbDisplay"));
}

void frm_kbDetail::fillKbTypeCombo()
{
    // An open window can be shown again, so the old entries go first or the types would be listed
    // twice.
    cmb_kbType->clear();
    try {
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        // Depending on the database, true is stored as 1 or as -1; both count as active. An
        // inactive type is no longer offered.
        rs.open(QStringLiteral("SELECT DISTINCT kbType FROM kbType WHERE (kbTypeActive IN(1,-1)) ORDER BY kbType"),
                m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        for (; !rs.eof(); rs.moveNext())
            cmb_kbType->addItem(rs.field(0).value().toString());
    } catch (const db::Error &e) {
        // The window opens with the types read so far.
        showError(e);
    }
}

// The defaults are set on the fields of the new row, which is what gets stored. kbID is left unset
// for the user to type or have suggested.
void frm_kbDetail::startNewArticle()
{
    db::Recordset &rs = ado_kbDetail->recordset();
    rs.addNew();
    rs.field(QStringLiteral("kbPublic")).setValue(false);
    rs.field(QStringLiteral("kbDisplay")).setValue(false);
    rs.field(QStringLiteral("kbDate")).setValue(QDate::currentDate());
}

// Starts an article from the ticket window's texts. kbID and kbType are not filled, so the user
// still has to give an id before saveArticle will store the row.
void frm_kbDetail::copyTicket()
{
    // The texts the ticket window shows now, unsaved edits included.
    const QString description = ticketBoxText(QStringLiteral("txt_eventDesc"));
    // If character 255 is the CR of a CR LF pair, this cut keeps the CR and loses the LF; the chop
    // below then leaves 254 characters. A shorter description is taken whole.
    QString title = description.left(TitleLength);
    // A line break is never cut in half.
    if (title.size() == TitleLength && title.endsWith(QLatin1Char('\r')))
        title.chop(1);
    bool numbered = false;
    // An empty or non-numeric box leaves numbered false.
    const int ticketNo = ticketBoxText(QStringLiteral("txt_eventNo")).trimmed().toInt(&numbered);

    db::Recordset &rs = ado_kbDetail->recordset();
    rs.addNew();
    rs.field(QStringLiteral("kbTitle")).setValue(title);
    rs.field(QStringLiteral("kbDesc")).setValue(description);
    rs.field(QStringLiteral("kbDate")).setValue(QDate::currentDate());
    rs.field(QStringLiteral("kbResolution")).setValue(ticketBoxText(QStringLiteral("txt_eventResolution")));
    rs.field(QStringLiteral("kbPublic")).setValue(false);
    rs.field(QStringLiteral("kbDisplay")).setValue(false);
    // Without a readable number the column gets null rather than 0, so the article does not point
    // to a ticket 0: "42" stores 42, an empty box stores null.
    rs.field(QStringLiteral("kbEventNo")).setValue(numbered ? QVariant(ticketNo) : QVariant());
}

// Stores the row for both Close and Add. False means that the id is missing and nothing was
// stored; a failing update is thrown as db::Error for the caller to handle in its own way.
bool frm_kbDetail::saveArticle()
{
    // Must come first: text still waiting in a box would otherwise miss both the id check and the
    // update.
    commitPendingEdits();
    if (!fieldGiven(QStringLiteral("kbID"), *txt_kbID, *lbl_kbID))
        return false;
    db::Recordset &rs = ado_kbDetail->recordset();
    // Done before the update, so that emptied boxes are stored as null and not as blank text.
    bas_cvFunctions::blanksToNull(rs);
    rs.update();
    return true;
}

// The window closes only after a successful save. A missing id keeps it open, and a refusal by the
// back-end is handed to saveRefused.
void frm_kbDetail::cmd_close_Click()
{
    try {
        if (!saveArticle())
            return;
    } catch (const db::Error &e) {
        // An id in use or a refusal of the back-end: the row stays in edit, to be
        // corrected, unless the user gives it up.
        saveRefused(e);
        // Without this return a refused save would fall through to unload and close the window
        // over the unsaved row.
        return;
    }
    unload();
}

// Saves like Close, but then stays open on a further new row. A missing id or a refused save
// returns before startNextRow, so the article just typed is not replaced.
void frm_kbDetail::cmd_add_Click()
{
    try {
        if (!saveArticle())
            return;
    } catch (const db::Error &e) {
        addRefused(e);
        return;
    }
    // The next article starts empty: no date and no flags, as typed.
    startNextRow();
    // Taking a suggestion switches the button off, and the next article needs an id of its own.
    cmd_suggest->setEnabled(true);
    backToKey();
}

void frm_kbDetail::backToKey()
{
    txt_kbID->setFocus(Qt::OtherFocusReason);
}

// Allows one suggestion per article: the button goes off after use until cmd_add_Click or ShowMe
// enables it again. The focus moves to the date, the next box to fill.
void frm_kbDetail::cmd_suggest_Click()
{
    suggestKey(Table, QStringLiteral("kbID"));
    cmd_suggest->setEnabled(false);
    txt_kbDate->setFocus(Qt::OtherFocusReason);
}

// Checks title, description and resolution in that order. With only a title typed, the title is
// checked, the description is skipped and the resolution is still passed on.
void frm_kbDetail::cmd_spell_Click()
{
    // The checker reports completion once, after the resolution, which is checked
    // even when empty; with nothing to check at all the notice comes at once.
    if (txt_kbTitle->toPlainText().isEmpty() && txt_kbDesc->toPlainText().isEmpty()
        && txt_kbResolution->toPlainText().isEmpty()) {
        m_session.ctx.messages.msgBox(QStringLiteral("Spell Check Complete"), ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Information);
        return;
    }
    // The checker is given the row's fields as well as the boxes, so an open recordset standing on
    // a row is needed.
    db::Recordset &rs = ado_kbDetail->recordset();
    if (!rs.isOpen() || rs.eof())
        return;
    for (const auto &[box, field] : {std::pair{txt_kbTitle, "kbTitle"}, std::pair{txt_kbDesc, "kbDesc"}}) {
        if (!box->toPlainText().isEmpty())
            bas_cvFunctions::spellCheckField(m_session, *box, rs.field(QLatin1String(field)));
    }
    // Has to stay last and outside the emptiness test, since the completion notice depends on it.
    bas_cvFunctions::spellCheckField(m_session, *txt_kbResolution, rs.field(QStringLiteral("kbResolution")));
}

// Nothing is saved first, so the mail can hold text that the table does not have yet.
void frm_kbDetail::cmd_sendEmail_Click()
{
    // The mail window reads this window's labels and boxes, as they show now.
    m_session.openWindow(QStringLiteral("frm_emailKB"));
}

}
