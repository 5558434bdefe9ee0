/*
 * Runs audit files through the import on a sample back-end and compares what comes out: the rows
 * in the tables, the window's counters, the questions asked and the files left in the folder.
 * Helpers build the text of an audit file, write it to a temporary folder and read the tables back
 * as text, so that expected values can be plain strings. Some tests go through the import window,
 * others call AuditImport directly for one file or for a run of files. Answers to questions are
 * queued in s.ctx.messages before the import starts, because the import asks while it runs. The
 * rows of each test repeat its cases for the database engines.
 */
#include "audit_import.h"
#include "bas_cvFunctions.h"
#include "frm_ImportAudits.h"
#include "list_fixture.h"
#include "peak_memory.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <QTest>

using software::AuditImport;
using software::frm_ImportAudits;
using testsupport::PeakGrowth;

namespace {

// The text as the auditing agent writes it: in the workstations' code page.
QByteArray ansi(const QString &text)
{
    // The encoder is called like a function, and its result turns into a QByteArray on return. The
    // bytes therefore follow AnsiCodePage, the import's own constant, and not the encoding of this
    // source file.
    QStringEncoder encode(bas_cvFunctions::AnsiCodePage);
    return encode(text);
}

// QVERIFY needs a function that returns void, since it leaves by a plain return. A file that
// cannot be opened therefore ends only this helper: the test is marked as failed, but its caller
// goes on. WriteOnly empties a file that exists, so writing the same path again replaces its
// content, and the bytes are flushed when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The files written into the folder, in order.
QStringList writeFiles(const QTemporaryDir &folder, const std::vector<QByteArray> &files)
{
    QStringList paths;
    for (const QByteArray &f : files) {
        // The number is the count of paths so far, so the names run f0.aud, f1.aud and on. A
        // second call with the same folder starts at f0.aud again and overwrites the files of the
        // first call.
        paths << folder.filePath(QStringLiteral("f%1.aud").arg(paths.size()));
        writeFile(paths.last(), f);
    }
    return paths;
}

// The files imported in one run: the result of each file, in order, and whether none failed.
std::pair<QStringList, bool> importRun(StartUp &s, const QStringList &paths, bool allocateUsers)
{
    QStringList results;
    AuditImport::Progress progress;
    // Called by the run as it finishes a file, with the file's result text. A run that stops early
    // leaves a list shorter than the paths: three files with the second one given up yield
    // "Added", "failed" and nothing for the third. The lambda holds a reference to results, which
    // is safe to use because the run ends before this function returns.
    progress.done = [&](const QString &, const QString &r) { results << r; };
    AuditImport import(*s.session);
    const bool finished = import.importFiles(paths, false, allocateUsers, progress);
    return {results, finished};
}

// The first column of the first row. A query that finds no row gives an empty string, since
// value(0) does not fail on an empty list, so a missing row shows up as a failed comparison with a
// readable value.
QString one(StartUp &s, const QString &sql)
{
    return firstColumn(s.backEndConnection(), sql).value(0);
}

// Every row of the tables an import writes, each as one text; compUpdated, which each
// import sets to its own time, is left out.
QStringList snapshot(StartUp &s)
{
    // The rows of the six queries go into one flat list, so two snapshots can be compared with a
    // single QCOMPARE. Each query is ordered by its key columns, as the order in which an engine
    // returns rows may change after deletes and inserts. A drive reads, for example,
    // NEW051|C|Fixed|40000|20000.5|NTFS|false.
    QStringList rows;
    const QStringList queries{
        QStringLiteral("SELECT compTag, compName, compUserID, compLocation, compVendor, compCPUType, compCPUSpeed, "
                       "compNoCPUs, compRAM, compIPAddr, compMACaddr, compOS, compBIOSDate, compMouse, "
                       "compDispAdapter FROM Computer ORDER BY compTag"),
        QStringLiteral("SELECT cdCompTag, cdLetter, cdDriveType, cdSpace, cdFree, cdFS, cdProtect FROM ComputerDisk "
                       "ORDER BY cdCompTag, cdLetter"),
        QStringLiteral("SELECT compTag, sftProduct, sftEXE FROM SftLicense ORDER BY compTag, sftProduct"),
        QStringLiteral("SELECT userID, userActive FROM tbl_user ORDER BY userID"),
        QStringLiteral("SELECT location FROM Location ORDER BY location"),
        QStringLiteral("SELECT vendor FROM Vendor ORDER BY vendor"),
    };
    for (const QString &q : queries)
        for (const QStringList &row : db::textRows(s.backEndConnection(), q))
            rows << row.join(QLatin1Char('|'));
    return rows;
}

// The signatures the generated files meet, beside the sample's WINWORD.EXE and GAMES.EXE.
void addSignatures(StartUp &s)
{
    // Combined key: executable, underscore, version. The line SWEXE::editor.exe::2.1 has to match
    // this row and not the plain editor.exe below, which the expected sftEXE of editor.exe_2.1
    // shows.
    s.backEnd(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag) "
                             "VALUES ('editor.exe_2.1', 'Editor Pro', 0, 0, 0, 0)"));
    // The same executable without a version, met when no combined key fits: editor.exe with
    // version 9 in the singleFiles cases ends up here.
    s.backEnd(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag) "
                             "VALUES ('editor.exe', 'Editor Lite', 0, 0, 0, 0)"));
    // dsIgnore is set, so the setup.exe line in each generated file must leave no row in
    // SftLicense.
    s.backEnd(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag) "
                             "VALUES ('setup.exe', 'Setup', 0, 1, 0, 0)"));
    // No product name in the signature. As the audit line has only "x " in the name's place, the
    // import falls back on the executable, and the stored product is tool.exe.
    s.backEnd(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag) "
                             "VALUES ('tool.exe', NULL, 0, 0, 0, 0)"));
}

// Spreads the files over guest and fifteen other users. Every fourth file is guest's; the rest
// take i % 20, and since 20 is a multiple of 4, the five remainders 0, 4, 8, 12 and 16 never occur
// there, which leaves 15 names. File 51 gives 51 % 4 = 3 and 51 % 20 = 11, hence auser011.
QString userOf(int i)
{
    return i % 4 == 0 ? QStringLiteral("guest") : QStringLiteral("auser%1").arg(i % 20, 3, 10, QLatin1Char('0'));
}

