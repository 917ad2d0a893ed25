/*
 * Checks the engine that watches pre-placed orders, first through tables for its two static price
 * rules and then by running it against a simulated exchange and broker. In the engine tests a
 * price is forced and held, checkTriggers turns a met leg into order requests, and the broker's
 * answer comes back as a window message whose request key leads to the leg. The store keeps the
 * order numbers taken from those answers, and checkCompletion weighs the fills against them before
 * leg 2 may trigger. The view's timers are stopped, so passes run where a test calls them, and the
 * results depend on that order of calls.
 */
#include "PrePayStoreFixture.h"
#include "equitydesk/preplaced/CTZWnd_QueryPrePay.h"
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"
#include "equitydesk/tests/PrePayTestSupport.h"
#include "equitydesk/tests/ViewTestSupport.h"
#include "platform/log/Log.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/win32/WindowMessageEvent.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The trigger is a price with decimals while the last price is an integer in ten-thousandths, so
// 10.01 is compared as 100100. A last of 100099 is one unit below it: code 3 fires there and code
// 0 does not. The rows at equality separate the codes that include the trigger price from those
// that exclude it.
TEST(PrePayTrigger, ComparisonCodesAgainstTheLastPrice)
{
    struct Case
    {
        int condition;
        double trigger;
        std::int64_t last;
        bool fires;
    } cases[] = {
        {0, 10.0, 100000, true},  {1, 10.0, 100000, false}, {2, 10.0, 100000, true},
        {3, 10.0, 100000, false}, {4, 10.0, 100000, true},  {5, 10.0, 100000, false},
        {-1, 10.0, 100000, false}, {2, 10.01, 100100, true}, {3, 10.01, 100099, true},
        {1, 10.01, 100100, false}, {0, 10.01, 100099, false}, {4, 0.1, 1000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTZWnd_QueryPrePay::isTriggerMet(c.condition, c.trigger, c.last), c.fires)
            << c.condition << " " << c.trigger << " " << c.last;
}

// A full book around a last price of 10.10, in ten-thousandths: asks climb from 101100 to 102000
// and bids fall from 100900 to 100000, with the limits well outside both. The variants in the
// price test are copies of it with parts taken away.
CTZDCM_struStockMarketData boardSnapshot()
{
    CTZDCM_struStockMarketData s;
    // Zero is how a snapshot says that a price is missing, so fields that are not set below must
    // not hold leftover bytes.
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.code, "000001");
    s.preClose = 100000;
    s.last = 101000;
    s.limitUp = 110000;
    s.limitDown = 90000;
    for (int k = 0; k < 10; ++k) {
        s.askPrice[k] = 101100 + 100 * std::uint32_t(k);
        s.bidPrice[k] = 100900 - 100 * std::uint32_t(k);
    }
    return s;
}

