#pragma once

#include "include/AnswerHead.h"
#include "include/ETFRecords.h"
#include "include/SnapshotRecords.h"
#include "platform/win32/Win32Types.h"
#include <cstddef>
#include <cstdint>

// Records that cross the market-data library's boundary: request header, code records,
// server records and the speed test. The answer head, the snapshot and the ETF records have
// headers of their own and come along with this one.

#pragma pack(push, 1)
// Header of a market-data request (TZ_DCMarketSendReqData, TZ_DCMarketSpeedServer). The
// library reads the data type, the code count and the window; only speed tests read the
// message number. The other fields carry what the callers write.
struct MarketRequestHead
{
    std::int32_t size;            // 133
    std::int32_t value4;          // caller value (one caller writes 1000000)
    std::int32_t dataType;        // TZ_ENUM_DATATYPE; DATATYPE_MARKET_SPEED for a site speed test
    char         value12;         // caller value (one caller writes 'd')
    std::int32_t value13;         // caller value (one caller writes 1)
    std::int32_t codeCount;       // records in the accompanying code list (servers in a speed test)
    char         reserved21[16];
    std::int32_t recordSize;      // size of one of those records (136; 296 in a speed test)
    char         reserved41[28];
    std::int32_t replyMessage;    // posted by speed tests; data requests are always answered by 1925
    HWND         replyWindow;     // window to notify
    std::int32_t reserved77;
    std::int32_t reserved81;
    std::int32_t date;            // caller's local date yyyymmdd
    std::int32_t time;            // caller's local time hhmmss
    std::int32_t value93;         // caller value (2000000 in speed tests)
    char         reserved97[36];
};

// Code entry of the market-data API's code lists, kept unchanged by the library's code tables.
struct MarketCodeItem
{
    std::int32_t market;       // TZ_ENUM_MARKET
    char         code[16];
    char         code2[24];    // an option's trading code; carried, not interpreted
    char         name[32];     // GBK
    std::int32_t kind;         // security kind; high nibble 0x30 and 0x40 are funds
    std::int32_t decimals;     // price decimals
};

// Caller-facing code record: the output of the code lists (1010-1013) and the code record of
// every snapshot request, stride 136. Requests fill only the code and the market.
struct STTZ_SecurityCode
{
    char         code[24];
    char         code2[24];    // options: the item's second code; otherwise zero
    char         reserved48[8];
    char         name[32];     // GBK
    char         pinyin[32];   // lower-case initials of the name, zero-padded; 32 leave no terminator
    std::int32_t market;       // TZ_ENUM_MARKET
    std::int32_t kind;         // MarketCodeItem::kind
    std::int32_t decimals;     // MarketCodeItem::decimals
    char         reserved132[4];
};

// One market-data site, passed in arrays between the site and login libraries and the
// market-data library.
struct CTZDCMarketServerInfo
{
    char         address[128];  // host name or dotted address, NUL-terminated
    std::int32_t port;          // written as int32; connecting uses the low 16 bits
    char         name[128];     // site name, GBK, NUL-terminated
    char         text260[20];   // copied by the site library, empty for market sites
    std::int32_t domainFlag;    // 1: the address is a host name (the site's UsingType 1)
    std::int32_t marketType;    // TZDCMARKET_TYPE of the list the record belongs to
    std::int32_t usingType;     // copied, not read by the market-data library (-1 unset; the
    std::int32_t preConnect;    //   login dialog keeps its last speed test's rating and delay here)
};

// A connected market-data server: the id that every other export takes, and its market type.
struct CTZDCMarketServerAccountInfo
{
    std::int32_t serverId;      // the market-data API's service handle
    std::int32_t marketType;    // TZDCMARKET_TYPE
};

// The built-in market-data login account, passed by address to the market-data API.
struct MarketLoginAccount
{
    char orgId[64];
    char userId[64];            // the account name that log lines print
    char password[32];
};

// Result of one site of a market-data speed test (TZ_DCMarketGetSpeedData).
struct SpeedTestRecord
{
    CTZDCMarketServerInfo server;
    std::int32_t          delay;           // ms; -1 after a time-out or failure, 0 before the first rating
    char                  reserved300[44];
    std::int32_t          rating;          // -2 connecting, -1 failed, 0 time-out, 1 good, 2 fair, 3 poor, 4 connected
    char                  ratingText[128]; // GBK: "良好", "一般", "差", "超时"; empty before the first rating
};