// The first 50 names belong to computers that generatedFolder records beforehand, so files 0 to 49
// are re-audits and 50 to 199 are new. The expected counts of 50 updated and 150 added rest on
// this limit. The number is padded to three digits: 7 gives HOST007.
QString nameOf(int i)
{
    return i < 50 ? QStringLiteral("HOST%1").arg(i, 3, 10, QLatin1Char('0'))
                  : QStringLiteral("NEW%1").arg(i, 3, 10, QLatin1Char('0'));
}

// A typical audit file: the computer's keys, RAM, two drives, and programs matched by
// the combined key, by the executable alone, unmatched and ignored.
QByteArray auditText(int i)
{
    // The order of the lines matters: the import writes the computer's row at the RAM line, so the
    // keys that fill its columns stand before it, and drives and programs, which need a recorded
    // computer, stand after it. Some values are there to be reshaped: the blanks around Pentium 4
    // are dropped, Service Pack 2 becomes SP 2, and of the two mice only the first is stored. The
    // CD-ROM line has no sizes, which leaves those columns empty.
    QStringList lines{
        QStringLiteral("COMPUTERNAME::") + nameOf(i),
        QStringLiteral("AUDITDATE::01/05/2004 10:00"),
        QStringLiteral("OS::Windows XP Professional Service Pack 2"),
        QStringLiteral("CPU:: Pentium 4 "),
        QStringLiteral("CPUCOUNT::1"),
        QStringLiteral("MHZ::%1").arg(2000 + i),
        QStringLiteral("USERID::") + userOf(i),
        QStringLiteral("MOUSE::PS/2 Mouse|USB Mouse"),
        QStringLiteral("RAM::512"),
        QStringLiteral("DISK::C::Fixed::40000::20000.5::NTFS"),
        QStringLiteral("DISK::D::CD-ROM"),
        QStringLiteral("SWEXE::winword.exe::11.0::x::x "),
        QStringLiteral("SWEXE::editor.exe::2.1::x::My Editor"),
        QStringLiteral("SWEXE::unknown.exe::1.0::x::Unknown"),
        QStringLiteral("SWEXE::setup.exe::1.0::x::Setup"),
    };
    // Every third file has one more program that is stored, so a computer ends with three software
    // rows when i is divisible by 3 and with two otherwise. The total in generatedFolder is worked
    // out from the same rule.
    if (i % 3 == 0)
        lines << QStringLiteral("SWEXE::tool.exe::1.0::x::x ");
    return ansi(lines.join(QStringLiteral("\r\n"))) + "\r\n";
}

}

// Qt Test calls the slot with the suffix _data first and then runs the test once for each row it
// made. Several _data slots call failedSave_data because their tests take the same two columns,
// engine and goOn; a change to those columns reaches all of them. The test bodies fetch goOn and
// the other columns but not engine.
class TestAuditImport : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale before the first test, so that numbers and dates that pass through
    // a default QLocale do not depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void generatedFolder_data() { testdb::addEngineRows(); }
    void generatedFolder();
    void singleFiles_data();
    void singleFiles();
    void corruptFiles_data();
    void corruptFiles();
    void failedSave_data();
    void failedSave();
    void failedReaudit_data() { failedSave_data(); }
    void failedReaudit();
    void questionInARun_data() { failedSave_data(); }
    void questionInARun();
    void manyComputersInARun_data() { testdb::addEngineRows(); }
    void manyComputersInARun();
    void oneComputerInARun_data() { testdb::addEngineRows(); }
    void oneComputerInARun();
    void reopensTheMatchedTag_data() { testdb::addEngineRows(); }
    void reopensTheMatchedTag();
    void shippedSamples_data() { testdb::addEngineRows(); }
    void shippedSamples();
    void hugeLine_data() { failedSave_data(); }
    void hugeLine();
};