// Price type 1 takes the entered price; type 2 picks from the snapshot by level. Level 0 is the
// limit-up, 1 to 10 run from ask 10 down to ask 1, 11 is the last, 12 to 21 run from bid 1 to bid
// 10, and 22 is the limit-down. Level 16 is therefore bid 5, and in the thin book it falls back to
// bid 1 at 100900.
TEST(PrePayTrigger, OrderPriceByLevelWithFallbacksAndClamping)
{
    const CTZDCM_struStockMarketData full = boardSnapshot();
    CTZDCM_struStockMarketData thin = full;   // only ask 1 and bid 1, no limits
    for (int k = 1; k < 10; ++k)
        thin.askPrice[k] = thin.bidPrice[k] = 0;
    thin.limitUp = thin.limitDown = 0;
    // Just the previous close of 100000 is left here, the last fallback before the result becomes
    // 0.
    CTZDCM_struStockMarketData noTrade = thin;
    noTrade.askPrice[0] = noTrade.bidPrice[0] = 0;
    noTrade.last = 0;
    noTrade.limitUp = noTrade.limitDown = 0;
    CTZDCM_struStockMarketData narrow = full;   // limits inside the book
    // Ask 10 at 102000 lies above this limit and bid 10 at 100000 below the next one, so the
    // results must be pulled in to 101300 and 100800.
    narrow.limitUp = 101300;
    narrow.limitDown = 100800;
    CTZDCM_struStockMarketData empty;
    std::memset(&empty, 0, sizeof empty);
    struct Case
    {
        const char* what;
        const CTZDCM_struStockMarketData* snapshot;
        int priceType;
        // Used with price type 1 alone, and then without clamping: 50.0 gives 500000 although the
        // limit-up is 110000.
        double entrust;
        int level;
        // Expected price in ten-thousandths; 0 means that no price could be found, and the engine
        // does not send such a leg.
        std::uint32_t price;
    } cases[] = {
        {"no snapshot", nullptr, 1, 10.0, 0, 0},
        {"limit order as given", &full, 1, 10.25, 0, 102500},
        {"limit order not clamped", &full, 1, 50.0, 0, 500000},
        {"limit-up", &full, 2, 0, 0, 110000},
        {"limit-down", &full, 2, 0, 22, 90000},
        {"last", &full, 2, 0, 11, 101000},
        {"ask 1", &full, 2, 0, 10, 101100},
        {"ask 10", &full, 2, 0, 1, 102000},
        {"bid 1", &full, 2, 0, 12, 100900},
        {"bid 10", &full, 2, 0, 21, 100000},
        {"ask 10 falls back to ask 1", &thin, 2, 0, 1, 101100},
        {"bid 5 falls back to bid 1", &thin, 2, 0, 16, 100900},
        {"limit-up missing: last", &thin, 2, 0, 0, 101000},
        {"no book, no trade: previous close", &noTrade, 2, 0, 5, 100000},
        {"no trade: previous close for the last", &noTrade, 2, 0, 11, 100000},
        {"ask 10 clamped to limit-up", &narrow, 2, 0, 1, 101300},
        {"bid 10 clamped to limit-down", &narrow, 2, 0, 21, 100800},
        {"level 23 gives the limit-down", &full, 2, 0, 23, 90000},
        {"level -1 gives the limit-down", &full, 2, 0, -1, 90000},
        {"level outside without limits", &noTrade, 2, 0, 30, 0},
        {"empty snapshot", &empty, 2, 0, 11, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTZWnd_QueryPrePay::legOrderPrice(c.snapshot, c.priceType, c.entrust, c.level), c.price) << c.what;
}

// The engine whose fills read can be made to fail (a fills answer the trading core holds but
// cannot hand out).
class EngineView : public CTZWnd_QueryPrePay
{
public:
    bool failFillsRead = false;
    int GetBusinessData(bool flag) override
    {
        // A negative result stands for a failed read; otherwise the call goes to the real
        // implementation, so one view can first read well and then fail within a single test.
        return failFillsRead ? -1 : CTZWnd_QueryPrePay::GetBusinessData(flag);
    }
};

// The engine over the simulated broker and the stock market server: prices are forced and
// held, the passes run as the timers would run them.
class PrePayEngineTest : public PrePayStoreFixture
{
protected:
    void SetUp() override
    {
        PrePayStoreFixture::SetUp();
        // A fatal assertion in the base SetUp leaves that function but not this one, so without
        // this check a view would be built over a store that was never set up.
        if (HasFatalFailure())
            return;
        // openView asserts inside itself, which ends just that call; this wrapper passes the
        // failure on and stops the setup.
        ASSERT_NO_FATAL_FAILURE(openView());
    }

    // A view over the store, as the main window builds it.
    void openView()
    {
        view = std::make_unique<EngineView>();
        view->stopTimers();   // the test runs each turn itself
        // The view gets a plain pointer to the store, so the store has to outlive it. TearDown and
        // the restart test both destroy the view first.
        view->setPrePayManager(store.get(), win32::handleOf(&entry));
        view->GetMarketAccountInfo();
        view->GetMarketCodeTable();
        // The account data asked for above arrives through later events. Waiting for the holder of
        // market 0 keeps a test from running a trigger pass before the view knows the account.
        ASSERT_TRUE(advanceUntil([&] {
            return view->GetOperatorHolder(CTZ_TradeManager::MarketExchangeToTradeExchange(0)) == 1;
        }));
    }
    void TearDown() override
    {
        // The view goes before the base fixture takes down what it still points to.
        view.reset();
        PrePayStoreFixture::TearDown();
    }

    // Finds a record in the view's raw snapshot buffer, stepping by the record size the view
    // reports. Code and market must both match, because 000001 exists in Shenzhen and in Shanghai.
    // The result points into the view's own buffer and is null when there is no buffer or no
    // match.
    const CTZDCM_struStockMarketData* snapshotOf(const char* code, int market) const
    {
        for (int i = 0; view->m_pSnapShot && i < view->m_nSnapShotCount; ++i) {
            const auto* s = reinterpret_cast<const CTZDCM_struStockMarketData*>(view->m_pSnapShot + i * view->m_nSnapShotSize);
            if (std::strcmp(s->code, code) == 0 && s->market == market)
                return s;
        }
        return nullptr;
    }

    // Forces and holds the price; true once the view's snapshots show it.
    bool priceAt(const char* code, int market, std::int64_t price)
    {
        // The price is held before it is forced, so that the simulated market does not move it
        // away while the view catches up. Prices are in ten-thousandths: 106000 is 10.60.
        sim::SimExchange::instance().holdPrice(code, market, true);
        sim::SimExchange::instance().forcePrice(code, market, price);
        return advanceUntil([&] {
            // The snapshots are refreshed on each poll, since the forced price reaches the view
            // through a later answer.
            view->refreshRows();
            const CTZDCM_struStockMarketData* s = snapshotOf(code, market);
            return s && s->last == std::uint32_t(price);
        });
    }

    // New records go to the end of the store, so the order of the add calls gives the index that
    // row() and the store calls use. The returned reference is to the stored record, not to the
    // argument.
    TZ_struPrePay& add(TZ_struPrePay record)
    {
        store->AddPrePayData(record);
        return *store->GetPrePayItem(store->GetPrePayCount() - 1);
    }
    const TZ_struPrePay& row(int index) { return *store->GetPrePayItem(index); }
    // Reads the quantity of one request from the batch last built by checkTriggers; the piece must
    // be below m_nEntrustReqCount. The field sits at an odd byte offset, so it is copied out
    // instead of being read through a 64-bit pointer.
    std::int64_t pieceQuantity(int piece) const
    {
        std::int64_t quantity = 0;
        std::memcpy(&quantity, reinterpret_cast<const char*>(&view->m_pEntrustReq[piece]) + 433, sizeof quantity);
        return quantity;
    }

    // Asks the trading core for the fills (as the fills view does) until the leg completes.
    bool completes(int index, int leg)
    {
        // The fills are asked for again on each poll, because their answer arrives later and an
        // early one may not yet hold the fills of all pieces. The leg counts from 0.
        return advanceUntil([&] {
            view->ReqBusinessData(win32::handleOf(view.get()), 0, 0);
            view->checkCompletion();
            return PrePayLeg(*store->GetPrePayItem(index), leg).state == PREPAY_DONE;
        });
    }

    // Counts the trigger lines the engine logged for one order number, as evidence of how often a
    // leg was sent. The comma after the number keeps one number from matching a longer one that
    // begins with it.
    static int triggerLines(const QString& number)
    {
        char* records = nullptr;
        int count = 0;
        TZ_GetLogInfo(records, count, 0);
        int lines = 0;
        for (int i = 0; records && i < count; ++i) {
            TZ_struLog log;
            std::memcpy(&log, records + size_t(i) * sizeof log, sizeof log);
            const QString text = win32::fromGbk(log.message);
            lines += log.writerId == 10001 && text.contains(QStringLiteral("预埋单号:") + number + ",")
                             && text.contains(QStringLiteral("触发,触发价格"))
                         ? 1
                         : 0;
        }
        // The record array was handed out by TZ_GetLogInfo and is given back here, after the last
        // line has been copied from it.
        TZ_LogReleasePtr(records, true);
        return lines;
    }

    // Delivers an answer head as the trading core would, but with no answer behind it. A result of
    // -1 reports failure straight away; a result of 0 makes the view try to fetch an answer for
    // the key.
    void postAnswer(std::int64_t key, int result)
    {
        // The message carries just the address of the head, which must still be valid when the
        // message is handled, hence the static storage.
        static AnswerHead head;
        std::memset(&head, 0, sizeof head);
        head.size = 237;
        head.id = 110200;
        head.result = result;
        head.requestKey = key;
        PostMessage(win32::handleOf(view.get()), WM_TRADE_ANSWER, WPARAM(&head), 0);
        // Handles the message before returning, so the next call cannot overwrite the shared head
        // while it is still waiting in the queue.
        testkit::processEvents();
    }

    MessageSink entry;
    std::unique_ptr<EngineView> view;
};

TEST_F(PrePayEngineTest, ASplitLegGoesOutInPiecesCompletesOnTheirFillsAndArmsLeg2)
{
    // Splits the 2500 of leg 1 into 1000, 1000 and 500.
    view->maxEntrustAmount = 1000;
    TZ_struPrePay order = prePayRecord("split1", "000001", 0, 10.50, 0, true);
    std::strcpy(order.quantityText1, "2500");
    order.orderPrice1 = 11.00;       // above the ask: fills at once
    order.triggerPrice2 = 10.60;     // leg 2: sell 100 at 9.60 once the last is >= 10.60
    order.orderPrice2 = 9.60;
    add(order);
    // 10.60 is at or above both 10.50 and 10.60, so leg 2 is held back by its dependence on leg 1
    // and not by its price.
    ASSERT_TRUE(priceAt("000001", 0, 106000));   // meets both triggers

    view->checkTriggers();
    EXPECT_EQ(row(0).state1, PREPAY_ENTRUSTED);
    ASSERT_EQ(view->m_nEntrustReqCount, 3);
    EXPECT_EQ(pieceQuantity(0), 1000);
    EXPECT_EQ(pieceQuantity(1), 1000);
    EXPECT_EQ(pieceQuantity(2), 500);
    EXPECT_EQ(std::int64_t(view->m_pEntrustReq[0].price), 110000);
    EXPECT_EQ(int(view->m_pEntrustReq[0].tradeType), 1);
    EXPECT_EQ(row(0).state2, PREPAY_UNTRIGGERED) << "leg 2 waits for leg 1's fills";
    EXPECT_GT(row(0).requestKey1, 0);
    ASSERT_TRUE(advanceUntil([&] { return row(0).entrustNo1[0] != '\0'; }));

    // The order number is known by now, but a number is not a fill: another pass must still leave
    // leg 2 alone until checkCompletion has marked leg 1 done.
    view->checkTriggers();
    EXPECT_EQ(row(0).state2, PREPAY_UNTRIGGERED) << "still not before the completion check";
    ASSERT_TRUE(completes(0, 0)) << "the three pieces' fills add up to 2500";
    EXPECT_EQ(win32::fromGbk(row(0).stateText1), QStringLiteral("已完成"));

    // armed now, but its own trigger decides
    ASSERT_TRUE(priceAt("000001", 0, 105500));
    view->checkTriggers();
    EXPECT_EQ(row(0).state2, PREPAY_UNTRIGGERED);
    ASSERT_TRUE(priceAt("000001", 0, 106000));
    view->checkTriggers();
    EXPECT_EQ(row(0).state2, PREPAY_ENTRUSTED);
    // The request batch belongs to the latest pass, so the three pieces of leg 1 are gone from it.
    ASSERT_EQ(view->m_nEntrustReqCount, 1);
    EXPECT_EQ(int(view->m_pEntrustReq[0].tradeType), 2);
    EXPECT_EQ(pieceQuantity(0), 100);
    EXPECT_TRUE(completes(0, 1));
    // One line for each leg: the three pieces of leg 1 share a single trigger line.
    EXPECT_EQ(triggerLines("split1"), 2);
}

TEST_F(PrePayEngineTest, RejectedAnswersAndAnswersRefusingEveryPieceFailTheLeg)
{
    // Has to exist before the refusal arrives, since it answers the message box that would
    // otherwise wait for a user.
    BoxAnswers boxes({});
    // far below the limit-down: the broker refuses each piece inside an accepted answer
    view->maxEntrustAmount = 100;
    // A quantity of 200 with a maximum of 100 makes two pieces, so the leg fails through an answer
    // in which both are refused.
    TZ_struPrePay refused = prePayRecord("n1", "000001", 0, 10.0);
    std::strcpy(refused.quantityText1, "200");
    refused.orderPrice1 = 1.00;
    add(refused);
    ASSERT_TRUE(priceAt("000001", 0, 105000));
    view->checkTriggers();
    EXPECT_EQ(row(0).state1, PREPAY_ENTRUSTED);
    ASSERT_TRUE(advanceUntil([&] { return row(0).state1 == PREPAY_FAILED; }));
    EXPECT_EQ(win32::fromGbk(row(0).stateText1), QStringLiteral("委托失败"));
    ASSERT_TRUE(advanceUntil([&] { return boxes.opened() == 1; }));

    // a head that failed as a whole, before the broker's own answer
    TZ_struPrePay rejected = prePayRecord("n2", "000001", 0, 10.0);
    add(rejected);
    view->checkTriggers();
    ASSERT_EQ(row(1).state1, PREPAY_ENTRUSTED);
    // The key is set while the leg is being sent, so this failure can be posted before the
    // broker's own answer has been handled.
    postAnswer(row(1).requestKey1, -1);
    EXPECT_EQ(row(1).state1, PREPAY_FAILED);
    // A condition that is never true simply lets 300 ms of events run, time for the real answer to
    // arrive. The leg must stay failed and take no order number from it.
    advanceUntil([] { return false; }, 300);
    EXPECT_EQ(row(1).state1, PREPAY_FAILED) << "the late answer does not bring it back";
    EXPECT_STREQ(row(1).entrustNo1, "");
}

// A stored request key has meaning just for the view that sent it. After a restart the same number
// could belong to another request, so keys are matched against this run's requests and not against
// the records.
TEST_F(PrePayEngineTest, AnswersForUnknownKeysOrKeysOfAnEarlierRunChangeNothing)
{
    TZ_struPrePay earlier = prePayRecord("n1", "000001", 0, 10.0);
    add(earlier);
    store->SetPrePayState(0, 0, PREPAY_ENTRUSTED);
    store->GetPrePayItem(0)->requestKey1 = 7;   // what an earlier run left
    // Copies the whole record, so a change to any field shows, not just one to the state.
    const QByteArray before(reinterpret_cast<const char*>(&row(0)), sizeof(TZ_struPrePay));
    postAnswer(7, -1);
    postAnswer(12345, -1);
    postAnswer(7, 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&row(0)), sizeof(TZ_struPrePay)), before);
}

