#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Leg states of a pre-placed order.
enum PREPAY_STATE {
    PREPAY_UNTRIGGERED = 0,   // waiting for the trigger
    PREPAY_TRIGGERED = 1,     // trigger met, order being prepared
    PREPAY_ENTRUSTED = 2,     // order handed to the trading core
    PREPAY_FAILED = 3,        // sending or entrust failed
    PREPAY_DONE = 4,          // completely filled
};

// A pre-placed two-leg order: the in-memory record and the record of the ".pre" file, so
// every byte is fixed (natural alignment, little-endian, texts GBK and NUL-terminated).
struct TZ_struPrePay
{
    char         number[32];        // "yyMMdd_<sequence>", unique in the store
    char         code[24];
    char         name[32];
    std::int32_t market;            // TZ_ENUM_MARKET
    // leg 1 (92 .. 287)
    char         triggerText1[32];
    std::int32_t condition1;
    double       triggerPrice1;
    char         priceText1[32];
    std::int32_t direction1;
    char         directionText1[32];
    std::int32_t priceType1;
    double       orderPrice1;
    std::int32_t priceLevel1;
    char         quantityText1[32];
    std::int32_t state1;
    char         stateText1[32];
    std::int32_t leg2Enabled;
    // leg 2 (292 .. 487)
    char         triggerText2[32];
    std::int32_t condition2;
    double       triggerPrice2;
    char         priceText2[32];
    std::int32_t direction2;
    char         directionText2[32];
    std::int32_t priceType2;
    double       orderPrice2;
    std::int32_t priceLevel2;
    char         quantityText2[32];
    std::int32_t state2;
    char         stateText2[32];
    std::int32_t requestKey1;
    std::int32_t requestKey2;
    char         entrustNo1[24];
    char         entrustNo2[24];
    std::int32_t priceDecimals;     // 2, or 3 for any other value
    std::int32_t createDate;        // yyyymmdd
    std::int32_t createTime;        // hhmmss
    std::int32_t padding;           // zero
};

// The fields of one leg, leg 0 or leg 1 (leg 2 lies 200 bytes after leg 1).
struct PrePayLeg
{
    PrePayLeg(TZ_struPrePay& record, int leg);
    char* triggerText;
    std::int32_t& condition;
    double& triggerPrice;
    char* priceText;
    std::int32_t& direction;
    char* directionText;
    std::int32_t& priceType;
    double& orderPrice;
    std::int32_t& priceLevel;
    char* quantityText;
    std::int32_t& state;
    char* stateText;
    std::int32_t& requestKey;
    char* entrustNo;
};

// Leg 2 as a record without one holds it: "-" in its texts, zero in its values.
void clearLeg2(TZ_struPrePay& record);

// The header of the ".pre" file.
struct TZ_struPrePayFileHead
{
    std::int32_t headerSize;        // 20
    std::int32_t count;
    std::int32_t recordSize;        // 560
    std::int32_t numberingDate;     // yyyymmdd, 1 when no number was drawn
    std::int32_t nextSequence;      // low 32 bits
};

static_assert(sizeof(TZ_struPrePayFileHead) == 20);
static_assert(sizeof(TZ_struPrePay) == 560);
static_assert(offsetof(TZ_struPrePay, number) == 0);
static_assert(offsetof(TZ_struPrePay, code) == 32);
static_assert(offsetof(TZ_struPrePay, name) == 56);
static_assert(offsetof(TZ_struPrePay, market) == 88);
static_assert(offsetof(TZ_struPrePay, triggerText1) == 92);
static_assert(offsetof(TZ_struPrePay, condition1) == 124);
static_assert(offsetof(TZ_struPrePay, triggerPrice1) == 128);
static_assert(offsetof(TZ_struPrePay, priceText1) == 136);
static_assert(offsetof(TZ_struPrePay, direction1) == 168);
static_assert(offsetof(TZ_struPrePay, directionText1) == 172);
static_assert(offsetof(TZ_struPrePay, priceType1) == 204);
static_assert(offsetof(TZ_struPrePay, orderPrice1) == 208);
static_assert(offsetof(TZ_struPrePay, priceLevel1) == 216);
static_assert(offsetof(TZ_struPrePay, quantityText1) == 220);
static_assert(offsetof(TZ_struPrePay, state1) == 252);
static_assert(offsetof(TZ_struPrePay, stateText1) == 256);
static_assert(offsetof(TZ_struPrePay, leg2Enabled) == 288);
static_assert(offsetof(TZ_struPrePay, triggerText2) == 292);
static_assert(offsetof(TZ_struPrePay, condition2) == 324);
static_assert(offsetof(TZ_struPrePay, triggerPrice2) == 328);
static_assert(offsetof(TZ_struPrePay, priceText2) == 336);
static_assert(offsetof(TZ_struPrePay, direction2) == 368);
static_assert(offsetof(TZ_struPrePay, directionText2) == 372);
static_assert(offsetof(TZ_struPrePay, priceType2) == 404);
static_assert(offsetof(TZ_struPrePay, orderPrice2) == 408);
static_assert(offsetof(TZ_struPrePay, priceLevel2) == 416);
static_assert(offsetof(TZ_struPrePay, quantityText2) == 420);
static_assert(offsetof(TZ_struPrePay, state2) == 452);
static_assert(offsetof(TZ_struPrePay, stateText2) == 456);
static_assert(offsetof(TZ_struPrePay, requestKey1) == 488);
static_assert(offsetof(TZ_struPrePay, requestKey2) == 492);
static_assert(offsetof(TZ_struPrePay, entrustNo1) == 496);
static_assert(offsetof(TZ_struPrePay, entrustNo2) == 520);
static_assert(offsetof(TZ_struPrePay, priceDecimals) == 544);
static_assert(offsetof(TZ_struPrePay, createDate) == 548);
static_assert(offsetof(TZ_struPrePay, createTime) == 552);
static_assert(offsetof(TZ_struPrePay, padding) == 556);
static_assert(std::is_trivially_copyable<TZ_struPrePay>::value);