// 200 files, 50 of them re-audits of recorded computers, through the import window:
// exactly the rows the audit says, the counters and the meter; a second run changes
// nothing but the audit times.
void TestAuditImport::generatedFolder()
{
    CV_START_UP(s);
    logInAsGuest(s);
    addSignatures(s);
    // Makes guest inactive beforehand, so that the check near the end can tell that the import
    // switched the user on again; every fourth file names guest.
    s.backEnd(QStringLiteral("UPDATE tbl_user SET userActive = 0 WHERE userID = 'guest'"));
    // Records the 50 computers under a tag that differs from their name, T-007 for HOST007, so a
    // re-audit can find its row only by name. Each gets a protected drive Z, an unprotected drive
    // Q and one old program, which lets the checks below tell what a re-audit keeps from what it
    // replaces.
    for (int i = 0; i < 50; ++i) {
        const QString tag = QStringLiteral("'T-%1'").arg(i, 3, 10, QLatin1Char('0'));
        s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compName, compRAM) VALUES (%1, '%2', 64)").arg(tag, nameOf(i)));
        s.backEnd(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter, cdDriveType, cdProtect) VALUES (%1, 'Z', 'Network', 1)").arg(tag));
        s.backEnd(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter, cdDriveType, cdProtect) VALUES (%1, 'Q', 'Network', 0)").arg(tag));
        s.backEnd(QStringLiteral("INSERT INTO SftLicense (compTag, sftProduct, sftEXE) VALUES (%1, 'Old Product', 'old.exe')").arg(tag));
    }
    QTemporaryDir folder;
    for (int i = 0; i < 200; ++i)
        writeFile(folder.filePath(QStringLiteral("audit%1.aud").arg(i)), auditText(i));
    writeFile(folder.filePath(QStringLiteral("notes.txt")), "not an audit");
    // Starts without a remembered audit folder, so the path read back from tbl_local after the run
    // can only come from this window.
    s.setLocal(QStringLiteral("CVauditPath = NULL"));

    auto *w = new frm_ImportAudits(*s.session);
    // Owns the window while w stays the short name for it. Being declared after s and folder, it
    // is destroyed before them, so the window never outlives the session it refers to.
    std::unique_ptr<frm_ImportAudits> owner(w);
    w->txt_path->setText(folder.path());
    s.ctx.messages.answerFile(std::nullopt);
    w->cmd_browse_Click(); // cancelled: nothing said, nothing counted
    QCOMPARE(w->lbl_auditFilesFoundVal->text(), QStringLiteral("0"));
    // Choosing one file stands for choosing its folder: the path is cut back to the folder with a
    // slash at the end, and the .aud files in it are counted. The count is 200, as notes.txt does
    // not belong to them.
    s.ctx.messages.answerFile(folder.filePath(QStringLiteral("audit0.aud")));
    w->cmd_browse_Click();
    QCOMPARE(w->txt_path->text(), folder.path() + QLatin1Char('/'));
    QCOMPARE(w->lbl_auditFilesFoundVal->text(), QStringLiteral("200"));
    w->chk_createUsers->setChecked(true);
    w->chk_kill->setChecked(false);
    w->cmd_import_Click();

    QCOMPARE(w->lbl_addedVal->text(), QStringLiteral("150"));
    QCOMPARE(w->lbl_updatedVal->text(), QStringLiteral("50"));
    QCOMPARE(w->lbl_processedVal->text(), QStringLiteral("200"));
    // The run uses up the count of found files and sets it to 0. The next import from this window
    // therefore needs a new browse, even when files lie in the folder, and the second half of this
    // test relies on that.
    QCOMPARE(w->lbl_auditFilesFoundVal->text(), QStringLiteral("0"));
    QCOMPARE(w->lbl_currentAuditFile->text(), QStringLiteral("Finished !!"));
    QCOMPARE(w->ctMeter1->value(), 100);
    QVERIFY(w->cmd_import->isEnabled() && w->cmd_close->isEnabled());
    QCOMPARE(firstColumn(s.session->localConn, QStringLiteral("SELECT CVauditPath FROM tbl_local")),
             QStringList{folder.path() + QLatin1Char('/')});

    // Four computers of the sample plus one for each of the 200 files; the 50 re-audits must not
    // add a second row.
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM Computer")), QStringLiteral("204"));
    // A new computer: tag and name the audited name, the keys' values in their forms.
    QCOMPARE(db::textRows(s.backEndConnection(),
                          QStringLiteral("SELECT compTag, compName, compOS, compCPUType, compNoCPUs, compCPUSpeed, "
                                         "compRAM, compUserID, compMouse FROM Computer WHERE compName = 'NEW051'"))
                 .at(0),
             (QStringList{"NEW051", "NEW051", "Windows XP Professional SP 2", "Pentium 4", "1", "2051", "512",
                          "auser011", "PS/2 Mouse"}));
    // A re-audited computer keeps its tag; its unprotected drive and its software are
    // replaced, its protected drive stays.
    QCOMPARE(firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT compTag FROM Computer WHERE compName = 'HOST007'")),
             QStringList{"T-007"});
    // C and D come from the file, Z stays because cdProtect is 1, and Q, which is unprotected and
    // not in the file, is gone.
    QCOMPARE(firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT cdLetter FROM ComputerDisk WHERE cdCompTag = 'T-007' ORDER BY cdLetter")),
             (QStringList{"C", "D", "Z"}));
    QCOMPARE(db::textRows(s.backEndConnection(),
                          QStringLiteral("SELECT cdDriveType, cdSpace, cdFree, cdFS, cdProtect FROM ComputerDisk "
                                         "WHERE cdCompTag = 'NEW051' ORDER BY cdLetter")),
             (std::vector<QStringList>{{"Fixed", "40000", "20000.5", "NTFS", "false"}, {"CD-ROM", "", "", "", "false"}}));
    QCOMPARE(db::textRows(s.backEndConnection(),
                          QStringLiteral("SELECT sftProduct, sftEXE FROM SftLicense WHERE compTag = 'T-003' "
                                         "ORDER BY sftProduct")),
             (std::vector<QStringList>{{"Contoso Office Writer", "winword.exe"}, {"My Editor", "editor.exe_2.1"},
                                       {"tool.exe", "tool.exe"}}));
    // The 50 old programs do not count, as the re-audits replace them. Of the numbers 0 to 199, 67
    // are divisible by 3, so the sum is 3 + 67 * 3 + 133 * 2 = 470.
    int software = 3; // the sample's
    for (int i = 0; i < 200; ++i)
        software += i % 3 == 0 ? 3 : 2;
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM SftLicense")), QString::number(software));
    // Four drives of the sample, C and D for each file, and the protected Z of the 50 re-audited
    // computers: 454 in all.
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM ComputerDisk")), QString::number(4 + 200 * 2 + 50));
    // Users: the new ones added active, the known inactive one made active again.
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM tbl_user WHERE userID LIKE 'auser%' AND userActive IN(1,-1)")),
             QStringLiteral("15"));
    QCOMPARE(one(s, QStringLiteral("SELECT userActive FROM tbl_user WHERE userID = 'guest'")), QStringLiteral("true"));

    const QStringList before = snapshot(s);
    // Writes the same bytes again, so that whatever differs between the two snapshots would come
    // from the import and not from its input.
    for (int i = 0; i < 200; ++i)
        writeFile(folder.filePath(QStringLiteral("audit%1.aud").arg(i)), auditText(i));
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    w->cmd_import_Click(); // nothing counted since the last run
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("No audit Files were found at ") + folder.path() + QLatin1Char('/'));
    s.ctx.messages.answerFile(folder.filePath(QStringLiteral("audit0.aud")));
    w->cmd_browse_Click();
    w->chk_kill->setChecked(true);
    w->cmd_import_Click();
    // The window's counters go on from the first run: 50 updated before and 200 now, as all the
    // names are recorded by this time. The added count stays at 150 for the same reason.
    QCOMPARE(w->lbl_updatedVal->text(), QStringLiteral("250"));
    QCOMPARE(w->lbl_addedVal->text(), QStringLiteral("150"));
    QCOMPARE(snapshot(s), before);
    // With chk_kill set, the imported files are deleted, and a file that is not an audit file is
    // left alone.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"notes.txt"});
}

// A macro and not a constant, because it is joined to the string literals on either side of it in
// the case table. The text has 76 characters, six more than the column takes.
#define LONG_PRODUCT "Product name far longer than the seventy characters that its column can hold"