// The member account's identification that goes with a Level2 entitlement request, from the
// frame through the market-data library to its API unchanged.
struct Level2AuthPayload
{
    char         kind[32];        // "1"
    char         phone[64];
    char         oldPhone[64];
    char         account[64];     // the account under which the library keeps the result
    char         deviceId[32];
    char         appCode[32];
    char         reserved288[48];
    char         appCode2[32];    // the application code again
    std::uint8_t byte368;         // 1
    std::uint8_t byte369;         // 7
    char         reserved370[7];
};
#pragma pack(pop)

constexpr std::int32_t MARKET_REQUEST_HEAD_SIZE = 133;

static_assert(sizeof(HWND) == 4, "the window at byte 73 is a 32-bit handle");

static_assert(sizeof(MarketRequestHead) == MARKET_REQUEST_HEAD_SIZE);
static_assert(offsetof(MarketRequestHead, value4) == 4);
static_assert(offsetof(MarketRequestHead, dataType) == 8);
static_assert(offsetof(MarketRequestHead, value12) == 12);
static_assert(offsetof(MarketRequestHead, value13) == 13);
static_assert(offsetof(MarketRequestHead, codeCount) == 17);
static_assert(offsetof(MarketRequestHead, recordSize) == 37);
static_assert(offsetof(MarketRequestHead, replyMessage) == 69);
static_assert(offsetof(MarketRequestHead, replyWindow) == 73);
static_assert(offsetof(MarketRequestHead, date) == 85);
static_assert(offsetof(MarketRequestHead, time) == 89);
static_assert(offsetof(MarketRequestHead, value93) == 93);
static_assert(offsetof(MarketRequestHead, reserved97) == 97);

static_assert(sizeof(MarketCodeItem) == 84);
static_assert(offsetof(MarketCodeItem, code) == 4);
static_assert(offsetof(MarketCodeItem, code2) == 20);
static_assert(offsetof(MarketCodeItem, name) == 44);
static_assert(offsetof(MarketCodeItem, kind) == 76);
static_assert(offsetof(MarketCodeItem, decimals) == 80);

static_assert(sizeof(STTZ_SecurityCode) == 136);
static_assert(offsetof(STTZ_SecurityCode, code2) == 24);
static_assert(offsetof(STTZ_SecurityCode, reserved48) == 48);
static_assert(offsetof(STTZ_SecurityCode, name) == 56);
static_assert(offsetof(STTZ_SecurityCode, pinyin) == 88);
static_assert(offsetof(STTZ_SecurityCode, market) == 120);
static_assert(offsetof(STTZ_SecurityCode, kind) == 124);
static_assert(offsetof(STTZ_SecurityCode, decimals) == 128);
static_assert(offsetof(STTZ_SecurityCode, reserved132) == 132);

static_assert(sizeof(CTZDCMarketServerInfo) == 296);
static_assert(offsetof(CTZDCMarketServerInfo, port) == 128);
static_assert(offsetof(CTZDCMarketServerInfo, name) == 132);
static_assert(offsetof(CTZDCMarketServerInfo, text260) == 260);
static_assert(offsetof(CTZDCMarketServerInfo, domainFlag) == 280);
static_assert(offsetof(CTZDCMarketServerInfo, marketType) == 284);
static_assert(offsetof(CTZDCMarketServerInfo, usingType) == 288);
static_assert(offsetof(CTZDCMarketServerInfo, preConnect) == 292);

static_assert(sizeof(CTZDCMarketServerAccountInfo) == 8);
static_assert(offsetof(CTZDCMarketServerAccountInfo, marketType) == 4);

static_assert(sizeof(MarketLoginAccount) == 160);
static_assert(offsetof(MarketLoginAccount, userId) == 64);
static_assert(offsetof(MarketLoginAccount, password) == 128);

static_assert(sizeof(SpeedTestRecord) == 476);
static_assert(offsetof(SpeedTestRecord, delay) == 296);
static_assert(offsetof(SpeedTestRecord, rating) == 344);
static_assert(offsetof(SpeedTestRecord, ratingText) == 348);

static_assert(sizeof(Level2AuthPayload) == 377);
static_assert(offsetof(Level2AuthPayload, phone) == 32);
static_assert(offsetof(Level2AuthPayload, oldPhone) == 96);
static_assert(offsetof(Level2AuthPayload, account) == 160);
static_assert(offsetof(Level2AuthPayload, deviceId) == 224);
static_assert(offsetof(Level2AuthPayload, appCode) == 256);
static_assert(offsetof(Level2AuthPayload, appCode2) == 336);
static_assert(offsetof(Level2AuthPayload, byte368) == 368);
static_assert(offsetof(Level2AuthPayload, byte369) == 369);
