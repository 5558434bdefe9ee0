/*
 * Gathers bytes in memory and passes them in large pieces to a QSaveFile, keeping the system's
 * error number from a failed step for errorString.
 */
#include "whole_file.h"

#include <cerrno>
#include <cstring>

namespace ctl {

namespace {

// Writes are gathered up to this size before they go to the disk.
constexpr qsizetype GatheredBytes = 64 * 1024;

}

bool WholeFile::open()
{
    m_systemError = 0;
    errno = 0;
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    m_systemError = errno;
    return false;
}

bool WholeFile::write(const QByteArray &bytes)
{
    m_pending += bytes;
    // True may only mean that the bytes were gathered; a disk error can surface in a later call.
    return m_pending.size() < GatheredBytes || flush();
}

bool WholeFile::flush()
{
    for (qsizetype done = 0; done < m_pending.size();) {
        // Cleared first, so that an older error is not taken for this write's.
        errno = 0;
        const qint64 written = m_file.write(m_pending.constData() + done, m_pending.size() - done);
        // Zero counts as failure too, or the loop would never end.
        if (written <= 0) {
            m_systemError = errno;
            return false;
        }
        done += written;
    }
    m_pending.clear();
    return true;
}

bool WholeFile::commit()
{
    if (!flush())
        return false;
    errno = 0;
    if (m_file.commit())
        return true;
    m_systemError = errno;
    return false;
}

QString WholeFile::errorString() const
{
    if (m_file.error() != QFileDevice::NoError)
        return m_file.errorString();
    return m_systemError ? QString::fromLocal8Bit(std::strerror(m_systemError)) : QString();
}

}
