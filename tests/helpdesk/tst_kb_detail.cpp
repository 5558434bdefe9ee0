#include "correction_dialog.h"
#include "drop_down.h"
#include "kb_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;
using helpdesk::frm_kbDetail;

namespace {

const QString Complete = QStringLiteral("Spell Check Complete");

bool isNull(const QVariant &v)
{
    return db::isNull(v);
}

// Types into a box as the user does, replacing what it held.
void retype(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Answers the next spelling dialog by changing its word to the given one.
void changeWordTo(TestContext &ctx, QStringList &words, const QString &change)
{
    ctx.modals.expect([&words, change](QDialog &d) {
        auto *dialog = qobject_cast<spell::CorrectionDialog *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        words << dialog->word();
        dialog->txt_changeTo->setText(change);
        dialog->cmd_change->click();
        return d.result();
    });
}

}

class TestKbDetail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void opensInItsModes_data();
    void opensInItsModes();
    void articleFromTicket_data();
    void articleFromTicket();
    void addSavesAndStartsTheNext_data();
    void addSavesAndStartsTheNext();
    void requiredAndDuplicateId_data() { testdb::addEngineRows(); }
    void requiredAndDuplicateId();
    void changeAnArticleWithApostrophe_data() { testdb::addEngineRows(); }
    void changeAnArticleWithApostrophe();
    void suggestOnce_data() { testdb::addEngineRows(); }
    void suggestOnce();
    void spellCheckReportsOnce_data();
    void spellCheckReportsOnce();
    void failedOpening_data() { testdb::addEngineRows(); }
    void failedOpening();
};

void TestKbDetail::opensInItsModes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("save");
    QTest::addColumn<bool>("addShown");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, edit", qPrintable(e)) << e << "EditMode" << "KB-1000" << "Change/Close" << false;
        QTest::addRow("%s, add", qPrintable(e)) << e << "AddMode" << "" << "Add/Close" << true;
        QTest::addRow("%s, edit word in other case adds", qPrintable(e)) << e << "editmode" << "" << "Add/Close" << true;
        QTest::addRow("%s, from a ticket", qPrintable(e)) << e << "BasedOnTicket" << "" << "Add/Close" << false;
    }
}

// Each mode opens its row; the save button, Add and Suggest follow the mode; the
// captions come from the translations and the types from the active lookup rows,
// each once however often the window is opened; Help and E-mail reach their topic
// and window; Cancel leaves the table as it was.
void TestKbDetail::opensInItsModes()
{
    CV_START_UP(s);
    QFETCH(QString, mode);
    QFETCH(QString, id);
    QFETCH(QString, save);
    QFETCH(bool, addShown);
    KbSession k(s);
    s.backEnd(QStringLiteral("INSERT INTO kbType (kbType, kbTypeActive) VALUES ('RETIRED', 0)"));
    TicketStandIn ticket(s.backEndConnection(), 1000);
    k.list(QStringLiteral("KB-1000"));

    k.detail(mode);
    frm_kbDetail &w = k.detail(mode);
    QCOMPARE(w.windowTitle(), QStringLiteral("Knowledge Base Details"));
    QCOMPARE(w.txt_kbID->text(), id);
    QCOMPARE(w.cmd_close->text(), save);
    QCOMPARE(w.cmd_add->isVisibleTo(&w), addShown);
    QCOMPARE(w.cmd_suggest->isEnabled(), id.isEmpty());
    QCOMPARE(w.txt_kbTitle->toPlainText(), mode == QLatin1String("EditMode")        ? "Computer does not start after a power cut"
                                           : mode == QLatin1String("BasedOnTicket") ? ticket.txt_eventDesc->toPlainText()
                                                                                    : QString());
    QCOMPARE(w.cmb_kbType->currentText(), id.isEmpty() ? QString() : QStringLiteral("PROBLEM"));
    QCOMPARE(w.chk_kbPublic->isChecked(), !id.isEmpty());
    QCOMPARE(w.lbl_kbID->text(), QStringLiteral("Article ID"));
    QCOMPARE(w.lbl_kbResolution->text(), QStringLiteral("Solution"));
    QCOMPARE(w.chk_kbPublic->text(), QStringLiteral("Public"));
    QStringList types;
    for (int i = 0; i < w.cmb_kbType->listCount(); ++i)
        types << w.cmb_kbType->columnText(i, 0);
    QCOMPARE(types, (QStringList{"HOW TO", "INFO", "PROBLEM"}));

    w.cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1020});
    w.cmd_sendEmail->click();
    QCOMPARE(k.mails, 1);
    w.cmd_cancel->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));
    QCOMPARE(k.ids(), QStringList{"KB-1000"});
    QCOMPARE(k.article(QStringLiteral("KB-1000"), QStringLiteral("kbTitle")),
             QVariantList{QStringLiteral("Computer does not start after a power cut")});
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

