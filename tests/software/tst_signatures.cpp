#include "error.h"
#include "frm_dsDetail.h"
#include "frm_dsList.h"
#include "list_control.h"
#include "list_fixture.h"
#include "software_windows.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using ctl::MsgAnswer;
using software::frm_dsDetail;
using software::frm_dsList;

namespace {

const QString Refused = QStringLiteral("refused for the test");
const QByteArray Header = "Corvane signatures\r\n";
const QString Confirmation = QStringLiteral("Software signatures that are not protected will be deleted.\n\n"
                                            "Are you sure you want to continue?");

// The sample's two protected signatures and two unprotected ones, as rows() gives them.
const QStringList Before{
    "GAMES.EXE|Unlicensed Games Pack|1|0|0|1",
    "OLD.EXE|Old Tool|0|0|0|0",
    "OLD2.EXE|Null|0|1|0|1",
    "WINWORD.EXE|Contoso Office Writer|1|0|0|0",
};

// Every signature, by key, as key|product|protect|ignore|override|flag with Null
// shown as "Null" and flags as 1 or 0.
QStringList rows(StartUp &s)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag FROM DetectableSoftware "
                           "ORDER BY dsEXE"),
            s.backEndConnection());
    QStringList rows;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.field(i).value();
            if (db::isNull(v))
                values << QStringLiteral("Null");
            else if (v.typeId() == QMetaType::Bool)
                values << QString::number(v.toBool());
            else
                values << v.toString();
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList keysOf(const QStringList &rows)
{
    QStringList keys;
    for (const QString &row : rows)
        keys << row.section(QLatin1Char('|'), 0, 0);
    return keys;
}

QStringList shown(const frm_dsList &list)
{
    QStringList keys;
    for (int r = 0; r < list.ctList1->rowCount(); ++r)
        keys << list.ctList1->cellText(r, 1);
    return keys;
}

// The sample back-end, logged in as guest, with two unprotected signatures beside the
// sample's protected ones, and the signature list open.
frm_dsList &openList(StartUp &s)
{
    logInAsGuest(s);
    s.backEnd(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag) "
                             "VALUES ('OLD.EXE', 'Old Tool', 0, 0, 0, 0)"));
    s.backEnd(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag) "
                             "VALUES ('OLD2.EXE', NULL, 0, 1, 0, 1)"));
    software::registerWindows(*s.session);
    s.session->openWindow(QStringLiteral("frm_dsList"));
    auto *list = qobject_cast<frm_dsList *>(ctl::findForm(QStringLiteral("frm_dsList")));
    if (!list)
        qFatal("the signature list did not open");
    return *list;
}

// The session's signature recordset, opened as the computer window and the audit
// import open it.
db::Recordset &openSignatureRecordset(StartUp &s)
{
    db::Recordset &rs = s.session->detectableSoftwareRs;
    rs.setCursorLocation(db::adUseClient);
    rs.open(QStringLiteral("SELECT * FROM DetectableSoftware"), s.session->dbConn, db::adOpenStatic, db::adLockReadOnly);
    return rs;
}

QStringList recordsetKeys(db::Recordset &rs)
{
    QStringList keys;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        keys << rs.value(QStringLiteral("dsEXE")).toString();
    keys.sort(Qt::CaseInsensitive);
    return keys;
}

// Keeps the text of a label each time it is painted.
class PaintedTexts : public QObject {
public:
    PaintedTexts(QLabel *label, QStringList &texts) : m_label(label), m_texts(texts) { label->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint)
            m_texts << m_label->text();
        return false;
    }

private:
    QLabel *m_label;
    QStringList &m_texts;
};

QString writeFile(const QString &folder, const QByteArray &content)
{
    const QString path = folder + QStringLiteral("/signatures.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the signature file");
    return path;
}

// A trigger that refuses the insert of one key, as a real engine refuses a statement.
void refuseInsertOf(StartUp &s, const QString &key)
{
    if (s.isPostgres()) {
        s.backEnd(QStringLiteral("CREATE FUNCTION refuse_for_test() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN RAISE EXCEPTION '%1'; END $$")
                      .arg(Refused));
        s.backEnd(QStringLiteral("CREATE TRIGGER refuse_for_test BEFORE INSERT ON DetectableSoftware FOR EACH ROW "
                                 "WHEN (NEW.dsEXE = '%1') EXECUTE FUNCTION refuse_for_test()")
                      .arg(key));
    } else {
        s.backEnd(QStringLiteral("CREATE TRIGGER refuse_for_test BEFORE INSERT ON DetectableSoftware FOR EACH ROW "
                                 "WHEN NEW.dsEXE = '%1' BEGIN SELECT RAISE(ABORT, '%2'); END")
                      .arg(key, Refused));
    }
}

