#pragma once

#include "platform/simexchange/SimExchange.h"
#include "platform/win32/Clock.h"
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

// The process's exchange reset into deterministic mode on the source tree's reference data,
// with the terminal's clock replaced by a manual one that the exchange's steps move.
class SimFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static std::string dataFolder();
    void resetWith(sim::SimSettings settings);

    sim::LinkId connectTrade(int port = 7801);
    sim::LinkId connectMarket(int port = 7701);
    // Sends a broker request and steps until its answer arrives (at most maxMs).
    sim::BrokerAnswer await(const std::function<sim::RequestId(sim::SimExchange::AnswerCallback)>& send,
                            int maxMs = 2000);
    sim::BrokerAnswer loginAnswer(int type, const std::string& account, const std::string& password, int port = 7801);
    sim::SessionId login(int type, const std::string& account, const std::string& password);
    sim::BrokerAnswer order(sim::SessionId session, const sim::OrderRequest& request);
    sim::BrokerAnswer cancel(sim::SessionId session, std::int64_t orderNo);
    sim::Snapshot snap(const std::string& code, int market);
    sim::Funds funds(const std::string& account);
    std::int64_t held(const std::string& account, const std::string& code, int market, char direction = 'L');
    sim::Position position(const std::string& account, const std::string& code, int market, char direction = 'L');

    static sim::OrderRequest limitOrder(const std::string& code, int market, int tradeType, std::int64_t price,
                                        std::int64_t quantity);

    sim::SimExchange& ex = sim::SimExchange::instance();
    win32::ManualClock clock;
    std::unique_ptr<win32::ScopedClock> scopedClock;
};