void TestKbDetail::articleFromTicket_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("description"); // set on the ticket first; "-" keeps the sample's
    QTest::addColumn<QString>("title");       // what the article's title must hold; "=" the whole description
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, the ticket as stored", qPrintable(e)) << e << "-" << "=";
        const QString longText = QString(200, u'a') + QStringLiteral("\r\n") + QString(100, u'b');
        QTest::addRow("%s, a description longer than a title", qPrintable(e))
            << e << longText << longText.left(255);
        // The cut falls between the CR and the LF of a line break.
        const QString breakAtTheCut = QString(254, u'c') + QStringLiteral("\r\nd");
        QTest::addRow("%s, a line break at the cut", qPrintable(e)) << e << breakAtTheCut << QString(254, u'c');
        QTest::addRow("%s, no description", qPrintable(e)) << e << "" << "";
    }
}

// The article copies what the ticket window shows, an unsaved line of its resolution
// log included: the title the description's first 255 characters, the description
// and the resolution whole, the ticket's number, today's date, neither public nor
// displayed, no type. Empty texts are stored as Null.
void TestKbDetail::articleFromTicket()
{
    CV_START_UP(s);
    QFETCH(QString, description);
    QFETCH(QString, title);
    KbSession k(s);
    if (description != QLatin1String("-"))
        s.backEnd(QStringLiteral("UPDATE Event SET EventDesc = %1 WHERE EventNo = 1000")
                      .arg(description.isEmpty() ? QStringLiteral("NULL") : db::Dialect::textLiteral(description)));
    const QString storedDescription = db::textRows(s.backEndConnection(),
                                                   QStringLiteral("SELECT EventDesc FROM Event WHERE EventNo = 1000"))
                                          .front()
                                          .value(0);
    if (title == QLatin1String("="))
        title = storedDescription;
    TicketStandIn ticket(s.backEndConnection(), 1000);
    ticket.txt_eventResolution->appendPlainText(QStringLiteral("\n06/08/2004 jsmith: checked again, all well."));
    const QString resolution = QStringLiteral("06/07/2004 jsmith: replaced the power supply.\r\n\r\n"
                                              "06/08/2004 jsmith: checked again, all well.");

    frm_kbDetail &w = k.detail(QStringLiteral("BasedOnTicket"));
    retype(w.txt_kbID, QStringLiteral("KB-2000"));
    w.cmd_close->click();

    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));
    const QVariantList stored = k.article(QStringLiteral("KB-2000"),
                                          QStringLiteral("kbTitle, kbDesc, kbResolution, kbEventNo, kbDate, kbPublic, "
                                                         "kbDisplay, kbType"));
    QCOMPARE(stored.size(), 8);
    QCOMPARE(isNull(stored[0]), title.isEmpty());
    QCOMPARE(stored[0].toString(), title);
    QCOMPARE(isNull(stored[1]), storedDescription.isEmpty());
    QCOMPARE(stored[1].toString(), storedDescription);
    QCOMPARE(stored[2].toString(), resolution);
    QCOMPARE(stored[3].toInt(), 1000);
    QCOMPARE(stored[4].toDate(), QDate::currentDate());
    QCOMPARE(stored[4].toDateTime().time(), QTime(0, 0));
    QVERIFY(!isNull(stored[5]) && !stored[5].toBool());
    QVERIFY(!isNull(stored[6]) && !stored[6].toBool());
    QVERIFY(isNull(stored[7]));
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

void TestKbDetail::addSavesAndStartsTheNext_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("listOpen");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, list open", qPrintable(e)) << e << true;
        QTest::addRow("%s, list closed", qPrintable(e)) << e << false;
    }
}

