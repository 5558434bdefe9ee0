#include "connection_string.h"
#include "connection_text_work.h"
#include "error.h"

#include <QHash>
#include <QList>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <vector>

namespace db {

namespace {

// The characters this thread's reading and masking have looked at (connectionTextWork):
// each loop over characters adds one a character, each call of the string library the
// length it goes over.
thread_local qint64 t_work = 0;

const QString Mask = QStringLiteral("****");

// A stretch of a text, from its first character up to but not including "to".
struct Span {
    qsizetype from = 0;
    qsizetype to = 0;
    qsizetype size() const { return to - from; }
    bool isEmpty() const { return to <= from; }
};

QStringView slice(QStringView text, Span span)
{
    return text.sliced(span.from, span.size());
}

// Where c stands in text between from and to, or -1.
qsizetype find(QStringView text, QChar c, qsizetype from, qsizetype to = -1)
{
    if (to < 0)
        to = text.size();
    const qsizetype at = from < to ? text.sliced(from, to - from).indexOf(c) : -1;
    t_work += at < 0 ? std::max<qsizetype>(to - from, 0) : at + 1;
    return at < 0 ? -1 : from + at;
}

// The span of text[from, to) without the white space at its ends.
Span trimmedSpan(QStringView text, qsizetype from, qsizetype to)
{
    while (from < to && text[from].isSpace()) {
        ++t_work;
        ++from;
    }
    while (to > from && text[to - 1].isSpace()) {
        ++t_work;
        --to;
    }
    return {from, to};
}

// The names of secret values: the login's password, and the password of the client's
// key file, which the client library takes as "sslpassword".
bool isPasswordKey(QStringView key)
{
    t_work += key.size();
    return key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0
           || key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
           || key.compare(QLatin1String("sslpassword"), Qt::CaseInsensitive) == 0;
}

// The parameter names the client library reads (those of its releases since 15), as
// it spells them: a text that begins with one of them is a parameter text.
bool isLibpqName(QStringView name)
{
    static const QSet<QString> names{
        "application_name", "channel_binding", "client_encoding", "connect_timeout", "dbname",
        "fallback_application_name", "gssdelegation", "gssencmode", "gsslib", "host", "hostaddr", "keepalives",
        "keepalives_count", "keepalives_idle", "keepalives_interval", "krbsrvname", "load_balance_hosts",
        "max_protocol_version", "min_protocol_version", "oauth_client_id", "oauth_client_secret", "oauth_issuer",
        "oauth_scope", "options", "passfile", "password", "port", "replication", "require_auth", "requirepeer",
        "scram_client_key", "scram_server_key", "service", "servicefile", "ssl_max_protocol_version",
        "ssl_min_protocol_version", "sslcert", "sslcertmode", "sslcompression", "sslcrl", "sslcrldir", "sslkey",
        "sslkeylogfile", "sslmode", "sslnegotiation", "sslpassword", "sslrootcert", "sslsni", "target_session_attrs",
        "tcp_user_timeout", "user"};
    t_work += name.size();
    return name.size() < 40 && names.contains(name.toString());
}

// A blank as the client library counts one: ASCII white space only (isspace in the C
// locale), so a no-break space is part of a word.
bool isLibpqBlank(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

// How the characters of a value are written: as they are; in braces, "}}" standing for
// "}"; as the client library writes them, a backslash taking the next character as it
// is; or percent-encoded, in a URI.
enum class Quoting { Plain, Braced, Backslashed, Percent };

// A value as the text holds it.
struct Value {
    Span written;  // braces or quotes, and any text after it that could not be read, included
    Span content;  // what the value is read from: braces or quotes taken off
    Quoting quoting = Quoting::Plain;
    Span runOn;    // the words without "=" after a parameter's value, which the client
                   // library reads apart; a password holding a blank most likely
};

struct Pair {
    Span key; // as written, trimmed
    Value value;
};

// The value as a reader takes it.
QString decoded(QStringView text, const Value &value)
{
    const QStringView content = slice(text, value.content);
    t_work += content.size();
    if (value.quoting == Quoting::Plain)
        return content.toString();
    if (value.quoting == Quoting::Percent)
        return QUrl::fromPercentEncoding(content.toUtf8());
    // A backslash takes the next character as it is; one that ends the value, which
    // only one that ends the text can (anywhere else it takes the blank or quote that
    // would end the value), takes nothing and is dropped, as the client library drops it.
    QString out;
    out.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        const bool escape = value.quoting == Quoting::Braced
                                ? content[i] == QLatin1Char('}') && i + 1 < content.size() && content[i + 1] == QLatin1Char('}')
                                : content[i] == QLatin1Char('\\');
        if (escape && ++i == content.size())
            break;
        out += content[i];
    }
    return out;
}

// Where the given places of a Plain, Braced or Backslashed value as read (ascending,
// from 0 to its length) stand in the text: each at the first character written for it.
QList<qsizetype> writtenPlaces(QStringView text, const Value &value, const QList<qsizetype> &places)
{
    QList<qsizetype> written;
    written.reserve(places.size());
    qsizetype at = value.content.from;
    qsizetype read = 0;
    for (const qsizetype place : places) {
        for (; read < place && at < value.content.to; ++read) {
            ++t_work;
            const bool escape = at + 1 < value.content.to
                                && (value.quoting == Quoting::Braced
                                        ? text[at] == QLatin1Char('}') && text[at + 1] == QLatin1Char('}')
                                        : value.quoting == Quoting::Backslashed && text[at] == QLatin1Char('\\'));
            at += escape ? 2 : 1;
        }
        // The end of the value as read lies after a backslash that ends it, which is
        // read as nothing.
        if (read == place && value.quoting == Quoting::Backslashed && at + 1 == value.content.to
            && text[at] == QLatin1Char('\\'))
            ++at;
        written << at;
    }
    return written;
}

// Reads "name=value;name=value…", handing each pair to onPair in the order of the text.
// A value that begins with "{" runs to the "}" that is not doubled and may hold ";" and
// "="; "}}" inside it stands for "}". Reading goes on after a fault, so that every
// password in the text is found: a part without a name after a password most likely is
// the rest of a password holding ";", and is counted as part of that password's value.
// Returns the first thing that could not be read; empty when all could.
template <typename OnPair>
QString scanPairs(QStringView text, OnPair &&onPair)
{
    QString fault;
    // The first fault is kept; the text of each is made only then.
    auto fail = [&](auto why) {
        if (fault.isEmpty())
            fault = why();
    };
    // Each pair is handed on once the next one begins, as the parts after it may still
    // belong to its value.
    std::optional<Pair> last;
    auto next = [&](const Pair &pair) {
        if (last)
            onPair(*last);
        last = pair;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype end = find(text, QLatin1Char(';'), i);
        if (end < 0)
            end = n;
        const qsizetype eq = find(text, QLatin1Char('='), i, end);
        const Span key = eq >= 0 ? trimmedSpan(text, i, eq) : Span{};
        if (key.isEmpty()) {
            const Span part = trimmedSpan(text, i, end);
            if (!part.isEmpty()) {
                if (!last) {
                    fail([&] { return QStringLiteral("\"%1\" is not of the form name=value").arg(slice(text, part)); });
                } else {
                    fail([&] {
                        return QStringLiteral("the text after the value of \"%1\" is not of the form name=value; a "
                                              "value that holds \";\" is written in braces, as {a;b}")
                            .arg(slice(text, last->key));
                    });
                    last->value.written.to = end;
                }
            }
            i = end + 1;
            continue;
        }
        Pair pair;
        pair.key = key;
        const Span rest = trimmedSpan(text, eq + 1, end);
        if (rest.from < end && text[rest.from] == QLatin1Char('{')) {
            pair.value.quoting = Quoting::Braced;
            pair.value.written.from = rest.from;
            bool closed = false;
            qsizetype k = rest.from + 1;
            while (k < n) {
                ++t_work;
                if (text[k] == QLatin1Char('}')) {
                    if (k + 1 < n && text[k + 1] == QLatin1Char('}')) {
                        k += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++k;
            }
            pair.value.content = {rest.from + 1, k};
            if (!closed) {
                fail([&] { return QStringLiteral("the value of \"%1\" opens a brace that is not closed").arg(slice(text, key)); });
                pair.value.written.to = n;
                next(pair);
                break;
            }
            end = find(text, QLatin1Char(';'), k + 1);
            if (end < 0)
                end = n;
            if (!trimmedSpan(text, k + 1, end).isEmpty())
                fail([&] { return QStringLiteral("the value of \"%1\" goes on after its closing brace").arg(slice(text, key)); });
            pair.value.written.to = end;
        } else {
            pair.value.written = {eq + 1, end};
            pair.value.content = rest;
        }
        next(pair);
        i = end + 1;
    }
    if (last)
        onPair(*last);
    return fault;
}

// How far a parameter text is read: on past what cannot be read, so that every password
// in it is found however it was mistyped; or as the client library reads it.
enum class Reading { Onwards, AsTheClientLibrary };

// Reads a libpq parameter text: "name=value name='value with blanks' …", a backslash
// taking the next character as it is (one that ends the text, nothing), handing each pair to onPair in the order of the
// text. Read onwards, a word without "=", or with a name that no reader knows, after a
// value is counted as part of that value, as a password holding a blank most likely is;
// read as the client library reads it, reading ends at the first word without "=",
// quote not closed or name the client library does not know, and the parameters before
// it are handed on. Returns the first thing that could not be read; empty when all
// could.
template <typename OnPair>
QString scanParameters(QStringView text, OnPair &&onPair, Reading reading = Reading::Onwards)
{
    QString fault;
    std::optional<Pair> last;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        for (; i < n && isLibpqBlank(text[i]); ++i)
            ++t_work;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        const qsizetype keyFrom = i;
        for (; i < n && text[i] != QLatin1Char('=') && !isLibpqBlank(text[i]); ++i)
            ++t_work;
        const Span key{keyFrom, i};
        skipBlanks();
        if (i >= n || text[i] != QLatin1Char('=')) {
            if (fault.isEmpty())
                fault = QStringLiteral("a parameter without \"=\"");
            if (reading == Reading::AsTheClientLibrary)
                break;
            if (last) {
                Value &value = last->value;
                if (value.runOn.isEmpty())
                    value.runOn.from = key.from;
                value.runOn.to = value.written.to = key.to;
            }
            continue;
        }
        ++i;
        skipBlanks();
        Pair pair;
        pair.key = key;
        pair.value.quoting = Quoting::Backslashed;
        pair.value.written.from = i;
        const bool quoted = i < n && text[i] == QLatin1Char('\'');
        if (quoted)
            ++i;
        pair.value.content.from = i;
        bool closed = !quoted;
        for (; i < n; ++i) {
            ++t_work;
            if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                ++i;
                continue;
            }
            if (quoted && text[i] == QLatin1Char('\'')) {
                closed = true;
                break;
            }
            if (!quoted && isLibpqBlank(text[i]))
                break;
        }
        pair.value.content.to = i;
        if (quoted && closed)
            ++i;
        if (!closed && fault.isEmpty())
            fault = QStringLiteral("a quoted value that is not closed");
        pair.value.written.to = i;
        const QStringView name = slice(text, key);
        if (reading == Reading::AsTheClientLibrary && (!closed || !isLibpqName(name))) {
            if (fault.isEmpty())
                fault = QStringLiteral("a parameter the client library does not know");
            break;
        }
        // A name no reader knows after a value most likely is a word of that value, a
        // password holding a blank and "=".
        if (last && !isLibpqName(name.toString().toLower()) && !isPasswordKey(name)) {
            if (fault.isEmpty())
                fault = QStringLiteral("a parameter the client library does not know");
            Value &value = last->value;
            if (value.runOn.isEmpty())
                value.runOn.from = key.from;
            value.runOn.to = value.written.to = pair.value.written.to;
            continue;
        }
        if (last)
            onPair(*last);
        last = pair;
    }
    if (last)
        onPair(*last);
    return fault;
}

// A URI as the client library tells one: its scheme in small letters, as written here.
bool isUri(QStringView text)
{
    t_work += std::min<qsizetype>(text.size(), 13);
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
}

// A text meant for a URI: its scheme in any letter case. The client library reads one
// in capitals as a parameter text, which it cannot be; such a text is refused
// (uriFault), and masked as the URI it was meant for.
bool isMeantForUri(QStringView text)
{
    t_work += std::min<qsizetype>(text.size(), 13);
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// Where the password of a URI stands: after the user name's ":" up to the "@" before
// the host, and as the value of a "password" or "sslpassword" parameter of the query,
// its name in any letter case and percent-encoded or not (the client library decodes
// the names of the query as it decodes their values). The query's parameters are
// parted at "&" alone: the client library reads a "?" inside a value as part of it.
// The client library ends the user name and password at the first "@" and wants a
// "@", "/", "&" or "%" inside them percent-encoded; a URI that breaks that rule is
// refused before it is used (uriFault), and for the refusal's own message the
// password is taken widely, up to the last "@" of the text and the end of the query,
// and a parameter of the query is sought after every "?" and "&" of the text (a "?"
// may stand in the password before the "@", a "@" in the query), so that no part of
// it shows, however it was written.
QList<Span> uriPasswords(QStringView text, bool wide)
{
    QList<Span> spans;
    const qsizetype n = text.size();
    const qsizetype start = text.indexOf(QLatin1String("://")) + 3;
    t_work += start;
    qsizetype at = -1;
    if (wide) {
        at = text.lastIndexOf(QLatin1Char('@'));
        t_work += n - std::max<qsizetype>(at, 0);
    } else {
        for (qsizetype i = start; i < n && text[i] != QLatin1Char('/'); ++i) {
            ++t_work;
            if (text[i] == QLatin1Char('@')) {
                at = i;
                break;
            }
        }
    }
    if (at >= start) {
        const qsizetype colon = find(text, QLatin1Char(':'), start, at);
        if (colon >= 0)
            spans << Span{colon + 1, at};
    }
    const qsizetype query = find(text, QLatin1Char('?'), wide ? start : std::max(at + 1, start));
    for (qsizetype from = query + 1; query >= 0 && from <= n;) {
        qsizetype next = from;
        for (; next < n && text[next] != QLatin1Char('&') && !(wide && text[next] == QLatin1Char('?')); ++next)
            ++t_work;
        const qsizetype eq = find(text, QLatin1Char('='), from, next);
        if (eq >= 0 && isPasswordKey(QUrl::fromPercentEncoding(text.sliced(from, eq - from).toUtf8()))) {
            spans << Span{eq + 1, wide ? n : next};
            // Taken widely, the password runs to the end, and holds every later one.
            if (wide)
                break;
        }
        from = next + 1;
    }
    return spans;
}

// Why the client library would read the URI otherwise than it is written; empty when
// it reads it as written. Nothing of a value is repeated.
QString uriFault(QStringView text)
{
    if (!isUri(text))
        return QStringLiteral("the client library reads a URI only where it begins with \"postgresql://\" or "
                              "\"postgres://\" in small letters");
    const qsizetype start = text.indexOf(QLatin1String("://")) + 3;
    const qsizetype at = find(text, QLatin1Char('@'), start);
    if (at >= 0 && find(text, QLatin1Char('@'), at + 1) >= 0)
        return QStringLiteral("it holds \"@\" more than once; a \"@\" in a user name, password or other value is "
                              "written %40");
    // The client library takes a "@" for the end of the user name and password only
    // before the first "/"; after it, the "@" stands in the path or in the query.
    const qsizetype slash = at >= 0 ? find(text, QLatin1Char('/'), start, at) : -1;
    if (slash >= 0 && find(text, QLatin1Char('?'), slash, at) >= 0)
        return QStringLiteral("a \"@\" in a value of its query is written %40");
    if (slash >= 0)
        return QStringLiteral("a \"/\" in a user name or password is written %2F, and a \"@\" after the host %40");
    static const QRegularExpression badPercent(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    t_work += text.size();
    if (badPercent.match(text).hasMatch())
        return QStringLiteral("a \"%\" that begins no percent-encoded character is written %25");
    const qsizetype query = find(text, QLatin1Char('?'), std::max(at + 1, start));
    for (qsizetype from = query + 1; query >= 0 && from <= text.size();) {
        qsizetype next = find(text, QLatin1Char('&'), from);
        if (next < 0)
            next = text.size();
        const qsizetype eq = find(text, QLatin1Char('='), from, next);
        if (eq < 0 || find(text, QLatin1Char('='), eq + 1, next) >= 0)
            return QStringLiteral("each parameter of its query is one name=value; a \"&\" or \"=\" in a value is "
                                  "written %26 or %3D");
        from = next + 1;
    }
    return {};
}

QString libpqValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// A text read as the program's name=value;… pairs: what it names, or why it cannot be
// used (fault, empty when it can), and how many pairs it holds.
struct PairsReading {
    ConnectionTarget target;
    QString fault;
    qsizetype pairs = 0;
    bool namesAreWords = true; // each name one the form reads or a single word
};

PairsReading readPairs(QStringView text)
{
    PairsReading reading;
    // The names this form reads; the last of each name counts.
    static const QSet<QString> known{"provider", "data source", "driver", "server", "host", "port", "uid", "user id",
                                     "user", "pwd", "password", "database", "initial catalog"};
    QHash<QString, QString> pairs;
    reading.fault = scanPairs(text, [&](const Pair &p) {
        ++reading.pairs;
        const QStringView key = slice(text, p.key);
        if (key.size() <= 15 && known.contains(key.toString().toLower())) {
            pairs.insert(key.toString().toLower(), decoded(text, p.value));
        } else {
            for (const QChar c : key) {
                ++t_work;
                reading.namesAreWords = reading.namesAreWords && !isLibpqBlank(c);
            }
        }
    });
    if (!reading.fault.isEmpty())
        return reading;
    auto fail = [&](const QString &fault) {
        reading.fault = fault;
        return reading;
    };

    if (pairs.contains(QStringLiteral("provider"))) {
        const QString provider = pairs.value(QStringLiteral("provider")).trimmed();
        if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0
            && !provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive))
            return fail(QStringLiteral("the provider \"%1\" is not known").arg(provider));
        const QString path = pairs.value(QStringLiteral("data source")).trimmed();
        if (path.isEmpty())
            return fail(QStringLiteral("it names no Data Source"));
        reading.target = {Dialect::Kind::Sqlite, path, {}};
        return reading;
    }

    const QString driver = pairs.value(QStringLiteral("driver")).trimmed();
    const bool serverKeys = pairs.contains(QStringLiteral("server")) || pairs.contains(QStringLiteral("host"))
                            || pairs.contains(QStringLiteral("database"));
    if (!driver.isEmpty() && driver.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0
        && driver.compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("the driver \"%1\" is not known").arg(driver));
    if (driver.isEmpty() && !serverKeys)
        return fail(QStringLiteral("it names neither a provider nor a driver"));

    QStringList params;
    QString server = pairs.value(QStringLiteral("server"), pairs.value(QStringLiteral("host")));
    QString port = pairs.value(QStringLiteral("port"));
    qsizetype sep = server.size() - 1;
    while (sep > 0 && server[sep] != QLatin1Char(':') && server[sep] != QLatin1Char(','))
        --sep;
    t_work += server.size();
    if (sep > 0 && port.isEmpty()) {
        port = server.mid(sep + 1);
        server = server.left(sep);
    }
    if (server.isEmpty())
        return fail(QStringLiteral("it names no server"));
    params << QStringLiteral("host=") + libpqValue(server);
    if (!port.isEmpty())
        params << QStringLiteral("port=") + libpqValue(port);
    const QString user = pairs.value(QStringLiteral("uid"), pairs.value(QStringLiteral("user id"), pairs.value(QStringLiteral("user"))));
    if (!user.isEmpty())
        params << QStringLiteral("user=") + libpqValue(user);
    const QString password = pairs.value(QStringLiteral("pwd"), pairs.value(QStringLiteral("password")));
    if (!password.isEmpty())
        params << QStringLiteral("password=") + libpqValue(password);
    const QString database = pairs.value(QStringLiteral("database"), pairs.value(QStringLiteral("initial catalog")));
    if (!database.isEmpty())
        params << QStringLiteral("dbname=") + libpqValue(database);
    params << QStringLiteral("connect_timeout=10");
    reading.target = {Dialect::Kind::Postgres, {}, params.join(QLatin1Char(' '))};
    return reading;
}

// Whether the client library reads the text whole as its own parameters: each a name
// it knows with "=" and a value, parted by blanks, every quote closed.
bool readsAsParameters(QStringView text)
{
    qsizetype parameters = 0;
    bool known = true;
    const QString fault = scanParameters(text, [&](const Pair &p) {
        ++parameters;
        known = known && isLibpqName(slice(text, p.key));
    });
    return fault.isEmpty() && known && parameters >= 1;
}

// Where the text's first value is read both ways, whether it reads as a libpq parameter
// text: its pairs parted by blanks. The first value is read as the client library reads
// it (a quote opens a value only at its start, a backslash takes the next character as
// it is), and a value that begins with "{" as the program's form reads it, up to its
// closing brace. A ";" after it parts the program's pairs only where no second parameter
// comes before it and a name follows it that is not the client library's, after a word
// ("host=h;database=d", not "password=se;cret host=h"): elsewhere it is part of a value,
// as the client library reads it.
bool looksLikeParameters(QStringView text, qsizetype i)
{
    const qsizetype n = text.size();
    // A blank, then a name and "=".
    auto pairAfter = [&](qsizetype blank) {
        qsizetype k = blank + 1;
        for (; k < n && ((text[k] >= QLatin1Char('a') && text[k] <= QLatin1Char('z'))
                         || (text[k] >= QLatin1Char('A') && text[k] <= QLatin1Char('Z')) || text[k] == QLatin1Char('_'));
             ++k)
            ++t_work;
        if (k == blank + 1)
            return false;
        for (; k < n && isLibpqBlank(text[k]); ++k)
            ++t_work;
        return k < n && text[k] == QLatin1Char('=');
    };
    // The name after a ";": its last word is what the client library would read as one.
    auto pairsFollow = [&](qsizetype from) {
        qsizetype end = from;
        while (true) {
            for (; end < n && text[end] != QLatin1Char('=') && text[end] != QLatin1Char(';'); ++end)
                ++t_work;
            // An empty part: the next one decides.
            if (end >= n || text[end] != QLatin1Char(';') || !trimmedSpan(text, from, end).isEmpty())
                break;
            from = ++end;
        }
        if (end >= n || text[end] != QLatin1Char('='))
            return false;
        const Span name = trimmedSpan(text, from, end);
        qsizetype word = name.to;
        while (word > name.from && !isLibpqBlank(text[word - 1])) {
            ++t_work;
            --word;
        }
        return !name.isEmpty() && (word == name.from || !isLibpqName(text.sliced(word, name.to - word)));
    };
    // The value's start: a quote or a brace.
    for (++i; i < n && isLibpqBlank(text[i]); ++i)
        ++t_work;
    const QChar opening = i < n ? text[i] : QChar();
    if (opening == QLatin1Char('\'') || opening == QLatin1Char('{')) {
        qsizetype k = i + 1;
        for (; k < n; ++k) {
            ++t_work;
            if (opening == QLatin1Char('\'') && text[k] == QLatin1Char('\\'))
                ++k;
            else if (opening == QLatin1Char('{') && text[k] == QLatin1Char('}') && k + 1 < n && text[k + 1] == QLatin1Char('}'))
                ++k;
            else if (text[k] == (opening == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char('\'')))
                break;
        }
        // A quote that is not closed is read on as the rest of the value; a brace that
        // is not closed is no brace the program's form reads.
        if (k < n || opening == QLatin1Char('\''))
            i = k + 1;
    }
    for (; i < n; ++i) {
        ++t_work;
        const QChar c = text[i];
        if (c == QLatin1Char('\\'))
            ++i;
        else if (isLibpqBlank(c) && pairAfter(i))
            return true;
        else if (c == QLatin1Char(';'))
            return !pairsFollow(i + 1);
    }
    return true;
}

// A libpq parameter text ("host=… port=… dbname=…") rather than the program's
// name=value;… form. It begins with a name the client library reads. A text that reads
// whole in one form and not in the other is of the form it reads in: the client
// library's when it reads the text and the program's pairs name no connection or cannot
// be read ("password=se;cret=x host=h"); the program's when the client library cannot
// read it and it names one in two or more pairs, each name one the form reads or a
// single word ("user={a b};driver={PostgreSQL};server=h"). A text that reads in both
// forms ("host=h;database=d"), or in neither, is of the form its first value tells
// (looksLikeParameters).
bool isParameterText(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i < n && text[i] != QLatin1Char('=') && !isLibpqBlank(text[i]); ++i)
        ++t_work;
    const QStringView first = text.first(i);
    for (; i < n && isLibpqBlank(text[i]); ++i)
        ++t_work;
    if (i >= n || text[i] != QLatin1Char('=') || !isLibpqName(first))
        return false;
    const bool asParameters = readsAsParameters(text);
    const PairsReading pairs = readPairs(text);
    const bool asPairs = pairs.fault.isEmpty() && pairs.pairs >= 2 && pairs.namesAreWords;
    if (asParameters != asPairs)
        return asParameters;
    return looksLikeParameters(text, i);
}

// The three forms of connection string, told apart as the connection reads them.
enum class Form { Uri, Parameters, Pairs };

// The form of a text as the connection reads it (handedText).
Form formOf(QStringView text)
{
    if (isMeantForUri(text))
        return Form::Uri;
    return isParameterText(text) ? Form::Parameters : Form::Pairs;
}

// A connection text as the connection reads it, and hands it to the client library
// where it is of the client library's forms: as written, but for the white space
// before it, of any kind (a text copied from a web page may begin with a no-break
// space), which no reading takes into a value. The white space at its end stays, as
// the client library reads it: in a value where it is escaped ("password=Secret\ "),
// where it is of a kind the client library counts as no blank (a no-break space), and
// at the end of a URI; elsewhere the client library skips it, and the program's pairs
// trim their values.
QStringView handedText(QStringView text)
{
    qsizetype from = 0;
    for (; from < text.size() && text[from].isSpace(); ++from)
        ++t_work;
    return text.sliced(from);
}

// A password's key in a value as a reader takes it: the first "pwd", "password" or
// "sslpassword" in any letter case, not the end of a longer word, white space allowed
// before its "=". Everything from just after the "=" to the value's end is secret,
// however a reader cuts the value later (at a comma, at its last ":", or not at all)
// and whatever it holds (quotes, blanks, other names).
struct SecretKey {
    qsizetype key = -1;    // where the key begins; -1 where the value names no password
    qsizetype secret = -1; // where the secret begins
};

SecretKey secretIn(QStringView value)
{
    if (value.indexOf(QLatin1Char('=')) < 0) {
        t_work += value.size();
        return {};
    }
    static const QRegularExpression key(QStringLiteral("(?<!\\w)(?:pwd|password|sslpassword)\\s*="),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::UseUnicodePropertiesOption);
    t_work += 2 * value.size();
    const QRegularExpressionMatch match = key.match(value);
    if (!match.hasMatch())
        return {};
    return {match.capturedStart(), match.capturedEnd()};
}

// The stretches to hide of a text that begins with a password's key (at keyFrom) and
// goes on with a secret from valueFrom up to `to`: all of the secret but what a
// parameter text read on would part from the password's value, another parameter the
// client library knows (its name, "=" and its value, the blanks before it) and the key
// of a later password, whose value is hidden too.
void hideAfterKey(QStringView text, qsizetype keyFrom, qsizetype valueFrom, qsizetype to, QList<Span> &hidden)
{
    const QStringView region = text.sliced(keyFrom, to - keyFrom);
    QList<Span> shown;
    bool first = true;
    qsizetype previousEnd = 0;
    scanParameters(region, [&](const Pair &p) {
        if (!first) {
            qsizetype from = p.key.from;
            for (; from > previousEnd && isLibpqBlank(region[from - 1]); --from)
                ++t_work;
            const Value &v = p.value;
            shown << Span{from, isPasswordKey(slice(region, p.key)) ? v.written.from
                                : v.runOn.isEmpty()                ? v.written.to
                                                                   : v.runOn.from};
        }
        first = false;
        previousEnd = p.value.written.to;
    });
    qsizetype at = valueFrom - keyFrom;
    for (const Span &s : std::as_const(shown)) {
        if (s.from > at)
            hidden << Span{keyFrom + at, keyFrom + s.from};
        at = std::max(at, s.to);
    }
    if (at < region.size())
        hidden << Span{keyFrom + at, to};
}

// Whether a parameter is the client library's "options", which it hands the server to
// read (serverWords); its name in any letter case, as the masking reads names.
bool isOptionsKey(QStringView key)
{
    t_work += key.size();
    return key.compare(QLatin1String("options"), Qt::CaseInsensitive) == 0;
}

// The words the server reads in the options it is given (the client library's
// "options", or PGOPTIONS): parted at blanks, a backslash taking the next character as
// it is, a blank or a backslash too (one that ends the options, nothing). onWord gets
// each word as read, and where each of its characters is written in the options: at
// its backslash, where it has one.
template <typename OnWord>
void serverWords(QStringView options, OnWord &&onWord)
{
    QString word;
    QList<qsizetype> places;
    const auto wordEnds = [&] {
        if (!word.isEmpty())
            onWord(QStringView(word), places);
        word.clear();
        places.clear();
    };
    for (qsizetype i = 0; i < options.size(); ++i) {
        ++t_work;
        if (isLibpqBlank(options[i])) {
            wordEnds();
            continue;
        }
        const qsizetype written = i;
        if (options[i] == QLatin1Char('\\') && ++i == options.size())
            break;
        word += options[i];
        places << written;
    }
    wordEnds();
}

// The secrets inside a value a reader is handed (a host "h password=…"), and inside
// the words the server reads in it where it is options: onSecret(rest, hidden) gets
// each secret as its reader takes it, from just after its key's "=" to the end of the
// value or of the server's word, and the stretches of the value to hide for it: the
// rest of the server's word, or all of the value's rest but another parameter of the
// client library it names after the password (hideAfterKey).
template <typename OnSecret>
void secretsIn(QStringView value, bool options, OnSecret &&onSecret)
{
    const SecretKey found = secretIn(value);
    if (found.secret >= 0 && found.secret < value.size()) {
        QList<Span> hidden;
        hideAfterKey(value, found.key, found.secret, value.size(), hidden);
        onSecret(value.sliced(found.secret), hidden);
    }
    if (!options)
        return;
    serverWords(value, [&](QStringView word, const QList<qsizetype> &places) {
        const SecretKey inWord = secretIn(word);
        if (inWord.secret >= 0 && inWord.secret < word.size())
            onSecret(word.sliced(inWord.secret), QList<Span>{{places[inWord.secret], places.last() + 1}});
    });
}

// Where the given places of a percent-encoded text as decoded (ascending) stand in it,
// in one pass: each "%XX" is one byte of UTF-8, which makes a character where it
// begins one; a place stands at the first byte of its character, after every byte of
// the one before it.
QList<qsizetype> percentPlaces(QStringView written, const QList<qsizetype> &places)
{
    auto hex = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
               || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    auto byteAt = [&](qsizetype at) {
        return written[at] == QLatin1Char('%') && at + 2 < written.size() && hex(written[at + 1]) && hex(written[at + 2])
                   ? written.sliced(at + 1, 2).toInt(nullptr, 16)
                   : -1;
    };
    QList<qsizetype> found;
    found.reserve(places.size());
    qsizetype at = 0;
    qsizetype read = 0;
    for (const qsizetype place : places) {
        while (at < written.size() && read < place) {
            ++t_work;
            const int byte = byteAt(at);
            if (byte >= 0) {
                if ((byte & 0xC0) != 0x80)
                    read += byte >= 0xF0 ? 2 : 1;
                at += 3;
            } else {
                ++read;
                ++at;
            }
        }
        for (; at < written.size() && (byteAt(at) & 0xC0) == 0x80; at += 3)
            ++t_work;
        found << at;
    }
    return found;
}

// A value of a URI as the client library reads it: the pieces it is written in (the
// hosts are one value, and the ports another, which it parts at commas again), those
// pieces joined at commas, still percent-encoded (as the client library quotes a value
// it cannot decode), and as decoded; for a value of the query, its parameter's name as
// decoded.
struct UriValue {
    QList<Span> pieces;
    QString written;
    QString read;
    QString name;
};

// The values of a URI as the client library reads them: the user name and password;
// the hosts, each parted from its port at its first ":" (after the "]" of an address
// in brackets, which are taken off), and their ports; the database; and the name and
// value of each parameter of its query (parted at "&", the name from the value at the
// first "=").
template <typename OnValue>
void uriValues(QStringView text, OnValue &&onValue)
{
    const qsizetype n = text.size();
    qsizetype i = text.indexOf(QLatin1String("://"));
    t_work += std::max<qsizetype>(i, 0);
    if (i < 0)
        return;
    i += 3;
    auto value = [&](const QList<Span> &pieces, const QString &name = QString()) {
        UriValue v{pieces, {}, {}, name};
        for (qsizetype k = 0; k < pieces.size(); ++k) {
            if (k > 0)
                v.written += QLatin1Char(',');
            v.written += slice(text, pieces[k]);
        }
        if (v.written.isEmpty())
            return;
        t_work += v.written.size();
        v.read = QUrl::fromPercentEncoding(v.written.toUtf8());
        onValue(v);
    };
    qsizetype at = i;
    for (; at < n && text[at] != QLatin1Char('@') && text[at] != QLatin1Char('/'); ++at)
        ++t_work;
    if (at < n && text[at] == QLatin1Char('@')) {
        const qsizetype colon = find(text, QLatin1Char(':'), i, at);
        value({Span{i, colon < 0 ? at : colon}});
        if (colon >= 0)
            value({Span{colon + 1, at}});
        i = at + 1;
    }
    qsizetype end = i;
    for (; end < n && text[end] != QLatin1Char('/') && text[end] != QLatin1Char('?'); ++end)
        ++t_work;
    QList<Span> hosts;
    QList<Span> ports;
    for (qsizetype from = i;;) {
        qsizetype comma = find(text, QLatin1Char(','), from, end);
        if (comma < 0)
            comma = end;
        Span host{from, comma};
        qsizetype colon = -1;
        const bool bracketed = from < comma && text[from] == QLatin1Char('[');
        const qsizetype close = bracketed ? find(text, QLatin1Char(']'), from, comma) : -1;
        if (close >= 0) {
            host = {from + 1, close};
            if (close + 1 < comma && text[close + 1] == QLatin1Char(':'))
                colon = close + 1;
        } else if (!bracketed) {
            colon = find(text, QLatin1Char(':'), from, comma);
            if (colon >= 0)
                host.to = colon;
        }
        hosts << host;
        ports << (colon >= 0 ? Span{colon + 1, comma} : Span{comma, comma});
        if (comma >= end)
            break;
        from = comma + 1;
    }
    value(hosts);
    value(ports);
    if (end < n && text[end] == QLatin1Char('/')) {
        qsizetype query = find(text, QLatin1Char('?'), end + 1);
        if (query < 0)
            query = n;
        value({Span{end + 1, query}});
        end = query;
    }
    for (qsizetype from = end + 1; end < n && from <= n;) {
        qsizetype next = find(text, QLatin1Char('&'), from);
        if (next < 0)
            next = n;
        const qsizetype eq = find(text, QLatin1Char('='), from, next);
        const Span name{from, eq < 0 ? next : eq};
        value({name});
        if (eq >= 0)
            value({Span{eq + 1, next}}, QUrl::fromPercentEncoding(slice(text, name).toUtf8()));
        from = next + 1;
    }
}

// Where stretches of a URI's value as decoded (in the order of the value, apart from
// one another) stand: in the text, and in the value as written (its pieces joined at
// commas). A stretch over several pieces is cut at the commas between them, which stay
// in sight.
struct UriStretch {
    Span inText;
    Span inWritten;
};

QList<UriStretch> uriStretches(QStringView text, const UriValue &value, const QList<Span> &read)
{
    QList<UriStretch> stretches;
    qsizetype readAt = 0;
    qsizetype writtenAt = 0;
    qsizetype first = 0;
    for (const Span &piece : value.pieces) {
        const QStringView written = slice(text, piece);
        t_work += written.size();
        const qsizetype length = QUrl::fromPercentEncoding(written.toUtf8()).size();
        for (; first < read.size() && read[first].to <= readAt; ++first)
            ++t_work;
        // The places in the piece where each stretch reaching into it begins and ends.
        QList<qsizetype> places;
        for (qsizetype k = first; k < read.size() && read[k].from < readAt + length; ++k)
            places << std::max(read[k].from, readAt) - readAt << std::min(read[k].to, readAt + length) - readAt;
        const QList<qsizetype> at = percentPlaces(written, places);
        for (qsizetype k = 0; k + 1 < at.size(); k += 2) {
            if (at[k] < at[k + 1])
                stretches << UriStretch{{piece.from + at[k], piece.from + at[k + 1]},
                                        {writtenAt + at[k], writtenAt + at[k + 1]}};
        }
        readAt += length + 1;
        writtenAt += written.size() + 1;
    }
    return stretches;
}

// The secrets inside the values of a URI (a host "h%20password%3D…", the words of its
// options), each stretch of one where it stands: onStretch(value, stretch).
template <typename OnStretch>
void uriSecrets(QStringView text, OnStretch &&onStretch)
{
    uriValues(text, [&](const UriValue &v) {
        secretsIn(v.read, isOptionsKey(v.name), [&](QStringView, const QList<Span> &hidden) {
            for (const UriStretch &s : uriStretches(text, v, hidden))
                onStretch(v, s);
        });
    });
}

// Every password of a connection string as the connection reads it (handedText), in
// each form the text may be read in. A URI is read only by the client library. Any
// other text is read in the form it is taken for, on past what cannot be read, and each
// value that is no password as the value's own reader reads it, the value as that
// reader gets it (braces, quotes and escapes taken off), and the options of a parameter
// text as the server reads them (secretsIn); and the passwords the other form's reader
// would take are added: the client library's as far as it reads the text (it takes the
// parameters one by one; "host=h; password=';Se=cret'", taken for pairs, is its
// password ";Se=cret"), the program's pairs where they name a connection.
// onPassword(written, read, value) gets where the password is written in the
// connection string and the text and value the reader takes it from: `read` is the
// connection string itself, or, for a password inside another value, that value as
// read.
template <typename OnPassword>
void passwordsOf(QStringView text, OnPassword &&onPassword)
{
    const Form form = formOf(text);
    if (form == Form::Uri) {
        const bool wide = !uriFault(text).isEmpty();
        for (const Span &span : uriPasswords(text, wide))
            onPassword(span, text, Value{span, span, Quoting::Percent, {}});
        // A password inside another of its values, percent-encoded in a host or in the
        // value of a parameter ("h%20password%3D…").
        uriSecrets(text, [&](const UriValue &, const UriStretch &s) {
            onPassword(s.inText, text, Value{s.inText, s.inText, Quoting::Percent, {}});
        });
        return;
    }
    const auto onPair = [&](const Pair &p) {
        const QStringView key = slice(text, p.key);
        if (isPasswordKey(key)) {
            onPassword(p.value.written, text, p.value);
            return;
        }
        if (find(text, QLatin1Char('='), p.value.content.from, p.value.content.to) < 0)
            return;
        const QString read = decoded(text, p.value);
        QList<Span> inner;
        secretsIn(read, form == Form::Parameters && isOptionsKey(key),
                  [&](QStringView, const QList<Span> &hidden) { inner << hidden; });
        if (inner.isEmpty())
            return;
        QList<qsizetype> places;
        for (const Span &s : std::as_const(inner))
            places << s.from << s.to;
        std::sort(places.begin(), places.end());
        const QList<qsizetype> written = writtenPlaces(text, p.value, places);
        auto writtenAt = [&](qsizetype place) { return written[std::lower_bound(places.begin(), places.end(), place) - places.begin()]; };
        qsizetype last = -1;
        for (const Span &s : std::as_const(inner)) {
            onPassword(Span{writtenAt(s.from), writtenAt(s.to)}, QStringView(read), Value{s, s, Quoting::Plain, {}});
            if (s.to == read.size())
                last = s.from;
        }
        // The words without "=" after a value that ends in a password most likely are
        // more of that password.
        if (!p.value.runOn.isEmpty() && last >= 0)
            onPassword(Span{writtenAt(last), p.value.runOn.to}, text,
                       Value{p.value.runOn, p.value.runOn, Quoting::Plain, p.value.runOn});
    };
    const auto onOtherPair = [&](const Pair &p) {
        if (isPasswordKey(slice(text, p.key)))
            onPassword(p.value.written, text, p.value);
    };
    if (form == Form::Parameters) {
        scanParameters(text, onPair);
        if (readPairs(text).fault.isEmpty())
            scanPairs(text, onOtherPair);
    } else {
        scanPairs(text, onPair);
        scanParameters(text, onOtherPair, Reading::AsTheClientLibrary);
    }
}

// The texts a reader may show of a password: its value as read, as written, and the
// words the client library reads apart where it runs on over a blank (any white space
// the client library counts: blank, tab, new line, carriage return, form feed or
// vertical tab).
template <typename OnText>
void readingsOf(QStringView text, const Value &value, OnText &&onText)
{
    onText(decoded(text, value));
    onText(slice(text, value.written).toString());
    if (value.runOn.isEmpty())
        return;
    const QStringView words = slice(text, value.runOn);
    for (qsizetype i = 0; i < words.size();) {
        qsizetype end = i;
        for (; end < words.size() && !isLibpqBlank(words[end]); ++end)
            ++t_work;
        if (end > i)
            onText(words.sliced(i, end - i).toString());
        // The client library names a word holding "=" by what comes before it.
        const qsizetype eq = end > i ? find(words, QLatin1Char('='), i, end) : -1;
        if (eq > i)
            onText(words.sliced(i, eq - i).toString());
        for (i = end; i < words.size() && isLibpqBlank(words[i]); ++i)
            ++t_work;
    }
}

// Every value the client library reads in a connection text as the connection reads
// it (handedText) and hands it on, as it reads it: the values of a parameter text,
// quotes and escapes taken off; a URI's, decoded; for the program's pairs, the values
// the connection hands the client library (the server cut from its port) and the
// pairs' own values, braces taken off. Each is handed on as written too where it is
// written otherwise (escaped, or with "}}"), as a message may quote it so. Only values
// that may name a password are handed on: those holding "=", or, in a URI, all.
// onValue(value, options) learns whether the value is the options the server reads.
template <typename OnValue>
void valuesRead(QStringView text, OnValue &&onValue)
{
    const Form form = formOf(text);
    if (form == Form::Uri) {
        uriValues(text, [&](const UriValue &v) { onValue(QStringView(v.read), isOptionsKey(v.name)); });
        return;
    }
    const auto readFrom = [&](QStringView from, bool parameters) {
        return [&onValue, from, parameters](const Pair &p) {
            if (find(from, QLatin1Char('='), p.value.content.from, p.value.content.to) < 0)
                return;
            onValue(QStringView(decoded(from, p.value)), parameters && isOptionsKey(slice(from, p.key)));
            if (p.value.quoting != Quoting::Plain)
                onValue(slice(from, p.value.content), false);
        };
    };
    if (form == Form::Parameters) {
        scanParameters(text, readFrom(text, true));
        return;
    }
    scanPairs(text, readFrom(text, false));
    const PairsReading pairs = readPairs(text);
    if (pairs.fault.isEmpty() && pairs.target.kind == Dialect::Kind::Postgres) {
        const QString &handed = pairs.target.conninfo;
        scanParameters(handed, readFrom(handed, true));
    }
}

// The pieces a reader may cut from the secret of a value and name on their own: the
// client library parts a list of hosts or of ports at each ",", and the program parts
// its server from the port at the last ":" or "," (the hosts before it parted again).
void piecesOf(QStringView rest, QSet<QString> &pieces)
{
    const auto atCommas = [&](QStringView text) {
        for (qsizetype from = 0; from <= text.size();) {
            qsizetype comma = find(text, QLatin1Char(','), from);
            if (comma < 0)
                comma = text.size();
            pieces << text.sliced(from, comma - from).toString();
            from = comma + 1;
        }
    };
    atCommas(rest);
    qsizetype last = rest.size() - 1;
    for (; last >= 0 && rest[last] != QLatin1Char(':') && rest[last] != QLatin1Char(','); --last)
        ++t_work;
    if (last >= 0) {
        atCommas(rest.first(last));
        pieces << rest.sliced(last + 1).toString();
    }
}

// The text with each span written as "****"; spans that overlap or meet are masked
// as one. In one pass: spans mostly come in the order of the text.
QString maskSpans(QStringView text, QList<Span> spans)
{
    const auto byStart = [](const Span &a, const Span &b) { return a.from < b.from; };
    t_work += spans.size();
    if (!std::is_sorted(spans.begin(), spans.end(), byStart))
        std::sort(spans.begin(), spans.end(), byStart);
    QString masked;
    masked.reserve(text.size());
    qsizetype at = 0;
    for (qsizetype k = 0; k < spans.size();) {
        const qsizetype from = spans[k].from;
        qsizetype to = spans[k].to;
        for (++k; k < spans.size() && spans[k].from <= to; ++k)
            to = std::max(to, spans[k].to);
        masked += text.sliced(at, from - at);
        masked += Mask;
        at = to;
    }
    masked += text.sliced(at);
    t_work += text.size();
    return masked;
}

// The text with its passwords masked, as the connection reads it (handedText); the
// white space before it is kept as it is.
QString maskPasswords(QStringView text)
{
    const QStringView handed = handedText(text);
    QList<Span> spans;
    passwordsOf(handed, [&](Span written, QStringView, const Value &) { spans << written; });
    return text.first(text.size() - handed.size()).toString() + maskSpans(handed, spans);
}

// The message with each whole occurrence of "what" written as "by", in one pass
// (Knuth, Morris and Pratt), however often and wherever "what" repeats itself.
QString replaceAll(QStringView message, QStringView what, QStringView by)
{
    const qsizetype m = what.size();
    if (m == 0 || message.size() < m)
        return message.toString();
    // The longest border of each beginning of "what": where to go on after a mismatch.
    // Kept in 32 bits, as no connection text comes near two thousand million characters.
    std::vector<qint32> border(m + 1, 0);
    border[0] = -1;
    for (qint32 i = 1, k = -1; i <= m; ++i) {
        while (k >= 0 && what[k] != what[i - 1]) {
            ++t_work;
            k = border[k];
        }
        border[i] = ++k;
        ++t_work;
    }
    QString out;
    out.reserve(message.size());
    qsizetype copied = 0;
    for (qsizetype i = 0, k = 0; i < message.size(); ++i) {
        ++t_work;
        while (k >= 0 && what[k] != message[i]) {
            ++t_work;
            k = border[k];
        }
        if (++k == m) {
            out += message.sliced(copied, i + 1 - m - copied);
            out += by;
            copied = i + 1;
            k = 0;
        }
    }
    out += message.sliced(copied);
    return out;
}

// The secrets a message holds: for each place of the message, the shortest secret
// that begins there and is followed by a '"' (a quoted one), or the longest secret that
// begins there, found in one pass over the message however many secrets there are and
// however they overlap (Aho and Corasick's automaton over the secrets, each with its
// closing quote where quoted ones are sought, read backwards from the end of the
// message).
class SecretsAt {
public:
    enum class Kind { Quoted, Longest };
    SecretsAt(const QSet<QString> &secrets, Kind kind) : m_kind(kind)
    {
        const qsizetype quote = kind == Kind::Quoted ? 1 : 0;
        m_nodes.push_back({});
        for (const QString &secret : secrets) {
            // The secret, with its closing quote where quoted ones are sought, backwards.
            qint32 node = 0;
            for (qsizetype k = secret.size() + quote - 1; k >= 0; --k) {
                ++t_work;
                const QChar c = k == secret.size() ? QLatin1Char('"') : secret[k];
                qint32 child = next(node, c);
                if (child < 0) {
                    child = qint32(m_nodes.size());
                    m_nodes.push_back({node, 0, m_nodes[node].depth + 1, -1, -1, c});
                    m_edges.insert(key(node, c), child);
                }
                node = child;
            }
            m_nodes[node].shortest = m_nodes[node].longest = m_nodes[node].depth;
        }
        // Each node's fall-back, the longest end of its text that is the beginning of
        // another's, set in the order of depth; then the shortest and the longest
        // secret each node's text ends with.
        std::vector<qint32> byDepth(m_nodes.size());
        std::vector<qint32> starts(m_nodes.size() + 1, 0);
        for (const Node &node : m_nodes)
            ++starts[node.depth + 1];
        for (size_t d = 1; d < starts.size(); ++d)
            starts[d] += starts[d - 1];
        for (qint32 v = 0; v < qint32(m_nodes.size()); ++v)
            byDepth[starts[m_nodes[v].depth]++] = v;
        for (const qint32 v : byDepth) {
            ++t_work;
            Node &node = m_nodes[v];
            if (node.depth <= 1)
                continue;
            qint32 f = m_nodes[node.parent].fail;
            qint32 to = next(f, node.c);
            while (to < 0 && f != 0) {
                ++t_work;
                f = m_nodes[f].fail;
                to = next(f, node.c);
            }
            node.fail = std::max<qint32>(to, 0);
            const qint32 inherited = m_nodes[node.fail].shortest;
            if (inherited > 0 && (node.shortest < 0 || inherited < node.shortest))
                node.shortest = inherited;
            if (node.longest < 0)
                node.longest = m_nodes[node.fail].longest;
        }
    }