void TestAuditImport::singleFiles_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allocate");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("value");
    // One file and what is expected of it. The letters in answers are the replies to its questions
    // in order, Y for Yes and anything else for No, and an empty string means that no question is
    // expected. The result is spelled out as text: "" stands for a file that wrote no computer row
    // and still did not fail. The first value of query must then equal value.
    struct Case {
        const char *name, *text;
        bool allocate;
        const char *answers, *result, *query, *value;
    };
    // PC-0001 is the tag of the sample's ACCT01, which is why a new computer of that name becomes
    // PC-0001_1. Several queries use SUM(compRAM) to catch a second row: with 512 and then 256,
    // one rewritten row gives 256, while two rows would give 768. In the same file the second RAM
    // line also clears the drives, so C is lost and only D, which follows it, is counted. Where
    // 3000000000 does not fit, Yes skips that line alone and the value read before it stays.
    const Case cases[] = {
        {"name taken as a tag", "COMPUTERNAME::PC-0001\r\nRAM::1", false, "", "Added",
         "SELECT compTag FROM Computer WHERE compName = 'PC-0001'", "PC-0001_1"},
        {"no RAM adds drives only", "COMPUTERNAME::ACCT01\r\nDISK::E::Fixed::1::1::FAT\r\nDISK::E::CD-ROM", false,
         "", "", "SELECT COUNT(*) FROM ComputerDisk WHERE cdCompTag = 'PC-0001'", "2"},
        {"location added", "COMPUTERNAME::X1\r\nCUST::compLocation::Annex 7\r\nRAM::1", false, "", "Added",
         "SELECT COUNT(*) FROM Location WHERE location = 'Annex 7' AND locationActive IN(1,-1)", "1"},
        {"CUST gives a new computer its tag", "COMPUTERNAME::X1\r\nCUST::compTag::TAG-9\r\nRAM::1", false, "", "Added",
         "SELECT compName FROM Computer WHERE compTag = 'TAG-9'", "X1"},
        {"no user without allocation", "COMPUTERNAME::X1\r\nUSERID::newbie\r\nRAM::1", false, "", "Added",
         "SELECT COUNT(*) FROM tbl_user WHERE userID = 'newbie'", "0"},
        {"no USERID clears the user", "COMPUTERNAME::ACCT01\r\nRAM::1", true, "", "Updated",
         "SELECT COUNT(*) FROM Computer WHERE compTag = 'PC-0001' AND compUserID IS NULL", "1"},
        {"BIOS date of 1990", "COMPUTERNAME::X1\r\nBIOSDATE::12/31/1990\r\nRAM::1", false, "", "Added",
         "SELECT COUNT(*) FROM Computer WHERE compTag = 'X1' AND compBIOSDate IS NULL", "1"},
        {"overflow keeps the earlier value", "COMPUTERNAME::X1\r\nCPUCOUNT::2\r\nCPUCOUNT::3000000000\r\nRAM::1", false,
         "Y", "Added", "SELECT compNoCPUs FROM Computer WHERE compTag = 'X1'", "2"},
        {"RAM without value still writes", "COMPUTERNAME::X1\r\nRAM", false, "Y", "Added",
         "SELECT compRAM FROM Computer WHERE compTag = 'X1'", "0"},
        {"seventh CUST left out",
         "COMPUTERNAME::X1\r\nCUST::compModel::a\r\nCUST::compModel::b\r\nCUST::compModel::c\r\nCUST::compModel::d\r\n"
         "CUST::compModel::e\r\nCUST::compModel::f\r\nCUST::compModel::g\r\nRAM::1",
         false, "Y", "Added", "SELECT compModel FROM Computer WHERE compTag = 'X1'", "f"},
        {"empty name", "COMPUTERNAME::\r\nRAM::1", false, "", "failed", "SELECT COUNT(*) FROM Computer", "4"},
        {"No gives the file up", "COMPUTERNAME::X1\r\nRAM::1\r\nSWEXE::a.exe", false, "N", "failed",
         "SELECT COUNT(*) FROM Computer WHERE compTag = 'X1'", "0"},
        // One file, one computer: a further RAM line rewrites the row the file added.
        {"two RAM lines", "COMPUTERNAME::TWORAM\r\nRAM::512\r\nDISK::C::Fixed::1::1::NTFS\r\nRAM::256\r\nDISK::D::CD-ROM",
         false, "", "Added", "SELECT SUM(compRAM) FROM Computer WHERE compName = 'TWORAM' OR compTag LIKE 'TWORAM%'",
         "256"},
        {"two RAM lines, drives of the last write", "COMPUTERNAME::TWORAM\r\nRAM::512\r\nDISK::C::Fixed::1::1::NTFS\r\n"
         "RAM::256\r\nDISK::D::CD-ROM", false, "", "Added",
         "SELECT COUNT(*) FROM ComputerDisk WHERE cdCompTag LIKE 'TWORAM%'", "1"},
        {"overflow answered Yes", "COMPUTERNAME::TWORAM\r\nRAM::512\r\nRAM::3000000000", false, "Y", "Added",
         "SELECT SUM(compRAM) FROM Computer WHERE compName = 'TWORAM' OR compTag LIKE 'TWORAM%'", "512"},
        {"two RAM lines of a recorded computer", "COMPUTERNAME::ACCT01\r\nRAM::1\r\nRAM::2", false, "", "Updated",
         "SELECT SUM(compRAM) FROM Computer WHERE compName = 'ACCT01'", "2"},
        // The computer's name again, in another letter case, is the same computer.
        {"name repeated", "COMPUTERNAME::X1\r\nRAM::1\r\ncomputername::x1\r\nRAM::2", false, "", "Added",
         "SELECT SUM(compRAM) FROM Computer WHERE compName = 'X1'", "2"},
        // A row refused for a value too wide for its column is dropped alone.
        {"drive letter too wide", "COMPUTERNAME::X1\r\nRAM::1\r\nDISK::CDE::CD-ROM\r\nDISK::C::Fixed::1::1::NTFS\r\nDISK::D::CD-ROM",
         false, "", "Added", "SELECT COUNT(*) FROM ComputerDisk WHERE cdCompTag = 'X1'", "2"},
        {"product too wide", "COMPUTERNAME::X1\r\nRAM::1\r\nSWEXE::winword.exe::1::x::" LONG_PRODUCT
         "\r\nSWEXE::editor.exe::2.1::x::My Editor", false, "", "Added",
         "SELECT sftProduct FROM SftLicense WHERE compTag = 'X1'", "My Editor"},
        {"drives of a computer not recorded", "COMPUTERNAME::NOBODY\r\nDISK::C::Fixed::1::1::NTFS\r\nDISK::D::CD-ROM",
         false, "", "", "SELECT COUNT(*) FROM ComputerDisk WHERE cdCompTag = 'NOBODY'", "0"},
        {"two products alike", "COMPUTERNAME::X1\r\nRAM::1\r\nSWEXE::winword.exe::1::x::x \r\nSWEXE::editor.exe::9::x::Contoso Office Writer",
         false, "", "Added", "SELECT sftEXE FROM SftLicense WHERE compTag = 'X1'", "winword.exe"},
    };
    // Every case runs on every engine. The engine's name leads the row's name, which keeps the
    // names distinct and shows in a failure which engine it was.
    for (const QString &e : testdb::engines())
        for (const Case &c : cases)
            QTest::addRow("%s, %s", qPrintable(e), c.name)
                << e << QString::fromUtf8(c.text) << c.allocate << QString::fromLatin1(c.answers) << QString::fromLatin1(c.result)
                << QString::fromLatin1(c.query) << QString::fromUtf8(c.value);
}

