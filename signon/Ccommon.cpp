/*
 * Hashes a block of bytes with Qt's MD5 and spells the 16 digest bytes as text in one static
 * buffer, shared by all Ccommon objects.
 */
#include "signon/Ccommon.h"

#include <QCryptographicHash>
#include <cstring>

namespace {
char digestText[33];
}

const char* Ccommon::Md5Hex(const void* data, std::size_t length)
{
    // fromRawData wraps the caller's bytes without copying them.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(static_cast<const char*>(data), static_cast<int>(length)), QCryptographicHash::Md5);
    static const char alphabet[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        const auto byte = static_cast<unsigned char>(digest[i]);
        // High half first: 0xA7 becomes "a7". Sixteen pairs and the NUL fill the 33 characters.
        digestText[2 * i] = alphabet[byte >> 4];
        digestText[2 * i + 1] = alphabet[byte & 0x0F];
    }
    digestText[32] = 0;
    return digestText;
}
