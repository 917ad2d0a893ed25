#include "platform/win32/ModuleFile.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Handles.h"
#include <QString>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string programPath()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

bool sameFile(const char* a, const std::string& b)
{
    struct stat first{};
    struct stat second{};
    return ::stat(a, &first) == 0 && ::stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A module is named by an address inside it; the program itself reports the name it was
// started by, so it is taken from /proc instead.
std::string modulePath(HMODULE module)
{
    const std::string program = programPath();
    if (!module)
        return program;
    Dl_info info{};
    if (!::dladdr(module, &info) || !info.dli_fname || !*info.dli_fname)
        return std::string();
    if (sameFile(info.dli_fname, program))
        return program;
    char resolved[PATH_MAX];
    return ::realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

// Copies as Windows does: a name that does not fit is cut, NUL-terminated, and reported
// with the buffer size and ERROR_INSUFFICIENT_BUFFER.
template <class Char>
DWORD copyName(const std::basic_string<Char>& name, Char* buffer, DWORD size)
{
    if (name.empty() || !buffer || size == 0) {
        SetLastError(name.empty() ? ERROR_INVALID_HANDLE : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (name.size() >= size) {
        std::memcpy(buffer, name.data(), (size - 1) * sizeof(Char));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, name.data(), name.size() * sizeof(Char));
    buffer[name.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}

} // namespace

// The narrow name is in the local code page, as every narrow text the terminal passes on.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size)
{
    const QString path = QString::fromStdString(modulePath(module));
    return copyName(win32::toGbk(path).toStdString(), buffer, size);
}

DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size)
{
    const QString path = QString::fromStdString(modulePath(module));
    return copyName(path.toStdWString(), buffer, size);
}
