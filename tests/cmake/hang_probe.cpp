// A test program whose one test function never returns, run by the check of
// hung_test_says_where.cmake under a short time limit of its own: what a hung test
// leaves in the log. With CORVANE_HANG_BEFORE_TESTS set it hangs before Qt Test runs
// any function, where only the test run's own limit ends it, after a line of its own;
// with CORVANE_HANG_IN_INIT set it hangs in initTestCase, where Qt Test's limit for
// one function does not look.

#include <QSemaphore>
#include <QTest>

#include <cstdio>

namespace {

// Waits for a release that never comes; named so that the stack shows where.
[[gnu::noinline]] void waitForAReleaseThatNeverComes()
{
    QSemaphore never;
    never.acquire();
}

}

class HangProbe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("CORVANE_HANG_IN_INIT"))
            waitForAReleaseThatNeverComes();
    }
    void hangsUntilEnded() { waitForAReleaseThatNeverComes(); }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("CORVANE_HANG_BEFORE_TESTS")) {
        std::puts("the probe hangs before its tests");
        std::fflush(stdout);
        waitForAReleaseThatNeverComes();
    }
    QCoreApplication app(argc, argv);
    HangProbe probe;
    return QTest::qExec(&probe, argc, argv);
}

#include "hang_probe.moc"
