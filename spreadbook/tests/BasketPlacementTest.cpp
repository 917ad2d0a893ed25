/*
 * Presses the trade button of the basket trade window and checks what follows: the boxes in their
 * order, and the positions, combinations and components that are made or must not be made. Checks
 * of the links, the basket and the inputs come before the confirmation, while the check that some
 * item has a quantity comes after it. The helper trade_ clicks, answers the boxes and returns
 * their texts, and the fixture keeps their titles. The last test presses nothing and compares two
 * ways of marking samples.
 */
#include "BasketTradeWorld.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "platform/win32/CodePage.h"
#include "spreadbook/common/CombMessages.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradelink/TradeLinkSessions.h"
#include "spreadbook/shell/TZWnd_BasketInfo.h"
#include <QApplication>
#include <QTabWidget>
#include <cstring>
#include <utility>
#include <vector>

using namespace comb;
using namespace combtest;

namespace {

// The orders reach the simulated broker: the demo account is logged in for real.
class BasketPlacementTest : public BasketTradeWorld
{
protected:
    // The login is chosen before SetUp runs, since the module is opened there.
    BasketPlacementTest() { realLogin = true; }
    void SetUp() override
    {
        BasketTradeWorld::SetUp();
        openModule();
    }
    // Clicks the trade button and answers every box; returns their texts.
    QStringList trade_(bool confirm = true)
    {
        LibraryBoxAnswerer answerer(confirm);
        // The title can be read only while the box is open; the cast passes over any other modal
        // window.
        answerer.duringBox = [&] {
            if (auto* box = qobject_cast<TZQBiz_MessageBoxDlg*>(QApplication::activeModalWidget()))
                titles << box->titleText();
        };
        // The click returns when the last box has been answered, so the texts are complete on the
        // next line.
        child<QPushButton>("btnTrade")->click();
        return answerer.texts;
    }
    // Grows with each press; a test that compares it after several presses has to clear it in
    // between.
    QStringList titles;
};

} // namespace

TEST_F(BasketPlacementTest, ATradedEtfBecomesANamedPositionWithItsOrdersAndIsSelected)
{
    typeEtf("510300");
    const QStringList boxes = trade_();
    // One box, the confirmation, is all that appears when the orders go out.
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_EQ(titles, QStringList{"确认下单"});
    EXPECT_TRUE(boxes[0].contains("<br>篮子交易：510300"));
    EXPECT_TRUE(boxes[0].contains("<br>委托方式：买入"));
    EXPECT_TRUE(boxes[0].contains("<br>交易份数：1.00份"));
    EXPECT_TRUE(boxes[0].endsWith("<br><br>确定是否下单？</p>"));
    const std::vector<ArbPositionRecord> made = positions();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(win32::fromGbk(made[0].name), "510300");
    // the shell followed the selection: the summary tab came to the front
    EXPECT_EQ(window->lowerArea()->queryArea()->tabWidget()->currentIndex(), 1);

    std::string id(made[0].id);
    // The call hands out a block of records that the caller gives back with TZ_COMPOS_ReleasePtr.
    char* coms = nullptr;
    int comCount = 0;
    ASSERT_TRUE(TZ_COMPOS_GetAllComInfoByIdentify_1(ARB_POS_TYPE, id, &coms, &comCount));
    EXPECT_EQ(comCount, 1);
    TZ_COMPOS_ReleasePtr(&coms, 1);

    // one component per item, with the quantities and the price choice of the window
    char* components = nullptr;
    int componentCount = 0;
    ASSERT_TRUE(TZ_COMPOS_GetAllComTradeInfo_1(ARB_POS_TYPE, id, &components, &componentCount));
    // Must stop the test when the counts differ, as the loop uses the same index for the
    // components and the window's items.
    ASSERT_EQ(componentCount, int(trade->items().size()));
    for (int i = 0; i < componentCount; ++i) {
        ComTradeInfoRecord component;
        // The block is a plain char pointer, so each record is copied out instead of being read
        // through a cast, which would rely on its alignment.
        std::memcpy(&component, components + std::size_t(i) * sizeof component, sizeof component);
        const BasketItemRecord& item = trade->items()[std::size_t(i)];
        SCOPED_TRACE(item.code);
        EXPECT_STREQ(component.code, item.code);
        EXPECT_EQ(+component.targetQty, +item.orderQuantity);
        EXPECT_EQ(+component.direction, 1);
        EXPECT_EQ(+component.priceType, 23);
        EXPECT_EQ(+component.floatType, 0);
        EXPECT_EQ(+component.notTraded, 0);
    }
    TZ_COMPOS_ReleasePtr(&components, 1);

    // the same basket again is a further position
    trade_();
    EXPECT_EQ(positions().size(), 2u);
}

