/*
 * Drives the holdings tab from loaded records to the sell orders it would send, with the trading
 * core, the market data, the clock and the message boxes scripted. The usual path is load(),
 * tick(), choose() and closeOut(): the tab checks its links and account, asks for confirmation,
 * prices and sizes the ticked holdings, splits the orders and sends them into orderBatches, where
 * sent() collects them. Holdings must be loaded before they are ticked, and a ScriptedBoxes object
 * has to exist before closeOut(), which opens message boxes. Other tests cover snapshot
 * subscriptions, filters, the fund line and stored choices.
 */
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/query/orderfilterbar.h"
#include "fundbasket/query/tabholdquery.h"
#include "fundbasket/query/tests/CancelTabSupport.h"
#include "fundbasket/query/tests/QueryTabTestSupport.h"
#include "fundbasket/tests/TradeWorkerSupport.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Clock.h"
#include "viewkit/record/TZTableModel.h"
#include "viewkit/record/TZTableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace canceltest;
using tradeworkertest::ScriptedBoxes;

class ScriptedHoldingsTab : public ScriptedCore<TabHoldQuery>
{
public:
    // The entry points at the account member of this same object, so the one scripted account
    // lives exactly as long as the tab.
    ScriptedHoldingsTab(QWidget* parent = nullptr)
        : ScriptedCore<TabHoldQuery>(parent)
    {
        entry.serverId = 7;
        entry.account = &account;
        entry.accountCount = 1;
    }
    ~ScriptedHoldingsTab() override
    {
        // These pointers lead into members of this class, which are destroyed before the base
        // destructor runs. Clearing them here keeps the base part from finding dead records.
        m_pFundData = nullptr;
        m_nFundDataCount = 0;
        m_pEntrustAns = nullptr;
        m_nEntrustAnsCount = 0;
        m_pAccountInfo = nullptr;
        m_nAccountInfoCount = 0;
    }

    bool tradeUp = true;
    bool marketUp = true;
    int holdRequests = 0;
    int fundRequests = 0;
    std::vector<CTZStockAnsFun0301> funds;
    std::vector<CTZStockAnsFun0200> entrustAnswers;
    std::vector<std::int64_t> entrustAnswerKeys;
    // replaces the business core's split when set
    std::function<int(CTZStockReqFun0200*&, int&)> split;
    CTZTradeAccountEntry entry;
    CTZTradeAccount account{};

    // The account is found at the first call, and the current index goes back to 0. A test that
    // wants an invalid account therefore changes m_nCurAccountIndex after the fixture is set up,
    // not before.
    int GetTradeAccountInfo() override
    {
        m_nTradeServerId = 7;
        m_pAccountInfo = &entry;
        m_nAccountInfoCount = 1;
        m_nCurAccountIndex = 0;
        return 1;
    }
    // The incremented counter doubles as the returned request key, so keys start at 1 and differ
    // from call to call.
    std::int64_t ReqHoldData(HWND) override { return ++holdRequests; }
    std::int64_t ReqFundData(HWND) override { return ++fundRequests; }
    int GetFundData() override
    {
        m_pFundData = funds.empty() ? nullptr : funds.data();
        m_nFundDataCount = int(funds.size());
        return m_nFundDataCount;
    }
    // Records the key of each read, so a test can count the reads even when the same answers come
    // back.
    int GetEntrustAns(std::int64_t key) override
    {
        entrustAnswerKeys.push_back(key);
        m_pEntrustAns = entrustAnswers.empty() ? nullptr : entrustAnswers.data();
        m_nEntrustAnsCount = int(entrustAnswers.size());
        return m_nEntrustAnsCount;
    }
    // Without quotes the result is -1 with a null pointer, which the tab treats as a failure of
    // the whole close-out. Declaring this overload hides the base overloads of the same name,
    // hence the using declaration after it.
    int GetMarketSnapShot() override
    {
        m_pSnapShot = quotes.empty() ? nullptr : reinterpret_cast<char*>(quotes.data());
        m_nSnapShotCount = int(quotes.size());
        return quotes.empty() ? -1 : m_nSnapShotCount;
    }
    using ScriptedCore<TabHoldQuery>::GetMarketSnapShot;
    // The request array is passed by reference, because a split may replace it with a longer one
    // and change the count. Without a scripted split the real one runs, and in both cases the
    // limit per order must be 1,000,000.
    int SplitEntrust(CTZStockReqFun0200*& requests, int& count, std::int64_t maxQuantity) override
    {
        EXPECT_EQ(maxQuantity, 1000000);
        return split ? split(requests, count) : CTZTradeNormal::SplitEntrust(requests, count, maxQuantity);
    }

