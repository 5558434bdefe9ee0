#pragma once

#include <QString>
#include <QTest>

// The test domain that the test command serves from a private slapd (the accounts of
// domain.ldif beside this file), as a user types it: the server's LDAP URL and the
// domain's base entry. Empty when the command started no directory.
inline QString testDomainName()
{
    const QString server = qEnvironmentVariable("CORVANE_TEST_LDAP");
    const QString base = qEnvironmentVariable("CORVANE_TEST_LDAP_BASE");
    if (server.isEmpty() || base.isEmpty())
        return {};
    return server + QLatin1Char('/') + base;
}

// Where the test run requires its servers, a missing directory is a failure, not a skip.
#define CV_TEST_DOMAIN(var)                                                                                    \
    const QString var = testDomainName();                                                                      \
    if (var.isEmpty()) {                                                                                       \
        if (qEnvironmentVariable("CORVANE_TEST_PG_REQUIRED") == QLatin1String("1"))                            \
            QFAIL("CORVANE_TEST_LDAP is not set: the test command starts the directory these tests need");     \
        QSKIP("no test directory (CORVANE_TEST_LDAP is not set)");                                             \
    }
