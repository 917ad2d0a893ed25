#pragma once

#include <string>

// The first IPv4 address of this host as "%u.%u.%u.%u", which the API is given as the local
// address of a connection; empty when the host has none.
class LocalAddress
{
public:
    // Looked up once per process; the host's address does not change while the terminal runs.
    static std::string Text();

private:
    static std::string LookUp();
};
