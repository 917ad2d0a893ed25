#pragma once

#include <sys/resource.h>

namespace testkit {

// Files of this process cannot grow beyond `bytes` while it lives, as on a full disk: a write
// stops part-way and fails (EFBIG, with SIGXFSZ ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

} // namespace testkit
