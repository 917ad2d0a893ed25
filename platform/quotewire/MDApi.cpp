/*
 * Exposes the market-data API as free functions that keep no state of their own. Service handling,
 * callbacks, login and connection control go straight to the single QuoteWireEngine. Requests for
 * data first ask the engine for the installed far side and then call it directly, with the service
 * handle passed along. Reference lists and series each share one helper, so their public functions
 * differ only in the list or data type and in the call name they supply.
 */
#include "platform/quotewire/MDApi.h"

#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MarketServerLink.h"
#include "platform/quotewire/QuoteWireEngine.h"

using quotewire::MarketServerLink;
using quotewire::QuoteWireEngine;
using quotewire::ReferenceList;

namespace {

// Returns a shared pointer that the caller keeps in a local variable, so the far side stays alive
// until the request returns even if the engine lets go of it meanwhile. It may be null, and
// callers test it before use. The call name tells the engine which public function is asking.
std::shared_ptr<MarketServerLink> farSide(const char* call)
{
    return QuoteWireEngine::instance().farSide(call);
}

// Gives -1 when there is no far side, otherwise whatever the far side returns. The market array
// and its count are passed on unchecked, so they must agree.
int requestReference(int service, ReferenceList list, const char* call, const std::int32_t* markets, int count)
{
    const auto far = farSide(call);
    return far ? far->requestReference(service, list, markets, count) : -1;
}

// The request is untyped here: subDataType is what tells the far side which series is wanted, so
// each public function must pair its own constant with the records its callers send.
int requestSeries(int service, int subDataType, const char* call, const void* request, int count)
{
    const auto far = farSide(call);
    return far ? far->requestSeries(service, subDataType, request, count) : -1;
}

} // namespace

// The compiler picks the overload by the callback's type, while the slot is a separate number, so
// the two must match. A bare nullptr fits all three overloads and does not compile without a cast.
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
    return requestReference(service, ReferenceList::SecurityCodes, "MDApi_ReqSecurityCode", markets, count);
}

int MDApi_ReqBasicInfoData(int service, const std::int32_t* markets, int count)
{
    return requestReference(service, ReferenceList::BasicInfo, "MDApi_ReqBasicInfoData", markets, count);
}

int MDApi_ReqOptionBasicInfo(int service, const std::int32_t* markets, int count)
{
    return requestReference(service, ReferenceList::OptionBasicInfo, "MDApi_ReqOptionBasicInfo", markets, count);
}

int MDApi_ReqETF(int service, const std::int32_t* markets, int count)
{
    return requestReference(service, ReferenceList::Etf, "MDApi_ReqETF", markets, count);
}

int MDApi_ReqCB(int service, const std::int32_t* markets, int count)
{
    return requestReference(service, ReferenceList::ConvertibleBonds, "MDApi_ReqCB", markets, count);
}

int MDApi_ReqIPOCodeInfo(int service, const std::int32_t* markets, int count)
{
    return requestReference(service, ReferenceList::NewIssues, "MDApi_ReqIPOCodeInfo", markets, count);
}

bool MDApi_Level2AuthService(int service, const Level2AuthPayload* payload)
{
    const auto far = farSide("MDApi_Level2AuthService");
    // The null test comes first, so a missing far side yields false without being dereferenced.
    return far && far->requestLevel2Auth(service, payload);
}

int MDApi_ReqMin(int service, const void* request, int count)
{
    return requestSeries(service, MDAPI_SUBDATA_MINUTE, "MDApi_ReqMin", request, count);
}

int MDApi_ReqIndexMin(int service, const void* request, int count)
{
    return requestSeries(service, MDAPI_SUBDATA_INDEX_MINUTE, "MDApi_ReqIndexMin", request, count);
}

int MDApi_ReqTickTransaction(int service, const void* request, int count)
{
    return requestSeries(service, MDAPI_SUBDATA_TICK, "MDApi_ReqTickTransaction", request, count);
}

int MDApi_ReqIndexTickTransaction(int service, const void* request, int count)
{
    return requestSeries(service, MDAPI_SUBDATA_INDEX_TICK, "MDApi_ReqIndexTickTransaction", request, count);
}

int MDApi_ReqGetMarketData(int service, const void* request, const void* request2)
{
    const auto far = farSide("MDApi_ReqGetMarketData");
    return far ? far->requestMarketData(service, request, request2) : -1;
}

int MDApi_SubscribeData(int service, const void* request)
{
    const auto far = farSide("MDApi_SubscribeData");
    // The cast is unchecked: the caller must really pass an MDAPI_ReqSubscription.
    return far ? far->subscribe(service, static_cast<const MDAPI_ReqSubscription*>(request)) : -1;
}
