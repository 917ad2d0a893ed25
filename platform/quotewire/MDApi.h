#pragma once

#include "include/MarketRecords.h"
#include "platform/quotewire/MDApiRecords.h"

#include <cstdint>

// The market-data API that only the market-data library calls. Calls take the service handle
// first, except start, stop, version, callbacks and service creation. Data, log lines and
// connection events are called back on the API's own threads.

// slot MDAPI_CALLBACK_DATA: (head, layout, data, message text or null, its length, spare)
using MDApi_DataCallback = void (*)(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                    const char* msg, int msgLen, void* spare);
// slot MDAPI_CALLBACK_LOG: (level 0 debug, 1 info, 2 warn, 3 error, 4 fatal, text, two spare)
using MDApi_LogCallback = void (*)(int level, const char* text, void* spare1, void* spare2);
// slot MDAPI_CALLBACK_EVENT: (event record, message text or null, two spare)
using MDApi_EventCallback = void (*)(const MDAPI_ConnectEvent* event, const char* msg, void* spare1, void* spare2);

// Registers one callback per slot; the user value comes back as the last spare argument.
// Returns 0, or -1 for an unknown slot.
int MDApi_RegisterCallback(int slot, MDApi_DataCallback callback, void* user);
int MDApi_RegisterCallback(int slot, MDApi_LogCallback callback, void* user);
int MDApi_RegisterCallback(int slot, MDApi_EventCallback callback, void* user);

// Writes the version text into a 256-byte buffer.
void MDApi_GetVersion(char* buffer);
// 0 success (the installed far side could be started). Without a far side the API starts as
// well; its connects and requests fail, saying so, until one is installed.
int MDApi_Start();
int MDApi_Stop();

// A new idle service; the user value is kept with it. 0 on failure.
int MDApi_CreateService(void* user);
// MDAPI_STATUS_...; 0 also for an unknown handle.
int MDApi_GetServiceStatus(int service);
// After a lost or failed connection the service tries again count times, one attempt every
// intervalTenths tenths of a second (the first one that long after the loss or the failed
// connect); when the last attempt fails too it reports MDAPI_EVENT_RECONNECT_FAILED (event 8)
// and stays idle, for its owner to connect elsewhere. (10, 3): three attempts 1 s apart, so a
// site that stays down is given up about 3 s after it went.
void MDApi_SetReconnect(int service, int intervalTenths, int count);
// Starts connecting; the outcome comes as events. False for an unknown handle or a service
// that is not idle. The flag says that the address is a host name.
bool MDApi_ConnectService(int service, const char* address, unsigned short port, bool byName,
                          const char* localAddress);
bool MDApi_DisconnectService(int service);
// A connected service exchanges a heartbeat with its server every intervalTenths tenths of a
// second: each answered one is event 5; one left unanswered for its interval closes the link
// as lost (event 4, "心跳超时"), which then reconnects as above. 10: a silent link is noticed
// within about 1 s. 0 stops the heartbeat.
void MDApi_SetHeartbeatTime(int service, int intervalTenths);

// Sends the login; the answer comes as API kind 1 with an MDAPI_AnsLogin.
bool MDApi_LoginServiceBC(int service, const MarketLoginAccount* account);
// Asks for a speed probe; the answer comes as API kind 12 after the site's round trip. The
// buffer is not read. 0 sent.
int MDApi_NetworkSpeed(int service, void* buffer);

// Request and subscription kinds. The kinds that a cache needs are served as the caches are
// built; until then these refuse with -1 and a log line.
int MDApi_ReqSecurityCode(int service, const std::int32_t* markets, int count);
int MDApi_ReqBasicInfoData(int service, const std::int32_t* markets, int count);
int MDApi_ReqOptionBasicInfo(int service, const std::int32_t* markets, int count);
int MDApi_ReqETF(int service, const std::int32_t* markets, int count);
int MDApi_ReqCB(int service, const std::int32_t* markets, int count);
int MDApi_ReqIPOCodeInfo(int service, const std::int32_t* markets, int count);
bool MDApi_Level2AuthService(int service, const Level2AuthPayload* payload);
int MDApi_ReqMin(int service, const void* request, int count);
int MDApi_ReqIndexMin(int service, const void* request, int count);
int MDApi_ReqTickTransaction(int service, const void* request, int count);
int MDApi_ReqIndexTickTransaction(int service, const void* request, int count);
int MDApi_ReqGetMarketData(int service, const void* request, const void* request2);
int MDApi_SubscribeData(int service, const void* request);
