#include "connection_string.h"
#include "error.h"

#include <QHash>
#include <QSet>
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

// A stretch of a text, from its first character up to but not including "to".
struct Span {
    qsizetype from = 0;
    qsizetype to = 0;
};

// One name=value pair as read from the text, and where its value stands in it.
struct Pair {
    QString key;   // as written, trimmed
    QString value; // braces or quotes taken off
    qsizetype from = 0; // the value's span in the text, braces, quotes and any
    qsizetype to = 0;   // text that could not be read after it included
    QStringList pieces; // the words the client library reads apart where the value
                        // runs on over a blank; empty when it reads it whole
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
        // Looked for in this part only, so that the text is read in one pass.
        qsizetype eq = QStringView(text).sliced(i, end - i).indexOf(QLatin1Char('='));
        if (eq >= 0)
            eq += i;
        const QString key = eq >= 0 ? text.mid(i, eq - i).trimmed() : QString();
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

// A blank as the client library counts one: ASCII white space only (isspace in the C
// locale), so a no-break space is part of a word.
bool isLibpqBlank(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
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
        while (i < n && isLibpqBlank(text[i]))
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        const qsizetype keyFrom = i;
        while (i < n && text[i] != QLatin1Char('=') && !isLibpqBlank(text[i]))
            ++i;
        const QString key = text.mid(keyFrom, i - keyFrom);
        skipBlanks();
        if (i >= n || text[i] != QLatin1Char('=')) {
            if (scan.fault.isEmpty())
                scan.fault = QStringLiteral("a parameter without \"=\"");
            if (!scan.pairs.isEmpty()) {
                Pair &last = scan.pairs.last();
                if (last.pieces.isEmpty())
                    last.pieces << last.value;
                last.pieces << key;
                last.value += QLatin1Char(' ') + key;
                last.to = keyFrom + key.size();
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
            if (!quoted && isLibpqBlank(text[i]))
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
// the host, and as the value of a "password" or "sslpassword" parameter of the query,
// its name in any letter case and percent-encoded or not (the client library decodes
// the names of the query as it decodes their values).
// The client library ends the user name and password at the first "@" and wants a
// "@", "/", "&" or "%" inside them percent-encoded; a URI that breaks that rule is
// refused before it is used (uriFault), and for the refusal's own message the
// password is taken widely, up to the last "@" of the text and the end of the query,
// so that no part of it shows, however it was written.
QList<Span> uriPasswords(const QString &text, bool wide)
{
    QList<Span> spans;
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
            spans << Span{colon + 1, at};
    }
    const qsizetype query = text.indexOf(QLatin1Char('?'), wide ? start : std::max(at + 1, start));
    // The parameters, parted also at a "?" inside the query: a query holding one
    // more than its first is refused, and read widely.
    static const QRegularExpression parting(QStringLiteral("[?&]"));
    for (qsizetype from = query + 1; query >= 0 && from <= text.size();) {
        qsizetype next = text.indexOf(parting, from);
        if (next < 0)
            next = text.size();
        const qsizetype eq = text.indexOf(QLatin1Char('='), from);
        if (eq >= 0 && eq < next && isPasswordKey(QUrl::fromPercentEncoding(text.sliced(from, eq - from).toUtf8())))
            spans << Span{eq + 1, wide ? text.size() : next};
        from = next + 1;
    }
    return spans;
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

// A password of a connection string: where it is written, the value a reader takes,
// and the pieces the client library reads apart where it runs on over a blank.
struct Password {
    Span written;
    QString value;
    QStringList pieces;
};

// The passwords of a value handed on to a reader of its own: the client library is
// handed the values of pairs, which may be parameter texts (a host "h PASSWORD=…"),
// and the values of a parameter text may hold ";"-parted pairs ("h;pwd=…"). Read in
// both forms.
QList<Password> passwordsInValue(const QString &written)
{
    QList<Password> found;
    for (const Scan &scan : {scanPairs(written), scanParameters(written)})
        for (const Pair &p : scan.pairs)
            if (isPasswordKey(p.key))
                found << Password{{p.from, p.to}, p.value, p.pieces};
    return found;
}

// Every password of a connection string, in each form the text may be read in. A URI
// is read only by the client library. Any other text is read in the form it is
// taken for ("sslmode=require host=h password=…", which the program does not take for
// a parameter text, as pairs), and each value that is no password as the value's own
// reader reads it. Names in any letter case.
QList<Password> passwordsOf(const QString &text)
{
    QList<Password> found;
    const Form form = formOf(text);
    if (form == Form::Uri) {
        for (const Span &span : uriPasswords(text, !uriFault(text.trimmed()).isEmpty()))
            found << Password{span, QUrl::fromPercentEncoding(text.sliced(span.from, span.to - span.from).toUtf8()), {}};
        return found;
    }
    for (const Pair &p : (form == Form::Parameters ? scanParameters(text) : scanPairs(text)).pairs) {
        if (isPasswordKey(p.key)) {
            found << Password{{p.from, p.to}, p.value, p.pieces};
            continue;
        }
        for (Password inner : passwordsInValue(text.sliced(p.from, p.to - p.from))) {
            inner.written.from += p.from;
            inner.written.to += p.from;
            found << inner;
        }
    }
    return found;
}

// The text with each span written as "****"; spans that overlap or meet are masked
// as one. In one pass, however many spans there are.
QString maskSpans(const QString &text, QList<Span> spans)
{
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.from < b.from; });
    QString masked;
    masked.reserve(text.size());
    qsizetype at = 0;
    for (qsizetype k = 0; k < spans.size();) {
        const qsizetype from = spans[k].from;
        qsizetype to = spans[k].to;
        for (++k; k < spans.size() && spans[k].from <= to; ++k)
            to = std::max(to, spans[k].to);
        masked += QStringView(text).sliced(at, from - at);
        masked += Mask;
        at = to;
    }
    masked += QStringView(text).sliced(at);
    return masked;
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
    QList<Span> spans;
    for (const Password &password : passwordsOf(connectionString))
        spans << password.written;
    return maskSpans(connectionString, spans);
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
    // Each password as written and as read, and the pieces the client library cut
    // from one at a blank.
    QSet<QString> secrets;
    for (const Password &password : passwordsOf(connectionString)) {
        secrets << password.value << connectionString.sliced(password.written.from, password.written.to - password.written.from);
        for (const QString &piece : password.pieces)
            secrets << piece;
    }
    secrets.remove(QString());
    // The client library quotes what it could not use: a piece of a parameter text,
    // a password cut at a blank, or a value it was handed that is itself a connection
    // string (a host "h PASSWORD=…"). A quoted password or piece of one is masked
    // whole, a connection string as it is shown; a host, user or address that shares
    // letters with a password stays whole, and so does any other password a message
    // quotes (the "<password>" of a command it tells the user to run).
    static const QRegularExpression quotedPart(QStringLiteral("\"([^\"]+)\""));
    qsizetype from = 0;
    QRegularExpressionMatch m;
    while ((m = quotedPart.match(masked, from)).hasMatch()) {
        const QString part = m.captured(1);
        QString shown = Mask;
        if (!secrets.contains(part)) {
            QList<Span> spans;
            for (const Password &password : passwordsInValue(part)) {
                const Span &at = password.written;
                if (secrets.contains(password.value) || secrets.contains(part.sliced(at.from, at.to - at.from)))
                    spans << at;
            }
            shown = isUri(part) ? maskPassword(part) : maskSpans(part, spans);
        }
        masked.replace(m.capturedStart(1), m.capturedLength(1), shown);
        from = m.capturedStart(1) + shown.size() + 1;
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
