#include "comp_detail_fixture.h"
#include "frm_listFilter.h"
#include "regional.h"
#include "pending_events.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using ctl::MsgAnswer;

namespace {

const QString NoDate = QStringLiteral("Please enter a valid date in this field.");
const QString NoFilterDate = QStringLiteral("Please insert a date in this field.");

// The manufacture date of a computer as the back-end holds it; invalid for Null.
QDate storedMfgDate(StartUp &s, const QString &tag)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT compMfgDate FROM Computer WHERE compTag = %1").arg(lit(tag)), s.backEndConnection());
    return rs.eof() ? QDate() : rs.field(0).value().toDate();
}

// Types into the box as a user does: the box takes the focus and its text is replaced.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClicks(box, text);
}

}

class TestTypedDates : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void regionalSettingsOfTheSystem_data();
    void regionalSettingsOfTheSystem();
    void typedDates_data();
    void typedDates();
};

void TestTypedDates::regionalSettingsOfTheSystem_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("used");
    QTest::newRow("C names none") << "C" << "en_US";
    QTest::newRow("POSIX names none") << "POSIX" << "en_US";
    QTest::newRow("C.UTF-8 names none") << "C.UTF-8" << "en_US";
    QTest::newRow("British kept") << "en_GB" << "en_GB";
    QTest::newRow("German kept") << "de_DE" << "de_DE";
    QTest::newRow("US kept") << "en_US" << "en_US";
}

// The program reads and shows dates and numbers in the system's regional settings, or
// in its home conventions where the system names none.
void TestTypedDates::regionalSettingsOfTheSystem()
{
    QFETCH(QString, system);
    QFETCH(QString, used);
    const QLocale settings = ctl::regionalSettings(QLocale(system));
    QCOMPARE(settings.name(), used);
    ctl::useRegionalSettings(QLocale(system));
    QCOMPARE(QLocale().name(), used);
    if (used == QLatin1String("en_US")) {
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
        QCOMPARE(ctl::DateBoxEditor::shortDateFormat(QLocale()), QStringLiteral("M/d/yyyy"));
    }
}

void TestTypedDates::typedDates_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("stored"); // invalid: refused
    struct Case {
        const char *system, *typed;
        QDate stored;
    };
    // Two-digit years 00-29 are 20xx, 30-99 19xx; the order of day and month is the
    // regional settings'; a day that does not exist is refused.
    const Case cases[] = {
        {"en_US", "2/3/04", QDate(2004, 2, 3)},   {"en_US", "12/31/29", QDate(2029, 12, 31)},
        {"en_US", "1/1/30", QDate(1930, 1, 1)},   {"en_US", "2/30/2004", QDate()},
        {"en_GB", "2/3/04", QDate(2004, 3, 2)},   {"en_GB", "12/31/29", QDate()},
        {"en_GB", "1/1/30", QDate(1930, 1, 1)},   {"en_GB", "2/30/2004", QDate()},
        {"de_DE", "2/3/04", QDate(2004, 3, 2)},   {"de_DE", "12/31/29", QDate()},
        {"de_DE", "1/1/30", QDate(1930, 1, 1)},   {"de_DE", "2/30/2004", QDate()},
        {"C", "2/3/04", QDate(2004, 2, 3)},       {"C", "12/31/29", QDate(2029, 12, 31)},
        {"C", "1/1/30", QDate(1930, 1, 1)},       {"C", "2/30/2004", QDate()},
    };
    for (const QString &engine : testdb::engines())
        for (const Case &c : cases)
            QTest::addRow("%s %s %s", qPrintable(engine), c.system, c.typed)
                << engine << QString::fromLatin1(c.system) << QString::fromLatin1(c.typed) << c.stored;
}

// A date typed into a computer's date box and saved with a click on Change/Close is
// stored as the rule reads it, or refused with one message, the focus kept in the box
// and nothing saved; the same text typed into the filter dialog's date row finds the
// stored date, or is refused alike.
void TestTypedDates::typedDates()
{
    QFETCH(QString, system);
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    // What the start-up takes from a system with these regional settings.
    ctl::useRegionalSettings(QLocale(system));
    CV_COMPUTER_SESSION(s);
    const QString tag = QStringLiteral("PC-0003");
    s.backEnd(QStringLiteral("UPDATE Computer SET compMfgDate = NULL WHERE compTag = 'PC-0003'"));
    CompList list(s);

    QPointer<frm_compDetail> w = editComputer(s, list, tag);
    QVERIFY(w);
    typeInto(w->txt_compMfgDate, typed);
    if (!stored.isValid())
        s.ctx.messages.expect(MsgAnswer::Ok);
    QTest::mouseClick(w->cmd_close, Qt::LeftButton);
    if (stored.isValid()) {
        QTRY_VERIFY(!w);
        QCOMPARE(s.ctx.messages.texts(), QStringList{});
        QCOMPARE(storedMfgDate(s, tag), stored);
    } else {
        // One box for one mistake: the check's message, and the click goes no further.
        QTRY_COMPARE(QApplication::focusWidget(), w->txt_compMfgDate);
        testsupport::runPendingEvents();
        QCOMPARE(s.ctx.messages.texts(), QStringList{NoDate});
        QVERIFY(w->isVisible());
        QCOMPARE(w->txt_compMfgDate->selectedText(), typed);
        QCOMPARE(storedMfgDate(s, tag), QDate());
        w->cmd_cancel->click();
        QTRY_VERIFY(!w);
    }

    if (!stored.isValid())
        s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.modals.expect([&](QDialog &d) {
        auto &f = static_cast<frm_listFilter &>(d);
        const int at = f.cmb_field[3]->findText(QStringLiteral("Computer.Manufacture Date"));
        f.cmb_field[3]->setCurrentIndex(at);
        f.cmb_op[3]->setCurrentIndex(f.cmb_op[3]->findText(QStringLiteral("=")));
        f.txt_val[3]->setText(typed);
        f.cmd_OK->click();
        return d.result();
    });
    list.list.cmd_addFilters->click();
    if (stored.isValid()) {
        QCOMPARE(list.list.keys(), QStringList{tag});
        QCOMPARE(s.ctx.messages.texts(), QStringList{});
    } else {
        QCOMPARE(s.ctx.messages.texts(), (QStringList{NoDate, NoFilterDate}));
    }
}

QTEST_MAIN(TestTypedDates)
#include "tst_typed_dates.moc"
