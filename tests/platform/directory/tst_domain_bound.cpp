#include "domain_directory.h"
#include "test_domain.h"

#include <QTest>

using directory::Domain;

// The directory read as the user the LDAP client library's configuration names. The
// library reads its configuration once per process, so this program, unlike the
// directory's other tests, configures it (SASL EXTERNAL) before it first binds.
class TestDomainBound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { configureSaslExternal(m_configuration); }
    void listsTheAccountsAsTheConfiguredUser();
    void aConfiguredBindThatFailsIsAFailedLogon();

private:
    QTemporaryDir m_configuration;
};

void TestDomainBound::listsTheAccountsAsTheConfiguredUser()
{
    CV_TEST_BOUND_DOMAIN(typed);
    Domain domain;
    domain.setPageSize(3);
    domain.bind(typed);
    QCOMPARE(domain.name(), QStringLiteral("example"));
    domain.check();
    QCOMPARE(describe(domain.users()), describe(expectedAccounts()));
}

void TestDomainBound::aConfiguredBindThatFailsIsAFailedLogon()
{
    CV_TEST_DOMAIN(typed);
    // Over TCP the server knows nothing of the client's account: EXTERNAL has nothing
    // to offer, and the bind fails on this side, with the domain there.
    Domain domain;
    const DirectoryFailure failure = failureOf([&] { domain.bind(typed); });
    QCOMPARE(failure.number, directory::err::LogonFailure);
    QVERIFY2(failure.description.contains(QLatin1String("the SASL mechanism EXTERNAL of the LDAP client's configuration")),
             qPrintable(failure.description));
    QVERIFY2(!failure.description.contains(QLatin1String("does not exist")), qPrintable(failure.description));
}

QTEST_GUILESS_MAIN(TestDomainBound)
#include "tst_domain_bound.moc"
