// corvane-dbtool: makes back-ends for the program.
//
//   corvane-dbtool create-file <path> [--sample] [--tt <tt.txt>]
//   corvane-dbtool create-local <path>
//   corvane-dbtool create-server "<connection string>" [--tt <tt.txt>]
//   corvane-dbtool copy-to-server <back-end file> "<connection string>"
//   corvane-dbtool --help

#include "backend_builder.h"
#include "error.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

namespace {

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
               "The connection string is the program's: driver={PostgreSQL};server=host[:port];uid=…;pwd=…;database=…\n"
               "(a value holding \";\" is written in braces, \"}\" doubled: pwd={a;b}}c} for a;b}c)\n",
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
        else
            return usage();
    } catch (const db::Error &e) {
        std::fprintf(stderr, "corvane-dbtool: %s (error %ld)\n", qPrintable(e.description()), e.number());
        return 1;
    }
    return 0;
}
