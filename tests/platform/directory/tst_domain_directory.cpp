#include "domain_directory.h"
#include "test_domain.h"

#include <QTest>

using directory::Domain;

namespace {

long errorOf(const std::function<void()> &call)
{
    return failureOf(call).number;
}

}

class TestDomainDirectory : public QObject {
    Q_OBJECT

private slots:
    void addressOfATypedName_data();
    void addressOfATypedName();
    void namesThatNameNoDomain_data();
    void namesThatNameNoDomain();
    void listsTheAccountsWithTheirFullNames_data();
    void listsTheAccountsWithTheirFullNames();
    void aServerThatDoesNotAnswer();
    void aDomainEntryThatIsNotThereFailsTheCheck();
    void aDirectoryThatRefusesAnonymousUsersNeedsABoundUser_data();
    void aDirectoryThatRefusesAnonymousUsersNeedsABoundUser();
};

void TestDomainDirectory::addressOfATypedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("base");
    QTest::newRow("dns name") << "corp.example.com" << "ldap://corp.example.com" << "dc=corp,dc=example,dc=com";
    QTest::newRow("one label") << "CORP" << "ldap://CORP" << "dc=CORP";
    QTest::newRow("blanks around") << "  corp.local " << "ldap://corp.local" << "dc=corp,dc=local";
    QTest::newRow("url with port") << "ldap://127.0.0.1:3890/dc=example,dc=com" << "ldap://127.0.0.1:3890"
                                   << "dc=example,dc=com";
    QTest::newRow("ldaps url") << "ldaps://dc1.corp.example.com/ou=staff,dc=corp,dc=example,dc=com"
                               << "ldaps://dc1.corp.example.com" << "ou=staff,dc=corp,dc=example,dc=com";
    QTest::newRow("ldapi url") << "ldapi://%2Frun%2Fslapd%2Fldapi/dc=corp,dc=example,dc=com"
                               << "ldapi://%2Frun%2Fslapd%2Fldapi" << "dc=corp,dc=example,dc=com";
    // A typed label can hold what a DN gives a meaning of its own; it stays a value.
    QTest::newRow("dn characters escaped") << "a,b=c.com" << "ldap://a,b=c.com" << "dc=a\\,b\\=c,dc=com";
}

void TestDomainDirectory::addressOfATypedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, url);
    QFETCH(QString, base);
    const directory::DomainAddress address = directory::addressOf(typed);
    QCOMPARE(address.url, url);
    QCOMPARE(address.baseDn, base);
}

void TestDomainDirectory::namesThatNameNoDomain_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("empty label") << "corp..com";
    QTest::newRow("trailing dot") << "corp.com.";
    QTest::newRow("url without a dn") << "ldap://127.0.0.1:3890";
    QTest::newRow("path") << "corp/users";
}

void TestDomainDirectory::namesThatNameNoDomain()
{
    QFETCH(QString, typed);
    QCOMPARE(errorOf([&] { directory::addressOf(typed); }), directory::err::BadPathname);
    Domain domain;
    QCOMPARE(errorOf([&] { domain.bind(typed); }), directory::err::BadPathname);
}

void TestDomainDirectory::listsTheAccountsWithTheirFullNames_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::newRow("one page") << 500;
    // Pages smaller than the list: every page is asked for, none twice.
    QTest::newRow("pages of three") << 3;
    QTest::newRow("pages of one") << 1;
}

void TestDomainDirectory::listsTheAccountsWithTheirFullNames()
{
    CV_TEST_DOMAIN(typed);
    QFETCH(int, pageSize);
    Domain domain;
    domain.setPageSize(pageSize);
    domain.bind(typed);
    QCOMPARE(domain.name(), QStringLiteral("example"));
    domain.check();
    // The group is no person, the front desk has no account name.
    QCOMPARE(describe(domain.users()), describe(expectedAccounts()));
}

void TestDomainDirectory::aServerThatDoesNotAnswer()
{
    Domain domain;
    domain.setTimeout(5);
    // Nothing listens on port 1 of this machine.
    QCOMPARE(errorOf([&] { domain.bind(QStringLiteral("ldap://127.0.0.1:1/dc=example,dc=com")); }),
             directory::err::NoSuchDomain);
    QCOMPARE(errorOf([&] { domain.users(); }), directory::err::NoSuchDomain);
}

void TestDomainDirectory::aDomainEntryThatIsNotThereFailsTheCheck()
{
    CV_TEST_DOMAIN(typed);
    const QString server = typed.section(QLatin1Char('/'), 0, 2);
    Domain domain;
    domain.bind(server + QStringLiteral("/dc=nosuch,dc=com"));
    QCOMPARE(domain.name(), QStringLiteral("nosuch"));
    // The server answers, the domain does not: no such object.
    QCOMPARE(errorOf([&] { domain.check(); }), -2147016656L);
}

void TestDomainDirectory::aDirectoryThatRefusesAnonymousUsersNeedsABoundUser_data()
{
    QTest::addColumn<QByteArray>("server"); // the variable naming the test directory
    QTest::addColumn<long>("number");       // the error of the directory's answer
    // It refuses every search: unwilling to perform.
    QTest::newRow("refusing") << QByteArray("CORVANE_TEST_LDAP_BOUND") << -2147016635L;
    // It shows no entry to an anonymous user: no such object.
    QTest::newRow("hiding") << QByteArray("CORVANE_TEST_LDAP_HIDDEN") << -2147016656L;
}

void TestDomainDirectory::aDirectoryThatRefusesAnonymousUsersNeedsABoundUser()
{
    QFETCH(QByteArray, server);
    QFETCH(long, number);
    CV_TEST_DOMAIN_OF(typed, server.constData());
    // No SASL mechanism is configured for this process: the bind is anonymous, which
    // the directory accepts, as a Windows domain controller does, before it refuses
    // or hides every search. What is read says that a bound user is needed, and where
    // to name one.
    Domain domain;
    domain.bind(typed);
    QCOMPARE(domain.name(), QStringLiteral("example"));
    const QList<std::function<void()>> reads{[&] { domain.check(); }, [&] { domain.users(); }};
    for (const auto &read : reads) {
        const DirectoryFailure failure = failureOf(read);
        QCOMPARE(failure.number, number);
        QVERIFY2(failure.description.contains(QLatin1String("it needs a bound user")), qPrintable(failure.description));
        QVERIFY2(failure.description.contains(QLatin1String("SASL_MECH")), qPrintable(failure.description));
        QVERIFY2(failure.description.contains(QLatin1String("\"Reading a domain as a bound user\" in the README")),
                 qPrintable(failure.description));
    }
}

QTEST_GUILESS_MAIN(TestDomainDirectory)
#include "tst_domain_directory.moc"