    void answer(int functionId = TRADE_FUNC_STOCK_HOLD, int result = 0)
    {
        querytabtest::postTradeAnswer(this, functionId, result);
    }
    // Gives null when no child has both this name and this type. The tests use the result
    // unchecked, so a renamed widget ends the run with a crash and not with a failed expectation.
    template <typename T>
    T* child(const char* name) const
    {
        return findChild<T*>(QString::fromLatin1(name));
    }
    TZTableModel* model() const { return tableView()->getTcTableModel(); }
    QStringList shownCodes() const
    {
        QStringList out;
        for (const CTZStockAnsFun0302& record : shownRecords())
            out << QString::fromLatin1(record.code);
        return out;
    }
    // Finds rows by the code inside the raw record, so a test need not know the row order. A code
    // without a row is passed over silently, and ticks already set stay set.
    void tick(std::initializer_list<const char*> codes)
    {
        for (const char* code : codes)
            for (int row = 0; row < model()->rowCount(); ++row)
                if (std::strcmp(reinterpret_cast<const CTZStockAnsFun0302*>(model()->getByteRow(row).constData())->code,
                                code)
                    == 0)
                    model()->checkRow(row, true);
    }
    // every request of every sent batch
    std::vector<CTZStockReqFun0200> sent() const
    {
        // Flattens the batches in sending order; the borders between batches are lost, so tests
        // that care about those look at orderBatches.
        std::vector<CTZStockReqFun0200> out;
        for (const auto& batch : orderBatches)
            out.insert(out.end(), batch.begin(), batch.end());
        return out;
    }

protected:
    bool tradeLinkUp() override { return tradeUp; }
    bool marketLinkUp() override { return marketUp; }
};

// Codes starting with 6 or 5 get exchange 2 and the others exchange 1, with a holder number to
// match. A negative quantity means the same as the sellable amount, which leaves 0 free for a real
// holding of zero.
CTZStockAnsFun0302 heldOf(const char* code, std::int64_t sellable, std::int64_t quantity = -1)
{
    CTZStockAnsFun0302 holding = holdingOf(code, sellable);
    holding.exchange = code[0] == '6' || code[0] == '5' ? 2 : 1;
    holding.holding = quantity < 0 ? sellable : quantity;
    std::strcpy(holding.holderId, holding.exchange == 2 ? "A880001001" : "0880001001");
    return holding;
}

class HoldingsTabTest : public TabWorld
{
protected:
    void SetUp() override
    {
        TabWorld::SetUp();
        // The settings are stored before the tab is made, because the tab takes its choices from
        // them when it is given the configuration. The fields left at zero mean 100 % of the
        // sellable quantity and no limit-up check.
        ClosePositionSettings latest{};
        latest.priceTypeIndex = 12;   // "最新"
        latest.floatIndex = 5;        // "不浮动"
        latest.hideZeroHoldings = 1;
        config->setClosePositionSettings(latest);
        makeTab();
    }
    void makeTab()
    {
        tab = new ScriptedHoldingsTab(&tabs);
        tab->setConfigManager(config.get());
        tab->setWorkers(&trade, &uiData);
        place(tab, QStringLiteral("持仓"));
        // 511880 is the one code of kind 0x30, which trades in single shares; the others use 0x10
        // and round lots. A code missing from either list makes its holding be skipped, which some
        // tests bring about on purpose.
        for (const char* code : {"600000", "510300", "000001", "159919", "511880"}) {
            tab->codes.push_back(codeOf(code, std::strcmp(code, "511880") == 0 ? 0x30 : 0x10));
            tab->quotes.push_back(snapshotOf(code));
        }
        advance(TabHoldQuery::AccountRetryMs);
    }
    // The tab is shown before the answer is posted, since holdings answers are ignored while it is
    // hidden.
    void load(std::vector<CTZStockAnsFun0302> holdings)
    {
        tab->holdings = std::move(holdings);
        showTab(tab);
        tab->answer();
    }
    // The arguments are positions in the boxes, not trading values. Price 12 is the latest price,
    // 13 the first bid and 23 the limit-down price; offset 5 is none; percent 0, 1 and 2 are 100,
    // 80 and 50 %. Changing a box also writes the choice to the configuration.
    void choose(int price, int offset, int percent)
    {
        tab->child<QComboBox>("boxPriceType")->setCurrentIndex(price);
        tab->child<QComboBox>("boxFloatType")->setCurrentIndex(offset);
        tab->child<QComboBox>("boxPercent")->setCurrentIndex(percent);
    }
    void closeOut()
    {
        tab->child<QPushButton>("btnClosePosition")->click();
        testkit::processEvents();
    }