// A missing price must skip the one leg and not end the pass: the second record, behind it in the
// store, is still sent in the same call.
TEST_F(PrePayEngineTest, ALegWithoutPriceIsSkippedAndLaterRecordsStillTrigger)
{
    TZ_struPrePay noPrice = prePayRecord("n1", "000001", 0, 10.0);
    noPrice.orderPrice1 = 0;   // a limit order with no price
    add(noPrice);
    TZ_struPrePay later = prePayRecord("n2", "000001", 0, 10.0);
    later.orderPrice1 = 11.0;
    add(later);
    ASSERT_TRUE(priceAt("000001", 0, 105000));
    view->checkTriggers();
    EXPECT_EQ(row(0).state1, PREPAY_UNTRIGGERED);
    EXPECT_EQ(row(1).state1, PREPAY_ENTRUSTED);
}

// Both records use condition 4 with a trigger of 20.0, which a last of 10.50 meets. The market
// alone therefore decides that the first stays and the second goes out.
TEST_F(PrePayEngineTest, ALastPriceOfZeroAndAnotherMarketsCodeTriggerNothing)
{
    TZ_struPrePay otherMarket = prePayRecord("n1", "000001", 1, 20.0, 4);   // 上证指数 of Shanghai
    add(otherMarket);
    TZ_struPrePay own = prePayRecord("n2", "000001", 0, 20.0, 4);
    own.orderPrice1 = 11.0;
    add(own);
    ASSERT_TRUE(priceAt("000001", 0, 105000));
    view->checkTriggers();
    EXPECT_EQ(row(0).state1, PREPAY_UNTRIGGERED) << "the Shenzhen snapshot of the same code";
    EXPECT_EQ(row(1).state1, PREPAY_ENTRUSTED);

    // a snapshot without a trade yet: "<=" would fire on 0
    TZ_struPrePay waiting = prePayRecord("n3", "000001", 0, 20.0, 4);
    add(waiting);
    auto* snapshot = const_cast<CTZDCM_struStockMarketData*>(snapshotOf("000001", 0));
    ASSERT_NE(snapshot, nullptr);
    // Written straight into the view's buffer, with no refresh before the pass that could bring
    // the held price back. Taken as a price, 0 would meet a trigger of 20.0 at once.
    snapshot->last = 0;
    view->checkTriggers();
    EXPECT_EQ(row(2).state1, PREPAY_UNTRIGGERED);
}

