/*
 * Keeps one process-wide address, port and open flag; opening and closing change only these
 * fields.
 */
#include "platform/adminlink/CTZ_AdminLink.h"

CTZ_AdminLink& CTZ_AdminLink::Instance()
{
    static CTZ_AdminLink link;
    return link;
}

bool CTZ_AdminLink::Open(const std::string& address, int port)
{
    // Checked before any assignment, so a refusal leaves the earlier state whole.
    if (address.empty() || port <= 0 || port > 65535)
        return false;
    m_address = address;
    m_port = port;
    m_open = true;
    return true;
}

void CTZ_AdminLink::Close()
{
    m_open = false;
}

bool CTZ_AdminLink::IsOpen() const
{
    return m_open;
}

std::string CTZ_AdminLink::Address() const
{
    return m_address;
}

int CTZ_AdminLink::Port() const
{
    return m_port;
}