// One file at a time: the Parts' edge cases, and Yes going on by each step's rule.
void TestAuditImport::singleFiles()
{
    CV_START_UP(s);
    QFETCH(QString, text);
    QFETCH(bool, allocate);
    QFETCH(QString, answers);
    QFETCH(QString, result);
    QFETCH(QString, query);
    QFETCH(QString, value);
    logInAsGuest(s);
    addSignatures(s);
    // The tests that call AuditImport directly make this call first, after the signatures are in
    // the table; the tests that go through the window do not.
    openDetectableSoftware(*s.session);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("one.aud"));
    writeFile(path, ansi(text));
    // Queued before the import, one answer for each letter, and used up in the order of the
    // questions.
    for (const QChar a : answers)
        s.ctx.messages.expect(a == QLatin1Char('Y') ? ctl::MsgAnswer::Yes : ctl::MsgAnswer::No);
    // No question waits with a transaction open.
    bool openAtQuestion = false;
    // The hook runs at each question. Its result is gathered with |=, so one question asked inside
    // a transaction is remembered even if later ones are asked outside. A transaction left open
    // there would hold its locks for as long as the user takes to answer.
    s.ctx.messages.onPrompt([&](const ctl::Prompt &) { openAtQuestion |= s.session->dbConn.inTransaction(); });
    AuditImport import(*s.session);
    QCOMPARE(import.importAuditFile(path, true, allocate), result);
    QVERIFY(!openAtQuestion);
    QVERIFY(!s.session->dbConn.inTransaction());
    QCOMPARE(one(s, query), value);
    // The true passed to importAuditFile asks for the file to be deleted after the import. It must
    // be gone for every result but failed, also for the empty result, where no computer row was
    // written.
    QCOMPARE(QFile::exists(path), result == AuditImport::Failed);
}

void TestAuditImport::corruptFiles_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    const QByteArray good = "COMPUTERNAME::ACCT01\r\nOS::Windows 2000\r\nRAM::2048\r\nDISK::C::Fixed::1::1::NTFS\r\n";
    for (const QString &e : testdb::engines()) {
        // The line breaks off after its first value, without the further values that a SWEXE line
        // needs and without a line end. The plus binds tighter than <<, so the two parts form one
        // column value.
        QTest::addRow("%s, truncated", qPrintable(e)) << e << good + "SWEXE::winwo"
                                                      << "Unexpected Error 9\n\nSubscript out of range\n\n"
                                                         "Current Import Line: SWEXE::winwo";
        // The length is given because the bytes begin with zeros; taken as a C string the literal
        // would be empty and the file would be sound.
        QTest::addRow("%s, binary", qPrintable(e)) << e << good + QByteArray("\0\0\x7f\x01", 4)
                                                   << "Unexpected Error 54\n\nThis is not an audit file: it holds binary data.";
        // The bytes c3 a9 and c3 b4 are UTF-8 for the two accented letters of the name. The
        // message has to give the number of the line in which they stand.
        QTest::addRow("%s, code page", qPrintable(e))
            << e << good + "USERID::J\xc3\xa9r\xc3\xb4me\r\n"
            << "Unexpected Error 54\n\nThis is not an audit file: line 5 is not text in this workstation's code page.";
        // A second COMPUTERNAME is refused only when it names another computer; the case "name
        // repeated" in singleFiles shows the same name accepted.
        QTest::addRow("%s, key twice", qPrintable(e)) << e << good + "COMPUTERNAME::SALES01\r\nRAM::1\r\n"
                                                      << "Unexpected Error 54\n\nThis is not an audit file: line 5 names a second computer.";
    }
}

// A corrupt file is reported and, given up, leaves the database as it was before it;
// the run stops there.
void TestAuditImport::corruptFiles()
{
    CV_START_UP(s);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    logInAsGuest(s);
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("a.aud")), bytes);
    const QStringList before = snapshot(s);
    frm_ImportAudits w(*s.session);
    s.ctx.messages.answerFile(folder.filePath(QStringLiteral("a.aud")));
    w.cmd_browse_Click();
    s.ctx.messages.expect(ctl::MsgAnswer::No);
    w.cmd_import_Click();
    // Only the beginning is compared, so the rows need not repeat whatever the message goes on to
    // say. The actual text is printed on a failure.
    QVERIFY2(s.ctx.messages.texts().last().startsWith(shown), qPrintable(s.ctx.messages.texts().last()));
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Critical);
    QCOMPARE(snapshot(s), before);
    QCOMPARE(w.lbl_currentAuditFile->text(), QStringLiteral("Some Imports Failed !!"));
    QCOMPARE(w.lbl_processedVal->text(), QStringLiteral("0"));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("a.aud"))));
}

void TestAuditImport::failedSave_data()
{
    // Also supplies failedReaudit, questionInARun and hugeLine. goOn is the answer given to the
    // question: true for Yes, false for No.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("goOn");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, Yes", qPrintable(e)) << e << true;
        QTest::addRow("%s, No", qPrintable(e)) << e << false;
    }
}