// An open message box keeps handling events, so trigger passes can start inside the handling of an
// answer. The leg must be marked as sent early enough that such nested passes do not send it
// again.
TEST_F(PrePayEngineTest, ALegIsSentOnceWhilePassesRunInsideAnOpenBox)
{
    TZ_struPrePay refused = prePayRecord("once1", "000001", 0, 10.0);
    refused.orderPrice1 = 1.00;    // its refusal opens a box
    add(refused);
    ASSERT_TRUE(priceAt("000001", 0, 105000));
    view->checkTriggers();
    ASSERT_EQ(row(0).state1, PREPAY_ENTRUSTED);

    // Added after the first pass, so it is still waiting when the box opens; the first nested pass
    // sends it and the other two must leave it alone.
    TZ_struPrePay armed = prePayRecord("once2", "000001", 0, 10.0);
    armed.orderPrice1 = 11.0;
    add(armed);
    BoxAnswers boxes({});
    int passes = 0;
    boxes.onOpen = [&] {
        for (int i = 0; i < 3; ++i, ++passes)
            view->checkTriggers();
    };
    ASSERT_TRUE(advanceUntil([&] { return boxes.opened() >= 1; }));
    EXPECT_EQ(passes, 3);
    // Lets late answers come in, then one more ordinary pass checks that nothing is sent a second
    // time once the box is closed.
    advanceUntil([] { return false; }, 300);
    view->checkTriggers();
    EXPECT_EQ(row(1).state1, PREPAY_ENTRUSTED);
    EXPECT_EQ(triggerLines("once2"), 1);
    EXPECT_EQ(triggerLines("once1"), 1);
}

