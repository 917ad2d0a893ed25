/*
 * Resolves the host's own name to an IPv4 address and keeps the text for the life of the process.
 */
#include "quotefeed/LocalAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

std::string LocalAddress::Text()
{
    // The first call decides: an empty result from a failed lookup is kept too.
    static const std::string address = LookUp();
    return address;
}

std::string LocalAddress::LookUp()
{
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) != 0)
        return std::string();
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return std::string();
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // s_addr is in network order, so its bytes in memory already stand in dotted order.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&ipv4->sin_addr.s_addr);
    char text[128];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    freeaddrinfo(found);
    return text;
}