frm_dsDetail &detail()
{
    auto *w = qobject_cast<frm_dsDetail *>(ctl::findForm(QStringLiteral("frm_dsDetail")));
    if (!w)
        qFatal("the signature window is not open");
    return *w;
}

}

class TestSignatures : public QObject {
    Q_OBJECT

private slots:
    void importReplacesUnprotectedSignatures_data();
    void importReplacesUnprotectedSignatures();
    void refusedLineCostsOnlyItself_data();
    void refusedLineCostsOnlyItself();
    void failureNotOfALineRollsBack_data() { testdb::addEngineRows(); }
    void failureNotOfALineRollsBack();
    void progressCountsTheLines_data() { testdb::addEngineRows(); }
    void progressCountsTheLines();
    void deleteRemovesEverySelectedSignature_data();
    void deleteRemovesEverySelectedSignature();
    void closingRequeriesAfterAChange_data();
    void closingRequeriesAfterAChange();
    void addSignaturesInARow_data() { testdb::addEngineRows(); }
    void addSignaturesInARow();
    void editChangesOneSignature_data() { testdb::addEngineRows(); }
    void editChangesOneSignature();
    void refusedSavesKeepTheWindow_data() { testdb::addEngineRows(); }
    void refusedSavesKeepTheWindow();
};

void TestSignatures::importReplacesUnprotectedSignatures_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("content"); // null: no file of that name
    QTest::addColumn<bool>("chosen");        // the file is chosen, not cancelled
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("messages"); // after the confirmation; %1 is the file's path
    for (const QString &e : testdb::engines()) {
        const auto row = [&e](const char *name) -> QTestData & { return QTest::addRow("%s, %s", qPrintable(e), name) << e; };
        row("good file") << Header + "NEW.EXE::New Tool::0::0::-1\r\n"
                                     "O'NEIL.EXE::Bob's Tool::1::0::0\r\n"
                                     "WINWORD.EXE::Other Writer::0::1::1\r\n"
                                     "SETUP.EXE::::0::-1::0\r\n"
                                     "\r\n"
                         << true << true
                         << QStringList{"GAMES.EXE|Unlicensed Games Pack|1|0|0|1", "NEW.EXE|New Tool|0|0|1|0",
                                        "O'NEIL.EXE|Bob's Tool|1|0|0|0", "SETUP.EXE|Null|0|1|0|0",
                                        "WINWORD.EXE|Contoso Office Writer|1|0|0|0"}
                         << QStringList{"Updated database with signatures from %1\n\n"
                                        "3 signature(s) imported, 1 line(s) skipped."};
        row("bad lines") << Header + "NEW.EXE::New Tool::0::0::0\r\n"
                                     "\r\n"
                                     "SHORT.EXE::Short::0::0\r\n"
                                     "WORDS.EXE::Words::true::0::0\r\n"
                                     "new.exe::Again::0::0::0\r\n"
                                     "\r\n"
                         << true << true
                         << QStringList{"GAMES.EXE|Unlicensed Games Pack|1|0|0|1", "NEW.EXE|New Tool|0|0|0|0",
                                        "WINWORD.EXE|Contoso Office Writer|1|0|0|0"}
                         << QStringList{"Updated database with signatures from %1\n\n"
                                        "1 signature(s) imported, 4 line(s) skipped."};
        // The line that ends the file is never a signature, with or without a line
        // end after it.
        row("last line not imported") << Header + "NEW.EXE::New Tool::0::0::0\r\nLAST.EXE::Last::0::0::0\r\n"
                                      << true << true
                                      << QStringList{"GAMES.EXE|Unlicensed Games Pack|1|0|0|1", "NEW.EXE|New Tool|0|0|0|0",
                                                     "WINWORD.EXE|Contoso Office Writer|1|0|0|0"}
                                      << QStringList{"Updated database with signatures from %1\n\n"
                                                     "1 signature(s) imported, 0 line(s) skipped."};
        row("two lines") << Header + "NEW.EXE::New Tool::0::0::0\r\n" << true << true << Before
                         << QStringList{"No signature could be imported from %1; the signatures are unchanged.\n\n"
                                        "0 signature(s) imported, 0 line(s) skipped."};
        row("empty file") << QByteArray("") << true << true << Before
                          << QStringList{"No signature could be imported from %1; the signatures are unchanged.\n\n"
                                         "0 signature(s) imported, 0 line(s) skipped."};
        row("only bad lines and protected keys")
            << Header + "WINWORD.EXE::Other Writer::0::0::0\r\nBAD.EXE::Bad::0::0::9\r\n\r\n" << true << true << Before
            << QStringList{"No signature could be imported from %1; the signatures are unchanged.\n\n"
                           "0 signature(s) imported, 2 line(s) skipped."};
        row("unreadable file") << QByteArray() << true << true << Before << QStringList{"53 File not found: %1"};
        row("file dialog cancelled") << Header + "NEW.EXE::New Tool::0::0::0\r\n" << false << true << Before << QStringList{};
        row("not confirmed") << Header + "NEW.EXE::New Tool::0::0::0\r\n" << true << false << Before << QStringList{};
    }
}

