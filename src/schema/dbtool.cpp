// corvane-dbtool: makes back-ends for the program.
//
//   corvane-dbtool create-file <path> [--sample] [--tt <tt.txt>]
//   corvane-dbtool create-local <path>
//   corvane-dbtool create-server "<connection string>" [--tt <tt.txt>]
//   corvane-dbtool copy-to-server <back-end file> "<connection string>"
//   corvane-dbtool prepare-reports "<connection string>"
//   corvane-dbtool reserve-locks "<connection string of a superuser>" <login>...
//   corvane-dbtool --help

#include "backend_builder.h"
#include "connection.h"
#include "error.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

namespace {

// The program's login must not be a superuser: a report's SQL could then do
// anything on the server that its own role does not forbid. Nor should a report's
// SQL reach the locks by which the workstations know of each other.
void warnOfSuperuser(const QString &connectionString)
{
    try {
        db::Connection connection;
        connection.open(connectionString);
        if (connection.isSuperuserLogin())
            std::fputs("corvane-dbtool: warning: the login is a superuser of the server. Give the workstations a "
                       "login without superuser rights that owns the back-end's tables.\n",
                       stderr);
        const QString locks = connection.userQueryLockProblem();
        if (!locks.isEmpty())
            std::fprintf(stderr, "corvane-dbtool: warning: %s\n", qPrintable(locks));
    } catch (const db::Error &) {
        // The work is done; a connection that fails now says nothing of the login.
    }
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
               "      the role a report's own SQL runs under, in a PostgreSQL back-end made without it\n"
               "  corvane-dbtool reserve-locks \"<connection string of a superuser>\" <login>...\n"
               "      keeps a report's own SQL from the locks by which the workstations know of each\n"
               "      other: only the logins named, every login the workstations use, may take them;\n"
               "      run once per back-end database by a superuser of the server\n"
               "The connection string is the program's: driver={PostgreSQL};server=host[:port];uid=…;pwd=…;database=…\n"
               "(a value holding \";\" is written in braces, \"}\" doubled: pwd={a;b}}c} for a;b}c)\n"
               "The login is the one every workstation uses. It must not be a superuser, and it needs the\n"
               "right to create roles (CREATEROLE) while the back-end is made, for the role that a\n"
               "report's SQL runs under (\"<database>_report\", which may only read the program's tables);\n"
               "or a superuser makes that role first: CREATE ROLE \"<database>_report\" NOLOGIN;\n"
               "GRANT \"<database>_report\" TO <login>;\n",
               to);
    return exitCode;
}

int usage()
{
    return usage(stderr, 2);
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
        else
            return usage();
        if (command == QLatin1String("create-server") || command == QLatin1String("copy-to-server")
            || command == QLatin1String("prepare-reports"))
            warnOfSuperuser(args.last());
    } catch (const db::Error &e) {
        std::fprintf(stderr, "corvane-dbtool: %s (error %ld)\n", qPrintable(e.description()), e.number());
        return 1;
    }
    return 0;
}
