#include "connection_string.h"
#include "error.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace db {

namespace {

const QString Mask = QStringLiteral("****");

// The names of secret values: the login's password, and the password of the client's
// key file, which the client library takes as "sslpassword".
bool isPasswordKey(const QString &key)
{
    return key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0
           || key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
           || key.compare(QLatin1String("sslpassword"), Qt::CaseInsensitive) == 0;
}

// One name=value pair as read from the text, and where its value stands in it.
struct Pair {
    QString key;   // as written, trimmed
    QString value; // braces or quotes taken off
    qsizetype from = 0; // the value's span in the text, braces, quotes and any
    qsizetype to = 0;   // text that could not be read after it included
};

struct Scan {
    QList<Pair> pairs;
    QString fault; // the first thing that could not be read; empty when all could
};

// Reads "name=value;name=value…". A value that begins with "{" runs to the "}" that is
// not doubled and may hold ";" and "="; "}}" inside it stands for "}". Reading goes
// on after a fault, so that every password in the text is found: a part without a
// name after a password most likely is the rest of a password holding ";", and is
// counted as part of that password's value.
Scan scanPairs(const QString &text)
{
    Scan scan;
    auto fault = [&](const QString &why) {
        if (scan.fault.isEmpty())
            scan.fault = why;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype end = text.indexOf(QLatin1Char(';'), i);
        if (end < 0)
            end = n;
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const QString key = eq >= 0 && eq < end ? text.mid(i, eq - i).trimmed() : QString();
        if (key.isEmpty()) {
            const QString part = text.mid(i, end - i).trimmed();
            if (!part.isEmpty()) {
                if (scan.pairs.isEmpty()) {
                    fault(QStringLiteral("\"%1\" is not of the form name=value").arg(part));
                } else {
                    Pair &last = scan.pairs.last();
                    fault(QStringLiteral("the text after the value of \"%1\" is not of the form name=value; a value that "
                                         "holds \";\" is written in braces, as {a;b}")
                              .arg(last.key));
                    last.to = end;
                }
            }
            i = end + 1;
            continue;
        }
        Pair pair;
        pair.key = key;
        qsizetype v = eq + 1;
        while (v < end && text[v].isSpace())
            ++v;
        if (v < end && text[v] == QLatin1Char('{')) {
            pair.from = v;
            bool closed = false;
            qsizetype k = v + 1;
            while (k < n) {
                if (text[k] == QLatin1Char('}')) {
                    if (k + 1 < n && text[k + 1] == QLatin1Char('}')) {
                        pair.value += QLatin1Char('}');
                        k += 2;
                        continue;
                    }
                    closed = true;
                    ++k;
                    break;
                }
                pair.value += text[k++];
            }
            if (!closed) {
                fault(QStringLiteral("the value of \"%1\" opens a brace that is not closed").arg(key));
                pair.to = n;
                scan.pairs << pair;
                break;
            }
            end = text.indexOf(QLatin1Char(';'), k);
            if (end < 0)
                end = n;
            if (!text.mid(k, end - k).trimmed().isEmpty())
                fault(QStringLiteral("the value of \"%1\" goes on after its closing brace").arg(key));
            pair.to = end;
        } else {
            pair.from = eq + 1;
            pair.to = end;
            pair.value = text.mid(eq + 1, end - eq - 1).trimmed();
        }
        scan.pairs << pair;
        i = end + 1;
    }
    return scan;
}

// Reads a libpq parameter text: "name=value name='value with blanks' …", a backslash
// taking the next character as it is. A word without "=" after a value is counted as
// part of that value, as a password holding a blank most likely is.
Scan scanParameters(const QString &text)
{
    Scan scan;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        const qsizetype keyFrom = i;
        while (i < n && text[i] != QLatin1Char('=') && !text[i].isSpace())
            ++i;
        const QString key = text.mid(keyFrom, i - keyFrom);
        skipBlanks();
        if (i >= n || text[i] != QLatin1Char('=')) {
            if (scan.fault.isEmpty())
                scan.fault = QStringLiteral("a parameter without \"=\"");
            if (!scan.pairs.isEmpty()) {
                scan.pairs.last().value += QLatin1Char(' ') + key;
                scan.pairs.last().to = keyFrom + key.size();
            }
            continue;
        }
        ++i;
        skipBlanks();
        Pair pair;
        pair.key = key;
        pair.from = i;
        const bool quoted = i < n && text[i] == QLatin1Char('\'');
        if (quoted)
            ++i;
        bool closed = !quoted;
        while (i < n) {
            if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                pair.value += text[i + 1];
                i += 2;
                continue;
            }
            if (quoted && text[i] == QLatin1Char('\'')) {
                closed = true;
                ++i;
                break;
            }
            if (!quoted && text[i].isSpace())
                break;
            pair.value += text[i++];
        }
        if (!closed && scan.fault.isEmpty())
            scan.fault = QStringLiteral("a quoted value that is not closed");
        pair.to = i;
        scan.pairs << pair;
    }
    return scan;
}