// The whole file is read and checked first; then the unprotected signatures are
// replaced by the file's in one transaction, protected ones keeping their rows; the
// counts of imported signatures and skipped lines are reported. A file that cannot
// be read or yields nothing loses no signature.
void TestSignatures::importReplacesUnprotectedSignatures()
{
    CV_START_UP(s);
    QFETCH(QByteArray, content);
    QFETCH(bool, chosen);
    QFETCH(bool, confirmed);
    QFETCH(QStringList, after);
    QFETCH(QStringList, messages);
    frm_dsList &list = openList(s);
    QCOMPARE(rows(s), Before);
    const QString path = content.isNull() ? s.folder() + QStringLiteral("/missing.txt") : writeFile(s.folder(), content);

    s.ctx.messages.answerFile(chosen ? std::optional<QString>(path) : std::nullopt);
    if (chosen)
        s.ctx.messages.expect(confirmed ? MsgAnswer::Yes : MsgAnswer::No);
    for (int i = 0; i < messages.size(); ++i)
        s.ctx.messages.expect(MsgAnswer::Ok);
    list.cmd_updateSigs->click();

    QVERIFY(s.ctx.messages.verifyAllUsed());
    const QList<ctl::Prompt> &prompts = s.ctx.messages.prompts();
    QCOMPARE(prompts.first().filter, QStringLiteral("Signature Text File (*.txt)|*.txt"));
    if (chosen) {
        QCOMPARE(prompts.at(1).text, Confirmation);
        QCOMPARE(prompts.at(1).title, QStringLiteral("Update software signatures"));
    }
    QStringList shownTexts = s.ctx.messages.texts().mid(chosen ? 1 : 0);
    QCOMPARE(shownTexts, messages.replaceInStrings(QStringLiteral("%1"), path));
    QCOMPARE(rows(s), after);
    QCOMPARE(shown(list), keysOf(after));
    QCOMPARE(list.pubNeedRequery, after != Before);
}

void TestSignatures::refusedLineCostsOnlyItself_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("line"); // the signature line between A.EXE's and C.EXE's
    QTest::addColumn<bool>("trigger");    // the back-end refuses the insert of B.EXE
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, refused by the back-end", qPrintable(e)) << e << QByteArray("B.EXE::B::0::0::0") << true;
        QTest::addRow("%s, NUL in the key", qPrintable(e)) << e << QByteArray("B\0X.EXE::B::0::0::0", 19) << false;
        QTest::addRow("%s, NUL in the product", qPrintable(e)) << e << QByteArray("B.EXE::B\0X::0::0::0", 19) << false;
    }
}

// A line whose insert the back-end refuses, or whose key or product holds a NUL
// byte, is skipped and counted; every other line of the file is imported, and the
// import ends as any other does.
void TestSignatures::refusedLineCostsOnlyItself()
{
    CV_START_UP(s);
    QFETCH(QByteArray, line);
    QFETCH(bool, trigger);
    frm_dsList &list = openList(s);
    if (trigger)
        refuseInsertOf(s, QStringLiteral("B.EXE"));
    const QString path = writeFile(s.folder(), Header + "A.EXE::A::0::0::0\r\n" + line + "\r\nC.EXE::C::0::1::0\r\n\r\n");
    s.ctx.messages.answerFile(path);
    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    list.cmd_updateSigs->click();

    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("Updated database with signatures from %1\n\n"
                                                           "2 signature(s) imported, 1 line(s) skipped.")
                                                .arg(path));
    const QStringList after{"A.EXE|A|0|0|0|0", "C.EXE|C|0|1|0|0", "GAMES.EXE|Unlicensed Games Pack|1|0|0|1",
                            "WINWORD.EXE|Contoso Office Writer|1|0|0|0"};
    QCOMPARE(rows(s), after);
    QCOMPARE(shown(list), keysOf(after));
    QVERIFY(list.pubNeedRequery);
}

