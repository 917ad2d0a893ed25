/*
 * Exercises the worker's self-trade check, which compares new stock orders with the account's own
 * cancellable orders and collects those that could trade against them. Each test puts own orders
 * into the worker's cancellable list, runs findSelfTradeRisk through the window's run, then looks
 * at the returned flag and the list it filled. The small builders make the records for both sides,
 * and the refresh counter shows whether the cancellable orders were asked for.
 */
#include "TradeWorkerSupport.h"
#include "fundbasket/workers/uidatamanager.h"
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>

using namespace tradeworkertest;

namespace {

CTZStockReqFun0200 request(const char* code, int tradeType, std::int64_t price, std::int64_t quantity = 100)
{
    CTZStockReqFun0200 order;
    // Zeroing first gives every byte a known value, which the memcmp of whole records further down
    // relies on. It also ends the code with a null, as strncpy copies at most one byte less than
    // the field holds.
    std::memset(&order, 0, sizeof order);
    std::strncpy(order.code, code, sizeof order.code - 1);
    order.tradeType = tradeType;
    order.priceType = 1;
    order.price = price;
    order.quantity = quantity;
    return order;
}

CTZStockAnsFun0304 pending(const char* code, int tradeType, std::int64_t price)
{
    CTZStockAnsFun0304 order;
    std::memset(&order, 0, sizeof order);
    std::strncpy(order.code, code, sizeof order.code - 1);
    order.tradeType = tradeType;
    order.price = price;
    order.quantity = 100;
    return order;
}

// Turns each order into text such as "600000@102000x100", so a failed comparison is readable. The
// quantity is included because one case has two orders that differ in nothing else.
std::vector<std::string> codesAndPrices(const std::vector<CTZStockReqFun0200>& orders)
{
    std::vector<std::string> out;
    for (const CTZStockReqFun0200& order : orders) {
        const std::int64_t price = order.price;
        const std::int64_t quantity = order.quantity;
        out.push_back(std::string(order.code) + "@" + std::to_string(price) + "x" + std::to_string(quantity));
    }
    return out;
}

constexpr int Buy = 1;
constexpr int Sell = 2;

} // namespace

// The check runs in the worker's thread, as the order panel calls it there, against the
// account's cancellable orders as the broker hands them out.
class SelfTradeCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { window = std::make_unique<WorkerInThread<FixtureTradeOperate>>(&mainWidget, &store); }

    // The lambda captures found and both lists by reference, so run must not return before the
    // lambda has finished; found is read straight afterwards.
    bool check(const std::vector<CTZStockReqFun0200>& orders, std::vector<CTZStockReqFun0200>& risky)
    {
        bool found = false;
        window->run([&] {
            found = window->worker->findSelfTradeRisk(orders.data(), static_cast<int>(orders.size()), risky);
        });
        return found;
    }

    QWidget mainWidget;
    UiDataManager store;
    // Declared last, so it is destroyed before the widget and the store whose addresses it was
    // given.
    std::unique_ptr<WorkerInThread<FixtureTradeOperate>> window;
};