// A computer row the back-end refuses raises the question and is never counted.
void TestAuditImport::failedSave()
{
    CV_START_UP(s);
    QFETCH(bool, goOn);
    logInAsGuest(s);
    // Makes the back-end reject this one insert; the condition is written against the new row, so
    // other computers can still be added.
    refuse(s, QStringLiteral("INSERT"), QStringLiteral("Computer"), QStringLiteral("NEW.compName = 'REFUSED'"));
    openDetectableSoftware(*s.session);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.aud"));
    writeFile(path, "COMPUTERNAME::REFUSED\r\nRAM::1\r\nDISK::C::Fixed::1::1::NTFS\r\n");
    s.ctx.messages.expect(goOn ? ctl::MsgAnswer::Yes : ctl::MsgAnswer::No);
    AuditImport import(*s.session);
    // Yes goes on with the file, but as no computer row was written the result is empty and not
    // Added. The question names RAM::1, because the row is saved at that line. The drive that
    // follows is not stored either, as its computer is not recorded.
    QCOMPARE(import.importAuditFile(path, false, false), goOn ? QString() : AuditImport::Failed);
    QVERIFY(s.ctx.messages.texts().last().contains(QStringLiteral("Current Import Line: RAM::1")));
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM Computer WHERE compName = 'REFUSED'")), QStringLiteral("0"));
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM ComputerDisk WHERE cdCompTag = 'REFUSED'")), QStringLiteral("0"));
}

// A re-audit whose computer row the back-end refuses, between two files of the same
// run: the question names its RAM line. Yes leaves the row as it was and uncounted,
// while the file's other lines are written (its drives replace the old ones, its
// programs are gone with the old ones) and the run goes on; No leaves the file and
// ends the run, the file before it kept.
void TestAuditImport::failedReaudit()
{
    CV_START_UP(s);
    QFETCH(bool, goOn);
    logInAsGuest(s);
    // Rejects updates of PC-0001 alone, so the third file can still update PC-0002 in the same
    // run.
    refuse(s, QStringLiteral("UPDATE"), QStringLiteral("Computer"), QStringLiteral("OLD.compTag = 'PC-0001'"));
    openDetectableSoftware(*s.session);
    const QString name = one(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'PC-0001'"));
    const QString otherName = one(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'PC-0002'"));
    // RAM, number of drives and number of programs of one computer, as a single row. The counts
    // are subqueries and not joins: a join would multiply drives by programs, and would return no
    // row at all once the programs are gone.
    auto state = [&](const char *tag) {
        return db::textRows(s.backEndConnection(),
                            QStringLiteral("SELECT c.compRAM, (SELECT COUNT(*) FROM ComputerDisk d WHERE d.cdCompTag = c.compTag), "
                                           "(SELECT COUNT(*) FROM SftLicense l WHERE l.compTag = c.compTag) "
                                           "FROM Computer c WHERE c.compTag = '%1'")
                                .arg(QLatin1String(tag)));
    };
    const std::vector<QStringList> before = state("PC-0001");
    // The sample must hold at least one drive and one program here, or the counts compared after
    // the import could not show that the old ones were replaced.
    QVERIFY(before.at(0).at(1) != QLatin1String("0") && before.at(0).at(2) != QLatin1String("0"));
    QTemporaryDir folder;
    const QStringList paths = writeFiles(
        folder, {"COMPUTERNAME::NEWONE\r\nRAM::1\r\n",
                 "COMPUTERNAME::" + name.toLatin1() + "\r\nRAM::777\r\nDISK::Q::Fixed::1::1::NTFS\r\nDISK::R::CD-ROM\r\n",
                 "COMPUTERNAME::" + otherName.toLatin1() + "\r\nRAM::778\r\n"});
    s.ctx.messages.expect(goOn ? ctl::MsgAnswer::Yes : ctl::MsgAnswer::No);
    const auto [results, finished] = importRun(s, paths, false);
    QCOMPARE(finished, goOn);
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QVERIFY(s.ctx.messages.texts().last().contains(QStringLiteral("Current Import Line: RAM::777")));
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM Computer WHERE compName = 'NEWONE'")), QStringLiteral("1"));
    if (goOn) {
        QCOMPARE(results, (QStringList{"Added", "", "Updated"}));
        // The RAM is the old value, since the update was refused. The computer is still recorded,
        // unlike in failedSave, so the file's drives Q and R are written in place of the old ones,
        // and no program is left because the file lists none.
        QCOMPARE(state("PC-0001"), (std::vector<QStringList>{{before.at(0).at(0), "2", "0"}}));
        QCOMPARE(one(s, QStringLiteral("SELECT compRAM FROM Computer WHERE compTag = 'PC-0002'")), QStringLiteral("778"));
    } else {
        // The run ends at the second file, so there are two results for three paths, and PC-0002
        // must not have received the third file's 778.
        QCOMPARE(results, (QStringList{"Added", "failed"}));
        QCOMPARE(state("PC-0001"), before);
        QVERIFY(one(s, QStringLiteral("SELECT compRAM FROM Computer WHERE compTag = 'PC-0002'")) != QLatin1String("778"));
    }
}

// The third of five files asks: the two before it are committed, counted and deleted
// before the question waits; Yes imports it and the rest, No leaves it and the rest
// untouched.
void TestAuditImport::questionInARun()
{
    CV_START_UP(s);
    QFETCH(bool, goOn);
    logInAsGuest(s);
    QTemporaryDir folder;
    // All five files are new computers with one drive each. Only the third carries a processor
    // count that does not fit, so exactly one question comes up, wherever the directory puts that
    // file.
    for (int i = 1; i <= 5; ++i)
        writeFile(folder.filePath(QStringLiteral("f%1.aud").arg(i)),
                  QStringLiteral("COMPUTERNAME::RUN%1\r\nCPUCOUNT::%2\r\nRAM::1\r\nDISK::C::Fixed::1::1::NTFS\r\n")
                      .arg(i)
                      .arg(i == 3 ? QStringLiteral("3000000000") : QStringLiteral("1"))
                      .toLatin1());
    frm_ImportAudits w(*s.session);
    s.ctx.messages.answerFile(folder.filePath(QStringLiteral("f1.aud")));
    w.cmd_browse_Click();
    w.chk_kill->setChecked(true);
    QStringList atQuestion;
    // The function given with the answer runs while the question is open. It records three things
    // at that moment: whether a transaction is open, the window's added count, and the number of
    // RUN computers in the back-end. The last two must be equal, whatever number of files came
    // before the third.
    s.ctx.messages.expect(goOn ? ctl::MsgAnswer::Yes : ctl::MsgAnswer::No, [&] {
        atQuestion << (s.session->dbConn.inTransaction() ? QStringLiteral("open") : QStringLiteral("closed"))
                   << w.lbl_addedVal->text() << one(s, QStringLiteral("SELECT COUNT(*) FROM Computer WHERE compName LIKE 'RUN%'"));
    });
    w.cmd_import_Click();
    QVERIFY(s.ctx.messages.verifyAllUsed());
    // Despite its name, the list holds the files still in the folder after the run. With chk_kill
    // set, the imported ones are deleted.
    QStringList done = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    // The directory lists the files in an order of its own: those before the third.
    QCOMPARE(atQuestion.value(0), QStringLiteral("closed"));
    QCOMPARE(atQuestion.value(1), atQuestion.value(2));
    if (goOn) {
        QCOMPARE(w.lbl_addedVal->text(), QStringLiteral("5"));
        QCOMPARE(done, QStringList{});
        // Yes skips the processor count of the third file. No earlier line gave one, so the column
        // holds 0; compare the case in singleFiles where an earlier 2 is kept.
        QCOMPARE(one(s, QStringLiteral("SELECT compNoCPUs FROM Computer WHERE compName = 'RUN3'")), QStringLiteral("0"));
    } else {
        QCOMPARE(w.lbl_currentAuditFile->text(), QStringLiteral("Some Imports Failed !!"));
        QVERIFY(done.contains(QStringLiteral("f3.aud")));
        // The files that are left were not imported, so 5 less their number is what must have been
        // added. If f3.aud comes third, three files remain and the count is 2.
        QCOMPARE(w.lbl_addedVal->text(), QString::number(5 - done.size()));
        QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM Computer WHERE compName LIKE 'RUN%'")),
                 QString::number(5 - done.size()));
        QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM Computer WHERE compName = 'RUN3'")), QStringLiteral("0"));
    }
    // Each file brings one drive, so equal counts show that no computer was stored without its
    // drive and no drive without its computer.
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM ComputerDisk WHERE cdCompTag LIKE 'RUN%'")),
             one(s, QStringLiteral("SELECT COUNT(*) FROM Computer WHERE compName LIKE 'RUN%'")));
}