// Add saves the new article with the defaults it was opened with, refills the
// article list when it is open and leaves it closed otherwise, and starts the next
// article with no defaults: saved with only an id, it has no date.
void TestKbDetail::addSavesAndStartsTheNext()
{
    CV_START_UP(s);
    QFETCH(bool, listOpen);
    KbSession k(s);
    helpdesk::frm_kbList &list = k.list();
    if (!listOpen)
        list.cmd_close->click();
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_kbList")) == listOpen);

    frm_kbDetail &w = k.detail(QStringLiteral("AddMode"));
    retype(w.txt_kbID, QStringLiteral("KB-2000"));
    w.cmd_add->click();
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));
    QCOMPARE(ctl::isFormLoaded(QStringLiteral("frm_kbList")), listOpen);
    if (listOpen)
        QCOMPARE(shownKeys(list), (QStringList{"KB-1000", "KB-2000"}));
    QCOMPARE(w.txt_kbID->text(), QString());
    QVERIFY(w.cmd_suggest->isEnabled());
    QCOMPARE(w.txt_kbDate->text(), QString());

    retype(w.txt_kbID, QStringLiteral("KB-2001"));
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));
    QCOMPARE(ctl::isFormLoaded(QStringLiteral("frm_kbList")), listOpen);
    if (listOpen)
        QCOMPARE(shownKeys(list), (QStringList{"KB-1000", "KB-2000", "KB-2001"}));

    const QVariantList first = k.article(QStringLiteral("KB-2000"), QStringLiteral("kbDate, kbPublic, kbDisplay"));
    QCOMPARE(first.value(0).toDate(), QDate::currentDate());
    QVERIFY(!isNull(first.value(1)) && !first.value(1).toBool());
    QVERIFY(!isNull(first.value(2)) && !first.value(2).toBool());
    QVERIFY(isNull(k.article(QStringLiteral("KB-2001"), QStringLiteral("kbDate")).value(0)));
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

// A save without an id names the id's caption and saves nothing; an id in use is
// refused by the back-end, and No keeps the article open to change the id, which
// then saves. The title is kept to what its column holds as it is typed.
void TestKbDetail::requiredAndDuplicateId()
{
    CV_START_UP(s);
    KbSession k(s);
    frm_kbDetail &w = k.detail(QStringLiteral("AddMode"));
    // The title box takes no more than the column holds.
    const QString title = QStringLiteral("Printer prints slowly ") + QString(240, u'x');
    QTest::keyClicks(w.txt_kbTitle, title);
    QCOMPARE(w.txt_kbTitle->toPlainText(), title.left(255));

    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"Article ID is a required field."});
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Information);
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));

    retype(w.txt_kbID, QStringLiteral("kb-1000"));
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_close->click();
    QCOMPARE(s.ctx.messages.prompts().size(), 2);
    const ctl::Prompt refused = s.ctx.messages.prompts().last();
    QVERIFY2(refused.text.endsWith(QStringLiteral("\n\nDo you wish to cancel this update and close the form?")),
             qPrintable(refused.text));
    QCOMPARE(refused.buttons, ctl::MsgButtons::YesNo);
    QCOMPARE(refused.defaultButton, ctl::MsgDefault::Button2);
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));
    QCOMPARE(k.ids(), QStringList{"KB-1000"});

    retype(w.txt_kbID, QStringLiteral("KB-2000"));
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));
    QCOMPARE(k.article(QStringLiteral("KB-2000"), QStringLiteral("kbTitle")), QVariantList{title.left(255)});
}

// An article whose id holds an apostrophe opens from the list, and its change is
// stored and shown by the list when the window closes.
void TestKbDetail::changeAnArticleWithApostrophe()
{
    CV_START_UP(s);
    KbSession k(s);
    s.backEnd(QStringLiteral("INSERT INTO KnowledgeBase (kbID, kbTitle, kbPublic) VALUES ('O''Neil-1', 'Old title', 0)"));
    helpdesk::frm_kbList &list = k.list(QStringLiteral("O'Neil-1"));
    list.cmd_edit->click();
    auto *w = qobject_cast<frm_kbDetail *>(ctl::findForm(QStringLiteral("frm_kbDetail")));
    QVERIFY(w);
    QCOMPARE(w->txt_kbID->text(), QStringLiteral("O'Neil-1"));
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Change/Close"));
    w->txt_kbTitle->selectAll();
    QTest::keyClicks(w->txt_kbTitle, QStringLiteral("New title"));
    w->chk_kbPublic->click();
    w->cmd_close->click();

    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));
    const QVariantList stored = k.article(QStringLiteral("O'Neil-1"), QStringLiteral("kbTitle, kbPublic"));
    QCOMPARE(stored.value(0).toString(), QStringLiteral("New title"));
    QVERIFY(stored.value(1).toBool());
    const int row = list.ctList1->findRow(QStringLiteral("O'Neil-1"), -1, 1, false, true);
    QVERIFY(row >= 0);
    QCOMPARE(list.ctList1->cellText(row, 2), QStringLiteral("New title"));
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

// Suggest raises the highest id and turns itself off; the focus goes on to the date.
void TestKbDetail::suggestOnce()
{
    CV_START_UP(s);
    KbSession k(s);
    frm_kbDetail &w = k.detail(QStringLiteral("AddMode"));
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.cmd_suggest->click();
    QCOMPARE(w.txt_kbID->text(), QStringLiteral("KB-1001"));
    QVERIFY(!w.cmd_suggest->isEnabled());
    QCOMPARE(QApplication::focusWidget(), w.txt_kbDate);
    w.cmd_close->click();
    QCOMPARE(k.ids(), (QStringList{"KB-1000", "KB-1001"}));
}

