/*
 * Runs the spell check the way a user does, from a click on a window's spell button to the row
 * behind the text box. A session opens a database holding one Note row, a window binds two boxes
 * to it, and scripted answers stand in for the user at the correction dialog. The answers and the
 * expected message boxes are queued before the click, since the results are compared as soon as it
 * returns. The tests then compare what was offered, the messages, the box and the recordset. Word
 * splitting and a missing dictionary are tested without a database.
 */
#include "bas_cvFunctions_record.h"
#include "correction_dialog.h"
#include "db_fixtures.h"
#include "frm_control.h"
#include "record_window.h"
#include "spell_checker.h"
#include "test_context.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using db::ColumnType;

namespace {

// A window with a title box and a notes box bound to one row, and a spell button for
// each, as the record windows have them.
class NotesWindow : public ctl::RecordWindow {
public:
    // The window and notes box names are parameters because the expected completion messages
    // differ between the frm_compDetail and frm_kbDetail tests. The session is kept by reference,
    // so it has to outlive the window; the tests declare it first.
    NotesWindow(frm_control &session, const QString &name, const QString &noteBox)
        : RecordWindow(session.sharedConnections(), QStringLiteral("ado_notes")), m_session(session)
    {
        setObjectName(name);
        auto *layout = new QVBoxLayout(this);
        txt_title = new QLineEdit(this);
        txt_notes = new QPlainTextEdit(this);
        txt_notes->setObjectName(noteBox);
        cmd_spellTitle = new QPushButton(QStringLiteral("Spell"), this);
        cmd_spell = new QPushButton(QStringLiteral("S&pell Check"), this);
        layout->addWidget(txt_title);
        layout->addWidget(txt_notes);
        layout->addWidget(cmd_spellTitle);
        layout->addWidget(cmd_spell);
        // The connection and the query are set before refresh, which works from them. The Note
        // table and its row must therefore exist before the window is built.
        dataControl().setConnectionString(session.dbConn.connectionString());
        dataControl().setRecordSource(QStringLiteral("SELECT * FROM Note"));
        dataControl().refresh();
        bindings().bindText(txt_title, QStringLiteral("nTitle"));
        bindings().bindNote(txt_notes, QStringLiteral("nText"));
        // The field is looked up at each click rather than captured here, so the check gets the
        // recordset's field as it is at that moment.
        connect(cmd_spell, &QPushButton::clicked, this, [this] {
            bas_cvFunctions::spellCheckField(m_session, *txt_notes, dataControl().recordset().field(QStringLiteral("nText")));
        });
        connect(cmd_spellTitle, &QPushButton::clicked, this, [this] {
            bas_cvFunctions::spellCheckField(m_session, *txt_title, dataControl().recordset().field(QStringLiteral("nTitle")));
        });
    }
    // Returns false if the window does not become active within Qt's default wait, and the tests
    // stop there instead of clicking in an inactive window.
    bool open()
    {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
    // Reads the recordset, not the box, so a test can tell a correction that reached the row's
    // data from one that is merely displayed.
    QVariant stored(const QString &field) { return dataControl().recordset().value(field); }

    QLineEdit *txt_title;
    QPlainTextEdit *txt_notes;
    QPushButton *cmd_spellTitle;
    QPushButton *cmd_spell;

private:
    frm_control &m_session;
};

// The program folder of the test holds the user's word list.
struct SpellSession {
    // The row has to be in place before any window queries it. The program folder is set in the
    // body, after the session is constructed but before a check can need the word list.
    SpellSession(testdb::TestDatabase &t, const QString &text, const QString &title = QString()) : session(ctx.app)
    {
        ctx.app.programFolder = folder.path();
        t.createTable(QStringLiteral("Note"), {{QStringLiteral("nID"), ColumnType::Integer},
                                               {QStringLiteral("nTitle"), ColumnType::Text, 50},
                                               {QStringLiteral("nText"), ColumnType::LongText}});
        // Both literals go into a single arg call, which fills the two places in one pass. With
        // chained calls, a "%2" inside the title would be taken for a placeholder.
        t.exec(QStringLiteral("INSERT INTO Note (nID, nTitle, nText) VALUES (1, %1, %2)")
                   .arg(db::Dialect::textLiteral(title), db::Dialect::textLiteral(text)));
        session.dbConn.open(t.connectionString());
    }
    QString userList() const { return QDir(folder.path()).filePath(QStringLiteral("custom.dct")); }