// A run of more files than one look-up covers, twice: new computers, then their
// re-audits (one of them named twice, once in each look-up's files), each file
// writing its own computer's row.
void TestAuditImport::manyComputersInARun()
{
    CV_START_UP(s);
    logInAsGuest(s);
    openDetectableSoftware(*s.session);
    QTemporaryDir folder;
    constexpr int Files = 50;
    // The value tells the rounds apart and is also the base of the RAM figures: file i writes 100
    // + i in the first round and 200 + i in the second. In the second round the last file names
    // MANY0 instead of MANY49. The files of the first round are overwritten in the same folder.
    for (int ram : {100, 200}) {
        std::vector<QByteArray> files;
        for (int i = 0; i < Files; ++i)
            files.push_back(QStringLiteral("COMPUTERNAME::MANY%1\r\nRAM::%2\r\nDISK::C::Fixed::1::1::NTFS\r\n")
                                .arg(ram == 200 && i == Files - 1 ? 0 : i)
                                .arg(ram + i)
                                .toLatin1());
        QCOMPARE(importRun(s, writeFiles(folder, files), false),
                 std::make_pair(QStringList(Files, ram == 100 ? AuditImport::Added : AuditImport::Updated), true));
    }
    // MANY0 is written twice in the second round, with 200 by the first file and 249 by the last,
    // so 249 must remain. MANY1 to MANY48 hold 201 to 248. MANY49 was not named again and keeps
    // 149 from the first round.
    QStringList expected;
    for (int i = 0; i < Files - 1; ++i)
        expected << QStringLiteral("MANY%1 %2").arg(i).arg(i == 0 ? 200 + Files - 1 : 200 + i);
    expected << QStringLiteral("MANY%1 %2").arg(Files - 1).arg(100 + Files - 1);
    // Both lists are sorted here and not by the query, because engines may order text such as
    // MANY1 and MANY10 differently.
    expected.sort();
    QStringList stored = firstColumn(s.backEndConnection(),
                                     QStringLiteral("SELECT compTag || ' ' || compRAM FROM Computer WHERE compTag LIKE 'MANY%'"));
    stored.sort();
    QCOMPARE(stored, expected);
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM ComputerDisk WHERE cdCompTag LIKE 'MANY%'")), QString::number(Files));
}

// Files of one run see what the files before them wrote: a computer added, its tag,
// a user added, whatever the letter case.
void TestAuditImport::oneComputerInARun()
{
    CV_START_UP(s);
    logInAsGuest(s);
    openDetectableSoftware(*s.session);
    QTemporaryDir folder;
    // The first file adds TWICE under the tag DUP. The second spells the name in small letters and
    // must update that row. The third names a computer DUP: no computer has that name, so it is
    // added, but the tag is taken by the first file and it becomes DUP_1.
    const QStringList paths =
        writeFiles(folder, {"COMPUTERNAME::TWICE\r\nUSERID::newuser\r\nCUST::compTag::DUP\r\nRAM::1\r\n",
                            "COMPUTERNAME::twice\r\nUSERID::NEWUSER\r\nRAM::2\r\nDISK::C::Fixed::1::1::NTFS\r\n",
                            "COMPUTERNAME::DUP\r\nRAM::3\r\n"});
    QCOMPARE(importRun(s, paths, true), std::make_pair(QStringList{"Added", "Updated", "Added"}, true));
    // The row keeps the name as first recorded and takes RAM and user from the second file. The
    // third file has no USERID, so its user is empty. In tbl_user the first spelling stays.
    QCOMPARE(db::textRows(s.backEndConnection(),
                          QStringLiteral("SELECT compTag, compName, compRAM, compUserID FROM Computer "
                                         "WHERE compTag LIKE 'DUP%' ORDER BY compTag")),
             (std::vector<QStringList>{{"DUP", "TWICE", "2", "NEWUSER"}, {"DUP_1", "DUP", "3", ""}}));
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM ComputerDisk WHERE cdCompTag = 'DUP'")), QStringLiteral("1"));
    QCOMPARE(db::textRows(s.backEndConnection(), QStringLiteral("SELECT userID, userActive FROM tbl_user WHERE userID = 'newuser'")),
             (std::vector<QStringList>{{"newuser", "true"}}));
}

