#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One new issue open for subscription (data type 1033). The market-data API delivers its
// records in the same layout, and the library hands them out with the market converted.
// Texts are NUL-terminated within their width, GBK.
struct CTZDCM_PurchaseOfNewData
{
    std::int32_t market;              // TZ_ENUM_MARKET
    char         purchaseCode[16];    // the code a subscription goes in by
    char         purchaseName[32];
    char         code[16];            // the future security code
    char         name[32];
    std::int32_t date;                // subscription date yyyymmdd
    std::int32_t priceHigh;           // subscription price upper limit, x10000
    std::int32_t priceLow;            // subscription price lower limit, x10000
    std::int32_t maxQty;              // subscription quantity upper limit, shares
    std::int32_t minQty;              // subscription quantity lower limit, shares
};
#pragma pack(pop)

static_assert(sizeof(CTZDCM_PurchaseOfNewData) == 120);
static_assert(offsetof(CTZDCM_PurchaseOfNewData, purchaseCode) == 4);
static_assert(offsetof(CTZDCM_PurchaseOfNewData, purchaseName) == 20);
static_assert(offsetof(CTZDCM_PurchaseOfNewData, code) == 52);
static_assert(offsetof(CTZDCM_PurchaseOfNewData, name) == 68);
static_assert(offsetof(CTZDCM_PurchaseOfNewData, date) == 100);
static_assert(offsetof(CTZDCM_PurchaseOfNewData, priceHigh) == 104);
static_assert(offsetof(CTZDCM_PurchaseOfNewData, priceLow) == 108);
static_assert(offsetof(CTZDCM_PurchaseOfNewData, maxQty) == 112);
static_assert(offsetof(CTZDCM_PurchaseOfNewData, minQty) == 116);