    // For each place of the message, the length of the shortest quoted secret that
    // begins there, its closing quote included, or of the longest secret; -1 where
    // none does.
    std::vector<qint32> at(QStringView message) const
    {
        std::vector<qint32> lengths(message.size(), -1);
        qint32 node = 0;
        for (qsizetype k = message.size() - 1; k >= 0; --k) {
            ++t_work;
            qint32 to = next(node, message[k]);
            while (to < 0 && node != 0) {
                ++t_work;
                node = m_nodes[node].fail;
                to = next(node, message[k]);
            }
            node = std::max<qint32>(to, 0);
            lengths[k] = m_kind == Kind::Quoted ? m_nodes[node].shortest : m_nodes[node].longest;
        }
        return lengths;
    }

private:
    struct Node {
        qint32 parent = 0;
        qint32 fail = 0;
        qint32 depth = 0;
        qint32 shortest = -1; // the shortest secret the node's text ends with, its quote included
        qint32 longest = -1;  // the longest one
        QChar c;              // the character from the parent
    };
    static quint64 key(qint32 node, QChar c) { return (quint64(quint32(node)) << 16) | c.unicode(); }
    qint32 next(qint32 node, QChar c) const { return m_edges.value(key(node, c), -1); }

    Kind m_kind;
    std::vector<Node> m_nodes;
    QHash<quint64, qint32> m_edges;
};

// The beginnings of the secrets: whether a text is the beginning of one (a tree of
// their characters).
class SecretBeginnings {
public:
    explicit SecretBeginnings(const QSet<QString> &secrets)
    {
        qint32 nodes = 1;
        for (const QString &secret : secrets) {
            qint32 node = 0;
            for (const QChar c : secret) {
                ++t_work;
                auto child = m_edges.constFind(key(node, c));
                if (child == m_edges.cend())
                    child = m_edges.insert(key(node, c), nodes++);
                node = *child;
            }
        }
    }