// Two computers of one name: the re-audit writes the row it matched, and only that one.
void TestAuditImport::reopensTheMatchedTag()
{
    CV_START_UP(s);
    logInAsGuest(s);
    s.backEnd(QStringLiteral("UPDATE Computer SET compName = 'TWIN' WHERE compTag IN ('PC-0001', 'PC-0002')"));
    openDetectableSoftware(*s.session);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("t.aud"));
    writeFile(path, "COMPUTERNAME::TWIN\r\nRAM::999\r\nDISK::E::Fixed::1::1::NTFS\r\n");
    AuditImport import(*s.session);
    QCOMPARE(import.importAuditFile(path, false, false), AuditImport::Updated);
    // Which of the two computers gets matched is not laid down, so the test finds it by the RAM
    // value 999, which only this file writes, and derives the untouched one from it.
    const QString written = one(s, QStringLiteral("SELECT compTag FROM Computer WHERE compRAM = 999"));
    QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM Computer WHERE compRAM = 999")), QStringLiteral("1"));
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT cdLetter FROM ComputerDisk WHERE cdCompTag = '")
                                                     + written + QStringLiteral("'")),
             QStringList{"E"});
    const QString other = written == QLatin1String("PC-0001") ? QStringLiteral("PC-0002") : QStringLiteral("PC-0001");
    // The three tables are joined, so exactly one row comes back only if the other computer still
    // has its one drive and its one program along with its old RAM of 512.
    QCOMPARE(db::textRows(s.backEndConnection(),
                          QStringLiteral("SELECT c.compRAM, d.cdLetter, l.sftProduct FROM Computer c "
                                         "JOIN ComputerDisk d ON d.cdCompTag = c.compTag "
                                         "JOIN SftLicense l ON l.compTag = c.compTag WHERE c.compTag = '")
                              + other + QStringLiteral("'")),
             (std::vector<QStringList>{{"512", "C:", "Contoso Office Writer"}}));
}

// The audit files shipped in the program folder's default audit folder import on the
// sample back-end without a question: two re-audits and two new computers.
void TestAuditImport::shippedSamples()
{
    CV_START_UP(s);
    logInAsGuest(s);
    QTemporaryDir folder;
    // Needs CORVANE_HOME to point at the program folder. If the variable is not set, the path
    // shrinks to /cvdata, and the check for four files ends the test before files.first() is
    // called on what may be an empty list.
    const QDir shipped(qEnvironmentVariable("CORVANE_HOME") + QStringLiteral("/cvdata"));
    const QStringList files = shipped.entryList({QStringLiteral("*.aud")}, QDir::Files);
    QCOMPARE(files.size(), 4);
    // Works on copies, since an import can delete the files it has read and the shipped ones must
    // stay.
    for (const QString &f : files)
        QVERIFY(QFile::copy(shipped.filePath(f), folder.filePath(f)));
    frm_ImportAudits w(*s.session);
    s.ctx.messages.answerFile(folder.filePath(files.first()));
    w.cmd_browse_Click();
    w.cmd_import_Click();
    QCOMPARE(w.lbl_addedVal->text(), QStringLiteral("2"));
    QCOMPARE(w.lbl_updatedVal->text(), QStringLiteral("2"));
    // No message of any kind was shown, neither a question nor a notice.
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
    QCOMPARE(one(s, QStringLiteral("SELECT sftProduct FROM SftLicense WHERE compTag = 'RECEPT01'")),
             QStringLiteral("Unlicensed Games Pack"));
}

// A line of a million values, such as anyone who can write into the audit folder may
// leave there, is asked about by its start and never held whole: the import's peak
// memory stays a few megabytes above where it stood. No leaves the back-end as it was
// and the file in its place; Yes leaves the line out and imports the rest.
void TestAuditImport::hugeLine()
{
    CV_START_UP(s);
    QFETCH(bool, goOn);
    logInAsGuest(s);
    openDetectableSoftware(*s.session);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("huge.aud"));
    // The second line holds "a::" a million times, about 3 million characters against a limit of
    // 65536. The lines around it are sound, so Yes still has a computer to add.
    writeFile(path, "COMPUTERNAME::HUGE\r\nCPU::" + QByteArray("a::").repeated(1000000) + "\r\nRAM::1\r\n");
    const QStringList before = snapshot(s);
    s.ctx.messages.expect(goOn ? ctl::MsgAnswer::Yes : ctl::MsgAnswer::No);
    AuditImport import(*s.session);
    // Created directly before the import, after the test has built and written the large file, so
    // that the growth measured is the import's own.
    const PeakGrowth peak;
    // Without a working measurement the limit checked below would prove nothing, so the test fails
    // here instead.
    QVERIFY(peak.measures());
    QCOMPARE(import.importAuditFile(path, true, false), goOn ? AuditImport::Added : AuditImport::Failed);
    // The file is 3 MB; its values held one by one took over 60 MB.
    QVERIFY2(peak.kb() < 12 * 1024, qPrintable(QStringLiteral("%1 kB").arg(peak.kb())));
    const QString shown = s.ctx.messages.texts().value(0);
    QVERIFY2(shown.startsWith(QStringLiteral("Unexpected Error 59\n\nBad record length: line 2 is longer than 65536 "
                                             "characters.\n\nCurrent Import Line: CPU::a::a::")),
             qPrintable(shown.left(300)));
    // The message quotes only the start of the line; quoting it whole would put millions of
    // characters into the dialog.
    QVERIFY2(shown.size() < 400, qPrintable(QString::number(shown.size())));
    QCOMPARE(s.ctx.messages.texts().size(), 1);
    // The computer is added with its RAM, and the processor type stays NULL because the overlong
    // CPU line was left out whole and not cut to the part that fits.
    if (goOn) {
        QCOMPARE(one(s, QStringLiteral("SELECT COUNT(*) FROM Computer WHERE compTag = 'HUGE' AND compRAM = 1 "
                                       "AND compCPUType IS NULL")),
                 QStringLiteral("1"));
    } else {
        QCOMPARE(snapshot(s), before);
    }
    QCOMPARE(QFile::exists(path), !goOn);
}

// Supplies main and runs the slots of the class. The class is declared in a .cpp file, so the code
// that moc generates for it has to be included below it; otherwise the Q_OBJECT members would be
// undefined at link time.
QTEST_MAIN(TestAuditImport)
#include "tst_audit_import.moc"
