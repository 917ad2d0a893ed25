#pragma once

#include "platform/quotewire/MarketServerLink.h"

// The simulated exchange as the market-data API's far side: its market sites' links and
// logins, and its market-data server, which turns the exchange's state into the API's
// answers and pushes.
class SimMarketServerLink : public quotewire::MarketServerLink
{
public:
    bool start() override;
    quotewire::MarketConnectOutcome connect(const std::string& address, int port,
                                            std::function<void(quotewire::LinkId, const std::string&)> onLost) override;
    void disconnect(quotewire::LinkId link) override;
    bool deliver(quotewire::LinkId link, std::function<void()> fn, int extraDelayMs) override;
    int linkDelay(quotewire::LinkId link) const override;
    bool linkAnswers(quotewire::LinkId link) const override;
    bool login(quotewire::LinkId link, const std::string& user, const std::string& password,
               LoginAnswer answer) override;

    int requestReference(int service, quotewire::ReferenceList list, const std::int32_t* markets, int count) override;
    bool requestLevel2Auth(int service, const Level2AuthPayload* payload) override;
    int requestSeries(int service, int subDataType, const void* request, int count) override;
    int requestMarketData(int service, const void* kind, const void* request) override;
    int subscribe(int service, const MDAPI_ReqSubscription* request) override;
};
