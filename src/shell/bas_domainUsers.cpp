/*
 * Adds the accounts of a Windows domain to tbl_user and tells the user how many were new. One pass
 * does it: the domain is bound and checked, its accounts are fetched as a whole list, and each is
 * looked up by userID before a row is added through a recordset that stays open for the inserts. A
 * directory or database error ends the run with a message, and nothing here takes back rows
 * already updated.
 */
#include "bas_domainUsers.h"

#include "bas_cvFunctions.h"
#include "domain_directory.h"
#include "error.h"
#include "frm_control.h"
#include "message_service.h"
#include "recordset.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace bas_domainUsers {

namespace {

constexpr int NameLength = 15;
// Both the starting text of the progress label and what it returns to: its 9 characters and 91
// dots make 100, so the 92nd account starts over.
const QString Importing = QStringLiteral("IMPORTING");

// The hourglass over the dialog for as long as the import runs.
class DialogPointer {
public:
    explicit DialogPointer(QWidget &dialog) : m_dialog(dialog) { m_dialog.setCursor(Qt::WaitCursor); }
    ~DialogPointer() { m_dialog.unsetCursor(); }
    // A copy would take the hourglass away when it is destroyed, while the import still runs.
    DialogPointer(const DialogPointer &) = delete;
    DialogPointer &operator=(const DialogPointer &) = delete;

private:
    QWidget &m_dialog;
};

QVariant nameValue(const QString &name)
{
    // An empty part (a full name beginning with a blank) stores no name rather than
    // an empty text.
    return name.isEmpty() ? QVariant() : QVariant(name);
}

}

Names namesOf(const QString &fullName)
{
    // Splitting an empty text yields one empty part, which case 1 would take as a first name; both
    // names stay null instead.
    if (fullName.isEmpty())
        return {};
    const QStringList parts = fullName.split(QLatin1Char(' '));
    switch (parts.size()) {
    case 1:
        return {parts[0].left(NameLength), QString()};
    case 2:
        return {parts[0].left(NameLength), parts[1].left(NameLength)};
    case 3:
        // The cut comes after the join: "Maria" and "Hohenberger" make 17 characters and become
        // "Maria Hohenberg". Two blanks in a row leave an empty middle part, so the last name then
        // begins with a blank.
        return {parts[0].left(NameLength), (parts[1] + QLatin1Char(' ') + parts[2]).left(NameLength)};
    default:
        return {};
    }
}

void importDomainUsers(frm_control &session, QWidget &dialog, QLabel &progress)
{
    ctl::MessageService &messages = session.ctx.messages;
    const QString domainName = messages.inputBox(QStringLiteral("Domain Name: "));
    if (domainName.isEmpty())
        return;

    auto generalError = [&](long number, const QString &description) {
        progress.hide();
        messages.msgBox(QString::number(number) + QStringLiteral("\n\n") + description, ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Exclamation);
    };

    long added = 0;
    long present = 0;
    try {
        // Declared inside the try, so the cursor is restored before the outer handlers show their
        // message.
        DialogPointer pointer(dialog);
        directory::Domain domain;
        domain.bind(domainName);
        try {
            domain.check();
        } catch (const directory::Error &e) {
            // Reported here because this text names the domain; returning instead of rethrowing
            // avoids a second message.
            messages.msgBox(QString::number(e.number()) + QLatin1Char('\n') + e.description()
                                + QStringLiteral("\n\nError contacting the domain ") + domain.name(),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
            return;
        }
        progress.setText(Importing);
        progress.show();
        const QList<directory::Account> accounts = domain.users();

        db::Recordset users;
        bas_cvFunctions::setCacheSize(users);
        // The condition leaves out every row that has a userID, so existing users are not loaded
        // just to add new ones.
        users.open(QStringLiteral("SELECT * FROM tbl_user WHERE (userID Is Null)"), session.dbConn, db::adOpenDynamic,
                   db::adLockOptimistic);
        for (const directory::Account &account : accounts) {
            db::Recordset existing;
            existing.open(QStringLiteral("SELECT userID FROM tbl_user WHERE (userID='%1')")
                              .arg(bas_cvFunctions::fixQuotes(account.name)),
                          session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
            // One more dot per account, up to 100 characters, then from the start again.
            if (progress.text().size() < 100)
                progress.setText(progress.text() + QLatin1Char('.'));
            else
                progress.setText(Importing);
            // The loop does not return to the event loop, so the new dots are painted at once.
            dialog.repaint();
            if (existing.eof()) {
                users.addNew();
                users.field(QStringLiteral("userID")).setValue(account.name);
                users.field(QStringLiteral("userActive")).setValue(true);
                const Names names = namesOf(account.fullName);
                // A null name leaves the field unset.
                if (!names.first.isNull())
                    users.field(QStringLiteral("userFName")).setValue(nameValue(names.first));
                if (!names.last.isNull())
                    users.field(QStringLiteral("userLName")).setValue(nameValue(names.last));
                try {
                    users.update();
                } catch (const db::Error &) {
                    // The pending row is dropped before the error goes on to the outer handler,
                    // which ends the import.
                    users.cancelUpdate();
                    throw;
                }
                ++added;
            } else {
                ++present;
            }
            existing.close();
        }
    } catch (const directory::Error &e) {
        generalError(e.number(), e.description());
        return;
    } catch (const db::Error &e) {
        generalError(e.number(), e.description());
        return;
    }
    progress.hide();
    messages.msgBox(QString::number(added) + QStringLiteral(" domain users were added to the database.\n\n")
                        + QString::number(present)
                        + QStringLiteral(" domain users were not added since they already existed in the Corvane database."),
                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
}

}