    // How many characters at the text's start are the beginning of a secret.
    qsizetype matched(QStringView text) const
    {
        qint32 node = 0;
        qsizetype length = 0;
        for (const QChar c : text) {
            ++t_work;
            node = m_edges.value(key(node, c), -1);
            if (node < 0)
                break;
            ++length;
        }
        return length;
    }

private:
    static quint64 key(qint32 node, QChar c) { return (quint64(quint32(node)) << 16) | c.unicode(); }

    QHash<quint64, qint32> m_edges;
};

[[noreturn]] void malformed(const QString &connectionString, const QString &why)
{
    throw Error(err::Provider,
                QStringLiteral("The connection string \"%1\" cannot be used: %2.").arg(maskPassword(connectionString), why));
}

}

qint64 connectionTextWork()
{
    return t_work;
}

QString maskPassword(const QString &connectionString)
{
    return maskPasswords(connectionString);
}

QString maskPasswordIn(const QString &message, const QString &connectionString)
{
    QString masked = message;
    // The client library repeats a URI it could not read whole, as it was handed.
    const QStringView handed = handedText(connectionString);
    QStringList wholes{connectionString};
    if (handed.size() != connectionString.size())
        wholes << handed.toString();
    for (const QString &whole : wholes) {
        const QString shown = maskPassword(whole);
        if (!whole.isEmpty() && shown != whole)
            masked = replaceAll(masked, whole, shown);
    }
    // Each password as written and as read, and the pieces the client library cut
    // from one at a blank.
    QSet<QString> secrets;
    passwordsOf(handed, [&](Span, QStringView read, const Value &value) {
        readingsOf(read, value, [&](const QString &secret) { secrets << secret; });
    });
    // The secret of every value the client library reads, from the connection text or
    // from its environment, that names a password inside it (a host "h password=…"),
    // or of a word the server reads in the options it is given: all of it from the
    // password's key on, and each piece the client library or the program may cut
    // from it and name on its own.
    QSet<QString> rests;
    QSet<QString> pieces;
    const auto onValue = [&](QStringView value, bool options) {
        secretsIn(value, options, [&](QStringView rest, const QList<Span> &) { rests << rest.toString(); });
    };
    valuesRead(handed, onValue);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (!name.startsWith(QLatin1String("PG")))
            continue;
        const QString value = environment.value(name);
        if (name == QLatin1String("PGPASSWORD"))
            secrets << value;
        onValue(value, name == QLatin1String("PGOPTIONS"));
    }
    for (const QString &rest : std::as_const(rests))
        piecesOf(rest, pieces);
    secrets.remove(QString());
    pieces.remove(QString());
    // The client library quotes a value of a URI it cannot decode as written, still
    // percent-encoded (the hosts, or the ports, as one value): the stretches of its
    // secret there, as they stand in it.
    QHash<QString, QList<Span>> encoded;
    QSet<QString> encodedValues;
    if (formOf(handed) == Form::Uri) {
        uriSecrets(handed, [&](const UriValue &v, const UriStretch &s) {
            encoded[v.written] << s.inWritten;
            encodedValues << v.written;
        });
    }

    // What to hide in the message, wherever its quotes stand: a quote may be one the
    // message put around a value or one of the value's own, so every quote is taken for
    // a part's beginning.
    QList<Span> hidden;
    const std::vector<qint32> quotedSecretAt = SecretsAt(secrets, SecretsAt::Kind::Quoted).at(masked);
    // The pieces of a value's secret, named on their own: a host or port cut at a comma
    // or at the server's last ":", in quotes, or a socket's folder named with the name
    // of its socket.
    const QString socket = QStringLiteral("/.s.PGSQL.");
    QSet<QString> quotedPieces;
    QSet<QString> socketPieces;
    for (const QString &piece : std::as_const(pieces)) {
        quotedPieces << piece + QLatin1Char('"');
        socketPieces << piece + socket;
    }
    const std::vector<qint32> quotedPieceAt = SecretsAt(quotedPieces, SecretsAt::Kind::Longest).at(masked);
    const std::vector<qint32> socketPieceAt = SecretsAt(socketPieces, SecretsAt::Kind::Longest).at(masked);
    const std::vector<qint32> quotedEncodedAt = SecretsAt(encodedValues, SecretsAt::Kind::Quoted).at(masked);
    for (qsizetype open = find(masked, QLatin1Char('"'), 0); open >= 0 && open + 1 < masked.size();
         open = find(masked, QLatin1Char('"'), open + 1)) {
        // A quoted password, also one that holds quotes of its own or begins with one.
        const qint32 secret = quotedSecretAt[open + 1];
        if (secret > 1)
            hidden << Span{open + 1, open + secret};
        const qint32 quotedPiece = quotedPieceAt[open + 1];
        if (quotedPiece > 1)
            hidden << Span{open + 1, open + quotedPiece};
        const qint32 socketPiece = socketPieceAt[open + 1];
        if (socketPiece > socket.size())
            hidden << Span{open + 1, open + 1 + socketPiece - socket.size()};
        const qint32 quotedEncoded = quotedEncodedAt[open + 1];
        if (quotedEncoded > 1) {
            for (const Span &s : encoded.value(masked.sliced(open + 1, quotedEncoded - 1)))
                hidden << Span{open + 1 + s.from, open + 1 + s.to};
        }
    }
    // A URI the message quotes, masked as a connection string.
    for (qsizetype open = find(masked, QLatin1Char('"'), 0); open >= 0;) {
        const qsizetype close = find(masked, QLatin1Char('"'), open + 1);
        if (close < 0)
            break;
        const QStringView part = QStringView(masked).sliced(open + 1, close - open - 1);
        if (isMeantForUri(part))
            passwordsOf(part, [&](Span written, QStringView, const Value &) {
                hidden << Span{open + 1 + written.from, open + 1 + written.to};
            });
        open = find(masked, QLatin1Char('"'), close + 1);
    }
    // A password's key in the message, followed by a secret or the beginning of one: the
    // value the client library names there holds a password, quoted or not, however it
    // was cut (at a quote, a comma or a ":") or named on (a socket's name after its
    // folder). The secret is hidden, and in it each password's value; another parameter
    // the password is followed by stays in sight ("h password=**** user=x").
    if (!rests.isEmpty() || !secrets.isEmpty()) {
        const SecretBeginnings beginnings(rests + secrets);
        static const QRegularExpression key(QStringLiteral("(?:pwd|password)\\s*="),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
        t_work += masked.size();
        for (const QRegularExpressionMatch &m : key.globalMatch(masked)) {
            const qsizetype from = m.capturedEnd();
            const qsizetype length = beginnings.matched(QStringView(masked).sliced(from));
            if (length > 0)
                hideAfterKey(masked, m.capturedStart(), from, from + length, hidden);
        }
    }
    // The client library names an abstract socket ("@name/.s.PGSQL.5432") followed by
    // what is left of a longer socket path it named before, up to that one's own socket
    // name (it does not clear the path between the two), whatever that rest begins
    // with, a quote too: where a value names a password, that rest may hold a piece of
    // it, and is hidden.
    if (!rests.isEmpty()) {
        static const QRegularExpression socketName(QStringLiteral("/\\.s\\.PGSQL\\.\\d*"));
        t_work += masked.size();
        std::optional<QRegularExpressionMatch> previous;
        for (const QRegularExpressionMatch &m : socketName.globalMatch(masked)) {
            if (previous && find(masked, QLatin1Char('\n'), previous->capturedEnd(), m.capturedStart()) < 0)
                hidden << Span{previous->capturedStart() + socket.size(), m.capturedStart()};
            previous = m;
        }
    }
    return hidden.isEmpty() ? masked : maskSpans(masked, hidden);
}

