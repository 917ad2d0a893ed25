#include "platform/quotewire/MDApi.h"

#include "platform/quotewire/simulation/Level2Auth.h"
#include "platform/quotewire/QuoteWireEngine.h"
#include "platform/quotewire/simulation/ReferenceRequests.h"
#include "platform/quotewire/simulation/SeriesRequests.h"
#include "platform/quotewire/simulation/StockSeriesRequests.h"
#include "platform/quotewire/simulation/SubscriptionService.h"

using quotewire::QuoteWireEngine;


int MDApi_RegisterCallback(int slot, MDApi_DataCallback callback, void*)
{
    return QuoteWireEngine::instance().setCallback(slot, callback);
}

int MDApi_RegisterCallback(int slot, MDApi_LogCallback callback, void*)
{
    return QuoteWireEngine::instance().setCallback(slot, callback);
}

int MDApi_RegisterCallback(int slot, MDApi_EventCallback callback, void*)
{
    return QuoteWireEngine::instance().setCallback(slot, callback);
}

void MDApi_GetVersion(char* buffer)
{
    QuoteWireEngine::instance().version(buffer);
}

int MDApi_Start()
{
    return QuoteWireEngine::instance().start();
}

int MDApi_Stop()
{
    return QuoteWireEngine::instance().stop();
}

int MDApi_CreateService(void* user)
{
    return QuoteWireEngine::instance().createService(user);
}

int MDApi_GetServiceStatus(int service)
{
    return QuoteWireEngine::instance().serviceStatus(service);
}

void MDApi_SetReconnect(int service, int intervalTenths, int count)
{
    QuoteWireEngine::instance().setReconnect(service, intervalTenths, count);
}

bool MDApi_ConnectService(int service, const char* address, unsigned short port, bool byName, const char*)
{
    return QuoteWireEngine::instance().connect(service, address, port, byName);
}

bool MDApi_DisconnectService(int service)
{
    return QuoteWireEngine::instance().disconnect(service);
}

void MDApi_SetHeartbeatTime(int service, int intervalTenths)
{
    QuoteWireEngine::instance().setHeartbeat(service, intervalTenths);
}

bool MDApi_LoginServiceBC(int service, const MarketLoginAccount* account)
{
    return QuoteWireEngine::instance().login(service, account);
}

int MDApi_NetworkSpeed(int service, void*)
{
    return QuoteWireEngine::instance().networkSpeed(service);
}

int MDApi_ReqSecurityCode(int service, const std::int32_t* markets, int count)
{
    return quotewire::ReferenceRequests::securityCode(service, markets, count);
}

int MDApi_ReqBasicInfoData(int service, const std::int32_t* markets, int count)
{
    return quotewire::ReferenceRequests::basicInfo(service, markets, count);
}

int MDApi_ReqOptionBasicInfo(int service, const std::int32_t* markets, int count)
{
    return quotewire::ReferenceRequests::optionBasicInfo(service, markets, count);
}

int MDApi_ReqETF(int service, const std::int32_t* markets, int count)
{
    return quotewire::ReferenceRequests::etf(service, markets, count);
}

int MDApi_ReqCB(int service, const std::int32_t* markets, int count)
{
    return quotewire::ReferenceRequests::convertibleBonds(service, markets, count);
}

int MDApi_ReqIPOCodeInfo(int service, const std::int32_t* markets, int count)
{
    return quotewire::ReferenceRequests::newIssues(service, markets, count);
}

bool MDApi_Level2AuthService(int service, const Level2AuthPayload* payload)
{
    return quotewire::Level2Auth::request(service, payload);
}

int MDApi_ReqMin(int service, const void* request, int count)
{
    return quotewire::SeriesRequests::instance().request(service, MDAPI_SUBDATA_MINUTE, request, count);
}

int MDApi_ReqIndexMin(int service, const void* request, int count)
{
    return quotewire::SeriesRequests::instance().request(service, MDAPI_SUBDATA_INDEX_MINUTE, request, count);
}

int MDApi_ReqTickTransaction(int service, const void* request, int count)
{
    return quotewire::SeriesRequests::instance().request(service, MDAPI_SUBDATA_TICK, request, count);
}

int MDApi_ReqIndexTickTransaction(int service, const void* request, int count)
{
    return quotewire::SeriesRequests::instance().request(service, MDAPI_SUBDATA_INDEX_TICK, request, count);
}

int MDApi_ReqGetMarketData(int service, const void* request, const void* request2)
{
    return quotewire::requestMarketData(service, request, request2);
}

int MDApi_SubscribeData(int service, const void* request)
{
    return quotewire::SubscriptionService::instance().subscribe(service, static_cast<const MDAPI_ReqSubscription*>(request));
}