    UiDataManager uiData;
    ScriptedHoldingsTab* tab = nullptr;
};

TEST_F(HoldingsTabTest, FormColumnsAndStoredChoices)
{
    EXPECT_EQ(tab->holdRequests, 1) << "asked once the account was known";
    EXPECT_EQ(tab->fundRequests, 1);
    EXPECT_EQ(tab->child<QComboBox>("boxPriceType")->count(), 24);
    EXPECT_EQ(tab->child<QComboBox>("boxFloatType")->count(), 11);
    EXPECT_EQ(tab->child<QComboBox>("boxPercent")->itemText(2), QStringLiteral("50 %"));
    EXPECT_EQ(tab->child<QComboBox>("boxPriceType")->currentText(), QStringLiteral("最新"));
    EXPECT_EQ(tab->child<QLabel>("fundLabel")->text(), QStringLiteral("总资产：0.00   市值：0.00   可用资金：0.00   可取资金：0.00"));

    const QStringList titles = {"全选", "序号", "代码", "证券名称", "持股数量", "可卖数量", "冻结数量",
                                "成本价", "市值", "浮动盈亏", "股份余额", "可申赎数量", "股东代码"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(tab->model()->headerData(c, Qt::Horizontal).toString(), titles[c]) << c;
    EXPECT_EQ(tab->model()->getTcRowByteSize(), 271);
    EXPECT_EQ(tab->model()->getCheckCompareColumn(), 2);
    EXPECT_EQ(tab->tableView()->horizontalHeader()->sortIndicatorSection(), 2);
    EXPECT_EQ(tab->tableView()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QStringList menu;
    for (QAction* a : tab->tableView()->getContextMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{"刷新", "复制"}));

    choose(23, 2, 1);
    tab->child<QCheckBox>("boxHighNoTrade")->setChecked(true);
    tab->child<QCheckBox>("boxNotShowZero")->setChecked(false);
    const ClosePositionSettings stored = config->closePositionSettings();
    EXPECT_EQ(stored.priceTypeIndex, 23);
    EXPECT_EQ(stored.floatIndex, 2);
    EXPECT_EQ(stored.sellablePercentIndex, 1);
    // The unary plus promotes the field to int, so a failure prints a number even if the field is
    // a character type.
    EXPECT_EQ(+stored.noTradeAtLimitUp, 1);
    EXPECT_EQ(+stored.hideZeroHoldings, 0);

    // A second tab on the same configuration stands for the next start of the program. The choices
    // must reach its boxes, and filling the boxes must not write different values back.
    ScriptedHoldingsTab again;
    again.setConfigManager(config.get());
    EXPECT_EQ(again.child<QComboBox>("boxPriceType")->currentIndex(), 23);
    EXPECT_EQ(again.child<QComboBox>("boxPercent")->currentIndex(), 1);
    EXPECT_TRUE(again.child<QCheckBox>("boxHighNoTrade")->isChecked());
    EXPECT_FALSE(again.child<QCheckBox>("boxNotShowZero")->isChecked());
    EXPECT_EQ(config->closePositionSettings().priceTypeIndex, 23) << "restoring stores nothing new";
}

TEST_F(HoldingsTabTest, ChecksBeforeTheQuestion)
{
    load({heldOf("600000", 1000)});
    struct Case { const char* name; bool tradeUp; bool marketUp; bool account; bool tickRow; const char* text; };
    // Each case breaks one condition and keeps the rest, so the message points to that check.
    // Exactly one box is expected: the refusal comes before the question, and the question is not
    // asked.
    const Case cases[] = {
        {"trade link", false, true, true, true, "交易服务器连接异常,不允许交易"},
        {"market link", true, false, true, true, "行情服务器连接异常,不允许交易"},
        {"no account", true, true, false, true, "获取交易账户信息失败,不允许交易"},
        {"nothing ticked", true, true, true, false, "请选择持仓记录进行平仓"},
    };
    for (const Case& c : cases) {
        tab->tradeUp = c.tradeUp;
        tab->marketUp = c.marketUp;
        // Index 1 lies beyond the single scripted account, which is what makes the account
        // unavailable.
        tab->m_nCurAccountIndex = c.account ? 0 : 1;
        tab->model()->checkAllRow(false);
        if (c.tickRow)
            tab->tick({"600000"});
        ScriptedBoxes boxes;
        closeOut();
        EXPECT_EQ(boxes.texts, QStringList{QString::fromUtf8(c.text)}) << c.name;
        EXPECT_TRUE(tab->orderBatches.empty()) << c.name;
    }
}

TEST_F(HoldingsTabTest, SharesOfTheSellableQuantity)
{
    struct Case { const char* code; int percentIndex; std::int64_t quantity; };
    // The sellable quantity is 1,250 throughout. Half is 625, cut down to 600 in lots of 100 but
    // kept whole for kind 0x30. Selling 100 % is not rounded at all, because the odd 50 shares
    // would otherwise stay behind.
    const Case cases[] = {
        {"600000", 1, 1000},   // 80 % of 1,250
        {"600000", 2, 600},    // 625 in round lots
        {"600000", 0, 1250},   // the whole holding, odd shares included
        {"511880", 2, 625},    // kind 0x30 trades in single shares
    };
    for (const Case& c : cases) {
        // The batches are cleared for each case but the order keys are not, so the four keys at
        // the end count the close-outs of the whole loop.
        tab->orderBatches.clear();
        load({heldOf(c.code, 1250)});
        tab->tick({c.code});
        choose(12, 5, c.percentIndex);
        ScriptedBoxes boxes;
        closeOut();
        const std::vector<CTZStockReqFun0200> sent = tab->sent();
        ASSERT_EQ(sent.size(), 1u) << c.code << " " << c.percentIndex;
        EXPECT_EQ(std::int64_t(sent[0].quantity), c.quantity) << c.code << " " << c.percentIndex;
        EXPECT_EQ(std::int64_t(sent[0].tradeType), 2);
        EXPECT_EQ(std::int64_t(sent[0].priceType), 1);
        EXPECT_EQ(std::int64_t(sent[0].price), 123400) << "the latest price";
        EXPECT_STREQ(sent[0].code, c.code);
    }
    EXPECT_EQ(tab->orderKeys.size(), 4u) << "one request per close-out";
    EXPECT_TRUE(trade.logTexts().join('\n').contains(QStringLiteral("511880")));
}

TEST_F(HoldingsTabTest, TheConfirmationNamesTheChoicesAndLimitDownSellsAtTheLimit)
{
    load({heldOf("600000", 1000)});
    tab->tick({"600000"});
    choose(23, 5, 0);
    {
        ScriptedBoxes boxes;
        boxes.press(QMessageBox::Cancel);
        closeOut();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("确定对所有持仓记录进行全平?\n价格类型:跌停价\n浮动类型:不浮动\n"
                                                         "可卖百分比:100 %\n涨停不交易:否")});
        EXPECT_TRUE(tab->orderBatches.empty()) << "cancelled silently";
    }
    // This second box object has no scripted button, and its default answer lets the sale go on.
    // The tick has survived the cancelled attempt, so the holding need not be chosen again.
    ScriptedBoxes boxes;
    closeOut();
    ASSERT_EQ(tab->sent().size(), 1u);
    // The limit is 10 % below the previous close: 120000 less 12000 is 108000.
    EXPECT_EQ(std::int64_t(tab->sent()[0].price), 108000) << "the limit-down price";

    // These functions take other numbers than the box positions. Position 12 of the price box is
    // the latest price, while name 12 is the first bid; likewise 5 means five units up here but no
    // offset in the box. Unknown numbers give an empty string.
    EXPECT_EQ(TabHoldQuery::priceTypeName(0), QStringLiteral("涨停价"));
    EXPECT_EQ(TabHoldQuery::priceTypeName(10), QStringLiteral("卖一价"));
    EXPECT_EQ(TabHoldQuery::priceTypeName(12), QStringLiteral("买一价"));
    EXPECT_EQ(TabHoldQuery::priceTypeName(23), QStringLiteral("自动盘口"));
    EXPECT_EQ(TabHoldQuery::priceTypeName(24), QString());
    EXPECT_EQ(TabHoldQuery::floatTypeName(5), QStringLiteral("上浮5个单位"));
    EXPECT_EQ(TabHoldQuery::floatTypeName(-20), QStringLiteral("下浮20个单位"));
    EXPECT_EQ(TabHoldQuery::floatTypeName(-200), QString());
}

