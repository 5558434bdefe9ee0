#include "domain_directory.h"

// <ldap.h> uses struct timeval without including its header.
#include <sys/time.h>
#include <ldap.h>
#include <sasl/sasl.h>

#include <QLibrary>
#include <QStringList>

namespace directory {

namespace {

// The client library is loaded when a domain is first named, not at program start:
// it brings its TLS and SASL libraries, a dozen in all, that a start-up without a
// domain never uses and that held up the login window. Each function is a pointer
// of the library's own type and name, declared here so that the calls below find it
// before the header's declaration.
#define CORVANE_LDAP_FUNCTIONS(X)                                                                                  \
    X(ber_memfree) X(ldap_control_find) X(ldap_control_free) X(ldap_controls_free) X(ldap_create_page_control)     \
    X(ldap_dnfree) X(ldap_err2string) X(ldap_first_entry) X(ldap_free_urldesc) X(ldap_get_option)                  \
    X(ldap_get_values_len) X(ldap_initialize) X(ldap_memfree) X(ldap_msgfree) X(ldap_next_entry)                   \
    X(ldap_parse_pageresponse_control) X(ldap_parse_result) X(ldap_sasl_bind_s) X(ldap_sasl_interactive_bind_s)   \
    X(ldap_search_ext_s) X(ldap_set_option) X(ldap_str2dn) X(ldap_unbind_ext_s) X(ldap_url_parse)                  \
    X(ldap_value_free_len)

#define CORVANE_LDAP_DECLARE(name) decltype(&::name) name = nullptr;
CORVANE_LDAP_FUNCTIONS(CORVANE_LDAP_DECLARE)
#undef CORVANE_LDAP_DECLARE

void loadClientLibrary()
{
    // Loaded once, under the file name the program was built against; a library
    // that is missing is said at every attempt. Its own dependencies (liblber) come
    // with it, and their functions are found through it.
    static const QString failure = [] {
        QLibrary library(QStringLiteral(CORVANE_LDAP_SONAME));
        if (!library.load())
            return library.errorString();
#define CORVANE_LDAP_RESOLVE(name)                                                                                \
    name = reinterpret_cast<decltype(name)>(library.resolve(#name));                                               \
    if (!name)                                                                                                     \
        return QStringLiteral("%1 lacks %2").arg(library.fileName(), QLatin1String(#name));
        CORVANE_LDAP_FUNCTIONS(CORVANE_LDAP_RESOLVE)
#undef CORVANE_LDAP_RESOLVE
        return QString();
    }();
    if (!failure.isEmpty())
        throw Error(err::NoSuchDomain, QStringLiteral("The LDAP client library could not be loaded: ") + failure);
}
#undef CORVANE_LDAP_FUNCTIONS

// A server's answer as the system numbers directory errors: its LDAP result code
// within the directory service's range of system errors; an answer that never came
// (no server, no route, a timeout) as a domain that cannot be contacted.
long numberOf(int ldapCode)
{
    if (ldapCode <= 0)
        return err::NoSuchDomain;
    return long(int(0x80070000u | unsigned(0x2010 + ldapCode)));
}

QString describe(LDAP *ld, int code)
{
    QString text = QString::fromUtf8(ldap_err2string(code));
    if (ld) {
        char *diagnostic = nullptr;
        if (ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic) == LDAP_OPT_SUCCESS && diagnostic) {
            const QString more = QString::fromUtf8(diagnostic).trimmed();
            if (!more.isEmpty())
                text += QStringLiteral(" (") + more + QLatin1Char(')');
            ldap_memfree(diagnostic);
        }
    }
    return text;
}

[[noreturn]] void fail(LDAP *ld, int code, const QString &context = {})
{
    QString description = describe(ld, code);
    if (code <= 0)
        description = QStringLiteral("The specified domain either does not exist or could not be contacted. ") + description;
    if (!context.isEmpty())
        description += QStringLiteral(" ") + context;
    throw Error(numberOf(code), description);
}

// The answers by which a directory turns away a client that has not bound as a user:
// a Windows domain controller lets it bind and answers its searches with an
// operations error, slapd with "unwilling to perform" (require authc) or by refusing
// the anonymous bind itself (disallow bind_anon), others by a lack of rights or a
// demand for stronger authentication.
bool refusesAnonymous(int code)
{
    switch (code) {
    case LDAP_OPERATIONS_ERROR:
    case LDAP_STRONG_AUTH_REQUIRED:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_UNWILLING_TO_PERFORM:
        return true;
    default:
        return false;
    }
}

// The SASL settings of the client library's own configuration (ldap.conf, ~/.ldaprc,
// $LDAPRC, the LDAPSASL_* variables), which it copies into every new connection.
struct SaslSettings {
    QByteArray mechanism; // empty where none is configured
    QByteArray realm;
    QByteArray authcid;
    QByteArray authzid;
};

QByteArray option(LDAP *ld, int which)
{
    char *value = nullptr;
    QByteArray out;
    if (ldap_get_option(ld, which, &value) == LDAP_OPT_SUCCESS && value) {
        out = value;
        ldap_memfree(value);
    }
    return out;
}

// Answers what a SASL mechanism asks (realm, authentication and authorisation
// identity) from the configuration, as the library's own command-line tools answer it
// when told not to prompt: a configured value, else the mechanism's own default; no
// authorisation identity binds as the authenticated user. A password or a challenge
// has no answer there, and the bind fails rather than prompt.
int answerFromSettings(LDAP *, unsigned, void *settings, void *questions)
{
    const auto &configured = *static_cast<const SaslSettings *>(settings);
    for (auto *question = static_cast<sasl_interact_t *>(questions); question->id != SASL_CB_LIST_END; ++question) {
        const QByteArray *value = nullptr;
        switch (question->id) {
        case SASL_CB_GETREALM:
            value = &configured.realm;
            break;
        case SASL_CB_AUTHNAME:
            value = &configured.authcid;
            break;
        case SASL_CB_USER:
            value = &configured.authzid;
            break;
        default:
            return LDAP_OTHER;
        }
        const char *answer = value->isEmpty() ? question->defresult : value->constData();
        if (!answer || !*answer) {
            if (question->id != SASL_CB_USER)
                return LDAP_OTHER;
            answer = "";
        }
        question->result = answer;
        question->len = unsigned(qstrlen(answer));
    }
    return LDAP_SUCCESS;
}

// A label of a domain name as the value of a DN part, its special characters escaped.
QString escapeDnValue(const QString &value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const bool special = QStringLiteral(",+\"\\<>;=").contains(c) || (i == 0 && (c == u'#' || c == u' '))
                             || (i == value.size() - 1 && c == u' ');
        if (special)
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString firstValue(LDAP *ld, LDAPMessage *entry, const char *attribute)
{
    berval **values = ldap_get_values_len(ld, entry, attribute);
    if (!values)
        return {};
    QString value;
    if (values[0])
        value = QString::fromUtf8(values[0]->bv_val, int(values[0]->bv_len));
    ldap_value_free_len(values);
    return value;
}

bool hasValue(LDAP *ld, LDAPMessage *entry, const char *attribute, const char *wanted)
{
    berval **values = ldap_get_values_len(ld, entry, attribute);
    if (!values)
        return false;
    bool found = false;
    for (berval **v = values; *v && !found; ++v)
        found = QString::fromUtf8((*v)->bv_val, int((*v)->bv_len)).compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
    ldap_value_free_len(values);
    return found;
}

struct MessageGuard {
    LDAPMessage *message = nullptr;
    ~MessageGuard()
    {
        if (message)
            ldap_msgfree(message);
    }
};

}

Error::Error(long number, QString description)
    : m_number(number), m_description(std::move(description)),
      m_what(QString::number(number).toUtf8() + ' ' + m_description.toUtf8())
{
}

DomainAddress addressOf(const QString &domain)
{
    loadClientLibrary();
    const QString name = domain.trimmed();
    const auto bad = [&] {
        return Error(err::BadPathname, QStringLiteral("An invalid directory pathname was passed: '%1'.").arg(domain));
    };
    if (name.isEmpty())
        throw bad();
    if (name.startsWith(QLatin1String("ldap://"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("ldaps://"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("ldapi://"), Qt::CaseInsensitive)) {
        LDAPURLDesc *desc = nullptr;
        if (ldap_url_parse(name.toUtf8().constData(), &desc) != LDAP_URL_SUCCESS)
            throw bad();
        DomainAddress address;
        address.baseDn = desc->lud_dn ? QString::fromUtf8(desc->lud_dn) : QString();
        ldap_free_urldesc(desc);
        // The server as typed: the URL up to its DN.
        const qsizetype path = name.indexOf(QLatin1Char('/'), name.indexOf(QLatin1String("://")) + 3);
        address.url = path < 0 ? name : name.left(path);
        if (address.baseDn.isEmpty())
            throw bad();
        return address;
    }
    const QStringList labels = name.split(QLatin1Char('.'));
    QStringList parts;
    for (const QString &label : labels) {
        if (label.isEmpty() || label.contains(QLatin1Char('/')) || label.contains(QLatin1Char(' ')))
            throw bad();
        parts << QStringLiteral("dc=") + escapeDnValue(label);
    }
    return {QStringLiteral("ldap://") + name, parts.join(QLatin1Char(','))};
}

struct Domain::Session {
    LDAP *ld = nullptr;
    QByteArray mechanism; // the SASL mechanism bound with; empty for an anonymous bind
    ~Session()
    {
        if (ld)
            ldap_unbind_ext_s(ld, nullptr, nullptr);
    }

    [[noreturn]] void fail(int code, const QString &context = {}) const
    {
        QString more = context;
        // A directory that shows its entries to bound users alone answers an anonymous
        // one as if the domain were not there, as it answers for a domain that is not.
        const bool hidden = code == LDAP_NO_SUCH_OBJECT;
        if (mechanism.isEmpty() && (refusesAnonymous(code) || hidden))
            more += QStringLiteral(
                "%1%2: it needs a bound user, named in the LDAP client's configuration (SASL_MECH in "
                "/etc/ldap/ldap.conf or ~/.ldaprc; for a Windows domain GSSAPI, with the user's Kerberos ticket). See "
                "\"Reading a domain as a bound user\" in the README.")
                        .arg(more.isEmpty() ? QString() : QStringLiteral(". "),
                             hidden ? QStringLiteral("Where the domain exists, the directory does not show it to an "
                                                     "anonymous user")
                                    : QStringLiteral("The directory does not let an anonymous user read it"));
        directory::fail(ld, code, more);
    }
};

Domain::Domain() = default;
Domain::~Domain() = default;

void Domain::bind(const QString &domain)
{
    m_session.reset();
    m_address = addressOf(domain);
    auto session = std::make_unique<Session>();
    int rc = ldap_initialize(&session->ld, m_address.url.toUtf8().constData());
    if (rc != LDAP_SUCCESS)
        fail(nullptr, rc, m_address.url);
    const int version = LDAP_VERSION3;
    ldap_set_option(session->ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(session->ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    const timeval timeout{m_timeout, 0};
    ldap_set_option(session->ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(session->ld, LDAP_OPT_TIMEOUT, &timeout);
    // Bound as the client library's configuration says: with its SASL mechanism, for a
    // Windows domain GSSAPI with the Kerberos ticket of the user at the workstation,
    // since a domain controller lets no anonymous user read its users; anonymously
    // where it names none.
    SaslSettings sasl{option(session->ld, LDAP_OPT_X_SASL_MECH), option(session->ld, LDAP_OPT_X_SASL_REALM),
                      option(session->ld, LDAP_OPT_X_SASL_AUTHCID), option(session->ld, LDAP_OPT_X_SASL_AUTHZID)};
    session->mechanism = sasl.mechanism;
    if (sasl.mechanism.isEmpty()) {
        berval none{0, nullptr};
        rc = ldap_sasl_bind_s(session->ld, nullptr, LDAP_SASL_SIMPLE, &none, nullptr, nullptr, nullptr);
        if (rc != LDAP_SUCCESS)
            session->fail(rc, m_address.url);
    } else {
        rc = ldap_sasl_interactive_bind_s(session->ld, nullptr, sasl.mechanism.constData(), nullptr, nullptr,
                                          LDAP_SASL_QUIET, answerFromSettings, &sasl);
        const QString context =
            m_address.url + QStringLiteral(" (the SASL mechanism %1 of the LDAP client's configuration)")
                                .arg(QString::fromUtf8(sasl.mechanism));
        // A bind that fails on this side (a mechanism not installed, no Kerberos ticket,
        // a question the configuration does not answer) reached the domain: it is a
        // failed logon, not a domain that cannot be contacted.
        if (rc < 0 && rc != LDAP_SERVER_DOWN && rc != LDAP_TIMEOUT && rc != LDAP_CONNECT_ERROR)
            throw Error(err::LogonFailure, describe(session->ld, rc) + QLatin1Char(' ') + context);
        if (rc != LDAP_SUCCESS)
            fail(session->ld, rc, context);
    }
    m_session = std::move(session);
}

QString Domain::name() const
{
    loadClientLibrary();
    LDAPDN dn = nullptr;
    if (ldap_str2dn(m_address.baseDn.toUtf8().constData(), &dn, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || !dn)
        return m_address.baseDn;
    QString value = m_address.baseDn;
    if (dn[0] && dn[0][0])
        value = QString::fromUtf8(dn[0][0]->la_value.bv_val, int(dn[0][0]->la_value.bv_len));
    ldap_dnfree(dn);
    return value;
}

void Domain::check()
{
    if (!m_session)
        throw Error(err::NoSuchDomain, QStringLiteral("The domain is not bound."));
    // The minimum password age is what a domain is asked here; a directory that keeps
    // no such setting still proves with its entry that it answers.
    char minPwdAge[] = "minPwdAge";
    char *attributes[] = {minPwdAge, nullptr};
    timeval timeout{m_timeout, 0};
    MessageGuard result;
    const int rc = ldap_search_ext_s(m_session->ld, m_address.baseDn.toUtf8().constData(), LDAP_SCOPE_BASE,
                                     "(objectClass=*)", attributes, 0, nullptr, nullptr, &timeout, 1, &result.message);
    if (rc != LDAP_SUCCESS)
        m_session->fail(rc);
}

QList<Account> Domain::users()
{
    if (!m_session)
        throw Error(err::NoSuchDomain, QStringLiteral("The domain is not bound."));
    LDAP *ld = m_session->ld;
    char accountName[] = "sAMAccountName";
    char uid[] = "uid";
    char displayName[] = "displayName";
    char objectClass[] = "objectClass";
    char *attributes[] = {accountName, uid, displayName, objectClass, nullptr};
    const QByteArray base = m_address.baseDn.toUtf8();
    timeval timeout{m_timeout, 0};

    QList<Account> accounts;
    berval cookie{0, nullptr};
    for (;;) {
        LDAPControl *page = nullptr;
        int rc = ldap_create_page_control(ld, m_pageSize, &cookie, 0, &page);
        if (rc != LDAP_SUCCESS)
            m_session->fail(rc);
        LDAPControl *controls[] = {page, nullptr};
        MessageGuard result;
        // Computer accounts are persons to some directories; they are told apart here,
        // since a filter naming a class the directory does not know matches nothing.
        rc = ldap_search_ext_s(ld, base.constData(), LDAP_SCOPE_SUBTREE, "(objectClass=person)", attributes, 0, controls,
                               nullptr, &timeout, 0, &result.message);
        ldap_control_free(page);
        if (rc != LDAP_SUCCESS) {
            ber_memfree(cookie.bv_val);
            m_session->fail(rc);
        }
        for (LDAPMessage *entry = ldap_first_entry(ld, result.message); entry; entry = ldap_next_entry(ld, entry)) {
            if (hasValue(ld, entry, objectClass, "computer"))
                continue;
            Account account;
            account.name = firstValue(ld, entry, accountName);
            if (account.name.isEmpty())
                account.name = firstValue(ld, entry, uid);
            if (account.name.isEmpty())
                continue; // a person without an account
            account.fullName = firstValue(ld, entry, displayName);
            accounts.append(account);
        }
        // The next page, while the server says there is one.
        ber_memfree(cookie.bv_val);
        cookie = {0, nullptr};
        LDAPControl **returned = nullptr;
        int code = LDAP_SUCCESS;
        if (ldap_parse_result(ld, result.message, &code, nullptr, nullptr, nullptr, &returned, 0) != LDAP_SUCCESS)
            break;
        LDAPControl *response = returned ? ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr) : nullptr;
        ber_int_t estimate = 0;
        const bool more = response && ldap_parse_pageresponse_control(ld, response, &estimate, &cookie) == LDAP_SUCCESS
                          && cookie.bv_len > 0;
        if (returned)
            ldap_controls_free(returned);
        if (!more) {
            ber_memfree(cookie.bv_val);
            break;
        }
    }
    return accounts;
}

}
