#pragma once

#include <QFile>
#include <QRegularExpression>

namespace testsupport {

// A figure of this process's /proc/self/status ("VmRSS", "VmHWM"), in kB; -1 when absent.
inline long statusKb(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    const QRegularExpression figure(QStringLiteral("^%1:\\s*(\\d+) kB$").arg(QLatin1String(name)),
                                    QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = figure.match(status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray());
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

// How far the process's resident memory rises above where it stands at construction:
// the kernel's peak is set back to the present size first.
class PeakGrowth {
public:
    PeakGrowth()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        m_reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        m_start = statusKb("VmRSS");
    }
    bool measures() const { return m_reset && m_start > 0; }
    long kb() const { return statusKb("VmHWM") - m_start; }

private:
    bool m_reset = false;
    long m_start = 0;
};

}
