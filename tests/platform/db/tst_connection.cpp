#include "connection_text_work.h"
#include "db_fixtures.h"
#include "file_attributes.h"
#include "other_account.h"
#include "outside_writer.h"
#include "read_transaction.h"
#include "recordset.h"
#include "savepoint.h"
#include "secret_values.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>

#include <barrier>
#include <cstdio>
#include <optional>
#include <thread>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

using db::ColumnType;
using testdb::TestDatabase;

namespace {

void createParentAndChild(TestDatabase &t)
{
    t.createTable(QStringLiteral("Computer"), {{QStringLiteral("compTag"), ColumnType::Text, 15},
                                              {QStringLiteral("compName"), ColumnType::Text, 50}});
    t.createTable(QStringLiteral("ComputerDisk"),
                  {{QStringLiteral("cdID"), ColumnType::Counter}, {QStringLiteral("cdCompTag"), ColumnType::Text, 15}}, false,
                  {QStringLiteral("CONSTRAINT cdCompTag_FK FOREIGN KEY (cdCompTag) REFERENCES Computer (compTag) "
                                  "ON UPDATE CASCADE ON DELETE CASCADE")});
}

// The tables of the error tests, named with capitals as the program's schema names
// its own: computers, their disks, and locks that need their computer and keep it
// (a computer with a lock cannot be deleted). The connection is given their
// spellings; not those of LateNote, a table made since as a user might, nor of
// Computer's column compAddedLater, added since. Computers PC1 and PC2 and note N1
// are there, PC2 locked.
void createSpelledTables(TestDatabase &t)
{
    createParentAndChild(t);
    const db::Dialect &dialect = t.connection().dialect();
    t.exec(QStringLiteral("CREATE TABLE ComputerLock (%1, CONSTRAINT clCompTag_FK FOREIGN KEY (clCompTag) "
                          "REFERENCES Computer (compTag))")
               .arg(dialect.columnDefinition(QStringLiteral("clCompTag"), ColumnType::Text, 15, true)));
    for (const QString &sql : dialect.typeSetup(ColumnType::Text, 5))
        t.exec(sql);
    t.exec(QStringLiteral("ALTER TABLE Computer ADD COLUMN ")
           + dialect.columnDefinition(QStringLiteral("compAddedLater"), ColumnType::Text, 5, false));
    t.createTable(QStringLiteral("LateNote"), {{QStringLiteral("lnTag"), ColumnType::Text, 15}});
    t.exec(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC1')"));
    t.exec(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC2')"));
    t.exec(QStringLiteral("INSERT INTO ComputerLock (clCompTag) VALUES ('PC2')"));
    t.exec(QStringLiteral("INSERT INTO LateNote (lnTag) VALUES ('N1')"));
    db::NameSpellings names;
    names.addTable(QStringLiteral("Computer"), {QStringLiteral("compTag"), QStringLiteral("compName")});
    names.addTable(QStringLiteral("ComputerDisk"), {QStringLiteral("cdID"), QStringLiteral("cdCompTag")});
    names.addTable(QStringLiteral("ComputerLock"), {QStringLiteral("clCompTag")});
    t.connection().setNameSpellings(names);
}

long countRows(db::Connection &c, const QString &table)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT count(*) AS n FROM ") + table, c);
    return rs.value(QStringLiteral("n")).toInt();
}

// The description of the error that opening a connection with the text gives; empty
// when it opens.
QString refusalOf(const QString &text)
{
    try {
        db::Connection c;
        c.open(text);
    } catch (const db::Error &e) {
        return e.description();
    }
    return {};
}

// How the client library's own parser reads a connection text: whether it can, its
// parameters as "name=value" (sorted), and its message where it cannot.
struct LibpqReading {
    bool read = false;
    QStringList values;
    QString message;
};

LibpqReading libpqReading(const QString &text)
{
    LibpqReading reading;
    char *error = nullptr;
    const QByteArray utf8 = text.toUtf8();
    PQconninfoOption *options = PQconninfoParse(utf8.constData(), &error);
    if (!options) {
        reading.message = QString::fromUtf8(error).trimmed();
        PQfreemem(error);
        return reading;
    }
    reading.read = true;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        if (o->val)
            reading.values << QString::fromUtf8(o->keyword) + QLatin1Char('=') + QString::fromUtf8(o->val);
    }
    PQconninfoFree(options);
    reading.values.sort();
    return reading;
}

// The passwords ("pwd", "password" or "sslpassword" in any letter case) of a text read
// as the program's name=value;… pairs, where they read whole and name a connection: a
// part ends at a ";" outside braces, a value in braces ("}}" for "}") ends at its
// brace, a value's ends are trimmed, the last of each name counts; a known driver, or a
// server, host or database, and a server or host that is not empty. Empty where the
// pairs do not read so. Written here apart from the program's reading, to judge it.
QStringList pairsPasswords(const QString &text)
{
    const QString whole = text.trimmed();
    QHash<QString, QString> pairs;
    QStringList passwords;
    qsizetype i = 0;
    while (i < whole.size()) {
        qsizetype end = whole.indexOf(QLatin1Char(';'), i);
        if (end < 0)
            end = whole.size();
        const qsizetype eq = whole.indexOf(QLatin1Char('='), i);
        if (eq < 0 || eq > end) {
            if (!whole.mid(i, end - i).trimmed().isEmpty())
                return {};
            i = end + 1;
            continue;
        }
        const QString name = whole.mid(i, eq - i).trimmed().toLower();
        if (name.isEmpty())
            return {};
        qsizetype from = eq + 1;
        while (from < whole.size() && whole[from].isSpace())
            ++from;
        QString value;
        if (from < whole.size() && whole[from] == QLatin1Char('{')) {
            qsizetype k = from + 1;
            for (; k < whole.size(); ++k) {
                if (whole[k] == QLatin1Char('}')) {
                    if (k + 1 < whole.size() && whole[k + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        ++k;
                        continue;
                    }
                    break;
                }
                value += whole[k];
            }
            if (k >= whole.size())
                return {};
            end = whole.indexOf(QLatin1Char(';'), k + 1);
            if (end < 0)
                end = whole.size();
            if (!whole.mid(k + 1, end - k - 1).trimmed().isEmpty())
                return {};
        } else {
            value = whole.mid(eq + 1, end - eq - 1).trimmed();
        }
        pairs.insert(name, value);
        if (name == QLatin1String("pwd") || name == QLatin1String("password") || name == QLatin1String("sslpassword"))
            passwords << value;
        i = end + 1;
    }
    const QString driver = pairs.value(QStringLiteral("driver")).trimmed().toLower();
    if (!driver.isEmpty() && driver != QLatin1String("postgresql") && driver != QLatin1String("sql server"))
        return {};
    const QString server = pairs.value(QStringLiteral("server"), pairs.value(QStringLiteral("host")));
    if (server.isEmpty() || pairs.contains(QStringLiteral("provider")))
        return {};
    return passwords;
}

// A password of one to four marks ("Zq~aa", "Zq~ab", …) among noises picked at random,
// now and then led or ended by one; each mark is added to `marks`.
QString markedPassword(QRandomGenerator &random, const QStringList &noises, QStringList &marks)
{
    auto noise = [&] { return noises.at(random.bounded(noises.size())); };
    QString password;
    if (random.bounded(4) == 0)
        password += noise();
    for (int k = 1 + random.bounded(4), made = 0; k > 0; --k, ++made) {
        const QString mark = QStringLiteral("Zq~") + QLatin1Char('a' + made / 26) + QLatin1Char('a' + made % 26);
        marks << mark;
        password += mark;
        if (k > 1 || random.bounded(4) == 0)
            password += noise();
    }
    return password;
}

// The pieces of four characters of a password that a text shows.
QStringList piecesShown(const QString &shown, const QString &password)
{
    QStringList pieces;
    for (qsizetype i = 0; i + 4 <= password.size(); ++i) {
        if (shown.contains(password.mid(i, 4)))
            pieces << password.mid(i, 4);
    }
    return pieces;
}

// The login of the password tests, made afresh on the test server and dropped again
// when the test ends, however it ends: roles belong to the whole server.
class PasswordLogin {
public:
    PasswordLogin(const QString &server, const QString &password)
    {
        m_admin.open(server);
        m_admin.execute(QStringLiteral("DROP ROLE IF EXISTS corvane_pw"));
        m_admin.execute(QStringLiteral("CREATE ROLE corvane_pw LOGIN PASSWORD %1").arg(db::Dialect::textLiteral(password)));
    }
    ~PasswordLogin()
    {
        try {
            m_admin.execute(QStringLiteral("DROP ROLE IF EXISTS corvane_pw"));
        } catch (const db::Error &e) {
            qWarning("could not drop the role corvane_pw: %s", qPrintable(e.description()));
        }
    }

private:
    db::Connection m_admin;
};

// Another workstation saving a computer again and again, in a process of its own
// started with "--save-loop <connection string> <stop file>": each save renames the
// computer and adds a disk in one transaction, as the computer window's save does,
// until the stop file appears. Prints "ready" once it has saved, and the number of
// saves when it stops.
int saveLoop(const QString &connectionString, const QString &stopFile)
{
    try {
        db::Connection c;
        c.open(connectionString);
        long saves = 0;
        for (; !QFileInfo::exists(stopFile) && saves < 1000000; ++saves) {
            c.beginTrans();
            c.execute(QStringLiteral("UPDATE Computer SET compName = 'save %1' WHERE compTag = 'PC-1'").arg(saves));
            c.execute(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag) VALUES ('PC-1')"));
            c.commitTrans();
            if (saves == 0) {
                std::puts("ready");
                std::fflush(stdout);
            }
        }
        std::printf("%ld\n", saves);
        return 0;
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%ld %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
}

// A back-end shared by a group, as a site shares one: a database with one row,
// `owner`'s, of the group `group`, readable and writable by its group only, in a
// folder with `folderMode`. No lock file beside it yet.
QString makeSharedDatabase(const QTemporaryDir &dir, uid_t owner, gid_t group, mode_t folderMode)
{
    const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
    if (!QFile(path).open(QIODevice::WriteOnly))
        return {};
    try {
        db::Connection c;
        c.open(QStringLiteral("provider=SQLite;Data Source=") + path);
        c.execute(QStringLiteral("CREATE TABLE Computer (compTag TEXT)"));
        c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-1')"));
    } catch (const db::Error &e) {
        qWarning("%s", qPrintable(e.description()));
        return {};
    }
    QFile::remove(db::lockFilePath(path));
    if (::chown(QFile::encodeName(path).constData(), owner, group) != 0
        || ::chmod(QFile::encodeName(path).constData(), 0660) != 0
        || ::chmod(QFile::encodeName(dir.path()).constData(), folderMode) != 0)
        return {};
    return path;
}

// The bytes, mode, owner and group of a file, links not followed.
QString fileState(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("none");
    QFile f(path);
    const QByteArray bytes = S_ISREG(status.st_mode) && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
    return QStringLiteral("%1 %2 %3:%4")
        .arg(QString::fromLatin1(bytes))
        .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'))
        .arg(status.st_uid)
        .arg(status.st_gid);
}

// Grants an account rights on a file or folder through an ACL entry of its own, beside
// the owner, group and others of its mode, as "setfacl -m u:<account>:<rights>" does;
// with `byDefault`, the folder's default ACL, which the files made in it take, as
// "setfacl -d -m u:<account>:<rights>" does. The entries are written as the system
// stores them (little-endian, sorted by tag).
bool grantByAcl(const QString &path, uid_t account, unsigned rights, bool byDefault = false)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    const unsigned mode = status.st_mode;
    constexpr uint32_t NoId = 0xffffffff;
    const struct {
        uint16_t tag;
        uint16_t rights;
        uint32_t id;
    } entries[] = {{0x01, uint16_t((mode >> 6) & 7), NoId}, // the owner
                   {0x02, uint16_t(rights), uint32_t(account)},
                   {0x04, uint16_t((mode >> 3) & 7), NoId}, // the group
                   {0x10, uint16_t(((mode >> 3) & 7) | rights), NoId}, // the mask
                   {0x20, uint16_t(mode & 7), NoId}};                  // others
    const uint32_t version = 2;
    QByteArray value(reinterpret_cast<const char *>(&version), sizeof version);
    value.append(reinterpret_cast<const char *>(entries), sizeof entries);
    return ::setxattr(QFile::encodeName(path).constData(), byDefault ? "system.posix_acl_default" : "system.posix_acl_access",
                      value.constData(), size_t(value.size()), 0)
        == 0;
}

// The description of the error that opening the file back-end at `path` gives;
// empty when it opens.
QString openingRefusal(const QString &path, db::ConnectMode mode = db::adModeUnknown)
{
    try {
        db::Connection c;
        c.setMode(mode);
        c.open(QStringLiteral("provider=SQLite;Data Source=") + path);
    } catch (const db::Error &e) {
        return e.description();
    }
    return {};
}

}

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    void parsesConnectionStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("target");
        QTest::newRow("file") << "provider=SQLite;Data Source=/data/CorvanBE.mdb" << false << "/data/CorvanBE.mdb";
        QTest::newRow("older provider word") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:/x/CorvanBE.mdb" << false
                                             << "C:/x/CorvanBE.mdb";
        QTest::newRow("server with port") << "driver={PostgreSQL};server=db.example.com:5433;uid=it;pwd=s3cret;database=corvane"
                                          << true << "host='db.example.com' port='5433' user='it' password='s3cret' dbname='corvane' connect_timeout=10";
        QTest::newRow("server, quote in password") << "driver={SQL Server};server=host;uid=it;pwd=a'b\\c;database=cv" << true
                                                   << "host='host' user='it' password='a\\'b\\\\c' dbname='cv' connect_timeout=10";
        QTest::newRow("server, password in braces") << "driver={PostgreSQL};server=h;uid=it;pwd={a;b}}c=d{e};database=cv"
                                                    << true << "host='h' user='it' password='a;b}c=d{e' dbname='cv' connect_timeout=10";
        QTest::newRow("server, blanks kept in braces") << "driver={PostgreSQL};server=h;pwd={ x };database = {c v}" << true
                                                       << "host='h' password=' x ' dbname='c v' connect_timeout=10";
        QTest::newRow("libpq parameters") << "host=127.0.0.1 port=5432 dbname=cv" << true << "host=127.0.0.1 port=5432 dbname=cv";
        QTest::newRow("libpq parameters, quoted ;") << "host=h password='a;b' dbname=cv" << true
                                                    << "host=h password='a;b' dbname=cv";
        QTest::newRow("libpq URI") << "postgresql://it@host/cv" << true << "postgresql://it@host/cv";
    }
    void parsesConnectionStrings()
    {
        QFETCH(QString, text);
        QFETCH(bool, postgres);
        QFETCH(QString, target);
        db::ConnectionTarget t;
        CV_CHECK(t = db::parseConnectionString(text));
        QCOMPARE(t.kind == db::Dialect::Kind::Postgres, postgres);
        QCOMPARE(postgres ? t.conninfo : t.path, target);
    }

    void badInputGivesProviderError_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::newRow("empty") << "";
        QTest::newRow("no provider or driver") << "Data Source=x.mdb;foo=bar";
        QTest::newRow("unknown provider") << "provider=Oracle;Data Source=x";
        QTest::newRow("no data source") << "provider=SQLite";
        QTest::newRow("garbage") << "this is not a connection string";
        QTest::newRow("pair without value") << "provider=SQLite;Data Source";
        QTest::newRow("missing file") << "provider=SQLite;Data Source=/nonexistent/folder/CorvanBE.mdb";
        QTest::newRow("unreachable server") << "driver={PostgreSQL};server=127.0.0.1:1;uid=x;pwd=y;database=z";
        QTest::newRow("brace not closed") << "driver={PostgreSQL};server=h;pwd={y;database=z";
        QTest::newRow("text after the brace") << "driver={PostgreSQL};server=h;pwd={y}z;database=z";
    }
    void badInputGivesProviderError()
    {
        QFETCH(QString, connectionString);
        db::Connection c;
        CV_EXPECT_ERROR(c.open(connectionString), db::err::Provider);
        QCOMPARE(c.state(), db::adStateClosed);
    }

    // Every text that repeats a connection string shows "****" for its password; what
    // follows a password cut by a bare ";" counts as part of it.
    void masksThePassword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("plain") << "driver={PostgreSQL};server=h;uid=u;pwd=s3cret;database=d"
                               << "driver={PostgreSQL};server=h;uid=u;pwd=****;database=d";
        QTest::newRow("last, other names") << "Driver={PostgreSQL};Server=h;Password=s3cret"
                                           << "Driver={PostgreSQL};Server=h;Password=****";
        QTest::newRow("in braces") << "driver={PostgreSQL};server=h;pwd={se;c}}ret};database=d"
                                   << "driver={PostgreSQL};server=h;pwd=****;database=d";
        QTest::newRow("bare ;") << "driver={PostgreSQL};server=h;pwd=se;cret;database=d"
                                << "driver={PostgreSQL};server=h;pwd=****;database=d";
        QTest::newRow("brace not closed") << "driver={PostgreSQL};server=h;pwd={se;cret;database=d"
                                          << "driver={PostgreSQL};server=h;pwd=****";
        QTest::newRow("empty") << "driver={PostgreSQL};server=h;pwd=;database=d" << "driver={PostgreSQL};server=h;pwd=****;database=d";
        QTest::newRow("libpq") << "host=h password='se cret' dbname=d" << "host=h password=**** dbname=d";
        QTest::newRow("libpq, blank unquoted") << "host=h password=se cret dbname=d" << "host=h password=**** dbname=d";
        QTest::newRow("URI") << "postgresql://u:s3cret@h/d?password=s3cret&sslmode=off"
                             << "postgresql://u:****@h/d?password=****&sslmode=off";
        QTest::newRow("file") << "provider=SQLite;Data Source=/data/CorvanBE.mdb" << "provider=SQLite;Data Source=/data/CorvanBE.mdb";
        // The password of the key file is a secret as the login's is.
        QTest::newRow("key password") << "driver={PostgreSQL};server=h;SSLPassword=s3cret;database=d"
                                      << "driver={PostgreSQL};server=h;SSLPassword=****;database=d";
        QTest::newRow("libpq, key password") << "host=h sslpassword='se cret' password=s3cret dbname=d"
                                             << "host=h sslpassword=**** password=**** dbname=d";
        QTest::newRow("URI, key password") << "postgresql://u@h/d?sslmode=require&sslpassword=s3cret"
                                           << "postgresql://u@h/d?sslmode=require&sslpassword=****";
        // Read in every form it may be read in: a parameter text whatever parameter
        // comes first and however its names are written, blanks as the client
        // library counts them, a query's names percent-encoded.
        QTest::newRow("libpq, sslmode first") << "sslmode=require host=h password=s3cret" << "sslmode=require host=h password=****";
        QTest::newRow("libpq, names in capitals") << "HOST=h PASSWORD=s3cret" << "HOST=h PASSWORD=****";
        QTest::newRow("libpq, no-break space") << "host=h password=se\u00a0c=ret" << "host=h password=****";
        QTest::newRow("URI, encoded name") << "postgresql://h/db?pass%77ord=s3cret&sslmode=off"
                                           << "postgresql://h/db?pass%77ord=****&sslmode=off";
        // Read as the client library reads the text: a ";" inside a parameter's value
        // parts nothing, and a value in braces may hold one.
        QTest::newRow("libpq, ;name= in the password") << "password=se;cret=x host=h" << "password=**** host=h";
        QTest::newRow("libpq, ;pwd= in the application name") << "application_name=inv;pwd=1 host=nohost.invalid"
                                                               << "application_name=inv;pwd=**** host=nohost.invalid";
        QTest::newRow("braced user holding ;") << "user={a;b};driver={PostgreSQL};server=h;pwd= {Sec ret};database=d"
                                               << "user={a;b};driver={PostgreSQL};server=h;pwd= ****;database=d";
        QTest::newRow("URI, scheme in capitals") << "PostgreSQL://u:Se\"cret@h/db" << "PostgreSQL://u:****@h/db";
        // A password inside another value of a URI, percent-encoded: the rest of that value.
        QTest::newRow("URI, password inside the host") << "postgresql://clerk@h%20password%3DZq9uh:5432/corvane"
                                                       << "postgresql://clerk@h%20password%3D****:5432/corvane";
        QTest::newRow("URI, password inside the query's host")
            << "postgresql://clerk@127.0.0.1:1/corvane?host=h%C3%A9%20pass%77ord%3D%22Zq9%2Cuh&sslmode=disable"
            << "postgresql://clerk@127.0.0.1:1/corvane?host=h%C3%A9%20pass%77ord%3D****&sslmode=disable";
        // A URI's host list is one value, parted at its commas: the rest of the list from
        // the password on, each host of it, is secret; the ports between stay.
        QTest::newRow("URI, password inside the host list") << "postgresql://u@h%20password=Sec,ret:2,x/d"
                                                            << "postgresql://u@h%20password=****,****:2,****/d";
        // A password inside any value the client library reads, after a comma too, and
        // as the server reads the options it is given: parted at blanks, a backslash
        // taking the next character as it is.
        QTest::newRow("port list holding a password") << "host='h,x' port='1,password=Zq9pp'"
                                                      << "host='h,x' port='1,password=****'";
        QTest::newRow("service file holding a password") << "host=h servicefile='/x/ab password=Zq9sf'"
                                                         << "host=h servicefile='/x/ab password=****'";
        QTest::newRow("required authentication holding a password") << "host=h require_auth='md5,password=Zq9ra'"
                                                                    << "host=h require_auth='md5,password=****'";
        QTest::newRow("host list, escaped backslash in the password") << "host='h,password=GHJ\\\\KXYZ' port=1"
                                                                      << "host='h,password=****' port=1";
        QTest::newRow("options, escaped blanks") << "host=h options='-c search_path=password\\\\ =\\\\ Zq9se'"
                                                 << "host=h options='-c search_path=password\\\\ =****'";
        QTest::newRow("options, escaped key") << "host=h options='-c work_mem=pass\\\\word=Zq9sk -c x=y'"
                                              << "host=h options='-c work_mem=pass\\\\word=**** -c x=y'";
        QTest::newRow("URI options, escaped =")
            << "postgresql://h/d?options=-c%20work_mem%3Dpassword%5C%3DZq9sq&sslmode=disable"
            << "postgresql://h/d?options=-c%20work_mem%3Dpassword%5C%3D****&sslmode=disable";
    }
    void masksThePassword()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(db::maskPassword(text), masked);
    }

    void errorsNeverShowThePassword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown driver") << "driver={Oracle};server=h;uid=u;pwd=Pa55;database=d";
        QTest::newRow("no server") << "driver={PostgreSQL};uid=u;pwd=Pa55;database=d";
        QTest::newRow("bare ; in the password") << "driver={PostgreSQL};server=h;uid=u;pwd=Pa;55;database=d";
        QTest::newRow("brace not closed") << "driver={PostgreSQL};server=h;uid=u;pwd={Pa55;database=d";
        QTest::newRow("unreachable server") << "driver={PostgreSQL};server=127.0.0.1:1;uid=u;pwd=Pa55;database=d";
        QTest::newRow("libpq, blank unquoted") << "host=127.0.0.1 port=1 password=Pa 55";
        QTest::newRow("libpq, unknown parameter") << "host=127.0.0.1 port=1 password=Pa55 Pa55=1";
        QTest::newRow("libpq key password, unknown parameter") << "host=127.0.0.1 port=1 sslpassword=Pa55 Pa55=1";
        QTest::newRow("URI key password, not encoded") << "postgresql://127.0.0.1:1/d?sslpassword=Pa55%";
    }
    void errorsNeverShowThePassword()
    {
        QFETCH(QString, text);
        const QString description = refusalOf(text);
        QVERIFY(!description.isEmpty());
        // The description is printed only once it is known to hold no password.
        QVERIFY2(!description.contains(QLatin1String("Pa")) && !description.contains(QLatin1String("55")),
                 "the description holds the password");
    }

    // Every form of connection string, with a password holding any of the characters
    // that end a value in one form or another: neither the string as shown nor the
    // refusal of an unreachable server (or of a string the program cannot use) holds
    // any part of the password.
    void passwordNeverShown_data()
    {
        QTest::addColumn<QString>("text");
        const QString server = QStringLiteral("127.0.0.1:1");
        for (const char *middle : {"@", ":", ";", "}", "\u20ac", "'", "@:;}'\u20ac"}) {
            const QString password = QStringLiteral("Top") + QString::fromUtf8(middle) + QStringLiteral("Secret");
            QString braced = password;
            braced.replace(QLatin1Char('}'), QLatin1String("}}"));
            QString quoted = password;
            quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
            const QByteArray encoded = QUrl::toPercentEncoding(password);
            const QByteArray row = QByteArray(middle) + ", ";
            QTest::newRow(row + "default string")
                << db::serverConnectionString(QStringLiteral("{PostgreSQL}"), server, QStringLiteral("u"), password,
                                              QStringLiteral("d"));
            QTest::newRow(row + "braced") << QStringLiteral("driver={PostgreSQL};server=%1;uid=u;pwd={%2};database=d")
                                                 .arg(server, braced);
            QTest::newRow(row + "keywords as typed")
                << QStringLiteral("driver={PostgreSQL};server=%1;uid=u;pwd=%2;database=d").arg(server, password);
            QTest::newRow(row + "libpq") << QStringLiteral("host=127.0.0.1 port=1 user=u password=%1 dbname=d").arg(password);
            QTest::newRow(row + "libpq, quoted")
                << QStringLiteral("host=127.0.0.1 port=1 user=u password='%1' dbname=d").arg(quoted);
            QTest::newRow(row + "URI") << QStringLiteral("postgresql://u:%1@%2/d").arg(QString::fromLatin1(encoded), server);
            QTest::newRow(row + "URI as typed") << QStringLiteral("postgresql://u:%1@%2/d").arg(password, server);
            QTest::newRow(row + "URI, parameter")
                << QStringLiteral("postgresql://u@%1/d?password=%2&sslmode=disable").arg(server, password);
            QTest::newRow(row + "libpq, key password")
                << QStringLiteral("host=127.0.0.1 port=1 user=u sslpassword=%1 dbname=d").arg(password);
            QTest::newRow(row + "URI, key password")
                << QStringLiteral("postgresql://u@%1/d?sslpassword=%2&sslmode=disable").arg(server, password);
        }
    }
    void passwordNeverShown()
    {
        QFETCH(QString, text);
        auto showsPassword = [](const QString &shown) {
            return shown.contains(QLatin1String("Top")) || shown.contains(QLatin1String("Secret"));
        };
        const QString masked = db::maskPassword(text);
        QVERIFY2(!showsPassword(masked), qPrintable(masked));
        QVERIFY(masked.contains(QLatin1String("****")));
        const QString description = refusalOf(text);
        QVERIFY(!description.isEmpty());
        QVERIFY2(!showsPassword(description), qPrintable(description));
    }

    // Malformed texts of every form holding a password: wherever the refusal repeats
    // the text or a piece of it, the password is masked, as written and as decoded,
    // and nothing else is: the host name that could not be read stays in sight.
    void malformedTextsShowAllButThePassword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password"); // as written
        QTest::addColumn<QString>("host");     // what the refusal must still show; empty when it names no host
        QTest::newRow("URL, [ not closed") << "postgresql://corvane:Secret@[127.0.0.1:5432/corvane" << "Secret"
                                           << "[127.0.0.1:5432/corvane";
        QTest::newRow("short URL, [ not closed") << "postgres://corvane:Secret@[127.0.0.1:5432/corvane" << "Secret"
                                                 << "[127.0.0.1:5432/corvane";
        QTest::newRow("URL, percent-encoded password") << "postgresql://corvane:S%65cr%65t@[127.0.0.1:5432/corvane"
                                                       << "S%65cr%65t" << "[127.0.0.1:5432/corvane";
        QTest::newRow("URL, password in the query") << "postgresql://corvane@[127.0.0.1:5432/corvane?password=Secret"
                                                    << "Secret" << "[127.0.0.1:5432/corvane";
        QTest::newRow("URL, key password in the query")
            << "postgresql://corvane@[::1/corvane?sslmode=require&sslpassword=Secret" << "Secret" << "[::1/corvane";
        QTest::newRow("URL, several hosts") << "postgresql://corvane:Secret@dbhost:5432,[::1/corvane" << "Secret"
                                            << "dbhost:5432,[::1/corvane";
        QTest::newRow("libpq, host first") << "host=[::1 port=5432 user=corvane password=Secret dbname=corvane"
                                           << "Secret" << "\"[::1\"";
        QTest::newRow("libpq, password first") << "password=Secret host=[::1" << "Secret" << "\"[::1\"";
        QTest::newRow("libpq, quoted") << "password='pass word' host=[::1" << "pass word" << "\"[::1\"";
        QTest::newRow("libpq, quote not closed") << "host=dbhost password='pass word dbname=corvane" << "pass word"
                                                 << "";
        QTest::newRow("libpq, key password") << "host=[::1 sslpassword=Secret dbname=corvane" << "Secret"
                                             << "\"[::1\"";
        QTest::newRow("keywords, pwd") << "driver={PostgreSQL};server=dbhost.invalid;uid=corvane;pwd=Secret;database=corvane"
                                       << "Secret" << "\"dbhost.invalid\"";
        QTest::newRow("keywords, password") << "Driver={PostgreSQL};Server=dbhost.invalid;Password=Secret;Database=corvane"
                                            << "Secret" << "\"dbhost.invalid\"";
        QTest::newRow("keywords, braced") << "DRIVER={PostgreSQL};SERVER=dbhost.invalid;UID=corvane;PWD={Tip;Sec}}r3t};"
                                             "DATABASE=corvane"
                                          << "Tip;Sec}}r3t" << "\"dbhost.invalid\"";
        QTest::newRow("keywords, brace not closed") << "driver={PostgreSQL};server=dbhost;pwd={Tip;S3cret;database=corvane"
                                                    << "Tip;S3cret" << "server=dbhost;";
        QTest::newRow("keywords, key password") << "driver={PostgreSQL};server=dbhost.invalid;sslpassword=Secret"
                                                << "Secret" << "\"dbhost.invalid\"";
        // Parameter texts that begin with another parameter, or write the names in
        // capitals, which the program reads as a host, and URIs naming the
        // password with an encoded key; each host, user or address shares letters
        // with the password and stays whole.
        QTest::newRow("libpq, sslmode first") << "sslmode=require host=dbserver user=u password=dbserver2024 dbname=x"
                                              << "dbserver2024" << "\"dbserver\"";
        QTest::newRow("libpq, connect_timeout first") << "connect_timeout=3 host=dbserver password=dbserver2024"
                                                      << "dbserver2024" << "\"dbserver\"";
        QTest::newRow("libpq, names in capitals") << "HOST=nohost PASSWORD=nohost2024" << "nohost2024"
                                                  << "\"nohost PASSWORD=****\"";
        QTest::newRow("libpq, names capitalised") << "Host=nohost Password=nohost2024" << "nohost2024"
                                                  << "\"nohost Password=****\"";
        QTest::newRow("libpq, no-break space") << "password=Tip\u00a0Secret=1 host=[::1" << "Tip\u00a0Secret=1" << "\"[::1\"";
        QTest::newRow("libpq, password in the address") << "host=127.0.0.1 port=1 password=1" << "1"
                                                         << "\"127.0.0.1\", port 1";
        QTest::newRow("URL, encoded key") << "postgresql://dbserver@[::1/dbserver?pass%77ord=dbserver2024" << "dbserver2024"
                                          << "dbserver@[::1/dbserver?pass%77ord=****";
        QTest::newRow("URL, encoded key password") << "postgresql://u@[::1/d?ssl%50ASSWORD=S%65cret" << "S%65cret"
                                                   << "u@[::1/d?ssl%50ASSWORD=****";
        // Refused by the server, which names the user or the database.
        QTest::newRow("server, user") << "@server user=clerk password=clerk1" << "clerk1" << "\"clerk\"";
        QTest::newRow("server, database") << "@server dbname=dbserver password=dbserver2024" << "dbserver2024"
                                          << "\"dbserver\"";
    }
    void malformedTextsShowAllButThePassword()
    {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QFETCH(QString, host);
        if (text.startsWith(QLatin1String("@server"))) {
            if (testdb::serverParameters().isEmpty()) {
                if (testdb::serverRequired())
                    QFAIL("the test run started PostgreSQL but gave no address");
                QSKIP("no PostgreSQL server was started for this run");
            }
            text.replace(QLatin1String("@server"), testdb::serverParameters());
        }
        // The value the connection takes, and its pieces where it holds ";", "}" or a
        // no-break space, which the client library does not take for a blank.
        QString value = QUrl::fromPercentEncoding(password.toUtf8());
        value.replace(QLatin1String("}}"), QLatin1String("}"));
        QStringList secrets{password, value};
        secrets << value.split(QRegularExpression(QStringLiteral("[;}\\x{00a0}]")), Qt::SkipEmptyParts);
        const QString description = refusalOf(text);
        QVERIFY(!description.isEmpty());
        const QString masked = db::maskPassword(text);
        // The masked text writes the host's words as the text does.
        const QStringList hostWords =
            QString(host).remove(QLatin1Char('"')).split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts);
        // Apart from the host, which may share letters with it, neither shows the
        // password; both are printed only once that is known.
        QString rest = masked;
        for (const QString &word : hostWords)
            rest.remove(word);
        for (const QString &shown : {QString(description).remove(host), rest}) {
            for (const QString &secret : secrets)
                QVERIFY2(!shown.contains(secret), "the text shows the password");
        }
        QVERIFY2(description.contains(host), qPrintable(description));
        for (const QString &word : hostWords)
            QVERIFY2(masked.contains(word), qPrintable(masked));
    }

    // Passwords inside other values, in quotes, holding ";", "}", "?", a blank or a
    // quote of their own, in texts that begin with any parameter: the masked text is
    // the text with "****" for the password alone, its own braces and quotes kept, and
    // neither it nor the refusal holds any four characters of the password.
    void noPieceOfThePasswordShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password"); // as the connection takes it
        QTest::addColumn<QString>("masked");
        QTest::newRow("braced server holding pwd=")
            << "driver={PostgreSQL};server={nohost.invalid;pwd=Secr3tPw};uid=u;database=d" << "Secr3tPw"
            << "driver={PostgreSQL};server={nohost.invalid;pwd=****};uid=u;database=d";
        QTest::newRow("braced server holding password=")
            << "driver={PostgreSQL};server={nohost.invalid password=Secr3tPw};uid=u;database=d" << "Secr3tPw"
            << "driver={PostgreSQL};server={nohost.invalid password=****};uid=u;database=d";
        QTest::newRow("braced server, brace in the password")
            << "driver={PostgreSQL};server={nohost.invalid;pwd=Sec}}r3t};uid=u" << "Sec}r3t"
            << "driver={PostgreSQL};server={nohost.invalid;pwd=****};uid=u";
        QTest::newRow("quoted host holding password=") << "host='nohost.invalid password=Secr3tPw' dbname=d" << "Secr3tPw"
                                                       << "host='nohost.invalid password=****' dbname=d";
        QTest::newRow("quoted host, quote in the password")
            << "host='nohost.invalid password=Sec\\\'r3t' dbname=d" << "Sec'r3t"
            << "host='nohost.invalid password=****' dbname=d";
        QTest::newRow("sslmode first, ; and } in the password")
            << "sslmode=disable host=nohost.invalid password='Tip;Sec}r3t' dbname=d" << "Tip;Sec}r3t"
            << "sslmode=disable host=nohost.invalid password=**** dbname=d";
        QTest::newRow("double quotes and a blank") << "host=nohost.invalid user=u password=\"glyph zz9\" dbname=d"
                                                   << "\"glyph zz9\"" << "host=nohost.invalid user=u password=**** dbname=d";
        QTest::newRow("URI, ? in the query password") << "postgresql://nohost.invalid/db?user=u&password=ab?Secret1"
                                                      << "ab?Secret1" << "postgresql://nohost.invalid/db?user=u&password=****";
        QTest::newRow("URI, ? in the key password")
            << "postgresql://nohost.invalid/db?sslpassword=ab?Secret1&sslmode=disable" << "ab?Secret1"
            << "postgresql://nohost.invalid/db?sslpassword=****&sslmode=disable";
        QTest::newRow("password first, holding ;") << "password=se;cret host=nohost.invalid dbname=d" << "se;cret"
                                                   << "password=**** host=nohost.invalid dbname=d";
        // Words parted at any blank the client library counts, and a word that begins
        // with a double quote, which the client library's message quotes again.
        QTest::newRow("tabs between the password's words")
            << "host=nohost.invalid password=Secr3t\tPw2xq\tTail9zz dbname=d" << "Secr3t\tPw2xq\tTail9zz"
            << "host=nohost.invalid password=**** dbname=d";
        QTest::newRow("new lines between the password's words")
            << "host=nohost.invalid password=Secr3t\nPw2xq\r\nTail9zz dbname=d" << "Secr3t\nPw2xq\r\nTail9zz"
            << "host=nohost.invalid password=**** dbname=d";
        QTest::newRow("a word of the password led by \"") << "host=nohost.invalid password=gKq7 \"40?gZq9 dbname=d"
                                                          << "gKq7 \"40?gZq9" << "host=nohost.invalid password=**** dbname=d";
        // The client library's own texts, a ";" inside a value.
        QTest::newRow("libpq, ;name= in the password")
            << "password=Se;cret= host=nohost.invalid user=u dbname=d" << "Se;cret="
            << "password=**** host=nohost.invalid user=u dbname=d";
        QTest::newRow("libpq, ; after a value, quoted password")
            << "user=u; host=nohost.invalid password='se;cret'" << "se;cret"
            << "user=u; host=nohost.invalid password=****";
        QTest::newRow("libpq, ;name=x in the password") << "password=se;cret=x host=nohost.invalid" << "se;cret=x"
                                                        << "password=**** host=nohost.invalid";
        // A password inside another value that holds a double quote, which the client
        // library's message about that value quotes again.
        QTest::newRow("quoted host, password led by \"")
            << "host='nohost.invalid password=\"Secret' user=u dbname=d" << "\"Secret"
            << "host='nohost.invalid password=****' user=u dbname=d";
        QTest::newRow("braced server, password led by \"")
            << "driver={PostgreSQL};server={nohost.invalid password=\"Secret};uid=u;pwd=Other9;database=d" << "\"Secret"
            << "driver={PostgreSQL};server={nohost.invalid password=****};uid=u;pwd=****;database=d";
        QTest::newRow("quoted host, \" inside the password, a parameter after it")
            << "host='nohost.invalid password=Se\"cret user=x' dbname=d" << "Se\"cret"
            << "host='nohost.invalid password=**** user=x' dbname=d";
        // The client library is handed a piece of the value: the host cut from its port,
        // or from the next host at a comma, which it names on its own too.
        QTest::newRow("quoted host holding password=, a comma in it")
            << "host='nohost.invalid password=Secr3t,Tail9zq' dbname=d" << "Secr3t,Tail9zq"
            << "host='nohost.invalid password=****' dbname=d";
        QTest::newRow("braced server holding password=, a port after it")
            << "driver={PostgreSQL};server={nohost.invalid password=Secr3tPw:5432};uid=u;database=d" << "Secr3tPw:5432"
            << "driver={PostgreSQL};server={nohost.invalid password=****};uid=u;database=d";
    }
    void noPieceOfThePasswordShown()
    {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QFETCH(QString, masked);
        QCOMPARE(db::maskPassword(text), masked);
        const QString description = refusalOf(text);
        QVERIFY(!description.isEmpty());
        // Printed only once it is known to hold no piece of the password.
        for (qsizetype i = 0; i + 4 <= password.size(); ++i) {
            const QString piece = password.mid(i, 4);
            QVERIFY2(!description.contains(piece), "the refusal holds a piece of the password");
        }
        QVERIFY2(description.contains(QLatin1String("nohost.invalid")) || description.contains(QLatin1String("\"=\"")),
                 qPrintable(description));
    }

    // The client library's own messages, which quote the host it was handed or the word
    // it could not read: the password is masked there, and the host stays whole.
    void libpqMessagesMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("masked");
        QTest::newRow("braced server holding pwd=")
            << "driver={PostgreSQL};server={nohost.invalid;pwd=Secr3tPw};uid=u;database=d"
            << "could not translate host name \"nohost.invalid;pwd=Secr3tPw\" to address"
            << "could not translate host name \"nohost.invalid;pwd=****\" to address";
        QTest::newRow("quoted host holding password=") << "host='nohost.invalid password=Secr3tPw' dbname=d"
                                                       << "could not translate host name \"nohost.invalid password=Secr3tPw\""
                                                       << "could not translate host name \"nohost.invalid password=****\"";
        QTest::newRow("double quotes and a blank") << "host=nohost.invalid password=\"glyph zz9\" dbname=d"
                                                   << "missing \"=\" after \"zz9\"\" in connection info string"
                                                   << "missing \"=\" after \"****\" in connection info string";
        QTest::newRow("tab between the password's words")
            << "host=nohost.invalid password=Secr3t\tPw2xq\tTail9zz dbname=d"
            << "missing \"=\" after \"Pw2xq\" in connection info string"
            << "missing \"=\" after \"****\" in connection info string";
        QTest::newRow("new line between the password's words")
            << "host=nohost.invalid password=Secr3t\nPw2xq\nTail9zz dbname=d"
            << "missing \"=\" after \"Pw2xq\" in connection info string"
            << "missing \"=\" after \"****\" in connection info string";
        QTest::newRow("a word led by \"") << "host=nohost.invalid password=gKq7 \"40?gZq9"
                                          << "missing \"=\" after \"\"40?gZq9\" in connection info string"
                                          << "missing \"=\" after \"****\" in connection info string";
        QTest::newRow("no password in the application name")
            << "application_name=inv;pwd=1 host=nohost.invalid"
            << "could not translate host name \"nohost.invalid\" to address: Name or service not known"
            << "could not translate host name \"nohost.invalid\" to address: Name or service not known";
        // A password inside the host that begins with a double quote or holds one: the
        // message's quotes around the host do not end it.
        QTest::newRow("quoted host holding password=\"")
            << "host='nohost.invalid password=\"Secret' user=u"
            << "could not translate host name \"nohost.invalid password=\"Secret\" to address"
            << "could not translate host name \"nohost.invalid password=****\" to address";
        QTest::newRow("braced server holding password=\"")
            << "driver={PostgreSQL};server={nohost.invalid password=\"Secret};uid=u;pwd=p;database=d"
            << "could not translate host name \"nohost.invalid password=\"Secret\" to address"
            << "could not translate host name \"nohost.invalid password=****\" to address";
        QTest::newRow("quoted host, \" inside the password, a parameter after it")
            << "host='nohost.invalid password=Se\"cret user=x' dbname=d"
            << "could not translate host name \"nohost.invalid password=Se\"cret user=x\" to address"
            << "could not translate host name \"nohost.invalid password=**** user=x\" to address";
        QTest::newRow("braced server, two passwords led by \"")
            << "driver={PostgreSQL};server={nohost.invalid password=\"Secret password=\"Hidden};uid=u;database=d"
            << "could not translate host name \"nohost.invalid password=\"Secret password=\"Hidden\" to address"
            << "could not translate host name \"nohost.invalid password=**** password=****\" to address";
        // A value holding a password, quoted as written, its escapes kept: whole, or as
        // the text holds it.
        QTest::newRow("text quoted as written, escaped backslash in the password")
            << "host='h,password=GHJ\\\\KXYZ' port=1"
            << "The connection string \"host='h,password=GHJ\\\\KXYZ' port=1\" cannot be used"
            << "The connection string \"host='h,password=****' port=1\" cannot be used";
        QTest::newRow("value quoted as written, escaped backslash in the password")
            << "host='h,password=GHJ\\\\KXYZ' port=1" << "the value \"h,password=GHJ\\\\KXYZ\""
            << "the value \"h,password=****\"";
        // The search path the server read in the options, which the start-up names.
        QTest::newRow("search path the server read, escaped blanks")
            << "host=h dbname=d options='-c search_path=\"password\\\\ =\\\\ Zq9se\"'"
            << "The connection string chooses the schema \"password = Zq9se\", which holds no back-end of the "
               "program: the database d holds it in public."
            << "The connection string chooses the schema \"password =****, which holds no back-end of the program: "
               "the database d holds it in public.";
        // The login the server asks a password of, as the client library names it.
        QTest::newRow("login holding a password") << "host=nohost.invalid user='clerk password=Zq9us'"
                                                  << "clerk password=Zq9us" << "clerk password=****";
        // The client library drops a backslash that ends the text: the password it
        // reads, and the server's message quotes, is the one without it.
        QTest::newRow("backslash at the end") << "@server dbname=YGZ2q password=YGZ2q\\"
                                              << "FATAL:  database \"YGZ2q\" does not exist"
                                              << "FATAL:  database \"****\" does not exist";
    }
    void libpqMessagesMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, masked);
        if (text.startsWith(QLatin1String("@server"))) {
            if (testdb::serverParameters().isEmpty()) {
                if (testdb::serverRequired())
                    QFAIL("the test run started PostgreSQL but gave no address");
                QSKIP("no PostgreSQL server was started for this run");
            }
            text.replace(QLatin1String("@server"), testdb::serverParameters());
            // The server's own message, as the program shows it (not printed: it may
            // hold the password).
            QVERIFY(refusalOf(text).contains(masked));
        }
        QCOMPARE(db::maskPasswordIn(message, text), masked);
        // The message of a text the client library cannot read is its own.
        const LibpqReading reading = libpqReading(text);
        if (!reading.read && message.contains(QLatin1String("connection info string")))
            QCOMPARE(reading.message, message);
    }

    // A text is taken for the program's name=value;… pairs or the client library's own
    // parameters as it will be read: what the connection is handed, read by the client
    // library's own parser, holds the values the text was written with; a text that
    // cannot be read so is refused, and neither the refusal nor the masked text shows
    // any piece of its password.
    void textsReadAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("read"); // as the client library reads what it is handed; empty: refused
        QTest::addColumn<QString>("password");
        QTest::newRow("braced user holding ;")
            << "user={a;b};driver={PostgreSQL};server=h;pwd=Secret;database=d"
            << QStringList{"connect_timeout=10", "dbname=d", "host=h", "password=Secret", "user=a;b"} << "Secret";
        QTest::newRow("braced user holding ;, braced password holding a blank")
            << "user={a;b};driver={PostgreSQL};server=h;pwd= {Sec ret};database=d"
            << QStringList{"connect_timeout=10", "dbname=d", "host=h", "password=Sec ret", "user=a;b"} << "Sec ret";
        QTest::newRow("apostrophe in a braced password")
            << "password={it's};server=h;database=d"
            << QStringList{"connect_timeout=10", "dbname=d", "host=h", "password=it's"} << "it's";
        QTest::newRow("apostrophe inside the user")
            << "user=o'neil;pwd= {Sec ret};server=h;database=d"
            << QStringList{"connect_timeout=10", "dbname=d", "host=h", "password=Sec ret", "user=o'neil"} << "Sec ret";
        QTest::newRow("pairs parted by ;") << "host=h;database=d;pwd=Secret"
                                           << QStringList{"connect_timeout=10", "dbname=d", "host=h", "password=Secret"}
                                           << "Secret";
        QTest::newRow("libpq, ;name= in the password")
            << "password=Se;cret= host=h user=u dbname=d"
            << QStringList{"dbname=d", "host=h", "password=Se;cret=", "user=u"} << "Se;cret=";
        QTest::newRow("libpq, ; after a value, quoted password")
            << "user=u; host=h password='se;cret'" << QStringList{"host=h", "password=se;cret", "user=u;"} << "se;cret";
        QTest::newRow("libpq, ;name=x in the password") << "password=se;cret=x host=h"
                                                        << QStringList{"host=h", "password=se;cret=x"} << "se;cret=x";
        QTest::newRow("libpq, ;pwd= in the application name")
            << "application_name=inv;pwd=1 host=nohost.invalid"
            << QStringList{"application_name=inv;pwd=1", "host=nohost.invalid"} << "";
        QTest::newRow("libpq, quoted ; and a blank") << "host=h password='a;b c' dbname=cv"
                                                     << QStringList{"dbname=cv", "host=h", "password=a;b c"} << "a;b c";
        QTest::newRow("URI, scheme in capitals, \" in the password") << "PostgreSQL://u:Se\"cret@h/db" << QStringList{}
                                                                     << "Se\"cret";
        QTest::newRow("URI, scheme in capitals, = in the password") << "POSTGRES://u:Se=cret@h/db" << QStringList{}
                                                                   << "Se=cret";
        // White space is dropped only where no reading keeps it: an escaped blank ends
        // the password, and white space of any kind before the text (a text copied
        // from a web page) is no part of a value.
        QTest::newRow("libpq, escaped blank at the end") << "host=h password=Secret\\ "
                                                         << QStringList{"host=h", "password=Secret "} << "Secret ";
        QTest::newRow("libpq, escaped blank, then blanks") << "host=h password=Secret\\ \t "
                                                           << QStringList{"host=h", "password=Secret "} << "Secret ";
        for (const char *blank : {"\u00a0", "\u2028", "\u3000", "\u0085", " \u00a0\t"}) {
            QTest::newRow(QByteArray("libpq, led by ") + QByteArray(blank).toHex())
                << QString::fromUtf8(blank) + QStringLiteral("password=Secret host=h")
                << QStringList{"host=h", "password=Secret"} << "Secret";
        }
    }
    void textsReadAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, read);
        QFETCH(QString, password);
        std::optional<db::ConnectionTarget> target;
        QString refusal;
        try {
            target = db::parseConnectionString(text);
        } catch (const db::Error &e) {
            refusal = e.description();
        }
        const QString masked = db::maskPassword(text);
        // Printed only once they are known to hold no piece of the password.
        QVERIFY2(piecesShown(refusal, password).isEmpty(), "the refusal shows a piece of the password");
        QVERIFY2(piecesShown(masked, password).isEmpty(), "the masked text shows a piece of the password");
        if (read.isEmpty()) {
            QVERIFY2(!target, qPrintable(target ? target->conninfo : QString()));
            QVERIFY(!refusal.isEmpty());
            return;
        }
        QVERIFY2(target, qPrintable(refusal));
        const LibpqReading handed = libpqReading(target->conninfo);
        QVERIFY2(handed.read, qPrintable(handed.message));
        QCOMPARE(handed.values, read);
    }

    // A text is masked as every form reads it, on the text the connection hands the
    // client library: the passwords the client library reads in the text as written and
    // in what it is handed, and those another reading takes, show neither in the masked
    // text, nor in the refusal, nor in the client library's message about what it is
    // handed.
    void everyReadingMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("passwords"); // as a reading takes them, beside those the client library reads
        QTest::addColumn<QString>("masked");
        // Taken for the program's pairs, read by the client library otherwise.
        QTest::newRow("libpq, quoted password after \"; \"") << "host=h; password=';Se=cret'" << QStringList{";Se=cret"}
                                                              << "host=h; password=****";
        QTest::newRow("libpq, password led by \" holding ;") << "host=h password=\";Se=cret \"more"
                                                              << QStringList{"\";Se=cret"} << "host=h password=**** \"more";
        // Taken for a parameter text, read by the program's pairs otherwise.
        QTest::newRow("pairs, password holding a parameter") << "host=h application_name=inv;pwd=Se sslmode=disable"
                                                             << QStringList{"Se sslmode=disable"}
                                                             << "host=h application_name=inv;pwd=****";
        // Led by white space of any kind, as a text copied from a web page may be.
        for (const char *blank : {"\u00a0", "\u2028", "\u3000", "\u0085"}) {
            QTest::newRow(QByteArray("libpq, led by ") + QByteArray(blank).toHex())
                << QString::fromUtf8(blank) + QStringLiteral("password=Secret host=h") << QStringList{"Secret"}
                << QString::fromUtf8(blank) + QStringLiteral("password=**** host=h");
        }
        QTest::newRow("libpq, escaped blank at the end") << "host=h password=Secret\\ " << QStringList{"Secret "}
                                                         << "host=h password=****";
        // The client library quotes a value it cannot decode as written, a blank at its
        // end included.
        QTest::newRow("URI, bad escape and a blank at the end") << "postgresql://u@h/d?password=Se%00cret "
                                                                << QStringList{"Se%00cret", "Se%00cret "}
                                                                << "postgresql://u@h/d?password=****";
        QTest::newRow("URI, bad escape and a new line at the end") << "postgresql://u@h/d?sslpassword=Se%00cret\n"
                                                                   << QStringList{"Se%00cret", "Se%00cret\n"}
                                                                   << "postgresql://u@h/d?sslpassword=****";
        // Refused, a "?" in the password before the "@".
        QTest::newRow("URI refused, ? in the password") << "postgresql://u:pa?ss@h/d?sslpassword=Secret&x=%zz"
                                                        << QStringList{"pa?ss", "Secret"}
                                                        << "postgresql://u:****@h/d?sslpassword=****";
        QTest::newRow("URI refused, ? in the password, @ in the query")
            << "postgresql://u:pa?ss@h/d?password=Sec@ret" << QStringList{"pa?ss", "Sec@ret", "Sec", "ret"}
            << "postgresql://u:****";
    }
    void everyReadingMasked()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, passwords);
        QFETCH(QString, masked);
        std::optional<db::ConnectionTarget> target;
        QString refusal;
        try {
            target = db::parseConnectionString(text);
        } catch (const db::Error &e) {
            refusal = e.description();
        }
        QStringList secrets = passwords;
        const LibpqReading asWritten = libpqReading(text);
        const LibpqReading handed = target ? libpqReading(target->conninfo) : LibpqReading{};
        for (const LibpqReading &reading : {asWritten, handed}) {
            for (const QString &value : reading.values) {
                if (value.startsWith(QLatin1String("password=")) || value.startsWith(QLatin1String("sslpassword=")))
                    secrets << value.section(QLatin1Char('='), 1);
            }
        }
        secrets.removeAll(QString());
        const QString message = target && !handed.read ? db::maskPasswordIn(handed.message, text) : QString();
        const QString shown = db::maskPassword(text);
        for (const QString &secret : std::as_const(secrets)) {
            QVERIFY2(!shown.contains(secret), qPrintable(QStringLiteral("masked as ") + shown));
            QVERIFY2(!refusal.contains(secret), qPrintable(QStringLiteral("refused: ") + refusal));
            QVERIFY2(!message.contains(secret), qPrintable(QStringLiteral("libpq's message: ") + message));
        }
        QCOMPARE(shown, masked);
    }

    // Texts of both forms, their values holding the pieces that part values in one form
    // or the other (";", blanks of every kind, "=", quotes, braces, backslashes), each
    // value marked by words of its own, judged by the client library's own parser: the
    // passwords it finds in what the connection is handed (or in the text, where that is
    // refused) are masked and shown nowhere, and every other value the connection is
    // handed stays in sight, unless it names a password itself. Where the client library
    // cannot read a text it is handed, its message shows nothing written as a password.
    void generatedTextsMaskedAsRead()
    {
        QRandomGenerator random(73);
        // The client library's parameters, parted by blanks of every kind (now and then
        // by a ";" as well), a value quoted or not; and the program's pairs, parted by
        // ";", a value in braces or not.
        const QStringList libpqNames{"host", "user", "dbname", "application_name", "password", "sslpassword"};
        const QStringList libpqSeparators{" ", "\t", "\n", "\r\n", "\f", "\v", "  ", "; ", ";"};
        const QStringList pairNames{"driver", "server", "uid", "pwd", "PWD", "Password", "database", "host", "user"};
        const QStringList pairSeparators{";", "; ", ";;"};
        const QStringList noises{";", "=", "'", "\"", "{", "}", " ", "\t", "\n", "\\", "@", ";pwd=", ";x=", " \""};
        const QRegularExpression namesPassword(QStringLiteral("(pwd|password)\\s*="),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression marker(QStringLiteral("Zq[a-z][a-z]"));
        auto markersOf = [&](const QString &value) {
            QStringList found;
            for (const auto &m : marker.globalMatch(value))
                found << m.captured();
            return found;
        };
        int readByLibpq = 0;
        for (int n = 0; n < 3000; ++n) {
            const bool libpqForm = n % 2 == 0;
            const QStringList &names = libpqForm ? libpqNames : pairNames;
            const QStringList &separators = libpqForm ? libpqSeparators : pairSeparators;
            QString text;
            QStringList meant; // the marks of the values written after a password's name
            int marks = 0;
            auto mark = [&] {
                const QString m = QStringLiteral("Zq") + QLatin1Char('a' + marks / 26) + QLatin1Char('a' + marks % 26);
                ++marks;
                return m;
            };
            const int parameters = 1 + random.bounded(4);
            for (int p = 0; p < parameters; ++p) {
                const QString name = names.at(random.bounded(names.size()));
                QString value = mark();
                for (int k = random.bounded(3); k > 0; --k)
                    value += noises.at(random.bounded(noises.size())) + mark();
                if (name.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
                    || name.compare(QLatin1String("sslpassword"), Qt::CaseInsensitive) == 0
                    || name.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0)
                    meant << markersOf(value);
                if (random.bounded(2) == 0) {
                    if (libpqForm) {
                        value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
                        value = QLatin1Char('\'') + value + QLatin1Char('\'');
                    } else {
                        value = QLatin1Char('{') + value.replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
                    }
                }
                if (p > 0)
                    text += separators.at(random.bounded(separators.size()));
                text += name + (random.bounded(4) == 0 ? QStringLiteral("= ") : QStringLiteral("=")) + value;
            }
            const LibpqReading asWritten = libpqReading(text);
            readByLibpq += asWritten.read;
            std::optional<db::ConnectionTarget> target;
            QString refusal;
            try {
                target = db::parseConnectionString(text);
            } catch (const db::Error &e) {
                refusal = e.description();
            }
            const bool handedAsWritten = target && target->conninfo == text.trimmed();
            // The reading that judges: the client library's of what the connection is
            // handed, or of the text where it is refused.
            const LibpqReading judged = target && !handedAsWritten ? libpqReading(target->conninfo) : asWritten;
            QStringList hidden;
            QStringList shown;
            for (const QString &value : judged.values) {
                const QString name = value.section(QLatin1Char('='), 0, 0);
                const QString held = value.section(QLatin1Char('='), 1);
                if (name == QLatin1String("password") || name == QLatin1String("sslpassword"))
                    hidden << markersOf(held);
                else if (target && !namesPassword.match(held).hasMatch())
                    shown << markersOf(held);
            }
            // A value that another reading of the text takes for a password is masked
            // as one: the client library's reading of the text as written, the
            // program's pairs.
            QStringList otherPasswords = pairsPasswords(text);
            for (const QString &value : asWritten.values) {
                if (value.startsWith(QLatin1String("password=")) || value.startsWith(QLatin1String("sslpassword=")))
                    otherPasswords << value.section(QLatin1Char('='), 1);
            }
            for (const QString &password : std::as_const(otherPasswords)) {
                for (const QString &m : markersOf(password)) {
                    hidden << m;
                    shown.removeAll(m);
                }
            }
            const QString masked = db::maskPassword(text);
            const QString row = QStringLiteral("text %1: %2").arg(n).arg(text);
            for (const QString &m : hidden) {
                QVERIFY2(!masked.contains(m), qPrintable(row + QStringLiteral("\nmasked as ") + masked));
                QVERIFY2(!refusal.contains(m), qPrintable(row + QStringLiteral("\nrefused: ") + refusal));
            }
            for (const QString &m : shown)
                QVERIFY2(masked.contains(m), qPrintable(row + QStringLiteral("\nmasked as ") + masked));
            // Where the client library is handed a text it cannot read, its message shows
            // nothing of what was written as a password.
            if (handedAsWritten && !asWritten.read) {
                const QString message = db::maskPasswordIn(asWritten.message, text);
                for (const QString &m : meant)
                    QVERIFY2(!message.contains(m), qPrintable(row + QStringLiteral("\nlibpq's message: ") + message));
            }
        }
        // The texts are of both kinds: the client library reads many and refuses many.
        qInfo("%d of 3000 texts read by the client library", readByLibpq);
        QVERIFY(readByLibpq > 300 && readByLibpq < 2700);
    }

    // Texts of every form from a fixed seed, mixing the client library's parameters and
    // the program's pairs, quotes, braces, backslashes, blanks of several kinds before,
    // inside and after them, ";" and "=", and URIs with and without bad escapes, each
    // value marked by words of its own. Judged by the client library's own parser (the
    // text as written and what the connection hands it), by the program's pairs as read
    // here, and for a URI by where its passwords are written: no password of any reading
    // shows in the masked text, in the refusal, or in the client library's message
    // about what it is handed.
    void generatedTextsMaskedInEveryReading()
    {
        QRandomGenerator random(2078);
        auto pick = [&](const QStringList &list) { return list.at(random.bounded(list.size())); };
        const QStringList parameterNames{"host", "user", "dbname", "application_name", "password", "sslpassword", "PASSWORD"};
        const QStringList pairNames{"driver", "server", "uid", "pwd", "Password", "database", "host", "user"};
        const QStringList separators{" ", "\t", "\n", "\r\n", "  ", ";", "; ", " ;", ";;", "\u00a0", "\u3000", "\u2028"};
        const QStringList noises{";", "=", "'", "\"", "{", "}", "}}", " ", "\t", "\\", "\\ ", "\\'", "\u00a0", "\u3000",
                                 "\u0085", ";pwd=", " password=", ";x=", " x=", "@", "?"};
        const QStringList blanks{" ", "\t", "\n", "\u00a0", "\u2028", "\u3000", "\u0085", " \u00a0"};
        const QStringList tails{" ", "\t\n", "\\ ", "\\", "\u00a0", "'", "}"};
        const QStringList uriNames{"password", "sslpassword", "pass%77ord", "PASSWORD", "user", "application_name", "sslmode"};
        const QStringList uriNoises{"%zz", "%00", "%41", "%", "?", "@", "&", "=", ";", " ", "/", ":", "%2"};
        const QRegularExpression marker(QStringLiteral("Zq[a-z][a-z]"));
        auto markersOf = [&](const QString &value) {
            QStringList found;
            for (const auto &m : marker.globalMatch(value))
                found << m.captured();
            return found;
        };
        auto passwordsRead = [](const LibpqReading &reading) {
            QStringList passwords;
            for (const QString &value : reading.values) {
                if (value.startsWith(QLatin1String("password=")) || value.startsWith(QLatin1String("sslpassword=")))
                    passwords << value.section(QLatin1Char('='), 1);
            }
            return passwords;
        };
        int uris = 0;
        int refused = 0;
        for (int n = 0; n < 4000; ++n) {
            int marks = 0;
            auto mark = [&] {
                const QString m = QStringLiteral("Zq") + QLatin1Char('a' + marks / 26) + QLatin1Char('a' + marks % 26);
                ++marks;
                return m;
            };
            auto valueOf = [&](const QStringList &noise) {
                QString value = mark();
                for (int k = random.bounded(3); k > 0; --k)
                    value += pick(noise) + mark();
                return value;
            };
            QString text;
            QStringList written; // the marks written where a URI holds its password
            if (random.bounded(6) == 0)
                text += pick(blanks);
            const int kind = random.bounded(4);
            if (kind == 3) {
                ++uris;
                text += pick({"postgresql://", "postgres://", "PostgreSQL://"});
                if (random.bounded(3) > 0) {
                    text += mark();
                    if (random.bounded(3) > 0) {
                        const QString password = valueOf(uriNoises);
                        written << markersOf(password);
                        text += QLatin1Char(':') + password;
                    }
                    text += QLatin1Char('@');
                }
                text += mark() + QLatin1Char('/') + mark();
                for (int p = random.bounded(4), first = 1; p > 0; --p, first = 0) {
                    const QString name = pick(uriNames);
                    const QString value = valueOf(uriNoises);
                    if (name.contains(QLatin1String("pass"), Qt::CaseInsensitive)
                        || name.contains(QLatin1String("%77")))
                        written << markersOf(value);
                    text += (first ? QLatin1Char('?') : QLatin1Char('&')) + name + QLatin1Char('=') + value;
                }
            } else {
                const QStringList names = kind == 0 ? parameterNames : kind == 1 ? pairNames : parameterNames + pairNames;
                for (int p = 1 + random.bounded(4); p > 0; --p) {
                    QString value = valueOf(noises);
                    switch (random.bounded(6)) {
                    case 0:
                        value = QLatin1Char('\'') + value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"))
                                + QLatin1Char('\'');
                        break;
                    case 1:
                        value = QLatin1Char('{') + value.replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
                        break;
                    case 2:
                        value = pick({"'", "{", "\""}) + value;
                        break;
                    default:
                        break;
                    }
                    if (!text.trimmed().isEmpty())
                        text += pick(separators);
                    text += pick(names) + pick({"=", "=", "= ", " = "}) + value;
                }
            }
            if (random.bounded(5) == 0)
                text += pick(tails) + (random.bounded(2) == 0 ? pick(blanks) : QString());

            std::optional<db::ConnectionTarget> target;
            QString refusal;
            try {
                target = db::parseConnectionString(text);
            } catch (const db::Error &e) {
                refusal = e.description();
            }
            refused += !target;
            const LibpqReading asWritten = libpqReading(text);
            const LibpqReading handed = target ? libpqReading(target->conninfo) : LibpqReading{};
            // A URI is read by the client library alone.
            QStringList hidden = written;
            for (const QString &password :
                 passwordsRead(asWritten) + passwordsRead(handed) + (kind == 3 ? QStringList{} : pairsPasswords(text)))
                hidden << markersOf(password);
            const QString masked = db::maskPassword(text);
            const QString message = target && !handed.read ? db::maskPasswordIn(handed.message, text) : QString();
            const QString row = QStringLiteral("text %1: %2").arg(n).arg(text);
            for (const QString &m : std::as_const(hidden)) {
                QVERIFY2(!masked.contains(m), qPrintable(row + QStringLiteral("\nmasked as ") + masked));
                QVERIFY2(!refusal.contains(m), qPrintable(row + QStringLiteral("\nrefused: ") + refusal));
                QVERIFY2(!message.contains(m), qPrintable(row + QStringLiteral("\nlibpq's message: ") + message));
            }
        }
        // The texts are of every kind: URIs, and texts used and refused.
        qInfo("%d of 4000 texts URIs, %d refused", uris, refused);
        QVERIFY(uris > 500 && refused > 300 && refused < 3700);
    }

    // A parameter text is read as the client library reads it, whatever parameter comes
    // first: on the test server each connects.
    void parameterTextBeginsWithAnyParameter_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("setting");
        QTest::newRow("sslmode") << "sslmode=disable" << "";
        QTest::newRow("connect_timeout") << "connect_timeout=3" << "";
        QTest::newRow("application_name") << "application_name=corvane_first" << "corvane_first";
    }
    void parameterTextBeginsWithAnyParameter()
    {
        QFETCH(QString, first);
        QFETCH(QString, setting);
        const QString read = first + QStringLiteral(" host=h dbname=d");
        db::ConnectionTarget t;
        CV_CHECK(t = db::parseConnectionString(read));
        QCOMPARE(t.conninfo, read);
        const QString server = testdb::serverParameters();
        if (server.isEmpty()) {
            if (testdb::serverRequired())
                QFAIL("the test run started PostgreSQL but gave no address");
            QSKIP("no PostgreSQL server was started for this run");
        }
        db::Connection c;
        CV_CHECK(c.open(first + QLatin1Char(' ') + server));
        if (!setting.isEmpty()) {
            db::Recordset rs;
            CV_CHECK(rs.open(QStringLiteral("SELECT current_setting('application_name') AS name"), c));
            QCOMPARE(rs.value(QStringLiteral("name")).toString(), setting);
        }
    }

    // A password inside another value, in each shape the client library cuts, quotes or
    // names on in its messages, and their combinations: its real message, as the
    // connection shows it, holds no word of the password, and still shows the value
    // before it.
    void passwordInsideAValueNeverShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("shown");
        for (const testsecrets::SecretCase &c : testsecrets::secretCases())
            QTest::newRow(qPrintable(c.name)) << c.text << c.variable << c.secrets << c.shown;
    }
    void passwordInsideAValueNeverShown()
    {
        QFETCH(QString, text);
        QFETCH(QString, variable);
        QFETCH(QStringList, secrets);
        QFETCH(QString, shown);
        if (text.contains(QLatin1String("@server"))) {
            if (testdb::serverParameters().isEmpty()) {
                if (testdb::serverRequired())
                    QFAIL("the test run started PostgreSQL but gave no address");
                QSKIP("no PostgreSQL server was started for this run");
            }
            text = testsecrets::withServer(text, testdb::serverParameters());
        }
        const testsecrets::VariableScope scope(variable);
        const QString refusal = refusalOf(text);
        const QString masked = db::maskPassword(text);
        // Printed only once they are known to hold no word of the password.
        for (const QString &secret : std::as_const(secrets)) {
            QVERIFY2(!refusal.contains(secret), qPrintable(QStringLiteral("the message shows %1").arg(secret)));
            QVERIFY2(!masked.contains(secret), qPrintable(QStringLiteral("the masked text shows %1").arg(secret)));
        }
        QVERIFY2(refusal.contains(shown), qPrintable(refusal));
    }

    // Texts from a fixed seed whose host holds a password among quotes, commas, colons,
    // blanks, socket folders and abstract sockets: a host of the client library's
    // parameters, the program's server, a URI's host or its query's host (percent-
    // encoded), or PGHOST. The client library's real message about each, as the
    // connection shows it, holds no word written after the password's key. (Another
    // parameter written after the password inside a value, which stays in sight as
    // the client library would read it apart, is left out: every word is the
    // password's.)
    void generatedPasswordsInsideValuesNeverShown()
    {
        QRandomGenerator random(8606);
        auto pick = [&](const QStringList &list) { return list.at(random.bounded(list.size())); };
        // Every host name holds a "~", a blank, a quote or "=", which no resolver is
        // asked about, or is a socket's folder.
        const QStringList heads{"h~", "/nonexistent", "@name", "h\"x", "/non\"existent", "h~,/nonexistent", "",
                                "h~:1,/tmp"};
        const QStringList keys{" password=", " PASSWORD=", " pwd=", " sslpassword=", " password =", ";pwd=", "\"password="};
        const QStringList noises{",", ":", "\"", "'", " ", ",/", ",@", "/", "\\", "=", ":,", "\",", "%", "}", ", ", ",\""};
        int masked = 0;
        int sockets = 0;
        for (int n = 0; n < 4000; ++n) {
            QStringList secrets;
            const QString secret = markedPassword(random, noises, secrets);
            for (QString &s : secrets)
                s = s.mid(2);
            const QString value = pick(heads) + pick(keys) + secret;
            QString text;
            QString variable;
            // In a URI, the name of the password now and then percent-encoded too.
            auto encoded = [&] {
                QString e = QString::fromLatin1(QUrl::toPercentEncoding(value));
                if (random.bounded(3) == 0)
                    e.replace(QLatin1String("ssword"), QLatin1String("ss%77ord"), Qt::CaseInsensitive);
                return e;
            };
            auto escaped = [&](const QString &v, const QString &also) {
                QString e;
                for (const QChar c : v) {
                    if (c == QLatin1Char('\\') || also.contains(c))
                        e += QLatin1Char('\\');
                    e += c;
                }
                return e;
            };
            const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{'))
                               && !value.contains(QLatin1Char('}')) && value.trimmed() == value;
            switch (random.bounded(7)) {
            case 0:
                text = QStringLiteral("host='%1' port=1").arg(escaped(value, QStringLiteral("'")));
                break;
            case 1:
                text = QStringLiteral("driver={PostgreSQL};server={%1};uid=u;database=d")
                           .arg(QString(value).replace(QLatin1Char('}'), QLatin1String("}}")));
                break;
            case 2:
                text = QStringLiteral("postgresql://u@%1:1/d").arg(encoded());
                break;
            case 3:
                text = QStringLiteral("postgresql://u@127.0.0.1:1/d?host=%1").arg(encoded());
                break;
            case 4:
                // Unquoted, a backslash before each blank and quote.
                text = QStringLiteral("port=1 host=%1").arg(escaped(value, QStringLiteral(" '")));
                break;
            case 5:
                if (plain) {
                    text = QStringLiteral("driver={PostgreSQL};uid=u;database=d;server=%1").arg(value);
                    break;
                }
                Q_FALLTHROUGH();
            default:
                text = QStringLiteral("port=1 dbname=d");
                variable = QStringLiteral("PGHOST=") + value;
                break;
            }
            const testsecrets::VariableScope scope(variable);
            const QString refusal = refusalOf(text);
            const QString row = QStringLiteral("text %1: %2 %3").arg(n).arg(variable, text);
            for (const QString &s : std::as_const(secrets))
                QVERIFY2(!refusal.contains(s), qPrintable(row + QStringLiteral("\nshown as: ") + refusal));
            masked += refusal.contains(QLatin1String("****"));
            sockets += refusal.contains(QLatin1String("/.s.PGSQL."));
        }
        // The client library named most hosts, sockets among them.
        qInfo("%d of 4000 messages masked, %d name a socket", masked, sockets);
        QVERIFY(masked > 2000 && sockets > 400);
    }

    // Texts from a fixed seed in the shapes the texts above leave out, a password
    // inside a value among quotes, commas, blanks and backslashes: escaped for the
    // client library, a backslash before any character of a host; escaped for the
    // server, in the options it is given (options=, a URI's options or PGOPTIONS),
    // which it parts at blanks, a backslash taking the next character as it is, and
    // quotes as it read them when it refuses a setting; a URI's host list, host or
    // user written with its commas and "=" as they are, or holding a "%00", which the
    // client library refuses, quoting the value still percent-encoded; and an abstract
    // socket followed by a shorter one, which the client library names with the rest
    // of the longer path. Neither the real message, as the connection shows it, nor
    // the masked text holds a word written after the password's key.
    void generatedEscapedPasswordsNeverShown()
    {
        const QString server = testdb::serverParameters();
        if (server.isEmpty() && testdb::serverRequired())
            QFAIL("the test run started PostgreSQL but gave no address");
        QRandomGenerator random(3141);
        auto pick = [&](const QStringList &list) { return list.at(random.bounded(list.size())); };
        const QStringList heads{"h~", "/nonexistent", "@name", "h\"x", ""};
        const QStringList keys{" password=", " PASSWORD=", " pwd=", " sslpassword=", " password =", ";pwd=", ",password=",
                               "\"password="};
        const QStringList noises{",", ":", "\"", "'", " ", ",/", ",@", "/", "\\", "=", "%", ", ", "\t", "\\ "};
        // The value with a backslash before each character that needs one and before
        // others at random.
        auto escaped = [&](const QString &value, const QString &needing) {
            QString e;
            for (const QChar c : value) {
                if (c == QLatin1Char('\\') || needing.contains(c) || random.bounded(4) == 0)
                    e += QLatin1Char('\\');
                e += c;
            }
            return e;
        };
        const QString blanks = QStringLiteral(" \t");
        const LibpqReading serverReading = libpqReading(server);
        auto serverValue = [&](const char *name) {
            for (const QString &value : serverReading.values) {
                if (value.startsWith(QLatin1String(name) + QLatin1Char('=')))
                    return value.section(QLatin1Char('='), 1);
            }
            return QString();
        };
        const QString serverUri = QStringLiteral("postgresql://%1@%2:%3/postgres")
                                      .arg(serverValue("user"), serverValue("host"), serverValue("port"));
        int byServer = 0;
        int nulls = 0;
        int leftovers = 0;
        for (int n = 0; n < 1500; ++n) {
            QStringList secrets;
            const QString secret = markedPassword(random, noises, secrets);
            const QString named = pick(heads) + pick(keys);
            const QString value = named + secret;
            QString text;
            QString variable;
            int shape = random.bounded(10);
            // The server's refusals take the longest: one text of options in eight is
            // sent to it, the others are masked alone (PGOPTIONS, which the text does
            // not hold, is always sent).
            const bool toServer = random.bounded(8) == 0;
            if (shape >= 3 && shape <= 5 && (server.isEmpty() || (!toServer && shape == 4)))
                shape = server.isEmpty() ? 0 : 3;
            const bool maskedAlone = shape >= 3 && shape <= 5 && !toServer;
            switch (shape) {
            case 0:
            case 1:
                text = random.bounded(2) == 0 ? QStringLiteral("host='%1' port=1").arg(escaped(value, QStringLiteral("'")))
                                              : QStringLiteral("port=1 host=%1").arg(escaped(value, QStringLiteral(" '\t")));
                break;
            case 2: {
                // A host list or a user with its commas and "=" as they are, a "%00" now
                // and then in the password.
                const qsizetype cut = named.size() + random.bounded(int(secret.size()) + 1);
                const bool null = random.bounded(2) == 0;
                const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value.left(cut), ",="))
                                        + (null ? QStringLiteral("%00") : QString())
                                        + QString::fromLatin1(QUrl::toPercentEncoding(value.mid(cut), ",="));
                nulls += null;
                text = QString(pick({"postgresql://u@%1:1/d", "postgresql://u@127.0.0.1:1/d?host=%1",
                                     "postgresql://%1@127.0.0.1:1/d", "postgresql://u@127.0.0.1:1/%1"}))
                           .arg(encoded);
                break;
            }
            case 3:
                text = server + QStringLiteral(" options='-c work_mem=%1'").arg(escaped(escaped(value, blanks), QStringLiteral("'")));
                break;
            case 4:
                text = server;
                variable = QStringLiteral("PGOPTIONS=-c work_mem=") + escaped(value, blanks);
                break;
            case 5:
                text = serverUri + QStringLiteral("?options=")
                       + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("-c work_mem=") + escaped(value, blanks)));
                break;
            default: {
                // Abstract sockets, the later ones mostly shorter: the rest of the first
                // path after such a one begins anywhere in its key or password.
                const QString first = QLatin1Char('@') + value;
                QString hosts = first;
                for (int k = 1 + random.bounded(2); k > 0; --k)
                    hosts += QStringLiteral(",@") + QString(1 + random.bounded(int(first.size())), QLatin1Char('c'));
                text = QStringLiteral("host='%1' port=1").arg(escaped(hosts, QStringLiteral("'")));
                break;
            }
            }
            const testsecrets::VariableScope scope(variable);
            const QString refusal = maskedAlone ? QString() : refusalOf(text);
            const QString masked = db::maskPassword(text);
            const QString row = QStringLiteral("text %1: %2 %3").arg(n).arg(variable, text);
            // Read without backslashes, which may stand between the letters of a word.
            for (const QString &s : std::as_const(secrets)) {
                QVERIFY2(!QString(refusal).remove(QLatin1Char('\\')).contains(s),
                         qPrintable(row + QStringLiteral("\nshown as: ") + refusal));
                QVERIFY2(!QString(masked).remove(QLatin1Char('\\')).contains(s),
                         qPrintable(row + QStringLiteral("\nmasked as: ") + masked));
            }
            byServer += refusal.contains(QLatin1String("\"work_mem\""));
            leftovers += shape >= 6 && refusal.count(QLatin1String("on socket \"")) > 1;
        }
        // The server refused many settings, the client library many values holding
        // "%00", and named many abstract sockets after a longer one.
        qInfo("%d of 1500 settings refused by the server, %d values holding %%00, %d shorter abstract sockets named",
              byServer, nulls, leftovers);
        QVERIFY(nulls > 50 && leftovers > 50);
        QVERIFY(server.isEmpty() || byServer > 30);
    }

    // A long text of many pieces is read, refused and masked, and a message quoting it
    // masked, in one pass: the work, counted in characters looked at, grows as the text
    // does, where a reading that went over the rest of the text for each piece grew as
    // its square (four times the text, sixteen times the work).
    void longTextsReadInOnePass_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("piece");
        QTest::newRow("pieces without a name") << "driver={PostgreSQL};server=h;" << "x;";
        QTest::newRow("passwords") << "driver={Oracle};" << "pwd=x;";
        QTest::newRow("braced passwords") << "driver={Oracle};" << "pwd={x};";
        QTest::newRow("servers holding passwords") << "driver={Oracle};" << "server={h;pwd=x};";
        QTest::newRow("parameters") << "host=h " << "a=b ";
        QTest::newRow("password of many words") << "host=h password=x " << "y ";
        QTest::newRow("password of many words led by \"") << "host=h password=\"" << " \"y";
        QTest::newRow("URI parameters") << "postgresql://u@h/d?sslmode=disable" << "&a=b";
        QTest::newRow("URI passwords") << "postgresql://u@h/d?sslmode=disable" << "&password=x";
        QTest::newRow("URI refused") << "postgresql://u:x@h/d?sslmode=disable" << "&@=x";
        QTest::newRow("URI refused, many passwords") << "postgresql://u:x@h/d?x=%zz" << "&password=x";
        QTest::newRow("URI refused, ? in its parameters") << "postgresql://u:x?@h/d?%zz" << "?password=x";
        QTest::newRow("URI hosts after a password") << "postgresql://u@h%20password%3Dx" << ",h:1";
        QTest::newRow("URI host holding many passwords") << "postgresql://u@h/d?host=h" << "%20password%3Dx%20user%3Dy";
        QTest::newRow("options holding many passwords") << "host=h options='" << "-c a=password\\=x ";
    }
    void longTextsReadInOnePass()
    {
        QFETCH(QString, start);
        QFETCH(QString, piece);
        // The message quotes the text, and the password "x" many times over.
        const auto workOf = [&](qsizetype length) {
            const QString text = start + piece.repeated(length / piece.size());
            const QString message = QStringLiteral("invalid connection \"%1\" %2").arg(text, QStringLiteral("\"x\" ").repeated(length / 16));
            const qint64 before = db::connectionTextWork();
            try {
                db::parseConnectionString(text);
            } catch (const db::Error &) {
            }
            if (db::maskPassword(text).isEmpty() || db::maskPasswordIn(message, text).isEmpty())
                return qint64(-1);
            return db::connectionTextWork() - before;
        };
        const qsizetype length = 1 << 16;
        const qint64 quarter = workOf(length);
        const qint64 whole = workOf(4 * length);
        const QString figures = QStringLiteral("%1 characters looked at for a text of %2, %3 for one of %4")
                                    .arg(quarter).arg(length).arg(whole).arg(4 * length);
        qInfo("%s", qPrintable(figures));
        QVERIFY(quarter > 0);
        QVERIFY2(whole < 6 * quarter && whole < 200 * 4 * length, qPrintable(figures));
    }

    // A URI the client library would read otherwise than it is written is refused
    // with the rule it breaks; one written by the rules is used as it is.
    void uriWrittenByTheRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("@ in the password") << "postgresql://u:a@b@h/d" << "%40";
        QTest::newRow("/ in the password") << "postgresql://u:a/b@h/d" << "%2F";
        QTest::newRow("@ in the query") << "postgresql://h/d?application_name=a@b" << "a \"@\" in a value of its query is written %40";
        QTest::newRow("lone %") << "postgresql://u:50%off@h/d" << "%25";
        QTest::newRow("& in a parameter") << "postgresql://h/d?password=a&b" << "%26";
        QTest::newRow("= in a parameter") << "postgresql://h/d?password=a=b" << "%3D";
        QTest::newRow("encoded") << "postgresql://u:a%40b%2Fc@h:5433/d?sslmode=disable&password=x%26y" << "";
        QTest::newRow(": ; } ' in the password") << "postgresql://u:a:b;c}d'e@h/d" << "";
    }
    void uriWrittenByTheRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        if (refusal.isEmpty()) {
            db::ConnectionTarget t;
            CV_CHECK(t = db::parseConnectionString(text));
            QCOMPARE(t.conninfo, text);
            return;
        }
        QString description;
        try {
            db::parseConnectionString(text);
        } catch (const db::Error &e) {
            QCOMPARE(e.number(), long(db::err::Provider));
            description = e.description();
        }
        QVERIFY2(description.contains(refusal), qPrintable(description));
    }

    // The default server string writes each value so that it reads back unchanged.
    void serverStringKeepsEveryValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "secret";
        QTest::newRow("semicolon") << "a;b";
        QTest::newRow("braces") << "{a}}b}";
        QTest::newRow("equals") << "a=b";
        QTest::newRow("blanks at the ends") << " a b ";
        QTest::newRow("apostrophe and backslash") << "a'b\\c";
    }
    void serverStringKeepsEveryValue()
    {
        QFETCH(QString, value);
        const QString text = db::serverConnectionString(QStringLiteral("{PostgreSQL}"), QStringLiteral("h"), value, value, value);
        db::ConnectionTarget t;
        CV_CHECK(t = db::parseConnectionString(text));
        QString quoted = value;
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        quoted = QLatin1Char('\'') + quoted + QLatin1Char('\'');
        QCOMPARE(t.conninfo, QStringLiteral("host='h' user=%1 password=%1 dbname=%1 connect_timeout=10").arg(quoted));
        // A value that needs no braces is written as it was.
        if (value == QLatin1String("secret"))
            QCOMPARE(text, QStringLiteral("driver={PostgreSQL};server=h;uid=secret;pwd=secret;database=secret"));
    }

    void missingFileIsNeverCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        db::Connection c;
        CV_EXPECT_ERROR(c.open(QStringLiteral("provider=SQLite;Data Source=") + path), db::err::Provider);
        QVERIFY(!QFileInfo::exists(path));
    }

    void notADatabaseFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        db::Connection c;
        CV_EXPECT_ERROR(c.open(QStringLiteral("provider=SQLite;Data Source=") + path), db::err::Provider);
        try {
            c.open(QStringLiteral("provider=SQLite;Data Source=") + path);
        } catch (const db::Error &e) {
            QVERIFY(!e.isBusy());
        }
    }

    void wrongPassword()
    {
        const QString server = testdb::serverParameters();
        if (server.isEmpty()) {
            if (testdb::serverRequired())
                QFAIL("the test run started PostgreSQL but gave no address");
            QSKIP("no PostgreSQL server was started for this run");
        }
        // The test server asks this one role for its password (see scripts/test.sh).
        std::optional<PasswordLogin> login;
        CV_CHECK(login.emplace(server, QStringLiteral("right")));
        CV_REQUIRE_PASSWORD_ASKED(QStringLiteral("corvane_pw"));
        db::Connection c;
        CV_EXPECT_ERROR(c.open(server + QStringLiteral(" user=corvane_pw password=wrong")), db::err::Provider);
        CV_CHECK(c.open(server + QStringLiteral(" user=corvane_pw password=right")));
    }

    // A password holding ";" and "}" reaches the server through the program's own form.
    void serverPasswordWithSemicolonAndBrace()
    {
        const QString server = testdb::serverParameters();
        if (server.isEmpty()) {
            if (testdb::serverRequired())
                QFAIL("the test run started PostgreSQL but gave no address");
            QSKIP("no PostgreSQL server was started for this run");
        }
        QString host, port, database;
        for (const QString &part : server.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString value = part.section(QLatin1Char('='), 1);
            if (part.startsWith(QLatin1String("host=")))
                host = value;
            else if (part.startsWith(QLatin1String("port=")))
                port = value;
            else if (part.startsWith(QLatin1String("dbname=")))
                database = value;
        }
        const QString password = QStringLiteral("a;b}c{d=e");
        std::optional<PasswordLogin> login;
        CV_CHECK(login.emplace(server, password));
        CV_REQUIRE_PASSWORD_ASKED(QStringLiteral("corvane_pw"));
        auto withPassword = [&](const QString &pwd) {
            return db::serverConnectionString(QStringLiteral("{PostgreSQL}"), host + QLatin1Char(':') + port,
                                              QStringLiteral("corvane_pw"), pwd, database);
        };
        QVERIFY(withPassword(password).contains(QLatin1String("pwd={a;b}}c{d=e}")));
        db::Connection c;
        CV_CHECK(c.open(withPassword(password)));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT current_user AS who"), c));
        QCOMPARE(rs.value(QStringLiteral("who")).toString(), QStringLiteral("corvane_pw"));
        c.close();
        // Refused, the password is not repeated.
        QString refusal;
        try {
            db::Connection wrong;
            wrong.open(withPassword(QStringLiteral("a;b}c{d=x")));
        } catch (const db::Error &e) {
            refusal = e.description();
        }
        QVERIFY(refusal.contains(QLatin1String("corvane_pw")));
        QVERIFY2(!refusal.contains(QLatin1String("a;b")), "the refusal holds the password");
    }

    void closeAndReopen_data() { testdb::addEngineRows(); }
    void closeAndReopen()
    {
        CV_OPEN_TEST_DB(t);
        db::Connection &c = t.connection();
        c.close();
        c.close(); // closing what is not open does nothing
        QCOMPARE(c.state(), db::adStateClosed);
        CV_EXPECT_ERROR(c.execute(QStringLiteral("SELECT 1")), db::err::ObjectClosed);
        CV_CHECK(c.open());
        QCOMPARE(c.state(), db::adStateOpen);
        QCOMPARE(c.connectionString(), t.connectionString());
        // A connection made anew from the same text reaches the same database.
        db::Connection again;
        CV_CHECK(again.open(c.connectionString()));
        QCOMPARE(again.property(QStringLiteral("DBMS Name")).toString(), t.isPostgres() ? QStringLiteral("PostgreSQL")
                                                                                        : QStringLiteral("SQLite"));
        for (const char *name : {"DBMS Version", "Provider Friendly Name", "Provider Version", "Data Source Name"})
            QVERIFY2(!again.property(QLatin1String(name)).toString().isEmpty(), name);
        QCOMPARE(again.property(QStringLiteral("Server Name")).toString().isEmpty(), !t.isPostgres());
        QCOMPARE(again.defaultDatabase().isEmpty(), !t.isPostgres());
        CV_EXPECT_ERROR(again.property(QStringLiteral("No Such Property")), db::err::ItemNotFound);
    }

    // Each error the engines raise comes with the number the program branches on and a
    // description of our own, word for word the same on both engines. It names the
    // program's tables and fields as the connection's spellings spell them, whatever
    // the statement or the engine wrote, and other names in lower case.
    void mappedErrors_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("description");
        const struct {
            const char *name;
            const char *sql;
            long number;
            const char *description;
            bool sqliteToo;
        } cases[] = {
            {"no such table", "SELECT * FROM NoSuchTable", db::err::NoSuchObject,
             "The table or query 'nosuchtable' cannot be found. Make sure it exists and that its name is spelled correctly.",
             true},
            {"syntax", "SELEC compTag FROM Computer", db::err::CommandText,
             "Syntax error in the SQL statement near 'SELEC'.", true},
            {"statement cut short", "SELECT compTag FROM", db::err::CommandText,
             "Syntax error in the SQL statement: it ends too early.", true},
            {"unknown column", "SELECT noSuchColumn FROM Computer", db::err::NoValueGiven,
             "The field 'nosuchcolumn' cannot be found. Make sure it exists and that its name is spelled correctly.", true},
            {"column of another table", "SELECT cdcomptag FROM Computer", db::err::NoValueGiven,
             "The field 'cdCompTag' cannot be found. Make sure it exists and that its name is spelled correctly.", true},
            {"duplicate key", "INSERT INTO Computer (compTag, compName) VALUES ('PC1', 'Second')", db::err::DuplicateKey,
             "The value 'PC1' is already used in the field 'compTag' of the table 'Computer', whose records each need their "
             "own value there. Enter another value.",
             true},
            {"duplicate key by update", "UPDATE computer SET COMPTAG = 'PC1' WHERE comptag = 'PC2'", db::err::DuplicateKey,
             "The value 'PC1' is already used in the field 'compTag' of the table 'Computer', whose records each need their "
             "own value there. Enter another value.",
             true},
            {"duplicate key of a table made since", "INSERT INTO LateNote (lnTag) VALUES ('N1')", db::err::DuplicateKey,
             "The value 'N1' is already used in the field 'lntag' of the table 'latenote', whose records each need their "
             "own value there. Enter another value.",
             true},
            {"table exists", "CREATE TABLE computer (x INTEGER)", db::err::TableExists, "The table 'Computer' already exists.",
             true},
            {"field exists", "ALTER TABLE Computer ADD COLUMN COMPNAME INTEGER", db::err::FieldExists,
             "The field 'compName' already exists.", true},
            {"no such field", "ALTER TABLE Computer DROP COLUMN noSuchColumn", db::err::NoSuchField,
             "The field 'nosuchcolumn' cannot be found. Make sure it exists and that its name is spelled correctly.", true},
            {"no such index", "DROP INDEX NoSuchIndex", db::err::NoSuchIndex, "The index 'nosuchindex' cannot be found.", true},
            {"no such key constraint", "ALTER TABLE Computer DROP CONSTRAINT NoSuchKey", db::err::NoSuchIndex,
             "The index 'nosuchkey' cannot be found.", false},
            // The server's other missing objects are no index: told as the server tells them.
            {"no such large object", "SELECT lo_get(987654)", db::err::Provider, "large object 987654 does not exist", false},
            {"no such type", "SELECT CAST(1 AS NoSuchType)", db::err::Provider, "type \"nosuchtype\" does not exist", false},
            {"too long", "UPDATE Computer SET compTag = '0123456789abcdef'", db::err::MultipleStep,
             "The text is too long for the field 'compTag' of the table 'Computer', which holds at most 15 characters. "
             "Enter a shorter text.",
             true},
            {"too long, among fields of other widths", "INSERT INTO Computer (compTag, compName) VALUES ('PC9', "
             "'012345678901234567890123456789012345678901234567890')", db::err::MultipleStep,
             "The text is too long for the field 'compName' of the table 'Computer', which holds at most 50 characters. "
             "Enter a shorter text.",
             true},
            {"too long for a field added since", "UPDATE Computer SET compAddedLater = 'sixsix'", db::err::MultipleStep,
             "The text is too long for the field 'compaddedlater' of the table 'Computer', which holds at most 5 "
             "characters. Enter a shorter text.",
             true},
            {"null where required", "INSERT INTO ComputerLock (clCompTag) VALUES (NULL)", db::err::Provider,
             "The field 'clCompTag' of the table 'ComputerLock' cannot be left empty. Enter a value in this field.", true},
            {"orphan child", "INSERT INTO ComputerDisk (cdCompTag) VALUES ('NOPE')", db::err::Provider,
             "You cannot add or change a record because a related record is required in table 'Computer'.", true},
            {"record referred to", "DELETE FROM Computer WHERE compTag = 'PC2'", db::err::Provider,
             "The record cannot be deleted or changed because table 'ComputerLock' includes related records.", true},
            {"no such function", "SELECT NoSuchFunction(compTag) FROM Computer", db::err::CommandText,
             "Undefined function 'nosuchfunction' in expression.", true},
            {"not a number", "UPDATE ComputerDisk SET cdID = 'many'", db::err::MultipleStep,
             "The value 'many' is not a valid number for its field.", false},
            {"not a date", "SELECT CAST('tomorrow-ish' AS timestamp)", db::err::MultipleStep,
             "The value 'tomorrow-ish' is not a valid date for its field.", false},
            {"relation exists", "ALTER TABLE ComputerDisk ADD CONSTRAINT cdCompTag_FK FOREIGN KEY (cdCompTag) REFERENCES Computer (compTag)",
             db::err::RelationExists, "The relationship 'cdcomptag_fk' already exists.", false},
        };
        for (const QString &engine : testdb::engines())
            for (const auto &c : cases)
                if (c.sqliteToo || engine == QLatin1String("postgres"))
                    QTest::newRow(qPrintable(engine + QLatin1String(": ") + QLatin1String(c.name)))
                        << engine << QString::fromLatin1(c.sql) << c.number << QString::fromLatin1(c.description);
    }
    void mappedErrors()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, sql);
        QFETCH(long, number);
        QFETCH(QString, description);
        createSpelledTables(t);
        CV_EXPECT_ERROR(t.exec(sql), number);
        try {
            t.exec(sql);
        } catch (const db::Error &e) {
            QCOMPARE(e.description(), description);
        }
        // Nothing of the statement, nor of finding out what it broke, stays.
        QCOMPARE(countRows(t.connection(), QStringLiteral("Computer")), 2L);
        QCOMPARE(countRows(t.connection(), QStringLiteral("ComputerDisk")), 0L);
    }

    // The errors a user meets most: a row added, changed or deleted through a
    // recordset, as the lookup and record windows save rows, refused by the engine or
    // by the recordset itself, in the same words on both engines.
    void errorsOfRecordsetSaves_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("change"); // "add", "edit" or "delete" the first row
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("description");
        const struct {
            const char *name;
            const char *source;
            const char *change;
            const char *field;
            const char *value;
            long number;
            const char *description;
        } cases[] = {
            {"duplicate added", "SELECT * FROM Computer", "add", "compTag", "pc1", db::err::DuplicateKey,
             "The value 'pc1' is already used in the field 'compTag' of the table 'Computer', whose records each need their "
             "own value there. Enter another value."},
            {"duplicate by a change", "SELECT compName, compTag FROM Computer WHERE compTag = 'PC1'", "edit", "compTag",
             "PC2", db::err::DuplicateKey,
             "The value 'PC2' is already used in the field 'compTag' of the table 'Computer', whose records each need their "
             "own value there. Enter another value."},
            {"required left empty", "SELECT * FROM ComputerLock", "add", "", "", db::err::Provider,
             "The field 'clCompTag' of the table 'ComputerLock' cannot be left empty. Enter a value in this field."},
            {"related record required", "SELECT * FROM ComputerDisk", "add", "cdCompTag", "NOPE", db::err::Provider,
             "You cannot add or change a record because a related record is required in table 'Computer'."},
            {"related records exist", "SELECT * FROM Computer WHERE compTag = 'PC2'", "delete", "", "", db::err::Provider,
             "The record cannot be deleted or changed because table 'ComputerLock' includes related records."},
            {"too long for the field", "SELECT * FROM Computer", "edit", "COMPNAME",
             "012345678901234567890123456789012345678901234567890", db::err::MultipleStep,
             "Multiple-step operation generated errors: the value for 'compName' is longer than 50 characters."},
        };
        for (const QString &engine : testdb::engines())
            for (const auto &c : cases)
                QTest::addRow("%s: %s", qPrintable(engine), c.name)
                    << engine << QString::fromLatin1(c.source) << QString::fromLatin1(c.change)
                    << QString::fromLatin1(c.field) << QString::fromLatin1(c.value) << c.number
                    << QString::fromLatin1(c.description);
    }
    void errorsOfRecordsetSaves()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, source);
        QFETCH(QString, change);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(long, number);
        QFETCH(QString, description);
        createSpelledTables(t);
        db::Recordset rs;
        CV_CHECK(rs.open(source, t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        try {
            if (change == QLatin1String("delete")) {
                rs.deleteRecord();
            } else {
                if (change == QLatin1String("add"))
                    rs.addNew();
                if (!field.isEmpty())
                    rs.field(field).setValue(value);
                rs.update();
            }
            QFAIL("the change was saved");
        } catch (const db::Error &e) {
            QCOMPARE(e.number(), number);
            QCOMPARE(e.description(), description);
        }
        QCOMPARE(countRows(t.connection(), QStringLiteral("Computer")), 2L);
        QCOMPARE(countRows(t.connection(), QStringLiteral("ComputerLock")), 1L);
    }

    // The server reports the names of its columns in lower case, the file as each
    // table declares them: a plain column of a table the spellings know is named as
    // they spell it on both; an alias, or a column they do not know, as the engine
    // names it.
    void fieldNamesAsSpelled_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        const struct {
            const char *name;
            const char *sql;
            QStringList file, server;
        } cases[] = {
            {"every column", "SELECT * FROM Computer",
             {"compTag", "compName", "compAddedLater"}, {"compTag", "compName", "compaddedlater"}},
            {"columns named in other cases", "SELECT d.CDID, c.compname FROM Computer c JOIN ComputerDisk d ON "
             "d.cdCompTag = c.compTag",
             {"cdID", "compName"}, {"cdID", "compName"}},
            {"aliases", "SELECT compTag AS Tag, compName AS compTag, count(*) AS N FROM Computer GROUP BY compTag, compName",
             {"Tag", "compTag", "N"}, {"tag", "comptag", "n"}},
        };
        for (const QString &engine : testdb::engines())
            for (const auto &c : cases)
                QTest::addRow("%s: %s", qPrintable(engine), c.name)
                    << engine << QString::fromLatin1(c.sql) << (engine == QLatin1String("postgres") ? c.server : c.file);
    }
    void fieldNamesAsSpelled()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        createSpelledTables(t);
        t.exec(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag) VALUES ('PC1')"));
        db::Recordset rs;
        CV_CHECK(rs.open(sql, t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        QStringList got;
        for (int i = 0; i < rs.fieldCount(); ++i)
            got << rs.field(i).name();
        QCOMPARE(got, names);
        // Found by any spelling, as always.
        for (const QString &n : names)
            QVERIFY2(rs.hasField(n.toUpper()) && rs.hasField(n.toLower()), qPrintable(n));
    }

    void rowsAffectedCountsOwnRows_data() { testdb::addEngineRows(); }
    void rowsAffectedCountsOwnRows()
    {
        CV_OPEN_TEST_DB(t);
        createParentAndChild(t);
        t.exec(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC1')"));
        t.exec(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC2')"));
        for (int i = 0; i < 3; ++i)
            t.exec(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag) VALUES ('PC1')"));
        long long n = -5;
        // A rename reaches the children through the cascade, but counts only its own row.
        CV_CHECK(t.connection().execute(QStringLiteral("UPDATE Computer SET compTag = 'PC9' WHERE compTag = 'pc1'"), &n));
        QCOMPARE(n, 1LL);
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT cdCompTag FROM ComputerDisk"), t.connection()));
        QCOMPARE(rs.recordCount(), 3L);
        QCOMPARE(rs.value(QStringLiteral("cdCompTag")).toString(), QStringLiteral("PC9"));
        CV_CHECK(t.connection().execute(QStringLiteral("DELETE FROM Computer WHERE compTag = 'PC9'"), &n));
        QCOMPARE(n, 1LL);
        QCOMPARE(countRows(t.connection(), QStringLiteral("ComputerDisk")), 0L);
        CV_CHECK(t.connection().execute(QStringLiteral("DELETE FROM Computer WHERE compTag = 'none'"), &n));
        QCOMPARE(n, 0LL);
        // A statement that begins with WITH and changes rows runs once.
        CV_CHECK(t.connection().execute(QStringLiteral("WITH tags(tag) AS (SELECT 'PC7' UNION ALL SELECT 'PC8') "
                                                       "INSERT INTO Computer (compTag) SELECT tag FROM tags"),
                                        &n));
        QCOMPARE(n, 2LL);
        QCOMPARE(countRows(t.connection(), QStringLiteral("Computer")), 3L);
    }

    // Statements read inside a db::ReadTransaction see the database as it stood when
    // the guard was made, whatever another connection commits between them; the next
    // read after it sees what was committed. On a file in the rollback journal's mode
    // a commit of another process waits for the read (as SQLite makes it) and is
    // told the file is busy.
    void readTransactionReadsOneState_data() { testdb::addEngineRows(); }
    void readTransactionReadsOneState()
    {
        CV_OPEN_TEST_DB(t);
        t.exec(QStringLiteral("CREATE TABLE items (name VARCHAR(20))"));
        t.exec(QStringLiteral("INSERT INTO items (name) VALUES ('one')"));
        db::Connection &c = t.connection();
        const auto rows = [&c] {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT count(*) AS n FROM items"), c);
            return rs.field(0).value().toLongLong();
        };
        const QString insert = QStringLiteral("INSERT INTO items (name) VALUES ('two')");
        std::unique_ptr<db::Connection> server;
        std::optional<OutsideConnection> outside;
        if (t.isPostgres())
            server = t.connect();
        else
            outside.emplace(db::parseConnectionString(t.connectionString()).path);
        {
            const db::ReadTransaction oneState(c);
            QVERIFY(c.inTransaction());
            QCOMPARE(rows(), 1LL);
            if (server)
                CV_CHECK(server->execute(insert));
            else
                QCOMPARE(outside->run(insert), SQLITE_BUSY);
            QCOMPARE(rows(), 1LL);
        }
        QVERIFY(!c.inTransaction());
        QCOMPARE(rows(), t.isPostgres() ? 2LL : 1LL);
    }

    void rollbackAfterErrorLeavesNothing_data() { testdb::addEngineRows(); }
    void rollbackAfterErrorLeavesNothing()
    {
        CV_OPEN_TEST_DB(t);
        createParentAndChild(t);
        db::Connection &c = t.connection();
        try {
            db::Transaction transaction(c);
            c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('A')"));
            c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('B')"));
            c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('a')")); // duplicate of A
            transaction.commit();
            QFAIL("the duplicate was accepted");
        } catch (const db::Error &e) {
            QCOMPARE(e.number(), db::err::DuplicateKey);
        }
        QVERIFY(!c.inTransaction());
        QCOMPARE(countRows(c, QStringLiteral("Computer")), 0L);

        // A failed statement inside a transaction is undone alone; the rest can still commit.
        CV_CHECK(c.beginTrans());
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('A')")));
        CV_EXPECT_ERROR(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('A')")), db::err::DuplicateKey);
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('B')")));
        CV_EXPECT_ERROR(c.beginTrans(), db::err::TransactionActive);
        {
            db::Transaction joined(c); // joins the open one: neither commits nor rolls back
        }
        QVERIFY(c.inTransaction());
        CV_CHECK(c.commitTrans());
        QCOMPARE(countRows(c, QStringLiteral("Computer")), 2L);
        CV_EXPECT_ERROR(c.commitTrans(), db::err::NoTransaction);
    }

    // A transaction the engine does not commit is an error of the commit, never a
    // success, and none of its changes stay: a deferred check that fails at the end,
    // and on the server a transaction that had failed before, which the server answers
    // by rolling it back.
    void failedCommitIsAnError_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("how");
        for (const QString &engine : testdb::engines())
            QTest::addRow("%s deferred check", qPrintable(engine)) << engine << QStringLiteral("deferred check");
        QTest::newRow("postgres failed before") << QStringLiteral("postgres") << QStringLiteral("failed before");
    }
    void failedCommitIsAnError()
    {
        QFETCH(QString, how);
        CV_OPEN_TEST_DB(t);
        createParentAndChild(t);
        t.createTable(QStringLiteral("ComputerLock"), {{QStringLiteral("clCompTag"), ColumnType::Text, 15}}, false,
                      {QStringLiteral("CONSTRAINT clCompTag_FK FOREIGN KEY (clCompTag) REFERENCES Computer (compTag) "
                                      "DEFERRABLE INITIALLY DEFERRED")});
        db::Connection &c = t.connection();
        long number = 0;
        try {
            db::Transaction transaction(c);
            c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('A')"));
            if (how == QLatin1String("deferred check")) {
                c.execute(QStringLiteral("INSERT INTO ComputerLock (clCompTag) VALUES ('no such computer')"));
            } else {
                // The text ends the transaction and goes on in a new one, which fails
                // beyond the reach of the statement's own undoing.
                CV_EXPECT_ERROR(c.execute(QStringLiteral("ROLLBACK AND CHAIN; SELECT 1 / 0")), db::err::Provider);
            }
            transaction.commit();
        } catch (const db::Error &e) {
            number = e.number();
        }
        QVERIFY2(number != 0, "the commit was taken as a success");
        QVERIFY(!c.inTransaction());
        QCOMPARE(countRows(c, QStringLiteral("Computer")), 0L);
        QCOMPARE(countRows(c, QStringLiteral("ComputerLock")), 0L);
        // The connection goes on working.
        CV_CHECK(c.beginTrans());
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('B')")));
        CV_CHECK(c.commitTrans());
        QCOMPARE(countRows(c, QStringLiteral("Computer")), 1L);
    }

    // A savepoint undoes only what ran after it; statements run together are each
    // undone alone when they fail, the failures returned in their places, and the
    // transaction goes on as after statements run one by one.
    void savepointsAndStatementsRunTogether_data() { testdb::addEngineRows(); }
    void savepointsAndStatementsRunTogether()
    {
        CV_OPEN_TEST_DB(t);
        createParentAndChild(t);
        db::Connection &c = t.connection();
        CV_EXPECT_ERROR(db::Savepoint outside(c), db::err::NoTransaction);
        try {
            db::Transaction transaction(c);
            c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('A')"));
            {
                db::Savepoint undone(c);
                c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('B')"));
                CV_EXPECT_ERROR(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('b')")),
                                db::err::DuplicateKey);
                c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('C')"));
            } // not released: B and C go
            db::Savepoint kept(c);
            const std::vector<std::optional<db::Error>> failures = db::executeEach(
                c, {QStringLiteral("INSERT INTO ComputerDisk (cdCompTag) VALUES ('A')"),
                    QStringLiteral("INSERT INTO Computer (compTag) VALUES ('a')"),
                    QStringLiteral("INSERT INTO ComputerDisk (cdCompTag) VALUES ('no such computer')"),
                    QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES ('D', 'it''s; here')"),
                    QStringLiteral("INSERT INTO ComputerDisk (cdCompTag) VALUES ('D')"), QString()});
            QCOMPARE(failures.size(), size_t(6));
            QVERIFY(!failures[0] && !failures[3] && !failures[4] && !failures[5]);
            QVERIFY(failures[1] && failures[1]->number() == db::err::DuplicateKey);
            QVERIFY(failures[2]);
            kept.release();
            c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('E')"));
            transaction.commit();
        } catch (const db::Error &e) {
            QFAIL(qPrintable(QStringLiteral("%1 %2").arg(e.number()).arg(e.description())));
        }
        QCOMPARE(db::textRows(c, QStringLiteral("SELECT compTag FROM Computer ORDER BY compTag")),
                 (std::vector<QStringList>{{"A"}, {"D"}, {"E"}}));
        QCOMPARE(db::textRows(c, QStringLiteral("SELECT cdCompTag FROM ComputerDisk ORDER BY cdCompTag")),
                 (std::vector<QStringList>{{"A"}, {"D"}}));
    }

    // Writes sent together stop at the first that fails: that one is undone alone, the
    // ones before it stay, the ones after it do not run. A save held back from a
    // recordset (updateLater) is such a write, and fails as a save does when another
    // workstation changed its row meanwhile. Inside a transaction, under an item's
    // savepoint, and outside any.
    void writesStopAtFirstFailure_data() { testdb::addEngineRows(); }
    void writesStopAtFirstFailure()
    {
        CV_OPEN_TEST_DB(t);
        createParentAndChild(t);
        db::Connection &c = t.connection();
        const QString mark = c.dialect().placeholder(1);
        auto insert = [](const char *tag) {
            return db::Write{QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES ('%1', 'it''s; here')")
                                 .arg(QLatin1String(tag))};
        };
        try {
            db::Transaction transaction(c);
            db::Savepoint item(c);
            std::vector<db::Write> writes{insert("A"),
                                          {QStringLiteral("INSERT INTO Computer (compTag) VALUES (%1)").arg(mark), {QStringLiteral("B")}},
                                          insert("a"),
                                          insert("C")};
            std::optional<db::WriteFailure> failure = db::executeUntilFailure(c, writes);
            QVERIFY(failure);
            QCOMPARE(failure->index, size_t(2));
            QCOMPARE(failure->error.number(), db::err::DuplicateKey);
            QVERIFY(!db::executeUntilFailure(c, std::span<const db::Write>(writes).subspan(3)));

            // Saves held back: one whose row another workstation changed, one whose
            // row is as read, a new row.
            db::Recordset rows;
            rows.open(QStringLiteral("SELECT * FROM Computer WHERE compTag IN ('A', 'B') ORDER BY compTag"), c,
                      db::adOpenKeyset, db::adLockOptimistic);
            rows.field(QStringLiteral("compName")).setValue(QStringLiteral("first"));
            const std::optional<db::Write> first = rows.updateLater();
            QVERIFY(first && first->mustFindRow);
            rows.moveNext();
            rows.field(QStringLiteral("compName")).setValue(QVariant());
            QVERIFY(!rows.updateLater()); // nothing changed: nothing to write
            rows.field(QStringLiteral("compName")).setValue(QStringLiteral("second"));
            const std::optional<db::Write> second = rows.updateLater();
            rows.addNew();
            rows.field(QStringLiteral("compTag")).setValue(QStringLiteral("D"));
            const std::optional<db::Write> added = rows.updateLater();
            QVERIFY(second && added && !added->mustFindRow);
            QCOMPARE(rows.value(QStringLiteral("compTag")).toString(), QStringLiteral("D"));
            c.execute(QStringLiteral("UPDATE Computer SET compName = 'changed' WHERE compTag = 'A'"));
            writes = {*second, *first, *added};
            failure = db::executeUntilFailure(c, writes);
            QVERIFY(failure);
            QCOMPARE(failure->index, size_t(1));
            QCOMPARE(failure->error.number(), db::err::RowNotLocated);
            item.release();
            QVERIFY(!db::executeUntilFailure(c, {}));
            transaction.commit();
        } catch (const db::Error &e) {
            QFAIL(qPrintable(QStringLiteral("%1 %2").arg(e.number()).arg(e.description())));
        }
        QCOMPARE(db::textRows(c, QStringLiteral("SELECT compTag, compName FROM Computer ORDER BY compTag")),
                 (std::vector<QStringList>{{"A", "changed"}, {"B", "second"}, {"C", "it's; here"}}));

        // Outside a transaction each write stands alone.
        const std::vector<db::Write> writes{insert("E"), insert("e"), insert("F")};
        const std::optional<db::WriteFailure> failure = db::executeUntilFailure(c, writes);
        QVERIFY(failure && failure->index == 1 && failure->error.number() == db::err::DuplicateKey);
        QVERIFY(!c.inTransaction());
        QCOMPARE(countRows(c, QStringLiteral("Computer")), 4L);
    }

    // The items of a long piece of work one after another, each under its own
    // savepoint: released or undone with or without anything run under it, the
    // transaction committed right after one, and a text of several statements run
    // under one.
    void savepointsOneAfterAnother_data() { testdb::addEngineRows(); }
    void savepointsOneAfterAnother()
    {
        CV_OPEN_TEST_DB(t);
        createParentAndChild(t);
        db::Connection &c = t.connection();
        try {
            db::Transaction transaction(c);
            {
                db::Savepoint empty(c);
                empty.release();
            }
            {
                db::Savepoint kept(c);
                c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('A')"));
                kept.release();
            }
            { db::Savepoint nothingToUndo(c); }
            {
                db::Savepoint undone(c);
                c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('B')"));
            }
            {
                db::Savepoint kept(c);
                c.execute(QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES ('C', 'x;y')"));
                CV_EXPECT_ERROR(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('a')")),
                                db::err::DuplicateKey);
                kept.release();
            }
            db::Savepoint last(c);
            c.execute(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag) VALUES ('C')"));
            last.release();
            transaction.commit();
        } catch (const db::Error &e) {
            QFAIL(qPrintable(QStringLiteral("%1 %2").arg(e.number()).arg(e.description())));
        }
        QVERIFY(!c.inTransaction());
        QCOMPARE(db::textRows(c, QStringLiteral("SELECT compTag, compName FROM Computer ORDER BY compTag")),
                 (std::vector<QStringList>{{"A", ""}, {"C", "x;y"}}));
        QCOMPARE(db::textRows(c, QStringLiteral("SELECT cdCompTag FROM ComputerDisk")), (std::vector<QStringList>{{"C"}}));
        // A transaction rolled back takes every item with it.
        try {
            db::Transaction undone(c);
            db::Savepoint item(c);
            c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('D')"));
            item.release();
            db::Savepoint next(c);
        } catch (const db::Error &e) {
            QFAIL(qPrintable(QStringLiteral("%1 %2").arg(e.number()).arg(e.description())));
        }
        QCOMPARE(countRows(c, QStringLiteral("Computer")), 2L);
    }

    // A statement run again with the same text reads and writes as one prepared
    // afresh: with its own values, after its table has gained a column, and without
    // keeping another workstation from writing between its runs.
    void statementsRunAgain_data() { testdb::addEngineRows(); }
    void statementsRunAgain()
    {
        CV_OPEN_TEST_DB(t);
        createParentAndChild(t);
        db::Connection &c = t.connection();
        try {
            for (const char *tag : {"A", "B"}) {
                db::Recordset rs;
                rs.open(QStringLiteral("SELECT * FROM Computer WHERE compTag IS NULL"), c, db::adOpenKeyset,
                        db::adLockOptimistic);
                rs.addNew();
                rs.field(QStringLiteral("compTag")).setValue(QString::fromLatin1(tag));
                rs.field(QStringLiteral("compName")).setValue(QStringLiteral("name ") + QLatin1String(tag));
                rs.update();
            }
            const QString all = QStringLiteral("SELECT * FROM Computer ORDER BY compTag");
            QCOMPARE(db::textRows(c, all), (std::vector<QStringList>{{"A", "name A"}, {"B", "name B"}}));
            // The other connection writes while this one keeps its statements. Had this
            // one kept a lock, the other would wait for it in vain (this thread holds
            // it) and fail: the file's wait for a lock ends in a busy error, and on the
            // server the lock timeout does.
            std::unique_ptr<db::Connection> other = t.connect();
            if (t.isPostgres())
                other->execute(QStringLiteral("SET lock_timeout = '20s'"));
            other->beginTrans();
            other->execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('C')"));
            other->commitTrans();
            c.execute(QStringLiteral("ALTER TABLE Computer ADD compRAM integer"));
            QCOMPARE(db::textRows(c, all),
                     (std::vector<QStringList>{{"A", "name A", ""}, {"B", "name B", ""}, {"C", "", ""}}));
        } catch (const db::Error &e) {
            QFAIL(qPrintable(QStringLiteral("%1 %2").arg(e.number()).arg(e.description())));
        }
    }

    // Another connection holding the database gives a busy error: it may succeed later.
    // A file that is no database is not busy.
    void heldDatabaseIsBusy_data() { testdb::addEngineRows(); }
    void heldDatabaseIsBusy()
    {
        CV_OPEN_TEST_DB(t);
        auto busy = [](auto &&step) {
            try {
                step();
            } catch (const db::Error &e) {
                return e.isBusy();
            }
            return false;
        };
        t.createTable(QStringLiteral("Computer"), {{QStringLiteral("compTag"), ColumnType::Text, 15}});
        CV_CHECK(t.exec(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-1')")));
        std::unique_ptr<db::Connection> other;
        CV_CHECK(other = t.connect());
        if (t.isPostgres()) {
            // A row another connection holds locked.
            CV_CHECK(t.connection().beginTrans());
            CV_CHECK(t.exec(QStringLiteral("SELECT * FROM Computer FOR UPDATE")));
            QVERIFY(busy([&] { other->execute(QStringLiteral("SELECT * FROM Computer FOR UPDATE NOWAIT")); }));
        } else {
            // A change that locks the whole file, readers included (after the wait for it).
            CV_CHECK(t.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(busy([&] { t.connect(); }));
        }
        if (t.isPostgres())
            CV_CHECK(t.connection().rollbackTrans());
        else
            CV_CHECK(t.exec(QStringLiteral("ROLLBACK")));
        other.reset();
        t.connection().close();
        std::unique_ptr<db::Connection> exclusive;
        CV_CHECK(exclusive = t.connect(db::adModeShareExclusive));
        QVERIFY(busy([&] { t.connect(); }));
        QVERIFY(busy([&] { t.connect(db::adModeShareExclusive); }));
    }

    // Opening the file while another workstation commits waits for its commit as every
    // statement does: each open succeeds, however often it meets the other's lock.
    void opensWhileAnotherWorkstationSaves()
    {
        testdb::TestDatabase t(QStringLiteral("sqlite"));
        QVERIFY2(t.ready(), qPrintable(t.failReason()));
        createParentAndChild(t);
        CV_CHECK(t.exec(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-1')")));
        t.connection().close();
        QTemporaryDir dir;
        const QString stopFile = dir.filePath(QStringLiteral("stop"));
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-loop"), t.connectionString(), stopFile});
        QVERIFY(other.waitForStarted());
        while (!other.canReadLine())
            QVERIFY2(other.waitForReadyRead(30000), "the other workstation saved nothing");
        QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));

        QStringList failures;
        for (int i = 0; i < 60; ++i) {
            try {
                db::Connection c;
                c.open(t.connectionString());
                countRows(c, QStringLiteral("ComputerDisk"));
            } catch (const db::Error &e) {
                failures << QString::number(e.number()) + QLatin1Char(' ') + e.description();
            }
        }
        QFile(stopFile).open(QIODevice::WriteOnly);
        QVERIFY(other.waitForFinished(-1));
        QCOMPARE(other.exitCode(), 0);
        const long saves = other.readAll().trimmed().toLong();
        qInfo("the other workstation saved %ld times meanwhile", saves);
        QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + QStringLiteral(" of 60 opens failed, first: ")
                                                + failures.value(0)));
    }

    void exclusiveUse_data() { testdb::addEngineRows(); }
    void exclusiveUse()
    {
        CV_OPEN_TEST_DB(t);
        // While the test's own connection is open, exclusive use is refused...
        CV_EXPECT_ERROR(t.connect(db::adModeShareExclusive), db::err::ExclusiveRefused);
        t.connection().close();
        // ...and once it is closed, granted; meanwhile nobody else gets in.
        std::unique_ptr<db::Connection> exclusive;
        CV_CHECK(exclusive = t.connect(db::adModeShareExclusive));
        CV_EXPECT_ERROR(t.connect(), db::err::Provider);
        exclusive->close();
        CV_CHECK(t.connect());
    }

    // A back-end made by one account and shared since with a group: the lock file the
    // first opening made is still only for its maker's private group. Another account
    // of the shared group is refused with the name of the lock file, rather than
    // going on without a lock, unseen by a command that needs the file alone; the
    // lock file follows the back-end when its owner opens it, and the other account
    // then opens and is seen.
    void aLockFileThatCannotBeOpenedIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("taking another account's part needs root");
        const gid_t ownersGroup = 4301, sharedGroup = 4302, othersGroup = 4303;
        const uid_t other = 65534;
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        const QString lock = db::lockFilePath(path);
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, ownersGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        const QString connectionString = QStringLiteral("provider=SQLite;Data Source=") + path;
        auto attributes = [](const QString &file) {
            const std::optional<db::FileAttributes> a = db::fileAttributes(file);
            return a ? QStringLiteral("%1 %2").arg(a->mode, 4, 8, QLatin1Char('0')).arg(a->group) : QStringLiteral("none");
        };
        CV_CHECK(db::Connection().open(connectionString));
        QCOMPARE(attributes(lock), QStringLiteral("0640 %1").arg(ownersGroup));

        QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), sharedGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive}) {
            const OtherAccount account(other, othersGroup, {sharedGroup});
            QVERIFY(account.ready());
            db::Connection c;
            c.setMode(mode);
            try {
                c.open(connectionString);
                QFAIL("the other account opened the back-end without its lock");
            } catch (const db::Error &e) {
                QVERIFY2(e.description().contains(QLatin1Char('\'') + lock + QLatin1Char('\'')), qPrintable(e.description()));
                QVERIFY2(e.description().contains(QLatin1String("have the account that owns it open the database")),
                         qPrintable(e.description()));
            }
        }

        CV_CHECK(db::Connection().open(connectionString));
        QCOMPARE(attributes(lock), QStringLiteral("0660 %1").arg(sharedGroup));
        db::Connection held;
        {
            const OtherAccount account(other, othersGroup, {sharedGroup});
            QVERIFY(account.ready());
            CV_CHECK(held.open(connectionString));
        }
        db::Connection exclusive;
        exclusive.setMode(db::adModeShareExclusive);
        CV_EXPECT_ERROR(exclusive.open(connectionString), db::err::ExclusiveRefused);
        held.close();

        // Nor does an account go on without a lock file it cannot make.
        QVERIFY(QFile::remove(lock));
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const OtherAccount account(other, othersGroup, {sharedGroup});
        QVERIFY(account.ready());
        try {
            db::Connection().open(connectionString);
            QFAIL("the other account opened the back-end without its lock");
        } catch (const db::Error &e) {
            QVERIFY2(e.description().startsWith(QStringLiteral("The lock file '") + lock + QStringLiteral("' cannot be made")),
                     qPrintable(e.description()));
        }
    }

    // A site put a shared back-end in SQLite's write-ahead log mode. An account of the
    // back-end's group whose own group is another opens it and saves: the log SQLite
    // makes beside it (which holds the database's pages, users' passwords among them)
    // and the log's index take the back-end's group and mode before their first byte,
    // as its journal does, and grant no account more.
    void theLogBesideADatabaseTakesItsGroup()
    {
        if (::geteuid() != 0)
            QSKIP("taking another account's part needs root");
        const uid_t owner = 4310, other = 65534;
        const gid_t sharedGroup = 4302, othersGroup = 4303;
        QTemporaryDir dir;
        const QString path = makeSharedDatabase(dir, owner, sharedGroup, 0777);
        QVERIFY(!path.isEmpty());
        QCOMPARE(putInLogMode(path), QString());
        QCOMPARE(logFilesBeside(path), QStringList());
        const OtherAccount account(other, othersGroup, {sharedGroup});
        QVERIFY(account.ready());
        db::Connection c;
        CV_CHECK(c.open(QStringLiteral("provider=SQLite;Data Source=") + path));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC-2')")));
        QStringList wider;
        for (const char *ending : {"-wal", "-shm"}) {
            const QString name = path + QLatin1String(ending);
            struct stat status {};
            if (::stat(QFile::encodeName(name).constData(), &status) != 0) {
                wider << name + QStringLiteral(": missing");
                continue;
            }
            const mode_t mode = status.st_mode & 07777;
            if ((mode & ~mode_t(0660)) != 0 || (status.st_gid != sharedGroup && (mode & 070) != 0))
                wider << QStringLiteral("%1: mode %2, group %3").arg(name).arg(mode, 4, 8, QLatin1Char('0')).arg(status.st_gid);
        }
        QVERIFY2(wider.isEmpty(), qPrintable(wider.join(QStringLiteral(", "))));
    }

    // Any account of the group may put a link in the shared folder under a name the
    // program opens there, pointing at a file of the account that opens the back-end
    // next (its settings file with the server password, or, for root, a file of the
    // system). The back-end is refused with the link named, and the file it points at
    // keeps its bytes, mode, owner and group.
    void aLinkBesideTheDatabaseIsNotFollowed_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("secondName");
        QTest::addColumn<bool>("asRoot");
        for (const char *ending : {".lck", "-journal", "-wal"}) {
            QTest::addRow("%s, as root", ending) << QString::fromLatin1(ending) << false << true;
            QTest::addRow("%s, as another account", ending) << QString::fromLatin1(ending) << false << false;
        }
        // A second name of the file, as root may make one anywhere and an account of
        // a file it may write.
        QTest::newRow(".lck, a second name, as root") << QStringLiteral(".lck") << true << true;
        QTest::newRow(".lck, a second name, as another account") << QStringLiteral(".lck") << true << false;
    }
    void aLinkBesideTheDatabaseIsNotFollowed()
    {
        QFETCH(QString, ending);
        QFETCH(bool, secondName);
        QFETCH(bool, asRoot);
        if (::geteuid() != 0)
            QSKIP("taking another account's part needs root");
        const uid_t owner = 4310, other = 65534;
        const gid_t sharedGroup = 4302, othersGroup = 4303;
        QTemporaryDir dir, elsewhere;
        const QString path = makeSharedDatabase(dir, owner, sharedGroup, 0777);
        QVERIFY(!path.isEmpty());
        const QString secret = elsewhere.filePath(QStringLiteral("cv_ini.mdb"));
        QFile f(secret);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the server password");
        f.close();
        const uid_t victim = asRoot ? 0 : other;
        QCOMPARE(::chown(QFile::encodeName(secret).constData(), victim, asRoot ? 0 : othersGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
        QCOMPARE(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755), 0);
        const QString link = QFileInfo(path).canonicalFilePath() + ending;
        if (secondName)
            QCOMPARE(::link(QFile::encodeName(secret).constData(), QFile::encodeName(link).constData()), 0);
        else
            QCOMPARE(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(link).constData()), 0);
        const QString before = fileState(secret);

        for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive}) {
            std::optional<OtherAccount> account;
            if (!asRoot) {
                account.emplace(other, othersGroup, std::vector<gid_t>{sharedGroup});
                QVERIFY(account->ready());
            }
            const QString refusal = openingRefusal(path, mode);
            account.reset();
            QVERIFY2(refusal.contains(QLatin1Char('\'') + link + QLatin1Char('\'')), qPrintable(refusal));
            QCOMPARE(fileState(secret), before);
        }
        QVERIFY(secondName ? QFileInfo(link).isFile() : QFileInfo(link).isSymLink());
    }

    // A back-end copied to a CD, an image or a read-only share, with or without the
    // lock file it had, in the rollback journal's mode or left in the write-ahead
    // log's (no log beside it): read by root and by an account without write bits
    // there alike (whose refused writes the system reports as refused rights, not as
    // the medium's), and never had alone, since no one can be seen using it: that is
    // refused at once, as the medium's refusal. A lock file there that the account may
    // not read cannot be changed there: refused at once too, with advice for
    // read-only media.
    void readOnlyMediaAreRead_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::addColumn<QString>("lockFile"); // "none", "readable" or "unreadable"
        QTest::addColumn<bool>("inLogMode");   // left in SQLite's write-ahead log mode, no log beside it
        QTest::newRow("as root, with its lock file") << true << "readable" << false;
        QTest::newRow("as root, without a lock file") << true << "none" << false;
        QTest::newRow("as an account without write bits, with its lock file") << false << "readable" << false;
        QTest::newRow("as an account without write bits, without a lock file") << false << "none" << false;
        QTest::newRow("as an account without write bits, its lock file unreadable") << false << "unreadable" << false;
        QTest::newRow("as root, in the write-ahead log's mode") << true << "readable" << true;
        QTest::newRow("as an account without write bits, in the write-ahead log's mode") << false << "none" << true;
    }
    void readOnlyMediaAreRead()
    {
        QFETCH(bool, asRoot);
        QFETCH(QString, lockFile);
        QFETCH(bool, inLogMode);
        // The medium is the test's folder mounted read-only over itself, seen by this
        // thread alone.
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            QSKIP("mounting a read-only medium needs root");
        const uid_t owner = 4310, other = 65534;
        const gid_t sharedGroup = 4302, othersGroup = 4303;
        QTemporaryDir dir;
        const QString path = makeSharedDatabase(dir, owner, sharedGroup, 0755);
        QVERIFY(!path.isEmpty());
        const QString lock = db::lockFilePath(path);
        const QString connectionString = QStringLiteral("provider=SQLite;Data Source=") + path;
        if (lockFile != QLatin1String("none"))
            CV_CHECK(db::Connection().open(connectionString));
        QCOMPARE(QFileInfo::exists(lock), lockFile != QLatin1String("none"));
        if (inLogMode)
            QCOMPARE(putInLogMode(path), QString());
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        if (lockFile != QLatin1String("none"))
            QCOMPARE(::chmod(QFile::encodeName(lock).constData(), lockFile == QLatin1String("readable") ? 0644 : 0600), 0);
        const QByteArray folder = QFile::encodeName(dir.path());
        QCOMPARE(::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr), 0);
        const auto unmount = qScopeGuard([&] { ::umount2(folder.constData(), MNT_DETACH); });
        QCOMPARE(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        std::optional<OtherAccount> account;
        if (!asRoot) {
            account.emplace(other, othersGroup, std::vector<gid_t>{sharedGroup});
            QVERIFY(account->ready());
        }

        // Empty when exclusive use is refused as the medium's: before any lock is tried.
        auto exclusiveUse = [&]() -> QString {
            db::Connection exclusive;
            exclusive.setMode(db::adModeShareExclusive);
            try {
                exclusive.open(connectionString);
            } catch (const db::Error &e) {
                if (e.number() == db::err::ExclusiveRefused && e.description().contains(QLatin1String("it is on a read-only medium")))
                    return {};
                return QStringLiteral("refused with %1: %2").arg(e.number()).arg(e.description());
            }
            return QStringLiteral("had alone");
        };
        if (lockFile == QLatin1String("unreadable")) {
            const QString refusal = openingRefusal(path);
            QVERIFY2(refusal.startsWith(QStringLiteral("The lock file '") + lock + QStringLiteral("' cannot be opened")),
                     qPrintable(refusal));
            QVERIFY2(refusal.contains(QLatin1String("read-only medium")), qPrintable(refusal));
            QCOMPARE(exclusiveUse(), QString());
            return;
        }
        db::Connection c;
        CV_CHECK(c.open(connectionString));
        QCOMPARE(countRows(c, QStringLiteral("Computer")), 1L);
        {
            db::Connection second;
            CV_CHECK(second.open(connectionString));
        }
        QCOMPARE(exclusiveUse(), QString());
        c.close();
        QCOMPARE(exclusiveUse(), QString());
    }

    // A workstation account that may not make files in the back-end's folder could
    // not save (its journal is made there): refused at the start with the folder's
    // name, whether or not the lock file is there already.
    void aFolderThatMayNotBeWrittenIsRefused_data()
    {
        QTest::addColumn<bool>("lockFileThere");
        QTest::newRow("lock file there") << true;
        QTest::newRow("no lock file") << false;
    }
    void aFolderThatMayNotBeWrittenIsRefused()
    {
        QFETCH(bool, lockFileThere);
        if (::geteuid() != 0)
            QSKIP("taking another account's part needs root");
        const uid_t owner = 4310, other = 65534;
        const gid_t sharedGroup = 4302, othersGroup = 4303;
        QTemporaryDir dir;
        const QString path = makeSharedDatabase(dir, owner, sharedGroup, 0755);
        QVERIFY(!path.isEmpty());
        if (lockFileThere)
            CV_CHECK(db::Connection().open(QStringLiteral("provider=SQLite;Data Source=") + path));
        QCOMPARE(QFileInfo::exists(db::lockFilePath(path)), lockFileThere);
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive}) {
            const OtherAccount account(other, othersGroup, {sharedGroup});
            QVERIFY(account.ready());
            const QString refusal = openingRefusal(path, mode);
            QVERIFY2(refusal.contains(QLatin1Char('\'') + folder + QLatin1Char('\'')), qPrintable(refusal));
        }
        // The folder made writable for the group lets the account in.
        QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), owner, sharedGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0770), 0);
        const OtherAccount account(other, othersGroup, {sharedGroup});
        QVERIFY(account.ready());
        QCOMPARE(openingRefusal(path), QString());
    }

    // A back-end file that an account of its group may read but not write (mode 0640)
    // would fail at that account's first save: refused at the start with the file's
    // name, in either mode, and nothing is made beside it.
    void aDatabaseThatMayNotBeWrittenIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("taking another account's part needs root");
        const uid_t owner = 4310, other = 65534;
        const gid_t sharedGroup = 4302, othersGroup = 4303;
        QTemporaryDir dir;
        const QString path = makeSharedDatabase(dir, owner, sharedGroup, 0770);
        QVERIFY(!path.isEmpty());
        QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), owner, sharedGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive}) {
            const OtherAccount account(other, othersGroup, {sharedGroup});
            QVERIFY(account.ready());
            const QString refusal = openingRefusal(path, mode);
            QVERIFY2(refusal.contains(QLatin1Char('\'') + path + QLatin1Char('\'')), qPrintable(refusal));
            QVERIFY(!QFileInfo::exists(db::lockFilePath(path)));
        }
        // Writable for the group, it lets the account in.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        const OtherAccount account(other, othersGroup, {sharedGroup});
        QVERIFY(account.ready());
        QCOMPARE(openingRefusal(path), QString());
    }

    // A folder and back-end shared with an account through an ACL, outside the
    // back-end's group: the lock file that account makes cannot be given the group and
    // stays its own, as made (mode 0600). The back-end's owner, refused it, is told
    // what it can do: remove it, after which its next opening makes it anew.
    void aLockFileLeftToAnAccountOfAnAclIsToBeRemoved()
    {
        if (::geteuid() != 0)
            QSKIP("taking another account's part needs root");
        const uid_t owner = 4310, granted = 4320;
        const gid_t sharedGroup = 4302, grantedsGroup = 4321;
        QTemporaryDir dir;
        const QString path = makeSharedDatabase(dir, owner, sharedGroup, 0770);
        QVERIFY(!path.isEmpty());
        QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), owner, sharedGroup), 0);
        QVERIFY(grantByAcl(dir.path(), granted, 07));
        QVERIFY(grantByAcl(path, granted, 06));
        const QString lock = db::lockFilePath(path);
        {
            const OtherAccount account(granted, grantedsGroup, {});
            QVERIFY(account.ready());
            QCOMPARE(openingRefusal(path), QString());
        }
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(lock).constData(), &status), 0);
        QCOMPARE(status.st_uid, granted);
        QCOMPARE(status.st_mode & 07777, mode_t(0600));

        const OtherAccount account(owner, sharedGroup, {sharedGroup});
        QVERIFY(account.ready());
        const QString refusal = openingRefusal(path);
        QVERIFY2(refusal.startsWith(QStringLiteral("The lock file '") + lock + QStringLiteral("' cannot be opened")),
                 qPrintable(refusal));
        QVERIFY2(refusal.contains(QLatin1String("Remove it while no one uses the database; the next opening makes it anew.")),
                 qPrintable(refusal));
        QVERIFY(QFile::remove(lock));
        QCOMPARE(openingRefusal(path), QString());
    }

    // A lock file refused to an account of the back-end is refused with what can be
    // read of it and of the back-end: a lock file made while the back-end was its
    // owner's alone (0600), before the README's chgrp and chmod shared it, is still
    // for that account alone until the owner opens the back-end again; one that has
    // the back-end's group and mode refuses an account granted the back-end by an ACL,
    // outside that group. The message names that cause and a remedy, and the remedy,
    // once done, lets the account in.
    void aRefusedLockFileIsToldByItsCause_data()
    {
        QTest::addColumn<bool>("madeWhileOwnersAlone");
        QTest::addColumn<QString>("remedy");
        QTest::newRow("made while the back-end was its owner's alone, the owner opens it")
            << true << "have the database's owner open the database once";
        QTest::newRow("made while the back-end was its owner's alone, removed")
            << true << "remove it while no one uses the database";
        QTest::newRow("an account outside the back-end's group, given the group") << false << "give this account the database's group";
        QTest::newRow("an account outside the back-end's group, a default ACL for the folder")
            << false << "give the database's folder a default ACL for this account";
    }
    void aRefusedLockFileIsToldByItsCause()
    {
        QFETCH(bool, madeWhileOwnersAlone);
        QFETCH(QString, remedy);
        if (::geteuid() != 0)
            QSKIP("taking another account's part needs root");
        const uid_t owner = 4310, colleague = 4311, granted = 4320;
        const gid_t ownersGroup = 4301, sharedGroup = 4302, grantedsGroup = 4321;
        QTemporaryDir dir;
        const QString path = makeSharedDatabase(dir, owner, sharedGroup, 0770);
        QVERIFY(!path.isEmpty());
        const QString lock = db::lockFilePath(path);
        QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), owner, sharedGroup), 0);
        auto openAs = [&](uid_t user, gid_t group, const std::vector<gid_t> &groups) {
            const OtherAccount account(user, group, groups);
            return account.ready() ? openingRefusal(path) : QStringLiteral("could not take the account's part");
        };
        uid_t refused = colleague;
        gid_t refusedsGroup = sharedGroup;
        if (madeWhileOwnersAlone) {
            // The owner's alone when first opened; then shared as the README says.
            QCOMPARE(::chown(QFile::encodeName(path).constData(), owner, ownersGroup), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
            QCOMPARE(openAs(owner, ownersGroup, {ownersGroup, sharedGroup}), QString());
            QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), sharedGroup), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        } else {
            refused = granted;
            refusedsGroup = grantedsGroup;
            QVERIFY(grantByAcl(dir.path(), granted, 07));
            QVERIFY(grantByAcl(path, granted, 06));
            QCOMPARE(openAs(owner, ownersGroup, {ownersGroup, sharedGroup}), QString());
            struct stat status {};
            QCOMPARE(::stat(QFile::encodeName(lock).constData(), &status), 0);
            QCOMPARE(status.st_mode & 07777, mode_t(0660));
            QCOMPARE(status.st_gid, sharedGroup);
        }
        const QString refusal = openAs(refused, refusedsGroup, {refusedsGroup});
        QVERIFY2(refusal.startsWith(QStringLiteral("The lock file '") + lock + QStringLiteral("' cannot be opened")),
                 qPrintable(refusal));
        const QString cause = madeWhileOwnersAlone ? QStringLiteral("made while the database was its owner's alone")
                                                   : QStringLiteral("this account is not in the database's group");
        QVERIFY2(refusal.contains(cause), qPrintable(refusal));
        QVERIFY2(refusal.contains(remedy), qPrintable(refusal));

        std::vector<gid_t> refusedsGroups{refusedsGroup};
        if (remedy.contains(QLatin1String("owner open"))) {
            QCOMPARE(openAs(owner, ownersGroup, {ownersGroup, sharedGroup}), QString());
        } else if (remedy.contains(QLatin1String("remove it"))) {
            QVERIFY(QFile::remove(lock));
        } else if (remedy.contains(QLatin1String("group"))) {
            refusedsGroups.push_back(sharedGroup);
        } else {
            // The lock file an account of the group makes next takes that ACL.
            QVERIFY(grantByAcl(dir.path(), granted, 07, true));
            QVERIFY(refusal.contains(QLatin1String("remove the lock file while no one uses the database")));
            QVERIFY(QFile::remove(lock));
            QCOMPARE(openAs(colleague, sharedGroup, {sharedGroup}), QString());
        }
        QCOMPARE(openAs(refused, refusedsGroup, refusedsGroups), QString());
    }

    // Two workstation accounts of the group open a back-end that has no lock file yet
    // at the same moment, over and over: the lock file one of them makes is its own
    // until it has the back-end's mode, and the other, opening it meanwhile, still
    // gets in.
    void twoAccountsOpenANewDatabaseAtOnce()
    {
        if (::geteuid() != 0)
            QSKIP("taking another account's part needs root");
        const uid_t first = 4311, second = 4312;
        const gid_t sharedGroup = 4302;
        QTemporaryDir dir;
        const QString path = makeSharedDatabase(dir, first, sharedGroup, 0777);
        QVERIFY(!path.isEmpty());
        // Both accounts are of the shared group alone; each thread takes one's part.
        const OtherAccount groups(0, 0, {sharedGroup});
        QVERIFY(groups.ready());
        constexpr int Rounds = 300;
        QStringList refusals;
        for (int round = 0; round < Rounds; ++round) {
            QFile::remove(db::lockFilePath(path));
            std::barrier start(2);
            QString refused[2];
            auto open = [&](int i, uid_t user) {
                ::setfsgid(sharedGroup);
                ::setfsuid(user);
                start.arrive_and_wait();
                refused[i] = openingRefusal(path);
            };
            std::thread a(open, 0, first), b(open, 1, second);
            a.join();
            b.join();
            for (const QString &r : refused)
                if (!r.isEmpty())
                    refusals << QStringLiteral("round %1: %2").arg(round).arg(r);
        }
        QVERIFY2(refusals.isEmpty(), qPrintable(QStringLiteral("%1 of %2 rounds refused an account, first: ")
                                                    .arg(refusals.size())
                                                    .arg(Rounds)
                                                + refusals.value(0)));
    }

    // A client that is no workstation of the program keeps exclusive use out as well:
    // a psql session of the program's login, or of another login, whose session the
    // program's login sees only in part (the server hides what kind of process it is).
    void exclusiveUseCountsEveryClient_data()
    {
        QTest::addColumn<bool>("otherLogin");
        QTest::newRow("the same login") << false;
        QTest::newRow("another login") << true;
    }
    void exclusiveUseCountsEveryClient()
    {
        QFETCH(bool, otherLogin);
        TestDatabase t(QStringLiteral("postgres"));
        if (!t.failReason().isEmpty())
            QFAIL(qPrintable(t.failReason()));
        if (!t.ready())
            QSKIP(qPrintable(t.skipReason()));
        const QString database = t.connection().defaultDatabase();
        db::Connection admin;
        CV_CHECK(admin.open(testdb::serverParameters()));
        const QString login = QStringLiteral("cv_client_%1").arg(QCoreApplication::applicationPid());
        QString parameters = t.connectionString();
        if (otherLogin) {
            CV_CHECK(admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(login)));
            parameters += QStringLiteral(" user=") + login;
        }
        const auto dropLogin = qScopeGuard([&] {
            try {
                if (otherLogin)
                    admin.execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
            } catch (const db::Error &e) {
                qWarning("could not drop %s: %s", qPrintable(login), qPrintable(e.description()));
            }
        });
        // psql connects at once and then waits for commands on its input.
        QProcess psql;
        psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"), parameters});
        QVERIFY2(psql.waitForStarted(), "psql could not be started");
        const auto endPsql = qScopeGuard([&] {
            psql.closeWriteChannel();
            psql.waitForFinished(10000);
        });
        auto psqlSessions = [&] {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'psql' "
                                   "AND datname = %1")
                        .arg(db::Dialect::textLiteral(database)),
                    admin);
            return rs.field(0).value().toInt();
        };
        QTRY_COMPARE_WITH_TIMEOUT(psqlSessions(), 1, 10000);

        t.connection().close();
        CV_EXPECT_ERROR(t.connect(db::adModeShareExclusive), db::err::ExclusiveRefused);
        psql.closeWriteChannel();
        QVERIFY(psql.waitForFinished(-1));
        std::unique_ptr<db::Connection> exclusive;
        CV_CHECK(exclusive = t.connect(db::adModeShareExclusive));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--save-loop"))
        return saveLoop(args.at(2), args.at(3));
    TestConnection test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_connection.moc"