// A failure that is no line's own ends the import with its error, and the whole file
// is taken back: the unprotected signatures are there again. On the file back-end the
// file may grow no further (the disk full, as the engine tells it), on the server the
// session ends under the import (the connection lost).
void TestSignatures::failureNotOfALineRollsBack()
{
    CV_START_UP(s);
    frm_dsList &list = openList(s);
    QByteArray content = Header;
    for (int n = 1; n <= 3000; ++n)
        content += "K" + QByteArray::number(n) + ".EXE::" + QByteArray("Product ").repeated(8) + "::0::0::0\r\n";
    content += "\r\n";
    if (s.isPostgres()) {
        s.backEnd(QStringLiteral("CREATE FUNCTION end_session_for_test() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$"));
        s.backEnd(QStringLiteral("CREATE TRIGGER end_session_for_test BEFORE INSERT ON DetectableSoftware FOR EACH ROW "
                                 "WHEN (NEW.dsEXE = 'K2000.EXE') EXECUTE FUNCTION end_session_for_test()"));
    } else {
        // The file may not grow beyond the pages it has: the signatures of the file
        // need many more than the deleted ones leave free.
        db::Connection &c = s.session->dbConn;
        const QString pages = db::textRows(c, QStringLiteral("PRAGMA page_count")).at(0).at(0);
        c.execute(QStringLiteral("PRAGMA max_page_count = ") + pages);
    }
    const QString path = writeFile(s.folder(), content);
    s.ctx.messages.answerFile(path);
    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    list.cmd_updateSigs->click();

    QVERIFY(s.ctx.messages.verifyAllUsed());
    const QString shownText = s.ctx.messages.texts().last();
    QVERIFY2(shownText.startsWith(QString::number(db::err::Provider) + QLatin1Char(' ')), qPrintable(shownText));
    QCOMPARE(rows(s), Before);
    QCOMPARE(shown(list), keysOf(Before));
    QCOMPARE(list.lbl_listInfo->text(), QStringLiteral("4 record(s)"));
    QVERIFY(!list.pubNeedRequery);
}

// While the import runs, the label shows how many of the file's signature lines have
// been dealt with, after each of them, protected keys included.
void TestSignatures::progressCountsTheLines()
{
    CV_START_UP(s);
    frm_dsList &list = openList(s);
    QStringList painted;
    PaintedTexts recorder(list.lbl_listInfo, painted);
    const QString path = writeFile(s.folder(), Header + "A.EXE::A::0::0::0\r\n"
                                                        "WINWORD.EXE::Other Writer::0::0::0\r\n"
                                                        "B.EXE::B::0::0::0\r\n"
                                                        "C.EXE::C::0::0::0\r\n"
                                                        "\r\n");
    s.ctx.messages.answerFile(path);
    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    list.cmd_updateSigs->click();

    QVERIFY(s.ctx.messages.verifyAllUsed());
    painted.removeDuplicates();
    QCOMPARE(painted.filter(QStringLiteral(" records")),
             (QStringList{"1 records", "2 records", "3 records", "4 records"}));
}

void TestSignatures::deleteRemovesEverySelectedSignature_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("confirmed");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, Yes", qPrintable(e)) << e << true;
        QTest::addRow("%s, No", qPrintable(e)) << e << false;
    }
}

// Every selected signature goes, a protected one too; No deletes nothing.
void TestSignatures::deleteRemovesEverySelectedSignature()
{
    CV_START_UP(s);
    QFETCH(bool, confirmed);
    frm_dsList &list = openList(s);
    list.ctList1->setSelectedRow(-1);
    list.ctList1->setRowSelected(1, true); // OLD.EXE
    list.ctList1->setRowSelected(3, true); // WINWORD.EXE, protected
    s.ctx.messages.expect(confirmed ? MsgAnswer::Yes : MsgAnswer::No);
    list.cmd_delete->click();

    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(), QStringList{"Are you sure you wish to delete the selected item(s)?"});
    const QStringList after = confirmed ? QStringList{Before.at(0), Before.at(2)} : Before;
    QCOMPARE(rows(s), after);
    QCOMPARE(shown(list), keysOf(after));
    QCOMPARE(list.pubNeedRequery, confirmed);
}

