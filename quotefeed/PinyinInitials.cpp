#include "quotefeed/PinyinInitials.h"

#include <cstring>

namespace {

// GBK codes (lead byte first) of the characters that the tables below name.
constexpr unsigned GBK_ZHONG = 0xD6D8;   // 重
constexpr unsigned GBK_QING = 0xC7EC;    // 庆
constexpr unsigned GBK_ZENG = 0xD4F8;    // 曾
constexpr unsigned GBK_JING = 0xBEAD;    // 经
constexpr unsigned GBK_HANG = 0xD0D0;    // 行
constexpr unsigned GBK_TIAO = 0xB5F7;    // 调
constexpr unsigned GBK_ZANG = 0xB2D8;    // 藏
constexpr unsigned GBK_LEFT_QUOTE = 0xA1B0;   // “
constexpr unsigned GBK_RIGHT_QUOTE = 0xA1B1;  // ”
constexpr unsigned GBK_PAUSE_COMMA = 0xA1A2;  // 、

struct FullWidthRange
{
    unsigned first;
    unsigned last;
    char base;
};

const FullWidthRange fullWidthRanges[] = {
    {0xA3B0, 0xA3B9, '0'},   // ０-９
    {0xA2B1, 0xA2B9, '1'},   // ⒈-⒐
    {0xA2C5, 0xA2CD, '1'},   // ⑴-⑼
    {0xA2D9, 0xA2E1, '1'},   // ①-⑨
    {0xA2E5, 0xA2ED, '1'},   // ㈠-㈨
    {0xA2F1, 0xA2F9, '1'},   // Ⅰ-Ⅸ
    {0xA3C1, 0xA3DA, 'a'},   // Ａ-Ｚ
    {0xA3E1, 0xA3FA, 'a'},   // ａ-ｚ
};

// Initial-letter ranges of GB2312 in code order, with characters outside them that share the
// letter. The range of the initial n writes l.
struct InitialRow
{
    char letter;
    unsigned first;
    unsigned last;
    unsigned extras[7];   // zero after the last one
};

const InitialRow initialRows[] = {
    {'a', 0xA1A1, 0xB0C4, {}},
    {'b', 0xB0C5, 0xB2C0, {}},
    {'c', 0xB2C1, 0xB4ED, {0xE5B7 /*宸*/}},
    {'d', 0xB4EE, 0xB6E9, {0xEFBD /*锝*/}},
    {'e', 0xB6EA, 0xB7A1, {}},
    {'f', 0xB7A2, 0xB8C0, {0xE6DA /*孚*/, 0xDCBD /*芙*/}},
    {'g', 0xB8C1, 0xB9FD, {0xB8EA /*戈*/, 0xDDB8 /*莞*/, 0xEFAF /*锆*/}},
    {'h', 0xB9FE, 0xBBF6, {0xE5BE /*寰*/, 0xDAF2 /*隍*/, 0xE8EB /*桦*/, 0xEACD /*晖*/, 0xF1A5 /*癀*/, 0xEABB /*昊*/}},
    {'j', 0xBBF7, 0xBFA5, {0xBDCD /*酵*/, 0xE8A2 /*琚*/, 0xE7E1 /*玑*/}},
    {'k', 0xBFA6, 0xC0AB, {}},
    {'l', 0xC0AC, 0xC2E7,
     {0xE3F2 /*泸*/, 0xE4F0 /*漯*/, 0xE4AF /*浏*/, 0xEDC3 /*砻*/, 0xE9B5 /*榈*/, 0xF7EB /*麟*/, 0xEFAE /*锂*/}},
    {'m', 0xC2E8, 0xC4C2, {0xE1BA /*岷*/, 0xDCD4 /*茉*/, 0xEEE2 /*钼*/}},
    {'l', 0xC4C3, 0xC5B5, {0xF0D8 /*鹭*/, 0xF2EB /*螂*/}},
    {'o', 0xC5B6, 0xC5BD, {}},
    {'p', 0xC5BE, 0xC6D9, {0xE5A7 /*濮*/}},
    {'q', 0xC6DA, 0xC8BA, {0xE7F9 /*琦*/, 0xE7F7 /*琪*/, 0xC7AC /*乾*/, 0xDCF5 /*荃*/}},
    {'r', 0xC8BB, 0xC8F5, {0xE9C5 /*榕*/}},
    {'s', 0xC8F6, 0xCBF9, {0xEAC9 /*晟*/}},
    {'t', 0xCBFA, 0xCDD9, {0xEED1 /*钛*/, 0xE3FB /*沱*/, 0xEEE3 /*钽*/, 0xF3AB /*螳*/}},
    {'w', 0xCDDA, 0xCEF3, {0xE6E8 /*骅*/}},
    {'x', 0xCEF4, 0xD1B8, {0xF6CE /*鑫*/, 0xECFB /*禧*/, 0xE4B1 /*浔*/, 0xDCB0 /*馨*/}},
    {'y', 0xD1B9, 0xD4D0, {0xE6F7 /*骥*/, 0xF0AE /*甬*/, 0xD9F0 /*兖*/, 0xE1AD /*岘*/, 0xE2F9 /*怡*/}},
    {'z', 0xD4D1, 0xD7F9, {0xDBDA /*圳*/, 0xF5A5 /*酯*/, 0xE2AF /*獐*/, 0xE8CF /*柘*/}},
};

bool skippedAscii(unsigned char byte)
{
    return byte <= ' ' || byte == '(' || byte == ')' || byte == '-';
}

unsigned gbkCodeAt(const unsigned char* text)
{
    return (static_cast<unsigned>(text[0]) << 8) | text[1];
}

} // namespace

