#pragma once

#include "connection_string.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Connection texts whose values hold a password inside them (a host "h password=…"),
// in the shapes the client library cuts, quotes and names on in its messages: a quote
// and a comma in the value, a quote before the password, a socket's folder or an
// abstract socket as the host, a server cut at its last ":", a password percent-encoded
// in a URI's host or in its query's host, the environment's PGHOST or PGDATABASE, a
// login; and their combinations. Each entry point that hands a connection text to the
// client library (the connection itself, the tool, the local settings file, the
// wizard's connection text and its server box) is tested with them, against the
// client library's real messages: closed ports of 127.0.0.1 (port 1), socket folders
// that do not exist, host names no resolver is asked about (they hold a blank, a
// quote or a "~"), and the test run's server where the message is the server's.
namespace testsecrets {

struct SecretCase {
    QString name;
    // The connection text; "@server" stands for the test server's parameters.
    QString text;
    // Where the case is a server's name: that name, as the wizard's server box and the
    // settings file's CVsqlServer hold it (text is then the default server string);
    // empty otherwise.
    QString server;
    // An environment variable the client library reads, as "NAME=value"; empty for none.
    QString variable;
    QStringList secrets; // what no message may show
    QString shown;       // what the message shows of the value before the password
};

inline QList<SecretCase> secretCases()
{
    QList<SecretCase> cases;
    auto text = [&](const char *name, const QString &text, const QStringList &secrets, const QString &shown,
                    const QString &variable = QString()) {
        cases << SecretCase{QString::fromUtf8(name), text, QString(), variable, secrets, shown};
    };
    auto server = [&](const char *name, const QString &server, const QStringList &secrets, const QString &shown) {
        cases << SecretCase{QString::fromUtf8(name),
                            db::serverConnectionString(QStringLiteral("{PostgreSQL}"), server, QStringLiteral("u"),
                                                       QString(), QStringLiteral("d")),
                            server, QString(), secrets, shown};
    };
    const QString hostName = QStringLiteral("host name \"h password=");
    const QString socket = QStringLiteral("on socket \"/nonexistent password=");
    const QString port = QStringLiteral("for connection option \"port\"");
    // A quote and a comma in a host.
    text("quoted host, quote and comma", "host='h password=\"Zq9a,Zq9b\"' port=1", {"Zq9a", "Zq9b"}, hostName);
    text("quoted host, quote then comma", "host='h password=Zq9a\"b,Zq9c~' port=1", {"Zq9a", "Zq9c"}, hostName);
    server("server, quote and comma", "h password=\"Zq9a,Zq9b\"", {"Zq9a", "Zq9b"}, port);
    server("server, quote then comma", "h password=Zq9a\"b,Zq9c~:1", {"Zq9a", "Zq9c"}, hostName);
    // A quote before the password.
    text("quoted host, quote before the password", "host='h\"x password=XYZZY' port=1", {"XYZZY"},
         "host name \"h\"x password=");
    server("server, quote before the password", "h\"x password=XYZZY", {"XYZZY"}, "host name \"h\"x password=");
    // A socket's folder or an abstract socket as the host.
    text("socket folder", "host='/nonexistent password=XYZZY' port=1", {"XYZZY"}, socket);
    text("abstract socket", "host='@name password=XYZZY' port=1", {"XYZZY"}, "on socket \"@name password=");
    server("server, socket folder", "/nonexistent password=XYZZY", {"XYZZY"}, socket);
    server("server, abstract socket", "@name password=XYZZY", {"XYZZY"}, "on socket \"@name password=");
    // A server cut at its last ":".
    server("server cut at its last :", "h password=XYZ:KJH", {"XYZ", "KJH"}, port);
    server("server cut at its last :, a comma before", "h password=XYZ,KJ~H:1", {"XYZ", "KJ~H"}, hostName);
    server("server cut at its last :, a quote before", "h password=\"XYZ:5432", {"XYZ"}, hostName);
    // Percent-encoded in a URI.
    text("URI host", "postgresql://clerk@h%20password%3DZq9uh:5432/corvane", {"Zq9uh"}, hostName);
    text("URI query host", "postgresql://clerk@127.0.0.1:1/corvane?host=h%20password%3DZq9uh", {"Zq9uh"}, hostName);
    // The environment.
    text("PGHOST", "port=1 dbname=d", {"Zq9eh"}, hostName, "PGHOST=h password=Zq9eh");
    text("PGHOST, socket folder", "port=1 dbname=d", {"Zq9es"}, socket, "PGHOST=/nonexistent password=Zq9es");
    text("PGDATABASE", "@server", {"Zq9ed"}, "database \"d password=", "PGDATABASE=d password=Zq9ed");
    // A login.
    text("login", "@server user='clerk password=Zq9us'", {"Zq9us"}, "role \"clerk password=");
    // Their combinations.
    text("URI host, quote and comma", "postgresql://u@h%20password%3D%22Zq9a%2CZq9b%22:1/d", {"Zq9a", "Zq9b"}, hostName);
    text("URI query host, socket folder and comma",
         "postgresql://u@127.0.0.1:1/d?host=%2Fnonexistent%20password%3DZq9a%2C%40Zq9b", {"Zq9a", "Zq9b"}, socket);
    text("socket folder, quote and comma", "host='/nonexistent password=\"Zq9a,/Zq9b' port=1", {"Zq9a", "Zq9b"}, socket);
    text("socket folder, quote before the password", "host='/non\"existent password=Zq9a,Zq9b~' port=1",
         {"Zq9a", "Zq9b"}, "on socket \"/non\"existent password=");
    server("server, quote before the password, cut at its last :", "h\"x password=Zq9a:Zq9b", {"Zq9a", "Zq9b"}, port);
    server("server, socket folder, comma and :", "/nonexistent password=Zq9a,@Zq9b:1", {"Zq9a", "Zq9b"}, socket);
    text("PGHOST, quote and comma", "port=1 dbname=d", {"Zq9a", "Zq9b"}, hostName, "PGHOST=h password=\"Zq9a,Zq9b\"");
    text("pairs' host, comma and :", "driver={PostgreSQL};host=h password=Zq9a,Zq9b~:1;uid=u;database=d",
         {"Zq9a", "Zq9b"}, hostName);
    // Escaped for the server, which reads the options given to it (options=, PGOPTIONS)
    // as words parted at blanks, a backslash taking the next character as it is, and
    // quotes a setting it refuses as it read it.
    const QString setting = QStringLiteral("\"work_mem\": \"password=");
    text("options, escaped blanks", "@server dbname=postgres options='-c search_path=password\\\\ =\\\\ Zq9se'", {"Zq9se"},
         "\"search_path\": \"password =");
    text("options, escaped key", "@server dbname=postgres options='-c work_mem=pass\\\\word=Zq9sk'", {"Zq9sk"}, setting);
    text("options, escaped =", "@server dbname=postgres options='-c work_mem=password\\\\=Zq9sq'", {"Zq9sq"}, setting);
    text("PGOPTIONS, escape inside the password", "@server dbname=postgres", {"Zq9KXYZ", "KXYZ"}, setting,
         "PGOPTIONS=-c work_mem=password=Zq9\\KXYZ");
    // A URI's host list with commas as they are: the client library reads the hosts as
    // one value, and parts it at each comma.
    text("URI hosts, commas not encoded", "postgresql://u@h%20password=Zq9a,Zq9b~,Zq9c~:1/d", {"Zq9a", "Zq9b", "Zq9c"},
         hostName);
    // A "%00" the client library refuses, quoting the value still percent-encoded.
    const QString encoded = QStringLiteral("percent-encoded value: \"");
    text("%00 in a URI's user", "postgresql://u%20password%3DZq9nu%00@h/d", {"Zq9nu"}, encoded + "u%20password%3D");
    text("%00 in a URI's database", "postgresql://u@h/d%20password%3DZq9nd%00", {"Zq9nd"}, encoded + "d%20password%3D");
    text("%00 in a URI's host list", "postgresql://h%20password%3DZq9nh,x%00:1/d", {"Zq9nh"}, encoded + "h%20password%3D");
    text("%00 in a URI's port list", "postgresql://h:1%20password%3DZq9np%00/d", {"Zq9np"}, encoded + "1%20password%3D");
    text("%00 in a URI's query", "postgresql://u@h/d?host=x%20password%3DZq9nq%00", {"Zq9nq"}, encoded + "x%20password%3D");
    // A shorter abstract socket after a longer one: the client library names it with
    // the rest of the longer path after it, here beginning with the password's quote.
    text("abstract socket, a shorter one after it", "host='@bb password=\"Zq9ab,@c' user=u port=1", {"Zq9ab"},
         "on socket \"@bb password=");
    // A host list written after the password, which a reading of the whole text as one
    // value would take for pieces of it, stays whole.
    text("hosts after the password", "sslmode=disable password=Zq9p host=h~,/nonexistent", {"Zq9p"},
         "on socket \"/nonexistent/.s.PGSQL.5432\"");
    return cases;
}

// The text with "@server" standing for the test server's parameters, without the
// database, which the text or the environment may then name.
inline QString withServer(QString text, const QString &parameters)
{
    QString server = parameters;
    server.remove(QRegularExpression(QStringLiteral("\\bdbname=\\S*")));
    return text.replace(QStringLiteral("@server"), server.simplified());
}

// An environment variable ("NAME=value") set while the object lives, and then put
// back as it was.
class VariableScope {
public:
    explicit VariableScope(const QString &variable)
    {
        if (variable.isEmpty())
            return;
        m_name = variable.section(QLatin1Char('='), 0, 0).toUtf8();
        if (qEnvironmentVariableIsSet(m_name.constData()))
            m_old = qgetenv(m_name.constData());
        qputenv(m_name.constData(), variable.section(QLatin1Char('='), 1).toUtf8());
    }
    ~VariableScope()
    {
        if (m_name.isEmpty())
            return;
        if (m_old)
            qputenv(m_name.constData(), *m_old);
        else
            qunsetenv(m_name.constData());
    }
    VariableScope(const VariableScope &) = delete;
    VariableScope &operator=(const VariableScope &) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

}