bool isUri(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// Where the password of a URI stands: after the user name's ":" up to the "@" before
// the host, and as the value of a "password" or "sslpassword" parameter of the query.
// The client library ends the user name and password at the first "@" and wants a
// "@", "/", "&" or "%" inside them percent-encoded; a URI that breaks that rule is
// refused before it is used (uriFault), and for the refusal's own message the
// password is taken widely, up to the last "@" of the text and the end of the query,
// so that no part of it shows, however it was written.
struct UriPassword {
    qsizetype from;
    qsizetype to;
};

QList<UriPassword> uriPasswords(const QString &text, bool wide)
{
    QList<UriPassword> spans;
    const qsizetype start = text.indexOf(QLatin1String("://")) + 3;
    qsizetype at = -1;
    if (wide) {
        at = text.lastIndexOf(QLatin1Char('@'));
    } else {
        for (qsizetype i = start; i < text.size() && text[i] != QLatin1Char('/'); ++i)
            if (text[i] == QLatin1Char('@')) {
                at = i;
                break;
            }
    }
    if (at >= start) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'), start);
        if (colon >= 0 && colon < at)
            spans << UriPassword{colon + 1, at};
    }
    const qsizetype query = text.indexOf(QLatin1Char('?'), wide ? start : std::max(at + 1, start));
    if (query >= 0) {
        static const QRegularExpression parameter(QStringLiteral("[?&](?:ssl)?password="),
                                                  QRegularExpression::CaseInsensitiveOption);
        for (QRegularExpressionMatchIterator it = parameter.globalMatch(text, query); it.hasNext();) {
            const qsizetype from = it.next().capturedEnd();
            const qsizetype next = text.indexOf(QLatin1Char('&'), from);
            spans << UriPassword{from, wide || next < 0 ? text.size() : next};
        }
    }
    // Joined where they meet, in the order of the text.
    std::sort(spans.begin(), spans.end(), [](const UriPassword &a, const UriPassword &b) { return a.from < b.from; });
    QList<UriPassword> joined;
    for (const UriPassword &span : spans) {
        if (!joined.isEmpty() && span.from <= joined.last().to)
            joined.last().to = std::max(joined.last().to, span.to);
        else
            joined << span;
    }
    return joined;
}

// Why the client library would read the URI otherwise than it is written; empty when
// it reads it as written. Nothing of a value is repeated.
QString uriFault(const QString &text)
{
    const qsizetype start = text.indexOf(QLatin1String("://")) + 3;
    const qsizetype at = text.indexOf(QLatin1Char('@'), start);
    if (at >= 0 && text.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return QStringLiteral("it holds \"@\" more than once; a \"@\" in a user name, password or other value is "
                              "written %40");
    if (at >= 0 && text.indexOf(QLatin1Char('/'), start) >= 0 && text.indexOf(QLatin1Char('/'), start) < at)
        return QStringLiteral("a \"/\" in a user name or password is written %2F, and a \"@\" after the host %40");
    static const QRegularExpression badPercent(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (badPercent.match(text).hasMatch())
        return QStringLiteral("a \"%\" that begins no percent-encoded character is written %25");
    const qsizetype query = text.indexOf(QLatin1Char('?'), std::max(at + 1, start));
    if (query >= 0) {
        for (const QString &part : text.mid(query + 1).split(QLatin1Char('&')))
            if (part.count(QLatin1Char('=')) != 1)
                return QStringLiteral("each parameter of its query is one name=value; a \"&\" or \"=\" in a value is "
                                      "written %26 or %3D");
    }
    return {};
}

// A libpq parameter text ("host=… port=… dbname=…") rather than the program's
// name=value;… form: it begins with a libpq parameter, and its pairs are parted by
// blanks: a second pair comes before the first ";" outside quotes, or there is no
// such ";" at all. A ";" inside a libpq value (an unquoted password "a;b") is part of
// the value, as the client library reads it.
bool isParameterText(const QString &text)
{
    static const QRegularExpression libpqKey(QStringLiteral("^\\s*(host|hostaddr|port|dbname|user|password|service)\\s*="));
    static const QRegularExpression nextPair(QStringLiteral("\\s[A-Za-z_]+\\s*="));
    if (!libpqKey.match(text).hasMatch())
        return false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\'))
            ++i;
        else if (text[i] == QLatin1Char('\''))
            quoted = !quoted;
        else if (text[i] == QLatin1Char(';') && !quoted)
            return nextPair.match(text.left(i)).hasMatch();
    }
    return true;
}

// The three forms of connection string, told apart as the connection reads them.
enum class Form { Uri, Parameters, Pairs };

Form formOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (isUri(trimmed))
        return Form::Uri;
    return isParameterText(trimmed) ? Form::Parameters : Form::Pairs;
}

// The password pairs of a text of either name=value form, read as the connection
// reads that form, in the order of their place in the text.
QList<Pair> passwordPairs(const QString &text, Form form)
{
    QList<Pair> found;
    for (const Pair &p : (form == Form::Parameters ? scanParameters(text) : scanPairs(text)).pairs)
        if (isPasswordKey(p.key))
            found << p;
    return found;
}

