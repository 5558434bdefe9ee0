#pragma once

#include <functional>
#include <vector>

#include <sys/wait.h>

#include <cerrno>

#include <grp.h>
#include <sys/fsuid.h>
#include <sys/types.h>
#include <unistd.h>

// The files this thread opens, makes and hands over are checked and owned as
// another account's, for as long as the object lives: the file-system user and group
// of the thread, and the supplementary groups of the process. A process running as
// root loses its rights over files meanwhile, as the other account has none. Only
// root can take another account's part; ready() says whether it was taken.
class OtherAccount {
public:
    OtherAccount(uid_t user, gid_t group, const std::vector<gid_t> &groups)
    {
        if (::geteuid() != 0)
            return;
        m_saved.resize(size_t(::getgroups(0, nullptr)));
        if (::getgroups(int(m_saved.size()), m_saved.data()) < 0 || ::setgroups(groups.size(), groups.data()) != 0)
            return;
        m_taken = true;
        ::setfsgid(group);
        ::setfsuid(user);
        m_ready = ::setfsuid(uid_t(-1)) == int(user) && ::setfsgid(gid_t(-1)) == int(group);
    }
    ~OtherAccount()
    {
        if (!m_taken)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
        ::setgroups(m_saved.size(), m_saved.data());
    }
    OtherAccount(const OtherAccount &) = delete;
    OtherAccount &operator=(const OtherAccount &) = delete;

    bool ready() const { return m_ready; }

private:
    std::vector<gid_t> m_saved;
    bool m_taken = false;
    bool m_ready = false;
};

// Runs `work` as another account, in a process of its own (forked, so that it takes
// that account's part whole, whatever part this thread plays meanwhile); where this
// process is not root, in this process as this account. True when `work` was true.
inline bool actAsAnotherAccount(uid_t user, gid_t group, const std::vector<gid_t> &groups, const std::function<bool()> &work)
{
    if (::geteuid() != 0)
        return work();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setfsuid(0);
        ::setfsgid(0);
        const bool became = ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0;
        ::_exit(became && work() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
