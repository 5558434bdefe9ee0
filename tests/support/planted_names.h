#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

// What another account of a shared folder does to the names in it, and what a test
// looks for afterwards.

// Moves `name` away (to name + ".moved") and puts a symbolic link to `target` in its
// place. True when both were done.
inline bool swapForLink(const QString &name, const QString &target)
{
    return std::rename(QFile::encodeName(name).constData(), QFile::encodeName(name + QStringLiteral(".moved")).constData()) == 0
           && ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0;
}

// The plain files in `folder` (names not followed, hidden ones too) whose bytes hold
// `secret`.
inline QStringList filesHolding(const QString &folder, const QByteArray &secret)
{
    QStringList holding;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = QDir(folder).filePath(name);
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            holding << name;
    }
    return holding;
}