    // The order of these members matters: session is constructed from ctx.app, so ctx must come
    // before it. Destruction runs in reverse, and the folder, with the word list in it, is deleted
    // last.
    QTemporaryDir folder;
    TestContext ctx;
    frm_control session;
};

// What the spelling dialog showed for one word.
struct Offer {
    QString word;
    // The dialog's text at the time of the offer, with earlier corrections already in it and line
    // breaks as a bare \n.
    QString context;
    QStringList suggestions;
};

// Scripts the spelling dialog for the next word: records what it offers, picks a
// suggestion (or types the change) and presses a button.
void answer(TestContext &ctx, QList<Offer> &offers, const QString &button, const QString &change = QString())
{
    // The button and the change are copied because the script runs after this function has
    // returned. The offers are held by reference, so the caller's list must still exist when the
    // dialog opens.
    ctx.modals.expect([=, &offers](QDialog &d) {
        // Any other kind of dialog is rejected without recording an offer, so it shows up as a
        // missing entry in the caller's list.
        auto *dialog = qobject_cast<spell::CorrectionDialog *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        Offer offer;
        offer.context = dialog->txt_context->toPlainText();
        offer.word = dialog->word();
        for (int i = 0; i < dialog->lst_suggestions->count(); ++i)
            offer.suggestions << dialog->lst_suggestions->item(i)->text();
        offers << offer;
        // The match is exact and case sensitive: "the" does not select a suggestion "The" but is
        // typed in instead. An empty change leaves the dialog's own proposal untouched.
        if (!change.isEmpty()) {
            const QList<QListWidgetItem *> found = dialog->lst_suggestions->findItems(change, Qt::MatchExactly);
            if (found.isEmpty())
                dialog->txt_changeTo->setText(change);
            else
                dialog->lst_suggestions->setCurrentItem(found.first());
        }
        // The button is found by object name, so the name passed in must be that of a push button
        // in the dialog. click() runs the connected slots before it returns, which is why the
        // result can be read on the next line.
        dialog->findChild<QPushButton *>(button)->click();
        return d.result();
    });
}

const QString complete = QStringLiteral("Spell Check Complete");

}

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row
// added there.
class TestSpellCheck : public QObject {
    Q_OBJECT

private slots:
    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << "Teh printer's brokn." << QStringList{"Teh", "printer's", "brokn"};
        QTest::newRow("apostrophes inside only") << "'O'Neil' said" << QStringList{"O'Neil", "said"};
        QTest::newRow("hyphen splits") << "re-image" << QStringList{"re", "image"};
        // A token with a digit or an underscore is skipped whole, so "user_id" yields neither
        // "user" nor "id".
        QTest::newRow("with digits") << "PC0012 Win98 user_id ok" << QStringList{"ok"};
        QTest::newRow("capitals") << "DHCP lease" << QStringList{"lease"};
        QTest::newRow("addresses") << "mail it@corp.example.com or see www.example.com and C:\\temp\\log now"
                                   << QStringList{"mail", "or", "see", "and", "now"};
        QTest::newRow("lines") << "first\r\nsecund" << QStringList{"first", "secund"};
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QStringList found;
        int from = 0;
        // Each result is a start and a length, and the search resumes right after the word. For
        // "re-image" that gives (0, 2), then (3, 5) from position 2, then nothing from position 8.
        while (const auto w = spell::SpellChecker::nextWord(text, from)) {
            found << text.mid(w->first, w->second);
            from = w->first + w->second;
        }
        QCOMPARE(found, words);
    }