TEST_F(BasketPlacementTest, InputsAreCheckedBeforeTheConfirmationAndNothingIsCreated)
{
    typeEtf("510300");
    struct Case
    {
        const char* copies;
        // The percentage counts just when this is on; the cases about copies leave it off and keep
        // a valid 100, so one input at a time is wrong.
        bool percentSwitch;
        const char* percent;
        QString message;
    } cases[] = {
        {"0", false, "100", QStringLiteral("请输入正确的篮子份额！")},
        {"abc", false, "100", QStringLiteral("请输入正确的篮子份额！")},
        {"1", true, "0", QStringLiteral("请选择或输入正确的交易百分比！")},
        {"1", true, "150", QStringLiteral("请选择或输入正确的交易百分比！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies + std::string(" ") + c.percent);
        child<QComboBox>("cmbEntrustAmount")->setEditText(c.copies);
        child<QCheckBox>("checkEntrustCondition")->setChecked(c.percentSwitch);
        child<QComboBox>("cmbEntrustPercent")->setEditText(c.percent);
        // Cleared in each round, so the comparison sees the title of this press alone.
        titles.clear();
        EXPECT_EQ(trade_(), QStringList{c.message});
        EXPECT_EQ(titles, QStringList{"提示"});
    }
    EXPECT_TRUE(positions().empty());

    // a declined confirmation makes nothing either
    child<QComboBox>("cmbEntrustAmount")->setEditText("0.5");
    // Both inputs are valid now, with 100 as a percentage that is still accepted where 150 was
    // not, so the press gets as far as the confirmation.
    child<QCheckBox>("checkEntrustCondition")->setChecked(true);
    child<QComboBox>("cmbEntrustPercent")->setEditText("100");
    const QStringList asked = trade_(false);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("<br>交易份数：0.50份"));
    EXPECT_TRUE(asked[0].contains("<br>百分比交易：100%"));
    EXPECT_TRUE(positions().empty());
}

TEST_F(BasketPlacementTest, EveryItemMarkedNotTradedStopsAfterTheConfirmation)
{
    typeEtf("510050");
    // The codes are copied first, so that the marking does not change the list while it is being
    // walked.
    std::vector<std::string> codes;
    for (const BasketItemRecord& item : trade->items())
        codes.push_back(item.code);
    // Despite the method's name, true marks the sample as not to be traded.
    for (const std::string& code : codes)
        trade->SetSampleTraded(code.c_str(), true);
    const QStringList boxes = trade_();
    // The confirmation still comes first; the missing quantities are told after it is accepted.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1], "成分股没有委托数量，无法下单！");
    EXPECT_TRUE(positions().empty());
}

TEST_F(BasketPlacementTest, WithoutABasketOfTheManagerNothingIsAsked)
{
    // Switches to the manager's baskets, of which there are none; the second press is made with an
    // empty code field and gets a message of its own.
    child<QCheckBox>("checkSelfBasket")->setChecked(true);
    EXPECT_EQ(trade_(), QStringList{"当前无篮子，请前往篮子管理！"});
    child<QCheckBox>("checkSelfBasket")->setChecked(false);
    EXPECT_EQ(trade_(), QStringList{"请输入正确的篮子代码！"});
    EXPECT_TRUE(positions().empty());
}

TEST_F(BasketPlacementTest, ABasketNameShowsLiterallyInTheConfirmation)
{
    // Writes a basket whose name is markup in the keeper's own file format, encoded as GBK.
    QFile file(baskets.file(CBasketKeeper::FILE_NAME));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(win32::toGbk(QStringLiteral("TZBASKET\t1\nBASKET\t1\t0\t<b>x</b>\n"
                                           "ITEM\t600000\t1\t100\t100\t-1\t浦发银行\nEND\t1\t1\n")));
    file.close();
    // Reads the baskets again; the file has to be closed by then, or its text might still be in
    // the buffer.
    ASSERT_EQ(TZMGR_Init(), 0);
    chooseBasket(QStringLiteral("<b>x</b>"));
    ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") == "1"; }));
    const QStringList boxes = trade_(false);
    ASSERT_EQ(boxes.size(), 1);
    // The confirmation is rich text with <br> in it, so the name must be escaped to be shown as it
    // was written.
    EXPECT_TRUE(boxes[0].contains("篮子交易：&lt;b&gt;x&lt;/b&gt;")) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains("<b>x</b>"));
}

