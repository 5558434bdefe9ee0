// An audit import killed (SIGKILL) at random moments: a child process, this program
// started again, imports a folder of 200 audit files with "Delete Audit Files After
// Importing" while the test kills it over and over. After every kill each file is
// wholly imported or not at all, the back-end is sound, no file is gone whose computer
// is not in the back-end, and a further import completes the rest.

#include "audit_import.h"
#include "list_fixture.h"
#include "test_context.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

const char *const ChildFolder = "CORVANE_AUDIT_CHILD_FOLDER";
const char *const ChildBackEnd = "CORVANE_AUDIT_CHILD_BACKEND";

constexpr int Files = 200;
constexpr int Drives = 2;
constexpr int Programs = 6;
constexpr int KillPoints = 30;
// Rounds at most, where a run takes a dozen or fewer: every round gives a few kills, and
// more on a busy machine, whose slower imports are more often still running when the
// kill comes. The bound only ends a run whose imports all finish before any kill.
constexpr int MostRounds = 100;

QString nameOf(int round, int i)
{
    return QStringLiteral("K%1-%2").arg(round).arg(i, 3, 10, QLatin1Char('0'));
}

void writeFolder(const QString &folder, int round)
{
    for (int i = 0; i < Files; ++i) {
        QStringList lines{QStringLiteral("COMPUTERNAME::") + nameOf(round, i), QStringLiteral("OS::Windows 2000"),
                          QStringLiteral("USERID::kuser%1").arg(i % 7), QStringLiteral("RAM::%1").arg(1000 + i),
                          QStringLiteral("DISK::C::Fixed::40000::20000::NTFS"), QStringLiteral("DISK::D::CD-ROM")};
        for (int p = 0; p < Programs; ++p)
            lines << QStringLiteral("SWEXE::kprog%1.exe::1.0::x::Program %1").arg(p);
        QFile file(QDir(folder).filePath(QStringLiteral("%1.aud").arg(nameOf(round, i))));
        file.open(QIODevice::WriteOnly);
        file.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    }
}

// The child: imports the folder as the import window does, then ends.
int runChild()
{
    TestContext ctx;
    frm_control session(ctx.app);
    try {
        session.dbConn.open(qEnvironmentVariable(ChildBackEnd));
        session.translationRs.setCursorLocation(db::adUseClient);
        session.translationRs.open(QStringLiteral("SELECT * FROM tbl_translation"), session.dbConn, db::adOpenStatic,
                                   db::adLockReadOnly);
        openDetectableSoftware(session);
        software::AuditImport import(session);
        const QDir folder(qEnvironmentVariable(ChildFolder));
        QStringList paths;
        for (const QString &name : folder.entryList({QStringLiteral("*.aud")}, QDir::Files, QDir::Name))
            paths << folder.filePath(name);
        std::printf("ready\n");
        std::fflush(stdout);
        return import.importFiles(paths, true, true) && ctx.messages.texts().isEmpty() ? 0 : 1;
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%ld %s\n", e.number(), qPrintable(e.description()));
        return 2;
    }
}

}

class TestAuditKill : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void killedImports_data() { testdb::addEngineRows(); }
    void killedImports();

private:
    // Starts the child on the folder; false when it did not come to its import.
    bool startChild(QProcess &child, StartUp &s, const QString &folder);
    // Every file of the round either wholly imported or not imported at all, and none
    // gone from the folder without its computer; returns how many are imported.
    int checkRound(StartUp &s, const QString &folder, int round);
};

bool TestAuditKill::startChild(QProcess &child, StartUp &s, const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(ChildFolder), folder);
    env.insert(QLatin1String(ChildBackEnd), s.backEndConnection().connectionString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted(10000))
        return false;
    QByteArray out;
    while (!out.contains("ready") && child.state() == QProcess::Running && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    return out.contains("ready");
}

