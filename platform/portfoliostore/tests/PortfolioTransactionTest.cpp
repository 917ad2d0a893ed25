/*
 * Checks that transaction identifiers carry their kind as a prefix, differ from call to call, and
 * stay distinct when several threads ask at once.
 */
#include "platform/portfoliostore/PortfolioTransaction.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(PortfolioTransaction, HandsOutADistinctIdentifierOfTheKindOnEveryCall)
{
    std::string first = "old";
    ASSERT_TRUE(TZ_COMPOS_CreateTransaction(first, "ETF"));
    EXPECT_EQ(first.rfind("ETF-", 0), 0u);
    std::string second;
    ASSERT_TRUE(TZ_COMPOS_CreateTransaction(second, "ETF"));
    EXPECT_NE(first, second);

    std::string refused = "old";
    EXPECT_FALSE(TZ_COMPOS_CreateTransaction(refused, ""));
    // A refused call also clears the caller's text, so a stale identifier cannot be taken for a
    // new one.
    EXPECT_TRUE(refused.empty());
    EXPECT_FALSE(TZ_COMPOS_CreateTransaction(refused, nullptr));
}

TEST(PortfolioTransaction, CallersOnSeveralThreadsNeverShareAnIdentifier)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 200;
    // One list per thread, so the threads need no lock of their own.
    std::vector<std::vector<std::string>> made(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < PerThread; ++i) {
                std::string id;
                if (TZ_COMPOS_CreateTransaction(id, "ETF"))
                    made[static_cast<size_t>(t)].push_back(id);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto& ids : made)
        distinct.insert(ids.begin(), ids.end());
    // A repeated identifier or a failed call both make the set smaller than 4 * 200 = 800.
    EXPECT_EQ(distinct.size(), size_t(Threads * PerThread));
}
