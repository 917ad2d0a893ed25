#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Head of one ETF's creation/redemption list as the market-data library hands it out.
// Texts are NUL-terminated within their width, GBK; amounts in currency units.
struct CTZMD_struETFRedemptionHead
{
    char         reserved0;             // always 0
    char         code[24];
    char         name[32];
    std::int32_t market;                // TZ_ENUM_MARKET
    std::int32_t fundKind;              // 1 to 5, else 0
    char         redemptionCode[16];    // creation/redemption code
    char         iopvFlag;
    char         creationFlag;          // 'Y' open
    char         redemptionFlag;        // 'Y' open
    std::int32_t tradingDay;            // yyyymmdd
    std::int32_t preTradingDay;         // yyyymmdd
    std::int32_t unit;                  // shares per creation/redemption unit
    double       maxCashRatio;          // maximum cash-substitution ratio
    double       estimateCash;          // estimated cash component
    double       cashComponent;
    double       navPerUnit;            // net asset value per creation unit
    double       navPerShare;
    double       cashDividend;          // per creation unit, always 0
    std::int32_t componentCount;
    std::int32_t extra148;              // the following fields are passed on from the market-data API
    char         extra152[32];
    char         extra184[8];
    char         extra192;
    char         extra193[16];
    double       extra209;
    char         extra217;
    char         extra218[32];
};

// One component stock of an ETF's creation/redemption list.
struct CTZMD_struETFRedemptionCodeList
{
    char         code[24];
    char         name[32];              // GBK
    std::int32_t quantity;              // shares per creation unit
    char         cashFlag;              // cash-substitution flag as delivered
    double       creationRate;          // creation substitution margin rate, a fraction
    double       creationAmount;        // creation substitution amount
    double       redemptionAmount;      // redemption substitution amount
    double       redemptionRate;        // redemption substitution margin rate, a fraction
    char         extra93;               // passed on from the market-data API
    char         extra94[32];
    char         reserved126[4];        // always 0
};
#pragma pack(pop)

static_assert(sizeof(CTZMD_struETFRedemptionHead) == 250);
static_assert(offsetof(CTZMD_struETFRedemptionHead, code) == 1);
static_assert(offsetof(CTZMD_struETFRedemptionHead, name) == 25);
static_assert(offsetof(CTZMD_struETFRedemptionHead, market) == 57);
static_assert(offsetof(CTZMD_struETFRedemptionHead, fundKind) == 61);
static_assert(offsetof(CTZMD_struETFRedemptionHead, redemptionCode) == 65);
static_assert(offsetof(CTZMD_struETFRedemptionHead, iopvFlag) == 81);
static_assert(offsetof(CTZMD_struETFRedemptionHead, creationFlag) == 82);
static_assert(offsetof(CTZMD_struETFRedemptionHead, redemptionFlag) == 83);
static_assert(offsetof(CTZMD_struETFRedemptionHead, tradingDay) == 84);
static_assert(offsetof(CTZMD_struETFRedemptionHead, preTradingDay) == 88);
static_assert(offsetof(CTZMD_struETFRedemptionHead, unit) == 92);
static_assert(offsetof(CTZMD_struETFRedemptionHead, maxCashRatio) == 96);
static_assert(offsetof(CTZMD_struETFRedemptionHead, estimateCash) == 104);
static_assert(offsetof(CTZMD_struETFRedemptionHead, cashComponent) == 112);
static_assert(offsetof(CTZMD_struETFRedemptionHead, navPerUnit) == 120);
static_assert(offsetof(CTZMD_struETFRedemptionHead, navPerShare) == 128);
static_assert(offsetof(CTZMD_struETFRedemptionHead, cashDividend) == 136);
static_assert(offsetof(CTZMD_struETFRedemptionHead, componentCount) == 144);
static_assert(offsetof(CTZMD_struETFRedemptionHead, extra148) == 148);
static_assert(offsetof(CTZMD_struETFRedemptionHead, extra152) == 152);
static_assert(offsetof(CTZMD_struETFRedemptionHead, extra184) == 184);
static_assert(offsetof(CTZMD_struETFRedemptionHead, extra192) == 192);
static_assert(offsetof(CTZMD_struETFRedemptionHead, extra193) == 193);
static_assert(offsetof(CTZMD_struETFRedemptionHead, extra209) == 209);
static_assert(offsetof(CTZMD_struETFRedemptionHead, extra217) == 217);
static_assert(offsetof(CTZMD_struETFRedemptionHead, extra218) == 218);

static_assert(sizeof(CTZMD_struETFRedemptionCodeList) == 130);
static_assert(offsetof(CTZMD_struETFRedemptionCodeList, name) == 24);
static_assert(offsetof(CTZMD_struETFRedemptionCodeList, quantity) == 56);
static_assert(offsetof(CTZMD_struETFRedemptionCodeList, cashFlag) == 60);
static_assert(offsetof(CTZMD_struETFRedemptionCodeList, creationRate) == 61);
static_assert(offsetof(CTZMD_struETFRedemptionCodeList, creationAmount) == 69);
static_assert(offsetof(CTZMD_struETFRedemptionCodeList, redemptionAmount) == 77);
static_assert(offsetof(CTZMD_struETFRedemptionCodeList, redemptionRate) == 85);
static_assert(offsetof(CTZMD_struETFRedemptionCodeList, extra93) == 93);
static_assert(offsetof(CTZMD_struETFRedemptionCodeList, extra94) == 94);
static_assert(offsetof(CTZMD_struETFRedemptionCodeList, reserved126) == 126);