void TestSignatures::closingRequeriesAfterAChange_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("recordsetOpen");
    for (const QString &e : testdb::engines()) {
        for (const char *change : {"none", "delete", "import", "signature window"}) {
            QTest::addRow("%s, %s, recordset open", qPrintable(e), change) << e << change << true;
            QTest::addRow("%s, %s, recordset never opened", qPrintable(e), change) << e << change << false;
        }
    }
}

// Closing the list after it, or its signature window, changed the signatures
// requeries the session's open signature recordset, which then also shows what
// another workstation added meanwhile; without a change it is left as it was, and a
// recordset never opened stays closed. The list is ready for the next change.
void TestSignatures::closingRequeriesAfterAChange()
{
    CV_START_UP(s);
    QFETCH(QString, change);
    QFETCH(bool, recordsetOpen);
    frm_dsList &list = openList(s);
    if (recordsetOpen)
        openSignatureRecordset(s);

    QStringList changed = keysOf(Before);
    if (change == QLatin1String("delete")) {
        list.ctList1->setSelectedRow(1);
        s.ctx.messages.expect(MsgAnswer::Yes);
        list.cmd_delete->click();
        changed.removeOne(QStringLiteral("OLD.EXE"));
    } else if (change == QLatin1String("import")) {
        s.ctx.messages.answerFile(writeFile(s.folder(), Header + "NEW.EXE::New::0::0::0\r\n\r\n"));
        s.ctx.messages.expect(MsgAnswer::Yes);
        s.ctx.messages.expect(MsgAnswer::Ok);
        list.cmd_updateSigs->click();
        changed = QStringList{"GAMES.EXE", "NEW.EXE", "WINWORD.EXE"};
    } else if (change == QLatin1String("signature window")) {
        list.cmd_add->click();
        detail().txt_dsEXE->setText(QStringLiteral("ADDED.EXE"));
        detail().cmd_close->click();
        changed.insert(0, QStringLiteral("ADDED.EXE"));
    }
    QVERIFY(s.ctx.messages.verifyAllUsed());
    // Another workstation adds a signature meanwhile.
    s.backEnd(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProtect, dsIgnore, dsOverride, dsFlag) "
                             "VALUES ('ELSEWHERE.EXE', 1, 0, 0, 0)"));
    QCOMPARE(list.pubNeedRequery, change != QLatin1String("none"));

    list.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_dsList")));
    QVERIFY(!list.pubNeedRequery);
    db::Recordset &rs = s.session->detectableSoftwareRs;
    QCOMPARE(rs.isOpen(), recordsetOpen);
    if (recordsetOpen) {
        if (change != QLatin1String("none")) {
            changed << QStringLiteral("ELSEWHERE.EXE");
            changed.sort(Qt::CaseInsensitive);
        }
        QCOMPARE(recordsetKeys(rs), changed);
    }
}

