/*
 * Drives the knowledge base article list through its option buttons, Delete and Duplicate, with
 * rows for each engine that testdb names. Each test starts a session and has KbSession open the
 * list, then compares the ids shown with the ids expected in kbID order. Extra articles go in
 * before the list is opened, so that its first fill already has them. Answers to messages and to
 * the modal window are queued before the click that needs them, because the click runs the whole
 * exchange before it returns.
 */
#include "frm_duplicate.h"
#include "kb_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;
using helpdesk::frm_kbList;

namespace {

// Besides the sample's public article, a private one, one whose flag is empty and
// one whose id holds an apostrophe.
void addArticles(StartUp &s)
{
    s.backEnd(QStringLiteral("INSERT INTO KnowledgeBase (kbID, kbTitle, kbPublic) VALUES ('KB-2000', 'Private', 0)"));
    // In SQL a Null flag matches neither IN(1,-1) nor IN(0), so this article drops out of both
    // filtered lists and shows up only when there is no condition at all.
    s.backEnd(QStringLiteral("INSERT INTO KnowledgeBase (kbID, kbTitle, kbPublic) VALUES ('KB-2001', 'No flag', NULL)"));
    // The doubled apostrophe is the SQL escape for a single one; the stored id is O'Neil-1, which
    // is the form the tests look for.
    s.backEnd(QStringLiteral("INSERT INTO KnowledgeBase (kbID, kbTitle, kbPublic) VALUES ('O''Neil-1', 'Quoted', 0)"));
}

}

class TestKbList : public QObject {
    Q_OBJECT

private slots:
    // A fixed default locale keeps text formatted through it from varying with the machine's own
    // settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void optionsChooseTheArticles_data();
    void optionsChooseTheArticles();
    void deleteEverySelectedArticle_data();
    void deleteEverySelectedArticle();
    void duplicateRefillsTheList_data() { testdb::addEngineRows(); }
    void duplicateRefillsTheList();
};

void TestKbList::optionsChooseTheArticles_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("where"); // handed to the datasheet and export windows
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, all", qPrintable(e)) << e << "opt_all" << QStringList{"KB-1000", "KB-2000", "KB-2001", "O'Neil-1"}
                                                << "";
        // Both 1 and -1 count as set. The text is compared exactly, leading space included, while
        // the unfiltered case expects an empty string.
        QTest::addRow("%s, public", qPrintable(e)) << e << "opt_public" << QStringList{"KB-1000"}
                                                   << " WHERE (kbPublic IN(1,-1))";
        QTest::addRow("%s, private", qPrintable(e)) << e << "opt_private" << QStringList{"KB-2000", "O'Neil-1"}
                                                    << " WHERE (kbPublic IN(0))";
    }
}

// The list opens with its caption and all articles; Public and Private list the
// articles whose flag is set and not set, an empty flag under All only.
void TestKbList::optionsChooseTheArticles()
{
    CV_START_UP(s);
    QFETCH(QString, option);
    QFETCH(QStringList, ids);
    QFETCH(QString, where);
    KbSession k(s);
    addArticles(s);
    frm_kbList &list = k.list();
    QCOMPARE(list.windowTitle(), QStringLiteral("Knowledge Base List"));
    QVERIFY(list.opt_all->isChecked());
    QCOMPARE(list.cmd_delete->text(), QStringLiteral("&Delete"));

    // The option column holds the button's object name, so it must match exactly or findChild
    // gives null. In the "all" rows the button is already checked and the click toggles nothing.
    list.findChild<QRadioButton *>(option)->click();
    QCOMPARE(shownKeys(list), ids);
    QCOMPARE(list.lbl_listInfo->text(), QString::number(ids.size()) + QStringLiteral(" record(s)"));
    QCOMPARE(list.handOver().sWhere, where);
    QCOMPARE(list.handOver().sSort, QStringLiteral(" ORDER BY kbID"));
}

void TestKbList::deleteEverySelectedArticle_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("answer");
    for (const QString &e : testdb::engines()) {
        // The answer travels as an int, which needs no metatype declaration for the enum; the test
        // casts it back.
        QTest::addRow("%s, yes", qPrintable(e)) << e << int(MsgAnswer::Yes);
        QTest::addRow("%s, no", qPrintable(e)) << e << int(MsgAnswer::No);
    }
}

// After one question, every selected article goes, an id with an apostrophe too; No
// deletes nothing; without a selection the list says so.
void TestKbList::deleteEverySelectedArticle()
{
    CV_START_UP(s);
    QFETCH(int, answer);
    KbSession k(s);
    addArticles(s);
    frm_kbList &list = k.list();

    s.ctx.messages.expect(MsgAnswer::Ok);
    list.cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No selection was made."});

    list.ctList1->setSelectedRow(list.ctList1->findRow(QStringLiteral("KB-2000"), -1, 1, false, true));
    // Adds a second row to the selection made just above, so that one question has to cover both
    // articles.
    list.ctList1->setRowSelected(list.ctList1->findRow(QStringLiteral("O'Neil-1"), -1, 1, false, true), true);
    s.ctx.messages.expect(MsgAnswer(answer));
    list.cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("Are you sure you want to delete the selected item(s)?"));
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Question);
    // Of the four ids, Yes removes KB-2000 and O'Neil-1 and leaves two; No leaves all four.
    const QStringList left = MsgAnswer(answer) == MsgAnswer::Yes ? QStringList{"KB-1000", "KB-2001"}
                                                                  : QStringList{"KB-1000", "KB-2000", "KB-2001", "O'Neil-1"};
    QCOMPARE(k.ids(), left);
    QCOMPARE(shownKeys(list), left);
}

// Duplicate copies the selected article under the id typed and the list shows it.
void TestKbList::duplicateRefillsTheList()
{
    CV_START_UP(s);
    KbSession k(s);
    frm_kbList &list = k.list(QStringLiteral("KB-1000"));
    QString caption;
    // The handler plays the user inside the modal window and returns its result. It writes to
    // caption by reference, which works because the click below finishes while caption is still in
    // scope.
    s.ctx.modals.expect([&caption](QDialog &d) {
        auto &dup = static_cast<frm_duplicate &>(d);
        caption = dup.windowTitle();
        QTest::keyClicks(dup.txt_dupKey, QStringLiteral("KB-1000B"));
        dup.cmd_duplicate->click();
        return dup.result();
    });
    list.cmd_duplicateRecord->click();
    // Fails if the duplicate window never opened, in which case the handler would not have run and
    // caption would still be empty.
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(caption, QStringLiteral("Duplicate Knowledge Base record"));
    QCOMPARE(shownKeys(list), (QStringList{"KB-1000", "KB-1000B"}));
    // value() gives an invalid QVariant when the list is too short, so a missing copy fails the
    // comparisons instead of reading out of range.
    const QVariantList copy = k.article(QStringLiteral("KB-1000B"), QStringLiteral("kbTitle, kbEventNo"));
    QCOMPARE(copy.value(0).toString(), QStringLiteral("Computer does not start after a power cut"));
    QCOMPARE(copy.value(1).toInt(), 1000);
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

QTEST_MAIN(TestKbList)
#include "tst_kb_list.moc"