    void correctionsAreWritten_data() { testdb::addEngineRows(); }
    void correctionsAreWritten()
    {
        CV_OPEN_TEST_DB(t);
        // The row's line break is \r\n while the box reports \n, and "broken" is one letter longer
        // than "brokn". The comparisons below thus show that replacing text before the break keeps
        // it intact in both forms.
        SpellSession s(t, QStringLiteral("Teh printer is brokn\r\nsince Monday"));
        NotesWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("txt_compNotes"));
        QVERIFY(w.open());
        QList<Offer> offers;
        answer(s.ctx, offers, QStringLiteral("cmd_change"), QStringLiteral("The"));
        answer(s.ctx, offers, QStringLiteral("cmd_change"), QStringLiteral("broken"));
        s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        w.cmd_spell->click();
        QCOMPARE(s.ctx.modals.shown(), (QStringList{"frm_spellCheck", "frm_spellCheck"}));
        // Each unknown word is shown in its place with the dictionary's corrections.
        QCOMPARE(offers.size(), 2);
        QVERIFY(offers[0].suggestions.contains(QStringLiteral("The")));
        QVERIFY(offers[1].suggestions.contains(QStringLiteral("broken")));
        QCOMPARE(offers[1].context, QStringLiteral("The printer is brokn\nsince Monday"));
        QCOMPARE(s.ctx.messages.texts(), QStringList{complete});
        QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Information);
        QCOMPARE(w.stored(QStringLiteral("nText")), QVariant(QStringLiteral("The printer is broken\r\nsince Monday")));
        QCOMPARE(w.txt_notes->toPlainText(), QStringLiteral("The printer is broken\nsince Monday"));
        // The corrections are a pending edit of the current row: stored() already returns them,
        // but the check has not saved them.
        QCOMPARE(w.dataControl().editMode(), db::adEditInProgress);
    }

    void aCleanTextIsComplete_data() { testdb::addEngineRows(); }
    void aCleanTextIsComplete()
    {
        CV_OPEN_TEST_DB(t);
        SpellSession s(t, QStringLiteral("The printer is broken."));
        NotesWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("txt_compNotes"));
        QVERIFY(w.open());
        s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        w.cmd_spell->click();
        QCOMPARE(s.ctx.modals.shown(), QStringList{});
        QCOMPARE(s.ctx.messages.texts(), QStringList{complete});
        // A check that changes nothing must not put the row into edit mode.
        QCOMPARE(w.dataControl().editMode(), db::adEditNone);
    }

    void ignoreAddAndCancel_data() { testdb::addEngineRows(); }
    void ignoreAddAndCancel()
    {
        CV_OPEN_TEST_DB(t);
        // Seven words here are unknown but only five dialogs are scripted: the second "Teh" and
        // the second "frobnix" are settled by the earlier answers, while lower-case "teh" is asked
        // about separately.
        SpellSession s(t, QStringLiteral("Corvane found Teh frobnix, Teh frobnix and teh brokn fan"));
        NotesWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("txt_compNotes"));
        QVERIFY(w.open());
        QList<Offer> offers;
        answer(s.ctx, offers, QStringLiteral("cmd_add"));
        answer(s.ctx, offers, QStringLiteral("cmd_changeAll"), QStringLiteral("The"));
        answer(s.ctx, offers, QStringLiteral("cmd_ignoreAll"));
        answer(s.ctx, offers, QStringLiteral("cmd_change"), QStringLiteral("the"));
        answer(s.ctx, offers, QStringLiteral("cmd_cancel"));
        w.cmd_spell->click();
        // Change All and Ignore All answer the word's later occurrences, written alike.
        QStringList asked;
        for (const Offer &o : offers)
            asked << o.word;
        QCOMPARE(asked, (QStringList{"Corvane", "Teh", "frobnix", "teh", "brokn"}));
        // Cancelled: no completion, but the corrections made stay.
        QCOMPARE(s.ctx.messages.texts(), QStringList{});
        QCOMPARE(w.stored(QStringLiteral("nText")),
                 QVariant(QStringLiteral("Corvane found The frobnix, The frobnix and the brokn fan")));
        // Cancelling does not take back the added word, and the ignored "frobnix" is not written
        // to the list.
        QFile list(s.userList());
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(list.readAll()), QStringLiteral("Corvane\n"));

        // The added word is known from then on, in this run and the next.
        QVERIFY(s.session.VSSpell1().isKnown(QStringLiteral("Corvane")));
        // A second checker built from the same files stands for the next run. It knows "Corvane"
        // from the list, whereas Ignore All has left nothing behind for "frobnix".
        spell::SpellChecker next(spell::SpellChecker::systemDictionary(), s.userList());
        QVERIFY(next.isKnown(QStringLiteral("Corvane")));
        QVERIFY(!next.isKnown(QStringLiteral("frobnix")));
    }

    // The article window checks title, description and resolution one after the other
    // and reports completion once, after the resolution, even when it was corrected.
    void articleReportsOnce_data() { testdb::addEngineRows(); }
    void articleReportsOnce()
    {
        CV_OPEN_TEST_DB(t);
        SpellSession s(t, QStringLiteral("Restart teh spooler"), QStringLiteral("Printer stops"));
        NotesWindow w(s.session, QStringLiteral("frm_kbDetail"), QStringLiteral("txt_kbResolution"));
        QVERIFY(w.open());
        // The title has no mistakes, yet no message is expected, unlike the clean notes in
        // aCleanTextIsComplete. The Ok answer is queued only after this click.
        w.cmd_spellTitle->click();
        QCOMPARE(s.ctx.messages.texts(), QStringList{});
        QList<Offer> offers;
        answer(s.ctx, offers, QStringLiteral("cmd_change"), QStringLiteral("the"));
        s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        w.cmd_spell->click();
        QCOMPARE(s.ctx.messages.texts(), QStringList{complete});
        QCOMPARE(w.stored(QStringLiteral("nText")), QVariant(QStringLiteral("Restart the spooler")));
    }

    void aMissingDictionaryIsReported()
    {
        QTemporaryDir folder;
        TestContext ctx;
        ctx.app.programFolder = folder.path();
        frm_control session(ctx.app);
        // The path points into a new, empty folder, so there is no dictionary to open.
        session.spellMainDictionary = QDir(folder.path()).filePath(QStringLiteral("xx_XX"));
        QPlainTextEdit box;
        box.setPlainText(QStringLiteral("Teh"));
        // The recordset is never opened; it merely supplies the field argument. "Teh" in the box
        // would bring up a dialog if a dictionary were loaded, so the empty list of dialogs at the
        // end shows that the check stopped at the message.
        db::Recordset none;
        ctx.messages.expect(ctl::MsgAnswer::Ok);
        bas_cvFunctions::spellCheckField(session, box, db::Field(&none, 0));
        QCOMPARE(ctx.messages.texts(),
                 QStringList{QStringLiteral("Corvane could not open the spelling dictionary ") + session.spellMainDictionary
                             + QStringLiteral(".")});
        QCOMPARE(ctx.modals.shown(), QStringList{});
    }
};

// Creates the QApplication that the widgets need. The moc output is included below because the
// Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestSpellCheck)
#include "tst_spell_check.moc"
