#include "frm_poDetail.h"
#include "list_fixture.h"
#include "po_fixture.h"
#include "recordset.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <cstdio>

// A workstation killed (kill -9) while it saves a purchase order. This test program
// starts a second process of itself, "--save-orders <back-end kind> <connection string>",
// which logs in on the back-end and saves one order again and again: each save
// renames the order between two numbers, which its lines follow, changes its notes
// and adds a block to its history. The process is killed at a random moment, many
// times; every time the back-end must hold the order as it was before a save or as
// that save left it, never part of one. It tells when it has logged in ("ready") and
// when each save is stored ("saved"). The number of kills on each back-end,
// CORVANE_PO_KILLS, comes from the build, whose time limit for the program follows
// from it.

namespace {

const QString First = QStringLiteral("K-1");
const QString Second = QStringLiteral("K-2");
constexpr int Lines = 3;

int blocks(const QString &history)
{
    return int(history.count(QStringLiteral("TIME STAMP: ")));
}

// Saves the order again and again until the process is killed.
int saveOrders(const QString &kind, const QString &connectionString)
{
    StartUp s(QStringLiteral("sqlite"));
    s.configure();
    if (kind == QLatin1String("postgres"))
        s.setLocal(QStringLiteral("cvAccess = 0, cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = ")
                   + lit(connectionString));
    else
        s.setLocal(QStringLiteral("CVdataPath = ") + lit(connectionString.section(QStringLiteral("Data Source="), 1)));
    s.loginWith(QStringLiteral("guest"), QString());
    s.session->load();
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT poNumber FROM PO WHERE poNumber IN ('K-1', 'K-2')"), s.session->dbConn);
        const QString number = rs.value(QStringLiteral("poNumber")).toString();
        rs.close();
        QPointer<frm_poDetail> w = &openOrder(s, number);
        const int done = blocks(w->txt_poHistory->toPlainText());
        w->txt_poNumber->setText(number == First ? Second : First);
        w->txt_poNotes->setPlainText(QStringLiteral("after block %1").arg(done + 1));
        w->cmd_close->click();
        QCoreApplication::processEvents();
        if (w || !s.ctx.messages.texts().isEmpty()) {
            std::fprintf(stderr, "the save failed: %s\n", qPrintable(s.ctx.messages.texts().join(QStringLiteral(" / "))));
            return 1;
        }
        std::puts("saved");
        std::fflush(stdout);
    }
}

}

class TestPoKill : public QObject {
    Q_OBJECT

private slots:
    void killedSaveIsAllOrNothing_data() { testdb::addEngineRows(); }
    void killedSaveIsAllOrNothing();
};

void TestPoKill::killedSaveIsAllOrNothing()
{
    CV_START_UP(s);
    logInAsGuest(s);
    addOrder(s, First);
    for (int line = 1; line <= Lines; ++line)
        addLine(s, First, line, QStringLiteral("10"), true);
    const QString connectionString = s.backEndConnection().connectionString();
    int killedMidSave = 0;
    int saves = 0;
    // A server finishes what a killed client already sent, a commit included, after
    // the client has gone: the back-end is looked at only once the other
    // workstation's sessions have ended, so that no save lands between two reads.
    // Only clients' sessions count: the server's own workers (autovacuum) come and go.
    const QString sessions = QStringLiteral("SELECT string_agg(pid::text, ',' ORDER BY pid) FROM pg_stat_activity "
                                            "WHERE datname = current_database() AND backend_type = 'client backend'");
    const QString ours = s.isPostgres() ? stored(s, sessions).toString() : QString();
    for (int kill = 0; kill < CORVANE_PO_KILLS; ++kill) {
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-orders"), engine, connectionString});
        QVERIFY(other.waitForStarted());
        while (!other.canReadLine())
            QVERIFY2(other.waitForReadyRead(60000), "the other workstation did not log in");
        QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
        // Every other time the other workstation stores a save first, so that saves are
        // stored however slowly it runs (a busy machine, the sanitizers); the kill then
        // comes at a random moment of what follows.
        if (kill % 2 == 1) {
            while (!other.canReadLine())
                QVERIFY2(other.waitForReadyRead(120000), "the other workstation stored no save");
            QCOMPARE(other.readLine().trimmed(), QByteArray("saved"));
        }
        QTest::qWait(int(QRandomGenerator::global()->bounded(20, 400)));
        QCOMPARE(other.state(), QProcess::Running);
        ::kill(pid_t(other.processId()), SIGKILL);
        QVERIFY(other.waitForFinished(-1));
        if (s.isPostgres())
            QTRY_COMPARE_WITH_TIMEOUT(stored(s, sessions).toString(), ours, 120000);

        if (!s.isPostgres())
            QCOMPARE(stored(s, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // One order under one of the two numbers, every line under it.
        const QString number = stored(s, QStringLiteral("SELECT poNumber FROM PO WHERE poNumber IN ('K-1', 'K-2')")).toString();
        QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM PO WHERE poNumber IN ('K-1', 'K-2')")).toInt(), 1);
        QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM POLine WHERE linePONumber = ") + lit(number)).toInt(), Lines);
        QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM POLine WHERE linePONumber IN ('K-1', 'K-2')")).toInt(), Lines);
        // Each save stored renames the order once and adds one block to its history,
        // with the notes it wrote.
        const QString text = history(s, number);
        const int n = blocks(text);
        QCOMPARE(number, n % 2 == 0 ? First : Second);
        const QVariant notes = stored(s, QStringLiteral("SELECT poNotes FROM PO WHERE poNumber = ") + lit(number));
        QCOMPARE(notes.toString(), n == 0 ? QString() : QStringLiteral("after block %1").arg(n));
        if (n > 0)
            QVERIFY2(text.contains(QStringLiteral(": %1 --> %2\r\n").arg(n % 2 == 0 ? Second : First, number)), qPrintable(text));
        if (n == saves)
            ++killedMidSave; // killed before its first save was stored, or in the middle of it
        saves = n;
    }
    qInfo("%d saves stored; %d kills came before a save was stored", saves, killedMidSave);
    QVERIFY2(saves > 0, "no save was ever stored");
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--save-orders"))
        return saveOrders(args.at(2), args.at(3));
    TestPoKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_po_kill.moc"