TEST_F(HoldingsTabTest, SkippedHoldingsAreLoggedAndTheOthersSent)
{
    tab->quotes.erase(std::remove_if(tab->quotes.begin(), tab->quotes.end(),
                                     [](const CTZDCM_struStockMarketData& q) { return std::strcmp(q.code, "159919") == 0; }),
                      tab->quotes.end());
    tab->codesWithoutHolder = {"000001"};
    // Each holding but two fails for a reason of its own. 600000 keeps a holding of 500 with
    // nothing sellable, as a holding of zero would be hidden and could not be ticked. 123456 is in
    // neither list, and the log names the code list, so that lookup comes before the quote.
    load({heldOf("600000", 0, 500), heldOf("510300", 800), heldOf("123456", 100), heldOf("159919", 300),
          heldOf("000001", 400), heldOf("511880", 50)});
    tab->model()->checkAllRow(true);
    choose(12, 5, 2);
    ScriptedBoxes boxes;
    closeOut();
    const QString log = trade.logTexts().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("错误日志:代码[600000],市场[SH]可卖数量为0,不委托"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("错误日志:代码[123456],市场[SZ]代码列表中找不到该代码相关信息,不委托")));
    EXPECT_TRUE(log.contains(QStringLiteral("错误日志:代码[159919],市场[SZ]获取行情数据失败,不委托")));
    EXPECT_TRUE(log.contains(QStringLiteral("错误日志:代码[000001],市场[SZ]获取股东代码失败,不委托")));
    EXPECT_TRUE(log.contains(QStringLiteral("错误日志:代码[511880],市场[SH]委托数量为0,不委托")) == false)
        << "50 % of 50 of a kind-0x30 code is 25";
    QStringList sent;
    for (const CTZStockReqFun0200& request : tab->sent())
        sent << QString::fromLatin1(request.code);
    // Sorting makes the check independent of the order in which the holdings are worked through.
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"510300", "511880"}));
    EXPECT_EQ(boxes.texts.size(), 1) << "only the question";

    // a round lot that comes to nothing
    tab->orderBatches.clear();
    // Half of 150 is 75, less than one lot of 100, so the quantity becomes 0 and the order is
    // dropped.
    load({heldOf("600000", 150)});
    tab->tick({"600000"});
    choose(12, 5, 2);
    closeOut();
    EXPECT_TRUE(trade.logTexts().join('\n').contains(QStringLiteral("错误日志:代码[600000],市场[SH]委托数量为0,不委托")));
    EXPECT_TRUE(tab->orderBatches.empty()) << "nothing left to send";
}

