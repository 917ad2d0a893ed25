#pragma once

#include <cstdint>

// The user's trade settings (parameters and hot keys). The frame loads them once at
// start-up, before the login; the trading modules read them afterwards.

// Loads the trade settings; 0 on success. Loading again reloads them and returns 0.
int TZ_InitTrdSet();
// True once TZ_InitTrdSet has run.
bool TZ_IsTrdSetInit();

#pragma pack(push, 1)
// One hot key of the trade settings (TZ_GetHotKey).
struct TZ_struHotKey
{
    char  reserved0[24];
    int   id;               // 24: 1101 buy, 1102 sell, 1109 ETF creation, 1110 ETF redemption
    int   key;              // 28: Qt key value, compared with the key of key events
    char  name[36];         // 32: the key's name as shown, GBK
};
#pragma pack(pop)
static_assert(sizeof(TZ_struHotKey) == 68);

// Parameter numbers of TZ_GetParam.
constexpr int TRADESET_PARAM_MAX_ENTRUST_AMOUNT = 0;    // one int: the largest quantity of one order request
constexpr int TRADESET_DEFAULT_MAX_ENTRUST_AMOUNT = 1000000;
constexpr int TRADESET_PARAM_PRICE_CHECK = 14;          // one TradeSetPriceBlock
constexpr int TRADESET_PARAM_FEES = 15;                 // one TradeSetFeeBlock

constexpr int TRADESET_FEE_VALUES = 13;                 // p0 .. p12 of one market

#pragma pack(push, 1)
// Parameter 14: the order price check of the trading modules.
struct TradeSetPriceBlock
{
    std::uint8_t validPrice;    // 1: computed order prices are moved onto the tick grid and inside the limits
    char         reserved[3];
};

// Parameter 15: the fee values of Shanghai (p0 .. p12) then Shenzhen (p0 .. p12). Rates in
// per mille of an amount, per-share fees per 1000 shares; the shipped settings file says
// what each one is.
struct TradeSetFeeBlock
{
    double shanghai[TRADESET_FEE_VALUES];
    double shenzhen[TRADESET_FEE_VALUES];
};
#pragma pack(pop)
static_assert(sizeof(TradeSetPriceBlock) == 4);
static_assert(sizeof(TradeSetFeeBlock) == 208);

// The hot keys of a group (0: the trading modules' keys): block is a new array of count
// records (null, count 0 when there are none). A block passed in is released first.
// The settings are loaded on first use when TZ_InitTrdSet has not run. 0 on success.
int TZ_GetHotKey(int group, void*& block, int& count, int reserved);
// A parameter's value: block is a new array of count records of the parameter's type (0: int,
// 14: TradeSetPriceBlock, 15: TradeSetFeeBlock); -1 (null block) for an unknown one.
int TZ_GetParam(int parameter, void*& block, int& count, int reserved);
// Frees a block handed out above and nulls the pointer; nothing for null.
void TZ_TradeSet_ReleasePtr(void*& block, bool isArray);

// The settings file ("<program folder>/config/TradeSet.ini" unless set; tests set their own).
// Setting it reloads the settings.
void TZ_TradeSet_SetFile(const char* path);

// Re-reads the settings file after it was edited and posts WM_TRADESET_CHANGED to every open
// module window, which then reads the parameters again. Returns the number of windows told.
int TZ_TradeSet_Reload();
