#include "program_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace ctl {

void *moduleEntry(const QString &name, const char *entry, QString *error)
{
    const QString file = QStringLiteral("libcorvane_%1.so").arg(name);
    QStringList folders{QCoreApplication::applicationDirPath()};
#ifdef CORVANE_MODULE_DIR
    folders << QStringLiteral(CORVANE_MODULE_DIR);
#endif
    QString path;
    for (const QString &folder : folders) {
        if (QFileInfo::exists(QDir(folder).filePath(file))) {
            path = QDir(folder).filePath(file);
            break;
        }
    }
    if (path.isEmpty()) {
        *error = QStringLiteral("The program module %1 was not found in %2.").arg(file, folders.join(QStringLiteral(", ")));
        return nullptr;
    }
    // QLibrary loads a file once per process however often it is asked; the object
    // is left unloaded on destruction, so the module stays for the program's life.
    QLibrary library(path);
    void *address = reinterpret_cast<void *>(library.resolve(entry));
    if (!address)
        *error = QStringLiteral("The program module %1 could not be loaded: %2").arg(path, library.errorString());
    return address;
}

}
