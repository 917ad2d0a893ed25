#pragma once

#include <cstddef>
#include <cstdint>

// Records of the market-data API. They hold pointers and are the API's own, so they keep
// natural 64-bit layouts; readers step through data by the stride that the layout gives.

// Head of every data answer and push.
struct MDAPI_AnsHead
{
    std::int32_t  service;   // handle of the answering service
    std::int32_t  subKind;   // 0 plain data, 1 series, 2 derived data
    std::int32_t  apiKind;   // MDAPI_KIND_...
    std::uint32_t count;     // number of blocks in the answer
    std::int32_t  result;    // 0 success; otherwise the message argument carries the text
};

// Second argument of a data answer: the groups of the data and the distance between them.
struct MDAPI_AnsLayout
{
    std::uint32_t groupCount;
    std::uint32_t groupStride;
};

// First argument of a connection event.
struct MDAPI_ConnectEvent
{
    std::int32_t service;
    std::int32_t code;       // MDAPI_EVENT_...
};

// Data of a login answer (API kind 1).
struct MDAPI_AnsLogin
{
    std::int32_t serverNumber;        // number of the answering market-data server
    char         serverName[60];      // its name, GBK
    std::int32_t servedMarkets[32];   // by market number: > 0 when the server serves that market
    char         reserved192[64];
};

// A code in a subscription answer.
struct MDAPI_CodeEntry
{
    std::int32_t market;
    char         code[28];
};

// Answer to MDApi_SubscribeData (API kind 8).
struct MDAPI_AnsSubscription
{
    std::int32_t           reserved0;
    std::int32_t           reserved4;
    std::int64_t           identity;       // the subscription; 0 with sub type 2: the subscription is gone
    std::int32_t           subType;        // 0 new, 1 added codes, 2 removed codes
    std::int32_t           subDataType;    // kind of the subscribed data (eSubDataType)
    const MDAPI_CodeEntry* failedCodes;    // codes that could not be subscribed, or null
    std::int32_t           failedCount;
    std::int32_t           marketType;
};

// Names the caches use for the same records.
using ApiAnswerHead = MDAPI_AnsHead;
using ApiAnswerLayout = MDAPI_AnsLayout;
using ApiCodeEntry = MDAPI_CodeEntry;
using SubscribeAnswer = MDAPI_AnsSubscription;

// API kinds of the answers that the API itself defines; the others are per market.
constexpr std::int32_t MDAPI_KIND_LOGIN = 1;
constexpr std::int32_t MDAPI_KIND_SUBSCRIBE = 8;
constexpr std::int32_t MDAPI_KIND_NETWORK_SPEED = 12;

// Connection events, in the numbering of the event callback.
constexpr std::int32_t MDAPI_EVENT_CONNECTING = 0;
constexpr std::int32_t MDAPI_EVENT_CONNECTED = 2;
constexpr std::int32_t MDAPI_EVENT_CONNECT_FAILED = 3;
constexpr std::int32_t MDAPI_EVENT_DISCONNECTED = 4;
constexpr std::int32_t MDAPI_EVENT_HEARTBEAT = 5;
constexpr std::int32_t MDAPI_EVENT_RECONNECT_FAILED = 8;
constexpr std::int32_t MDAPI_EVENT_ETF_CHANGED = 9;

// Service statuses of MDApi_GetServiceStatus.
constexpr int MDAPI_STATUS_IDLE = 0;
constexpr int MDAPI_STATUS_CONNECTING = 1;
constexpr int MDAPI_STATUS_RECONNECTING = 2;
constexpr int MDAPI_STATUS_CONNECTED = 3;
constexpr int MDAPI_STATUS_LOST = 4;

// Callback slots of MDApi_RegisterCallback.
constexpr int MDAPI_CALLBACK_EVENT = 0;
constexpr int MDAPI_CALLBACK_LOG = 1;
constexpr int MDAPI_CALLBACK_DATA = 2;

static_assert(sizeof(MDAPI_AnsHead) == 20);
static_assert(offsetof(MDAPI_AnsHead, subKind) == 4);
static_assert(offsetof(MDAPI_AnsHead, apiKind) == 8);
static_assert(offsetof(MDAPI_AnsHead, count) == 12);
static_assert(offsetof(MDAPI_AnsHead, result) == 16);
static_assert(sizeof(MDAPI_AnsLayout) == 8);
static_assert(offsetof(MDAPI_ConnectEvent, code) == 4);
static_assert(offsetof(MDAPI_AnsLogin, servedMarkets) == 64);
static_assert(sizeof(MDAPI_CodeEntry) == 32);
static_assert(offsetof(MDAPI_AnsSubscription, identity) == 8);
static_assert(offsetof(MDAPI_AnsSubscription, subType) == 16);
static_assert(offsetof(MDAPI_AnsSubscription, subDataType) == 20);
