// corvane-dbtool: makes back-ends for the program.
//
//   corvane-dbtool create-file <path> [--sample] [--tt <tt.txt>]
//   corvane-dbtool create-local <path>
//   corvane-dbtool create-server "<connection string>" [--tt <tt.txt>]
//   corvane-dbtool copy-to-server <back-end file> "<connection string>"
//   corvane-dbtool prepare-reports "<connection string>"
//   corvane-dbtool reserve-locks "<connection string of a superuser>" <login>...
//   corvane-dbtool grant-login "<administrator's connection string>" <login>
//   corvane-dbtool --help

#include "backend_builder.h"
#include "connection.h"
#include "connection_string.h"
#include "error.h"
#include "server_login.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

// The password of a server login, typed on the terminal the tool runs on, without
// echo; false when the tool does not run on a terminal.
bool askForPassword(const QString &login, QByteArray &password)
{
    if (!isatty(STDIN_FILENO))
        return false;
    // What is typed is no longer shown before the question is asked.
    termios shown{};
    const bool quiet = tcgetattr(STDIN_FILENO, &shown) == 0;
    if (quiet) {
        termios hidden = shown;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
    }
    std::fprintf(stderr, "Password of the login %s: ", qPrintable(login));
    std::fflush(stderr);
    char *line = nullptr;
    size_t capacity = 0;
    const ssize_t length = getline(&line, &capacity, stdin);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSANOW, &shown);
    std::fputc('\n', stderr);
    if (length > 0)
        password = QByteArray(line, length - (line[length - 1] == '\n' ? 1 : 0));
    if (line)
        explicit_bzero(line, capacity);
    std::free(line);
    return length >= 0;
}

// What a workstation login may do on the server beyond its needs, which a report's
// author could turn against the server, and whether a report's SQL may still reach
// the locks by which the workstations know of each other: said after the work, which
// it does not stop.
void warnOfRisks(const QString &connectionString, const QString &login)
{
    QStringList risks;
    QString locks, who = QStringLiteral("the login");
    try {
        db::Connection connection;
        connection.open(connectionString);
        risks = db::loginRisks(connection, login);
        locks = connection.userQueryLockProblem();
        if (!login.isEmpty())
            who += QLatin1Char(' ') + db::printedName(connection, login);
    } catch (const db::Error &) {
        // The work is done; a connection that fails now says nothing of the login.
        return;
    }
    if (risks.contains(QLatin1String("SUPERUSER")))
        std::fprintf(stderr, "corvane-dbtool: warning: %s is a superuser of the server. Give the workstations a "
                             "login without superuser rights.\n",
                     qPrintable(who));
    else if (!risks.isEmpty())
        std::fprintf(stderr, "corvane-dbtool: warning: %s has rights a workstation does not need (%s), with which it "
                             "could read the server's files or run its programs. Give the workstations a login "
                             "without them.\n",
                     qPrintable(who), qPrintable(risks.join(QLatin1String(", "))));
    if (!locks.isEmpty())
        std::fprintf(stderr, "corvane-dbtool: warning: %s\n", qPrintable(locks));
}

// The usage text: on standard output and success when asked for, on standard error
// and failure after a command line the tool cannot use.
int usage(std::FILE *to, int exitCode)
{
    std::fputs("usage:\n"
               "  corvane-dbtool create-file <path> [--sample] [--tt <tt.txt>]\n"
               "      a new SQLite back-end file at the current version (with sample data)\n"
               "  corvane-dbtool create-local <path>\n"
               "      a new, empty local settings file (cv_ini.mdb)\n"
               "  corvane-dbtool create-server \"<connection string>\" [--tt <tt.txt>]\n"
               "      the back-end tables and first rows in an empty PostgreSQL database\n"
               "  corvane-dbtool copy-to-server <back-end file> \"<connection string>\"\n"
               "      the tables in an empty PostgreSQL database, filled from a SQLite back-end\n"
               "  corvane-dbtool prepare-reports \"<connection string>\"\n"
               "      the role a report's own SQL runs under, in a PostgreSQL back-end made without it,\n"
               "      or repaired; then checked as the program checks it: while it is not fit, the tool\n"
               "      says what remains and what ends it, and fails\n"
               "  corvane-dbtool reserve-locks \"<connection string of a superuser>\" <login>...\n"
               "      keeps a report's own SQL from the locks by which the workstations know of each\n"
               "      other: only the logins named, every login the workstations use, may take them;\n"
               "      run once per back-end database by a superuser of the server\n"
               "  corvane-dbtool grant-login \"<administrator's connection string>\" <login>\n"
               "      gives another login what a workstation needs of a PostgreSQL back-end; where the\n"
               "      back-end's locks are reserved, also those, which only a superuser may give\n"
               "The connection string is the program's: driver={PostgreSQL};server=host[:port];uid=…;database=…\n"
               "The login's password is best left out of it (every account may read the tool's arguments\n"
               "while it runs): it is taken from PGPASSWORD or the client library's password file\n"
               "(~/.pgpass, or the file PGPASSFILE names), or asked for on the terminal. A pwd=… given\n"
               "serves, with a warning (a value holding \";\" is written in braces, \"}\" doubled: pwd={a;b}}c}).\n"
               "create-server, copy-to-server and prepare-reports run with the login that owns the\n"
               "back-end's tables (prepare-reports also with a superuser's, acting as that login).\n"
               "No workstation login may be a superuser or make roles (CREATEROLE),\n"
               "nor be a member of pg_read_server_files, pg_write_server_files or\n"
               "pg_execute_server_program. A superuser makes, once, the role that a report's SQL runs\n"
               "under (\"<database>_report\", which may only read the program's tables) before\n"
               "create-server or copy-to-server, its name in double quotes as written here:\n"
               "  CREATE ROLE \"<database>_report\" NOLOGIN; GRANT \"<database>_report\" TO <owner>;\n"
               "For a database name longer than 56 bytes the role's name is shortened, with a digest\n"
               "of the whole name, and a database holding back-ends in more than one schema gives each\n"
               "a role of its own: create-server, copy-to-server and prepare-reports print the\n"
               "statements.\n"
               "grant-login runs as a superuser (or a login that may grant the program's tables and\n"
               "that role) on the back-end's database.\n",
               to);
    return exitCode;
}

