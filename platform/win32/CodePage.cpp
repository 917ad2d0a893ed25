/*
 * Converts text between Qt or UTF-8 strings and GBK bytes, and fits GBK text into fixed-size char
 * fields. The conversions all meet in toGbk and the QByteArray form of fromGbk, which share one
 * codec and fall back to Latin-1 without it. The QString copyGbk converts first, then hands the
 * bytes to the raw one, which does the cutting and zeroing.
 */
#include "platform/win32/CodePage.h"

#include "platform/win32/Win32Log.h"
#include <QTextCodec>
#include <cstring>

namespace win32 {
namespace {

QTextCodec* gbkCodec()
{
    // A failed lookup is kept too, so a missing codec is logged once.
    static QTextCodec* codec = [] {
        QTextCodec* found = QTextCodec::codecForName("GBK");
        if (!found)
            qCCritical(lcWin32) << "the GBK codec is missing; texts pass as Latin-1";
        return found;
    }();
    return codec;
}

// Length of the GBK character starting at byte: a lead byte 0x81-0xFE takes a trail byte.
int characterLength(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE ? 2 : 1;
}

// The longest prefix of at most limit bytes that ends on a character boundary.
int boundaryPrefix(const QByteArray& gbk, int limit)
{
    int length = 0;
    while (length < gbk.size()) {
        // With limit 5 and three two-byte characters, length goes 0, 2, 4; the next step would
        // reach 6, so 4 bytes are kept.
        const int next = length + characterLength(static_cast<unsigned char>(gbk[length]));
        if (next > limit || next > gbk.size())   // nor a lead byte without its trail byte
            break;
        length = next;
    }
    return length;
}

} // namespace

QByteArray toGbk(const QString& text)
{
    QTextCodec* codec = gbkCodec();
    return codec ? codec->fromUnicode(text) : text.toLatin1();
}

QString fromGbk(const char* text, int maxBytes)
{
    if (!text)
        return QString();
    const int length = maxBytes < 0 ? static_cast<int>(std::strlen(text))
                                    : static_cast<int>(::strnlen(text, static_cast<size_t>(maxBytes)));
    // The array borrows the caller's bytes without copying, which is enough because the conversion
    // finishes before this returns.
    return fromGbk(QByteArray::fromRawData(text, length));
}

QString fromGbk(const QByteArray& text)
{
    QTextCodec* codec = gbkCodec();
    return codec ? codec->toUnicode(text) : QString::fromLatin1(text);
}

std::string utf8ToGbk(const std::string& utf8)
{
    return toGbk(QString::fromStdString(utf8)).toStdString();
}

std::string gbkToUtf8(const std::string& gbk)
{
    return fromGbk(QByteArray::fromStdString(gbk)).toStdString();
}

void copyGbk(char* field, int fieldSize, const QString& text, GbkFieldEnd end)
{
    const QByteArray gbk = toGbk(text);
    copyGbk(field, fieldSize, gbk.constData(), gbk.size(), end);
}

void copyGbk(char* field, int fieldSize, const char* gbk, int gbkSize, GbkFieldEnd end)
{
    if (!field || fieldSize <= 0)
        return;
    // A null or empty source gives size 0, and the whole field is then zeroed.
    const int size = gbk && gbkSize > 0 ? static_cast<int>(::strnlen(gbk, static_cast<size_t>(gbkSize))) : 0;
    // Terminated holds one byte back: a field of 8 takes at most 7 text bytes, and the memset
    // below supplies the NUL.
    const int limit = end == GbkFieldEnd::Terminated ? fieldSize - 1 : fieldSize;
    const int length = boundaryPrefix(QByteArray::fromRawData(gbk, size), limit);
    if (length > 0)
        std::memcpy(field, gbk, static_cast<size_t>(length));
    std::memset(field + length, 0, static_cast<size_t>(fieldSize - length));
}

} // namespace win32
