#include "platform/quotewire/MDApi.h"

#include "platform/quotewire/QuoteWireEngine.h"

using quotewire::QuoteWireEngine;

namespace {

// Kinds that no cache asks for yet are refused, so that a caller sees the failure.
int notServed(const char* call)
{
    QuoteWireEngine::instance().log(3, std::string("接口") + call + "暂不提供");
    return -1;
}

} // namespace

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

void MDApi_SetReconnect(int service, int intervalSeconds, int count)
{
    QuoteWireEngine::instance().setReconnect(service, intervalSeconds, count);
}

bool MDApi_ConnectService(int service, const char* address, unsigned short port, bool byName, const char*)
{
    return QuoteWireEngine::instance().connect(service, address, port, byName);
}

bool MDApi_DisconnectService(int service)
{
    return QuoteWireEngine::instance().disconnect(service);
}

void MDApi_SetHeartbeatTime(int service, int intervalSeconds)
{
    QuoteWireEngine::instance().setHeartbeat(service, intervalSeconds);
}

bool MDApi_LoginServiceBC(int service, const MarketLoginAccount* account)
{
    return QuoteWireEngine::instance().login(service, account);
}

int MDApi_NetworkSpeed(int service, void*)
{
    return QuoteWireEngine::instance().networkSpeed(service);
}

int MDApi_ReqSecurityCode(int, const std::int32_t*, int)
{
    return notServed("MDApi_ReqSecurityCode");
}

int MDApi_ReqBasicInfoData(int, const std::int32_t*, int)
{
    return notServed("MDApi_ReqBasicInfoData");
}

int MDApi_ReqOptionBasicInfo(int, const std::int32_t*, int)
{
    return notServed("MDApi_ReqOptionBasicInfo");
}

int MDApi_ReqETF(int, const std::int32_t*, int)
{
    return notServed("MDApi_ReqETF");
}

int MDApi_ReqCB(int, const std::int32_t*, int)
{
    return notServed("MDApi_ReqCB");
}

int MDApi_ReqIPOCodeInfo(int, const std::int32_t*, int)
{
    return notServed("MDApi_ReqIPOCodeInfo");
}

bool MDApi_Level2AuthService(int, const Level2AuthPayload*)
{
    notServed("MDApi_Level2AuthService");
    return false;
}

int MDApi_ReqMin(int, const void*, int)
{
    return notServed("MDApi_ReqMin");
}

int MDApi_ReqIndexMin(int, const void*, int)
{
    return notServed("MDApi_ReqIndexMin");
}

int MDApi_ReqTickTransaction(int, const void*, int)
{
    return notServed("MDApi_ReqTickTransaction");
}

int MDApi_ReqIndexTickTransaction(int, const void*, int)
{
    return notServed("MDApi_ReqIndexTickTransaction");
}

int MDApi_ReqGetMarketData(int, const void*, const void*)
{
    return notServed("MDApi_ReqGetMarketData");
}

int MDApi_SubscribeData(int, const void*)
{
    return notServed("MDApi_SubscribeData");
}
