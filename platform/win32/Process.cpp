#include "platform/win32/Process.h"

#include "platform/win32/ProcessObject.h"
#include "platform/win32/Win32Log.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>

extern char** environ;

namespace {

// The spawn settings: of the caller's, only the environment, the current folder and the three
// standard streams reach the child; it starts with no signal blocked or ignored.
class SpawnSettings
{
public:
    SpawnSettings()
    {
        posix_spawn_file_actions_init(&m_files);
        posix_spawn_file_actions_addclosefrom_np(&m_files, 3);
        posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&m_attributes);
        posix_spawn_file_actions_destroy(&m_files);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* files() const { return &m_files; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_files;
    posix_spawnattr_t m_attributes;
};

DWORD errorOf(int spawnError)
{
    return spawnError == ENOENT || spawnError == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
}

} // namespace

namespace win32 {

bool startProcess(const std::string& program, const std::vector<std::string>& arguments,
                  PROCESS_INFORMATION& info)
{
    info = PROCESS_INFORMATION{};
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    SpawnSettings settings;
    pid_t pid = 0;
    // A bare name is looked up on the PATH as the shell would; a path is taken as it is.
    const bool bareName = program.find('/') == std::string::npos;
    const int error = bareName
        ? posix_spawnp(&pid, program.c_str(), settings.files(), settings.attributes(), argv.data(), environ)
        : posix_spawn(&pid, program.c_str(), settings.files(), settings.attributes(), argv.data(), environ);
    if (error != 0) {
        qCWarning(lcWin32) << "cannot start" << program.c_str() << std::strerror(error);
        SetLastError(errorOf(error));
        return false;
    }
    // The thread handle stands for the child's main thread, which ends with the process.
    auto process = std::make_shared<ProcessObject>(pid);
    info.hProcess = KernelObject::open(process);
    info.hThread = KernelObject::open(process);
    info.dwProcessId = static_cast<DWORD>(pid);
    info.dwThreadId = static_cast<DWORD>(pid);
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool processExitCode(HANDLE process, int& exitCode)
{
    auto object = KernelObject::find<ProcessObject>(process, KernelObject::Kind::Process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return object->exitCode(exitCode);
}

} // namespace win32