int TestAuditKill::checkRound(StartUp &s, const QString &folder, int round)
{
    db::Connection &c = s.backEndConnection();
    const QString pattern = QStringLiteral("'K%1-%'").arg(round);
    // Per computer: its RAM, drives and programs; a file half imported shows in them.
    const std::vector<QStringList> rows = db::textRows(
        c, QStringLiteral("SELECT c.compName, c.compRAM, "
                          "(SELECT COUNT(*) FROM ComputerDisk d WHERE d.cdCompTag = c.compTag), "
                          "(SELECT COUNT(*) FROM SftLicense l WHERE l.compTag = c.compTag) "
                          "FROM Computer c WHERE c.compName LIKE %1 ORDER BY c.compName")
               .arg(pattern));
    QSet<QString> imported;
    for (const QStringList &row : rows) {
        const int i = row[0].section(QLatin1Char('-'), 1).toInt();
        const QStringList whole{row[0], QString::number(1000 + i), QString::number(Drives), QString::number(Programs)};
        if (row != whole)
            QTest::qFail(qPrintable(QStringLiteral("half imported: ") + row.join(QLatin1Char('|'))), __FILE__, __LINE__);
        if (imported.contains(row[0]))
            QTest::qFail(qPrintable(QStringLiteral("imported twice: ") + row[0]), __FILE__, __LINE__);
        imported.insert(row[0]);
    }
    // Drives and programs written under a computer that is not there.
    const QString orphans = firstColumn(
        c, QStringLiteral("SELECT COUNT(*) FROM ComputerDisk WHERE cdCompTag LIKE %1 AND cdCompTag NOT IN "
                          "(SELECT compTag FROM Computer)").arg(pattern)).value(0);
    if (orphans != QLatin1String("0"))
        QTest::qFail(qPrintable(QStringLiteral("drives without their computer: ") + orphans), __FILE__, __LINE__);
    for (int i = 0; i < Files; ++i) {
        const QString name = nameOf(round, i);
        if (!QFile::exists(QDir(folder).filePath(name + QStringLiteral(".aud"))) && !imported.contains(name))
            QTest::qFail(qPrintable(QStringLiteral("file deleted, computer not imported: ") + name), __FILE__, __LINE__);
    }
    if (!s.isPostgres()) {
        if (firstColumn(c, QStringLiteral("PRAGMA integrity_check")) != QStringList{QStringLiteral("ok")})
            QTest::qFail("the back-end file is damaged", __FILE__, __LINE__);
        if (!firstColumn(c, QStringLiteral("PRAGMA foreign_key_check")).isEmpty())
            QTest::qFail("rows break a relationship", __FILE__, __LINE__);
    }
    return int(imported.size());
}

// Rounds of a fresh folder each: the child is killed a few times at a random moment
// of its import, then a last child completes the rest, until enough kills have
// landed inside an import; bounded in time.
void TestAuditKill::killedImports()
{
    CV_START_UP(s);
    logInAsGuest(s);
    for (int p = 0; p < Programs; ++p)
        s.backEnd(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag) "
                                 "VALUES ('kprog%1.exe', NULL, 0, 0, 0, 0)").arg(p));
    int kills = 0;
    int round = 0;
    int window = 250; // ms after the child is ready within which it is killed
    while (kills < KillPoints && round < MostRounds) {
        ++round;
        QTemporaryDir folder;
        writeFolder(folder.path(), round);
        for (int attempt = 0; attempt < 10; ++attempt) {
            QProcess child;
            QVERIFY2(startChild(child, s, folder.path()), qPrintable(child.readAllStandardError()));
            const int delay = int(QRandomGenerator::global()->bounded(window));
            const bool ended = child.waitForFinished(delay);
            if (!ended) {
                child.kill();
                child.waitForFinished();
                ++kills;
            } else {
                QCOMPARE(child.exitCode(), 0);
                window = std::max(50, window * 3 / 4); // the import is quicker than thought
            }
            const int imported = checkRound(s, folder.path(), round);
            if (QTest::currentTestFailed()) {
                qWarning("round %d, killed %d ms after the import started", round, delay);
                return;
            }
            if (imported == Files)
                break;
        }
        // The next import completes the rest.
        QProcess last;
        QVERIFY(startChild(last, s, folder.path()));
        QVERIFY(last.waitForFinished(-1));
        QCOMPARE(last.exitCode(), 0);
        QCOMPARE(checkRound(s, folder.path(), round), Files);
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.aud")}, QDir::Files), QStringList{});
    }
    qInfo("%d kills inside an import over %d rounds", kills, round);
    QVERIFY2(kills >= KillPoints, qPrintable(QStringLiteral("only %1 kills inside an import").arg(kills)));
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(ChildFolder)) {
        QApplication app(argc, argv);
        return runChild();
    }
    QApplication app(argc, argv);
    TestAuditKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audit_kill.moc"
