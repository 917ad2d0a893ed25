#pragma once

#include <cstddef>
#include <cstdint>

// Account type of a trade server (the account kind whose trading sites it connects to).
enum TZDCTRADE_TYPE : int
{
    TZDCTRADE_NORMAL = 10111,
    TZDCTRADE_CREDIT = 10112,
    TZDCTRADE_FUTURES = 10113,
    TZDCTRADE_OPTION = 10114,
};

// Record kind and reply message of a trade speed test (head at 8 and at 69).
constexpr int TRADE_SPEED_DATA_TYPE = 41000;

#pragma pack(push, 1)

// One trading site as the trade connection takes it: the first 288 bytes match the site
// list's record, qsid, trading centre and server room lie at places of their own.
struct CTZDCTradeServerInfo
{
    char    address[128];       // IP address or host name, GBK
    int32_t port;
    char    name[128];          // site name, GBK
    char    reserved[20];
    int32_t domainFlag;         // 1: the address is a host name
    int32_t accountType;        // TZDCTRADE_TYPE
    char    qsid[16];
    char    tradingCenter[16];  // back-end system type, GBK
    char    serverRoom[32];     // place of the site, GBK
    int32_t rating;             // callers keep the last speed test here (-1 when not set)
    int32_t delay;
};

// One site's result of a trade speed test; ratings as the market speed test gives them:
// -2 connecting, -1 connection failed or lost, 0 time-out, 1 good, 2 fair, 3 poor,
// 4 connected.
struct TradeSpeedTestRecord
{
    CTZDCTradeServerInfo site;  // the site as it was asked for
    int32_t delay;              // ms; -1 after a failure or a time-out, 0 while connecting
    int32_t current;            // 1 when a trade server is linked to this site
    char    unused[40];
    int32_t rating;
    char    ratingText[128];    // "良好", "一般", "差", "超时", GBK; empty before a rating
};

#pragma pack(pop)

static_assert(sizeof(CTZDCTradeServerInfo) == 360);
static_assert(offsetof(CTZDCTradeServerInfo, port) == 128);
static_assert(offsetof(CTZDCTradeServerInfo, name) == 132);
static_assert(offsetof(CTZDCTradeServerInfo, domainFlag) == 280);
static_assert(offsetof(CTZDCTradeServerInfo, accountType) == 284);
static_assert(offsetof(CTZDCTradeServerInfo, qsid) == 288);
static_assert(offsetof(CTZDCTradeServerInfo, tradingCenter) == 304);
static_assert(offsetof(CTZDCTradeServerInfo, serverRoom) == 320);
static_assert(offsetof(CTZDCTradeServerInfo, rating) == 352);
static_assert(offsetof(CTZDCTradeServerInfo, delay) == 356);

static_assert(sizeof(TradeSpeedTestRecord) == 540);
static_assert(offsetof(TradeSpeedTestRecord, delay) == 360);
static_assert(offsetof(TradeSpeedTestRecord, current) == 364);
static_assert(offsetof(TradeSpeedTestRecord, rating) == 408);
static_assert(offsetof(TradeSpeedTestRecord, ratingText) == 412);

// The business core's 220-byte trading account record (account text at byte 24).
struct CTZTradeAccount;

// One trade server of the connection with its logged-in accounts. It holds pointers, so
// it has the natural 64-bit layout; readers step by the count the call gives.
struct CTZDCTradeServerAccountInfo
{
    int32_t serverId;
    int32_t accountType;            // TZDCTRADE_TYPE
    CTZTradeAccount* accounts;      // array of 220-byte records, null before a login
    int32_t accountCount;
    int32_t reserved;
    void* loginTime;                // last login time record; null here
};

static_assert(sizeof(CTZDCTradeServerAccountInfo) == 32);
static_assert(offsetof(CTZDCTradeServerAccountInfo, accountType) == 4);
static_assert(offsetof(CTZDCTradeServerAccountInfo, accounts) == 8);
static_assert(offsetof(CTZDCTradeServerAccountInfo, accountCount) == 16);
static_assert(offsetof(CTZDCTradeServerAccountInfo, loginTime) == 24);

// Size of a CTZTradeAccount record and the offset of its account text.
constexpr int TRADE_ACCOUNT_RECORD_SIZE = 220;
constexpr int TRADE_ACCOUNT_TEXT_OFFSET = 24;
