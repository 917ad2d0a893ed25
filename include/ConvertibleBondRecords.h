#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One convertible bond as the market-data library hands it out (data type 1014).
// Texts are NUL-terminated within their width, GBK.
struct CTZMD_struCBInfo
{
    char         code[16];            // the bond's code without its exchange prefix, "113050"
    char         name[32];
    char         stockCode[16];       // the underlying stock without its exchange prefix
    char         stockName[32];
    double       conversionPrice;     // yuan
    std::int32_t conversionStart;     // yyyymmdd
    std::int32_t market;              // TZ_ENUM_MARKET
};
#pragma pack(pop)

static_assert(sizeof(CTZMD_struCBInfo) == 112);
static_assert(offsetof(CTZMD_struCBInfo, name) == 16);
static_assert(offsetof(CTZMD_struCBInfo, stockCode) == 48);
static_assert(offsetof(CTZMD_struCBInfo, stockName) == 64);
static_assert(offsetof(CTZMD_struCBInfo, conversionPrice) == 96);
static_assert(offsetof(CTZMD_struCBInfo, conversionStart) == 104);
static_assert(offsetof(CTZMD_struCBInfo, market) == 108);
