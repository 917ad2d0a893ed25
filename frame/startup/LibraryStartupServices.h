#pragma once

#include "frame/status/LibraryLinkStateSource.h"
#include "frame/startup/PlatformStartupServices.h"

// The frame program's start-up calls with the market-data library and the trade connection.
class LibraryStartupServices : public PlatformStartupServices
{
public:
    bool StartMarketData() override;
    void StartTrade() override;
    LinkStateSource& LinkStates() override { return m_links; }
    void EndTradeSpeedTests() override;
    void EndMarketSpeedTests() override;
    void StopTrade() override;
    void StopMarketData() override;

private:
    LibraryLinkStateSource m_links;
};
