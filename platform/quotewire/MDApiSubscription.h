#pragma once

#include "include/MarketRecords.h"

#include <cstddef>
#include <cstdint>

// Subscription request of MDApi_SubscribeData. The API's own record: it holds a pointer to the
// caller's code items, so it keeps the natural 64-bit layout.
struct MDAPI_ReqSubscription
{
    std::int32_t          marketType;    // 0 stock, 1 futures, 2 options, 3 Hong Kong
    std::int32_t          reserved4;
    std::int64_t          identity;      // the subscription that sub types 1 and 2 name
    std::int32_t          subType;       // MDAPI_SUB_...
    std::int32_t          subDataType;   // eSubDataType: kind of the subscribed data
    std::int32_t          time;          // start time of series data; 0 for snapshots
    const MarketCodeItem* items;         // count items of 84 bytes; read during the call only
    std::int32_t          count;
    std::int32_t          market;        // -1
};

// The name the snapshot caches use for the same record.
using SubscribeRequest = MDAPI_ReqSubscription;

// Sub types of a subscription request and its answer.
constexpr std::int32_t MDAPI_SUB_NEW = 0;
constexpr std::int32_t MDAPI_SUB_ADD = 1;
constexpr std::int32_t MDAPI_SUB_REMOVE = 2;

static_assert(offsetof(MDAPI_ReqSubscription, identity) == 8);
static_assert(offsetof(MDAPI_ReqSubscription, subType) == 16);
static_assert(offsetof(MDAPI_ReqSubscription, subDataType) == 20);
static_assert(offsetof(MDAPI_ReqSubscription, time) == 24);
static_assert(offsetof(MDAPI_ReqSubscription, items) == 32);
static_assert(offsetof(MDAPI_ReqSubscription, count) == 40);
static_assert(offsetof(MDAPI_ReqSubscription, market) == 44);
static_assert(sizeof(MDAPI_ReqSubscription) == 48);
