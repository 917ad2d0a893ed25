/*
 * Checks static helpers of the base maintainer, mostly against tables of inputs and expected
 * results: initials of a name, date and time in UTC+8, market number conversions, and the key made
 * of code and market. The helpers are called directly, with no server or exchange behind them.
 * Chinese names are written in UTF-8 here and converted to GBK before the call, since
 * GetPinyinInitials works on GBK bytes.
 */
#include "platform/win32/CodePage.h"
#include "quotefeed/CTZ_MarketMaintian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string initialsOf(const char* utf8Name)
{
    const std::string gbk = win32::utf8ToGbk(utf8Name);
    char out[32];
    CTZ_MarketMaintian::GetPinyinInitials(gbk.c_str(), out);
    // The helper may fill all 32 bytes and leave no terminator, so the length is bounded by the
    // buffer's size.
    return std::string(out, strnlen(out, sizeof(out)));
}

struct PinyinCase
{
    const char* name;
    const char* initials;
};

// Letters come out in lower case, digits and the asterisk stay, and blanks, hyphens, brackets and
// quotation marks drop out. The initial n is given as l, for a Latin letter as for a syllable:
// "Ab-c (N)" gives abcl and "南京" gives lj. A character with two readings goes by its neighbours:
// "重庆" gives cq, "重工" gives zg.
const PinyinCase pinyinCases[] = {
    {"Ab-c (N)", "abcl"},
    {"平安银行", "payh"},
    {"重庆啤酒", "cqpj"},
    {"重工", "zg"},
    {"曾经", "cj"},
    {"安庆", "aq"},
    {"空调", "kt"},
    {"调研", "dy"},
    {"西藏", "xz"},
    {"藏格", "cg"},
    {"ＡＢ１２", "ab12"},
    {"ａｂ９", "ab9"},
    {"①Ⅲ", "13"},
    {"“平安”、银行", "payh"},
    {"宸展光电", "czgd"},
    {"南京", "lj"},
    {"宁波", "lb"},
    {"鹭燕医药", "lyyy"},
    {"鑫科材料", "xkcl"},
    {"深圳", "sz"},
    {"GQY视讯", "gqysx"},
    {"ST*中天", "st*zt"},
    {"\xe2\x82\xac", ""},   // a character of no table gives nothing
};

} // namespace

TEST(PinyinInitials, InitialsOfNames)
{
    for (const auto& c : pinyinCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(initialsOf(c.name), c.initials);
    }
}

TEST(PinyinInitials, UnknownCharacterLeavesNoGap)
{
    // 龘 lies beyond the last initial range.
    EXPECT_EQ(initialsOf("平龘安"), "pa");
}

TEST(PinyinInitials, FortyLettersFillAllThirtyTwoBytesWithoutTerminator)
{
    const std::string name(40, 'A');
    // The 33rd byte stands guard: it must still be X when the other 32 have been filled.
    char out[33];
    std::memset(out, 'X', sizeof(out));
    CTZ_MarketMaintian::GetPinyinInitials(name.c_str(), out);
    EXPECT_EQ(std::string(out, 32), std::string(32, 'a'));
    EXPECT_EQ(out[32], 'X');
}

TEST(PinyinInitials, DoubleByteCharacterAtByte31IsTakenWhole)
{
    // The two bytes of the character sit at offsets 31 and 32 of the name, across a cut at 32
    // bytes. Its initial must still come out as the 32nd letter.
    std::string name(31, 'a');
    name += win32::utf8ToGbk("平");
    char out[32];
    CTZ_MarketMaintian::GetPinyinInitials(name.c_str(), out);
    EXPECT_EQ(std::string(out, 32), std::string(31, 'a') + "p");
}

TEST(PinyinInitials, NullAndEmptyNamesGiveZeros)
{
    char out[32];
    std::memset(out, 'X', sizeof(out));
    CTZ_MarketMaintian::GetPinyinInitials(nullptr, out);
    EXPECT_EQ(std::string(out, 32), std::string(32, '\0'));
    CTZ_MarketMaintian::GetPinyinInitials("", out);
    EXPECT_EQ(std::string(out, 32), std::string(32, '\0'));
}

