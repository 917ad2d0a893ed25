/*
 * Fixes the memory layouts that producers and readers of reference answers share. A reader takes
 * the API kind from the answer head, steps through the groups by the stride in the answer layout,
 * checks the result where the group has one, and then follows the group's pointer to the records.
 * The groups only point at their records and do not own them, so nothing may be read after the
 * answer's buffer is gone. The compile-time checks at the end pin sizes and offsets, so that a
 * shifted field stops the build.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// Reference-data answers of the market-data API: code lists (API kind 5), basic information
// (20; options 6), ETF lists (7), convertible bonds (26), new issues (19) and the Level2
// entitlement (28). The API's own records: groups hold pointers to their records, so they keep
// natural 64-bit layouts; the records follow each other at the size the group declares.
// Texts are GBK unless a field says otherwise.

constexpr std::int32_t MDAPI_KIND_CODE_LIST = 5;
// Option contracts have a kind of their own and therefore one record layout. Kind 20 does not
// settle the layout by itself, since basic information comes in records of different sizes for
// securities, futures and Hong Kong stocks.
constexpr std::int32_t MDAPI_KIND_OPTION_BASICINFO = 6;
constexpr std::int32_t MDAPI_KIND_ETF = 7;
constexpr std::int32_t MDAPI_KIND_NEW_ISSUES = 19;
constexpr std::int32_t MDAPI_KIND_BASICINFO = 20;
constexpr std::int32_t MDAPI_KIND_CONVERTIBLE_BONDS = 26;
constexpr std::int32_t MDAPI_KIND_LEVEL2_AUTH = 28;

// Group result of a market: 0 success; for new issues 1 means the market has none today.
constexpr std::int32_t MDAPI_GROUP_OK = 0;
constexpr std::int32_t MDAPI_GROUP_NO_DATA = 1;
// Only the negative value is a failure. A test for any non-zero result would also treat
// MDAPI_GROUP_NO_DATA, a normal answer for new issues, as an error.
constexpr std::int32_t MDAPI_GROUP_FAILED = -1;

// One market of a list answer (code lists, basic information, new issues).
struct MDAPI_AnsSecurityCode
{
    // The result and the failure text belong to this one market, so one group can fail while
    // others in the same answer carry records.
    std::int32_t eMarketType;   // TZ_ENUM_MARKET of the group
    std::int32_t reserved4;
    std::int32_t nAnsResult;    // MDAPI_GROUP_...
    char         Info[256];     // failure text, NUL-terminated
    // Signed, unlike the counts in MDAPI_AnsHead and MDAPI_AnsLayout; comparing them directly
    // mixes signed and unsigned values.
    std::int32_t count;         // records of the group
    std::int32_t size;          // size of one record
    // Record i starts at records + i * size, counted in bytes because the pointer is to char. With
    // a size of 344, record 2 starts at byte 688. Attaching an empty block through AnswerPacker
    // leaves this null, but the packer does not fill in count or size; whoever builds the group
    // must do that.
    const char*  records;       // count records, size apart; null when count is 0
};

// Basic information of a Shenzhen or Shanghai security (stocks, indices, funds, bonds).
struct MDAPI_StockBasicInfo
{
    // Market and type come first here, as in the option and Hong Kong records, but the futures
    // record starts with its code. The market therefore cannot be read from a record before its
    // layout is known.
    std::int32_t market;
    std::int32_t securityType;
    std::int32_t decimals;
    std::int32_t listDate;
    char         exchange[16];
    char         code[16];
    char         name[32];
    char         board[16];
    char         currency[8];
    char         status[4];
    char         dayTrade[4];
    double       prevClose;
    std::int32_t lotSize;
    double       tickSize;
    // Quantities in this record are 64 bits wide, whereas the futures and option records use 32
    // bits; copying from here into those can lose the upper half.
    std::int64_t minQty;
    std::int32_t limitType;
    std::int64_t buyQtyFloor;         // the quantity a buy must reach
    std::int64_t maxMarketQty;
    std::int64_t minLimitBuyQty;      // limit-order buy quantity bounds
    std::int64_t maxLimitBuyQty;
    std::int32_t suspended;
    double       priceTick;
    char         priceLimitFlag;      // 'P' no price limits, 'N' limits apply
    // A price of 12.34 is held as 123400. Being unsigned 32-bit, the field ends at 4294967295,
    // which is a price of 429496.7295.
    std::uint32_t highProtectPrice;   // x10000, market-order protection price bounds
    std::uint32_t lowProtectPrice;
    double       limitRatio;
    double       conversionPrice;
    char         marketOrderAllowed;
    char         starFlag;
    // Starts at byte 234, straight after two single characters, since a char array needs no
    // alignment. It ends at 258, and six bytes of padding follow before the next 64-bit field.
    char         underlyingCode[24];
    std::int64_t minMarketBuyQty;     // market-order buy quantity bounds
    std::int64_t maxMarketBuyQty;
    std::int64_t limitDownX;
    std::int64_t tickSizeX;
    std::int32_t multiplier;
    char         flags[4];
    char         category[8];
    char         fullName[32];
};

// Basic information of a futures contract.
struct MDAPI_FutureBasicInfo
{
    // The code takes the first 32 bytes, twice the room that the stock and option records give it,
    // so a futures code may not fit a buffer sized for those.
    char         code[32];
    std::int32_t market;
    char         name[32];
    char         exchange[32];
    char         product[32];
    char         productClass;
    std::int32_t expiryDate;
    std::int32_t deliveryYear;
    std::int32_t deliveryMonth;
    // The maximum stands before the minimum in both pairs here, while the stock and option records
    // put the minimum limit quantity first. Filling these by position from another record would
    // swap the bounds.
    std::int32_t maxMarketQty;
    std::int32_t minMarketQty;
    std::int32_t maxLimitQty;
    std::int32_t minLimitQty;
    // A double needs an 8-byte boundary: minLimitQty ends at 164, so four bytes of padding bring
    // this field to 168.
    double       tickSize;
    std::int32_t multiplier;
    std::int32_t tradingDate;
    std::int32_t startDeliveryDate;
    std::int32_t endDeliveryDate;
    std::int32_t prevOpenInterest;
    char         lifePhase;
    std::int32_t isTrading;
    char         positionType;
    char         positionDateType;
    double       longMarginRatio;
    double       shortMarginRatio;
    char         marginAlgorithm;
    // Begins at the odd offset 225 and ends at 257; seven bytes of padding then carry strikePrice
    // to 264.
    char         underlying[32];
    double       strikePrice;
    char         optionsType;
    double       underlyingMultiple;
    char         combinationType;
    std::int32_t prevSettleX;
    std::int32_t limitUpX;
    std::int32_t limitDownX;
    char         exchangeInstId[16];
    char         dayTrade;
};

// Basic information of a stock option contract (API kind 6).
struct MDAPI_OptionBasicInfo
{
    std::int32_t market;
    std::int32_t securityType;
    // This code and tradingCode are separate identifiers with different lengths, 16 and 24 bytes;
    // a copy sized for the first can cut off the second.
    char         code[16];
    char         tradingCode[24];
    char         name[24];
    char         underlyingType[8];
    char         underlyingCode[16];
    char         exerciseType[4];
    char         callPut;
    char         adjustFlag;
    std::int32_t multiplier;
    std::int32_t strikeX;
    std::int32_t listDate;
    std::int32_t expiryDate;
    std::int32_t exerciseDate;
    std::int32_t deliveryDate;
    // The underlying security has its own market, to be used with underlyingCode; the market at
    // the start of the record is that of the option.
    std::int32_t underlyingMarket;
    std::int32_t lotSize;
    char         priceLimitType;
    double       marginUnit;
    std::int32_t minLimitQty;
    std::int32_t maxLimitQty;
    // The matching maximum is not next to it: maxMarketQty comes after the three doubles, at byte
    // 200 against 160 here.
    std::int32_t minMarketQty;
    char         status;
    std::int32_t limitUpX;
    std::int32_t limitDownX;
    double       prevSettle;
    double       underlyingPrevClose;
    double       tickSize;
    std::int32_t maxMarketQty;
    std::int32_t prevOpenInterest;
    std::int32_t volatilityX;
    // The number in the name is the byte offset. Seven 32-bit values fill bytes 212 to 239, which
    // keeps monthCode at 240; shortening the array would move the fields behind it.
    std::int32_t reserved212[7];
    char         monthCode[8];
    std::int32_t tradingDate;
};

// Basic information of a Hong Kong stock; the market-data library also keeps it whole for
// the round lot at byte 172.
struct MDAPI_HKStockBasicInfo
{
    std::int32_t market;
    std::int32_t securityType;
    // Eight bytes, half the room of the code in the stock and option records, so a copy from those
    // needs a length check.
    char         code[8];
    char         board[16];
    char         name[32];
    char         shortName[16];
    char         fullName[32];
    char         currency[8];
    char         segment[8];
    char         kind[8];
    char         status[4];
    std::int32_t decimals;
    double       prevClose;
    char         shortSell[4];
    double       tickSize;
    std::int32_t listDate;
    // Its offset is part of the contract, as the holder of the whole record reads it at byte 172.
    // A field inserted earlier must not move it.
    std::int32_t roundLot;
    std::int32_t shortSellFlag;
    char         remark[50];
    // An ISIN has 12 characters, so a complete one fills the array and leaves no room for a
    // terminating NUL. Read it with a length limit, or the text runs on into the two connect
    // flags.
    char         isin[12];
    char         szConnect;           // non-zero: tradable through the Shenzhen-Hong Kong connect
    char         shConnect;           // non-zero: tradable through the Shanghai-Hong Kong connect
    char         tradeClass[6];
};

// One market of an ETF answer: the heads of its funds and, one fund after the other in head
// order, their components.
struct MDAPI_AnsETF
{
    // Selects both layouts at once: a group's heads and components are either all Shenzhen records
    // or all Shanghai records. Reading with the wrong pair puts every field after the first few
    // bytes in the wrong place.
    std::int32_t market;          // 0 Shenzhen (Shenzhen layouts), 1 Shanghai (Shanghai layouts)
    std::int32_t reserved4;
    std::uint32_t fundCount;
    std::uint32_t headSize;
    const char*   heads;
    // Heads and components have separate strides. In the Shenzhen layouts, as checked below, these
    // are 256 and 88 bytes.
    std::uint32_t componentSize;
    std::uint32_t componentCount; // components of all funds of the group together
    // A fund's components are found by adding up componentCount of the heads before it. If the
    // first two Shenzhen heads count 50 and 30, the second fund starts at component 50, which is
    // byte 50 * 88 = 4400, and the third at component 80. The heads' counts must therefore add up
    // to the group's componentCount, and neither array may be sorted or filtered alone.
    const char*   components;
};

// Head of one fund in a Shenzhen group. It has two reserved words in front, so market is at byte 8
// rather than 0, and the fund name stands right after the code.
struct MDAPI_SZETFHead
{
    std::int32_t reserved0;
    std::int32_t reserved4;
    std::int32_t market;
    std::int32_t fundKind;
    char         code[16];
    char         name[32];
    // Fills bytes 64 to 147, so that creationUnit lands on 148 and the double after it on 152
    // without padding.
    char         reserved64[84];
    std::int32_t creationUnit;
    double       estimatedCash;
    double       maxCashRatio;
    char         iopvFlag;
    char         creationFlag;
    char         redemptionFlag;
    std::int32_t recordVersion;   // passed on
    // Number of this fund's records in the group's shared component array, and also the step to
    // the next fund's first component.
    std::int32_t componentCount;
    std::int32_t tradingDay;
    std::int32_t prevTradingDay;
    double       cashComponent;
    double       navPerUnit;
    double       navPerShare;
    double       reserved216;
    char         creationCode[32];// passed on: the creation/redemption code (the fund code)
};

// Head of one fund in a Shanghai group, 184 bytes against 256 for Shenzhen. Fields with the same
// name sit at different offsets and in a different order, so a head must be converted field by
// field, never copied as raw bytes from one layout to the other.
struct MDAPI_SHETFHead
{
    std::int32_t market;
    std::int32_t fundKind;
    char         code[16];
    char         creationCode[16];
    std::int32_t creationUnit;
    double       maxCashRatio;
    char         iopvFlag;
    char         creationFlag;
    char         redemptionFlag;
    // Plays the same part as in the Shenzhen head: the running sum over earlier heads gives the
    // index of this fund's first component.
    std::int32_t componentCount;
    double       estimatedCash;
    std::int32_t tradingDay;
    std::int32_t prevTradingDay;
    double       cashComponent;
    double       navPerUnit;
    double       navPerShare;
    char         version[8];      // passed on
    char         recordFlag;      // passed on
    // Explicit filler from 113 to 119, so that extra120 starts at the offset in its name.
    char         reserved113[7];
    char         extra120[16];    // passed on
    double       prevNavPerShare; // passed on
    char         fundStatus;      // passed on
    // Follows a single character and so starts at the odd offset 145, at the end of the head
    // instead of beside the code as in the Shenzhen layout.
    char         fundName[32];    // passed on: the fund's name
};

// One component of a Shenzhen fund. A single rate serves creation and redemption, while the
// amounts are kept apart. The record does not name its fund; only its position in the group's
// array tells which fund it belongs to.
struct MDAPI_SZETFComponent
{
    std::int32_t market;
    char         code[16];
    char         name[32];
    std::int32_t quantity;
    double       rate;            // creation premium and redemption discount, a fraction
    double       creationAmount;
    double       redemptionAmount;
    char         cashFlag;
};

// One component of a Shanghai fund, with separate rates for creation and redemption. Up to
// creationAmount its offsets equal those of the Shenzhen component; from byte 72 on they differ,
// so code for one layout seems to work on the other until it reads the later fields.
struct MDAPI_SHETFComponent
{
    std::int32_t market;
    char         code[16];
    char         name[32];
    std::int32_t quantity;
    double       creationRate;
    double       creationAmount;
    char         cashFlag;
    double       redemptionRate;
    double       redemptionAmount;
    // Holds a character, not a number: '1' has the value 49, so comparing it with the integer 1
    // fails.
    char         marketFlag;      // passed on: '0' Shenzhen, '1' Shanghai, '8' Hong Kong
    char         marketName[32];  // passed on
};

// One convertible bond of the bond-list answer. Names are UTF-8.
struct MDAPI_CBItem
{
    std::int32_t market;
    std::int32_t kind;            // 1 listed convertible bond
    // The two-letter prefix comes first, so the digits of "SH113050" begin at index 2. Strip it
    // before comparing with a code that has no prefix.
    char         code[16];        // with the exchange prefix, "SH113050"
    // A Chinese character usually takes three bytes in UTF-8 and two in GBK, so 32 bytes hold
    // about ten here. Converting this as GBK, like the other texts, would garble it.
    char         name[32];        // UTF-8
    char         stockCode[16];   // with the exchange prefix
    char         stockName[32];   // UTF-8
    double       conversionPrice;
    std::int32_t conversionStart;
    std::int32_t reserved116;
};

// One group of the bond-list answer.
struct MDAPI_AnsCB
{
    std::int32_t reserved0;
    // This group has neither a result nor a failure text, unlike MDAPI_AnsSecurityCode, so a
    // reader cannot treat the two group types alike. Items are stepped through by size, 120 bytes
    // for MDAPI_CBItem.
    std::int32_t count;
    std::int32_t size;
    const char*  items;
};

// Answer of the Level2 entitlement: the result for the account of the request it answers.
struct MDAPI_AnsLevel2Auth
{
    // Zero is the success value, so using the field directly as a truth value would reverse its
    // meaning.
    std::int32_t result;          // 0 entitled, otherwise not
    // Lets the receiver match the answer to the account it asked for, which matters when the
    // account has changed between request and answer.
    char         account[64];     // the account text of the request
};

// The 256 text bytes after three 32-bit fields put count at 268. The size field ends at 276, and
// four bytes of padding bring the 64-bit pointer to 280, so a 32-bit build would fail these
// checks.
static_assert(offsetof(MDAPI_AnsSecurityCode, nAnsResult) == 8);
static_assert(offsetof(MDAPI_AnsSecurityCode, Info) == 12);
static_assert(offsetof(MDAPI_AnsSecurityCode, count) == 268);
static_assert(offsetof(MDAPI_AnsSecurityCode, size) == 272);
static_assert(offsetof(MDAPI_AnsSecurityCode, records) == 280);
static_assert(sizeof(MDAPI_AnsSecurityCode) == 288);

// The total is a multiple of 8, so in an array of these records the doubles and 64-bit integers
// stay aligned from one record to the next.
static_assert(sizeof(MDAPI_StockBasicInfo) == 344);
static_assert(offsetof(MDAPI_StockBasicInfo, code) == 32);
static_assert(offsetof(MDAPI_StockBasicInfo, name) == 48);
static_assert(offsetof(MDAPI_StockBasicInfo, board) == 80);
static_assert(offsetof(MDAPI_StockBasicInfo, currency) == 96);
static_assert(offsetof(MDAPI_StockBasicInfo, status) == 104);
static_assert(offsetof(MDAPI_StockBasicInfo, dayTrade) == 108);
static_assert(offsetof(MDAPI_StockBasicInfo, prevClose) == 112);
static_assert(offsetof(MDAPI_StockBasicInfo, lotSize) == 120);
// lotSize ends at 124, so four bytes of padding precede this double; limitType and suspended are
// followed by the same gap.
static_assert(offsetof(MDAPI_StockBasicInfo, tickSize) == 128);
static_assert(offsetof(MDAPI_StockBasicInfo, minQty) == 136);
static_assert(offsetof(MDAPI_StockBasicInfo, limitType) == 144);
static_assert(offsetof(MDAPI_StockBasicInfo, buyQtyFloor) == 152);
static_assert(offsetof(MDAPI_StockBasicInfo, maxMarketQty) == 160);
static_assert(offsetof(MDAPI_StockBasicInfo, minLimitBuyQty) == 168);
static_assert(offsetof(MDAPI_StockBasicInfo, maxLimitBuyQty) == 176);
static_assert(offsetof(MDAPI_StockBasicInfo, suspended) == 184);
static_assert(offsetof(MDAPI_StockBasicInfo, priceTick) == 192);
static_assert(offsetof(MDAPI_StockBasicInfo, priceLimitFlag) == 200);
static_assert(offsetof(MDAPI_StockBasicInfo, highProtectPrice) == 204);
static_assert(offsetof(MDAPI_StockBasicInfo, lowProtectPrice) == 208);
static_assert(offsetof(MDAPI_StockBasicInfo, limitRatio) == 216);
static_assert(offsetof(MDAPI_StockBasicInfo, conversionPrice) == 224);
static_assert(offsetof(MDAPI_StockBasicInfo, marketOrderAllowed) == 232);
static_assert(offsetof(MDAPI_StockBasicInfo, starFlag) == 233);
static_assert(offsetof(MDAPI_StockBasicInfo, underlyingCode) == 234);
static_assert(offsetof(MDAPI_StockBasicInfo, minMarketBuyQty) == 264);
static_assert(offsetof(MDAPI_StockBasicInfo, maxMarketBuyQty) == 272);
static_assert(offsetof(MDAPI_StockBasicInfo, limitDownX) == 280);
static_assert(offsetof(MDAPI_StockBasicInfo, tickSizeX) == 288);
static_assert(offsetof(MDAPI_StockBasicInfo, multiplier) == 296);
static_assert(offsetof(MDAPI_StockBasicInfo, flags) == 300);
static_assert(offsetof(MDAPI_StockBasicInfo, category) == 304);
static_assert(offsetof(MDAPI_StockBasicInfo, fullName) == 312);

// The last field ends at 321 and seven bytes of padding fill the record up to 328.
// AnswerPacker::append copies sizeof(Record), so this tail is part of the stride.
static_assert(sizeof(MDAPI_FutureBasicInfo) == 328);
static_assert(offsetof(MDAPI_FutureBasicInfo, market) == 32);
static_assert(offsetof(MDAPI_FutureBasicInfo, name) == 36);
static_assert(offsetof(MDAPI_FutureBasicInfo, exchange) == 68);
static_assert(offsetof(MDAPI_FutureBasicInfo, product) == 100);
static_assert(offsetof(MDAPI_FutureBasicInfo, productClass) == 132);
static_assert(offsetof(MDAPI_FutureBasicInfo, expiryDate) == 136);
static_assert(offsetof(MDAPI_FutureBasicInfo, deliveryYear) == 140);
static_assert(offsetof(MDAPI_FutureBasicInfo, tickSize) == 168);
static_assert(offsetof(MDAPI_FutureBasicInfo, multiplier) == 176);
static_assert(offsetof(MDAPI_FutureBasicInfo, lifePhase) == 196);
static_assert(offsetof(MDAPI_FutureBasicInfo, isTrading) == 200);
static_assert(offsetof(MDAPI_FutureBasicInfo, positionType) == 204);
static_assert(offsetof(MDAPI_FutureBasicInfo, positionDateType) == 205);
static_assert(offsetof(MDAPI_FutureBasicInfo, longMarginRatio) == 208);
static_assert(offsetof(MDAPI_FutureBasicInfo, shortMarginRatio) == 216);
static_assert(offsetof(MDAPI_FutureBasicInfo, marginAlgorithm) == 224);
static_assert(offsetof(MDAPI_FutureBasicInfo, underlying) == 225);
static_assert(offsetof(MDAPI_FutureBasicInfo, strikePrice) == 264);
static_assert(offsetof(MDAPI_FutureBasicInfo, optionsType) == 272);
static_assert(offsetof(MDAPI_FutureBasicInfo, underlyingMultiple) == 280);
static_assert(offsetof(MDAPI_FutureBasicInfo, combinationType) == 288);
static_assert(offsetof(MDAPI_FutureBasicInfo, prevSettleX) == 292);
static_assert(offsetof(MDAPI_FutureBasicInfo, limitUpX) == 296);
static_assert(offsetof(MDAPI_FutureBasicInfo, limitDownX) == 300);
static_assert(offsetof(MDAPI_FutureBasicInfo, exchangeInstId) == 304);
static_assert(offsetof(MDAPI_FutureBasicInfo, dayTrade) == 320);

// tradingDate ends at 252, and four bytes of tail padding complete the 256.
static_assert(sizeof(MDAPI_OptionBasicInfo) == 256);
static_assert(offsetof(MDAPI_OptionBasicInfo, code) == 8);
static_assert(offsetof(MDAPI_OptionBasicInfo, tradingCode) == 24);
static_assert(offsetof(MDAPI_OptionBasicInfo, name) == 48);
static_assert(offsetof(MDAPI_OptionBasicInfo, underlyingType) == 72);
static_assert(offsetof(MDAPI_OptionBasicInfo, underlyingCode) == 80);
static_assert(offsetof(MDAPI_OptionBasicInfo, exerciseType) == 96);
static_assert(offsetof(MDAPI_OptionBasicInfo, callPut) == 100);
static_assert(offsetof(MDAPI_OptionBasicInfo, adjustFlag) == 101);
static_assert(offsetof(MDAPI_OptionBasicInfo, multiplier) == 104);
static_assert(offsetof(MDAPI_OptionBasicInfo, priceLimitType) == 136);
static_assert(offsetof(MDAPI_OptionBasicInfo, marginUnit) == 144);
static_assert(offsetof(MDAPI_OptionBasicInfo, minLimitQty) == 152);
static_assert(offsetof(MDAPI_OptionBasicInfo, status) == 164);
static_assert(offsetof(MDAPI_OptionBasicInfo, limitUpX) == 168);
static_assert(offsetof(MDAPI_OptionBasicInfo, limitDownX) == 172);
static_assert(offsetof(MDAPI_OptionBasicInfo, prevSettle) == 176);
static_assert(offsetof(MDAPI_OptionBasicInfo, maxMarketQty) == 200);
static_assert(offsetof(MDAPI_OptionBasicInfo, monthCode) == 240);
static_assert(offsetof(MDAPI_OptionBasicInfo, tradingDate) == 248);

// Equal in size to the option record and the Shenzhen ETF head, so the size alone cannot tell
// which layout a block holds.
static_assert(sizeof(MDAPI_HKStockBasicInfo) == 256);
static_assert(offsetof(MDAPI_HKStockBasicInfo, code) == 8);
static_assert(offsetof(MDAPI_HKStockBasicInfo, board) == 16);
static_assert(offsetof(MDAPI_HKStockBasicInfo, name) == 32);
static_assert(offsetof(MDAPI_HKStockBasicInfo, shortName) == 64);
static_assert(offsetof(MDAPI_HKStockBasicInfo, fullName) == 80);
static_assert(offsetof(MDAPI_HKStockBasicInfo, currency) == 112);
static_assert(offsetof(MDAPI_HKStockBasicInfo, segment) == 120);
static_assert(offsetof(MDAPI_HKStockBasicInfo, kind) == 128);
static_assert(offsetof(MDAPI_HKStockBasicInfo, status) == 136);
static_assert(offsetof(MDAPI_HKStockBasicInfo, decimals) == 140);
static_assert(offsetof(MDAPI_HKStockBasicInfo, prevClose) == 144);
static_assert(offsetof(MDAPI_HKStockBasicInfo, shortSell) == 152);
static_assert(offsetof(MDAPI_HKStockBasicInfo, tickSize) == 160);
static_assert(offsetof(MDAPI_HKStockBasicInfo, listDate) == 168);
static_assert(offsetof(MDAPI_HKStockBasicInfo, roundLot) == 172);
static_assert(offsetof(MDAPI_HKStockBasicInfo, shortSellFlag) == 176);
static_assert(offsetof(MDAPI_HKStockBasicInfo, remark) == 180);
static_assert(offsetof(MDAPI_HKStockBasicInfo, isin) == 230);
static_assert(offsetof(MDAPI_HKStockBasicInfo, szConnect) == 242);
static_assert(offsetof(MDAPI_HKStockBasicInfo, tradeClass) == 244);

// Four 32-bit fields put the first pointer at 16, and the two component fields put the second at
// 32, with no padding in the group.
static_assert(offsetof(MDAPI_AnsETF, fundCount) == 8);
static_assert(offsetof(MDAPI_AnsETF, headSize) == 12);
static_assert(offsetof(MDAPI_AnsETF, heads) == 16);
static_assert(offsetof(MDAPI_AnsETF, componentSize) == 24);
static_assert(offsetof(MDAPI_AnsETF, componentCount) == 28);
static_assert(offsetof(MDAPI_AnsETF, components) == 32);
static_assert(sizeof(MDAPI_AnsETF) == 40);

// The fields end exactly at 256, so any longer field at the end would enlarge the head and change
// headSize.
static_assert(sizeof(MDAPI_SZETFHead) == 256);
static_assert(offsetof(MDAPI_SZETFHead, market) == 8);
static_assert(offsetof(MDAPI_SZETFHead, fundKind) == 12);
static_assert(offsetof(MDAPI_SZETFHead, code) == 16);
static_assert(offsetof(MDAPI_SZETFHead, name) == 32);
static_assert(offsetof(MDAPI_SZETFHead, creationUnit) == 148);
static_assert(offsetof(MDAPI_SZETFHead, estimatedCash) == 152);
static_assert(offsetof(MDAPI_SZETFHead, maxCashRatio) == 160);
static_assert(offsetof(MDAPI_SZETFHead, iopvFlag) == 168);
static_assert(offsetof(MDAPI_SZETFHead, creationFlag) == 169);
static_assert(offsetof(MDAPI_SZETFHead, redemptionFlag) == 170);
static_assert(offsetof(MDAPI_SZETFHead, recordVersion) == 172);
static_assert(offsetof(MDAPI_SZETFHead, componentCount) == 176);
static_assert(offsetof(MDAPI_SZETFHead, tradingDay) == 180);
static_assert(offsetof(MDAPI_SZETFHead, prevTradingDay) == 184);
static_assert(offsetof(MDAPI_SZETFHead, cashComponent) == 192);
static_assert(offsetof(MDAPI_SZETFHead, navPerUnit) == 200);
static_assert(offsetof(MDAPI_SZETFHead, navPerShare) == 208);
static_assert(offsetof(MDAPI_SZETFHead, creationCode) == 224);

// fundName ends at 177; seven bytes of padding round the head up to 184.
static_assert(sizeof(MDAPI_SHETFHead) == 184);
static_assert(offsetof(MDAPI_SHETFHead, code) == 8);
static_assert(offsetof(MDAPI_SHETFHead, creationCode) == 24);
static_assert(offsetof(MDAPI_SHETFHead, creationUnit) == 40);
static_assert(offsetof(MDAPI_SHETFHead, maxCashRatio) == 48);
static_assert(offsetof(MDAPI_SHETFHead, iopvFlag) == 56);
static_assert(offsetof(MDAPI_SHETFHead, creationFlag) == 57);
static_assert(offsetof(MDAPI_SHETFHead, redemptionFlag) == 58);
static_assert(offsetof(MDAPI_SHETFHead, componentCount) == 60);
static_assert(offsetof(MDAPI_SHETFHead, estimatedCash) == 64);
static_assert(offsetof(MDAPI_SHETFHead, tradingDay) == 72);
static_assert(offsetof(MDAPI_SHETFHead, prevTradingDay) == 76);
static_assert(offsetof(MDAPI_SHETFHead, cashComponent) == 80);
static_assert(offsetof(MDAPI_SHETFHead, navPerUnit) == 88);
static_assert(offsetof(MDAPI_SHETFHead, navPerShare) == 96);
static_assert(offsetof(MDAPI_SHETFHead, version) == 104);
static_assert(offsetof(MDAPI_SHETFHead, recordFlag) == 112);
static_assert(offsetof(MDAPI_SHETFHead, extra120) == 120);
static_assert(offsetof(MDAPI_SHETFHead, prevNavPerShare) == 136);
static_assert(offsetof(MDAPI_SHETFHead, fundStatus) == 144);
static_assert(offsetof(MDAPI_SHETFHead, fundName) == 145);

// cashFlag is the one byte after 80, and the rest up to 88 is padding that keeps the doubles of
// the next component aligned.
static_assert(sizeof(MDAPI_SZETFComponent) == 88);
static_assert(offsetof(MDAPI_SZETFComponent, code) == 4);
static_assert(offsetof(MDAPI_SZETFComponent, name) == 20);
static_assert(offsetof(MDAPI_SZETFComponent, quantity) == 52);
static_assert(offsetof(MDAPI_SZETFComponent, rate) == 56);
static_assert(offsetof(MDAPI_SZETFComponent, creationAmount) == 64);
static_assert(offsetof(MDAPI_SZETFComponent, redemptionAmount) == 72);
static_assert(offsetof(MDAPI_SZETFComponent, cashFlag) == 80);

// marketName ends at 129, rounded up to 136 for the same alignment.
static_assert(sizeof(MDAPI_SHETFComponent) == 136);
static_assert(offsetof(MDAPI_SHETFComponent, code) == 4);
static_assert(offsetof(MDAPI_SHETFComponent, name) == 20);
static_assert(offsetof(MDAPI_SHETFComponent, quantity) == 52);
static_assert(offsetof(MDAPI_SHETFComponent, creationRate) == 56);
static_assert(offsetof(MDAPI_SHETFComponent, creationAmount) == 64);
static_assert(offsetof(MDAPI_SHETFComponent, cashFlag) == 72);
static_assert(offsetof(MDAPI_SHETFComponent, redemptionRate) == 80);
static_assert(offsetof(MDAPI_SHETFComponent, redemptionAmount) == 88);
static_assert(offsetof(MDAPI_SHETFComponent, marketFlag) == 96);
static_assert(offsetof(MDAPI_SHETFComponent, marketName) == 97);

// The reserved field at 116 takes the place of tail padding, so the item has no unnamed bytes.
static_assert(sizeof(MDAPI_CBItem) == 120);
static_assert(offsetof(MDAPI_CBItem, code) == 8);
static_assert(offsetof(MDAPI_CBItem, name) == 24);
static_assert(offsetof(MDAPI_CBItem, stockCode) == 56);
static_assert(offsetof(MDAPI_CBItem, stockName) == 72);
static_assert(offsetof(MDAPI_CBItem, conversionPrice) == 104);
static_assert(offsetof(MDAPI_CBItem, conversionStart) == 112);

// size ends at 12, so four bytes of padding stand before the pointer at 16.
static_assert(offsetof(MDAPI_AnsCB, count) == 4);
static_assert(offsetof(MDAPI_AnsCB, size) == 8);
static_assert(offsetof(MDAPI_AnsCB, items) == 16);
static_assert(sizeof(MDAPI_AnsCB) == 24);

static_assert(offsetof(MDAPI_AnsLevel2Auth, account) == 4);
