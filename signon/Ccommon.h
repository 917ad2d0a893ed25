#pragma once

#include <cstddef>

// Small shared routines of the login library; here the MD5 digest of the client digest.
class Ccommon
{
public:
    virtual ~Ccommon() = default;

    // The 32 lower-case hexadecimal digits of the MD5 digest of the bytes, NUL-terminated,
    // in a process-wide buffer that the next call overwrites.
    const char* Md5Hex(const void* data, std::size_t length);
};
