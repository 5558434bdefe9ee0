#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The environment of a child process that runs with the file-system stand-in
// (file_system_stand_in.cpp, built beside the test programs): each of the settings it
// reads is given only when asked for.
struct FileSystemStandIn {
    bool noTmpFile = false;  // O_TMPFILE refused, as on network and FUSE shares
    QString log;             // where every file made and every mode given is written down
    int killAtWrite = 0;     // the child is killed at its n-th write into a file
    bool noRenameFlags = false; // renameat2 knows no RENAME_NOREPLACE nor RENAME_EXCHANGE
    bool noLink = false;        // no second name for a file (link, linkat)
    int swapAtRename = 0;       // before the child's n-th rename, swapName becomes a link
    QString swapName;           // to swapLink (what was there moves to swapName + ".moved")
    QString swapLink;
    QString swapFile;           // or this file moves to swapName in place of the link
    QString swapRenameTo;       // only renames onto this name are counted, where given
    int swapAtOpen = 0;         // right after the child's n-th open of swapOpenOf (or of
    QString swapOpenOf;         // swapName), swapName becomes a link as above
    QString stopAfterRenameOf;  // the child stops itself right after it renamed this name away
    QString stopBeforeOpenOf;   // the child stops itself right before its first open of this name

    static QString library()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libcorvane_file_system_stand_in.so"));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), library());
        // A build with the sanitizers wants its runtime first; the stand-in goes before it.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("verify_asan_link_order=0"));
        env.insert(QStringLiteral("CORVANE_TEST_NO_TMPFILE"), noTmpFile ? QStringLiteral("1") : QStringLiteral("0"));
        env.insert(QStringLiteral("CORVANE_TEST_FILE_LOG"), log);
        env.insert(QStringLiteral("CORVANE_TEST_KILL_AT_WRITE"), QString::number(killAtWrite));
        env.insert(QStringLiteral("CORVANE_TEST_NO_RENAME_FLAGS"), noRenameFlags ? QStringLiteral("1") : QStringLiteral("0"));
        env.insert(QStringLiteral("CORVANE_TEST_NO_LINK"), noLink ? QStringLiteral("1") : QStringLiteral("0"));
        env.insert(QStringLiteral("CORVANE_TEST_SWAP_AT_RENAME"), QString::number(swapAtRename));
        env.insert(QStringLiteral("CORVANE_TEST_SWAP_NAME"), swapName);
        env.insert(QStringLiteral("CORVANE_TEST_SWAP_LINK"), swapLink);
        env.insert(QStringLiteral("CORVANE_TEST_SWAP_FILE"), swapFile);
        env.insert(QStringLiteral("CORVANE_TEST_SWAP_RENAME_TO"), swapRenameTo);
        env.insert(QStringLiteral("CORVANE_TEST_SWAP_AT_OPEN"), QString::number(swapAtOpen));
        env.insert(QStringLiteral("CORVANE_TEST_SWAP_OPEN_OF"), swapOpenOf);
        env.insert(QStringLiteral("CORVANE_TEST_STOP_AFTER_RENAME_OF"), stopAfterRenameOf);
        env.insert(QStringLiteral("CORVANE_TEST_STOP_BEFORE_OPEN_OF"), stopBeforeOpenOf);
        return env;
    }

    // The lines written down about files in `folder`: "made 0644 /folder/name" or
    // "mode 0600 /folder/name".
    QStringList logged(const QString &folder) const
    {
        QFile file(log);
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        const QString prefix = QDir(folder).absolutePath() + QLatin1Char('/');
        for (const QByteArray &line : file.readAll().split('\n'))
            if (const QString text = QString::fromUtf8(line); text.section(QLatin1Char(' '), 2).startsWith(prefix))
                lines << text;
        return lines;
    }
};
