#pragma once

#include "domain_directory.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The test domains that the test command serves from private slapd servers (the
// accounts of domain.ldif beside this file), as a user types them: the server's LDAP
// URL and the domain's base entry. CORVANE_TEST_LDAP names the server anyone may
// read, CORVANE_TEST_LDAP_BOUND the one that refuses every search of an anonymous
// user and lets the tests' own account read over its local socket (SASL EXTERNAL),
// CORVANE_TEST_LDAP_HIDDEN one that shows an anonymous user nothing, not even the
// domain's entry. Empty when the command started no directory.
inline QString testDomainName(const char *serverVariable = "CORVANE_TEST_LDAP")
{
    const QString server = qEnvironmentVariable(serverVariable);
    const QString base = qEnvironmentVariable("CORVANE_TEST_LDAP_BASE");
    if (server.isEmpty() || base.isEmpty())
        return {};
    return server + QLatin1Char('/') + base;
}

// Where the test run requires its servers, a missing directory is a failure, not a skip.
#define CV_TEST_DOMAIN_OF(var, serverVariable)                                                                 \
    const QString var = testDomainName(serverVariable);                                                        \
    if (var.isEmpty()) {                                                                                       \
        const QByteArray unset = QByteArray(serverVariable) + " is not set";                                   \
        if (qEnvironmentVariable("CORVANE_TEST_PG_REQUIRED") == QLatin1String("1"))                            \
            QFAIL((unset + ": the test command starts the directory these tests need").constData());           \
        QSKIP(("no test directory (" + unset + ")").constData());                                              \
    }
#define CV_TEST_DOMAIN(var) CV_TEST_DOMAIN_OF(var, "CORVANE_TEST_LDAP")
#define CV_TEST_BOUND_DOMAIN(var) CV_TEST_DOMAIN_OF(var, "CORVANE_TEST_LDAP_BOUND")

// The accounts of domain.ldif, in the order the directory holds them.
inline QList<directory::Account> expectedAccounts()
{
    return {
        {QStringLiteral("o'brien"), QStringLiteral("Pat O'Brien")},
        {QStringLiteral("nofullname"), QString()},
        {QStringLiteral("madonna"), QStringLiteral("Madonna")},
        {QStringLiteral("jsmith"), QStringLiteral("John Smith")},
        {QStringLiteral("mvanburen"), QStringLiteral("Martin Van Buren")},
        {QStringLiteral("jrrtolkien"), QStringLiteral("John Ronald Reuel Tolkien")},
        {QStringLiteral("mschmidt"), QStringLiteral("Maximilianusaugustus Schmidt")},
        {QStringLiteral("alee"), QStringLiteral("Ann  Lee")},
    };
}

inline QStringList describe(const QList<directory::Account> &accounts)
{
    QStringList out;
    for (const directory::Account &a : accounts)
        out << a.name + QLatin1Char('|') + a.fullName;
    return out;
}

// The directory error a call throws; number 0 where it throws none.
struct DirectoryFailure {
    long number = 0;
    QString description;
};

inline DirectoryFailure failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const directory::Error &e) {
        return {e.number(), e.description()};
    }
    return {};
}

// Configures the LDAP client library of this process as a site does, through a
// configuration file of its own that LDAPCONF names: binding with the SASL mechanism
// EXTERNAL, as the account the test runs under. The library reads its configuration
// once, when it is first used, so this comes before any use of a domain.
inline void configureSaslExternal(const QTemporaryDir &folder)
{
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("ldap.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("SASL_MECH EXTERNAL\n");
    file.close();
    qputenv("LDAPCONF", QFile::encodeName(path));
}
