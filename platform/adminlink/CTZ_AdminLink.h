#pragma once

#include <string>

// The management connection of the terminal to the broker's administration service. No
// administration service stands behind this build, so the link keeps only its state: the
// address it was opened for and whether it is open.
class CTZ_AdminLink
{
public:
    static CTZ_AdminLink& Instance();

    // False for an empty address or a port outside 1..65535.
    bool Open(const std::string& address, int port);
    void Close();
    bool IsOpen() const;
    std::string Address() const;
    int Port() const;

private:
    CTZ_AdminLink() = default;

    bool m_open = false;
    std::string m_address;
    int m_port = 0;
};