TEST_F(PrePayEngineTest, ASplitLegSentBeforeARestartCompletesInTheNextRunAndArmsLeg2)
{
    view->maxEntrustAmount = 1000;
    TZ_struPrePay order = prePayRecord("restart1", "000001", 0, 10.50, 0, true);
    std::strcpy(order.quantityText1, "2500");
    order.orderPrice1 = 11.00;       // above the ask: fills at once
    order.triggerPrice2 = 10.60;
    order.orderPrice2 = 9.60;
    add(order);
    ASSERT_TRUE(priceAt("000001", 0, 106000));
    view->checkTriggers();
    ASSERT_EQ(view->m_nEntrustReqCount, 3);
    ASSERT_EQ(row(0).state1, PREPAY_ENTRUSTED);
    // The next run knows just what the file holds, so the numbers of all three pieces must be
    // stored before the view closes.
    ASSERT_TRUE(advanceUntil([&] { return store->GetLegEntrustNos(0, 0).size() == 3; }));
    const QStringList pieces = store->GetLegEntrustNos(0, 0);

    // the module closes before the fills are seen, and the terminal starts again: a new
    // store reads the file, a new view runs the engine
    view.reset();
    store.reset();
    store = std::make_unique<CTZ_PrePayDataManager>();
    ASSERT_TRUE(store->InitFilePath());
    {
        // Loading opens one box, which is answered with yes. The block ends this helper before the
        // new view is built.
        BoxAnswers load({true});
        ASSERT_EQ(store->LoadPrePayData(), 0);
        ASSERT_EQ(load.opened(), 1);
    }
    ASSERT_EQ(store->GetPrePayCount(), 1);
    EXPECT_EQ(row(0).state1, PREPAY_ENTRUSTED);
    EXPECT_EQ(store->GetLegEntrustNos(0, 0), pieces);
    ASSERT_NO_FATAL_FAILURE(openView());

    // The ordered quantity is 2500. Had the file kept one number for the leg, at most that piece's
    // fills would count and leg 2 would never be armed.
    ASSERT_TRUE(completes(0, 0)) << "the fills of all three pieces count, not the last piece's 500";
    // The new view starts with no snapshots, so the price is set again to load them before the
    // trigger pass.
    ASSERT_TRUE(priceAt("000001", 0, 106000));
    view->checkTriggers();
    EXPECT_EQ(row(0).state2, PREPAY_ENTRUSTED);
    ASSERT_EQ(view->m_nEntrustReqCount, 1);
    EXPECT_EQ(int(view->m_pEntrustReq[0].tradeType), 2);
    EXPECT_EQ(pieceQuantity(0), 100);
}