TEST_F(HoldingsTabTest, LimitUpAndThePreviousCloseFallback)
{
    // With the last price equal to the upper limit, the holding counts as limit-up.
    for (CTZDCM_struStockMarketData& quote : tab->quotes)
        if (std::strcmp(quote.code, "600000") == 0)
            quote.last = quote.limitUp;
    load({heldOf("600000", 1000)});
    tab->tick({"600000"});
    choose(12, 5, 0);
    tab->child<QCheckBox>("boxHighNoTrade")->setChecked(true);
    {
        ScriptedBoxes boxes;
        closeOut();
        // The question still appears, because the limit-up check is made per holding after it has
        // been confirmed.
        EXPECT_TRUE(boxes.texts.value(0).endsWith(QStringLiteral("涨停不交易:是")));
    }
    EXPECT_TRUE(trade.logTexts().join('\n').contains(QStringLiteral("错误日志:代码[600000],市场[SH]处于涨停状态,不委托")));
    EXPECT_TRUE(tab->orderBatches.empty());
    tab->child<QCheckBox>("boxHighNoTrade")->setChecked(false);
    {
        ScriptedBoxes boxes;
        closeOut();
    }
    ASSERT_EQ(tab->sent().size(), 1u) << "sold without the box";
    EXPECT_EQ(std::int64_t(tab->sent()[0].price), 132000);

    // no bid: the level has no price, the previous close stands in
    tab->orderBatches.clear();
    for (CTZDCM_struStockMarketData& quote : tab->quotes)
        if (std::strcmp(quote.code, "600000") == 0) {
            // The last price is set apart from the previous close, so the expected 120000 cannot
            // come from falling back to the last price.
            quote.last = 123400;
            quote.bidPrice[0] = 0;
            quote.bidVolume[0] = 0;
        }
    choose(13, 5, 0);
    ScriptedBoxes boxes;
    closeOut();
    ASSERT_EQ(tab->sent().size(), 1u);
    EXPECT_EQ(std::int64_t(tab->sent()[0].price), 120000);
}

