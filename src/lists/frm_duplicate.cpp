/*
 * Makes a copy of one record under a key typed or suggested in a small dialog. One table of kinds
 * drives both halves of the work: ShowMe looks up the kind to set up the caption, key length and
 * options, and duplicateRecord looks it up again to build the SELECT. The copying goes through one
 * helper that reads the source rows and adds them again with a few columns overwritten, first for
 * the record, then for its dependent rows. ShowMe has to come first, since the button handlers
 * work from the kind and key it stores.
 */
#include "frm_duplicate.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_numbers.h"
#include "error.h"
#include "frm_control.h"
#include "list_window.h"
#include "message_service.h"
#include "recordset.h"
#include "waiting.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <vector>

using bas_cvFunctions::fixQuotes;

// One row of the table in kindOf. A kind is described here, but the columns its copy must not keep
// are chosen in duplicateRecord, so a new kind needs an entry in both places.
struct frm_duplicate::Kind {
    const char *kind;
    // Goes into the SELECT and is also compared, case included, with literals in setDuplicateKind
    // and duplicateRecord. A table that matches none of those literals is treated there as the
    // knowledge base and gets its key written to kbID.
    const char *table;
    const char *keyColumn;
    const char *captionTable; // of the key field's caption
    // Whether cmd_suggest is enabled. Purchase orders have it off because their number is filled
    // in as the dialog is set up.
    bool suggest;
    const char *subsCaption; // shows chk_dupSubs; nullptr keeps it hidden
    // Most characters the key box accepts for this kind; it replaces the 15 set in the
    // constructor.
    int keyLength;
    const char *warning;
    const char *listWindow;
};

namespace {

using Overwrite = std::function<void(db::Recordset &)>;

// Copies every row the statement selects: all values read first, then each copy
// added with the same values, the overwrite applied, and saved.
void copyRows(db::Connection &connection, const QString &sql, const Overwrite &overwrite, bool mustExist)
{
    db::Recordset rs;
    rs.setCursorLocation(db::adUseClient);
    rs.open(sql, connection, db::adOpenKeyset, db::adLockOptimistic);
    // The rows are gathered before the first addNew because the copies go into the same recordset;
    // adding while still walking it could bring a new row under the loop and copy it again.
    std::vector<std::vector<QVariant>> rows;
    for (; !rs.eof(); rs.moveNext()) {
        std::vector<QVariant> values;
        values.reserve(size_t(rs.fieldCount()));
        for (int i = 0; i < rs.fieldCount(); ++i)
            values.push_back(rs.field(i).value());
        rows.push_back(std::move(values));
    }
    // Only the main record has to be there. Dependent rows may be missing, for instance a computer
    // with no disks, and then the loop below simply adds nothing.
    if (mustExist && rows.empty())
        throw db::Error(db::err::BofOrEof, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                          "Requested operation requires a current record."));
    for (const std::vector<QVariant> &values : rows) {
        rs.addNew();
        for (int i = 0; i < int(values.size()); ++i)
            rs.field(i).setValue(values[size_t(i)]);
        // Must come after the copied values and before update: earlier, the old key would be
        // written over the new one; later, the row would be saved under the old key.
        overwrite(rs);
        rs.update();
    }
}

void setNull(db::Recordset &rs, std::initializer_list<const char *> columns)
{
    for (const char *column : columns)
        rs.field(QLatin1String(column)).setValue(QVariant());
}

}