// The view still holds the answer it fetched for the first leg. When the fetch for the second
// fails, that old data must not be read as if it were the new answer, or the second leg would
// complete on the first leg's fills.
TEST_F(PrePayEngineTest, AFailedAnswerFetchLendsNoLegTheNumbersOfTheAnswerBefore)
{
    TZ_struPrePay first = prePayRecord("fetch1", "000001", 0, 10.0);
    first.orderPrice1 = 11.0;
    add(first);
    ASSERT_TRUE(priceAt("000001", 0, 105000));
    view->checkTriggers();
    ASSERT_TRUE(advanceUntil([&] { return row(0).entrustNo1[0] != '\0'; }));

    // the second leg's answer is late; a head for it comes first, whose answer the trading
    // core cannot hand out
    sim::SimExchange::instance().delayNextAnswer(sim::RequestKind::PlaceOrder, 2000);
    TZ_struPrePay second = prePayRecord("fetch2", "000001", 0, 10.0);
    second.orderPrice1 = 11.0;
    add(second);
    view->checkTriggers();
    ASSERT_EQ(row(1).state1, PREPAY_ENTRUSTED);
    // The log may already hold such lines, so the test compares with a count taken beforehand.
    const int skipped = moduleLogCount(skippedAnswerText());
    postAnswer(row(1).requestKey1, 0);
    EXPECT_STREQ(row(1).entrustNo1, "") << "not the first leg's number";
    EXPECT_TRUE(store->GetLegEntrustNos(1, 0).isEmpty());
    EXPECT_EQ(moduleLogCount(skippedAnswerText()), skipped + 1);

    // The failed fetch must not use up the request key, since the real answer arrives about two
    // seconds later under the same one.
    ASSERT_TRUE(advanceUntil([&] { return row(1).entrustNo1[0] != '\0'; })) << "its own answer still counts";
    EXPECT_STRNE(row(1).entrustNo1, row(0).entrustNo1);
    EXPECT_TRUE(completes(1, 0));
}

