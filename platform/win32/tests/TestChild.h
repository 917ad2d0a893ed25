#pragma once

#include <string>
#include <vector>

// The helper program win32_test_child, started as a second process by the tests.
class TestChild
{
public:
    static std::string program();

    // Starts it with win32::startProcess, waits and returns its exit code (-1 on failure).
    static int run(const std::vector<std::string>& arguments);

    // Starts it with fork and exec and returns the raw wait status, for tests that look at
    // how it ended (a signal and not just a code).
    static int runForStatus(const std::vector<std::string>& arguments);
};