// Every password of a connection string as its value and as it is written there
// (quoted, escaped or percent-encoded), longest first.
QStringList passwordsOf(const QString &connectionString)
{
    QStringList passwords;
    const Form form = formOf(connectionString);
    if (form == Form::Uri) {
        const bool refused = !uriFault(connectionString.trimmed()).isEmpty();
        for (const UriPassword &span : uriPasswords(connectionString, refused)) {
            const QString written = connectionString.mid(span.from, span.to - span.from);
            passwords << written << QUrl::fromPercentEncoding(written.toUtf8());
        }
    } else {
        for (const Pair &p : passwordPairs(connectionString, form))
            passwords << p.value << connectionString.mid(p.from, p.to - p.from);
    }
    passwords.removeAll(QString());
    passwords.removeDuplicates();
    std::sort(passwords.begin(), passwords.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return passwords;
}

QString maskSpans(QString text, const QList<Pair> &pairs)
{
    // From the last to the first, so the earlier spans stay where they are.
    for (qsizetype k = pairs.size() - 1; k >= 0; --k)
        text.replace(pairs[k].from, pairs[k].to - pairs[k].from, Mask);
    return text;
}

QString libpqValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

[[noreturn]] void malformed(const QString &connectionString, const QString &why)
{
    throw Error(err::Provider,
                QStringLiteral("The connection string \"%1\" cannot be used: %2.").arg(maskPassword(connectionString), why));
}

}

QString maskPassword(const QString &connectionString)
{
    const Form form = formOf(connectionString);
    if (form == Form::Uri) {
        const QList<UriPassword> spans = uriPasswords(connectionString, !uriFault(connectionString.trimmed()).isEmpty());
        QString masked = connectionString;
        for (qsizetype k = spans.size() - 1; k >= 0; --k)
            masked.replace(spans[k].from, spans[k].to - spans[k].from, Mask);
        return masked;
    }
    return maskSpans(connectionString, passwordPairs(connectionString, form));
}

QString maskPasswordIn(const QString &message, const QString &connectionString)
{
    QString masked = message;
    // The client library repeats a URI it could not read whole.
    for (const QString &whole : {connectionString, connectionString.trimmed()}) {
        const QString shown = maskPassword(whole);
        if (!whole.isEmpty() && shown != whole)
            masked.replace(whole, shown);
    }
    // Each password wherever else it stands, in every form it is written in.
    const QStringList passwords = passwordsOf(connectionString);
    for (const QString &password : passwords)
        masked.replace(password, Mask);
    // The client library quotes the pieces of a parameter text it could not read: a
    // password holding a blank, cut there, is repeated a piece at a time.
    static const QRegularExpression quotedPart(QStringLiteral("\"([^\"]+)\""));
    qsizetype from = 0;
    QRegularExpressionMatch m;
    while ((m = quotedPart.match(masked, from)).hasMatch()) {
        const QString part = m.captured(1);
        const bool secret = part != Mask && std::any_of(passwords.cbegin(), passwords.cend(),
                                                        [&](const QString &pw) { return pw.contains(part); });
        if (secret) {
            masked.replace(m.capturedStart(1), m.capturedLength(1), Mask);
            from = m.capturedStart(1) + Mask.size() + 1;
        } else {
            from = m.capturedEnd(0);
        }
    }
    return masked;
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
    const QString text = cs.trimmed();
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

    const Scan scan = scanPairs(text);
    if (!scan.fault.isEmpty())
        malformed(cs, scan.fault);
    QHash<QString, QString> pairs;
    for (const Pair &p : scan.pairs)
        pairs.insert(p.key.toLower(), p.value);

    if (pairs.contains(QStringLiteral("provider"))) {
        const QString provider = pairs.value(QStringLiteral("provider")).trimmed();
        if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0
            && !provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive))
            malformed(cs, QStringLiteral("the provider \"%1\" is not known").arg(provider));
        const QString path = pairs.value(QStringLiteral("data source")).trimmed();
        if (path.isEmpty())
            malformed(cs, QStringLiteral("it names no Data Source"));
        return {Dialect::Kind::Sqlite, path, {}};
    }

    const QString driver = pairs.value(QStringLiteral("driver")).trimmed();
    const bool serverKeys = pairs.contains(QStringLiteral("server")) || pairs.contains(QStringLiteral("host"))
                            || pairs.contains(QStringLiteral("database"));
    if (!driver.isEmpty() && driver.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0
        && driver.compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) != 0)
        malformed(cs, QStringLiteral("the driver \"%1\" is not known").arg(driver));
    if (driver.isEmpty() && !serverKeys)
        malformed(cs, QStringLiteral("it names neither a provider nor a driver"));

    QStringList params;
    QString server = pairs.value(QStringLiteral("server"), pairs.value(QStringLiteral("host")));
    QString port = pairs.value(QStringLiteral("port"));
    const int sep = server.lastIndexOf(QRegularExpression(QStringLiteral("[:,]")));
    if (sep > 0 && port.isEmpty()) {
        port = server.mid(sep + 1);
        server = server.left(sep);
    }
    if (server.isEmpty())
        malformed(cs, QStringLiteral("it names no server"));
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
    return {Dialect::Kind::Postgres, {}, params.join(QLatin1Char(' '))};
}

}