const frm_duplicate::Kind *frm_duplicate::kindOf(const QString &recordKind)
{
    static const Kind Kinds[] = {
        {"Computer", "Computer", "compTag", "computer", true, "Duplicate Allocated Software", 15, "", "frm_compList"},
        {"Peripheral", "Peripheral", "periphTag", "peripheral", true, nullptr, 15, "", "frm_periphList"},
        {"Documentation", "Documentation", "docTag", "documentation", true, nullptr, 15, "", "frm_docList"},
        {"User", "tbl_user", "userID", "tbl_user", false, nullptr, 15, "Corvane permissions will not be duplicated.",
         "frm_userList"},
        {"Purchase Order", "PO", "poNumber", "po", false, "Duplicate Line Items", 10, "", "frm_poList"},
        {"Software Asset", "SftProductItem", "spiTag", "SftProductItem", true, nullptr, 15, "", "frm_softwareList"},
        // kbID holds ten characters, and so does its box.
        {"Knowledge Base", "KnowledgeBase", "kbID", "KnowledgeBase", true, nullptr, 10, "", "frm_kbList"},
    };
    // The pointer returned leads into a static table, so callers may keep it. An unknown kind
    // gives nullptr, which each caller tests before use.
    for (const Kind &k : Kinds)
        if (recordKind.compare(QLatin1String(k.kind), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

frm_duplicate::frm_duplicate(frm_control &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session)
{
    setObjectName(QStringLiteral("frm_duplicate"));
    lbl_dupKey = new QLabel(this);
    lbl_dupKey->setObjectName(QStringLiteral("lbl_dupKey"));
    txt_dupKey = new QLineEdit(this);
    txt_dupKey->setObjectName(QStringLiteral("txt_dupKey"));
    txt_dupKey->setMaxLength(15);
    // Lets eventFilter see the box gain focus and select its text.
    txt_dupKey->installEventFilter(this);
    cmd_suggest = new QPushButton(QStringLiteral("Suggest"), this);
    cmd_suggest->setObjectName(QStringLiteral("cmd_suggest"));
    cmd_suggest->setEnabled(false);
    // A dialog's auto-default button takes the Enter key while it has the focus. With this off
    // here and on Cancel, Enter goes to cmd_duplicate.
    cmd_suggest->setAutoDefault(false);
    chk_dupSubs = new QCheckBox(this);
    chk_dupSubs->setObjectName(QStringLiteral("chk_dupSubs"));
    // Starts ticked even while hidden. That has no effect on the other kinds, because
    // duplicateRecord reads it only for computers and purchase orders.
    chk_dupSubs->setChecked(true);
    chk_dupSubs->hide();
    lbl_warning = new QLabel(this);
    lbl_warning->setObjectName(QStringLiteral("lbl_warning"));
    cmd_duplicate = new QPushButton(QStringLiteral("Duplicate"), this);
    cmd_duplicate->setObjectName(QStringLiteral("cmd_duplicate"));
    cmd_duplicate->setDefault(true);
    cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    cmd_cancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(lbl_dupKey, 0, 0, 1, 2);
    grid->addWidget(txt_dupKey, 1, 0);
    grid->addWidget(cmd_suggest, 1, 1);
    grid->addWidget(chk_dupSubs, 2, 0, 1, 2);
    grid->addWidget(lbl_warning, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmd_duplicate);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(cmd_suggest, &QPushButton::clicked, this, &frm_duplicate::cmd_suggest_Click);
    connect(cmd_duplicate, &QPushButton::clicked, this, &frm_duplicate::cmd_duplicate_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_duplicate::cmd_cancel_Click);
}

frm_duplicate::~frm_duplicate() = default;

void frm_duplicate::ShowMe(const QString &recordKind, const QString &key)
{
    // Kind and key are stored before setDuplicateKind, which finds its table entry through
    // myRecType.
    myRecType = recordKind;
    myKey = key;
    setDuplicateKind();
    setWindowTitle(QStringLiteral("Duplicate ") + myRecType + QStringLiteral(" record"));
    txt_dupKey->setFocus(Qt::OtherFocusReason);
    m_session.ctx.modals.runModal(*this);
}

void frm_duplicate::setDuplicateKind()
{
    const Kind *kind = kindOf(myRecType);
    if (!kind)
        return;
    // This text is used again by duplicateRecord: with the caption "Tag" the label reads "New
    // Tag", and an empty box is answered with "New Tag is required!".
    lbl_dupKey->setText(QStringLiteral("New ")
                        + bas_cvSQL::getFieldCaption(m_session.translationRs, QLatin1String(kind->captionTable),
                                                     QLatin1String(kind->keyColumn)));
    cmd_suggest->setEnabled(kind->suggest);
    // Set before the purchase order number is filled in below, since QLineEdit cuts text that is
    // longer than its limit.
    txt_dupKey->setMaxLength(kind->keyLength);
    if (kind->subsCaption) {
        chk_dupSubs->setText(QLatin1String(kind->subsCaption));
        chk_dupSubs->show();
    }
    lbl_warning->setText(QLatin1String(kind->warning));
    if (QLatin1String(kind->table) == QLatin1String("PO"))
        txt_dupKey->setText(bas_cvSQL::suggestPoNumber(m_session));
}

void frm_duplicate::cmd_suggest_Click()
{
    const Kind *kind = kindOf(myRecType);
    if (kind && kind->suggest)
        txt_dupKey->setText(bas_cvSQL::suggestTagNumber(m_session, QLatin1String(kind->captionTable),
                                                        QLatin1String(kind->keyColumn)));
    // One suggestion per opening.
    cmd_suggest->setEnabled(false);
}

void frm_duplicate::cmd_duplicate_Click()
{
    duplicateRecord();
}

void frm_duplicate::cmd_cancel_Click()
{
    reject();
}

void frm_duplicate::duplicateRecord()
{
    if (txt_dupKey->text().isEmpty()) {
        m_session.ctx.messages.msgBox(lbl_dupKey->text() + QStringLiteral(" is required!"), ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Information);
        return;
    }
    const Kind *kind = kindOf(myRecType);
    // With an unknown kind there is no table to copy from, so the dialog closes without writing
    // anything.
    if (!kind) {
        accept();
        return;
    }
    const QString newKey = txt_dupKey->text();
    const QString table = QLatin1String(kind->table);
    // For kind "Computer" and key PC1 this gives SELECT * FROM Computer WHERE(compTag = 'PC1').
    // The key stands inside a quoted literal, hence fixQuotes.
    const QString source = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE(") + QLatin1String(kind->keyColumn)
                           + QStringLiteral(" = '") + fixQuotes(myKey) + QStringLiteral("')");
    // Both dates are taken at midnight, so no time of day is stored. addDays also handles the end
    // of a month: an order copied on the 31st gets the 1st as its ship date.
    const QVariant today = QDateTime(QDate::currentDate(), QTime(0, 0));
    const QVariant tomorrow = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
    // Picked by table and run by copyRows on each new row. The lambdas hold newKey and the dates
    // by reference, which works because they are called only while this function runs.
    Overwrite overwrite;
    if (table == QLatin1String("Computer")) {
        overwrite = [&](db::Recordset &rs) {
            rs.field(QStringLiteral("compTag")).setValue(newKey);
            rs.field(QStringLiteral("compName")).setValue(newKey);
            setNull(rs, {"compIPAddr", "compMACaddr", "compHistory"});
        };
    } else if (table == QLatin1String("Peripheral")) {
        overwrite = [&](db::Recordset &rs) {
            rs.field(QStringLiteral("periphTag")).setValue(newKey);
            setNull(rs, {"periphHistory"});
        };
    } else if (table == QLatin1String("Documentation")) {
        overwrite = [&](db::Recordset &rs) {
            rs.field(QStringLiteral("docTag")).setValue(newKey);
            setNull(rs, {"docHistory"});
        };
    } else if (table == QLatin1String("tbl_user")) {
        overwrite = [&](db::Recordset &rs) {
            rs.field(QStringLiteral("userID")).setValue(newKey);
            // The rights are set to false, not null, so the copied user starts with none of the
            // four.
            for (const char *right : {"userAdministrator", "userInventory", "userTech", "userPurchaser"})
                rs.field(QLatin1String(right)).setValue(false);
            setNull(rs, {"userPassword", "userHistory"});
        };
    } else if (table == QLatin1String("PO")) {
        overwrite = [&](db::Recordset &rs) {
            rs.field(QStringLiteral("poNumber")).setValue(newKey);
            rs.field(QStringLiteral("poDate")).setValue(today);
            rs.field(QStringLiteral("poVendShipDate")).setValue(tomorrow);
            setNull(rs, {"poHistory"});
        };
    } else if (table == QLatin1String("SftProductItem")) {
        overwrite = [&](db::Recordset &rs) {
            rs.field(QStringLiteral("spiTag")).setValue(newKey);
            setNull(rs, {"spiHistory"});
        };
    } else {
        // The remaining kind is the knowledge base, where only the key changes.
        overwrite = [&](db::Recordset &rs) { rs.field(QStringLiteral("kbID")).setValue(newKey); };
    }

    // Held in an optional so the wait cursor can be taken away before a message box appears, not
    // only at the end of the function.
    std::optional<ctl::WaitCursor> wait(std::in_place);
    try {
        // The copy and its rows, all or nothing.
        db::Transaction transaction(m_session.dbConn);
        // The main record goes first, so the dependent rows written next carry a key that already
        // exists. A db::Error from any of these calls skips the commit.
        copyRows(m_session.dbConn, source, overwrite, true);
        const QString key = fixQuotes(myKey);
        if (table == QLatin1String("Computer")) {
            copyRows(m_session.dbConn, QStringLiteral("SELECT * FROM ComputerDisk WHERE(cdCompTag='") + key + QStringLiteral("')"),
                     [&](db::Recordset &rs) { rs.field(QStringLiteral("cdCompTag")).setValue(newKey); }, false);
            if (chk_dupSubs->isChecked())
                copyRows(m_session.dbConn,
                         QStringLiteral("SELECT * FROM spiAllocated WHERE(CompTagA='") + key + QStringLiteral("')"),
                         [&](db::Recordset &rs) { rs.field(QStringLiteral("compTagA")).setValue(newKey); }, false);
        } else if (table == QLatin1String("PO") && chk_dupSubs->isChecked()) {
            copyRows(m_session.dbConn, QStringLiteral("SELECT * FROM poLine WHERE(linePoNumber='") + key + QStringLiteral("')"),
                     [&](db::Recordset &rs) {
                         rs.field(QStringLiteral("linePoNumber")).setValue(newKey);
                         // The line items are copied as ordered but not yet received, whatever the
                         // source order says.
                         rs.field(QStringLiteral("lineItemReceived")).setValue(false);
                     },
                     false);
        }
        transaction.commit();
    } catch (const db::Error &e) {
        wait.reset();
        m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        // A failed copy also closes the dialog, after the message; another key means opening it
        // again.
        reject();
        return;
    }
    refreshList(*kind);
    wait.reset();
    accept();
}

void frm_duplicate::refreshList(const Kind &kind)
{
    // The list window may not be open. qobject_cast passes a null pointer on as null, so the
    // refill is skipped then, as it is for a window that has not loaded yet.
    auto *list = qobject_cast<lists::ListWindow *>(ctl::findForm(QLatin1String(kind.listWindow)));
    if (list && list->isLoaded())
        list->ListBoxSource();
}

bool frm_duplicate::eventFilter(QObject *watched, QEvent *event)
{
    // Selecting is put off until the event loop runs again: when a mouse click brings the focus,
    // the press is handled after this event and would clear a selection made now. With the box as
    // context object, the call is dropped if the box is destroyed first.
    if (watched == txt_dupKey && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txt_dupKey, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}
