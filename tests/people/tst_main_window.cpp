/*
 * Follows the way from the main window's Computers button through the computer list and the
 * computer window to the contact card of the computer's user. The user's row is changed in the
 * back-end first, so the card has to show the stored values. A handler queued beforehand reads the
 * card while it is open and closes it, and the collected texts are compared afterwards.
 */
#include "frm_compDetail.h"
#include "frm_compList.h"
#include "dialect.h"
#include "frm_userSnapshot.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "people_windows.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using people::frm_userSnapshot;

namespace {

// The shipped program's user and hardware windows, and the user logged in with the
// rights given.
void logIn(MainWindowStartUp &m, const QStringList &rights)
{
    m.prepare();
    m.grant(QStringLiteral("mjones"), rights);
    people::registerWindows(*m.s.session);
    hardware::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
}

}

class TestPeopleMainWindow : public QObject {
    Q_OBJECT

private slots:
    void computerWindowShowsTheContactCard_data() { testdb::addEngineRows(); }
    void computerWindowShowsTheContactCard();
};

// The user button of the computer window shows the card of the computer's user,
// modally, read only, with the captions of the field translations.
void TestPeopleMainWindow::computerWindowShowsTheContactCard()
{
    CV_MAIN_WINDOW(m);
    logIn(m, {QStringLiteral("inventory")});
    // The doubled apostrophe is SQL quoting and is stored as one; the notes get a CR LF break to
    // test how the card shows several lines.
    m.s.backEnd(QStringLiteral("UPDATE tbl_user SET userNotes = %1, userLname = 'O''Brien-Smith' WHERE userID = 'jsmith'")
                    .arg(db::Dialect::textLiteral(QStringLiteral("Second floor\r\nDesk 4"))));
    toolbarButton(*m.mdi, QStringLiteral("Computers"))->trigger();
    auto *list = qobject_cast<hardware::frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
    QVERIFY(list);
    list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("PC-0003"), -1, 1, false, true));
    list->cmd_edit->click();
    // Keeps processing events until the window is found, so it need not be open yet when click
    // returns.
    QTRY_VERIFY(ctl::findForm(QLatin1String(frm_compDetail::WindowName)));
    auto *computer = qobject_cast<frm_compDetail *>(ctl::findForm(QLatin1String(frm_compDetail::WindowName)));
    QVERIFY(computer);

    QStringList card;
    // The handler must be queued before the click that opens the card; it copies the texts into
    // card because the comparison comes after the dialog has closed.
    m.s.ctx.modals.expect([&card](QDialog &dialog) {
        auto *snapshot = qobject_cast<frm_userSnapshot *>(&dialog);
        // A dialog of another type is rejected and leaves card empty, so the comparison fails
        // instead of a null pointer being used.
        if (!snapshot)
            return int(QDialog::Rejected);
        card << snapshot->windowTitle() << snapshot->lbl_userFName->text() << snapshot->txt_userFName->text()
             << snapshot->txt_userLName->text() << snapshot->txt_userPhone->text() << snapshot->txt_userDept->text()
             << snapshot->txt_userNotes->toPlainText() << QString::number(snapshot->txt_userEmail->isReadOnly());
        snapshot->cmd_close->click();
        return dialog.result();
    });
    computer->cmd_userInfo->click();
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    // toPlainText separates lines with a single line feed, so the stored CR LF comes back as one
    // character; the closing "1" is the email box's isReadOnly() turned into a number.
    QCOMPARE(card, (QStringList{"Snapshot of User ID: jsmith", "First Name", "Jane", "O'Brien-Smith", "555-0101",
                                "Information Technology", "Second floor\nDesk 4", "1"}));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
    computer->cmd_cancel->click();
}

QTEST_MAIN(TestPeopleMainWindow)
#include "tst_main_window.moc"
