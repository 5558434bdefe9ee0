#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <memory>

// A Windows domain's user list, read from its directory over LDAP. A domain is named
// as users know it ("corp.example.com"), which gives the server and the base of its
// entries, or by an LDAP URL naming both ("ldap://dc1.corp.example.com:389/dc=corp,dc=example,dc=com";
// ldaps:// and ldapi:// too). The directory is read as the user the OpenLDAP client
// library's own configuration names (SASL_MECH and its companions in ldap.conf,
// ~/.ldaprc or the LDAPSASL_* variables), anonymously where it names none.
namespace directory {

// The numbers the program shows for directory errors: the system's own numbers for
// them, so an administrator can look them up as any other directory error.
namespace err {
constexpr long NoSuchDomain = -2147023541; // the domain does not exist or cannot be contacted
constexpr long BadPathname = -2147463168;  // the name given names no domain
constexpr long LogonFailure = -2147023570; // the configured user could not bind
}

class Error : public std::exception {
public:
    Error(long number, QString description);
    long number() const { return m_number; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    long m_number;
    QString m_description;
    QByteArray m_what;
};

// The server and the base entry a domain name stands for.
struct DomainAddress {
    QString url;    // "ldap://corp.example.com"
    QString baseDn; // "dc=corp,dc=example,dc=com"
};

// "corp.example.com" gives ldap://corp.example.com and dc=corp,dc=example,dc=com; an
// ldap://, ldaps:// or ldapi:// URL gives its server and its DN. Throws err::BadPathname for an
// empty name, a name with an empty label, or a URL without a DN.
DomainAddress addressOf(const QString &domain);

struct Account {
    QString name;     // the account name, as the directory holds it
    QString fullName; // empty when the account has none
};

// One domain, bound for reading. Errors are thrown as directory::Error.
class Domain {
public:
    Domain();
    ~Domain();
    Domain(const Domain &) = delete;
    Domain &operator=(const Domain &) = delete;

    // How long a connection attempt or a search may take before it fails.
    void setTimeout(int seconds) { m_timeout = seconds; }
    // How many accounts the server is asked for at a time.
    void setPageSize(int accounts) { m_pageSize = accounts; }

    // Connects to the domain's server and binds with the SASL mechanism of the client
    // library's configuration, or anonymously where it names none. Fails with
    // err::NoSuchDomain when no server answers, err::LogonFailure when the configured
    // bind fails on this side (no Kerberos ticket, a mechanism not installed). A
    // directory that refuses an anonymous user, here or at a later search, is said to
    // need a bound user.
    void bind(const QString &domain);
    // The domain object's name: the value of the first part of its DN ("corp").
    QString name() const;
    // Reads the domain's own entry, as a client asks a domain for a setting to learn
    // that it answers; fails when the entry cannot be read.
    void check();
    // The user accounts below the domain entry, in the order the server lists them:
    // entries of class person (computer accounts excepted) that carry an account name,
    // sAMAccountName or else uid; the full name is displayName.
    QList<Account> users();

private:
    struct Session;
    std::unique_ptr<Session> m_session;
    DomainAddress m_address;
    int m_timeout = 15;
    int m_pageSize = 500;
};

}
