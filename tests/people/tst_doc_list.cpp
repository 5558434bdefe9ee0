#include "frm_docList.h"
#include "frm_listFilter.h"
#include "list_control.h"
#include "list_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;
using people::frm_docList;

namespace {

const QString Question = QStringLiteral("Are you sure you want to delete the selected item(s)?");
const QString Tags = QStringLiteral("SELECT docTag FROM Documentation ORDER BY docTag");

// A third item, with an apostrophe in its tag.
void addThirdItem(StartUp &s)
{
    s.backEnd(QStringLiteral("INSERT INTO Documentation (docTag, docDescription) VALUES ('DOC''3', 'Quick Reference')"));
}

// The first tag becomes the current row, the others are selected with it.
void selectItems(frm_docList &w, const QStringList &tags)
{
    w.ctList1->setCurrentRow(w.ctList1->findRow(tags.value(0), -1, 1, false));
    for (const QString &tag : tags)
        w.ctList1->setRowSelected(w.ctList1->findRow(tag, -1, 1, false), true);
}

}

class TestDocList : public QObject {
    Q_OBJECT

private slots:
    void opensAndFilters_data() { testdb::addEngineRows(); }
    void opensAndFilters();
    void deleteSelected_data();
    void deleteSelected();
    void deleteStopsAtARefusal_data() { testdb::addEngineRows(); }
    void deleteStopsAtARefusal();
};

// The list opens on every item in tag order, without option buttons; its filter
// dialog names the register and a filter set there captions the list as filtered.
void TestDocList::opensAndFilters()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_docList w(*s.session);
    w.ShowMe();
    QCOMPARE(w.windowTitle(), QStringLiteral("Documentation List"));
    QCOMPARE(shownKeys(w), (QStringList{"DOC-0001", "DOC-0002"}));
    QVERIFY(w.findChildren<QRadioButton *>().isEmpty());
    QVERIFY(!w.cmd_removeFilters->isEnabled());
    QVERIFY(!w.cmd_help->isHidden());
    QVERIFY(!w.cmd_duplicateRecord->isHidden());

    frm_listFilter *filter = w.filterDialog();
    QVERIFY(filter);
    QCOMPARE(filter->windowTitle(), QStringLiteral("Documentation Filter"));
    filter->txt_val[1]->setText(QStringLiteral("Contoso Software"));
    filter->cmd_OK->click();
    QCOMPARE(w.windowTitle(), QStringLiteral("Documentation List (Filtered)"));
    QVERIFY(w.cmd_removeFilters->isEnabled());
    QCOMPARE(shownKeys(w), QStringList{"DOC-0002"});
    QCOMPARE(w.handOver().sTable, QStringLiteral("Documentation"));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

void TestDocList::deleteSelected_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, no row", qPrintable(e)) << e << QStringList{} << int(MsgAnswer::Ok)
                                                  << QStringList{"DOC'3", "DOC-0001", "DOC-0002"};
        QTest::addRow("%s, answered No", qPrintable(e)) << e << QStringList{"DOC-0001", "DOC-0002"} << int(MsgAnswer::No)
                                                        << QStringList{"DOC'3", "DOC-0001", "DOC-0002"};
        // The borrowed item goes like any other, and an apostrophe is no obstacle.
        QTest::addRow("%s, three answered Yes", qPrintable(e))
            << e << QStringList{"DOC'3", "DOC-0001", "DOC-0002"} << int(MsgAnswer::Yes) << QStringList{};
        QTest::addRow("%s, one answered Yes", qPrintable(e))
            << e << QStringList{"DOC-0002"} << int(MsgAnswer::Yes) << QStringList{"DOC'3", "DOC-0001"};
    }
}

// Delete asks once and removes every selected item on Yes; without a row it says so
// and asks nothing; No leaves list and selection as they were.
void TestDocList::deleteSelected()
{
    CV_START_UP(s);
    QFETCH(QStringList, selected);
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    logInAsGuest(s);
    addThirdItem(s);
    frm_docList w(*s.session);
    w.ShowMe();
    if (selected.isEmpty())
        w.ctList1->setSelectedRow(-1);
    else
        selectItems(w, selected);
    s.ctx.messages.expect(MsgAnswer(answer));
    w.cmd_delete->click();

    const ctl::Prompt &box = s.ctx.messages.prompts().at(0);
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    if (selected.isEmpty()) {
        QCOMPARE(box.text, QStringLiteral("No selection was made."));
        QCOMPARE(box.icon, ctl::MsgIcon::None);
    } else {
        QCOMPARE(box.text, Question);
        QCOMPARE(box.buttons, ctl::MsgButtons::YesNo);
        QCOMPARE(box.icon, ctl::MsgIcon::Question);
        QCOMPARE(box.defaultButton, ctl::MsgDefault::Button1);
    }
    QCOMPARE(firstColumn(s.backEndConnection(), Tags), left);
    QCOMPARE(shownKeys(w), left);
    if (MsgAnswer(answer) == MsgAnswer::No) {
        QStringList stillSelected;
        for (int row : w.ctList1->selectedRows())
            stillSelected << w.ctList1->cellText(row, 1);
        QCOMPARE(stillSelected, selected);
    }
}

// A refusal on the second of three selected items shows its number and description:
// the first stays deleted, the third stays, and the list is not refilled.
void TestDocList::deleteStopsAtARefusal()
{
    CV_START_UP(s);
    logInAsGuest(s);
    addThirdItem(s);
    // DOC-0001 is refused, so the run of deletes stops there.
    refuse(s, QStringLiteral("DELETE"), QStringLiteral("Documentation"), QStringLiteral("OLD.docTag = 'DOC-0001'"));
    frm_docList w(*s.session);
    w.ShowMe();
    selectItems(w, {QStringLiteral("DOC'3"), QStringLiteral("DOC-0001"), QStringLiteral("DOC-0002")});
    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_delete->click();

    QCOMPARE(s.ctx.messages.prompts().size(), 2);
    const ctl::Prompt &error = s.ctx.messages.prompts().at(1);
    QVERIFY2(error.text.contains(QStringLiteral("\n\n")) && error.text.contains(RefusedForTest), qPrintable(error.text));
    QCOMPARE(error.icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(firstColumn(s.backEndConnection(), Tags), (QStringList{"DOC-0001", "DOC-0002"}));
    QCOMPARE(shownKeys(w), (QStringList{"DOC'3", "DOC-0001", "DOC-0002"}));
}

QTEST_MAIN(TestDocList)
#include "tst_doc_list.moc"
