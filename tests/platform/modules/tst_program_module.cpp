#include "program_module.h"

#include <QTest>

// A program module is found in the program's folder and its entry point resolved; a
// module that is not there, or lacks the entry asked for, gives no address and says
// which file and why, for the error the user is shown.
class TestProgramModule : public QObject {
    Q_OBJECT

private slots:
    void findsAModuleAndItsEntry();
    void saysWhatIsMissing_data();
    void saysWhatIsMissing();
};

void TestProgramModule::findsAModuleAndItsEntry()
{
    QString error;
    QVERIFY(ctl::moduleEntry(QStringLiteral("mime"), "corvane_build_mime", &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestProgramModule::saysWhatIsMissing_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("said");
    QTest::newRow("no such module") << QStringLiteral("no_such_module") << QByteArray("corvane_entry")
                                    << QStringLiteral("libcorvane_no_such_module.so was not found");
    QTest::newRow("no such entry") << QStringLiteral("mime") << QByteArray("corvane_no_such_entry")
                                   << QStringLiteral("libcorvane_mime.so could not be loaded");
}

void TestProgramModule::saysWhatIsMissing()
{
    QFETCH(QString, module);
    QFETCH(QByteArray, entry);
    QFETCH(QString, said);
    QString error;
    QCOMPARE(ctl::moduleEntry(module, entry.constData(), &error), nullptr);
    QVERIFY2(error.contains(said), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestProgramModule)
#include "tst_program_module.moc"