TEST_F(BasketPlacementTest, WithTheTradeLinkDownNothingIsAsked)
{
    typeEtf("510300");
    // The site goes down before the link is dropped; with the site still up, the link could be
    // made again.
    ASSERT_TRUE(sim::SimExchange::instance().setSiteUp("127.0.0.1", 7801, false));
    sim::SimExchange::instance().dropLink(tradelink::linkOf(trade->m_nTradeServerId));
    // The loss is noticed with a delay, and a press before that would get past the link check.
    ASSERT_TRUE(pumpUntil([this] { return !CTZ_TradeManager::CheckTradeServerLinkStatus(trade->m_nTradeServerId); }));
    EXPECT_EQ(trade_(), QStringList{"交易服务器尚未连接,不允许进行交易！"});
    EXPECT_TRUE(positions().empty());
}

using BasketPlacementWithoutMarket = BasketTradeWorld;

TEST_F(BasketPlacementWithoutMarket, TheMarketLinkDownIsAQuestion)
{
    // Opens the window without the steps of openModule, so the trade tab has to be fetched by hand
    // on the next line.
    open();
    trade = static_cast<TZ_BasketTrade*>(window->lowerArea()->tradeArea()->tab(0));
    // The trade link must be up, or its own refusal would come in place of the question about the
    // market link.
    ASSERT_TRUE(pumpUntil([this] { return CTZ_TradeManager::CheckTradeServerLinkStatus(trade->m_nTradeServerId) != 0; }));
    chooseBasket(QStringLiteral("沪深样本三十"));
    {
        // The block ends the life of this answerer before the accepting one is made, so the two do
        // not both answer.
        LibraryBoxAnswerer declining(false);
        child<QPushButton>("btnTrade")->click();
        EXPECT_EQ(declining.texts, QStringList{"现货行情服务器尚未连接,是否继续委托下单？"});
    }
    char* records = nullptr;
    int count = 0;
    TZ_COMPOS_GetAllArbPosInfoByType_1(ARB_POS_TYPE, 0, &records, &count);
    TZ_COMPOS_ReleasePtr(&records, 1);
    EXPECT_EQ(count, 0);

    // going on: without prices no item has a quantity, which is said after the confirmation
    LibraryBoxAnswerer accepting;
    child<QPushButton>("btnTrade")->click();
    // The market question, the confirmation and the message about missing quantities, in this
    // order.
    ASSERT_EQ(accepting.texts.size(), 3);
    EXPECT_TRUE(accepting.texts[1].contains("<br>篮子交易：沪深样本三十"));
    EXPECT_EQ(accepting.texts[2], "成分股没有委托数量，无法下单！");
}

// A press on the samples' check header marks every sample in one run; whatever order the marks
// come in, each lands on the first sample of its code, as marks one by one do.
TEST_F(BasketPlacementTest, ARunOfMarksLandsOnTheSamplesAMarkOneByOneDoes)
{
    // Zeroing the record first leaves the unnamed fields at 0, and copying at most size - 1
    // characters keeps the code terminated.
    const auto item = [](const char* code) {
        BasketItemRecord record;
        std::memset(&record, 0, sizeof record);
        std::strncpy(record.code, code, sizeof record.code - 1);
        record.takePart = 1;
        record.sampleQuantity = 100;
        record.direction = 1;
        return record;
    };
    struct RunCase { const char* name; std::vector<std::pair<const char*, bool>> marks; };
    const RunCase cases[] = {
        {"in the samples' order", {{"600000", true}, {"600036", true}, {"601318", true}}},
        {"backwards", {{"601318", true}, {"600036", true}, {"600000", true}}},
        {"a code twice, marked back", {{"600036", true}, {"600036", false}, {"601318", true}}},
        {"a code not in the basket and an empty one", {{"000001", true}, {"", true}, {"600000", true}}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 600000 is in the basket twice: only its first sample is marked
        const std::vector<BasketItemRecord> basket = {item("600000"), item("600036"), item("600000"), item("601318")};
        // Puts fresh items in the window, which removes the marks of the previous case.
        trade->takeImportedItems(basket, 0);
        for (const auto& mark : c.marks)
            trade->SetSampleTraded(mark.first, mark.second);
        std::vector<int> oneByOne;
        for (const BasketItemRecord& sample : trade->items())
            oneByOne.push_back(sample.takePart);
        // The same basket again, so that the run starts from the same unmarked samples as the
        // single marks did.
        trade->takeImportedItems(basket, 0);
        // A null code with true opens the run and with false closes it; the marks in between
        // belong to it, and the result is read after the close.
        trade->onSampleToggled(nullptr, true);
        for (const auto& mark : c.marks)
            trade->onSampleToggled(mark.first, mark.second);
        trade->onSampleToggled(nullptr, false);
        std::vector<int> inARun;
        for (const BasketItemRecord& sample : trade->items())
            inARun.push_back(sample.takePart);
        // Compared sample by sample, so a mark that lands on the wrong duplicate shows up even if
        // the number of marks is right.
        EXPECT_EQ(inARun, oneByOne);
        EXPECT_EQ(inARun[2], 1);   // the second sample of 600000 is never marked
    }
}