struct DateTimeCase
{
    const char* what;
    std::int64_t utcSeconds;
    // Dates are yyyymmdd and times hhmmss as plain numbers, so leading zeros vanish: 01:30 UTC is
    // 09:30 in UTC+8 and gives 93000, and five seconds past midnight gives 5.
    int date;
    int time;
};

// 2024-06-03 00:00:00 UTC is 1717372800.
const DateTimeCase dateTimeCases[] = {
    {"before midnight of UTC+8", 1717372800 + 15 * 3600 + 59 * 60 + 59, 20240603, 235959},
    {"midnight of UTC+8", 1717372800 + 16 * 3600, 20240604, 0},
    {"morning", 1717372800 + 1 * 3600 + 30 * 60, 20240603, 93000},
    {"end of month", 1717113600 + 16 * 3600, 20240601, 0},            // 2024-05-31 16:00 UTC
    {"end of year", 1735603200 + 16 * 3600 + 5, 20250101, 5},          // 2024-12-31 16:00:05 UTC
    {"leap day", 1709164800 + 15 * 3600, 20240229, 230000},            // 2024-02-29 15:00 UTC
    {"day after leap day", 1709164800 + 16 * 3600, 20240301, 0},
};

TEST(MaintianHelpers, DateTimeIsUtcPlusEight)
{
    for (const auto& c : dateTimeCases) {
        SCOPED_TRACE(c.what);
        int date = 0;
        // Starts at -1 because 0 is a real result, midnight; a time that was never written would
        // otherwise pass.
        int time = -1;
        CTZ_MarketMaintian::DateTimeOfUtc(c.utcSeconds, date, time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
}

TEST(MaintianHelpers, CurrentDateTimeIsPlausible)
{
    int date = 0;
    int time = -1;
    CTZ_MarketMaintian::GetCurDateTime(date, time);
    EXPECT_GE(date, 20240101);
    EXPECT_GE(time, 0);
    EXPECT_LE(time, 235959);
    EXPECT_LT(time % 100, 60);
}

TEST(MaintianHelpers, MarketConversions)
{
    struct Case
    {
        int market;
        int api;
        int request;
    };
    // Markets 0 to 8 pass through unchanged, and the values tried on either side of that range
    // give -1.
    const Case cases[] = {{-2, -1, -1}, {-1, -1, -1}, {0, 0, 0}, {5, 5, 5}, {8, 8, 8}, {9, -1, -1}, {100, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.market);
        EXPECT_EQ(CTZ_MarketMaintian::ConvertApiMarket(c.market), c.api);
        EXPECT_EQ(CTZ_MarketMaintian::ConvertReqMarket(c.market), c.request);
        int out = 77;
        CTZ_MarketMaintian::ConvertReqMarket(c.market, out);
        EXPECT_EQ(out, c.request);
    }
    // The form that takes the market plus one.
    int out = 77;
    CTZ_MarketMaintian::ConvertApiMarket(0, out);
    EXPECT_EQ(out, -1);
    CTZ_MarketMaintian::ConvertApiMarket(9, out);
    EXPECT_EQ(out, 8);
    // Set to 77 again because 10 lies outside the range this form takes, and the output must then
    // be left untouched.
    out = 77;
    CTZ_MarketMaintian::ConvertApiMarket(10, out);
    EXPECT_EQ(out, 77);
}

TEST(MaintianHelpers, CodeKeyJoinsCodeAndMarket)
{
    EXPECT_EQ(CTZ_MarketMaintian::CodeKey("600000", 1), "6000001");
    EXPECT_EQ(CTZ_MarketMaintian::CodeKey("IF2406", 2), "IF24062");
    // A null code counts as an empty one, which leaves just the market's digit.
    EXPECT_EQ(CTZ_MarketMaintian::CodeKey(nullptr, 0), "0");
}