// Swallows the order answer of one request key before the view sees it, and lets the trading
// core forget it: the answer the core posts once is gone, as when its fetch fails.
class AnswerSwallower : public QObject
{
public:
    // the messages go to the window's port, not to the widget: the application's filter sees them
    explicit AnswerSwallower(QObject* view) : m_window(win32::handleOf(view)) { qApp->installEventFilter(this); }
    ~AnswerSwallower() override { qApp->removeEventFilter(this); }
    // Zero switches the swallowing off, which lets a test create the filter before it knows the
    // key.
    std::int64_t key = 0;
    int swallowed = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter is handed the events of the whole application, so the type is checked before
        // the cast below.
        if (event->type() != win32::WindowMessageEvent::eventType())
            return false;
        const MSG& msg = static_cast<win32::WindowMessageEvent*>(event)->msg();
        if (msg.hwnd != m_window || msg.message != WM_TRADE_ANSWER || !msg.wParam)
            return false;
        AnswerHead head;
        std::memcpy(&head, reinterpret_cast<const void*>(msg.wParam), sizeof head);
        if (head.id != 110200 || key == 0 || head.requestKey != key)
            return false;
        ++swallowed;
        // Returning true ends the delivery, so the view never learns of this answer.
        return true;
    }

private:
    HWND m_window;
};

// With its answer gone, the leg has no order number for its fills to be matched by. The engine has
// to find the order in the day's list, where an earlier order with the same code, side and
// quantity must be ruled out because its number already belongs to another leg.
TEST_F(PrePayEngineTest, ALegWhoseAnswerIsLostTakesItsNumberFromTheDaysOrdersAndCompletes)
{
    // an order of the same code, side and quantity before it, which is not the leg's
    TZ_struPrePay other = prePayRecord("other1", "000001", 0, 10.0);
    other.orderPrice1 = 11.0;   // above the ask: fills at once
    add(other);
    ASSERT_TRUE(priceAt("000001", 0, 105000));
    view->checkTriggers();
    ASSERT_TRUE(advanceUntil([&] { return row(0).entrustNo1[0] != '\0'; }));

    TZ_struPrePay lost = prePayRecord("lost1", "000001", 0, 10.0, 0, true);
    lost.orderPrice1 = 11.0;
    lost.triggerPrice2 = 10.0;
    lost.orderPrice2 = 9.60;
    add(lost);
    AnswerSwallower swallow(view.get());
    view->checkTriggers();
    ASSERT_EQ(row(1).state1, PREPAY_ENTRUSTED);
    // the leg's own answer reaches the view no more, and the trading core forgets it
    swallow.key = row(1).requestKey1;
    ASSERT_TRUE(advanceUntil([&] { return swallow.swallowed == 1; }));
    // Drops the answers the trading core keeps, so the head posted below leads to a fetch that
    // fails.
    CTradeFunctionRouter::instance().answers().clear();
    const std::int64_t key = swallow.key;
    // Without this the filter would swallow the posted head as well, as it has the same key.
    swallow.key = 0;
    postAnswer(key, 0);
    EXPECT_TRUE(store->GetLegEntrustNos(1, 0).isEmpty());

    // the completion turns, a second apart as their timer runs them
    for (int turn = 0; turn < CTZWnd_QueryPrePay::kLostAnswerTurns && store->GetLegEntrustNos(1, 0).isEmpty(); ++turn) {
        // Lets a second of events run, in which the day's orders can arrive before the next
        // completion check.
        advanceUntil([] { return false; }, 1000);
        view->checkCompletion();
    }
    ASSERT_FALSE(store->GetLegEntrustNos(1, 0).isEmpty()) << "found again among the day's orders";
    ASSERT_EQ(store->GetLegEntrustNos(1, 0).size(), 1);
    EXPECT_FALSE(store->GetLegEntrustNos(0, 0).contains(store->GetLegEntrustNos(1, 0).front()))
        << "not the other order's number";
    EXPECT_TRUE(completes(1, 0)) << "its fills complete it";
    view->checkTriggers();
    EXPECT_EQ(row(1).state2, PREPAY_ENTRUSTED) << "and its leg 2 is armed and sent";
}