void PinyinInitials::Of(const char* name, char out[OUT_SIZE])
{
    std::memset(out, 0, OUT_SIZE);
    if (!name)
        return;
    const auto* text = reinterpret_cast<const unsigned char*>(name);
    int written = 0;
    int consumed = 0;
    while (consumed < OUT_SIZE && text[consumed] != 0 && written < OUT_SIZE) {
        const unsigned char byte = text[consumed];
        if (byte < 0x7F) {
            ++consumed;
            if (skippedAscii(byte))
                continue;
            char letter = static_cast<char>(byte);
            if (letter >= 'A' && letter <= 'Z')
                letter = static_cast<char>(letter - 'A' + 'a');
            out[written++] = letter == 'n' ? 'l' : letter;
            continue;
        }
        // A lead byte without its second byte ends the name.
        if (text[consumed + 1] == 0)
            break;
        const unsigned code = gbkCodeAt(text + consumed);
        consumed += 2;
        unsigned nextCode = 0;
        if (text[consumed] >= 0x7F && text[consumed + 1] != 0)
            nextCode = gbkCodeAt(text + consumed);
        const char letter = LetterOf(code, nextCode, written);
        if (letter != 0)
            out[written++] = letter;
    }
}

char PinyinInitials::LetterOf(unsigned code, unsigned nextCode, int position)
{
    if (code == GBK_LEFT_QUOTE || code == GBK_RIGHT_QUOTE || code == GBK_PAUSE_COMMA)
        return 0;
    if (char letter = FullWidthLetter(code))
        return letter;
    if (char letter = SpecialReading(code, nextCode, position))
        return letter;
    return RangeLetter(code);
}

char PinyinInitials::FullWidthLetter(unsigned code)
{
    for (const auto& range : fullWidthRanges) {
        if (code >= range.first && code <= range.last)
            return static_cast<char>(range.base + ((code & 0xFF) - (range.first & 0xFF)));
    }
    return 0;
}

// Characters whose reading in security names differs from the one their code range gives.
char PinyinInitials::SpecialReading(unsigned code, unsigned nextCode, int position)
{
    if (code == GBK_ZHONG && nextCode == GBK_QING)
        return 'c';
    if (code == GBK_ZENG && nextCode == GBK_JING)
        return 'c';
    if (code == GBK_HANG)
        return 'h';
    if (code == GBK_TIAO && (position == 1 || position == 2))
        return 't';
    if (code == GBK_ZANG && position == 1)
        return 'z';
    return 0;
}

char PinyinInitials::RangeLetter(unsigned code)
{
    for (const auto& row : initialRows) {
        if (code >= row.first && code <= row.last)
            return row.letter;
        for (unsigned extra : row.extras) {
            if (extra == 0)
                break;
            if (code == extra)
                return row.letter;
        }
    }
    return 0;
}