// A buy is risky at or above an own sell of the same code, a sell at or below an own buy. Against
// an own sell at 102000, buys at 102000 and 103000 are reported and one at 101900 is not.
TEST_F(SelfTradeCheckTest, OrdersThatWouldTradeAgainstOwnOrdersAreReportedOnceEach)
{
    struct Case
    {
        const char* what;
        std::vector<CTZStockAnsFun0304> own;
        std::vector<CTZStockReqFun0200> orders;
        // Expected reports in the order of the request list; an empty list also means the check
        // must return false.
        std::vector<std::string> risky;
    };
    const Case cases[] = {
        {"buy at exactly an own sell's price", {pending("600000", Sell, 102000)},
         {request("600000", Buy, 102000)}, {"600000@102000x100"}},
        {"sell at exactly an own buy's price", {pending("000001", Buy, 115500)},
         {request("000001", Sell, 115500)}, {"000001@115500x100"}},
        {"buy above an own sell", {pending("600000", Sell, 102000)}, {request("600000", Buy, 103000)},
         {"600000@103000x100"}},
        {"sell below an own buy", {pending("600000", Buy, 102000)}, {request("600000", Sell, 101000)},
         {"600000@101000x100"}},
        {"buy one tick below an own sell", {pending("600000", Sell, 102000)}, {request("600000", Buy, 101900)}, {}},
        {"sell one tick above an own buy", {pending("600000", Buy, 102000)}, {request("600000", Sell, 102100)}, {}},
        {"same side never trades", {pending("600000", Buy, 90000), pending("600001", Sell, 90000)},
         {request("600000", Buy, 102000), request("600001", Sell, 80000)}, {}},
        {"another code", {pending("600001", Sell, 90000)}, {request("600000", Buy, 102000)}, {}},
        {"a code that only begins alike", {pending("6000001", Sell, 90000)}, {request("600000", Buy, 102000)}, {}},
        {"several own orders match one order",
         {pending("600000", Sell, 100000), pending("600000", Sell, 101000), pending("600000", Sell, 99000)},
         {request("600000", Buy, 102000)}, {"600000@102000x100"}},
        {"each risky order in the order given",
         {pending("600000", Sell, 100000), pending("159919", Buy, 40000)},
         {request("600000", Buy, 100000, 200), request("000002", Sell, 70000), request("159919", Sell, 39000),
          request("600000", Buy, 100000, 300)},
         {"600000@100000x200", "159919@39000x100", "600000@100000x300"}},
        {"creations and redemptions are not orders against the book", {pending("510300", Sell, 0)},
         {request("510300", 3, 0), request("510300", 4, 0)}, {}},
        {"no cancellable orders", {}, {request("600000", Buy, 102000)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->worker->cancellable = c.own;
        // The leftover entry matches no expected text, so a check that appended instead of
        // replacing the list would fail every case.
        std::vector<CTZStockReqFun0200> risky{request("left", Buy, 1)};
        const bool found = check(c.orders, risky);
        EXPECT_EQ(codesAndPrices(risky), c.risky);
        EXPECT_EQ(found, !c.risky.empty());
        // Only with one order in and one out is it certain which two records belong together.
        if (c.orders.size() == 1 && risky.size() == 1) {
            EXPECT_EQ(std::memcmp(&risky.front(), &c.orders.front(), sizeof(CTZStockReqFun0200)), 0)
                << "the whole request is copied";
        }
    }
}

TEST_F(SelfTradeCheckTest, NoOrdersGiveFalseWithoutAskingTheBroker)
{
    FixtureTradeOperate& worker = *window->worker;
    // This own sell would match the order below, so a false result can only come from the count or
    // the null pointer.
    worker.cancellable = std::vector<CTZStockAnsFun0304>{pending("600000", Sell, 100000)};
    const CTZStockReqFun0200 order = request("600000", Buy, 100000);
    for (const int count : {0, -1}) {
        std::vector<CTZStockReqFun0200> risky{order};
        // Starts as true so that the false expected below must come from the call itself.
        bool found = true;
        window->run([&] { found = worker.findSelfTradeRisk(&order, count, risky); });
        EXPECT_FALSE(found);
        EXPECT_TRUE(risky.empty()) << "a list left from before is emptied";
    }
    std::vector<CTZStockReqFun0200> risky{order};
    bool found = true;
    // The count is positive here, so the null pointer alone has to stop the check.
    window->run([&] { found = worker.findSelfTradeRisk(nullptr, 3, risky); });
    EXPECT_FALSE(found);
    EXPECT_TRUE(risky.empty());
    // Covers all three calls above: counts 0 and -1, and the null list.
    EXPECT_EQ(worker.cancelRefreshes, 0);
}

// Every check reads the cancellable orders again: an own order placed or filled since the last
// check counts at once.
TEST_F(SelfTradeCheckTest, EachCheckRefreshesTheCancellableOrders)
{
    FixtureTradeOperate& worker = *window->worker;
    const std::vector<CTZStockReqFun0200> orders{request("600000", Buy, 100000)};
    std::vector<CTZStockReqFun0200> risky;
    worker.cancellable = std::vector<CTZStockAnsFun0304>{};
    EXPECT_FALSE(check(orders, risky));
    worker.cancellable = std::vector<CTZStockAnsFun0304>{pending("600000", Sell, 100000)};
    EXPECT_TRUE(check(orders, risky));
    worker.cancellable = std::vector<CTZStockAnsFun0304>{};
    EXPECT_FALSE(check(orders, risky));
    EXPECT_TRUE(risky.empty());
    // One refresh per check, including those that found nothing.
    EXPECT_EQ(worker.cancelRefreshes, 3);
}
