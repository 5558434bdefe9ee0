#include "ticket_fixture.h"

#include "dialect.h"
#include "drop_down.h"

#include <QProcess>
#include <QPushButton>

#include <cstdio>

// Two workstations entering tickets at the same moment on one server: this test
// program enters tickets through its ticket window while a second process of the
// same program, started with "--enter-tickets <connection string> <count> <mark>",
// does the same on the same back-end.

namespace {

// Enters the tickets one after another with Add, the last with Add/Close, each
// described by the mark and its count. Returns what went wrong, or nothing.
QString enterTickets(StartUp &s, int count, const QString &mark)
{
    QPointer<frm_helpDeskDetail> w = openTicket(s, QStringLiteral("AddMode"));
    for (int i = 1; i <= count; ++i) {
        if (!w)
            return QStringLiteral("the ticket window closed before ticket %1").arg(i);
        w->cmb_eventUserID->setText(QStringLiteral("mjones"));
        w->txt_eventDesc->setPlainText(mark + QString::number(i));
        (i < count ? w->cmd_add : w->cmd_close)->click();
    }
    QCoreApplication::processEvents();
    if (w)
        return QStringLiteral("the ticket window is still open");
    return s.ctx.messages.texts().join(QStringLiteral(" / "));
}

// The second workstation: its own program folder and login on the given back-end.
int secondWorkstation(const QString &connectionString, int count, const QString &mark)
{
    StartUp s(QStringLiteral("sqlite"));
    TicketWindowGuard guard;
    s.configure();
    s.setLocal(QStringLiteral("cvAccess = 0, cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = ")
               + db::Dialect::textLiteral(connectionString));
    s.loginWith(QStringLiteral("guest"), QString());
    s.session->load();
    helpdesk::registerWindows(*s.session);
    std::puts("ready");
    std::fflush(stdout);
    const QString failure = enterTickets(s, count, mark);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    return 0;
}

}

class TestTicketNumbers : public QObject {
    Q_OBJECT

private slots:
    void twoWorkstations_data();
    void twoWorkstations();
};

void TestTicketNumbers::twoWorkstations_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// A hundred tickets from each workstation, drawn and saved at the same time: two
// hundred tickets under two hundred numbers in a row, and the counter on the last.
void TestTicketNumbers::twoWorkstations()
{
    CV_TICKET_SESSION(s);
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--enter-tickets"), s.session->dbConn.connectionString(), QStringLiteral("100"),
                 QStringLiteral("second ")});
    QVERIFY(other.waitForStarted());
    while (!other.canReadLine())
        QVERIFY2(other.waitForReadyRead(60000), "the second workstation did not log in");
    QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));

    QCOMPARE(enterTickets(s, 100, QStringLiteral("first ")), QString());
    if (other.state() != QProcess::NotRunning)
        QVERIFY(other.waitForFinished(-1));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);

    // Every ticket kept under a number of its own, the numbers following on from the
    // sample's last without a gap, and the counter on the last of them. How the two
    // workstations' numbers mingle depends on the machine and is not checked.
    const QString newTickets = QStringLiteral(" FROM Event WHERE EventNo > 1002");
    QCOMPARE(value(s, QStringLiteral("SELECT COUNT(*)") + newTickets), QStringLiteral("200"));
    QCOMPARE(value(s, QStringLiteral("SELECT COUNT(DISTINCT EventNo)") + newTickets), QStringLiteral("200"));
    QCOMPARE(value(s, QStringLiteral("SELECT MIN(EventNo)") + newTickets), QStringLiteral("1003"));
    QCOMPARE(value(s, QStringLiteral("SELECT MAX(EventNo)") + newTickets), QStringLiteral("1202"));
    QCOMPARE(value(s, QStringLiteral("SELECT EventNo FROM EventNo")), QStringLiteral("1202"));
    // None lost: each workstation's hundred descriptions, each once.
    for (const char *mark : {"first %", "second %"}) {
        const QString where = newTickets + QStringLiteral(" AND EventDesc LIKE '") + QLatin1String(mark) + QLatin1Char('\'');
        QCOMPARE(value(s, QStringLiteral("SELECT COUNT(DISTINCT EventDesc)") + where), QStringLiteral("100"));
    }
    QCOMPARE(value(s, QStringLiteral("SELECT COUNT(*)") + newTickets
                          + QStringLiteral(" AND eventHistory LIKE 'Ticket Created by guest on %'")),
             QStringLiteral("200"));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--enter-tickets"))
        return secondWorkstation(args.at(2), args.at(3).toInt(), args.at(4));
    TestTicketNumbers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ticket_numbers.moc"
