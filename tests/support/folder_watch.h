#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Looks at the files of a folder, while the object lives, at the moment the system
// tells of each one made, written, renamed into it or given other attributes, and
// keeps those that then granted more than `allowed` mode bits. The looks run on a
// thread of their own, so that they see the files while the work is under way.
class FolderWatch {
public:
    FolderWatch(const QString &folder, mode_t allowed) : m_folder(folder), m_allowed(allowed)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0
            && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                   IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_CLOSE_WRITE)
                   >= 0)
            m_thread = std::thread([this] { watch(); });
    }
    ~FolderWatch() { stop(); }
    bool watching() const { return m_thread.joinable(); }

    // Looks at every file of the folder now.
    void lookAtAll()
    {
        for (const QString &name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            look(name);
    }

    // Stops watching; each file that granted too much, with the mode it had.
    QStringList stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        const std::lock_guard lock(m_mutex);
        return m_wider;
    }

private:
    void watch()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (bool last = false; !last;) {
            last = m_stop;
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, 5) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    look(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    void look(const QString &name)
    {
        struct stat status {};
        if (::stat(QFile::encodeName(QDir(m_folder).filePath(name)).constData(), &status) != 0)
            return;
        const mode_t mode = status.st_mode & 0777;
        if ((mode & ~m_allowed) == 0)
            return;
        const QString seen = QStringLiteral("%1 %2").arg(name).arg(mode, 4, 8, QLatin1Char('0'));
        const std::lock_guard lock(m_mutex);
        if (!m_wider.contains(seen))
            m_wider << seen;
    }

    QString m_folder;
    mode_t m_allowed;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    QStringList m_wider;
};
