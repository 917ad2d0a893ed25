#pragma once

#include <cstddef>
#include <cstdint>

// The site list's own records, as the site library hands them out. Texts are zero-padded
// GBK; a text that fills its field has no terminating zero, so readers copy at most the
// width less one byte.
#pragma pack(push, 1)

struct TZ_MarketInfo
{
    char    Address[128];    // IP address or domain name
    int32_t Port;
    char    Name[128];       // site name shown to the user
    char    Reserved[20];
    int32_t DomainFlag;      // 1 when the address is a domain name
    int32_t MarketType;      // TZDCMARKET_TYPE; the store writes 10211
    int32_t UsingType;       // 0 IP, 1 domain; +16 for a site the user added
    int32_t PreConnect;      // 1 on the site the last login or set-up used
};

struct TZ_TradeInfo
{
    char    Address[128];
    int32_t Port;
    char    Name[128];
    char    Reserved[20];
    int32_t DomainFlag;
    int32_t AccountType;     // 10111, 10112, 10113 or 10114
    int32_t UsingType;
    int32_t PreConnect;
    char    qsid[16];
    char    ServerRoom[24];    // place of the site
    char    TradingCenter[24]; // back-end system type
};

#pragma pack(pop)

static_assert(sizeof(TZ_MarketInfo) == 296);
static_assert(offsetof(TZ_MarketInfo, Port) == 128);
static_assert(offsetof(TZ_MarketInfo, Name) == 132);
static_assert(offsetof(TZ_MarketInfo, Reserved) == 260);
static_assert(offsetof(TZ_MarketInfo, DomainFlag) == 280);
static_assert(offsetof(TZ_MarketInfo, MarketType) == 284);
static_assert(offsetof(TZ_MarketInfo, UsingType) == 288);
static_assert(offsetof(TZ_MarketInfo, PreConnect) == 292);

static_assert(sizeof(TZ_TradeInfo) == 360);
static_assert(offsetof(TZ_TradeInfo, AccountType) == 284);
static_assert(offsetof(TZ_TradeInfo, UsingType) == 288);
static_assert(offsetof(TZ_TradeInfo, PreConnect) == 292);
static_assert(offsetof(TZ_TradeInfo, qsid) == 296);
static_assert(offsetof(TZ_TradeInfo, ServerRoom) == 312);
static_assert(offsetof(TZ_TradeInfo, TradingCenter) == 336);

// UsingType bits: a site the user added in the site dialogs, and the bit that marks a
// domain name (the installation writes 1, the dialogs 16 + 1).
constexpr int32_t SITE_USING_USER_ADDED = 0x10;
constexpr int32_t SITE_USING_DOMAIN = 0x01;
