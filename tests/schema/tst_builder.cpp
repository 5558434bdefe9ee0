#include "backend_builder.h"
#include "db_fixtures.h"
#include "file_attributes.h"
#include "file_system_stand_in.h"
#include "outside_writer.h"
#include "recordset.h"
#include "schema.h"
#include "secret_values.h"
#include "sqlite_hooks.h"
#include "umask_scope.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <optional>

#include <sys/stat.h>

using testdb::TestDatabase;

namespace {

QString programFolder()
{
    return qEnvironmentVariable("CORVANE_HOME");
}

QString ttFile()
{
    return QDir(programFolder()).filePath(QStringLiteral("tt.txt"));
}

long count(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    return rs.value(QStringLiteral("n")).toInt();
}

long tableCount(db::Connection &c)
{
    return count(c, QStringLiteral("SELECT count(*) AS n FROM pg_tables WHERE schemaname = current_schema()"));
}

QString serverOrSkip()
{
    return testdb::serverParameters();
}

// The names in a folder (links not followed, hidden ones too), each with its bytes.
QStringList namesAndBytes(const QString &folder)
{
    QStringList state;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(QDir(folder).filePath(name));
        state << name + QLatin1Char(' ') + QString::fromLatin1((file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()).toHex());
    }
    return state;
}

}

