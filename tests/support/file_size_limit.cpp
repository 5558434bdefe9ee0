/*
 * Ignores SIGXFSZ before lowering the file-size limit, and undoes both in reverse order.
 */
#include "file_size_limit.h"

#include <QTest>

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    QVERIFY(sigaction(SIGXFSZ, &ignore, &m_signalBefore) == 0);
    QVERIFY(getrlimit(RLIMIT_FSIZE, &m_before) == 0);
    rlimit limited = m_before;
    // The hard limit stays, so restoring needs no privilege.
    limited.rlim_cur = bytes;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
    // A failed QVERIFY returns before this, so the destructor leaves the limit alone.
    m_limited = true;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_limited)
        setrlimit(RLIMIT_FSIZE, &m_before);
    sigaction(SIGXFSZ, &m_signalBefore, nullptr);
}