void TestKbDetail::spellCheckReportsOnce_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("texts");     // title, description, resolution as stored
    QTest::addColumn<QStringList>("changes");   // the corrections, in the order asked
    QTest::addColumn<QStringList>("corrected"); // the three texts afterwards
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, all three", qPrintable(e))
            << e << QStringList{"Teh printer", "It prints slowley", "Restart teh spooler"}
            << QStringList{"The", "slowly", "the"}
            << QStringList{"The printer", "It prints slowly", "Restart the spooler"};
        QTest::addRow("%s, the resolution alone", qPrintable(e))
            << e << QStringList{"", "", "Restart teh spooler"} << QStringList{"the"}
            << QStringList{"", "", "Restart the spooler"};
        QTest::addRow("%s, a title and no resolution", qPrintable(e))
            << e << QStringList{"Teh printer", "", ""} << QStringList{"The"} << QStringList{"The printer", "", ""};
        QTest::addRow("%s, nothing to check", qPrintable(e))
            << e << QStringList{"", "", ""} << QStringList{} << QStringList{"", "", ""};
    }
}

// Title, description and resolution are checked in that order, each correction
// written into the article, and the check ends in one notice.
void TestKbDetail::spellCheckReportsOnce()
{
    CV_START_UP(s);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, corrected);
    KbSession k(s);
    const auto literal = [](const QString &t) { return t.isEmpty() ? QStringLiteral("NULL") : db::Dialect::textLiteral(t); };
    s.backEnd(QStringLiteral("UPDATE KnowledgeBase SET kbTitle = %1, kbDesc = %2, kbResolution = %3")
                  .arg(literal(texts[0]), literal(texts[1]), literal(texts[2])));
    k.list(QStringLiteral("KB-1000"));
    frm_kbDetail &w = k.detail(QStringLiteral("EditMode"));
    QVERIFY(QTest::qWaitForWindowActive(&w));

    QStringList asked;
    for (const QString &change : changes)
        changeWordTo(s.ctx, asked, change);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_spell->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(asked.size(), changes.size());
    QCOMPARE(s.ctx.messages.texts(), QStringList{Complete});
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Information);
    QCOMPARE((QStringList{w.txt_kbTitle->toPlainText(), w.txt_kbDesc->toPlainText(), w.txt_kbResolution->toPlainText()}),
             corrected);

    w.cmd_close->click();
    const QVariantList stored = k.article(QStringLiteral("KB-1000"), QStringLiteral("kbTitle, kbDesc, kbResolution"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(stored.value(i).toString(), corrected[i]);
}

// An opening that fails shows the error box. A window already shown closes as Cancel
// closes it, its layout saved; a window not yet shown goes without a trace.
void TestKbDetail::failedOpening()
{
    CV_START_UP(s);
    KbSession k(s);
    k.detail(QStringLiteral("AddMode"));
    const QString layouts = QStringLiteral("SELECT formName FROM tbl_formLayout WHERE formName = 'frm_kbDetail'");
    QCOMPARE(firstColumn(s.session->localConn, layouts), QStringList{});
    s.backEnd(QStringLiteral("ALTER TABLE KnowledgeBase RENAME TO KnowledgeBaseGone"));
    const QRegularExpression errorBox(QStringLiteral("^-?\\d+\n\n."));

    s.ctx.messages.expect(MsgAnswer::Ok);
    s.session->openWindow(QStringLiteral("frm_kbDetail"), {QStringLiteral("AddMode")});
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Exclamation);
    QVERIFY2(errorBox.match(s.ctx.messages.texts().at(0)).hasMatch(), qPrintable(s.ctx.messages.texts().at(0)));
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));
    QCOMPARE(firstColumn(s.session->localConn, layouts), QStringList{"frm_kbDetail"});

    s.session->localConn.execute(QStringLiteral("DELETE FROM tbl_formLayout"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    s.session->openWindow(QStringLiteral("frm_kbDetail"), {QStringLiteral("AddMode")});
    QCOMPARE(s.ctx.messages.prompts().size(), 2);
    QVERIFY2(errorBox.match(s.ctx.messages.texts().at(1)).hasMatch(), qPrintable(s.ctx.messages.texts().at(1)));
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_kbDetail")));
    QCOMPARE(firstColumn(s.session->localConn, layouts), QStringList{});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<frm_kbDetail *>(w));
}

QTEST_MAIN(TestKbDetail)
#include "tst_kb_detail.moc"
