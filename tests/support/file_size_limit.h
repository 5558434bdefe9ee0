#pragma once

#include <sys/resource.h>

#include <csignal>

// A disk that holds only the first `bytes` of any file, while the object lives: the
// process's file-size limit, with the signal that would otherwise end the process
// ignored, so a write past the limit fails (EFBIG) as a write to a full disk does.
// Both are put back as they were when the object goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_before{};
    bool m_limited = false;
    struct sigaction m_signalBefore{};
};