int usage()
{
    return usage(stderr, 2);
}

// Runs one command; the tool's exit code.
int run(const QString &command, const QStringList &args, bool sample, const QString &tt)
{
    try {
        if (command == QLatin1String("create-file") && args.size() == 1)
            schema::createFileBackEnd(args[0], tt, sample);
        else if (command == QLatin1String("create-local") && args.size() == 1)
            schema::createLocalFile(args[0]);
        else if (command == QLatin1String("create-server") && args.size() == 1)
            schema::createServerBackEnd(args[0], tt);
        else if (command == QLatin1String("copy-to-server") && args.size() == 2)
            schema::copyFileBackEndToServer(args[0], args[1]);
        else if (command == QLatin1String("prepare-reports") && args.size() == 1)
            schema::prepareServerForReports(args[0]);
        else if (command == QLatin1String("reserve-locks") && args.size() >= 2)
            schema::reserveServerLocks(args[0], args.mid(1));
        else if (command == QLatin1String("grant-login") && args.size() == 2)
            schema::grantWorkstationLogin(args[0], args[1]);
        else
            return usage();
        // reserve-locks runs as a superuser, which is no workstation's login.
        if (command == QLatin1String("grant-login"))
            warnOfRisks(args[0], args[1]);
        else if (command == QLatin1String("create-server") || command == QLatin1String("copy-to-server")
                 || command == QLatin1String("prepare-reports"))
            warnOfRisks(args.last(), QString());
    } catch (const db::PasswordNeeded &) {
        throw;
    } catch (const db::SetupError &e) {
        // Nothing was made or granted: the administrator's step, then this command again.
        std::fprintf(stderr, "corvane-dbtool: %s\nThen run corvane-dbtool %s again.\n", qPrintable(e.description()),
                     qPrintable(command));
        return 1;
    } catch (const db::Error &e) {
        std::fprintf(stderr, "corvane-dbtool: %s (error %ld)\n", qPrintable(e.description()), e.number());
        return 1;
    }
    return 0;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool sample = false;
    // The captions file defaults to the one installed beside the tool.
    QString tt = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tt.txt"));
    for (int i = 0; i < args.size();) {
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            return usage(stdout, 0);
        } else if (args[i] == QLatin1String("--sample")) {
            sample = true;
            args.removeAt(i);
        } else if (args[i] == QLatin1String("--tt") && i + 1 < args.size()) {
            tt = args[i + 1];
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    // A password in the server's connection string is among the tool's arguments,
    // which every account of the computer may read while it runs (/proc): it still
    // serves, with a warning.
    const qsizetype server = command == QLatin1String("copy-to-server") ? 1 : 0;
    if (command != QLatin1String("create-file") && command != QLatin1String("create-local") && server < args.size()
        && db::maskPassword(args[server]) != args[server])
        std::fputs("corvane-dbtool: warning: the connection string gives a password, which every account of this "
                   "computer may read among the tool's arguments while it runs. Leave it out: the tool takes the "
                   "password from PGPASSWORD or from the client library's password file (~/.pgpass, or the file "
                   "PGPASSFILE names), or asks for it on the terminal.\n",
                   stderr);
    bool asked = false;
    for (;;) {
        try {
            return run(command, args, sample, tt);
        } catch (const db::PasswordNeeded &e) {
            // Asked for once, when the server asks for it; the client library then
            // takes it from the tool's own environment. Every command makes all or
            // nothing, so it runs again from the start.
            QByteArray password;
            if (!asked && askForPassword(e.login(), password)) {
                asked = true;
                qputenv("PGPASSWORD", password);
                password.fill('\0');
                continue;
            }
            std::fprintf(stderr,
                         "corvane-dbtool: %s (error %ld)\nThe server asks for the password of the login %s. Give it in "
                         "PGPASSWORD or in the client library's password file (~/.pgpass, or the file PGPASSFILE "
                         "names), or run the tool on a terminal, where it asks for it.\n",
                         qPrintable(e.description()), e.number(), qPrintable(e.login()));
            return 1;
        }
    }
}
