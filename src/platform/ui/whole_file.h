#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace ctl {

// A file that takes the place of the one at its path only once every byte of it is
// on the disk. The bytes go to a new file beside it, which replaces the old one at
// commit(); a file never committed is removed again, and the one that stood at the
// path keeps its content.
//
// Every write is checked to its last byte. A disk that holds only part of a write
// (full, or over the process's file-size limit) makes the system write fewer bytes
// without an error, and Qt reports no error for that; the rest is written again, which
// then fails with the system's reason. Qt's own buffer is not used: the failure of
// its last flush is lost when the file is committed.
class WholeFile {
public:
    explicit WholeFile(const QString &path) : m_file(path) {}

    bool open();
    // Small writes are gathered and written together; a write fails at the latest at
    // flush() or commit(), and every later one fails too.
    bool write(const QByteArray &bytes);
    // Writes what has been gathered.
    bool flush();
    // Writes what has been gathered and puts the file in place of the old one.
    bool commit();
    // Why the last call failed: Qt's text, or where Qt has none, the system's.
    QString errorString() const;
    // The new file's descriptor, for what is set on the file itself (its mode, its owner).
    int handle() const { return m_file.handle(); }

private:
    QSaveFile m_file;
    QByteArray m_pending;
    int m_systemError = 0;
};

}
