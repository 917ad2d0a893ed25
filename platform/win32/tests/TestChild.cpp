/*
 * Starts the helper program as a child process and blocks until it ends, in one of two ways. One
 * goes through the win32 layer and yields an exit code; the other calls posix_spawn directly and
 * yields the raw wait status, which still shows a signal. Either way a child that cannot start is
 * recorded as a test failure and gives -1.
 */
#include "TestChild.h"

#include "platform/win32/Process.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

std::string TestChild::program()
{
    return WIN32_TEST_CHILD;
}

int TestChild::run(const std::vector<std::string>& arguments)
{
    PROCESS_INFORMATION info{};
    if (!win32::startProcess(program(), arguments, info)) {
        ADD_FAILURE() << "cannot start " << program();
        return -1;
    }
    int code = -1;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(win32::processExitCode(info.hProcess, code));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
}

int TestChild::runForStatus(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    const std::string path = program();
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The address sanitizer gives the main thread a signal stack of its own, which would hide
    // a crash handler that forgot its own.
    std::vector<std::string> variables;
    bool sanitizerOptions = false;
    for (char** variable = environ; *variable; ++variable) {
        std::string text = *variable;
        if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
            // Appended last because the sanitizer lets a later option override an earlier one:
            // "ASAN_OPTIONS=a=1" becomes "ASAN_OPTIONS=a=1:use_sigaltstack=0".
            text += ":use_sigaltstack=0";
            sanitizerOptions = true;
        }
        variables.push_back(text);
    }
    if (!sanitizerOptions)
        variables.push_back("ASAN_OPTIONS=use_sigaltstack=0");
    // Holds bare pointers into variables, so it is filled only once that vector has stopped
    // growing; a reallocation would leave them dangling.
    std::vector<char*> envp;
    for (std::string& text : variables)
        envp.push_back(const_cast<char*>(text.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        ADD_FAILURE() << "cannot start " << path;
        return -1;
    }
    int status = 0;
    // A signal can interrupt the wait before the child ends, so only EINTR repeats it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}