TEST_F(HoldingsTabTest, WhateverTheSplitGivesIsSent)
{
    load({heldOf("600000", 2500000), heldOf("510300", 1000)});
    tab->model()->checkAllRow(true);
    choose(12, 5, 0);
    {
        ScriptedBoxes boxes;
        closeOut();
    }
    std::vector<CTZStockReqFun0200> sent = tab->sent();
    std::int64_t total = 0;
    for (const CTZStockReqFun0200& request : sent) {
        // 2,500,000 splits into 1,000,000, 1,000,000 and 500,000. Together with the untouched
        // order of 1,000 that makes four requests and 2,501,000 shares.
        EXPECT_LE(std::int64_t(request.quantity), 1000000);
        total += std::int64_t(request.quantity);
    }
    EXPECT_EQ(sent.size(), 4u) << "2,500,000 in three pieces and the other holding";
    EXPECT_EQ(total, 2501000);

    // a split that hands back more requests than there were
    tab->orderBatches.clear();
    // The scripted split frees the array it was given and hands over a new one, which the tab then
    // owns. The two requests are repeated in turn to fill five places, so the tab must send by the
    // returned count and not by the number of ticked holdings.
    tab->split = [](CTZStockReqFun0200*& requests, int& count) {
        auto* more = new CTZStockReqFun0200[5];
        for (int i = 0; i < 5; ++i)
            more[i] = requests[i % count];
        delete[] requests;
        requests = more;
        count = 5;
        return 0;
    };
    {
        ScriptedBoxes boxes;
        closeOut();
    }
    EXPECT_EQ(tab->sent().size(), 5u);
    EXPECT_EQ(tab->m_nEntrustReqCount, 5);
    EXPECT_GE(tab->GetReqFun0200MaxNum(), 5);

    tab->orderBatches.clear();
    tab->split = [](CTZStockReqFun0200*&, int&) { return -1; };
    {
        ScriptedBoxes boxes;
        closeOut();
        // Box 0 is the question and box 1 the failure message. value() gives an empty string when
        // there is no second box, so a missing message fails the comparison without ending the
        // run.
        EXPECT_EQ(boxes.texts.value(1), QStringLiteral("拆单失败,不允许委托"));
        EXPECT_TRUE(tab->orderBatches.empty());
    }
    tab->split = nullptr;
    tab->sendOrderFails = true;
    ScriptedBoxes boxes;
    closeOut();
    EXPECT_EQ(boxes.texts.value(1), QStringLiteral("发送委托数据失败"));
}