QString connectionStringValue(const QString &value)
{
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{'))
                       && !value.contains(QLatin1Char('}')) && value.trimmed().size() == value.size();
    if (plain)
        return value;
    return QLatin1Char('{') + QString(value).replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
}

QString serverConnectionString(const QString &driver, const QString &server, const QString &uid, const QString &pwd,
                               const QString &database)
{
    return QStringLiteral("driver=") + driver + QStringLiteral(";server=") + server + QStringLiteral(";uid=")
           + connectionStringValue(uid) + QStringLiteral(";pwd=") + connectionStringValue(pwd)
           + QStringLiteral(";database=") + connectionStringValue(database);
}

ConnectionTarget parseConnectionString(const QString &cs)
{
    const QString text = handedText(cs).toString();
    if (text.isEmpty())
        malformed(cs, QStringLiteral("it is empty"));
    const Form form = formOf(text);
    if (form == Form::Uri) {
        const QString fault = uriFault(text);
        if (!fault.isEmpty())
            malformed(cs, fault);
        return {Dialect::Kind::Postgres, {}, text};
    }
    if (form == Form::Parameters)
        return {Dialect::Kind::Postgres, {}, text};
    const PairsReading pairs = readPairs(text);
    if (!pairs.fault.isEmpty())
        malformed(cs, pairs.fault);
    return pairs.target;
}

}