// Three signatures typed in a row, the first two saved with Add and the last with
// Add/Close: each is stored, protected unless the protection was cleared, an empty
// product as Null, and the list shows each after its save.
void TestSignatures::addSignaturesInARow()
{
    CV_START_UP(s);
    frm_dsList &list = openList(s);
    list.cmd_add->click();
    frm_dsDetail &w = detail();
    QCOMPARE(w.windowTitle(), QStringLiteral("Software Signature Details"));
    QCOMPARE(w.cmd_close->text(), QStringLiteral("Add/Close"));
    QVERIFY(!w.cmd_add->isHidden());
    QCOMPARE(w.lbl_dsEXE->text(), QStringLiteral("Executable"));
    QCOMPARE(w.chk_dsOverride->text(), QStringLiteral("Override Product Name"));

    const struct {
        const char *key;
        const char *product;
        bool clearProtect;
        bool setFlag;
    } typed[] = {{"A1.EXE", "First", false, true}, {"A2.EXE", "Second's", true, false}, {"A3.EXE", "", false, false}};
    for (const auto &t : typed) {
        QVERIFY(w.chk_dsProtect->isChecked());
        QVERIFY(!w.chk_dsFlag->isChecked());
        w.txt_dsEXE->setText(QLatin1String(t.key));
        w.txt_dsProduct->setText(QString::fromUtf8(t.product));
        if (t.clearProtect)
            w.chk_dsProtect->click();
        if (t.setFlag)
            w.chk_dsFlag->click();
        if (QByteArrayView(t.key) == "A3.EXE") {
            w.cmd_close->click();
        } else {
            w.cmd_add->click();
            QCOMPARE(w.txt_dsEXE->text(), QString());
        }
        QVERIFY(shown(list).contains(QLatin1String(t.key)));
    }
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_dsDetail")));
    QCOMPARE(rows(s).mid(0, 3), (QStringList{"A1.EXE|First|1|0|0|1", "A2.EXE|Second's|0|0|0|0", "A3.EXE|Null|1|0|0|0"}));
    QVERIFY(list.pubNeedRequery);
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// Edit opens the list's current signature; a changed key and flags are saved on
// that one row, and the list shows the new key. Cancel after typing saves nothing,
// and the list is refilled all the same.
void TestSignatures::editChangesOneSignature()
{
    CV_START_UP(s);
    frm_dsList &list = openList(s);
    list.ctList1->setSelectedRow(1);
    list.cmd_edit->click();
    frm_dsDetail &w = detail();
    QCOMPARE(w.cmd_close->text(), QStringLiteral("Change/Close"));
    QVERIFY(w.cmd_add->isHidden());
    QCOMPARE(w.txt_dsEXE->text(), QStringLiteral("OLD.EXE"));
    QCOMPARE(w.txt_dsProduct->text(), QStringLiteral("Old Tool"));
    QVERIFY(!w.chk_dsProtect->isChecked());
    w.txt_dsEXE->setText(QStringLiteral("RENAMED.EXE"));
    w.txt_dsProduct->clear();
    w.chk_dsIgnore->click();
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_dsDetail")));
    QCOMPARE(rows(s), (QStringList{Before.at(0), Before.at(2), "RENAMED.EXE|Null|0|1|0|0", Before.at(3)}));
    QCOMPARE(shown(list), (QStringList{"GAMES.EXE", "OLD2.EXE", "RENAMED.EXE", "WINWORD.EXE"}));
    QVERIFY(list.pubNeedRequery);

    // Cancel: nothing saved, the list refilled from the table.
    list.pubNeedRequery = false;
    list.ctList1->setSelectedRow(0);
    list.cmd_edit->click();
    detail().txt_dsProduct->setText(QStringLiteral("Changed"));
    s.backEnd(QStringLiteral("DELETE FROM DetectableSoftware WHERE dsEXE = 'OLD2.EXE'"));
    detail().cmd_cancel->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_dsDetail")));
    QCOMPARE(rows(s), (QStringList{Before.at(0), "RENAMED.EXE|Null|0|1|0|0", Before.at(3)}));
    QCOMPARE(shown(list), (QStringList{"GAMES.EXE", "RENAMED.EXE", "WINWORD.EXE"}));
    QVERIFY(!list.pubNeedRequery);
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// A missing key is asked for and nothing is saved; a key that exists already is
// refused by the back-end: Add reports it and keeps the typed row, Add/Close asks
// whether to close, No keeping the typed values and Yes closing without a save.
void TestSignatures::refusedSavesKeepTheWindow()
{
    CV_START_UP(s);
    frm_dsList &list = openList(s);
    list.cmd_add->click();
    frm_dsDetail &w = detail();

    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_close->click();
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("Executable is a required field."));
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_dsDetail")));

    w.txt_dsEXE->setText(QStringLiteral("winword.exe"));
    w.txt_dsProduct->setText(QStringLiteral("Duplicate"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_add->click();
    QVERIFY(s.ctx.messages.texts().last().startsWith(QString::number(db::err::DuplicateKey) + QStringLiteral("\n\n")));
    QCOMPARE(w.txt_dsEXE->text(), QStringLiteral("winword.exe"));

    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_close->click();
    QVERIFY(s.ctx.messages.texts().last().endsWith(QStringLiteral("\n\nDo you wish to cancel this update and close the form?")));
    QCOMPARE(s.ctx.messages.prompts().last().defaultButton, ctl::MsgDefault::Button2);
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_dsDetail")));
    QCOMPARE(w.txt_dsEXE->text(), QStringLiteral("winword.exe"));
    QCOMPARE(w.txt_dsProduct->text(), QStringLiteral("Duplicate"));

    s.ctx.messages.expect(MsgAnswer::Yes);
    w.cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_dsDetail")));
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(rows(s), Before);
    QVERIFY(!list.pubNeedRequery);
}

QTEST_MAIN(TestSignatures)
#include "tst_signatures.moc"