TEST_F(HoldingsTabTest, NoSnapshotsNoOrders)
{
    // A missing quote for one code merely skips that holding; having none at all stops the whole
    // close-out with a message after the question.
    tab->quotes.clear();
    load({heldOf("600000", 1000)});
    tab->tick({"600000"});
    ScriptedBoxes boxes;
    closeOut();
    EXPECT_EQ(boxes.texts.value(1), QStringLiteral("获取行情数据失败,不允许交易"));
    EXPECT_TRUE(tab->orderBatches.empty());
}

TEST_F(HoldingsTabTest, SnapshotsAreAskedOnlyWhenTheCountChanges)
{
    load({heldOf("600000", 1000), heldOf("159919", 200)});
    ASSERT_EQ(tab->snapshotRequests, 1);
    ASSERT_EQ(tab->lastSubscription.size(), 2u);
    EXPECT_STREQ(tab->lastSubscription[0].code, "600000");
    // The subscription numbers markets differently from the holdings: exchange 2 becomes market 1,
    // and exchange 1 becomes market 0.
    EXPECT_EQ(tab->lastSubscription[0].market, 1);
    EXPECT_EQ(tab->lastSubscription[1].market, 0);
    tab->holdings[0].sellable = 500;
    tab->answer();
    EXPECT_EQ(tab->snapshotRequests, 1) << "the same number of holdings";
    EXPECT_EQ(std::int64_t(tab->shownRecords()[0].sellable), 500) << "the table follows";
    tab->holdings.push_back(heldOf("510300", 100));
    tab->answer();
    EXPECT_EQ(tab->snapshotRequests, 2);
    EXPECT_EQ(tab->lastSubscription.size(), 3u);
    // The list is back to two records, but the failed answer leaves the tab at the three it last
    // subscribed. That difference is what causes the third subscription when the tab is shown
    // again.
    tab->holdings.pop_back();
    tab->answer(TRADE_FUNC_STOCK_HOLD, -1);
    EXPECT_EQ(tab->snapshotRequests, 2) << "a failed answer is ignored";
    tabs.setCurrentWidget(other);
    testkit::processEvents();
    tab->answer();
    EXPECT_EQ(tab->snapshotRequests, 2) << "holdings answers are read only while visible";
    // shown again, the tab reads the latest answer and subscribes its snapshots
    tabs.setCurrentWidget(tab);
    testkit::processEvents();
    EXPECT_EQ(tab->snapshotRequests, 3);
    EXPECT_EQ(tab->lastSubscription.size(), 2u);
    EXPECT_EQ(tab->shownCodes(), (QStringList{"600000", "159919"}));
    tabs.setCurrentWidget(other);
    tabs.setCurrentWidget(tab);
    EXPECT_EQ(tab->snapshotRequests, 3) << "shown again with the same number of holdings";
}

TEST_F(HoldingsTabTest, FilterAndZeroHoldings)
{
    // The first record has frozen shares and the second sellable ones, both with a holding of 0.
    // Hiding looks at the holding alone, so neither amount keeps its row visible.
    CTZStockAnsFun0302 frozenOnly = heldOf("510050", 0, 0);
    frozenOnly.frozen = 300;
    CTZStockAnsFun0302 sellableOnly = heldOf("510500", 200, 0);
    load({heldOf("600000", 100), frozenOnly, sellableOnly, heldOf("159919", 100)});
    EXPECT_EQ(tab->shownCodes(), (QStringList{"600000", "159919"})) << "quantity 0 hidden";
    tab->child<QCheckBox>("boxNotShowZero")->setChecked(false);
    // The check box takes effect at once, while the typed filter waits for the pause.
    EXPECT_EQ(tab->shownCodes().size(), 4);

    auto* edit = tab->child<QLineEdit>("editFilterCode");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("5x0"));
    EXPECT_EQ(edit->text(), QStringLiteral("50"));
    EXPECT_EQ(tab->shownCodes().size(), 4) << "not before the pause";
    clock.advance(OrderFilterBar::TypingPauseMs);
    ClockTimer::fireDue();
    // The filter "50" matches inside the code: it is found in 510050 and 510500 but not in 600000
    // or 159919.
    EXPECT_EQ(tab->shownCodes(), (QStringList{"510050", "510500"}));
}