class TestBuilder : public QObject {
    Q_OBJECT

private slots:
    void installedTemplates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<long>("guests");
        QTest::newRow("empty") << "newdb2000" << 0L;
        QTest::newRow("sample") << "samdb2000" << 1L;
    }
    void installedTemplates()
    {
        QFETCH(QString, name);
        QFETCH(long, guests);
        // Opened on a copy, as the wizard does: the installed file stays untouched.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(QFile::copy(QDir(programFolder()).filePath(name), copy));
        db::Connection c;
        CV_CHECK(c.open(QStringLiteral("provider=SQLite;Data Source=") + copy));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT CVdbVersion FROM CVInit"), c));
        QCOMPARE(rs.recordCount(), 1L);
        QCOMPARE(rs.value(QStringLiteral("CVdbVersion")).toString(), QStringLiteral("5.02"));
        QCOMPARE(count(c, QStringLiteral("SELECT count(*) AS n FROM tbl_user WHERE userID = 'GUEST' AND userPassword IS NULL")), guests);
        QVERIFY(count(c, QStringLiteral("SELECT count(*) AS n FROM tbl_translation")) > 100);
    }

    void serverBackEnd()
    {
        if (serverOrSkip().isEmpty()) {
            if (testdb::serverRequired())
                QFAIL("the test run started PostgreSQL but gave no address");
            QSKIP("no PostgreSQL server was started for this run");
        }
        TestDatabase empty(QStringLiteral("postgres"));
        QVERIFY2(empty.ready(), qPrintable(empty.failReason()));
        CV_CHECK(schema::createServerBackEnd(empty.connectionString(), ttFile()));
        const long tables = tableCount(empty.connection());
        QCOMPARE(tables, long(schema::backEndTables().size()));
        QCOMPARE(count(empty.connection(), QStringLiteral("SELECT count(*) AS n FROM CVInit WHERE CVdbVersion = '5.02'")), 1L);
        // A database that is not empty is refused and left as it was.
        CV_EXPECT_ERROR(schema::createServerBackEnd(empty.connectionString(), ttFile()), db::err::TableExists);
        QCOMPARE(count(empty.connection(), QStringLiteral("SELECT count(*) AS n FROM CVInit")), 1L);

        // The sample back-end moves to a second server database row for row.
        TestDatabase target(QStringLiteral("postgres"));
        QVERIFY2(target.ready(), qPrintable(target.failReason()));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(QFile::copy(QDir(programFolder()).filePath(QStringLiteral("samdb2000")), file));
        CV_CHECK(schema::copyFileBackEndToServer(file, target.connectionString()));
        db::Connection source;
        CV_CHECK(source.open(QStringLiteral("provider=SQLite;Data Source=") + file));
        for (const schema::Table &t : schema::backEndTables()) {
            const QString sql = QStringLiteral("SELECT count(*) AS n FROM ") + t.name;
            QVERIFY2(count(source, sql) == count(target.connection(), sql), qPrintable(t.name));
        }
        QCOMPARE(count(target.connection(), QStringLiteral("SELECT count(*) AS n FROM tbl_user WHERE userID = 'guest' AND ")
                                                + target.connection().dialect().flagTest(QStringLiteral("userAdministrator"), true)),
                 1L);
        // The settings counter goes on after the copied row.
        CV_CHECK(target.connection().execute(QStringLiteral("INSERT INTO CVInit (CVdbVersion) VALUES ('x')")));
    }

    // copy-to-server only reads the back-end file: whether the copy is made or
    // refused, nothing stays beside the file, no lock file either.
    void copyToServerLeavesNothingBeside_data()
    {
        QTest::addColumn<bool>("toServer");
        QTest::newRow("copied") << true;
        QTest::newRow("server unreachable") << false;
    }
    void copyToServerLeavesNothingBeside()
    {
        QFETCH(bool, toServer);
        std::optional<TestDatabase> target;
        QString server = QStringLiteral("driver={PostgreSQL};server=127.0.0.1:1;uid=x;pwd=y;database=z");
        if (toServer) {
            if (serverOrSkip().isEmpty()) {
                if (testdb::serverRequired())
                    QFAIL("the test run started PostgreSQL but gave no address");
                QSKIP("no PostgreSQL server was started for this run");
            }
            target.emplace(QStringLiteral("postgres"));
            QVERIFY2(target->ready(), qPrintable(target->failReason()));
            server = target->connectionString();
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(QFile::copy(QDir(programFolder()).filePath(QStringLiteral("samdb2000")), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QProcess tool;
        tool.start(QDir(programFolder()).filePath(QStringLiteral("corvane-dbtool")),
                   {QStringLiteral("copy-to-server"), file, server});
        QVERIFY(tool.waitForFinished(-1));
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(tool.exitCode() == (toServer ? 0 : 1), qPrintable(err));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{QStringLiteral("CorvanBE.mdb")});
    }

    // A copy of a back-end that another workstation writes while it is copied is of one
    // state of the file. Each of the writer's transactions adds one row to each of
    // three tables, which the copy reads early, midway and late; the writer commits
    // before every statement the copy runs on the file. The copy holds the same number
    // of rows more in each (those of the commits before its reading began), or is
    // refused as busy and leaves nothing on the server; never a mix told as done.
    void copyToServerIsOfOneState_data()
    {
        QTest::addColumn<bool>("logMode");
        QTest::addColumn<bool>("logUsedWhenCopyBegins");
        QTest::addColumn<QString>("checkpoint");
        QTest::newRow("rollback journal") << false << false << QString();
        for (const char *checkpoint : {"", "PASSIVE", "RESTART", "TRUNCATE"}) {
            const QString after = *checkpoint ? QStringLiteral(", a checkpoint %1 after each commit").arg(QLatin1String(checkpoint))
                                              : QString();
            QTest::addRow("log%s", qPrintable(after)) << true << true << QString::fromLatin1(checkpoint);
            QTest::addRow("log unused when the copy begins%s", qPrintable(after))
                << true << false << QString::fromLatin1(checkpoint);
        }
    }
    void copyToServerIsOfOneState()
    {
        QFETCH(bool, logMode);
        QFETCH(bool, logUsedWhenCopyBegins);
        QFETCH(QString, checkpoint);
        if (serverOrSkip().isEmpty()) {
            if (testdb::serverRequired())
                QFAIL("the test run started PostgreSQL but gave no address");
            QSKIP("no PostgreSQL server was started for this run");
        }
        TestDatabase target(QStringLiteral("postgres"));
        QVERIFY2(target.ready(), qPrintable(target.failReason()));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(QFile::copy(QDir(programFolder()).filePath(QStringLiteral("samdb2000")), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        if (logMode)
            QCOMPARE(putInLogMode(file), QString());
        const QStringList written{QStringLiteral("location"), QStringLiteral("Vendor"), QStringLiteral("tbl_translation")};
        const auto counts = [&written](db::Connection &c) {
            QList<long> n;
            for (const QString &table : written)
                n << count(c, QStringLiteral("SELECT count(*) AS n FROM ") + table);
            return n;
        };
        QList<long> before;
        {
            db::Connection source;
            source.setMode(db::adModeRead);
            CV_CHECK(source.open(QStringLiteral("provider=SQLite;Data Source=") + file));
            CV_CHECK(before = counts(source));
        }
        OutsideConnection writer(file);
        if (logUsedWhenCopyBegins)
            QCOMPARE(writer.run(QStringLiteral("SELECT count(*) FROM location")), SQLITE_OK);
        QCOMPARE(QFile::exists(file + QStringLiteral("-shm")), logUsedWhenCopyBegins);
        int commits = 0;
        QList<int> refusals;
        const auto commit = [&] {
            const QString key = QStringLiteral("new %1").arg(++commits);
            const int rc = writer.run(QStringLiteral("BEGIN; INSERT INTO location (location) VALUES ('%1'); "
                                                     "INSERT INTO Vendor (Vendor) VALUES ('%1'); "
                                                     "INSERT INTO tbl_translation (ttTable, ttField) VALUES ('%1', '%1'); "
                                                     "COMMIT")
                                          .arg(key));
            if (rc != SQLITE_OK) {
                refusals << rc;
                writer.run(QStringLiteral("ROLLBACK"));
            } else if (!checkpoint.isEmpty()) {
                writer.run(QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(checkpoint));
            }
        };
        std::optional<db::Error> refused;
        {
            const BeforeStatement between(file, [&](const QString &) { commit(); });
            try {
                schema::copyFileBackEndToServer(file, target.connectionString());
            } catch (const db::Error &e) {
                refused = e;
            }
        }
        // Past the tables the copy reads one by one.
        QVERIFY2(commits > written.size(), qPrintable(QString::number(commits)));
        if (refused) {
            QVERIFY2(refused->isBusy(), qPrintable(QString::number(refused->number()) + QLatin1Char(' ') + refused->description()));
            QCOMPARE(tableCount(target.connection()), 0L);
        } else {
            const QList<long> copied = counts(target.connection());
            const long more = copied[0] - before[0];
            QVERIFY2(more >= 0 && more <= commits - refusals.size(), qPrintable(QString::number(more)));
            for (int i = 1; i < written.size(); ++i)
                QVERIFY2(copied[i] - before[i] == more,
                         qPrintable(QStringLiteral("%1: %2 more, %3: %4 more")
                                        .arg(written[0]).arg(more).arg(written[i]).arg(copied[i] - before[i])));
        }
        // In the rollback journal's mode the writer waits while the copy reads, and is
        // told the file is busy; in the log's mode it commits beside a copy that began
        // while the log was in use.
        QVERIFY(std::all_of(refusals.begin(), refusals.end(), [](int rc) { return rc == SQLITE_BUSY; }));
        QCOMPARE(refusals.isEmpty(), logMode);
        if (logMode && logUsedWhenCopyBegins && refused)
            QFAIL(qPrintable(refused->description()));
    }

    // The tool refuses bad input with a message and a non-zero exit, and leaves nothing half-made.
    void toolRefusesBadInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing back-end file") << QStringList{"copy-to-server", "/nonexistent/CorvanBE.mdb", "driver={PostgreSQL};server=127.0.0.1:1;uid=x;pwd=y;database=z"}
                                               << "Could not find file";
        QTest::newRow("back-end of an older version") << QStringList{"copy-to-server", "@old", "driver={PostgreSQL};server=127.0.0.1:1;uid=x;pwd=y;database=z"}
                                                      << "is not at version 5.02 (it holds version 4.00)";
        QTest::newRow("unreachable server") << QStringList{"create-server", "driver={PostgreSQL};server=127.0.0.1:1;uid=x;pwd=y;database=z"}
                                            << "127.0.0.1";
        QTest::newRow("existing file") << QStringList{"create-file", "@existing"} << "already exists";
        QTest::newRow("missing captions file") << QStringList{"create-file", "@new", "--tt", "/nonexistent/tt.txt"} << "File not found";
        QTest::newRow("unknown command") << QStringList{"make-it-so"} << "usage";
    }
    void toolRefusesBadInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("existing.mdb"));
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        const QString fresh = dir.filePath(QStringLiteral("new.mdb"));
        arguments.replaceInStrings(QStringLiteral("@existing"), existing);
        arguments.replaceInStrings(QStringLiteral("@new"), fresh);
        if (arguments.contains(QStringLiteral("@old"))) {
            const QString old = dir.filePath(QStringLiteral("old.mdb"));
            QVERIFY(QFile::copy(QDir(programFolder()).filePath(QStringLiteral("newdb2000")), old));
            QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
            db::Connection c;
            CV_CHECK(c.open(QStringLiteral("provider=SQLite;Data Source=") + old));
            CV_CHECK(c.execute(QStringLiteral("UPDATE CVInit SET CVdbVersion = '4.00'")));
            arguments.replaceInStrings(QStringLiteral("@old"), old);
        }
        QProcess tool;
        tool.start(QDir(programFolder()).filePath(QStringLiteral("corvane-dbtool")), arguments);
        QVERIFY(tool.waitForFinished(-1));
        QVERIFY(tool.exitCode() != 0);
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(!QFile::exists(fresh));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }

    // Asked for its usage, the tool prints it and succeeds, whatever else the line
    // holds; a line it cannot use prints the usage as an error.
    void toolUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("--help") << QStringList{"--help"} << 0;
        QTest::newRow("-h") << QStringList{"-h"} << 0;
        QTest::newRow("--help after a command") << QStringList{"create-file", "x.mdb", "--help"} << 0;
        QTest::newRow("nothing") << QStringList{} << 2;
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2;
        QTest::newRow("unknown command") << QStringList{"create-everything", "x.mdb"} << 2;
        QTest::newRow("missing path") << QStringList{"create-file"} << 2;
        QTest::newRow("locks reserved for no login") << QStringList{"reserve-locks", "host=127.0.0.1 port=1"} << 2;
    }
    void toolUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.start(QDir(programFolder()).filePath(QStringLiteral("corvane-dbtool")), arguments);
        QVERIFY(tool.waitForFinished(-1));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), exitCode);
        const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2((exitCode == 0 ? out : err).startsWith(QLatin1String("usage:\n")), qPrintable(out + err));
        QVERIFY2((exitCode == 0 ? err : out).isEmpty(), qPrintable(out + err));
        // Nothing was made.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    }

    // Another account of the folder swaps the name of a new back-end for a link to a
    // private database of the account that makes it, beside which that database's lock
    // file is in use by no one: as the file is made, and while the back-end is built
    // in it. Nothing is written into that database, nor made or removed beside it; the
    // making is refused with what the name names now.
    void aNewBackEndSwappedWhileBuiltTouchesNoOtherFile_data()
    {
        QTest::addColumn<QString>("afterOpenOf"); // the swap follows the first open of the back-end's name + this
        QTest::newRow("as it is made") << "";
        QTest::newRow("while it is built") << "-journal";
    }
    void aNewBackEndSwappedWhileBuiltTouchesNoOtherFile()
    {
        QFETCH(QString, afterOpenOf);
        QTemporaryDir dir;
        QTemporaryDir own;
        const QString path = QDir(QFileInfo(dir.path()).canonicalFilePath()).filePath(QStringLiteral("CorvanBE.mdb"));
        const QString victim = QDir(own.path()).filePath(QStringLiteral("private.mdb"));
        QVERIFY(QFile(victim).open(QIODevice::WriteOnly));
        {
            db::Connection c;
            CV_CHECK(c.open(QStringLiteral("provider=SQLite;Data Source=") + victim));
            CV_CHECK(c.execute(QStringLiteral("CREATE TABLE secret (s TEXT)")));
            CV_CHECK(c.execute(QStringLiteral("INSERT INTO secret (s) VALUES ('the maker''s own')")));
        }
        QVERIFY(QFileInfo::exists(db::lockFilePath(victim)));
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        const QStringList before = namesAndBytes(own.path());

        FileSystemStandIn standIn;
        standIn.swapAtOpen = 1;
        standIn.swapOpenOf = path + afterOpenOf;
        standIn.swapName = path;
        standIn.swapLink = victim;
        QProcess tool;
        tool.setProcessEnvironment(standIn.environment());
        tool.start(QDir(programFolder()).filePath(QStringLiteral("corvane-dbtool")), {QStringLiteral("create-file"), path});
        QVERIFY(tool.waitForFinished(-1));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(QFileInfo::exists(path + QStringLiteral(".moved")), "the name was not swapped");

        QCOMPARE(namesAndBytes(own.path()), before);
        QVERIFY2(QFileInfo(path).isSymLink(), "the link put under the name was removed");
        QVERIFY2(tool.exitCode() == 1, qPrintable(err));
        QVERIFY2(err.contains(path) && err.contains(QStringLiteral("a link to '%1'").arg(victim)), qPrintable(err));
    }

    // The local settings file holds the server login's password: the tool makes it
    // for its owner and group only, whatever the umask lets every other account have.
    void localSettingsFileIsNotForOthers()
    {
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("cv_ini.mdb"));
        const UmaskScope umask(022);
        QProcess tool;
        tool.start(QDir(programFolder()).filePath(QStringLiteral("corvane-dbtool")), {QStringLiteral("create-local"), local});
        QVERIFY(tool.waitForFinished(-1));
        QCOMPARE(tool.exitCode(), 0);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(local).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0640));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("cv_ini.mdb")}));
    }

    // A connection string the tool cannot use is named in its message without its
    // password; the rest of what it names, such as the server, stays.
    void toolNeverPrintsThePassword_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unknown driver") << QStringList{"create-server", "driver={Oracle};server=h;uid=x;pwd=Pa55w0rd;database=z"}
                                        << "server=h;uid=x;pwd=****;database=z";
        QTest::newRow("bare ; in the password")
            << QStringList{"create-server", "driver={PostgreSQL};server=h;uid=x;pwd=Pa55;w0rd;database=z"}
            << "server=h;uid=x;pwd=****;database=z";
        QTest::newRow("unreachable server")
            << QStringList{"copy-to-server", "@sample", "driver={PostgreSQL};server=127.0.0.1:1;uid=x;pwd={Pa55;w0rd};database=z"}
            << "\"127.0.0.1\"";
        QTest::newRow("libpq parameters") << QStringList{"create-server", "host=127.0.0.1 port=1 password=Pa55 w0rd"}
                                          << "\"****\"";
        QTest::newRow("libpq parameters, the password first")
            << QStringList{"create-server", "password=Pa55w0rd host=[::1 port=1"} << "\"[::1\"";
        QTest::newRow("URI, @ in the password") << QStringList{"create-server", "postgresql://x:Pa55@w0rd@127.0.0.1:1/z"}
                                                << "postgresql://x:****@127.0.0.1:1/z";
        QTest::newRow("URI, password parameter")
            << QStringList{"create-server", "postgresql://x@127.0.0.1:1/z?password=Pa55&w0rd"}
            << "postgresql://x@127.0.0.1:1/z?password=****";
        QTest::newRow("URI, [ not closed") << QStringList{"create-server", "postgresql://x:Pa55w0rd@[127.0.0.1:1/z"}
                                           << "postgresql://x:****@[127.0.0.1:1/z";
        QTest::newRow("URI, encoded, several hosts")
            << QStringList{"create-server", "postgres://x:Pa55%77%30rd@dbhost:1,[::1/z?sslmode=disable"}
            << "postgres://x:****@dbhost:1,[::1/z?sslmode=disable";
        // Parameter texts beginning with any parameter or naming them in capitals, and
        // a URI naming the password with an encoded key; the host or user shares
        // letters with the password.
        QTest::newRow("libpq parameters, sslmode first")
            << QStringList{"create-server", "sslmode=require host=w0rd user=u password=Pa55w0rd dbname=x"} << "\"w0rd\"";
        QTest::newRow("libpq parameters, connect_timeout first")
            << QStringList{"create-server", "connect_timeout=3 host=w0rd password=Pa55w0rd"} << "\"w0rd\"";
        QTest::newRow("libpq parameters in capitals") << QStringList{"create-server", "HOST=w0rd PASSWORD=Pa55w0rd"}
                                                      << "\"w0rd PASSWORD=****\"";
        QTest::newRow("libpq parameters capitalised") << QStringList{"create-server", "Host=w0rd Password=Pa55w0rd"}
                                                      << "\"w0rd Password=****\"";
        QTest::newRow("libpq parameters, host named in the password")
            << QStringList{"create-server", "password=Pa55w0rd host=w0rd connect_timeout=3"} << "\"w0rd\"";
        QTest::newRow("URI, encoded key") << QStringList{"create-server", "postgresql://w0rd@[::1/z?pass%77ord=Pa55w0rd"}
                                          << "postgresql://w0rd@[::1/z?pass%77ord=****";
    }
    void toolNeverPrintsThePassword()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, shown);
        arguments.replaceInStrings(QStringLiteral("@sample"), QDir(programFolder()).filePath(QStringLiteral("samdb2000")));
        QProcess tool;
        tool.start(QDir(programFolder()).filePath(QStringLiteral("corvane-dbtool")), arguments);
        QVERIFY(tool.waitForFinished(-1));
        QCOMPARE(tool.exitCode(), 1);
        const QString output = QString::fromLocal8Bit(tool.readAllStandardError() + tool.readAllStandardOutput());
        QVERIFY(output.startsWith(QLatin1String("corvane-dbtool: ")));
        // Printed only once it is known to hold no part of the password, apart from
        // what it shows of the host, which may share letters with it.
        const QString rest = QString(output).remove(shown);
        QVERIFY2(!rest.contains(QLatin1String("Pa55")) && !rest.contains(QLatin1String("w0rd")),
                 "the tool printed the password");
        QVERIFY2(output.contains(shown), qPrintable(output));
    }

    // A password inside another value, in each shape the client library cuts, quotes or
    // names on in its messages: the tool prints its real message without any word of
    // it, and with the value before it.
    void toolNeverPrintsAPasswordInsideAValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("shown");
        for (const testsecrets::SecretCase &c : testsecrets::secretCases())
            QTest::newRow(qPrintable(c.name)) << c.text << c.variable << c.secrets << c.shown;
    }
    void toolNeverPrintsAPasswordInsideAValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, variable);
        QFETCH(QStringList, secrets);
        QFETCH(QString, shown);
        if (text.contains(QLatin1String("@server"))) {
            if (serverOrSkip().isEmpty()) {
                if (testdb::serverRequired())
                    QFAIL("the test run started PostgreSQL but gave no address");
                QSKIP("no PostgreSQL server was started for this run");
            }
            text = testsecrets::withServer(text, serverOrSkip());
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!variable.isEmpty())
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QDir(programFolder()).filePath(QStringLiteral("corvane-dbtool")), {QStringLiteral("create-server"), text});
        QVERIFY(tool.waitForFinished(-1));
        QCOMPARE(tool.exitCode(), 1);
        const QString output = QString::fromLocal8Bit(tool.readAllStandardError() + tool.readAllStandardOutput());
        // Printed only once it is known to hold no word of the password.
        for (const QString &secret : std::as_const(secrets))
            QVERIFY2(!output.contains(secret), qPrintable(QStringLiteral("the tool printed %1").arg(secret)));
        QVERIFY2(output.contains(shown), qPrintable(output));
    }

    void toolRefusesNonEmptyServerDatabase()
    {
        if (serverOrSkip().isEmpty()) {
            if (testdb::serverRequired())
                QFAIL("the test run started PostgreSQL but gave no address");
            QSKIP("no PostgreSQL server was started for this run");
        }
        TestDatabase t(QStringLiteral("postgres"));
        QVERIFY2(t.ready(), qPrintable(t.failReason()));
        CV_CHECK(t.exec(QStringLiteral("CREATE TABLE unrelated (x integer)")));
        QProcess tool;
        tool.start(QDir(programFolder()).filePath(QStringLiteral("corvane-dbtool")),
                   {QStringLiteral("create-server"), t.connectionString()});
        QVERIFY(tool.waitForFinished(-1));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(tool.readAllStandardError()).contains(QLatin1String("not empty")));
        QCOMPARE(tableCount(t.connection()), 1L);
    }
};

QTEST_GUILESS_MAIN(TestBuilder)
#include "tst_builder.moc"