// When the order cannot be found either, its fate is unknown. The leg therefore stays entrusted
// instead of failing, is reported once for the user to check, and is not sent again, which could
// place the order twice.
TEST_F(PrePayEngineTest, ALegWhoseAnswerIsLostAndWhoseOrderIsNowhereIsSaidToNeedACheck)
{
    TZ_struPrePay lost = prePayRecord("lost2", "000001", 0, 10.0);
    lost.orderPrice1 = 11.0;
    add(lost);
    ASSERT_TRUE(priceAt("000001", 0, 105000));
    // the order reaches the broker only long after: the day's orders do not show it meanwhile
    sim::SimExchange::instance().delayNextAnswer(sim::RequestKind::PlaceOrder, 3600 * 1000);
    view->checkTriggers();
    ASSERT_EQ(row(0).state1, PREPAY_ENTRUSTED);
    const std::int64_t key = row(0).requestKey1;
    const auto checkLines = [] {
        return int(logLinesOf(10101).filter(QStringLiteral("预埋单号:lost2,")).filter(QStringLiteral("请核对")).size());
    };
    const int before = checkLines();
    // Trigger lines are logged under this writer, so an unchanged count at the end shows that no
    // further order went out.
    const int requests = int(logLinesOf(10001).size());
    postAnswer(key, 0);   // its answer cannot be fetched
    // Two turns beyond the limit, so a report repeated after the limit would be noticed.
    for (int turn = 0; turn < CTZWnd_QueryPrePay::kLostAnswerTurns + 2; ++turn) {
        advanceUntil([] { return false; }, 1000);
        view->checkCompletion();
    }
    EXPECT_EQ(checkLines(), before + 1) << "in 日志 and the one-line display, once";
    EXPECT_EQ(row(0).state1, PREPAY_ENTRUSTED);
    EXPECT_TRUE(store->GetLegEntrustNos(0, 0).isEmpty());
    for (int pass = 0; pass < 3; ++pass)
        view->checkTriggers();
    EXPECT_EQ(int(logLinesOf(10001).size()), requests) << "never sent again";
}

// No fills answer has come in this session yet: nothing to read, and no error line; a fills
// read that fails for real is said once for each leg that waits on it.
TEST_F(PrePayEngineTest, FillsNotAnsweredYetWriteNothingAndAFailedReadIsSaidOncePerLeg)
{
    // Both legs are put into the sent state by hand, with a number no order here has. They wait
    // for fills without anything going to the broker.
    for (const char* number : {"wait1", "wait2"}) {
        add(prePayRecord(number, "000001", 0, 10.0));
        store->SetPrePayState(store->GetPrePayCount() - 1, 0, PREPAY_ENTRUSTED);
        store->AddLegEntrustNo(store->GetPrePayCount() - 1, 0, QStringLiteral("999999"));
    }
    const int skipped = moduleLogCount(QStringLiteral("读取失败"));
    // Confirms the starting point: without a kept fills answer, a check has nothing to read and
    // must not count that as an error.
    ASSERT_FALSE(view->IsAnswerKept(110306));
    for (int turn = 0; turn < 5; ++turn)
        view->checkCompletion();
    EXPECT_EQ(moduleLogCount(QStringLiteral("读取失败")), skipped);
    EXPECT_EQ(row(0).state1, PREPAY_ENTRUSTED);

    // a fills answer is kept now, but the view's read of it fails
    view->ReqBusinessData(win32::handleOf(view.get()), 0, 0);
    ASSERT_TRUE(advanceUntil([&] { return view->IsAnswerKept(110306); }));
    view->failFillsRead = true;
    // Five turns over two waiting legs could write ten lines; two are expected, because each leg
    // remembers that its failure was reported.
    for (int turn = 0; turn < 5; ++turn)
        view->checkCompletion();
    EXPECT_EQ(moduleLogCount(QStringLiteral("成交数据读取失败")), 2) << "one line per leg";
    EXPECT_EQ(moduleLogCount(QStringLiteral("预埋单号[wait1]预埋单1的成交数据读取失败")), 1);
    EXPECT_EQ(moduleLogCount(skippedAnswerText()), skipped);
}

TEST_F(PrePayEngineTest, ALegWithoutPriceIsLoggedOnceUntilItsPriceComes)
{
    TZ_struPrePay noPrice = prePayRecord("quiet1", "000001", 0, 10.0);
    noPrice.orderPrice1 = 0;   // a limit order with no price
    add(noPrice);
    ASSERT_TRUE(priceAt("000001", 0, 105000));
    const auto waitingLines = [] {
        return int(logLinesOf(10001).filter(QStringLiteral("预埋单号:quiet1,")).filter(QStringLiteral("未取得委托价格")).size());
    };
    const int before = waitingLines();
    // The trigger is met in all five passes and the price is missing in each, yet one line is
    // expected in total.
    for (int pass = 0; pass < 5; ++pass)
        view->checkTriggers();
    EXPECT_EQ(waitingLines(), before + 1);
    EXPECT_EQ(row(0).state1, PREPAY_UNTRIGGERED);

    // Changes the stored record in place. The leg was left untriggered, not failed, so the next
    // pass finds a price and sends it.
    store->GetPrePayItem(0)->orderPrice1 = 11.0;   // the price comes
    view->checkTriggers();
    EXPECT_EQ(row(0).state1, PREPAY_ENTRUSTED);
}

} // namespace