TEST_F(HoldingsTabTest, TheFundLineShowsTheRmbRecord)
{
    CTZStockAnsFun0301 dollars{};
    dollars.currency = '1';
    dollars.totalAssets = 999;
    tab->funds = {dollars};
    tab->answer(TRADE_FUNC_STOCK_FUNDS);
    const QString zeros = QStringLiteral("总资产：0.00   市值：0.00   可用资金：0.00   可取资金：0.00");
    EXPECT_EQ(tab->child<QLabel>("fundLabel")->text(), zeros);
    CTZStockAnsFun0301 rmb{};
    rmb.currency = '0';
    rmb.totalAssets = 1234567.891;
    rmb.marketValue = 234567.5;
    rmb.available = 1000000.004;
    rmb.withdrawable = 900000;
    // The record with currency '0' comes second, so the tab has to pick it by currency and not by
    // position. The amounts are rounded to two decimals: 1234567.891 becomes 1234567.89.
    tab->funds = {dollars, rmb};
    tab->answer(TRADE_FUNC_STOCK_FUNDS, -1);
    EXPECT_EQ(tab->child<QLabel>("fundLabel")->text(), zeros) << "a failed answer";
    tabs.setCurrentWidget(other);
    testkit::processEvents();
    // Unlike holdings answers, fund answers are handled while the tab is hidden.
    tab->answer(TRADE_FUNC_STOCK_FUNDS);
    EXPECT_EQ(tab->child<QLabel>("fundLabel")->text(),
              QStringLiteral("总资产：1234567.89   市值：234567.50   可用资金：1000000.00   可取资金：900000.00"))
        << "also while hidden";
}

TEST_F(HoldingsTabTest, ADoubleClickHandsTheHoldingToTheOrderPanels)
{
    load({heldOf("600000", 1300), heldOf("510300", 700)});
    const QAbstractItemModel* view = tab->tableView()->model();
    ASSERT_EQ(view->index(0, 2).data().toString(), QStringLiteral("600000")) << "code descending";
    // Row 1 is used so that a handler that takes the first row regardless would fail. The position
    // is in viewport coordinates, which is why the clicks go to the viewport and not to the table.
    const QPoint centre = tab->tableView()->visualRect(view->index(1, 3)).center();
    QTest::mouseClick(tab->tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(tab->tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    testkit::processEvents();
    EXPECT_EQ(uiData.currentStockCode(), QByteArray("510300"));
    EXPECT_EQ(uiData.currentStockAmount(), 700);
}

TEST_F(HoldingsTabTest, OrderAnswersAreReadAndLoggedWhateverTheirResult)
{
    CTZStockAnsFun0200 refused{};
    refused.result = -1;
    std::strcpy(refused.message, "no shares");
    // No holding has this code, so log lines that contain it can come from the order answers
    // alone.
    std::strcpy(refused.code, "600321");
    tab->entrustAnswers = {refused};
    tab->answer(TRADE_FUNC_STOCK_ENTRUST, -1);
    tab->answer(TRADE_FUNC_STOCK_ENTRUST, 0);
    EXPECT_EQ(tab->entrustAnswerKeys.size(), 2u);
    EXPECT_EQ(trade.logTexts().filter(QStringLiteral("600321")).size(), 2);
}

TEST(HoldingsTabPlacement, TheBottomAreaHoldsTheTabFourth)
{
    QWidget owner;
    DataManager bridge(&owner);
    BottomQueryArea area;
    // This has to stop the test: widget() gives null for a missing page, and two null pointers
    // would pass the next comparison.
    ASSERT_NE(area.holdingsTab(), nullptr);
    EXPECT_EQ(area.queryTabs()->widget(3), area.holdingsTab());
    EXPECT_EQ(area.queryTabs()->tabText(3), QStringLiteral("持仓"));
    area.setDataManager(&bridge);
    area.queryTabs()->setCurrentIndex(3);
    // The count is taken after the page change, so a refresh caused by the change itself is not
    // mistaken for the requested one.
    const int refreshes = area.refreshCount();
    area.refreshCurrentTab();
    EXPECT_EQ(area.refreshCount(), refreshes + 1);
}
} // namespace
