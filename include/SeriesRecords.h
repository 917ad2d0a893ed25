#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Code entry of tick requests and tick copy-outs, stride 88; only the code and the market are read.
struct TickCodeRecord
{
    char          reserved0[16];
    char          code[24];            // NUL-terminated
    char          name[32];
    std::int32_t  market;              // TZ_ENUM_MARKET
    char          reserved76[12];
};

// Code entry of minute requests and minute copy-outs, stride 72; only the code and the market are read.
struct MinCodeRecord
{
    char          code[24];            // NUL-terminated
    char          name[32];
    std::int32_t  market;              // TZ_ENUM_MARKET
    char          reserved60[12];
};

// One tick of a tick series (data type 1113 of every server), in arrays of stride 144.
struct CTZDCM_struTickTransData
{
    char          reserved0[16];       // 0
    char          code[24];            // at most 23 characters
    char          name[32];            // GBK; empty when the code table does not know the code
    std::int32_t  market;              // TZ_ENUM_MARKET
    char          reserved76[8];       // 0
    std::int32_t  time;                // hhmmssmmm
    std::uint32_t price;               // the market-data API's integer unit
    std::int32_t  volume;              // low 32 bits of the tick's volume
    char          riseFlag;            // against the previous close
    char          tickFlag;            // against the previous tick
    char          priceDirection;
    char          tradeSide;           // buy or sell direction of the trade
    char          reserved100[4];      // 0
    std::int64_t  openInterestChange;
    char          reserved112[16];     // 0
    std::int32_t  values[4];           // passed on from the API record unchanged
};
#pragma pack(pop)

static_assert(sizeof(TickCodeRecord) == 88);
static_assert(offsetof(TickCodeRecord, code) == 16);
static_assert(offsetof(TickCodeRecord, market) == 72);

static_assert(sizeof(MinCodeRecord) == 72);
static_assert(offsetof(MinCodeRecord, market) == 56);

static_assert(sizeof(CTZDCM_struTickTransData) == 144);
static_assert(offsetof(CTZDCM_struTickTransData, code) == 16);
static_assert(offsetof(CTZDCM_struTickTransData, name) == 40);
static_assert(offsetof(CTZDCM_struTickTransData, market) == 72);
static_assert(offsetof(CTZDCM_struTickTransData, time) == 84);
static_assert(offsetof(CTZDCM_struTickTransData, price) == 88);
static_assert(offsetof(CTZDCM_struTickTransData, volume) == 92);
static_assert(offsetof(CTZDCM_struTickTransData, riseFlag) == 96);
static_assert(offsetof(CTZDCM_struTickTransData, tradeSide) == 99);
static_assert(offsetof(CTZDCM_struTickTransData, openInterestChange) == 104);
static_assert(offsetof(CTZDCM_struTickTransData, values) == 128);
